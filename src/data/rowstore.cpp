#include "rowstore.h"

#include "statement.h"

#include "error.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lune::data {

namespace {

// A reference is a block number and an offset in it. Rows go into blocks that
// grow from 4 KiB to 1 MiB, so a filter's few rows stay small; a row larger than
// that gets a block of its own, at offset 0.
constexpr int kOffsetBits = RowStore::kOffsetBits;
constexpr std::size_t kBlockSize = std::size_t(1) << kOffsetBits;
constexpr std::size_t kFirstBlockSize = 4096;
constexpr std::size_t kMaxBlocks = std::size_t(1) << (32 - kOffsetBits);

// A base row every so many rows: near rows share the most.
constexpr int kBaseInterval = 16;

// Row encoding:
//   back: varint, 0 for a base row, else the distance in bytes back to the base
//         row (same block) whose texts this row's shared texts start with;
//   rowid (rows that carry one): zigzag varint, relative to the base row's
//         rowid unless this is a base row;
//   the fields, each a header varint (size << 3 | tag for text and blobs, the
//         tag alone otherwise) and its payload.
// ASCII text is marked so that reading it needs no UTF-8 decoding. A shared
// text is the base row's same field cut to "shared" bytes, then its own bytes.
enum Tag : unsigned {
    Null = 0,
    Integer = 1, // zigzag varint
    Float = 2, // 8 bytes
    Text = 3, // UTF-8 bytes
    Blob = 4, // bytes
    Ascii = 5, // bytes, all below 0x80
    SharedText = 6, // shared: varint, then the rest (UTF-8)
    SharedAscii = 7, // shared: varint, then the rest (ASCII)
};
constexpr unsigned kTagBits = 3;
constexpr unsigned kTagMask = (1u << kTagBits) - 1;
constexpr std::size_t kMaxVarint = 10;

std::size_t varintSize(quint64 v)
{
    std::size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

char *putVarint(char *out, quint64 v)
{
    while (v >= 0x80) {
        *out++ = char(v | 0x80);
        v >>= 7;
    }
    *out++ = char(v);
    return out;
}

[[gnu::always_inline]] inline quint64 getVarint(const char *&p)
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

bool isAscii(const char *p, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i bits = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16)
        bits = _mm_or_si128(bits, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
    if (_mm_movemask_epi8(bits))
        return false;
#endif
    // The rest in at most two overlapping reads.
    const std::size_t rest = n - i;
    p += i;
    quint64 word = 0;
    if (rest >= 8) {
        quint64 last;
        std::memcpy(&word, p, 8);
        std::memcpy(&last, p + rest - 8, 8);
        word |= last;
    } else if (rest >= 4) {
        quint32 first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + rest - 4, 4);
        word = first | last;
    } else {
        for (std::size_t k = 0; k < rest; ++k)
            word |= quint8(p[k]);
    }
    return !(word & 0x8080808080808080ULL);
}

std::size_t commonPrefix(const char *a, std::size_t an, const char *b, std::size_t bn)
{
    const std::size_t n = std::min(an, bn);
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        const unsigned differ = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        if (differ)
            return i + std::size_t(__builtin_ctz(differ));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        quint64 x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            return i + std::size_t(__builtin_ctzll(x ^ y) / 8); // little-endian
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// A short copy without a call: fields are mostly a few dozen bytes.
[[gnu::always_inline]] inline void copyBytes(char *out, const char *in, std::size_t n)
{
    if (n >= 16) {
#if defined(__SSE2__)
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i)));
        if (i < n) // the rest, overlapping
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n - 16),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + n - 16)));
#else
        std::memcpy(out, in, n);
#endif
    } else if (n >= 8) {
        quint64 first, last;
        std::memcpy(&first, in, 8);
        std::memcpy(&last, in + n - 8, 8);
        std::memcpy(out, &first, 8);
        std::memcpy(out + n - 8, &last, 8);
    } else if (n >= 4) {
        quint32 first, last;
        std::memcpy(&first, in, 4);
        std::memcpy(&last, in + n - 4, 4);
        std::memcpy(out, &first, 4);
        std::memcpy(out + n - 4, &last, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = in[i];
    }
}

// Moves p past one encoded field.
[[gnu::always_inline]] inline void skipField(const char *&p)
{
    const quint64 header = getVarint(p);
    switch (header & kTagMask) {
    case Integer: getVarint(p); break;
    case Float: p += sizeof(double); break;
    case Text:
    case Blob:
    case Ascii: p += header >> kTagBits; break;
    case SharedText:
    case SharedAscii:
        getVarint(p);
        p += header >> kTagBits;
        break;
    default: break;
    }
}

