#include "RegionServerFixture.h"
#include "TestSupport.h"
#include "ground/ContestoServer.h"
#include "ground/EseguiPost.h"
#include "ground/clsFileINI.h"
#include "import/AutenticazioneTesma.h"
#include "platform/Encoding.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"
#include "transmission/frmInet.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
const QString nreg = QStringLiteral("/karvelos/nuovonumero.asp");

// A window's transfer with its request state and the common handler.
struct Finestra {
    HttpTransfer inet;
    StatoRichiesta stato;
    explicit Finestra(FormaMessaggio forma) { CollegaGestioneStato(inet, stato, forma); }
};

void contesto(const RegionServerFixture &server)
{
    gServer = server.baseUrl();
    gCredenziali = QStringLiteral("karvelos:Prova2018@");
}

// For a request that must be refused before anything goes out: the server, which answers at once, and a
// listener where the refused address points, which must see no connection at all. The [CONNESSIONE]
// section is current for the addresses the case writes.
struct Rifiuto {
    TestProgramFolder folder;
    RegionServerFixture server{folder.path()};
    QTcpServer ascolto;

    // Starts both; false, with the reason, when one does not start.
    bool avvia(QString &errore)
    {
        if (!server.start()) {
            errore = server.errorString();
            return false;
        }
        contesto(server);
        server.setTimeout(1);
        if (!ascolto.listen(QHostAddress::LocalHost)) {
            errore = ascolto.errorString();
            return false;
        }
        gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
        return true;
    }
};
}

class TestEseguiPost : public QObject
{
    Q_OBJECT

private slots:
    void addressPieces_data();
    void addressPieces();
    void postCarriesBodyHeadersAndCredentials();
    void formValuesArriveIntact();
    void fullReport_data();
    void fullReport();
    void shortReport_data();
    void shortReport();
    void olderErrorPageIsReplaced();
    void requestWithoutOutcomeIsATransportError();
    void plainHttpAddressesAreRefused_data();
    void plainHttpAddressesAreRefused();
    void badCoursesServiceAddressIsRefused_data();
    void badCoursesServiceAddressIsRefused();
    void commandsAreBlockedWhileWaiting();
};

void TestEseguiPost::addressPieces_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("withCredentials");

    QTest::newRow("https, two-level path") << "https://127.0.0.1:8443/karvelos/versione.asp" << "karvelos/versione.asp"
                                           << "https://u:p@127.0.0.1:8443/karvelos/versione.asp";
    QTest::newRow("http") << "http://regione.example/a/b" << "a/b" << "http://u:p@regione.example/a/b";
    QTest::newRow("no path") << "https://host" << "https://host" << "https://u:p@host";
    QTest::newRow("empty") << "" << "" << "";
}

void TestEseguiPost::addressPieces()
{
    QFETCH(QString, address);
    QFETCH(QString, service);
    QFETCH(QString, withCredentials);
    QCOMPARE(ServizioDaIndirizzo(address), service);
    QCOMPARE(InserisciCredenziali(address, QStringLiteral("u:p@")), withCredentials);
}

