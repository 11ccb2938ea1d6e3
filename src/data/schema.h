#pragma once

// Names of the stores, their tables and the statements the program runs on them.
// Kept in one place so the program and the store-building command agree.

#include <QString>
#include <QStringList>

namespace lune::data {

// Every store and keyword update file is keyed with this password (user name empty).
inline const QString kStorePassword = QStringLiteral("Vk8Wq2Ln5Rd7Tz3Hm6");

// Store files, beside the executable.
inline const QString kDictionaryFile = QStringLiteral("dream.dll");
inline const QString kKeywordsFile = QStringLiteral("keywords.dll");
inline const QString kJournalFile = QStringLiteral("Dreams.dll");
// Suffix of keyword update files published by a keyword library maintainer.
inline const QString kUpdateSuffix = QStringLiteral("udj");

// Tables and fields.
inline const QString kDictionaryTable = QStringLiteral("dreams"); // Key, Link
inline const QString kKeywordsTable = QStringLiteral("tblKeywords"); // Id, Keyword, Description
inline const QString kJournalTable
    = QStringLiteral("tblDreams"); // Id, Year, Month, Day, JournalName, JournalText

// Statements the program runs.
inline const QString kSelectDictionary = QStringLiteral("Select * from dreams");
inline const QString kSelectJournalYears
    = QStringLiteral("SELECT DISTINCT Year from tblDreams ORDER BY Year");
inline const QString kSelectJournalMonths
    = QStringLiteral("SELECT DISTINCT Year, Month from tblDreams ORDER BY Year, Month");
inline const QString kSelectJournalByDate = QStringLiteral(
    "SELECT ID,Year,Month,Day,JournalName from tblDreams ORDER BY Year, Month, Day");
inline const QString kSelectJournalByName = QStringLiteral(
    "SELECT ID,Year,Month,Day,JournalName  from tblDreams ORDER BY Year, Month, JournalName");
inline const QString kSelectKeywords = QStringLiteral("SELECT * FROM tblKeywords ORDER BY Keyword");
inline const QString kSelectJournal
    = QStringLiteral("SELECT * From tblDreams ORDER BY Year,Month,Day");

// What the store-building command makes, and the tests' fixtures with it.
enum class StoreKind {
    Dictionary, // dream.dll: read only, rows in source order
    Keywords, // keywords.dll: the keyword library, grown by imports
    Journal, // Dreams.dll: the journal, made empty
    Update, // a keyword update file (.udj)
};

// The statements that create an empty store of a kind: its table, then its index.
// Text compares and sorts without regard to case, as the program has always shown
// it; the keyword index answers the import's keyword filter.
inline QStringList createStatements(StoreKind kind)
{
    switch (kind) {
    case StoreKind::Dictionary:
        return {QStringLiteral("CREATE TABLE dreams (Key TEXT COLLATE NOCASE, Link TEXT)")};
    case StoreKind::Keywords:
        return {
            QStringLiteral("CREATE TABLE tblKeywords (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "Keyword TEXT COLLATE NOCASE DEFAULT '', Description TEXT DEFAULT '')"),
            QStringLiteral(
                "CREATE INDEX tblKeywords_Keyword ON tblKeywords (Keyword COLLATE NOCASE)")};
    case StoreKind::Journal:
        return {QStringLiteral(
                    "CREATE TABLE tblDreams (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "Year INTEGER DEFAULT 0, Month INTEGER DEFAULT 0, Day INTEGER DEFAULT 0, "
                    "JournalName TEXT COLLATE NOCASE DEFAULT '', JournalText TEXT DEFAULT '')"),
                QStringLiteral("CREATE INDEX tblDreams_Date ON tblDreams (Year, Month, Day)")};
    case StoreKind::Update:
        return {QStringLiteral(
            "CREATE TABLE tblKeywords (Keyword TEXT COLLATE NOCASE, Description TEXT)")};
    }
    return {};
}

// Adds one row of a two-field source (?1, ?2) to a store of a kind. The journal
// is made empty: no statement.
inline QString insertStatement(StoreKind kind)
{
    switch (kind) {
    case StoreKind::Dictionary:
        return QStringLiteral("INSERT INTO dreams (Key, Link) VALUES (?1, ?2)");
    case StoreKind::Keywords:
    case StoreKind::Update:
        return QStringLiteral("INSERT INTO tblKeywords (Keyword, Description) VALUES (?1, ?2)");
    case StoreKind::Journal: break;
    }
    return {};
}

} // namespace lune::data
