/*
 * Wraps an encrypted SQLite database file in a Connection that pairs the engine's handle with an
 * flock on a lock file beside the database. The lock, shared or exclusive, is taken without
 * waiting before the engine opens the file and is released after it closes. Statements go through
 * PreparedStatement, which borrows a compiled statement from the connection's cache by its SQL
 * text and hands it back reset when destroyed. Transactions nest: the outer level is BEGIN
 * IMMEDIATE, inner ones are savepoints, and a commit hook refuses any commit the connection did
 * not ask for while its depth is above zero. Engine result codes become DbError values with
 * program numbers and Italian texts, through a table of known failures and a translator of broken
 * constraints.
 */
#include "platform/Connection.h"
#include "platform/Encoding.h"
#include "platform/EngineFiles.h"
#include "platform/FileLock.h"
#include "platform/FileWrite.h"
#include "platform/Recordset.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC
#endif
#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// openFile applies this value to each new handle, so a change through setBusyTimeout reaches only
// connections opened after it.
int busyTimeoutMs = 30000; // how long a command waits for another workstation's lock

QString lockPathFor(const QString &path)
{
    QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical) + QStringLiteral(".lck");
}

QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

DbError lockedError(const QString &path)
{
    return DbError(DbErr::FileInUse, QStringLiteral("Impossibile utilizzare '%1'; file già in uso.").arg(path));
}

// A database file this user may read but not write, or in a folder where its journal cannot be made: in
// Italian, and not the engine's "attempt to write a readonly database".
DbError readOnlyError(const QString &path)
{
    return DbError(DbErr::ReadOnly,
                   QStringLiteral("Impossibile aggiornare. La base dati '%1' è di sola lettura per questo utente: "
                                  "le modifiche non possono essere salvate.")
                       .arg(path));
}

// The text builder of the SQLITE_READONLY row. Only the statement column's number,
// DbErr::ReadOnly, gets the read-only text; the copy columns get the standard text of their own
// number.
DbError readOnlyFailure(qint32 number, const QString &path)
{
    return number == DbErr::ReadOnly ? readOnlyError(path) : DbError(number, RuntimeError::descriptionOf(number));
}

// The engine's failures as the program numbers and tells them, for a connection's statements and for the
// copies that read or write a database file. A code not in the table is the general failure (57 for a copy),
// in the engine's own words. Another workstation's write that outlasted the busy wait, or a table still being
// read, is the program's own "file in use" in Italian.
struct EngineFailure {
    int code;            // the engine's primary result code
    qint32 statement;    // a connection's statement; 0: the general failure
    qint32 reading;      // a copy reading the file
    qint32 writing;      // a copy writing it
    DbError (*error)(qint32 number, const QString &path); // the text; nullptr: the number's standard text
};

// Keeps the number chosen for the use but takes the "file in use" wording, so BUSY and LOCKED read
// alike in every column.
DbError inUse(qint32 number, const QString &path)
{
    return DbError(number, lockedError(path).description());
}

// Searched in order by primary code. SQLITE_CANTOPEN and SQLITE_PERM have no statement number, so
// for a statement they fall to the general failure in the engine's own words.
const EngineFailure engineFailures[] = {
    {SQLITE_BUSY, DbErr::FileInUse, DbErr::FileInUse, DbErr::FileInUse, &inUse},
    {SQLITE_LOCKED, DbErr::FileInUse, DbErr::FileInUse, DbErr::FileInUse, &inUse},
    {SQLITE_FULL, DbErr::DiskFull, DbErr::DiskFull, DbErr::DiskFull, nullptr},
    {SQLITE_CANTOPEN, 0, RuntimeError::PermissionDenied, RuntimeError::PathFileAccessError, nullptr},
    {SQLITE_PERM, 0, RuntimeError::PermissionDenied, RuntimeError::PathFileAccessError, nullptr},
    {SQLITE_READONLY, DbErr::ReadOnly, RuntimeError::PermissionDenied, RuntimeError::PathFileAccessError,
     &readOnlyFailure},
};

// The primary code is the low byte of an extended one: SQLITE_BUSY_SNAPSHOT (517) gives 517 & 0xff
// = 5 and matches the SQLITE_BUSY row. With a null db, the disk-full check recognises only a plain
// SQLITE_FULL.
const EngineFailure *engineFailure(int sqliteCode, sqlite3 *db)
{
    // A refused write comes back as an I/O error; only the system's reason tells a full disk apart.
    if (isDiskFull(sqliteCode, db))
        sqliteCode = SQLITE_FULL;
    for (const EngineFailure &f : engineFailures) {
        if (f.code == (sqliteCode & 0xff))
            return &f;
    }
    return nullptr;
}

} // namespace

