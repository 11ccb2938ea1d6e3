/*
 * Presents the rows of one SQL statement as a walkable, editable recordset over a shared
 * connection. The constructor first runs parseStatement, which accepts only a plain SELECT of bare
 * columns from one table with an optional ORDER BY and rebuilds it from quoted, checked names;
 * only then is the recordset updatable, and any other statement runs verbatim and stays read-only.
 * load or loadInStoreOrder fill a RowStore plus rows_, the list of references into it, while
 * Requery and setFilter only set stale_ so that the next access reloads. Edits gather in pending_
 * by presented field index until Update writes them by rowid and rereads the row; moving,
 * filtering or requerying commits them first.
 */
#include "recordset.h"

#include "connection.h"
#include "error.h"
#include "statement.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace lune::data {

namespace {

// A bare, [bracketed] or "quoted" identifier.
const QString kIdentifier
    = QStringLiteral(R"((?:[A-Za-z_][A-Za-z0-9_]*|\[[^\]]+\]|"(?:[^"]|"")+"))");

// Strips the outer brackets or double quotes that kIdentifier allowed; inside double quotes a
// doubled quote becomes one, so "a""b" gives a"b, and a bare name comes back unchanged.
QString unquote(const QString &identifier)
{
    if (identifier.startsWith(QLatin1Char('[')))
        return identifier.mid(1, identifier.size() - 2);
    if (identifier.startsWith(QLatin1Char('"')))
        return identifier.mid(1, identifier.size() - 2)
            .replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return identifier;
}

// Wraps a name in double quotes and doubles any quote inside it, so a"b becomes "a""b" and can be
// spliced into SQL as one identifier.
QString quote(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))
        + QLatin1Char('"');
}

bool sameText(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// Returns the index of name, or -1. An exact spelling wins over a case-insensitive match, so with
// columns "Id" and "ID", a request for "ID" picks the second.
int findName(const QStringList &names, const QString &name)
{
    // Callers mostly spell a name as the store does: an exact match is cheap.
    for (int i = 0; i < names.size(); ++i) {
        if (sameText(names[i], name))
            return i;
    }
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const char kNoCurrentRecord[] = "Either BOF or EOF is True, or the current record has been "
                                "deleted. Requested operation requires a current record.";

// Wraps a column of the current row without copying: text and blob point into the statement's
// buffer, so they are valid only until the statement steps or is finalized. Text is fetched before
// its byte count, the order SQLite recommends. NULL leaves the EngineValue as default-constructed.
EngineValue engineValue(sqlite3_stmt *stmt, int column)
{
    EngineValue v;
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        v.type = EngineValue::Integer;
        v.i = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        v.type = EngineValue::Real;
        v.r = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT:
        v.type = EngineValue::Text;
        v.bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        v.size = sqlite3_column_bytes(stmt, column);
        break;
    case SQLITE_BLOB:
        v.type = EngineValue::Blob;
        v.bytes = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        v.size = sqlite3_column_bytes(stmt, column);
        break;
    default: break;
    }
    return v;
}

// A full read visits each page once and the recordset keeps what it read: the
// pages need no cache. Keeps the engine's page cache small while it lasts, so a
// large store is not held twice; lookups get the usual cache back afterwards.
class ScanCache
{
public:
    // Only when the current cache_size can be read does it shrink the cache to 32 pages and arm
    // the destructor. The value is kept exactly as read, including a negative size in KiB, so
    // restoring gives back the same setting.
    explicit ScanCache(sqlite3 *db) : db_(db)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA cache_size", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW) {
            previous_ = sqlite3_column_int64(stmt, 0);
            restore_ = true;
        }
        sqlite3_finalize(stmt);
        if (restore_)
            sqlite3_exec(db_, "PRAGMA cache_size = 32", nullptr, nullptr, nullptr);
    }
    // Puts back the size read at construction, whether the scan ended normally or by an exception.
    ~ScanCache()
    {
        if (restore_)
            sqlite3_exec(
                db_, QByteArray("PRAGMA cache_size = " + QByteArray::number(previous_)).constData(),
                nullptr, nullptr, nullptr);
    }
    ScanCache(const ScanCache &) = delete;
    ScanCache &operator=(const ScanCache &) = delete;

