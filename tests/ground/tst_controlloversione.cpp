/*
 * Tests the check that decides whether this version may transmit. The server answers
 * "lowest#newest#status#message#". CampoRiga splits it into fields, ConfrontaVersioni orders
 * versions, and ValutaRispostaVersione turns an answer into a decision and a message box.
 * ControlloVersione runs the whole exchange against a local RegionServerFixture. Before each
 * decision the hourglass is set busy, so a refusal can be checked to clear it; UiScript records
 * the boxes shown.
 */
#include "RegionServerFixture.h"
#include "TestSupport.h"
#include "ground/ContestoServer.h"
#include "ground/ControlloVersione.h"
#include "ground/EseguiPost.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"
#include "shell/Avvio.h"

#include <QFile>
#include <QtTest>

// Lets MsgIcon be a column in the QTest data tables.
Q_DECLARE_METATYPE(MsgIcon)

class TestControlloVersione : public QObject
{
    Q_OBJECT

private slots:
    void campoRiga_data();
    void campoRiga();
    void confrontaVersioni_data();
    void confrontaVersioni();
    void decisione_data();
    void decisione();
    void scambio_data();
    void scambio();
};

void TestControlloVersione::campoRiga_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("campo");

    QTest::newRow("second of three") << "a#b#c#" << 2 << "b";
    // A field number beyond the last gives the last field. A final piece with no closing separator
    // loses its last character ("a#bc", field 2, gives "b").
    QTest::newRow("beyond the last gives the last") << "a#b#c#" << 5 << "c";
    QTest::newRow("last piece without separator loses a character") << "a#bc" << 2 << "b";
    QTest::newRow("empty text") << "" << 1 << "";
    QTest::newRow("empty field") << "a##c#" << 2 << "";
    QTest::newRow("first field") << "2.0.0#2.1.0#X#" << 1 << "2.0.0";
    QTest::newRow("message with blanks") << "2.0.0#2.0.3#M#Nuova versione disponibile#" << 4 << "Nuova versione disponibile";
}

void TestControlloVersione::campoRiga()
{
    QFETCH(QString, testo);
    QFETCH(int, n);
    QFETCH(QString, campo);
    QCOMPARE(CampoRiga(testo, QStringLiteral("#"), n), campo);
}

void TestControlloVersione::confrontaVersioni_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("segno");

    // Versions are compared number by number, not as text: 2.0.10 is newer than 2.0.3, and a
    // missing number counts as 0.
    QTest::newRow("equal") << "2.0.3" << "2.0.3" << 0;
    QTest::newRow("revision 10 is newer than 3") << "2.0.3" << "2.0.10" << -1;
    QTest::newRow("major 10 is newer than 2") << "2.0.3" << "10.0.0" << -1;
    QTest::newRow("older") << "2.0.5" << "2.0.3" << 1;
    QTest::newRow("missing numbers count as 0") << "2.0" << "2.0.0" << 0;
    QTest::newRow("a third number makes it newer") << "2.0.1" << "2.0" << 1;
    QTest::newRow("a missing third number makes it older") << "2.0" << "2.0.1" << -1;
    QTest::newRow("minor decides") << "2.1.0" << "2.0.99" << 1;
}

void TestControlloVersione::confrontaVersioni()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, segno);
    const int r = ConfrontaVersioni(a, b);
    // Only the sign of the result is compared, so any negative or positive value passes.
    QCOMPARE(r < 0 ? -1 : (r > 0 ? 1 : 0), segno);
    QCOMPARE(VersioneValida(a), true);
}

void TestControlloVersione::decisione_data()
{
    QTest::addColumn<QString>("risposta");
    QTest::addColumn<bool>("esito");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<MsgIcon>("icona");
    QTest::addColumn<QString>("testo");

    // The version under test is 2.0.3 in every row. A newer version only warns and lets
    // transmission go on. A lowest allowed version above 2.0.3 refuses transmission. Status S
    // refuses, A shows the server's message as critical and refuses, and M shows it as information
    // and goes on. Lowercase s and an up-to-date version show nothing.
    const QString own = QStringLiteral("La presente versione dell'applicativo ( 2.0.3 )");
    QTest::newRow("newer available: warning, goes on")
        << "2.0.0#2.1.0#X#" << true << "Controllo Versione" << MsgIcon::Exclamation
        << own + " non è la più recente.\r\nSi consiglia di scaricare da Internet la nuova versione: 2.1.0\r\n"
                 "La trasmissione avverrà comunque.";
    QTest::newRow("below the lowest allowed") << "2.0.5#2.0.5#X#" << false << "Controllo Versione" << MsgIcon::Critical
                                              << own + " non è autorizzata a trasmettere.\r\nScaricare da Internet la nuova "
                                                       "versione: 2.0.5";
    QTest::newRow("status S") << "2.0.0#2.0.3#S#testo#" << false << "Controllo Versione" << MsgIcon::Exclamation
                              << own + " non è più gestita dalla Provincia.\r\nImpossibile effettuare la trasmissione, per "
                                       "ulteriori informazioni contattare il servizio di assistenza VUQ.";
    QTest::newRow("status A") << "2.0.0#2.0.3#A#Trasmissioni sospese#" << false << "Trasmissione" << MsgIcon::Critical
                              << "Trasmissioni sospese";
    QTest::newRow("status M, then no V3") << "2.0.0#2.0.3#M#Avviso agli enti#" << true << "Trasmissione"
                                          << MsgIcon::Information << "Avviso agli enti";
    QTest::newRow("newest 2.0.10 makes 2.0.3 out of date")
        << "2.0.0#2.0.10#X#" << true << "Controllo Versione" << MsgIcon::Exclamation
        << own + " non è la più recente.\r\nSi consiglia di scaricare da Internet la nuova versione: 2.0.10\r\n"
                 "La trasmissione avverrà comunque.";
    QTest::newRow("lowest 10.0.0 refuses 2.0.3") << "10.0.0#10.0.0#X#" << false << "Controllo Versione" << MsgIcon::Critical
                                                 << own + " non è autorizzata a trasmettere.\r\nScaricare da Internet la "
                                                          "nuova versione: 10.0.0";
    QTest::newRow("small s counts as anything else") << "2.0.0#2.0.3#s#" << true << "" << MsgIcon::None << "";
    QTest::newRow("current version") << "2.0.3#2.0.3#N#" << true << "" << MsgIcon::None << "";
}

