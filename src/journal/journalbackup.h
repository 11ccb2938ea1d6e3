#pragma once
// Backing up the journal and the keyword library into one file, and restoring them
// from it. No widgets here: the journal window asks the questions.
//
// A backup file (".ldbackup"), version 1. All numbers are big-endian.
//   16 bytes   magic "LuneDreamBackup\n"
//   u32        format version (1)
//   u32        number of stores (2)
//   per store: u16 length of its file name, the name in UTF-8 ("Dreams.dll",
//              "keywords.dll"), u64 size in bytes, 32 bytes SHA-256 of its bytes
//   32 bytes   SHA-256 of everything above
//   then each store's bytes, in the order listed, and nothing after them.
// Each store is a keyed copy made with the engine's online backup, so it is one
// committed state of the store, opened with the store key like the store itself.

#include <QDate>
#include <QString>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace lune::journal {

inline const QString kBackupSuffix = QStringLiteral("ldbackup");
inline const QString kBackupFilter = QStringLiteral("Lune Dream Backups (*.ldbackup)");
constexpr quint32 kBackupVersion = 1;

// "Lune Dream Backup 2026-12-12.ldbackup".
QString backupFileName(const QDate &day);

// Where the stores are: Dreams.dll and keywords.dll (in one folder).
struct StorePaths
{
    QString journal;
    QString keywords;
};
// The program's stores (data::StorePath). Throws DbError.
StorePaths programStores();

// Why a backup cannot be used. Every refusal leaves the stores as they were.
enum class BackupProblem {
    NotABackup, // not a file this program wrote
    NewerFormat, // written by a later version of the program
    Damaged, // cut short, checksums differ, or the engine finds faults
    CannotOpen, // a copy does not open with the store key
    LacksTable, // a copy lacks its table or one of its columns
    Unsafe, // a copy holds what the program never makes (triggers, views, virtual
            // tables) or values its stores cannot hold
};

class BackupRefused : public std::runtime_error
{
public:
    BackupRefused(BackupProblem problem, const QString &reason);
    BackupProblem problem() const { return m_problem; }
    // One sentence for the user, e.g. "The backup is damaged: it ends early."
    QString reason() const { return m_reason; }

private:
    BackupProblem m_problem;
    QString m_reason;
};

// Writes a backup of both stores to target, from copies made in a temporary folder
// beside it, through a temporary file renamed into place once complete and on disk: a failed backup
// leaves nothing under target's name (and an existing file there as it was). Each copy is checked
// before it goes in. afterStep, when set, runs between the online backup's steps (tests write to
// the store there). Throws DbError, or std::runtime_error naming target.
void writeBackup(const StorePaths &stores, const QString &target,
                 const std::function<void()> &afterStep = {});

// Reads the whole backup and checks it: the container, each copy's checksum, then
// each copy opened read-only with the store key and the engine's defences, its schema,
// and every row read as a restore would copy it into a store of the program's own
// schema. Throws BackupRefused; changes nothing.
void checkBackup(const QString &backup);

// Moments of a restore, for tests that stop it there.
enum class RestoreStep {
    CopiesWritten, // the backup's stores are on disk under temporary names
    PreviousKept, // the current stores have their dated copies
    KeywordsPlaced,
    JournalPlaced,
};

struct RestoreResult
{
    // The dated copies of the previous stores (empty where there was none).
    QString journalKept;
    QString keywordsKept;
};

// Replaces both stores with the backup's copies. The backup is checked first
// (BackupRefused: nothing changed). A store that is a symbolic link is replaced where
// the link leads, and the link stays. Then, in each store's folder:
// 1. both copies are rebuilt under temporary names: each of the backup's stores is
//    read, never put in place; its rows are copied by named columns into a new store
//    made from the program's own schema, so nothing of a foreign schema survives;
// 2. each current store is kept beside it as "<name>.before-restore-<today>" (with
//    "-2", "-3"... when taken; never overwritten), as a hard link where the file
//    system allows, else a synced copy;
// 3. keywords.dll, then Dreams.dll, is replaced by renaming its copy over it.
// Killed at any moment, each store is either the old or the new one, whole. The two
// renames are not one step: killed between them, the keyword library is the
// backup's and the journal the previous one; both previous stores are kept by then
// and restoring again completes it. Temporaries of a killed restore go at the next.
// The caller closes every connection to the stores first. Throws BackupRefused, or
// DbError / std::runtime_error for a failure on the way (the stores are then each
// still whole, and the previous ones kept).
RestoreResult restoreBackup(const QString &backup, const StorePaths &stores, const QDate &today,
                            const std::function<void(RestoreStep)> &onStep = {});

// restoreBackup in two parts, so that a backup is read and checked once while the
// user is asked: made, it has written and checked the copies (step 1; BackupRefused
// changes nothing); complete() does steps 2 and 3. Copies not used are removed when
// it goes.
class PreparedRestore
{
public:
    PreparedRestore(const QString &backup, const StorePaths &stores);
    ~PreparedRestore();
    PreparedRestore(const PreparedRestore &) = delete;
    PreparedRestore &operator=(const PreparedRestore &) = delete;

    // The caller closes every connection to the stores first.
    RestoreResult complete(const QDate &today, const std::function<void(RestoreStep)> &onStep = {});

private:
    StorePaths m_stores; // where links lead
    std::vector<std::pair<QString, QString>> m_copies; // store name, copy
    bool m_done = false;
};

} // namespace lune::journal
