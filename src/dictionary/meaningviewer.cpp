/*
 * Runs the meaning viewer, which shows either an embedded web pane or an offline notice. On load
 * it reads the program-wide PendingLink. When it is empty, the home page address is opened. When
 * it equals the search service's home, the hidden search page in Text1 is written into the browser
 * and submitted with the key box text. Any other value is opened through viewerAddress. Its size
 * follows launcher widgets found by object name, measured in twips.
 */
#include "meaningviewer.h"

#include "dictionary.h"
#include "dictionarywindows.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/twips.h"
#include "shell/shell.h"
#include "webpane.h"
#include "webpaneloader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace lune {

namespace {

// This is a function-local static, empty until setKeyBoxSource; keyBoxText gives empty text while
// it is unset.
std::function<QString()> &keyBoxSource()
{
    static std::function<QString()> source;
    return source;
}

// Launcher parts that the viewer's geometry follows, found by name.
int heightOf(QWidget *top, const char *name)
{
    // A null top or no child of that name gives 0, so that part adds nothing to the sums in
    // resizeStep.
    auto *w = top ? top->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    return w ? pxToTwips(w->height()) : 0;
}

int widthOf(QWidget *top, const char *name)
{
    auto *w = top ? top->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    return w ? pxToTwips(w->width()) : 0;
}

QWidget *launcherWindow()
{
    // This is null without a host or work area; resizeStep then measures the viewer itself.
    ProgramHost *host = programHost();
    return host && host->workArea() ? host->workArea()->window() : nullptr;
}

} // namespace

SearchService &searchService()
{
    // It is built once, on first call, from build-time macros; the reference can be written, so
    // its fields can be changed later.
    static SearchService service {
        QStringLiteral(LUNE_SEARCH_HOME), QStringLiteral(LUNE_SEARCH_CUSTOM),
        QStringLiteral(LUNE_SEARCH_LOGO), QStringLiteral(LUNE_SEARCH_ACCOUNT),
        QStringLiteral(LUNE_WEB_SEARCH)};
    return service;
}

QString searchPageHtml(const SearchService &s)
{
    // Each value is HTML-escaped before it goes into an attribute. The arg order puts custom in
    // the form action, home in the link, then the logo and the account.
    const auto attr = [](const QString &v) { return v.toHtmlEscaped(); };
    return QStringLiteral(
               "<center><form method=\"get\" action=\"%1\" target=\"_top\">"
               "<table bgcolor=\"#ffffff\"><tr><td nowrap=\"nowrap\" valign=\"top\" align=\"left\" "
               "height=\"32\">"
               "<a href=\"%2\"><img src=\"%3\" border=\"0\" alt=\"Google\" align=\"middle\"></a>"
               "<input type=\"text\" name=\"q\" size=\"31\" maxlength=\"255\" value=\"\">"
               "<input type=\"submit\" name=\"sa\" value=\"Search\">"
               "<input type=\"hidden\" name=\"client\" value=\"%4\">"
               "<input type=\"hidden\" name=\"forid\" value=\"1\">"
               "<input type=\"hidden\" name=\"ie\" value=\"ISO-8859-1\">"
               "<input type=\"hidden\" name=\"oe\" value=\"ISO-8859-1\">"
               "<input type=\"hidden\" name=\"cof\" "
               "value=\"GALT:#008000;GL:1;DIV:#336699;VLC:663399;AH:center;BGC:FFFFFF;LBGC:336699;"
               "ALC:0000FF;LC:0000FF;T:000000;GFNT:0000FF;GIMP:0000FF;FORID:1;\">"
               "<input type=\"hidden\" name=\"hl\" value=\"en\">"
               "</td></tr></table></form></center>")
        .arg(attr(s.custom), attr(s.home), attr(s.logo), attr(s.account));
}

QUrl viewerAddress(const QString &address, const SearchService &service)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return QUrl();
    static const QRegularExpression hostLike(
        QStringLiteral("^(localhost|[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+)(:\\d+)?([/?#]\\S*)?$"));
    if (hostLike.match(text).hasMatch())
        return QUrl(QStringLiteral("https://") + text);
    // A letter, then scheme characters, a colon and a non-space character, as in "about:blank".
    // Text such as "dreams of water" matches neither test and is appended as
    // "dreams%20of%20water".
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:\\S"));
    if (scheme.match(text).hasMatch())
        return QUrl(text); // an invalid one is shown by the browser as an error
    return QUrl(service.webSearch + QString::fromLatin1(QUrl::toPercentEncoding(text)));
}

