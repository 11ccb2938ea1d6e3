#include "recordset.h"

#include "connection.h"
#include "error.h"
#include "statement.h"

#include <QRegularExpression>

#include <sqlcipher/sqlite3.h>

namespace lune::data {

namespace {

// A bare, [bracketed] or "quoted" identifier.
const QString kIdentifier =
    QStringLiteral(R"((?:[A-Za-z_][A-Za-z0-9_]*|\[[^\]]+\]|"(?:[^"]|"")+"))");

QString unquote(const QString& identifier)
{
    if (identifier.startsWith(QLatin1Char('[')))
        return identifier.mid(1, identifier.size() - 2);
    if (identifier.startsWith(QLatin1Char('"')))
        return identifier.mid(1, identifier.size() - 2).replace(QStringLiteral("\"\""),
                                                                 QStringLiteral("\""));
    return identifier;
}

QString quote(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))
        + QLatin1Char('"');
}

// Same folding as the engine's NOCASE, so read-only filters agree with store-side ones.
bool equalIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

int findName(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

DbError noCurrentRecord()
{
    return DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                  "deleted. Requested operation requires a current record."));
}

} // namespace

Recordset::Recordset(std::shared_ptr<Connection> connection, const QString& statement)
    : connection_(std::move(connection)), statement_(statement)
{
    if (!connection_)
        throw DbError(QStringLiteral("The connection is not open."));
    parseStatement();
    load();
}

Recordset::~Recordset() = default;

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
        return;  // no such table: running the statement reports it

    std::vector<QString> writeColumns;
    QString columnsSql;
    const QString columns = m.captured(1).trimmed();
    if (columns == QLatin1String("*")) {
        columnsSql = columns;
        for (const QString& name : tableColumns)
            writeColumns.push_back(quote(name));
    } else {
        QStringList quoted;
        for (const QString& item : columns.split(QLatin1Char(','))) {
            const QRegularExpressionMatch f = field.match(item);
            if (!f.hasMatch())
                return;  // DISTINCT, expressions, aliases...
            const QString name = unquote(f.captured(1));
            const int real = findName(tableColumns, name);
            if (real < 0)
                return;  // no such column: running the statement reports it
            quoted << quote(name);  // as written: the presented field names
            writeColumns.push_back(quote(tableColumns[real]));
        }
        columnsSql = quoted.join(QLatin1Char(','));
    }

    QString orderSql;
    if (m.capturedStart(3) >= 0) {
        QStringList items;
        for (const QString& item : m.captured(3).split(QLatin1Char(','))) {
            const QRegularExpressionMatch o = orderItem.match(item);
            if (!o.hasMatch())
                return;
            // Checked here: SQLite would take an unknown quoted name for a text constant.
            const int real = findName(tableColumns, unquote(o.captured(1)));
            if (real < 0)
                return;
            QString rebuilt = quote(tableColumns[real]);
            if (o.capturedStart(2) >= 0)
                rebuilt += QStringLiteral(" COLLATE ") + quote(unquote(o.captured(2)));
            if (o.capturedStart(3) >= 0)
                rebuilt += QLatin1Char(' ') + o.captured(3).toUpper();
            items << rebuilt;
        }
        orderSql = QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
    }

    updatable_ = true;
    table_ = table;
    columnsSql_ = columnsSql;
    orderSql_ = orderSql;
    tableColumns_ = tableColumns;
    writeColumns_ = std::move(writeColumns);
}

void Recordset::load()
{
    QString sql;
    if (updatable_) {
        sql = QStringLiteral("SELECT rowid, ") + columnsSql_ + QStringLiteral(" FROM ") + table_;
        if (filter_) {
            sql += QStringLiteral(" WHERE ") + filter_->column + QStringLiteral(" = ?1");
            if (filter_->text)
                sql += QStringLiteral(" COLLATE NOCASE");  // served by the NOCASE index
        }
        sql += orderSql_;
    } else {
        sql = statement_;
    }

    Statement query(connection_->handle(), sql);
    if (updatable_ && filter_)
        query.bind(1, filter_->value);

    const int first = updatable_ ? 1 : 0;
    const int count = query.columnCount() - first;
    QStringList fields;
    for (int i = 0; i < count; ++i)
        fields << query.columnName(first + i);

    std::vector<qint64> rowids;
    std::vector<QVariant> cells;
    while (query.step()) {
        if (!updatable_ && filter_) {
            const QVariant v = query.column(filter_->field);
            bool match = false;
            if (filter_->text) {
                match = !v.isNull() && equalIgnoringAsciiCase(v.toString(), filter_->value.toString());
            } else {
                bool ok = false;
                const double d = v.toDouble(&ok);
                match = ok && d == filter_->value.toDouble();
            }
            if (!match)
                continue;
        }
        if (updatable_)
            rowids.push_back(query.columnInt64(0));
        for (int i = 0; i < count; ++i)
            cells.push_back(query.column(first + i));
    }

    fields_ = fields;
    rowids_ = std::move(rowids);
    cells_ = std::move(cells);
    pos_ = 0;
    currentDeleted_ = false;
    stale_ = false;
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
    if (pending_.empty()) {
        CancelUpdate();
        return;
    }
    Update();
}

int Recordset::fieldIndex(const QString& name) const
{
    const int index = findName(fields_, name);
    if (index < 0)
        throw DbError(QStringLiteral("no such column: ") + name);
    return index;
}

int Recordset::rowCount() const
{
    return fields_.isEmpty() ? 0 : int(cells_.size() / std::size_t(fields_.size()));
}

void Recordset::requireCurrent() const
{
    if (currentDeleted_ || pos_ >= rowCount())
        throw noCurrentRecord();
}

