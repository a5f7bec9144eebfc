#pragma once
// Writing files so that a failed write is never taken for a success: every byte is checked, a file is
// replaced only once its new content is whole on the disk, and a failure tells why (a full disk above all).
#include "platform/Convert.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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
    // Its standard text ("Disco pieno" ...).
    QString description() const;
    RuntimeError error() const { return RuntimeError(number(), description()); }

private:
    int m_errno = 0;
};

// Every write below replaces or extends the name it is given: a link found under that name is removed
// and the file takes its place, so that nothing is ever written through a link to somewhere else.

// Replaces path with data: written whole under a temporary name beside it, synced to the disk, then
// renamed over it. On failure path stays as it was and the temporary file is gone. An existing file that
// may not be written is left alone (permission denied); the new file keeps the old one's permissions.
Result replace(const QString &path, QByteArrayView data);
// Appends data to path, creating it when missing. On failure the file is cut back to its old size.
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
    // Puts the new content on the disk, whole, without taking the name yet: after it, commit only renames,
    // which needs no room. For files that are replaced together.
    Result prepare();
    Result commit();
    // Drops what was written; the old file stays.
    void cancel();

private:
    QString m_path;
    QByteArray m_temporary;
    int m_fd = -1;
};

// Writes data whole to an open device's descriptor; the device must not be written through Qt as well.
Result writeAll(QFileDevice &file, QByteArrayView data);

// Puts a file written by other means (a library, a plain QFile) on the disk, before it is renamed
// over the file it replaces. Given a folder, the path form puts the names made in it on the disk.
Result sync(QFileDevice &file);
Result sync(const QString &path);

// Renames from over to in one step: to, when it exists, stands whole until from takes its place.
Result renameOver(const QString &from, const QString &to);

}