private:
    sqlite3 *db_;
    qint64 previous_ = 0;
    bool restore_ = false;
};

} // namespace

// A null connection is refused before anything uses it. parseStatement must run before load,
// because load chooses its query from the updatable form that parseStatement sets up.
Recordset::Recordset(std::shared_ptr<Connection> connection, const QString &statement)
    : connection_(std::move(connection)), statement_(statement)
{
    if (!connection_)
        throw DbError("The connection is not open.");
    parseStatement();
    load();
}

Recordset::~Recordset() = default;

// Every early return leaves updatable_ false, so the statement then runs as written. Example:
// "select id, Title from dreams order by title desc" gives the presented fields "id","Title" as
// written, writeColumns_ in the table's own spelling, and orderSql_ ORDER BY "Title" DESC when the
// table spells that column Title.
void Recordset::parseStatement()
{
    static const QRegularExpression simple(
        QStringLiteral(R"(^\s*SELECT\s+(.+?)\s+FROM\s+(%1)(?:\s+ORDER\s+BY\s+(.+?))?\s*;?\s*$)")
            .arg(kIdentifier),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression field(QStringLiteral(R"(^\s*(%1)\s*$)").arg(kIdentifier));
    static const QRegularExpression orderItem(
        QStringLiteral(R"(^\s*(%1)(?:\s+COLLATE\s+(%1))?(?:\s+(ASC|DESC))?\s*$)").arg(kIdentifier),
        QRegularExpression::CaseInsensitiveOption);

    // Anything that is not the simple form runs as written and stays read-only.
    const QRegularExpressionMatch m = simple.match(statement_);
    if (!m.hasMatch())
        return;

    const QString table = quote(unquote(m.captured(2)));
    QStringList tableColumns;
    {
        Statement info(connection_->handle(), QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (info.step())
            tableColumns << info.column(1).toString();
    }
    if (tableColumns.isEmpty())
        return; // no such table: running the statement reports it

    std::vector<QString> writeColumns;
    QString columnsSql;
    const QString columns = m.captured(1).trimmed();
    // With "*", the presented fields are taken to come in table_info order, which pairs
    // writeColumns_[i] with field i.
    if (columns == QLatin1String("*")) {
        columnsSql = columns;
        for (const QString &name : tableColumns)
            writeColumns.push_back(quote(name));
    } else {
        QStringList quoted;
        for (const QString &item : columns.split(QLatin1Char(','))) {
            const QRegularExpressionMatch f = field.match(item);
            if (!f.hasMatch())
                return; // DISTINCT, expressions, aliases...
            const QString name = unquote(f.captured(1));
            const int real = findName(tableColumns, name);
            if (real < 0)
                return; // no such column: running the statement reports it
            quoted << quote(name); // as written: the presented field names
            // Update and INSERT write to the table's own spelling, kept at the same index as the
            // presented field.
            writeColumns.push_back(quote(tableColumns[real]));
        }
        columnsSql = quoted.join(QLatin1Char(','));
    }

    QString orderSql;
    // capturedStart is -1 when the optional ORDER BY group did not take part.
    if (m.capturedStart(3) >= 0) {
        QStringList items;
        for (const QString &item : m.captured(3).split(QLatin1Char(','))) {
            const QRegularExpressionMatch o = orderItem.match(item);
            if (!o.hasMatch())
                return;
            // Checked here: SQLite would take an unknown quoted name for a text constant.
            const int real = findName(tableColumns, unquote(o.captured(1)));
            if (real < 0)
                return;
            // Each item is rebuilt rather than copied: the column in its stored spelling, the
            // collation requoted, and ASC or DESC upper-cased, so only checked identifiers and
            // keywords reach the SQL.
            QString rebuilt = quote(tableColumns[real]);
            if (o.capturedStart(2) >= 0)
                rebuilt += QStringLiteral(" COLLATE ") + quote(unquote(o.captured(2)));
            if (o.capturedStart(3) >= 0)
                rebuilt += QLatin1Char(' ') + o.captured(3).toUpper();
            items << rebuilt;
        }
        orderSql = QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
    }

    // Reached only after every check passed, so the simple-form members are set together or not at
    // all.
    updatable_ = true;
    table_ = table;
    columnsSql_ = columnsSql;
    orderSql_ = orderSql;
    tableColumns_ = tableColumns;
    writeColumns_ = std::move(writeColumns);
}

// There are three reads. A sorted, unfiltered, updatable set goes to loadInStoreOrder. Any other
// updatable set selects the rowid, then the rebuilt columns, with the filter pushed into a WHERE.
// A read-only set runs the statement verbatim and filters in memory.
void Recordset::load()
{
    if (updatable_ && !filter_ && !orderSql_.isEmpty()) {
        loadInStoreOrder();
        return;
    }

    QString sql;
    if (updatable_) {
        sql = QStringLiteral("SELECT rowid, ") + columnsSql_ + QStringLiteral(" FROM ") + table_;
        if (filter_) {
            sql += QStringLiteral(" WHERE ") + filter_->column + QStringLiteral(" = ?1");
            if (filter_->condition.text)
                sql += QStringLiteral(" COLLATE NOCASE"); // served by the NOCASE index
        }
        sql += orderSql_;
    } else {
        sql = statement_;
    }

    sqlite3 *db = connection_->handle();
    std::optional<ScanCache> scan;
    // Only an unfiltered updatable read walks the whole table; a filtered read is a lookup and
    // keeps the full cache.
    if (updatable_ && !filter_)
        scan.emplace(db);
    Statement query(db, sql);
    if (updatable_ && filter_)
        query.bind(1, filter_->condition.boundValue());
    sqlite3_stmt *stmt = query.handle();

    const int first = updatable_ ? 1 : 0;
    const int count = query.columnCount() - first;
    QStringList fields;
    std::vector<FieldRule> rules;
    for (int i = 0; i < count; ++i) {
        fields << query.columnName(first + i);
        if (updatable_)
            continue;
        // A field straight from a table column compares by that column's rules;
        // an expression has no affinity and compares as binary text.
        FieldRule rule;
        // Here first is 0, so column i needs no rowid offset.
        rule.affinity = affinityOfDeclaredType(sqlite3_column_decltype(stmt, i));
        const char *table = sqlite3_column_table_name(stmt, i);
        const char *origin = sqlite3_column_origin_name(stmt, i);
        const char *collation = nullptr;
        if (table && origin
            && sqlite3_table_column_metadata(db, sqlite3_column_database_name(stmt, i), table,
                                             origin, nullptr, &collation, nullptr, nullptr, nullptr)
                == SQLITE_OK)
            rule.collation = collationNamed(collation);
        rules.push_back(rule);
    }

    RowStore store(updatable_);
    std::vector<RowStore::Ref> rows;
    // Only a read-only set filters here. filter_->field is the presented index that parseFilter
    // found, so rules[field] holds the engine's comparison for that column.
    const bool filterHere = !updatable_ && filter_;
    const FieldRule rule = filterHere ? rules[std::size_t(filter_->field)] : FieldRule();
    while (query.step()) {
        if (filterHere
            && !engineFindsEqual(engineValue(stmt, filter_->field), rule.affinity, rule.collation,
                                 filter_->condition))
            continue;
        rows.push_back(
            store.append(stmt, first, count, updatable_ ? sqlite3_column_int64(stmt, 0) : 0));
    }

    // knownNames_ caches indexes into fields_, so it is emptied when the field list changes;
    // otherwise a stale index would survive a reload that brings different columns.
    if (fields != fields_)
        knownNames_ = {};
    fields_ = fields;
    rules_ = std::move(rules);
    store_ = std::move(store);
    rows_ = std::move(rows);
    pos_ = 0;
    currentDeleted_ = false;
    stale_ = false;
}

// The table in storage order, placed in the order an index-only query gives.
void Recordset::loadInStoreOrder()
{
    sqlite3 *db = connection_->handle();
    // Declared before the savepoint, so the cache is restored only after the savepoint has been
    // released or rolled back.
    const ScanCache scan(db);
    // Both reads see the same state of the store.
    execute(db, QStringLiteral("SAVEPOINT lune_load"));
    try {
        std::vector<qint64> ordered;
        {
            Statement order(db, QStringLiteral("SELECT rowid FROM ") + table_ + orderSql_);
            while (order.step())
                ordered.push_back(order.columnInt64(0));
        }

        // Position of each rowid: a direct table when the rowids are dense, as
        // they are in a store that is mostly added to; a sorted list otherwise.
        const std::size_t n = ordered.size();
        // low 0 and high -1 stand for an empty table; dense is then false.
        qint64 low = 0;
        qint64 high = -1;
        if (n) {
            const auto [minIt, maxIt] = std::minmax_element(ordered.begin(), ordered.end());
            low = *minIt;
            high = *maxIt;
        }
        // Example: 1000 rows with rowids 1..1500 span 1499, which is under 4*1000+1024 = 5024, so
        // a 1500-slot table is used. Two rows with rowids 1 and 1000000000 go to the sorted list.
        const bool dense = n && quint64(high - low) < quint64(4 * n + 1024);
        std::vector<std::uint32_t> slotOfRowid; // dense: rowid - low -> position + 1
        std::vector<std::pair<qint64, std::uint32_t>> sorted; // sparse: (rowid, position)
        if (dense) {
            slotOfRowid.assign(std::size_t(high - low) + 1, 0);
            for (std::size_t i = 0; i < n; ++i)
                slotOfRowid[std::size_t(ordered[i] - low)] = std::uint32_t(i + 1);
        } else {
            sorted.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                sorted.emplace_back(ordered[i], std::uint32_t(i));
            std::sort(sorted.begin(), sorted.end());
        }
        // The swap releases the list's memory before the second pass; clear would keep the
        // capacity.
        std::vector<qint64>().swap(ordered);

        Statement all(db,
                      QStringLiteral("SELECT rowid, ") + columnsSql_ + QStringLiteral(" FROM ")
                          + table_ + QStringLiteral(" ORDER BY rowid"));
        sqlite3_stmt *stmt = all.handle();
        const int count = all.columnCount() - 1;
        QStringList fields;
        for (int i = 0; i < count; ++i)
            fields << all.columnName(1 + i);

        constexpr RowStore::Ref kUnset = ~RowStore::Ref(0);
        RowStore store(true);
        std::vector<RowStore::Ref> rows(n, kUnset);
        auto next = sorted.cbegin();
        std::size_t placed = 0;
        while (all.step()) {
            const qint64 rowid = sqlite3_column_int64(stmt, 0);
            std::size_t position = n;
            if (dense) {
                if (rowid >= low && rowid <= high && slotOfRowid[std::size_t(rowid - low)])
                    position = slotOfRowid[std::size_t(rowid - low)] - 1;
            } else {
                // Both lists ascend by rowid.
                while (next != sorted.cend() && next->first < rowid)
                    ++next;
                if (next != sorted.cend() && next->first == rowid)
                    position = next->second;
            }
            // position n means the ordered pass did not list this rowid, so the row is skipped.
            if (position == n)
                continue;
            rows[position] = store.append(stmt, 1, count, rowid);
            ++placed;
        }
        // Slots that no row filled are squeezed out, so rows_ never holds kUnset.
        if (placed != n)
            rows.erase(std::remove(rows.begin(), rows.end(), kUnset), rows.end());

        if (fields != fields_)
            knownNames_ = {};
        fields_ = fields;
        rules_.clear();
        store_ = std::move(store);
        rows_ = std::move(rows);
        pos_ = 0;
        currentDeleted_ = false;
        stale_ = false;
    } catch (...) {
        // The members are assigned only after both reads, so a failure leaves the old rows in
        // place, and the savepoint is closed here before the error propagates.
        sqlite3_exec(db, "ROLLBACK TO lune_load; RELEASE lune_load", nullptr, nullptr, nullptr);
        throw;
    }
    execute(db, QStringLiteral("RELEASE lune_load"));
}

void Recordset::ensureFresh()
{
    if (stale_)
        load();
}

// Moving off a changed record stores it, as the program's recordsets always did.
void Recordset::commitPending()
{
    if (edit_ == Edit::None)
        return;
    // An edit with nothing pending is cancelled rather than written, so AddNew followed by a move
    // stores no empty row.
    if (pending_.empty()) {
        CancelUpdate();
        return;
    }
    Update();
}

QString Recordset::storeFile() const
{
    return storeFileOf(connection_->handle());
}

DbError Recordset::error(const QString &description) const
{
    return DbError(description, storeFile());
}

int Recordset::fieldIndex(const QString &name) const
{
    // A walk reads the same few names over and over, usually the very same
    // strings: those are found by their data alone. A name kept here holds its
    // text, so text at the same place is the same text.
    for (const KnownName &known : knownNames_) {
        // Compares data pointers, not text. A different string with equal text falls through to
        // findName and takes a slot of its own.
        if (known.name.constData() == name.constData() && known.name.size() == name.size())
            return known.index;
    }
    const int index = findName(fields_, name);
    if (index < 0)
        throw error(QStringLiteral("no such column: ") + quoteHead(name));
    // The four slots are filled round-robin, so the fifth new name overwrites the first.
    knownNames_[nextKnownName_] = {name, index};
    nextKnownName_ = (nextKnownName_ + 1) % int(knownNames_.size());
    return index;
}

void Recordset::failNoCurrentRecord() const
{
    throw error(QString::fromLatin1(kNoCurrentRecord));
}

void Recordset::requireUpdatable() const
{
    if (!updatable_)
        throw error(
            QStringLiteral("The recordset is read-only: \"%1\"").arg(quoteHead(statement_)));
}

int Recordset::RecordCount()
{
    ensureFresh();
    return rowCount();
}

void Recordset::MoveFirst()
{
    commitPending();
    ensureFresh();
    pos_ = 0;
    currentDeleted_ = false;
}

void Recordset::MoveNext()
{
    commitPending();
    ensureFresh();
    if (currentDeleted_) {
        // The records after the deleted one have already moved up.
        currentDeleted_ = false;
        return;
    }
    // At the end, MoveNext throws the no-current-record error instead of doing nothing.
    if (pos_ >= rowCount())
        failNoCurrentRecord();
    ++pos_;
}

bool Recordset::Eof()
{
    ensureFresh();
    // Example: deleting the last of 3 records leaves pos_ at 2, equal to rowCount, yet Eof stays
    // false until MoveNext clears the deleted mark.
    return !currentDeleted_ && pos_ >= rowCount();
}

QVariant Recordset::valueSlowly(const QString &field)
{
    ensureFresh();
    const int index = fieldIndex(field);
    if (edit_ != Edit::None) {
        const auto it = pending_.find(index);
        if (it != pending_.end())
            return it->second;
        if (edit_ == Edit::New)
            return QVariant(); // the store fills its defaults on Update()
    }
    requireCurrent();
    return store_.value(rows_[std::size_t(pos_)], index);
}

void Recordset::setValue(const QString &field, const QVariant &value)
{
    ensureFresh();
    requireUpdatable();
    const int index = fieldIndex(field);
    // The first change to an existing record needs a current record and starts the edit. Setting
    // the same field again replaces its pending value.
    if (edit_ == Edit::None) {
        requireCurrent();
        edit_ = Edit::Existing;
    }
    pending_[index] = value;
}

void Recordset::AddNew()
{
    // Checked before commitPending, so a read-only set writes nothing. Any change to the current
    // record is written, and then the new record starts empty.
    requireUpdatable();
    commitPending();
    ensureFresh();
    edit_ = Edit::New;
    pending_.clear();
}

void Recordset::Update()
{
    if (edit_ == Edit::None)
        return;
    requireUpdatable();
    sqlite3 *db = connection_->handle();

    if (edit_ == Edit::New) {
        QString sql = QStringLiteral("INSERT INTO ") + table_;
        if (pending_.empty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList columns;
            QStringList params;
            // pending_ iterates in ascending field index, the same order as the bind loop below,
            // so ?1 pairs with the first pending field.
            for (const auto &[index, value] : pending_) {
                columns << writeColumns_[std::size_t(index)];
                params << QStringLiteral("?%1").arg(params.size() + 1);
            }
            sql += QStringLiteral(" (") + columns.join(QLatin1Char(','))
                + QStringLiteral(") VALUES (") + params.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        Statement insert(db, sql);
        int param = 1;
        for (const auto &[index, value] : pending_)
            insert.bind(param++, value);
        insert.step();

        const qint64 rowid = sqlite3_last_insert_rowid(db);
        // A placeholder row of nulls holds the position until readRow replaces it with what the
        // store holds.
        rows_.push_back(store_.append(std::vector<QVariant>(std::size_t(fields_.size())), rowid));
        pos_ = rowCount() - 1;
        currentDeleted_ = false;
        readRow(rowid, std::size_t(pos_)); // picks up the assigned Id and the defaults
    } else if (!pending_.empty()) {
        QStringList assignments;
        for (const auto &[index, value] : pending_)
            assignments << writeColumns_[std::size_t(index)]
                    + QStringLiteral(" = ?%1").arg(assignments.size() + 1);
        Statement update(db,
                         QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ")
                             + assignments.join(QStringLiteral(", "))
                             + QStringLiteral(" WHERE rowid = ?%1").arg(assignments.size() + 1));
        int param = 1;
        for (const auto &[index, value] : pending_)
            update.bind(param++, value);
        const qint64 rowid = store_.rowid(rows_[std::size_t(pos_)]);
        update.bind(param, qlonglong(rowid));
        update.step();
        // Zero changed rows means no row has that rowid any more.
        if (sqlite3_changes(db) == 0)
            throw error(QStringLiteral("Row cannot be located for updating. Some values may have "
                                       "been changed since it was last read."));
        readRow(rowid, std::size_t(pos_));
    }
    edit_ = Edit::None;
    pending_.clear();
}

void Recordset::CancelUpdate()
{
    edit_ = Edit::None;
    pending_.clear();
}

// An added record that was never stored is simply dropped. Otherwise the row leaves the store and
// rows_, but pos_ stays put and so points at the following record, which MoveNext then keeps
// current.
void Recordset::Delete()
{
    requireUpdatable();
    if (edit_ == Edit::New) {
        CancelUpdate(); // never stored
        return;
    }
    ensureFresh();
    requireCurrent();
    CancelUpdate();

    Statement remove(connection_->handle(),
                     QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE rowid = ?1"));
    remove.bind(1, qlonglong(store_.rowid(rows_[std::size_t(pos_)])));
    remove.step();

    rows_.erase(rows_.begin() + pos_);
    currentDeleted_ = true;
}

void Recordset::setFilter(const QString &filter)
{
    // Parsed before anything changes, so an invalid filter throws with the old filter and any
    // pending edit untouched. Blank or all-space text clears the filter.
    std::optional<Filter> parsed;
    if (!filter.trimmed().isEmpty())
        parsed = parseFilter(filter);
    commitPending();
    filterText_ = filter;
    filter_ = std::move(parsed);
    stale_ = true;
}

void Recordset::Requery()
{
    commitPending();
    stale_ = true;
}

// An updatable set maps the field to a quoted table column for the WHERE, which may be a column
// the recordset does not present. A read-only set needs the index of a presented field.
Recordset::Filter Recordset::parseFilter(const QString &text) const
{
    std::optional<FilterCondition> condition = lune::data::parseFilter(text);
    if (!condition)
        throw error(QStringLiteral("The filter \"%1\" is not understood; use Field=number or "
                                   "Field='text'.")
                        .arg(quoteHead(text)));

    Filter f;
    f.condition = std::move(*condition);
    const QString &name = f.condition.field;
    if (updatable_) {
        const int real = findName(tableColumns_, name);
        if (real < 0)
            throw error(QStringLiteral("no such column: ") + quoteHead(name));
        f.column = quote(tableColumns_[real]);
    } else {
        f.field = fieldIndex(name);
    }
    return f;
}

// Rereads one stored row by rowid with the rebuilt column list, so the new reference's values
// start at column 0.
void Recordset::readRow(qint64 rowid, std::size_t row)
{
    const int width = int(fields_.size());
    Statement read(connection_->handle(),
                   QStringLiteral("SELECT ") + columnsSql_ + QStringLiteral(" FROM ") + table_
                       + QStringLiteral(" WHERE rowid = ?1"));
    read.bind(1, qlonglong(rowid));
    if (read.step()) {
        rows_[row] = store_.append(read.handle(), 0, width, rowid);
    } else {
        // The row moved (its Id was changed): show what was written.
        std::vector<QVariant> values = store_.values(rows_[row], width);
        // pending_ still holds the written values here, because Update clears it only after
        // readRow returns.
        for (const auto &[index, value] : pending_)
            values[std::size_t(index)] = value;
        rows_[row] = store_.append(values, rowid);
    }
}

} // namespace lune::data
