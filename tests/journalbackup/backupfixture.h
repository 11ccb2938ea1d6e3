/*
 * Builds journals and keyword libraries with the real schema, opened with the store password, and
 * reads them back as '|'-joined text lines so tests can compare contents as plain strings.
 * integrity runs SQLite's integrity check, and snapshot records every file in a folder so a test
 * can show that nothing changed. container assembles backup bytes by hand: a magic line, a
 * big-endian version and part count, then for each part its name length, UTF-8 name, byte size and
 * SHA-256. A SHA-256 of all of that follows, and then the part bytes in the given order.
 */
#pragma once
// Stores for the backup tests: journals and keyword libraries made with the real
// schema, read back as plain text lines to compare, and backup files put together
// by hand to make damaged or foreign ones.

#include "data/connection.h"
#include "data/statement.h"
#include "data/store.h"
#include "storebuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <utility>
#include <vector>

namespace backupfixture {

using namespace lune;

// A journal of n entries at path (replacing it); seed makes the texts differ.
inline void makeJournal(const QString &path, int n, const QString &seed, int textLength = 60)
{
    QFile::remove(path);
    storetool::writeJournalStore(path, storetool::Existing::Replace);
    data::Connection c(path, data::kStorePassword);
    // All n inserts share one transaction, so the rows are committed together.
    c.exec(QStringLiteral("BEGIN"));
    data::Statement insert(c.handle(),
                           QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, "
                                          "JournalText) VALUES (?1, ?2, ?3, ?4, ?5)"));
    for (int i = 0; i < n; ++i) {
        // The text begins with the seed and index, then the whole phrase is appended until the
        // length in UTF-16 units reaches at least textLength, so it can overshoot. The phrase
        // mixes in non-ASCII characters.
        QString text = QStringLiteral("%1 dream %2: ").arg(seed).arg(i);
        while (text.size() < textLength)
            text += QStringLiteral(
                "the sea, a door \u00e9t\u00e9 \U0001F319 \u05d7\u05dc\u05d5\u05dd. ");
        // Year, month and day cycle independently, and day stays at 28 or below so every date is
        // valid. For example, i = 29 gives 2025-06-02.
        insert.bind(1, 1996 + i % 30);
        insert.bind(2, 1 + i % 12);
        insert.bind(3, 1 + i % 28);
        // The name carries <, > and &, characters that markup formats must escape.
        insert.bind(4, QStringLiteral("%1 <dream> & %2").arg(seed).arg(i));
        insert.bind(5, text);
        insert.step();
        // Resetting lets the same prepared statement run again with the next row's bindings.
        insert.reset();
    }
    c.exec(QStringLiteral("COMMIT"));
}

inline void makeKeywords(const QString &path, int n, const QString &seed)
{
    QFile::remove(path);
    std::vector<storetool::SourceRow> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({QStringLiteral("%1word%2").arg(seed).arg(i),
                        QStringLiteral("Meaning %1 of %2.").arg(i).arg(seed), i + 1});
    storetool::writeKeywordsStore(path, rows, storetool::Existing::Replace);
}

// Each result row becomes its columns' string values joined by '|'. A query with no rows gives an
// empty list.
inline QStringList rows(const QString &path, const QString &sql)
{
    data::Connection c(path, data::kStorePassword);
    data::Statement s(c.handle(), sql);
    QStringList out;
    while (s.step()) {
        QStringList fields;
        for (int i = 0; i < s.columnCount(); ++i)
            fields << s.column(i).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

inline QStringList journalRows(const QString &path)
{
    return rows(path,
                QStringLiteral("SELECT Id, Year, Month, Day, JournalName, JournalText "
                               "FROM tblDreams ORDER BY Id"));
}

inline QStringList keywordRows(const QString &path)
{
    return rows(path,
                QStringLiteral("SELECT Id, Keyword, Description FROM tblKeywords ORDER BY Id"));
}

// SQLite answers with one row, "ok", for an undamaged database, or with one row per problem,
// joined here by newlines.
inline QString integrity(const QString &path)
{
    return rows(path, QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char('\n'));
}

inline QByteArray bytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array, the same result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // True only when the file opens and every byte is written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Every file of folder with its bytes, to see that nothing changed.
inline std::vector<std::pair<QString, QByteArray>> snapshot(const QString &folder)
{
    std::vector<std::pair<QString, QByteArray>> files;
    const QDir dir(folder);
    // Hidden files are included and names are sorted, so two snapshots compare element by element.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files.emplace_back(name, bytes(dir.filePath(name)));
    return files;
}

template<typename T> QByteArray be(T value)
{
    // The buffer is exactly sizeof(T) bytes, all of them filled by qToBigEndian.
    QByteArray b(int(sizeof(T)), Qt::Uninitialized);
    qToBigEndian(value, b.data());
    return b;
}

// A backup file written by hand in the documented layout, holding parts (name and
// bytes) as given.
inline QByteArray container(const std::vector<std::pair<QString, QByteArray>> &parts,
                            quint32 version = 1)
{
    // Layout example: one part named "a" holding 3 bytes gives a 16-byte magic line, 4 + 4 bytes
    // of version and count, 2 + 1 bytes of name, and 8 + 32 bytes of size and hash, 67 bytes in
    // total. The 32-byte header hash brings this to 99 bytes, and the data ends the file at 102.
    QByteArray header = QByteArrayLiteral("LuneDreamBackup\n");
    header += be<quint32>(version);
    header += be<quint32>(quint32(parts.size()));
    for (const auto &[name, data] : parts) {
        header += be<quint16>(quint16(name.toUtf8().size()));
        header += name.toUtf8();
        header += be<quint64>(quint64(data.size()));
        header += QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    }
    // This checksum covers everything before it, including the magic line and version. Changing
    // any header byte without recomputing it therefore makes a damaged file.
    header += QCryptographicHash::hash(header, QCryptographicHash::Sha256);
    for (const auto &part : parts)
        header += part.second;
    return header;
}

} // namespace backupfixture
