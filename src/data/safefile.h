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

// Writing a file safely: write a temporary beside the target, sync it, put it in place
// (without replacing, where a user's file may already be there), sync the folder.
// Temporaries are named "<target><mark><pid>", so that those of a process that died
// can be found and removed. The functions return 0 or the errno value, so that each
// caller words its own message; none throws.

// "<target><mark><our pid>".
QString temporaryFor(const QString &target, const QString &mark);
// Whether a process with this id runs (one owned by another user counts).
bool processAlive(qint64 pid);
// Removes "<target><mark><pid>" beside target, and the same with a suffix of a dash and
// lowercase letters ("-journal"), where the process pid has ended (ours too, with
// ownToo: what our own earlier run with this pid left). Returns how many went.
int removeStaleTemporaries(const QString &target, const QString &mark, bool ownToo);

// fsync of a file, and of a folder (so that a rename in it lasts).
int syncFile(const QString &path);
void syncFolder(const QString &folder);

// Moves from to to unless something is at to already: EEXIST then, from left as it is.
// Never replaces, even on file systems without hard links or renameat2.
int placeWithoutReplacing(const QString &from, const QString &to);
// Renames from over to, then syncs the folder.
int replaceWith(const QString &from, const QString &to);
// Copies from into a new file to (created with O_EXCL, readable by the user only),
// synced. On failure to is removed.
int copyIntoNewFile(const QString &from, const QString &to);

} // namespace lune::data