DbError fileInUseError(const QString &databasePath)
{
    return lockedError(databasePath);
}

// True only for BUSY and LOCKED, the rows whose statement number is FileInUse. Passing no handle
// means an I/O error never counts as busy here.
bool engineBusy(int sqliteCode)
{
    const EngineFailure *f = engineFailure(sqliteCode, nullptr);
    return f && f->statement == DbErr::FileInUse;
}

// Picks the table column that matches the use. An unknown code, or a row with no number for that
// use, gives a device I/O error for a copy. For a statement it gives the general failure, worded
// by the handle's last message when db is given and by the code's fixed text otherwise.
DbError engineError(int sqliteCode, sqlite3 *db, const QString &path, EngineUse use)
{
    const EngineFailure *f = engineFailure(sqliteCode, db);
    const qint32 number = !f ? 0
                          : use == EngineUse::Statement ? f->statement
                          : use == EngineUse::Reading   ? f->reading
                                                        : f->writing;
    if (number == 0) {
        if (use != EngineUse::Statement)
            return DbError(RuntimeError::DeviceIoError, RuntimeError::descriptionOf(RuntimeError::DeviceIoError));
        return DbError(DbErr::GeneralFailure,
                       db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(sqliteCode)));
    }
    // A row without a text builder uses the standard description of its number; the BUSY, LOCKED
    // and READONLY rows build their own.
    return f->error ? f->error(number, path) : DbError(number, RuntimeError::descriptionOf(number));
}

void Connection::setBusyTimeout(int ms)
{
    busyTimeoutMs = ms;
}

// The description also becomes what(), so a handler catching std::runtime_error sees the same
// Italian text.
DbError::DbError(qint32 number, const QString &description, Constraint constraint)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description),
      m_constraint(constraint)
{
}

Connection::Connection() = default;

// Closing rolls back any open transaction and releases the lock file.
Connection::~Connection()
{
    close();
}

namespace {

// The lock file beside the database, opened without following a link. A new one may be written by whoever
// may write the database (its write bits and group, which the umask would narrow), because on NFS an
// exclusive lock needs the file open for writing; an older one another user made may be read-only to us.
int openLockFile(const QString &path)
{
    const QByteArray lockPath = QFile::encodeName(lockPathFor(path));
    // Up to three rounds, because the file can vanish between a failed exclusive create and the
    // open that follows. After three such races the lock file counts as unobtainable (-1).
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_EXCL tells a file made now from one already there, so only a file this call created
        // gets its group and mode copied from the database.
        int f = EngineFiles::openNoFollow(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f >= 0) {
            struct stat db;
            if (::stat(QFile::encodeName(path).constData(), &db) == 0) {
                // Results of fchown and fchmod are not checked: on failure the file keeps the mode
                // the umask left it.
                [[maybe_unused]] const int group = ::fchown(f, uid_t(-1), db.st_gid);
                [[maybe_unused]] const int mode = ::fchmod(f, db.st_mode & 0666);
            }
            return f;
        }
        // Any error other than "already exists", such as a missing folder or no right to create,
        // ends the search at once.
        if (errno != EEXIST)
            return -1;
        // An existing file is opened for writing first. One this user may only read is opened
        // read-only instead, and locking that descriptor can then be refused with EBADF, which
        // lockRefusalText explains.
        f = EngineFiles::openNoFollow(lockPath.constData(), O_RDWR | O_CLOEXEC, 0);
        if (f < 0 && errno == EACCES)
            f = EngineFiles::openNoFollow(lockPath.constData(), O_RDONLY | O_CLOEXEC, 0);
        // Gone meanwhile, or a link under the name that was just removed: made again.
        if (f >= 0 || errno != ENOENT)
            return f;
    }
    return -1;
}

