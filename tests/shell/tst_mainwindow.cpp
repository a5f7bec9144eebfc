/*
 * Qt Test suite that drives the program's main window through loading, first activation, command
 * dispatch, hover highlighting, web links, the calendar toggle and exit. Each test builds a fresh
 * Installazione fixture, which writes the INI file, creates and fills the database, opens it and
 * resets the globals; its destructor destroys the window and closes the connection. The windows
 * that commands would open are replaced by lambdas stored in FinestreComandi(), so a test can
 * count what a command would have opened. Message boxes, help and URL opening are scripted and
 * recorded through UiScript. Main::Carica must run after the fixture and before any control
 * lookup, and the end of the program is seen as a thrown FineProgramma.
 */
#include "TestSupport.h"

#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "import/InstallaBaseDati.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// A program folder with its settings file and a database built from the schema.
class Installazione
{
public:
    // The INI file name is set before any section is written, and the database path is recorded in
    // the BaseDati section before the file exists. The schema is built through a separate
    // Connection that is closed before ApriBaseDati opens the program's own connection. The
    // version string goes into Installazione/Versione as given; the tests pass SERVER, CLIENT, a
    // lower-case value or an empty one.
    explicit Installazione(const QString &versione)
    {
        pf.copyResource(QStringLiteral("KARVELOS.INI"));
        // The help page holds only an anchor named 20000, which is the topic the tests later
        // expect in UiScript::helpShown().
        pf.write(QStringLiteral("KARVELOS.html"), QStringLiteral("<html><a name=\"20000\"></a></html>"));
        gFileIni().setNomeFile(pf.file(QStringLiteral("KARVELOS.INI")));
        gFileIni().setSezione(QStringLiteral("Installazione"));
        gFileIni().Scrivi(QStringLiteral("Versione"), versione);
        gFileIni().Scrivi(QStringLiteral("Tipo"), QStringLiteral("Multiutenza"));
        gPathDB = pf.file(QStringLiteral("KARVELOS.mdb"));
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        gFileIni().Scrivi(QStringLiteral("Database"), gPathDB);
        {
            Connection nuova;
            nuova.createNew(gPathDB, PasswordBaseDati());
            nuova.begin(); // one commit for the whole schema keeps the fixture quick
            // The scripts run in name order inside the single transaction; a script that cannot be
            // opened is skipped.
            for (const char *f : {"01-tables.sql", "02-views.sql", "03-seed.sql"}) {
                QFile sql(resourcesDir() + QStringLiteral("/schema/") + QLatin1String(f));
                if (sql.open(QIODevice::ReadOnly))
                    nuova.executeScript(QString::fromUtf8(sql.readAll()));
            }
            nuova.commit();
            nuova.close();
        }
        ApriBaseDati();
        // Zero means no current application, which is the state rifiutoSenzaDomanda relies on to
        // see commands refused.
        gNumDoma = 0;
        // The command table is reset so that lambdas left by an earlier test, which capture that
        // test's locals by reference, are never called.
        FinestreComandi() = ComandiPrincipali();
        AzzeraTerminazione();
    }
    // The window is destroyed before the connection closes, and the command table is cleared again
    // because the test's lambdas refer to locals that are about to go out of scope.
    ~Installazione()
    {
        Main::Distruggi();
        CorsiDB.close();
        FinestreComandi() = ComandiPrincipali();
        RilasciaFileIni();
        AzzeraTerminazione();
    }
    // The operator group 'A', operator 12 and name 'ENTE DI PROVA' are the values the header tests
    // expect after activation; stampata fills DomandaStampata.
    void domanda(int numDoma, bool stampata = false)
    {
        CorsiDB.execute(QStringLiteral("INSERT INTO Domande(NumDoma, GrupOpe, Operatore, PROV, DenominazioneOP, "
                                       "DomandaStampata) VALUES(?, 'A', 12, '888', 'ENTE DI PROVA', ?)"),
                        {numDoma, stampata});
    }
    // Sets gNumDoma and also saves it with SalvaVarIni. Tests call this before Carica, and from
    // inside Seldoma lambdas to stand in for the user's choice in the selection window.
    void rendiCorrente(int numDoma)
    {
        gNumDoma = numDoma;
        SalvaVarIni();
    }
    // Lists the *.lst files sorted by name; after a SERVER exit the tests expect exactly one,
    // naming the rotating copy just written, e.g. 001.lst alongside backup.001.
    QStringList marker() const
    {
        return QDir(pf.path()).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name);
    }

    // Folder that holds the INI file, the help page, the database and the backup copies.
    TestProgramFolder pf;
};

// Runs f and tells whether it ended the program.
bool terminaIlProgramma(const std::function<void()> &f)
{
    // Only FineProgramma is caught; any other exception propagates out of the test.
    try {
        f();
    } catch (const FineProgramma &) {
        return true;
    }
    return false;
}

