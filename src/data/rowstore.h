#pragma once

#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace lune::data {

// The fetched rows of a recordset, kept compactly: each row's fields encoded one
// after another in large shared blocks (text as the engine's UTF-8, integers as
// variable-length numbers), decoded only when a field is read. A row is
// addressed by a 32-bit reference; rows are only ever added.
class RowStore {
public:
    using Ref = std::uint32_t;

    explicit RowStore(bool withRowid = false) : withRowid_(withRowid) {}

    // Forgets every row; withRowid: whether rows carry their rowid.
    void reset(bool withRowid);

    // Stores columns [first, first + count) of stmt's current row. Throws DbError
    // when the rows no longer fit the reference space (4 GiB).
    Ref append(sqlite3_stmt* stmt, int first, int count, qint64 rowid = 0);
    // Stores a row given as values (QVariant types as a statement would bind them).
    Ref append(const std::vector<QVariant>& values, qint64 rowid = 0);

    qint64 rowid(Ref ref) const;
    QVariant value(Ref ref, int field) const;
    std::vector<QVariant> values(Ref ref, int count) const;

    // Bytes held for rows (tests and benchmarks).
    std::size_t capacity() const;

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };

    Ref store();
    const char* rowStart(Ref ref) const;

    bool withRowid_ = false;
    std::vector<Block> blocks_;
    std::size_t used_ = 0;  // in the last block
    std::string scratch_;   // the row being encoded
};

} // namespace lune::data