// Takes the lock file beside the database without waiting: 0 locked (*fd set), 1 held by another
// connection, 2 no lock file, 3 the lock refused for another reason than a holder (*refusal: its errno).
int lockDatabase(const QString &path, ShareMode mode, int *fd, int *refusal = nullptr)
{
    *fd = -1;
    // A lock file that can be neither opened nor made gives 2 before any lock is tried.
    const int f = openLockFile(path);
    if (f < 0)
        return 2;
    // LOCK_NB turns a holder elsewhere into an immediate refusal instead of a wait. Shared locks
    // let several readers coexist, while an exclusive one keeps out every other connection.
    const int refused = FileLock::take(f, (mode == ShareMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    if (refused != 0) {
        ::close(f);
        // Only EWOULDBLOCK means another connection holds the lock. Every other refusal is
        // reported with its errno so that the caller can explain it.
        if (refused == EWOULDBLOCK)
            return 1;
        if (refusal)
            *refusal = refused;
        return 3;
    }
    *fd = f;
    return 0;
}

// Why lockDatabase gave 2 or 3: not another workstation, but a lock that cannot be had here, which "in
// use" would hide.
QString lockRefusalText(const QString &path, int locked, int refusal)
{
    if (locked == 2)
        return QStringLiteral("Impossibile creare il file di blocco accanto a '%1'.").arg(path);
    // EBADF comes from a lock file open only for reading where the lock needs it writable. Any
    // other errno is put down to a folder that does not support locks.
    if (refusal == EBADF)
        return QStringLiteral("Impossibile bloccare '%1': il file di blocco accanto ad essa non può essere scritto "
                              "da questo utente.")
            .arg(path);
    return QStringLiteral("Impossibile bloccare '%1': la cartella non consente di bloccare i file.").arg(path);
}

void unlockDatabase(int *fd)
{
    // Setting the descriptor to -1 makes a second call do nothing, for example close after an
    // explicit unlock.
    if (*fd >= 0) {
        FileLock::take(*fd, LOCK_UN);
        ::close(*fd);
        *fd = -1;
    }
}

} // namespace

// Locks the file of the path openFile last stored; m_lockFd keeps the descriptor until unlock.
int Connection::lock(ShareMode mode, int *refusal)
{
    return lockDatabase(m_path, mode, &m_lockFd, refusal);
}

void Connection::unlock()
{
    unlockDatabase(&m_lockFd);
}

QString lockFileOf(const QString &databasePath)
{
    return lockPathFor(databasePath);
}

// Holds the database exclusively without opening it. m_refusal stays empty both when the lock is
// taken and when another connection holds it (1); it carries a reason only for 2 and 3.
ExclusiveHold::ExclusiveHold(const QString &databasePath)
{
    int refusal = 0;
    const int locked = lockDatabase(databasePath, ShareMode::Exclusive, &m_fd, &refusal);
    if (locked >= 2)
        m_refusal = lockRefusalText(databasePath, locked, refusal);
}

ExclusiveHold::~ExclusiveHold()
{
    unlockDatabase(&m_fd);
}

// The file must exist, be non-empty and already hold at least one table, or openFile refuses it.
void Connection::open(const QString &path, const QString &password, ShareMode mode)
{
    openFile(path, password, mode, false);
}

// Always exclusive. The file must not exist; a link in its place is removed first.
void Connection::createNew(const QString &path, const QString &password)
{
    openFile(path, password, ShareMode::Exclusive, true);
}

// Uses the path, password and mode of the last open, even after close. A database made by
// createNew is reopened as an existing one, so it must hold a table by then. Depth starts over at
// 0.
void Connection::reopen()
{
    if (m_path.isEmpty())
        throw DbError(DbErr::ConnectionClosed, QStringLiteral("Connessione mai aperta: impossibile riaprirla."));
    close();
    openFile(m_path, m_password, m_mode, false);
}

void Connection::openFile(const QString &path, const QString &password, ShareMode mode, bool create)
{
    // A second open on a live handle is refused; use close first, or reopen.
    if (m_db)
        throw DbError(DbErr::ObjectOpen, QStringLiteral("La connessione è già aperta."));
    EngineFiles::install();
    // Path, password and mode are stored before any check, so reopen can try them again even after
    // a failed open.
    m_path = path;
    m_password = password;
    m_mode = mode;

    const QFileInfo info(path);
    if (create) {
        // The engine would create the new database where a link under the name leads: the link goes.
        if (info.isSymLink() && !QFile::remove(path))
            throw DbError(DbErr::GeneralFailure, QStringLiteral("Impossibile rimuovere '%1'.").arg(path));
        if (!info.isSymLink() && info.exists())
            throw DbError(DbErr::GeneralFailure, QStringLiteral("Il file '%1' esiste già.").arg(path));
    } else {
        // An empty file is refused here because the engine would take it for a new, empty
        // database.
        if (!info.exists() || !info.isFile())
            throw DbError(DbErr::FileNotFound, QStringLiteral("Impossibile trovare il file '%1'.").arg(path));
        if (info.size() == 0)
            throw DbError(DbErr::NotADatabase,
                          QStringLiteral("Formato di database non riconosciuto: '%1'.").arg(path));
    }

    int refusal = 0;
    // The lock is taken before the engine touches the file, so a workstation holding it
    // exclusively shows as "file in use" without any read. Every failure path below releases the
    // lock again.
    const int locked = lock(mode, &refusal);
    if (locked == 1)
        throw lockedError(path);
    if (locked != 0)
        throw DbError(DbErr::GeneralFailure, lockRefusalText(path, locked, refusal));

    // CREATE is given only to createNew, so open never makes a file that disappeared after the
    // checks above.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("memoria insufficiente");
        sqlite3_close(db);
        unlock();
        throw DbError(DbErr::GeneralFailure, QStringLiteral("Impossibile aprire '%1': %2").arg(path, msg));
    }
    // The key is set before any read. A wrong key shows only when the catalogue is read below.
    const QByteArray key = password.toUtf8();
    sqlite3_key(db, key.constData(), key.size());
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Extended codes let the translators tell constraint kinds and the commit hook's refusal
    // apart; they mask with 0xff where only the primary code matters.
    sqlite3_extended_result_codes(db, 1);

    // Reading the catalogue is what proves the password (and that the file is a database at all).
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    int tables = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            tables = sqlite3_column_int(st, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    // An existing database with no tables counts as foreign, while a file just created has none
    // yet and passes. NOTADB or CORRUPT gives WrongPassword; a table count of 0 on open gives
    // NotADatabase.
    if (rc != SQLITE_OK || (!create && tables == 0)) {
        const bool notDb = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
        sqlite3_close(db);
        unlock();
        if (rc == SQLITE_OK)
            throw DbError(DbErr::NotADatabase,
                          QStringLiteral("Formato di database non riconosciuto: '%1'.").arg(path));
        if (notDb)
            throw DbError(DbErr::WrongPassword,
                          QStringLiteral("Password non valida, oppure '%1' non è una base dati.").arg(path));
        if (engineBusy(rc))
            throw lockedError(path);
        throw DbError(DbErr::GeneralFailure, QStringLiteral("Impossibile aprire '%1'.").arg(path));
    }
    // The engine opens a file it may not write for reading only, and says so at the first save.
    if (!create && sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close(db);
        unlock();
        throw readOnlyError(path);
    }
    // The handle is stored only after every check, so a failed open leaves m_db null and close
    // does nothing.
    m_db = db;
    m_depth = 0;
    m_committing = false;
    // At every commit the hook reads m_depth and m_committing through this pointer.
    sqlite3_commit_hook(m_db, &Connection::refuseStrayCommit, this);
    // Changes at each successful open, reopen included, so code that kept an earlier value can
    // tell that the handle was replaced.
    ++m_generation;
    char *err = nullptr;
    // SQLite enforces foreign keys per connection, so each open switches them on; an error here is
    // freed and otherwise ignored.
    sqlite3_exec(m_db, "PRAGMA foreign_keys=ON", nullptr, nullptr, &err);
    sqlite3_free(err);
}

void Connection::close()
{
    if (!m_db)
        return;
    // Works on a copy, so recordsets that change m_recordsets while closing do not disturb the
    // loop.
    const auto recordsets = m_recordsets;
    for (Recordset *rs : recordsets)
        rs->close();
    m_recordsets.clear();
    // Idle cached statements are finalized. Borrowed ones are left to their PreparedStatement, and
    // sqlite3_close_v2 keeps the handle alive until they are finalized.
    finalizeStatements();
    // An open transaction is rolled back as a whole, savepoints included, whatever its depth.
    if (m_depth > 0) {
        char *err = nullptr;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, &err);
        sqlite3_free(err);
        m_depth = 0;
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    // The lock is released only after the engine has let go of the file.
    unlock();
}

// With no handle only SQLITE_FULL counts, because an I/O error needs the system errno that the
// handle remembers.
bool isDiskFull(int sqliteCode, sqlite3 *db)
{
    if ((sqliteCode & 0xff) == SQLITE_FULL)
        return true;
    // A refused write comes back as an I/O error; only the system's reason tells a full disk apart.
    return (sqliteCode & 0xff) == SQLITE_IOERR && db
           && FileWrite::Result::fromErrno(sqlite3_system_errno(db)).diskFull();
}

namespace {

DbError transactionLostError()
{
    return DbError(DbErr::GeneralFailure, QStringLiteral("La transazione è stata annullata dalla base dati dopo un "
                                                         "errore: nessuna delle sue modifiche è stata salvata."));
}

// The table a statement writes: INSERT INTO t, REPLACE INTO t, UPDATE t, DELETE FROM t; "" for any other.
QString writtenTable(sqlite3_stmt *statement)
{
    // The name may be in double quotes, brackets or backticks, or bare with a schema prefix.
    // INSERT OR REPLACE INTO "Misura" ... yields Misura; UPDATE main.Misura SET ... yields
    // main.Misura.
    static const QRegularExpression target(
        QStringLiteral("^\\s*(?:INSERT(?:\\s+OR\\s+\\w+)?\\s+INTO|REPLACE\\s+INTO|UPDATE(?:\\s+OR\\s+\\w+)?|DELETE\\s+FROM)\\s+"
                       "(\"(?:[^\"]|\"\")+\"|\\[[^\\]]+\\]|`[^`]+`|[\\w.]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const char *sql = statement ? sqlite3_sql(statement) : nullptr;
    const QRegularExpressionMatch m = target.match(QString::fromUtf8(sql ? sql : ""));
    if (!m.hasMatch())
        return QString();
    QString name = m.captured(1);
    if (name.startsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char('`')))
        return name.mid(1, name.size() - 2);
    return name;
}

// One name gives "colonna A"; two give "colonne A, B".
QString columnsText(const QStringList &columns)
{
    return (columns.size() == 1 ? QStringLiteral("colonna ") : QStringLiteral("colonne "))
           + columns.join(QStringLiteral(", "));
}

// A broken constraint in Italian. SQLite names the table and columns of a key or a missing value
// ("UNIQUE constraint failed: Misura.CodAsse, Misura.CodMisura") but not those of a foreign key: these
// come from the statement's table and its declared references.
DbError constraintError(sqlite3 *db, int rc, const QString &message, sqlite3_stmt *statement)
{
    using C = DbError::Constraint;
    // A plain SQLITE_CONSTRAINT is refined to its extended kind, which the switch below needs.
    if (rc == SQLITE_CONSTRAINT)
        rc = sqlite3_extended_errcode(db);
    // The names follow the first ": ". Each Table.Column item adds a column, and the first item
    // with a table part sets the table: "UNIQUE constraint failed: Misura.CodAsse,
    // Misura.CodMisura" gives table Misura with columns CodAsse and CodMisura.
    const int colon = message.indexOf(QLatin1String(": "));
    const QString named = colon < 0 ? QString() : message.mid(colon + 2).trimmed();
    QString table;
    QStringList columns;
    for (const QString &item : named.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const int dot = item.indexOf(QLatin1Char('.'));
        if (dot > 0 && table.isEmpty())
            table = item.left(dot);
        columns << (dot > 0 ? item.mid(dot + 1) : item);
    }
    // When the message names no table, the table comes from the statement's own text. Without a
    // statement, as for scripts, it stays unknown and the text leaves it out.
    if (table.isEmpty())
        table = writtenTable(statement);
    const QString inTable = table.isEmpty() ? QString() : QStringLiteral(" nella tabella ") + table;
    const QString where = inTable + (columns.isEmpty() ? QString() : QStringLiteral(", ") + columnsText(columns));
    switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return DbError(DbErr::GeneralFailure,
                       QStringLiteral("Valore duplicato") + where + QStringLiteral(": una riga con la stessa chiave esiste già."),
                       C::Unique);
    case SQLITE_CONSTRAINT_NOTNULL:
        return DbError(DbErr::GeneralFailure,
                       QStringLiteral("Valore mancante") + where + QStringLiteral(", che non può restare vuota."),
                       C::NotNull);
    case SQLITE_CONSTRAINT_FOREIGNKEY: {
        const char *sql = statement ? sqlite3_sql(statement) : nullptr;
        // On DELETE the broken key belongs to a child row that still points at this one, so the
        // text says the row is still in use instead of listing references.
        if (sql && QByteArray(sql).trimmed().left(6).toUpper() == "DELETE")
            return DbError(DbErr::GeneralFailure,
                           QStringLiteral("La riga") + inTable + QStringLiteral(" è ancora usata da un'altra tabella."),
                           C::ForeignKey);
        QStringList from;
        QStringList parents;
        // Lists every foreign key the table declares, since SQLite does not say which one failed;
        // the text can therefore name several columns and parent tables.
        if (!table.isEmpty()) {
            // foreign_key_list: id, seq, table, from, to, ...
            const QByteArray pragma =
                "PRAGMA foreign_key_list(\"" + table.toUtf8().replace("\"", "\"\"") + "\")";
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, pragma.constData(), -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    from << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
                    const QString parent = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
                    if (!parents.contains(parent))
                        parents << parent;
                }
            }
            sqlite3_finalize(st);
        }
        return DbError(DbErr::GeneralFailure,
                       QStringLiteral("Valore senza corrispondenza") + inTable
                           + (from.isEmpty() ? QString() : QStringLiteral(", ") + columnsText(from))
                           + (parents.isEmpty() ? QStringLiteral(": la riga a cui rimanda non esiste.")
                                                : QStringLiteral(": nessuna riga corrispondente nella tabella ")
                                                      + parents.join(QStringLiteral(", ")) + QLatin1Char('.')),
                       C::ForeignKey);
    }
    // For a CHECK, everything after ": " is used as it stands as the constraint's name.
    case SQLITE_CONSTRAINT_CHECK:
        return DbError(DbErr::GeneralFailure,
                       QStringLiteral("Valore non ammesso") + inTable
                           + (named.isEmpty() ? QString() : QStringLiteral(" dal vincolo ") + named) + QLatin1Char('.'),
                       C::Check);
    case SQLITE_CONSTRAINT_TRIGGER:
        // A trigger of the schema refuses with its own words (RAISE).
        return DbError(DbErr::GeneralFailure, message, C::Other);
    default:
        return DbError(DbErr::GeneralFailure, QStringLiteral("Vincolo") + inTable + QStringLiteral(" non rispettato."),
                       C::Other);
    }
}

