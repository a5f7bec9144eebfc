// The approved-courses download against the stand-in server: the login at the authentication page
// (read with a GET, manual alternative when unreachable), the request to the bridge, the file it
// leaves, and the two lists of the imported courses.
#include "RegionServerFixture.h"
#include "TestDatabase.h"

#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/FileRoutines.h"
#include "ground/Terminazione.h"
#include "ground/clsFileINI.h"
#include "import/AutenticazioneTesma.h"
#include "import/FrmCorsiApprovatiScaricati.h"
#include "import/FrmScaricoDB.h"
#include "import/TabCorsiApprovati.h"
#include "import/mdAggiornaCorsiApprovati.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Path of the login page on the fixture; recorded requests are compared against "GET " + this
// path, so an unexpected or repeated login shows up as an extra entry.
const QString pagina = QStringLiteral("/karvelos/autenticazione.asp");
// Path of the bridge on the fixture; every download is expected to reach it as exactly one POST.
const QString ponte = QStringLiteral("/karvelos/ponte.asp");
// Identity the fixture's default login page must carry, since paginaOk expects it at the end of
// the bridge request body; the manual-login tests paste the same value.
const QString identitaServer = QStringLiteral("2018031512000000042");

// Two operators: A/123 with a name and B/12345 with a NULL name. scarica picks combo index 0, and
// paginaOk expects group A and code 123, so A/123 must come first in the combo.
const char *Operatori = R"SQL(
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('A', 123, 'ENTE - FORMAZIONE');
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('B', 12345, NULL);
)SQL";

// Turns the fixture's log into "METHOD path" strings in arrival order, so a whole request sequence
// is checked with one QCOMPARE. A missing key gives an empty string, so a malformed entry still
// yields one element.
QStringList percorsi(const QJsonArray &ricevute)
{
    QStringList out;
    for (const QJsonValue &r : ricevute)
        out << r.toObject().value("method").toString() + ' ' + r.toObject().value("path").toString();
    return out;
}

// Reads column c of every row of the grid; an empty cell gives an empty string, so the result
// always has one entry per row and its position matches the row.
QStringList colonna(const QTableWidget *g, int c)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
}

}

// Each slot starts from a new program folder and cleared download globals (init). The fixture
// exists only after avvia, so pure-function tests run with no server at all.
class TestScaricoCorsi : public QObject
{
    Q_OBJECT

private:
    // Recreated by init for every test; the database, the ini and the downloaded file all live
    // here.
    std::unique_ptr<TestProgramFolder> m_cartella;
    // Null until avvia; cleanup resets it either way.
    std::unique_ptr<RegionServerFixture> m_server;

    // The fixture serves from the test folder, and its base address goes into gServer, which the
    // download code reads. It must run after init has made the folder.
    void avvia()
    {
        m_server = std::make_unique<RegionServerFixture>(m_cartella->path());
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        gServer = m_server->baseUrl();
    }
    // Writes the login-page address into the CONNESSIONE section of the ini. The tests point it at
    // port 1 on the loopback so the page cannot be reached and the manual path is taken.
    void impostaTesma(const QString &indirizzo)
    {
        gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
        gFileIni().Scrivi(QStringLiteral("TESMA"), indirizzo);
    }
    // Confirms operator A/123 in a fresh window; returns whether the window closed with a download.
    bool scarica()
    {
        FrmScaricoDB f;
        // With the Operatori rows, index 0 is A/123, the operator paginaOk expects in the request.
        f.CmbOpe->setCurrentIndex(0);
        f.CmdConferma->click();
        // click returns only after the login, the request and the file write have finished, so the
        // dialog's result is already final here.
        return f.result() == QDialog::Accepted;
    }
    // Built from NomeFileCorsiApprovati, so the tests follow whatever name the download code
    // writes.
    QString fileCorsi() const { return m_cartella->file(NomeFileCorsiApprovati()); }

private slots:
    // Clears every global a download sets, including the manual identity that
    // paginaIrraggiungibile relies on being kept, so no test inherits a login or operator from an
    // earlier one.
    void init()
    {
        AzzeraTerminazione();
        m_cartella = std::make_unique<TestProgramFolder>();
        gTesmaId.clear();
        gGrupOpeScarico.clear();
        gOperatoreScarico = 0;
    }
    // The database is closed before the folder is released, so nothing still holds the database
    // file in it. The identity is cleared again so a kept manual login cannot outlive the test.
    void cleanup()
    {
        CorsiDB.close();
        m_server.reset();
        m_cartella.reset();
        gTesmaId.clear();
    }

