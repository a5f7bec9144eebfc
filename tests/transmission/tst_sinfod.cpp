/*
 * Drives the SINFOD transmission against a local HTTPS RegionServerFixture, then checks what
 * reached it and which message box the program showed. init builds a fresh program folder, server
 * and database for every test, with application 1234 current and no proxy stored. cleanup closes
 * the database before the server and folder are released. The tests cover four things: the XML
 * escaping routine on its own, the dsLibra documents built and posted for one application, the way
 * the first failing course ends a run, and the frmInet command sent directly, through a tunnelling
 * proxy, or over routes that cannot work.
 */
#include "RegionServerFixture.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/UserSettings.h"
#include "ground/clsFileINI.h"
#include "platform/MessageBox.h"
#include "transmission/EsportazioneLibraSinfod.h"
#include "transmission/frmInet.h"

#include <QProgressBar>
#include <QTcpServer>
#include <QToolButton>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <QtTest>
#include <memory>

// Registers MsgIcon with the meta-type system, which QTest::addColumn<MsgIcon> and QFETCH need
// before they can carry the expected icon as a data column.
Q_DECLARE_METATYPE(MsgIcon)

namespace {

// Application 1234 of operator A/12: course 0001 at the operator's own component 1, course 0002 at the
// occasional site 1005 held by component 2, and course 0003 of another application with the same operator.
const char *const domanda = R"SQL(
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (1234, 'A', 12, '888', 1, 'FORMAZIONE ROSSI SRL');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (1300, 'A', 12, '888', 2, 'FORMAZIONE ROSSI SRL');
INSERT INTO Destin (CodDest, DesDest) VALUES (1, 'Giovani <18 anni');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap, CodiceConversione) VALUES ('037006', 'BOLOGNA', 'BO', '40100', 'A944');
INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione, Indirizzo, CodComune, Cap, Pref, Tel)
VALUES (1005, 'UO', 'Palestra "Dall''Ara"', 'Via Città 1', '037006', '40100', '051', '123456');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, Guid, DenCorso, CodAsse, CodMisura, CodAzione,
  CodDest, CodDest2, CodCert, CodQualif, CodSetto, OreStage, TotOreIter, DurataTotIter, ATI, CodInd1, DesInd1, DesInd3)
VALUES (1234, 1, '0001', 'A', 12, '{AAAA-0001}', 'Cuoco', 'C', 'C3', 'C3.1', 1, 99, 3, 'Q002', 'S1', 300, 1200, 2, 1,
  'I1', 'Cucina', 'Sala & bar');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, Guid, CompoResp, ATI)
VALUES (1234, 1005, '0002', 'A', 12, '{BBBB-0002}', 2, 0);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, Guid)
VALUES (1300, 1, '0003', 'A', 12, '{CCCC-0003}');
)SQL";

// Path of the SOAP operation. It filters the recorded requests, scopes the scripted fault, and is
// the same path the server routes to its WSDL and SOAP handlers.
const QString percorso = QStringLiteral("/webservicelibra/percorsidirittodovere.asmx");

