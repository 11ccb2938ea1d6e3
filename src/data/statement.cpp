/*
 * Turns SQLite's prepare, bind, step and column calls into one C++ interface: each failure becomes
 * a DbError that carries the engine's message and the store file. Values move between QVariant and
 * SQLite's storage classes. A Statement owns its prepared handle until it is destroyed. Callers
 * bind 1-based parameters, step until it returns false, and read the columns of the current row;
 * reset lets the same statement run again. execute runs SQL that returns no rows in one call.
 */
#include "statement.h"

#include "error.h"

#include <sqlite3.h>

#include <limits>

namespace lune::data {

Statement::Statement(sqlite3 *db, const QString &sql) : db_(db)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // The error is read from db_ before anything else runs on it; after a failed prepare stmt_
        // is null, and finalizing null does nothing.
        const DbError error = engineError(db_, rc);
        sqlite3_finalize(stmt_);
        throw error;
    }
    // SQL that holds only whitespace or comments prepares with SQLITE_OK but gives no statement.
    if (!stmt_)
        throw DbError("The statement is empty.", storeFileOf(db_));
}

void execute(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // sqlite3_exec may leave error null, so the connection's own message is used then; the
        // text is freed after it is copied.
        const QString description = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw DbError(description, storeFileOf(db), rc);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

StorageClass storageClassOf(const QVariant &value)
{
    if (value.isNull())
        return StorageClass::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar: return StorageClass::Integer;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned values above the int64 range would wrap negative when bound as int64. For
        // example, 2^63 goes to Real, while 2^63-1 stays Integer.
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())
            ? StorageClass::Integer
            : StorageClass::Real;
    case QMetaType::Double:
    case QMetaType::Float: return StorageClass::Real;
    case QMetaType::QByteArray: return StorageClass::Blob;
    // Strings, dates and any other type are bound as their toString() text.
    default: return StorageClass::Text;
    }
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    switch (storageClassOf(value)) {
    case StorageClass::Null: rc = sqlite3_bind_null(stmt_, index); break;
    case StorageClass::Integer: rc = sqlite3_bind_int64(stmt_, index, value.toLongLong()); break;
    case StorageClass::Real: rc = sqlite3_bind_double(stmt_, index, value.toDouble()); break;
    case StorageClass::Blob: {
        const QByteArray bytes = value.toByteArray();
        rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                 SQLITE_TRANSIENT);
        break;
    }
    case StorageClass::Text: {
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(stmt_, index, text.constData(), sqlite3_uint64(text.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        throw engineError(db_, rc);
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // With prepare_v2 the step result is the specific code; the message is the engine's.
    const DbError error = engineError(db_, rc);
    // The error is captured first, then the statement is reset so it can be stepped again from the
    // start.
    sqlite3_reset(stmt_);
    throw error;
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

QVariant Statement::column(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
        // The byte count is taken after sqlite3_column_text, so it measures the UTF-8 text,
        // embedded NULs included.
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt_, column)));
    }
    // SQLITE_NULL yields an invalid QVariant, which bind turns back into NULL.
    default: return QVariant();
    }
}

qint64 Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

} // namespace lune::data
