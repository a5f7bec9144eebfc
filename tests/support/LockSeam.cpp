#include "LockSeam.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// -1: flock as the kernel gives it; otherwise the LockRefusal::Kind in force.
std::atomic<int> refusal{-1};
QByteArray share; // with a '/' at the end; empty for every file

bool onShare(int fd)
{
    if (share.isEmpty())
        return true;
    char target[4096];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
    return n > 0 && QByteArray(target, int(n)).startsWith(share);
}
}

LockRefusal::LockRefusal(Kind kind, const QString &folder)
{
    share = folder.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
    refusal = kind;
}

LockRefusal::~LockRefusal()
{
    refusal = -1;
}

// Linked into a test that uses LockRefusal, it stands in for the C library's flock, the program's included.
extern "C" int flock(int fd, int operation)
{
    const int kind = refusal >= 0 && onShare(fd) ? int(refusal) : -1;
    if (kind == LockRefusal::NoLocks && (operation & LOCK_UN) == 0) {
        errno = ENOLCK;
        return -1;
    }
    if (kind == LockRefusal::Nfs && (operation & LOCK_EX) != 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return int(::syscall(SYS_flock, fd, operation));
}
