// Every file the program writes, on a disk that fills up: the write is reported as failed, the user is
// told that the disk is full, and the file that was there stays byte for byte as it was (or, for the
// transmission file and its copy, is gone: an old one would pass for the new).
//
// Each writer runs in a child process (this test run again with -scrittore <name>) whose files may not
// grow beyond a few kilobytes (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write fails instead of
// killing it): no privileges needed, and the test process itself keeps writing freely.
#include "TestDatabase.h"
#include "TestSupport.h"

#include "ground/CopieRotazione.h"
#include "ground/CorsiDB.h"
#include "ground/ModEmail.h"
#include "ground/Terminazione.h"
#include "ground/UserSettings.h"
#include "ground/clsFileINI.h"
#include "ground/frmMailAggInst.h"
#include "import/FrmScaricoDB.h"
#include "import/frmConferma.h"
#include "import/mdAggiornaDB.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/PageDocument.h"
#include "platform/PdfAssembler.h"
#include "platform/ProgramFolder.h"
#include "shell/frmBackup.h"
#include "shell/frmOpzioni.h"
#include "transmission/FrmProxy.h"
#include "transmission/Trasmis.h"
#include "transmission/frmInet.h"
#include "transmission/mdCreaFileTrasm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Set by a writer that meets a full ext4 disk, where a new folder finds no room either.
bool cartellePiene = false;

}

extern "C" int mkdir(const char *path, mode_t mode)
{
    if (cartellePiene) {
        errno = ENOSPC;
        return -1;
    }
    return int(::syscall(SYS_mkdir, path, mode));
}

