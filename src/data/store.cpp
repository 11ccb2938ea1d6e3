#include "store.h"

#include "safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lune::data {

namespace {

// Where an installed program's content lies, relative to the executable's folder
// (GNU install layout: bin/ and share/).
const QString kInstalledContent = QStringLiteral("/../share/lunedream");
// Temporaries of a store copy: "<store>.tmp-<pid>", as lunestore names its own.
const QString kTemporaryMark = QStringLiteral(".tmp-");

QString &folderOverride()
{
    static QString folder;
    return folder;
}

std::optional<StoreFolders> &installedOverride()
{
    static std::optional<StoreFolders> folders;
    return folders;
}

std::optional<StoreFolders> &foundFolders()
{
    static std::optional<StoreFolders> folders;
    return folders;
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// access() answers for this user (a read-only mount included), unlike the mode bits.
bool canWriteFolder(const QString &folder)
{
    return ::access(nativePath(folder).constData(), W_OK | X_OK) == 0;
}

// The user's stores live in one folder; every failure to reach it names it.
[[noreturn]] void failFolder(const QString &what, const QString &folder, int error)
{
    throw DbError(QStringLiteral("%1 the folder for your journal and keyword library (%2)")
                      .arg(what, systemError(error)),
                  folder);
}

void requireWritableFolder(const QString &folder)
{
    if (!canWriteFolder(folder))
        failFolder(QStringLiteral("Cannot write to"), folder, errno);
}

// Creates folder and the missing folders above it, private to the user.
void makeFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    for (qsizetype end = clean.indexOf(QLatin1Char('/'), 1);;
         end = clean.indexOf(QLatin1Char('/'), end + 1)) {
        const QByteArray part = nativePath(end < 0 ? clean : clean.left(end));
        struct stat st;
        if (::stat(part.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                failFolder(QStringLiteral("Cannot create"), folder, ENOTDIR);
        } else if (errno != ENOENT || (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)) {
            failFolder(QStringLiteral("Cannot create"), folder, errno);
        }
        if (end < 0)
            return;
    }
}

RecordsetHandle &keywordHandle()
{
    static RecordsetHandle handle;
    return handle;
}

RecordsetHandle &journalHandle()
{
    static RecordsetHandle handle;
    return handle;
}

RecordsetHandle &openOnFirstUse(RecordsetHandle &handle, const QString &file,
                                const QString &statement)
{
    if (!handle) {
        ConnectionHandle connection;
        ConnectDictionary(connection, StorePath(file));
        QueryDictionary(handle, connection, statement);
    }
    return handle;
}

} // namespace

void ConnectDictionary(ConnectionHandle &connection, const QString &path)
{
    // Release first: a failed open must not leave the old store in use.
    connection.reset();
    connection = std::make_shared<Connection>(path, kStorePassword);
}

void ConnectInterpretation(ConnectionHandle &connection, QString &path)
{
    path.remove(QLatin1Char('"'));
    ConnectDictionary(connection, path);
}

void QueryDictionary(RecordsetHandle &recordset, const ConnectionHandle &connection,
                     const QString &statement)
{
    recordset.reset();
    recordset = std::make_shared<Recordset>(connection, statement);
}

void QueryInterpretation(RecordsetHandle &recordset, const ConnectionHandle &connection,
                         const QString &statement)
{
    QueryDictionary(recordset, connection, statement);
}

RecordsetHandle &KeywordRecordset()
{
    return openOnFirstUse(keywordHandle(), kKeywordsFile, kSelectKeywords);
}

RecordsetHandle &JournalRecordset()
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
    const QString &folder = folderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void setProgramFolder(const QString &folder)
{
    folderOverride() = folder;
}

void setInstalledFolders(const QString &contentFolder, const QString &userFolder)
{
    if (contentFolder.isEmpty() && userFolder.isEmpty())
        installedOverride().reset();
    else
        installedOverride() = StoreFolders {StoreLayout::Installed, contentFolder, userFolder};
}

StoreFolders findStoreFolders(const QString &programFolder, const QString &userDataFolder)
{
    const bool holdsStores = QFileInfo::exists(programFolder + QLatin1Char('/') + kDictionaryFile);
    if (holdsStores && canWriteFolder(programFolder))
        return {StoreLayout::ProgramFolder, programFolder, programFolder};
    const QString shared = QDir::cleanPath(programFolder + kInstalledContent);
    if (QFileInfo::exists(shared + QLatin1Char('/') + kDictionaryFile))
        return {StoreLayout::Installed, shared, userDataFolder};
    if (holdsStores) // a copy of the program in a folder the user cannot write
        return {StoreLayout::Installed, programFolder, userDataFolder};
    // No content anywhere: the stores are missing where they always were looked for.
    return {StoreLayout::ProgramFolder, programFolder, programFolder};
}

StoreFolders CurrentStoreFolders()
{
    const QString &folder = folderOverride();
    if (!folder.isEmpty())
        return {StoreLayout::ProgramFolder, folder, folder};
    if (installedOverride())
        return *installedOverride();
    // Found once: the layout must not change under a running program.
    std::optional<StoreFolders> &found = foundFolders();
    if (!found)
        found = findStoreFolders(QCoreApplication::applicationDirPath(), UserDataFolder());
    return *found;
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool isUserStore(const QString &fileName)
{
    return fileName == kKeywordsFile || fileName == kJournalFile;
}

QString StorePath(const QString &fileName)
{
    const StoreFolders folders = CurrentStoreFolders();
    if (folders.layout == StoreLayout::ProgramFolder || !isUserStore(fileName))
        return folders.content + QLatin1Char('/') + fileName;
    if (folders.user.isEmpty())
        throw DbError(QStringLiteral("No folder for your journal and keyword library: "
                                     "your home folder is unknown"));
    const QString target = folders.user + QLatin1Char('/') + fileName;
    CopyStoreIfMissing(folders.content + QLatin1Char('/') + fileName, target);
    // Saving needs the folder too (the engine keeps its rollback journal beside the store).
    requireWritableFolder(folders.user);
    return target;
}

bool CopyStoreIfMissing(const QString &source, const QString &target)
{
    const QByteArray nativeTarget = nativePath(target);
    struct stat st;
    // Anything under that name is kept: a damaged store still holds the user's work.
    if (::lstat(nativeTarget.constData(), &st) == 0)
        return false;
    const QString folder = QFileInfo(target).absolutePath();
    makeFolder(folder);
    requireWritableFolder(folder);
    removeStaleTemporaries(target, kTemporaryMark, true);

    const QString name = QFileInfo(target).fileName();
    const int in = ::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw DbError(QStringLiteral("Cannot read the starting copy of %1 (%2)")
                          .arg(name, systemError(errno)),
                      source);
    ::close(in);

    const QString temp = temporaryFor(target, kTemporaryMark);
    QFile::remove(temp); // left by an earlier process with our pid
    const auto fail = [&](int error) {
        QFile::remove(temp);
        failFolder(QStringLiteral("Cannot copy %1 into").arg(name), folder, error);
    };
    // Synced before it carries the store's name: never a short store after a crash.
    if (const int error = copyIntoNewFile(source, temp))
        fail(error);
    if (const int error = placeWithoutReplacing(temp, target)) {
        QFile::remove(temp);
        if (error == EEXIST)
            return false;
        fail(error);
    }
    syncFolder(folder);
    return true;
}

} // namespace lune::data
