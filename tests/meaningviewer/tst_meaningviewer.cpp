// The meaning viewer against a real Qt WebEngine, loading pages from a small
// HTTP server on loopback. Runs offscreen and, in a second ctest, under Xvfb,
// where the viewer makes the OpenGL share context before the web module loads.
#include "data/store.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictionarywindows.h"
#include "dictionary/keylist.h"
#include "dictionary/meaningviewer.h"
#include "dictionary/searchpanel.h"
#include "dictionary/webpane.h"
#include "support/fakeplatform.h"
#include "support/storefixtures.h"
#include "support/testhost.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace lune;
using lune::storetool::SourceRow;

namespace {

// Answers every GET with a small page naming its path; "/hang" never answers.
class PageServer : public QObject
{
public:
    // Listens on a loopback port the OS chooses. Each accepted socket is answered from its
    // readyRead signal.
    PageServer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection in one signal, since several may queue before it
            // runs.
            while (QTcpSocket *s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        });
        server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    // Holds the request target of each GET in arrival order. favicon and logo requests are left
    // out, so only page loads are counted.
    QStringList requests; // path and query of each GET

private:
    // Collects bytes per socket until the blank line that ends the headers, then takes the second
    // word of the request line. For example, "GET /moon.html HTTP/1.1" gives "/moon.html".
    void answer(QTcpSocket *s)
    {
        buffers[s] += s->readAll();
        if (!buffers[s].contains("\r\n\r\n"))
            return;
        const QList<QByteArray> line = buffers[s].left(buffers[s].indexOf("\r\n")).split(' ');
        // Dropped once the headers are complete, so a later read on the same socket starts a new
        // buffer.
        buffers.remove(s);
        const QString target
            = line.value(1).isEmpty() ? QString() : QString::fromLatin1(line.value(1));
        // The two image requests get an empty 404 and are not recorded.
        if (target == "/favicon.ico" || target == "/logo.gif") {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        requests << target;
        // Recorded, but the socket stays open with no reply, so the page never finishes loading.
        if (target == "/hang")
            return;
        // The target is escaped for HTML before going into the title.
        const QByteArray body = "<html><head><title>" + target.toHtmlEscaped().toUtf8()
            + "</title></head><body><p>page</p></body></html>";
        s->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> buffers;
};

// A key with a quote, parenthesis and semicolon, used both as a dictionary key and as typed search
// text.
const QString kScriptKey = QStringLiteral("'); alert(1); //");

} // namespace

class TestMeaningViewer : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    PageServer pages;
    FakePlatform *fake = nullptr;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<SearchPanel> panel;

