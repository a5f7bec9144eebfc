#include "DbPeer.h"
#include "SyncSeam.h"
#include "TestSupport.h"

#include "ground/CopieRotazione.h"
#include "ground/CorsiDB.h"
#include "platform/Connection.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

#include <sys/stat.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const QByteArray sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                           + QByteArray::number(righe) + ") INSERT INTO Domande SELECT i, 'Domanda' FROM n";
    QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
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

QByteArray bytesOf(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs sql on the database with the key, as another program would; false when it fails.
bool esegui(const QString &percorso, const char *sql, const QByteArray &chiave = kChiave)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(percorso).constData(), &db) == SQLITE_OK;
    sqlite3_key(db, chiave.constData(), chiave.size());
    ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A database of the given rows, 2000 of them large enough that a workstation killed while deleting
// most of them leaves a hot journal beside it.
bool conGiornaleCaldo(const QString &percorso, const QByteArray &chiave = kChiave)
{
    creaDB(percorso, 1, chiave);
    return esegui(percorso,
                  "WITH RECURSIVE n(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                  "INSERT INTO Domande SELECT x, hex(randomblob(300)) FROM n",
                  chiave)
           && dbPeerKilledInTransaction(percorso, QString::fromUtf8(chiave), 400,
                                        QStringLiteral("DELETE FROM Domande WHERE NumDoma = ? + 2"));
}

QStringList marker(const QString &cartella)
{
    return QDir(cartella).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name);
}


// The engine's file layer as a failing disk gives it: every read of the file named, from the offset on,
// fails with EIO, for as long as the object lives.
class ErroreDiLettura
{
public:
    ErroreDiLettura(const QString &file, qint64 da)
    {
        s_file = QFile::encodeName(QFileInfo(file).canonicalFilePath());
        s_da = da;
        sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
        s_read = reinterpret_cast<ReadCall>(vfs->xGetSystemCall(vfs, "read"));
        s_pread = reinterpret_cast<PreadCall>(vfs->xGetSystemCall(vfs, "pread64"));
        vfs->xSetSystemCall(vfs, "read", reinterpret_cast<sqlite3_syscall_ptr>(&leggi));
        if (s_pread)
            vfs->xSetSystemCall(vfs, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(&leggiDa));
    }
    ~ErroreDiLettura()
    {
        sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
        vfs->xSetSystemCall(vfs, "read", reinterpret_cast<sqlite3_syscall_ptr>(s_read));
        if (s_pread)
            vfs->xSetSystemCall(vfs, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(s_pread));
    }

private:
    using ReadCall = ssize_t (*)(int, void *, size_t);
    using PreadCall = ssize_t (*)(int, void *, size_t, off_t);
    static bool guasto(int fd, off_t da)
    {
        char nome[4096];
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), nome, sizeof nome);
        return n > 0 && QByteArray(nome, int(n)) == s_file && da >= s_da;
    }
    static ssize_t leggi(int fd, void *buf, size_t n)
    {
        if (guasto(fd, ::lseek(fd, 0, SEEK_CUR))) {
            errno = EIO;
            return -1;
        }
        return s_read(fd, buf, n);
    }
    static ssize_t leggiDa(int fd, void *buf, size_t n, off_t da)
    {
        if (guasto(fd, da)) {
            errno = EIO;
            return -1;
        }
        return s_pread(fd, buf, n, da);
    }
    static inline QByteArray s_file;
    static inline qint64 s_da = 0;
    static inline ReadCall s_read = nullptr;
    static inline PreadCall s_pread = nullptr;
};

// While it lives, the first time the engine opens the file named, another program takes the database
// db and keeps it until the object goes: a write that starts in the middle of a copy.
class PresaAllApertura
{
public:
    PresaAllApertura(const QString &file, const QString &db)
    {
        s_file = QFile::encodeName(file);
        s_db = db;
        s_presa.reset();
        sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
        s_open = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&apri));
    }
    ~PresaAllApertura()
    {
        sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(s_open));
        if (s_presa)
            s_presa->commit();
        s_presa.reset();
    }
    bool presa() const { return s_presa && s_presa->answer() == QLatin1String("ready"); }