// Sends a press then a release at the widget's centre with sendEvent, so the handlers run before
// this returns. The release carries NoButton as its buttons state, because no button is held once
// it is released.
void clic(QWidget *w)
{
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent premi(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent rilascia(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    QCoreApplication::sendEvent(w, &premi);
    QCoreApplication::sendEvent(w, &rilascia);
}

// A button-less move at (1,1), inside any non-empty widget; this is what drives the hover
// highlight and the status-bar hint.
void passaSopra(QWidget *w)
{
    const QPointF p(1, 1);
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// Searches every descendant of the loaded main window by object name, so Main::Carica must have
// run. A missing name logs a warning and yields nullptr.
template <typename T = QWidget>
T *controllo(const QString &nome)
{
    T *w = Main::Istanza()->findChild<T *>(nome);
    if (!w)
        qWarning("control %s not found", qPrintable(nome));
    return w;
}

// WindowText is the palette role whose colour the hover highlight changes.
QColor colore(QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

}

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void testoDenominazione_data();
    void testoDenominazione();
    void suggerimenti();
    void indirizzoWeb();

    void didascalieSuRighe();
    void didascaliaETipo_data();
    void didascaliaETipo();
    void versioneNonValida_data();
    void versioneNonValida();

    void rifiutoSenzaDomanda_data();
    void rifiutoSenzaDomanda();
    void selezioneAllaPrimaAttivazione_data();
    void selezioneAllaPrimaAttivazione();
    void sceltaAbbandonataTermina();
    void primaInstallazioneMostraAiuto();
    void aggiornaBaseDati();
    void intestazioneDopoAggiornamento_data();
    void intestazioneDopoAggiornamento();
    void comandoSenzaFinestra();
    void corsiSenzaSedeLegale();
    void aggiornaSuDomandaStampata();

    void evidenziazione();
    void opzioniSpente();
    void soloGrassetto();
    void collegamentoWeb();
    void calendario();

    void uscitaServerRuotaLeCopie();
    void uscitaClientNessunaCopia();
};

void tst_MainWindow::testoDenominazione_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("tooltip");
    // Rows: 24 characters pass unchanged with no tip; 25 characters keep the first 24 plus "..."
    // and carry the full name as the tip; an empty name leaves only the "-  " prefix.
    QTest::newRow("24") << QString(24, QLatin1Char('X')) << QStringLiteral("-  ") + QString(24, QLatin1Char('X'))
                        << QString();
    QTest::newRow("25") << QString(24, QLatin1Char('X')) + QLatin1Char('Y')
                        << QStringLiteral("-  ") + QString(24, QLatin1Char('X')) + QStringLiteral("...")
                        << QString(24, QLatin1Char('X')) + QLatin1Char('Y');
    QTest::newRow("vuoto") << QString() << QStringLiteral("-  ") << QString();
}

void tst_MainWindow::testoDenominazione()
{
    QFETCH(QString, nome);
    QFETCH(QString, testo);
    QFETCH(QString, tooltip);
    const TestoOperatore t = TestoDenominazione(nome);
    QCOMPARE(t.testo, testo);
    QCOMPARE(t.tooltip, tooltip);
}

void tst_MainWindow::suggerimenti()
{
    // The menu table has 15 entries.
    QCOMPARE(VociMenu().size(), 15);
    // Sezione 2 shows the Sezione 1 wording; the backup hint is the label's caption.
    QCOMPARE(SuggerimentoComando(QStringLiteral("Label10")),
             QStringLiteral("Compilazione Sezione 1 - Scheda Operatore (dati anagrafici Sede Legale)"));
    QCOMPARE(SuggerimentoComando(QStringLiteral("cmdBackup")), QStringLiteral("Salvataggio/ Recupero Dati"));
    QCOMPARE(SuggerimentoComando(QStringLiteral("cmdMailHelp")),
             QStringLiteral("Avvia il programma di Posta Elettronica  per contattare l'Assistenza V.U.Q."));
    // A name with no entry gives an empty hint.
    QCOMPARE(SuggerimentoComando(QStringLiteral("XX")), QString());
}

void tst_MainWindow::didascalieSuRighe()
{
    // Runs of blanks in a caption were the line break of a fixed-width label.
    QCOMPARE(DidascaliaSuRighe(QStringLiteral("Sezione 1     Scheda Operatore e Sede Legale")),
             QStringLiteral("Sezione 1\nScheda Operatore e Sede Legale"));
    QCOMPARE(DidascaliaSuRighe(QStringLiteral("Sezione 2                   Sedi Operative Interessate")),
             QStringLiteral("Sezione 2\nSedi Operative Interessate"));
    // A single trailing blank is trimmed, and single blanks inside a caption stay as they are.
    QCOMPARE(DidascaliaSuRighe(QStringLiteral("Riassegnazione Corsi ")), QStringLiteral("Riassegnazione Corsi"));
    QCOMPARE(DidascaliaSuRighe(QStringLiteral("Salvataggio/ Recupero Dati")), QStringLiteral("Salvataggio/ Recupero Dati"));
    // The double blanks around the slash are kept, unlike the runs of five or more blanks in the
    // two captions above, which become line breaks.
    QCOMPARE(DidascaliaSuRighe(QStringLiteral("Corsi Approvati e Finanziati Scarico  /  Aggiornamento")),
             QStringLiteral("Corsi Approvati e Finanziati Scarico  /  Aggiornamento"));

    // After the pure checks, the window is loaded to confirm that the real labels show the same
    // split.
    Installazione inst(QStringLiteral("CLIENT"));
    Main::Carica();
    QCOMPARE(controllo<QLabel>(QStringLiteral("Label9"))->text(), QStringLiteral("Sezione 1\nScheda Operatore e Sede Legale"));
    QCOMPARE(controllo<QLabel>(QStringLiteral("Label10"))->text(), QStringLiteral("Sezione 2\nSedi Operative Interessate"));
}

void tst_MainWindow::indirizzoWeb()
{
    // Each backslash after "http:" becomes a forward slash.
    QCOMPARE(IndirizzoWeb(QStringLiteral("http:\\\\www.regione.brisaldo.it/formazione")),
             QStringLiteral("http://www.regione.brisaldo.it/formazione"));
    // Every stored link keeps the backslash form, and its text starts with a blank or with "la".
    for (const Collegamento &c : Collegamenti()) {
        QVERIFY(c.indirizzo.startsWith(QLatin1String("http:\\\\")));
        QVERIFY(c.testo.startsWith(QLatin1Char(' ')) || c.testo.startsWith(QLatin1String("la")));
    }
}

void tst_MainWindow::didascaliaETipo_data()
{
    QTest::addColumn<QString>("versione");
    QTest::addColumn<QString>("finale");
    QTest::addColumn<bool>("aggiorna");
    // SERVER ends the title with " ***SERVER***" and enables the update command; CLIENT ends it
    // with " ___CLIENT___", disables the command and hides its label.
    QTest::newRow("server") << "SERVER" << " ***SERVER***" << true;
    QTest::newRow("client") << "CLIENT" << " ___CLIENT___" << false;
}

void tst_MainWindow::didascaliaETipo()
{
    QFETCH(QString, versione);
    QFETCH(QString, finale);
    QFETCH(bool, aggiorna);
    Installazione inst(versione);
    inst.domanda(7);
    inst.rendiCorrente(7);
    Main *m = Main::Carica();
    QVERIFY(m->windowTitle().startsWith(QStringLiteral("KARVELOS - Ver. ")));
    QVERIFY(m->windowTitle().endsWith(finale));
    // The installation type takes the version string exactly as written in the INI file.
    QCOMPARE(gTipoInstallazione, versione);
    QCOMPARE(controllo(QStringLiteral("cmdAggInst"))->isEnabled(), aggiorna);
    QCOMPARE(controllo(QStringLiteral("lblAggiorna"))->isHidden(), !aggiorna);
    // Load: the wait panel stands until the first activation.
    QVERIFY(!m->panel_Attesa()->isHidden());
    QVERIFY(m->PB1()->isHidden());
    QVERIFY(m->pnlAttesa()->isHidden());
    QVERIFY(m->LblCont());
    QCOMPARE(m->TestoPannello(1), QStringLiteral("V.U.Q. Brisaldo"));
    QCOMPARE(m->TestoPannello(3), QTime::currentTime().toString(QStringLiteral("hh:mm")));

    // With application 7 current, the first activation hides the wait panel and fills the header
    // from its row: group A, operator 12, the name with the "-  " prefix, and the number 7.
    m->Attivazione();
    QVERIFY(m->panel_Attesa()->isHidden());
    QCOMPARE(controllo<QLabel>(QStringLiteral("lblGrOpe"))->text(), QStringLiteral("A"));
    QCOMPARE(controllo<QLabel>(QStringLiteral("lblCodOpe"))->text(), QStringLiteral("12"));
    QCOMPARE(controllo<QLabel>(QStringLiteral("lblDenOpe"))->text(), QStringLiteral("-  ENTE DI PROVA"));
    QCOMPARE(controllo<QLabel>(QStringLiteral("LblNumDoma"))->text(), QStringLiteral("7"));
    QVERIFY(controllo(QStringLiteral("lblProv"))->isHidden());
    QVERIFY(!Hourglass::isBusy());
}

void tst_MainWindow::versioneNonValida_data()
{
    QTest::addColumn<QString>("versione");
    // Both rows are refused: "server" differs from "SERVER" only in case, so the version check is
    // case sensitive.
    QTest::newRow("minuscolo") << "server";
    QTest::newRow("vuoto") << "";
}

void tst_MainWindow::versioneNonValida()
{
    QFETCH(QString, versione);
    Installazione inst(versione);
    // The load ends the program, leaves no window instance and closes the connection, after a
    // critical box about the INI file.
    QVERIFY(terminaIlProgramma([] { Main::Carica(); }));
    QCOMPARE(Main::Istanza(), nullptr);
    QVERIFY(!CorsiDB.isOpen());
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore nel file ini"));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Le impostazioni del file KARVELOS.INI riguardo la versione\n"
                                                      "Non sono Valide. Contattare l'assistenza tecnica."));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
}

