#include "DbPeer.h"
#include "TestSupport.h"

#include "ground/CopieRotazione.h"
#include "ground/CorsiDB.h"
#include "platform/Connection.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

const QByteArray kChiave("chiave-di-prova");

// A small encrypted database with one table of n rows.
void creaDB(const QString &percorso, int righe, const QByteArray &chiave = kChiave)
{
    QFile::remove(percorso);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(percorso).constData(), &db), SQLITE_OK);
    sqlite3_key(db, chiave.constData(), chiave.size());
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE Domande(NumDoma INTEGER PRIMARY KEY, Nome TEXT)", nullptr, nullptr, nullptr),
             SQLITE_OK);
    for (int i = 1; i <= righe; ++i) {
        const QByteArray sql = "INSERT INTO Domande VALUES(" + QByteArray::number(i) + ", 'Domanda')";
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
}

// Rows of the copy read with the key; -1 when it cannot be read.
int righe(const QString &percorso, const QByteArray &chiave = kChiave)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_key(db, chiave.constData(), chiave.size());
    sqlite3_stmt *st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Domande", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

QStringList marker(const QString &cartella)
{
    return QDir(cartella).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name);
}

}

class tst_RotatingCopies : public QObject
{
    Q_OBJECT

private slots:
    void sceltaCopia_data();
    void sceltaCopia();
    void quattroUscite();
    void markerMaiuscoloEFileEstraneo();
    void copiaFallitaLasciaIlMarker();
    void chiaveErrata();
    void databaseOccupato();
    void copiaDiDatabaseOccupato_data();
    void copiaDiDatabaseOccupato();
    void copiaDopoUnaPostazioneInterrotta_data();
    void copiaDopoUnaPostazioneInterrotta();
    void copieNonSeguonoCollegamenti_data();
    void copieNonSeguonoCollegamenti();
};

namespace {

// The three ways the program copies its database: 0 when the copy was written, else the error number
// (-1 for the rotating copy, which gives none).
int copia(const QString &come, const QString &cartella, const QString &db)
{
    if (come == QLatin1String("consistente"))
        return CopiaConsistenteDB(db, cartella + QStringLiteral("/copia.db"), kChiave);
    if (come == QLatin1String("sicurezza"))
        return CopiaSicurezzaDB(db, kChiave) ? 0 : -1;
    return CopiaDiRiserva(cartella, db, kChiave) ? 0 : -1;
}

QString fileDellaCopia(const QString &come, const QString &cartella, const QString &db)
{
    if (come == QLatin1String("consistente"))
        return cartella + QStringLiteral("/copia.db");
    if (come == QLatin1String("sicurezza"))
        return db + QStringLiteral("_BAK");
    return cartella + QStringLiteral("/backup.001");
}

void righeCopie()
{
    QTest::addColumn<QString>("come");
    QTest::newRow("copia consistente") << "consistente";
    QTest::newRow("copia di sicurezza") << "sicurezza";
    QTest::newRow("copia di riserva") << "riserva";
}

}

void tst_RotatingCopies::sceltaCopia_data()
{
    QTest::addColumn<QString>("trovato");
    QTest::addColumn<QString>("vecchio");
    QTest::addColumn<QString>("copia");
    QTest::addColumn<QString>("nuovo");
    QTest::newRow("nessuno") << "" << "" << "backup.001" << "001.lst";
    QTest::newRow("001") << "001.lst" << "001.lst" << "backup.002" << "002.lst";
    QTest::newRow("002") << "002.lst" << "002.lst" << "backup.003" << "003.lst";
    QTest::newRow("003") << "003.lst" << "003.lst" << "backup.001" << "001.lst";
    QTest::newRow("maiuscolo") << "002.LST" << "002.LST" << "backup.003" << "003.lst";
    QTest::newRow("estraneo") << "007.lst" << "" << "backup.001" << "001.lst";
}

void tst_RotatingCopies::sceltaCopia()
{
    QFETCH(QString, trovato);
    QFETCH(QString, vecchio);
    QFETCH(QString, copia);
    QFETCH(QString, nuovo);
    const SceltaCopia s = ScegliCopiaDiRiserva(trovato);
    QCOMPARE(s.markerVecchio, vecchio);
    QCOMPARE(s.copia, copia);
    QCOMPARE(s.nuovoMarker, nuovo);
}

