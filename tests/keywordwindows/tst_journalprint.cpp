// Printing the shown entry: the printer dialog's options, cancelling, printing to a PDF
// file (read back as text), what the printout holds, and a printer that fails.

#include "journal/journalwindow.h"
#include "keywords/printing.h"
#include "keywords/textmarks.h"

#include "data/store.h"
#include "journalfixture.h"
#include "journalsession.h"
#include "keywordfixture.h"
#include "shell/reminder.h"
#include "support/fakeplatform.h"
#include "windowhelpers.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>

using namespace lune;

namespace {

const QDate kToday(2026, 12, 12);

// The text of a PDF file, as pdftotext reads it (layout kept).
QString pdfText(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QStringLiteral("pdftotext is missing: run scripts/install-deps.sh");
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

} // namespace

class TestJournalPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cancelPrintsNothing();
    void printsTheEntryToAPdfFile();
    void printoutHoldsMarksAndList();
    void printoutWithoutAnalysis();
    void failingPrinterIsReported();
    void printingShowsProgress();
    void longMeaningPrintsWhole();
    void cancellingStopsPrinting();

private:
    // The entry "~1" shown and analysed, "moon" meaning length letters without a space.
    QString showLongMeaning(int length);
    QPushButton *button(const char *name) const
    {
        return m_window->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    void showEntry(const QString &key)
    {
        auto *tree = m_window->findChild<QTreeView *>(QStringLiteral("tvDreams"));
        const QModelIndex index = m_window->node(key);
        QVERIFY(index.isValid());
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }
    void printTo(const QString &path)
    {
        fake->printerAnswers.push_back(true);
        fake->onPrinterDialog = [path](QPrinter *printer) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
        };
    }

    std::unique_ptr<journalsession::JournalSession> session;
    FakePlatform *fake = nullptr;
    TestHost *host = nullptr;
    QTemporaryDir *dir = nullptr;
    JournalWindow *m_window = nullptr;
};

void TestJournalPrint::init()
{
    session = std::make_unique<journalsession::JournalSession>(kToday);
    QVERIFY(session->isValid());
    fake = session->fake;
    host = session->host.get();
    dir = session->dir.get();
    keywordfixture::makeLibrary(
        dir->filePath(data::kKeywordsFile),
        {{"black cat", "Luck, good or bad."}, {"moon", "Cycles."}, {"sea", "Feelings."}});
    journalfixture::makeJournal(
        dir->filePath(data::kJournalFile),
        {{1, 2011, 3, 7, QStringLiteral("The black cat"),
          QStringLiteral("A black cat crossed the road.\nThen the moon rose.")}});
    m_window = keywordwindows::openJournal(*host);
}

void TestJournalPrint::cleanup()
{
    session.reset();
}

void TestJournalPrint::cancelPrintsNothing()
{
    showEntry(QStringLiteral("~1"));
    bool setUp = false;
    fake->onPrinterDialog = [&setUp](QPrinter *) { setUp = true; };
    button("cmdPrint")->click(); // no answer queued: cancelled
    QCOMPARE(fake->printerRequests.size(), 1);
    // No page range offered, no printing to a file.
    QCOMPARE(fake->printerRequests[0].pageRange, false);
    QCOMPARE(fake->printerRequests[0].printToFile, false);
    QVERIFY(!setUp);
    QVERIFY(fake->shown.isEmpty());
    QVERIFY(printLibraryLoaded());
}

void TestJournalPrint::printsTheEntryToAPdfFile()
{
    showEntry(QStringLiteral("~1"));
    button("cmdAnalyze")->click();
    // Analysing first gives the printout its list of keywords found, which the checks below expect
    // to see.
    const QString pdf = dir->filePath(QStringLiteral("entry.pdf"));
    printTo(pdf);
    button("cmdPrint")->click();
    QVERIFY(fake->shown.isEmpty());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A written PDF starts with the five bytes "%PDF-", so this shows the printer wrote a real PDF
    // before its text is read back.
    QVERIFY(file.read(5) == "%PDF-");
    // pdfText collapses the layout's line breaks and runs of spaces into single spaces, which is
    // why a keyword and its meaning, printed side by side, read back as "black cat Luck, good or
    // bad.".
    const QString text = pdfText(pdf);
    for (const QString &part :
         {QStringLiteral("The black cat"), QStringLiteral("Monday, March 7, 2011"),
          QStringLiteral("A black cat crossed the road."), QStringLiteral("Then the moon rose."),
          QStringLiteral("Keywords found"), QStringLiteral("black cat Luck, good or bad."),
          QStringLiteral("moon Cycles.")})
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" not in: ") + text));
    // "sea" is in the library but not in the entry, so its meaning must be left out of the list.
    QVERIFY(!text.contains(QStringLiteral("Feelings.")));
    // The name comes before the text, the text before the list.
    QVERIFY(text.indexOf(QStringLiteral("The black cat"))
            < text.indexOf(QStringLiteral("crossed")));
    QVERIFY(text.indexOf(QStringLiteral("rose.")) < text.indexOf(QStringLiteral("Keywords found")));
}