void tst_MainWindow::rifiutoSenzaDomanda_data()
{
    QTest::addColumn<QString>("nome");
    // Buttons and labels: a label runs the command of its row.
    const QStringList comandi = {"cmdAllega", "cmdOpe", "cmdCompo", "cmdCorsi", "cmdStBozza", "cmdInvia1", "cmdAggInst"};
    const QStringList etichette = {"Label18", "Label9", "Label10", "Label11", "Label12", "Label13", "lblAggiorna"};
    // Seven commands plus their seven labels give 14 rows; each row clicks one control with no
    // current application.
    for (const QString &c : comandi)
        QTest::newRow(qPrintable(c)) << c;
    for (const QString &e : etichette)
        QTest::newRow(qPrintable(e)) << e;
}

void tst_MainWindow::rifiutoSenzaDomanda()
{
    QFETCH(QString, nome);
    Installazione inst(QStringLiteral("SERVER"));
    int aperte = 0;
    auto conta = [&] { ++aperte; };
    ComandiPrincipali &c = FinestreComandi();
    // Every window the commands could open is replaced by a counter. aperte staying at 0 shows
    // that the refusal comes before any window is reached.
    c.frmRiepDomanda = c.Operator = c.Componen = c.SelComp = c.SelBozza = c.Invia = conta;
    c.ControllaDatiStampa = [&] { ++aperte; return true; };
    c.frmInstOper = [&](const QStringList &, const QString &) { ++aperte; return QString(); };
    c.AggiornaBaseDati = [&] { ++aperte; return false; };
    Main::Carica();
    clic(controllo(nome));
    // Exactly one box is shown, and it is the refusal.
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text,
             QStringLiteral("Selezionare prima la DOMANDA da compilare (Inserisci / Seleziona Domanda)"));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Funzione non disponibile"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
    QCOMPARE(aperte, 0);
    QVERIFY(CorsiDB.isOpen());
}

