/*
 * Tests how an application is sent to the region and copied locally: frmInet uploading to a local
 * fixture server, the Trasmis window's print, copy, upload and debug commands, and the path that
 * starts at Invia. Each test gets a fresh program folder, a fixture server and a database seeded
 * with one printed application. init points the global server address and credentials at the
 * fixture and fixes the transmission clock; cleanup resets the hooks and destroys the server
 * before the folder. Outcomes are read back from the server's recorded requests, the Domande
 * flags, files in the folder and the message boxes UiScript captured. Answers and allApertura
 * handlers are queued before the click that opens a window, because the click returns only after
 * the flow has ended.
 */
#include "RegionServerFixture.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "ground/UserSettings.h"
#include "ground/frmMailAggInst.h"
#include "platform/MessageBox.h"
#include "transmission/Trasmis.h"
#include "transmission/frmInet.h"
#include "transmission/mdCreaFileTrasm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Application 1234 of operator A/12, printed in final form, with an accented course name.
const char *const domanda = R"SQL(
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP, Corrispondenza, AttEcono,
  DomandaStampata)
VALUES (1234, 'A', 12, '888', 1, 'FORMAZIONE ROSSI SRL', 1, 85321, 1);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione)
VALUES (1234, 1, 'A', 12, 'SL', 'Sede di Bologna');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, TipoFormazione,
  NumeroGiornate, NumeroOrePerGiorn, Parametro, TotaleSpesa)
VALUES (1234, 1, '0001', 'A', 12, 'Cuoco di città', 'FF', 3, 7.5, 12.5, 1234.5);
)SQL";

// Only requests to this path count as uploads; ricevuti filters by it, so version checks and other
// calls to the fixture are left out.
const QString percorsoInvio = QStringLiteral("/cgi-bin/fp/upload/allegati_fp_upload");
// Name of the transmission file CreaFile writes into the program folder for application 1234; it
// is also the first line of the uploaded body and the copy's name under Trasmissioni.
const QString nomeFile = QStringLiteral("KARVELOS_888_1234.A12");

// Returns, in recording order, each recorded request whose "path" matches exactly, or an empty
// list when none does; tests read body, bodyBase64, query and authorized from these objects.
QList<QJsonObject> ricevuti(RegionServerFixture &server, const QString &percorso)
{
    QList<QJsonObject> trovati;
    for (const QJsonValue &v : server.received())
        if (v.toObject().value(QStringLiteral("path")).toString() == percorso)
            trovati.append(v.toObject());
    return trovati;
}

// Reads one column of application 1234 as a bool; the column name is placed into the query text,
// so callers pass literal column names.
bool flag(const char *colonna)
{
    return CorsiDB.scalar(QStringLiteral("SELECT %1 FROM Domande WHERE NumDoma = 1234").arg(QLatin1String(colonna))).toBool();
}

// Returns the file's bytes, or an empty array when it cannot be opened, so a missing file never
// compares equal to non-empty content.
QByteArray leggi(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Titles of the boxes shown so far, in order, so a test can check the exact sequence of dialogs.
QStringList titoli()
{
    QStringList t;
    for (const ShownBox &b : UiScript::boxes())
        t.append(b.title);
    return t;
}

}

// Each slot runs between init and cleanup against fresh state; every _data slot supplies the rows
// for the test slot of the same name.
class TestInvio : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void invio_data();
    void invio();
    void indirizzoRifiutato();
    void mittenteFuoriCodicePagina_data();
    void mittenteFuoriCodicePagina();
    void versioneRifiutata();
    void certificatoNonAttendibile();
    void marcaNonRiuscita();
    void comandiBloccatiDuranteInvio();
    void trasmisStati();
    void stampaDefinitiva_data();
    void stampaDefinitiva();
    void copia_data();
    void copia();
    void copiaNonRiuscita_data();
    void copiaNonRiuscita();
    void stradaCompleta();
    void comandoDebug();

