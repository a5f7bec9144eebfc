/*
 * Drives the region server over HTTPS and checks its answers: registry bundles, number allocation
 * and its persistence across restarts, uploads, credential checks, the authentication and
 * approved-courses bridge, the SOAP service and its exit with its parent. initTestCase starts one
 * server in one program folder, and every test uses it afterwards. chiedi sends a single request
 * through HttpTransfer and gathers its final state, HTTP status and body. The server keeps state
 * between requests, such as the next number and the last body it received, so each test reads that
 * state right after its own request. numbersSurviveARestart restarts the server with options and
 * at its end restarts it again without them, so later tests meet a server started the default way.
 */
#include "RegionServerFixture.h"
#include "TestSupport.h"
#include "platform/HttpTransfer.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// stato is the final transfer state seen, Error or ResponseCompleted, and stays 0 if neither came;
// status is the HTTP status code; testo is the body.
struct Risposta {
    int stato = 0;
    int status = 0;
    QString testo;
};

Risposta chiedi(const RegionServerFixture &server, const QString &path, const QString &body,
                const QString &op = QStringLiteral("POST"), bool credenziali = true)
{
    HttpTransfer t;
    Risposta r;
    // When the response completes, the body is drained in 1024-character chunks until an empty one
    // comes back.
    QObject::connect(&t, &HttpTransfer::stateChanged, &t, [&](int s) {
        if (s == HttpTransfer::Error || s == HttpTransfer::ResponseCompleted)
            r.stato = s;
        if (s == HttpTransfer::ResponseCompleted)
            for (QString p = t.getChunk(1024); !p.isEmpty(); p = t.getChunk(1024))
                r.testo += p;
    });
    QString url = server.url(path);
    // Only https URLs gain the user and password, in the URL's user part before the host.
    if (credenziali)
        url.replace(QStringLiteral("https://"), QStringLiteral("https://karvelos:Prova2018@"));
    // If execute fails there is no wait, and r keeps stato 0.
    if (t.execute(url, op, body, QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n")))
        t.waitIdle();
    r.status = t.httpStatus();
    return r;
}

// True while the process exists and is not a zombie waiting for a reaper.
bool vivo(pid_t pid)
{
    // Signal 0 sends nothing; it only tells whether the process exists and may be signalled.
    if (::kill(pid, 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    // The state letter follows the command name in parentheses; lastIndexOf is used because the
    // name may itself hold ')', and +2 skips ") ": "1234 (rs) Z ..." gives "Z".
    return s.mid(s.lastIndexOf(')') + 2, 1) != "Z";
}

// The file names of a bundle and the '#' lines of each.
QList<QPair<QString, QStringList>> sezioni(const QString &bundle)
{
    // A line not starting with '#' opens a section named by it, untrimmed; '#' lines join the open
    // section; a blank or EOF line closes it, and '#' lines after that are dropped.
    QList<QPair<QString, QStringList>> out;
    bool aperta = false;
    for (const QString &riga : bundle.split(QStringLiteral("\r\n"))) {
        const QString t = riga.trimmed();
        if (t.isEmpty() || t == QLatin1String("EOF")) {
            aperta = false;
        } else if (t.startsWith(QLatin1Char('#'))) {
            if (aperta)
                out.last().second.append(riga);
        } else {
            out.append({riga, {}});
            aperta = true;
        }
    }
    return out;
}

}

class TestRegionServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void registryBundle_data();
    void registryBundle();
    void numberAllocation();
    void numbersSurviveARestart();
    void upload();
    void credentialsAreChecked_data();
    void credentialsAreChecked();
    void authenticationAndApprovedCourses();
    void registerSoapService();
    void stopsWhenItsParentEnds();

private:
    TestProgramFolder *m_folder = nullptr;
    RegionServerFixture *m_server = nullptr;
};

void TestRegionServer::initTestCase()
{
    m_folder = new TestProgramFolder;
    m_server = new RegionServerFixture(m_folder->path());
    // A failed start here fails the whole test case.
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
}

void TestRegionServer::cleanupTestCase()
{
    // The server goes before the folder it was started in.
    delete m_server;
    delete m_folder;
}

void TestRegionServer::registryBundle_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QList<int>>("counts");   // lines of oper, compo, sediocc, sediutil

    // Two operators, A/123 and B/12345, give two oper lines and their components and sites.
    QTest::newRow("two operators") << "g=A&c=123&g=B&c=12345" << QList<int>{2, 5, 3, 4};
    QTest::newRow("operator without occasional sites") << "g=C&c=7" << QList<int>{1, 1, 0, 0};
    // "%20%20123" decodes to "  123" and counts as A/123 again, so asking twice still yields one
    // operator line.
    QTest::newRow("code with blanks, twice") << "g=A&c=%20%20123&g=A&c=123" << QList<int>{1, 2, 2, 2};
}

void TestRegionServer::registryBundle()
{
    QFETCH(QString, body);
    QFETCH(QList<int>, counts);
    const Risposta r = chiedi(*m_server, "/karvelos/anagrafiche.asp", body);
    QCOMPARE(r.stato, int(HttpTransfer::ResponseCompleted));
    QVERIFY2(!r.testo.contains("ERRORE"), qPrintable(r.testo));
    // Exactly four file names, and the reply must split into four sections in this order.
    QCOMPARE(r.testo.count(".tx1", Qt::CaseInsensitive), 4);
    const auto parts = sezioni(r.testo);
    QCOMPARE(parts.size(), 4);
    const QStringList nomi{"oper.tx1", "compo.tx1", "sediocc.tx1", "sediutil.tx1"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(parts.at(i).first, nomi.at(i));
        QCOMPARE(parts.at(i).second.size(), counts.at(i));
    }
    // Every operator has its legal seat; values keep their Windows-1252 letters.
    for (const QString &op : parts.at(0).second) {
        const QStringList v = op.split('#');
        // Splitting on '#' puts the values at odd indices: an operator line "#A#,#123#,..." gives
        // the key "#A#,#123#,", which that operator's component lines start with.
        const QString chiave = "#" + v.value(1) + "#,#" + v.value(3) + "#,";
        QVERIFY(std::any_of(parts.at(1).second.begin(), parts.at(1).second.end(), [&](const QString &c) {
            return c.startsWith(chiave) && c.contains("#SL#");
        }));
        // 14 values, each between two '#', split into 29 pieces.
        QCOMPARE(v.size(), 2 * 14 + 1);
    }
    if (body.contains("12345"))
        QVERIFY(r.testo.contains(QStringLiteral("Istituto Beta Società Cooperativa")));

    // A single unknown operator turns the whole answer into an error that names it as "Z 999".
    const Risposta ignoto = chiedi(*m_server, "/karvelos/anagrafiche.asp", "g=A&c=123&g=Z&c=999");
    QVERIFY(ignoto.testo.startsWith("ERRORE"));
    QVERIFY(ignoto.testo.contains("Z 999"));
}

void TestRegionServer::numberAllocation()
{
    const QString body = QStringLiteral("gruppo=A&codice=123&compo=&applicativo=KARVELOS&email=a%2Bb%40ente.it");
    const Risposta a = chiedi(*m_server, "/karvelos/nuovonumero.asp", body);
    const Risposta b = chiedi(*m_server, "/karvelos/nuovonumero.asp", body);
    QVERIFY(a.testo.toLongLong() > 0);
    // Two requests in a row get consecutive numbers.
    QCOMPARE(b.testo.toLongLong(), a.testo.toLongLong() + 1);
    const Risposta errata = chiedi(*m_server, "/karvelos/nuovonumero.asp", "gruppo=&codice=x&applicativo=KARVELOS&email=");
    QVERIFY(errata.testo.startsWith("ERRORE"));
}

// With a number file a restarted server goes on from where the last run stopped, unless told a higher start.
void TestRegionServer::numbersSurviveARestart()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("next"));
    const QString body = QStringLiteral("gruppo=A&codice=123&compo=&applicativo=KARVELOS&email=a%40ente.it");
    // Restarts the shared server, trusted, with a number file and a first number.
    auto avvia = [&](const char *primo) {
        return m_server->start(RegionServerFixture::Trust::Trusted,
                               {QStringLiteral("--number-file"), file, QStringLiteral("--first-number"), primo});
    };
    QVERIFY2(avvia("5000"), qPrintable(m_server->errorString()));
    // First run with the file: 5000, then 5001.
    QCOMPARE(chiedi(*m_server, "/karvelos/nuovonumero.asp", body).testo, QStringLiteral("5000"));
    QCOMPARE(chiedi(*m_server, "/karvelos/nuovonumero.asp", body).testo, QStringLiteral("5001"));
    QVERIFY2(avvia("5000"), qPrintable(m_server->errorString()));
    // Restarted with 5000 again, it goes on from the file with 5002.
    QCOMPARE(chiedi(*m_server, "/karvelos/nuovonumero.asp", body).testo, QStringLiteral("5002"));
    QVERIFY2(avvia("9000"), qPrintable(m_server->errorString()));
    // A first number of 9000, above the stored one, wins.
    QCOMPARE(chiedi(*m_server, "/karvelos/nuovonumero.asp", body).testo, QStringLiteral("9000"));
    // A plain restart, so the tests after this one meet the default server.
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
}

