#include "DbPeer.h"
#include "LockSeam.h"
#include "TestSupport.h"

#include "ground/Schema.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/EngineFiles.h"
#include "platform/Recordset.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The key for every database made here; it holds both a single and a double quote character.
const QString Password = QStringLiteral("Pr0va'\"x");

// A database file this user may read but not write, which the modes cannot show while the tests run as
// root: for as long as it lives, the engine's opens of the file for writing are refused with EACCES.
class ReadOnlyFile
{
public:
    // Installs the program's engine file layer first, then replaces the default VFS's open system
    // call with refusingOpen and keeps the previous call so it can forward to it. The path is
    // stored in canonical form, so any other spelling of the same file, a link included, still
    // matches.
    explicit ReadOnlyFile(const QString &path)
    {
        EngineFiles::install();
        // A null name asks the engine for its default VFS, the one that later opens go through.
        vfs = sqlite3_vfs_find(nullptr);
        previous = vfs->xGetSystemCall(vfs, "open");
        refused = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&refusingOpen));
    }
    // Puts the saved open call back and forgets the path, so opens of the file made after this
    // object is gone are no longer refused.
    ~ReadOnlyFile()
    {
        vfs->xSetSystemCall(vfs, "open", previous);
        refused.clear();
    }
    // Copying is deleted because the hook and its state are static: a copy's destructor would
    // restore the call a second time.
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

private:
    // Refuses with EACCES any open of the stored file whose access mode is not read-only, as the
    // system does for a file the user may not write. Every other open, including a read-only open
    // of that same file, goes unchanged to the saved call.
    static int refusingOpen(const char *path, int flags, int mode)
    {
        if ((flags & O_ACCMODE) != O_RDONLY && QFileInfo(QFile::decodeName(path)).canonicalFilePath() == QFile::decodeName(refused)) {
            errno = EACCES;
            return -1;
        }
        return reinterpret_cast<int (*)(const char *, int, int)>(previous)(path, flags, mode);
    }
    static inline sqlite3_vfs *vfs = nullptr;
    static inline sqlite3_syscall_ptr previous = nullptr;
    static inline QByteArray refused;
};

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT

private:
    // Creates the program's schema as KARVELOS.mdb in the folder, keyed with Password, and returns
    // the full path.
    QString makeDatabase(const TestProgramFolder &folder)
    {
        const QString path = folder.file(QStringLiteral("KARVELOS.mdb"));
        Schema::createDatabase(path, Password);
        return path;
    }