void tst_RotatingCopies::quattroUscite()
{
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    const QStringList attese = {"backup.001", "backup.002", "backup.003", "backup.001"};
    const QStringList marcatori = {"001.lst", "002.lst", "003.lst", "001.lst"};
    // Temporary copies of exits that were killed go with the next exit.
    pf.write(QStringLiteral("backup.002.tmp"), QString(100000, QLatin1Char('x')));
    pf.write(QStringLiteral("backup.003.tmp"), QString(100000, QLatin1Char('x')));
    pf.write(QStringLiteral("backup.003.tmp-journal"), QStringLiteral("x"));
    for (int i = 0; i < 4; ++i) {
        creaDB(db, i + 1); // each exit sees a different database, so each copy is told apart
        QVERIFY(CopiaDiRiserva(pf.path(), db, kChiave));
        QCOMPARE(righe(pf.file(attese[i])), i + 1);
        QCOMPARE(marker(pf.path()), QStringList{marcatori[i]});
        QFile f(pf.file(marcatori[i]));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\"ultimo backup\"\r\n"));
        QCOMPARE(QDir(pf.path()).entryList({QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden), QStringList());
    }
    QCOMPARE(righe(pf.file("backup.002")), 2);
    QCOMPARE(righe(pf.file("backup.003")), 3);
    QVERIFY(UiScript::boxes().isEmpty());
}

void tst_RotatingCopies::markerMaiuscoloEFileEstraneo()
{
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 1);
    // Found first, but none of the three: counts as no marker and stays.
    pf.write(QStringLiteral("000.lst"), QStringLiteral("x"));
    QVERIFY(CopiaDiRiserva(pf.path(), db, kChiave));
    QVERIFY(CopiaDiRiserva(pf.path(), db, kChiave));
    QCOMPARE(marker(pf.path()), (QStringList{"000.lst", "001.lst"}));
    QVERIFY(!QFile::exists(pf.file("backup.002")));

    QFile::remove(pf.file("000.lst"));
    QVERIFY(QFile::rename(pf.file("001.lst"), pf.file("001.LST")));
    QVERIFY(CopiaDiRiserva(pf.path(), db, kChiave));
    QCOMPARE(marker(pf.path()), QStringList{"002.lst"});
    QCOMPARE(righe(pf.file("backup.002")), 1);
}

void tst_RotatingCopies::copiaFallitaLasciaIlMarker()
{
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 2);
    QVERIFY(CopiaDiRiserva(pf.path(), db, kChiave));
    QFile::remove(db);
    QVERIFY(!CopiaDiRiserva(pf.path(), db, kChiave));
    // The newest good copy keeps its marker.
    QCOMPARE(marker(pf.path()), QStringList{"001.lst"});
    QCOMPARE(righe(pf.file("backup.001")), 2);
    QVERIFY(!QFile::exists(pf.file("backup.002")));
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore nella copia di riserva"));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Errore  53 -> Impossibile trovare il file"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
    QVERIFY(!Hourglass::isBusy());
}

void tst_RotatingCopies::chiaveErrata()
{
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 1);
    QString descr;
    QCOMPARE(CopiaConsistenteDB(db, pf.file("copia.db"), QByteArray("altra"), &descr), 57);
    QVERIFY(!QFile::exists(pf.file("copia.db")));
    // Shown to the user in the backup's box: never the engine's English.
    QCOMPARE(descr, QStringLiteral("'KARVELOS.mdb' non è una base dati del programma, o ha un'altra password."));
}

