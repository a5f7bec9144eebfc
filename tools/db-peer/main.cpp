// db-peer DATABASE MODE ACTION [ARGS...]
// Reads the password from the environment variable KARVELOS_DB_PASSWORD (never from the command line).
//   MODE: shared | exclusive
//   ACTION: hold            open, print "ready", keep the database open until stdin closes or a line comes
//           open            open and close; exit 0 on success
//           exec SQL [V...] run one statement with the values as text parameters, print the rows changed
//           loop N SQL      N times: open, run SQL in a transaction with the round's number as its one
//                           parameter, close, pause 2 ms; a round that finds the database held
//                           exclusively elsewhere waits and tries again. Prints the rounds written.
//           crash N SQL     in one transaction, with a page cache small enough to spill into the file, runs
//                           SQL N times (the round's number as its parameter), prints "ready" and waits to
//                           be killed: the database is left with a hot journal
//           raw-hold SQL    as another SQLite program would: without the program's lock file, BEGIN
//                           EXCLUSIVE and SQL (SQL that begins with BEGIN takes the lock it names instead, a
//                           reader's with "BEGIN; SELECT ..."), prints "ready", and on a line from stdin
//                           COMMIT, printing "committed" or "error <sqlite code>"
//           raw-loop N SQL [PAUSE WAIT]
//                           as another SQLite program would, on one connection kept open: N times, SQL in its
//                           own transaction (waiting up to WAIT ms, 1000 unless given, for a lock) with the
//                           round's number as its one parameter, pause PAUSE ms (2 unless given). Prints a line
//                           per round: "committed N", or "busy N" when the database was held past the wait
// On a database error prints "error <number>" and exits 3.
#include "platform/Connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

#include <sqlite3.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: db-peer DATABASE shared|exclusive hold|open|exec [SQL VALUES...]\n");
        return 2;
    }
    const QString password = qEnvironmentVariable("KARVELOS_DB_PASSWORD");
    const ShareMode mode = args.at(2) == QLatin1String("exclusive") ? ShareMode::Exclusive : ShareMode::Shared;
    const QString action = args.at(3);
    if (action == QLatin1String("loop") && args.size() >= 6) {
        const int rounds = args.at(4).toInt();
        int written = 0;
        for (int i = 0; i < rounds;) {
            Connection db;
            try {
                db.open(args.at(1), password, mode);
                Transaction t(db);
                db.execute(args.at(5), {QString::number(i)});
                t.commit();
                db.close();
                ++written;
                ++i;
            } catch (const DbError &e) {
                if (e.number() != DbErr::FileInUse) {
                    std::printf("error %d\n", e.number());
                    return 3;
                }
            }
            QThread::msleep(2);
        }
        std::printf("%d\n", written);
        return 0;
    }
    if (action == QLatin1String("raw-hold") && args.size() >= 5) {
        sqlite3 *raw = nullptr;
        const QByteArray key = password.toUtf8();
        int rc = sqlite3_open_v2(QFile::encodeName(args.at(1)).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        const bool ownBegin = args.at(4).trimmed().startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive);
        if (rc == SQLITE_OK) {
            sqlite3_key(raw, key.constData(), key.size());
            rc = ownBegin ? SQLITE_OK : sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(raw, args.at(4).toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            std::printf("error %d\n", rc);
            return 3;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        rc = sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            std::printf("committed\n");
        else
            std::printf("error %d\n", rc);
        sqlite3_close(raw);
        return rc == SQLITE_OK ? 0 : 3;
    }
    if (action == QLatin1String("raw-loop") && args.size() >= 6) {
        sqlite3 *raw = nullptr;
        const QByteArray key = password.toUtf8();
        if (sqlite3_open_v2(QFile::encodeName(args.at(1)).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::printf("error %d\n", sqlite3_errcode(raw));
            return 3;
        }
        sqlite3_key(raw, key.constData(), key.size());
        const int pause = args.size() > 6 ? args.at(6).toInt() : 2;
        sqlite3_busy_timeout(raw, args.size() > 7 ? args.at(7).toInt() : 1000);
        const QByteArray sql = args.at(5).toUtf8();
        const int rounds = args.at(4).toInt();
        for (int i = 0; i < rounds; ++i) {
            sqlite3_stmt *st = nullptr;
            int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_int(st, 1, i);
                rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(raw);
            }
            sqlite3_finalize(st);
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) {
                std::printf("committed %d\n", i);
            } else {
                sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
                if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) {
                    std::printf("error %d\n", rc);
                    return 3;
                }
                std::printf("busy %d\n", i);
            }
            std::fflush(stdout);
            QThread::msleep(pause);
        }
        sqlite3_close(raw);
        return 0;
    }
    Connection db;
    try {
        db.open(args.at(1), password, mode);
        if (action == QLatin1String("crash") && args.size() >= 6) {
            db.executeScript(QStringLiteral("PRAGMA cache_size=5"));
            db.begin();
            const int rounds = args.at(4).toInt();
            for (int i = 0; i < rounds; ++i)
                db.execute(args.at(5), {QString::number(i)});
            std::printf("ready\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(60);
        }
        if (action == QLatin1String("hold")) {
            std::printf("ready\n");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        } else if (action == QLatin1String("exec") && args.size() >= 5) {
            QVariantList params;
            for (int i = 5; i < args.size(); ++i)
                params << args.at(i);
            std::printf("%d\n", db.execute(args.at(4), params));
        }
        db.close();
    } catch (const DbError &e) {
        std::printf("error %d\n", e.number());
        std::fflush(stdout);
        return 3;
    }
    return 0;
}
