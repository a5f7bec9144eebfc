#include "platform/EngineFiles.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC
#endif
#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace EngineFiles {

namespace {

using OpenCall = int (*)(const char *, int, int);

OpenCall systemOpen = nullptr;

int plainOpen(const char *path, int flags, int mode)
{
    return ::open(path, flags, mode);
}

int openWith(OpenCall call, const char *path, int flags, int mode)
{
    flags |= O_NOFOLLOW;
    int fd = call(path, flags, mode);
    if (fd < 0 && errno == ELOOP) {
        // ELOOP also comes from a loop of links above the last component: only a link under the name
        // itself is removed.
        struct stat st;
        if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path) == 0)
            fd = call(path, flags, mode);
        else
            errno = ELOOP;
    }
    return fd;
}

bool endsWith(const char *path, const char *suffix)
{
    const size_t n = std::strlen(path);
    const size_t s = std::strlen(suffix);
    return n >= s && std::memcmp(path + n - s, suffix, s) == 0;
}

// The side files of a database. Its own name reaches the open already resolved by the engine, through
// any link, so a rule for it would never see one.
bool guarded(const char *path)
{
    return endsWith(path, "-journal") || endsWith(path, "-wal") || endsWith(path, "-shm");
}

int guardedOpen(const char *path, int flags, int mode)
{
    if (!path || !guarded(path))
        return systemOpen(path, flags, mode);
    return openWith(systemOpen, path, flags, mode);
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        systemOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        if (!systemOpen)
            return;
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&guardedOpen));
    });
}

int open(const QString &path, sqlite3 **db, int flags)
{
    install();
    return sqlite3_open_v2(QFile::encodeName(path).constData(), db, flags, nullptr);
}

int openNoFollow(const char *path, int flags, mode_t mode)
{
    return openWith(&plainOpen, path, flags, int(mode));
}

ExclusiveLock::ExclusiveLock(const QString &databasePath, int waitMs)
{
    install();
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return;
    // The file layer reads past the name for its parameters: two more NULs end them.
    m_path = QFile::encodeName(QFileInfo(databasePath).absoluteFilePath());
    m_path.append('\0').append('\0');
    m_file = static_cast<sqlite3_file *>(std::calloc(1, size_t(vfs->szOsFile)));
    if (!m_file)
        return;
    int outFlags = 0;
    if (vfs->xOpen(vfs, m_path.constData(), m_file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE, &outFlags) != SQLITE_OK
        || !m_file->pMethods) {
        std::free(m_file);
        m_file = nullptr;
        return;
    }
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        // The levels a writer goes through, as the engine takes them.
        int rc = m_file->pMethods->xLock(m_file, SQLITE_LOCK_SHARED);
        if (rc == SQLITE_OK)
            rc = m_file->pMethods->xLock(m_file, SQLITE_LOCK_RESERVED);
        if (rc == SQLITE_OK)
            rc = m_file->pMethods->xLock(m_file, SQLITE_LOCK_EXCLUSIVE);
        if (rc == SQLITE_OK) {
            m_held = true;
            m_busy = false;
            return;
        }
        m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
        m_busy = (rc & 0xff) == SQLITE_BUSY;
        if (!m_busy || deadline.hasExpired())
            return;
        // A writer elsewhere may leave the database free only for a moment between its transactions.
        QThread::msleep(1);
    }
}

ExclusiveLock::~ExclusiveLock()
{
    if (!m_file)
        return;
    m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
    m_file->pMethods->xClose(m_file);
    std::free(m_file);
}

}