void TestRegionServer::upload()
{
    const QString body = QStringLiteral("KARVELOS_A00123_1001.txt\n#Z#,#1#\n#A#,#Società#\n");
    for (const QString path : {"/karvelos/ricevi.asp", "/cgi-bin/fp/upload/allegati_fp_upload"}) {
        // Cleared before each path so lastReceived shows this request alone.
        m_server->clear();
        const Risposta r = chiedi(*m_server, path, body);
        QVERIFY(r.testo.contains("Trasmissione completata con successo"));
        const QJsonObject got = m_server->lastReceived();
        QCOMPARE(got.value("body").toString(), body);
        QCOMPARE(got.value("path").toString(), QString(path));
    }
    // An empty upload is refused.
    QVERIFY(chiedi(*m_server, "/karvelos/ricevi.asp", "").testo.startsWith("ERRORE"));
}

void TestRegionServer::credentialsAreChecked_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("needed");
    QTest::newRow("version") << "/karvelos/versione.asp" << true;
    QTest::newRow("number") << "/karvelos/nuovonumero.asp" << true;
    QTest::newRow("registry") << "/karvelos/anagrafiche.asp" << true;
    QTest::newRow("upload") << "/karvelos/ricevi.asp" << true;
    QTest::newRow("bridge") << "/karvelos/ponte.asp" << false;
}

