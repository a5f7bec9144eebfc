#include "SyncSeam.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<int> failure{0};
std::atomic<int> refusals{0};
QByteArray under; // the folder, without a '/' at the end

bool refusedFolder(int fd)
{
    struct stat st;
    if (failure == 0 || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    char target[4096];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
    const QByteArray path(target, n > 0 ? int(n) : 0);
    return path == under || path.startsWith(under + '/');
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
    if (refusedFolder(fd)) {
        ++refusals;
        errno = failure;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}
