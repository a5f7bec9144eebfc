#include "platform/FileWrite.h"

#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FileWrite {

namespace {

// Writes every byte or gives the errno of the failure. A short write (the disk filling up, the file
// reaching its size limit) is followed by another, which then tells the reason.
int writeFd(int fd, QByteArrayView data)
{
    const char *p = data.data();
    qsizetype rest = data.size();
    while (rest > 0) {
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(rest, qsizetype(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        p += n;
        rest -= n;
    }
    return 0;
}

int syncFd(int fd)
{
    if (::fsync(fd) == 0)
        return 0;
    // A file system that cannot sync keeps the data all the same.
    return errno == EINVAL ? 0 : errno;
}

// errno as it stands after a failed call, never 0.
int failedErrno(int fallback)
{
    return errno != 0 ? errno : fallback;
}

// Puts the names made in a folder (a rename, a new file) on the disk. A folder that may be written but
// not read cannot be opened to be synced: like a file system that cannot sync, it keeps them all the same.
int syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? 0 : failedErrno(EIO);
    const int e = syncFd(fd);
    ::close(fd);
    return e;
}

QByteArray folderOf(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
}

// A work file, and the files named after it: the work (the database copy and its journal, the archive
// and the file libzip writes it to before its rename), and what older versions made beside it.
const QStringList leftoverPatterns = {QStringLiteral(".karvelos-??????.part"), QStringLiteral(".karvelos-??????.part.*"),
                                      QStringLiteral(".karvelos-??????.part-*")};
constexpr int WorkFileNameLength = 21; // ".karvelos-XXXXXX.part"

// True while path still names the file open as fd: the name may have been removed, or removed and
// made again, since fd was opened.
bool namesOpenFile(const QByteArray &path, int fd)
{
    struct stat byName, byFd;
    return ::lstat(path.constData(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev
           && byName.st_ino == byFd.st_ino;
}

void removeCompanions(const QString &folder, const QString &workFileName)
{
    QDir dir(folder);
    const QStringList names = dir.entryList({workFileName + QLatin1String(".*"), workFileName + QLatin1String("-*")},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    for (const QString &name : names)
        QFile::remove(dir.filePath(name));
}

// The name of a work file that the clean-up found, locked, so that no run can take it while its files go:
// the work file itself, or, where it is gone and only files named after it are left, an empty one made
// under its name. -1 when a run holds it, when it cannot be tested (another user's work file that may not
// be opened here, a folder without locks) and when a link stands under the name: all of these stay.
int holdLeftover(const QByteArray &path)
{
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Open for writing, as NFS needs to test an exclusive lock; another user's work file, which only
        // reads are allowed on, is tested through a read-only descriptor.
        int fd = ::open(path.constData(), O_RDWR | flags);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.constData(), O_RDONLY | flags);
        bool made = false;
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | flags, 0644);
            // A run took the name meanwhile: its file is tested as any other.
            if (fd < 0 && errno == EEXIST)
                continue;
            made = fd >= 0;
        }
        if (fd < 0)
            return -1;
        // Locked by a run going on now, or removed and made again since it was opened.
        if (FileLock::take(fd, LOCK_EX | LOCK_NB) != 0 || !namesOpenFile(path, fd)) {
            if (made && namesOpenFile(path, fd))
                ::unlink(path.constData());
            ::close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

// Whether user may write a file of group gid whose group may write it.
bool writesThroughGroup(uid_t user, gid_t gid)
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    if (found->pw_gid == gid)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

// Gives the new file open as fd the owner and group of the file it replaces, as writing in place would
// keep them. A process that may not give the owner keeps the group when it is one of its own. Where
// whoever wrote the old file could not write the new one, the replace is refused: the file stays theirs.
// The old owner still writes the new file through the group kept when that owner is one of its members,
// and root writes any file: a program folder that root installed for a group is saved by its members.
Result keepOwner(int fd, const struct stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return {};
    [[maybe_unused]] const int group = ::fchown(fd, uid_t(-1), old.st_gid);
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return Result::fromErrno(failedErrno(EIO));
    const mode_t mode = old.st_mode;
    if (mode & S_IWOTH)
        return {};
    if (now.st_gid != old.st_gid && (mode & S_IWGRP))
        return Result::ownerNotKept();
    const bool ownerStillWrites =
        old.st_uid == 0 || ((mode & S_IWGRP) && writesThroughGroup(old.st_uid, now.st_gid));
    if (now.st_uid != old.st_uid && (mode & S_IWUSR) && !ownerStillWrites)
        return Result::ownerNotKept();
    return {};
}

// The old file's mode for the new one open as fd, once keepOwner has given it what it could: a set-user-id
// bit goes where the owner was not kept, a set-group-id bit where the group was not, so that the new file
// never runs as someone the old one did not.
Result keptMode(int fd, const struct stat &old, mode_t *mode)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return Result::fromErrno(failedErrno(EIO));
    *mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid)
        *mode &= ~mode_t(S_ISUID);
    if (now.st_gid != old.st_gid)
        *mode &= ~mode_t(S_ISGID);
    return {};
}

// Gives from the permissions, owner and group of the file to, which it is to replace. from is written
// already: its mode is set last, as a change of owner or group clears the set-id bits.
Result keepAttributes(const QByteArray &from, const QByteArray &to)
{
    struct stat old;
    if (::lstat(to.constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return {};
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Result::fromErrno(failedErrno(EIO));
    Result r = keepOwner(fd, old);
    mode_t mode = 0;
    if (r)
        r = keptMode(fd, old, &mode);
    if (r && ::fchmod(fd, mode) != 0)
        r = Result::fromErrno(failedErrno(EIO));
    ::close(fd);
    return r;
}

}

Result Result::fromErrno(int systemError)
{
    Result r;
    r.m_errno = systemError;
    return r;
}

bool Result::diskFull() const
{
    return m_errno == ENOSPC || m_errno == EDQUOT || m_errno == EFBIG;
}

int Result::number() const
{
    if (ok())
        return 0;
    if (diskFull())
        return RuntimeError::DiskFull;
    switch (m_errno) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
        return RuntimeError::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
        return RuntimeError::PathNotFound;
    case EIO:
        return RuntimeError::DeviceIoError;
    default:
        return RuntimeError::PathFileAccessError;
    }
}

QString Result::description() const
{
    if (m_ownerNotKept)
        return RuntimeError::descriptionOf(number())
               + QStringLiteral(": il nuovo file non manterrebbe il proprietario o il gruppo con cui altri utenti lo scrivono");
    if (m_errno == EISDIR)
        return QStringLiteral("Una cartella ha il nome del file");
    if (m_errno == ENOLCK)
        return QStringLiteral("La cartella non consente di bloccare i file di lavoro");
    return RuntimeError::descriptionOf(number());
}

Result Result::ownerNotKept()
{
    Result r = fromErrno(EPERM);
    r.m_ownerNotKept = true;
    return r;
}

WorkFile::WorkFile(const QString &folder, Locking locking)
{
    const QByteArray pattern = QFile::encodeName(folder) + "/.karvelos-XXXXXX.part";
    m_result = Result::fromErrno(EEXIST);
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The system's generator makes the name: one of the process's own would give a forked run the
        // names its parent is about to make.
        QByteArray encoded = pattern;
        const int fd = ::mkostemps(encoded.data(), 5, O_CLOEXEC); // open for writing, as NFS needs for a lock
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            m_result = Result::fromErrno(failedErrno(EIO));
            return;
        }
        const QString path = QFile::decodeName(encoded);
        // Readable by all, so that the clean-up of an installation run by another user can test the lock
        // where a read-only descriptor takes it. A file system without permissions has nothing to give.
        [[maybe_unused]] const int readable = ::fchmod(fd, 0644);
        const int refused = FileLock::take(fd, LOCK_EX | LOCK_NB);
        // Until it is locked, another installation's clean-up may take the new file for a leftover and
        // remove it: then it is no longer under its name, and another name is tried.
        const bool ours = namesOpenFile(encoded, fd);
        if (refused == 0 && ours) {
            m_path = path;
            m_fd = fd;
            m_result = Result();
            return;
        }
        if (refused != 0 && refused != EWOULDBLOCK) {
            if (ours && locking == Locking::WherePossible) {
                m_path = path;
                m_fd = fd;
                m_result = Result();
                return;
            }
            if (ours)
                ::unlink(encoded.constData());
            ::close(fd);
            m_result = Result::fromErrno(ENOLCK);
            return;
        }
        ::close(fd);
    }
}