// Ends every line with CRLF, the last one included, so the expected documents match what the
// program builds: {"a", "b"} gives "a\r\nb\r\n".
QString righe(const QStringList &r)
{
    return r.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Expected dsLibra for course 0001. CodiceLibraCentro is group A, then operator 12 padded to five
// digits, then component 1 padded to three: A + 00012 + 001. ATI 1 appears as TipoAssociazione
// ATS. CodDest2 99 has no row in Destin, so only destination 1 is listed. The second
// IndirizzoLibra has no CodiceIndirizzo because the row fills only DesInd3. The database's '<' and
// '&' appear escaped.
const QString documentoComponente = righe({
    QStringLiteral("<dsLibra xmlns=\"http://tempuri.org/dsLibra.xsd\">"),
    QStringLiteral("  <CorsoLibra>"),
    QStringLiteral("    <Guid>{AAAA-0001}</Guid>"),
    QStringLiteral("    <GruppoOperatore>A</GruppoOperatore>"),
    QStringLiteral("    <CodiceOperatore>12</CodiceOperatore>"),
    QStringLiteral("    <ProgrComponente>1</ProgrComponente>"),
    QStringLiteral("    <CodiceLibraCentro>A00012001</CodiceLibraCentro>"),
    QStringLiteral("    <ProvvProgrAttivita>0001</ProvvProgrAttivita>"),
    QStringLiteral("    <CodiceQualifica>Q002</CodiceQualifica>"),
    QStringLiteral("    <Denominazione>Operatore della ristorazione</Denominazione>"),
    QStringLiteral("    <Settore>S1</Settore>"),
    QStringLiteral("    <RipartizioneIter>2</RipartizioneIter>"),
    QStringLiteral("    <Certificazione>3</Certificazione>"),
    QStringLiteral("    <OreStage>300</OreStage>"),
    QStringLiteral("    <TotaleOreIter>1200</TotaleOreIter>"),
    QStringLiteral("    <Asse>C</Asse>"),
    QStringLiteral("    <Misura>C3</Misura>"),
    QStringLiteral("    <Azione>C3.1</Azione>"),
    QStringLiteral("    <TipoAssociazione>ATS</TipoAssociazione>"),
    QStringLiteral("  </CorsoLibra>"),
    QStringLiteral("  <DestinatariLibra>"),
    QStringLiteral("    <Guid>{AAAA-0001}</Guid>"),
    QStringLiteral("    <CodiceDestinatario>1</CodiceDestinatario>"),
    QStringLiteral("    <DescrDestinatario>Giovani &lt;18 anni</DescrDestinatario>"),
    QStringLiteral("  </DestinatariLibra>"),
    QStringLiteral("  <IndirizzoLibra>"),
    QStringLiteral("    <Guid>{AAAA-0001}</Guid>"),
    QStringLiteral("    <CodiceIndirizzo>I1</CodiceIndirizzo>"),
    QStringLiteral("    <DescrIndirizzo>Cucina</DescrIndirizzo>"),
    QStringLiteral("  </IndirizzoLibra>"),
    QStringLiteral("  <IndirizzoLibra>"),
    QStringLiteral("    <Guid>{AAAA-0001}</Guid>"),
    QStringLiteral("    <DescrIndirizzo>Sala &amp; bar</DescrIndirizzo>"),
    QStringLiteral("  </IndirizzoLibra>"),
    QStringLiteral("</dsLibra>"),
});

// Expected document for course 0002, held by component 2 (hence A00012002) at occasional site
// 1005. The site block takes CodiceConversione A944 from Comuni through CodComune 037006 and joins
// Pref and Tel with a hyphen. Quotes are escaped, the apostrophe is not, and the accented letter
// becomes a numeric reference, as the codificaXML rows require. ATI 0 leaves out TipoAssociazione.
const QString documentoSedeOccasionale = righe({
    QStringLiteral("<dsLibra xmlns=\"http://tempuri.org/dsLibra.xsd\">"),
    QStringLiteral("  <CorsoLibra>"),
    QStringLiteral("    <Guid>{BBBB-0002}</Guid>"),
    QStringLiteral("    <GruppoOperatore>A</GruppoOperatore>"),
    QStringLiteral("    <CodiceOperatore>12</CodiceOperatore>"),
    QStringLiteral("    <ProgrComponente>2</ProgrComponente>"),
    QStringLiteral("    <CodiceLibraCentro>A00012002</CodiceLibraCentro>"),
    QStringLiteral("    <ProvvProgrAttivita>0002</ProvvProgrAttivita>"),
    QStringLiteral("    <SedeOccasionale>1005</SedeOccasionale>"),
    QStringLiteral("  </CorsoLibra>"),
    QStringLiteral("  <SediOccasionaliLibra>"),
    QStringLiteral("    <CodiceSedeOccasionale>1005</CodiceSedeOccasionale>"),
    QStringLiteral("    <Denominazione>Palestra &quot;Dall'Ara&quot;</Denominazione>"),
    QStringLiteral("    <CodiceConversione>A944</CodiceConversione>"),
    QStringLiteral("    <Cap>40100</Cap>"),
    QStringLiteral("    <Indirizzo>Via Citt&#224; 1</Indirizzo>"),
    QStringLiteral("    <Telefono>051-123456</Telefono>"),
    QStringLiteral("  </SediOccasionaliLibra>"),
    QStringLiteral("</dsLibra>"),
});

// The dsLibra documents of the SOAP calls the stand-in received, in order.
QStringList documentiRicevuti(RegionServerFixture &server)
{
    QStringList documenti;
    for (const QJsonValue &v : server.received()) {
        const QJsonObject r = v.toObject();
        // Requests to any other path, such as the version check, are not SOAP calls and are
        // skipped.
        if (r.value(QStringLiteral("path")).toString() != percorso)
            continue;
        // readElementText undoes the escaping of the SOAP body, so each entry is the dsLibra text
        // exactly as the program built it. That is what lets it be compared with the documents
        // above.
        QXmlStreamReader xml(r.value(QStringLiteral("body")).toString());
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("xmlPercorsi"))
                documenti.append(xml.readElementText());
    }
    return documenti;
}