void TestJournalPrint::printoutHoldsMarksAndList()
{
    // Two marks in plain text: {2, 3} covers "cat", and {9, 4} covers "moon", since "A cat.\n"
    // takes positions 0 to 6 and "moon" starts after "A " at 9.
    QTextDocument text;
    text.setPlainText(QStringLiteral("A cat.\nA moon."));
    keywords::setMarks(&text, {{2, 3}, {9, 4}});
    // entryPrintout is called without a window, so the printout's layout and marks are checked
    // apart from any printer.
    const auto printout = entryPrintout(QStringLiteral("Night"), QDate(2020, 2, 29), text,
                                        {{QStringLiteral("cat"), QStringLiteral("Luck.")}});
    const QString plain = printout->toPlainText();
    QVERIFY2(
        plain.startsWith(QStringLiteral("Night\nSaturday, February 29, 2020\nA cat.\nA moon.\n")),
        qPrintable(plain));
    QVERIFY(plain.contains(QStringLiteral("Keywords found")));
    QVERIFY(plain.contains(QStringLiteral("Luck.")));
    // The marks come along, on the same words.
    const int at = plain.indexOf(QStringLiteral("A cat."));
    // In the printout the body comes after the title and the date line, so each mark keeps its
    // place counted from the body's start: at + 2 and at + 9.
    QCOMPARE(keywords::markedRanges(printout.get()).size(), std::size_t(2));
    QCOMPARE(keywords::markedRanges(printout.get())[0].start, at + 2);
    QCOMPARE(keywords::markedRanges(printout.get())[1].start, at + 9);
}

void TestJournalPrint::printoutWithoutAnalysis()
{
    QTextDocument text;
    text.setPlainText(QStringLiteral("Nothing found here."));
    // With an empty keyword list the "Keywords found" heading is left out altogether, not printed
    // over an empty list.
    const auto printout = entryPrintout(QStringLiteral("Quiet"), QDate(2020, 1, 1), text, {});
    QVERIFY(!printout->toPlainText().contains(QStringLiteral("Keywords found")));
}

void TestJournalPrint::failingPrinterIsReported()
{
    // No analysis here: printing must fail on the file, not on a missing keyword list.
    showEntry(QStringLiteral("~1"));
    // The folder in this path does not exist under the temporary directory, so the PDF cannot be
    // created and the printer fails.
    const QString pdf = dir->filePath(QStringLiteral("no such folder/entry.pdf"));
    printTo(pdf);
    button("cmdPrint")->click();
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].caption, QStringLiteral("Lune Dream"));
    QCOMPARE(fake->shown[0].text, QStringLiteral("The file \"%1\" could not be written.").arg(pdf));
    // The failed print leaves no file behind.
    QVERIFY(!QFile::exists(pdf));
}

void TestJournalPrint::printingShowsProgress()
{
    showEntry(QStringLiteral("~1"));
    button("cmdAnalyze")->click();
    printTo(dir->filePath(QStringLiteral("entry.pdf")));
    button("cmdPrint")->click();
    QVERIFY(fake->shown.isEmpty());
    QCOMPARE(fake->progressTexts, QStringList {"Printing..."});
    // The progress window is closed again once printing ends, so no window counts as still open.
    QCOMPARE(fake->progressWindowsOpen, 0);
    // From nothing to everything, a step a page: the printout holds 143 characters.
    QCOMPARE(fake->progressSteps, (QStringList {"0/143", "143/143"}));
}

QString TestJournalPrint::showLongMeaning(int length)
{
    // Fills the meaning with a, b, c ... z, a, ..., so for 300,000 the text has no space anywhere
    // and the printout must break it inside the word.
    QString meaning(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        meaning[i] = QChar(u'a' + i % 26);
    // The library is rewritten with "moon" as its only keyword, so the entry's analysis finds only
    // that word and the long meaning is the bulk of the printout.
    keywordfixture::makeLibrary(dir->filePath(data::kKeywordsFile), {{"moon", meaning}});
    data::ResetProgramRecordsets();
    showEntry(QStringLiteral("~1"));
    button("cmdAnalyze")->click();
    return meaning;
}

// A meaning of 300,000 letters without a space wraps to the page and is printed whole,
// page after page.
void TestJournalPrint::longMeaningPrintsWhole()
{
    // Each page adds one progress step, so a meaning long enough to fill many pages is what makes
    // many steps.
    const QString meaning = showLongMeaning(300000);
    const QString pdf = dir->filePath(QStringLiteral("long.pdf"));
    printTo(pdf);
    button("cmdPrint")->click();
    QVERIFY(fake->shown.isEmpty());
    QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Keywords found moon")), qPrintable(text.left(500)));
    // The page numbers stand between the pages' text.
    text.remove(QRegularExpression(QStringLiteral("[0-9 ]")));
    QVERIFY(text.contains(meaning));
    // Some 50 pages, a step each, the last one the whole printout.
    QVERIFY2(fake->progressSteps.size() > 30, qPrintable(fake->progressSteps.join(' ')));
    const QStringList last = fake->progressSteps.last().split(QLatin1Char('/'));
    // A step reads "done/total", so equal halves in the last one mean the whole printout was
    // printed.
    QCOMPARE(last[0], last[1]);
}

void TestJournalPrint::cancellingStopsPrinting()
{
    showLongMeaning(300000);
    const QString pdf = dir->filePath(QStringLiteral("cancelled.pdf"));
    printTo(pdf);
    // The fake cancels on the third progress step, so printing stops partway through the long
    // printout.
    fake->cancelAtStep = 3;
    button("cmdPrint")->click();
    // Nothing to report, nothing left of the file, no window left open.
    QVERIFY(fake->shown.isEmpty());
    // Exactly three steps are recorded: the one that cancelled is the last.
    QCOMPARE(fake->progressSteps.size(), 3);
    // The partly written PDF is removed once the print is cancelled.
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(fake->progressWindowsOpen, 0);
}

QTEST_MAIN(TestJournalPrint)
#include "tst_journalprint.moc"
