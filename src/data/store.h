#pragma once

// The operations the program uses to reach its stores, and where the stores are.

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
void ConnectDictionary(ConnectionHandle &connection, const QString &path);
// As ConnectDictionary, after removing every '"' from path (written back to the caller).
void ConnectInterpretation(ConnectionHandle &connection, QString &path);

// Opens a recordset over statement, replacing what recordset held.
// On failure recordset is left empty and DbError is thrown.
void QueryDictionary(RecordsetHandle &recordset, const ConnectionHandle &connection,
                     const QString &statement);
void QueryInterpretation(RecordsetHandle &recordset, const ConnectionHandle &connection,
                         const QString &statement);

// Program-wide recordsets, opened on first use:
// keywords.dll with kSelectKeywords, Dreams.dll with kSelectJournal.
RecordsetHandle &KeywordRecordset();
RecordsetHandle &JournalRecordset();
// Closes both (tests, or before the stores are replaced).
void ResetProgramRecordsets();

// Where the stores are. Two layouts:
// - ProgramFolder: the program's folder holds dream.dll and is writable (the build
//   folder, a portable copy). All three stores live there, as they always have.
// - Installed: the program's content lies in ../share/lunedream beside the
//   executable's folder, or its folder cannot be written. dream.dll is read from
//   the content folder; the user's keywords.dll and Dreams.dll live in the user's
//   data folder, copied from the content folder's starting copies when missing
//   and never replaced after that.
enum class StoreLayout { ProgramFolder, Installed };

struct StoreFolders
{
    StoreLayout layout = StoreLayout::ProgramFolder;
    QString content; // dream.dll, and the starting copies when installed
    QString user; // keywords.dll and Dreams.dll
};

// Folder of the program: the executable's folder unless set (tests).
QString ProgramFolder();
// Sets the folder that holds all three stores (ProgramFolder layout, nothing
// checked or copied); empty: back to the layout found for the executable.
void setProgramFolder(const QString &folder);
// Installed layout with these folders (tests); empty: back to the layout found.
void setInstalledFolders(const QString &contentFolder, const QString &userFolder);

// The layout for a program in programFolder, with userDataFolder as the user's data
// folder. Looks at the file system: does programFolder hold dream.dll, can it be
// written, does ../share/lunedream hold dream.dll.
StoreFolders findStoreFolders(const QString &programFolder, const QString &userDataFolder);
// The layout this run uses: found once for the executable, or the one set.
StoreFolders CurrentStoreFolders();
// The user's data folder (QStandardPaths::AppDataLocation); depends on the
// application's and organisation's names.
QString UserDataFolder();
// keywords.dll and Dreams.dll: the stores the program writes.
bool isUserStore(const QString &fileName);

// Path of the store fileName. Installed, for keywords.dll and Dreams.dll, the
// user's copy is made from the starting copy when missing (CopyStoreIfMissing);
// throws DbError naming the folder when the user's data folder cannot be created
// or written, or the starting copy cannot be read.
QString StorePath(const QString &fileName);

// Copies source to target unless target exists (a damaged store is never
// replaced): written under a temporary name in target's folder, synced, then
// moved into place without ever replacing a file, so an interrupted copy never
// leaves part of a store under target's name. Temporaries left by processes that
// died are removed first. Returns whether it copied; throws DbError naming the
// folder or the starting copy on failure.
bool CopyStoreIfMissing(const QString &source, const QString &target);

} // namespace lune::data