private:
    using OpenCall = int (*)(const char *, int, int);
    static int apri(const char *path, int flags, int mode)
    {
        if (!s_presa && path && s_file == path)
            s_presa = std::make_unique<RawHolder>(s_db, QString::fromUtf8(kChiave), QStringLiteral("SELECT 1"));
        return s_open(path, flags, mode);
    }
    static inline QByteArray s_file;
    static inline QString s_db;
    static inline std::unique_ptr<RawHolder> s_presa;
    static inline OpenCall s_open = nullptr;
};

}

// A program folder ready for a restore: BackupDB made for the kept copy, and an archived database of five
// applications to restore from.
struct CartellaDiRecupero : TestProgramFolder {
    CartellaDiRecupero()
    {
        pronta = QDir(path()).mkdir(QStringLiteral("BackupDB"));
        creaDB(archivio, 5);
    }
    const QString db = file(QStringLiteral("KARVELOS.mdb"));
    const QString copia = file(QStringLiteral("BackupDB/KARVELOS.mdb"));
    const QString archivio = file(QStringLiteral("recuperata.db"));
    bool pronta = false;
};

class tst_RotatingCopies : public QObject
{
    Q_OBJECT

private slots:
    void sceltaCopia_data();
    void sceltaCopia();
    void quattroUscite();
    void markerMaiuscoloEFileEstraneo();
    void copiaFallitaLasciaIlMarker();
    void cartellaSenzaLettura();
    void chiaveErrata();
    void copiaDiBaseDatiIllegibile_data();
    void copiaDiBaseDatiIllegibile();
    void scrittoreDuranteLaCopia();
    void databaseOccupato();
    void copiaDiDatabaseOccupato_data();
    void copiaDiDatabaseOccupato();
    void copiaDopoUnaPostazioneInterrotta_data();
    void copiaDopoUnaPostazioneInterrotta();
    void copieNonSeguonoCollegamenti_data();
    void copieNonSeguonoCollegamenti();
    void rimasugliDelleCopie_data();
    void rimasugliDelleCopie();
    void sincronizzazioneDellaCartellaFallita_data();
    void sincronizzazioneDellaCartellaFallita();
    void copiaConservata_data();
    void copiaConservata();
    void tenutaAltrove_data();
    void tenutaAltrove();
    void tenutaAccantoAUnoScrittore_data();
    void tenutaAccantoAUnoScrittore();
    void baseDatiSoloLeggibile_data();
    void baseDatiSoloLeggibile();
    void recuperoSopraWal_data();
    void recuperoSopraWal();
    void attesaDellaTenuta();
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
    // The work files of exits that were killed go with the next exit.
    pf.write(QStringLiteral(".karvelos-Ab12Cd.part"), QString());
    pf.write(QStringLiteral(".karvelos-Ab12Cd.part.db"), QString(100000, QLatin1Char('x')));
    pf.write(QStringLiteral(".karvelos-Ab12Cd.part.db-journal"), QStringLiteral("x"));
    for (int i = 0; i < 4; ++i) {
        creaDB(db, i + 1); // each exit sees a different database, so each copy is told apart
        QVERIFY(CopiaDiRiserva(pf.path(), db, kChiave));
        QCOMPARE(righe(pf.file(attese[i])), i + 1);
        QCOMPARE(marker(pf.path()), QStringList{marcatori[i]});
        QFile f(pf.file(marcatori[i]));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\"ultimo backup\"\r\n"));
        QCOMPARE(QDir(pf.path()).entryList({QStringLiteral(".karvelos-*"), QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden),
                 QStringList());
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

// A program folder that may be written but not read: the marker cannot be found, so the exit says so, naming
// the folder, and writes nothing, instead of writing backup.001 over the copy of the exit before.
void tst_RotatingCopies::cartellaSenzaLettura()
{
    TestProgramFolder pf;
    const QString cartella = pf.path();
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    for (int i = 1; i <= 2; ++i) {
        creaDB(db, i);
        QVERIFY(CopiaDiRiserva(cartella, db, kChiave));
    }
    creaDB(db, 3);
    const QByteArray nome = QFile::encodeName(cartella);
    const int esito = runAsOrdinaryUser(cartella, [&] {
        if (::chmod(nome.constData(), 0300) != 0)
            return 3;
        UiScript::clear();
        const bool scritta = CopiaDiRiserva(cartella, db, kChiave);
        ::chmod(nome.constData(), 0700);
        const QString atteso =
            QStringLiteral("Errore  75 -> Impossibile elencare i file della cartella '%1': Autorizzazione negata.")
                .arg(cartella);
        if (UiScript::boxes().size() != 1 || UiScript::lastBox().text != atteso
            || UiScript::lastBox().title != QStringLiteral("Errore nella copia di riserva")) {
            qWarning() << UiScript::boxes().size() << (UiScript::boxes().isEmpty() ? QString() : UiScript::lastBox().text);
            return 2;
        }
        return scritta ? 1 : 0;
    });
    ::chmod(nome.constData(), 0700);
    QCOMPARE(esito, 0);
    QCOMPARE(marker(cartella), QStringList{"002.lst"});
    QCOMPARE(righe(pf.file("backup.001")), 1);
    QCOMPARE(righe(pf.file("backup.002")), 2);
    QVERIFY(!QFile::exists(pf.file("backup.003")));
    QCOMPARE(QDir(cartella).entryList({QStringLiteral(".karvelos-*")}, QDir::Files | QDir::Hidden), QStringList());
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
    QCOMPARE(descr, QStringLiteral("'KARVELOS.mdb' non è una base dati del programma, o ha un'altra password, o è danneggiata."));
}

void tst_RotatingCopies::copiaDiBaseDatiIllegibile_data()
{
    QTest::addColumn<QString>("danno");
    QTest::addColumn<QString>("motivo");
    const QString nonNostra = QStringLiteral("'KARVELOS.mdb' non è una base dati del programma, o ha un'altra password, o è "
                                             "danneggiata.");
    const QString illeggibile = QStringLiteral("'KARVELOS.mdb' è danneggiata: alcune sue pagine non possono essere lette.");
    QTest::newRow("altra chiave") << "chiave" << nonNostra;
    QTest::newRow("prima pagina sovrascritta") << "prima" << nonNostra;
    QTest::newRow("pagina in mezzo sovrascritta") << "mezzo" << illeggibile;
    // Pages the key reads but the engine finds wrong.
    QTest::newRow("file tagliato") << "tagliato" << illeggibile;
    QTest::newRow("catalogo guasto") << "catalogo" << illeggibile;
    QTest::newRow("errore di lettura del disco") << "disco" << illeggibile;
}

// A database that cannot be copied whole is named as such, and no copy is left.
void tst_RotatingCopies::copiaDiBaseDatiIllegibile()
{
    QFETCH(QString, danno);
    QFETCH(QString, motivo);
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    const QString copia = pf.file(QStringLiteral("copia.db"));
    creaDB(db, 20000, danno == QLatin1String("chiave") ? QByteArray("altra") : kChiave);
    const qint64 dimensione = QFileInfo(db).size();
    if (danno == QLatin1String("catalogo")) {
        QVERIFY(esegui(db, "PRAGMA writable_schema = ON; "
                           "UPDATE sqlite_master SET sql = 'CREATE TABLE Domande(' WHERE name = 'Domande'"));
    } else if (danno != QLatin1String("chiave") && danno != QLatin1String("disco")) {
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (danno == QLatin1String("tagliato")) {
            QVERIFY(f.resize(dimensione - 20 * 1024));
        } else {
            QVERIFY(f.seek(danno == QLatin1String("prima") ? 300 : dimensione / 2 + 300));
            QCOMPARE(f.write(QByteArray(16, 'K')), 16);
        }
    }
    QString descrizione;
    int esito = -1;
    {
        std::unique_ptr<ErroreDiLettura> disco;
        if (danno == QLatin1String("disco"))
            disco = std::make_unique<ErroreDiLettura>(db, dimensione / 2);
        esito = CopiaConsistenteDB(db, copia, kChiave, &descrizione);
    }
    QCOMPARE(esito, 57);
    QCOMPARE(descrizione, motivo);
    QVERIFY(!QFileInfo::exists(copia));
    QVERIFY(!QFileInfo::exists(copia + QStringLiteral("-journal")));
}

// Another program takes the database between the copy's first read and its backup: the copy is refused as
// the database in use, naming the database, not the copy.
void tst_RotatingCopies::scrittoreDuranteLaCopia()
{
    QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    const QString copia = pf.file(QStringLiteral("copia.db"));
    creaDB(db, 2);
    QString descrizione;
    int esito = -1;
    {
        const PresaAllApertura presa(copia, db);
        esito = CopiaConsistenteDB(db, copia, kChiave, &descrizione);
        QVERIFY(presa.presa());
    }
    QCOMPARE(esito, 3045);
    QCOMPARE(descrizione, QStringLiteral("Impossibile utilizzare '%1'; file già in uso.").arg(db));
    QVERIFY(!QFileInfo::exists(copia));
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
    QCOMPARE(QDir(pf.path()).entryList({QStringLiteral(".karvelos-*")}, QDir::Files | QDir::Hidden), QStringList());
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
        QTest::addRow("copia di sicurezza, %s", tipo) << "sicurezza" << "KARVELOS.mdb_BAK" << tipo;
        QTest::addRow("copia di riserva, %s", tipo) << "riserva" << "backup.001" << tipo;
    }
}

