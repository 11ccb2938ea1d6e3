#include "journalsearch.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <deque>

namespace lune::journal {

namespace {

// The apostrophes people type, or their programs type for them, all taken for '.
inline char16_t foldedApostrophe(char16_t u)
{
    switch (u) {
    case 0x2018: // left single quotation mark
    case 0x2019: // right single quotation mark (the typographic apostrophe)
    case 0x02BC: // modifier letter apostrophe
    case 0xFF07: // fullwidth apostrophe
        return u'\'';
    default: return u;
    }
}

// Results kept per index, most recent last.
constexpr std::size_t kRememberedResults = 32;
// How many entries are searched between two looks at whether to stop.
constexpr std::size_t kStopCheckEvery = 64;

// Whether word occurs in text, both of units T. Eight or sixteen places are tried at
// once: where the word's first and last units both fit, the rest is compared.
template<typename T> bool occursIn(const T *t, qsizetype n, const T *w, qsizetype m)
{
    if (m == 0)
        return true;
    if (n < m)
        return false;
    const T first = w[0];
    const T last = w[m - 1];
    const auto restFits = [&](qsizetype at) {
        return m <= 2 || std::memcmp(t + at + 1, w + 1, std::size_t(m - 2) * sizeof(T)) == 0;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    constexpr qsizetype lanes = 16 / qsizetype(sizeof(T));
    __m128i firsts;
    __m128i lasts;
    if constexpr (sizeof(T) == 1) {
        firsts = _mm_set1_epi8(char(first));
        lasts = _mm_set1_epi8(char(last));
    } else {
        firsts = _mm_set1_epi16(short(first));
        lasts = _mm_set1_epi16(short(last));
    }
    for (; i + m - 1 + lanes <= n; i += lanes) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i + m - 1));
        __m128i both;
        if constexpr (sizeof(T) == 1)
            both = _mm_and_si128(_mm_cmpeq_epi8(a, firsts), _mm_cmpeq_epi8(b, lasts));
        else
            both = _mm_and_si128(_mm_cmpeq_epi16(a, firsts), _mm_cmpeq_epi16(b, lasts));
        // One bit per byte: a unit of T sets sizeof(T) bits.
        unsigned mask = unsigned(_mm_movemask_epi8(both));
        while (mask) {
            const int lane = __builtin_ctz(mask) / int(sizeof(T));
            if (restFits(i + lane))
                return true;
            mask &= ~(((1u << sizeof(T)) - 1) << (lane * int(sizeof(T))));
        }
    }
#endif
    for (; i + m <= n; ++i) {
        if (t[i] == first && t[i + m - 1] == last && restFits(i))
            return true;
    }
    return false;
}

// Folded text whose every unit is below 256 (most texts written in Latin script) is
// kept one byte a unit: half the memory, and twice the units searched per step.
bool fitsBytes(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// A folded word looked for in many texts, in both forms.
class Needle
{
public:
    explicit Needle(const QString &word)
        : m_wide(word), m_fitsBytes(fitsBytes(word)),
          m_narrow(m_fitsBytes ? word.toLatin1() : QByteArray())
    { }

    bool foundIn(const QByteArray &narrow, const QString &wide) const
    {
        if (!wide.isNull()) {
            if (m_wide.size() == 1)
                return wide.indexOf(m_wide.front()) >= 0;
            return occursIn(reinterpret_cast<const char16_t *>(wide.utf16()), wide.size(),
                            reinterpret_cast<const char16_t *>(m_wide.utf16()), m_wide.size());
        }
        // A word with a unit beyond a byte is in no text that has none.
        if (!m_fitsBytes)
            return false;
        if (m_narrow.size() == 1)
            return std::memchr(narrow.constData(), m_narrow[0], std::size_t(narrow.size()));
        return occursIn(reinterpret_cast<const uchar *>(narrow.constData()), narrow.size(),
                        reinterpret_cast<const uchar *>(m_narrow.constData()), m_narrow.size());
    }

private:
    QString m_wide;
    bool m_fitsBytes;
    QByteArray m_narrow;
};

} // namespace

QString foldedForSearch(QStringView text)
{
    QString folded = keywords::foldedForMatching(text);
    char16_t *u = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype i = 0, n = folded.size(); i < n; ++i)
        u[i] = foldedApostrophe(u[i]);
    return folded;
}

QStringList searchWords(QStringView query)
{
    QStringList words;
    const qsizetype n = query.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && query[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !query[i].isSpace())
            ++i;
        if (i > start) {
            const QString word = foldedForSearch(query.mid(start, i - start));
            if (!words.contains(word))
                words << word;
        }
    }
    return words;
}

bool refines(const QStringList &words, const QStringList &base)
{
    for (const QString &b : base) {
        const bool inside = std::any_of(words.begin(), words.end(),
                                        [&b](const QString &w) { return w.contains(b); });
        if (!inside)
            return false;
    }
    return true;
}

