#include "SyncSeam.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<int> failure{0};
std::atomic<int> refusals{0};
QByteArray under; // the folder, without a '/' at the end

bool under_(const QByteArray &path)
{
    return path == under || path.startsWith(under + '/');
}

bool refusedFolder(int fd)
{
    struct stat st;
    if (failure == 0 || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    char target[4096];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
    return under_(QByteArray(target, n > 0 ? int(n) : 0));
}
}

FolderSyncFailure::FolderSyncFailure(const QString &folder, int errorNumber)
{
    under = QFile::encodeName(QFileInfo(folder).canonicalFilePath());
    refusals = 0;
    failure = errorNumber;
}

FolderSyncFailure::~FolderSyncFailure()
{
    failure = 0;
}

int FolderSyncFailure::refused()
{
    return refusals;
}

// Linked into a test that uses FolderSyncFailure, it stands in for the C library's fsync, the program's included.
extern "C" int fsync(int fd)
{
    if (failure == EIO && refusedFolder(fd)) {
        ++refusals;
        errno = failure;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

// Likewise for open: only the open of a folder for its sync (O_DIRECTORY) is refused.
extern "C" int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    const int refusal = failure;
    if (refusal != 0 && refusal != EIO && (flags & O_TMPFILE) == O_DIRECTORY
        && under_(QFile::encodeName(QFileInfo(QFile::decodeName(path)).canonicalFilePath()))) {
        ++refusals;
        errno = refusal;
        return -1;
    }
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
