// Back Up Journal and Restore Journal through the journal window's menu: where the
// backup goes and what the user is told, the question before a restore, the tree
// rebuilt from the restored journal, refusals, and unsaved changes.

#include "backupfixture.h"
#include "journalsession.h"

#include "journal/journalbackup.h"
#include "journal/journalentry.h"
#include "journal/journalwindow.h"
#include "journal/symbolswindow.h"
#include "keywords/keywordeditor.h"

#include "data/store.h"
#include "platform/twips.h"
#include "shell/programwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

using namespace lune;
using namespace backupfixture;

Q_DECLARE_METATYPE(lune::MsgAnswer)

namespace {

const QDate kToday(2026, 12, 12);

} // namespace

class TestBackupCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backUpSaysWhereItWent();
    void backUpCancelledWritesNothing();
    void backUpAsksAboutUnsavedChanges_data();
    void backUpAsksAboutUnsavedChanges();
    void restoreRebuildsTheTree();
    void restoreEndsANarrowedTree();
    void restoreCountsTheSymbolsAgain();
    void restoreAnsweredNoChangesNothing();
    void refusalNamesTheReason_data();
    void refusalNamesTheReason();
    void cancelOnUnsavedChangesStops();
    void unsavedChangesSavedGoIntoTheKeptCopy();
    void refusedWhileTheKeywordEditorIsOpen();

private:
    JournalWindow *open();
    void trigger(const char *action);
    void clickNode(const QString &key);
    QStringList entryTexts() const;
    QString lastShown() const
    {
        return fake->shown.isEmpty() ? QString() : fake->shown.last().text;
    }

    std::unique_ptr<journalsession::JournalSession> session;
    FakePlatform *fake = nullptr;
    JournalWindow *m_window = nullptr;
    QString journalPath;
    QString keywordsPath;
    QString backupPath;
    std::unique_ptr<QTemporaryDir> elsewhere;
};

void TestBackupCommands::init()
{
    session = std::make_unique<journalsession::JournalSession>(kToday);
    QVERIFY(session->isValid());
    fake = session->fake;
    journalPath = session->path(data::kJournalFile);
    keywordsPath = session->path(data::kKeywordsFile);
    makeJournal(journalPath, 3, QStringLiteral("current"));
    makeKeywords(keywordsPath, 4, QStringLiteral("current"));

    // A backup of another journal, made beforehand.
    elsewhere = std::make_unique<QTemporaryDir>();
    const QString otherJournal = elsewhere->filePath(data::kJournalFile);
    const QString otherKeywords = elsewhere->filePath(data::kKeywordsFile);
    makeJournal(otherJournal, 5, QStringLiteral("backed"));
    makeKeywords(otherKeywords, 2, QStringLiteral("backed"));
    backupPath = elsewhere->filePath(journal::backupFileName(QDate(2026, 1, 2)));
    journal::writeBackup({otherJournal, otherKeywords}, backupPath);
    m_window = nullptr;
}

void TestBackupCommands::cleanup()
{
    session.reset();
    elsewhere.reset();
}

JournalWindow *TestBackupCommands::open()
{
    m_window = journalsession::openJournalWindow(*session->host);
    return m_window;
}

void TestBackupCommands::trigger(const char *action)
{
    auto *a = m_window->findChild<QAction *>(QString::fromLatin1(action));
    QVERIFY(a);
    a->trigger();
}

void TestBackupCommands::clickNode(const QString &key)
{
    journalsession::clickNode(m_window, key);
}

// The text of every entry node, in tree order.
QStringList TestBackupCommands::entryTexts() const
{
    auto *tree = m_window->findChild<QTreeView *>(QStringLiteral("tvDreams"));
    QStringList texts;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0, n = tree->model()->rowCount(parent); r < n; ++r) {
            const QModelIndex i = tree->model()->index(r, 0, parent);
            if (JournalTreeModel::keyOf(i).startsWith(QLatin1Char('~')))
                texts << i.data().toString();
            walk(i);
        }
    };
    walk(QModelIndex());
    return texts;
}