private slots:
    void openFailsClearly_data()
    {
        // Each row names how the file is spoiled and the DbErr number the open must raise. A text
        // file counts as a wrong password; an empty file and a keyed file without the program's
        // tables count as not a database.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");
        QTest::newRow("wrong password") << "password" << int(DbErr::WrongPassword);
        QTest::newRow("missing file") << "missing" << int(DbErr::FileNotFound);
        QTest::newRow("text file") << "text" << int(DbErr::WrongPassword);
        QTest::newRow("empty file") << "empty" << int(DbErr::NotADatabase);
        QTest::newRow("plain sqlite without tables") << "plain" << int(DbErr::NotADatabase);
        // Said when it is opened, before anything is typed in vain.
        QTest::newRow("file this user may not write") << "readonly" << int(DbErr::ReadOnly);
    }
    void openFailsClearly()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        TestProgramFolder folder;
        QString path = folder.file(QStringLiteral("KARVELOS.mdb"));
        QString password = Password;
        if (kind == QLatin1String("password")) {
            makeDatabase(folder);
            password = QStringLiteral("sbagliata");
        } else if (kind == QLatin1String("text")) {
            folder.write(QStringLiteral("KARVELOS.mdb"), QStringLiteral("questo non è un database\nma testo"));
        } else if (kind == QLatin1String("empty")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("readonly")) {
            makeDatabase(folder);
        } else if (kind == QLatin1String("plain")) {
            Connection c;
            // createNew alone gives a keyed file with none of the tables that
            // Schema::createDatabase adds, which is the case this row needs.
            c.createNew(path, password);
            c.close();
        }
        // The file's bytes before the open, so the end of the slot can show that the failing open
        // changed nothing; with no file the array is empty and absence is checked instead.
        const QByteArray before = QFile::exists(path) ? [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();

        std::unique_ptr<ReadOnlyFile> readOnly;
        // The hook goes in only after makeDatabase has written the file, and only for this row, so
        // the database could still be created.
        if (kind == QLatin1String("readonly"))
            readOnly = std::make_unique<ReadOnlyFile>(path);
        Connection c;
        try {
            c.open(path, password);
            QFAIL("open should fail");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), number);
            QVERIFY(!e.description().isEmpty());
            // The word readonly must not appear, so the text is the program's own and not the
            // engine's message.
            QVERIFY(!e.description().contains(QLatin1String("readonly")));
        }
        // Lifted before the checks below so that no later row or slot runs with the hook still in
        // place.
        readOnly.reset();
        QVERIFY(!c.isOpen());
        if (kind == QLatin1String("missing")) {
            QVERIFY(!QFile::exists(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before); // the file is left as it was
        }
    }

    void boundParametersNeverBecomeSql()
    {
        TestProgramFolder folder;
        Connection c;
        c.open(makeDatabase(folder), Password);
        // A value that would end the statement and drop a table if it were pasted into the SQL.
        // Reading it back unchanged, with Domande still present, shows that it was bound as data.
        const QString nasty = QStringLiteral("X'); DROP TABLE Domande; --");
        c.execute(QStringLiteral("INSERT INTO Domande (NumDoma, DenominazioneOP) VALUES (?, ?)"), {1, nasty});
        QCOMPARE(c.scalar(QStringLiteral("SELECT DenominazioneOP FROM Domande WHERE NumDoma = ?"), {1}).toString(), nasty);
        // Asked for in lower case, so finding Domande shows that the lookup ignores case.
        QVERIFY(c.tableOrViewExists(QStringLiteral("domande")));
        // A missing value for a parameter is an error, not an empty value.
        try {
            // A ? with no value bound raises ParameterMissing rather than running with NULL and
            // deleting nothing.
            c.execute(QStringLiteral("DELETE FROM Domande WHERE NumDoma = ?"));
            QFAIL("missing parameter accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::ParameterMissing);
        }
        try {
            c.scalar(QStringLiteral("SELECT * FROM Manca"));
            QFAIL("missing table accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::TableNotFound);
        }
        try {
            // scalar on a query that returns no row raises NoCurrentRow instead of returning an
            // empty value.
            c.scalar(QStringLiteral("SELECT NumDoma FROM Domande WHERE NumDoma = ?"), {99});
            QFAIL("no row");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::NoCurrentRow);
        }
    }

    void transactionGuardRollsBackUnlessCommitted()
    {
        TestProgramFolder folder;
        Connection c;
        c.open(makeDatabase(folder), Password);
        {
            Transaction t(c);
            c.execute(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (1)"));
            {
                // A Transaction opened while another is active on the same connection becomes a
                // savepoint: leaving its scope without commit undoes only row 2, which is why the
                // count below is 1.
                Transaction inner(c); // nested: a savepoint
                c.execute(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (2)"));
            }
            QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 1);
        }
        // The outer scope ended without commit, so row 1 is gone as well.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 0);
        {
            Transaction t(c);
            c.execute(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (3)"));
            t.commit();
        }
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 1);
        // Deleting an application removes its sites and courses in the same statement.
        c.execute(QStringLiteral("INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata) VALUES (3, 1)"));
        c.execute(QStringLiteral("INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso) VALUES (3, 1, '0001')"));
        // The two rows just added depend on application 3, so the counts of zero that follow rest
        // on the schema cascading this delete.
        c.execute(QStringLiteral("DELETE FROM Domande WHERE NumDoma = 3"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM CorsiSediInteressate")).toInt(), 0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM CorsiProp")).toInt(), 0);
    }

    // When the database ends a transaction itself (as it does after a full disk), a statement that would
    // now run outside it, to be saved on its own, is refused, whichever way it reaches the database: a
    // statement prepared before the loss, a script, or one prepared on the handle itself.
    void statementsAfterALostTransactionAreRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("statement") << "execute";
        QTest::newRow("statement prepared before") << "prepared";
        QTest::newRow("script") << "script";
        QTest::newRow("statement of the handle") << "handle";
    }
    void statementsAfterALostTransactionAreRefused()
    {
        QFETCH(QString, how);
        TestProgramFolder folder;
        Connection c;
        c.open(makeDatabase(folder), Password);
        // The one text that every route must report once the engine has ended the transaction
        // itself.
        const QString perdita = QStringLiteral("La transazione è stata annullata dalla base dati dopo un errore: "
                                               "nessuna delle sue modifiche è stata salvata.");
        {
            Transaction t(c);
            const QString inserimento = QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (?)");
            // Prepared while the transaction is still alive, with BindLater, so the prepared route
            // binds and runs a statement that existed before the loss.
            PreparedStatement preparata(c, inserimento, PreparedStatement::BindLater{});
            sqlite3_stmt *grezza = nullptr;
            // Prepared directly on the raw handle, outside Connection, to check that statements
            // made that way are refused too.
            QCOMPARE(sqlite3_prepare_v2(c.handle(), "INSERT INTO Domande (NumDoma) VALUES (3)", -1, &grezza, nullptr),
                     SQLITE_OK);
            c.execute(inserimento, {1});
            // ROLLBACK sent straight to the handle ends the transaction without the Transaction
            // object knowing, as the engine does after a full disk; transactionLost must now
            // report it.
            sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            QVERIFY(c.transactionLost());
            if (how == QLatin1String("handle")) {
                // The raw statement must not complete while the loss stands, even though it never
                // passes through Connection.
                QVERIFY(sqlite3_step(grezza) != SQLITE_DONE);
                // What the handle's users report, the connection's error table tells.
                try {
                    c.raise(sqlite3_extended_errcode(c.handle()));
                } catch (const DbError &e) {
                    QCOMPARE(e.description(), perdita);
                }
            } else {
                try {
                    if (how == QLatin1String("execute")) {
                        c.execute(inserimento, {2});
                    } else if (how == QLatin1String("prepared")) {
                        preparata.bind(1, 2);
                        preparata.run();
                    } else {
                        c.executeScript(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (2);"));
                    }
                    QFAIL("a statement ran outside the transaction");
                } catch (const DbError &e) {
                    // The refusal has the general failure number, with the specific cause carried
                    // only in the description.
                    QCOMPARE(e.number(), DbErr::GeneralFailure);
                    QCOMPARE(e.description(), perdita);
                }
            }
            // The raw statement is finalized here because it does not belong to the connection.
            sqlite3_finalize(grezza);
            // The commit must still throw: the transaction it would end no longer exists.
            QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
        }
        // Leaving the scope clears the lost state, and row 1, written before the rollback, was not
        // kept either.
        QVERIFY(!c.transactionLost());
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 0);
        // Outside a transaction statements save as ever.
        c.executeScript(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (4);"));
        c.execute(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (5)"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 2);
    }

    // A write that breaks a rule of the schema is error 0x80004005 with an Italian text naming the table
    // and the columns, whichever way it reaches the database: never the engine's English.
    void brokenConstraintsReadInItalian_data()
    {
        // Each row gives the route, the statement that fails, the expected DbError::Constraint
        // kind and the exact Italian text.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("constraint");
        QTest::addColumn<QString>("text");
        using C = DbError::Constraint;
        const QString asse = QStringLiteral("INSERT INTO Asse (CodAsse, DesAsse) VALUES ('t1', 'Altro')");
        const QString duplicato =
            QStringLiteral("Valore duplicato nella tabella Asse, colonna CodAsse: una riga con la stessa chiave esiste già.");
        // 't1' clashes with the 'T1' inserted during setup, so the row shows that Asse's key
        // compares without regard to case.
        QTest::newRow("key repeated in another case") << "execute" << asse << int(C::Unique) << duplicato;
        QTest::newRow("key repeated, prepared") << "prepared" << asse << int(C::Unique) << duplicato;
        QTest::newRow("key repeated, in a script") << "script" << asse << int(C::Unique) << duplicato;
        // The setup stored ('t1', '1'); this insert differs only in case, so the two-column key is
        // repeated and both columns are named in the text.
        QTest::newRow("key of two columns")
            << "execute" << "INSERT INTO Misura (CodAsse, CodMisura) VALUES ('T1', '1')" << int(C::Unique)
            << "Valore duplicato nella tabella Misura, colonne CodAsse, CodMisura: una riga con la stessa chiave esiste già.";
        QTest::newRow("whole-number key")
            << "execute" << "INSERT INTO Domande (NumDoma) VALUES (7)" << int(C::Unique)
            << "Valore duplicato nella tabella Domande, colonna NumDoma: una riga con la stessa chiave esiste già.";
        QTest::newRow("missing value")
            << "execute" << "INSERT INTO Asse (DesAsse) VALUES ('Senza codice')" << int(C::NotNull)
            << "Valore mancante nella tabella Asse, colonna CodAsse, che non può restare vuota.";
        QTest::newRow("missing value by an update")
            << "execute" << "UPDATE Asse SET CodAsse = NULL" << int(C::NotNull)
            << "Valore mancante nella tabella Asse, colonna CodAsse, che non può restare vuota.";
        QTest::newRow("foreign key")
            << "execute" << "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata) VALUES (99, 1)" << int(C::ForeignKey)
            << "Valore senza corrispondenza nella tabella CorsiSediInteressate, colonna NumDoma: nessuna riga "
               "corrispondente nella tabella Domande.";
        // Through a script only the short text is expected, which names neither the table nor the
        // column.
        QTest::newRow("foreign key, in a script")
            << "script" << "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata) VALUES (99, 1)" << int(C::ForeignKey)
            << "Valore senza corrispondenza: la riga a cui rimanda non esiste.";
        // The child's own column is named, whatever the parent calls its key, and the table without quotes.
        const QString rimando = QStringLiteral("Valore senza corrispondenza nella tabella Rimando, colonna Numero: nessuna "
                                               "riga corrispondente nella tabella Domande.");
        QTest::newRow("foreign key of another name")
            << "execute" << "INSERT INTO Rimando (Numero) VALUES (99)" << int(C::ForeignKey) << rimando;
        QTest::newRow("foreign key, table in quotes")
            << "execute" << "INSERT INTO \"Rimando\" (Numero) VALUES (99)" << int(C::ForeignKey) << rimando;
        // Application 7 is referenced by the Rimando row added during setup, so the delete is
        // refused and the text names only the parent table.
        QTest::newRow("delete of a row still used")
            << "execute" << "DELETE FROM Domande WHERE NumDoma = 7" << int(C::ForeignKey)
            << "La riga nella tabella Domande è ancora usata da un'altra tabella.";
        // The message passed to RAISE in the trigger comes back as it is, with constraint kind
        // Other.
        QTest::newRow("a trigger's own words")
            << "execute" << "UPDATE Asse SET DesAsse = 'x'" << int(C::Other) << "bloccato";
        // The CHECK is named by its constraint name, positivo, which the setup gives it.
        QTest::newRow("check")
            << "execute" << "INSERT INTO Prova (Valore) VALUES (-1)" << int(C::Check)
            << "Valore non ammesso nella tabella Prova dal vincolo positivo.";
    }
    void brokenConstraintsReadInItalian()
    {
        QFETCH(QString, how);
        QFETCH(QString, statement);
        QFETCH(int, constraint);
        QFETCH(QString, text);
        TestProgramFolder folder;
        Connection c;
        c.open(makeDatabase(folder), Password);
        // The setup gives each row the data it needs to clash with: a key for Asse and Misura,
        // application 7, a table with a named CHECK, a child table whose column name differs from
        // its parent's key, and a trigger that rejects updates to DesAsse.
        c.executeScript(QStringLiteral("INSERT INTO Asse VALUES ('T1', 'Asse T1'); INSERT INTO Misura (CodAsse, CodMisura) "
                                       "VALUES ('t1', '1'); INSERT INTO Domande (NumDoma) VALUES (7); "
                                       "CREATE TABLE Prova (Valore INTEGER CONSTRAINT positivo CHECK (Valore > 0)); "
                                       "CREATE TABLE Rimando (Numero INTEGER REFERENCES Domande (NumDoma)); "
                                       "INSERT INTO Rimando VALUES (7); "
                                       "CREATE TRIGGER Blocco BEFORE UPDATE OF DesAsse ON Asse BEGIN SELECT RAISE(ABORT, 'bloccato'); END;"));
        try {
            if (how == QLatin1String("execute")) {
                c.execute(statement);
            } else if (how == QLatin1String("prepared")) {
                PreparedStatement p(c, statement);
                p.run();
            } else {
                c.executeScript(statement + QLatin1Char(';'));
            }
            QFAIL("the write was taken");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::GeneralFailure);
            QCOMPARE(e.description(), text);
            QCOMPARE(int(e.constraint()), constraint);
        }
        // Asse still has only its setup row and CorsiSediInteressate is still empty, so no route
        // left a partial write behind.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Asse")).toInt(), 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM CorsiSediInteressate")).toInt(), 0);
    }

    // A write that finds no room is error 61 "Disco pieno", whether the system refuses to grow the file or
    // the database reaches its own limit, and the transaction it was in leaves nothing behind.
    void fullDiskIsDiskFull_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("file may not grow, at the commit") << "filesize";
        QTest::newRow("page limit, in a statement") << "pages";
        QTest::newRow("page limit, in a script") << "script";
    }
    void fullDiskIsDiskFull()
    {
        QFETCH(QString, how);
        TestProgramFolder folder;
        const QString path = makeDatabase(folder);
        Connection c;
        c.open(path, Password);
        if (how != QLatin1String("filesize")) {
            // max_page_count is set to the current page count, so the first write that needs a new
            // page fails inside the engine itself.
            const int pagine = c.scalar(QStringLiteral("PRAGMA page_count")).toInt();
            c.scalar(QStringLiteral("PRAGMA max_page_count = %1").arg(pagine));
        }
        // Two thousand rows with 90-character names are more than the file can take without
        // growing.
        const QString nome(90, QLatin1Char('x'));
        const QString inserimento = QStringLiteral("INSERT INTO Domande (NumDoma, DenominazioneOP) VALUES (?, ?)");
        try {
            // Both the limit and the Transaction live in the try block, so unwinding destroys the
            // Transaction first, while the limit is still in force, and then lifts the limit
            // before the catch runs.
            std::unique_ptr<FileSizeLimit> limit;
            if (how == QLatin1String("filesize"))
                limit = std::make_unique<FileSizeLimit>(QFileInfo(path).size());
            Transaction t(c);
            if (how == QLatin1String("script")) {
                QString script;
                for (int i = 1; i <= 2000; ++i)
                    script += QStringLiteral("INSERT INTO Domande (NumDoma, DenominazioneOP) VALUES (%1, '%2');")
                                  .arg(i)
                                  .arg(nome);
                c.executeScript(script);
            } else {
                for (int i = 1; i <= 2000; ++i)
                    c.execute(inserimento, {i, nome});
            }
            t.commit();
            QFAIL("the writes fitted");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::DiskFull);
            // DiskFull is also checked against the number 61 itself, so that a change to the enum
            // value cannot pass unnoticed.
            QCOMPARE(e.number(), 61);
            QCOMPARE(e.description(), QStringLiteral("Disco pieno"));
        }
        // The failure must end the transaction; after the close and reopen the count is still
        // zero, so nothing reached the file.
        QVERIFY(!c.inTransaction());
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 0);
        c.close();
        c.open(path, Password);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 0);
    }

    // A database that may be read but not written, found so only at the write (a share that tells only
    // then): the program's own 3027 in Italian, never the engine's English, and nothing is written.
    void readOnlyDatabaseSaysSo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a statement") << "statement";
        QTest::newRow("a script") << "script";
        QTest::newRow("a recordset saves") << "recordset";
    }
    void readOnlyDatabaseSaysSo()
    {
        QFETCH(QString, how);
        TestProgramFolder folder;
        const QString path = makeDatabase(folder);
        Connection c;
        c.open(path, Password);
        // query_only makes every write fail when it runs, as the share in the comment above does,
        // although the open has already succeeded.
        c.execute(QStringLiteral("PRAGMA query_only = 1"));
        try {
            if (how == QLatin1String("statement")) {
                c.execute(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (1)"));
            } else if (how == QLatin1String("script")) {
                c.executeScript(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (1);"));
            } else {
                // The recordset route writes by opening the table, adding a row, setting its key
                // and calling Update.
                Recordset rs;
                rs.open(c, QStringLiteral("Domande"));
                rs.AddNew();
                rs.setValue(QStringLiteral("NumDoma"), 1);
                rs.Update();
            }
            QFAIL("the write went through");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::ReadOnly);
            QCOMPARE(e.number(), 3027);
            QCOMPARE(e.description(), QStringLiteral("Impossibile aggiornare. La base dati '%1' è di sola lettura per "
                                                     "questo utente: le modifiche non possono essere salvate.")
                                          .arg(path));
        }
        // Writes are allowed again only so the count can be read; zero shows that no route wrote
        // anything.
        c.execute(QStringLiteral("PRAGMA query_only = 0"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 0);
    }

    // A database held by another workstation's write past the busy wait (SQLITE_BUSY), or a table still
    // being read (SQLITE_LOCKED), is the program's own 3045 in Italian, and the database stays sound.
    void lockedDatabaseIsFileInUse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("busy: a statement") << "statement";
        QTest::newRow("busy: a transaction begins") << "transaction";
        QTest::newRow("busy: a script") << "script";
        QTest::newRow("busy: a recordset reads") << "recordset";
        QTest::newRow("locked: a table dropped while read") << "locked";
    }
    void lockedDatabaseIsFileInUse()
    {
        QFETCH(QString, how);
        TestProgramFolder folder;
        const QString path = makeDatabase(folder);
        Connection c;
        c.open(path, Password);
        // A 50 ms busy wait on this connection only, so a held database fails quickly instead of
        // after a long wait.
        sqlite3_busy_timeout(c.handle(), 50);
        Connection altra;
        altra.open(path, Password);
        // The recordset row, whose open only reads, has the other connection take an EXCLUSIVE
        // hold; the writing rows need only IMMEDIATE.
        const char *presa = how == QLatin1String("recordset") ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
        if (how != QLatin1String("locked")) {
            QCOMPARE(sqlite3_exec(altra.handle(), presa, nullptr, nullptr, nullptr), SQLITE_OK);
            // The other connection's write of row 1 sits in its open transaction until the COMMIT
            // further down.
            altra.execute(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (1)"));
        }
        const QString inserimento = QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (2)");
        try {
            if (how == QLatin1String("statement")) {
                c.execute(inserimento);
            } else if (how == QLatin1String("transaction")) {
                Transaction t(c);
                c.execute(inserimento);
                t.commit();
            } else if (how == QLatin1String("script")) {
                c.executeScript(inserimento);
            } else if (how == QLatin1String("recordset")) {
                Recordset rs;
                rs.open(c, QStringLiteral("Domande"));
            } else {
                // A table dropped while a read on it is still in progress gives SQLITE_LOCKED on
                // this same connection, so this row needs no second connection.
                c.executeScript(QStringLiteral("CREATE TABLE Letta (x); INSERT INTO Letta VALUES (1); "
                                               "INSERT INTO Letta VALUES (2);"));
                PreparedStatement lettura(c, QStringLiteral("SELECT x FROM Letta"));
                // Stepped once to a row, which leaves the read open when the DROP runs.
                QCOMPARE(sqlite3_step(lettura.get()), SQLITE_ROW);
                c.execute(QStringLiteral("DROP TABLE Letta"));
            }
            QFAIL("the database was not held");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::FileInUse);
            QCOMPARE(e.number(), 3045);
            QCOMPARE(e.description(), QStringLiteral("Impossibile utilizzare '%1'; file già in uso.").arg(path));
        }
        // Each failure must leave this connection outside any transaction, including when it
        // happens inside a Transaction scope.
        QVERIFY(!c.inTransaction());
        if (how != QLatin1String("locked"))
            QCOMPARE(sqlite3_exec(altra.handle(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        altra.close();
        // Once the other has finished, the same write goes through.
        c.execute(inserimento);
        // Two rows when the other connection's row 1 was committed; one in the locked row, where
        // only this connection ever wrote.
        const int attese = how == QLatin1String("locked") ? 1 : 2;
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), attese);
        // The integrity check shows that the refused writes left the database sound.
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // Held by a connection that does not take the program's lock (another SQLite program): the open waits
    // for it, then fails with the program's own 3045, and the holder's work goes on.
    void openOfBusyDatabaseIsFileInUse()
    {
        TestProgramFolder folder;
        const QString path = makeDatabase(folder);
        // A raw handle rather than a Connection, so it holds only the engine's lock and not the
        // program's.
        sqlite3 *altro = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &altro), SQLITE_OK);
        const QByteArray chiave = Password.toUtf8();
        // Keyed with the same password, so this handle can read and write the file.
        sqlite3_key(altro, chiave.constData(), chiave.size());
        // BEGIN EXCLUSIVE followed by a write keeps the engine's lock held until the COMMIT below.
        QCOMPARE(sqlite3_exec(altro, "BEGIN EXCLUSIVE; INSERT INTO Domande (NumDoma) VALUES (1)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // The busy wait is process-wide; it is shortened for this open, and the guard sets it back
        // to 30000 ms however the slot ends.
        Connection::setBusyTimeout(200);
        const auto attesaNormale = qScopeGuard([] { Connection::setBusyTimeout(30000); });
        Connection c;
        try {
            c.open(path, Password);
            QFAIL("the database was not held");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::FileInUse);
            QCOMPARE(e.description(), QStringLiteral("Impossibile utilizzare '%1'; file già in uso.").arg(path));
        }
        QVERIFY(!c.isOpen());
        QCOMPARE(sqlite3_exec(altro, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(altro);
        c.open(path, Password);
        // Once the holder has committed, the open goes through and sees the holder's row.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 1);
    }

    // A lock the share refuses is not another workstation's: the open says why, never "file già in uso".
    // On NFS an exclusive lock needs the lock file open for writing, so a new one may be written by whoever
    // may write the database, and one that another user left read-only is named as the cause.
    void lockRefusedByTheShare_data()
    {
        QTest::addColumn<int>("kind");
        // Root creates the lock file read-only and the open then runs as nobody.
        QTest::addColumn<bool>("altroUtente"); // the lock file is root's and read-only, the open nobody's
        QTest::addColumn<QString>("motivo");   // "" when the open succeeds
        QTest::newRow("no locks on the share") << int(LockRefusal::NoLocks) << false
                                               << "la cartella non consente di bloccare i file.";
        QTest::newRow("NFS, a new lock file") << int(LockRefusal::Nfs) << false << "";
        QTest::newRow("NFS, another user's read-only lock file")
            << int(LockRefusal::Nfs) << true << "il file di blocco accanto ad essa non può essere scritto da questo utente.";
    }
    void lockRefusedByTheShare()
    {
        QFETCH(int, kind);
        QFETCH(bool, altroUtente);
        QFETCH(QString, motivo);
        // Only root can create a lock file and then open the database as another user.
        if (altroUtente && ::geteuid() != 0)
            QSKIP("needs root, to leave a lock file that another user may only read");
        TestProgramFolder folder;
        const QString path = makeDatabase(folder);
        // Removed so that the open has to create the lock file, whose permissions the last check
        // compares.
        QFile::remove(lockFileOf(path));
        // umask 022 takes group and other write away from new files, so a lock file as writable as
        // the database shows that the open sets its modes itself.
        const mode_t mask = ::umask(022);
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        // The database is writable by everyone, so a new lock file must be too.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
        const LockRefusal refusal{LockRefusal::Kind(kind)};
        // Opens exclusively and returns an empty string on success, or else the error's number and
        // description joined by a space, the same form as atteso.
        const auto apri = [&]() -> QString {
            try {
                Connection c;
                c.open(path, Password, ShareMode::Exclusive);
                return QString();
            } catch (const DbError &e) {
                return QString::number(e.number()) + QLatin1Char(' ') + e.description();
            }
        };
        // Expected: GeneralFailure's number, then "Impossibile bloccare" with the path and the
        // row's reason; empty when the open should succeed.
        const QString atteso = motivo.isEmpty() ? QString()
                                                : QString::number(DbErr::GeneralFailure)
                                                      + QStringLiteral(" Impossibile bloccare '%1': ").arg(path) + motivo;
        if (!altroUtente) {
            QCOMPARE(apri(), atteso);
            if (motivo.isEmpty())
                QCOMPARE(QFileInfo(lockFileOf(path)).permissions() & 0x0666, QFileInfo(path).permissions() & 0x0666);
            return;
        }
        // A lock file that root creates and leaves readable by others only, in a folder that
        // everyone may enter and write, so the file and not the folder is what blocks nobody.
        QFile lock(lockFileOf(path));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        QVERIFY(QFile::setPermissions(lock.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                         | QFileDevice::WriteOther | QFileDevice::ExeOther));
        // Flushed before the fork so that output still buffered is not written a second time by
        // the child.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child exits with 0 when the text matches, 1 when it got file in use, and 2 for
        // anything else; _exit skips the exit handlers that belong to the parent's run.
        if (child == 0) {
            const struct passwd *nobody = ::getpwnam("nobody");
            // Supplementary groups are dropped, then the group and the user are set, while still
            // root; exit code 3 means the switch to nobody failed.
            if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                ::_exit(3);
            ::_exit(apri() == atteso ? 0 : apri().contains(QStringLiteral("già in uso")) ? 1 : 2);
        }
        int status = 0;
        // Retried only when the wait was interrupted by a signal.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // A link under the name of a file that the engine keeps beside the database, or of the presence lock,
    // is replaced by the file: the link's target stays as it was, and the database is sound.
    // A new database is made under its own name, never where a link standing there leads.
    void createNewOverALink_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to nothing") << false;
        QTest::newRow("link to a file") << true;
    }
    void createNewOverALink()
    {
        QFETCH(bool, targetExists);
        TestProgramFolder folder;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        if (targetExists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("untouched");
        }
        const QString path = folder.file(QStringLiteral("KARVELOS.mdb"));
        // KARVELOS.mdb is made a link to target, which per the row exists with known content or
        // does not exist.
        QVERIFY(QFile::link(target, path));
        {
            Connection c;
            c.createNew(path, Password);
            c.execute(QStringLiteral("CREATE TABLE t(a)"));
        }
        // createNew left a real file where the link was.
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(path).isFile());
        if (targetExists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("untouched"));
        } else {
            QVERIFY(!QFileInfo::exists(target));
        }
        Connection again;
        again.open(path, Password);
        QVERIFY(again.tableOrViewExists(QStringLiteral("t")));
    }

    void engineFilesNeverFollowLinks_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");
        // Every file the engine keeps beside the database, plus the lock file, as a link to a live
        // file, to nothing, or to a folder: 12 rows.
        for (const char *suffix : {"-journal", "-wal", "-shm", ".lck"}) {
            for (const char *kind : {"live", "dangling", "folder"})
                QTest::addRow("%s, %s link", suffix, kind) << QString::fromLatin1(suffix) << QString::fromLatin1(kind);
        }
    }
    void engineFilesNeverFollowLinks()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        TestProgramFolder folder;
        const QString path = makeDatabase(folder);
        QTemporaryDir fuori;
        const QString bersaglio = fuori.filePath(kind == QLatin1String("folder") ? QStringLiteral("cartella")
                                                                                 : QStringLiteral("bersaglio"));
        if (kind == QLatin1String("live")) {
            QFile f(bersaglio);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("intatto");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(bersaglio));
        }
        // The .lck row uses the lock file named by lockFileOf; the other rows add the engine's
        // suffix to the database path.
        const QString nome = suffix == QLatin1String(".lck") ? lockFileOf(path) : path + suffix;
        // Any file already under that name is removed so that the link can be created.
        QFile::remove(nome);
        QVERIFY(QFile::link(bersaglio, nome));

        {
            Connection c;
            c.open(path, Password);
            // WAL mode is switched on only for the -wal and -shm rows, because only in that mode
            // does the engine use those two files.
            if (suffix == QLatin1String("-wal") || suffix == QLatin1String("-shm"))
                QCOMPARE(c.scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
            Transaction t(c);
            c.execute(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (1)"));
            t.commit();
            // Checked while the connection is still open, after a committed write has made the
            // engine use its side files.
            QVERIFY(!QFileInfo(nome).isSymLink());
        }
        if (kind == QLatin1String("live")) {
            QFile f(bersaglio);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("intatto"));
        } else if (kind == QLatin1String("folder")) {
            // The folder must still be empty, hidden entries included.
            QCOMPARE(QDir(bersaglio).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        } else {
            QVERIFY(!QFileInfo::exists(bersaglio));
        }
        Connection c;
        c.open(path, Password);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Domande")).toInt(), 1);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // One table for every failure of the engine: a connection's statements and the copies of a database
    // file read it alike, so another workstation's lock is 3045 wherever it is met.
    void engineErrorsInOneTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("use");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text"); // "" = the engine's own
        // Used only as text; no file is opened at this path.
        const QString inUse = QStringLiteral("Impossibile utilizzare '/d/KARVELOS.mdb'; file già in uso.");
        // For each engine code, the number expected when a connection's statement meets it, when a
        // copy of the file is read, and when one is written.
        const struct {
            const char *name;
            int code;
            int statement, reading, writing;
        } rows[] = {
            {"busy", SQLITE_BUSY, 3045, 3045, 3045},
            {"busy, in a recovery", SQLITE_BUSY_RECOVERY, 3045, 3045, 3045},
            {"locked", SQLITE_LOCKED, 3045, 3045, 3045},
            {"full", SQLITE_FULL, 61, 61, 61},
            {"cannot open", SQLITE_CANTOPEN, DbErr::GeneralFailure, 70, 75},
            {"permission", SQLITE_PERM, DbErr::GeneralFailure, 70, 75},
            {"read-only", SQLITE_READONLY, DbErr::ReadOnly, 70, 75},
            {"I/O", SQLITE_IOERR_WRITE, DbErr::GeneralFailure, 57, 57},
        };
        for (const auto &r : rows) {
            const int numbers[] = {r.statement, r.reading, r.writing};
            for (int use = 0; use < 3; ++use) {
                const int n = numbers[use];
                // The in-use and disk-full texts are shared, and the read-only text names the
                // path. For GeneralFailure the text is left empty, so the engine's own text is
                // expected; any other number uses the runtime error's standard description.
                const QString text = n == 3045 ? inUse
                                     : n == 61 ? QStringLiteral("Disco pieno")
                                     : n == DbErr::ReadOnly
                                         ? QStringLiteral("Impossibile aggiornare. La base dati '/d/KARVELOS.mdb' è di sola "
                                                          "lettura per questo utente: le modifiche non possono essere salvate.")
                                     : n == DbErr::GeneralFailure ? QString()
                                                                  : RuntimeError::descriptionOf(n);
                QTest::addRow("%s, %s", r.name, use == 0 ? "statement" : use == 1 ? "reading" : "writing")
                    << r.code << use << n << text;
            }
        }
    }
    void engineErrorsInOneTable()
    {
        QFETCH(int, code);
        QFETCH(int, use);
        QFETCH(int, number);
        QFETCH(QString, text);
        // Built with no handle, so only the code, the path and the use choose the number and the
        // text.
        const DbError e = engineError(code, nullptr, QStringLiteral("/d/KARVELOS.mdb"), EngineUse(use));
        QCOMPARE(e.number(), number);
        QCOMPARE(e.description(), text.isEmpty() ? QString::fromUtf8(sqlite3_errstr(code)) : text);
        // engineBusy is true exactly for the rows that map to 3045: busy, busy in a recovery, and
        // locked.
        QCOMPARE(engineBusy(code), number == 3045);
    }

    // The presence lock is written by whoever may write the database, through its group.
    void lockFileTakesTheDatabasesGroup()
    {
        gid_t other = 0;
        if (::geteuid() == 0) {
            // As root any group can be given to the file, so 65534 is used unless it is already
            // the effective group, in which case 0 is used.
            other = ::getegid() == 65534 ? 0 : 65534;
        } else {
            gid_t groups[64];
            const int n = ::getgroups(64, groups);
            // Stops at the first supplementary group that differs from the effective one.
            for (int i = 0; i < n && other == 0; ++i)
                other = groups[i] != ::getegid() ? groups[i] : 0;
            if (other == 0)
                QSKIP("needs a second group to give the database");
        }
        TestProgramFolder folder;
        const QString path = makeDatabase(folder);
        QFile::remove(lockFileOf(path));
        // An owner of -1 leaves the owner unchanged, so only the group changes.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(-1), other), 0);
        Connection c;
        c.open(path, Password);
        // The new lock file takes the database's group rather than the effective group of this
        // process.
        QCOMPARE(QFileInfo(lockFileOf(path)).groupId(), uint(other));
    }

    void shareModesBetweenProcesses_data()
    {
        QTest::addColumn<QString>("peerMode");
        QTest::addColumn<int>("ourMode");
        QTest::addColumn<bool>("weOpen");
        // Each row gives the mode in which the peer process holds the database, the mode this open
        // asks for, and whether it must succeed.
        QTest::newRow("StandAlone elsewhere: a second open fails") << "exclusive" << int(ShareMode::Shared) << false;
        QTest::newRow("StandAlone elsewhere: exclusive fails too") << "exclusive" << int(ShareMode::Exclusive) << false;
        QTest::newRow("Multiutenza: two processes share") << "shared" << int(ShareMode::Shared) << true;
        QTest::newRow("Multiutenza: exclusive reopen fails") << "shared" << int(ShareMode::Exclusive) << false;
    }
    void shareModesBetweenProcesses()
    {
        QFETCH(QString, peerMode);
        QFETCH(int, ourMode);
        QFETCH(bool, weOpen);
        // Slots that need the db-peer program fail rather than skip when it has not been built.
        QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
        TestProgramFolder folder;
        const QString db = makeDatabase(folder);
        DbPeer peer(db, peerMode, Password);
        // The peer's first answer must be "ready" before this process tries its own open.
        QCOMPARE(peer.answer(), QStringLiteral("ready"));
        Connection c;
        try {
            c.open(db, Password, ShareMode(ourMode));
            QVERIFY(weOpen);
        } catch (const DbError &e) {
            QVERIFY(!weOpen);
            QCOMPARE(e.number(), DbErr::FileInUse);
        }
        // The peer is let go whether this open succeeded or not, so that the exclusive reopen
        // below can succeed.
        peer.release();
        // Once the other process has gone, the exclusive open succeeds.
        c.close();
        c.open(db, Password, ShareMode::Exclusive);
        QVERIFY(c.isOpen());
        // ...and while we hold it exclusively nobody else gets in.
        DbPeer late(db, QStringLiteral("shared"), Password);
        // A peer that arrives later reports the same FileInUse number, as "error" followed by the
        // number.
        QCOMPARE(late.answer(), QStringLiteral("error %1").arg(DbErr::FileInUse));
    }

    void rowDeletedByAnotherProcess()
    {
        QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
        TestProgramFolder folder;
        const QString db = makeDatabase(folder);
        Connection c;
        c.open(db, Password);
        c.execute(QStringLiteral("INSERT INTO Domande (NumDoma, GrupOpe, Operatore, DenominazioneOP) VALUES (7, 'A', 12, 'Uno')"));
        Recordset rs;
        rs.open(c, QStringLiteral("Domande"));
        // The recordset has loaded the one row before another process deletes it.
        QCOMPARE(rs.RecordCount(), 1);

        // Another process deletes row 7 while the recordset still shows it, and its answer must be
        // "1".
        QCOMPARE(dbPeerExec(db, Password, QStringLiteral("DELETE FROM Domande WHERE NumDoma = ?"), {QStringLiteral("7")}),
                 QStringLiteral("1"));

        rs.setValue(QStringLiteral("DenominazioneOP"), QStringLiteral("Due"));
        try {
            rs.Update();
            QFAIL("update of a deleted row reported success");
        } catch (const DbError &e) {
            // RowDeleted is also checked against its raw value -2147217864, so that a change to
            // the enum value cannot pass unnoticed.
            QCOMPARE(e.number(), DbErr::RowDeleted);
            QCOMPARE(e.number(), qint32(-2147217864));
        }
        // The failed edit is dropped so that AddNew can start a new row with the values the user
        // saw.
        rs.CancelUpdate();
        // Re-insert under the same key with the values shown.
        rs.AddNew();
        rs.setValue(QStringLiteral("NumDoma"), 7);
        rs.setValue(QStringLiteral("GrupOpe"), QStringLiteral("A"));
        rs.setValue(QStringLiteral("DenominazioneOP"), QStringLiteral("Due"));
        rs.Update();
        QCOMPARE(c.scalar(QStringLiteral("SELECT DenominazioneOP FROM Domande WHERE NumDoma = 7")).toString(),
                 QStringLiteral("Due"));
        // Defaults of the table come back into the row.
        QCOMPARE(rs.Field(QStringLiteral("DomandaStampata")), QVariant(false));
    }

    void closingTheConnectionClosesItsRecordsets()
    {
        TestProgramFolder folder;
        Connection c;
        c.open(makeDatabase(folder), Password);
        // Named by table only and bound to the connection by pointer before it is opened.
        Recordset rs(QStringLiteral("Orari"));
        rs.setActiveConnection(&c);
        rs.open();
        QVERIFY(rs.isOpen());
        // Reopening the connection closes every recordset opened on it.
        c.reopen();
        QVERIFY(!rs.isOpen());
        try {
            rs.open(); // bound to the connection as it was before the reopen
            QFAIL("opened over a reopened connection without rebinding");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::ConnectionClosed);
        }
        // Binding again to the reopened connection lets it open; RecordCount above zero shows that
        // Orari already has rows in a newly created database.
        rs.setActiveConnection(&c);
        rs.open();
        QVERIFY(rs.RecordCount() > 0);
    }
};

// Builds the application and runs each private slot, with each _data slot supplying the rows for
// the slot of the same name.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