void TestEseguiPost::postCarriesBodyHeadersAndCredentials()
{
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    contesto(server);
    Finestra w(FormaMessaggio::Lunga);
    EseguiPost(w.inet, w.stato, ImpostazioniPost::NumeroRegistrazione(),
               QStringLiteral("gruppo=A&codice=123&compo=&applicativo=KARVELOS&email=a@b.it"));
    QVERIFY(w.stato.riuscita());
    QCOMPARE(w.stato.codiceErrore, 0);
    QCOMPARE(w.stato.risposta, QStringLiteral("1001"));
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(gServizio, QStringLiteral("karvelos/nuovonumero.asp"));
    QCOMPARE(gUrlRichiesta, QStringLiteral("https://karvelos:Prova2018@127.0.0.1:%1%2").arg(server.port()).arg(nreg));

    const QJsonObject r = server.lastReceived();
    QCOMPARE(r.value("path").toString(), nreg);
    QCOMPARE(r.value("body").toString(), QStringLiteral("gruppo=A&codice=123&compo=&applicativo=KARVELOS&email=a@b.it"));
    QVERIFY(r.value("authorized").toBool());
    QCOMPARE(RegionServerFixture::header(r, "Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    QCOMPARE(RegionServerFixture::header(r, "Proxy-Connection"), QStringLiteral("Keep-Alive"));
    QCOMPARE(RegionServerFixture::header(r, "HTTP"), QStringLiteral("Protocol Version = HTTP/1.1"));

    // The bridge takes no credentials.
    EseguiPost(w.inet, w.stato, ImpostazioniPost::CorsiApprovati(), QStringLiteral("x"));
    QCOMPARE(gServizio, QStringLiteral("karvelos/ponte.asp"));
    QVERIFY(!gUrlRichiesta.contains(QLatin1Char('@')));
    QCOMPARE(server.lastReceived().value("user").toString(), QString());
}

void TestEseguiPost::formValuesArriveIntact()
{
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    contesto(server);
    const QString email = QStringLiteral("mario+corsi&co=1%@però.it");
    const QString corpo = CorpoForm({{"gruppo", "A"}, {"codice", "123"}, {"compo", ""}, {"applicativo", "KARVELOS"},
                                     {"email", email}});
    QCOMPARE(corpo.section(QStringLiteral("&email="), 0, 0), QStringLiteral("gruppo=A&codice=123&compo=&applicativo=KARVELOS"));
    QVERIFY(!corpo.contains(QLatin1Char('+')));
    Finestra w(FormaMessaggio::Lunga);
    // The server's own echo: the allocation accepts the request only when it decodes gruppo and email.
    EseguiPost(w.inet, w.stato, ImpostazioniPost::NumeroRegistrazione(), corpo);
    QCOMPARE(w.stato.risposta, QStringLiteral("1001"));
    const QString ricevuto = server.lastReceived().value("body").toString();
    const QString valore = ricevuto.section(QStringLiteral("email="), 1);
    QCOMPARE(QString::fromLatin1(QByteArray::fromPercentEncoding(valore.toLatin1())),
             QString::fromLatin1(Encoding::toWin1252(email)));
}

void TestEseguiPost::fullReport_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("page");

    QTest::newRow("untrusted certificate") << "cert" << QStringList{"Errore di trasmissione"} << false;
    QTest::newRow("host not found") << "host" << QStringList{"Errore di trasmissione", "Errore di connessione"} << false;
    QTest::newRow("no answer within the time-out")
        << "hang" << QStringList{"Errore di trasmissione", "Errore di connessione"} << false;
    QTest::newRow("html page with status 500") << "html" << QStringList{"ERRORE"} << true;
    QTest::newRow("html page holding ERRORE") << "htmlerrore" << QStringList{"ERRORE"} << true;
    QTest::newRow("server error text") << "errore" << QStringList{"Errore restituito dal Server"} << false;
    QTest::newRow("plain text with status 500") << "500" << QStringList{"Errore restituito dal Server"} << false;
    QTest::newRow("credentials to an http address")
        << "http" << QStringList{"Errore di trasmissione", "Errore di connessione"} << false;
}

void TestEseguiPost::fullReport()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, titles);
    QFETCH(bool, page);
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(scenario == "cert" ? RegionServerFixture::Trust::Untrusted : RegionServerFixture::Trust::Trusted),
             qPrintable(server.errorString()));
    contesto(server);
    server.setTimeout(1);
    const QString pagina = scenario == "htmlerrore"
                               ? QStringLiteral("<HTML><BODY>ERRORE: archivio non disponibile</BODY></HTML>")
                               : QStringLiteral("<html><body><h1>500 - Errore interno del server</h1></body></html>");
    if (scenario == "host") {
        clsFileINI ini;
        ini.setNomeFile(folder.file("KARVELOS.INI"));
        ini.setSezione("CONNESSIONE");
        ini.Scrivi("NREG", "https://regione.invalid/karvelos/nuovonumero.asp");
    } else if (scenario == "hang") {
        server.hangNext(nreg);
    } else if (scenario.startsWith("html")) {
        server.answerNext(nreg, pagina, 500, "text/html");
    } else if (scenario == "errore") {
        server.answerNext(nreg, "ERRORE: operatore sconosciuto");
    } else if (scenario == "500") {
        server.answerNext(nreg, "4242", 500);
    } else if (scenario == "http") {
        clsFileINI ini;
        ini.setNomeFile(folder.file("KARVELOS.INI"));
        ini.setSezione("CONNESSIONE");
        ini.Scrivi("NREG", QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(nreg));
    }

    Finestra w(FormaMessaggio::Lunga);
    EseguiPost(w.inet, w.stato, ImpostazioniPost::NumeroRegistrazione(), "gruppo=A&codice=1&compo=&applicativo=KARVELOS&email=a@b.it");
    const bool transport = scenario == "cert" || scenario == "host" || scenario == "hang" || scenario == "http";
    // Any status but 2xx is a failure of the server, with its page as the answer.
    const bool statoErrore = scenario.startsWith("html") || scenario == "500";
    QCOMPARE(w.stato.riuscita(), !transport && !statoErrore);
    QCOMPARE(w.stato.erroreServer(), statoErrore);
    QCOMPARE(w.stato.codiceErrore == 0, !transport);
    if (!transport)
        QVERIFY(!w.stato.risposta.isEmpty());
    GestioneErroreServer(w.stato, FormaRapporto::Completa);

    QStringList shown;
    for (const ShownBox &b : UiScript::boxes()) {
        shown.append(b.title);
        QCOMPARE(b.icon, MsgIcon::Critical);
        QVERIFY(!b.text.contains("Prova2018"));
    }
    QCOMPARE(shown, titles);
    const QString first = UiScript::boxes().first().text;
    if (scenario == "cert") {
        QCOMPARE(w.stato.codiceErrore, 12045);
        QVERIFY(first.startsWith("Si è verificato un errore in trasmissione, 12045 : "));
        QVERIFY(first.contains(" (servizio: karvelos/nuovonumero.asp)\r\n\r\nE' necessario installare il certificato di "
                               "autorizzazione per l'accesso al server " + gServer + ".\r\n"));
        QVERIFY(first.contains("/fpl/procedure-sw/certificato.html\r\n\r\n"));
    } else if (scenario == "host") {
        QVERIFY(first.startsWith("Si è verificato un errore in trasmissione, 12007 : "));
        QCOMPARE(UiScript::boxes().at(1).text,
                 "Errore di connessione al server (server: " + gServer
                     + ", servizio: karvelos/nuovonumero.asp). Riprovare in un secondo momento, oppure contattare il "
                       "servizio di assistenza VUQ riportando questo messaggio.");
    } else if (scenario == "hang") {
        QVERIFY(first.startsWith("Si è verificato un errore in trasmissione, 12002 : "));
    } else if (scenario == "http") {
        // Refused before anything left: the server saw no request.
        QVERIFY(first.startsWith("Si è verificato un errore in trasmissione, 12043 : "));
        QCOMPARE(server.received().size(), 0);
    } else if (scenario == "500") {
        QVERIFY(first.contains("\r\n\r\n4242\r\n\r\n"));
    } else if (scenario.startsWith("html")) {
        QCOMPARE(first, "Si è verificato un errore sul server " + gServer
                            + " (servizio: karvelos/nuovonumero.asp), cliccando su OK il sistema cercherà di visualizzare "
                              "ulteriori informazioni sull'errore. Contattare il servizio assistenza VUQ riportando questo "
                              "messaggio e le informazioni visualizzate");
    } else if (scenario == "errore") {
        QCOMPARE(first, QStringLiteral("Operazione non riuscita (servizio: karvelos/nuovonumero.asp). Il server ha restituito "
                                       "il seguente messaggio di errore: \r\n\r\nERRORE: operatore sconosciuto\r\n\r\n"
                                       "Controllare i dati immessi e ritentare l'operazione, oppure contattare il servizio di "
                                       "assistenza VUQ riportando questo messaggio."));
    }
    QCOMPARE(QFile::exists(folder.file("ErrServer.html")), page);
    if (page) {
        QFile f(folder.file("ErrServer.html"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Encoding::toWin1252(pagina) + "\r\n");
        QCOMPARE(UiScript::htmlPagesShown(), QStringList{pagina});
        QVERIFY(UiScript::plainTextsShown().isEmpty());
        QVERIFY(UiScript::openedUrls().isEmpty());
    }
}

