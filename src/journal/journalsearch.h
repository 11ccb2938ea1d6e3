#pragma once
// Find in Journal without widgets: the query's words, the journal's entries folded once
// for searching, the entries that hold every word, the hits to mark in a text, and a
// searcher that answers off the caller's thread with the latest query winning.
//
// The rule: a word is found wherever it occurs inside a name or a text (whole words are
// not required), letter case ignored as the analysis ignores it, and the typographic
// apostrophes (’ ‘ ʼ ＇) taken for the typewriter one ('), so "Anna's" finds "Anna’s"
// and the other way round. An entry matches when every word is in its name or its text
// (each word in either).

#include "journalentries.h"

#include "keywords/keywordmatcher.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThreadPool;

namespace lune::journal {

// text folded for searching, one code unit for each of text's, so that a position in the
// folded text is the same position in text.
QString foldedForSearch(QStringView text);

// The query's words, folded: split on white space, repeats dropped, in the order typed.
// No words: the query asks for nothing (the whole journal shows).
QStringList searchWords(QStringView query);

// True when every entry that holds all of words also holds all of base: each word of
// base lies inside some word of words. A result for base then holds the result for words.
bool refines(const QStringList &words, const QStringList &base);

// Every hit of every word (folded, as searchWords() gives them) in text, as ranges of
// text in order; overlapping and touching hits make one range.
std::vector<keywords::TextRange> searchHits(QStringView text, const QStringList &words);

// The journal's entries, folded once and kept for searching.
class SearchIndex
{
public:
    SearchIndex() = default;
    explicit SearchIndex(const std::vector<JournalRecord> &entries);
    // Every entry of the journal store at path. Throws DbError.
    // With stop, the read ends at the next row once stop() is true (see
    // readJournalEntries).
    static SearchIndex read(const QString &path = journalStorePath(),
                            const std::function<bool()> &stop = {});

    int size() const { return int(m_items.size()); }
    bool contains(qint64 id) const;
    // Adds the entry, or replaces the one with its id.
    void put(qint64 id, const QString &name, const QString &text);
    void remove(qint64 id);

    // The ids (ascending) of the entries holding every word; every id when there are no
    // words. With within (ids ascending), only those entries are looked at. stop, asked
    // now and then, abandons the search (the result is then incomplete).
    std::vector<qint64> find(const QStringList &words, const std::vector<qint64> *within = nullptr,
                             const std::function<bool()> &stop = {}) const;

private:
    struct Item
    {
        qint64 id = 0;
        // Name and text, folded, with a line feed between: no word holds white space,
        // so none is found across the two. One byte a unit when every unit fits one
        // (wide is then null), else as it is.
        QByteArray narrow;
        QString wide;
    };
    static Item item(qint64 id, const QString &joined);
    std::vector<Item> m_items; // by id
};

struct SearchResult
{
    QString query;
    QStringList words;
    std::shared_ptr<const std::vector<qint64>> ids; // ascending
    int total = 0; // entries searched
};

// Searches an index on a thread of its own. search() returns at once; the result comes
// through found() on the caller's thread. A newer search() makes older ones stop, and
// their results never arrive. Recent results are kept, so a query that only extends
// an earlier one (a letter or a word typed) looks only at the entries that one found.
class JournalSearch : public QObject
{
    Q_OBJECT
public:
    explicit JournalSearch(QObject *parent = nullptr);
    ~JournalSearch() override;

    // A new index: remembered results go, and the latest query runs again on it.
    void setIndex(SearchIndex index);
    bool hasIndex() const { return bool(m_index); }
    // The index searched (empty until set). Copy it to change it.
    const SearchIndex &index() const;

    void search(const QString &query);
    // No result is wanted any more: a search under way stops, and a new index starts none.
    void cancel();

    // Reads the index from the journal on the searcher's thread, so that the window
    // stays responsive; it is set (as by setIndex) and indexRead() follows, or
    // readFailed() says why not. A newer readIndex() or cancelRead() drops what an
    // older read brings.
    void readIndex(const QString &path = journalStorePath());
    // A read under way stops at its next row; what it brings is dropped. Never waits.
    void cancelRead();
    // As cancelRead(), then waits until no read or search holds the journal open
    // (before the journal is replaced).
    void stopReadAndWait();
    bool reading() const { return m_reading; }
    // The result for query, computed on this thread (tests and benchmarks).
    SearchResult searchNow(const QString &query);
    // Waits for the searches under way to finish (their results still arrive as events).
    void waitForIdle();

signals:
    void found(const lune::journal::SearchResult &result);
    void indexRead();
    void readFailed(const QString &message);

private:
    struct Shared;
    static SearchResult run(const std::shared_ptr<Shared> &shared,
                            const std::shared_ptr<const SearchIndex> &index, quint64 indexTicket,
                            const QString &query, const std::function<bool()> &stop);

    std::shared_ptr<const SearchIndex> m_index;
    std::shared_ptr<Shared> m_shared;
    QThreadPool *m_pool = nullptr;
    QString m_lastQuery;
    bool m_searched = false;
    quint64 m_readTicket = 0;
    // The latest read's ticket, for the reads on the pool to see that they are stale.
    std::shared_ptr<std::atomic<quint64>> m_latestRead = std::make_shared<std::atomic<quint64>>(0);
    bool m_reading = false;
};

} // namespace lune::journal