// Excludes the commit hook's refusal, which also carries a constraint code but means a lost
// transaction.
bool isConstraint(int rc)
{
    return (rc & 0xff) == SQLITE_CONSTRAINT && rc != SQLITE_CONSTRAINT_COMMITHOOK;
}

} // namespace

// Only constraint failures use the statement, to find a foreign key's table; everything else goes
// through the general raise.
void Connection::raise(int rc, sqlite3_stmt *statement) const
{
    if (isConstraint(rc) && m_db)
        throw constraintError(m_db, rc, QString::fromUtf8(sqlite3_errmsg(m_db)), statement);
    raise(rc);
}

void Connection::raise(int rc, const QString &context) const
{
    // The order matters: table-mapped failures come first (busy, locked, full, read-only), then
    // the hook's refusal, then constraints, and last the engine's own message.
    if (const EngineFailure *f = engineFailure(rc, m_db); f && f->statement != 0)
        throw engineError(rc, m_db, m_path, EngineUse::Statement);
    if (rc == SQLITE_CONSTRAINT_COMMITHOOK)
        throw transactionLostError();
    if (isConstraint(rc) && m_db)
        throw constraintError(m_db, rc, QString::fromUtf8(sqlite3_errmsg(m_db)), nullptr);
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString text = context.isEmpty() ? msg : context + QStringLiteral(": ") + msg;
    // Missing tables and columns are recognised by the prefix of the engine's English message and
    // get their own numbers; context appears only in the general text.
    if (msg.startsWith(QLatin1String("no such table")))
        throw DbError(DbErr::TableNotFound,
                      QStringLiteral("Impossibile trovare la tabella o la query di input (%1).").arg(msg));
    if (msg.startsWith(QLatin1String("no such column")))
        throw DbError(DbErr::ParameterMissing,
                      QStringLiteral("Nessun valore specificato per alcuni parametri necessari (%1).").arg(msg));
    throw DbError(DbErr::GeneralFailure, text);
}