void TestRegionServer::credentialsAreChecked()
{
    QFETCH(QString, path);
    QFETCH(bool, needed);
    // No credentials are sent: only the paths marked needed must answer 401, with an HTML error
    // page.
    const Risposta r = chiedi(*m_server, path, "applicativo=KARVELOS", "POST", false);
    QCOMPARE(r.stato, int(HttpTransfer::ResponseCompleted));
    QCOMPARE(r.status == 401, needed);
    if (needed)
        QVERIFY(r.testo.contains("<h1>"));
}

void TestRegionServer::authenticationAndApprovedCourses()
{
    // The id is the second ';'-separated field of the page, 19 characters long.
    const Risposta pagina = chiedi(*m_server, "/karvelos/autenticazione.asp", QString(), "GET", false);
    QVERIFY(pagina.testo.contains("Risposta: OK;"));
    const QString id = pagina.testo.section(';', 1, 1).trimmed();
    QCOMPARE(id.size(), 19);

    const QString servizio = m_server->url("/karvelos/corsiapprovati.asp");
    // The bridge gets the service URL with its query as the body of the request.
    const Risposta corsi = chiedi(*m_server, "/karvelos/ponte.asp",
                                  servizio + "?gruppo=A&codice=123&tesma_id=" + id, "POST", false);
    const QStringList righe = corsi.testo.split("\r\n");
    // Three course lines of A/123, each with 42 quoted values and so 84 '#'.
    QCOMPARE(righe.size(), 3);
    for (const QString &riga : righe) {
        QCOMPARE(riga.count('#'), 2 * 42);
        QVERIFY(riga.contains("#A#,#123#"));
    }
    // An empty id, and then operator C/7, each get an error.
    const Risposta senzaId = chiedi(*m_server, "/karvelos/ponte.asp", servizio + "?gruppo=A&codice=123&tesma_id=", "POST", false);
    QVERIFY(senzaId.testo.startsWith("ERRORE"));
    const Risposta nessuno = chiedi(*m_server, "/karvelos/ponte.asp", servizio + "?gruppo=C&codice=7&tesma_id=" + id, "POST", false);
    QVERIFY(nessuno.testo.startsWith("ERRORE"));
}