void TestBackupCommands::backUpSaysWhereItWent()
{
    open();
    const QString target = elsewhere->filePath(QStringLiteral("mine.ldbackup"));
    fake->saveNames.push_back(target);
    trigger("mnuBackup");

    // Offered in the Documents folder, dated today.
    QCOMPARE(fake->saveSuggestions.size(), 1);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(fake->saveSuggestions.first(),
             QDir(documents).filePath(QStringLiteral("Lune Dream Backup 2026-12-12.ldbackup")));
    QVERIFY(
        fake->saveFilters.first().startsWith(QStringLiteral("Lune Dream Backups (*.ldbackup)")));

    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown.first().icon, MsgIcon::Information);
    QCOMPARE(fake->shown.first().text,
             QStringLiteral("The journal and the keyword library were backed up to:\r") + target);
    // The file is a sound backup of the stores.
    journal::checkBackup(target);
    const QStringList before = journalRows(journalPath);
    makeJournal(journalPath, 1, QStringLiteral("changed"));
    data::ResetProgramRecordsets();
    QTemporaryDir folder;
    journal::restoreBackup(
        target, {folder.filePath(data::kJournalFile), folder.filePath(data::kKeywordsFile)},
        kToday);
    QCOMPARE(journalRows(folder.filePath(data::kJournalFile)), before);
}

void TestBackupCommands::backUpCancelledWritesNothing()
{
    open();
    trigger("mnuBackup"); // no answer queued: cancelled
    QCOMPARE(fake->saveSuggestions.size(), 1);
    QVERIFY(fake->shown.isEmpty());
}

void TestBackupCommands::backUpAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("backedUp");
    QTest::addColumn<bool>("editInBackup");
    QTest::newRow("yes: saved, then backed up") << MsgAnswer::Yes << true << true;
    QTest::newRow("no: backed up as stored, edit kept") << MsgAnswer::No << true << false;
    QTest::newRow("cancel: nothing") << MsgAnswer::Cancel << false << false;
}

void TestBackupCommands::backUpAsksAboutUnsavedChanges()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, backedUp);
    QFETCH(bool, editInBackup);
    open();
    clickNode(QStringLiteral("~2"));
    auto *text = m_window->findChild<QPlainTextEdit *>(QStringLiteral("rtbJournalText"));
    text->selectAll();
    text->insertPlainText(QStringLiteral("edited before the backup"));
    const QString target = elsewhere->filePath(QStringLiteral("edit.ldbackup"));
    fake->saveNames.push_back(target);
    fake->answers.push_back(answer);
    trigger("mnuBackup");

    QCOMPARE(fake->shown.first().text, journal::kSaveChangesQuestion);
    QCOMPARE(fake->shown.first().buttons, MsgButtons::YesNoCancel);
    QCOMPARE(fake->saveSuggestions.size(), backedUp ? 1 : 0);
    QCOMPARE(QFileInfo::exists(target), backedUp);
    // The editor still shows the edit, saved or not.
    QCOMPARE(text->toPlainText(), QStringLiteral("edited before the backup"));
    QCOMPARE(m_window->hasUnsavedChanges(), answer != MsgAnswer::Yes);
    if (!backedUp)
        return;
    QTemporaryDir folder;
    const QString restored = folder.filePath(data::kJournalFile);
    journal::restoreBackup(target, {restored, folder.filePath(data::kKeywordsFile)}, kToday);
    QCOMPARE(journalRows(restored).at(1).endsWith(QStringLiteral("|edited before the backup")),
             editInBackup);
}