// The copies are made under work files that nobody can name beforehand, and take their own names in a
// rename: a link planted under a copy's name is replaced, never written through.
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

void tst_RotatingCopies::rimasugliDelleCopie_data()
{
    QTest::addColumn<QString>("come");
    QTest::newRow("copia di sicurezza") << "sicurezza";
    QTest::newRow("copia di riserva") << "riserva";
}

// The work files of copies cut short, each as large as the database, go first, whatever the copy then does.
void tst_RotatingCopies::rimasugliDelleCopie()
{
    QFETCH(QString, come);
    TestProgramFolder pf;
    pf.write(QStringLiteral(".karvelos-Ab12Cd.part.db"), QString(100000, QLatin1Char('x')));
    QVERIFY(copia(come, pf.path(), pf.file(QStringLiteral("KARVELOS.mdb"))) != 0);
    QCOMPARE(QDir(pf.path()).entryList({QStringLiteral(".karvelos-*")}, QDir::Files | QDir::Hidden), QStringList());
}

void tst_RotatingCopies::sincronizzazioneDellaCartellaFallita_data()
{
    QTest::addColumn<QString>("come");
    QTest::addColumn<int>("errore");
    for (const int errore : {EIO, ENOENT, EMFILE}) {
        QTest::addRow("copia di sicurezza, %s", strerrorname_np(errore)) << "sicurezza" << errore;
        QTest::addRow("copia di riserva, %s", strerrorname_np(errore)) << "riserva" << errore;
    }
}