// A plain HTTP proxy that tunnels CONNECT requests and remembers their first lines.
class ProxyProva : public QTcpServer
{
public:
    // Listens on a loopback port picked by the system; tests read it back with serverPort().
    ProxyProva()
    {
        connect(this, &QTcpServer::newConnection, this, &ProxyProva::nuova);
        listen(QHostAddress::LocalHost);
    }
    // First line of every request header seen, CONNECT or not, in arrival order.
    QList<QByteArray> richieste;

private:
    // destinazione is a child of the client socket and is deleted with it. The header bytes and
    // the tunnel flag sit in shared pointers captured by value, so every lambda of one connection
    // sees the same state.
    void nuova()
    {
        while (QTcpSocket *cliente = nextPendingConnection()) {
            auto *destinazione = new QTcpSocket(cliente);
            auto intestazione = std::make_shared<QByteArray>();
            auto tunnel = std::make_shared<bool>(false);
            connect(cliente, &QTcpSocket::readyRead, cliente, [=] {
                // Once the tunnel is open, client bytes, TLS included, go to the target unchanged.
                if (*tunnel) {
                    destinazione->write(cliente->readAll());
                    return;
                }
                // Header bytes build up across reads until the blank line that ends them has
                // arrived.
                intestazione->append(cliente->readAll());
                const int fine = intestazione->indexOf("\r\n\r\n");
                if (fine < 0)
                    return;
                const QByteArray prima = intestazione->left(intestazione->indexOf("\r\n"));
                richieste.append(prima);
                const QList<QByteArray> parti = prima.split(' ');
                // Any method other than CONNECT gets 405 and the connection is closed, so a
                // request sent as plain HTTP through the proxy fails visibly.
                if (parti.value(0) != "CONNECT") {
                    cliente->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
                    cliente->disconnectFromHost();
                    return;
                }
                *tunnel = true;
                const QByteArray indirizzo = parti.value(1);
                const int duePunti = indirizzo.lastIndexOf(':');
                // The 200 reply goes out only once the target connection exists, so the client
                // starts its TLS handshake over an open tunnel.
                connect(destinazione, &QTcpSocket::connected, cliente,
                        [cliente] { cliente->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
                connect(destinazione, &QTcpSocket::readyRead, cliente, [=] { cliente->write(destinazione->readAll()); });
                connect(destinazione, &QTcpSocket::disconnected, cliente, [cliente] { cliente->disconnectFromHost(); });
                destinazione->connectToHost(QString::fromLatin1(indirizzo.left(duePunti)), indirizzo.mid(duePunti + 1).toUShort());
            });
            // Closing the client also closes the target side; the client socket, and its child
            // with it, is freed later.
            connect(cliente, &QTcpSocket::disconnected, cliente, [cliente, destinazione] {
                destinazione->disconnectFromHost();
                cliente->deleteLater();
            });
        }
    }
};

// Binds a free loopback port and returns its number. The server is destroyed on return, so the
// port is normally closed when used and a connection to it is refused.
quint16 portaChiusa()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

}

class TestSinfod : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void codificaXML_data();
    void codificaXML();
    void documentiDiUnaDomanda();
    void primoErroreFerma_data();
    void primoErroreFerma();
    void comandoNascosto_data();
    void comandoNascosto();

private:
    // Declared before m_server, yet cleanup resets the server explicitly first, so the server
    // stops before its folder is removed.
    std::unique_ptr<TestProgramFolder> m_cartella;
    std::unique_ptr<RegionServerFixture> m_server;
};