void tst_MainWindow::selezioneAllaPrimaAttivazione_data()
{
    QTest::addColumn<int>("domande");
    QTest::addColumn<int>("corrente");
    QTest::addColumn<bool>("selezione");
    // One application already current needs no selection. With none current, or with two
    // applications, the selection window opens at the first activation.
    QTest::newRow("una, corrente") << 1 << 1 << false;
    QTest::newRow("una, nessuna corrente") << 1 << 0 << true;
    QTest::newRow("due, una corrente") << 2 << 1 << true;
}

void tst_MainWindow::selezioneAllaPrimaAttivazione()
{
    QFETCH(int, domande);
    QFETCH(int, corrente);
    QFETCH(bool, selezione);
    Installazione inst(QStringLiteral("CLIENT"));
    for (int i = 1; i <= domande; ++i)
        inst.domanda(i);
    if (corrente)
        inst.rendiCorrente(corrente);
    int aperture = 0;
    // Stands in for the selection window by making the last inserted application current, so the
    // header afterwards shows gNumDoma.
    FinestreComandi().Seldoma = [&] {
        ++aperture;
        inst.rendiCorrente(domande);
    };
    Main *m = Main::Carica();
    m->Attivazione();
    QCOMPARE(aperture, selezione ? 1 : 0);
    QVERIFY(!m->PrimaAttivazioneInCorso());
    QCOMPARE(controllo<QLabel>(QStringLiteral("LblNumDoma"))->text(), QString::number(gNumDoma));
    // Later activations only refresh the header.
    m->Attivazione();
    QCOMPARE(aperture, selezione ? 1 : 0);
}

void tst_MainWindow::sceltaAbbandonataTermina()
{
    Installazione inst(QStringLiteral("SERVER"));
    inst.domanda(1);
    inst.domanda(2);
    int aperture = 0;
    // This selection chooses nothing, so gNumDoma stays 0 and the first activation ends the
    // program.
    FinestreComandi().Seldoma = [&] { ++aperture; };
    Main *m = Main::Carica();
    QVERIFY(terminaIlProgramma([m] { m->Attivazione(); }));
    QCOMPARE(aperture, 1);
    // The normal exit ran: connection closed and, on SERVER, the first rotating copy.
    QVERIFY(!CorsiDB.isOpen());
    QVERIFY(QFile::exists(inst.pf.file(QStringLiteral("backup.001"))));
    QCOMPARE(inst.marker(), QStringList{QStringLiteral("001.lst")});
}

