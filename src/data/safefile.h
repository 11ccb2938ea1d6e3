#pragma once

// Files the user picks (update files, backups, export targets) are checked by type
// before they are opened: reading a named pipe blocks for good, and writing to a
// device or a pipe "replaces" it with a regular file.

#include <QString>

class QIODevice;

namespace lune::data {

// What a path names, after following links.
enum class FileType { Missing, Regular, Folder, Pipe, Socket, Device, Other };
FileType fileType(const QString &path);

// "a folder", "a named pipe (FIFO)", "a socket", "a device", "not a file"; empty for a
// regular file or a missing one.
QString fileTypeProblem(FileType type);

// Why path cannot be read as a file: "“/x/y” is a folder, not a file." Empty when it is
// a regular file.
QString notAFileToRead(const QString &path);
// Why path cannot be written as a file: it exists and is not a regular file. Empty when
// it is missing or a regular file.
QString notAFileToWrite(const QString &path);

// Opens path for reading without blocking on a pipe, and checks what was opened (not
// only what the name showed a moment before). Returns the descriptor; -1 with why set
// (the system's own text, or the file's type) otherwise.
int openRegularFile(const QString &path, QString *why);

// Writes all of bytes to device, retrying short writes: a disk that fills up first
// accepts part of a write, and only the next one fails with the system's reason
// (left in device's errorString()). False on failure.
bool writeAll(QIODevice &device, const QByteArray &bytes);

// The system's description of an errno value ("No space left on device").
QString systemError(int error);

} // namespace lune::data
