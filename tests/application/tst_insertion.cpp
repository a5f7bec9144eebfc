/*
 * Tests how a new application is inserted. The first checks call pure helpers directly: reading
 * the server's number from a reply, the next progressive, the captions of the number window, and
 * the operator columns copied into Domande. The later checks start an Ambiente, which provides a
 * program folder, a scripted HTTP server on the number path and a database seeded from DatiProva.
 * They then press cmdInserisci in Seldoma and check the rows, sites, globals, settings and message
 * boxes that result. Dialogs are driven by handlers registered with allApertura before the click
 * that opens them, and message boxes by answers queued with UiScript::answerNext.
 */
#include "RegionServerFixture.h"
#include "TestDatabase.h"
#include "application/FrmnReg.h"
#include "application/Seldoma.h"
#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/frmMailAggInst.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
// Service path whose next reply each test scripts with answerNext or cutNext; the retry message
// quotes it without its leading slash.
const QString nreg = QStringLiteral("/karvelos/nuovonumero.asp");
// Address typed into every confirmed e-mail prompt and preset as the E-Mail setting by
// Ambiente::avvia.
const QString Indirizzo = QStringLiteral("utente@esempio.it");

// Operator A/12 with two seats that both use one occasional site, its applications 1, 2 and 5 (the
// last in another province), and a second operator.
const char *DatiProva = R"SQL(
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione, TipoOper, CodFisc, PIva, LegNome, AttEcono,
  Corrispondenza, ContABI, ContIBAN, Note)
VALUES ('A', 12, 'FORMAZIONE ROSSI SRL', 'SR', 'RSSFRM80A01H501U', '01234567890', 'ROSSI MARIO', 85,
  1, '05428', 'IT60X0542811101000000123456', 'da non copiare');
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('B', 7, 'ALTRO ENTE');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune, Cap, Indirizzo,
  Tel, Fax, StatoEstero, CittaEstero, Email, Riferimento)
VALUES ('A', 12, 1, 'SL', 'SEDE LEGALE ROSSI', '058091', '00100', 'VIA ROMA 1', '06123', '06124', '', '',
  'sede@rossi.it', 'MARIO');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune, Cap, Indirizzo)
VALUES ('A', 12, 2, 'SO', 'SEDE OPERATIVA ROSSI', '058091', '00118', 'VIA APPIA 5');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione) VALUES ('B', 7, 1, 'SL', 'ALTRO');
INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione, Indirizzo, CodComune, Cap, Tel, Fax)
VALUES (1001, 'UO', 'AULA ESTERNA', 'VIA NOMENTANA 3', '058091', '00161', '06555', '');
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente, Email, Riferimento)
VALUES ('A', 12, 1001, 1, 'x@y.it', 'RIF1');
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente, Email, Riferimento)
VALUES ('A', 12, 1001, 2, 'z@y.it', 'RIF2');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (100, 'A', 12, '888', 1, 'FORMAZIONE ROSSI SRL');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (101, 'A', 12, '888', 2, 'FORMAZIONE ROSSI SRL');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (102, 'A', 12, '999', 5, 'FORMAZIONE ROSSI SRL');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione)
VALUES (100, 1, 'A', 12, 'SL', 'SEDE LEGALE ROSSI');
)SQL";

// Confirms the next volte e-mail prompts.
void confermaPrompt(int volte)
{
    // The handler for the next prompt is registered inside this one, before the confirming click
    // that may lead to it, so with volte = 2 the prompt that comes again on a retry is also
    // answered.
    allApertura<frmMailAggInst>([volte](frmMailAggInst *prompt) {
        if (volte > 1)
            confermaPrompt(volte - 1);
        prompt->txtEMail->setText(Indirizzo);
        prompt->imgConferma->click();
    });
}

// Presses OK in the number request and confirms the e-mail prompt (each time it comes).
void confermaRichiesta(int prompt = 1)
{
    // The e-mail prompt handler is armed inside the FrmnReg handler, so it is in place when the OK
    // click opens the prompt; prompt counts how many prompts are confirmed in a row.
    allApertura<FrmnReg>([prompt](FrmnReg *richiesta) {
        confermaPrompt(prompt);
        richiesta->CmdnReg->click();
    });
}

// Reads the first value of the query's result as an int; a Null or missing result converts to 0
// through QVariant::toInt.
int conta(const QString &sql, const QVariantList &parametri = {})
{
    return CorsiDB.scalar(sql, parametri).toInt();
}