namespace {

// Application 1234 of operator A/12: its legal seat with one course.
const char *const domanda =
    "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP, Corrispondenza, AttEcono) "
    "VALUES (1234, 'A', 12, '888', 1, 'FORMAZIONE ROSSI SRL', 1, 85321);"
    "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione) "
    "VALUES (1234, 1, 'A', 12, 'SL', 'Sede di Trento');"
    "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, TipoFormazione, "
    "NumeroGiornate, NumeroOrePerGiorn, Parametro, TotaleSpesa) "
    "VALUES (1234, 1, '0001', 'A', 12, 'Saldatore', 'FF', 10, 8, 15, 12000);";

const QString fileTrasmissione = QStringLiteral("KARVELOS_888_1234.A12");

// Lines of text up to about `byte` bytes.
QString righe(const QString &riga, int byte)
{
    QString testo;
    while (testo.size() < byte)
        testo += riga + QStringLiteral("\r\n");
    return testo;
}

QByteArray leggi(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<manca>");
}

// One writer of the program: what stands in the folder before it runs, and the write itself, run in the
// child under the limit. scrivi gives the writer's own success and adds what it tells the user beyond
// message boxes (a reason handed to its caller).
struct Scrittore {
    QString nome;
    qint64 limite;
    // What the user reads: a piece of a message box or of the reason given; "" for a writer that is
    // silent about its failures.
    QString messaggio;
    QStringList conservati;
    std::function<void(const TestProgramFolder &)> prepara;
    std::function<bool(QStringList &motivi)> scrivi;
    // Files of an earlier run that must be gone: kept, they would pass for what the failed run was to write.
    QStringList rimossi = {};
};

void apriBaseDati()
{
    TestDatabase::open(ProgramFolder::file(QStringLiteral("KARVELOS.mdb")));
}

QByteArray chiave()
{
    return TestDatabase::password().toUtf8();
}

// The per-user store, and the address it holds before a save the user asks for.
const QString negozio = QStringLiteral(".user/FP/KARVELOS.conf");
const QString indirizzoPrima = QStringLiteral("vecchio@rossi.it");
const QString indirizzoNuovo = QStringLiteral("mario.rossi@esempio.it");
const QString nonSalvate = QStringLiteral("Salvataggio dati: Impostazioni non salvate: Disco pieno");

void preparaImpostazioni(const TestProgramFolder &cartella)
{
    TestDatabase::useSettingsFile(cartella);
    ImpostaPerProva(QStringLiteral("E-Mail"), indirizzoPrima);
}

// Whether the program takes the new address for stored, in this run.
bool indirizzoCreduto()
{
    return LeggiImpostazione(QStringLiteral("E-Mail")) != indirizzoPrima;
}

// The Options window's save: a success is the window closing or the program ending for the restart.
bool salvaOpzioni(frmOpzioni &w)
{
    try {
        w.cmdSalva->click();
    } catch (const FineProgramma &) {
        return true;
    }
    return !w.isVisible() || indirizzoCreduto();
}

// Options with a new database path and a new e-mail address: both files change.
bool salvaNuovoPercorso(QStringList &)
{
    frmOpzioni w;
    w.show();
    UiScript::fileNext(QStringLiteral("/rete/NUOVO.mdb"));
    w.cmdSfoglia->click();
    w.txtEMail->setText(indirizzoNuovo);
    return salvaOpzioni(w);
}

const QList<Scrittore> &scrittori()
{
    static const QList<Scrittore> tabella = {
        {QStringLiteral("impostazioni"), 512, QString(), {QStringLiteral("KARVELOS.INI")},
         [](const TestProgramFolder &cartella) { TestDatabase::useSettingsFile(cartella); },
         [](QStringList &) {
             gFileIni().setNomeFile(ProgramFolder::file(QStringLiteral("KARVELOS.INI")));
             gFileIni().setSezione(QStringLiteral("BaseDati"));
             return gFileIni().Scrivi(QStringLiteral("NumDoma"), QStringLiteral("1234")) != 0;
         }},
        {QStringLiteral("file di trasmissione"), 256, QStringLiteral("Errore  61 --> Disco pieno"), {},
         [](const TestProgramFolder &cartella) {
             TestDatabase::create(cartella, TestDatabase::sampleOperator() + QString::fromUtf8(domanda));
             cartella.write(fileTrasmissione, QStringLiteral("#Z#,#copia di una creazione precedente#\r\n"));
         },
         [](QStringList &) {
             apriBaseDati();
             return CreaFile(1234);
         },
         {fileTrasmissione}},
        {QStringLiteral("copia in Trasmissioni"), 1024, QStringLiteral("Disco pieno"), {},
         [](const TestProgramFolder &cartella) {
             cartella.write(fileTrasmissione, righe(QStringLiteral("#E#,#1234#,#96#,#2018#"), 4000));
             QDir(cartella.path()).mkdir(QStringLiteral("Trasmissioni"));
             cartella.write(QStringLiteral("Trasmissioni/") + fileTrasmissione, QStringLiteral("vecchia copia\r\n"));
         },
         [](QStringList &) {
             CopiaInTrasmissioni(fileTrasmissione);
             return true;
         },
         {QStringLiteral("Trasmissioni/") + fileTrasmissione}},
        {QStringLiteral("copie di riserva"), 8192, QStringLiteral("Errore  61 -> Disco pieno"),
         {QStringLiteral("backup.001"), QStringLiteral("003.lst")},
         [](const TestProgramFolder &cartella) {
             TestDatabase::create(cartella);
             cartella.write(QStringLiteral("backup.001"), QStringLiteral("copia di tre uscite fa"));
             cartella.write(QStringLiteral("003.lst"), QStringLiteral("\"ultimo backup\"\r\n"));
         },
         [](QStringList &) {
             return CopiaDiRiserva(ProgramFolder::path(), ProgramFolder::file(QStringLiteral("KARVELOS.mdb")),
                                   TestDatabase::password().toUtf8());
         }},
        // The last line does not fit whole: no part of it may stay.
        {QStringLiteral("registro dell'aggiornamento"), 1010, QStringLiteral("Disco pieno"),
         {QStringLiteral("AggiornaDB.LOG")},
         [](const TestProgramFolder &cartella) {
             TestDatabase::create(cartella, TestDatabase::sampleOperator()
                                                + QStringLiteral("INSERT INTO Domande (NumDoma, GrupOpe, Operatore, "
                                                                 "DomandaStampata) VALUES (7, 'A', 12, 1);"));
             cartella.write(QStringLiteral("oper.tx1"),
                            QStringLiteral("#A#,#12#,#NUOVO NOME#,#EF#,#CF#,#PI#,#NERI#,#ROVERETO#,#BZ#,#15031965#,"
                                           "#BZ#,#222#,#2000#,#8#\r\n"));
             QString registro = righe(QStringLiteral("- Domanda n. 6 dell'Operatore A-12 non aggiornata"), 900);
             cartella.write(QStringLiteral("AggiornaDB.LOG"), registro + QString(1000 - registro.size() - 2, QLatin1Char('x'))
                                                                  + QStringLiteral("\r\n"));
         },
         [](QStringList &) {
             apriBaseDati();
             return AggDomandeOper(ProgramFolder::file(QStringLiteral("AggiornaDB.LOG")));
         }},
        {QStringLiteral("risposta scaricata"), 1024, QStringLiteral("Disco pieno"),
         {QStringLiteral("CorsiApprovati.tx1")},
         [](const TestProgramFolder &cartella) {
             cartella.write(QStringLiteral("CorsiApprovati.tx1"), QStringLiteral("#A#,#12#,#corsi di ieri#\r\n"));
         },
         [](QStringList &motivi) {
             QString motivo;
             const bool salvato = SalvaCorsiScaricati(righe(QStringLiteral("#A#,#12#,#0001#,#Cuoco#"), 4000), &motivo);
             motivi << motivo;
             return salvato;
         }},
        // Backup and restore fail quietly here: their window says "Backup fallito" or "Recupero fallito".
        {QStringLiteral("archivio di salvataggio"), 8192, QString(), {QStringLiteral("KARVELOS.zip")},
         [](const TestProgramFolder &cartella) {
             TestDatabase::create(cartella);
             cartella.write(QStringLiteral("KARVELOS.zip"), QStringLiteral("archivio di ieri"));
         },
         [](QStringList &) {
             return EseguiBackup(ProgramFolder::file(QStringLiteral("KARVELOS.mdb")), chiave(),
                                 ProgramFolder::file(QStringLiteral("KARVELOS.zip")))
                    == EsitoArchivio::Riuscito;
         }},
        {QStringLiteral("recupero"), 8192, QString(), {QStringLiteral("KARVELOS.mdb")},
         [](const TestProgramFolder &cartella) {
             const QString db = TestDatabase::create(cartella);
             if (EseguiBackup(db, chiave(), cartella.file(QStringLiteral("salvato.zip"))) != EsitoArchivio::Riuscito)
                 qFatal("no archive to restore");
             // The database moves on after the backup: a restore would bring it back.
             Connection c;
             c.open(db, TestDatabase::password());
             c.execute(QString::fromUtf8(domanda).section(QLatin1Char(';'), 0, 0));
         },
         [](QStringList &) {
             return EseguiRecupero(ProgramFolder::file(QStringLiteral("salvato.zip")),
                                   ProgramFolder::file(QStringLiteral("KARVELOS.mdb")), chiave(), ProgramFolder::path(),
                                   true)
                    == EsitoArchivio::Riuscito;
         }},
        // Saves the user asks for: the window says they were not made, stays open and ends nothing.
        {QStringLiteral("opzioni di installazione"), 512, nonSalvate, {QStringLiteral("KARVELOS.INI"), negozio},
         preparaImpostazioni,
         salvaNuovoPercorso},
        // The new type fits, the path after it does not: the type goes back, so that neither changes.
        {QStringLiteral("percorso del database"), 64, nonSalvate, {QStringLiteral("KARVELOS.INI"), negozio},
         [](const TestProgramFolder &cartella) {
             cartella.write(QStringLiteral("KARVELOS.INI"), QStringLiteral("[Installazione]\r\nTipo=\r\n[BaseDati]\r\n"
                                                                           "Database=\r\n"));
             ImpostaPerProva(QStringLiteral("E-Mail"), indirizzoPrima);
         },
         [](QStringList &) {
             frmOpzioni w;
             w.show();
             w.optLocale->click();
             UiScript::fileNext(QStringLiteral("/rete/NUOVO.mdb"));
             w.cmdSfoglia->click();
             w.txtEMail->setText(indirizzoNuovo);
             return salvaOpzioni(w);
         }},
        {QStringLiteral("opzioni dell'utente"), 40, nonSalvate, {QStringLiteral("KARVELOS.INI"), negozio},
         preparaImpostazioni,
         [](QStringList &) {
             frmOpzioni w;
             w.show();
             w.txtEMail->setText(indirizzoNuovo);
             w.ckSottolinea->click();
             return salvaOpzioni(w);
         }},
        // One block left: the store grows past it.
        {QStringLiteral("impostazioni a un blocco dal limite"), 4096, nonSalvate, {QStringLiteral("KARVELOS.INI"), negozio},
         [](const TestProgramFolder &cartella) {
             preparaImpostazioni(cartella);
             ImpostaPerProva(QStringLiteral("Proxy"), QString(4000, QLatin1Char('p')));
         },
         [](QStringList &) {
             frmOpzioni w;
             w.show();
             w.ckCambia->click();
             w.txtEMail->setText(QStringLiteral("mario.rossi.con.un.nome.lungo.abbastanza@esempio.it"));
             return salvaOpzioni(w);
         }},
        {QStringLiteral("mittente dell'invio"), 40, nonSalvate, {negozio}, preparaImpostazioni,
         [](QStringList &) {
             frmInet w;
             w.show();
             w.txFrom->setText(indirizzoNuovo);
             w.Cmd_Send->click();
             return !w.isVisible() || indirizzoCreduto();
         }},
        {QStringLiteral("richiesta dell'e-mail"), 40, nonSalvate, {negozio}, preparaImpostazioni,
         [](QStringList &) {
             frmMailAggInst w;
             w.show();
             w.txtEMail->setText(indirizzoNuovo);
             gEmailValida = false;
             w.imgConferma->click();
             return gEmailValida || !w.isVisible() || indirizzoCreduto();
         }},
        {QStringLiteral("conferma dello scarico"), 40, nonSalvate, {negozio}, preparaImpostazioni,
         [](QStringList &) {
             frmConferma w;
             w.show();
             w.txtEMail->setText(indirizzoNuovo);
             w.CmdConferma->click();
             return !w.isVisible() || indirizzoCreduto();
         }},
        {QStringLiteral("server proxy"), 40, nonSalvate, {negozio}, preparaImpostazioni,
         [](QStringList &) {
             FrmProxy w;
             w.show();
             w.optProxy0->click();
             w.txtproxy->setText(QStringLiteral("proxy.rossi.it"));
             w.TxtPorta->setText(QStringLiteral("8080"));
             w.ImgOk->click();
             return !w.isVisible() || !LeggiImpostazione(QStringLiteral("Proxy")).isEmpty()
                    || !LeggiImpostazione(QStringLiteral("Porta")).isEmpty();
         }},
        // The first save ever makes the store's folder, which a full disk refuses.
        {QStringLiteral("prima impostazione dell'utente"), 1 << 20, nonSalvate, {QStringLiteral("KARVELOS.INI"), negozio},
         [](const TestProgramFolder &cartella) { TestDatabase::useSettingsFile(cartella); },
         [](QStringList &) {
             frmOpzioni w;
             w.show();
             w.txtEMail->setText(indirizzoNuovo);
             cartellePiene = true;
             w.cmdSalva->click();
             cartellePiene = false;
             return !w.isVisible() || LeggiImpostazione(QStringLiteral("E-Mail")) == indirizzoNuovo;
         }},
        // Not a full disk: a folder, or a link to one, stands under the settings file's name.
        {QStringLiteral("cartella al posto delle impostazioni"), 1 << 20,
         QStringLiteral("Salvataggio dati: Impostazioni non salvate: Una cartella ha il nome del file"), {negozio},
         [](const TestProgramFolder &cartella) {
             preparaImpostazioni(cartella);
             QFile::remove(cartella.file(QStringLiteral("KARVELOS.INI")));
             QDir(cartella.path()).mkdir(QStringLiteral("KARVELOS.INI"));
         },
         salvaNuovoPercorso},
        {QStringLiteral("collegamento a una cartella al posto delle impostazioni"), 1 << 20,
         QStringLiteral("Salvataggio dati: Impostazioni non salvate: Una cartella ha il nome del file"), {negozio},
         [](const TestProgramFolder &cartella) {
             preparaImpostazioni(cartella);
             QFile::remove(cartella.file(QStringLiteral("KARVELOS.INI")));
             QDir(cartella.path()).mkdir(QStringLiteral("Altrove"));
             QFile::link(cartella.file(QStringLiteral("Altrove")), cartella.file(QStringLiteral("KARVELOS.INI")));
         },
         salvaNuovoPercorso},
        {QStringLiteral("PDF della stampa"), 4096, QStringLiteral("Disco pieno"), {QStringLiteral("Domanda.pdf")},
         [](const TestProgramFolder &cartella) {
             cartella.write(QStringLiteral("Domanda.pdf"), QStringLiteral("%PDF della stampa precedente"));
         },
         [](QStringList &) {
             PageDocument pagina;
             pagina.document()->setPlainText(righe(QStringLiteral("DOMANDA DI FINANZIAMENTO"), 3000));
             PdfAssembler::write({&pagina}, ProgramFolder::file(QStringLiteral("Domanda.pdf")),
                                 {QStringLiteral("Prova"), QStringLiteral("Prova"), QDateTime::currentDateTime(),
                                  QStringLiteral("Prova")});
             return true;
         }},
    };
    return tabella;
}

const Scrittore *trova(const QString &nome)
{
    for (const Scrittore &s : scrittori())
        if (s.nome == nome)
            return &s;
    return nullptr;
}

// The child: runs one writer under the size limit and prints its outcome as JSON.
int eseguiScrittore(const QString &nome)
{
    const Scrittore *s = trova(nome);
    if (!s)
        return 2;
    const QString cartella = ProgramFolder::path();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, cartella + QStringLiteral("/.user"));
    UiScript::enable(true);

