#include "error.h"

#include <QFile>

#include <sqlite3.h>

namespace lune::data {

namespace {

constexpr qsizetype kQuotedHead = 40;
// Engine descriptions quote tokens of the statement; keep a message box readable.
constexpr qsizetype kShownDescription = 400;

const QChar kEllipsis(0x2026);
const QChar kNulSymbol(0x2400);

// The first n characters of text, without splitting a surrogate pair.
QString head(const QString &text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + kEllipsis;
}

// The reason on its first line, then the file: an engine report of many lines (an
// integrity check's) is cut to its first.
std::string shownText(const QString &description, const QString &store)
{
    const qsizetype lineEnd = description.indexOf(QLatin1Char('\n'));
    QString text = head(lineEnd < 0 ? description : description.left(lineEnd) + kEllipsis,
                        kShownDescription);
    if (!store.isEmpty())
        text += QLatin1Char('\n') + store;
    text.replace(QChar(0), kNulSymbol);
    return text.toStdString();
}

} // namespace

DbError::DbError(const QString &description, const QString &store, int code)
    : std::runtime_error(shownText(description, store)), description_(description), store_(store),
      code_(code)
{ }

DbError::DbError(const std::string &description, const QString &store, int code)
    : DbError(QString::fromStdString(description), store, code)
{ }

DbError::DbError(const char *description, const QString &store, int code)
    : DbError(QString::fromUtf8(description), store, code)
{ }

QString quoteHead(const QString &text)
{
    return head(text, kQuotedHead);
}

QString storeFileOf(sqlite3 *db)
{
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    return file ? QFile::decodeName(file) : QString();
}

DbError engineError(sqlite3 *db, int code)
{
    const QString description
        = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return DbError(description, storeFileOf(db), code);
}

} // namespace lune::data