// Texts of the message boxes UiScript recorded, in the order they were shown, so tests can check
// both their count and their sequence.
QStringList testiBox()
{
    QStringList testi;
    for (const ShownBox &box : UiScript::boxes())
        testi << box.text;
    return testi;
}

// Clears the application globals so that no application is current; gOperatore is a string and
// resets to "0", not to empty.
void azzeraContesto()
{
    gNumDoma = 0;
    gGrupOpe.clear();
    gOperatore = QStringLiteral("0");
    gDenominazioneOP.clear();
    gWhereDomanda.clear();
    gDomandaStampata = false;
    gNumeroOttenuto = false;
}

// cartella is declared before server because members are built in declaration order and the server
// is built on the folder's path.
struct Ambiente {
    TestProgramFolder cartella;
    RegionServerFixture server{cartella.path()};

    // Order matters: termination and context are reset first, and the database is created only
    // after the server has started. The method returns false only when the server fails to start,
    // and callers then report server.errorString().
    bool avvia()
    {
        AzzeraTerminazione();
        azzeraContesto();
        if (!server.start())
            return false;
        // The program reaches the fixture server through gServer, which is also quoted in the
        // expected error texts.
        gServer = server.baseUrl();
        gCredenziali = QStringLiteral("karvelos:Prova2018@");
        ImpostaPerProva(QStringLiteral("E-Mail"), Indirizzo);
        // The seeded data holds three applications (NumDoma 100, 101, 102) and one site row, for
        // application 100; the tests' counts of 3 and 1 compare against this.
        TestDatabase::createAndOpen(cartella, QString::fromUtf8(DatiProva));
        return true;
    }
    // Closes the shared CorsiDB connection so that the next test's createAndOpen starts from a
    // closed database.
    ~Ambiente() { CorsiDB.close(); }
};
}

// QtTest runs the private slots in declaration order, and each *_data slot feeds its namesake. The
// first five slots need no server.
class TestInsertion : public QObject
{
    Q_OBJECT

private slots:
    void serverNumber_data();
    void serverNumber();
    void nextProgressive();
    void numberWindowTexts();
    void copiedColumnsExistInBothTables();

    void insertsWithServerNumberOperatorDataAndSites();
    void refusedAnswersStoreNothing_data();
    void refusedAnswersStoreNothing();
    void existingNumberStoresNothing();
    void failedCompletionLeavesNoHalfApplication();
    void declinedEmailStoresNothing();
    void annullaStoresNothing();
    void returnAnswersTheNotice_data();
    void returnAnswersTheNotice();
    void failedSitesStatementIsSkipped();
    void sitesOfAGroupInAnotherLetterCase();
    void retryAfterFailedConnectionStoresOneRow();
    void refusedRetryEndsTheProgram();
    void sitesOfALoadedRegistry();
};

// An expected 0 stands for a refused reply, because serverNumber compares value_or(0). Only
// trimmed plain decimal digits within the positive qint32 range are accepted.
void TestInsertion::serverNumber_data()
{
    QTest::addColumn<QString>("risposta");
    QTest::addColumn<int>("numero"); // 0 = refused

    QTest::newRow("digits") << "345" << 345;
    QTest::newRow("blanks and line end around") << "  345 \r\n" << 345;
    QTest::newRow("leading zeros") << "0042" << 42;
    // 2147483647 is the largest qint32; the next row, one more, must be refused rather than wrap.
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("beyond 32 bits") << "2147483648" << 0;
    QTest::newRow("eleven digits") << "12345678901" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("decimal comma") << "12,5" << 0;
    QTest::newRow("decimal point") << "12.5" << 0;
    QTest::newRow("exponent") << "1e3" << 0;
    QTest::newRow("negative") << "-3" << 0;
    QTest::newRow("plus sign") << "+3" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("ERRORE") << "ERRORE: operatore sconosciuto" << 0;
    // A number followed by anything other than blanks is refused as a whole, not read up to the
    // first non-digit.
    QTest::newRow("number with ERRORE") << "345 ERRORE" << 0;
    QTest::newRow("html page") << "<html><h1>500</h1></html>" << 0;
}

void TestInsertion::serverNumber()
{
    QFETCH(QString, risposta);
    QFETCH(int, numero);
    // The parser returns an empty optional for a refusal, which value_or maps to the table's 0.
    const std::optional<qint32> letto = NumeroDaRisposta(risposta);
    QCOMPARE(letto.value_or(0), numero);
}