private:
    // Opens frmInet over the current application, types the sender and presses Invia.
    int inviaCon(const QString &mittente, frmInet **aperta = nullptr);

    // Holds the database, the ini settings and the transmission file; it is reset last because the
    // server was built on its path.
    std::unique_ptr<TestProgramFolder> m_cartella;
    std::unique_ptr<RegionServerFixture> m_server;
};

// The server must start before its base URL is copied into gServer; the database is created inside
// the new folder and application 1234 is made current.
void TestInvio::init()
{
    m_cartella = std::make_unique<TestProgramFolder>();
    m_server = std::make_unique<RegionServerFixture>(m_cartella->path());
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    gServer = m_server->baseUrl();
    gCredenziali = QStringLiteral("karvelos:Prova2018@");
    TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator() + QString::fromUtf8(domanda));
    TestDatabase::setApplication(1234, true);
    // A fixed date keeps what the transmission code reads from the clock the same on every run.
    ImpostaOrologioTrasmissione([] { return QDate(2026, 3, 15); });
    ImpostaRigaComando({});
    // An empty sender and a known stored address let tests tell whether a send stored the new
    // address.
    gEmailMittente.clear();
    ImpostaPerProva(QStringLiteral("E-Mail"), QStringLiteral("vecchio@rossi.it"));
}

// Hooks go back to empty so later tests see defaults; the database closes and the server stops
// before the folder they use is removed.
void TestInvio::cleanup()
{
    CorsiDB.close();
    ImpostaOrologioTrasmissione({});
    ImpostaStampaDefinitiva({});
    UiScript::setBoxObserver({});
    m_server.reset();
    m_cartella.reset();
}

// Returns -1 when the window is still visible after the click, meaning the send did not close it,
// otherwise the dialog result. Delete-on-close is turned off so the object survives closing; when
// aperta is given the caller owns the window.
int TestInvio::inviaCon(const QString &mittente, frmInet **aperta)
{
    auto *finestra = new frmInet;
    finestra->setAttribute(Qt::WA_DeleteOnClose, false);
    finestra->show();
    finestra->txFrom->setText(mittente);
    finestra->Cmd_Send->click();
    const int esito = finestra->isVisible() ? -1 : finestra->result();
    if (aperta)
        *aperta = finestra;
    else
        delete finestra;
    return esito;
}

// Columns: the body the server answers with, its HTTP status, how many times the body is repeated,
// and whether the program must accept the answer as a receipt. Only the exact confirmation text
// under status 200 is expected to count.
void TestInvio::invio_data()
{
    QTest::addColumn<QString>("risposta");
    QTest::addColumn<int>("statoHttp");
    QTest::addColumn<int>("ripetizioni");
    QTest::addColumn<bool>("ricevuta");

    // The accepted receipt names the file just sent.
    const QString ricevuta = QStringLiteral("Trasmissione completata con successo (file ") + nomeFile + QLatin1Char(')');
    QTest::newRow("receipt confirmed") << ricevuta << 200 << 1 << true;
    QTest::newRow("answer without the confirmation") << "ERRORE: archivio non disponibile" << 200 << 1 << false;
    QTest::newRow("confirmation in other letters") << "trasmissione completata con successo" << 200 << 1 << false;
    QTest::newRow("server error page") << "<html><body><h1>500 Internal Server Error</h1></body></html>" << 500 << 1
                                       << false;
    QTest::newRow("server error page holding the receipt text")
        << "<html><body><h1>Errore</h1><p>" + ricevuta + "</p></body></html>" << 500 << 1 << false;
    QTest::newRow("HTML page with status 200") << "<html><body><p>Servizio in manutenzione</p></body></html>" << 200
                                               << 1 << false;
    QTest::newRow("empty answer") << QString() << 200 << 1 << false;
    // The explicit length keeps the embedded NUL bytes in the string.
    QTest::newRow("garbage") << QString::fromLatin1("\x00\xFF\x01\x92\xC3(\x1B[2J\x00", 10) << 200 << 1
                             << false;
    // A 1024-character body repeated 30 * 1024 times makes an answer of 31,457,280 bytes.
    QTest::newRow("30 MB") << QString(1024, QLatin1Char('x')) << 200 << 30 * 1024 << false;
}