QString searchPageScript(const QString &html, const QString &query)
{
    // The texts arrive as one JSON array: data, never script.
    const QString data
        = QString::fromUtf8(QJsonDocument(QJsonArray {html, query}).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function (d) {"
               "  if (!document.body) "
               "document.documentElement.appendChild(document.createElement('body'));"
               "  document.body.innerHTML = d[0];"
               "  var named = function (n) {"
               "    var all = document.body.getElementsByTagName('*');"
               "    for (var i = 0; i < all.length; ++i)"
               "      if ((all[i].getAttribute('name') || '').toLowerCase() === n) return all[i];"
               "    return null;"
               "  };"
               "  named('q').value = d[1];"
               "  named('sa').click();"
               "  return true;"
               "})(%1);")
        .arg(data);
}

MeaningViewer::MeaningViewer() : ProgramWindow(kDictionaryViewerName)
{
    setWindowTitle(QStringLiteral("Lune Dream Dictionary"));
    lblCaption = new QLabel(QLatin1String(kOfflineNotice), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setGeometry(twipsToPx(240), 0, twipsToPx(5805), twipsToPx(195));
    lblCaption->hide();
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Text1 is hidden; runSearchPage reads the page back from it.
    Text1->setPlainText(searchPageHtml(searchService()));
    Text1->hide();
}

WebPane *MeaningViewer::browser()
{
    // The pane is made on first use and sized to the launcher at once.
    if (!WB) {
        WB = createWebPane(this);
        WB->setObjectName(QStringLiteral("WB"));
        WB->move(0, 0);
        resizeStep();
    }
    return WB;
}

void MeaningViewer::placeBesidePanel()
{
    placeCentredTop();
    keepInWorkArea();
}

void MeaningViewer::keepInWorkArea()
{
    QWidget *frame = frameWindow();
    ProgramHost *host = programHost();
    // frame == this means the viewer has no frame of its own to clamp.
    if (frame == this || !host || !host->workArea())
        return;
    // With a 1000 px viewport and a 700 px frame, room is 300, so a frame at x 450 moves to 300
    // and one at -20 moves to 0. The top is always 0.
    const int room = host->workArea()->viewport()->width() - frame->width();
    frame->move(qMax(0, qMin(frame->x(), room)), 0);
}

void MeaningViewer::onLoad()
{
    placeCentredTop();
    resizeStep();
    // The clamp comes after resizeStep because room depends on the frame's new width.
    keepInWorkArea();
    // Read once for each load; Navigate uses this value until the next load.
    m_connected = platform().internetConnected();
    QString &pending = dictionary::PendingLink();
    if (!m_connected) {
        if (WB)
            WB->hide();
        lblCaption->show();
        // Offline returns before the clear below, so the pending address waits for a later load.
        return;
    }
    browser()->show();
    lblCaption->hide();
    if (pending.isEmpty()) {
        pending = HomePageAddress();
        Navigate(pending);
    } else if (pending == searchService().home) {
        runSearchPage(keyBoxText().trimmed());
    } else {
        Navigate(pending);
    }
    pending.clear();
}

void MeaningViewer::runSearchPage(const QString &query)
{
    // The search page submits the form itself; a further request for the
    // key as an address would only cancel that search.
    const QString script = searchPageScript(Text1->toPlainText(), query);
    WebPane *pane = browser();
    // A non-empty url means a document is there, so the script can run at once.
    if (!pane->url().isEmpty()) {
        pane->runJavaScript(script, {});
        return;
    }
    // No document yet: write into a blank page once it is there.
    QPointer<WebPane> guard(pane);
    // The guard covers a pane that is deleted before its load finishes.
    pane->setLoadFinished([guard, script](bool) {
        if (!guard)
            return;
        WebPane *page = guard.data();
        const QString once = script; // the closure goes with the next line
        // Clearing the handler makes it run once, so later loads do not submit the search again.
        page->setLoadFinished({});
        page->runJavaScript(once, {});
    });
    pane->load(QUrl(QStringLiteral("about:blank")));
}

void MeaningViewer::Navigate(const QString &address)
{
    if (!m_connected)
        return; // no browser is shown offline
    const QUrl url = viewerAddress(address, searchService());
    if (url.isEmpty())
        return; // the page opened by the load step stays
    WebPane *pane = browser();
    // This drops any search-page handler that is still waiting, so this load does not run the
    // script.
    pane->setLoadFinished({});
    pane->load(url);
}

void MeaningViewer::onUnload()
{
    // Closing the viewer shows the launcher's welcome panel again.
    setWelcomePanelVisible(true);
}

void MeaningViewer::resizeEvent(QResizeEvent *event)
{
    ProgramWindow::resizeEvent(event);
    resizeStep();
    // The frame may pass its new size on only after the step above.
    if (WB)
        ignoringErrors([&] { WB->resize(width(), WB->height()); });
}

void MeaningViewer::resizeStep()
{
    // resizeOuter can raise resizeEvent, which calls this again; the flag makes that nested call
    // return.
    if (m_resizing)
        return;
    m_resizing = true;
    QWidget *top = launcherWindow();
    const int launcherWidth = top ? pxToTwips(top->width()) : pxToTwips(width());
    const int launcherHeight = top ? pxToTwips(top->height()) : pxToTwips(height());
    // Each step on its own: one that fails leaves the others to run.
    ignoringErrors([&] {
        // Width is the launcher width minus picLeft minus 250 twips: 12000 − 2925 − 250 gives
        // 8825. Height is the launcher height.
        resizeOuter(twipsToPx(launcherWidth - widthOf(top, "picLeft") - 250),
                    frameWindow()->height());
    });
    ignoringErrors([&] { resizeOuter(frameWindow()->width(), twipsToPx(launcherHeight)); });
    if (WB) {
        ignoringErrors([&] { WB->resize(width(), WB->height()); });
        ignoringErrors([&] {
            // For example, 9000 − 600 − 900 − 750 gives 6750 twips; the result never goes below 0.
            WB->resize(WB->width(),
                       qMax(0,
                            twipsToPx(launcherHeight - heightOf(top, "Picture6")
                                      - heightOf(top, "Picture1") - 750)));
        });
    }
    m_resizing = false;
}

MeaningViewer *meaningViewer()
{
    return ProgramWindows::instance<MeaningViewer>(kDictionaryViewerName);
}

void navigateViewer(const std::function<QString()> &address)
{
    MeaningViewer *viewer = meaningViewer();
    // The viewer is fetched, and so loaded, before address() is called, so its load step runs
    // first.
    viewer->Navigate(address());
}

void showViewer()
{
    meaningViewer()->showWindow();
}

void setKeyBoxSource(std::function<QString()> source)
{
    keyBoxSource() = std::move(source);
}

QString keyBoxText()
{
    // With no source set, this is empty text.
    return keyBoxSource() ? keyBoxSource()() : QString();
}

} // namespace lune