void TestSinfod::init()
{
    m_cartella = std::make_unique<TestProgramFolder>();
    m_server = std::make_unique<RegionServerFixture>(m_cartella->path());
    // Stops the test at once if the server cannot listen, showing the server's own reason.
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    // Points the program's requests at this server, with credentials the server accepts.
    gServer = m_server->baseUrl();
    gCredenziali = QStringLiteral("karvelos:Prova2018@");
    TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator() + QString::fromUtf8(domanda));
    // Makes 1234 the current application, so course 0003 of application 1300 must be left out of
    // any send.
    TestDatabase::setApplication(1234, true);
    // Empty Proxy and Porta mean a direct connection, so a proxy stored by an earlier
    // comandoNascosto row does not carry over.
    ImpostaPerProva(QStringLiteral("Proxy"), QString());
    ImpostaPerProva(QStringLiteral("Porta"), QString());
}

void TestSinfod::cleanup()
{
    // Closes the shared CorsiDB connection first, so nothing holds the database when the folder
    // goes.
    CorsiDB.close();
    m_server.reset();
    m_cartella.reset();
}

// The rows set the escaping rules. Quote, ampersand, less-than and greater-than become entities.
// Apostrophe and spaces stay. Tab, CR, LF and every non-ASCII character become decimal references,
// a character held as a surrogate pair becoming one reference. Code 127 stays. Other control
// characters, vertical tab included, and a lone surrogate are refused. Text that is already
// escaped gets escaped again.
void TestSinfod::codificaXML_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("ammesso");
    QTest::addColumn<QString>("atteso");

    QTest::newRow("markup characters") << "a\"b&c<d>e" << true << "a&quot;b&amp;c&lt;d&gt;e";
    QTest::newRow("apostrophe and blank stay") << "l'aula  7" << true << "l'aula  7";
    QTest::newRow("tab and line end") << "a\tb\r\nc" << true << "a&#9;b&#13;&#10;c";
    QTest::newRow("accented letter") << QStringLiteral("città") << true << "citt&#224;";
    QTest::newRow("euro sign by code point") << QStringLiteral("5 €") << true << "5 &#8364;";
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x9F\x98\x80") << true << "&#128512;";
    QTest::newRow("code 127 stays") << QStringLiteral("\x7F") << true << QStringLiteral("\x7F");
    QTest::newRow("already escaped text escaped again") << "&amp;" << true << "&amp;amp;";
    QTest::newRow("control character") << QStringLiteral("a\x01b") << false << QString();
    QTest::newRow("vertical tab") << QStringLiteral("a\x0B") << false << QString();
    QTest::newRow("unpaired surrogate") << QString(QChar(0xD800)) << false << QString();
}

void TestSinfod::codificaXML()
{
    QFETCH(QString, testo);
    QFETCH(bool, ammesso);
    QFETCH(QString, atteso);
    const std::optional<QString> r = CodificaXML(testo);
    // An empty optional means the text was refused; its value is read only when it was accepted.
    QCOMPARE(r.has_value(), ammesso);
    if (ammesso)
        QCOMPARE(*r, atteso);
}

