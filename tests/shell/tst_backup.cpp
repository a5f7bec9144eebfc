#include "DbPeer.h"
#include "LockSeam.h"
#include "TestDatabase.h"
#include "TestSupport.h"

#include "ground/CopieRotazione.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/Zip.h"
#include "shell/Avvio.h"
#include "shell/frmBackup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <zip.h>

namespace {

// What another user of the program folder does once, just before the call named is given the name named:
// DBUnzip is renamed away and a link to a folder of the restorer's put under its name.
struct Scambio {
    std::mutex lock;
    QByteArray cartella; // the program folder; empty: nothing to do
    QByteArray bersaglio;
    QByteArray chiamata;
    QByteArray nome;
    bool fatto = false;
};
Scambio scambio;

void forseScambia(const char *chiamata, const char *percorso)
{
    const std::lock_guard<std::mutex> hold(scambio.lock);
    if (scambio.cartella.isEmpty() || scambio.fatto || scambio.chiamata != chiamata)
        return;
    const char *nome = std::strrchr(percorso, '/');
    if (scambio.nome != (nome ? nome + 1 : percorso))
        return;
    scambio.fatto = true;
    const QByteArray dbUnzip = scambio.cartella + "/DBUnzip";
    if (::rename(dbUnzip.constData(), (scambio.cartella + "/DBUnzip.spostata").constData()) != 0
        || ::symlink(scambio.bersaglio.constData(), dbUnzip.constData()) != 0)
        qFatal("the swap failed");
}

}

extern "C" int openat(int cartella, const char *percorso, int flags, ...)
{
    mode_t modo = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list argomenti;
        va_start(argomenti, flags);
        modo = mode_t(va_arg(argomenti, int));
        va_end(argomenti);
    }
    forseScambia("openat", percorso);
    return int(::syscall(SYS_openat, cartella, percorso, flags, modo));
}

extern "C" int unlinkat(int cartella, const char *percorso, int flags)
{
    forseScambia("unlinkat", percorso);
    return int(::syscall(SYS_unlinkat, cartella, percorso, flags));
}

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a database holds, read with the test key: its operators and the row count of every table.
// A copy through the database's own backup holds the same, though not the same bytes.
QStringList contenuto(const QString &path)
{
    QStringList out;
    Connection c;
    c.open(path, TestDatabase::password());
    Recordset tabelle;
    tabelle.open(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    for (; !tabelle.eof(); tabelle.MoveNext()) {
        const QString t = tabelle.Field(0).toString();
        out << t + QLatin1Char('=') + c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t)).toString();
    }
    Recordset operatori;
    operatori.open(c, QStringLiteral("SELECT GrupOpe || Operatore || Denominazione FROM CorsiOper ORDER BY 1"));
    for (; !operatori.eof(); operatori.MoveNext())
        out << operatori.Field(0).toString();
    out << QStringLiteral("integrity_check=") + c.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    return out;
}

// A program folder with its settings file and its database, open as CorsiDB.
struct Installazione {
    TestProgramFolder pf;
    QString db;
    Installazione()
    {
        TestDatabase::useSettingsFile(pf);
        db = TestDatabase::createAndOpen(pf, TestDatabase::sampleOperator());
        gPathApp = pf.path() + QLatin1Char('/');
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        gFileIni().Scrivi(QStringLiteral("Database"), db);
    }
    ~Installazione() { CorsiDB.close(); }
    QString fileBackup() const
    {
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        return gFileIni().Leggi(QStringLiteral("FileBackup"), QStringLiteral("<manca>"));
    }
    void setFileBackup(const QString &valore) const
    {
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        gFileIni().Scrivi(QStringLiteral("FileBackup"), valore);
    }
    int operatori() const { return CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM CorsiOper")).toInt(); }
};

template <class T>
T *controllo(QWidget *w, const char *nome)
{
    T *c = w->findChild<T *>(QString::fromLatin1(nome));
    if (!c)
        qFatal("control %s missing", nome);
    return c;
}

// Opens the window as the main window's command does; nullptr when it closed during the opening.
frmBackup *apri()
{
    auto *f = new frmBackup;
    if (!f->Carica())
        return nullptr;
    f->show();
    return f;
}

void backupIn(frmBackup *f, const QString &percorso)
{
    UiScript::fileNext(percorso);
    controllo<QPushButton>(f, "cmdSfogliaBak")->click();
    controllo<QToolButton>(f, "cmdConfermaBak")->click();
}

void restoreFrom(frmBackup *f, const QString &archivio, bool conservaCopia)
{
    controllo<QTabWidget>(f, "SSTab1")->setCurrentIndex(1);
    UiScript::fileNext(archivio);
    controllo<QPushButton>(f, "cmdSfogliaZip")->click();
    if (conservaCopia)
        controllo<QRadioButton>(f, "optAll")->setChecked(true);
    controllo<QToolButton>(f, "cmdConfermaZip")->click();
}

void chiudi(frmBackup *f)
{
    QPointer<frmBackup> p(f);
    controllo<QToolButton>(f, "cmdEsci(0)")->click();
    QTRY_VERIFY(p.isNull());
}

// The archive written from a window opened for it alone; false when the window did not open or close.
bool archiviaDaFinestra(const QString &archivio)
{
    frmBackup *f = apri();
    if (!f)
        return false;
    backupIn(f, archivio);
    chiudi(f);
    return !QTest::currentTestFailed();
}

// The window opened afresh, with the boxes of what came before forgotten.
frmBackup *riapri()
{
    UiScript::clear();
    return apri();
}

// An archive holding one entry, written directly so that its name and its file type can be anything
// (unixMode 0: what libzip gives a plain file); stored as it is when not compressed.
void archivioGrezzo(const QString &percorso, const QByteArray &voce, const QByteArray &contenuto, quint32 unixMode = 0,
                    bool compresso = true)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(percorso).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(za);
    char *copia = static_cast<char *>(malloc(size_t(contenuto.size())));
    memcpy(copia, contenuto.constData(), size_t(contenuto.size()));
    const zip_int64_t indice =
        zip_file_add(za, voce.constData(), zip_source_buffer(za, copia, zip_uint64_t(contenuto.size()), 1), ZIP_FL_ENC_RAW);
    QVERIFY(indice >= 0);
    if (unixMode != 0)
        QCOMPARE(zip_file_set_external_attributes(za, zip_uint64_t(indice), 0, ZIP_OPSYS_UNIX, unixMode << 16), 0);
    if (!compresso)
        QCOMPARE(zip_set_file_compression(za, zip_uint64_t(indice), ZIP_CM_STORE, 0), 0);
    QCOMPARE(zip_close(za), 0);
}

// The refusal of a backup or a restore while the database is in use.
QString messaggioInUso(const QString &operazione)
{
    return QStringLiteral("Impossibile eseguire %1: la base dati è in uso da un'altra postazione o da un altro "
                          "programma (errore 3045).\r\nChiudere l'applicativo sulle altre postazioni, e ogni altro "
                          "programma che usa la base dati, poi ritentare l'operazione.")
        .arg(operazione);
}

// The last line of every refusal of a restore that left the database as it was.
const QString nonModificata = QStringLiteral("La base dati corrente non è stata modificata.");

// A database of the program's schema with the given key, as bytes.
QByteArray baseDatiCon(const QString &chiave)
{
    QTemporaryDir d;
    const QString percorso = d.filePath(QStringLiteral("x.mdb"));
    Schema::createDatabase(percorso, chiave);
    return bytesOf(percorso);
}

// A database of the program's schema with the test key, in which each text of the schema files was
// replaced (each must be there), holding the given rows, as bytes.
QByteArray baseDatiDaSchema(const QList<QPair<QString, QString>> &sostituzioni, const QString &righe)
{
    QTemporaryDir d;
    const QString schema = d.filePath(QStringLiteral("schema"));
    QDir().mkpath(schema);
    QStringList testi;
    const QStringList files = QDir(Schema::defaultDir()).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &nome : files)
        testi << QString::fromUtf8(bytesOf(Schema::defaultDir() + QLatin1Char('/') + nome));
    for (const auto &s : sostituzioni) {
        int trovati = 0;
        for (QString &t : testi) {
            trovati += t.count(s.first);
            t.replace(s.first, s.second);
        }
        if (trovati == 0)
            qFatal("schema text not found: %s", qPrintable(s.first));
    }
    for (int i = 0; i < files.size(); ++i) {
        QFile f(schema + QLatin1Char('/') + files.at(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(testi.at(i).toUtf8()) < 0)
            qFatal("cannot write the schema");
    }
    const QString percorso = d.filePath(QStringLiteral("x.mdb"));
    Schema::createDatabase(percorso, TestDatabase::password(), schema);
    {
        Connection c;
        c.open(percorso, TestDatabase::password());
        c.executeScript(righe);
    }
    return bytesOf(percorso);
}

}

class tst_Backup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void regoleNomi_data();
    void regoleNomi();
    void apertura_data();
    void apertura();
    void backupScriveArchivio();
    void backupSopraArchivioEsistente();
    void backupFallito();
    void backupNomeSenzaPunto();
    void cambioScheda();
    void cartellaFuoriCodicePagina();
    void senzaFile();
    void recupero_data();
    void recupero();
    void recuperoFallito_data();
    void recuperoFallito();
    void cartellaScambiata_data();
    void cartellaScambiata();
    void copiaSenzaSpazio();
    void backupDBVersoLaBaseDati();
    void backupInCartellaSenzaLettura();
    void recuperoStruttura_data();
    void recuperoStruttura();
    void giornaleDiRollback_data();
    void giornaleDiRollback();
    void altraPostazioneAperta();
    void recuperoDopoUnaPostazioneInterrotta();
    void recuperoConBaseDatiTenutaDaAltroProgramma();
    void backupConScritturaConcorrente();
    void baseDatiDanneggiata_data();
    void baseDatiDanneggiata();
    void recuperoConScrittoreEsterno_data();
    void recuperoConScrittoreEsterno();
    void recuperoSopraPaginaDanneggiata_data();
    void recuperoSopraPaginaDanneggiata();
    void rimasugliDiUnBackupInterrotto();
    void backupSuCondivisione_data();
    void backupSuCondivisione();
    void baseDatiSuCartellaSenzaBlocchi_data();
    void baseDatiSuCartellaSenzaBlocchi();
    void dueInstallazioniNellaStessaCartella();
    void finestra();
};

void tst_Backup::init()
{
    UiScript::enable();
    UiScript::clear();
    AzzeraTerminazione();
}

void tst_Backup::regoleNomi_data()
{
    QTest::addColumn<QString>("fileBak");
    QTest::addColumn<QString>("nome");   // "" = error 5
    QTest::addColumn<QString>("cartella");
    QTest::newRow("zip") << "/x/Salva/dati.zip" << "dati.zip" << "/x/Salva";
    QTest::newRow("bak") << "/x/Salva/dati.bak" << "dati.zip" << "/x/Salva";
    QTest::newRow("due punti") << "/x/a.b.c" << "a.b.zip" << "/x";
    QTest::newRow("senza punto") << "/x.d/dati" << "" << "/x.d";
    QTest::newRow("senza cartella") << "dati.zip" << "dati.zip" << "";
}

