// Start-up against the real platform: the reminder's date reaches the settings
// store only once the event loop runs, and is there even if the program is
// killed right after the launcher shows; the store engine is not loaded by then.
#include "platform/qtplatform.h"
#include "shell/reminder.h"

#include <QDate>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace lune;

namespace {

QString settingsFile(const QString &configFolder)
{
    return configFolder + QStringLiteral("/Lune Dream/Lune Dream.ini");
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private:
    QString m_file;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString folder
            = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        m_file = settingsFile(folder);
        // The settings store must follow test mode, or this test would touch
        // the user's own settings.
        QSettings probe(QSettings::IniFormat, QSettings::UserScope, kAppTitle, kAppTitle);
        QCOMPARE(probe.fileName(), m_file);
    }

    void init() { QFile::remove(m_file); }
    void cleanupTestCase() { QFile::remove(m_file); }

    void writtenOnceTheEventLoopRuns()
    {
        QtPlatform p;
        QVERIFY(!p.setting(kReminderSettingKey).isValid());
        p.setSetting(kReminderSettingKey, QStringLiteral("2026-01-31"));
        // Readable at once, but nothing on disk before the event loop runs:
        // start-up stores the date before the launcher shows.
        QCOMPARE(p.setting(kReminderSettingKey).toString(), QStringLiteral("2026-01-31"));
        QVERIFY(!QFile::exists(m_file));

        QTRY_VERIFY(QFile::exists(m_file));
        QSettings stored(m_file, QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("Settings/") + kReminderSettingKey).toString(),
                 QStringLiteral("2026-01-31"));

        // A later change replaces it; another instance of the platform reads it.
        p.setSetting(kReminderSettingKey, QStringLiteral("2026-02-16"));
        QTest::qWait(0);
        QtPlatform other;
        QCOMPARE(other.setting(kReminderSettingKey).toString(), QStringLiteral("2026-02-16"));
    }

    void pendingChangesAreWrittenWhenThePlatformGoes()
    {
        {
            QtPlatform p;
            p.setSetting(kReminderSettingKey, QStringLiteral("2025-12-24"));
        }
        QtPlatform other;
        QCOMPARE(other.setting(kReminderSettingKey).toString(), QStringLiteral("2025-12-24"));
    }

    void firstStartDateSurvivesAKillAfterTheLauncherShows()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString config = home.filePath(QStringLiteral("config"));
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("TMPDIR"), home.path());

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QDate today = QDate::currentDate();
        program.start(QStringLiteral(PROBE_PATH));
        QVERIFY(program.waitForStarted(10000));
        QVERIFY(program.waitForReadyRead(30000));
        QCOMPARE(QString::fromUtf8(program.readLine()).trimmed(), QStringLiteral("shown"));
        // The store engine and libcrypto are loaded when a store is first opened, not
        // before the launcher shows.
        QVERIFY(program.canReadLine() || program.waitForReadyRead(10000));
        QCOMPARE(QString::fromUtf8(program.readLine()).trimmed(),
                 QStringLiteral("engine: not mapped"));
        program.kill(); // SIGKILL: nothing runs on the way out
        QVERIFY(program.waitForFinished(10000));

        QSettings stored(settingsFile(config), QSettings::IniFormat);
        const QString value
            = stored.value(QStringLiteral("Settings/") + kReminderSettingKey).toString();
        // Today as the program saw it, also across midnight.
        QVERIFY2(value == reminderValue(today).toString()
                     || value == reminderValue(QDate::currentDate()).toString(),
                 qPrintable(value));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