void TestSinfod::documentiDiUnaDomanda()
{
    // Checks the document built straight from the database for one Guid, before any network step.
    QCOMPARE(CreaXMLCorso(CorsiDB, QStringLiteral("{AAAA-0001}")), documentoComponente);

    // A port without a proxy host still sends directly; 0 is the success result.
    QCOMPARE(InviaCorsiSinfod(QString(), QStringLiteral("8080")), 0);
    // One call per course of the current application only, each through the SOAP operation.
    QCOMPARE(documentiRicevuti(*m_server), (QStringList{documentoComponente, documentoSedeOccasionale}));
    // The last request is a POST whose SOAPAction is the operation namespace plus the operation
    // name, as the server's WSDL declares.
    const QJsonObject ultima = m_server->lastReceived();
    QCOMPARE(ultima.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(RegionServerFixture::header(ultima, QStringLiteral("SOAPAction")),
             QStringLiteral("\"urn:karvelos:sinfod/AggiornaPercorsiSinfod\""));
    // Exactly one box: success is reported once for the whole run, not once per course.
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Operazione eseguita correttamente."));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
    QCOMPARE(UiScript::lastBox().title, MessageBox::programTitle());
}

// Each row breaks one thing. inviati is how many dsLibra documents reached the server before the
// run stopped, esito is the code InviaCorsiSinfod returns, and messaggio is the text of the only
// box shown.
void TestSinfod::primoErroreFerma_data()
{
    QTest::addColumn<QString>("modifica");
    QTest::addColumn<bool>("rifiutoServizio");
    QTest::addColumn<int>("inviati");
    QTest::addColumn<int>("esito");
    QTest::addColumn<QString>("messaggio");

    QTest::newRow("service fault on the first course")
        << QString() << true << 1 << 5410 << "Il servizio SINFOD ha risposto con un errore (HTTP 500): Percorso rifiutato";
    QTest::newRow("control character in the second course")
        << "UPDATE CorsiSediOcc SET Indirizzo = 'Via' || char(1)" << false << 1 << 5
        << "Il corso 0002 della sede 1005 contiene un carattere non ammesso nel campo Indirizzo: correggere il dato e "
           "ripetere la trasmissione.";
    QTest::newRow("first course without Guid")
        << "UPDATE CorsiProp SET Guid = NULL WHERE Corso = '0001'" << false << 0 << 94
        << "Il corso 0001 della sede 1 non ha un identificativo (Guid) e non è stato inviato.";
    QTest::newRow("second course with an empty Guid")
        << "UPDATE CorsiProp SET Guid = '' WHERE Corso = '0002'" << false << 1 << 94
        << "Il corso 0002 della sede 1005 non ha un identificativo (Guid) e non è stato inviato.";
    QTest::newRow("qualification missing from its table")
        << "UPDATE CorsiProp SET CodQualif = 'Q999' WHERE Corso = '0001'" << false << 0 << 3021
        << "Il corso 0001 della sede 1 ha la qualifica Q999, che non è presente nella tabella Qualifi.";
}

void TestSinfod::primoErroreFerma()
{
    QFETCH(QString, modifica);
    QFETCH(bool, rifiutoServizio);
    QFETCH(int, inviati);
    QFETCH(int, esito);
    QFETCH(QString, messaggio);

    // The change goes into the database before the send, so the documents are built from the
    // changed rows.
    if (!modifica.isEmpty())
        CorsiDB.execute(modifica);
    // Queues one HTTP 500 SOAP fault for the next request to the operation path.
    if (rifiutoServizio)
        m_server->answerNext(percorso,
                             QStringLiteral("<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                            "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                                            "<faultstring>Percorso rifiutato</faultstring></soap:Fault></soap:Body></soap:Envelope>"),
                             500, QStringLiteral("text/xml; charset=utf-8"));
    QCOMPARE(InviaCorsiSinfod(QString(), QString()), esito);
    QCOMPARE(documentiRicevuti(*m_server).size(), inviati);
    // A single critical box means the run stopped at the first error instead of reporting every
    // course.
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text, messaggio);
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
}

// instradamento picks the route. "proxy" stores the listening test proxy; "proxy chiuso" stores a
// closed port; "servizio chiuso" keeps a direct connection but closes the register's address; the
// "porta" rows store a port that cannot be used.
void TestSinfod::comandoNascosto_data()
{
    QTest::addColumn<QString>("instradamento");
    QTest::addColumn<int>("inviati");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<MsgIcon>("icona");
    QTest::addColumn<QString>("inizioTesto");

    QTest::newRow("through the stored proxy")
        << "proxy" << 2 << "TRASMISSIONE TERMINATA" << MsgIcon::Information << "Trasmissione al sistema SINFOD completata";
    // With nothing on the proxy port, no document arrives; the box is informational and suggests
    // checking the proxy.
    QTest::newRow("no proxy listening: proxy hint")
        << "proxy chiuso" << 0 << "TRASMISSIONE SINFOD FALLITA" << MsgIcon::Information << "E' probabile che";
    // The version check still succeeds, but the register's closed address gives the same proxy
    // hint as a closed proxy.
    QTest::newRow("service unreachable: proxy hint")
        << "servizio chiuso" << 0 << "TRASMISSIONE SINFOD FALLITA" << MsgIcon::Information << "E' probabile che";
    // "otto" is not a number and 65536 is above the largest 16-bit port; both end in a critical
    // failure box and nothing is sent.
    QTest::newRow("port of letters: failure")
        << "porta lettere" << 0 << "TRASMISSIONE SINFOD FALLITA" << MsgIcon::Critical << "La trasmissione al sistema SINFOD non";
    QTest::newRow("port 65536: failure")
        << "porta 65536" << 0 << "TRASMISSIONE SINFOD FALLITA" << MsgIcon::Critical << "La trasmissione al sistema SINFOD non";
}