// A copy whose new name the disk could not be made to keep is not reported as written.
void tst_RotatingCopies::sincronizzazioneDellaCartellaFallita()
{
    QFETCH(QString, come);
    QFETCH(int, errore);
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 2);
    int esito = 0;
    {
        const FolderSyncFailure guasto(pf.path(), errore);
        esito = copia(come, pf.path(), db);
        QVERIFY(FolderSyncFailure::refused() > 0);
    }
    QCOMPARE(esito, -1);
    QCOMPARE(UiScript::boxes().size(), 1);
}

void tst_RotatingCopies::copiaConservata_data()
{
    QTest::addColumn<QString>("base");    // the database replaced
    QTest::addColumn<QString>("prima");   // the copy kept earlier in the folder
    QTest::addColumn<int>("numero");      // what the restore gives
    QTest::newRow("base dati integra") << "integra" << "integra" << 0;
    // Kept as it is: the damage shows in the copy, as in the database.
    QTest::newRow("base dati che non supera il controllo") << "controllo" << "integra" << 0;
    QTest::newRow("pagina illeggibile") << "pagina" << "integra" << 0;
    QTest::newRow("altra chiave, con il giornale") << "altrachiave" << "integra" << 0;
    // A copy that does not pass the check where the database does is no copy of it: the earlier one stays.
    QTest::newRow("copia che non supera il controllo") << "senzatabelle" << "integra" << 57;
    QTest::newRow("copia interrotta") << "integra" << "piccola" << 61;
    QTest::newRow("giornale caldo della copia precedente") << "integra" << "giornale" << 0;
}

