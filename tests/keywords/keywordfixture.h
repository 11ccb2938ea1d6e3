#pragma once
// Keyword libraries and update files for the keyword tests: made with lunestore's own
// code (and odd files beside them), read back through the store layer's operations.

#include "data/store.h"
#include "storebuilder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

namespace keywordfixture {

struct Keyword
{
    qint64 id = 0;
    QString keyword;
    QString description;
    friend bool operator==(const Keyword &a, const Keyword &b)
    {
        return a.id == b.id && a.keyword == b.keyword && a.description == b.description;
    }
};

inline std::vector<lune::storetool::SourceRow> rowsOf(const QList<QPair<QString, QString>> &pairs)
{
    std::vector<lune::storetool::SourceRow> rows;
    int line = 1;
    for (const auto &[first, second] : pairs)
        rows.push_back({first, second, line++});
    return rows;
}

// A library at path (replacing a file there); Ids follow the order given, from 1.
inline void makeLibrary(const QString &path, const QList<QPair<QString, QString>> &keywords)
{
    QFile::remove(path);
    lune::storetool::writeKeywordsStore(path, rowsOf(keywords), lune::storetool::Existing::Replace);
}

inline void makeUpdateFile(const QString &path, const QList<QPair<QString, QString>> &keywords)
{
    QFile::remove(path);
    lune::storetool::writeUpdateFile(path, rowsOf(keywords));
}

// A store at path keyed with password, made by the statements given.
inline void makeStore(const QString &path, const QStringList &statements,
                      const QString &password = lune::data::kStorePassword)
{
    QFile::remove(path);
    lune::storetool::NewStore store(path, password);
    for (const QString &sql : statements)
        store.exec(sql);
}

inline lune::data::ConnectionHandle open(const QString &path)
{
    lune::data::ConnectionHandle connection;
    QString cleaned = path;
    lune::data::ConnectInterpretation(connection, cleaned);
    return connection;
}

// Every record, by Id.
inline std::vector<Keyword> readLibrary(const QString &path)
{
    auto connection = open(path);
    lune::data::RecordsetHandle rs;
    lune::data::QueryInterpretation(rs, connection,
                                    QStringLiteral("SELECT * FROM tblKeywords ORDER BY Id"));
    std::vector<Keyword> all;
    while (!rs->Eof()) {
        all.push_back({rs->value(QStringLiteral("Id")).toLongLong(),
                       rs->value(QStringLiteral("Keyword")).toString(),
                       rs->value(QStringLiteral("Description")).toString()});
        rs->MoveNext();
    }
    return all;
}

// "keyword=description" per record, by Id.
inline QStringList libraryLines(const QString &path)
{
    QStringList lines;
    for (const Keyword &k : readLibrary(path))
        lines << k.keyword + QLatin1Char('=') + k.description;
    return lines;
}

inline void exec(const QString &path, const QString &sql)
{
    open(path)->exec(sql);
}

inline QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace keywordfixture
