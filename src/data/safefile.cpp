/*
 * Wraps POSIX file calls for reading and writing: classifying a path by its stat type, opening
 * only regular files, naming and cleaning up temporaries, and moving or copying a file into place.
 * Most functions report failure as an errno value, with 0 for success, rather than throwing.
 * User-facing messages quote the path in curly quotes and name what it is instead of a file.
 * temporaryFor and removeStaleTemporaries share one naming scheme: target, then mark, then the
 * process id, optionally followed by "-" and lowercase letters.
 */
#include "safefile.h"

#include <QFile>
#include <QIODevice>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace lune::data {

namespace {

FileType typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileType::Regular;
    if (S_ISDIR(mode))
        return FileType::Folder;
    if (S_ISFIFO(mode))
        return FileType::Pipe;
    if (S_ISSOCK(mode))
        return FileType::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileType::Device;
    return FileType::Other;
}

QString quoted(const QString &path)
{
    return QStringLiteral("\u201c%1\u201d").arg(path);
}

} // namespace

bool writeAll(QIODevice &device, const QByteArray &bytes)
{
    // QIODevice::write may take fewer bytes than offered, so this loops until all are written. A
    // return of 0 or -1 gives false, and any bytes already written stay written.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 put = device.write(bytes.constData() + done, bytes.size() - done);
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileType fileType(const QString &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a file counts as Regular. Any stat failure, such
    // as no permission, is reported as Missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileType::Missing;
    return typeOf(st.st_mode);
}

QString fileTypeProblem(FileType type)
{
    switch (type) {
    case FileType::Missing:
    // Neither case is a problem of type. A missing path is left for the caller to judge: reading
    // reports it, and writing accepts it because the file will be created.
    case FileType::Regular: return {};
    case FileType::Folder: return QStringLiteral("a folder");
    case FileType::Pipe: return QStringLiteral("a named pipe (FIFO)");
    case FileType::Socket: return QStringLiteral("a socket");
    case FileType::Device: return QStringLiteral("a device");
    case FileType::Other: break;
    }
    return QStringLiteral("not a file");
}

QString notAFileToRead(const QString &path)
{
    const FileType type = fileType(path);
    if (type == FileType::Missing)
        return QStringLiteral("%1 does not exist.").arg(quoted(path));
    const QString problem = fileTypeProblem(type);
    return problem.isEmpty() ? QString()
                             : QStringLiteral("%1 is %2, not a file.").arg(quoted(path), problem);
}

QString notAFileToWrite(const QString &path)
{
    const QString problem = fileTypeProblem(fileType(path));
    return problem.isEmpty() ? QString()
                             : QStringLiteral("%1 is %2, not a file: nothing was written to it.")
                                   .arg(quoted(path), problem);
}

int openRegularFile(const QString &path, QString *why)
{
    // O_NONBLOCK makes opening a FIFO with no writer return at once instead of waiting. O_NOCTTY
    // keeps a terminal from becoming the controlling terminal.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (why)
            *why = QStringLiteral("%1 cannot be read: %2.").arg(quoted(path), systemError(error));
        return -1;
    }
    struct stat st;
    // The type is checked on the open descriptor, so it is the very file that was opened, even if
    // the path changes meanwhile.
    const FileType type = ::fstat(fd, &st) == 0 ? typeOf(st.st_mode) : FileType::Other;
    if (type != FileType::Regular) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("%1 is %2, not a file.").arg(quoted(path), fileTypeProblem(type));
        return -1;
    }
    // A regular file never blocks; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

QString temporaryFor(const QString &target, const QString &mark)
{
    // For example, target "a.db", mark ".tmp" and pid 4242 give "a.db.tmp4242".
    return target + mark + QString::number(QCoreApplication::applicationPid());
}

bool processAlive(qint64 pid)
{
    // EPERM: alive, owned by someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int removeStaleTemporaries(const QString &target, const QString &mark, bool ownToo)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + mark;
    const qint64 self = QCoreApplication::applicationPid();
    int removed = 0;
    const QStringList names
        = folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Only names made here: digits, then perhaps "-" and lowercase letters.
        const QString rest = name.mid(prefix.size());
        qsizetype digits = 0;
        while (digits < rest.size() && rest.at(digits).isDigit() && rest.at(digits).unicode() < 128)
            ++digits;
        const QString suffix = rest.mid(digits);
        const bool suffixOk = suffix.isEmpty()
            || (suffix.size() > 1 && suffix.at(0) == QLatin1Char('-')
                && std::all_of(suffix.cbegin() + 1, suffix.cend(),
                               [](QChar c) { return c >= u'a' && c <= u'z'; }));
        if (digits == 0 || digits > 10 || !suffixOk)
            continue;
        const qint64 pid = rest.left(digits).toLongLong();
        // The bounds keep the cast to pid_t in processAlive from wrapping. A pid of 0 or below
        // would also make kill address a process group.
        if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            continue;
        // The caller's own temporaries go only when ownToo is set; any other pid's go only once
        // that process is gone.
        if (pid == self ? !ownToo : processAlive(pid))
            continue;
        if (QFile::remove(folder.filePath(name)))
            ++removed;
    }
    return removed;
}

int syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // An error from close is kept only if fsync succeeded, so the first error is the one returned.
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

void syncFolder(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int placeWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    // RENAME_NOREPLACE fails with EEXIST when the target exists. EINVAL or ENOSYS mean the flag is
    // unsupported, and only those fall through to the other ways.
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: link() never replaces either.
    if (::link(a.constData(), b.constData()) == 0) {
        ::unlink(a.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // Nor hard links: look first (a narrow race, on such file systems only).
    struct stat st;
    if (::lstat(b.constData(), &st) == 0)
        return EEXIST;
    // If something appears at the target between lstat and here, rename replaces it.
    return std::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

int replaceWith(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    // The folder is synced so the rename itself reaches disk. A failure there is ignored, and 0 is
    // still returned.
    syncFolder(QFileInfo(to).absolutePath());
    return 0;
}

int copyIntoNewFile(const QString &from, const QString &to)
{
    const QByteArray target = QFile::encodeName(to);
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // O_EXCL fails with EEXIST if the target exists, so only a file this call created can be
    // unlinked below. Mode 0600 is still reduced by the umask.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    constexpr std::size_t kBlock = 1 << 16;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.get(), kBlock);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, buffer.get() + done, std::size_t(got - done));
            if (put < 0) {
                if (errno != EINTR)
                    error = errno;
                continue;
            }
            done += put;
        }
        if (error != 0)
            break;
    }
    // On disk before it carries a name that matters.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    // On failure, the partial copy is removed so that no truncated file is left under the target
    // name.
    if (error != 0)
        ::unlink(target.constData());
    return error;
}

} // namespace lune::data
