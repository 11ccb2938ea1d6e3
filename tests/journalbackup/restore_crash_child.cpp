// Run by tst_journalbackup and killed with SIGKILL.
//   restore_crash_child BACKUP FOLDER STEP
//     restores BACKUP over FOLDER's stores; with STEP >= 0 it kills itself when the
//     restore reaches that step (journal::RestoreStep), otherwise the test kills it
//     after a while.
//   restore_crash_child --half-write STORE
//     writes entries to the journal at STORE inside a transaction that outgrows the
//     cache, prints "written" and waits to be killed: a rollback journal is left.

#include "journal/journalbackup.h"

#include "data/connection.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace lune;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--half-write")) {
        data::Connection c(args[2], data::kStorePassword);
        c.exec(QStringLiteral("PRAGMA cache_size = 8"));
        c.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 400; ++i)
            c.exec(QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, "
                                  "JournalText) VALUES (1999, 9, 9, 'uncommitted %1', '%2')")
                       .arg(i)
                       .arg(QString(1000, QLatin1Char('u'))));
        c.exec(QStringLiteral("UPDATE tblDreams SET JournalText = 'changed'"));
        std::printf("written\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    if (args.size() != 4)
        return 2;
    const QDir folder(args[2]);
    const int stopAt = args[3].toInt();
    try {
        journal::restoreBackup(
            args[1], {folder.filePath(data::kJournalFile), folder.filePath(data::kKeywordsFile)},
            QDate(2026, 12, 12), [stopAt](journal::RestoreStep step) {
                if (int(step) == stopAt)
                    ::raise(SIGKILL);
            });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
