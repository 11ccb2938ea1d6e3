#include "store.h"

#include <QCoreApplication>

namespace lune::data {

namespace {

QString& folderOverride()
{
    static QString folder;
    return folder;
}

RecordsetHandle& keywordHandle()
{
    static RecordsetHandle handle;
    return handle;
}

RecordsetHandle& journalHandle()
{
    static RecordsetHandle handle;
    return handle;
}

RecordsetHandle& openOnFirstUse(RecordsetHandle& handle, const QString& file, const QString& statement)
{
    if (!handle) {
        ConnectionHandle connection;
        ConnectDictionary(connection, StorePath(file));
        QueryDictionary(handle, connection, statement);
    }
    return handle;
}

} // namespace

void ConnectDictionary(ConnectionHandle& connection, const QString& path)
{
    // Release first: a failed open must not leave the old store in use.
    connection.reset();
    connection = std::make_shared<Connection>(path, kStorePassword);
}

void ConnectInterpretation(ConnectionHandle& connection, QString& path)
{
    path.remove(QLatin1Char('"'));
    ConnectDictionary(connection, path);
}

void QueryDictionary(RecordsetHandle& recordset, const ConnectionHandle& connection,
                     const QString& statement)
{
    recordset.reset();
    recordset = std::make_shared<Recordset>(connection, statement);
}

void QueryInterpretation(RecordsetHandle& recordset, const ConnectionHandle& connection,
                         const QString& statement)
{
    QueryDictionary(recordset, connection, statement);
}

RecordsetHandle& KeywordRecordset()
{
    return openOnFirstUse(keywordHandle(), kKeywordsFile, kSelectKeywords);
}

RecordsetHandle& JournalRecordset()
{
    return openOnFirstUse(journalHandle(), kJournalFile, kSelectJournal);
}

void ResetProgramRecordsets()
{
    keywordHandle().reset();
    journalHandle().reset();
}

QString ProgramFolder()
{
    const QString& folder = folderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void setProgramFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString StorePath(const QString& fileName)
{
    return ProgramFolder() + QLatin1Char('/') + fileName;
}

} // namespace lune::data