    struct rlimit limite;
    getrlimit(RLIMIT_FSIZE, &limite);
    limite.rlim_cur = rlim_t(s->limite);
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limite);

    QStringList messaggi;
    bool esito = false;
    try {
        esito = s->scrivi(messaggi);
    } catch (const RuntimeError &e) {
        messaggi << QString::number(e.number()) + QLatin1Char(' ') + e.description();
    }
    for (const ShownBox &b : UiScript::boxes())
        messaggi << b.title + QStringLiteral(": ") + b.text;
    CorsiDB.close();
    const QJsonObject esitoJson{{QStringLiteral("esito"), esito},
                                {QStringLiteral("messaggi"), QJsonArray::fromStringList(messaggi)}};
    const QByteArray uscita = QJsonDocument(esitoJson).toJson(QJsonDocument::Compact);
    std::fwrite(uscita.constData(), 1, size_t(uscita.size()), stdout);
    std::fflush(stdout);
    return 0;
}

}

class TestDiscoPieno : public QObject
{
    Q_OBJECT

private slots:
    void scrittori_data();
    void scrittori();
};

void TestDiscoPieno::scrittori_data()
{
    QTest::addColumn<QString>("nome");
    for (const Scrittore &s : ::scrittori())
        QTest::newRow(qPrintable(s.nome)) << s.nome;
}

