#include "store.h"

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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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

bool processAlive(qint64 pid)
{
    // EPERM: alive, owned by someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Removes the temporaries of copies to target whose process has died.
void removeStaleTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + kTemporaryMark;
    const qint64 self = QCoreApplication::applicationPid();
    const QDir folder = info.absoluteDir();
    const QStringList names
        = folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
        if (ok && pid > 0 && (pid == self || !processAlive(pid)))
            QFile::remove(folder.filePath(name));
    }
}

// A file descriptor closed when it goes out of scope.
class Fd
{
public:
    explicit Fd(int fd) : fd_(fd) { }
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the error a delayed write may only show here.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Copies in to out; returns 0 or the error.
int copyBytes(int in, int out)
{
    static constexpr std::size_t kBlock = 1 << 16;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    for (;;) {
        const ssize_t got = ::read(in, buffer.get(), kBlock);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(out, buffer.get() + done, std::size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
    }
}

// Moves temp to target unless target exists; returns false when it does.
// Returns the error through error otherwise.
bool placeWithoutReplacing(const QByteArray &temp, const QByteArray &target, int &error)
{
    // link() never replaces: a store that appeared meanwhile is kept.
    if (::link(temp.constData(), target.constData()) == 0) {
        ::unlink(temp.constData());
        return true;
    }
    error = errno;
    if (error == EEXIST)
        return false;
    // File systems without hard links.
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        error = EEXIST;
        return false;
    }
    if (std::rename(temp.constData(), target.constData()) == 0) {
        error = 0;
        return true;
    }
    error = errno;
    return false;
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
    removeStaleTemporaries(target);

    const QString name = QFileInfo(target).fileName();
    Fd in(::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throw DbError(QStringLiteral("Cannot read the starting copy of %1 (%2)")
                          .arg(name, systemError(errno)),
                      source);

    const QByteArray temp
        = nativePath(target + kTemporaryMark + QString::number(QCoreApplication::applicationPid()));
    ::unlink(temp.constData()); // left by an earlier process with our pid
    const auto fail = [&](int error) {
        ::unlink(temp.constData());
        failFolder(QStringLiteral("Cannot copy %1 into").arg(name), folder, error);
    };
    {
        Fd out(::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0)
            fail(errno);
        if (const int error = copyBytes(in.get(), out.get()))
            fail(error);
        // On disk before it carries the store's name: never a short store after a crash.
        if (::fsync(out.get()) != 0)
            fail(errno);
        if (const int error = out.close())
            fail(error);
    }
    int error = 0;
    const bool placed = placeWithoutReplacing(temp, nativeTarget, error);
    if (!placed) {
        ::unlink(temp.constData());
        if (error == EEXIST)
            return false;
        fail(error);
    }
    Fd dir(::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

} // namespace lune::data