namespace {

void bindText(sqlite3_stmt *st, int index, const QString &text)
{
    // SQLite copies the text: one buffer per thread serves every value.
    thread_local QByteArray utf8;
    Encoding::toUtf8(text, utf8);
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// An invalid or null QVariant binds NULL. Booleans become 0 or 1, and every integer type becomes a
// 64-bit integer. Types with no case of their own, such as dates, bind as their QVariant text.
void bindValue(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(st, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString:
        bindText(st, index, *static_cast<const QString *>(v.constData()));
        break;
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, index, t.constData(), t.size(), SQLITE_TRANSIENT);
        break;
    }
    }
}

} // namespace

namespace {
constexpr int MaxCachedStatements = 200; // past this the idle ones are dropped
}

// A cached statement is lent only while it is idle. A second user of the same SQL at the same time
// gets a fresh statement that is not cached (*cached false) and is finalized when handed back.
sqlite3_stmt *Connection::acquireStatement(const QString &sql, bool *cached) const
{
    if (!m_db)
        throw DbError(DbErr::ConnectionClosed,
                      QStringLiteral("Operazione non consentita se l'oggetto è chiuso o non valido."));
    // Once the engine has ended a transaction by itself, every further statement is refused until
    // the caller's rollback brings the depth back down.
    if (transactionLost())
        throw transactionLostError();
    auto it = m_statements.find(sql);
    if (it != m_statements.end() && !it->inUse) {
        it->inUse = true;
        *cached = true;
        return it->statement;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), text.size(), &st, nullptr);
    // raise throws, so a statement that failed to prepare never reaches the cache.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        raise(rc);
    }
    *cached = it == m_statements.end();
    if (*cached) {
        // At 200 entries, every idle statement is dropped at once, not just the oldest. Borrowed
        // ones stay, so the cache can pass the limit while many are in use.
        if (m_statements.size() >= MaxCachedStatements) {
            for (auto idle = m_statements.begin(); idle != m_statements.end();) {
                if (idle->inUse) {
                    ++idle;
                } else {
                    sqlite3_finalize(idle->statement);
                    idle = m_statements.erase(idle);
                }
            }
        }
        m_statements.insert(sql, CachedStatement{st, true});
    }
    return st;
}