void TestInvio::invio()
{
    QFETCH(QString, risposta);
    QFETCH(int, statoHttp);
    QFETCH(int, ripetizioni);
    QFETCH(bool, ricevuta);
    // The bytes the upload must deliver: the file as written, its name first, LF line ends.
    gEmailMittente = QStringLiteral("mario@rossi.it");
    // The file is built once here only to learn the expected bytes, then removed, so the send must
    // create it again itself.
    QVERIFY(CreaFile(1234));
    QFile scritto(m_cartella->file(nomeFile));
    QVERIFY(scritto.open(QIODevice::ReadOnly));
    const QByteArray file = scritto.readAll();
    scritto.close();
    QByteArray attesi = file;
    // Example: a file starting "#Z#,#...\r\n" is expected on the wire as the file name, "\n", then
    // "#Z#,#...\n".
    attesi.replace("\r\n", "\n");
    attesi.prepend(nomeFile.toLatin1() + '\n');
    // The accented letter must be the single byte 0xE0, a Latin-1 style encoding, not the two-byte
    // UTF-8 form.
    QVERIFY(attesi.contains("Cuoco di citt\xE0"));
    QFile::remove(m_cartella->file(nomeFile));
    // Clearing the captured boxes leaves only those shown by the send itself.
    UiScript::clear();
    // Bodies starting with '<' are served as HTML, the rest as plain text, both declared
    // windows-1252.
    m_server->scriptNext({{QStringLiteral("path"), percorsoInvio},
                          {QStringLiteral("body"), risposta},
                          {QStringLiteral("status"), statoHttp},
                          {QStringLiteral("repeat"), ripetizioni},
                          {QStringLiteral("contentType"), risposta.startsWith(QLatin1Char('<'))
                                                              ? QStringLiteral("text/html; charset=windows-1252")
                                                              : QStringLiteral("text/plain; charset=windows-1252")}});

    frmInet *finestra = nullptr;
    const int esito = inviaCon(QStringLiteral("mario@rossi.it"), &finestra);
    // Owns the window so it is deleted even when a later check returns early.
    std::unique_ptr<frmInet> custode(finestra);

    const QList<QJsonObject> invii = ricevuti(*m_server, percorsoInvio);
    QCOMPARE(invii.size(), 1);
    // The fixture records the body as Base64, so it is decoded before the byte comparison.
    QCOMPARE(QByteArray::fromBase64(invii.at(0).value(QStringLiteral("bodyBase64")).toString().toLatin1()), attesi);
    QVERIFY(invii.at(0).value(QStringLiteral("authorized")).toBool());
    // The credentials never travel in the address.
    QVERIFY(!invii.at(0).value(QStringLiteral("query")).toString().contains(QStringLiteral("Prova")));
    // The typed address is stored whether or not the receipt is confirmed.
    QCOMPARE(LeggiImpostazione(QStringLiteral("E-Mail")), QStringLiteral("mario@rossi.it"));
    QCOMPARE(flag("DomandaTrasmessa"), ricevuta);
    // The window closes only when the receipt is confirmed.
    QCOMPARE(esito != -1, ricevuta);
    if (ricevuta) {
        QVERIFY(!QFile::exists(m_cartella->file(nomeFile)));
        QCOMPARE(titoli(), QStringList{QStringLiteral("TRASMISSIONE TERMINATA")});
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Trasmissione alla Regione completata con successo"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
    } else {
        // Not confirmed: the user is told so, and the file stays as it was written, ready for another try.
        QCOMPARE(leggi(m_cartella->file(nomeFile)), file);
        QCOMPARE(titoli(), QStringList{QStringLiteral("Trasmissione non confermata")});
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("La Regione non ha confermato la ricezione della domanda: la "
                                                          "domanda non è stata registrata come trasmessa.\r\nRiprovare "
                                                          "l'invio più tardi."));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QVERIFY(UiScript::htmlPagesShown().isEmpty());
        QVERIFY(finestra->isVisible());
    }
    // The busy cursor is released in every outcome.
    QVERIFY(!Hourglass::isBusy());
}

