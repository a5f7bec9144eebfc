#pragma once
// A second program process on the same database (tools/db-peer), for the tests of the share modes and
// of work done elsewhere at the same time. The password goes through the environment, never the
// command line.
#include <QProcess>
#include <QString>
#include <QStringList>

QString dbPeerPath();

// A peer that opens the database in mode ("shared" or "exclusive") and keeps it open until release().
class DbPeer
{
public:
    DbPeer(const QString &db, const QString &mode, const QString &password);
    ~DbPeer();
    DbPeer(const DbPeer &) = delete;
    DbPeer &operator=(const DbPeer &) = delete;
    // "ready" once the database is open, or "error <number>".
    QString answer() const { return m_answer; }
    void release();

private:
    QProcess m_process;
    QString m_answer;
};

// Runs one statement in a peer (shared mode); returns its output line.
QString dbPeerExec(const QString &db, const QString &password, const QString &sql, const QStringList &values);

// Starts a peer that writes `rounds` times, each round opening the database, running sql (with the
// round's number as its parameter) in a transaction and closing it again. The caller waits for it.
void dbPeerStartLoop(QProcess &process, const QString &db, const QString &password, int rounds, const QString &sql);

// Starts a peer that writes as another SQLite program would, without the program's lock file, on one
// connection: `rounds` times sql in its own transaction, with the round's number as its parameter. It
// prints "committed N" or "busy N" for each round, pausing pauseMs after each and waiting up to waitMs for
// a lock. The caller waits for it.
void dbPeerStartRawLoop(QProcess &process, const QString &db, const QString &password, int rounds, const QString &sql,
                        int pauseMs = 2, int waitMs = 1000);

// Leaves the database as a workstation killed inside a large transaction leaves it: a peer runs sql
// `rounds` times in one transaction, spilling pages into the file, and is killed before it commits. The
// journal beside the database is then hot. False when the peer did not get that far.
bool dbPeerKilledInTransaction(const QString &db, const QString &password, int rounds, const QString &sql);

// A peer that holds the database as another SQLite program would: no program lock file, BEGIN
// EXCLUSIVE and sql run (sql that begins with BEGIN takes the lock it names: a reader with
// "BEGIN; SELECT ..."), until commit() asks it to COMMIT.
class RawHolder
{
public:
    RawHolder(const QString &db, const QString &password, const QString &sql);
    ~RawHolder();
    RawHolder(const RawHolder &) = delete;
    RawHolder &operator=(const RawHolder &) = delete;
    // "ready" once held, or "error <sqlite code>".
    QString answer() const { return m_answer; }
    // "committed" or "error <sqlite code>".
    QString commit();

private:
    QProcess m_process;
    QString m_answer;
};
