#pragma once

// Names of the stores, their tables and the statements the program runs on them.
// Kept in one place so the program and the store-building command agree.

#include <QString>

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
inline const QString kDictionaryTable = QStringLiteral("dreams");      // Key, Link
inline const QString kKeywordsTable = QStringLiteral("tblKeywords");   // Id, Keyword, Description
inline const QString kJournalTable = QStringLiteral("tblDreams");      // Id, Year, Month, Day, JournalName, JournalText

// Statements the program runs.
inline const QString kSelectDictionary = QStringLiteral("Select * from dreams");
inline const QString kSelectJournalYears =
    QStringLiteral("SELECT DISTINCT Year from tblDreams ORDER BY Year");
inline const QString kSelectJournalMonths =
    QStringLiteral("SELECT DISTINCT Year, Month from tblDreams ORDER BY Year, Month");
inline const QString kSelectJournalByDate =
    QStringLiteral("SELECT ID,Year,Month,Day,JournalName from tblDreams ORDER BY Year, Month, Day");
inline const QString kSelectJournalByName =
    QStringLiteral("SELECT ID,Year,Month,Day,JournalName  from tblDreams ORDER BY Year, Month, JournalName");
inline const QString kSelectKeywords = QStringLiteral("SELECT * FROM tblKeywords ORDER BY Keyword");
inline const QString kSelectJournal = QStringLiteral("SELECT * From tblDreams ORDER BY Year,Month,Day");

} // namespace lune::data
