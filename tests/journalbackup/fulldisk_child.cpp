// Run by tst_journalbackup inside a mount namespace of its own, with a tiny file
// system mounted at FULL:
//   fulldisk_child STORES FULL
// backs up the stores in STORES into FULL and exports the journal there as text and
// as PDF, printing each outcome on a line of its own ("backup: ...", "export: ...",
// "pdf: ...").

#include "journal/journalbackup.h"
#include "journal/journalexport.h"

#include "data/store.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

using namespace lune;

namespace {

void say(const char *what, const QString &message)
{
    std::printf("%s: %s\n", what,
                qPrintable(QString(message).replace(QLatin1Char('\n'), QLatin1String(" | "))));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // fonts for the PDF
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const QDir stores(args[1]);
    const QDir full(args[2]);
    const journal::StorePaths paths {stores.filePath(data::kJournalFile),
                                     stores.filePath(data::kKeywordsFile)};
    try {
        journal::writeBackup(paths, full.filePath(QStringLiteral("b.ldbackup")));
        say("backup", QStringLiteral("written"));
    } catch (const std::exception &e) {
        say("backup", QString::fromUtf8(e.what()));
    }
    try {
        journal::ExportOptions options;
        options.format = journal::ExportFormat::PlainText;
        journal::exportJournal(paths.journal, paths.keywords, {},
                               full.filePath(QStringLiteral("j.txt")), options);
        say("export", QStringLiteral("written"));
    } catch (const std::exception &e) {
        say("export", QString::fromUtf8(e.what()));
    }
    try {
        journal::ExportOptions options;
        options.format = journal::ExportFormat::Pdf;
        journal::exportJournal(paths.journal, paths.keywords, {},
                               full.filePath(QStringLiteral("j.pdf")), options);
        say("pdf", QStringLiteral("written"));
    } catch (const std::exception &e) {
        say("pdf", QString::fromUtf8(e.what()));
    }
    std::fflush(stdout);
    return 0;
}