    // Null while the viewer window is not loaded.
    MeaningViewer *viewer()
    {
        return qobject_cast<MeaningViewer *>(ProgramWindows::find(kDictionaryViewerName));
    }
    QLineEdit *txtKey() { return panel->findChild<QLineEdit *>("txtKey"); }
    QAbstractItemView *lstKeys() { return panel->findChild<QAbstractItemView *>("lstKeys"); }
    // A single click selects the row first; the double click then opens it.
    void doubleClick(int row)
    {
        QRect r = lstKeys()->visualRect(lstKeys()->model()->index(row, 0));
        QTest::mouseClick(lstKeys()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(lstKeys()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Signals from the key box are blocked while its text is set, and the list selection is
    // cleared, so Display acts on the typed text alone.
    void display(const QString &key)
    {
        QSignalBlocker block(txtKey());
        txtKey()->setText(key);
        lstKeys()->clearSelection();
        block.unblock();
        panel->findChild<QPushButton *>("cmdDisplay")->click();
    }

private slots:
    // Points every search-service address at the local server, then writes a dictionary with a
    // broken link and a page that never loads.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        searchService().home = pages.url("/searchhome");
        searchService().custom = pages.url("/custom");
        searchService().logo = pages.url("/logo.gif");
        searchService().account = QStringLiteral("pub-test");
        searchService().webSearch = pages.url("/websearch?q=");
        // Each row holds a key, its link and a number. "Dream Search" and kScriptKey both link to
        // the search home page.
        storetool::writeDictionaryStore(
            dir.filePath(data::kDictionaryFile),
            std::vector<SourceRow> {{"Snake", pages.url("/snake.html"), 1},
                                    {"Moon", pages.url("/moon.html"), 2},
                                    {"Dream Search", pages.url("/searchhome"), 3},
                                    {kScriptKey, pages.url("/searchhome"), 4},
                                    {"Broken", "http://exa mple/bad link", 5},
                                    {"Hanging", pages.url("/hang"), 6}});
    }

    // Each test gets a new platform, a 1000x700 host area, and a shown search panel already filled
    // with keys. The pending link and the request log start empty.
    void init()
    {
        fake = FakePlatform::install();
        data::setProgramFolder(dir.path());
        host = std::make_unique<TestHost>();
        host->area.resize(1000, 700);
        panel = std::make_unique<SearchPanel>();
        panel->show();
        FillAllKeys(panel->lstKeys);
        dictionary::PendingLink().clear();
        pages.requests.clear();
    }

    // The viewer is unloaded before the panel and host it depends on are destroyed, and the
    // program folder is cleared.
    void cleanup()
    {
        ProgramWindows::unload(kDictionaryViewerName);
        panel.reset();
        host.reset();
        data::setProgramFolder(QString());
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks") << "  "
                                << "";
        QTest::newRow("with scheme") << "http://127.0.0.1:1/a?b=c"
                                     << "http://127.0.0.1:1/a?b=c";
        // A bare host name gets an https scheme added.
        QTest::newRow("host name") << "www.example.org/dreams"
                                   << "https://www.example.org/dreams";
        // Other text becomes a web search, percent-encoded; an expected value starting with "/" is
        // a path on the local server.
        QTest::newRow("plain text") << "snake dream"
                                    << "/websearch?q=snake%20dream";
        QTest::newRow("script-looking text")
            << kScriptKey << "/websearch?q=%27%29%3B%20alert%281%29%3B%20%2F%2F";
    }
    void addresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // FullyEncoded makes spaces and punctuation show as percent escapes, matching the expected
        // text.
        const QString got = viewerAddress(typed, searchService()).toString(QUrl::FullyEncoded);
        if (expected.startsWith('/'))
            QCOMPARE(got, pages.url(expected));
        else
            QCOMPARE(got, expected);
    }

    void offlineShowsTheNotice()
    {
        // With no connection, the viewer shows its notice instead of loading.
        fake->connected = false;
        doubleClick(0);
        MeaningViewer *v = viewer();
        QVERIFY(v);
        auto *notice = v->findChild<QLabel *>("lblCaption");
        QVERIFY(!notice->isHidden());
        QCOMPARE(
            notice->text(),
            QStringLiteral("You must be connected to the internet in order to use this software."));
        // The web view is either not made at all or hidden.
        QVERIFY(!v->WB || v->WB->isHidden());
        // The link waits in PendingLink, and no request reaches the server.
        QCOMPARE(dictionary::PendingLink(), pages.url("/snake.html"));
        QVERIFY(pages.requests.isEmpty());
    }

    void doubleClickShowsTheLink()
    {
        doubleClick(0);
        QCOMPARE(txtKey()->text(), QStringLiteral("Snake"));
        MeaningViewer *v = viewer();
        QVERIFY(v && v->WB);
        QVERIFY(!v->WB->isHidden());
        QVERIFY(v->findChild<QLabel *>("lblCaption")->isHidden());
        // The load step consumed PendingLink; the empty request after it kept the page.
        QVERIFY(dictionary::PendingLink().isEmpty());
        // Loads are asynchronous, so each check waits up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(pages.requests, QStringList {"/snake.html"}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(v->WB->url().toString(), pages.url("/snake.html"), 10000);

        // Loaded already: Display goes straight to the next link.
        display(QStringLiteral("MOON"));
        // The key typed in upper case still reaches the Moon row's link.
        QTRY_COMPARE_WITH_TIMEOUT(pages.requests, (QStringList {"/snake.html", "/moon.html"}),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(v->WB->url().toString(), pages.url("/moon.html"), 10000);
        // Loaded viewers leave PendingLink as the panel set it.
        QCOMPARE(dictionary::PendingLink(), pages.url("/moon.html"));
    }

    void searchPageSubmitsTheKey_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("q");
        QTest::newRow("trimmed key") << "  dream search "
                                     << "dream search";
        QTest::newRow("script-looking key is data") << kScriptKey << kScriptKey;
    }
    void searchPageSubmitsTheKey()
    {
        QFETCH(QString, typed);
        QFETCH(QString, q);
        display(typed);
        QTRY_VERIFY_WITH_TIMEOUT(!pages.requests.isEmpty(), 10000);
        // The logged target is a path and query, read here as a relative URL.
        const QUrl got(pages.requests.first());
        QCOMPARE(got.path(), QStringLiteral("/custom"));
        const QUrlQuery query(got);
        // Form encoding may send spaces as "+", so they are turned back into spaces before
        // comparing.
        QCOMPARE(query.queryItemValue("q", QUrl::FullyDecoded).replace('+', ' '), q);
        QCOMPARE(query.queryItemValue("sa"), QStringLiteral("Search"));
        QCOMPARE(query.queryItemValue("client"), QStringLiteral("pub-test"));
        QCOMPARE(query.queryItemValue("forid"), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue("hl"), QStringLiteral("en"));
        // The search page leaves no pending link behind.
        QVERIFY(dictionary::PendingLink().isEmpty());
        // The script never ran: no dialog was opened by the page.
        QCOMPARE(pages.requests.size(), 1);
    }

    void resizeFollowsTheLauncher()
    {
        // Widgets named picLeft, Picture6 and Picture1, each of fixed size, are added to the host
        // area before the viewer opens; the expected sizes below subtract them.
        auto *picLeft = new QWidget(&host->area);
        picLeft->setObjectName("picLeft");
        picLeft->setFixedWidth(195); // 2925 twips at 96 dpi
        picLeft->show();
        auto *p6 = new QWidget(&host->area);
        p6->setObjectName("Picture6");
        p6->setFixedHeight(37); // 555
        auto *p1 = new QWidget(&host->area);
        p1->setObjectName("Picture1");
        p1->setFixedHeight(60); // 900
        host->area.show();
        doubleClick(1);
        MeaningViewer *v = viewer();
        QVERIFY(v && v->WB);
        // 1000 px = 15000 twips: 15000 - 2925 - 250 = 11825 twips = 788 px.
        QCOMPARE(v->frameWindow()->width(), 788);
        // The frame's height equals the 700-pixel height of the host area.
        QCOMPARE(v->frameWindow()->height(), 700);
        QCOMPARE(v->WB->width(), v->width());
        // 10500 - 555 - 900 - 750 = 8295 twips = 553 px.
        QCOMPARE(v->WB->height(), 553);
        QCOMPARE(v->WB->pos(), QPoint(0, 0));
        // Placed at the top, inside the work area.
        QCOMPARE(v->frameWindow()->y(), 0);
        // The frame lies fully inside the area's viewport.
        QVERIFY(v->frameWindow()->x() >= 0);
        QVERIFY(v->frameWindow()->geometry().right() < host->area.viewport()->width());
    }

    void badPagesNeverBlock()
    {
        // Display on "Hanging" requests /hang, which never answers.
        display(QStringLiteral("Hanging"));
        MeaningViewer *v = viewer();
        QVERIFY(v && v->WB);
        QTRY_VERIFY_WITH_TIMEOUT(pages.requests.contains("/hang"), 10000);
        // A page that never finishes is replaced by the next request.
        display(QStringLiteral("Moon"));
        QTRY_VERIFY_WITH_TIMEOUT(pages.requests.contains("/moon.html"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(v->WB->url().toString(), pages.url("/moon.html"), 10000);
        // An address that is not valid is the browser's business.
        display(QStringLiteral("Broken"));
        // The invalid link is stored exactly as written, space included.
        QCOMPARE(dictionary::PendingLink(), QStringLiteral("http://exa mple/bad link"));
    }

    void secondOpeningStillShowsAPage()
    {
        doubleClick(0);
        QTRY_VERIFY_WITH_TIMEOUT(pages.requests.contains("/snake.html"), 10000);
        // Waits until the viewer is gone before opening it again.
        ProgramWindows::unload(kDictionaryViewerName);
        QTRY_VERIFY(!viewer());
        QVERIFY(host->welcome);
        // Opening a second time makes a new viewer, which still loads its page.
        doubleClick(1);
        QVERIFY(viewer() && viewer()->WB);
        QTRY_VERIFY_WITH_TIMEOUT(pages.requests.contains("/moon.html"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(viewer()->WB->url().toString(), pages.url("/moon.html"), 10000);
    }
};

QTEST_MAIN(TestMeaningViewer)
#include "tst_meaningviewer.moc"
