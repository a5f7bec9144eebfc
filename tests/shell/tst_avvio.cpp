#include "TestSupport.h"

#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "import/InstallaBaseDati.h"
#include "import/frmInstOper.h"
#include "import/frmServerClient.h"
#include "platform/MessageBox.h"
#include "shell/Avvio.h"
#include "shell/Frm_Impostazioni.h"
#include "shell/Main.h"
#include "shell/SplashScreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString testoIniMancante = QStringLiteral("Impossibile trovare il file KARVELOS.INI.\nLa procedura verrà terminata.");

// A program folder laid out as an installation: settings, help file and a database built from the
// schema holding one operator and one application.
class Installazione
{
public:
    Installazione()
    {
        pf.copyResource(QStringLiteral("KARVELOS.INI"));
        pf.copyResource(QStringLiteral("KARVELOS.html"));
        percorsoDB = pf.file(QStringLiteral("KARVELOS.mdb"));
        imposta(QStringLiteral("Installazione"), QStringLiteral("Tipo"), QStringLiteral("Multiutenza"));
        imposta(QStringLiteral("Installazione"), QStringLiteral("Versione"), QStringLiteral("SERVER"));
        imposta(QStringLiteral("BaseDati"), QStringLiteral("Database"), percorsoDB);
        imposta(QStringLiteral("BaseDati"), QStringLiteral("NFileDB"), QStringLiteral("KARVELOS.mdb"));
        costruisciDB(percorsoDB);
        RilasciaFileIni();
        AzzeraTerminazione();
        gNumDoma = 0;
        gServer.clear();
        gCredenziali.clear();
        gPathDB.clear();
        gPathApp.clear();
    }
    ~Installazione()
    {
        Main::Distruggi();
        MDI_Main::Scarica();
        SplashScreen::Scarica();
        CorsiDB.close();
        RilasciaFileIni();
        AzzeraTerminazione();
    }

    // Writes a key of KARVELOS.INI (the shared object is released again by the caller's start).
    void imposta(const QString &sezione, const QString &chiave, const QString &valore) const
    {
        clsFileINI ini;
        ini.setNomeFile(pf.file(QStringLiteral("KARVELOS.INI")));
        ini.setSezione(sezione);
        ini.Scrivi(chiave, valore);
    }
    QString leggi(const QString &sezione, const QString &chiave) const
    {
        clsFileINI ini;
        ini.setNomeFile(pf.file(QStringLiteral("KARVELOS.INI")));
        ini.setSezione(sezione);
        return ini.Leggi(chiave, QStringLiteral("<assente>"));
    }

    void costruisciDB(const QString &percorso) const
    {
        clsFileINI &ini = gFileIni();
        ini.setNomeFile(pf.file(QStringLiteral("KARVELOS.INI")));
        Connection nuova;
        nuova.createNew(percorso, PasswordBaseDati());
        const QStringList parti = QDir(resourcesDir() + QStringLiteral("/schema"))
                                      .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString &parte : parti) {
            QFile sql(resourcesDir() + QStringLiteral("/schema/") + parte);
            if (sql.open(QIODevice::ReadOnly))
                nuova.executeScript(QString::fromUtf8(sql.readAll()));
        }
        nuova.execute(QStringLiteral("INSERT INTO CorsiOper(GrupOpe, Operatore, Denominazione) "
                                     "VALUES('A', 12, 'ENTE DI PROVA')"));
        nuova.execute(QStringLiteral("INSERT INTO Domande(NumDoma, GrupOpe, Operatore, PROV, DenominazioneOP) "
                                     "VALUES(345, 'A', 12, '888', 'ENTE DI PROVA')"));
        // An occasional site as an older first installation left it: without its type.
        nuova.execute(QStringLiteral("INSERT INTO CorsiSediOcc(SedeOcc, Denominazione) VALUES(1001, 'AULA')"));
        nuova.close();
    }

    TestProgramFolder pf;
    QString percorsoDB;
};

// Acts on modal windows as they come up: each step waits until the window named is the top modal
// window, then runs. Runs inside the modal loops of the start-up.
class Copione : public QObject
{
public:
    void quando(const QString &finestra, std::function<void(QWidget *)> azione)
    {
        m_passi.append({finestra, std::move(azione)});
    }
    void avvia()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { passo(); });
        m_timer.start(10);
    }
    bool completato() const { return m_passi.isEmpty(); }
    QString prossimo() const { return m_passi.isEmpty() ? QString() : m_passi.first().first; }

