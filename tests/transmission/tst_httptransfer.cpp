#include "RegionServerFixture.h"
#include "TestSupport.h"
#include "platform/HttpTransfer.h"

#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

namespace {

struct Esito {
    QList<int> stati;
    int codice = 0;
    QString informazione;
    QString risposta;
    int status = 0;
};

// Runs one request the way the windows do: start, then wait while events run, reading the answer
// in pieces inside the state event.
Esito esegui(HttpTransfer &t, const QString &url, const QString &body = QString(), const QString &headers = QString(),
             const QString &op = QStringLiteral("POST"))
{
    Esito e;
    QObject ctx;
    QObject::connect(&t, &HttpTransfer::stateChanged, &ctx, [&](int s) {
        e.stati.append(s);
        if (s == HttpTransfer::Error) {
            e.codice = t.responseCode();
            e.informazione = t.responseInfo();
        } else if (s == HttpTransfer::ResponseCompleted) {
            for (QString pezzo = t.getChunk(1024); !pezzo.isEmpty(); pezzo = t.getChunk(1024)) {
                if (pezzo.size() > 1024)
                    e.codice = -1;
                e.risposta += pezzo;
            }
        }
    });
    if (t.execute(url, op, body, headers))
        t.waitIdle();
    e.status = t.httpStatus();
    return e;
}

const QString headerBlock = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"
                                           "Proxy-Connection: Keep-Alive\r\n"
                                           "HTTP: Protocol Version = HTTP/1.1 \r\n");
}

class TestHttpTransfer : public QObject
{
    Q_OBJECT

private slots:
    void requestArrivesWithBodyHeadersAndCredentials();
    void answersArriveWholeAndDecoded_data();
    void answersArriveWholeAndDecoded();
    void transportFailuresGiveTheirCodes_data();
    void transportFailuresGiveTheirCodes();
    void untrustedCertificateGives12045();
    void busyTransferRefusesASecondRequest();
    void cancelEndsQuietly();
    void credentialsOnlyOverHttps();
};