// The database replaced by a restore is kept first: as last committed when it reads to the end, as it is
// (its file with its journals) when it does not, and never over an earlier copy that is not replaced whole.
void tst_RotatingCopies::copiaConservata()
{
    QFETCH(QString, base);
    QFETCH(QString, prima);
    QFETCH(int, numero);
    const CartellaDiRecupero pf;
    QVERIFY(pf.pronta);
    const QByteArray altra("altra-chiave");
    // The copy, its side files and the work files beside it; the presence lock of whoever opened it stays.
    const QStringList nomiCopia = {QStringLiteral("KARVELOS.mdb"), QStringLiteral("KARVELOS.mdb-*"),
                                   QStringLiteral(".karvelos-*")};

    // Work files of restores cut short, beside the copy and beside the database.
    for (const QString &cartella : {pf.path(), pf.file(QStringLiteral("BackupDB"))}) {
        QFile rimasuglio(cartella + QStringLiteral("/.karvelos-Zz99Yy.part.db"));
        QVERIFY(rimasuglio.open(QIODevice::WriteOnly));
        rimasuglio.write(QByteArray(50000, 'x'));
    }
    if (prima == QLatin1String("giornale"))
        QVERIFY(conGiornaleCaldo(pf.copia));
    else
        creaDB(pf.copia, prima == QLatin1String("piccola") ? 1 : 3);
    if (base == QLatin1String("altrachiave")) {
        QVERIFY(conGiornaleCaldo(pf.db, altra));
    } else if (base == QLatin1String("senzatabelle")) {
        QVERIFY(esegui(pf.db, "PRAGMA user_version = 7"));
    } else {
        creaDB(pf.db, 2000);
        if (base == QLatin1String("controllo")) {
            // An index that no longer matches its table.
            QVERIFY(esegui(pf.db, "CREATE TABLE Guasta(a, b); CREATE INDEX GuastaA ON Guasta(a); "
                               "INSERT INTO Guasta VALUES (1, 2); PRAGMA writable_schema = ON; "
                               "UPDATE sqlite_master SET sql = 'CREATE INDEX GuastaA ON Guasta(b)' WHERE name = 'GuastaA'"));
            QVERIFY(!VerificaBaseDati(pf.db, kChiave));
        } else if (base == QLatin1String("pagina")) {
            QFile f(pf.db);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(f.size() - 2048));
            QCOMPARE(f.write(QByteArray(1024, 'K')), 1024);
        }
    }
    const QByteArray copiaPrima = bytesOf(pf.copia);
    QByteArray giornaleBase;

    QString descrizione;
    int esito = -1;
    {
        std::unique_ptr<FileSizeLimit> limite;
        if (prima == QLatin1String("piccola"))
            limite = std::make_unique<FileSizeLimit>(QFileInfo(pf.copia).size() + 4096);
        BaseDatiTenuta tenuta(pf.db, kChiave);
        QCOMPARE(tenuta.esito(), 0);
        // Read with the key, it was rolled back; the key reads it or not, the journal is as the copy found it.
        const QByteArray tenutaBytes = bytesOf(pf.db);
        giornaleBase = bytesOf(pf.db + QStringLiteral("-journal"));
        esito = RipristinaConsistenteDB(pf.archivio, tenuta, &descrizione, pf.copia);
        if (base == QLatin1String("pagina") || base == QLatin1String("altrachiave")) {
            // Byte for byte the file as it stood, and its journal beside it.
            QCOMPARE(bytesOf(pf.copia), tenutaBytes);
            QCOMPARE(bytesOf(pf.copia + QStringLiteral("-journal")), giornaleBase);
        }
    }
    QVERIFY2(esito == numero, qPrintable(QString::number(esito) + QLatin1Char(' ') + descrizione));
    if (numero != 0) {
        QCOMPARE(bytesOf(pf.copia), copiaPrima);
        QCOMPARE(righe(pf.db, kChiave), base == QLatin1String("senzatabelle") ? -1 : 2000);
        if (numero == 57)
            QCOMPARE(descrizione, QStringLiteral("La nuova copia di 'KARVELOS.mdb' per la cartella 'BackupDB' è "
                                                 "danneggiata: la copia precedente resta com'era."));
        QCOMPARE(QDir(pf.file(QStringLiteral("BackupDB"))).entryList(nomiCopia, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("KARVELOS.mdb")});
        return;
    }
    // The restored database, with no journal of the old file beside it to be played into it.
    QCOMPARE(righe(pf.db), 5);
    QVERIFY(!QFile::exists(pf.db + QStringLiteral("-journal")));
    if (base == QLatin1String("altrachiave")) {
        QCOMPARE(righe(pf.copia, altra), 2000);
        QCOMPARE(QDir(pf.path()).entryList({QStringLiteral(".karvelos-*")}, QDir::Files | QDir::Hidden), QStringList());
    } else if (base == QLatin1String("controllo")) {
        QString motivo;
        QVERIFY(!VerificaBaseDati(pf.copia, kChiave, &motivo));
        QCOMPARE(motivo, QStringLiteral("'KARVELOS.mdb' è danneggiata: non supera il controllo di integrità."));
        QCOMPARE(righe(pf.copia), 2000);
    } else if (base == QLatin1String("integra")) {
        QString motivo;
        QVERIFY2(VerificaBaseDati(pf.copia, kChiave, &motivo), qPrintable(motivo));
        QCOMPARE(righe(pf.copia), 2000);
        QVERIFY(!QFile::exists(pf.copia + QStringLiteral("-journal")));
    }
    const QStringList attesi = giornaleBase.isEmpty()
                                   ? QStringList{QStringLiteral("KARVELOS.mdb")}
                                   : QStringList{QStringLiteral("KARVELOS.mdb"), QStringLiteral("KARVELOS.mdb-journal")};
    QCOMPARE(QDir(pf.file(QStringLiteral("BackupDB"))).entryList(nomiCopia, QDir::Files | QDir::Hidden), attesi);
}