// An address containing a space is refused before any request is made, and the stored address is
// left as it was.
void TestInvio::indirizzoRifiutato()
{
    QCOMPARE(inviaCon(QStringLiteral("mario rossi@rossi.it")), -1);
    QCOMPARE(titoli(), QStringList{QStringLiteral("Indirizzo e-mail")});
    QVERIFY(m_server->received().isEmpty());
    QCOMPARE(LeggiImpostazione(QStringLiteral("E-Mail")), QStringLiteral("vecchio@rossi.it"));
}

// Record A carries the sender in the code page: an address it cannot hold is refused before anything is
// sent or stored, whether typed or shown from the store of an earlier version.
void TestInvio::mittenteFuoriCodicePagina_data()
{
    QTest::addColumn<bool>("digitato");
    QTest::newRow("typed") << true;
    QTest::newRow("stored by an earlier version") << false;
}

void TestInvio::mittenteFuoriCodicePagina()
{
    QFETCH(bool, digitato);
    // The first letter lies outside the code page; the rest of the address does not.
    const QString indirizzo = QStringLiteral("łukasz@rossi.it");
    QString nellaCasella;
    if (digitato) {
        frmInet finestra;
        finestra.show();
        // Waiting for exposure lets the key events reach the field.
        QVERIFY(QTest::qWaitForWindowExposed(&finestra));
        finestra.txFrom->setFocus();
        finestra.txFrom->clear();
        for (const QString &c : {QStringLiteral("ł"), QStringLiteral("u")})
            QTest::sendKeyEvent(QTest::Press, finestra.txFrom, Qt::Key_unknown, c, Qt::NoModifier);
        // Lets the refusal box and the edit settle before the field is read.
        QCoreApplication::processEvents();
        nellaCasella = finestra.txFrom->text();
    } else {
        ImpostaPerProva(QStringLiteral("E-Mail"), indirizzo);
        QCOMPARE(inviaCon(indirizzo), -1);
    }
    QCOMPARE(titoli(), QStringList{QStringLiteral("Carattere non ammesso")});
    QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("\"ł\"")));
    if (digitato)
        QCOMPARE(nellaCasella, QStringLiteral("u"));
    QVERIFY(m_server->received().isEmpty());
    QVERIFY(!QFile::exists(m_cartella->file(nomeFile)));
    QVERIFY(gEmailMittente.isEmpty());
    QCOMPARE(LeggiImpostazione(QStringLiteral("E-Mail")), digitato ? QStringLiteral("vecchio@rossi.it") : indirizzo);
    QVERIFY(!flag("DomandaTrasmessa"));
}

// The scripted answer to the version check makes the send stop before the file is created.
void TestInvio::versioneRifiutata()
{
    m_server->answerNext(QStringLiteral("/karvelos/versione.asp"), QStringLiteral("2.0.5#2.0.5#X#"));
    QCOMPARE(inviaCon(QStringLiteral("mario@rossi.it")), -1);
    QCOMPARE(titoli(), QStringList{QStringLiteral("Controllo Versione")});
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    // Nothing was written or sent; the address stays stored.
    QVERIFY(ricevuti(*m_server, percorsoInvio).isEmpty());
    QVERIFY(!QFile::exists(m_cartella->file(nomeFile)));
    // The address was stored before the version check ran.
    QCOMPARE(LeggiImpostazione(QStringLiteral("E-Mail")), QStringLiteral("mario@rossi.it"));
    QVERIFY(!flag("DomandaTrasmessa"));
}