void TestHttpTransfer::requestArrivesWithBodyHeadersAndCredentials()
{
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    HttpTransfer t;
    const QString url = QStringLiteral("https://karvelos:Prova2018@127.0.0.1:%1/karvelos/versione.asp").arg(server.port());
    const Esito e = esegui(t, url, QStringLiteral("applicativo=KARVELOS&anno=2018"), headerBlock);
    QCOMPARE(e.stati.last(), int(HttpTransfer::ResponseCompleted));
    QVERIFY(e.stati.contains(HttpTransfer::ResolvingHost));
    QCOMPARE(e.risposta, QStringLiteral("2.0.0#2.0.3#N#Nessuna comunicazione#"));
    QVERIFY(!t.stillExecuting());

    const QJsonObject r = server.lastReceived();
    QCOMPARE(r.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(r.value("path").toString(), QStringLiteral("/karvelos/versione.asp"));
    QCOMPARE(r.value("body").toString(), QStringLiteral("applicativo=KARVELOS&anno=2018"));
    QCOMPARE(r.value("user").toString(), QStringLiteral("karvelos"));
    QVERIFY(r.value("authorized").toBool());
    QCOMPARE(RegionServerFixture::header(r, "Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    QCOMPARE(RegionServerFixture::header(r, "Proxy-Connection"), QStringLiteral("Keep-Alive"));
    QCOMPARE(RegionServerFixture::header(r, "HTTP"), QStringLiteral("Protocol Version = HTTP/1.1"));
    // The credentials travel in the header only.
    QVERIFY(!r.value("query").toString().contains("Prova2018"));
    QVERIFY(!RegionServerFixture::header(r, "Host").contains("Prova2018"));
    QCOMPARE(HttpTransfer::withoutCredentials(url), server.url("/karvelos/versione.asp"));

    // Without credentials the server refuses, and its page is still the answer.
    const Esito senza = esegui(t, server.url("/karvelos/versione.asp"), QStringLiteral("applicativo=KARVELOS"), headerBlock);
    QCOMPARE(senza.stati.last(), int(HttpTransfer::ResponseCompleted));
    QCOMPARE(senza.status, 401);
    QVERIFY(senza.risposta.contains("<h1>401"));
}

void TestHttpTransfer::answersArriveWholeAndDecoded_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("status");

    QTest::newRow("several hundred kilobytes") << QStringLiteral("0123456789abcdefghij#èà\r\n") << 20000 << 200;
    QTest::newRow("accented Windows-1252 text") << QStringLiteral("Società però €uro") << 1 << 200;
    QTest::newRow("error page with status 500")
        << QStringLiteral("<html><body><h1>Errore interno</h1></body></html>") << 1 << 500;
    QTest::newRow("empty answer") << QString() << 1 << 200;
}

void TestHttpTransfer::answersArriveWholeAndDecoded()
{
    QFETCH(QString, body);
    QFETCH(int, repeat);
    QFETCH(int, status);
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.scriptNext({{"path", "/karvelos/nuovonumero.asp"}, {"body", body}, {"repeat", repeat}, {"status", status}});

    HttpTransfer t;
    const Esito e = esegui(t, server.url("/karvelos/nuovonumero.asp"), QStringLiteral("x=1"));
    QCOMPARE(e.stati.last(), int(HttpTransfer::ResponseCompleted));
    QCOMPARE(e.codice, 0);   // no piece was longer than asked
    QCOMPARE(e.status, status);
    QCOMPARE(e.risposta.size(), body.size() * repeat);
    QCOMPARE(e.risposta, body.repeated(repeat));
}

void TestHttpTransfer::transportFailuresGiveTheirCodes_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("informazione");

    const QString tempo = QStringLiteral("Il server non ha risposto entro il tempo massimo di attesa");
    const QString indirizzo = QStringLiteral("Indirizzo del server non valido");
    QTest::newRow("host not found") << "host" << int(HttpTransfer::NameNotResolved)
                                    << "Impossibile risolvere il nome del server";
    QTest::newRow("nobody listening") << "refused" << int(HttpTransfer::CannotConnect)
                                      << "Impossibile stabilire la connessione con il server";
    QTest::newRow("server never answers") << "hang" << int(HttpTransfer::Timeout) << tempo;
    QTest::newRow("answer slower than the time-out") << "slow" << int(HttpTransfer::Timeout) << tempo;
    QTest::newRow("connection cut in the middle") << "cut" << int(HttpTransfer::ConnectionAborted)
                                                  << "Connessione con il server interrotta";
    QTest::newRow("malformed address") << "malformed" << int(HttpTransfer::InvalidUrl) << indirizzo;
    QTest::newRow("empty address") << "empty" << int(HttpTransfer::InvalidUrl) << indirizzo;
    QTest::newRow("other scheme") << "scheme" << int(HttpTransfer::UnrecognizedScheme)
                                  << "Protocollo dell'indirizzo non riconosciuto";
}

void TestHttpTransfer::transportFailuresGiveTheirCodes()
{
    QFETCH(QString, scenario);
    QFETCH(int, code);
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setTimeout(1);
    const QString path = QStringLiteral("/karvelos/nuovonumero.asp");
    QString url = server.url(path);
    if (scenario == "host") {
        url = QStringLiteral("https://server-regione.invalid/karvelos/nuovonumero.asp");
    } else if (scenario == "refused") {
        QTcpServer libero;
        QVERIFY(libero.listen(QHostAddress::LocalHost));
        url = QStringLiteral("https://127.0.0.1:%1%2").arg(libero.serverPort()).arg(path);
        libero.close();
    } else if (scenario == "hang") {
        server.hangNext(path);
    } else if (scenario == "slow") {
        server.slowNext(path, 2500, QStringLiteral("1234"));
    } else if (scenario == "cut") {
        server.cutNext(path, QString(4000, QLatin1Char('x')));
    } else if (scenario == "malformed") {
        url = QStringLiteral("https://karvelos:Prova2018@/senza host");
    } else if (scenario == "empty") {
        url.clear();
    } else if (scenario == "scheme") {
        url = QStringLiteral("ftp://127.0.0.1/karvelos");
    }

    HttpTransfer t;
    QElapsedTimer clock;
    clock.start();
    const Esito e = esegui(t, url, QStringLiteral("x=1"));
    QCOMPARE(e.stati.last(), int(HttpTransfer::Error));
    QCOMPARE(e.stati.count(HttpTransfer::Error), 1);
    QVERIFY(!e.stati.contains(HttpTransfer::ResponseCompleted));
    QCOMPARE(e.codice, code);
    QTEST(e.informazione, "informazione");
    QVERIFY(!e.informazione.contains("Prova2018"));
    QVERIFY(!t.stillExecuting());
    if (code == HttpTransfer::Timeout)
        QVERIFY(clock.elapsed() < 10000);
}

void TestHttpTransfer::untrustedCertificateGives12045()
{
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(RegionServerFixture::Trust::Untrusted), qPrintable(server.errorString()));
    HttpTransfer t;
    const Esito e = esegui(t, server.url("/karvelos/versione.asp"), QStringLiteral("applicativo=KARVELOS"));
    QCOMPARE(e.stati.last(), int(HttpTransfer::Error));
    QCOMPARE(e.codice, int(HttpTransfer::InvalidCa));
    // Nothing reached the server's exchanges.
    QVERIFY(server.received().isEmpty());

    // The same server is trusted once its CA is the one the settings name.
    TestProgramFolder other;
    RegionServerFixture trusted(other.path());
    QVERIFY2(trusted.start(), qPrintable(trusted.errorString()));
    HttpTransfer t2;
    QCOMPARE(esegui(t2, trusted.url("/karvelos/autenticazione.asp"), {}, {}, "GET").stati.last(),
             int(HttpTransfer::ResponseCompleted));
}