void Recordset::requireUpdatable() const
{
    if (!updatable_)
        throw DbError(QStringLiteral("The recordset is read-only: \"%1\"").arg(statement_));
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
    if (pos_ >= rowCount())
        throw noCurrentRecord();
    ++pos_;
}

bool Recordset::Eof()
{
    ensureFresh();
    return !currentDeleted_ && pos_ >= rowCount();
}

QVariant Recordset::value(const QString& field)
{
    ensureFresh();
    const int index = fieldIndex(field);
    if (edit_ != Edit::None) {
        const auto it = pending_.find(index);
        if (it != pending_.end())
            return it->second;
        if (edit_ == Edit::New)
            return QVariant();  // the store fills its defaults on Update()
    }
    requireCurrent();
    return cells_[std::size_t(pos_) * std::size_t(fields_.size()) + std::size_t(index)];
}

void Recordset::setValue(const QString& field, const QVariant& value)
{
    ensureFresh();
    requireUpdatable();
    const int index = fieldIndex(field);
    if (edit_ == Edit::None) {
        requireCurrent();
        edit_ = Edit::Existing;
    }
    pending_[index] = value;
}

void Recordset::AddNew()
{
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
    sqlite3* db = connection_->handle();
    const std::size_t width = std::size_t(fields_.size());

    if (edit_ == Edit::New) {
        QString sql = QStringLiteral("INSERT INTO ") + table_;
        if (pending_.empty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList columns;
            QStringList params;
            for (const auto& [index, value] : pending_) {
                columns << writeColumns_[std::size_t(index)];
                params << QStringLiteral("?%1").arg(params.size() + 1);
            }
            sql += QStringLiteral(" (") + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                + params.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        Statement insert(db, sql);
        int param = 1;
        for (const auto& [index, value] : pending_)
            insert.bind(param++, value);
        insert.step();

        const qint64 rowid = sqlite3_last_insert_rowid(db);
        rowids_.push_back(rowid);
        cells_.resize(cells_.size() + width);
        pos_ = rowCount() - 1;
        currentDeleted_ = false;
        readRow(rowid, std::size_t(pos_));  // picks up the assigned Id and the defaults
    } else if (!pending_.empty()) {
        QStringList assignments;
        for (const auto& [index, value] : pending_)
            assignments << writeColumns_[std::size_t(index)] + QStringLiteral(" = ?%1").arg(assignments.size() + 1);
        Statement update(db, QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ")
                                 + assignments.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE rowid = ?%1").arg(assignments.size() + 1));
        int param = 1;
        for (const auto& [index, value] : pending_)
            update.bind(param++, value);
        update.bind(param, qlonglong(rowids_[std::size_t(pos_)]));
        update.step();
        if (sqlite3_changes(db) == 0)
            throw DbError(QStringLiteral("Row cannot be located for updating. Some values may have "
                                         "been changed since it was last read."));
        readRow(rowids_[std::size_t(pos_)], std::size_t(pos_));
    }
    edit_ = Edit::None;
    pending_.clear();
}

void Recordset::CancelUpdate()
{
    edit_ = Edit::None;
    pending_.clear();
}

void Recordset::Delete()
{
    requireUpdatable();
    if (edit_ == Edit::New) {
        CancelUpdate();  // never stored
        return;
    }
    ensureFresh();
    requireCurrent();
    CancelUpdate();

    Statement remove(connection_->handle(), QStringLiteral("DELETE FROM ") + table_
                                                 + QStringLiteral(" WHERE rowid = ?1"));
    remove.bind(1, qlonglong(rowids_[std::size_t(pos_)]));
    remove.step();

    const std::size_t width = std::size_t(fields_.size());
    rowids_.erase(rowids_.begin() + pos_);
    const auto firstCell = cells_.begin() + std::ptrdiff_t(std::size_t(pos_) * width);
    cells_.erase(firstCell, firstCell + std::ptrdiff_t(width));
    currentDeleted_ = true;
}

void Recordset::setFilter(const QString& filter)
{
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

Recordset::Filter Recordset::parseFilter(const QString& text) const
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([A-Za-z_][A-Za-z0-9_]*|\[[^\]]+\])\s*=\s*(?:(-?\d+(?:\.\d+)?)|'((?:[^']|'')*)')\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("The filter \"%1\" is not understood; use Field=number or "
                                     "Field='text'.")
                          .arg(text));

    Filter f;
    const QString name = unquote(m.captured(1));
    if (updatable_) {
        const int real = findName(tableColumns_, name);
        if (real < 0)
            throw DbError(QStringLiteral("no such column: ") + name);
        f.column = quote(tableColumns_[real]);
    } else {
        f.field = fieldIndex(name);
    }

    if (m.capturedStart(2) >= 0) {
        const QString number = m.captured(2);
        bool ok = false;
        const qlonglong integer = number.toLongLong(&ok);
        f.value = ok ? QVariant(integer) : QVariant(number.toDouble());
    } else {
        f.text = true;
        f.value = m.captured(3).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return f;
}

void Recordset::readRow(qint64 rowid, std::size_t row)
{
    const std::size_t width = std::size_t(fields_.size());
    Statement read(connection_->handle(), QStringLiteral("SELECT ") + columnsSql_
                                               + QStringLiteral(" FROM ") + table_
                                               + QStringLiteral(" WHERE rowid = ?1"));
    read.bind(1, qlonglong(rowid));
    if (read.step()) {
        for (std::size_t i = 0; i < width; ++i)
            cells_[row * width + i] = read.column(int(i));
    } else {
        // The row moved (its Id was changed): show what was written.
        for (const auto& [index, value] : pending_)
            cells_[row * width + std::size_t(index)] = value;
    }
}

} // namespace lune::data
