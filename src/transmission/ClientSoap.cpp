/*
 * Posts one SOAP call at a time. MSSoapInit must run first to check and store the endpoint.
 * ImpostaProxy can then route the owned HttpTransfer through a proxy. Chiama builds the envelope
 * with Busta, posts it, waits for the transfer to finish and pulls the result element out of the
 * answer with a streaming XML reader. Transport failures, HTTP errors (with their SOAP fault text)
 * and unrecognised answers each become a RuntimeError with its own number.
 */
#include "transmission/ClientSoap.h"

#include "platform/Convert.h"
#include "platform/HttpTransfer.h"
#include "platform/LineEnds.h"

#include <QNetworkProxy>
#include <QUrl>
#include <QXmlStreamReader>

namespace {
// The SOAP 1.1 envelope namespace, bound to the soap prefix in Busta.
const QString spazioBusta = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Element text of the envelope: only what XML itself needs.
QString testoElemento(const QString &testo)
{
    QString r;
    r.reserve(testo.size());
    for (const QChar c : testo) {
        switch (c.unicode()) {
        case '&': r += QStringLiteral("&amp;"); break;
        case '<': r += QStringLiteral("&lt;"); break;
        case '>': r += QStringLiteral("&gt;"); break;
        // An XML parser would read a literal CR back as a line feed under line-end normalisation;
        // the character reference keeps it. Quotes need no escaping in element text.
        case '\r': r += QStringLiteral("&#13;"); break;
        default: r += c;
        }
    }
    return r;
}

// The text of the first element named nome in an answer, or a null text.
QString elemento(const QString &xml, const QString &nome)
{
    // name() is the local name, so a match ignores any prefix. The first match in document order
    // wins, however deep it is. A parse error ends the loop, because atEnd is then true, and the
    // result is a null text.
    QXmlStreamReader lettore(xml);
    while (!lettore.atEnd()) {
        if (lettore.readNext() == QXmlStreamReader::StartElement && lettore.name() == nome)
            return lettore.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return QString();
}
}

// The object owns its transfer and deletes it in the destructor; copying is disabled so it is
// never deleted twice.
ClientSoap::ClientSoap() : m_inet(new HttpTransfer) {}

ClientSoap::~ClientSoap()
{
    delete m_inet;
}

QString ClientSoap::spazioNomi()
{
    return QStringLiteral("urn:karvelos:sinfod");
}

void ClientSoap::MSSoapInit(const QString &indirizzoWsdl)
{
    QUrl indirizzo(indirizzoWsdl.trimmed(), QUrl::StrictMode);
    if (!indirizzo.isValid() || indirizzo.host().isEmpty() || indirizzo.scheme().toLower() != QLatin1String("https"))
        throw RuntimeError(IndirizzoNonValido,
                           QStringLiteral("Indirizzo del servizio SINFOD non valido: ") + HttpTransfer::withoutCredentials(indirizzoWsdl));
    indirizzo.setQuery(QString());
    m_indirizzo = indirizzo.toString();
}

void ClientSoap::ImpostaProxy(const QString &server, const QString &porta)
{
    bool ok = false;
    const uint numero = porta.trimmed().toUInt(&ok);
    // Example: " 8080 " becomes 8080, while "0", "70000" or "abc" throw 5408 before the transfer's
    // proxy is touched.
    if (!ok || numero == 0 || numero > 65535)
        throw RuntimeError(ProxyNonValido, QStringLiteral("Porta del server proxy non valida: \"") + porta + QLatin1Char('"'));
    m_inet->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, server.trimmed(), quint16(numero)));
}

QString ClientSoap::Busta(const QString &operazione, const QString &argomento)
{
    // The multi-argument arg replaces %1 to %4 in one pass, so a percent sign followed by a digit
    // inside the escaped argument is not substituted again.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + crlf
            + QStringLiteral("<soap:Envelope xmlns:soap=\"%1\"><soap:Body>"
                             "<%2 xmlns=\"%3\"><xmlPercorsi>%4</xmlPercorsi></%2>"
                             "</soap:Body></soap:Envelope>"))
        .arg(spazioBusta, operazione, spazioNomi(), testoElemento(argomento));
}

QString ClientSoap::Chiama(const QString &operazione, const QString &argomento)
{
    if (m_indirizzo.isEmpty())
        throw RuntimeError(IndirizzoNonValido, QStringLiteral("Client SOAP non inizializzato"));
    int ultimoStato = HttpTransfer::None;
    // Records the last state the transfer reports. The connection is removed right after waitIdle
    // because the lambda refers to this local variable.
    const auto collegamento = QObject::connect(m_inet, &HttpTransfer::stateChanged, m_inet,
                                               [&ultimoStato](int stato) { ultimoStato = stato; });
    // The envelope is plain ASCII (the argument's own characters are escaped by the caller), so the
    // transfer's Windows-1252 body is also valid UTF-8.
    const QString intestazioni = QStringLiteral("Content-Type: text/xml; charset=utf-8") + crlf
                                 + QStringLiteral("SOAPAction: \"") + spazioNomi() + QLatin1Char('/') + operazione
                                 + QLatin1Char('"') + crlf;
    m_inet->execute(m_indirizzo, QStringLiteral("POST"), Busta(operazione, argomento), intestazioni);
    m_inet->waitIdle();
    QObject::disconnect(collegamento);

    // A nonzero responseCode is treated as a transport error code; the HTTP status is read
    // separately below.
    if (ultimoStato == HttpTransfer::Error || m_inet->responseCode() != 0) {
        const int codice = m_inet->responseCode();
        const QString descrizione = HttpTransfer::describe(codice);
        // Connection, name-resolution and time-out failures become 5406, which
        // MessaggioEsitoSinfod answers with proxy advice; any other code is thrown with its own
        // number.
        if (codice == HttpTransfer::CannotConnect || codice == HttpTransfer::NameNotResolved || codice == HttpTransfer::Timeout)
            throw RuntimeError(ServizioNonRaggiungibile,
                               QStringLiteral("Impossibile raggiungere il servizio SINFOD (") + m_inet->host()
                                   + QStringLiteral("): ") + descrizione);
        throw RuntimeError(codice, descrizione);
    }
    QString risposta;
    // Reads the body in chunks of up to 4096 characters until an empty chunk comes back.
    for (QString pezzo = m_inet->getChunk(4096); !pezzo.isEmpty(); pezzo = m_inet->getChunk(4096))
        risposta += pezzo;
    const int stato = m_inet->httpStatus();
    // A status outside 200–299 adds the SOAP faultstring to the message when the answer carries
    // one.
    if (stato < 200 || stato > 299) {
        const QString guasto = elemento(risposta, QStringLiteral("faultstring"));
        throw RuntimeError(ErroreServizio, QStringLiteral("Il servizio SINFOD ha risposto con un errore (HTTP ")
                                               + QString::number(stato) + QStringLiteral(")")
                                               + (guasto.isEmpty() ? QString() : QStringLiteral(": ") + guasto));
    }
    const QString risultato = elemento(risposta, operazione + QStringLiteral("Result"));
    // An answer with the operation's Response element but no Result element is accepted and
    // returns a null text; only an answer with neither throws 5409.
    if (risultato.isNull() && elemento(risposta, operazione + QStringLiteral("Response")).isNull())
        throw RuntimeError(RispostaNonValida, QStringLiteral("Risposta del servizio SINFOD non riconosciuta"));
    return risultato;
}