void TestEseguiPost::shortReport_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("untrusted certificate") << "cert" << QStringList{"Errore di trasmissione"};
    QTest::newRow("cut connection") << "cut" << QStringList{"Errore di trasmissione", "Errore di connessione"};
    QTest::newRow("html page") << "html" << QStringList{"Errore di connessione"};
}

void TestEseguiPost::shortReport()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, titles);
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(scenario == "cert" ? RegionServerFixture::Trust::Untrusted : RegionServerFixture::Trust::Trusted),
             qPrintable(server.errorString()));
    contesto(server);
    const QString path = QStringLiteral("/karvelos/versione.asp");
    if (scenario == "cut")
        server.cutNext(path, QString(3000, QLatin1Char('9')));
    else if (scenario == "html")
        server.answerNext(path, "<html><h1>Errore</h1></html>", 500, "text/html");

    Finestra w(FormaMessaggio::Breve);
    EseguiPost(w.inet, w.stato, ImpostazioniPost::VersioneInet(), "applicativo=KARVELOS&anno=2018");
    GestioneErroreServer(w.stato, FormaRapporto::Breve);
    QStringList shown;
    for (const ShownBox &b : UiScript::boxes())
        shown.append(b.title);
    QCOMPARE(shown, titles);
    const QString last = UiScript::lastBox().text;
    if (scenario == "cert") {
        QVERIFY(last.endsWith("\r\n\r\nE' necessario installare il certificato di autorizzazione per l'accesso al server "
                              "sicuro 127.0.0.1.\r\nPer procedere alla reinstallazione, cercare nel sistema il file "
                              "CA_ROOT.DER ed eseguire un doppio click su di esso.\r\nSe il file è assente dal sistema, "
                              "contattare il servizio assistenza"));
    } else {
        QCOMPARE(last, QStringLiteral("Errore di connessione al server. Si consiglia di riprovare in un secondo momento."));
        if (scenario == "cut")
            QVERIFY(UiScript::boxes().first().text.startsWith("Si è verificato un errore in trasmissione, 12030 : "));
    }
    // The short form never writes the server's page.
    QVERIFY(!QFile::exists(folder.file("ErrServer.html")));
}