void tst_MainWindow::primaInstallazioneMostraAiuto()
{
    Installazione inst(QStringLiteral("CLIENT"));
    inst.domanda(1);
    // Marks a first installation. The Seldoma lambda captures which help topics were shown before
    // the selection opened. gPrimaInstallazione is reset by hand afterwards, since the fixture
    // does not touch it.
    gPrimaInstallazione = true;
    gInstallazioneInCorso = true;
    QList<int> aiutoPrimaDellaScelta;
    FinestreComandi().Seldoma = [&] {
        aiutoPrimaDellaScelta = UiScript::helpShown();
        inst.rendiCorrente(1);
    };
    Main::Carica()->Attivazione();
    gPrimaInstallazione = false;
    QCOMPARE(aiutoPrimaDellaScelta, QList<int>{20000});
    // The first activation clears gInstallazioneInCorso.
    QVERIFY(!gInstallazioneInCorso);
}

void tst_MainWindow::aggiornaBaseDati()
{
    Installazione inst(QStringLiteral("SERVER"));
    inst.domanda(2);
    inst.rendiCorrente(2);
    // Two operators in group B give the list rows "B      -     7" and "B      -   123", with the
    // numbers right-aligned so that both end in the same column.
    for (int op : {7, 123})
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiOper(GrupOpe, Operatore) VALUES('B', ?)"), {op});
    QStringList elencoVisto;
    QString intestazione;
    int aggiornamenti = 0;
    // In these tests a non-empty result from the operator list cancels the update; it is cleared
    // further down to confirm.
    QString esito = QStringLiteral("annulla");
    FinestreComandi().frmInstOper = [&](const QStringList &elenco, const QString &testo) {
        elencoVisto = elenco;
        intestazione = testo;
        return esito;
    };
    FinestreComandi().AggiornaBaseDati = [&] {
        ++aggiornamenti;
        return true;
    };
    Main *m = Main::Carica();

    // Cancel at the first question, No at the second: nothing opened, the connection untouched.
    const quint64 generazione = CorsiDB.generation();
    // Cancel at the first question stops the command; in the next call, Ok then No stops it at the
    // second question.
    UiScript::answerNext({MsgResult::Cancel});
    m->EseguiComando(QStringLiteral("cmdAggInst"));
    UiScript::answerNext({MsgResult::Ok, MsgResult::No});
    m->EseguiComando(QStringLiteral("cmdAggInst"));
    QVERIFY(elencoVisto.isEmpty());
    QCOMPARE(CorsiDB.generation(), generazione);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Aggiornamento Base Dati"));

    // Cancelled operator list: no update, the connection reopened in its normal mode all the same.
    UiScript::answerNext({MsgResult::Ok, MsgResult::Yes});
    m->EseguiComando(QStringLiteral("cmdAggInst"));
    QCOMPARE(elencoVisto, (QStringList{QStringLiteral("B      -     7"), QStringLiteral("B      -   123")}));
    QCOMPARE(intestazione, QStringLiteral("Impostare la lista in modo che contenga gli Operatori da aggiornare, e quelli "
                                          "da inserire"));
    QCOMPARE(aggiornamenti, 0);
    QVERIFY(CorsiDB.isOpen());
    // After the cancelled list, the connection is back in shared mode.
    QCOMPARE(CorsiDB.mode(), ShareMode::Shared);
    QVERIFY(m->pnlAttesa()->isHidden());

    // Confirmed: the update runs and reports success.
    esito.clear();
    // Clears the recorded boxes so that lastBox is the outcome of this run only.
    UiScript::clear();
    UiScript::answerNext({MsgResult::Ok, MsgResult::Yes});
    m->EseguiComando(QStringLiteral("cmdAggInst"));
    QCOMPARE(aggiornamenti, 1);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Aggiornamento Base Dati effettuato."));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Aggiorna Base Dati"));
    QVERIFY(CorsiDB.isOpen());
    QVERIFY(!Hourglass::isBusy());
}

// The update may rename the current application's operator: the header shows the new name as soon as the
// update ends, as stored (a name like markup included), and its tip too.
void tst_MainWindow::intestazioneDopoAggiornamento_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("suggerimento");
    QTest::newRow("plain") << "ENTE RINOMINATO" << "-  ENTE RINOMINATO" << "";
    QTest::newRow("like markup") << "<b>X</b>" << "-  <b>X</b>" << "";
    // The cut keeps 24 characters of the stored text, markup included: "<b>" (3) + "FORMAZIONE"
    // (10) + "</b>" (4) + " & " (3) + "<i>" (3) + "L" (1) = 24, then "...".
    QTest::newRow("like markup, long") << "<b>FORMAZIONE</b> & <i>LAVORO</i> SRL" << "-  <b>FORMAZIONE</b> & <i>L..."
                                       << "<b>FORMAZIONE</b> & <i>LAVORO</i> SRL";
}