void TestBackupCommands::restoreRebuildsTheTree()
{
    open();
    const QStringList before = entryTexts();
    QCOMPARE(before.size(), 3);
    const QByteArray journalBefore = bytes(journalPath);
    const QByteArray keywordsBefore = bytes(keywordsPath);
    clickNode(QStringLiteral("~2"));
    QVERIFY(m_window->findChild<QLineEdit *>(QStringLiteral("txtJournalName"))->isEnabled());

    fake->fileNames.push_back(backupPath);
    fake->answers.push_back(MsgAnswer::Yes);
    trigger("mnuRestore");

    QCOMPARE(fake->shown.size(), 2);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Question);
    QCOMPARE(fake->shown[0].buttons, MsgButtons::YesNo);
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("Restore the journal and the keyword library from \"%1\"?\r"
                            "The current ones are kept as a dated copy beside them.")
                 .arg(backupPath));
    const QString keptJournal = journalPath + QStringLiteral(".before-restore-2026-12-12");
    const QString keptKeywords = keywordsPath + QStringLiteral(".before-restore-2026-12-12");
    QCOMPARE(fake->shown[1].icon, MsgIcon::Information);
    QCOMPARE(fake->shown[1].text,
             QStringLiteral("The journal and the keyword library were restored from:\r%1\r\r"
                            "The previous ones were kept as:\r%2\r%3")
                 .arg(backupPath, keptJournal, keptKeywords));

    // The tree shows the backup's five entries; the editor is empty and locked.
    const QStringList after = entryTexts();
    QCOMPARE(after.size(), 5);
    for (const QString &text : after)
        QVERIFY2(text.startsWith(QStringLiteral("backed ")), qPrintable(text));
    QVERIFY(!m_window->findChild<QLineEdit *>(QStringLiteral("txtJournalName"))->isEnabled());
    QVERIFY(m_window->findChild<QLineEdit *>(QStringLiteral("txtJournalName"))->text().isEmpty());
    QVERIFY(!m_window->findChild<QPushButton *>(QStringLiteral("cmdSave"))->isEnabled());
    QVERIFY(m_window->selectedKey().isEmpty());
    QCOMPARE(bytes(keptJournal), journalBefore);
    QCOMPARE(bytes(keptKeywords), keywordsBefore);

    // The program-wide recordsets read the restored stores: an entry shows.
    clickNode(QStringLiteral("~4"));
    QCOMPARE(m_window->findChild<QLineEdit *>(QStringLiteral("txtJournalName"))->text(),
             QStringLiteral("backed <dream> & 3"));
    QCOMPARE(data::KeywordRecordset()->RecordCount(), 2);
}

// A tree narrowed to one symbol's entries showed entries of the journal replaced.
void TestBackupCommands::restoreEndsANarrowedTree()
{
    open();
    m_window->narrowToSymbol(QStringLiteral("dream"), {2});
    QCOMPARE(entryTexts().size(), 1);
    fake->fileNames.push_back(backupPath);
    fake->answers.push_back(MsgAnswer::Yes);
    trigger("mnuRestore");
    QCOMPARE(entryTexts().size(), 5);
    QVERIFY(!m_window->findChild<QLineEdit *>(QStringLiteral("txtFind"))->isVisible());
}

// The symbols window open beside the journal counted the journal that was replaced:
// its list (and the entries a double-click hands out) must not outlive it.
void TestBackupCommands::restoreCountsTheSymbolsAgain()
{
    storetool::writeKeywordsStore(keywordsPath,
                                  {{QStringLiteral("sea"), QStringLiteral("Water."), 1},
                                   {QStringLiteral("door"), QStringLiteral("A way."), 2}},
                                  storetool::Existing::Replace);
    open();
    trigger("mnuSymbols");
    auto *symbols = m_window->findChild<SymbolsWindow *>(kSymbolsWindowName);
    QVERIFY(symbols);
    QTRY_VERIFY_WITH_TIMEOUT(!symbols->isCounting(), 20000);
    QCOMPARE(symbols->symbols().size(), std::size_t(2));

    fake->fileNames.push_back(backupPath);
    fake->answers.push_back(MsgAnswer::Yes);
    trigger("mnuRestore");
    QCOMPARE(entryTexts().size(), 5);
    // The backup's library holds neither word: nothing of the old count is left.
    QTRY_VERIFY_WITH_TIMEOUT(!symbols->isCounting(), 20000);
    QVERIFY(symbols->symbols().empty());
    QCOMPARE(symbols->note(),
             QStringLiteral("No keyword of the library appears in these entries."));
}

void TestBackupCommands::restoreAnsweredNoChangesNothing()
{
    open();
    const auto before = snapshot(session->dir->path());
    fake->fileNames.push_back(backupPath);
    fake->answers.push_back(MsgAnswer::No);
    trigger("mnuRestore");
    QCOMPARE(fake->shown.size(), 1);
    QVERIFY(snapshot(session->dir->path()) == before);
    QCOMPARE(entryTexts().size(), 3);
}

