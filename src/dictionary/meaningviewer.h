#pragma once
// frmDreamDictionaryMain: the meaning viewer, a page of the web in an
// embedded browser beside the search panel; offline, a notice instead.

#include "shell/programwindow.h"

#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace lune {

class WebPane;

// The addresses of the search service that the viewer's search page uses.
struct SearchService
{
    QString home; // a pending address equal to this asks for the search page
    QString custom; // the search page's form action
    QString logo; // the logo image in the search page
    QString account; // the site owner's search account id
    QString webSearch; // plain text typed as an address is searched here (text appended)
};
// The program's settings; tests point them at a loopback server.
SearchService &searchService();

// The search page held in Text1.
QString searchPageHtml(const SearchService &service);
// What the viewer's browser loads for an address typed or stored: an address
// with a scheme as is, a host name with https://, other text as a web search.
// Empty text gives an empty address (nothing is loaded).
QUrl viewerAddress(const QString &address, const SearchService &service);
// The script that writes the search page into the current document, fills
// "q" with query and submits the form; both texts travel as data.
QString searchPageScript(const QString &html, const QString &query);

class MeaningViewer : public ProgramWindow
{
    Q_OBJECT
public:
    static constexpr const char *kOfflineNotice
        = "You must be connected to the internet in order to use this software.";

    MeaningViewer();

    // Left edge at (screen width - width) / 2, top edge at 0, but never past the
    // right edge of the launcher's work area (the launcher is seldom as wide as
    // the screen, and a viewer hanging out of it only brings scroll bars).
    void placeBesidePanel();

    // Asks WB to go to address (see viewerAddress); empty leaves the page shown.
    void Navigate(const QString &address);

    WebPane *WB = nullptr; // made when first needed online
    QLabel *lblCaption;
    QPlainTextEdit *Text1;
    // InternetConnected as the load step found it.
    bool internetConnected() const { return m_connected; }

protected:
    void onLoad() override;
    void onUnload() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WebPane *browser();
    void runSearchPage(const QString &query);
    void resizeStep();
    void keepInWorkArea();

    bool m_connected = false;
    bool m_resizing = false;
};

// The viewer, loaded (and so visible) when it is not yet; its load step runs then.
MeaningViewer *meaningViewer();
// Navigate of the viewer: loads it first, and only then reads the address.
void navigateViewer(const std::function<QString()> &address);
// Shows the viewer modeless, loading it first.
void showViewer();

// The launcher's key box as the viewer reads it (set by the search panel).
void setKeyBoxSource(std::function<QString()> source);
QString keyBoxText();

} // namespace lune