void tst_RotatingCopies::databaseOccupato()
{
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 1);
    QVERIFY(CopiaDiRiserva(pf.path(), db, kChiave));
    // Another connection in the middle of writing: no copy, no message, the marker stays.
    sqlite3 *altro = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &altro), SQLITE_OK);
    sqlite3_key(altro, kChiave.constData(), kChiave.size());
    QCOMPARE(sqlite3_exec(altro, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(!CopiaDiRiserva(pf.path(), db, kChiave));
    sqlite3_exec(altro, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(altro);
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(marker(pf.path()), QStringList{"001.lst"});
    QVERIFY(!QFile::exists(pf.file("backup.002")));
    QVERIFY(!QFile::exists(pf.file("backup.002.tmp")));
}

void tst_RotatingCopies::copiaDiDatabaseOccupato_data()
{
    righeCopie();
}

// Busy means 3045, the program's "file in use" naming the database, wherever the copy is taken.
void tst_RotatingCopies::copiaDiDatabaseOccupato()
{
    QFETCH(QString, come);
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 1);
    sqlite3 *altro = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &altro), SQLITE_OK);
    sqlite3_key(altro, kChiave.constData(), kChiave.size());
    QCOMPARE(sqlite3_exec(altro, "BEGIN EXCLUSIVE; INSERT INTO Domande VALUES (2, 'Altra')", nullptr, nullptr, nullptr),
             SQLITE_OK);
    const QString inUso = QStringLiteral("Impossibile utilizzare '%1'; file già in uso.").arg(db);
    QString descrizione;
    if (come == QLatin1String("consistente")) {
        QCOMPARE(CopiaConsistenteDB(db, pf.file(QStringLiteral("copia.db")), kChiave, &descrizione), 3045);
        QCOMPARE(descrizione, inUso);
        // Nor does the check of a database take it for one of another key.
        QVERIFY(!VerificaBaseDati(db, kChiave, &descrizione));
        QCOMPARE(descrizione, QStringLiteral("'KARVELOS.mdb' è in uso da un'altra postazione o da un altro programma "
                                             "(errore 3045)."));
    } else {
        QVERIFY(copia(come, pf.path(), db) != 0);
    }
    if (come == QLatin1String("sicurezza")) {
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Crea_DB_Backup - 3045 - ") + inUso);
    } else {
        // The rotating copy of an exit ends quietly.
        QVERIFY(UiScript::boxes().isEmpty());
    }
    QVERIFY(!QFile::exists(fileDellaCopia(come, pf.path(), db)));
    QCOMPARE(sqlite3_exec(altro, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(altro);
    QCOMPARE(righe(db), 2);
}

void tst_RotatingCopies::copiaDopoUnaPostazioneInterrotta_data()
{
    righeCopie();
}

// A workstation killed inside a large transaction leaves pages of it in the file and the journal that takes
// them back: every copy is the database as last committed.
void tst_RotatingCopies::copiaDopoUnaPostazioneInterrotta()
{
    QFETCH(QString, come);
    QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 1);
    {
        sqlite3 *c = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &c), SQLITE_OK);
        sqlite3_key(c, kChiave.constData(), kChiave.size());
        QCOMPARE(sqlite3_exec(c,
                              "WITH RECURSIVE n(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                              "INSERT INTO Domande SELECT x, hex(randomblob(300)) FROM n",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(c);
    }
    QVERIFY(dbPeerKilledInTransaction(db, QString::fromUtf8(kChiave), 1500,
                                      QStringLiteral("DELETE FROM Domande WHERE NumDoma = ? + 2")));
    // The file alone is torn: without its journal it is not the committed database.
    const QString grezza = pf.file(QStringLiteral("grezza.db"));
    QVERIFY(QFile::copy(db, grezza));
    QVERIFY(!VerificaBaseDati(grezza, kChiave) || righe(grezza) != 2000);

    QCOMPARE(copia(come, pf.path(), db), 0);
    const QString fatta = fileDellaCopia(come, pf.path(), db);
    QString motivo;
    QVERIFY2(VerificaBaseDati(fatta, kChiave, &motivo), qPrintable(motivo));
    QCOMPARE(righe(fatta), 2000);
    QVERIFY(!QFile::exists(fatta + QStringLiteral("-journal")));
    QCOMPARE(righe(db), 2000);
    QVERIFY(UiScript::boxes().isEmpty());
}

void tst_RotatingCopies::copieNonSeguonoCollegamenti_data()
{
    QTest::addColumn<QString>("come");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("tipo");
    for (const char *tipo : {"vivo", "rotto", "cartella"}) {
        QTest::addRow("copia di sicurezza, giornale, %s", tipo) << "sicurezza" << "KARVELOS.mdb_BAK.tmp-journal" << tipo;
        QTest::addRow("copia di sicurezza, file, %s", tipo) << "sicurezza" << "KARVELOS.mdb_BAK.tmp" << tipo;
        QTest::addRow("copia di riserva, giornale, %s", tipo) << "riserva" << "backup.001.tmp-journal" << tipo;
    }
}

// The copies' own work files are opened by the engine: a link planted under their names is replaced,
// never written through.
void tst_RotatingCopies::copieNonSeguonoCollegamenti()
{
    QFETCH(QString, come);
    QFETCH(QString, nome);
    QFETCH(QString, tipo);
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 2);
    QTemporaryDir fuori;
    const QString bersaglio = fuori.filePath(QStringLiteral("bersaglio"));
    if (tipo == QLatin1String("vivo")) {
        QFile f(bersaglio);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("intatto");
    } else if (tipo == QLatin1String("cartella")) {
        QVERIFY(QDir().mkdir(bersaglio));
    }
    QVERIFY(QFile::link(bersaglio, pf.file(nome)));

    QCOMPARE(copia(come, pf.path(), db), 0);
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(righe(fileDellaCopia(come, pf.path(), db)), 2);
    if (tipo == QLatin1String("vivo")) {
        QFile f(bersaglio);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("intatto"));
    } else if (tipo == QLatin1String("cartella")) {
        QCOMPARE(QDir(bersaglio).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    } else {
        QVERIFY(!QFileInfo::exists(bersaglio));
    }
    QVERIFY(!QFileInfo(pf.file(nome)).isSymLink());
}

QTEST_GUILESS_MAIN(tst_RotatingCopies)
#include "tst_rotatingcopies.moc"
