#pragma once
// Writing files so that a failed write is never taken for a success: every byte is checked, a file is
// replaced only once its new content is whole on the disk, and a failure tells why (a full disk above all).
#include "platform/Convert.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

class QFileDevice;

namespace FileWrite {

// The outcome of a write: success, or the system's reason for the failure.
class [[nodiscard]] Result
{
public:
    Result() = default;
    // From an errno value; 0 is success.
    static Result fromErrno(int systemError);

    bool ok() const { return m_errno == 0; }
    explicit operator bool() const { return ok(); }
    int systemError() const { return m_errno; }
    // No room left: the disk or the user's quota is full, or the file may not grow any further.
    bool diskFull() const;
    // The run-time error the failure stands for: 61 disk full, 70 permission denied, 76 path not found,
    // 57 device I/O error, 75 any other; 0 on success.
    int number() const;
    // Its standard text ("Disco pieno" ...), or what stands in the way where the system's reason would
    // mislead: a folder under the file's name, a folder whose files cannot be locked.
    QString description() const;
    RuntimeError error() const { return RuntimeError(number(), description()); }

    // A replace refused because the new file could not keep the old one's owner or group, through which
    // others write it: permission denied, saying so.
    static Result ownerNotKept();

private:
    int m_errno = 0;
    bool m_ownerNotKept = false;
};

// Work in progress in a folder that other programs, of this installation or another, may be using at the
// same moment: a new empty file under a hidden name of this program's own (".karvelos-XXXXXX.part"), open
// for writing and locked for as long as the object lives. Work that goes into other files is named after
// it (companion(".db")), and the lock covers those too; all of them are removed when the object goes.
class WorkFile
{
public:
    // Where the folder takes no locks at all: no work file, or one unlocked, which no clean-up there can
    // take for a leftover either, since none can lock it.
    enum class Locking { Required, WherePossible };
    explicit WorkFile(const QString &folder, Locking locking = Locking::Required);
    ~WorkFile();
    WorkFile(const WorkFile &) = delete;
    WorkFile &operator=(const WorkFile &) = delete;
    // False when no work file could be made in the folder, with the reason in result().
    bool isValid() const { return m_fd >= 0; }
    Result result() const { return m_result; }
    QString path() const { return m_path; }
    // path() followed by suffix, which begins with '.' or '-'. The names given out are removed by name as
    // well, with the database engine's side files of each: a folder that may be written but not read
    // cannot be listed to find them.
    QString companion(const QString &suffix) const;
    int handle() const { return m_fd; }
    // For a work file renamed into place: the lock goes with the descriptor, and no name is removed.
    void release();

private:
    QString m_path;
    int m_fd = -1;
    Result m_result;
    mutable QStringList m_companions;
};

// Removes from folder the work files that a run cut short (a kill, a power cut) left there, with the
// files named after them, and files named after a work file that is gone. Each goes only while the
// clean-up holds the work file's lock (for a work file that is gone, on an empty one it makes under the
// name), so that no run takes the name meanwhile. A work file still locked belongs to a run going on now,
// perhaps of another installation, and it stays with its files; so do one that cannot be opened to test
// its lock, those of a folder without locks, and a link under a work file's name.
void removeLeftovers(const QString &folder);

// Every write below replaces or extends the name it is given: a link found under that name is removed
// and the file takes its place, so that nothing is ever written through a link to somewhere else.

// Replaces path with data: written whole into a work file beside it, synced to the disk, renamed over it,
// and the folder synced, so that the new name is on the disk too (a folder that may not be read cannot be
// synced, and is taken as it is). A failure before the rename leaves path as it was, and the work file is
// gone; a failed sync of the folder after it is reported although path already holds the new data.
// Leftovers of replaces cut short in that folder go first. An existing file that may not be written is
// left alone (permission denied), and so is a folder under the name. The new file keeps the old one's
// owner and group, and its mode, given again after the last write, which clears the set-id bits for any
// user but root. Where the process may not give the owner or the group, the new file is its own, without
// the set-user-id bit where the owner is not kept nor the set-group-id bit where the group is not; but
// where whoever wrote the old file could no longer write the new one (an owner who wrote it, root apart,
// outside the group kept; a group that wrote it, not kept), the replace is refused (permission denied,
// saying why) and path stays as it was.
Result replace(const QString &path, QByteArrayView data);
// Appends data to path, creating it when missing. On failure the file is cut back to its old size. The
// set-id bits that the write clears are put back where the process owns the file.
Result append(const QString &path, QByteArrayView data);
// Writes data as a new file at path, without syncing: for the program's own scratch files. Whatever
// stood under that name is removed first. On failure the file is removed.
Result scratch(const QString &path, QByteArrayView data);

// For a file written in pieces, as replace writes it: open, write each piece whole, then commit (sync and
// rename). Dropped without a commit, it leaves the old file as it was.
class Replacement
{
public:
    explicit Replacement(const QString &path);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    Result open();
    Result write(QByteArrayView data);
    // Puts the new content on the disk, whole and with its mode, without taking the name yet: after it,
    // commit only renames, which needs no room. For files that are replaced together. No write after it.
    Result prepare();
    Result commit();
    // Drops what was written; the old file stays.
    void cancel();

private:
    QString m_path;
    std::unique_ptr<WorkFile> m_work;
    unsigned m_mode = 0; // given to the new file after its last write
    bool m_prepared = false;
};

// Writes data whole to an open device's descriptor; the device must not be written through Qt as well.
Result writeAll(QFileDevice &file, QByteArrayView data);

// Puts a file written by other means (a library, a plain QFile) on the disk, before it is renamed
// over the file it replaces. Given a folder, the path form puts the names made in it on the disk, as
// replace does after its rename.
Result sync(QFileDevice &file);
Result sync(const QString &path);

// Renames from over to in one step: to, when it exists, stands whole until from takes its place, which
// keeps its mode, owner and group as replace does (or is refused as replace is): from must be written
// whole before. The folder is synced after the rename, as replace syncs it.
Result renameOver(const QString &from, const QString &to);

}