void TestEseguiPost::olderErrorPageIsReplaced()
{
    TestProgramFolder folder;
    folder.write("ErrServer.html", "vecchia pagina molto più lunga della nuova, che non deve restare in coda");
    QVERIFY(MostraPaginaErrore("<h1>nuova</h1>"));
    QFile f(folder.file("ErrServer.html"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<h1>nuova</h1>\r\n"));
}

void TestEseguiPost::requestWithoutOutcomeIsATransportError()
{
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    contesto(server);
    Finestra w(FormaMessaggio::Lunga);
    EseguiPost(w.inet, w.stato, ImpostazioniPost::NumeroRegistrazione(), "gruppo=A&codice=1&compo=&applicativo=KARVELOS&email=a@b.it");
    QVERIFY(w.stato.riuscita());

    // The next request is cancelled before any answer: it must not inherit the success above.
    server.hangNext(nreg);
    QTimer::singleShot(200, &w.inet, [&w] { w.inet.cancel(); });
    EseguiPost(w.inet, w.stato, ImpostazioniPost::NumeroRegistrazione(), "gruppo=A&codice=1");
    QVERIFY(!w.stato.riuscita());
    QCOMPARE(w.stato.codiceErrore, 12017);
    QVERIFY(w.stato.risposta.isEmpty());
    GestioneErroreServer(w.stato, FormaRapporto::Completa);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore di connessione"));
}

void TestEseguiPost::commandsAreBlockedWhileWaiting()
{
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    contesto(server);
    QWidget finestra;
    auto *ok = new QPushButton("OK", &finestra);
    auto *annulla = new QPushButton("Annulla", &finestra);
    auto *altro = new QPushButton("Altro", &finestra);
    annulla->setEnabled(false);
    finestra.show();
    server.slowNext(nreg, 400, "1234");
    bool bloccati = false;
    bool chiusa = true;
    QTimer::singleShot(150, &finestra, [&] {
        bloccati = !ok->isEnabled() && !annulla->isEnabled() && altro->isEnabled();
        chiusa = finestra.close();
    });
    Finestra w(FormaMessaggio::Lunga);
    {
        ComandiBloccati blocco({ok, annulla}, &finestra);
        EseguiPost(w.inet, w.stato, ImpostazioniPost::NumeroRegistrazione(), "gruppo=A");
    }
    QVERIFY(bloccati);
    QVERIFY(!chiusa);
    QVERIFY(finestra.isVisible());
    QCOMPARE(w.stato.risposta, QStringLiteral("1234"));
    QVERIFY(ok->isEnabled());
    QVERIFY(!annulla->isEnabled());   // was disabled before: stays so
    QVERIFY(finestra.close());
}

void TestEseguiPost::plainHttpAddressesAreRefused_data()
{
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QString>("percorso");

    // Every exchange carries the server's credentials or the user's identity at the authentication service.
    QTest::newRow("version check of the final print") << "VERSIONE" << "/karvelos/versione.asp";
    QTest::newRow("version check of the upload window") << "VERSIONE" << "/karvelos/versione.asp";
    QTest::newRow("number allocation") << "NREG" << nreg;
    QTest::newRow("registry download") << "AGGIORNADB" << "/karvelos/anagrafiche.asp";
    QTest::newRow("approved courses with the identity") << "PONTE" << "/karvelos/ponte.asp";
    // The bridge itself is https, but would fetch the courses service with the identity in clear.
    QTest::newRow("courses service the bridge fetches") << "SERVERCORSI" << "/karvelos/corsiapprovati.asp";
    QTest::newRow("upload") << "INVIO" << "/cgi-bin/fp/upload/allegati_fp_upload";
    QTest::newRow("login page") << "TESMA" << "/karvelos/autenticazione.asp";
}

void TestEseguiPost::plainHttpAddressesAreRefused()
{
    QFETCH(QString, chiave);
    QFETCH(QString, percorso);
    Rifiuto prova;
    QString errore;
    QVERIFY2(prova.avvia(errore), qPrintable(errore));
    // The plain address leads to the listener.
    gFileIni().Scrivi(QStringLiteral("SERVERCORSI"), prova.server.url(QStringLiteral("/karvelos/corsiapprovati.asp")));
    gFileIni().Scrivi(chiave, QStringLiteral("http://127.0.0.1:%1%2").arg(prova.ascolto.serverPort()).arg(percorso));

    const QString riga = QString::fromLatin1(QTest::currentDataTag());
    const FormaMessaggio forma = riga.contains(QLatin1String("final print")) ? FormaMessaggio::Lunga : FormaMessaggio::Breve;
    Finestra w(forma);
    if (chiave == QLatin1String("TESMA")) {
        // Should the manual login open, confirm it empty so that the case ends and fails on its boxes.
        QTimer chiudiManuale;
        QObject::connect(&chiudiManuale, &QTimer::timeout, [] {
            if (auto *manuale = qobject_cast<frmMailAggTesma2 *>(QApplication::activeModalWidget()))
                manuale->imgConferma->click();
        });
        chiudiManuale.start(50);
        QCOMPARE(Tesma2(), QString());
    } else if (chiave == QLatin1String("INVIO")) {
        EseguiPostIndirizzo(w.inet, w.stato, IndirizzoInvioAllegato(), QStringLiteral("KARVELOS_888_1234.A12\n#Z#\n"));
    } else {
        const bool ponte = chiave == QLatin1String("PONTE") || chiave == QLatin1String("SERVERCORSI");
        const ImpostazioniPost utente = ponte                                 ? ImpostazioniPost::CorsiApprovati()
                                      : chiave == QLatin1String("NREG")       ? ImpostazioniPost::NumeroRegistrazione()
                                      : chiave == QLatin1String("AGGIORNADB") ? ImpostazioniPost::Anagrafiche()
                                      : forma == FormaMessaggio::Lunga        ? ImpostazioniPost::VersioneTrasmis()
                                                                              : ImpostazioniPost::VersioneInet();
        EseguiPost(w.inet, w.stato, utente, QStringLiteral("gruppo=A&codice=12&tesma_id=2018031512345678901"));
    }
    if (chiave != QLatin1String("TESMA")) {
        QVERIFY(!w.stato.riuscita());
        QCOMPARE(w.stato.codiceErrore, int(HttpTransfer::PostIsNonSecure));
    }
    // The transport message, and nothing more from the exchange itself (no manual login either).
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore di trasmissione"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Si è verificato un errore in trasmissione, 12043 : ")));
    QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("https")));
    QTest::qWait(100);
    QVERIFY(!prova.ascolto.hasPendingConnections());
    QCOMPARE(prova.server.received().size(), 0);
}