// Where a base row's field lies: a base row holds every text in full.
const char *baseText(const char *base, bool withRowid, int index, std::size_t *size)
{
    const char *p = base;
    getVarint(p); // back: 0
    if (withRowid)
        getVarint(p);
    for (int i = 0; i < index; ++i)
        skipField(p);
    const quint64 header = getVarint(p);
    *size = std::size_t(header >> kTagBits);
    return p;
}

// ASCII bytes as UTF-16 code units.
[[gnu::always_inline]] inline void widen(char16_t *out, const char *in, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    if (i + 8 <= n) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(bytes, zero));
        i += 8;
    }
#endif
    for (; i < n; ++i)
        out[i] = char16_t(quint8(in[i]));
}

// A text field as a QVariant, the string moved in: copying it would take and
// drop a reference (two atomic operations) for every field read.
[[gnu::always_inline]] inline QVariant textVariant(QString &&text)
{
    QVariant variant {QString()}; // a null string: no reference to take
    // Fresh, so not shared: written through without detaching.
    *const_cast<QString *>(static_cast<const QString *>(variant.constData())) = std::move(text);
    return variant;
}

} // namespace

void RowStore::reset(bool withRowid)
{
    withRowid_ = withRowid;
    blocks_.clear();
    blocks_.shrink_to_fit();
    used_ = 0;
    haveBase_ = false;
    baseTexts_.clear();
    lastRow_ = nullptr;
    lastBase_ = nullptr;
    lastBaseTexts_.clear();
}

RowStore::Ref RowStore::append(sqlite3_stmt *stmt, int first, int count, qint64 rowid)
{
    cells_.resize(std::size_t(count));
    for (int c = 0; c < count; ++c) {
        Cell &cell = cells_[std::size_t(c)];
        // Read once through the column's value: one engine call per field, not three.
        sqlite3_value *value = sqlite3_column_value(stmt, first + c);
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            cell.type = Cell::Integer;
            cell.i = sqlite3_value_int64(value);
            break;
        case SQLITE_FLOAT:
            cell.type = Cell::Real;
            cell.r = sqlite3_value_double(value);
            break;
        case SQLITE_TEXT:
            cell.type = Cell::Text;
            cell.bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
            cell.size = std::size_t(sqlite3_value_bytes(value));
            break;
        case SQLITE_BLOB:
            cell.type = Cell::Blob;
            cell.bytes = static_cast<const char *>(sqlite3_value_blob(value));
            cell.size = std::size_t(sqlite3_value_bytes(value));
            break;
        default: cell.type = Cell::Null; break;
        }
    }
    return write(rowid, true);
}

RowStore::Ref RowStore::append(const std::vector<QVariant> &values, qint64 rowid)
{
    std::vector<QByteArray> bytes(values.size()); // keeps the cells' bytes alive
    cells_.resize(values.size());
    for (std::size_t c = 0; c < values.size(); ++c) {
        const QVariant &value = values[c];
        Cell &cell = cells_[c];
        cell.type = Cell::Null;
        switch (storageClassOf(value)) {
        case StorageClass::Null: break;
        case StorageClass::Integer:
            cell.type = Cell::Integer;
            cell.i = value.toLongLong();
            break;
        case StorageClass::Real:
            cell.type = Cell::Real;
            cell.r = value.toDouble();
            break;
        case StorageClass::Blob:
            bytes[c] = value.toByteArray();
            cell.type = Cell::Blob;
            break;
        case StorageClass::Text:
            bytes[c] = value.toString().toUtf8();
            cell.type = Cell::Text;
            break;
        }
        if (cell.type == Cell::Blob || cell.type == Cell::Text) {
            cell.bytes = bytes[c].constData();
            cell.size = std::size_t(bytes[c].size());
        }
    }
    return write(rowid, false);
}

std::size_t RowStore::encodedSize(qint64 rowidField, std::size_t back) const
{
    std::size_t size = varintSize(back);
    if (withRowid_)
        size += varintSize(zigzag(rowidField));
    for (const Cell &cell : cells_) {
        switch (cell.type) {
        case Cell::Integer: size += 1 + varintSize(zigzag(cell.i)); break;
        case Cell::Real: size += 1 + sizeof(double); break;
        case Cell::Text:
        case Cell::Blob: {
            const std::size_t own = cell.size - cell.shared;
            size += varintSize((quint64(own) << kTagBits) | kTagMask) + own;
            if (cell.shared)
                size += varintSize(cell.shared);
            break;
        }
        case Cell::Null: size += 1; break;
        }
    }
    return size;
}

