#pragma once

#include "filter.h"
#include "rowstore.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lune::data {

class Connection;
class DbError;

// The records a statement presents, walked one at a time like the program's
// original recordsets. A plain "SELECT fields FROM table [ORDER BY ...]" is
// updatable; any other statement (DISTINCT, ...) is read-only.
//
// Rows are fetched once per (re)load and kept compactly (RowStore). Requery() and
// setFilter() only mark the presented set stale; the next access runs one query
// under the filter then in force, so "Requery, then filter" costs a single indexed
// lookup. A sorted statement without filter reads the table in storage order and
// takes the order from a second query that reads only the rowids in that order
// (from the index where there is one): a walk of a large table then never
// decrypts the same page twice. Failures name the store (DbError::store()).
class Recordset
{
public:
    // Runs the statement; the first record becomes current. Throws DbError.
    Recordset(std::shared_ptr<Connection> connection, const QString &statement);
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    const QString &statement() const { return statement_; }
    const std::shared_ptr<Connection> &connection() const { return connection_; }
    bool isReadOnly() const { return !updatable_; }
    QStringList fieldNames() const { return fields_; }

    // Number of records presented (under the filter in force).
    int RecordCount();
    void MoveFirst();
    void MoveNext();
    // True once past the last presented record, and on an empty set.
    bool Eof();

    // Field access by name, ignoring case. Throws DbError without a current record
    // or for an unknown field ("no such column: X").
    QVariant value(const QString &field)
    {
        // The common case first: a walk reading a current record.
        if (!stale_ && edit_ == Edit::None && !currentDeleted_ && pos_ < rowCount())
            return store_.value(rows_[std::size_t(pos_)], fieldIndex(field));
        return valueSlowly(field);
    }
    // Changes the current or newly added record until Update().
    void setValue(const QString &field, const QVariant &value);

    void AddNew();
    // Stores the new or changed record. A new record gets its Id from the store,
    // readable right away, and stays current.
    void Update();
    void CancelUpdate();
    void Delete();

    // "" presents every record; "Field=number" and "Field='text'" ('' stands for
    // one apostrophe; text ignores letter case) present the matching ones, the
    // first becoming current. Anything else throws DbError and keeps the old filter.
    // Both kinds compare as the engine does: a read-only recordset filters in
    // memory with the engine's affinity and collation rules.
    void setFilter(const QString &filter);
    QString filter() const { return filterText_; }

    // Runs the statement again (on next access) so changes since become visible.
    void Requery();

private:
    struct Filter
    {
        FilterCondition condition;
        QString column; // quoted table column (updatable) ...
        int field = -1; // ... or presented field index (read-only)
    };
    // How the engine compares a presented field (read-only filters).
    struct FieldRule
    {
        Affinity affinity = Affinity::None;
        Collation collation = Collation::Binary;
    };
    enum class Edit { None, Existing, New };

    QVariant valueSlowly(const QString &field);
    void parseStatement();
    void load();
    void loadInStoreOrder();
    void ensureFresh();
    void commitPending();
    int fieldIndex(const QString &name) const;
    int rowCount() const { return int(rows_.size()); }
    void requireCurrent() const
    {
        if (currentDeleted_ || pos_ >= rowCount())
            failNoCurrentRecord();
    }
    [[noreturn]] void failNoCurrentRecord() const;
    void requireUpdatable() const;
    Filter parseFilter(const QString &text) const;
    void readRow(qint64 rowid, std::size_t row);
    QString storeFile() const;
    DbError error(const QString &description) const;

    std::shared_ptr<Connection> connection_;
    QString statement_;

    // Simple (updatable) form, rebuilt from checked identifiers.
    bool updatable_ = false;
    QString table_; // quoted
    QString columnsSql_; // "*" or quoted field list
    QString orderSql_; // "" or " ORDER BY ..."
    QStringList tableColumns_; // real column names
    std::vector<QString> writeColumns_; // quoted table column per presented field

    QStringList fields_;
    struct KnownName
    {
        QString name;
        int index = -1;
    };
    mutable std::array<KnownName, 4> knownNames_; // names lately looked up
    mutable int nextKnownName_ = 0;
    std::vector<FieldRule> rules_; // read-only form only
    RowStore store_;
    std::vector<RowStore::Ref> rows_; // presented records, in order
    int pos_ = 0;
    bool currentDeleted_ = false;
    bool stale_ = false;

    QString filterText_;
    std::optional<Filter> filter_;

    Edit edit_ = Edit::None;
    std::map<int, QVariant> pending_; // presented field index -> new value
};

} // namespace lune::data