void TestControlloVersione::decisione()
{
    QFETCH(QString, risposta);
    QFETCH(bool, esito);
    QFETCH(QString, titolo);
    QFETCH(MsgIcon, icona);
    QFETCH(QString, testo);
    TestProgramFolder folder;
    // Set busy first, so the check below proves a refusal turns the hourglass off.
    Hourglass::set(true);
    QCOMPARE(ValutaRispostaVersione(risposta, QStringLiteral("2.0.3")), esito);
    if (titolo.isEmpty()) {
        QVERIFY(UiScript::boxes().isEmpty());
    } else {
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, titolo);
        QCOMPARE(UiScript::lastBox().icon, icona);
        QCOMPARE(UiScript::lastBox().text, testo);
    }
    if (!esito)
        QVERIFY(!Hourglass::isBusy());
}

void TestControlloVersione::scambio_data()
{
    QTest::addColumn<QString>("risposta");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("completa");
    QTest::addColumn<bool>("esito");
    QTest::addColumn<QStringList>("titoli");

    // With completa the long message and complete report forms are used. Text starting with
    // "ERRORE", in any case, is a server error. A full report titles it "Errore restituito dal
    // Server", and a short one shows "Errore di connessione". A full report of an HTML page shows
    // "ERRORE".
    QTest::newRow("newer version offered") << "0.0.1#99.0.0#X#" << 200 << true << true << QStringList{"Controllo Versione"};
    QTest::newRow("allowed and current") << "0.0.1#0.0.1#N#" << 200 << false << true << QStringList{};
    QTest::newRow("server error text, full") << "ERRORE: versione non registrata" << 200 << true << false
                                             << QStringList{"Errore restituito dal Server"};
    QTest::newRow("errore in small letters, short") << "errore interno" << 200 << false << false
                                                    << QStringList{"Errore di connessione"};
    QTest::newRow("html page, full") << "<html><h1>500</h1></html>" << 500 << true << false << QStringList{"ERRORE"};
    QTest::newRow("html page, short") << "<html><h1>500</h1></html>" << 500 << false << false
                                      << QStringList{"Errore di connessione"};
    // A plausible body does not make an error status a permission to transmit.
    QTest::newRow("HTTP 500 with a plausible body, full") << "0.0.1#0.0.1#N#" << 500 << true << false
                                                         << QStringList{"Errore restituito dal Server"};
    QTest::newRow("HTTP 503 with a plausible body, short") << "0.0.1#0.0.1#N#" << 503 << false << false
                                                          << QStringList{"Errore di connessione"};
    // An empty body, or one without the expected fields, is refused rather than read as
    // permission.
    QTest::newRow("empty answer is refused") << "" << 200 << true << false << QStringList{"Errore restituito dal Server"};
    QTest::newRow("answer without its fields") << "OK" << 200 << false << false << QStringList{"Errore di connessione"};
}

void TestControlloVersione::scambio()
{
    QFETCH(QString, risposta);
    QFETCH(int, status);
    QFETCH(bool, completa);
    QFETCH(bool, esito);
    QFETCH(QStringList, titoli);
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    // The globals point the request at the local server with test credentials and a starting
    // service path.
    gServer = server.baseUrl();
    gCredenziali = QStringLiteral("karvelos:Prova2018@");
    gServizio = QStringLiteral("prima");
    // Non-200 answers are sent as text/html, like an error page from a web server.
    server.answerNext("/karvelos/versione.asp", risposta, status, status == 200 ? QString() : QStringLiteral("text/html"));

    HttpTransfer inet;
    StatoRichiesta stato;
    CollegaGestioneStato(inet, stato, completa ? FormaMessaggio::Lunga : FormaMessaggio::Breve);
    Hourglass::set(true);
    QCOMPARE(ControlloVersione(inet, stato, completa ? FormaRapporto::Completa : FormaRapporto::Breve), esito);
    QStringList mostrati;
    for (const ShownBox &b : UiScript::boxes())
        mostrati.append(b.title);
    QCOMPARE(mostrati, titoli);
    if (!esito)
        QVERIFY(!Hourglass::isBusy());
    // Only the final-print window takes the service path.
    QCOMPARE(gServizio, completa ? QStringLiteral("karvelos/versione.asp") : QStringLiteral("prima"));
    // The request must post the application name and year and carry authorization.
    const QJsonObject r = server.lastReceived();
    QCOMPARE(r.value("body").toString(), QStringLiteral("applicativo=KARVELOS&anno=2018"));
    QVERIFY(r.value("authorized").toBool());
    if (titoli == QStringList{"Errore restituito dal Server"})
        QVERIFY(UiScript::lastBox().text.contains("\r\n\r\n" + risposta + "\r\n\r\n"));
    // The answer is saved to ErrServer.html only when the "ERRORE" box is shown.
    QCOMPARE(QFile::exists(folder.file("ErrServer.html")), titoli == QStringList{"ERRORE"});
}

QTEST_MAIN(TestControlloVersione)
#include "tst_controlloversione.moc"