void tst_RotatingCopies::tenutaAltrove_data()
{
    QTest::addColumn<QString>("tenuta");
    QTest::newRow("base dati di un'altra chiave, letta altrove") << "base";
    QTest::newRow("copia precedente letta altrove") << "copia";
}

// Another program reading the database, or the copy kept earlier: nothing of either is touched.
void tst_RotatingCopies::tenutaAltrove()
{
    QFETCH(QString, tenuta);
    QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
    const CartellaDiRecupero pf;
    QVERIFY(pf.pronta);
    creaDB(pf.copia, 3);
    const QByteArray altra("altra-chiave");
    creaDB(pf.db, 2, tenuta == QLatin1String("base") ? altra : kChiave);
    const QString letta = tenuta == QLatin1String("base") ? pf.db : pf.copia;
    RawHolder lettore(letta, QString::fromUtf8(tenuta == QLatin1String("base") ? altra : kChiave),
                      QStringLiteral("BEGIN; SELECT count(*) FROM sqlite_master"));
    QCOMPARE(lettore.answer(), QStringLiteral("ready"));
    const QByteArray basePrima = bytesOf(pf.db);
    const QByteArray copiaPrima = bytesOf(pf.copia);

    int esito = -1;
    QString descrizione;
    {
        BaseDatiTenuta presa(pf.db, kChiave);
        QCOMPARE(presa.esito(), tenuta == QLatin1String("base") ? 3045 : 0);
        esito = RipristinaConsistenteDB(pf.archivio, presa, &descrizione, pf.copia);
    }
    QCOMPARE(esito, 3045);
    QCOMPARE(descrizione, QStringLiteral("Impossibile utilizzare '%1'; file già in uso.").arg(letta));
    QCOMPARE(bytesOf(pf.db), basePrima);
    QCOMPARE(bytesOf(pf.copia), copiaPrima);
    QCOMPARE(lettore.commit(), QStringLiteral("committed"));
}

void tst_RotatingCopies::recuperoSopraWal_data()
{
    QTest::addColumn<bool>("danneggiata");
    QTest::newRow("base dati integra") << false;
    QTest::newRow("pagina illeggibile") << true;
}

