#pragma once
// One connection to the encrypted application database (SQLCipher through the sqlite3 C API).
//
// Errors: every operation that fails throws DbError, which carries the number the program's error
// handlers test (3021 no current row, 3709 connection closed, DbErr::RowDeleted ...) and a description.
// Statements take their values as bound parameters only: no outside text ever becomes SQL.
//
// Share modes between processes: every open connection holds a shared flock on a lock file beside the
// database ("<database>.lck"); ShareMode::Exclusive takes it exclusively, without waiting, so it fails
// while any other connection (of this or another process) has the database open, and while it is held
// nobody else can open the database.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;
class Recordset;

// Error numbers, as the program's messages print them (signed 32-bit).
namespace DbErr {
constexpr qint32 InvalidArgument = 5;           // bad identifier or argument given to a helper
constexpr qint32 DiskFull = 61;                 // a write found no room: "Disco pieno", as for any file
constexpr qint32 WrongArguments = 3001;         // bad filter/sort/find criterion
constexpr qint32 NoCurrentRow = 3021;           // BOF or EOF, or the current row was deleted
constexpr qint32 FileNotFound = 3024;           // the database file does not exist
constexpr qint32 ReadOnly = 3027;               // the database may be read but not written by this user
constexpr qint32 WrongPassword = 3031;          // wrong password, or the file is not an encrypted database
constexpr qint32 FileInUse = 3045;              // the database is held exclusively by another connection
constexpr qint32 NotUpdatable = 3251;           // the recordset or the column cannot be written
constexpr qint32 ItemNotFound = 3265;           // no field of that name or position
constexpr qint32 NotADatabase = 3343;           // an empty file or one without any table
constexpr qint32 ObjectClosed = 3704;           // operation on a closed recordset
constexpr qint32 ObjectOpen = 3705;             // open of a recordset that is already open
constexpr qint32 ConnectionClosed = 3709;       // the recordset's connection is closed or was reopened
constexpr qint32 TableNotFound = qint32(0x80040E37u);
constexpr qint32 ParameterMissing = qint32(0x80040E10u); // what a SELECT of a missing column gives
constexpr qint32 RowDeleted = qint32(0x80040E38u);       // the row to update/delete is no longer there
constexpr qint32 CantConvertValue = qint32(0x80040E07u); // a value the column cannot take
constexpr qint32 TextTooLong = qint32(0x80040E57u);      // text longer than the column's width
constexpr qint32 GeneralFailure = qint32(0x80004005u);   // constraint violations, locks, other failures
}

class DbError : public std::runtime_error
{
public:
    // The rule of the schema a write broke (number GeneralFailure), for callers that handle one themselves.
    enum class Constraint { None, Unique, NotNull, ForeignKey, Check, Other };
    DbError(qint32 number, const QString &description, Constraint constraint = Constraint::None);
    qint32 number() const { return m_number; }
    QString description() const { return m_description; }
    Constraint constraint() const { return m_constraint; }

private:
    qint32 m_number;
    QString m_description;
    Constraint m_constraint;
};

enum class ShareMode {
    Shared,    // other connections may open the database too (Multiutenza)
    Exclusive  // no other connection may have it open (StandAlone, the exclusive reopen)
};

class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing database. Never creates a file. Throws DbError: FileNotFound, WrongPassword,
    // NotADatabase, FileInUse, ReadOnly (a file this user may read but not write: every use of the program
    // writes it, so it is said now rather than at the first save), ObjectOpen (already open). Every open
    // starts a new generation (see below).
    void open(const QString &path, const QString &password, ShareMode mode = ShareMode::Shared);
    // How long an operation waits for another connection's lock before it fails with FileInUse: 30 s.
    static void setBusyTimeout(int ms);
    // Opens again with the settings of the last open (path, password, mode).
    void reopen();
    // Closes the database, releases the lock and closes every recordset opened over it. No-op when closed.
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Settings of the last open (kept after close, so that "open again with the current settings" works).
    QString path() const { return m_path; }
    // The key of the last open: copies of this database are written with it.
    QString password() const { return m_password; }
    ShareMode mode() const { return m_mode; }
    void setMode(ShareMode mode) { m_mode = mode; }
    bool hasSettings() const { return !m_path.isEmpty(); }

    // Increases at every open: a recordset bound to an older generation gets error 3709.
    quint64 generation() const { return m_generation; }

    // Runs one statement with bound parameters (positional "?" in order). Returns the rows changed.
    int execute(const QString &sql, const QVariantList &params = {});
    // First column of the first row; throws NoCurrentRow when there is no row. Null comes back invalid.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs a trusted script of several statements (the schema files). Never for outside text.
    void executeScript(const QString &sql);

    // Transactions (nested levels become savepoints). Prefer the Transaction guard.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // True when the database ended our open transaction itself after an error (a full disk rolls the
    // whole transaction back): every statement then fails, so that nothing is saved outside it. The
    // database itself refuses to save anything but the transaction's own COMMIT while it is open, so
    // statements that reach it by other ways (scripts, a statement prepared before) save nothing either.
    bool transactionLost() const;

    // Schema look-ups used by recordsets and helpers.
    bool tableOrViewExists(const QString &name);
    QString canonicalName(const QString &tableOrView); // the stored spelling, "" when missing
    QStringList columnsOf(const QString &tableOrView);   // in declared order, "" list when missing
    QStringList primaryKeyOf(const QString &table);      // in key order; empty when the table has none

    sqlite3 *handle() const { return m_db; }

    // Creates a new encrypted database file (fails with GeneralFailure if a file stands under the name; a
    // link there is removed, its target untouched) and opens it exclusively. Used only to build the database
    // from the schema.
    void createNew(const QString &path, const QString &password);

    // Turns the last sqlite error of this connection into a DbError. A broken constraint reads in Italian,
    // naming the table and columns (a foreign key names the table the failing statement writes).
    [[noreturn]] void raise(int rc, const QString &context = QString()) const;
    [[noreturn]] void raise(int rc, sqlite3_stmt *statement) const;