void tst_Backup::regoleNomi()
{
    QFETCH(QString, fileBak);
    QFETCH(QString, nome);
    QFETCH(QString, cartella);
    // "" in the table means the routine must raise error 5, and nothing else will do.
    const auto atteso = [](const std::function<QString()> &calcola, const QString &valore) {
        int errore = 0;
        QString ottenuto;
        try {
            ottenuto = calcola();
        } catch (const RuntimeError &e) {
            errore = e.number();
        }
        if (valore.isEmpty())
            QCOMPARE(errore, 5);
        else {
            QCOMPARE(errore, 0);
            QCOMPARE(ottenuto, valore);
        }
    };
    atteso([&] { return NomeArchivioBackup(fileBak); }, nome);
    if (QTest::currentTestFailed())
        return;
    atteso([&] { return CartellaDelPercorso(fileBak); }, cartella);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(GrandezzaZip(QStringLiteral("a:/dischetto")), qint64(1400000));
    QCOMPARE(GrandezzaZip(QStringLiteral("A:")), qint64(1400000));
    QCOMPARE(GrandezzaZip(QStringLiteral("B:/x")), qint64(0));
    QCOMPARE(GrandezzaZip(QStringLiteral("/home/a:")), qint64(0));
}

void tst_Backup::apertura_data()
{
    QTest::addColumn<bool>("salvato");
    QTest::newRow("FileBackup vuoto") << false;
    QTest::newRow("FileBackup presente") << true;
}

void tst_Backup::apertura()
{
    QFETCH(bool, salvato);
    Installazione inst;
    const QString ultimo = inst.pf.file(QStringLiteral("Salva/dati.zip"));
    inst.setFileBackup(salvato ? ultimo : QString());
    const quint64 generazione = CorsiDB.generation();

    frmBackup *f = apri();
    QVERIFY(f);
    // Closed while the window is open, so that the file can be read and replaced.
    QVERIFY(!CorsiDB.isOpen());
    QCOMPARE(f->windowTitle(), QStringLiteral("Salvataggio/Recupero Dati"));
    QCOMPARE(controllo<QTabWidget>(f, "SSTab1")->currentIndex(), 0);
    QCOMPARE(controllo<QTabWidget>(f, "SSTab1")->tabText(0), QStringLiteral(" Salvataggio Dati"));
    QCOMPARE(controllo<QLineEdit>(f, "txtFileBak")->text(), salvato ? ultimo : QString());
    QCOMPARE(controllo<QLineEdit>(f, "txtFileZip")->text(), salvato ? ultimo : QString());
    const QString cartella = salvato ? inst.pf.file(QStringLiteral("Salva")) : inst.pf.path();
    QCOMPARE(f->CartellaIniziale(), cartella);
    QCOMPARE(f->FileProposto(), cartella + QStringLiteral("/KARVELOS.zip"));
    QVERIFY(controllo<QLineEdit>(f, "txtFileBak")->isReadOnly());

    chiudi(f);
    // Open again with the same settings, and the data environment bound to it.
    QVERIFY(CorsiDB.isOpen());
    QVERIFY(CorsiDB.generation() > generazione);
    QCOMPARE(CorsiDB.path(), inst.db);
    DE.rsCorsiOper.open(QStringLiteral("SELECT * FROM CorsiOper"));
    QVERIFY(!DE.rsCorsiOper.eof());
    DE.rsCorsiOper.close();
}

void tst_Backup::backupScriveArchivio()
{
    Installazione inst;
    frmBackup *f = apri();
    QVERIFY(f);
    const QStringList originale = contenuto(inst.db);
    QDir(inst.pf.path()).mkdir(QStringLiteral("Salva"));
    const QString archivio = inst.pf.file(QStringLiteral("Salva/KARVELOS.zip"));
    backupIn(f, archivio);

    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup eseguito con successo."));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
    QCOMPARE(UiScript::lastBox().title, MessageBox::programTitle());
    QCOMPARE(inst.fileBackup(), archivio);
    QVERIFY(controllo<QToolButton>(f, "cmdConfermaBak")->isEnabled());
    QVERIFY(controllo<QToolButton>(f, "cmdEsci(0)")->isEnabled());

    QStringList voci;
    QVERIFY(Zip::entryNames(archivio, &voci));
    QCOMPARE(voci, QStringList{QStringLiteral("KARVELOS.mdb")});
    QTemporaryDir fuori;
    QVERIFY(Zip::unzip(archivio, fuori.path(), {QStringLiteral("KARVELOS.mdb")}));
    QCOMPARE(contenuto(fuori.filePath(QStringLiteral("KARVELOS.mdb"))), originale);
    chiudi(f);
}

void tst_Backup::backupSopraArchivioEsistente()
{
    Installazione inst;
    // An older archive and a file that happens to stand beside it.
    const QString archivio = inst.pf.file(QStringLiteral("dati.zip"));
    inst.pf.write(QStringLiteral("dati.zip"), QStringLiteral("vecchio"));
    inst.pf.write(QStringLiteral("dati.txt"), QStringLiteral("appunti"));
    frmBackup *f = apri();
    QVERIFY(f);
    backupIn(f, archivio);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup eseguito con successo."));
    QStringList voci;
    QVERIFY(Zip::entryNames(archivio, &voci));
    QCOMPARE(voci, QStringList{QStringLiteral("KARVELOS.mdb")});
    QCOMPARE(inst.pf.read(QStringLiteral("dati.txt")), QStringLiteral("appunti"));

    // A chosen ".bak" name writes the ".zip" beside it and records the chosen text.
    UiScript::clear();
    inst.pf.write(QStringLiteral("copia.bak"), QStringLiteral("vecchio"));
    backupIn(f, inst.pf.file(QStringLiteral("copia.bak")));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup eseguito con successo."));
    QVERIFY(QFile::exists(inst.pf.file(QStringLiteral("copia.zip"))));
    QVERIFY(!QFile::exists(inst.pf.file(QStringLiteral("copia.bak"))));
    QCOMPARE(inst.fileBackup(), inst.pf.file(QStringLiteral("copia.bak")));
    chiudi(f);
}

void tst_Backup::backupFallito()
{
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    inst.setFileBackup(archivio);
    inst.pf.write(QStringLiteral("KARVELOS.zip"), QStringLiteral("ultimo buono"));
    // The database named by the settings is not there.
    gFileIni().setSezione(QStringLiteral("BaseDati"));
    gFileIni().Scrivi(QStringLiteral("Database"), inst.pf.file(QStringLiteral("manca.mdb")));
    frmBackup *f = apri();
    QVERIFY(f);
    controllo<QToolButton>(f, "cmdConfermaBak")->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup fallito") + crlf
                                           + QStringLiteral("Impossibile trovare la base dati '%1'.")
                                                 .arg(inst.pf.file(QStringLiteral("manca.mdb"))));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QCOMPARE(inst.fileBackup(), QString());
    // The last good archive is still there.
    QCOMPARE(inst.pf.read(QStringLiteral("KARVELOS.zip")), QStringLiteral("ultimo buono"));
    QVERIFY(f->isVisible());
    chiudi(f);

    UiScript::clear();
    f = apri();
    QCOMPARE(controllo<QLineEdit>(f, "txtFileBak")->text(), QString());
    chiudi(f);
}

void tst_Backup::backupNomeSenzaPunto()
{
    Installazione inst;
    frmBackup *f = apri();
    QVERIFY(f);
    QPointer<frmBackup> p(f);
    backupIn(f, inst.pf.file(QStringLiteral("senzapunto")));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Errore 5\r\n") + RuntimeError::descriptionOf(5));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QTRY_VERIFY(p.isNull());
    QVERIFY(CorsiDB.isOpen());
    QCOMPARE(inst.fileBackup(), QString());
}

void tst_Backup::cambioScheda()
{
    Installazione inst;
    frmBackup *f = apri();
    QVERIFY(f);
    auto *tab = controllo<QTabWidget>(f, "SSTab1");
    auto *zipBox = controllo<QLineEdit>(f, "txtFileZip");
    // Nothing chosen: the restore tab proposes nothing.
    tab->setCurrentIndex(1);
    QCOMPARE(zipBox->text(), QString());
    QCOMPARE(f->CartellaIniziale(), inst.pf.path());
    QVERIFY(controllo<QRadioButton>(f, "optSost")->isChecked());

    UiScript::fileNext(inst.pf.file(QStringLiteral("altro.zip")));
    controllo<QPushButton>(f, "cmdSfogliaZip")->click();
    QCOMPARE(zipBox->text(), inst.pf.file(QStringLiteral("altro.zip")));
    tab->setCurrentIndex(0);
    UiScript::fileNext(inst.pf.file(QStringLiteral("Salva/dati.zip")));
    controllo<QPushButton>(f, "cmdSfogliaBak")->click();
    // A cancelled dialog leaves the box as it was.
    UiScript::fileNext(QString());
    controllo<QPushButton>(f, "cmdSfogliaBak")->click();
    QCOMPARE(controllo<QLineEdit>(f, "txtFileBak")->text(), inst.pf.file(QStringLiteral("Salva/dati.zip")));
    tab->setCurrentIndex(1);
    // The backup path replaces the earlier restore choice; the file does not exist, so nothing is proposed.
    QCOMPARE(zipBox->text(), inst.pf.file(QStringLiteral("Salva/dati.zip")));
    QCOMPARE(f->CartellaIniziale(), inst.pf.file(QStringLiteral("Salva")));
    QCOMPARE(f->FileProposto(), QString());
    chiudi(f);
}

// The chosen archive is remembered in KARVELOS.INI: a path the file cannot hold is refused where it is
// chosen, naming its characters, and the earlier choice stays.
void tst_Backup::cartellaFuoriCodicePagina()
{
    Installazione inst;
    frmBackup *f = apri();
    QVERIFY(f);
    QDir(inst.pf.path()).mkdir(QStringLiteral("Salva"));
    const QString buono = inst.pf.file(QStringLiteral("Salva/dati.zip"));
    UiScript::fileNext(buono);
    controllo<QPushButton>(f, "cmdSfogliaBak")->click();
    QVERIFY(UiScript::boxes().isEmpty());
    const QString cartella = inst.pf.file(QStringLiteral("Łódź\u200Bcittà"));
    QVERIFY(QDir().mkpath(cartella));
    UiScript::fileNext(cartella + QStringLiteral("/dati.zip"));
    controllo<QPushButton>(f, "cmdSfogliaBak")->click();
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Il percorso contiene caratteri non ammessi: \"Ł\", \"ź\", U+200B"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QCOMPARE(controllo<QLineEdit>(f, "txtFileBak")->text(), buono);
    controllo<QToolButton>(f, "cmdConfermaBak")->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup eseguito con successo."));
    QCOMPARE(inst.fileBackup(), buono);
    QVERIFY(QDir(cartella).isEmpty());
    chiudi(f);
}

void tst_Backup::senzaFile()
{
    Installazione inst;
    frmBackup *f = apri();
    QVERIFY(f);
    controllo<QToolButton>(f, "cmdConfermaBak")->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Selezionare prima un nome per l'Archivio di Backup."));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    controllo<QTabWidget>(f, "SSTab1")->setCurrentIndex(1);
    controllo<QToolButton>(f, "cmdConfermaZip")->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Nessun file da ripristinare selezionato."));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore"));
    QVERIFY(f->isVisible());
    chiudi(f);
}

void tst_Backup::recupero_data()
{
    QTest::addColumn<bool>("conservaCopia");
    QTest::addColumn<QString>("dbUnzip"); // what stands under DBUnzip before the restore
    QTest::newRow("optSost") << false << "rimasuglio";
    QTest::newRow("optAll") << true << "rimasuglio";
    // The program's own folder: the link goes, never a file of the folder it points to.
    QTest::newRow("DBUnzip collegamento a un'altra cartella") << false << "collegamento";
    QTest::newRow("DBUnzip collegamento alla cartella della base dati") << true << "collegamento alla base dati";
}