void TestInsertion::nextProgressive()
{
    // No previous progressive gives 1 and n gives n + 1. At 32767, the qint16 maximum, there is no
    // next value, so the result is empty instead of wrapping to a negative.
    QCOMPARE(ProssimaDomanda(std::nullopt).value_or(0), qint16(1));
    QCOMPARE(ProssimaDomanda(5).value_or(0), qint16(6));
    QCOMPARE(ProssimaDomanda(32766).value_or(0), qint16(32767));
    QVERIFY(!ProssimaDomanda(32767));
}

void TestInsertion::numberWindowTexts()
{
    FrmnReg finestra;
    QCOMPARE(finestra.windowTitle(), QStringLiteral("Installazione Applicativo"));
    QCOMPARE(finestra.Label5->text(), QStringLiteral("La procedura si connetterà ora ad Internet"));
    QCOMPARE(finestra.Label2->text(), QStringLiteral("Procedere solo dopo aver aperto la connessione con il vostro Provider"));
    QCOMPARE(finestra.Label4->text(), QStringLiteral("( ATTENZIONE premendo Annulla non sarà possibile selezionare la fase "
                                                     "e l'operatore selezionato.)"));
    QCOMPARE(finestra.lblAttesa->text(),
             QStringLiteral("Recupero del numero di installazione dal server sicuro in corso, attendere..."));
    QCOMPARE(finestra.CmdnReg->text(), QStringLiteral("OK"));
    QCOMPARE(finestra.Command2->text(), QStringLiteral("Annulla"));
    // The wait label and the progress show only once the request starts.
    QVERIFY(finestra.lblAttesa->isHidden());
    QVERIFY(finestra.PgrBar->isHidden());
}

// Each pair names a CorsiOper column (first) and the Domande column it is copied to (second). Both
// are looked up case-insensitively in an empty database built from the schema alone.
void TestInsertion::copiedColumnsExistInBothTables()
{
    TestProgramFolder cartella;
    TestDatabase::createAndOpen(cartella);
    const QStringList operatori = CorsiDB.columnsOf(QStringLiteral("CorsiOper"));
    const QStringList domande = CorsiDB.columnsOf(QStringLiteral("Domande"));
    for (const auto &coppia : ColonneCopiaOperatore()) {
        QVERIFY2(operatori.contains(coppia.first, Qt::CaseInsensitive), qPrintable(coppia.first));
        QVERIFY2(domande.contains(coppia.second, Qt::CaseInsensitive), qPrintable(coppia.second));
    }
    CorsiDB.close();
}