void tst_MainWindow::intestazioneDopoAggiornamento()
{
    QFETCH(QString, nome);
    QFETCH(QString, testo);
    QFETCH(QString, suggerimento);
    Installazione inst(QStringLiteral("SERVER"));
    inst.domanda(2);
    inst.rendiCorrente(2);
    // An empty result confirms the operator list; the update itself renames application 2 to the
    // row's name.
    FinestreComandi().frmInstOper = [](const QStringList &, const QString &) { return QString(); };
    FinestreComandi().AggiornaBaseDati = [&] {
        CorsiDB.execute(QStringLiteral("UPDATE Domande SET DenominazioneOP = ? WHERE NumDoma = 2"), {nome});
        return true;
    };
    Main *m = Main::Carica();
    // Activating first fills the header with the old name, so the test can see it change.
    m->Attivazione();
    auto *etichetta = controllo<QLabel>(QStringLiteral("lblDenOpe"));
    QCOMPARE(etichetta->text(), QStringLiteral("-  ENTE DI PROVA"));
    UiScript::answerNext({MsgResult::Ok, MsgResult::Yes});
    m->EseguiComando(QStringLiteral("cmdAggInst"));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Aggiornamento Base Dati effettuato."));
    // gDenominazioneOP holds the new name as soon as the command returns.
    QCOMPARE(gDenominazioneOP, nome);
    QCOMPARE(etichetta->text(), testo);
    // Shown as typed: the label asks room for every character of it.
    QVERIFY2(etichetta->sizeHint().width() >= etichetta->fontMetrics().horizontalAdvance(testo),
             qPrintable(QString::number(etichetta->sizeHint().width())));
    // The tip as the tool tip shows it: read as markup when it looks like markup; a word joiner shows nothing.
    const QString tip = etichetta->toolTip();
    QTextDocument letto;
    if (Qt::mightBeRichText(tip))
        letto.setHtml(tip);
    else
        letto.setPlainText(tip);
    QCOMPARE(letto.toPlainText().remove(QChar(0x2060)), suggerimento);
}

void tst_MainWindow::comandoSenzaFinestra()
{
    Installazione inst(QStringLiteral("CLIENT"));
    inst.domanda(3);
    inst.rendiCorrente(3);
    Main *m = Main::Carica();
    // None of these four commands has a window in the table, which is left as the fixture reset
    // it.
    for (const QString &nome : {QStringLiteral("cmdOpe"), QStringLiteral("cmdOpzioni"), QStringLiteral("cmdBackup"),
                                QStringLiteral("cmdMailHelp")}) {
        UiScript::clear();
        m->EseguiComando(nome);
        // A table left unfilled shows the user nothing and holds nothing.
        QVERIFY(UiScript::boxes().isEmpty());
        QVERIFY(!Hourglass::isBusy());
        QVERIFY(CorsiDB.isOpen());
    }
    UiScript::clear();
    // The help command opens topic 20000 of the help page.
    m->EseguiComando(QStringLiteral("cmdHelp"));
    QCOMPARE(UiScript::helpShown(), QList<int>{20000});
}

void tst_MainWindow::corsiSenzaSedeLegale()
{
    Installazione inst(QStringLiteral("CLIENT"));
    inst.domanda(4);
    inst.rendiCorrente(4);
    int aperte = 0;
    FinestreComandi().SelComp = [&] { ++aperte; };
    FinestreComandi().Riass = [&] { ++aperte; };
    Main *m = Main::Carica();
    // With no legal-seat row for the application, course management is refused with a box.
    m->EseguiComando(QStringLiteral("cmdCorsi"));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Gestione Corsi"));
    QVERIFY(UiScript::lastBox().text.endsWith(QStringLiteral("\nImpossibile gestire corsi ")));

    // Adding the legal-seat row (TipoCompo 'SL') for application 4 lets the course command open
    // its window.
    CorsiDB.execute(QStringLiteral("INSERT INTO CorsiSediInteressate(NumDoma, SedeInteressata, GrupOpe, Operatore, "
                                   "TipoCompo) VALUES(4, 1, 'A', 12, 'SL')"));
    UiScript::clear();
    m->EseguiComando(QStringLiteral("cmdCorsi"));
    QCOMPARE(aperte, 1);
    QVERIFY(UiScript::boxes().isEmpty());

    // Reassignment: an application without courses is refused before anything is asked.
    m->EseguiComando(QStringLiteral("cmdSpostaCorsi"));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Nessun corso inserito nella domanda selezionata."));
    QCOMPARE(aperte, 1);
}