char *RowStore::encode(char *out, qint64 rowidField, std::size_t back)
{
    out = putVarint(out, back);
    if (withRowid_)
        out = putVarint(out, zigzag(rowidField));
    for (const Cell &cell : cells_) {
        switch (cell.type) {
        case Cell::Integer:
            *out++ = char(Integer);
            out = putVarint(out, zigzag(cell.i));
            break;
        case Cell::Real:
            *out++ = char(Float);
            std::memcpy(out, &cell.r, sizeof(double));
            out += sizeof(double);
            break;
        case Cell::Text:
        case Cell::Blob: {
            const std::size_t own = cell.size - cell.shared;
            unsigned tag = Blob;
            if (cell.type == Cell::Text)
                tag = cell.shared ? (cell.ascii ? SharedAscii : SharedText)
                                  : (cell.ascii ? Ascii : Text);
            out = putVarint(out, (quint64(own) << kTagBits) | tag);
            if (cell.shared)
                out = putVarint(out, cell.shared);
            copyBytes(out, cell.bytes + cell.shared, own);
            out += own;
            break;
        }
        case Cell::Null: *out++ = char(Null); break;
        }
    }
    return out;
}

RowStore::Ref RowStore::write(qint64 rowid, bool mayShare)
{
    // Shares text with the base row where that row is near and in the same block.
    const bool share = mayShare && haveBase_ && rowsSinceBase_ < kBaseInterval
        && baseTexts_.size() == cells_.size();
    for (std::size_t c = 0; c < cells_.size(); ++c) {
        Cell &cell = cells_[c];
        cell.shared = 0;
        if (cell.type != Cell::Text)
            continue;
        const BaseText *base = share && baseTexts_[c].bytes ? &baseTexts_[c] : nullptr;
        if (base)
            cell.shared = commonPrefix(cell.bytes, cell.size, base->bytes, base->size);
        // A shared start is the base's: ASCII when the whole base text is.
        cell.ascii = (!cell.shared || base->ascii)
            && isAscii(cell.bytes + cell.shared, cell.size - cell.shared);
    }
    if (share) {
        const std::size_t back = used_ - baseOffset_;
        // Encoded in place where even the largest encoding fits, else sized first.
        std::size_t bound = 2 * kMaxVarint;
        for (const Cell &cell : cells_)
            bound += 2 * kMaxVarint
                + (cell.type == Cell::Text || cell.type == Cell::Blob ? cell.size : 8);
        Block &block = blocks_.back();
        if (used_ + bound <= block.size) {
            const Ref ref = Ref((blocks_.size() - 1) << kOffsetBits) | Ref(used_);
            used_ = std::size_t(encode(block.data.get() + used_, rowid - baseRowid_, back)
                                - block.data.get());
            ++rowsSinceBase_;
            return ref;
        }
        const std::size_t size = encodedSize(rowid - baseRowid_, back);
        if (used_ + size <= block.size) {
            Ref ref;
            char *out = reserve(size, &ref);
            encode(out, rowid - baseRowid_, back);
            ++rowsSinceBase_;
            return ref;
        }
        for (Cell &cell : cells_) {
            if (cell.shared)
                cell.ascii = isAscii(cell.bytes, cell.size);
            cell.shared = 0;
        }
    }

    // A base row: every text in full.
    Ref ref;
    char *out = reserve(encodedSize(rowid, 0), &ref);
    encode(out, rowid, 0);
    haveBase_ = true;
    baseOffset_ = std::size_t(ref & ((Ref(1) << kOffsetBits) - 1));
    baseRowid_ = rowid;
    rowsSinceBase_ = 0;
    baseTexts_.assign(cells_.size(), BaseText());
    const char *row = rowStart(ref);
    for (std::size_t c = 0; c < cells_.size(); ++c) {
        if (cells_[c].type == Cell::Text) {
            baseTexts_[c].bytes = baseText(row, withRowid_, int(c), &baseTexts_[c].size);
            baseTexts_[c].ascii = cells_[c].ascii;
        }
    }
    return ref;
}