// Full successful path. The server answers "  777  ", which is trimmed to 777. Seldoma preselects
// group A, operator 12 on show, and the number-window handler must be registered before
// cmdInserisci is clicked.
void TestInsertion::insertsWithServerNumberOperatorDataAndSites()
{
    Ambiente a;
    QVERIFY2(a.avvia(), qPrintable(a.server.errorString()));
    a.server.answerNext(nreg, QStringLiteral("  777  "));

    Seldoma finestra;
    finestra.show();
    QCOMPARE(finestra.gruppoScelto(), QStringLiteral("A"));
    QCOMPARE(finestra.operatoreScelto(), 12);
    confermaRichiesta();
    finestra.cmdInserisci->click();

    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Domanda inserita correttamente e selezionata."));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
    // Exactly one box, so no error or retry question came before the success notice.
    QCOMPARE(UiScript::boxes().size(), 1);
    const QString corpo = a.server.lastReceived().value(QStringLiteral("body")).toString();
    // The request body carries the group, the operator code, an empty compo and the e-mail. Only
    // the prefix is checked, so the address's encoding does not matter here.
    QVERIFY2(corpo.startsWith(QStringLiteral("gruppo=A&codice=12&compo=&applicativo=KARVELOS&email=")), qPrintable(corpo));

    // The row: the server's number, the next progressive of the operator over every province, its data.
    Recordset rs;
    rs.open(CorsiDB, QStringLiteral("SELECT * FROM Domande WHERE NumDoma = ?"), {777});
    QVERIFY(!rs.eof());
    // A/12 already has progressives 1, 2 and 5, the last in province 999; the maximum 5 is taken
    // over all provinces, so the new one is 6.
    QCOMPARE(rs.Field("Domanda").toInt(), 6);
    QCOMPARE(rs.Field("PROV").toString(), QStringLiteral("888"));
    QCOMPARE(rs.Field("DenominazioneOP").toString(), QStringLiteral("FORMAZIONE ROSSI SRL"));
    QCOMPARE(rs.Field("CodFisc").toString(), QStringLiteral("RSSFRM80A01H501U"));
    QCOMPARE(rs.Field("AttEcono").toInt(), 85);
    QCOMPARE(rs.Field("Corrispondenza").toInt(), 1);
    QCOMPARE(rs.Field("ContIBAN").toString(), QStringLiteral("IT60X0542811101000000123456"));
    // The previous application starts as "" in every column, never as Null.
    for (const char *colonna : {"DomPrece", "GGPrece", "MMPrece", "AAAAPrece", "DomProv", "Direttiva", "AnnoDirettiva"}) {
        const QVariant v = rs.Field(QLatin1String(colonna));
        QVERIFY2(v.isValid() && !v.isNull(), colonna);
        QCOMPARE(v.toString(), QString(""));
    }
    // A new application starts as not yet printed.
    QCOMPARE(rs.Field("DomandaStampata").toBool(), false);
    rs.close();

    // Sites: both seats and the occasional site once.
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma = 777"), 3);
    // Seat data comes from CorsiCompo; for seat 1 that is its own e-mail, not the one in
    // CorsiSediOccUtil.
    QCOMPARE(CorsiDB.scalar("SELECT Email FROM CorsiSediInteressate WHERE NumDoma = 777 AND SedeInteressata = 1")
                 .toString(),
             QStringLiteral("sede@rossi.it"));
    QCOMPARE(CorsiDB.scalar("SELECT Denominazione FROM CorsiSediInteressate WHERE NumDoma = 777 "
                            "AND SedeInteressata = 1001").toString(),
             QStringLiteral("AULA ESTERNA"));
    // The occasional site's own texts start as "", never as Null.
    for (const char *colonna : {"StatoEstero", "CittaEstero", "Email", "Riferimento"}) {
        const QVariant v = CorsiDB.scalar(QStringLiteral("SELECT %1 FROM CorsiSediInteressate WHERE NumDoma = 777 "
                                                         "AND SedeInteressata = 1001").arg(QLatin1String(colonna)));
        QVERIFY2(v.isValid() && !v.isNull(), colonna);
        QCOMPARE(v.toString(), QString(""));
    }

    // Current at once, written to the settings, shown in the grid.
    QCOMPARE(gNumDoma, 777);
    // gWhereDomanda quotes the group and leaves the operator and number unquoted; refusal tests
    // compare the same form for application 100.
    QCOMPARE(gWhereDomanda, QStringLiteral("GrupOpe='A' AND Operatore=12 AND NumDoma=777"));
    // The new number is also written to the BaseDati section of the settings, so it stays current
    // after a restart.
    gFileIni().setSezione(QStringLiteral("BaseDati"));
    QCOMPARE(gFileIni().Leggi(QStringLiteral("NumDoma"), QString()), QStringLiteral("777"));
    // Three rows, against the two left when the insertion fails, so the new application adds
    // exactly one row and becomes the current row.
    QCOMPARE(finestra.grdDomande->rowCount(), 3);
    QCOMPARE(finestra.grdDomande->item(finestra.grdDomande->currentRow(), 0)->text(), QStringLiteral("777"));
    QVERIFY(finestra.panel_Attesa->isHidden());
}

// Every row must store nothing. The last two show that an HTTP error status refuses the reply even
// when its body would parse as a valid number.
void TestInsertion::refusedAnswersStoreNothing_data()
{
    QTest::addColumn<QString>("risposta");
    QTest::addColumn<int>("status");
    QTest::newRow("ERRORE") << "ERRORE: operatore non abilitato" << 200;
    QTest::newRow("decimal") << "12,5" << 200;
    QTest::newRow("negative") << "-3" << 200;
    QTest::newRow("exponent") << "1e3" << 200;
    QTest::newRow("html page") << "<html><body><h1>Errore interno del server</h1></body></html>" << 200;
    // An error status is the server's failure, whatever number its body holds.
    QTest::newRow("HTTP 500 with a number") << "4242" << 500;
    QTest::newRow("HTTP 404 with a number") << "4242" << 404;
}