// Matching both the SQL and the handle tells the cache's own statement from one that
// finalizeStatements left to its user. Reset and cleared bindings make it ready for the next
// borrower.
void Connection::releaseStatement(const QString &sql, sqlite3_stmt *statement, bool cached) const
{
    if (!cached) {
        sqlite3_finalize(statement);
        return;
    }
    auto it = m_statements.find(sql);
    if (it != m_statements.end() && it->statement == statement) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        it->inUse = false;
    } else {
        sqlite3_finalize(statement); // the connection was closed meanwhile and left it to its user
    }
}

void Connection::finalizeStatements()
{
    // A statement still in use is finalized by its user when it hands it back (sqlite3_close_v2
    // keeps the handle until then).
    for (const CachedStatement &c : std::as_const(m_statements)) {
        if (!c.inUse)
            sqlite3_finalize(c.statement);
    }
    m_statements.clear();
}

// The number of placeholders must equal the number of values. Two '?' need two values; a mismatch
// hands the statement back and throws before any bind. Values bind from index 1.
PreparedStatement::PreparedStatement(const Connection &connection, const QString &sql, const QVariantList &params)
    : m_connection(connection), m_sql(sql)
{
    m_statement = connection.acquireStatement(sql, &m_cached);
    if (sqlite3_bind_parameter_count(m_statement) != params.size()) {
        connection.releaseStatement(m_sql, m_statement, m_cached);
        throw DbError(DbErr::ParameterMissing,
                      QStringLiteral("Nessun valore specificato per alcuni parametri necessari."));
    }
    for (int i = 0; i < params.size(); ++i)
        bindValue(m_statement, i + 1, params.at(i));
}

