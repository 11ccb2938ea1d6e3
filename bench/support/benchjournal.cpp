/*
 * Builds the two benchmark stores and the deterministic keywords and entry texts they hold, and
 * finds or makes the folder they live in. benchStoreFolder is the entry point: on its first call
 * it reuses a folder that already has both store files, or else writes them through writeStores.
 * writeStores fills the keywords store from benchKeywords and inserts every journal entry with a
 * text from benchEntryText. All words come from makeWord, so the same index always gives the same
 * word and the same n always gives the same text.
 */
#include "benchjournal.h"

#include "data/connection.h"
#include "data/schema.h"
#include "data/statement.h"
#include "storebuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace lune::bench {

namespace {

// Syllables make the words: the keywords and a filler vocabulary that never
// collides with them.
QString makeWord(int n, const char *const *syllables, int count)
{
    // Writes n in base count, least significant digit first, one syllable per digit; n = 0 gives a
    // single syllable.
    QString w;
    do {
        w += QLatin1String(syllables[n % count]);
        n /= count;
    } while (n > 0);
    return w;
}

const char *const kKeywordSyllables[] = {"ka", "lo", "mi", "ren", "su", "ta", "vo", "zel"};
const char *const kFillerSyllables[] = {"bi", "de", "fu", "gal", "ho", "ji", "nep", "wy"};

QString keywordWord(int i)
{
    // The +9 keeps n at least 9, so every word has at least two syllables: keywordWord(0) takes 9
    // % 8 = 1, then 1 % 8 = 1, giving "lolo".
    return makeWord(i + 9, kKeywordSyllables, 8);
}

QString fillerWord(int i)
{
    return makeWord(i + 9, kFillerSyllables, 8);
}

QTemporaryDir &temporaryFolder()
{
    // Made on the first call; QTemporaryDir removes it and its contents when the static is
    // destroyed at exit.
    static QTemporaryDir dir;
    return dir;
}

void writeStores(const QString &dir)
{
    using storetool::SourceRow;
    std::vector<SourceRow> rows;
    const QStringList keywords = benchKeywords();
    for (int i = 0; i < keywords.size(); ++i)
        rows.push_back({keywords[i],
                        QStringLiteral("Meaning of %1: a sign worth noting.").arg(keywords[i]),
                        i + 1});
    storetool::writeKeywordsStore(dir + QLatin1Char('/') + data::kKeywordsFile, rows,
                                  storetool::Existing::Replace);

    const QString journal = dir + QLatin1Char('/') + data::kJournalFile;
    storetool::writeJournalStore(journal, storetool::Existing::Replace);
    data::Connection connection(journal, data::kStorePassword);
    // One transaction around all the inserts, committed after the loop.
    connection.exec(QStringLiteral("BEGIN"));
    data::Statement insert(connection.handle(),
                           QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, "
                                          "JournalText) VALUES (?1, ?2, ?3, ?4, ?5)"));
    for (int i = 0; i < kBenchEntries; ++i) {
        // Not in date order: old dreams are added late.
        const int n = int((qint64(i) * 7919) % kBenchEntries);
        insert.bind(1, kBenchFirstYear + n % kBenchYears);
        insert.bind(2, 1 + (n / kBenchYears) % 12);
        insert.bind(3, 1 + (n / 360) % 28);
        insert.bind(4,
                    QStringLiteral("Dream of %1 and %2 #%3")
                        .arg(keywordWord(n % kBenchKeywords), fillerWord(n % 500))
                        .arg(n));
        insert.bind(5, benchEntryText(n));
        insert.step();
        insert.reset();
    }
    connection.exec(QStringLiteral("COMMIT"));
}

} // namespace

QStringList benchKeywords()
{
    QStringList keywords;
    keywords.reserve(kBenchKeywords);
    for (int i = 0; i < kBenchKeywords; ++i) {
        // One in ten is a two-word phrase.
        QString k = keywordWord(i);
        if (i % 10 == 0)
            k += QLatin1Char(' ') + keywordWord((i * 7 + 3) % kBenchKeywords);
        keywords << k;
    }
    return keywords;
}

QString benchEntryText(int n, int length)
{
    QString text;
    text.reserve(length + 16);
    // The seed spreads neighbouring n apart; each step is a linear congruential update wrapping
    // mod 2^32, and r drops the low 8 bits of state.
    quint32 state = quint32(n) * 2654435761u + 1;
    // Stops once length is reached, so the text runs past it by the last word and its punctuation,
    // which the reserve allows for.
    for (int w = 0; text.size() < length; ++w) {
        state = state * 1664525u + 1013904223u;
        const quint32 r = state >> 8;
        // About one word in eight is a keyword (a fifth of the library per entry at most).
        QString word = (r % 8 == 0) ? keywordWord(int((r / 8) % kBenchKeywords))
                                    : fillerWord(int((r / 8) % 4000));
        if (w % 12 == 0 && !word.isEmpty())
            word[0] = word[0].toUpper();
        text += word;
        if (w % 97 == 96)
            text += QStringLiteral(".\n\n");
        else if (w % 12 == 11)
            text += QStringLiteral(". ");
        else if (w % 7 == 6)
            text += QStringLiteral(", ");
        else
            text += QLatin1Char(' ');
    }
    return text;
}

const QString &benchStoreFolder()
{
    static const QString path = [] {
        QString dir = qEnvironmentVariable("LUNE_BENCH_STORES_DIR");
        if (dir.isEmpty())
            dir = temporaryFolder().path();
        // With both files present, a folder from an earlier run is reused as it is; otherwise both
        // stores are written, replacing either one that exists.
        if (QFile::exists(dir + QLatin1Char('/') + data::kJournalFile)
            && QFile::exists(dir + QLatin1Char('/') + data::kKeywordsFile))
            return dir;
        QDir().mkpath(dir);
        writeStores(dir);
        return dir;
    }();
    return path;
}

} // namespace lune::bench