private:
    friend class Recordset;
    friend class PreparedStatement;
    // Statements are prepared once per text and kept until the connection closes; one in use is
    // lent to nobody else (a second user of the same text gets a statement of its own).
    struct CachedStatement {
        sqlite3_stmt *statement = nullptr;
        bool inUse = false;
    };
    sqlite3_stmt *acquireStatement(const QString &sql, bool *cached) const;
    void releaseStatement(const QString &sql, sqlite3_stmt *statement, bool cached) const;
    void finalizeStatements();
    void registerRecordset(Recordset *rs) { m_recordsets.insert(rs); }
    void unregisterRecordset(Recordset *rs) { m_recordsets.remove(rs); }
    void openFile(const QString &path, const QString &password, ShareMode mode, bool create);
    // 0 locked, 1 held by another connection, 2 no lock file, 3 refused otherwise (*refusal: the errno)
    int lock(ShareMode mode, int *refusal = nullptr);
    void unlock();
    static int refuseStrayCommit(void *connection);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_password;
    ShareMode m_mode = ShareMode::Shared;
    quint64 m_generation = 0;
    int m_lockFd = -1;
    int m_depth = 0;
    bool m_committing = false; // our COMMIT is running: the one commit allowed while a transaction is open
    QSet<Recordset *> m_recordsets;
    mutable QHash<QString, CachedStatement> m_statements;
};

// True when a failed sqlite call ran out of room: SQLite's own "full", or a write the system refused
// for want of space (a full disk, the user's quota, the file size limit). db may be null.
bool isDiskFull(int sqliteCode, sqlite3 *db);

// A result column's value as the recordset reads it: typed by the column's declared type, Null invalid.
QVariant karvelosColumnValue(sqlite3_stmt *st, int i);

// A statement with its values bound (positional "?" in order), from the connection's cache; reset
// and handed back when it goes. Throws DbError as the connection's operations do.
class PreparedStatement
{
public:
    PreparedStatement(const Connection &connection, const QString &sql, const QVariantList &params = {});
    // For a statement run many times: its values come through bind() before each run().
    struct BindLater {};
    PreparedStatement(const Connection &connection, const QString &sql, BindLater);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;
    sqlite3_stmt *get() const { return m_statement; }
    // For a statement run many times: new values for the next run, the run itself (no rows back;
    // returns the rows changed), and the reset that forgets the values.
    void bind(int index, const QVariant &value);
    int run();
    void reset();

private:
    const Connection &m_connection;
    QString m_sql;
    sqlite3_stmt *m_statement = nullptr;
    bool m_cached = false;
};

// Holds a database exclusively without opening it: the same lock as ShareMode::Exclusive, so while
// it lives no connection of any process (this one included) can open the database, and it is not held
// (held() false) while any connection has it open. For work on the file itself (backup, restore).
class ExclusiveHold
{
public:
    explicit ExclusiveHold(const QString &databasePath);
    ~ExclusiveHold();
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;
    bool held() const { return m_fd >= 0; }
    // Not held although no connection holds the database: why, in Italian (a folder that takes no locks,
    // a lock file that cannot be made or written); "" otherwise.
    QString refusal() const { return m_refusal; }

private:
    int m_fd = -1;
    QString m_refusal;
};

// The program's "file in use" (FileInUse, in Italian) for a database that another connection holds.
DbError fileInUseError(const QString &databasePath);

// What a failed call of the engine means to the program, from one table that connections and copies share:
// the error's number and its Italian text, naming the database (path) where the program has its own. A
// statement of a connection gets the connection's numbers (FileInUse, DiskFull, ReadOnly for a database this
// user may only read, else GeneralFailure in the engine's words); a copy reading or writing a database file the run-time's (3045, 61, 70 reading or 75
// writing a file that may not be opened, else 57). db, when given, tells a write refused for want of room.
enum class EngineUse { Statement, Reading, Writing };
DbError engineError(int sqliteCode, sqlite3 *db, const QString &path, EngineUse use);
// True when the failure is another connection holding the database (busy or locked).
bool engineBusy(int sqliteCode);

// The lock file beside a database that its connections and holds take; it stays when they end.
QString lockFileOf(const QString &databasePath);

// Rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &m_connection;
    bool m_done = false;
};