private:
    void passo()
    {
        if (m_passi.isEmpty()) {
            m_timer.stop();
            return;
        }
        QWidget *modale = QApplication::activeModalWidget();
        if (!modale || !modale->isVisible() || modale->objectName() != m_passi.first().first)
            return;
        auto azione = m_passi.takeFirst().second;
        azione(modale);
    }
    QList<QPair<QString, std::function<void(QWidget *)>>> m_passi;
    QTimer m_timer;
};

template <typename T>
T *figlio(QWidget *w, const QString &nome)
{
    T *c = w->findChild<T *>(nome);
    if (!c)
        qWarning("control %s not found", qPrintable(nome));
    return c;
}

}

class TestAvvio : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UiScript::clear();
    }

    void senzaFileIni()
    {
        TestProgramFolder pf;
        AzzeraTerminazione();
        QVERIFY(!Avvio::Carica());
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Errore di inizializzazione"));
        QCOMPARE(box.text, testoIniMancante);
        QCOMPARE(box.icon, MsgIcon::Critical);
        QVERIFY(!QFile::exists(pf.file(QStringLiteral("KARVELOS.INI"))));
        QVERIFY(!CorsiDB.isOpen());
        QVERIFY(!SplashScreen::istanza());
        QVERIFY(!Avvio::istanza());
        AzzeraTerminazione();
    }

    void tipoNonValido_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("minuscole") << QStringLiteral("standalone");
        QTest::newRow("maiuscole") << QStringLiteral("MULTIUTENZA");
        QTest::newRow("altro") << QStringLiteral("Rete");
    }
    void tipoNonValido()
    {
        QFETCH(QString, tipo);
        Installazione inst;
        inst.imposta(QStringLiteral("Installazione"), QStringLiteral("Tipo"), tipo);
        QVERIFY(!Avvio::Carica());
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Errore di inizializzazione"));
        QCOMPARE(box.icon, MsgIcon::Critical);
        const QStringList righe = box.text.split(QLatin1Char('\n'));
        QCOMPARE(righe.size(), 8);
        QCOMPARE(righe.first(), QStringLiteral("E' stata rilevata una situazione anomala in fase di inizializzazione."));
        QCOMPARE(righe.last(), QStringLiteral("Se il problema persiste, contattare l'assistenza tecnica."));
        // The three installation settings are emptied: the next start asks again.
        QCOMPARE(inst.leggi(QStringLiteral("Installazione"), QStringLiteral("Tipo")), QString());
        QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("Database")), QString());
        QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("NFileDB")), QString());
        QCOMPARE(inst.leggi(QStringLiteral("Installazione"), QStringLiteral("Versione")), QStringLiteral("SERVER"));
        QVERIFY(!CorsiDB.isOpen());
    }

    void avvioNormale()
    {
        Installazione inst;
        const auto vista = [] {
            return CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'QryDomandeSedLeg'")).toString();
        };
        // A stored query as an earlier version made it, codes compared with their letter case.
        gFileIni().setNomeFile(inst.pf.file(QStringLiteral("KARVELOS.INI")));
        CorsiDB.open(inst.percorsoDB, PasswordBaseDati());
        RilasciaFileIni();
        const QString vecchia = vista().remove(QStringLiteral(" COLLATE NOCASE"));
        CorsiDB.executeScript(QStringLiteral("DROP VIEW QryDomandeSedLeg;") + vecchia);
        // A decoding table keyed with the letter case, as an earlier version made it.
        const auto tabella = [] {
            return CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'TipoCompo'")).toString();
        };
        const QString vecchiaTabella = tabella().remove(QStringLiteral(" COLLATE NOCASE"));
        CorsiDB.executeScript(QStringLiteral("CREATE TABLE Tenuta AS SELECT * FROM TipoCompo; DROP TABLE TipoCompo;")
                              + vecchiaTabella
                              + QStringLiteral("; INSERT INTO TipoCompo SELECT * FROM Tenuta; DROP TABLE Tenuta;"));
        CorsiDB.close();
        QVERIFY(Avvio::Carica());
        QVERIFY2(UiScript::boxes().isEmpty(), qPrintable(UiScript::lastBox().text));
        QVERIFY(CorsiDB.isOpen());
        QVERIFY(!Avvio::istanza());
        QVERIFY(!SplashScreen::istanza());
        QVERIFY(MDI_Main::istanza() && MDI_Main::istanza()->isVisible());
        QCOMPARE(MDI_Main::istanza()->windowTitle(), QStringLiteral("KARVELOS "));
        QVERIFY(Main::Istanza() && Main::Istanza()->isVisible());
        QVERIFY(Main::Istanza()->windowTitle().endsWith(QStringLiteral(" ***SERVER***")));
        // The only application becomes current and its number is kept.
        QCOMPARE(gNumDoma, 345);
        QCOMPARE(gDenominazioneOP, QStringLiteral("ENTE DI PROVA"));
        QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("NumDoma")), QStringLiteral("345"));
        QCOMPARE(gModalitaFunzionamento, QStringLiteral("Multiutenza"));
        QCOMPARE(gPathDB, inst.percorsoDB);
        QCOMPARE(gPathApp, inst.pf.path() + QLatin1Char('/'));
        QCOMPARE(gFileHelp, inst.pf.file(QStringLiteral("KARVELOS.html")));
        QCOMPARE(gCredenziali, QStringLiteral("karvelos:Prova2018@"));
        QCOMPARE(gServer, QStringLiteral("https://127.0.0.1:8443"));
        QVERIFY(!gPrimaInstallazione);
        QVERIFY(!Hourglass::isBusy());
        // The start-up gave it its type, and made the stored query the program's.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT TipoCompo FROM CorsiSediOcc")).toString(), QStringLiteral("UO"));
        QVERIFY(vecchia != Schema::definizione(QStringLiteral("QryDomandeSedLeg")));
        QCOMPARE(vista(), Schema::definizione(QStringLiteral("QryDomandeSedLeg")));
        QVERIFY(vecchiaTabella != Schema::definizione(QStringLiteral("TipoCompo")));
        QCOMPARE(tabella(), Schema::definizione(QStringLiteral("TipoCompo")));
    }

    // The decoding tables cannot be brought forward (a table of the user's own names, through the user's
    // own unique index, a row of Comuni that the merge of "A001" and "a001" drops): the start-up says so,
    // naming that table, and ends, rather than going on with every code that only the letter case told
    // apart joined twice. Retry tries again.
    void chiaviDecodificaNonAggiornate()
    {
        Installazione inst;
        const QString vecchia = [&inst] {
            ApriBaseDatiPer(inst);
            const QString testo = CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Comuni'"))
                                      .toString()
                                      .remove(QStringLiteral(" COLLATE NOCASE"));
            CorsiDB.executeScript(QStringLiteral("DROP TABLE Comuni;") + testo
                                  + QStringLiteral(";INSERT INTO Comuni (CodComune, Denominazione) VALUES ('A001', 'PRIMO');"
                                                   "INSERT INTO Comuni (CodComune, Denominazione) VALUES ('a001', 'SECONDO');"
                                                   "CREATE UNIQUE INDEX ComuniPerNome ON Comuni (Denominazione);"
                                                   "CREATE TABLE Mie (Nome TEXT REFERENCES Comuni (Denominazione));"
                                                   "INSERT INTO Mie VALUES ('PRIMO');"));
            CorsiDB.close();
            RilasciaFileIni();
            return testo;
        }();
        UiScript::answerNext({MsgResult::Retry, MsgResult::Cancel});
        QVERIFY(!Avvio::Carica());
        QCOMPARE(UiScript::boxes().size(), 2);
        for (const ShownBox &box : UiScript::boxes()) {
            QCOMPARE(box.title, QStringLiteral("Errore durante l'aggiornamento della struttura della base dati."));
            QCOMPARE(box.icon, MsgIcon::Critical);
            QCOMPARE(box.buttons, MsgButtons::RetryCancel);
            QVERIFY2(box.text.contains(QStringLiteral("la tabella \"Mie\" rimanda a righe della tabella \"Comuni\"")),
                     qPrintable(box.text));
        }
        QVERIFY(!MDI_Main::istanza());
        QVERIFY(!Avvio::istanza());
        QVERIFY(!CorsiDB.isOpen());
        Connection db;
        db.open(inst.percorsoDB, PasswordBaseDati());
        QCOMPARE(db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Comuni'")).toString(), vecchia);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Comuni")).toInt(), 2);
    }

    void databaseMancante_data()
    {
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<bool>("rispostaSi");
        QTest::newRow("file assente, No") << QStringLiteral("/nessuna/cartella/KARVELOS.mdb") << false;
        QTest::newRow("file assente, Sì") << QStringLiteral("/nessuna/cartella/KARVELOS.mdb") << true;
        QTest::newRow("solo spazi, No") << QStringLiteral("   ") << false;
        QTest::newRow("vuoto, Sì") << QString() << true;
    }
    void databaseMancante()
    {
        QFETCH(QString, percorso);
        QFETCH(bool, rispostaSi);
        Installazione inst;
        inst.imposta(QStringLiteral("BaseDati"), QStringLiteral("Database"), percorso);
        UiScript::answerNext(rispostaSi ? MsgResult::Yes : MsgResult::No);
        QVERIFY(!Avvio::Carica());
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Imposta base dati"));
        QCOMPARE(box.icon, MsgIcon::Critical);
        QCOMPARE(box.buttons, MsgButtons::YesNo);
        const QStringList righe = box.text.split(QLatin1Char('\n'));
        QCOMPARE(righe.size(), 8);
        // The settings file gives values without their surrounding blanks.
        QCOMPARE(righe.at(0), QStringLiteral("File base dati non presente.") + percorso.trimmed());
        QCOMPARE(righe.at(2), QString());
        QCOMPARE(righe.at(6), QStringLiteral("Premere 'Sì' per procedere alla correzione automatica, quindi "
                                             "riavviare il programma."));
        QVERIFY(!CorsiDB.isOpen());
        if (rispostaSi) {
            QCOMPARE(inst.leggi(QStringLiteral("Installazione"), QStringLiteral("Tipo")), QString());
            QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("Database")), QString());
            QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("NFileDB")), QString());
        } else {
            QCOMPARE(inst.leggi(QStringLiteral("Installazione"), QStringLiteral("Tipo")), QStringLiteral("Multiutenza"));
            QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("Database")), percorso.trimmed());
            QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("NFileDB")), QStringLiteral("KARVELOS.mdb"));
        }
    }

    void versioneNonValida_data()
    {
        QTest::addColumn<QString>("versione");
        QTest::newRow("vuota") << QString();
        QTest::newRow("minuscole") << QStringLiteral("server");
    }
    void versioneNonValida()
    {
        QFETCH(QString, versione);
        Installazione inst;
        inst.imposta(QStringLiteral("Installazione"), QStringLiteral("Versione"), versione);
        QVERIFY(!Avvio::Carica());
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore nel file ini"));
        QVERIFY(!CorsiDB.isOpen());
        QVERIFY(!Main::Istanza());
        QVERIFY(!MDI_Main::istanza());
        // Ended before the current application is restored.
        QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("NumDoma")), QStringLiteral("0"));
    }

    void indirizzoServerNonValido_data()
    {
        QTest::addColumn<QString>("nreg");
        QTest::newRow("vuoto") << QString();
        QTest::newRow("senza percorso") << QStringLiteral("https://127.0.0.1:8443");
    }
    void indirizzoServerNonValido()
    {
        QFETCH(QString, nreg);
        Installazione inst;
        inst.imposta(QStringLiteral("CONNESSIONE"), QStringLiteral("NREG"), nreg);
        QVERIFY(!Avvio::Carica());
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Errore di inizializzazione"));
        QCOMPARE(box.icon, MsgIcon::Critical);
        QVERIFY2(box.text.startsWith(QStringLiteral("Errore 5\n")), qPrintable(box.text));
        QVERIFY(!CorsiDB.isOpen());
        QVERIFY(!MDI_Main::istanza());
    }

    void fileAiutoMancante()
    {
        Installazione inst;
        QFile::remove(inst.pf.file(QStringLiteral("KARVELOS.html")));
        QVERIFY(Avvio::Carica());
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Imposta Aiuto"));
        QCOMPARE(box.text, QStringLiteral("File di Aiuto non presente"));
        QCOMPARE(box.icon, MsgIcon::Exclamation);
        QVERIFY(Main::Istanza() && Main::Istanza()->isVisible());
        // Later help requests report the missing file.
        UiScript::clear();
        MostraAiuto(20000);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Aiuto"));
        QVERIFY(UiScript::helpShown().isEmpty());
    }

    void registroOperatoriMancante()
    {
        Installazione inst;
        {
            ApriBaseDatiPer(inst);
            CorsiDB.execute(QStringLiteral("DELETE FROM CorsiOper"));
            CorsiDB.close();
        }
        // The operator window opens: leave it with ANNULLA, as a user without a connection would.
        QTimer annulla;
        QObject::connect(&annulla, &QTimer::timeout, [] {
            if (auto *w = qobject_cast<frmInstOper *>(QApplication::activeModalWidget()))
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("cmdAnnulla")))
                    b->click();
        });
        annulla.start(20);
        // The installation's window is gone when the box says the database is incomplete.
        bool avvioSottoIlMessaggio = true;
        UiScript::setBoxObserver([&avvioSottoIlMessaggio](const ShownBox &) {
            avvioSottoIlMessaggio = Avvio::istanza() && Avvio::istanza()->isVisible();
        });
        QVERIFY(!Avvio::Carica());
        annulla.stop();
        UiScript::setBoxObserver({});
        QVERIFY(!avvioSottoIlMessaggio);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Installazione Base Dati"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QVERIFY(gInstallazioneInCorso);
        QVERIFY(!CorsiDB.isOpen());
        QVERIFY(!MDI_Main::istanza());
        gInstallazioneInCorso = false;
    }

    void server_data()
    {
        QTest::addColumn<QString>("indirizzo");
        QTest::addColumn<QString>("server");
        QTest::newRow("http") << QStringLiteral("http://www.regione.example/karvelos/nuovonumero.asp")
                              << QStringLiteral("http://www.regione.example");
        QTest::newRow("https") << QStringLiteral("https://www.regione.example/karvelos/nuovonumero.asp")
                               << QStringLiteral("https://www.regione.example");
        QTest::newRow("https con porta") << QStringLiteral("https://127.0.0.1:8443/karvelos/nuovonumero.asp")
                                         << QStringLiteral("https://127.0.0.1:8443");
        QTest::newRow("senza schema") << QStringLiteral("1234567host/x") << QStringLiteral("1234567host");
    }
    void server()
    {
        QFETCH(QString, indirizzo);
        QFETCH(QString, server);
        QCOMPARE(ServerDaIndirizzo(indirizzo), server);
    }

    void serverAllAvvio_data()
    {
        QTest::addColumn<QString>("nreg");
        QTest::addColumn<QString>("server");
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8080/karvelos/nuovonumero.asp")
                              << QStringLiteral("http://127.0.0.1:8080");
        QTest::newRow("https") << QStringLiteral("https://regione.example/karvelos/nuovonumero.asp")
                               << QStringLiteral("https://regione.example");
    }
    void serverAllAvvio()
    {
        QFETCH(QString, nreg);
        QFETCH(QString, server);
        Installazione inst;
        inst.imposta(QStringLiteral("CONNESSIONE"), QStringLiteral("NREG"), nreg);
        QVERIFY(Avvio::Carica());
        QCOMPARE(gServer, server);
    }

    // First run: the kind is asked first, then the mode and the database; the settings are written
    // and the start-up goes on to the main window.
    void primoAvvio()
    {
        Installazione inst;
        inst.imposta(QStringLiteral("Installazione"), QStringLiteral("Tipo"), QString());
        inst.imposta(QStringLiteral("Installazione"), QStringLiteral("Versione"), QString());
        inst.imposta(QStringLiteral("BaseDati"), QStringLiteral("Database"), QString());
        inst.imposta(QStringLiteral("BaseDati"), QStringLiteral("NFileDB"), QString());
        const QString scelto = inst.pf.file(QStringLiteral("dati/Archivio.MDB"));
        QDir(inst.pf.path()).mkpath(QStringLiteral("dati"));
        QVERIFY(QFile::copy(inst.percorsoDB, scelto));

        bool splashDuranteImpostazioni = true;
        Copione copione;
        copione.quando(QStringLiteral("frmServerClient"), [&](QWidget *w) {
            splashDuranteImpostazioni = SplashScreen::istanza() != nullptr;
            figlio<QPushButton>(w, QStringLiteral("optServer"))->click();
            figlio<QPushButton>(w, QStringLiteral("cmdOK"))->click();
        });
        copione.quando(QStringLiteral("Frm_Impostazioni"), [&](QWidget *w) {
            // Saving before browsing is refused.
            figlio<QToolButton>(w, QStringLiteral("Cmd_Ok"))->click();
            figlio<QRadioButton>(w, QStringLiteral("opt_InRete"))->click();
            UiScript::fileNext(scelto);
            figlio<QPushButton>(w, QStringLiteral("cmdSfoglia"))->click();
            figlio<QToolButton>(w, QStringLiteral("Cmd_Ok"))->click();
        });
        copione.avvia();
        QVERIFY(Avvio::Carica());
        QVERIFY2(copione.completato(), qPrintable(copione.prossimo()));
        QVERIFY(!splashDuranteImpostazioni);
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Selezionare una base dati."));
        QCOMPARE(inst.leggi(QStringLiteral("Installazione"), QStringLiteral("Versione")), QStringLiteral("SERVER"));
        QCOMPARE(inst.leggi(QStringLiteral("Installazione"), QStringLiteral("Tipo")), QStringLiteral("Multiutenza"));
        QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("Database")), scelto);
        QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("NFileDB")), QStringLiteral("Archivio.MDB"));
        QVERIFY(CorsiDB.isOpen());
        QCOMPARE(CorsiDB.path(), scelto);
        QVERIFY(Main::Istanza() && Main::Istanza()->isVisible());
    }

    // First-run settings that cannot be written (a full disk): the user is told so once, and may free
    // room and try again or end the program. Ended, nothing of the first run stays in the settings file,
    // so that the next start asks for the installation again rather than find no database.
    void primoAvvioNonSalvato_data()
    {
        QTest::addColumn<int>("margine"); // bytes the settings file may grow: 11 takes "Multiutenza" alone
        QTest::addColumn<bool>("riprova");
        QTest::newRow("nothing saved, end") << 0 << false;
        QTest::newRow("only the kind saved, end") << 11 << false;
        QTest::newRow("room freed, try again") << 0 << true;
    }
    void primoAvvioNonSalvato()
    {
        QFETCH(int, margine);
        QFETCH(bool, riprova);
        Installazione inst;
        inst.imposta(QStringLiteral("Installazione"), QStringLiteral("Tipo"), QString());
        inst.imposta(QStringLiteral("BaseDati"), QStringLiteral("Database"), QString());
        inst.imposta(QStringLiteral("BaseDati"), QStringLiteral("NFileDB"), QString());
        const QString ini = inst.pf.read(QStringLiteral("KARVELOS.INI"));
        const qint64 dimensione = QFileInfo(inst.pf.file(QStringLiteral("KARVELOS.INI"))).size();
        std::unique_ptr<FileSizeLimit> limite;
        Copione copione;
        copione.quando(QStringLiteral("Frm_Impostazioni"), [&](QWidget *w) {
            figlio<QRadioButton>(w, QStringLiteral("opt_InRete"))->click();
            UiScript::fileNext(inst.percorsoDB);
            figlio<QPushButton>(w, QStringLiteral("cmdSfoglia"))->click();
            limite = std::make_unique<FileSizeLimit>(dimensione + margine);
            UiScript::answerNext(riprova ? MsgResult::Retry : MsgResult::Cancel);
            if (riprova)
                UiScript::setBoxObserver([&limite](const ShownBox &) { limite.reset(); });
            figlio<QToolButton>(w, QStringLiteral("Cmd_Ok"))->click();
        });
        copione.avvia();
        const bool avviato = Avvio::Carica();
        limite.reset();
        UiScript::setBoxObserver({});
        QVERIFY2(copione.completato(), qPrintable(copione.prossimo()));
        const QList<ShownBox> box = UiScript::boxes();
        QVERIFY(!box.isEmpty());
        QVERIFY(!riprova || avviato);
        // Said once: no box that blames a database which is there.
        if (!riprova) {
            QVERIFY(!avviato);
            QCOMPARE(box.size(), 1);
        }
        QCOMPARE(box.first().title, QStringLiteral("Errore di inizializzazione"));
        QCOMPARE(box.first().icon, MsgIcon::Critical);
        QCOMPARE(box.first().buttons, MsgButtons::RetryCancel);
        QCOMPARE(box.first().text, QStringLiteral("Impostazioni non salvate: Disco pieno\n"
                                                  "Senza di esse il programma non può essere avviato.\n"
                                                  "Premere 'Riprova' per salvarle di nuovo, 'Annulla' per terminare "
                                                  "il programma."));
        if (!riprova) {
            QCOMPARE(inst.pf.read(QStringLiteral("KARVELOS.INI")), ini);
            return;
        }
        for (const ShownBox &b : box.mid(1))
            QVERIFY2(b.buttons == MsgButtons::Ok && b.icon != MsgIcon::Critical, qPrintable(b.title + ": " + b.text));
        QCOMPARE(inst.leggi(QStringLiteral("Installazione"), QStringLiteral("Tipo")), QStringLiteral("Multiutenza"));
        QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("Database")), inst.percorsoDB);
        QVERIFY(Main::Istanza() && Main::Istanza()->isVisible());
    }

    // Leaving the first-run window ends the program with nothing written.
    void primoAvvioInterrotto_data()
    {
        QTest::addColumn<QString>("finestra");
        QTest::addColumn<QString>("pulsante");
        QTest::newRow("impostazioni") << QStringLiteral("Frm_Impostazioni") << QStringLiteral("cmdEsci");
        QTest::newRow("server o client") << QStringLiteral("frmServerClient") << QStringLiteral("cmdAnnulla");
    }
    void primoAvvioInterrotto()
    {
        QFETCH(QString, finestra);
        QFETCH(QString, pulsante);
        Installazione inst;
        inst.imposta(QStringLiteral("Installazione"), QStringLiteral("Tipo"), QString());
        if (finestra == QLatin1String("frmServerClient"))
            inst.imposta(QStringLiteral("Installazione"), QStringLiteral("Versione"), QString());
        Copione copione;
        copione.quando(finestra, [&](QWidget *w) {
            UiScript::answerNext({MsgResult::No, MsgResult::Yes});
            figlio<QAbstractButton>(w, pulsante)->click(); // No: stays open
            QVERIFY(w->isVisible());
            figlio<QAbstractButton>(w, pulsante)->click(); // Yes: the end
        });
        copione.avvia();
        QVERIFY(!Avvio::Carica());
        QVERIFY2(copione.completato(), qPrintable(copione.prossimo()));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Installazione"));
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Si è sicuri di voler interrompere l'installazione?"));
        QCOMPARE(inst.leggi(QStringLiteral("Installazione"), QStringLiteral("Tipo")), QString());
        QCOMPARE(inst.leggi(QStringLiteral("BaseDati"), QStringLiteral("Database")), inst.percorsoDB);
        QVERIFY(!CorsiDB.isOpen());
        QVERIFY(!MDI_Main::istanza());
        QVERIFY(QApplication::topLevelWidgets().isEmpty()
                || std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                                [](QWidget *w) { return w->isVisible(); }));
    }

    void sceltaDatabase_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("crea");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("mdb minuscolo") << QStringLiteral("base.mdb") << true << QString();
        QTest::newRow("MDB maiuscolo") << QStringLiteral("BASE.MDB") << true << QString();
        QTest::newRow("accdb") << QStringLiteral("base.accdb") << true
                               << QStringLiteral("Il file selezionato non è un database Microsoft Access.");
        QTest::newRow("inesistente") << QStringLiteral("manca.mdb") << false << QStringLiteral("File inesistente.");
        // KARVELOS.INI could not hold the path; a character that shows nothing is named by its code.
        QTest::newRow("fuori codice") << QStringLiteral("dati\u200Bł.mdb") << true
                                      << QStringLiteral("Il percorso contiene caratteri non ammessi: U+200B, \"ł\"");
    }
    void sceltaDatabase()
    {
        QFETCH(QString, nome);
        QFETCH(bool, crea);
        QFETCH(QString, messaggio);
        TestProgramFolder pf;
        const QString percorso = pf.file(nome);
        if (crea)
            pf.write(nome, QStringLiteral("x"));
        gModalitaFunzionamento.clear();
        gPathDB.clear();
        gNFileDB.clear();
        UiScript::answerNext(MsgResult::Ok); // the missing help file
        Frm_Impostazioni w;
        UiScript::clear();
        UiScript::fileNext(percorso);
        w.cmdSfoglia->click();
        w.Cmd_Ok->click();
        QCOMPARE(gModalitaFunzionamento, QStringLiteral("StandAlone"));
        if (messaggio.isEmpty()) {
            QVERIFY(UiScript::boxes().isEmpty());
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(gPathDB, percorso);
            QCOMPARE(gNFileDB, nome);
        } else {
            QCOMPARE(UiScript::lastBox().text, messaggio);
            QCOMPARE(UiScript::lastBox().title, QStringLiteral("Controllo dati"));
            QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
            QVERIFY(gPathDB.isEmpty());
        }
    }

    void percorsoBreve_data()
    {
        QTest::addColumn<int>("lunghezza");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("55") << 55 << QString(55, QLatin1Char('a'));
        QTest::newRow("56") << 56 << QString(55, QLatin1Char('a')) + QStringLiteral("...");
    }
    void percorsoBreve()
    {
        QFETCH(int, lunghezza);
        QFETCH(QString, atteso);
        const QString percorso(lunghezza, QLatin1Char('a'));
        QCOMPARE(TestoPercorsoBreve(percorso), atteso);
        TestProgramFolder pf;
        Frm_Impostazioni w;
        UiScript::fileNext(percorso);
        w.cmdSfoglia->click();
        QCOMPARE(w.txtDatabase->text(), atteso);
        QCOMPARE(w.txtDatabase->toolTip(), lunghezza < 56 ? QString() : percorso);
    }

    // Every picture name has a picture; a file of the program folder wins; "D" is the disabled look.
    void immagini()
    {
        TestProgramFolder pf;
        Immagini::Scarica();
        QVERIFY(!Immagini::Nomi().isEmpty());
        for (const QString &nome : Immagini::Nomi())
            QVERIFY2(!Immagini::Immagine(nome).isNull(), qPrintable(nome));
        QVERIFY(Immagini::Immagine(QStringLiteral("nessuna")).isNull());
        // A sign the font lacks would be drawn as an empty box.
        const QFontMetrics segni(QFont(QStringLiteral("DejaVu Sans")));
        for (const QString &nome : Immagini::Nomi())
            for (const uint c : Immagini::Segno(nome).toUcs4())
                QVERIFY2(segni.inFontUcs4(c), qPrintable(nome + QStringLiteral(" U+") + QString::number(c, 16)));

        QDir(pf.path()).mkpath(QStringLiteral("pictures"));
        QPixmap propria(5, 7);
        propria.fill(Qt::red);
        QVERIFY(propria.save(pf.file(QStringLiteral("pictures/imgSalva.png"))));
        Immagini::Scarica();
        QCOMPARE(Immagini::Immagine(QStringLiteral("imgSalva")).size(), QSize(5, 7));
        const QIcon salva = Immagini::Icona(QStringLiteral("imgSalva"));
        const QImage attiva = salva.pixmap(QSize(32, 32), QIcon::Normal).toImage();
        const QImage spenta = salva.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
        QVERIFY(attiva != spenta);
        Immagini::Scarica();

        // A decorative sign has no button tile: its corners stay transparent, a button picture's do not.
        const QImage bottone = Immagini::Immagine(QStringLiteral("imgConferma")).toImage();
        const QImage segno = Immagini::SegnoDecorativo(QStringLiteral("imgConferma")).toImage();
        QVERIFY(!segno.isNull());
        QVERIFY(qAlpha(bottone.pixel(4, bottone.height() / 2)) > 0);
        QCOMPARE(qAlpha(segno.pixel(4, segno.height() / 2)), 0);
        QVERIFY(Immagini::SegnoDecorativo(QStringLiteral("imgSfondoForm")).isNull());
        Immagini::Scarica();
    }

    // A picture file is found whatever the letters of its name and of the pictures folder; the name's own
    // spelling wins over another. The sizes tell which file was taken (a drawn picture is 32x32).
    void immaginiMaiuscole_data()
    {
        QTest::addColumn<QString>("cartella");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QSize>("atteso");
        QTest::newRow("same letters") << "pictures" << QStringList{"imgSalva.png"} << QSize(5, 1);
        QTest::newRow("capitals") << "pictures" << QStringList{"IMGSALVA.PNG"} << QSize(5, 1);
        QTest::newRow("folder in capitals") << "PICTURES" << QStringList{"ImgSalva.Png"} << QSize(5, 1);
        QTest::newRow("own spelling wins") << "pictures" << QStringList{"IMGSALVA.PNG", "imgSalva.png"} << QSize(6, 2);
        QTest::newRow("other name") << "pictures" << QStringList{"imgSalvaD.png"} << QSize(32, 32);
        QTest::newRow("no folder") << "" << QStringList{} << QSize(32, 32);
    }
    void immaginiMaiuscole()
    {
        QFETCH(QString, cartella);
        QFETCH(QStringList, file);
        QFETCH(QSize, atteso);
        TestProgramFolder pf;
        if (!cartella.isEmpty())
            QVERIFY(QDir(pf.path()).mkpath(cartella));
        for (int i = 0; i < file.size(); ++i) {
            QPixmap pm(5 + i, 1 + i);
            pm.fill(Qt::red);
            QVERIFY(pm.save(pf.file(cartella + QLatin1Char('/') + file.at(i)), "PNG"));
        }
        Immagini::Scarica();
        QCOMPARE(Immagini::Immagine(QStringLiteral("IMGSALVA")).size(), atteso);
        // Asked again, in other letters: the same picture.
        QCOMPARE(Immagini::Immagine(QStringLiteral("imgsalva")).size(), atteso);
        Immagini::Scarica();
    }

    // The help file has a topic for every context number the windows use.
    void argomentiAiuto()
    {
        QString html;
        QFile file(resourcesDir() + QStringLiteral("/KARVELOS.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        html = QString::fromUtf8(file.readAll());
        for (int contesto : {1500, 2000, 3000, 4000, 8000, 9000, 9100, 11000, 12000, 15000, 18000, 18700, 20000,
                             22000, 23000})
            QVERIFY2(html.contains(QStringLiteral("<a name=\"%1\">").arg(contesto)), qPrintable(QString::number(contesto)));
    }

private:
    static void ApriBaseDatiPer(const Installazione &inst)
    {
        gFileIni().setNomeFile(inst.pf.file(QStringLiteral("KARVELOS.INI")));
        gPathDB = inst.percorsoDB;
        ApriBaseDati();
    }
};

int main(int argc, char **argv)
{
    ApplicazioneKarvelos app(argc, argv);
    TestAvvio test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avvio.moc"