// Only the upload address is moved to the untrusted server, through the INVIO key of the
// CONNESSIONE section; every other call still reaches the fixture.
void TestInvio::certificatoNonAttendibile()
{
    // The upload server shows a certificate of an authority the program does not know.
    RegionServerFixture estraneo(m_cartella->path());
    QVERIFY2(estraneo.start(RegionServerFixture::Trust::Untrusted), qPrintable(estraneo.errorString()));
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    gServer = m_server->baseUrl();
    gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
    gFileIni().Scrivi(QStringLiteral("INVIO"), estraneo.url(percorsoInvio));

    // The window closes, yet the error box is shown and the file is not left behind.
    QVERIFY(inviaCon(QStringLiteral("mario@rossi.it")) != -1);
    QCOMPARE(titoli(), QStringList{QStringLiteral("Errore di trasmissione")});
    QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Si è verificato un errore in trasmissione, 12045 : ")));
    QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("CA_ROOT.DER")));
    QVERIFY(!QFile::exists(m_cartella->file(nomeFile)));
    QVERIFY(!flag("DomandaTrasmessa"));
    // The untrusted server records nothing, since no request reaches it.
    QVERIFY(estraneo.received().isEmpty());
}

// The trigger aborts any update of DomandaTrasmessa, so the upload succeeds but marking it fails:
// the box is critical and names the file, the file is kept and the window stays open.
void TestInvio::marcaNonRiuscita()
{
    CorsiDB.execute(QStringLiteral("CREATE TRIGGER blocca BEFORE UPDATE OF DomandaTrasmessa ON Domande "
                                   "BEGIN SELECT RAISE(ABORT, 'base dati bloccata'); END"));
    QCOMPARE(inviaCon(QStringLiteral("mario@rossi.it")), -1);
    QCOMPARE(ricevuti(*m_server, percorsoInvio).size(), 1);
    QCOMPARE(titoli(), QStringList{QStringLiteral("TRASMISSIONE TERMINATA")});
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QVERIFY(UiScript::lastBox().text.contains(nomeFile));
    QVERIFY(QFile::exists(m_cartella->file(nomeFile)));
    QVERIFY(!flag("DomandaTrasmessa"));
}

// The server holds its answer for 1500 ms; the timer fires at 700 ms, inside the click, while the
// request is waiting.
void TestInvio::comandiBloccatiDuranteInvio()
{
    m_server->slowNext(percorsoInvio, 1500, QStringLiteral("Trasmissione completata con successo"));
    auto *finestra = new frmInet;
    std::unique_ptr<frmInet> custode(finestra);
    finestra->show();
    finestra->txFrom->setText(QStringLiteral("mario@rossi.it"));
    QList<bool> abilitati;
    bool chiusa = true;
    QTimer::singleShot(700, finestra, [&] {
        // Records whether both commands are enabled mid-send, then tries to close the window.
        abilitati = {finestra->Cmd_Send->isEnabled(), finestra->Cmd_Esci->isEnabled()};
        finestra->close();
        chiusa = !finestra->isVisible();
    });
    finestra->Cmd_Send->click();
    // The list is wrapped in parentheses because its comma would otherwise split the macro
    // arguments.
    QCOMPARE(abilitati, (QList<bool>{false, false}));
    QVERIFY(!chiusa);
    // The blocked close does not stop the upload from being marked as sent.
    QVERIFY(flag("DomandaTrasmessa"));
}

// An unprinted application leaves send and copy disabled, printing enabled, the exit label
// offering to cancel and the debug command hidden.
void TestInvio::trasmisStati()
{
    CorsiDB.execute(QStringLiteral("UPDATE Domande SET DomandaStampata = 0"));
    TestDatabase::setApplication(1234, false);
    Trasmis finestra;
    QVERIFY(!finestra.cmdSend->isEnabled());
    QVERIFY(!finestra.cmdSalva->isEnabled());
    QVERIFY(finestra.cmdStampa->isEnabled());
    QCOMPARE(finestra.lblEsci->text(), QStringLiteral("Annulla Invio Proposta"));
    QVERIFY(finestra.cmdDebug->isHidden());
    QCOMPARE(finestra.lblProposta->text(), QStringLiteral("1234"));

    // The upload asks first; Annulla opens nothing.
    CorsiDB.execute(QStringLiteral("UPDATE Domande SET DomandaStampata = 1"));
    // A second window is built after the update so it starts from the printed state.
    Trasmis stampata;
    QVERIFY(stampata.cmdSend->isEnabled());
    QCOMPARE(stampata.lblEsci->text(), QStringLiteral("Esci"));
    // Cancel at the confirmation box means frmInet never opens and no request is made.
    UiScript::answerNext(MsgResult::Cancel);
    stampata.cmdSend->click();
    QCOMPARE(titoli(), QStringList{QStringLiteral("Trasmissione dati")});
    QVERIFY(m_server->received().isEmpty());
}