// Every parameter stays unbound, and so NULL, until bind is called with 1-based indices.
PreparedStatement::PreparedStatement(const Connection &connection, const QString &sql, BindLater)
    : m_connection(connection), m_sql(sql)
{
    m_statement = connection.acquireStatement(sql, &m_cached);
}

PreparedStatement::~PreparedStatement()
{
    m_connection.releaseStatement(m_sql, m_statement, m_cached);
}

void PreparedStatement::bind(int index, const QVariant &value)
{
    bindValue(m_statement, index, value);
}

// Steps past any rows the statement returns and gives sqlite3_changes of the handle, the rows
// changed by the last INSERT, UPDATE or DELETE completed on it. The reset after success lets the
// statement run again with the same bindings.
int PreparedStatement::run()
{
    int rc;
    while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        m_connection.raise(rc, m_statement);
    sqlite3_reset(m_statement);
    return sqlite3_changes(sqlite3_db_handle(m_statement));
}

void PreparedStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    PreparedStatement st(*this, sql, params);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        raise(rc, st.get());
    return sqlite3_changes(m_db);
}

// Only the first column of the first row is read. No row at all throws NoCurrentRow instead of
// giving a null, so a query that may find nothing needs its own check.
QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    PreparedStatement st(*this, sql, params);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW)
        return karvelosColumnValue(st.get(), 0);
    if (rc != SQLITE_DONE)
        raise(rc);
    throw DbError(DbErr::NoCurrentRow,
                  QStringLiteral("BOF o EOF è True, oppure il record corrente è stato eliminato."));
}

// Runs several semicolon-separated statements with no parameters. The engine stops at the first
// failure, and earlier statements stay applied unless a transaction surrounds them.
void Connection::executeScript(const QString &sql)
{
    if (!m_db)
        throw DbError(DbErr::ConnectionClosed, QStringLiteral("Connessione chiusa."));
    if (transactionLost())
        throw transactionLostError();
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        if (const EngineFailure *f = engineFailure(rc, m_db); f && f->statement != 0)
            throw engineError(rc, m_db, m_path, EngineUse::Statement);
        if (rc == SQLITE_CONSTRAINT_COMMITHOOK)
            throw transactionLostError();
        if (isConstraint(sqlite3_extended_errcode(m_db)))
            throw constraintError(m_db, sqlite3_extended_errcode(m_db), msg, nullptr);
        throw DbError(DbErr::GeneralFailure, msg);
    }
}

// BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here and not at the first
// write. Nested calls open savepoints named by depth: the second begin opens sp1, the third sp2.
void Connection::begin()
{
    if (!m_db)
        throw DbError(DbErr::ConnectionClosed, QStringLiteral("Connessione chiusa."));
    execute(m_depth == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                         : QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    // The depth grows only after the statement succeeded, so a failed begin needs no rollback.
    ++m_depth;
}

// At depth 1 the real COMMIT runs with m_committing set so the hook lets it through, and the guard
// clears the flag even when COMMIT throws. Deeper levels release their savepoint (depth 3 releases
// sp2), which saves nothing until the outer commit. If the statement throws, the depth stays, so a
// later rollback still undoes the level.
void Connection::commit()
{
    if (m_depth <= 0)
        return;
    if (m_depth == 1) {
        m_committing = true;
        const auto fine = qScopeGuard([this] { m_committing = false; });
        execute(QStringLiteral("COMMIT"));
    } else {
        execute(QStringLiteral("RELEASE sp%1").arg(m_depth - 1));
    }
    --m_depth;
}

int Connection::refuseStrayCommit(void *connection)
{
    // Any other commit while our transaction is open comes from a statement run after the database ended
    // that transaction by itself: saved on its own, it would keep half of the work.
    const auto *c = static_cast<const Connection *>(connection);
    // A nonzero return turns that commit into a rollback, reported as
    // SQLITE_CONSTRAINT_COMMITHOOK.
    return c->m_depth > 0 && !c->m_committing ? 1 : 0;
}

// The engine is back in autocommit while the depth is positive only when it rolled the transaction
// back by itself, as it can after a full disk.
bool Connection::transactionLost() const
{
    return m_depth > 0 && m_db && sqlite3_get_autocommit(m_db) != 0;
}

// The outer level rolls back everything. An inner one rolls back to its savepoint and releases it
// (depth 2 runs ROLLBACK TO sp1; RELEASE sp1), leaving the outer transaction open. Errors are
// ignored, so the depth also comes down for a transaction the engine already ended.
void Connection::rollback()
{
    if (m_depth <= 0 || !m_db)
        return;
    char *err = nullptr;
    if (m_depth == 1) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, &err);
    } else {
        const QByteArray sp = QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1").arg(m_depth - 1).toUtf8();
        sqlite3_exec(m_db, sp.constData(), nullptr, nullptr, &err);
    }
    sqlite3_free(err);
    --m_depth;
}

// Matches names ignoring case and returns the spelling stored in the schema: misura finds Misura.
// No match gives an empty string.
QString Connection::canonicalName(const QString &tableOrView)
{
    if (!m_db)
        return QString();
    PreparedStatement st(
        *this, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"),
        {tableOrView});
    QString name;
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW)
        name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
    else if (rc != SQLITE_DONE)
        raise(rc); // a failed read is no missing table
    return name;
}

bool Connection::tableOrViewExists(const QString &name)
{
    return !canonicalName(name).isEmpty();
}

QStringList Connection::columnsOf(const QString &tableOrView)
{
    QStringList cols;
    const QString name = canonicalName(tableOrView);
    if (name.isEmpty())
        return cols;
    PreparedStatement st(*this, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(name)));
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1)));
    if (rc != SQLITE_DONE)
        raise(rc);
    return cols;
}

// The pk column of table_info is each column's position in the key, 0 for the others, and sorting
// on it gives the declared key order. PRIMARY KEY (CodAsse, CodMisura) gives pk 1 and 2, hence
// CodAsse, CodMisura, whatever the order of the columns.
QStringList Connection::primaryKeyOf(const QString &table)
{
    QList<QPair<int, QString>> keys;
    const QString name = canonicalName(table);
    if (name.isEmpty())
        return {};
    {
        PreparedStatement st(*this, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(name)));
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            const int pk = sqlite3_column_int(st.get(), 5);
            if (pk > 0)
                keys << qMakePair(pk, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1))));
        }
        if (rc != SQLITE_DONE)
            raise(rc);
    }
    std::sort(keys.begin(), keys.end());
    QStringList out;
    for (const auto &k : keys)
        out << k.second;
    return out;
}

// Begins a level on construction. The destructor rolls back unless commit succeeded, so an
// exception anywhere in the scope undoes the level.
Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_connection.rollback();
}

// m_done is set only after commit returns, so a commit that throws is rolled back by the
// destructor.
void Transaction::commit()
{
    m_connection.commit();
    m_done = true;
}
