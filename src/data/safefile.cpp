#include "safefile.h"

#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileType::Missing;
    return typeOf(st.st_mode);
}

QString fileTypeProblem(FileType type)
{
    switch (type) {
    case FileType::Missing:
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
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (why)
            *why = QStringLiteral("%1 cannot be read: %2.").arg(quoted(path), systemError(error));
        return -1;
    }
    struct stat st;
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

} // namespace lune::data