WorkFile::~WorkFile()
{
    if (m_fd < 0)
        return;
    // Still locked, so that nobody takes the name meanwhile.
    const QFileInfo info(m_path);
    removeCompanions(info.path(), info.fileName());
    for (const QString &companion : std::as_const(m_companions))
        for (const char *side : {"", "-journal", "-wal", "-shm"})
            QFile::remove(companion + QLatin1String(side));
    QFile::remove(m_path);
    ::close(m_fd);
}

QString WorkFile::companion(const QString &suffix) const
{
    const QString name = m_path + suffix;
    if (!m_path.isEmpty() && !m_companions.contains(name))
        m_companions << name;
    return name;
}

void WorkFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

void removeLeftovers(const QString &folder)
{
    QDir dir(folder);
    QSet<QString> workFiles;
    for (const QString &name : dir.entryList(leftoverPatterns, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive))
        workFiles.insert(name.left(WorkFileNameLength));
    for (const QString &name : std::as_const(workFiles)) {
        const int fd = holdLeftover(QFile::encodeName(dir.filePath(name)));
        if (fd < 0)
            continue;
        // Holding the lock, so that a run starting now cannot take this work file as its own.
        removeCompanions(folder, name);
        QFile::remove(dir.filePath(name));
        ::close(fd);
    }
}