std::vector<keywords::TextRange> searchHits(QStringView text, const QStringList &words)
{
    std::vector<keywords::TextRange> hits;
    if (words.isEmpty() || text.isEmpty())
        return hits;
    const QString folded = foldedForSearch(text);
    for (const QString &word : words) {
        if (word.isEmpty())
            continue;
        // Every start, also overlapping ones ("aa" in "aaa"): the merge below joins them.
        for (qsizetype p = folded.indexOf(word); p >= 0; p = folded.indexOf(word, p + 1))
            hits.push_back({int(p), int(word.size())});
    }
    std::sort(hits.begin(), hits.end(),
              [](const keywords::TextRange &a, const keywords::TextRange &b) {
                  return a.start < b.start || (a.start == b.start && a.length > b.length);
              });
    std::vector<keywords::TextRange> merged;
    for (const keywords::TextRange &h : hits) {
        if (!merged.empty() && h.start <= merged.back().end()) {
            keywords::TextRange &last = merged.back();
            last.length = std::max(last.end(), h.end()) - last.start;
        } else {
            merged.push_back(h);
        }
    }
    return merged;
}

// ---------------------------------------------------------------------------

SearchIndex::SearchIndex(const std::vector<JournalRecord> &entries)
{
    m_items.reserve(entries.size());
    for (const JournalRecord &r : entries) {
        QString joined;
        joined.reserve(r.name.size() + 1 + r.text.size());
        joined += r.name;
        joined += QLatin1Char('\n');
        joined += r.text;
        m_items.push_back(item(r.id, joined));
    }
    std::sort(m_items.begin(), m_items.end(),
              [](const Item &a, const Item &b) { return a.id < b.id; });
}

SearchIndex::Item SearchIndex::item(qint64 id, const QString &joined)
{
    Item made;
    made.id = id;
    const QString folded = foldedForSearch(joined);
    if (fitsBytes(folded))
        made.narrow = folded.toLatin1();
    else
        made.wide = folded;
    return made;
}

SearchIndex SearchIndex::read(const QString &path, const std::function<bool()> &stop)
{
    return SearchIndex(readJournalEntries(path, {}, stop));
}

bool SearchIndex::contains(qint64 id) const
{
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), id,
                                     [](const Item &item, qint64 v) { return item.id < v; });
    return it != m_items.end() && it->id == id;
}

void SearchIndex::put(qint64 id, const QString &name, const QString &text)
{
    Item item = SearchIndex::item(id, name + QLatin1Char('\n') + text);
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), id,
                                     [](const Item &i, qint64 v) { return i.id < v; });
    if (it != m_items.end() && it->id == id)
        *it = std::move(item);
    else
        m_items.insert(it, std::move(item));
}

void SearchIndex::remove(qint64 id)
{
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), id,
                                     [](const Item &i, qint64 v) { return i.id < v; });
    if (it != m_items.end() && it->id == id)
        m_items.erase(it);
}

namespace {

bool holdsAll(const QByteArray &narrow, const QString &wide, const std::vector<Needle> &needles)
{
    for (const Needle &n : needles) {
        if (!n.foundIn(narrow, wide))
            return false;
    }
    return true;
}

} // namespace

std::vector<qint64> SearchIndex::find(const QStringList &words, const std::vector<qint64> *within,
                                      const std::function<bool()> &stop) const
{
    // The longest words first: they are the rarest, so most entries fail on the first.
    QStringList ordered = words;
    ordered.removeAll(QString());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    std::vector<Needle> needles;
    needles.reserve(std::size_t(ordered.size()));
    for (const QString &w : ordered)
        needles.emplace_back(w);

    std::vector<qint64> found;
    std::size_t looked = 0;
    const auto stopNow = [&] { return stop && looked++ % kStopCheckEvery == 0 && stop(); };
    if (!within) {
        for (const Item &item : m_items) {
            if (stopNow())
                break;
            if (holdsAll(item.narrow, item.wide, needles))
                found.push_back(item.id);
        }
        return found;
    }
    // Both by id: one walk.
    auto it = m_items.begin();
    for (const qint64 id : *within) {
        if (stopNow())
            break;
        it = std::lower_bound(it, m_items.end(), id,
                              [](const Item &i, qint64 v) { return i.id < v; });
        if (it == m_items.end())
            break;
        if (it->id == id && holdsAll(it->narrow, it->wide, needles))
            found.push_back(id);
    }
    return found;
}

// ---------------------------------------------------------------------------

struct JournalSearch::Shared
{
    // The ticket of the latest search; a search with an older one stops.
    std::atomic<quint64> latest {0};
    QMutex mutex;
    // Results for the index with this ticket.
    quint64 indexTicket = 0;
    struct Remembered
    {
        QStringList words;
        std::shared_ptr<const std::vector<qint64>> ids;
    };
    std::deque<Remembered> remembered;
};

