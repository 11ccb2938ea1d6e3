#include "journalbackup.h"

#include "data/backup.h"
#include "data/connection.h"
#include "data/error.h"
#include "data/foreign.h"
#include "data/safefile.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

#include <array>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lune::journal {

namespace {

const QByteArray kMagic = QByteArrayLiteral("LuneDreamBackup\n");
constexpr int kHashSize = 32;
constexpr qint64 kChunk = 1 << 20;
// A header never needs more; anything larger is not ours.
constexpr quint32 kMaxStores = 16;
constexpr int kMaxNameBytes = 255;

const QString kRestoreMark = QStringLiteral(".restore-");
const QString kKeptMark = QStringLiteral(".before-restore-");

struct BackedUpStore
{
    QString name;
    data::StoreKind kind;
    QString what; // "journal" / "keyword library", for messages
};

const std::array<BackedUpStore, 2> &backedUpStores()
{
    // The order a backup lists them in.
    static const std::array<BackedUpStore, 2> stores {
        BackedUpStore {data::kJournalFile, data::StoreKind::Journal, QStringLiteral("journal")},
        BackedUpStore {data::kKeywordsFile, data::StoreKind::Keywords, QStringLiteral("keyword")}};
    return stores;
}

QString pathOf(const StorePaths &stores, const QString &name)
{
    return name == data::kJournalFile ? stores.journal : stores.keywords;
}

[[noreturn]] void refuse(BackupProblem problem, const QString &reason)
{
    throw BackupRefused(problem, reason);
}

[[noreturn]] void damaged(const QString &detail)
{
    refuse(BackupProblem::Damaged, QStringLiteral("The backup is damaged: %1.").arg(detail));
}

[[noreturn]] void failFile(const QString &what, const QString &path, const QString &why)
{
    throw std::runtime_error(QStringLiteral("%1 (%2)\n%3").arg(what, why, path).toStdString());
}

[[noreturn]] void failFile(const QString &what, const QString &path, int error)
{
    failFile(what, path, data::systemError(error));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// ---------------------------------------------------------------------------
// The container

struct Part
{
    QString name;
    quint64 size = 0;
    QByteArray sha256;
    qint64 offset = 0;
};

template<typename T> QByteArray bigEndian(T value)
{
    QByteArray bytes(int(sizeof(T)), Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray hashFile(const QString &path, quint64 *size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failFile(QStringLiteral("Cannot read the copy of the store"), path, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        failFile(QStringLiteral("Cannot read the copy of the store"), path, file.errorString());
    *size = quint64(file.size());
    return hash.result();
}

// Reads exactly n bytes at the file's position, or refuses the backup as cut short.
QByteArray readExactly(QFile &file, qint64 n)
{
    const QByteArray bytes = file.read(n);
    if (bytes.size() != n)
        damaged(QStringLiteral("it ends early"));
    return bytes;
}

template<typename T> T readNumber(QFile &file)
{
    return qFromBigEndian<T>(readExactly(file, qint64(sizeof(T))).constData());
}

std::vector<Part> readHeader(QFile &file)
{
    if (file.read(kMagic.size()) != kMagic)
        refuse(BackupProblem::NotABackup, QStringLiteral("The file is not a Lune Dream backup."));
    const quint32 version = readNumber<quint32>(file);
    if (version > kBackupVersion)
        refuse(BackupProblem::NewerFormat,
               QStringLiteral("The backup was made by a newer version of Lune Dream "
                              "(format %1); this version reads format %2.")
                   .arg(version)
                   .arg(kBackupVersion));
    if (version != kBackupVersion)
        damaged(QStringLiteral("its format number (%1) is unknown").arg(version));
    const quint32 count = readNumber<quint32>(file);
    if (count > kMaxStores)
        damaged(QStringLiteral("its list of stores is unreadable"));
    std::vector<Part> parts;
    for (quint32 i = 0; i < count; ++i) {
        Part part;
        const quint16 length = readNumber<quint16>(file);
        if (length == 0 || length > kMaxNameBytes)
            damaged(QStringLiteral("its list of stores is unreadable"));
        part.name = QString::fromUtf8(readExactly(file, length));
        part.size = readNumber<quint64>(file);
        part.sha256 = readExactly(file, kHashSize);
        parts.push_back(part);
    }
    const qint64 headerEnd = file.pos();
    const QByteArray headerHash = readExactly(file, kHashSize);
    file.seek(0);
    if (QCryptographicHash::hash(file.read(headerEnd), QCryptographicHash::Sha256) != headerHash)
        damaged(QStringLiteral("its list of stores does not match its checksum"));

    qint64 offset = headerEnd + kHashSize;
    for (Part &part : parts) {
        part.offset = offset;
        if (part.size > quint64(file.size()) || offset + qint64(part.size) > file.size())
            damaged(QStringLiteral("it ends early"));
        offset += qint64(part.size);
    }
    if (offset != file.size())
        damaged(QStringLiteral("it holds more than its stores"));
    // A sparse file claims bytes it does not hold: refused before anything is written,
    // so a check never writes more than the backup really holds.
    const off_t hole = ::lseek(file.handle(), off_t(headerEnd), SEEK_HOLE);
    if (hole >= 0 && hole < off_t(file.size()))
        damaged(QStringLiteral("it claims more than it holds"));
    for (const BackedUpStore &store : backedUpStores()) {
        int found = 0;
        for (const Part &part : parts)
            found += part.name == store.name ? 1 : 0;
        if (found != 1)
            damaged(found == 0 ? QStringLiteral("it holds no copy of %1").arg(store.name)
                               : QStringLiteral("it holds %1 twice").arg(store.name));
    }
    if (parts.size() != backedUpStores().size())
        damaged(QStringLiteral("it holds stores this program does not know"));
    return parts;
}

// Writes part's bytes to target (a new file) and checks its checksum.
void extractPart(QFile &backup, const Part &part, const QString &target)
{
    const QByteArray out = native(target);
    const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        failFile(QStringLiteral("Cannot write the restored store"), target, errno);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    int error = 0;
    if (!backup.seek(part.offset))
        error = EIO;
    for (quint64 left = part.size; left > 0 && error == 0;) {
        const QByteArray chunk = backup.read(qint64(qMin<quint64>(left, kChunk)));
        if (chunk.isEmpty()) {
            ::close(fd);
            damaged(QStringLiteral("it ends early"));
        }
        hash.addData(chunk);
        left -= quint64(chunk.size());
        for (qsizetype done = 0; done < chunk.size();) {
            const ssize_t put
                = ::write(fd, chunk.constData() + done, std::size_t(chunk.size() - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += put;
        }
    }
    // Not synced: it is only read back and removed; the store rebuilt from it is.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        failFile(QStringLiteral("Cannot write the restored store"), target, error);
    if (hash.result() != part.sha256)
        damaged(QStringLiteral("the copy of %1 does not match its checksum").arg(part.name));
}

// Rebuilds the backup's store at raw into a new store at target (or, without a
// target, only reads every row as the rebuild would): read with the engine's defences,
// rows copied into the program's own schema. raw is removed.
void rebuildCopy(const QString &raw, const QString &target, const BackedUpStore &store)
{
    using Problem = data::ForeignStoreError::Problem;
    try {
        {
            // Every row is read whole below: damaged pages of the table show there.
            const std::shared_ptr<data::Connection> foreign = data::openForeignStore(
                raw, data::kStorePassword, store.kind, data::PageCheck::None);
            if (target.isEmpty())
                data::checkForeignRows(*foreign, store.kind);
            else
                data::copyForeignStore(*foreign, store.kind, target, data::kStorePassword);
        }
        QFile::remove(raw);
    } catch (const data::ForeignStoreError &e) {
        QFile::remove(raw);
        switch (e.problem()) {
        case Problem::CannotOpen:
            refuse(BackupProblem::CannotOpen,
                   QStringLiteral("The backup's copy of %1 was made with another key or cannot "
                                  "be opened: %2.")
                       .arg(store.name, e.message()));
        case Problem::Damaged:
            damaged(QStringLiteral("the copy of %1 fails the integrity check (%2)")
                        .arg(store.name, e.message()));
        case Problem::LacksTable:
            refuse(BackupProblem::LacksTable,
                   QStringLiteral("The backup lacks the %1 table: its copy of %2 has no %3.")
                       .arg(store.what, store.name, e.missing()));
        case Problem::Schema:
        case Problem::Values: break;
        }
        refuse(BackupProblem::Unsafe,
               QStringLiteral("The backup's copy of %1 cannot be used. %2")
                   .arg(store.name, e.message()));
    } catch (...) {
        QFile::remove(raw);
        throw;
    }
}

// Opens backup, reads its header, writes each store to targetOf(its name) and checks
// it. Returns the written paths by store name; removes them on refusal.
// With check only, each store is written and read, and no rebuilt copy is made.
enum class Extract { Rebuild, CheckOnly };
std::vector<std::pair<QString, QString>>
extractBackup(const QString &backup, const std::function<QString(const QString &)> &targetOf,
              Extract extract = Extract::Rebuild)
{
    // Opened without blocking and checked for what it is: a named pipe would wait
    // for a writer for good, a device never ends.
    QString why;
    const int fd = data::openRegularFile(backup, &why);
    if (fd < 0)
        refuse(BackupProblem::NotABackup, QStringLiteral("The backup cannot be read: %1").arg(why));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        refuse(BackupProblem::NotABackup,
               QStringLiteral("The backup cannot be read: %1.").arg(file.errorString()));
    }
    const std::vector<Part> parts = readHeader(file);
    std::vector<std::pair<QString, QString>> written;
    try {
        for (const BackedUpStore &store : backedUpStores()) {
            for (const Part &part : parts) {
                if (part.name != store.name)
                    continue;
                const QString target = targetOf(store.name);
                const QString raw = target + QStringLiteral("-raw");
                written.emplace_back(store.name, target);
                extractPart(file, part, raw);
                rebuildCopy(raw, extract == Extract::Rebuild ? target : QString(), store);
            }
        }
    } catch (...) {
        for (const auto &w : written) {
            QFile::remove(w.second);
            QFile::remove(w.second + QStringLiteral("-raw"));
        }
        throw;
    }
    return written;
}

// ---------------------------------------------------------------------------
// Restoring

// Temporaries "<store>.restore-<pid>[-raw]" of restores whose process is gone.
void removeStaleRestores(const StorePaths &stores)
{
    for (const QString &store : {stores.journal, stores.keywords})
        data::removeStaleTemporaries(store, kRestoreMark, true);
}

// A store reached through a symbolic link (a journal kept in a synced folder, say) is
// restored where the link leads: the link stays, and the kept copy holds the store's
// bytes, not a second link to a file the restore is about to change.
QString realStore(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

// Moves from to to unless to exists. False when it exists; throws on other errors.
bool placeWithoutReplacing(const QString &from, const QString &to)
{
    const int error = data::placeWithoutReplacing(from, to);
    if (error != 0 && error != EEXIST)
        failFile(QStringLiteral("Cannot keep the previous store"), to, error);
    return error == 0;
}

// Copies from into a new file at to (synced); false when to exists.
bool copyWithoutReplacing(const QString &from, const QString &to)
{
    const QString temp = data::temporaryFor(to, QStringLiteral(".tmp-"));
    QFile::remove(temp);
    if (const int error = data::copyIntoNewFile(from, temp))
        failFile(QStringLiteral("Cannot keep the previous store"), temp, error);
    const bool placed = placeWithoutReplacing(temp, to);
    if (!placed)
        QFile::remove(temp);
    return placed;
}

// Keeps the store at path as "<path>.before-restore-<day>[-n]" and returns that name.
// A hard link: the very bytes, at no cost, and the store's name is untouched until
// the copy from the backup is renamed over it.
QString keepPrevious(const QString &path, const QDate &today)
{
    const QString base = path + kKeptMark + today.toString(Qt::ISODate);
    for (int n = 1;; ++n) {
        const QString kept = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        if (::link(native(path).constData(), native(kept).constData()) == 0)
            return kept;
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != EMLINK)
            failFile(QStringLiteral("Cannot keep the previous store"), kept, errno);
        // File systems without hard links.
        if (copyWithoutReplacing(path, kept))
            return kept;
    }
}

// Settles the current store: opening it rolls back what a killed writer left half
// done, so its kept copy is whole. A store that cannot be opened is kept as it is.
void settleStore(const QString &path)
{
    try {
        data::Connection settle(path, data::kStorePassword);
    } catch (...) { }
}

// A rollback journal still beside the store belongs to the store being replaced:
// it goes with the kept copy, never under the new store.
void moveRollbackJournal(const QString &path, const QString &kept)
{
    const QString journal = path + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal))
        return;
    if (kept.isEmpty() || !placeWithoutReplacing(journal, kept + QStringLiteral("-journal")))
        failFile(QStringLiteral("Cannot move the rollback journal of the previous store aside"),
                 journal, EEXIST);
}

void replaceWith(const QString &copy, const QString &path)
{
    if (const int error = data::replaceWith(copy, path))
        failFile(QStringLiteral("Cannot put the restored store in place"), path, error);
}

} // namespace

BackupRefused::BackupRefused(BackupProblem problem, const QString &reason)
    : std::runtime_error(reason.toStdString()), m_problem(problem), m_reason(reason)
{ }

QString backupFileName(const QDate &day)
{
    return QStringLiteral("Lune Dream Backup %1.%2").arg(day.toString(Qt::ISODate), kBackupSuffix);
}

StorePaths programStores()
{
    return {data::StorePath(data::kJournalFile), data::StorePath(data::kKeywordsFile)};
}

void writeBackup(const StorePaths &stores, const QString &target,
                 const std::function<void()> &afterStep)
{
    // A pipe, socket or device chosen as the target would be renamed over.
    const QString notAFile = data::notAFileToWrite(target);
    if (!notAFile.isEmpty())
        throw std::runtime_error(notAFile.toStdString());
    // Chosen by mistake in the save dialog, the stores themselves would be replaced.
    const QFileInfo targetInfo(target);
    for (const QString &store : {stores.journal, stores.keywords}) {
        const QFileInfo storeInfo(store);
        if (targetInfo.absoluteFilePath() == storeInfo.absoluteFilePath()
            || (targetInfo.exists()
                && targetInfo.canonicalFilePath() == storeInfo.canonicalFilePath()))
            throw std::runtime_error(
                QStringLiteral("A backup cannot be written over the store it backs up.\n%1")
                    .arg(target)
                    .toStdString());
    }
    // The copies are made beside the backup, on the disk the user chose: the system's
    // temporary folder may be small, full or unusable.
    QTemporaryDir work(targetInfo.absolutePath() + QStringLiteral("/.lune-backup-XXXXXX"));
    if (!work.isValid())
        throw std::runtime_error(QStringLiteral("Cannot write the backup: %1\n%2")
                                     .arg(work.errorString(), target)
                                     .toStdString());

    std::vector<Part> parts;
    std::vector<QString> copies;
    data::BackupOptions options;
    if (afterStep)
        options.afterStep = [&afterStep](int, int) { afterStep(); };
    for (const BackedUpStore &store : backedUpStores()) {
        const QString copy = work.filePath(store.name);
        try {
            data::backupStore(pathOf(stores, store.name), copy, data::kStorePassword, options);
        } catch (const data::DbError &e) {
            // The copies are written beside the backup: a full disk is the backup's.
            if ((e.code() & 0xff) == SQLITE_FULL)
                throw std::runtime_error(QStringLiteral("Cannot write the backup: %1\n%2")
                                             .arg(data::systemError(ENOSPC), target)
                                             .toStdString());
            throw;
        }
        const data::StoreVerdict verdict
            = data::verifyStore(copy, store.kind, data::kStorePassword);
        if (!verdict.ok())
            throw data::DbError(
                QStringLiteral("The copy of %1 is not sound: %2").arg(store.name, verdict.detail),
                pathOf(stores, store.name));
        Part part;
        part.name = store.name;
        part.sha256 = hashFile(copy, &part.size);
        parts.push_back(part);
        copies.push_back(copy);
    }

    QByteArray header = kMagic;
    header += bigEndian<quint32>(kBackupVersion);
    header += bigEndian<quint32>(quint32(parts.size()));
    for (const Part &part : parts) {
        const QByteArray name = part.name.toUtf8();
        header += bigEndian<quint16>(quint16(name.size()));
        header += name;
        header += bigEndian<quint64>(part.size);
        header += part.sha256;
    }
    header += QCryptographicHash::hash(header, QCryptographicHash::Sha256);

    QSaveFile out(target);
    const auto fail = [&](const QString &why) {
        out.cancelWriting();
        throw std::runtime_error(
            QStringLiteral("Cannot write the backup: %1\n%2").arg(why, target).toStdString());
    };
    // Unbuffered, each write whole: a full disk is reported with the system's reason.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(out.errorString());
    if (!data::writeAll(out, header))
        fail(out.errorString());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        QFile in(copies[i]);
        if (!in.open(QIODevice::ReadOnly))
            fail(in.errorString());
        quint64 written = 0;
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(kChunk);
            if (chunk.isEmpty())
                fail(in.errorString());
            if (!data::writeAll(out, chunk))
                fail(out.errorString());
            written += quint64(chunk.size());
        }
        if (written != parts[i].size)
            fail(QStringLiteral("the copy of %1 changed while it was written").arg(parts[i].name));
    }
    // Synced, then renamed over target.
    if (!out.commit())
        fail(out.errorString());
}

void checkBackup(const QString &backup)
{
    QTemporaryDir work;
    if (!work.isValid())
        failFile(QStringLiteral("Cannot make a temporary folder to check the backup"), work.path(),
                 work.errorString());
    extractBackup(
        backup, [&work](const QString &name) { return work.filePath(name); }, Extract::CheckOnly);
}

namespace {

QStringList foldersOf(const StorePaths &stores)
{
    return {QFileInfo(stores.journal).absolutePath(), QFileInfo(stores.keywords).absolutePath()};
}

void syncFolders(const StorePaths &stores)
{
    for (const QString &folder : foldersOf(stores))
        data::syncFolder(folder);
}

} // namespace

PreparedRestore::PreparedRestore(const QString &backup, const StorePaths &linked)
    : m_stores {realStore(linked.journal), realStore(linked.keywords)}
{
    removeStaleRestores(m_stores);
    // The backup's stores beside the current ones, under temporary names.
    const QString suffix = kRestoreMark + QString::number(QCoreApplication::applicationPid());
    m_copies = extractBackup(
        backup, [this, &suffix](const QString &name) { return pathOf(m_stores, name) + suffix; });
    syncFolders(m_stores);
}

PreparedRestore::~PreparedRestore()
{
    if (!m_done)
        for (const auto &c : m_copies)
            QFile::remove(c.second);
}

RestoreResult PreparedRestore::complete(const QDate &today,
                                        const std::function<void(RestoreStep)> &onStep)
{
    const auto step = [&onStep](RestoreStep s) {
        if (onStep)
            onStep(s);
    };
    RestoreResult result;
    // 1. The current stores kept, each whole.
    for (const BackedUpStore &store : backedUpStores()) {
        const QString path = pathOf(m_stores, store.name);
        if (!QFileInfo::exists(path))
            continue;
        settleStore(path);
        const QString kept = keepPrevious(path, today);
        (store.name == data::kJournalFile ? result.journalKept : result.keywordsKept) = kept;
        moveRollbackJournal(path, kept);
    }
    syncFolders(m_stores);
    step(RestoreStep::PreviousKept);

    // 2. The keyword library first: the journal, the part a user sees, comes last,
    //    so a restore whose journal shows is complete.
    for (const QString &name : {data::kKeywordsFile, data::kJournalFile}) {
        for (const auto &[copyName, copy] : m_copies) {
            if (copyName != name)
                continue;
            replaceWith(copy, pathOf(m_stores, name));
            step(name == data::kJournalFile ? RestoreStep::JournalPlaced
                                            : RestoreStep::KeywordsPlaced);
        }
    }
    m_done = true;
    return result;
}

RestoreResult restoreBackup(const QString &backup, const StorePaths &linked, const QDate &today,
                            const std::function<void(RestoreStep)> &onStep)
{
    PreparedRestore prepared(backup, linked);
    if (onStep)
        onStep(RestoreStep::CopiesWritten);
    return prepared.complete(today, onStep);
}

} // namespace lune::journal
