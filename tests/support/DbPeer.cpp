/*
 * Drives the db-peer tool as a child process, so the tests can act on the test database from a
 * second process. Each helper passes the password through the KARVELOS_DB_PASSWORD environment
 * variable and starts dbPeerPath() with the database, a share mode and a verb (hold, exec, loop,
 * raw-loop, crash or raw-hold). DbPeer and RawHolder keep their process running and read its first
 * output line as the answer. They end it by writing a newline and closing its input, except that
 * RawHolder's destructor kills it instead. The other helpers either wait for the process to finish
 * or leave the waiting to the caller.
 */
#include "DbPeer.h"

#include "TestSupport.h"

#include <QFileInfo>

namespace {

void usePassword(QProcess &process, const QString &password)
{
    // Starts from the system environment, so the child keeps the rest of it; only the password
    // variable is added or replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KARVELOS_DB_PASSWORD"), password);
    process.setProcessEnvironment(env);
}

}

QString dbPeerPath()
{
    return binaryDir() + QStringLiteral("/tools/db-peer/db-peer");
}

DbPeer::DbPeer(const QString &db, const QString &mode, const QString &password)
{
    usePassword(m_process, password);
    m_process.start(dbPeerPath(), {db, mode, QStringLiteral("hold")});
    m_process.waitForStarted();
    // Waits up to ten seconds for the first line; if none arrives, readLine gives nothing and
    // answer() is empty.
    m_process.waitForReadyRead(10000);
    m_answer = QString::fromUtf8(m_process.readLine()).trimmed();
}

DbPeer::~DbPeer()
{
    release();
}

void DbPeer::release()
{
    // Only a running peer is told to close; once it has finished, a second call, such as the
    // destructor's after release(), does nothing.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
}

QString dbPeerExec(const QString &db, const QString &password, const QString &sql, const QStringList &values)
{
    QProcess p;
    usePassword(p, password);
    p.start(dbPeerPath(), QStringList{db, QStringLiteral("shared"), QStringLiteral("exec"), sql} + values);
    // Output is read only after the peer ends or the ten seconds run out, so a slow peer yields
    // whatever it had printed.
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void dbPeerStartLoop(QProcess &process, const QString &db, const QString &password, int rounds, const QString &sql)
{
    usePassword(process, password);
    process.start(dbPeerPath(), {db, QStringLiteral("shared"), QStringLiteral("loop"), QString::number(rounds), sql});
    process.waitForStarted();
}

void dbPeerStartRawLoop(QProcess &process, const QString &db, const QString &password, int rounds, const QString &sql,
                        int pauseMs, int waitMs)
{
    usePassword(process, password);
    process.start(dbPeerPath(), {db, QStringLiteral("shared"), QStringLiteral("raw-loop"), QString::number(rounds), sql,
                                 QString::number(pauseMs), QString::number(waitMs)});
    process.waitForStarted();
}

bool dbPeerKilledInTransaction(const QString &db, const QString &password, int rounds, const QString &sql)
{
    QProcess p;
    usePassword(p, password);
    p.start(dbPeerPath(), {db, QStringLiteral("shared"), QStringLiteral("crash"), QString::number(rounds), sql});
    // The peer's first line gets up to 60 seconds, since sql runs `rounds` times before it prints;
    // no line at all gives false.
    if (!p.waitForStarted() || !p.waitForReadyRead(60000))
        return false;
    const bool ready = QString::fromUtf8(p.readLine()).trimmed() == QLatin1String("ready");
    p.kill();
    p.waitForFinished(10000);
    // True only if the peer said "ready" and, after the kill, a file named db + "-journal" is
    // still beside the database.
    return ready && QFileInfo::exists(db + QStringLiteral("-journal"));
}

RawHolder::RawHolder(const QString &db, const QString &password, const QString &sql)
{
    usePassword(m_process, password);
    m_process.start(dbPeerPath(), {db, QStringLiteral("shared"), QStringLiteral("raw-hold"), sql});
    m_process.waitForStarted();
    m_process.waitForReadyRead(10000);
    m_answer = QString::fromUtf8(m_process.readLine()).trimmed();
}

RawHolder::~RawHolder()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Killed rather than told to commit, so a hold never committed through commit() is
        // abandoned.
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QString RawHolder::commit()
{
    // After commit() has ended the peer, or if it ended by itself, further calls only return "not
    // running".
    if (m_process.state() == QProcess::NotRunning)
        return QStringLiteral("not running");
    m_process.write("\n");
    m_process.closeWriteChannel();
    m_process.waitForFinished(10000);
    return QString::fromUtf8(m_process.readAllStandardOutput()).trimmed();
}
