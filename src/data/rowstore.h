#pragma once

#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace lune::data {

// The fetched rows of a recordset, kept compactly: each row's fields encoded one
// after another in large shared blocks (text as the engine's UTF-8, integers as
// variable-length numbers), decoded only when a field is read. A text that
// starts like the same field of a recent row (links of one site, sorted keys)
// keeps only what differs. A row is addressed by a 32-bit reference; rows are
// only ever added.
class RowStore
{
public:
    using Ref = std::uint32_t;
    // A reference is a block number and an offset in it (see rowstore.cpp).
    static constexpr int kOffsetBits = 20;

    explicit RowStore(bool withRowid = false) : withRowid_(withRowid) { }

    // Forgets every row; withRowid: whether rows carry their rowid.
    void reset(bool withRowid);

    // Stores columns [first, first + count) of stmt's current row. Throws DbError
    // when the rows no longer fit the reference space (4 GiB).
    Ref append(sqlite3_stmt *stmt, int first, int count, qint64 rowid = 0);
    // Stores a row given as values (QVariant types as a statement would bind them).
    Ref append(const std::vector<QVariant> &values, qint64 rowid = 0);

    qint64 rowid(Ref ref) const;
    QVariant value(Ref ref, int field) const;
    std::vector<QVariant> values(Ref ref, int count) const;

    // Bytes held for rows (tests and benchmarks).
    std::size_t capacity() const;

private:
    struct Block
    {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };

    // A field of the row being stored.
    struct Cell
    {
        enum Type { Null, Integer, Real, Text, Blob } type = Null;
        qint64 i = 0;
        double r = 0;
        const char *bytes = nullptr;
        std::size_t size = 0;
        bool ascii = false;
        std::size_t shared = 0; // bytes taken from the base row's field
    };
    // A text field of the base row, where it lies in its block.
    struct BaseText
    {
        const char *bytes = nullptr;
        std::size_t size = 0;
        bool ascii = false;
    };

    Ref write(qint64 rowid, bool mayShare);
    std::size_t encodedSize(qint64 rowidField, std::size_t back) const;
    char *encode(char *out, qint64 rowidField, std::size_t back);
    char *reserve(std::size_t size, Ref *ref);
    const char *rowStart(Ref ref) const
    {
        return blocks_[ref >> kOffsetBits].data.get() + (ref & ((Ref(1) << kOffsetBits) - 1));
    }
    QVariant decode(const char *rowBegin, const char *field, int index) const;
    const char *baseTextOf(const char *base, int index, std::size_t *size) const;

    bool withRowid_ = false;
    std::vector<Block> blocks_;
    std::size_t used_ = 0; // in the last block
    std::vector<Cell> cells_; // the row being stored

    // The row later rows share text with: in the last block, at baseOffset_.
    bool haveBase_ = false;
    std::size_t baseOffset_ = 0;
    qint64 baseRowid_ = 0;
    int rowsSinceBase_ = 0;
    std::vector<BaseText> baseTexts_; // per field; size 0 and no bytes: not text

    // Reading a row's fields one after another, as a walk does: where the last
    // read ended, and the texts of the base row last read from.
    mutable const char *lastRow_ = nullptr;
    mutable int lastField_ = 0;
    mutable const char *lastFieldStart_ = nullptr;
    mutable const char *lastBase_ = nullptr;
    mutable std::vector<BaseText> lastBaseTexts_;
};

} // namespace lune::data