void TestInsertion::refusedAnswersStoreNothing()
{
    QFETCH(QString, risposta);
    QFETCH(int, status);
    Ambiente a;
    QVERIFY2(a.avvia(), qPrintable(a.server.errorString()));
    // Makes 100 current and saves it, so the test can show that a refusal restores this context
    // rather than clearing it.
    gNumDoma = 100;
    SalvaVarIni();
    a.server.answerNext(nreg, risposta, status);

    Seldoma finestra;
    finestra.show();
    confermaRichiesta();
    finestra.cmdInserisci->click();

    const QStringList testi = testiBox();
    // Two boxes: the server error titled ERRORE, then the notice that the number could not be
    // retrieved.
    QCOMPARE(testi.size(), 2);
    QVERIFY2(testi.at(0).startsWith(QStringLiteral("Si è verificato un errore sul server ") + gServer), qPrintable(testi.at(0)));
    QCOMPARE(UiScript::boxes().at(0).title, QStringLiteral("ERRORE"));
    QCOMPARE(testi.at(1), QStringLiteral("Ritiro del numero di registrazione nuova domanda dal server ") + gServer
                              + QStringLiteral(" non riuscito.\r\nE' pertanto impossibile inserire la domanda."));
    // The raw reply is saved to ErrServer.html in the program folder with a CRLF appended,
    // whatever the status.
    QCOMPARE(a.cartella.read(QStringLiteral("ErrServer.html")), risposta + QStringLiteral("\r\n"));
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande"), 3);
    // The context is back as it was.
    QCOMPARE(gNumDoma, 100);
    QCOMPARE(gWhereDomanda, QStringLiteral("GrupOpe='A' AND Operatore=12 AND NumDoma=100"));
}

// The server hands out 101, which already exists. It must be rejected without touching application
// 101 or adding sites to it.
void TestInsertion::existingNumberStoresNothing()
{
    Ambiente a;
    QVERIFY2(a.avvia(), qPrintable(a.server.errorString()));
    a.server.answerNext(nreg, QStringLiteral("101"));

    Seldoma finestra;
    finestra.show();
    confermaRichiesta();
    finestra.cmdInserisci->click();

    QCOMPARE(UiScript::boxes().size(), 2);
    QVERIFY(UiScript::boxes().at(0).text.startsWith(
        QStringLiteral("Numero registrazione Nuova Domanda non valido, o impossibile da recuperare.")));
    QCOMPARE(UiScript::boxes().at(0).title, QStringLiteral("KARVELOS"));
    QVERIFY(UiScript::boxes().at(1).text.startsWith(QStringLiteral("Ritiro del numero di registrazione")));
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande"), 3);
    // Existing row 101 keeps its progressive 2, so it was not overwritten.
    QCOMPARE(conta("SELECT Domanda FROM Domande WHERE NumDoma = 101"), 2);
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma = 101"), 0);
    // Ambiente::avvia cleared the context and the rejected number never became current, so both
    // the number and the obtained flag stay unset.
    QCOMPARE(gNumDoma, 0);
    QVERIFY(!gNumeroOttenuto);
}

// A trigger aborts every UPDATE on Domande, so the step that saves the copied operator data fails
// after the row and its sites were inserted. The checks require that both are gone, so the whole
// insertion is undone together.
void TestInsertion::failedCompletionLeavesNoHalfApplication()
{
    Ambiente a;
    QVERIFY2(a.avvia(), qPrintable(a.server.errorString()));
    // The save of the copied operator data fails after the row and the sites were written.
    CorsiDB.executeScript(QStringLiteral(
        "CREATE TRIGGER blocca BEFORE UPDATE ON Domande BEGIN SELECT RAISE(ABORT, 'bloccato'); END;"));
    a.server.answerNext(nreg, QStringLiteral("778"));

    Seldoma finestra;
    finestra.show();
    confermaRichiesta();
    finestra.cmdInserisci->click();

    QVERIFY(!testiBox().contains(QStringLiteral("Domanda inserita correttamente e selezionata.")));
    QVERIFY(testiBox().last().startsWith(QStringLiteral("Ritiro del numero di registrazione")));
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande WHERE NumDoma = 778"), 0);
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma = 778"), 0);
    QCOMPARE(gNumDoma, 0);
    // The grid still shows only the two rows it had before.
    QCOMPARE(finestra.grdDomande->rowCount(), 2);
}

