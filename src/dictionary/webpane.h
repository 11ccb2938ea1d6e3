#pragma once
// The embedded browser as the meaning viewer sees it. The implementation
// lives in a module loaded on first use (webpane_module.cpp), so that the
// program links no Qt WebEngine. The interface is header-only and has no
// signals, so the module needs nothing of the program but Qt itself.

#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace lune {

class WebPane : public QWidget
{
public:
    using QWidget::QWidget;
    ~WebPane() override = default;

    // Starts loading url; a request made while a page loads replaces it.
    virtual void load(const QUrl &url) = 0;
    // The address of the document shown or being loaded; empty before the first load.
    virtual QUrl url() const = 0;
    // Runs script in the current document; done receives its result later.
    virtual void runJavaScript(const QString &script, std::function<void(const QVariant &)> done)
        = 0;
    // Called each time a page finishes loading (false: the browser shows its error page).
    virtual void setLoadFinished(std::function<void(bool)> finished) = 0;
};

} // namespace lune

// The module's one exported function.
extern "C" {
using LuneCreateWebPane = lune::WebPane *(*)(QWidget *parent);
}
#define LUNE_CREATE_WEB_PANE "lune_create_web_pane"