void TestInvio::stampaDefinitiva_data()
{
    QTest::addColumn<bool>("originaleScritto");
    QTest::newRow("ORIGINALE written") << true;
    QTest::newRow("no ORIGINALE") << false;
}

// The print hook counts its calls and reports whether the ORIGINALE was written; the stored flag,
// the global, the buttons and the exit label all follow that result.
void TestInvio::stampaDefinitiva()
{
    QFETCH(bool, originaleScritto);
    CorsiDB.execute(QStringLiteral("UPDATE Domande SET DomandaStampata = 0"));
    TestDatabase::setApplication(1234, false);
    int stampe = 0;
    ImpostaStampaDefinitiva([&] {
        ++stampe;
        return originaleScritto;
    });
    Trasmis finestra;
    finestra.cmdStampa->click();
    QCOMPARE(stampe, 1);
    QCOMPARE(flag("DomandaStampata"), originaleScritto);
    QCOMPARE(gDomandaStampata, originaleScritto);
    QCOMPARE(finestra.cmdSend->isEnabled(), originaleScritto);
    QCOMPARE(finestra.cmdSalva->isEnabled(), originaleScritto);
    QCOMPARE(finestra.lblEsci->text(), originaleScritto ? QStringLiteral("Esci") : QStringLiteral("Annulla Invio Proposta"));

    // Printing again changes nothing more.
    CorsiDB.execute(QStringLiteral("UPDATE Domande SET DomandaStampata = 0"));
    // The second click leaves the reset flag at 0 in both rows.
    finestra.cmdStampa->click();
    QCOMPARE(flag("DomandaStampata"), false);
}

// Columns: queued answers in the order boxes appear, the scripted version answer (empty keeps the
// fixture's default), whether the e-mail prompt is confirmed, whether a copy is expected, and the
// expected box titles. Example: in "refused version, copy all the same", Yes asks for the check,
// Ok dismisses the refusal and Yes copies anyway, giving three version boxes then the copy box.
void TestInvio::copia_data()
{
    QTest::addColumn<QList<MsgResult>>("risposte");
    QTest::addColumn<QString>("versione");
    QTest::addColumn<bool>("confermaEmail");
    QTest::addColumn<bool>("copiato");
    QTest::addColumn<QStringList>("attesi");

    QTest::newRow("without the version check") << QList<MsgResult>{MsgResult::No} << QString() << true << true
                                               << QStringList{"Controllo Versione", "Copia su floppy disk"};
    QTest::newRow("version allowed") << QList<MsgResult>{MsgResult::Yes} << QString() << true << true
                                     << QStringList{"Controllo Versione", "Controllo Versione", "Copia su floppy disk"};
    QTest::newRow("refused version, copy all the same")
        << QList<MsgResult>{MsgResult::Yes, MsgResult::Ok, MsgResult::Yes} << "2.0.5#2.0.5#X#" << true << true
        << QStringList{"Controllo Versione", "Controllo Versione", "Controllo Versione", "Copia su floppy disk"};
    QTest::newRow("refused version, no copy") << QList<MsgResult>{MsgResult::Yes, MsgResult::Ok, MsgResult::No}
                                              << "2.0.5#2.0.5#X#" << true << false
                                              << QStringList{"Controllo Versione", "Controllo Versione", "Controllo Versione"};
    QTest::newRow("e-mail prompt cancelled") << QList<MsgResult>{MsgResult::No} << QString() << false << false
                                             << QStringList{"Controllo Versione", "Salvataggio dati"};
}

