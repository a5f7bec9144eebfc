#pragma once
// The files the database engine opens beside a database (its -journal, -wal and -shm) and the presence lock
// file are opened without following a link: a link found under such a name is removed and the file takes its
// place, the link's target untouched, as for the files the program writes itself. A database's own name is
// not guarded: the engine resolves a link there before it opens the file, so that it opens the link's target,
// and a new database on a link that leads nowhere creates that target. Whoever has the engine create a
// database therefore removes what stands under its name first: the copies do, under work-file names, and
// Connection::createNew removes a link there.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

struct sqlite3;
struct sqlite3_file;

namespace EngineFiles {

// Puts the rule above into SQLite's default file layer (its "open" system call), for every connection of
// the process. Idempotent; the Connection and open() below call it.
void install();

// sqlite3_open_v2 through the file layer with the rule installed.
int open(const QString &path, sqlite3 **db, int flags);

// open(2) that never goes through a link at the last component of path: a link there is removed and the
// open tried once more. errno as open(2) otherwise.
int openNoFollow(const char *path, int flags, mode_t mode);

// SQLite's own exclusive lock on a database file, taken through its file layer without reading the file
// (so without its key). While it is held no connection of any process is reading or writing the database
// or in the middle of a transaction, so its journal is nobody's, and none can start one; a connection of
// this process cannot read it either. Not taken (busy()) while another connection holds any lock on it,
// after waiting up to waitMs for it. The file is read through file() while the lock is held: a second
// descriptor of it, once closed, would drop the lock (POSIX locks are the process's, per file).
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString &databasePath, int waitMs = 2000);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;
    bool held() const { return m_held; }
    // The held file, for reading it (nullptr when not held).
    sqlite3_file *file() const { return m_held ? m_file : nullptr; }
    // Another connection holds the database (the engine's "busy"); false when the file could not be opened.
    bool busy() const { return m_busy; }

private:
    QByteArray m_path; // the file layer keeps a pointer to the name while the file is open
    sqlite3_file *m_file = nullptr;
    bool m_held = false;
    bool m_busy = false;
};

}
