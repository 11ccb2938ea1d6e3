/*
 * Builds the journal tree as a flat node list, along with the keys and labels its nodes carry.
 * readJournalTree runs three queries on one connection, for years, months and entries, and appends
 * nodes so each parent precedes its children. It records each year's and month's list index by
 * key, so a child finds its parent by rebuilding the parent's key from its own Year and Month.
 * Keys and labels all go through numberText, so a Year read as 2021 or 2021.0 yields the same key
 * "_2021". nearestSurvivingKey chooses where to land after a deletion.
 */
#include "journaltree.h"

#include "data/store.h"

#include <QHash>
#include <QLocale>

namespace lune::journal {

namespace {

// Numbers in decimal, without leading zeros or blanks.
QString numberText(const QVariant &value)
{
    // Integer types print as whole numbers. A Double that holds a whole value drops its fraction
    // (3.0 gives "3"), while 3.5 goes through toString. Any other type, a string included, uses
    // toString.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return QString::number(value.toLongLong());
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return value.toString();
    }
    default: return value.toString();
    }
}

const QString kYearPrefix = QStringLiteral("_");
const QString kEntryPrefix = QStringLiteral("~");

} // namespace

int pictureOf(NodeKind kind)
{
    switch (kind) {
    case NodeKind::Root: return 1;
    case NodeKind::Year: return 2;
    case NodeKind::Month: return 3;
    case NodeKind::Entry: return 4;
    }
    // Reached only for a value outside the four enumerators; it falls back to the root's picture.
    return 1;
}

QString yearKey(const QVariant &year)
{
    return kYearPrefix + numberText(year);
}

QString monthKey(const QVariant &year, const QVariant &month)
{
    // Year 2021 and month 3 give "_2021_3"; the month is not zero-padded.
    return kYearPrefix + numberText(year) + kYearPrefix + numberText(month);
}

QString entryKey(const QVariant &id)
{
    return kEntryPrefix + numberText(id);
}

bool isEntryKey(const QString &key)
{
    // A '~' anywhere in the key counts, not only a leading one.
    return key.contains(QLatin1Char('~'));
}

QString entryIdOfKey(const QString &key)
{
    // Drops only the first character ("~57" gives "57"), without checking that key is an entry
    // key.
    return key.mid(1);
}

QString entryText(const QVariant &name, const QVariant &year, const QVariant &month,
                  const QVariant &day)
{
    const QString n = name.toString();
    const QString m = numberText(month);
    const QString d = numberText(day);
    const QString y = numberText(year);
    QString text;
    // The 5 covers " (", the two '-' and ')'.
    text.reserve(n.size() + m.size() + d.size() + y.size() + 5);
    // Name "Flying", year 2021, month 3, day 14 gives "Flying (3-14-2021)".
    text.append(n)
        .append(QLatin1String(" ("))
        .append(m)
        .append(QLatin1Char('-'))
        .append(d)
        .append(QLatin1Char('-'))
        .append(y)
        .append(QLatin1Char(')'));
    return text;
}

QString monthText(const QVariant &month)
{
    bool ok = false;
    const int m = month.toInt(&ok);
    if (ok && m >= 1 && m <= 12)
        return QLocale().standaloneMonthName(m, QLocale::LongFormat);
    return numberText(month);
}

QString journalStorePath()
{
    return data::StorePath(data::kJournalFile);
}

void readJournalTree(bool sortByDate, std::vector<JournalNode> &nodes, QString path)
{
    using namespace lune::data;
    static const QString kYear = QStringLiteral("Year");
    static const QString kMonth = QStringLiteral("Month");
    static const QString kDay = QStringLiteral("Day");
    static const QString kId = QStringLiteral("ID");
    static const QString kName = QStringLiteral("JournalName");

    // The root is placed after whatever nodes already holds, so existing nodes are kept and every
    // index refers to the whole vector.
    const int root = int(nodes.size());
    nodes.push_back({NodeKind::Root, kRootKey, kRootText, QString(), -1});
    // Parents by key. The three statements read one file on one connection, so every
    // month has its year and every entry its month; a missing one hangs from the root.
    QHash<QString, int> parents;
    auto parentOf = [&](const QString &key) { return parents.value(key, root); };

    ConnectionHandle connection;
    ConnectInterpretation(connection, path);
    // One handle: each result is released before the next statement runs.
    RecordsetHandle rs;

    QueryInterpretation(rs, connection, kSelectJournalYears);
    while (!rs->Eof()) {
        const QString text = numberText(rs->value(kYear));
        const QString key = kYearPrefix + text;
        parents.insert(key, int(nodes.size()));
        nodes.push_back({NodeKind::Year, key, text, kRootKey, root});
        rs->MoveNext();
    }

    QueryInterpretation(rs, connection, kSelectJournalMonths);
    // Month names cached by number 1 to 12 (index 0 unused), so each name is looked up in the
    // locale once, however many years share it.
    QString monthNames[13];
    while (!rs->Eof()) {
        const QVariant year = rs->value(kYear);
        const QVariant month = rs->value(kMonth);
        // A month that does not convert gives 0, which takes the uncached branch.
        const int m = month.toInt();
        QString name;
        if (m >= 1 && m <= 12) {
            if (monthNames[m].isEmpty())
                monthNames[m] = monthText(month);
            name = monthNames[m];
        } else {
            name = monthText(month);
        }
        const QString key = monthKey(year, month);
        const QString parentKey = yearKey(year);
        parents.insert(key, int(nodes.size()));
        nodes.push_back({NodeKind::Month, key, name, parentKey, parentOf(parentKey)});
        rs->MoveNext();
    }

    QueryInterpretation(rs, connection, sortByDate ? kSelectJournalByDate : kSelectJournalByName);
    // Entries come month by month: the parent is looked up once per month.
    QVariant lastYear;
    QVariant lastMonth;
    QString parentKey;
    int parent = root;
    while (!rs->Eof()) {
        const QVariant id = rs->value(kId);
        const QVariant year = rs->value(kYear);
        const QVariant month = rs->value(kMonth);
        const QVariant day = rs->value(kDay);
        // The empty parentKey forces a lookup on the first row; after that, a new lookup happens
        // only when Year or Month changes from the row before.
        if (parentKey.isEmpty() || year != lastYear || month != lastMonth) {
            lastYear = year;
            lastMonth = month;
            parentKey = monthKey(year, month);
            parent = parentOf(parentKey);
        }
        nodes.push_back({NodeKind::Entry, entryKey(id),
                         entryText(rs->value(kName), year, month, day), parentKey, parent});
        rs->MoveNext();
    }
    rs.reset();
}

QString nearestSurvivingKey(const QString &monthKey, const QString &yearKey,
                            const std::function<bool(const QString &)> &inTree)
{
    // An empty key skips its inTree call and falls through to the next level.
    if (!monthKey.isEmpty() && inTree(monthKey))
        return monthKey;
    if (!yearKey.isEmpty() && inTree(yearKey))
        return yearKey;
    return kRootKey;
}

} // namespace lune::journal