void tst_MainWindow::aggiornaSuDomandaStampata()
{
    Installazione inst(QStringLiteral("SERVER"));
    inst.domanda(5, true);
    inst.domanda(6, false);
    inst.rendiCorrente(5);
    // The selection picks application 6, the one not printed.
    FinestreComandi().Seldoma = [&] { inst.rendiCorrente(6); };
    Main *m = Main::Carica();
    // After the load, application 5 is made current again, so the first activation starts from the
    // printed application and the selection replaces it with 6.
    gNumDoma = 5;
    inst.rendiCorrente(5);
    // Two applications: the selection opens and chooses the one not printed.
    m->Attivazione();
    QVERIFY(controllo(QStringLiteral("cmdAggInst"))->isEnabled());
    QVERIFY(!controllo(QStringLiteral("lblAggiorna"))->isHidden());
    // The second activation is not the first one, so no selection opens. Application 5, which is
    // printed, stays current and the update command is disabled.
    inst.rendiCorrente(5);
    m->Attivazione();
    QVERIFY(!controllo(QStringLiteral("cmdAggInst"))->isEnabled());
    QVERIFY(controllo(QStringLiteral("lblAggiorna"))->isHidden());
    // Printed application: the reassignment refuses first.
    m->EseguiComando(QStringLiteral("cmdSpostaCorsi"));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Riassegnazione Corsi"));
    QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Domanda già inviata alla Provincia\n")));
}

void tst_MainWindow::evidenziazione()
{
    Installazione inst(QStringLiteral("SERVER"));
    Main *m = Main::Carica();
    // Defaults after load: colour change on, enlarging and underlining off.
    QVERIFY(gOptCambia && !gOptAumenta && !gOptSottolinea);
    QWidget *label10 = controllo(QStringLiteral("Label10"));
    QWidget *label8 = controllo(QStringLiteral("Label8"));

    // Hovering the command button shows its hint in panel 2 and colours its row's label red, while
    // the other labels stay blue.
    passaSopra(controllo(QStringLiteral("cmdCompo")));
    QCOMPARE(m->TestoPannello(2), QStringLiteral("Compilazione Sezione 1 - Scheda Operatore (dati anagrafici Sede Legale)"));
    QCOMPARE(colore(label10), QColor(255, 0, 0));
    QCOMPARE(colore(label8), QColor(0, 0, 255));

    // Moving to another control moves the red to that control's label and returns the previous one
    // to blue.
    passaSopra(controllo(QStringLiteral("Label16")));
    QCOMPARE(m->TestoPannello(2), QStringLiteral("Salvataggio/ Recupero Dati"));
    QCOMPARE(colore(label10), QColor(0, 0, 255));
    QCOMPARE(colore(controllo(QStringLiteral("Label16"))), QColor(255, 0, 0));

    // Label5 clears the highlight and keeps the hint; the bare window clears both.
    passaSopra(controllo(QStringLiteral("Label5")));
    QCOMPARE(colore(controllo(QStringLiteral("Label16"))), QColor(0, 0, 255));
    QCOMPARE(m->TestoPannello(2), QStringLiteral("Salvataggio/ Recupero Dati"));
    passaSopra(controllo(QStringLiteral("Label8")));
    passaSopra(m);
    QCOMPARE(m->TestoPannello(2), QString());
    QCOMPARE(colore(label8), QColor(0, 0, 255));
}

void tst_MainWindow::opzioniSpente()
{
    Installazione inst(QStringLiteral("SERVER"));
    // The option is written before Carica, and the load reads it as off.
    ImpostaPerProva(QStringLiteral("OptCambia"), QStringLiteral("0"));
    Main *m = Main::Carica();
    QVERIFY(!gOptCambia);
    QWidget *l = controllo(QStringLiteral("Label11"));
    const QColor prima = colore(l);
    const QFont fontPrima = l->font();
    // With colour change off, hovering leaves both the colour and the font of the row label
    // untouched, and only the hint changes.
    passaSopra(controllo(QStringLiteral("cmdCorsi")));
    QCOMPARE(colore(l), prima);
    QCOMPARE(l->font(), fontPrima);
    QCOMPARE(m->TestoPannello(2), QStringLiteral("Compilazione schede Caratteristiche dei Corsi"));
}

void tst_MainWindow::soloGrassetto()
{
    Installazione inst(QStringLiteral("SERVER"));
    ImpostaPerProva(QStringLiteral("OptCambia"), QStringLiteral("0"));
    // With only enlarging on, the hovered label turns bold and the previous one loses bold, while
    // every colour stays blue.
    ImpostaPerProva(QStringLiteral("OptAumenta"), QStringLiteral("1"));
    Main::Carica();
    QWidget *l12 = controllo(QStringLiteral("Label12"));
    QWidget *l13 = controllo(QStringLiteral("Label13"));
    passaSopra(l12);
    QVERIFY(l12->font().bold());
    QVERIFY(!l13->font().bold());
    passaSopra(l13);
    QVERIFY(!l12->font().bold());
    QVERIFY(l13->font().bold());
    QCOMPARE(colore(l12), QColor(0, 0, 255));
    QCOMPARE(colore(l13), QColor(0, 0, 255));
}