void tst_Backup::recupero()
{
    QFETCH(bool, conservaCopia);
    QFETCH(QString, dbUnzip);
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    const QStringList salvato = contenuto(inst.db);
    QVERIFY(archiviaDaFinestra(archivio));

    // Work done after the backup...
    CorsiDB.execute(QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('B', 7, 'ALTRO')"));
    QCOMPARE(inst.operatori(), 2);
    // ...and a leftover of an earlier run in DBUnzip, or a link under its name.
    QTemporaryDir altrove;
    const QString bersaglio = dbUnzip == QLatin1String("collegamento alla base dati") ? QFileInfo(inst.db).path()
                                                                                      : altrove.path();
    const QString daNonToccare = bersaglio + QStringLiteral("/Appunti.txt");
    if (dbUnzip == QLatin1String("rimasuglio")) {
        QDir(inst.pf.path()).mkdir(QStringLiteral("DBUnzip"));
        inst.pf.write(QStringLiteral("DBUnzip/KARVELOS.mdb"), QStringLiteral("rimasuglio"));
    } else {
        QFile appunti(daNonToccare);
        QVERIFY(appunti.open(QIODevice::WriteOnly) && appunti.write("non toccare") == 11);
        appunti.close();
        QVERIFY(QFile::link(bersaglio, inst.pf.file(QStringLiteral("DBUnzip"))));
    }
    const QStringList nelBersaglio = QDir(altrove.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    frmBackup *f = riapri();
    QVERIFY(f);
    const QStringList sostituito = contenuto(inst.db);
    restoreFrom(f, archivio, conservaCopia);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Recupero eseguito con successo"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
    QCOMPARE(contenuto(inst.db), salvato);
    QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("DBUnzip"))));
    QVERIFY(!QFileInfo(inst.pf.file(QStringLiteral("DBUnzip"))).isSymLink());
    if (dbUnzip != QLatin1String("rimasuglio")) {
        QCOMPARE(bytesOf(daNonToccare), QByteArray("non toccare"));
        // Nothing unpacked there either.
        if (bersaglio == altrove.path())
            QCOMPARE(QDir(altrove.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), nelBersaglio);
    }
    QCOMPARE(QFile::exists(inst.pf.file(QStringLiteral("BackupDB/KARVELOS.mdb"))), conservaCopia);
    if (conservaCopia)
        QCOMPARE(contenuto(inst.pf.file(QStringLiteral("BackupDB/KARVELOS.mdb"))), sostituito);
    // No temporary file left beside the database.
    QCOMPARE(QDir(inst.pf.path()).entryList({QStringLiteral("*.part"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
             QStringList());
    QVERIFY(controllo<QToolButton>(f, "cmdConfermaZip")->isEnabled());
    chiudi(f);
    QCOMPARE(inst.operatori(), 1);
}

void tst_Backup::recuperoFallito_data()
{
    QTest::addColumn<QByteArray>("voce"); // "" = not an archive
    QTest::addColumn<QString>("contenuto");
    QTest::addColumn<QString>("motivo"); // how the reason the box gives begins
    const QString nonNostra =
        QStringLiteral("'KARVELOS.mdb' non è una base dati del programma, o ha un'altra password, o è danneggiata.");
    // The archive itself, or one of its entries, refused: the reason names it.
    QTest::newRow("non è uno zip") << QByteArray() << "PK non proprio"
                                   << "Il file 'arrivato.zip' non è un archivio zip.";
    QTest::newRow("file vuoto") << QByteArray() << "" << "Il file 'arrivato.zip' è vuoto: non è un archivio zip.";
    QTest::newRow("archivio troncato") << QByteArray("KARVELOS.mdb") << "troncato"
                                       << "L'archivio 'arrivato.zip' è troncato: ne manca la parte finale.";
    QTest::newRow("errore di CRC") << QByteArray("KARVELOS.mdb") << "crc"
                                   << "La voce 'KARVELOS.mdb' dell'archivio è danneggiata: il suo controllo (CRC) "
                                      "non corrisponde.";
    QTest::newRow("voce con ..") << QByteArray("../KARVELOS.mdb") << "estraneo"
                                 << "La voce '../KARVELOS.mdb' dell'archivio porta fuori dalla cartella in cui si "
                                    "estrae.";
    QTest::newRow("voce assoluta") << QByteArray("/tmp/KARVELOS.mdb") << "estraneo"
                                   << "La voce '/tmp/KARVELOS.mdb' dell'archivio porta fuori dalla cartella";
    QTest::newRow("voce su un'unità") << QByteArray("C:KARVELOS.mdb") << "estraneo"
                                      << "La voce 'C:KARVELOS.mdb' dell'archivio porta fuori dalla cartella";
    QTest::newRow("voce di una cartella") << QByteArray("KARVELOS.mdb/") << "estraneo"
                                          << "La voce 'KARVELOS.mdb/' dell'archivio è una cartella.";
    QTest::newRow("voce con cartella") << QByteArray("sub/KARVELOS.mdb") << "estraneo"
                                       << "La voce 'sub/KARVELOS.mdb' dell'archivio non è un semplice nome di file.";
    QTest::newRow("base dati due volte") << QByteArray("KARVELOS.mdb") << "doppia"
                                         << "L'archivio 'arrivato.zip' contiene due volte la voce 'KARVELOS.mdb'.";
    QTest::newRow("altro nome") << QByteArray("Altro.mdb") << "estraneo"
                                << "L'archivio 'arrivato.zip' non contiene il file 'KARVELOS.mdb'.";
    QTest::newRow("collegamento simbolico") << QByteArray("KARVELOS.mdb") << "link"
                                            << "La voce 'KARVELOS.mdb' dell'archivio è un collegamento simbolico, "
                                               "non un file.";
    QTest::newRow("si espande oltre lo spazio libero")
        << QByteArray("KARVELOS.mdb") << "zeri"
        << "La voce 'KARVELOS.mdb' dell'archivio non può essere estratta: Disco pieno.";
    QTest::newRow("cartella col nome della base dati") << QByteArray("KARVELOS.mdb") << "cartella"
                                                       << "La voce 'KARVELOS.mdb' dell'archivio è una cartella, non "
                                                          "un file.";
    QTest::newRow("file speciale col nome della base dati") << QByteArray("KARVELOS.mdb") << "fifo"
                                                            << "La voce 'KARVELOS.mdb' dell'archivio è un file "
                                                               "speciale, non un file.";
    // Entries of the database's own name that are no sound database of ours.
    QTest::newRow("testo col nome della base dati") << QByteArray("KARVELOS.mdb") << "estraneo" << nonNostra;
    QTest::newRow("nome in altre maiuscole") << QByteArray("karvelos.MDB") << "estraneo" << nonNostra;
    QTest::newRow("base dati con un'altra password") << QByteArray("KARVELOS.mdb") << "altrachiave" << nonNostra;
    // Damaged pages fail the key's check before the integrity check can run.
    QTest::newRow("base dati danneggiata") << QByteArray("KARVELOS.mdb") << "danneggiata" << nonNostra;
}

void tst_Backup::recuperoFallito()
{
    QFETCH(QByteArray, voce);
    QFETCH(QString, contenuto);
    QFETCH(QString, motivo);
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("arrivato.zip"));
    if (voce.isEmpty()) {
        inst.pf.writeBytes(QStringLiteral("arrivato.zip"), contenuto.toUtf8());
    } else if (contenuto == QLatin1String("link")) {
        archivioGrezzo(archivio, voce, inst.db.toUtf8(), 0120777);
    } else if (contenuto == QLatin1String("cartella")) {
        archivioGrezzo(archivio, voce, QByteArray(), 040755);
    } else if (contenuto == QLatin1String("fifo")) {
        archivioGrezzo(archivio, voce, QByteArray(), 010644);
    } else if (contenuto == QLatin1String("altrachiave")) {
        archivioGrezzo(archivio, voce, baseDatiCon(QStringLiteral("un'altra")));
    } else if (contenuto == QLatin1String("danneggiata")) {
        QByteArray db = baseDatiCon(TestDatabase::password());
        QVERIFY(db.size() > 3 * 4096);
        for (int i = 2 * 4096 + 200; i < 2 * 4096 + 400; ++i)
            db[i] = char(db.at(i) ^ 0x5a);
        archivioGrezzo(archivio, voce, db);
    } else if (contenuto == QLatin1String("troncato")) {
        archivioGrezzo(archivio, voce, bytesOf(inst.db));
        const QByteArray intero = bytesOf(archivio);
        inst.pf.writeBytes(QStringLiteral("arrivato.zip"), intero.left(intero.size() / 2));
    } else if (contenuto == QLatin1String("crc")) {
        // One byte of the stored database changed: only its check can tell.
        const QByteArray db = bytesOf(inst.db);
        archivioGrezzo(archivio, voce, db, 0, false);
        QByteArray archiviato = bytesOf(archivio);
        const qsizetype dove = archiviato.indexOf(db.mid(4096, 64));
        QVERIFY(dove > 0);
        archiviato[dove + 10] = char(archiviato.at(dove + 10) ^ 0x01);
        inst.pf.writeBytes(QStringLiteral("arrivato.zip"), archiviato);
    } else if (contenuto == QLatin1String("doppia")) {
        // libzip writes no name twice: the second is written under another of the same length, changed after.
        int code = 0;
        zip_t *za = zip_open(QFile::encodeName(archivio).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        QVERIFY(za);
        for (const QByteArray &voceScritta : {voce, QByteArray("XARVELOS.mdb")}) {
            const QByteArray db = bytesOf(inst.db);
            char *copia = static_cast<char *>(malloc(size_t(db.size())));
            memcpy(copia, db.constData(), size_t(db.size()));
            QVERIFY(zip_file_add(za, voceScritta.constData(), zip_source_buffer(za, copia, zip_uint64_t(db.size()), 1),
                                 ZIP_FL_ENC_RAW)
                    >= 0);
        }
        QCOMPARE(zip_close(za), 0);
        inst.pf.writeBytes(QStringLiteral("arrivato.zip"),
                           bytesOf(archivio).replace(QByteArray("XARVELOS.mdb"), voce));
    } else if (contenuto == QLatin1String("zeri")) {
        archivioGrezzo(archivio, voce, QByteArray(4 * 1024 * 1024, 0));
    } else {
        archivioGrezzo(archivio, voce, "contenuto estraneo");
    }
    frmBackup *f = apri();
    QVERIFY(f);
    const QByteArray prima = bytesOf(inst.db);
    {
        // Room for the database, not for what the archive unpacks to.
        std::unique_ptr<FileSizeLimit> spazio;
        if (contenuto == QLatin1String("zeri"))
            spazio = std::make_unique<FileSizeLimit>(qMax(qint64(prima.size()), qint64(1024 * 1024)));
        restoreFrom(f, archivio, true);
    }
    const QStringList righe = UiScript::lastBox().text.split(QStringLiteral("\r\n"));
    QCOMPARE(righe.size(), 3);
    QCOMPARE(righe.at(0), QStringLiteral("Recupero fallito"));
    QVERIFY2(righe.at(1).startsWith(motivo), qPrintable(righe.at(1)));
    QCOMPARE(righe.at(2), QStringLiteral("La base dati corrente non è stata modificata."));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QCOMPARE(UiScript::lastBox().title, MessageBox::programTitle());
    QCOMPARE(bytesOf(inst.db), prima);
    QVERIFY(!QFile::exists(inst.pf.file(QStringLiteral("Altro.mdb"))));
    QVERIFY(!QFile::exists(inst.pf.file(QStringLiteral("BackupDB/KARVELOS.mdb"))));
    // Nothing of the unpacking is left, not even the empty folder.
    QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("DBUnzip"))));
    QVERIFY(f->isVisible());
    chiudi(f);
    QCOMPARE(inst.operatori(), 1);
}