// A database left in WAL mode by a workstation that died, its last commits in its -wal and an index of it
// beside: the copy kept holds those commits (in its -wal, when the file itself must be kept as it is), and
// the restored database has no side file of the old one beside it.
void tst_RotatingCopies::recuperoSopraWal()
{
    QFETCH(bool, danneggiata);
    const CartellaDiRecupero pf;
    QVERIFY(pf.pronta);
    const QString lavoro = pf.file(QStringLiteral("lavoro.db"));
    creaDB(lavoro, 20000);
    {
        // The files as they stand while the workstation is at work, taken before it ends.
        sqlite3 *c = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(lavoro).constData(), &c), SQLITE_OK);
        sqlite3_key(c, kChiave.constData(), kChiave.size());
        QCOMPARE(sqlite3_exec(c, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                 "INSERT INTO Domande VALUES (50001, 'Ultima'), (50002, 'Ultima')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        for (const char *lato : {"", "-wal", "-shm"})
            QVERIFY(QFile::copy(lavoro + QLatin1String(lato), pf.db + QLatin1String(lato)));
        sqlite3_close(c);
    }
    QVERIFY(QFileInfo(pf.db + QStringLiteral("-wal")).size() > 0);
    if (danneggiata) {
        QFile f(pf.db);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(f.size() / 2 + 300));
        QCOMPARE(f.write(QByteArray(16, 'K')), 16);
    }
    const QByteArray principale = bytesOf(pf.db);
    const QByteArray wal = bytesOf(pf.db + QStringLiteral("-wal"));

    QString descrizione;
    int esito = -1;
    {
        BaseDatiTenuta tenuta(pf.db, kChiave);
        QCOMPARE(tenuta.esito(), 0);
        esito = RipristinaConsistenteDB(pf.archivio, tenuta, &descrizione, pf.copia);
    }
    QVERIFY2(esito == 0, qPrintable(QString::number(esito) + QLatin1Char(' ') + descrizione));
    QCOMPARE(righe(pf.db), 5);
    for (const char *lato : {"-journal", "-wal", "-shm"})
        QVERIFY2(!QFileInfo::exists(pf.db + QLatin1String(lato)), lato);
    if (danneggiata) {
        QCOMPARE(bytesOf(pf.copia), principale);
        QCOMPARE(bytesOf(pf.copia + QStringLiteral("-wal")), wal);
    }
    // The commits of the -wal, read from the copy (through its -wal, where it has one).
    sqlite3 *c = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(pf.copia).constData(), &c), SQLITE_OK);
    sqlite3_key(c, kChiave.constData(), kChiave.size());
    sqlite3_stmt *st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(c, "SELECT count(*) FROM Domande WHERE NumDoma > 50000", -1, &st, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(c);
}

// A user who may only read the database may not have it replaced, not even through a folder open to all:
// the refusal names the file, and neither it nor an earlier copy is touched.
void tst_RotatingCopies::baseDatiSoloLeggibile_data()
{
    QTest::addColumn<bool>("altraChiave");
    QTest::addColumn<bool>("conCopia");
    QTest::newRow("letta con la chiave, con copia") << false << true;
    QTest::newRow("letta con la chiave, senza copia") << false << false;
    QTest::newRow("di un'altra chiave, con copia") << true << true;
    QTest::newRow("di un'altra chiave, senza copia") << true << false;
}