void TestInvio::copia()
{
    QFETCH(QList<MsgResult>, risposte);
    QFETCH(QString, versione);
    QFETCH(bool, confermaEmail);
    QFETCH(bool, copiato);
    QFETCH(QStringList, attesi);
    if (!versione.isEmpty())
        m_server->answerNext(QStringLiteral("/karvelos/versione.asp"), versione);
    // An older copy of the same application is replaced.
    QDir(m_cartella->path()).mkdir(QStringLiteral("Trasmissioni"));
    // A stale file under the copy's name shows whether the copy replaced it.
    m_cartella->write(QStringLiteral("Trasmissioni/") + nomeFile, QStringLiteral("vecchia copia"));
    for (MsgResult r : risposte)
        UiScript::answerNext(r);
    // The prompt opens unless the copy stopped before it.
    if (copiato || !confermaEmail)
        allApertura<frmMailAggInst>([confermaEmail](frmMailAggInst *prompt) {
        prompt->txtEMail->setText(QStringLiteral("copia@rossi.it"));
        (confermaEmail ? prompt->imgConferma : prompt->imgAnnulla)->click();
    });
    Trasmis finestra;
    finestra.cmdSalva->click();
    QCOMPARE(titoli(), attesi);
    const QString copia = m_cartella->read(QStringLiteral("Trasmissioni/") + nomeFile);
    if (copiato) {
        // The copy matches the file left in the program folder.
        QCOMPARE(copia, m_cartella->read(nomeFile));
        // Record A carries the address just confirmed.
        QVERIFY(copia.contains(QStringLiteral("#,#copia@rossi.it#,#")));
        QCOMPARE(UiScript::lastBox().text,
                 QStringLiteral("Copia dei dati effettuata.\r\nCopiato file \r\n") + nomeFile
                     + QStringLiteral("\r\nnella cartella \r\n") + m_cartella->path() + QStringLiteral("/Trasmissioni"));
    } else {
        // When no copy is made, the stale file is left untouched.
        QCOMPARE(copia, QStringLiteral("vecchia copia"));
    }
}

// A copy that fails leaves no older copy under the application's name, where it would pass for the file
// just created; what cannot be removed stops the copy and says why.
void TestInvio::copiaNonRiuscita_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("precedenteBloccata");
    QTest::addColumn<QString>("ultimo");

    QTest::newRow("refused value") << "UPDATE CorsiSediInteressate SET Indirizzo='Piazza' || char(13) || 'Matteotti'"
                                   << false << "Crea File di Trasmissione";
    QTest::newRow("older copy that cannot be removed") << QString() << true << "Crea File di Trasmissione";
}

// Two failures are tried: a carriage return stored in an address that file creation refuses, and a
// folder with contents sitting under the copy's name.
void TestInvio::copiaNonRiuscita()
{
    QFETCH(QString, sql);
    QFETCH(bool, precedenteBloccata);
    QFETCH(QString, ultimo);
    const QString copia = QStringLiteral("Trasmissioni/") + nomeFile;
    QDir(m_cartella->path()).mkdir(QStringLiteral("Trasmissioni"));
    if (precedenteBloccata)
        QVERIFY(QDir(m_cartella->path()).mkpath(copia + QStringLiteral("/dentro")));
    else
        m_cartella->write(copia, QStringLiteral("#Z#,#copia di una creazione precedente#\r\n"));
    if (!sql.isEmpty())
        CorsiDB.execute(sql);
    UiScript::answerNext(MsgResult::No);
    // The prompt is confirmed, so any failure comes from creating or placing the file.
    allApertura<frmMailAggInst>([](frmMailAggInst *prompt) {
        prompt->txtEMail->setText(QStringLiteral("copia@rossi.it"));
        prompt->imgConferma->click();
    });
    Trasmis finestra;
    finestra.cmdSalva->click();
    QCOMPARE(UiScript::lastBox().title, ultimo);
    // No row may reach the success box of the copy.
    QVERIFY(!titoli().contains(QStringLiteral("Copia su floppy disk")));
    if (precedenteBloccata) {
        QVERIFY(QFileInfo(m_cartella->file(copia)).isDir());
        // The box before the last must hold the checked text; its full text is printed if the
        // check fails.
        QVERIFY2(UiScript::boxes().at(UiScript::boxes().size() - 2).text.contains(QStringLiteral("70")),
                 qPrintable(UiScript::boxes().at(UiScript::boxes().size() - 2).text));
    } else {
        QVERIFY(!QFileInfo::exists(m_cartella->file(copia)));
    }
    // Neither failure leaves the transmission file in the program folder.
    QVERIFY(!QFileInfo::exists(m_cartella->file(nomeFile)));
}