// Another user of a shared program folder swaps DBUnzip for a link to a folder of the restorer's, at each
// moment the restore works on it: the restore goes on in its own folder, and the link's target keeps its
// files and takes none.
void tst_Backup::cartellaScambiata_data()
{
    QTest::addColumn<bool>("rimasuglio"); // a DBUnzip left by an earlier run stands there
    QTest::addColumn<QByteArray>("chiamata");
    QTest::addColumn<QByteArray>("nome");
    QTest::newRow("prima di svuotare la cartella rimasta") << true << QByteArray("openat") << QByteArray("DBUnzip");
    QTest::newRow("prima di togliere il file rimasto") << true << QByteArray("unlinkat") << QByteArray("KARVELOS.mdb");
    QTest::newRow("dopo averla creata") << false << QByteArray("openat") << QByteArray("DBUnzip");
    QTest::newRow("durante l'estrazione") << false << QByteArray("openat") << QByteArray("KARVELOS.mdb");
    QTest::newRow("prima di rimuoverla") << false << QByteArray("unlinkat") << QByteArray("DBUnzip");
}

void tst_Backup::cartellaScambiata()
{
    QFETCH(bool, rimasuglio);
    QFETCH(QByteArray, chiamata);
    QFETCH(QByteArray, nome);
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    frmBackup *f = apri();
    QVERIFY(f);
    const QStringList salvato = contenuto(inst.db);
    backupIn(f, archivio);
    CorsiDB.open(inst.db, TestDatabase::password());
    CorsiDB.execute(QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('B', 7, 'ALTRO')"));
    CorsiDB.close();
    if (rimasuglio) {
        QDir(inst.pf.path()).mkdir(QStringLiteral("DBUnzip"));
        inst.pf.write(QStringLiteral("DBUnzip/KARVELOS.mdb"), QStringLiteral("rimasuglio"));
    }
    // The restorer's own documents, one of them under the database's name.
    QTemporaryDir documenti;
    const QMap<QString, QByteArray> suoi{{QStringLiteral("Appunti.txt"), "appunti"},
                                         {QStringLiteral("KARVELOS.mdb"), "un documento"}};
    for (auto it = suoi.cbegin(); it != suoi.cend(); ++it) {
        QFile file(documenti.filePath(it.key()));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
    }
    {
        const std::lock_guard<std::mutex> hold(scambio.lock);
        scambio.cartella = QFile::encodeName(inst.pf.path());
        scambio.bersaglio = QFile::encodeName(documenti.path());
        scambio.chiamata = chiamata;
        scambio.nome = nome;
        scambio.fatto = false;
    }
    UiScript::clear();
    restoreFrom(f, archivio, false);
    bool fatto;
    {
        const std::lock_guard<std::mutex> hold(scambio.lock);
        fatto = scambio.fatto;
        scambio.cartella.clear();
    }
    QVERIFY(fatto);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Recupero eseguito con successo"));
    chiudi(f);
    QCOMPARE(contenuto(inst.db), salvato);
    QCOMPARE(QDir(documenti.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList(suoi.keys()));
    for (auto it = suoi.cbegin(); it != suoi.cend(); ++it)
        QCOMPARE(bytesOf(documenti.filePath(it.key())), it.value());
    // What the other user moved away is empty, or holds only what stood in it before.
    const QStringList spostati = QDir(inst.pf.file(QStringLiteral("DBUnzip.spostata")))
                                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(spostati.isEmpty() || (rimasuglio && spostati == QStringList{QStringLiteral("KARVELOS.mdb")}),
             qPrintable(spostati.join(QLatin1Char(','))));
}

// A kept copy that does not fit on the disk: the restore is refused saying that the database was not
// changed, and nothing of it is left, neither in DBUnzip nor in BackupDB.
void tst_Backup::copiaSenzaSpazio()
{
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    QVERIFY(archiviaDaFinestra(archivio));
    // The live database grows well beyond the archived one.
    CorsiDB.execute(QStringLiteral("CREATE TABLE Appunti (Testo TEXT)"));
    for (int i = 0; i < 40; ++i)
        CorsiDB.execute(QStringLiteral("INSERT INTO Appunti VALUES (hex(randomblob(16384)))"));
    const qint64 archiviata = QFileInfo(archivio).size();
    frmBackup *f = riapri();
    QVERIFY(f);
    const QByteArray prima = bytesOf(inst.db);
    QVERIFY(prima.size() > 1024 * 1024);
    {
        // Room for the unpacked database, not for the copy of the live one.
        const FileSizeLimit spazio(qMax(qint64(512 * 1024), 8 * archiviata));
        QPointer<frmBackup> p(f);
        restoreFrom(f, archivio, true);
        QTRY_VERIFY(p.isNull());
    }
    QCOMPARE(UiScript::lastBox().text.split(QStringLiteral("\r\n")),
             (QStringList{QStringLiteral("Errore 61"), QStringLiteral("Disco pieno"), nonModificata}));
    QCOMPARE(bytesOf(inst.db), prima);
    QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("DBUnzip"))));
    QDirIterator tutti(inst.pf.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList lavoro;
    while (tutti.hasNext())
        if (const QString file = tutti.next(); file.contains(QStringLiteral(".karvelos-")))
            lavoro << file;
    QCOMPARE(lavoro, QStringList());
    QCOMPARE(QDir(inst.pf.file(QStringLiteral("BackupDB"))).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A BackupDB that leads to the database's own folder would have the kept copy take the database's place: the
// restore says so (the copy's lock would otherwise tell of another workstation that is not there), and the
// database stays as it was.
void tst_Backup::backupDBVersoLaBaseDati()
{
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    QVERIFY(archiviaDaFinestra(archivio));
    CorsiDB.execute(QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('B', 7, 'ALTRO')"));
    QVERIFY(QFile::link(QFileInfo(inst.db).absolutePath(), inst.pf.file(QStringLiteral("BackupDB"))));
    frmBackup *f = riapri();
    QVERIFY(f);
    const QByteArray prima = bytesOf(inst.db);
    QPointer<frmBackup> p(f);
    restoreFrom(f, archivio, true);
    QTRY_VERIFY(p.isNull());
    const QStringList righe = UiScript::lastBox().text.split(QStringLiteral("\r\n"));
    QCOMPARE(righe.size(), 3);
    QCOMPARE(righe.at(0), QStringLiteral("Errore 75"));
    QVERIFY2(righe.at(1).contains(QStringLiteral("è quella della base dati")), qPrintable(righe.at(1)));
    QCOMPARE(righe.at(2), nonModificata);
    QCOMPARE(bytesOf(inst.db), prima);
    QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("DBUnzip"))));
    QCOMPARE(inst.operatori(), 2);
}

// An archive written into a folder that may be written but not read (a drop box): written, and no work file
// is left there, though none can be found by listing the folder.
void tst_Backup::backupInCartellaSenzaLettura()
{
    Installazione inst;
    CorsiDB.close();
    const QString salva = inst.pf.file(QStringLiteral("Salva"));
    QVERIFY(QDir().mkpath(salva));
    const QByteArray nome = QFile::encodeName(salva);
    const int esito = runAsOrdinaryUser(inst.pf.path(), [&] {
        if (::chmod(nome.constData(), 0300) != 0)
            return 3;
        QString motivo;
        const EsitoArchivio fatto = EseguiBackup(inst.db, TestDatabase::password().toUtf8(),
                                                 salva + QStringLiteral("/KARVELOS.zip"), &motivo);
        if (fatto != EsitoArchivio::Riuscito)
            qWarning() << motivo;
        return fatto == EsitoArchivio::Riuscito ? 0 : 1;
    });
    ::chmod(nome.constData(), 0700);
    QCOMPARE(esito, 0);
    QCOMPARE(QDir(salva).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("KARVELOS.zip")});
    QTemporaryDir fuori;
    QVERIFY(Zip::unzip(salva + QStringLiteral("/KARVELOS.zip"), fuori.path(), {QStringLiteral("KARVELOS.mdb")}));
    QCOMPARE(contenuto(fuori.filePath(QStringLiteral("KARVELOS.mdb"))), contenuto(inst.db));
}

// An archived database is taken only with the program's tables and columns, or with the older structure
// that the structure maintenance brings forward (and is then brought forward); never with objects that act
// on their own, and never in WAL mode, which a shared network folder does not support.
void tst_Backup::recuperoStruttura_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("wal");      // in WAL mode: "" none, "archivio", "entrambe" (the live one too)
    QTest::addColumn<QString>("rifiuto");  // what the refusal names; "" = taken
    QTest::newRow("una sola tabella") << "una sola tabella" << "" << "mancano Domande, ";
    QTest::newRow("manca una colonna") << "manca una colonna" << "" << "manca CorsiOper.Note.";
    QTest::newRow("manca una sola delle colonne nuove") << "manca a1_ParamA3" << "" << "CorsiProp.a1_ParamA3";
    QTest::newRow("trigger estraneo") << "trigger" << "" << "contiene oggetti estranei (trigger zz).";
    QTest::newRow("vista estranea, in WAL")
        << "vista" << "archivio" << "contiene oggetti estranei (vista QryEstranea).";
    // Objects that would refuse the program's writes once restored.
    QTest::newRow("indice univoco estraneo")
        << "indice univoco" << "" << "contiene oggetti estranei (indice ux_NumDoma).";
    QTest::newRow("vincolo CHECK") << "check" << "" << "contiene oggetti estranei (vincoli in CorsiProp).";
    QTest::newRow("colonna del programma resa univoca")
        << "colonna univoca" << "" << "contiene oggetti estranei (vincoli in CorsiProp, vincoli in CorsiApprovati).";
    QTest::newRow("colonna in più NOT NULL senza valore predefinito")
        << "colonna obbligatoria" << "" << "contiene oggetti estranei (vincoli in CorsiProp).";
    QTest::newRow("tabella in più legata a Domande")
        << "chiave esterna" << "" << "contiene oggetti estranei (vincoli in Legami).";
    QTest::newRow("tabella al posto di QryCorsi")
        << "tabella QryCorsi" << "" << "contiene oggetti estranei (tabella QryCorsi).";
    QTest::newRow("colonna in più con CHECK")
        << "colonna con check" << "" << "contiene oggetti estranei (vincoli in CorsiProp).";
    QTest::newRow("colonna del programma di un altro tipo")
        << "altro tipo" << "" << "contiene oggetti estranei (vincoli in CorsiProp).";
    QTest::newRow("tabella WITHOUT ROWID")
        << "senza rowid" << "" << "contiene oggetti estranei (vincoli in CorsiPropSpese).";
    // A default the database computes at every insert, and that makes every insert of a course fail.
    QTest::newRow("colonna in più con un predefinito che trabocca")
        << "predefinito in più" << "" << "contiene oggetti estranei (vincoli in CorsiProp).";
    QTest::newRow("Guid con un predefinito che trabocca")
        << "predefinito su Guid" << "" << "contiene oggetti estranei (vincoli in CorsiProp).";
    QTest::newRow("CodIsti con un predefinito troppo grande")
        << "predefinito su CodIsti" << "" << "contiene oggetti estranei (vincoli in CorsiProp).";
    QTest::newRow("colonna in più con un predefinito negativo calcolato")
        << "predefinito meno abs" << "" << "contiene oggetti estranei (vincoli in CorsiProp).";
    QTest::newRow("colonna in più con DEFAULT 0") << "predefinito costante" << "" << "";
    QTest::newRow("colonna in più con DEFAULT X'00FF'") << "blob predefinito" << "" << "";
    QTest::newRow("altro valore predefinito di una colonna del programma") << "altro predefinito" << "" << "";
    QTest::newRow("tabella e colonne in più") << "aggiunte" << "" << "";
    QTest::newRow("struttura precedente") << "struttura precedente" << "" << "";
    QTest::newRow("struttura precedente senza QryCorsi") << "struttura precedente senza QryCorsi" << "" << "";
    QTest::newRow("query di una versione precedente") << "query precedenti" << "" << "";
    QTest::newRow("manca una query memorizzata") << "manca QryOper" << "" << "";
    QTest::newRow("query in altre maiuscole") << "qryoper" << "" << "";
    QTest::newRow("copia corrente") << "copia corrente" << "" << "";
    QTest::newRow("archivio in WAL") << "copia corrente" << "archivio" << "";
    QTest::newRow("archivio e base dati corrente in WAL") << "copia corrente" << "entrambe" << "";
}