char *RowStore::reserve(std::size_t size, Ref *ref)
{
    if (blocks_.empty() || used_ + size > blocks_.back().size) {
        if (blocks_.size() >= kMaxBlocks)
            throw DbError("The records are too large to hold in memory.");
        Block block;
        const std::size_t next
            = blocks_.empty() ? kFirstBlockSize : std::min(kBlockSize, blocks_.back().size * 2);
        block.size = std::max(size, next);
        // Left uninitialised: pages the rows never reach are never touched.
        block.data.reset(new char[block.size]);
        blocks_.push_back(std::move(block));
        used_ = 0;
        haveBase_ = false; // rows share only within a block
    }
    *ref = Ref((blocks_.size() - 1) << kOffsetBits) | Ref(used_);
    char *out = blocks_.back().data.get() + used_;
    used_ += size;
    return out;
}

qint64 RowStore::rowid(Ref ref) const
{
    if (!withRowid_)
        return 0;
    const char *row = rowStart(ref);
    const char *p = row;
    const quint64 back = getVarint(p);
    const qint64 own = unzigzag(getVarint(p));
    if (!back)
        return own;
    const char *base = row - back;
    getVarint(base);
    return unzigzag(getVarint(base)) + own;
}

[[gnu::always_inline]] inline const char *RowStore::baseTextOf(const char *base, int index,
                                                               std::size_t *size) const
{
    if (base != lastBase_) {
        lastBase_ = base;
        lastBaseTexts_.clear();
    }
    if (std::size_t(index) >= lastBaseTexts_.size())
        lastBaseTexts_.resize(std::size_t(index) + 1);
    BaseText &text = lastBaseTexts_[std::size_t(index)];
    if (!text.bytes)
        text.bytes = baseText(base, withRowid_, index, &text.size);
    *size = text.size;
    return text.bytes;
}

[[gnu::always_inline]] inline QVariant RowStore::decode(const char *rowBegin, const char *p,
                                                        int index) const
{
    const quint64 header = getVarint(p);
    const auto size = qsizetype(header >> kTagBits);
    switch (header & kTagMask) {
    case Integer: return QVariant(qlonglong(unzigzag(getVarint(p))));
    case Float: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(v);
    }
    case Ascii: return textVariant(QString::fromLatin1(p, size));
    case Text: return textVariant(QString::fromUtf8(p, size));
    case Blob: return QVariant(QByteArray(p, size));
    case SharedAscii:
    case SharedText: {
        const auto shared = qsizetype(getVarint(p));
        const char *q = rowBegin;
        const quint64 back = getVarint(q);
        std::size_t baseSize = 0;
        const char *base = baseTextOf(rowBegin - back, index, &baseSize);
        if ((header & kTagMask) == SharedAscii) {
            QString text(shared + size, Qt::Uninitialized);
            auto *out = reinterpret_cast<char16_t *>(text.data());
            widen(out, base, std::size_t(shared));
            widen(out + shared, p, std::size_t(size));
            return textVariant(std::move(text));
        }
        // Put together where the text is short, as it mostly is.
        char stack[512];
        QByteArray heap;
        const qsizetype total = shared + size;
        char *bytes = stack;
        if (total > qsizetype(sizeof stack)) {
            heap.resize(total);
            bytes = heap.data();
        }
        std::memcpy(bytes, base, std::size_t(shared));
        std::memcpy(bytes + shared, p, std::size_t(size));
        return textVariant(QString::fromUtf8(bytes, total));
    }
    default: return QVariant();
    }
}

QVariant RowStore::value(Ref ref, int field) const
{
    const char *row = rowStart(ref);
    const char *p;
    int at;
    if (row == lastRow_ && field >= lastField_) {
        p = lastFieldStart_;
        at = lastField_;
    } else {
        p = row;
        getVarint(p);
        if (withRowid_)
            getVarint(p);
        at = 0;
    }
    for (; at < field; ++at)
        skipField(p);
    lastRow_ = row;
    lastField_ = field;
    lastFieldStart_ = p;
    return decode(row, p, field);
}

std::vector<QVariant> RowStore::values(Ref ref, int count) const
{
    std::vector<QVariant> out;
    out.reserve(std::size_t(count));
    const char *row = rowStart(ref);
    const char *p = row;
    getVarint(p);
    if (withRowid_)
        getVarint(p);
    for (int i = 0; i < count; ++i) {
        out.push_back(decode(row, p, i));
        skipField(p);
    }
    return out;
}

std::size_t RowStore::capacity() const
{
    std::size_t total = 0;
    for (const Block &block : blocks_)
        total += block.size;
    return total;
}

} // namespace lune::data