    // Rules for reading the login answer. The prefix is matched without regard to case, and blanks
    // around the identity are trimmed. A blank is required after the colon. Refusals, a missing
    // second item, '&' or '=' in the identity, and a blank identity all give an empty string.
    void identita_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("attesa");
        QTest::newRow("service answer") << "Risposta: OK;" + identitaServer + ";4420180315001;A123" << identitaServer;
        QTest::newRow("lower case, blanks around") << "risposta: ok;  AbC-123  ;x" << "AbC-123";
        QTest::newRow("no blank after the colon") << "Risposta:OK;123;x" << "";
        QTest::newRow("refusal") << "Risposta: KO;utente non riconosciuto" << "";
        QTest::newRow("OK without a second item") << "Risposta: OK" << "";
        QTest::newRow("identity with query characters") << "Risposta: OK;12&gruppo=B;x" << "";
        QTest::newRow("empty identity") << "Risposta: OK; ;x" << "";
    }
    void identita()
    {
        QFETCH(QString, testo);
        QFETCH(QString, attesa);
        // An empty expected value means "no identity", which callers treat as a failed login.
        QCOMPARE(IdentitaDaRisposta(testo), attesa);
    }

    void pezziDellaRichiesta()
    {
        QString g;
        qint32 c = 0;
        // The combo text built from group, code and name must parse back into the same group and
        // code, even when the name itself contains " - ".
        QVERIFY(OperatoreDaVoce(VoceOperatoreScarico("A", "123", "ENTE - FORMAZIONE - SUD"), g, c));
        QCOMPARE(g, QString("A"));
        QCOMPARE(c, 123);
        // Parsing is refused for a non-numeric code, for query characters in the group, and for
        // text with only one piece. The out-parameters are not checked after a refusal.
        QVERIFY(!OperatoreDaVoce("A - 12x - ENTE", g, c));
        QVERIFY(!OperatoreDaVoce("A&codice=1 - 12 - ENTE", g, c));
        QVERIFY(!OperatoreDaVoce("A", g, c));
        // The request body is the service address plus the query, with the identity
        // percent-encoded: "id 1" becomes "id%201".
        QCOMPARE(CorpoScaricoCorsi("https://h/c.asp", "A", 123, "id 1"), QString("https://h/c.asp?gruppo=A&codice=123&tesma_id=id%201"));
        // The file text gets a CRLF only when the answer does not already end with one; empty
        // input stays empty, so no blank line is invented.
        QCOMPARE(TestoFileCorsi("#1#"), QString("#1#\r\n"));
        QCOMPARE(TestoFileCorsi("#1#\r\n#2#\r\n"), QString("#1#\r\n#2#\r\n"));
        QCOMPARE(TestoFileCorsi(""), QString(""));
        // Only one closing Ctrl-Z is dropped. With "#1#\x1a\x1a" the last one goes and the first
        // stays as data, giving "#1#\x1a\r\n". A last line ended by CR alone is completed to CRLF.
        QCOMPARE(TestoFileCorsi("#1#\r\n\x1a"), QString("#1#\r\n"));
        QCOMPARE(TestoFileCorsi("#1#\r"), QString("#1#\r\n"));
        QCOMPARE(TestoFileCorsi("#1#\r\x1a"), QString("#1#\r\n"));
        QCOMPARE(TestoFileCorsi("#1#\x1a\x1a"), QString("#1#\x1a\r\n"));
    }

    // The page answers OK: the bridge gets exactly the service address with its query, and the answer
    // becomes the file, ended by one line end.
    void paginaOk()
    {
        // The default fixture answers are used for both the page and the bridge.
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        avvia();
        QVERIFY(scarica());
        QVERIFY(UiScript::boxes().isEmpty());
        const QJsonArray ricevute = m_server->received();
        // Exactly one login GET is followed by one bridge POST, in that order.
        QCOMPARE(percorsi(ricevute), (QStringList{"GET " + pagina, "POST " + ponte}));
        // The bridge is given the service address itself, with group, code and identity as its
        // query.
        QCOMPARE(ricevute.at(1).toObject().value("body").toString(),
                 m_server->url("/karvelos/corsiapprovati.asp") + "?gruppo=A&codice=123&tesma_id=" + identitaServer);
        QCOMPARE(gGrupOpeScarico, QString("A"));
        QCOMPARE(gOperatoreScarico, 123);
        // An identity from the page is not kept; only a pasted one survives for later downloads.
        QVERIFY(gTesmaId.isEmpty());
        const QString testo = m_cartella->read(NomeFileCorsiApprovati());
        // Three line ends in the default answer, with the file ending in exactly one CRLF.
        QCOMPARE(testo.count("\r\n"), 3);
        QVERIFY(testo.startsWith("#50101#"));
        QVERIFY(testo.endsWith("#022#\r\n"));
        // The temporary operator-name file must not be left in the folder after a successful
        // download.
        QVERIFY(!QFile::exists(m_cartella->file("$tmpDenOp.tx1")));
    }

    void paginaRifiutata()
    {
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        avvia();
        // answerNext overrides only the next page answer; a KO answer must stop the download
        // before the bridge.
        m_server->answerNext(pagina, "<html><body>Risposta: KO;utente non autenticato</body></html>", 200,
                             "text/html; charset=windows-1252");
        QVERIFY(!scarica());
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QString("Autenticazione non riuscita"));
        QCOMPARE(UiScript::lastBox().title, QString("Corsi Approvati e Finanziati - Scarico/Aggiornamento"));
        QCOMPARE(percorsi(m_server->received()), QStringList{"GET " + pagina});
        QVERIFY(!QFile::exists(fileCorsi()));

        // An error page that happens to hold the phrase is no answer either.
        UiScript::clear();
        // A status of 500 is refused even though its body would parse as a valid login.
        m_server->answerNext(pagina, "<html><body>Risposta: OK;123;x</body></html>", 500, "text/html");
        QVERIFY(!scarica());
        QCOMPARE(UiScript::lastBox().text, QString("Autenticazione non riuscita"));
    }

    // The page cannot be reached: the two boxes, the manual window, and the pasted identity is used,
    // then kept for the next download of the run.
    void paginaIrraggiungibile()
    {
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        avvia();
        impostaTesma(QStringLiteral("https://127.0.0.1:1/karvelos/autenticazione.asp"));
        bool aperta = false;
        // The handler runs when the manual login window opens. It checks the login address shown
        // there, pastes an answer, and confirms.
        allApertura<frmMailAggTesma2>([&](frmMailAggTesma2 *w) {
            aperta = true;
            QCOMPARE(w->txtEMail->text(), frmMailAggTesma2::IndirizzoLogin());
            QVERIFY(w->txtEMail->isReadOnly());
            // Blanks before the prefix and around the identity are expected to be trimmed, leaving
            // identitaServer.
            w->TxtRisposta->setText("  Risposta: OK; " + identitaServer + " ;4420180315001;A123");
            w->imgConferma->click();
        });
        QVERIFY(scarica());
        QVERIFY(aperta);
        const QList<ShownBox> b = UiScript::boxes();
        QCOMPARE(b.size(), 2);
        QCOMPARE(b.at(0).title, QString("DORVENTA"));
        QVERIFY(b.at(0).text.startsWith("Connessione non effettuata \r\nControllare"));
        QCOMPARE(b.at(1).title, QString("Modalità di autenticazione alternativa."));
        QCOMPARE(b.at(1).buttons, MsgButtons::CancelTryContinue);
        QCOMPARE(gTesmaId, identitaServer);
        // Only the POST appears, because the page address on port 1 never reaches the fixture.
        QCOMPARE(percorsi(m_server->received()), QStringList{"POST " + ponte});
        QVERIFY(m_server->lastReceived().value("body").toString().endsWith("&tesma_id=" + identitaServer));

        // The second download of the run opens no page.
        m_server->clear();
        UiScript::clear();
        QVERIFY(scarica());
        QCOMPARE(percorsi(m_server->received()), QStringList{"POST " + ponte});
        QVERIFY(UiScript::boxes().isEmpty());
    }

    void incollaturaNonValida()
    {
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        avvia();
        // With the page unreachable, the manual window receives an answer that has no identity.
        impostaTesma(QStringLiteral("https://127.0.0.1:1/x"));
        allApertura<frmMailAggTesma2>([](frmMailAggTesma2 *w) {
            w->TxtRisposta->setText("Risposta: OK");
            w->imgConferma->click();
        });
        QVERIFY(!scarica());
        QCOMPARE(UiScript::lastBox().text, QString("Autenticazione non riuscita"));
        QVERIFY(gTesmaId.isEmpty());
        // A failed manual login sends nothing, so not even the bridge is contacted.
        QVERIFY(m_server->received().isEmpty());
    }

    // How an answer is judged: a page only by how it starts, never by a "<h" inside a record.
    void giudizioDellaRisposta_data()
    {
        QTest::addColumn<QString>("risposta");
        QTest::addColumn<int>("statoHttp");
        QTest::addColumn<bool>("riuscita");
        QTest::addColumn<int>("esito");
        // Inside this function the local name pagina holds an outcome value and hides the
        // file-level page path.
        const int ok = int(EsitoScarico::Riuscito);
        const int pagina = int(EsitoScarico::PaginaServer);
        QTest::newRow("records") << "#1#,#CORSO BASE#\r\n#2#\r\n" << 200 << true << ok;
        QTest::newRow("course CORSO <HACCP> BASE") << "#50101#,#A#,#CORSO <HACCP> BASE#\r\n" << 200 << true << ok;
        // Tags after the start of a record do not make a page; only the leading text, after
        // blanks, counts.
        QTest::newRow("tags inside a record") << "#1#,#<html><head>#" << 200 << true << ok;
        QTest::newRow("<html>") << "<html><body>Manutenzione</body></html>" << 200 << true << pagina;
        QTest::newRow("<!DOCTYPE after blank lines") << " \r\n\t<!doctype html><html></html>" << 200 << true << pagina;
        QTest::newRow("<HEAD> in capitals") << "<HEAD><TITLE>x</TITLE></HEAD>" << 200 << true << pagina;
        QTest::newRow("<Html> in mixed case") << "\r\n<Html>" << 200 << true << pagina;
        // An error line after a valid record still makes the whole answer a server error.
        QTest::newRow("ERRORE") << "#1#\r\nErrore: servizio sospeso" << 200 << true << int(EsitoScarico::ErroreServer);
        // A failed request that still has a status is classed as a server page, not as a transport
        // failure.
        QTest::newRow("error status") << "#1#" << 500 << false << pagina;
        // No answer and status 0 is the only transport case here.
        QTest::newRow("no answer") << "" << 0 << false << int(EsitoScarico::Trasporto);
    }
    void giudizioDellaRisposta()
    {
        QFETCH(QString, risposta);
        QFETCH(int, statoHttp);
        QFETCH(bool, riuscita);
        QFETCH(int, esito);
        // The request state is filled by hand, so the judgment is tested without any network.
        StatoRichiesta stato;
        stato.risposta = risposta;
        stato.statoHttp = statoHttp;
        stato.successo = riuscita;
        QCOMPARE(int(GiudicaScarico(stato)), esito);
    }

    // What the bridge may answer instead of courses: nothing is written and the window stays open.
    void rispostaRifiutata_data()
    {
        QTest::addColumn<QString>("corpo");
        QTest::addColumn<int>("stato");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("testo");
        QTest::newRow("ERRORE") << "#1#\r\nerrore: servizio sospeso" << 200 << "" << "SCARICO DB" << "errore: servizio sospeso";
        // The word is found anywhere in the body, even inside a course name. The box shows the
        // text from that word to the end, here "errore#".
        QTest::newRow("word inside a course name") << "#1#,#Gestione errore#" << 200 << "" << "SCARICO DB" << "errore#";
        // With a multibyte character before the word, the box must still start exactly at the
        // word.
        QTest::newRow("word after a sharp s") << QString::fromUtf8("#1#,#Straße errore#") << 200 << "" << "SCARICO DB"
                                              << "errore#";
        QTest::newRow("HTML page") << "<html><body>Manutenzione</body></html>" << 200 << "text/html" << "ERRORE" << "";
        // A page is recognised by its content even when no content type says HTML.
        QTest::newRow("page sent as plain text") << "\r\n<!DOCTYPE html><html></html>" << 200 << "" << "ERRORE" << "";
        QTest::newRow("error status") << "#1#" << 500 << "" << "Errore restituito dal Server" << "";
    }
    void rispostaRifiutata()
    {
        QFETCH(QString, corpo);
        QFETCH(int, stato);
        QFETCH(QString, contentType);
        QFETCH(QString, titolo);
        QFETCH(QString, testo);
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        avvia();
        m_server->answerNext(ponte, corpo, stato, contentType);
        QVERIFY(!scarica());
        QCOMPARE(UiScript::boxes().first().title, titolo);
        // Pages and error statuses are checked only by title; their box text is left unchecked.
        if (!testo.isEmpty())
            QCOMPARE(UiScript::boxes().first().text, testo);
        QVERIFY(!QFile::exists(fileCorsi()));
    }

    void finaleDellaRisposta()
    {
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        avvia();
        // An answer that already ends in CRLF is written unchanged.
        m_server->answerNext(ponte, "#1#\r\n#2#\r\n");
        QVERIFY(scarica());
        QCOMPARE(m_cartella->read(NomeFileCorsiApprovati()), QString("#1#\r\n#2#\r\n"));

        // The answer is written down byte for byte: an undefined byte stays there for the import to refuse.
        m_server->answerNext(ponte, QString::fromLatin1("#1#,#AULA \x9d#\r\n"));
        QVERIFY(scarica());
        QFile scaricato(fileCorsi());
        QVERIFY(scaricato.open(QIODevice::ReadOnly));
        // The raw bytes are read with QFile rather than as text, so no decoding can hide a changed
        // byte.
        QCOMPARE(scaricato.readAll(), QByteArray("#1#,#AULA \x9d#\r\n"));
        scaricato.close();

        // A bundle with its own section rewrites the file; one that names another file is refused.
        m_server->answerNext(ponte, "CorsiApprovati.tx1\r\n#3#\r\nEOF\r\n");
        QVERIFY(scarica());
        QCOMPARE(m_cartella->read(NomeFileCorsiApprovati()), QString("#3#\r\n"));
        // The file and boxes are removed first, so the refused bundle cannot pass on what the
        // previous download left.
        QFile::remove(fileCorsi());
        UiScript::clear();
        m_server->answerNext(ponte, "oper.tx1\r\n#3#\r\n");
        QVERIFY(!scarica());
        QVERIFY(!QFile::exists(fileCorsi()));
        QVERIFY(!QFile::exists(m_cartella->file("oper.tx1")));
    }

    // An answer is read as the loader reads a file: a closing Ctrl-Z or a last line ended by CR alone is
    // no line, in the courses file and in a bundle's section alike.
    void fineDellaRispostaComeUnFile_data()
    {
        QTest::addColumn<QString>("risposta");
        QTest::addColumn<QStringList>("righe");
        // Every case must load as these two lines, whatever ending the answer had.
        const QStringList due{"#1#,#A#", "#2#,#B#"};
        QTest::newRow("closing Ctrl-Z") << "#1#,#A#\r\n#2#,#B#\r\n\x1a" << due;
        QTest::newRow("last line ended by CR alone") << "#1#,#A#\r\n#2#,#B#\r" << due;
        QTest::newRow("CR and Ctrl-Z") << "#1#,#A#\r\n#2#,#B#\r\x1a" << due;
        QTest::newRow("bundle closed by Ctrl-Z") << "CorsiApprovati.tx1\r\n#1#,#A#\r\n#2#,#B#\r\nEOF\r\n\x1a" << due;
        QTest::newRow("bundle with CR alone") << "CorsiApprovati.tx1\r\n#1#,#A#\r\n#2#,#B#\r" << due;
    }
    void fineDellaRispostaComeUnFile()
    {
        QFETCH(QString, risposta);
        QFETCH(QStringList, righe);
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        avvia();
        m_server->answerNext(ponte, risposta);
        // On failure, the message shows the last box text, which tells which refusal stopped the
        // download.
        QVERIFY2(scarica(), qPrintable(UiScript::boxes().isEmpty() ? QString() : UiScript::lastBox().text));
        QStringList lette;
        // RigheFileRegione reads the file the way the loader does; a throw here would mean the
        // written file is not loadable.
        QVERIFY_THROWS_NO_EXCEPTION(lette = RigheFileRegione(fileCorsi()));
        QCOMPARE(lette, righe);
        // On disk, each line ends in CRLF, with no Ctrl-Z and no lone CR.
        QCOMPARE(m_cartella->read(NomeFileCorsiApprovati()), righe.join("\r\n") + "\r\n");
    }

    void trasportoFallito()
    {
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        avvia();
        // A one-unit timeout plus a bridge that never answers forces the transport-failure path.
        m_server->setTimeout(1);
        m_server->hangNext(ponte);
        QVERIFY(!scarica());
        const QList<ShownBox> b = UiScript::boxes();
        QCOMPARE(b.size(), 2);
        QCOMPARE(b.at(0).title, QString("Errore di trasmissione"));
        // Only the start of the text is fixed, the part up to and including the error code.
        QVERIFY(b.at(0).text.startsWith("Si è verificato un errore in trasmissione, 12002 : "));
        QCOMPARE(b.at(1).text, QString("Errore di connessione al server. Si consiglia di riprovare in un secondo momento."));
        QVERIFY(!QFile::exists(fileCorsi()));
    }

    // While the login and the request run, no command of the window can start again or leave it.
    void comandiBloccatiDuranteLaRichiesta()
    {
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        avvia();
        // The bridge delays its answer by 600, so the 250 timer fires while the click is still
        // inside the request. The timer only runs because the event loop keeps turning during the
        // wait.
        m_server->slowNext(ponte, 600, "#1#");
        FrmScaricoDB f;
        bool controllato = false;
        QTimer::singleShot(250, [&] {
            controllato = true;
            QVERIFY(!f.CmdConferma->isEnabled());
            QVERIFY(!f.CmdEsci->isEnabled());
            QVERIFY(!f.CmbOpe->isEnabled());
            QVERIFY(f.PanAttesa->isVisibleTo(&f));
            // Clicking the disabled exit button must have no effect; the dialog still ends
            // Accepted.
            f.CmdEsci->click();
        });
        f.CmdConferma->click();
        QVERIFY(controllato);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // The controls are enabled again once the request is over.
        QVERIFY(f.CmdEsci->isEnabled());
    }

    void senzaOperatori()
    {
        // No operator rows, so the combo is empty and confirming must stop before any request.
        TestDatabase::createAndOpen(*m_cartella);
        avvia();
        FrmScaricoDB f;
        QCOMPARE(f.CmbOpe->count(), 0);
        f.CmdConferma->click();
        QCOMPARE(UiScript::lastBox().text, QString("Selezionare un Operatore dal menù a tendina"));
        QCOMPARE(UiScript::lastBox().title, QString("Scarico Dati"));
        QVERIFY(m_server->received().isEmpty());
    }

    // Download, import, list: the list shows only the downloaded operator's courses (never those of
    // province TO), the picker those of the current application's operator.
    void elenchiDopoLoScarico()
    {
        // The database path is kept in gPathDB, so the initialisation callback can reopen the same
        // file.
        gPathDB = TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Operatori));
        // The callback is installed only around the download and load, and cleared before the
        // lists are built.
        ImpostaInizializzazione([] { TestDatabase::open(gPathDB); });
        // This TO row of operator A/123 must not appear in the downloaded list.
        CorsiDB.execute("INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, Componente, DenCorso, PROV) "
                        "VALUES (9, 'A', 123, 1, 'A TORINO', 'TO')");
        // The operator B row is the only one the picker should show once B/12345 is current.
        CorsiDB.execute("INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, Componente, DenCorso, PROV) "
                        "VALUES (10, 'B', 12345, 1, 'ALTRO OPERATORE', '888')");
        avvia();
        QVERIFY(scarica());
        QCOMPARE(CaricaCorsiApprovati(), EsitoCorsiApprovati::Acquisiti);
        ImpostaInizializzazione(nullptr);
        {
            FrmCorsiApprovatiScaricati lista;
            QCOMPARE(lista.GrdCorsi->columnCount(), 57);
            QCOMPARE(lista.GrdCorsi->horizontalHeaderItem(46)->text(), QString("TipoConv"));
            // The list shows only the downloaded course ids, in order; the TO row 9 is left out.
            QCOMPARE(colonna(lista.GrdCorsi, 0), (QStringList{"50101", "50102", "50103"}));
            QVERIFY(UiScript::boxes().isEmpty());
            // Tab leaves the grid for the one button, either way.
            lista.show();
            // Tab and Shift-Tab, both listed, each leave the grid for cmdEsci2.
            QCOMPARE(UsciteDallaGriglia(&lista, "GrdCorsi"), QStringList({"cmdEsci2", "cmdEsci2"}));
        }
        // The picker filters by these globals, here operator B/12345.
        gGrupOpe = "B";
        gOperatore = "12345";
        TabCorsiApprovati picker;
        QCOMPARE(colonna(picker.GrdCorsi, 0), QStringList{"10"});
        QCOMPARE(picker.GrdCorsi->horizontalHeaderItem(56)->text(), QString("Tipo Rapporto"));
        // From the keyboard: Tab leaves the grid; Return on a row chooses nothing (Conferma alone chooses).
        picker.show();
        QCOMPARE(UsciteDallaGriglia(&picker, "GrdCorsi"), QStringList({"cmdSele2", "cmdCerca2"}));
        picker.GrdCorsi->setFocus();
        QTest::keyClick(picker.GrdCorsi, Qt::Key_Return);
        QVERIFY(picker.isVisible());
        // -1 in IdAttivita means nothing has been chosen.
        QCOMPARE(gCorsoApprovatoScelto.IdAttivita, -1);
    }

    void ricercaEConferma()
    {
        TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator());
        CorsiDB.executeScript(
            "INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, ProgrAttivita, ProgrAccorp, Componente, DenCorso, "
            "DurataAnnOre, TotIter, Durata, TipoConv, PROV) VALUES (1, 'A', 12, '101', 1, 2, 'SALDATURA 50% A*B', 600, 900, 2, 'CV', '888');\n"
            "INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, ProgrAttivita, Componente, DenCorso, PROV) "
            "VALUES (2, 'A', 12, '102', 1, 'CUCINA', '888');\n"
            "INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, ProgrAttivita, Componente, DenCorso, PROV) "
            "VALUES (3, 'A', 12, '103', 1, 'CUCINA AVANZATA', '888');\n");
        // The current application is set to 100, whose operator the picker uses to filter its
        // rows.
        TestDatabase::setApplication(100);
        gCorsoApprovatoScelto = CorsoApprovatoScelto();
        TabCorsiApprovati t;
        QCOMPARE(t.GrdCorsi->rowCount(), 3);
        // Typed text is shown upper-cased.
        QTest::keyClicks(t.txtRicDenom, "cucina");
        QCOMPARE(t.txtRicDenom->text(), QString("CUCINA"));
        t.txtRicDenom->setText("CUCINA");
        // The first match is id 2, "CUCINA". A second search stays on the same row instead of
        // moving on to "CUCINA AVANZATA".
        t.CercaCorso();
        const int prima = t.GrdCorsi->currentRow();
        QCOMPARE(t.GrdCorsi->item(prima, 0)->text(), QString("2"));
        t.CercaCorso();
        QCOMPARE(t.GrdCorsi->currentRow(), prima);
        // Wildcard and SQL characters are looked for as they stand.
        for (const QString &testo : {QStringLiteral("%"), QStringLiteral("A*B"), QStringLiteral("50%"), QStringLiteral("'")}) {
            UiScript::clear();
            t.txtRicDenom->setText(testo);
            t.CercaCorso();
            if (testo == QLatin1String("'")) {
                QCOMPARE(UiScript::lastBox().text, QString("Nessun corso trovato"));
                QCOMPARE(t.GrdCorsi->item(t.GrdCorsi->currentRow(), 0)->text(), QString("1"));
            } else {
                QVERIFY(UiScript::boxes().isEmpty());
                QCOMPARE(t.GrdCorsi->item(t.GrdCorsi->currentRow(), 0)->text(), QString("1"));
            }
        }
        // "?" is not a wildcard either, so it finds nothing.
        t.txtRicDenom->setText("?");
        t.CercaCorso();
        QCOMPARE(UiScript::lastBox().text, QString("Nessun corso trovato"));

        // A row with Null numbers is reported, the picker stays open.
        t.txtRicDenom->setText("AVANZATA");
        t.CercaCorso();
        UiScript::clear();
        t.cmdSele2->click();
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(t.result(), 0);
        QCOMPARE(gCorsoApprovatoScelto.IdAttivita, -1);

        t.txtRicDenom->setText("SALDATURA");
        t.CercaCorso();
        t.cmdSele2->click();
        // Choosing row 1 accepts the dialog and copies its fields into gCorsoApprovatoScelto.
        QCOMPARE(t.result(), int(QDialog::Accepted));
        QCOMPARE(gCorsoApprovatoScelto.IdAttivita, 1);
        QCOMPARE(gCorsoApprovatoScelto.ProgrAttivita, qint16(101));
        QCOMPARE(gCorsoApprovatoScelto.TotIter, 900);
        QCOMPARE(gCorsoApprovatoScelto.TipoConv, QString("CV"));
        // The picker's recordset is closed once a choice has been made.
        QVERIFY(!DE.rsQryCorsiApprovati.isOpen());
    }
};

QTEST_MAIN(TestScaricoCorsi)
#include "tst_scaricocorsi.moc"