void tst_Backup::recuperoStruttura()
{
    QFETCH(QString, caso);
    QFETCH(QString, wal);
    QFETCH(QString, rifiuto);
    QString righe = QStringLiteral(
        "INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('B', 7, 'ARCHIVIATO');"
        "INSERT INTO Domande (NumDoma) VALUES (7);"
        "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso) VALUES (7, 1, '0001');");
    const QPair<QString, QString> senzaA2{QStringLiteral("  a1_ParamA2 DOUBLE,\n"), QString()};
    const QPair<QString, QString> senzaA3{QStringLiteral("  a1_ParamA3 DOUBLE,\n"), QString()};
    const QPair<QString, QString> vistaSenzaEntrambe{
        QStringLiteral(",\n       P.a1_ParamA2 AS a1_ParamA2, P.a1_ParamA3 AS a1_ParamA3"), QString()};
    const QPair<QString, QString> vistaSenzaA3{QStringLiteral(", P.a1_ParamA3 AS a1_ParamA3"), QString()};
    if (caso == QLatin1String("trigger"))
        righe += QStringLiteral("CREATE TRIGGER zz AFTER INSERT ON CorsiProp BEGIN DELETE FROM Domande; END;");
    else if (caso == QLatin1String("vista"))
        righe += QStringLiteral("CREATE VIEW QryEstranea AS SELECT NumDoma FROM Domande;");
    else if (caso == QLatin1String("indice univoco"))
        righe += QStringLiteral("CREATE UNIQUE INDEX ux_NumDoma ON CorsiProp (NumDoma);");
    else if (caso == QLatin1String("chiave esterna"))
        righe += QStringLiteral("CREATE TABLE Legami (NumDoma INTEGER REFERENCES Domande (NumDoma));"
                                "INSERT INTO Legami VALUES (7);");
    else if (caso == QLatin1String("tabella QryCorsi"))
        righe += QStringLiteral("DROP VIEW QryCorsi; CREATE TABLE QryCorsi (NumDoma INTEGER);");
    else if (caso == QLatin1String("aggiunte"))
        righe += QStringLiteral("CREATE TABLE Appunti (Testo TEXT NOT NULL UNIQUE CHECK (Testo <> ''));"
                                "ALTER TABLE CorsiProp ADD COLUMN Nota TEXT COLLATE NOCASE;"
                                "ALTER TABLE CorsiProp ADD COLUMN Visto BOOLEAN NOT NULL DEFAULT 0;");
    else if (caso == QLatin1String("colonna con check"))
        righe += QStringLiteral("ALTER TABLE CorsiProp ADD COLUMN Voto INTEGER CHECK (Voto > 0);");
    else if (caso == QLatin1String("predefinito costante"))
        righe += QStringLiteral("ALTER TABLE CorsiProp ADD COLUMN Revisione INTEGER DEFAULT 0;");
    else if (caso == QLatin1String("blob predefinito"))
        righe += QStringLiteral("ALTER TABLE CorsiProp ADD COLUMN Impronta BLOB DEFAULT X'00FF';");
    else if (caso == QLatin1String("struttura precedente senza QryCorsi"))
        righe += QStringLiteral("DROP VIEW QryCorsi;");
    else if (caso == QLatin1String("manca QryOper"))
        righe += QStringLiteral("DROP VIEW QryOper;");
    else if (caso == QLatin1String("qryoper"))
        righe += QStringLiteral("DROP VIEW QryOper; CREATE VIEW qryoper AS SELECT GrupOpe FROM CorsiOper;");
    // Set last: the file keeps the mode in its header once closed.
    if (!wal.isEmpty())
        righe += QStringLiteral("PRAGMA journal_mode=WAL;");
    QByteArray db;
    if (caso == QLatin1String("una sola tabella")) {
        QTemporaryDir d;
        const QString percorso = d.filePath(QStringLiteral("x.mdb"));
        {
            Connection c;
            c.createNew(percorso, TestDatabase::password());
            c.executeScript(QStringLiteral("CREATE TABLE CorsiOper (GrupOpe TEXT(1), Operatore INTEGER, "
                                           "Denominazione TEXT(100));"
                                           "INSERT INTO CorsiOper VALUES ('B', 7, 'ARCHIVIATO');"));
        }
        db = bytesOf(percorso);
    } else if (caso == QLatin1String("manca una colonna")) {
        db = baseDatiDaSchema({{QStringLiteral("  ContIBAN TEXT(27),\n  Note TEXT(255),\n"),
                                QStringLiteral("  ContIBAN TEXT(27),\n")}},
                              righe);
    } else if (caso == QLatin1String("manca a1_ParamA3")) {
        db = baseDatiDaSchema({senzaA3, vistaSenzaA3}, righe);
    } else if (caso.startsWith(QLatin1String("struttura precedente"))) {
        db = baseDatiDaSchema({senzaA2, senzaA3, vistaSenzaEntrambe}, righe);
    } else if (caso == QLatin1String("check")) {
        db = baseDatiDaSchema({{QStringLiteral("  a1_ParamA3 DOUBLE,\n"),
                                QStringLiteral("  a1_ParamA3 DOUBLE,\n  CHECK (DenCorso <> ''),\n")}},
                              righe);
    } else if (caso == QLatin1String("altro tipo")) {
        db = baseDatiDaSchema({{QStringLiteral("  Guid TEXT(38),\n"), QStringLiteral("  Guid BLOB,\n")}}, righe);
    } else if (caso == QLatin1String("senza rowid")) {
        const QString chiave = QStringLiteral("  PRIMARY KEY (NumDoma, SedeInteressata, Corso, ProgrAnno)\n)");
        db = baseDatiDaSchema({{chiave + QLatin1Char(';'), chiave + QStringLiteral(" WITHOUT ROWID;")}}, righe);
    } else if (caso.startsWith(QLatin1String("predefinito ")) && caso != QLatin1String("predefinito costante")) {
        // The archive's course written before the default came: the database would refuse it after.
        const QString trabocca = QStringLiteral(" DEFAULT (abs(-9223372036854775807 - 1)),\n");
        QPair<QString, QString> sostituzione{QStringLiteral("  CodIsti INTEGER,\n"),
                                             QStringLiteral("  CodIsti INTEGER DEFAULT (zeroblob(2000000000)),\n")};
        if (caso == QLatin1String("predefinito in più"))
            sostituzione = {QStringLiteral("  a1_ParamA3 DOUBLE,\n"),
                            QStringLiteral("  a1_ParamA3 DOUBLE,\n  Controllo INTEGER") + trabocca};
        else if (caso == QLatin1String("predefinito su Guid"))
            sostituzione = {QStringLiteral("  Guid TEXT(38),\n"), QStringLiteral("  Guid TEXT(38)") + trabocca};
        else if (caso == QLatin1String("predefinito meno abs"))
            sostituzione = {QStringLiteral("  a1_ParamA3 DOUBLE,\n"),
                            QStringLiteral("  a1_ParamA3 DOUBLE,\n  Controllo INTEGER DEFAULT (- abs(-9223372036854775807 - 1)),\n")};
        db = baseDatiDaSchema({sostituzione},
                              righe.remove(QStringLiteral("INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso) "
                                                          "VALUES (7, 1, '0001');")));
    } else if (caso == QLatin1String("altro predefinito")) {
        db = baseDatiDaSchema({{QStringLiteral("  ATI BOOLEAN NOT NULL DEFAULT 0,\n"),
                                QStringLiteral("  ATI BOOLEAN NOT NULL DEFAULT (-1),\n")}},
                              righe);
    } else if (caso == QLatin1String("colonna univoca")) {
        db = baseDatiDaSchema(
            {{QStringLiteral("  DenCorso TEXT(200),\n"), QStringLiteral("  DenCorso TEXT(200) UNIQUE,\n")}}, righe);
    } else if (caso == QLatin1String("colonna obbligatoria")) {
        db = baseDatiDaSchema({{QStringLiteral("  a1_ParamA3 DOUBLE,\n"),
                                QStringLiteral("  a1_ParamA3 DOUBLE,\n  Revisione INTEGER NOT NULL,\n")}},
                              righe.replace(QStringLiteral("(NumDoma, SedeInteressata, Corso) VALUES (7, 1, '0001')"),
                                            QStringLiteral("(NumDoma, SedeInteressata, Corso, Revisione) "
                                                           "VALUES (7, 1, '0001', 1)")));
    } else if (caso == QLatin1String("query precedenti")) {
        // Codes compared and keyed with their letter case, a legal seat typed in lower case, and a
        // measure that an update left beside its code in another case.
        db = baseDatiDaSchema({{QStringLiteral(" COLLATE NOCASE"), QString()}},
                              righe
                                  + QStringLiteral("INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, "
                                                   "TipoCompo) VALUES (7, 1, 'sl');"
                                                   "INSERT INTO Misura VALUES ('9', 'T1', 'MISURA');"
                                                   "INSERT INTO Misura VALUES ('9', 't1', 'MISURA AGGIORNATA');"));
    } else {
        db = baseDatiDaSchema({}, righe);
    }

    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("arrivato.zip"));
    archivioGrezzo(archivio, "KARVELOS.mdb", db);
    if (wal == QLatin1String("entrambe"))
        QCOMPARE(CorsiDB.scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
    // Files that a database in WAL mode keeps beside it, anywhere in the program folder.
    const auto fileWal = [&inst] {
        QStringList trovati;
        QDirIterator it(inst.pf.path(), {QStringLiteral("*-wal"), QStringLiteral("*-shm")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            trovati << it.next();
        return trovati;
    };
    frmBackup *f = apri();
    QVERIFY(f);
    const QByteArray prima = bytesOf(inst.db);
    restoreFrom(f, archivio, false);
    const QString testo = UiScript::lastBox().text;
    QCOMPARE(fileWal(), QStringList());
    if (!rifiuto.isEmpty()) {
        const QStringList righeBox = testo.split(QStringLiteral("\r\n"));
        QCOMPARE(righeBox.size(), 3);
        QCOMPARE(righeBox.at(0), QStringLiteral("Recupero fallito"));
        QVERIFY2(righeBox.at(1).startsWith(QStringLiteral("'KARVELOS.mdb' non è una base dati del programma: ")),
                 qPrintable(testo));
        QVERIFY2(righeBox.at(1).contains(rifiuto), qPrintable(testo));
        QCOMPARE(righeBox.at(2), QStringLiteral("La base dati corrente non è stata modificata."));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(bytesOf(inst.db), prima);
        QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("DBUnzip"))));
        chiudi(f);
        QCOMPARE(inst.operatori(), 1);
        return;
    }
    QCOMPARE(testo, QStringLiteral("Recupero eseguito con successo"));
    QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("DBUnzip"))));
    chiudi(f);
    // The archived content, with every table and column the program works with.
    QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT Denominazione FROM CorsiOper WHERE GrupOpe = 'B'")).toString(),
             QStringLiteral("ARCHIVIATO"));
    QCOMPARE(Schema::mancanti(CorsiDB), QStringList());
    // The stored queries are this program's from the first moment.
    for (const Schema::StoredQuery &vista : Schema::storedQueries())
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?"),
                                {vista.name})
                     .toString(),
                 vista.sql);
    if (caso == QLatin1String("query precedenti")) {
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM QryDomandeSedLeg WHERE NumDoma = 7")).toInt(), 1);
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'")).toString(),
                 Schema::definizione(QStringLiteral("Misura")));
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT group_concat(CodMisura || '|' || DesMisura) FROM Misura"))
                     .toString(),
                 QStringLiteral("t1|MISURA AGGIORNATA"));
    }
    // The new columns of the older structure hold their default, also through the stored query.
    const QString nuove = QStringLiteral("SELECT a1_ParamA2 + a1_ParamA3 FROM QryCorsi WHERE NumDoma = 7");
    QCOMPARE(CorsiDB.scalar(nuove).toDouble(), 0.0);
    QCOMPARE(CorsiDB.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // A second course of the same application is saved.
    CorsiDB.execute(QStringLiteral("INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso) VALUES (7, 1, '0002')"));
    // The rollback journal, whatever mode the archive or the replaced database was in.
    QCOMPARE(CorsiDB.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    QCOMPARE(fileWal(), QStringList());
}

// An unpacked database leaves the WAL mode before anything else reads it, and is refused, as it is, when a
// file of the mode stays beside it.
void tst_Backup::giornaleDiRollback_data()
{
    QTest::addColumn<bool>("wal");
    QTest::addColumn<QString>("cartella"); // a folder that takes the name of the file beside the database
    QTest::addColumn<bool>("presa");
    QTest::newRow("giornale di rollback") << false << "" << true;
    QTest::newRow("WAL") << true << "" << true;
    QTest::newRow("WAL, -shm che non si può rimuovere") << true << "-shm" << false;
    QTest::newRow("WAL, -wal che non si può rimuovere") << true << "-wal" << false;
}

void tst_Backup::giornaleDiRollback()
{
    QFETCH(bool, wal);
    QFETCH(QString, cartella);
    QFETCH(bool, presa);
    QTemporaryDir d;
    const QString percorso = d.filePath(QStringLiteral("KARVELOS.mdb"));
    {
        QFile f(percorso);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(baseDatiDaSchema({}, wal ? QStringLiteral("PRAGMA journal_mode=WAL;") : QString()));
    }
    if (!cartella.isEmpty())
        QVERIFY(QDir().mkdir(percorso + cartella));
    const QByteArray prima = bytesOf(percorso);
    QString motivo;
    QCOMPARE(GiornaleDiRollback(percorso, TestDatabase::password().toUtf8(), &motivo), presa);
    if (!presa) {
        QCOMPARE(motivo, QStringLiteral("'KARVELOS.mdb' non può essere riportata dalla modalità WAL al giornale "
                                        "di rollback."));
        QCOMPARE(bytesOf(percorso), prima);
        return;
    }
    QCOMPARE(motivo, QString());
    QCOMPARE(QDir(d.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("KARVELOS.mdb")});
    Connection c;
    c.open(percorso, TestDatabase::password());
    QCOMPARE(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
}

void tst_Backup::altraPostazioneAperta()
{
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    frmBackup *f = apri();
    QVERIFY(f);
    backupIn(f, archivio);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup eseguito con successo."));
    const QByteArray archivioPrima = bytesOf(archivio);
    const QByteArray prima = bytesOf(inst.db);

    // Another workstation opens the database (another process, in the shared mode).
    DbPeer altra(inst.db, QStringLiteral("shared"), TestDatabase::password());
    QCOMPARE(altra.answer(), QStringLiteral("ready"));
    UiScript::clear();
    backupIn(f, inst.pf.file(QStringLiteral("nuovo.zip")));
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text,
             messaggioInUso(QStringLiteral("il backup")));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QVERIFY(!QFile::exists(inst.pf.file(QStringLiteral("nuovo.zip"))));
    QCOMPARE(inst.fileBackup(), archivio);

    UiScript::clear();
    restoreFrom(f, archivio, true);
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text,
             messaggioInUso(QStringLiteral("il recupero")) + QStringLiteral("\r\n") + nonModificata);
    QCOMPARE(bytesOf(inst.db), prima);
    QCOMPARE(bytesOf(archivio), archivioPrima);
    QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("BackupDB"))));
    QVERIFY(controllo<QToolButton>(f, "cmdConfermaZip")->isEnabled());
    // The other workstation's work goes on and is kept.
    QCOMPARE(dbPeerExec(inst.db, TestDatabase::password(),
                        QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('B', ?, 'ALTRA')"),
                        {QStringLiteral("7")}),
             QStringLiteral("1"));

    // Once it has closed, the restore goes through and puts the archived content back.
    altra.release();
    UiScript::clear();
    restoreFrom(f, archivio, false);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Recupero eseguito con successo"));
    chiudi(f);
    QCOMPARE(inst.operatori(), 1);
    QCOMPARE(CorsiDB.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// A workstation killed inside a large transaction left pages of it in the file and a hot journal: the copy
// kept is the database as last committed, and no journal is left beside the copy or the restored file.
void tst_Backup::recuperoDopoUnaPostazioneInterrotta()
{
    QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    const QStringList salvato = contenuto(inst.db);
    QVERIFY(archiviaDaFinestra(archivio));
    // Work committed after the backup...
    CorsiDB.execute(QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) "
                                   "WITH RECURSIVE n(x) AS (SELECT 1000 UNION ALL SELECT x + 1 FROM n WHERE x < 2999) "
                                   "SELECT 'Z', x, hex(randomblob(45)) FROM n"));
    CorsiDB.close();
    const QStringList salvatoDopo = contenuto(inst.db);
    // ...and a workstation killed while it was deleting most of it.
    QVERIFY(dbPeerKilledInTransaction(inst.db, TestDatabase::password(), 1800,
                                      QStringLiteral("DELETE FROM CorsiOper WHERE Operatore = ? + 1000")));

    frmBackup *f = riapri();
    QVERIFY(f);
    restoreFrom(f, archivio, true);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Recupero eseguito con successo"));
    const QString copia = inst.pf.file(QStringLiteral("BackupDB/KARVELOS.mdb"));
    QString motivo;
    QVERIFY2(VerificaBaseDati(copia, TestDatabase::password().toUtf8(), &motivo), qPrintable(motivo));
    QVERIFY(!QFile::exists(copia + QStringLiteral("-journal")));
    QVERIFY(!QFile::exists(inst.db + QStringLiteral("-journal")));
    QCOMPARE(contenuto(copia), salvatoDopo);
    chiudi(f);
    QCOMPARE(contenuto(inst.db), salvato);
}

