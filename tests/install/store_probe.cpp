// Reaches the stores through the store layer the way lunedream does: same names,
// so the same user data folder, and copied beside an installed lunedream it finds
// the same folders. tst_install and tst_storefolders run it.
// Usage:
//   store_probe where            layout, content folder, user folder, dictionary path
//   store_probe add NAME         adds a journal entry named NAME
//   store_probe read             dictionary and keyword counts, then every journal name
//   store_probe copy FROM TO     CopyStoreIfMissing(FROM, TO)
// Store failures go to stderr with exit code 3.

#include "app/startup.h"
#include "data/store.h"

#include <QApplication>

#include <cstdio>

using namespace lune::data;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

int run(const QStringList &args)
{
    const QString command = args.value(0);
    if (command == QLatin1String("where") && args.size() == 1) {
        const StoreFolders folders = CurrentStoreFolders();
        say(QStringLiteral("layout=%1")
                .arg(folders.layout == StoreLayout::Installed ? QStringLiteral("installed")
                                                              : QStringLiteral("program folder")));
        say(QStringLiteral("content=") + folders.content);
        say(QStringLiteral("user=") + folders.user);
        say(QStringLiteral("dictionary=") + StorePath(kDictionaryFile));
        return 0;
    }
    if (command == QLatin1String("add") && args.size() == 2) {
        RecordsetHandle &journal = JournalRecordset();
        journal->AddNew();
        journal->setValue(QStringLiteral("Year"), 2026);
        journal->setValue(QStringLiteral("Month"), 12);
        journal->setValue(QStringLiteral("Day"), 1);
        journal->setValue(QStringLiteral("JournalName"), args[1]);
        journal->setValue(QStringLiteral("JournalText"), QStringLiteral("Written by store_probe."));
        journal->Update();
        say(QStringLiteral("id=") + journal->value(QStringLiteral("Id")).toString());
        say(QStringLiteral("journal=") + StorePath(kJournalFile));
        return 0;
    }
    if (command == QLatin1String("read") && args.size() == 1) {
        // The dictionary first: it must work whatever happens to the user's stores.
        ConnectionHandle connection;
        ConnectDictionary(connection, StorePath(kDictionaryFile));
        RecordsetHandle dictionary;
        QueryDictionary(dictionary, connection, kSelectDictionary);
        say(QStringLiteral("dictionary=%1").arg(dictionary->RecordCount()));
        say(QStringLiteral("keywords=%1").arg(KeywordRecordset()->RecordCount()));
        RecordsetHandle &journal = JournalRecordset();
        for (; !journal->Eof(); journal->MoveNext())
            say(QStringLiteral("journal=")
                + journal->value(QStringLiteral("JournalName")).toString());
        return 0;
    }
    if (command == QLatin1String("copy") && args.size() == 3) {
        say(CopyStoreIfMissing(args[1], args[2]) ? QStringLiteral("copied")
                                                 : QStringLiteral("kept"));
        return 0;
    }
    std::fprintf(stderr, "usage: store_probe where | add NAME | read | copy FROM TO\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lune::configureApplication();
    try {
        return run(app.arguments().mid(1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}