void TestDiscoPieno::scrittori()
{
    QFETCH(QString, nome);
    const Scrittore &s = *trova(nome);
    TestProgramFolder cartella;
    s.prepara(cartella);
    QHash<QString, QByteArray> prima;
    for (const QString &f : s.conservati)
        prima.insert(f, leggi(cartella.file(f)));
    // No temporary file may stay behind; the database's lock file comes and goes with its connections.
    const auto contenuto = [&cartella] {
        QStringList nomi = QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        nomi.removeAll(QStringLiteral("KARVELOS.mdb.lck"));
        return nomi;
    };
    const QStringList contenutoPrima = contenuto();

    QProcess figlio;
    figlio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    figlio.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-scrittore"), nome});
    QVERIFY(figlio.waitForFinished(60000));
    QCOMPARE(figlio.exitStatus(), QProcess::NormalExit);
    QCOMPARE(figlio.exitCode(), 0);
    const QJsonObject esito = QJsonDocument::fromJson(figlio.readAllStandardOutput()).object();
    const QStringList messaggi = esito.value(QStringLiteral("messaggi")).toVariant().toStringList();
    const QString detto = messaggi.join(QStringLiteral(" | "));

    QVERIFY2(!esito.value(QStringLiteral("esito")).toBool(), qPrintable(detto));
    if (s.messaggio.isEmpty())
        QVERIFY2(messaggi.isEmpty(), qPrintable(detto));
    else
        QVERIFY2(detto.contains(s.messaggio), qPrintable(detto));
    QVERIFY2(!detto.contains(QStringLiteral("Autorizzazione negata")), qPrintable(detto));
    for (const QString &f : s.conservati)
        QCOMPARE(leggi(cartella.file(f)), prima.value(f));
    QStringList restanti = contenutoPrima;
    for (const QString &f : s.rimossi) {
        QVERIFY2(!QFileInfo::exists(cartella.file(f)), qPrintable(f));
        restanti.removeAll(f);
    }
    QCOMPARE(contenuto(), restanti);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "-scrittore") == 0)
        return eseguiScrittore(QString::fromLocal8Bit(argv[2]));
    TestDiscoPieno test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_discopieno.moc"