Result writeAll(QFileDevice &file, QByteArrayView data)
{
    const int fd = file.handle();
    if (fd < 0)
        return Result::fromErrno(EBADF);
    return Result::fromErrno(writeFd(fd, data));
}

Replacement::Replacement(const QString &path) : m_path(path) {}

Replacement::~Replacement()
{
    cancel();
}

Result Replacement::open()
{
    cancel();
    const QByteArray name = QFile::encodeName(m_path);
    struct stat old;
    const bool exists = ::lstat(name.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return Result::fromErrno(EISDIR);
    // A file that may not be written stays as it is; a link is no file of ours and is replaced.
    const bool regular = exists && S_ISREG(old.st_mode);
    if (regular && ::access(name.constData(), W_OK) != 0)
        return Result::fromErrno(failedErrno(EACCES));
    const QString folder = QFile::decodeName(folderOf(name));
    // Replaces cut short between writing and renaming left their work files here.
    removeLeftovers(folder);
    // A share without locks still takes the settings, as it did before work files were locked.
    auto work = std::make_unique<WorkFile>(folder, WorkFile::Locking::WherePossible);
    if (!work->isValid())
        return work->result();
    // The new file keeps the old one's permissions, or gets the usual ones.
    mode_t mode = 0666;
    if (regular) {
        if (const Result kept = keepOwner(work->handle(), old); !kept)
            return kept;
        if (const Result kept = keptMode(work->handle(), old, &mode); !kept)
            return kept;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // Given now, so that a file others may not read is not readable while it is written; given again
    // after the last write, which clears the set-id bits for anyone but root.
    if (::fchmod(work->handle(), mode) != 0)
        return Result::fromErrno(failedErrno(EIO));
    m_mode = mode;
    m_work = std::move(work);
    return {};
}

Result Replacement::write(QByteArrayView data)
{
    if (!m_work || m_prepared)
        return Result::fromErrno(EBADF);
    return Result::fromErrno(writeFd(m_work->handle(), data));
}

Result Replacement::prepare()
{
    if (!m_work)
        return Result::fromErrno(EBADF);
    if (m_prepared)
        return {};
    // Nothing more is written: the mode, set-id bits included, is given for good, and synced with the data.
    // The descriptor stays open, and the work file locked, until the rename.
    const int e = ::fchmod(m_work->handle(), m_mode) == 0 ? syncFd(m_work->handle()) : failedErrno(EIO);
    if (e != 0) {
        cancel();
        return Result::fromErrno(e);
    }
    m_prepared = true;
    return {};
}

Result Replacement::commit()
{
    if (const Result ready = prepare(); !ready)
        return ready;
    const QByteArray name = QFile::encodeName(m_path);
    // rename takes the name itself: a link standing there is replaced, never followed.
    if (std::rename(QFile::encodeName(m_work->path()).constData(), name.constData()) != 0) {
        const int e = failedErrno(EIO);
        cancel();
        return Result::fromErrno(e);
    }
    m_work->release();
    m_work.reset();
    m_prepared = false;
    // Synced data under a name that is not yet on the disk could come back as the old file.
    return Result::fromErrno(syncFolder(folderOf(name)));
}

void Replacement::cancel()
{
    m_work.reset();
    m_prepared = false;
}

Result sync(QFileDevice &file)
{
    const int fd = file.handle();
    if (fd < 0)
        return Result::fromErrno(EBADF);
    return Result::fromErrno(syncFd(fd));
}

Result sync(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return Result::fromErrno(syncFolder(name));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result::fromErrno(failedErrno(EIO));
    const int e = syncFd(fd);
    ::close(fd);
    return Result::fromErrno(e);
}

Result renameOver(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (const Result kept = keepAttributes(source, target); !kept)
        return kept;
    if (std::rename(source.constData(), target.constData()) != 0)
        return Result::fromErrno(failedErrno(EIO));
    return Result::fromErrno(syncFolder(folderOf(target)));
}

Result replace(const QString &path, QByteArrayView data)
{
    Replacement file(path);
    Result r = file.open();
    if (r)
        r = file.write(data);
    if (r)
        r = file.commit();
    return r;
}

Result append(const QString &path, QByteArrayView data)
{
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(name.constData(), flags, 0666);
    // A link under the name is removed and the file started afresh in its place.
    if (fd < 0 && errno == ELOOP) {
        if (::unlink(name.constData()) != 0)
            return Result::fromErrno(failedErrno(EIO));
        fd = ::open(name.constData(), flags | O_EXCL, 0666);
    }
    if (fd < 0)
        return Result::fromErrno(failedErrno(EIO));
    struct stat st;
    int e = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (e == 0) {
        e = writeFd(fd, data);
        // The write cleared the set-id bits, for anyone but root: their owner puts them back. For another
        // user who writes the file they stay cleared, as the system wants.
        if (e == 0 && (st.st_mode & (S_ISUID | S_ISGID)) && st.st_uid == ::geteuid() && ::fchmod(fd, st.st_mode & 07777) != 0)
            e = failedErrno(EIO);
        // A line written in part would stand in the file as if whole. Should the cut fail too, the
        // write's own reason is still the one to tell.
        if (e != 0) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, st.st_size);
        }
    }
    if (::close(fd) != 0 && e == 0)
        e = failedErrno(EIO);
    return Result::fromErrno(e);
}

Result scratch(const QString &path, QByteArrayView data)
{
    const QByteArray name = QFile::encodeName(path);
    // Whatever stands under the name goes first.
    if (::unlink(name.constData()) != 0 && errno != ENOENT && errno != EISDIR && errno != ENOTDIR)
        return Result::fromErrno(errno);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return Result::fromErrno(failedErrno(EIO));
    int e = writeFd(fd, data);
    if (::close(fd) != 0 && e == 0)
        e = failedErrno(EIO);
    if (e != 0)
        ::unlink(name.constData());
    return Result::fromErrno(e);
}

}