void TestBackupCommands::refusalNamesTheReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text file") << "text"
                               << "The file is not a Lune Dream backup.";
    QTest::newRow("damaged") << "flip"
                             << "The backup is damaged: the copy of";
    QTest::newRow("cut short") << "truncate"
                               << "The backup is damaged: it ends early.";
}

void TestBackupCommands::refusalNamesTheReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    open();
    QByteArray data = bytes(backupPath);
    if (kind == QLatin1String("text"))
        data = QByteArrayLiteral("hello");
    else if (kind == QLatin1String("flip"))
        data[data.size() - 10] = char(data[data.size() - 10] ^ 0x10);
    else
        data.chop(100);
    const QString bad = elsewhere->filePath(QStringLiteral("bad.ldbackup"));
    QVERIFY(writeBytes(bad, data));
    const auto before = snapshot(session->dir->path());

    fake->fileNames.push_back(bad);
    trigger("mnuRestore");
    // No question: refused at once.
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Exclamation);
    const QString lead = QStringLiteral("The journal cannot be restored from \"%1\".\r").arg(bad);
    QVERIFY2(fake->shown[0].text.startsWith(lead + reason), qPrintable(fake->shown[0].text));
    QVERIFY(snapshot(session->dir->path()) == before);
    QCOMPARE(entryTexts().size(), 3);
}

void TestBackupCommands::cancelOnUnsavedChangesStops()
{
    open();
    clickNode(QStringLiteral("~1"));
    auto *text = m_window->findChild<QPlainTextEdit *>(QStringLiteral("rtbJournalText"));
    text->selectAll();
    text->insertPlainText(QStringLiteral("an edit not saved yet"));
    QVERIFY(m_window->hasUnsavedChanges());
    const auto before = snapshot(session->dir->path());

    fake->fileNames.push_back(backupPath);
    fake->answers.push_back(MsgAnswer::Yes); // restore?
    fake->answers.push_back(MsgAnswer::Cancel); // save your changes?
    trigger("mnuRestore");
    QCOMPARE(fake->shown.size(), 2);
    QCOMPARE(fake->shown[1].text, journal::kSaveChangesQuestion);
    QVERIFY(snapshot(session->dir->path()) == before);
    QCOMPARE(text->toPlainText(), QStringLiteral("an edit not saved yet"));
    QVERIFY(m_window->hasUnsavedChanges());
    QCOMPARE(entryTexts().size(), 3);
}

void TestBackupCommands::unsavedChangesSavedGoIntoTheKeptCopy()
{
    open();
    clickNode(QStringLiteral("~1"));
    auto *text = m_window->findChild<QPlainTextEdit *>(QStringLiteral("rtbJournalText"));
    text->selectAll();
    text->insertPlainText(QStringLiteral("saved on the way"));

    fake->fileNames.push_back(backupPath);
    fake->answers.push_back(MsgAnswer::Yes); // restore?
    fake->answers.push_back(MsgAnswer::Yes); // save your changes?
    trigger("mnuRestore");
    QCOMPARE(fake->shown.size(), 3);
    QCOMPARE(fake->shown[2].icon, MsgIcon::Information);
    const QStringList kept
        = journalRows(journalPath + QStringLiteral(".before-restore-2026-12-12"));
    QCOMPARE(kept.size(), 3);
    QVERIFY2(kept.first().endsWith(QStringLiteral("|saved on the way")), qPrintable(kept.first()));
    QCOMPARE(entryTexts().size(), 5);
}

// The keyword editor holds its own connection to keywords.dll: no restore under it.
void TestBackupCommands::refusedWhileTheKeywordEditorIsOpen()
{
    open();
    KeywordEditorWindow editor(m_window);
    editor.load();
    editor.show();
    const auto before = snapshot(session->dir->path());
    fake->fileNames.push_back(backupPath);
    fake->answers.push_back(MsgAnswer::Yes);
    trigger("mnuRestore");
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Exclamation);
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("Close the Keyword Editor and the keyword update window before "
                            "restoring the journal."));
    // Not even asked for a file.
    QCOMPARE(fake->fileFilters.size(), 0);
    QVERIFY(snapshot(session->dir->path()) == before);
    editor.close();
}

QTEST_MAIN(TestBackupCommands)
#include "tst_backupcommands.moc"
