// lunestore: builds the program's stores from the plain-text sources in content/.

#include "storebuilder.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

using namespace lune::storetool;

const char kUsage[] = "usage: lunestore dictionary SRC.tsv OUT.dll\n"
                      "       lunestore keywords SRC.tsv OUT.dll [--if-missing]\n"
                      "       lunestore journal OUT.dll [--if-missing]\n"
                      "       lunestore update SRC.tsv OUT.udj\n";

void say(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
}

int usage(const QString &problem)
{
    std::fprintf(stderr, "lunestore: %s\n%s", problem.toLocal8Bit().constData(), kUsage);
    return 2;
}

int run(const QStringList &args)
{
    if (args.isEmpty())
        return usage(QStringLiteral("no command given"));
    const QString command = args.first();
    QStringList operands = args.mid(1);
    const bool ifMissing = operands.removeAll(QStringLiteral("--if-missing")) > 0;
    const Existing existing = ifMissing ? Existing::Keep : Existing::Replace;
    for (const QString &operand : operands) {
        if (operand.startsWith(QLatin1String("--")))
            return usage(QStringLiteral("unknown option %1").arg(operand));
    }

    const auto expect = [&](int count, bool optionAllowed) {
        return operands.size() == count && (optionAllowed || !ifMissing);
    };

    if (command == QLatin1String("dictionary") && expect(2, false)) {
        const auto rows = readSource(operands[0]);
        writeDictionaryStore(operands[1], rows);
        say(QStringLiteral("%1: %2 entries").arg(operands[1]).arg(rows.size()));
    } else if (command == QLatin1String("keywords") && expect(2, true)) {
        // Read the source even when the store is kept, so a broken source never goes unnoticed.
        const auto rows = readSource(operands[0]);
        // The program looks keywords up one at a time: the library holds each once.
        const auto repeated = repeatedKeywords(operands[0], rows);
        if (!repeated.empty())
            throw BuildError(repeated.front());
        if (writeKeywordsStore(operands[1], rows, existing))
            say(QStringLiteral("%1: %2 keywords").arg(operands[1]).arg(rows.size()));
        else
            say(QStringLiteral("%1: exists, kept as it is").arg(operands[1]));
    } else if (command == QLatin1String("journal") && expect(1, true)) {
        if (writeJournalStore(operands[0], existing))
            say(QStringLiteral("%1: empty journal").arg(operands[0]));
        else
            say(QStringLiteral("%1: exists, kept as it is").arg(operands[0]));
    } else if (command == QLatin1String("update") && expect(2, false)) {
        const auto rows = readSource(operands[0]);
        // A keyword may repeat in an update: the import adds the first row and
        // treats the next as existing, under the option the user picks.
        writeUpdateFile(operands[1], rows);
        say(QStringLiteral("%1: %2 keywords").arg(operands[1]).arg(rows.size()));
    } else {
        return usage(QStringLiteral("wrong command or arguments"));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return reportFailures([&] { return run(args); });
}