void TestRegionServer::registerSoapService()
{
    const Risposta wsdl = chiedi(*m_server, "/webservicelibra/percorsidirittodovere.asmx?WSDL", QString(), "GET", false);
    // The WSDL names the operation and gives the endpoint at this server's own URL.
    QVERIFY(wsdl.testo.contains("name=\"AggiornaPercorsiSinfod\""));
    QVERIFY(wsdl.testo.contains(m_server->url("/webservicelibra/percorsidirittodovere.asmx")));

    // The document is HTML-escaped inside xmlPercorsi, so the recorded body holds "&lt;dsLibra"
    // rather than a nested element.
    auto busta = [](const QString &documento) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                              "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                              "<AggiornaPercorsiSinfod xmlns=\"urn:karvelos:sinfod\"><xmlPercorsi>%1</xmlPercorsi>"
                              "</AggiornaPercorsiSinfod></soap:Body></soap:Envelope>")
            .arg(documento.toHtmlEscaped());
    };
    const Risposta ok = chiedi(*m_server, "/webservicelibra/percorsidirittodovere.asmx",
                               busta("<dsLibra xmlns=\"urn:x\">\r\n  <CorsoLibra/>\r\n</dsLibra>\r\n"), "POST", false);
    QCOMPARE(ok.status, 200);
    QVERIFY(ok.testo.contains("<AggiornaPercorsiSinfodResult>OK</AggiornaPercorsiSinfodResult>"));
    QVERIFY(m_server->lastReceived().value("body").toString().contains("&lt;dsLibra"));
    // Text that is not XML draws status 500 with a SOAP fault.
    const Risposta ko = chiedi(*m_server, "/webservicelibra/percorsidirittodovere.asmx", busta("non xml"), "POST", false);
    QCOMPARE(ko.status, 500);
    QVERIFY(ko.testo.contains("<faultstring>"));
}

void TestRegionServer::stopsWhenItsParentEnds()
{
    // A shell starts the server and ends: the server must go with it.
    QTemporaryDir dir;
    QVERIFY(QFile::copy(binaryDir() + "/tools/region-server/region-server", dir.filePath("rs")));
    QProcess openssl;
    openssl.setWorkingDirectory(dir.path());
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", "k.pem", "-out", "c.pem", "-days", "1", "-subj", "/CN=127.0.0.1"});
    QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    QProcess sh;
    sh.setWorkingDirectory(dir.path());
    // sh starts rs in the background, prints its pid, sleeps one second and ends; port 0 lets the
    // system choose a free port.
    sh.start("sh", {"-c", "./rs --cert c.pem --key k.pem --port 0 --exit-with-parent >/dev/null & echo $!; sleep 1"});
    QVERIFY(sh.waitForFinished(10000));
    const pid_t pid = pid_t(sh.readAllStandardOutput().trimmed().toInt());
    QVERIFY(pid > 0);
    // vivo counts a zombie as ended, since the orphaned server may stay a zombie until something
    // reaps it.
    QTRY_VERIFY_WITH_TIMEOUT(!vivo(pid), 5000);
}

QTEST_MAIN(TestRegionServer)
#include "tst_regionserver.moc"