void tst_MainWindow::collegamentoWeb()
{
    Installazione inst(QStringLiteral("CLIENT"));
    Main::Carica();
    // Answering No opens nothing. The confirmation title shows the link in its stored backslash
    // form, and the box offers Yes and No.
    UiScript::answerNext(MsgResult::No);
    clic(controllo(QStringLiteral("lblFSE")));
    QVERIFY(UiScript::openedUrls().isEmpty());
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Collegamento a http:\\\\ec.europa.eu/esf"));
    QCOMPARE(UiScript::lastBox().text,
             QStringLiteral("Collegamento alla pagina principale del Fondo sociale europeo.\nProcedere?"));
    QCOMPARE(UiScript::lastBox().buttons, MsgButtons::YesNo);

    // Answering Yes opens the address in its forward-slash form.
    UiScript::answerNext(MsgResult::Yes);
    clic(controllo(QStringLiteral("lblRegione")));
    QCOMPARE(UiScript::openedUrls(), QStringList{QStringLiteral("http://www.regione.brisaldo.it/formazione")});
    QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Collegamento alla pagina principale della Regione")));
    QVERIFY(!Hourglass::isBusy());

    // No program opens web pages: the user is told, and the main window stays as it was.
    UiScript::failOpeningUrls();
    UiScript::answerNext(MsgResult::Yes);
    const int prima = UiScript::boxes().size();
    clic(controllo(QStringLiteral("lblRegione")));
    QCOMPARE(UiScript::boxes().size(), prima + 2);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore di collegamento"));
    QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Errore 5\n")));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QVERIFY(!Hourglass::isBusy());
}

void tst_MainWindow::calendario()
{
    Installazione inst(QStringLiteral("CLIENT"));
    Main::Carica();
    auto *toggle = controllo<QLabel>(QStringLiteral("lblCalendario"));
    QWidget *cal = controllo(QStringLiteral("calendario"));
    // The toggle's text is saved so the test can see it change on the first click and come back on
    // the second.
    const QString prima = toggle->text();
    QVERIFY(cal->isHidden());
    QCOMPARE(toggle->toolTip(), QStringLiteral("Mostra calendario"));
    clic(toggle);
    QVERIFY(!cal->isHidden());
    QCOMPARE(toggle->toolTip(), QStringLiteral("Nascondi calendario"));
    QVERIFY(toggle->text() != prima);
    clic(toggle);
    QVERIFY(cal->isHidden());
    QCOMPARE(toggle->text(), prima);
    QCOMPARE(toggle->toolTip(), QStringLiteral("Mostra calendario"));
}

void tst_MainWindow::uscitaServerRuotaLeCopie()
{
    Installazione inst(QStringLiteral("SERVER"));
    inst.domanda(9);
    // Four exits in turn: the copies rotate 001, 002, 003 and then back to 001, each with a
    // matching marker. The expected copy is deleted before each exit, so its presence proves that
    // this exit wrote it.
    const QStringList copie = {"backup.001", "backup.002", "backup.003", "backup.001"};
    const QStringList marcatori = {"001.lst", "002.lst", "003.lst", "001.lst"};
    for (int i = 0; i < 4; ++i) {
        // The previous exit closed the connection, so it is reopened, and the termination state is
        // reset before the next load.
        if (!CorsiDB.isOpen())
            ApriBaseDati();
        AzzeraTerminazione();
        inst.rendiCorrente(9);
        Main *m = Main::Carica();
        QFile::remove(inst.pf.file(copie[i]));
        QVERIFY(terminaIlProgramma([m] { m->EseguiComando(QStringLiteral("cmdEsci")); }));
        QVERIFY(!CorsiDB.isOpen());
        QVERIFY(QFile::exists(inst.pf.file(copie[i])));
        QCOMPARE(inst.marker(), QStringList{marcatori[i]});
        Main::Distruggi();
        // The INI file name is set again so that the next load reads the fixture's file.
        gFileIni().setNomeFile(inst.pf.file(QStringLiteral("KARVELOS.INI")));
    }
    // The copy is a readable database with the same password.
    Connection copia;
    // The copy opens with the same password and holds the single application inserted above.
    copia.open(inst.pf.file(QStringLiteral("backup.001")), PasswordBaseDati());
    QCOMPARE(copia.scalar(QStringLiteral("SELECT COUNT(*) FROM Domande")).toInt(), 1);
    // None of the exits showed a box.
    QVERIFY(UiScript::boxes().isEmpty());
}

void tst_MainWindow::uscitaClientNessunaCopia()
{
    Installazione inst(QStringLiteral("CLIENT"));
    Main *m = Main::Carica();
    // Closing the window and then checking termination ends the program. A CLIENT exit writes
    // neither a copy nor a marker.
    QVERIFY(terminaIlProgramma([m] { m->close(); ControllaTerminazione(); }));
    QVERIFY(!CorsiDB.isOpen());
    QVERIFY(!QFile::exists(inst.pf.file(QStringLiteral("backup.001"))));
    QVERIFY(inst.marker().isEmpty());
}

int main(int argc, char **argv)
{
    // The application object is built before the test object, since the widgets need it.
    ApplicazioneKarvelos app(argc, argv);
    tst_MainWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_mainwindow.moc"
