// The journal window of an installed program: its journal is the user's own copy,
// and a data folder that cannot be made is named in the message the user sees.

#include "journal/journalwindow.h"

#include "data/store.h"
#include "shell/reminder.h"
#include "support/fakeplatform.h"
#include "support/storefixtures.h"
#include "support/testhost.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace lune;

namespace {

// Sends the DeferredDelete events that deleteLater queued, then handles the remaining posted
// events. Objects that were unloaded or closed are then really destroyed before the next check or
// teardown step looks for them.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Finds the journal window by its registered name, or returns null when none exists. The failure
// test relies on null to show that a window that could not open was removed.
JournalWindow *journalWindow()
{
    return qobject_cast<JournalWindow *>(ProgramWindows::find(kJournalWindowName));
}

} // namespace

// Each test gets a new fake platform, a shown host area and a temporary content folder holding the
// three starting stores. cleanup tears these down in roughly the reverse order.
class TestInstalledJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensTheUsersCopy();
    void dataFolderCannotBeMade();

private:
    JournalWindow *open();

    FakePlatform *fake_ = nullptr;
    std::unique_ptr<TestHost> host_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString content_;
};

void TestInstalledJournal::init()
{
    // The fake platform records every message box the code asks to show in shown. The tests read
    // it to see whether an error reached the user.
    fake_ = FakePlatform::install();
    fake_->settings.insert(kReminderSettingKey, reminderValue(fake_->todayDate));
    host_ = std::make_unique<TestHost>();
    host_->area.resize(1100, 800);
    host_->area.show();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Content lives in a share/lunedream folder inside the temporary directory, so no real install
    // is touched.
    content_ = dir_->filePath(QStringLiteral("share/lunedream"));
    QVERIFY(QDir().mkpath(content_));
    fixtures::makeDictionary(content_ + QStringLiteral("/dream.dll"));
    fixtures::makeKeywords(content_ + QStringLiteral("/keywords.dll"));
    fixtures::makeJournal(content_ + QStringLiteral("/Dreams.dll"));
}

// The window is unloaded and its deletes flushed before the host goes, and flushed again after.
// Recordsets and installed folders are reset before the temporary directory is removed, so no
// store inside it is still held when it is deleted.
void TestInstalledJournal::cleanup()
{
    if (JournalWindow *w = journalWindow())
        w->unload();
    flushDeletes();
    host_.reset();
    flushDeletes();
    data::ResetProgramRecordsets();
    data::setInstalledFolders(QString(), QString());
    dir_.reset();
}

JournalWindow *TestInstalledJournal::open()
{
    // The welcome view is hidden first so that the failure test can see the error path bring it
    // back.
    host_->setWelcomeVisible(false);
    auto *w = ProgramWindows::instance<JournalWindow>(kJournalWindowName);
    w->showWindow();
    return w;
}

void TestInstalledJournal::opensTheUsersCopy()
{
    // Nothing under home exists yet, so opening the journal must create every folder down to the
    // user folder.
    const QString user = dir_->filePath(QStringLiteral("home/.local/share/Lune Dream/Lune Dream"));
    data::setInstalledFolders(content_, user);
    JournalWindow *w = open();
    // An empty shown list means the open raised no error message.
    QVERIFY(fake_->shown.isEmpty());
    // The starting copy holds five entries (ids 1 to 5); the tree shows them from the user's copy.
    QVERIFY(w->node(QStringLiteral("~1")).isValid());
    QVERIFY(w->node(QStringLiteral("~5")).isValid());
    // The journal copy now exists in the user folder, made from the starting copy on first use.
    QVERIFY(QFileInfo::exists(user + QStringLiteral("/Dreams.dll")));
}

void TestInstalledJournal::dataFolderCannotBeMade()
{
    // A plain file named home stands where a folder is needed. Every folder below it then fails to
    // be made with ENOTDIR, which the expected message reports as "Not a directory".
    QFile blocker(dir_->filePath(QStringLiteral("home")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString user = dir_->filePath(QStringLiteral("home/.local/share/Lune Dream/Lune Dream"));
    data::setInstalledFolders(content_, user);

    open();
    QCOMPARE(fake_->shown.size(), 1);
    QCOMPARE(
        fake_->shown[0].text,
        QStringLiteral(
            "Cannot create the folder for your journal and keyword library (Not a directory)\n")
            + user);
    QCOMPARE(fake_->shown[0].icon, MsgIcon::Critical);
    QCOMPARE(fake_->shown[0].caption, QStringLiteral("Lune Dream"));
    // The failed window is deleted later, so pending deletes are flushed before checking that it
    // is gone and that the welcome view is visible again.
    flushDeletes();
    QVERIFY(!journalWindow());
    QVERIFY(host_->welcomeVisible());

    // The dictionary is read where it was installed, as before.
    data::ConnectionHandle connection;
    data::ConnectDictionary(connection, data::StorePath(data::kDictionaryFile));
    data::RecordsetHandle keys;
    data::QueryDictionary(keys, connection, data::kSelectDictionary);
    // Three rows is the count the dictionary fixture yields in these tests. It shows the
    // dictionary still opens from the content folder although the user folder could not be made.
    QCOMPARE(keys->RecordCount(), 3);
}

QTEST_MAIN(TestInstalledJournal)
#include "tst_installedjournal.moc"