void TestHttpTransfer::busyTransferRefusesASecondRequest()
{
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.slowNext("/karvelos/nuovonumero.asp", 300, "77");
    HttpTransfer t;
    QVERIFY(t.execute(server.url("/karvelos/nuovonumero.asp"), "POST", "a=1"));
    QVERIFY(t.stillExecuting());
    QVERIFY(!t.execute(server.url("/karvelos/nuovonumero.asp"), "POST", "a=2"));
    QString risposta;
    connect(&t, &HttpTransfer::stateChanged, this, [&](int s) {
        if (s == HttpTransfer::ResponseCompleted)
            risposta = t.getChunk(1024);
    });
    t.waitIdle();
    QCOMPARE(risposta, QStringLiteral("77"));
    QCOMPARE(server.received().size(), 1);
}

void TestHttpTransfer::cancelEndsQuietly()
{
    TestProgramFolder folder;
    RegionServerFixture server(folder.path());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.hangNext("/karvelos/nuovonumero.asp");
    HttpTransfer t;
    QList<int> finali;
    connect(&t, &HttpTransfer::stateChanged, this, [&](int s) {
        if (s >= HttpTransfer::Error)
            finali.append(s);
    });
    QVERIFY(t.execute(server.url("/karvelos/nuovonumero.asp"), "POST", "a=1"));
    QTimer::singleShot(200, &t, [&t] { t.cancel(); });
    t.waitIdle();
    QVERIFY(!t.stillExecuting());
    QVERIFY(finali.isEmpty());
    // The transfer is usable again.
    const Esito e = esegui(t, server.url("/karvelos/autenticazione.asp"), {}, {}, "GET");
    QCOMPARE(e.stati.last(), int(HttpTransfer::ResponseCompleted));
    QVERIFY(e.risposta.contains("Risposta: OK;"));
}

void TestHttpTransfer::credentialsOnlyOverHttps()
{
    // A listener stands where the plain address points: it must see no connection at all.
    QTcpServer ascolto;
    QVERIFY(ascolto.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://karvelos:Prova2018@127.0.0.1:%1/karvelos/nuovonumero.asp")
                            .arg(ascolto.serverPort());
    HttpTransfer t;
    const Esito e = esegui(t, url, QStringLiteral("gruppo=A"));
    QCOMPARE(e.stati, QList<int>{int(HttpTransfer::Error)});
    QCOMPARE(e.codice, int(HttpTransfer::PostIsNonSecure));
    QCOMPARE(e.informazione, HttpTransfer::describe(HttpTransfer::PostIsNonSecure));
    QVERIFY(e.informazione.contains(QStringLiteral("https")));
    QVERIFY(!e.informazione.contains(QStringLiteral("Prova2018")));
    QTest::qWait(200);
    QVERIFY(!ascolto.hasPendingConnections());
    QVERIFY(!t.stillExecuting());
}

QTEST_MAIN(TestHttpTransfer)
#include "tst_httptransfer.moc"