void TestSinfod::comandoNascosto()
{
    QFETCH(QString, instradamento);
    QFETCH(int, inviati);
    QFETCH(QString, titolo);
    QFETCH(MsgIcon, icona);
    QFETCH(QString, inizioTesto);

    // The proxy listens in every row, but only the "proxy" row stores its port.
    ProxyProva proxy;
    QVERIFY(proxy.isListening());
    if (instradamento == QLatin1String("proxy")) {
        ImpostaPerProva(QStringLiteral("Proxy"), QStringLiteral("127.0.0.1"));
        ImpostaPerProva(QStringLiteral("Porta"), QString::number(proxy.serverPort()));
    } else if (instradamento == QLatin1String("proxy chiuso")) {
        ImpostaPerProva(QStringLiteral("Proxy"), QStringLiteral("127.0.0.1"));
        ImpostaPerProva(QStringLiteral("Porta"), QString::number(portaChiusa()));
    } else if (instradamento.startsWith(QLatin1String("porta "))) {
        ImpostaPerProva(QStringLiteral("Proxy"), QStringLiteral("127.0.0.1"));
        ImpostaPerProva(QStringLiteral("Porta"), instradamento == QLatin1String("porta lettere")
                                                       ? QStringLiteral("otto")
                                                       : QStringLiteral("65536"));
    }

    // The window is shown so that clicking the button behaves as it does for a user.
    frmInet finestra;
    finestra.show();
    if (instradamento == QLatin1String("servizio chiuso")) {
        // The version check still reaches the server; only the register's address is closed.
        clsFileINI ini;
        // Writes [CONNESSIONE]SINFOD in the folder's KARVELOS.INI as an https address on a closed
        // port, ending in ?WSDL.
        ini.setNomeFile(m_cartella->file(QStringLiteral("KARVELOS.INI")));
        ini.setSezione(QStringLiteral("CONNESSIONE"));
        ini.Scrivi(QStringLiteral("SINFOD"),
                   QStringLiteral("https://127.0.0.1:%1%2?WSDL").arg(portaChiusa()).arg(percorso));
        // Points gFileIni at the file again so the program reads the value just written.
        gFileIni().setNomeFile(m_cartella->file(QStringLiteral("KARVELOS.INI")));
    }
    finestra.CmdSINFOD->click();

    QCOMPARE(documentiRicevuti(*m_server).size(), inviati);
    if (instradamento == QLatin1String("proxy")) {
        QVERIFY(!proxy.richieste.isEmpty());
        // Each CONNECT must name the server's port, which shows every call went through the
        // tunnel.
        for (const QByteArray &r : proxy.richieste)
            QVERIFY2(r.startsWith("CONNECT 127.0.0.1:" + QByteArray::number(m_server->port())), r.constData());
    }
    // At least one box comes before the final one that is checked here.
    QVERIFY(UiScript::boxes().size() >= 2);
    const ShownBox messaggio = UiScript::lastBox();
    QCOMPARE(messaggio.title, titolo);
    QCOMPARE(messaggio.icon, icona);
    QVERIFY2(messaggio.text.startsWith(inizioTesto), qPrintable(messaggio.text));
    // Whatever the outcome, the progress label is hidden again and the hourglass released.
    QVERIFY(finestra.lblPercent->isHidden());
    QVERIFY(!Hourglass::isBusy());
}

QTEST_MAIN(TestSinfod)
#include "tst_sinfod.moc"