// The e-mail prompt is cancelled and the offer to enter an address is answered No. The program
// must stop before any request reaches the server.
void TestInsertion::declinedEmailStoresNothing()
{
    Ambiente a;
    QVERIFY2(a.avvia(), qPrintable(a.server.errorString()));
    allApertura<FrmnReg>([](FrmnReg *richiesta) {
        allApertura<frmMailAggInst>([](frmMailAggInst *prompt) { prompt->imgAnnulla->click(); });
        richiesta->CmdnReg->click();
    });
    // Queued for the yes/no question that follows the cancelled prompt.
    UiScript::answerNext(MsgResult::No);

    Seldoma finestra;
    finestra.show();
    finestra.cmdInserisci->click();

    const QStringList testi = testiBox();
    QCOMPARE(testi.size(), 3);
    QCOMPARE(testi.at(0), QStringLiteral("E' necessario specificare un indirizzo e-mail per procedere.\r\nSpecificarlo ora?"));
    QCOMPARE(testi.at(1), QStringLiteral("E' impossibile continuare.\r\nTrasmissione interrotta."));
    QVERIFY(testi.at(2).startsWith(QStringLiteral("Ritiro del numero di registrazione")));
    QCOMPARE(a.server.received().size(), 0);
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande"), 3);
}

// Annulla in the number window must abort before any request. The context, the settings file, the
// wait panel and the busy cursor must all be exactly as before.
void TestInsertion::annullaStoresNothing()
{
    Ambiente a;
    QVERIFY2(a.avvia(), qPrintable(a.server.errorString()));
    gNumDoma = 100;
    SalvaVarIni();
    // Read after SalvaVarIni, so any later write to the file, even of the same values, shows up as
    // a difference.
    const QString iniPrima = a.cartella.read(QStringLiteral("KARVELOS.INI"));

    Seldoma finestra;
    finestra.show();
    allApertura<FrmnReg>([](FrmnReg *richiesta) { richiesta->Command2->click(); });
    finestra.cmdInserisci->click();

    QCOMPARE(testiBox(), QStringList({QStringLiteral("Ritiro del numero di registrazione nuova domanda dal server ")
                                      + gServer
                                      + QStringLiteral(" non riuscito.\r\nE' pertanto impossibile inserire la domanda.")}));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QCOMPARE(a.server.received().size(), 0);
    QVERIFY(!gNumeroOttenuto);
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande"), 3);
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiSediInteressate"), 1);
    QCOMPARE(gNumDoma, 100);
    QCOMPARE(gGrupOpe, QStringLiteral("A"));
    QCOMPARE(gWhereDomanda, QStringLiteral("GrupOpe='A' AND Operatore=12 AND NumDoma=100"));
    QCOMPARE(a.cartella.read(QStringLiteral("KARVELOS.INI")), iniPrima);
    QVERIFY(finestra.panel_Attesa->isHidden());
    QVERIFY(!Hourglass::isBusy());
}

// Return on the notice presses OK (the e-mail prompt comes), or the button the user moved to with Tab.
void TestInsertion::returnAnswersTheNotice_data()
{
    QTest::addColumn<bool>("annulla");
    QTest::newRow("Return") << false;
    QTest::newRow("Tab to Annulla, Return") << true;
}

// A 10 ms timer polls for the e-mail prompt as the active modal widget, because whether it appears
// depends on which button Return triggers. When it is found, a No is queued for the follow-up
// question before Annulla is pressed.
void TestInsertion::returnAnswersTheNotice()
{
    QFETCH(bool, annulla);
    Ambiente a;
    QVERIFY2(a.avvia(), qPrintable(a.server.errorString()));
    // The e-mail prompt, whenever it comes, is declined, and so is the offer to fill it in.
    bool promptAperto = false;
    QTimer guardia;
    connect(&guardia, &QTimer::timeout, this, [&] {
        if (auto *prompt = qobject_cast<frmMailAggInst *>(QApplication::activeModalWidget())) {
            promptAperto = true;
            UiScript::answerNext(MsgResult::No);
            prompt->imgAnnulla->click();
        }
    });
    guardia.start(10);
    bool sorda = false;
    allApertura<FrmnReg>([&](FrmnReg *richiesta) {
        // Waits until the window is active so that the key events reach its focus widget.
        QVERIFY(QTest::qWaitForWindowActive(richiesta));
        // At most three Tabs to bring focus to Command2; the loop stops as soon as it gets there.
        if (annulla)
            for (int i = 0; i < 3 && richiesta->focusWidget() != richiesta->Command2; ++i)
                QTest::keyClick(richiesta->focusWidget(), Qt::Key_Tab);
        // Return goes to the focused widget, or to the window itself if nothing has focus.
        QTest::keyClick(richiesta->focusWidget() ? richiesta->focusWidget() : richiesta, Qt::Key_Return);
        // A notice deaf to Return is left with Annulla, so the test ends.
        sorda = richiesta->isVisible();
        if (sorda)
            richiesta->Command2->click();
    });

    Seldoma finestra;
    finestra.show();
    finestra.cmdInserisci->click();

    // Return itself answered, whichever button it was: the test's own Annulla was not needed.
    QVERIFY(!sorda);
    // The prompt opens only when Return pressed OK.
    QCOMPARE(promptAperto, !annulla);
    const QStringList testi = testiBox();
    // OK leads to the same three boxes as declinedEmailStoresNothing; Annulla leads only to the
    // failure notice.
    QCOMPARE(testi.size(), annulla ? 1 : 3);
    QVERIFY(testi.last().startsWith(QStringLiteral("Ritiro del numero di registrazione")));
    QCOMPARE(a.server.received().size(), 0);
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande"), 3);
}

