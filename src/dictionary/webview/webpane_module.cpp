// The browser of the meaning viewer on Qt WebEngine, built as a module that
// the program loads on first use (see webpaneloader.cpp).
#include "dictionary/webpane.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

class WebEnginePane final : public lune::WebPane
{
public:
    explicit WebEnginePane(QWidget *parent) : WebPane(parent), m_view(new QWebEngineView(this))
    {
        m_view->setObjectName(QStringLiteral("webView"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        QObject::connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
            // A copy: the callback may replace itself.
            if (const auto finished = m_finished)
                finished(ok);
        });
    }

    void load(const QUrl &url) override { m_view->load(url); }
    QUrl url() const override { return m_view->url(); }
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) override
    {
        m_view->page()->runJavaScript(script, [done = std::move(done)](const QVariant &result) {
            if (done)
                done(result);
        });
    }
    void setLoadFinished(std::function<void(bool)> finished) override
    {
        m_finished = std::move(finished);
    }

private:
    QWebEngineView *m_view;
    std::function<void(bool)> m_finished;
};

} // namespace

extern "C" Q_DECL_EXPORT lune::WebPane *lune_create_web_pane(QWidget *parent)
{
    return new WebEnginePane(parent);
}