JournalSearch::JournalSearch(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_pool(new QThreadPool(this))
{
    // One search at a time: a newer one waits for the older to notice it must stop.
    m_pool->setMaxThreadCount(1);
}

JournalSearch::~JournalSearch()
{
    ++m_shared->latest;
    m_pool->waitForDone();
}

const SearchIndex &JournalSearch::index() const
{
    static const SearchIndex empty;
    return m_index ? *m_index : empty;
}

void JournalSearch::setIndex(SearchIndex index)
{
    m_index = std::make_shared<const SearchIndex>(std::move(index));
    {
        QMutexLocker lock(&m_shared->mutex);
        ++m_shared->indexTicket;
        m_shared->remembered.clear();
    }
    if (m_searched)
        search(m_lastQuery);
}

SearchResult JournalSearch::run(const std::shared_ptr<Shared> &shared,
                                const std::shared_ptr<const SearchIndex> &index,
                                quint64 indexTicket, const QString &query,
                                const std::function<bool()> &stop)
{
    SearchResult result;
    result.query = query;
    result.words = searchWords(query);
    result.total = index ? index->size() : 0;
    if (!index) {
        result.ids = std::make_shared<const std::vector<qint64>>();
        return result;
    }

    // A remembered result for the same words, or the smallest one this query refines.
    std::shared_ptr<const std::vector<qint64>> base;
    {
        QMutexLocker lock(&shared->mutex);
        if (shared->indexTicket == indexTicket) {
            for (const Shared::Remembered &r : shared->remembered) {
                if (r.words == result.words) {
                    result.ids = r.ids;
                    return result;
                }
                if (refines(result.words, r.words) && (!base || r.ids->size() < base->size()))
                    base = r.ids;
            }
        }
    }
    auto ids
        = std::make_shared<const std::vector<qint64>>(index->find(result.words, base.get(), stop));
    if (stop && stop())
        return result; // abandoned: ids stay empty
    result.ids = ids;

    QMutexLocker lock(&shared->mutex);
    if (shared->indexTicket == indexTicket) {
        shared->remembered.push_back({result.words, ids});
        if (shared->remembered.size() > kRememberedResults)
            shared->remembered.pop_front();
    }
    return result;
}

void JournalSearch::search(const QString &query)
{
    m_lastQuery = query;
    m_searched = true;
    const quint64 ticket = ++m_shared->latest;
    std::shared_ptr<Shared> shared = m_shared;
    std::shared_ptr<const SearchIndex> index = m_index;
    quint64 indexTicket = 0;
    {
        QMutexLocker lock(&shared->mutex);
        indexTicket = shared->indexTicket;
    }
    // The searcher outlives its tasks (its destructor waits for them); a result posted
    // to it just before it goes is dropped with its events.
    JournalSearch *self = this;
    m_pool->start([self, shared, index, indexTicket, ticket, query] {
        const auto stale = [&shared, ticket] { return shared->latest.load() != ticket; };
        if (stale())
            return;
        SearchResult result = run(shared, index, indexTicket, query, stale);
        if (stale() || !result.ids)
            return;
        // Back on the searcher's thread, dropped if a newer search came meanwhile.
        QMetaObject::invokeMethod(
            self,
            [self, shared, ticket, result] {
                if (shared->latest.load() == ticket)
                    emit self->found(result);
            },
            Qt::QueuedConnection);
    });
}

void JournalSearch::readIndex(const QString &path)
{
    const quint64 ticket = ++m_readTicket;
    m_latestRead->store(ticket);
    m_reading = true;
    JournalSearch *self = this;
    m_pool->start([self, ticket, path, latest = m_latestRead] {
        auto index = std::make_shared<SearchIndex>();
        QString failure;
        try {
            // A read made stale by a newer one or a cancel stops at its next row.
            *index
                = SearchIndex::read(path, [&latest, ticket] { return latest->load() != ticket; });
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        // Back on the searcher's thread; dropped if a newer read or a cancel came.
        QMetaObject::invokeMethod(
            self,
            [self, ticket, index, failure] {
                if (self->m_readTicket != ticket || !self->m_reading)
                    return;
                self->m_reading = false;
                if (!failure.isEmpty()) {
                    emit self->readFailed(failure);
                    return;
                }
                self->setIndex(std::move(*index));
                emit self->indexRead();
            },
            Qt::QueuedConnection);
    });
}

void JournalSearch::cancelRead()
{
    m_latestRead->store(++m_readTicket);
    m_reading = false;
}

void JournalSearch::stopReadAndWait()
{
    cancelRead();
    cancel();
    m_pool->waitForDone();
}

void JournalSearch::cancel()
{
    m_searched = false;
    ++m_shared->latest;
}

SearchResult JournalSearch::searchNow(const QString &query)
{
    quint64 indexTicket = 0;
    {
        QMutexLocker lock(&m_shared->mutex);
        indexTicket = m_shared->indexTicket;
    }
    return run(m_shared, m_index, indexTicket, query, {});
}

void JournalSearch::waitForIdle()
{
    m_pool->waitForDone();
}

} // namespace lune::journal
