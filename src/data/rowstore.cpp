#include "rowstore.h"

#include "error.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <limits>

namespace lune::data {

namespace {

// A reference is a block number and an offset in it. Rows go into blocks that
// grow from 4 KiB to 1 MiB, so a filter's few rows stay small; a row larger than
// that gets a block of its own, at offset 0.
constexpr int kOffsetBits = 20;
constexpr std::size_t kBlockSize = std::size_t(1) << kOffsetBits;
constexpr std::size_t kFirstBlockSize = 4096;
constexpr std::size_t kMaxBlocks = std::size_t(1) << (32 - kOffsetBits);

enum Tag : unsigned { Null = 0, Integer = 1, Float = 2, Text = 3, Blob = 4 };
constexpr unsigned kTagBits = 3;

void putVarint(std::string& out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(char(v | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

quint64 getVarint(const char*& p)
{
    quint64 v = 0;
    int shift = 0;
    for (;;) {
        const auto byte = quint8(*p++);
        v |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return v;
        shift += 7;
    }
}

quint64 zigzag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

qint64 unzigzag(quint64 v)
{
    return qint64(v >> 1) ^ -qint64(v & 1);
}

void putInteger(std::string& out, qint64 v)
{
    putVarint(out, Integer);
    putVarint(out, zigzag(v));
}

void putFloat(std::string& out, double v)
{
    putVarint(out, Float);
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    out.append(bytes, sizeof v);
}

void putBytes(std::string& out, Tag tag, const void* data, std::size_t size)
{
    putVarint(out, (quint64(size) << kTagBits) | tag);
    if (size)
        out.append(static_cast<const char*>(data), size);
}

// Moves p past one encoded field.
void skipField(const char*& p)
{
    const quint64 header = getVarint(p);
    switch (header & ((1u << kTagBits) - 1)) {
    case Integer:
        getVarint(p);
        break;
    case Float:
        p += sizeof(double);
        break;
    case Text:
    case Blob:
        p += header >> kTagBits;
        break;
    default:
        break;
    }
}

QVariant decodeField(const char* p)
{
    const quint64 header = getVarint(p);
    switch (header & ((1u << kTagBits) - 1)) {
    case Integer:
        return QVariant(qlonglong(unzigzag(getVarint(p))));
    case Float: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(v);
    }
    case Text:
        return QVariant(QString::fromUtf8(p, qsizetype(header >> kTagBits)));
    case Blob:
        return QVariant(QByteArray(p, qsizetype(header >> kTagBits)));
    default:
        return QVariant();
    }
}

} // namespace

void RowStore::reset(bool withRowid)
{
    withRowid_ = withRowid;
    blocks_.clear();
    blocks_.shrink_to_fit();
    used_ = 0;
    scratch_.clear();
}

RowStore::Ref RowStore::append(sqlite3_stmt* stmt, int first, int count, qint64 rowid)
{
    scratch_.clear();
    if (withRowid_)
        putVarint(scratch_, zigzag(rowid));
    for (int c = first; c < first + count; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            putInteger(scratch_, sqlite3_column_int64(stmt, c));
            break;
        case SQLITE_FLOAT:
            putFloat(scratch_, sqlite3_column_double(stmt, c));
            break;
        case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_column_text(stmt, c);
            putBytes(scratch_, Text, text, std::size_t(sqlite3_column_bytes(stmt, c)));
            break;
        }
        case SQLITE_BLOB: {
            const void* blob = sqlite3_column_blob(stmt, c);
            putBytes(scratch_, Blob, blob, std::size_t(sqlite3_column_bytes(stmt, c)));
            break;
        }
        default:
            putVarint(scratch_, Null);
            break;
        }
    }
    return store();
}

RowStore::Ref RowStore::append(const std::vector<QVariant>& values, qint64 rowid)
{
    scratch_.clear();
    if (withRowid_)
        putVarint(scratch_, zigzag(rowid));
    for (const QVariant& value : values) {
        if (value.isNull()) {
            putVarint(scratch_, Null);
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
            putInteger(scratch_, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
                putInteger(scratch_, value.toLongLong());
            else
                putFloat(scratch_, value.toDouble());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            putFloat(scratch_, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            putBytes(scratch_, Blob, bytes.constData(), std::size_t(bytes.size()));
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            putBytes(scratch_, Text, text.constData(), std::size_t(text.size()));
            break;
        }
        }
    }
    return store();
}

RowStore::Ref RowStore::store()
{
    const std::size_t size = scratch_.size();
    if (blocks_.empty() || used_ + size > blocks_.back().size) {
        if (blocks_.size() >= kMaxBlocks)
            throw DbError("The records are too large to hold in memory.");
        Block block;
        const std::size_t next =
            blocks_.empty() ? kFirstBlockSize : std::min(kBlockSize, blocks_.back().size * 2);
        block.size = std::max(size, next);
        // Left uninitialised: pages the rows never reach are never touched.
        block.data.reset(new char[block.size]);
        blocks_.push_back(std::move(block));
        used_ = 0;
    }
    std::memcpy(blocks_.back().data.get() + used_, scratch_.data(), size);
    const Ref ref = Ref((blocks_.size() - 1) << kOffsetBits) | Ref(used_);
    used_ += size;
    if (scratch_.capacity() > kBlockSize)
        std::string().swap(scratch_);  // after a very long text
    return ref;
}

const char* RowStore::rowStart(Ref ref) const
{
    return blocks_[ref >> kOffsetBits].data.get() + (ref & (kBlockSize - 1));
}

qint64 RowStore::rowid(Ref ref) const
{
    if (!withRowid_)
        return 0;
    const char* p = rowStart(ref);
    return unzigzag(getVarint(p));
}

QVariant RowStore::value(Ref ref, int field) const
{
    const char* p = rowStart(ref);
    if (withRowid_)
        getVarint(p);
    for (int i = 0; i < field; ++i)
        skipField(p);
    return decodeField(p);
}

std::vector<QVariant> RowStore::values(Ref ref, int count) const
{
    std::vector<QVariant> out;
    out.reserve(std::size_t(count));
    const char* p = rowStart(ref);
    if (withRowid_)
        getVarint(p);
    for (int i = 0; i < count; ++i) {
        out.push_back(decodeField(p));
        skipField(p);
    }
    return out;
}

std::size_t RowStore::capacity() const
{
    std::size_t total = 0;
    for (const Block& block : blocks_)
        total += block.size;
    return total;
}

} // namespace lune::data