// CompilaU_SediInteressate is called directly, with no server. The trigger rejects every
// SedeInteressata below 1000, which here are seats 1 and 2. The failed statement is skipped
// without a box, and site 1001 is still inserted.
void TestInsertion::failedSitesStatementIsSkipped()
{
    TestProgramFolder cartella;
    AzzeraTerminazione();
    TestDatabase::createAndOpen(cartella, QString::fromUtf8(DatiProva));
    // The database refuses the operator's own seats: that statement is skipped, the next one runs.
    CorsiDB.executeScript(QStringLiteral(
        "CREATE TRIGGER rifiuta BEFORE INSERT ON CorsiSediInteressate WHEN NEW.SedeInteressata < 1000 "
        "BEGIN SELECT RAISE(ABORT, 'rifiutata'); END;"));
    // Application 500 is inserted by hand with progressive 9; the globals below point the site
    // copy at it.
    CorsiDB.execute(QStringLiteral("INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) "
                                   "VALUES (500, 'A', 12, '888', 9)"));
    gNumDoma = 500;
    gGrupOpe = QStringLiteral("A");
    gOperatore = QStringLiteral("12");
    CompilaU_SediInteressate();
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma = 500"), 1);
    QCOMPARE(conta("SELECT SedeInteressata FROM CorsiSediInteressate WHERE NumDoma = 500"), 1001);
    CorsiDB.close();
    // Clears the globals set by hand, so later tests do not find application 500 current.
    azzeraContesto();
}

void TestInsertion::sitesOfAGroupInAnotherLetterCase()
{
    TestProgramFolder cartella;
    AzzeraTerminazione();
    TestDatabase::createAndOpen(cartella, QString::fromUtf8(DatiProva));
    // The registry's files may write the group in another letter case than the operator's file does.
    CorsiDB.executeScript(QStringLiteral("UPDATE CorsiCompo SET GrupOpe = 'a' WHERE Operatore = 12;"
                                         "UPDATE CorsiSediOccUtil SET GrupOpe = 'a';"
                                         "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) "
                                         "VALUES (500, 'A', 12, '888', 9);"));
    gNumDoma = 500;
    gGrupOpe = QStringLiteral("A");
    gOperatore = QStringLiteral("12");
    // "a" is the same group: both components and the occasional site are copied.
    CompilaU_SediInteressate();
    QVERIFY(UiScript::boxes().isEmpty());
    // Seats 1 and 2 and site 1001 are all found although their group is stored as "a", so the
    // group is compared without regard to case.
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma = 500 AND SedeInteressata IN (1, 2, 1001)"), 3);
    CorsiDB.close();
    azzeraContesto();
}

// The first request is cut, which gives a transport error, and the retry gets 779. Each attempt
// asks for the e-mail again, so two prompts are confirmed.
void TestInsertion::retryAfterFailedConnectionStoresOneRow()
{
    Ambiente a;
    QVERIFY2(a.avvia(), qPrintable(a.server.errorString()));
    a.server.cutNext(nreg, QStringLiteral("7"));
    a.server.answerNext(nreg, QStringLiteral("779"));

    Seldoma finestra;
    finestra.show();
    confermaRichiesta(2);
    // Answers the transport error box, then OK to the retry question.
    UiScript::answerNext({MsgResult::Ok, MsgResult::Ok}); // the transport message, then Riprovare? OK
    finestra.cmdInserisci->click();

    const QStringList testi = testiBox();
    QCOMPARE(testi.size(), 3);
    QVERIFY2(testi.at(0).startsWith(QStringLiteral("Si è verificato un errore: ")), qPrintable(testi.at(0)));
    QCOMPARE(UiScript::boxes().at(0).title, QStringLiteral("Errore"));
    QCOMPARE(testi.at(1), QStringLiteral("Si è verificato un errore in fase di connessione con il server ") + gServer
                              + QStringLiteral(" (servizio: karvelos/nuovonumero.asp), è probabile che si tratti di un "
                                               "errore temporaneo, Riprovare?"));
    QCOMPARE(testi.at(2), QStringLiteral("Domanda inserita correttamente e selezionata."));
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande WHERE NumDoma = 779"), 1);
    // Three seeded rows plus one: the failed attempt stored nothing, so there is no duplicate.
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande"), 4);
    QCOMPARE(gNumDoma, 779);
}