// Another SQLite program holds the database (no program lock: a tool, or a share that does not carry the
// lock between machines): backup and restore are refused as in use, nothing is deleted or renamed, and
// the holder's work commits afterwards.
void tst_Backup::recuperoConBaseDatiTenutaDaAltroProgramma()
{
    QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    frmBackup *f = apri();
    QVERIFY(f);
    backupIn(f, archivio);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup eseguito con successo."));

    RawHolder altro(inst.db, TestDatabase::password(),
                    QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('B', 8, 'TENUTA')"));
    QCOMPARE(altro.answer(), QStringLiteral("ready"));
    const QByteArray giornale = bytesOf(inst.db + QStringLiteral("-journal"));
    QVERIFY(!giornale.isEmpty());

    UiScript::clear();
    backupIn(f, inst.pf.file(QStringLiteral("nuovo.zip")));
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text, messaggioInUso(QStringLiteral("il backup")));
    QVERIFY(!QFile::exists(inst.pf.file(QStringLiteral("nuovo.zip"))));

    for (const bool conservaCopia : {true, false}) {
        UiScript::clear();
        restoreFrom(f, archivio, conservaCopia);
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text,
                 messaggioInUso(QStringLiteral("il recupero")) + QStringLiteral("\r\n") + nonModificata);
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(bytesOf(inst.db + QStringLiteral("-journal")), giornale);
        QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("BackupDB"))));
        QVERIFY(controllo<QToolButton>(f, "cmdConfermaZip")->isEnabled());
    }
    QCOMPARE(altro.commit(), QStringLiteral("committed"));
    chiudi(f);
    QCOMPARE(inst.operatori(), 2);
    QCOMPARE(CorsiDB.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void tst_Backup::backupConScritturaConcorrente()
{
    Installazione inst;
    CorsiDB.close();
    QDir(inst.pf.path()).mkdir(QStringLiteral("Salva"));
    // Another workstation writes without pause: 200 rows a transaction, in many short sessions.
    QProcess scrittore;
    const int giri = 40;
    dbPeerStartLoop(scrittore, inst.db, TestDatabase::password(), giri,
                    QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) "
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                   "SELECT 'Z', ? * 1000 + i, hex(randomblob(40)) FROM n"));
    QTest::qWait(100);
    int riusciti = 0;
    int duranteLaScrittura = 0;
    const QDeadlineTimer limite(60000);
    while (riusciti < 3 && !limite.hasExpired()) {
        const QString archivio = inst.pf.file(QStringLiteral("Salva/copia%1.zip").arg(riusciti));
        const EsitoArchivio esito = EseguiBackup(inst.db, TestDatabase::password().toUtf8(), archivio);
        QVERIFY(esito != EsitoArchivio::Fallito);
        if (esito == EsitoArchivio::Riuscito) {
            ++riusciti;
            if (scrittore.state() == QProcess::Running)
                ++duranteLaScrittura;
        }
        QThread::usleep(500);
    }
    // The copies were taken while the other workstation was at work.
    QVERIFY(duranteLaScrittura > 0);
    QVERIFY(scrittore.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(scrittore.readAllStandardOutput()).trimmed(), QString::number(giri));
    QCOMPARE(riusciti, 3);
    // Every archive holds a whole database: it opens and passes the integrity check.
    for (int i = 0; i < riusciti; ++i) {
        QTemporaryDir fuori;
        QVERIFY(Zip::unzip(inst.pf.file(QStringLiteral("Salva/copia%1.zip").arg(i)), fuori.path(),
                           {QStringLiteral("KARVELOS.mdb")}));
        const QStringList c = contenuto(fuori.filePath(QStringLiteral("KARVELOS.mdb")));
        QCOMPARE(c.last(), QStringLiteral("integrity_check=ok"));
        // Whole transactions only: the writer's rows come in hundreds of two.
        Connection copia;
        copia.open(fuori.filePath(QStringLiteral("KARVELOS.mdb")), TestDatabase::password());
        QCOMPARE(copia.scalar(QStringLiteral("SELECT count(*) FROM CorsiOper WHERE GrupOpe = 'Z'")).toInt() % 200, 0);
    }
    QCOMPARE(contenuto(inst.db).last(), QStringLiteral("integrity_check=ok"));
}