// The courses service that the bridge would fetch with the login identity: an address that is missing or
// not http(s) stops the request before anything goes out.
void TestEseguiPost::badCoursesServiceAddressIsRefused_data()
{
    QTest::addColumn<QString>("indirizzo");
    QTest::addColumn<int>("codice");
    QTest::newRow("empty") << "" << int(HttpTransfer::InvalidUrl);
    QTest::newRow("no colon after the scheme") << "http//x" << int(HttpTransfer::InvalidUrl);
    QTest::newRow("ftp") << "ftp://h/x" << int(HttpTransfer::UnrecognizedScheme);
}

void TestEseguiPost::badCoursesServiceAddressIsRefused()
{
    QFETCH(QString, indirizzo);
    QFETCH(int, codice);
    Rifiuto prova;
    QString errore;
    QVERIFY2(prova.avvia(errore), qPrintable(errore));
    // The bridge's address leads to the listener.
    gFileIni().Scrivi(QStringLiteral("PONTE"),
                      QStringLiteral("https://127.0.0.1:%1/karvelos/ponte.asp").arg(prova.ascolto.serverPort()));
    gFileIni().Scrivi(QStringLiteral("SERVERCORSI"), indirizzo);

    Finestra w(FormaMessaggio::Breve);
    EseguiPost(w.inet, w.stato, ImpostazioniPost::CorsiApprovati(),
               QStringLiteral("gruppo=A&codice=12&tesma_id=2018031512345678901"));
    QVERIFY(!w.stato.riuscita());
    QCOMPARE(w.stato.codiceErrore, codice);
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore di trasmissione"));
    QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Si è verificato un errore in trasmissione, %1 : ").arg(codice)));
    QTest::qWait(100);
    QVERIFY(!prova.ascolto.hasPendingConnections());
    QCOMPARE(prova.server.received().size(), 0);
}

QTEST_MAIN(TestEseguiPost)
#include "tst_eseguipost.moc"
