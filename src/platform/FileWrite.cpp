#include "platform/FileWrite.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return RuntimeError::descriptionOf(number());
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
    QByteArray temporary = name + ".XXXXXX";
    errno = 0;
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Result::fromErrno(failedErrno(EIO));
    m_fd = fd;
    m_temporary = temporary;
    // The new file keeps the old one's permissions, or gets the usual ones (mkostemp's are 0600).
    mode_t mode = 0666;
    if (regular) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        const int e = failedErrno(EIO);
        cancel();
        return Result::fromErrno(e);
    }
    return {};
}

Result Replacement::write(QByteArrayView data)
{
    if (m_fd < 0)
        return Result::fromErrno(EBADF);
    return Result::fromErrno(writeFd(m_fd, data));
}

Result Replacement::prepare()
{
    if (m_fd < 0)
        return m_temporary.isEmpty() ? Result::fromErrno(EBADF) : Result();
    int e = syncFd(m_fd);
    if (::close(m_fd) != 0 && e == 0)
        e = failedErrno(EIO);
    m_fd = -1;
    if (e != 0)
        cancel();
    return Result::fromErrno(e);
}

Result Replacement::commit()
{
    if (const Result ready = prepare(); !ready)
        return ready;
    // rename takes the name itself: a link standing there is replaced, never followed.
    const int e = std::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) == 0 ? 0 : failedErrno(EIO);
    if (e != 0)
        ::unlink(m_temporary.constData());
    m_temporary.clear();
    return Result::fromErrno(e);
}

void Replacement::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result::fromErrno(failedErrno(EIO));
    const int e = syncFd(fd);
    ::close(fd);
    return Result::fromErrno(e);
}

Result renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return Result();
    return Result::fromErrno(failedErrno(EIO));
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