void tst_Backup::baseDatiDanneggiata_data()
{
    QTest::addColumn<QString>("danno");
    QTest::addColumn<bool>("conservaCopia");
    QTest::addColumn<QString>("motivo"); // why the backup is refused
    const QString pagina = QStringLiteral("'KARVELOS.mdb' è danneggiata: alcune sue pagine non possono essere lette.");
    QTest::newRow("pagina illeggibile, optSost") << "pagina" << false << pagina;
    QTest::newRow("pagina illeggibile, optAll") << "pagina" << true << pagina;
    // A page that the archive's database holds too: last night's archive of the same data.
    QTest::newRow("pagina dell'archivio illeggibile, optSost") << "archivio" << false << pagina;
    QTest::newRow("pagina dell'archivio illeggibile, optAll") << "archivio" << true << pagina;
    QTest::newRow("controllo di integrità, optAll")
        << "controllo" << true << "'KARVELOS.mdb' è danneggiata: non supera il controllo di integrità.";
}

// A damaged database is the one a user most needs to put back: the restore goes through, keeping the file as
// it is when asked to; its backup is refused, naming the database as damaged.
void tst_Backup::baseDatiDanneggiata()
{
    QFETCH(QString, danno);
    QFETCH(bool, conservaCopia);
    QFETCH(QString, motivo);
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    const QStringList salvato = contenuto(inst.db);
    QVERIFY(archiviaDaFinestra(archivio));
    CorsiDB.execute(QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) "
                                   "WITH RECURSIVE n(x) AS (SELECT 1000 UNION ALL SELECT x + 1 FROM n WHERE x < 3999) "
                                   "SELECT 'Z', x, hex(randomblob(45)) FROM n"));
    CorsiDB.close();
    if (danno == QLatin1String("pagina")) {
        // 1 KB overwritten near the end of the file.
        QFile db(inst.db);
        QVERIFY(db.open(QIODevice::ReadWrite));
        QVERIFY(db.size() > 400000);
        QVERIFY(db.seek(db.size() - 3000));
        QCOMPARE(db.write(QByteArray(1024, 'K')), 1024);
    } else if (danno == QLatin1String("archivio")) {
        // 16 bytes overwritten early in the file, inside the pages the archive holds.
        QFile db(inst.db);
        QVERIFY(db.open(QIODevice::ReadWrite));
        QVERIFY(QFileInfo(archivio).size() > 20 * 1024);
        QVERIFY(db.seek(10 * 1024 + 300));
        QCOMPARE(db.write(QByteArray(16, 'K')), 16);
    } else {
        // An index that no longer matches its table: the file reads to the end.
        Connection c;
        c.open(inst.db, TestDatabase::password());
        c.executeScript(QStringLiteral("CREATE TABLE Guasta(a, b); CREATE INDEX GuastaA ON Guasta(a); "
                                       "INSERT INTO Guasta VALUES (1, 2); PRAGMA writable_schema = ON; "
                                       "UPDATE sqlite_master SET sql = 'CREATE INDEX GuastaA ON Guasta(b)' "
                                       "WHERE name = 'GuastaA'"));
    }
    const QByteArray danneggiata = bytesOf(inst.db);

    frmBackup *f = riapri();
    QVERIFY(f);
    backupIn(f, inst.pf.file(QStringLiteral("nuovo.zip")));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup fallito\r\n") + motivo);
    QVERIFY(!QFile::exists(inst.pf.file(QStringLiteral("nuovo.zip"))));

    UiScript::clear();
    restoreFrom(f, archivio, conservaCopia);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Recupero eseguito con successo"));
    const QString copia = inst.pf.file(QStringLiteral("BackupDB/KARVELOS.mdb"));
    QCOMPARE(QFile::exists(copia), conservaCopia);
    if (conservaCopia && danno != QLatin1String("controllo"))
        QCOMPARE(bytesOf(copia), danneggiata);
    if (conservaCopia && danno == QLatin1String("controllo")) {
        QString difetto;
        QVERIFY(!VerificaBaseDati(copia, TestDatabase::password().toUtf8(), &difetto));
        QCOMPARE(difetto, motivo);
    }
    QVERIFY(!QFile::exists(copia + QStringLiteral("-journal")));
    QVERIFY(!QFile::exists(inst.db + QStringLiteral("-journal")));
    QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("DBUnzip"))));
    chiudi(f);
    QCOMPARE(contenuto(inst.db), salvato);
}

void tst_Backup::recuperoConScrittoreEsterno_data()
{
    QTest::addColumn<int>("pausa");  // ms between the writer's transactions
    QTest::addColumn<int>("attesa"); // ms the writer waits for a lock before it gives up a round
    QTest::addColumn<int>("lavoro"); // steps of work inside each of its transactions, which last that longer
    QTest::newRow("pausa di 2 ms, attesa di 1 s") << 2 << 1000 << 1;
    // A writer that waits for as long as it takes, in the middle of its transaction: neither it nor the
    // restore may wait on the other in vain.
    QTest::newRow("pausa di 5 ms, attesa di 20 s") << 5 << 20000 << 150000;
    QTest::newRow("pausa di 1 ms, attesa di 20 s") << 1 << 20000 << 150000;
}

// Another SQLite program, which does not take the program's lock, writes all the while: the restore holds
// the database from its first check until the new content stands in it, so the writer's rows are each in
// the copy kept, or in the restored database written after it, or were refused to it as busy.
void tst_Backup::recuperoConScrittoreEsterno()
{
    QVERIFY2(QFile::exists(dbPeerPath()), "db-peer not built");
    Installazione inst;
    const QString archivio = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    const QByteArray chiave = TestDatabase::password().toUtf8();
    CorsiDB.close();
    QVERIFY(ArchiviaBaseDati(inst.db, chiave, archivio, 0));
    QFETCH(int, pausa);
    QFETCH(int, attesa);
    QFETCH(int, lavoro);
    QProcess scrittore;
    const int giri = 300;
    dbPeerStartRawLoop(scrittore, inst.db, TestDatabase::password(), giri,
                       QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) SELECT 'Z', ? + 1000, "
                                      "'ALTRO' FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                      "WHERE i < %1) SELECT max(i) FROM n)")
                           .arg(lavoro),
                       pausa, attesa);
    const auto righeZ = [](const QString &percorso) {
        QSet<int> trovate;
        Connection c;
        c.open(percorso, TestDatabase::password());
        Recordset rs;
        rs.open(c, QStringLiteral("SELECT Operatore - 1000 FROM CorsiOper WHERE GrupOpe = 'Z'"));
        for (; !rs.eof(); rs.MoveNext())
            trovate.insert(rs.Field(0).toInt());
        return trovate;
    };
    QSet<int> conservate;
    int riusciti = 0;
    const QDeadlineTimer limite(60000);
    while (riusciti < 3 && scrittore.state() == QProcess::Running && !limite.hasExpired()) {
        QString motivo;
        const EsitoArchivio esito = EseguiRecupero(archivio, inst.db, chiave, inst.pf.path(), true, &motivo);
        // A writer that pauses between its transactions does not keep the restore out.
        QVERIFY2(esito == EsitoArchivio::Riuscito, qPrintable(motivo));
        // Counted when the writer was still at work as it ended.
        riusciti += scrittore.state() == QProcess::Running ? 1 : 0;
        conservate += righeZ(inst.pf.file(QStringLiteral("BackupDB/KARVELOS.mdb")));
    }
    QVERIFY(scrittore.waitForFinished(60000));
    QVERIFY(riusciti >= 3);
    conservate += righeZ(inst.db);
    int scritte = 0;
    const QStringList righe = QString::fromUtf8(scrittore.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(righe.size(), giri);
    for (const QString &riga : righe) {
        // Each restore holds the database for far less than the writer's wait.
        if (attesa > 10000)
            QVERIFY2(!riga.startsWith(QLatin1String("busy ")), qPrintable(riga));
        if (!riga.startsWith(QLatin1String("committed ")))
            continue;
        ++scritte;
        const int giro = riga.mid(10).toInt();
        QVERIFY2(conservate.contains(giro), qPrintable(QStringLiteral("riga %1 persa").arg(giro)));
    }
    QVERIFY(scritte > 0);
    QCOMPARE(contenuto(inst.db).last(), QStringLiteral("integrity_check=ok"));
}

void tst_Backup::recuperoSopraPaginaDanneggiata_data()
{
    QTest::addColumn<QString>("archivio"); // "piu piccolo" or "piu grande" than the live file
    QTest::addColumn<QString>("pagina");   // where the damage lies
    QTest::addColumn<bool>("conservaCopia");
    const QList<QPair<const char *, const char *>> casi = {
        {"piu piccolo", "prima"}, {"piu piccolo", "in mezzo"}, {"piu piccolo", "ultima dell'archivio"},
        {"piu piccolo", "oltre l'archivio"}, {"piu grande", "prima"}, {"piu grande", "in mezzo"},
        {"piu grande", "ultima"}};
    for (const auto &c : casi) {
        for (const bool copia : {false, true})
            QTest::addRow("archivio %s, pagina %s, %s", c.first, c.second, copia ? "optAll" : "optSost")
                << c.first << c.second << copia;
    }
}