void TestInvio::stradaCompleta()
{
    // Not yet printed: Invia, then Trasmis, the final print, the upload, back out.
    CorsiDB.execute(QStringLiteral("UPDATE Domande SET DomandaStampata = 0"));
    TestDatabase::setApplication(1234, false);
    ImpostaStampaDefinitiva([] { return true; });
    QStringList statiInvio;
    // The handler runs when Invia opens Trasmis; it registers the frmInet handler and queues Ok
    // for the confirmation before pressing send, then leaves.
    allApertura<Trasmis>([&](Trasmis *hub) {
        statiInvio.append(hub->cmdSend->isEnabled() ? "abilitato" : "disabilitato");
        hub->cmdStampa->click();
        statiInvio.append(hub->cmdSend->isEnabled() ? "abilitato" : "disabilitato");
        allApertura<frmInet>([](frmInet *invio) {
            invio->txFrom->setText(QStringLiteral("mario@rossi.it"));
            invio->Cmd_Send->click();
        });
        UiScript::answerNext(MsgResult::Ok);
        hub->cmdSend->click();
        hub->cmdEsci->click();
    });
    // Invia is built only after every handler is in place; its confirm command opens Trasmis.
    Invia passi;
    QCOMPARE(passi.lblDenOpePres->text(), QStringLiteral("FORMAZIONE ROSSI SRL"));
    passi.cmdConf->click();

    // Send is disabled before the final print and enabled after it.
    QCOMPARE(statiInvio, (QStringList{"disabilitato", "abilitato"}));
    QCOMPARE(titoli(), (QStringList{"Trasmissione dati", "TRASMISSIONE TERMINATA"}));
    QVERIFY(flag("DomandaStampata"));
    QVERIFY(flag("DomandaTrasmessa"));
    QVERIFY(gDomandaStampata);
    QVERIFY(!QFile::exists(m_cartella->file(nomeFile)));
    const QList<QJsonObject> invii = ricevuti(*m_server, percorsoInvio);
    QCOMPARE(invii.size(), 1);
    // The body starts with the file name line followed by the file's first record.
    QVERIFY(invii.at(0).value(QStringLiteral("body")).toString().startsWith(nomeFile + QStringLiteral("\n#Z#,#")));
    QVERIFY(!Hourglass::isBusy());
}

// The DEBUG argument shows the debug command; clicking it clears the stored printed flag, while
// the open window keeps send enabled.
void TestInvio::comandoDebug()
{
    ImpostaRigaComando({QStringLiteral("DEBUG")});
    Trasmis finestra;
    QVERIFY(!finestra.cmdDebug->isHidden());
    finestra.cmdDebug->click();
    // The stored flag switches; the window keeps offering copy and upload.
    QVERIFY(!flag("DomandaStampata"));
    QVERIFY(finestra.cmdSend->isEnabled());
    // A window built afterwards reads the cleared flag and disables send.
    QVERIFY(!Trasmis().cmdSend->isEnabled());
    // The empty command line is restored for the tests that follow.
    ImpostaRigaComando({});
}

int main(int argc, char **argv)
{
    // The application object is created before the test object, whose slots qExec then runs in
    // declaration order.
    ApplicazioneKarvelos app(argc, argv);
    TestInvio test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_invio.moc"