// Answering Cancel to the retry question ends the program, either by throwing FineProgramma or by
// setting the flag TerminazioneRichiesta reports, and both are accepted.
void TestInsertion::refusedRetryEndsTheProgram()
{
    Ambiente a;
    QVERIFY2(a.avvia(), qPrintable(a.server.errorString()));
    a.server.cutNext(nreg, QStringLiteral("7"));

    Seldoma finestra;
    finestra.show();
    confermaRichiesta();
    // OK to the transport error, Cancel to the retry question, OK to the final box.
    UiScript::answerNext({MsgResult::Ok, MsgResult::Cancel, MsgResult::Ok});
    bool terminato = false;
    try {
        finestra.cmdInserisci->click();
    } catch (const FineProgramma &) {
        terminato = true;
    }
    QVERIFY(terminato || TerminazioneRichiesta());
    QVERIFY(UiScript::lastBox().text.endsWith(
        QStringLiteral("Per ulteriori chiarimenti, contattare il servizio di assistenza V.U.Q.Impossibile continuare "
                       "con l'esecuzione dell'applicativo, il programma verrà terminato.")));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("ERRORE"));
    // Termination may have closed the database, so it is reopened before counting.
    if (!CorsiDB.isOpen())
        CorsiDB.reopen();
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande"), 3);
    // Clears the termination state so that later slots do not start as terminated.
    AzzeraTerminazione();
}

void TestInsertion::sitesOfALoadedRegistry()
{
    // The registry read by the first-installation loader, then the insertion's copy of the sites: own
    // components keep their type, occasional sites come as "UO" with empty texts, never Null.
    AzzeraTerminazione();
    TestProgramFolder cartella;
    // The schema is built with the component types, the sample registry is loaded, and application
    // 500 for group A, operator 123, is inserted through the helper, which also copies the sites.
    TestDatabase::createAndOpen(cartella, TestDatabase::componentTypes());
    TestDatabase::loadSampleRegistry(cartella);
    TestDatabase::insertApplication(500, QStringLiteral("A"), 123);
    QStringList sedi;
    Recordset rs;
    rs.open(CorsiDB, QStringLiteral("SELECT SedeInteressata, TipoCompo, Email, Riferimento FROM CorsiSediInteressate "
                                    "WHERE NumDoma = 500 ORDER BY SedeInteressata"));
    for (; !rs.eof(); rs.MoveNext()) {
        sedi << rs.Field(QStringLiteral("SedeInteressata")).toString() + QLatin1Char(':')
                    + rs.Field(QStringLiteral("TipoCompo")).toString();
        // In this data, identifiers from 1000 up are occasional sites, whose own texts must be
        // empty strings.
        if (rs.Field(QStringLiteral("SedeInteressata")).toInt() >= 1000)
            for (const char *colonna : {"Email", "Riferimento"}) {
                const QVariant v = rs.Field(QLatin1String(colonna));
                QVERIFY2(v.isValid() && !v.isNull(), colonna);
                QCOMPARE(v.toString(), QString(""));
            }
    }
    // Ordered by SedeInteressata: own components 1 and 2 keep their types, and the registry's
    // occasional sites 1001 and 1003 come as UO.
    QCOMPARE(sedi, (QStringList{"1:SL", "2:SO", "1001:UO", "1003:UO"}));
    QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT DenominazioneOP FROM Domande WHERE NumDoma = 500")).toString(),
             QStringLiteral("Centro Formazione Alfa"));
    CorsiDB.close();
}

int main(int argc, char **argv)
{
    // The application object is built before qExec, so windows and dialogs can be created; qExec
    // then runs every slot of TestInsertion.
    ApplicazioneKarvelos app(argc, argv);
    TestInsertion test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_insertion.moc"