// Last night's archive over the same database with a page overwritten, the usual damage: wherever the page
// lies, the archive's database takes its place, the damaged file is kept as it was when asked, and nothing
// of the work is left.
void tst_Backup::recuperoSopraPaginaDanneggiata()
{
    QFETCH(QString, archivio);
    QFETCH(QString, pagina);
    QFETCH(bool, conservaCopia);
    Installazione inst;
    const QByteArray chiave = TestDatabase::password().toUtf8();
    const QString zip = inst.pf.file(QStringLiteral("KARVELOS.zip"));
    const QString righe = QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) "
                                         "WITH RECURSIVE n(x) AS (SELECT 1000 UNION ALL SELECT x + 1 FROM n WHERE x < 2999) "
                                         "SELECT 'Z', x, hex(randomblob(45)) FROM n");
    const bool piuGrande = archivio == QLatin1String("piu grande");
    if (piuGrande)
        CorsiDB.execute(righe);
    const int dimensionePagina = CorsiDB.scalar(QStringLiteral("PRAGMA page_size")).toInt();
    const QStringList salvato = contenuto(inst.db);
    CorsiDB.close();
    QVERIFY(ArchiviaBaseDati(inst.db, chiave, zip, 0));
    const qint64 pagineArchivio = QFileInfo(inst.db).size() / dimensionePagina;
    CorsiDB.reopen();
    if (piuGrande) {
        CorsiDB.execute(QStringLiteral("DELETE FROM CorsiOper WHERE GrupOpe = 'Z'"));
        CorsiDB.executeScript(QStringLiteral("VACUUM"));
    } else {
        CorsiDB.execute(righe);
    }
    CorsiDB.close();
    const qint64 pagineVive = QFileInfo(inst.db).size() / dimensionePagina;
    QVERIFY(piuGrande ? pagineVive < pagineArchivio : pagineVive > pagineArchivio + 2);
    const QMap<QString, qint64> numero = {{QStringLiteral("prima"), 1},
                                          {QStringLiteral("in mezzo"), qMin(pagineArchivio, pagineVive) / 2},
                                          {QStringLiteral("ultima dell'archivio"), pagineArchivio},
                                          {QStringLiteral("oltre l'archivio"), pagineArchivio + 2},
                                          {QStringLiteral("ultima"), pagineVive}};
    {
        // 16 bytes overwritten inside the page.
        QFile db(inst.db);
        QVERIFY(db.open(QIODevice::ReadWrite));
        QVERIFY(db.seek((numero.value(pagina) - 1) * dimensionePagina + 300));
        QCOMPARE(db.write(QByteArray(16, 'K')), 16);
    }
    const QByteArray danneggiata = bytesOf(inst.db);

    QString motivo;
    EsitoArchivio esito = EsitoArchivio::Fallito;
    try {
        esito = EseguiRecupero(zip, inst.db, chiave, inst.pf.path(), conservaCopia, &motivo);
    } catch (const RuntimeError &e) {
        motivo = QStringLiteral("Errore %1 %2").arg(e.number()).arg(e.description());
    }
    QVERIFY2(esito == EsitoArchivio::Riuscito, qPrintable(motivo));
    QCOMPARE(contenuto(inst.db), salvato);
    const QString copia = inst.pf.file(QStringLiteral("BackupDB/KARVELOS.mdb"));
    QCOMPARE(QFile::exists(copia), conservaCopia);
    if (conservaCopia)
        QCOMPARE(bytesOf(copia), danneggiata);
    // Nothing of the work beside the database, in BackupDB, or in DBUnzip.
    // The presence lock of the program's connections stays, as after every use.
    QCOMPARE(QDir(inst.pf.path()).entryList({QStringLiteral("KARVELOS.mdb*"), QStringLiteral(".karvelos-*")},
                                           QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("KARVELOS.mdb"), QFileInfo(lockFileOf(inst.db)).fileName()}));
    if (conservaCopia)
        QCOMPARE(QDir(inst.pf.file(QStringLiteral("BackupDB"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("KARVELOS.mdb")});
    QVERIFY(!QFileInfo::exists(inst.pf.file(QStringLiteral("DBUnzip"))));
}

void tst_Backup::rimasugliDiUnBackupInterrotto()
{
    Installazione inst;
    // What a backup killed midway leaves beside its archive, and files that are not ours.
    inst.pf.write(QStringLiteral(".karvelos-Ab12Cd.part"), QString(100000, QLatin1Char('x')));
    inst.pf.write(QStringLiteral(".karvelos-Zz99Yy.part"), QString(100000, QLatin1Char('x')));
    // The copy's journal, and libzip's archive under way before its rename over the work file.
    inst.pf.write(QStringLiteral(".karvelos-Ab12Cd.part-journal"), QString(100000, QLatin1Char('x')));
    inst.pf.write(QStringLiteral(".karvelos-Zz99Yy.part.k3x9Qa"), QString(100000, QLatin1Char('x')));
    inst.pf.write(QStringLiteral(".karvelos-appunti.txt"), QStringLiteral("miei"));
    inst.pf.write(QStringLiteral(".karvelos-Ab12Cd.partita"), QStringLiteral("mia"));
    inst.pf.write(QStringLiteral("bozza.part"), QStringLiteral("mia"));
    frmBackup *f = apri();
    QVERIFY(f);
    backupIn(f, inst.pf.file(QStringLiteral("KARVELOS.zip")));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup eseguito con successo."));
    QCOMPARE(QDir(inst.pf.path()).entryList({QStringLiteral("*.part"), QStringLiteral(".karvelos-*")},
                                            QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral(".karvelos-Ab12Cd.partita"), QStringLiteral(".karvelos-appunti.txt"),
                          QStringLiteral("bozza.part")}));
    chiudi(f);
}

// A backup onto a share: NFS locks only files open for writing, and the backup goes through; a share
// without locks takes no work file, and the backup says so and leaves nothing there.
void tst_Backup::backupSuCondivisione_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("nfs") << int(LockRefusal::Nfs) << QStringLiteral("Backup eseguito con successo.");
    QTest::newRow("senza blocchi") << int(LockRefusal::NoLocks)
                                   << QStringLiteral("Backup fallito") + crlf
                                          + QStringLiteral("Impossibile scrivere nella cartella '%1': "
                                                           "La cartella non consente di bloccare i file di lavoro.");
}

void tst_Backup::backupSuCondivisione()
{
    QFETCH(int, tipo);
    QFETCH(QString, messaggio);
    Installazione inst;
    QDir(inst.pf.path()).mkdir(QStringLiteral("Rete"));
    const QString rete = inst.pf.file(QStringLiteral("Rete"));
    frmBackup *f = apri();
    QVERIFY(f);
    {
        const LockRefusal rifiuto(LockRefusal::Kind(tipo), rete);
        backupIn(f, rete + QStringLiteral("/KARVELOS.zip"));
    }
    QCOMPARE(UiScript::lastBox().text, messaggio.arg(rete));
    const bool riuscito = tipo == LockRefusal::Nfs;
    QCOMPARE(QDir(rete).entryList(QDir::Files | QDir::Hidden | QDir::System),
             riuscito ? QStringList{QStringLiteral("KARVELOS.zip")} : QStringList());
    if (riuscito) {
        QTemporaryDir fuori;
        QVERIFY(Zip::unzip(rete + QStringLiteral("/KARVELOS.zip"), fuori.path(), {QStringLiteral("KARVELOS.mdb")}));
        QCOMPARE(contenuto(fuori.filePath(QStringLiteral("KARVELOS.mdb"))).last(), QStringLiteral("integrity_check=ok"));
    }
    chiudi(f);
}

// The database in a folder that refuses every lock: nobody uses it, and the box names the lock refused, as
// the open of the same database does, rather than another workstation.
void tst_Backup::baseDatiSuCartellaSenzaBlocchi_data()
{
    QTest::addColumn<bool>("recupero");
    QTest::addColumn<bool>("cartellaDiBlocco"); // a folder under the lock file's name instead
    QTest::addColumn<QString>("messaggio");     // %1: the database
    const QString motivo = QStringLiteral("Impossibile bloccare '%1': la cartella non consente di bloccare i file.");
    QTest::newRow("backup") << false << false << QStringLiteral("Backup fallito") + crlf + motivo;
    QTest::newRow("recupero") << true << false
                              << QStringLiteral("Recupero fallito") + crlf + motivo + crlf
                                     + QStringLiteral("La base dati corrente non è stata modificata.");
    QTest::newRow("backup senza file di blocco")
        << false << true
        << QStringLiteral("Backup fallito") + crlf + QStringLiteral("Impossibile creare il file di blocco accanto a '%1'.");
}

void tst_Backup::baseDatiSuCartellaSenzaBlocchi()
{
    QFETCH(bool, recupero);
    QFETCH(bool, cartellaDiBlocco);
    QFETCH(QString, messaggio);
    Installazione inst;
    QDir(inst.pf.path()).mkdir(QStringLiteral("Salva"));
    const QString archivio = inst.pf.file(QStringLiteral("Salva/KARVELOS.zip"));
    frmBackup *f = apri();
    QVERIFY(f);
    if (recupero) {
        backupIn(f, archivio);
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Backup eseguito con successo."));
    }
    const QByteArray prima = bytesOf(inst.db);
    const QString blocco = lockFileOf(inst.db);
    if (cartellaDiBlocco) {
        QVERIFY(QFile::remove(blocco));
        QVERIFY(QDir().mkdir(blocco));
        backupIn(f, inst.pf.file(QStringLiteral("Salva/Nuovo.zip")));
        QVERIFY(QDir().rmdir(blocco));
    } else {
        const LockRefusal rifiuto(LockRefusal::NoLocks, inst.pf.path());
        if (recupero)
            restoreFrom(f, archivio, false);
        else
            backupIn(f, inst.pf.file(QStringLiteral("Salva/Nuovo.zip")));
    }
    QCOMPARE(UiScript::lastBox().text, messaggio.arg(inst.db));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QCOMPARE(bytesOf(inst.db), prima);
    QVERIFY(f->isVisible());
    chiudi(f);
}

// Two installations backing up into one folder at the same moment: neither's clean-up takes the other's
// work files, so every backup of both succeeds and leaves nothing behind.
void tst_Backup::dueInstallazioniNellaStessaCartella()
{
    TestProgramFolder prima, seconda, condivisa;
    const QStringList basi = {TestDatabase::create(prima, TestDatabase::sampleOperator()),
                              TestDatabase::create(seconda, TestDatabase::sampleOperator())};
    const QByteArray chiave = TestDatabase::password().toUtf8();
    const int giri = 15;
    QStringList errori[2];
    auto backup = [&](int i) {
        for (int giro = 0; giro < giri; ++giro) {
            QString errore;
            const QString archivio = condivisa.file(QStringLiteral("copia%1-%2.zip").arg(i).arg(giro));
            if (!ArchiviaBaseDati(basi.at(i), chiave, archivio, 0, &errore))
                errori[i] << errore;
        }
    };
    std::unique_ptr<QThread> altra(QThread::create(backup, 1));
    altra->start();
    backup(0);
    QVERIFY(altra->wait(120000));
    QCOMPARE(errori[0], QStringList());
    QCOMPARE(errori[1], QStringList());
    const QStringList rimasti = QDir(condivisa.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(rimasti.size(), 2 * giri);
    for (const QString &nome : rimasti) {
        QTemporaryDir fuori;
        QVERIFY2(Zip::unzip(condivisa.file(nome), fuori.path(), {QStringLiteral("KARVELOS.mdb")}), qPrintable(nome));
        QCOMPARE(contenuto(fuori.filePath(QStringLiteral("KARVELOS.mdb"))).last(), QStringLiteral("integrity_check=ok"));
    }
}

void tst_Backup::finestra()
{
    Installazione inst;
    frmBackup *f = apri();
    QVERIFY(f);
    for (const char *nome : {"Label1(0)", "txtFileBak", "cmdSfogliaBak", "cmdConfermaBak", "cmdEsci(0)", "Label1(2)",
                             "txtFileZip", "cmdSfogliaZip", "optSost", "optAll", "cmdConfermaZip", "cmdEsci(1)"})
        QVERIFY2(f->findChild<QWidget *>(QString::fromLatin1(nome)), nome);
    QCOMPARE(controllo<QRadioButton>(f, "optAll")->text(),
             QStringLiteral("Sostituisci le basi dati correnti e conservane una copia nella cartella \"BackupDB\""));
    QCOMPARE(controllo<QPushButton>(f, "cmdSfogliaZip")->toolTip(), QStringLiteral("Scegli il database"));
    controllo<QTabWidget>(f, "SSTab1")->setCurrentIndex(1);
    // Escape does not close it; the second exit button does.
    QTest::keyClick(f, Qt::Key_Escape);
    QVERIFY(f->isVisible());
    QPointer<frmBackup> p(f);
    controllo<QToolButton>(f, "cmdEsci(1)")->click();
    QTRY_VERIFY(p.isNull());
    QVERIFY(CorsiDB.isOpen());
}

int main(int argc, char **argv)
{
    ApplicazioneKarvelos app(argc, argv);
    tst_Backup t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_backup.moc"
