#pragma once

// The operations the program uses to reach its stores.

#include "connection.h"
#include "error.h"
#include "recordset.h"
#include "schema.h"

#include <QString>

#include <memory>

namespace lune::data {

using ConnectionHandle = std::shared_ptr<Connection>;
using RecordsetHandle = std::shared_ptr<Recordset>;

// Opens the store at path with the store password, replacing what connection held.
// On failure connection is left empty and DbError is thrown.
void ConnectDictionary(ConnectionHandle& connection, const QString& path);
// As ConnectDictionary, after removing every '"' from path (written back to the caller).
void ConnectInterpretation(ConnectionHandle& connection, QString& path);

// Opens a recordset over statement, replacing what recordset held.
// On failure recordset is left empty and DbError is thrown.
void QueryDictionary(RecordsetHandle& recordset, const ConnectionHandle& connection,
                     const QString& statement);
void QueryInterpretation(RecordsetHandle& recordset, const ConnectionHandle& connection,
                         const QString& statement);

// Program-wide recordsets, opened on first use:
// keywords.dll with kSelectKeywords, Dreams.dll with kSelectJournal.
RecordsetHandle& KeywordRecordset();
RecordsetHandle& JournalRecordset();
// Closes both (tests, or before the stores are replaced).
void ResetProgramRecordsets();

// Folder of the stores: the executable's folder unless set (tests).
QString ProgramFolder();
void setProgramFolder(const QString& folder);  // empty: back to the executable's folder
QString StorePath(const QString& fileName);

} // namespace lune::data