void tst_RotatingCopies::baseDatiSoloLeggibile()
{
    QFETCH(bool, altraChiave);
    QFETCH(bool, conCopia);
    const CartellaDiRecupero pf;
    QVERIFY(pf.pronta);
    creaDB(pf.db, 2, altraChiave ? QByteArray("altra-chiave") : kChiave);
    creaDB(pf.copia, 3);
    const auto tutti = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                       | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                       | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(pf.path(), tutti));
    QVERIFY(QFile::setPermissions(pf.file(QStringLiteral("BackupDB")), tutti));
    QVERIFY(QFile::setPermissions(pf.db, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray prima = bytesOf(pf.db);
    const QByteArray copiaPrima = bytesOf(pf.copia);

    const auto ripristina = [&] {
        BaseDatiTenuta tenuta(pf.db, kChiave);
        QString descrizione;
        const int esito = RipristinaConsistenteDB(pf.archivio, tenuta, &descrizione, conCopia ? pf.copia : QString());
        return QByteArray::number(esito) + ' ' + descrizione.toUtf8();
    };
    QByteArray risposta;
    if (::getuid() != 0) {
        risposta = ripristina();
    } else {
        // Root may write any file: the restore runs as another user.
        int canale[2];
        QCOMPARE(::pipe(canale), 0);
        const pid_t figlio = ::fork();
        QVERIFY(figlio >= 0);
        if (figlio == 0) {
            ::close(canale[0]);
            const QByteArray r = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? ripristina() : QByteArray("setuid");
            const bool scritto = ::write(canale[1], r.constData(), size_t(r.size())) == ssize_t(r.size());
            ::_exit(scritto ? 0 : 1);
        }
        ::close(canale[1]);
        char blocco[512];
        for (ssize_t n; (n = ::read(canale[0], blocco, sizeof blocco)) > 0;)
            risposta.append(blocco, int(n));
        ::close(canale[0]);
        QCOMPARE(::waitpid(figlio, nullptr, 0), figlio);
    }
    QCOMPARE(QString::fromUtf8(risposta), QStringLiteral("70 Autorizzazione negata '%1'").arg(pf.db));
    QCOMPARE(bytesOf(pf.db), prima);
    QCOMPARE(bytesOf(pf.copia), copiaPrima);
}

// Another program writes in long transactions with a pause of a millisecond between them: the hold takes
// the database in one of those pauses, soon after it is asked for, not after a run of missed ones.
void tst_RotatingCopies::tenutaAccantoAUnoScrittore_data()
{
    QTest::addColumn<QByteArray>("chiave"); // the writer's, the database's
    QTest::newRow("base dati letta con la chiave") << kChiave;
    QTest::newRow("base dati di un'altra chiave") << QByteArray("altra-chiave");
}

void tst_RotatingCopies::tenutaAccantoAUnoScrittore()
{
    QFETCH(QByteArray, chiave);
    QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 2, chiave);
    QProcess scrittore;
    dbPeerStartRawLoop(scrittore, db, QString::fromUtf8(chiave), 100000,
                       QStringLiteral("INSERT INTO Domande SELECT ? + 10, 'Altra' FROM (WITH RECURSIVE n(i) AS "
                                      "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) SELECT max(i) FROM n)"),
                       1, 20000);
    QVERIFY(scrittore.waitForReadyRead(10000));
    // Each within a few of the writer's transactions (the key's derivation takes about a tenth of a second).
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        BaseDatiTenuta tenuta(db, kChiave);
        const qint64 tempo = t.elapsed();
        QCOMPARE(tenuta.esito(), 0);
        QVERIFY2(tempo < 1000, qPrintable(QStringLiteral("%1 ms").arg(tempo)));
        QTest::qWait(150);
    }
    scrittore.kill();
    scrittore.waitForFinished();
}

// A database held elsewhere all along is given up after two seconds, as the hold promises.
void tst_RotatingCopies::attesaDellaTenuta()
{
    QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
    TestProgramFolder pf;
    const QString db = pf.file(QStringLiteral("KARVELOS.mdb"));
    creaDB(db, 2);
    RawHolder altro(db, QString::fromUtf8(kChiave), QStringLiteral("INSERT INTO Domande VALUES (3, 'Altra')"));
    QCOMPARE(altro.answer(), QStringLiteral("ready"));
    QElapsedTimer t;
    t.start();
    {
        BaseDatiTenuta tenuta(db, kChiave);
        QCOMPARE(tenuta.esito(), 3045);
        QCOMPARE(tenuta.descrizione(), QStringLiteral("Impossibile utilizzare '%1'; file già in uso.").arg(db));
    }
    QVERIFY2(t.elapsed() >= 1900 && t.elapsed() < 2400, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
    QCOMPARE(altro.commit(), QStringLiteral("committed"));
    QCOMPARE(righe(db), 3);
}

QTEST_GUILESS_MAIN(tst_RotatingCopies)
#include "tst_rotatingcopies.moc"
