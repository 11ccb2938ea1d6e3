#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace lune::data {

// One prepared SQLite statement, finalized when it goes out of scope.
class Statement
{
public:
    // Throws DbError with the engine's description (e.g. "no such table: X").
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters are 1-based, as in SQLite. Null or invalid variants bind NULL.
    void bind(int index, const QVariant &value);
    // True while a row is available; throws DbError on failure.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QVariant column(int column) const;
    qint64 columnInt64(int column) const;

    sqlite3_stmt *handle() const { return stmt_; }

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// The storage class a value is stored with: whole numbers that fit 64 bits are
// integers, other numbers reals, byte arrays blobs, everything else text.
enum class StorageClass { Null, Integer, Real, Text, Blob };
StorageClass storageClassOf(const QVariant &value);

// Runs SQL that returns no rows; throws DbError with the engine's description.
void execute(sqlite3 *db, const QString &sql);

} // namespace lune::data
