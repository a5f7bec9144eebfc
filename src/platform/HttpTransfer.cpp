/*
 * Runs one HTTPS request at a time through a QNetworkAccessManager and reports its course as
 * forward-only state numbers, then idle. execute checks the address and any forwarded ones, then
 * builds the request: URL credentials become a Basic header, the caller's headers are added, and
 * TLS uses peer verification plus optional extra CAs. It starts the request and returns at once. A
 * refusal is reported later through failLater, so callers always see Error and idle arrive
 * asynchronously. A single-shot timer, restarted on every sign of progress, aborts a stalled
 * reply; onFinished then turns the outcome into either an answer read with getChunk or a transport
 * code. m_serial tags each request so that queued callbacks of an earlier or cancelled one do
 * nothing.
 */
#include "platform/HttpTransfer.h"

#include "platform/Encoding.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

namespace {

// Used only when neither setRequestTimeout nor the settings give a positive number of seconds.
const int defaultTimeoutSeconds = 60;

// A function-local static, so the source exists on first use and is shared by every HttpTransfer.
std::function<HttpTransfer::Settings()> &settingsSource()
{
    static std::function<HttpTransfer::Settings()> source;
    return source;
}

HttpTransfer::Settings currentSettings()
{
    // With no source installed, a default Settings is used: timeout 0, which means 60 seconds, and
    // no CA file.
    return settingsSource() ? settingsSource()() : HttpTransfer::Settings();
}

// Folds the handshake's errors into one code. For example, [HostNameMismatch,
// SelfSignedCertificate] gives CertNameInvalid first, then InvalidCa replaces it.
// [CertificateExpired, HostNameMismatch] keeps CertDateInvalid, because the first reason wins
// unless InvalidCa follows. Errors not listed give InvalidCertificate; an empty list gives 0,
// which onFinished reads as no SSL cause.
int sslErrorCode(const QList<QSslError> &errors)
{
    int code = 0;
    for (const QSslError &e : errors) {
        int c = HttpTransfer::InvalidCertificate;
        switch (e.error()) {
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::CertificateUntrusted:
        case QSslError::InvalidCaCertificate:
            c = HttpTransfer::InvalidCa;
            break;
        case QSslError::HostNameMismatch:
            c = HttpTransfer::CertNameInvalid;
            break;
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            c = HttpTransfer::CertDateInvalid;
            break;
        case QSslError::CertificateRevoked:
            c = HttpTransfer::CertificateRevoked;
            break;
        default:
            break;
        }
        // An untrusted authority is what the user can act on: it wins over the other reasons.
        if (code == 0 || c == HttpTransfer::InvalidCa)
            code = c;
    }
    return code;
}

// These two Qt ranges are the 4xx/5xx replies. They still carry a status and a page, so onFinished
// takes them as answers rather than failures.
bool isHttpStatusError(QNetworkReply::NetworkError e)
{
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
        || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

// Every proxy failure reads as CannotConnect; any error not listed becomes InternalError.
int transportCode(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError: return HttpTransfer::CannotConnect;
    case QNetworkReply::RemoteHostClosedError: return HttpTransfer::ConnectionAborted;
    case QNetworkReply::HostNotFoundError: return HttpTransfer::NameNotResolved;
    case QNetworkReply::TimeoutError: return HttpTransfer::Timeout;
    case QNetworkReply::OperationCanceledError: return HttpTransfer::OperationCancelled;
    case QNetworkReply::SslHandshakeFailedError: return HttpTransfer::SecurityChannelError;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return HttpTransfer::ConnectionReset;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError: return HttpTransfer::CannotConnect;
    case QNetworkReply::ProtocolUnknownError: return HttpTransfer::UnrecognizedScheme;
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure: return HttpTransfer::InvalidServerResponse;
    default: return HttpTransfer::InternalError;
    }
}

}

HttpTransfer::HttpTransfer(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    // Only the addresses of the settings are ever reached: no proxy from the environment.
    m_manager->setProxy(QNetworkProxy::NoProxy);
    // Replies are freed by this class (deleteLater in onFinished and cancel, delete in the
    // destructor), not by the manager.
    m_manager->setAutoDeleteReplies(false);
    m_timer->setSingleShot(true);
    // Fires only after a whole time-out with no touch(). abort() makes the reply finish with a
    // cancel error, and m_timedOut makes onFinished report Timeout instead.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        m_timedOut = true;
        m_reply->abort();
    });
}

HttpTransfer::~HttpTransfer()
{
    if (m_reply) {
        // Disconnected first so that the finished signal of the abort never reaches onFinished of
        // an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
    // A wait still running must not wait forever (its window keeps closing out during requests).
    if (m_executing) {
        m_executing = false;
        emit idle();
    }
}

QString HttpTransfer::withoutCredentials(const QString &url)
{
    QUrl u(url);
    // An invalid address gives an empty text instead of echoing text that may hold credentials.
    if (!u.isValid())
        return QString();
    u.setUserInfo(QString());
    return u.toString();
}

QString HttpTransfer::describe(int code)
{
    switch (code) {
    case Timeout: return QStringLiteral("Il server non ha risposto entro il tempo massimo di attesa");
    case InternalError: return QStringLiteral("Errore interno nella trasmissione");
    case InvalidUrl: return QStringLiteral("Indirizzo del server non valido");
    case UnrecognizedScheme: return QStringLiteral("Protocollo dell'indirizzo non riconosciuto");
    case NameNotResolved: return QStringLiteral("Impossibile risolvere il nome del server");
    case OperationCancelled: return QStringLiteral("Operazione annullata");
    case PostIsNonSecure:
        return QStringLiteral("Le credenziali e l'identità di accesso viaggiano solo su una connessione sicura (https): "
                              "l'indirizzo del servizio non è https, nulla è stato inviato");
    case CannotConnect: return QStringLiteral("Impossibile stabilire la connessione con il server");
    case ConnectionAborted: return QStringLiteral("Connessione con il server interrotta");
    case ConnectionReset: return QStringLiteral("Connessione con il server reimpostata");
    case CertDateInvalid: return QStringLiteral("Il certificato del server è scaduto o non ancora valido");
    case CertNameInvalid: return QStringLiteral("Il certificato del server è intestato a un altro nome");
    case InvalidCa:
        return QStringLiteral("Il certificato del server è rilasciato da un'autorità di certificazione non attendibile");
    case InvalidServerResponse: return QStringLiteral("Risposta del server non riconosciuta");
    case SecurityChannelError: return QStringLiteral("Impossibile stabilire un canale sicuro con il server");
    case InvalidCertificate: return QStringLiteral("Il certificato del server non è valido");
    case CertificateRevoked: return QStringLiteral("Il certificato del server è stato revocato");
    }
    // Any code not listed, 0 included, gets the generic text.
    return QStringLiteral("Errore di trasmissione");
}

void HttpTransfer::setSettingsSource(std::function<Settings()> source)
{
    settingsSource() = std::move(source);
}

// The per-object value wins, then the settings, then 60. For example, with requestTimeout 0 and
// settings 15 the result is 15; with settings 0 it is 60.
int HttpTransfer::effectiveTimeoutSeconds(const Settings &settings) const
{
    if (m_requestTimeout > 0)
        return m_requestTimeout;
    return settings.timeoutSeconds > 0 ? settings.timeoutSeconds : defaultTimeoutSeconds;
}

QList<QSslCertificate> HttpTransfer::extraCaCertificates(const Settings &settings)
{
    if (settings.caFile.isEmpty())
        return {};
    QFile f(settings.caFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    // PEM is tried first and DER only when nothing parsed. An unreadable file or one with no
    // certificates gives an empty list, so only the system CAs are used.
    QList<QSslCertificate> certs = QSslCertificate::fromData(data, QSsl::Pem);
    if (certs.isEmpty())
        certs = QSslCertificate::fromData(data, QSsl::Der);
    return certs;
}

namespace {

// Why an address may not be asked for, or 0. Every exchange of the program carries credentials or the
// login identity (the authentication page gives it back): nothing goes out over plain http.
int refusal(const QString &url, const QUrl &target)
{
    if (url.trimmed().isEmpty() || !target.isValid() || target.host().isEmpty())
        return HttpTransfer::InvalidUrl;
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return HttpTransfer::UnrecognizedScheme;
    if (scheme != QLatin1String("https"))
        return HttpTransfer::PostIsNonSecure;
    return 0;
}

}

bool HttpTransfer::execute(const QString &url, const QString &operation, const QString &body, const QString &headers,
                           const QStringList &forwarded)
{
    // false is returned only while busy; a refused address still returns true, since its failure
    // arrives later as Error.
    if (m_executing)
        return false;
    m_executing = true;
    m_timedOut = false;
    m_cancelled = false;
    m_sslCode = 0;
    m_lastProgress = None;
    m_responseCode = 0;
    m_responseInfo.clear();
    m_httpStatus = 0;
    m_answer.clear();
    m_pos = 0;
    // Every piece of per-request state is reset before anything can fail. The bump invalidates
    // callbacks still queued for the previous request.
    ++m_serial;

    // StrictMode makes a malformed address invalid instead of silently corrected, so refusal
    // rejects it.
    QUrl target(url, QUrl::StrictMode);
    // Set even for refused requests, so host() can name the server in the error message.
    m_host = target.host();
    if (const int code = refusal(url, target)) {
        failLater(code);
        return true;
    }
    // The server would fetch a forwarded address with the same identity: it may not leak it either.
    for (const QString &address : forwarded)
        if (const int code = refusal(address, QUrl(address, QUrl::StrictMode))) {
            failLater(code);
            return true;
        }
    QByteArray authorization;
    if (!target.userInfo().isEmpty()) {
        const QString user = target.userName(QUrl::FullyDecoded);
        const QString password = target.password(QUrl::FullyDecoded);
        authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
        target.setUserInfo(QString());
    }

    QNetworkRequest request(target);
    // HTTP/1.1 only, redirects not followed, the cache bypassed, and no credentials reused from
    // earlier requests.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    bool hasContentType = false;
    // Both CR LF and bare LF split lines. A line with no colon, or starting with one, is skipped.
    // For example, "X-A: 1\r\nbad\r\n:y" yields only X-A.
    for (const QString &line : headers.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts)) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLatin1();
        const QByteArray value = Encoding::toWin1252(line.mid(colon + 1).trimmed());
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            hasContentType = true;
        // The credentials travel only as the address gave them.
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
            continue;
        request.setRawHeader(name, value);
    }
    // The default type is set only when a body is sent and the caller gave no Content-Type.
    if (!hasContentType && !body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=windows-1252"));

    // Read once per request and kept, so every touch() of this request uses the same time-out.
    m_settings = currentSettings();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = extraCaCertificates(m_settings);
    if (!extra.isEmpty())
        ssl.addCaCertificates(extra);
    request.setSslConfiguration(ssl);

    const QByteArray payload = Encoding::toWin1252(body);
    // For example, " post " becomes POST. Any verb other than GET and POST is sent as a custom
    // request carrying the payload.
    const QByteArray verb = operation.trimmed().toUpper().toLatin1();
    QNetworkReply *reply = nullptr;
    if (verb == "GET")
        reply = m_manager->get(request);
    else if (verb == "POST")
        reply = m_manager->post(request, payload);
    else
        reply = m_manager->sendCustomRequest(request, verb, payload);
    m_reply = reply;

    connect(reply, &QNetworkReply::finished, this, &HttpTransfer::onFinished);
    connect(reply, &QNetworkReply::sslErrors, this, &HttpTransfer::onSslErrors);
    // Every state goes through progress(), which drops repeats and states lower than the last one.
    connect(reply, &QNetworkReply::encrypted, this, [this] { progress(Connected); });
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        touch();
        progress(Requesting);
        // RequestSent comes only when the total is known and all of it has gone.
        if (total > 0 && sent >= total)
            progress(RequestSent);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { progress(ReceivingResponse); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { touch(); });
    connect(reply, &QNetworkReply::readyRead, this, [this] { touch(); });

    const quint64 serial = m_serial;
    // ResolvingHost and Connecting go out on the next event-loop turn, and only if this same
    // request is still running.
    QTimer::singleShot(0, this, [this, serial] {
        if (serial != m_serial || !m_executing)
            return;
        progress(ResolvingHost);
        progress(Connecting);
    });
    // Armed at the start, so a request that never shows progress still times out.
    touch();
    return true;
}

void HttpTransfer::touch()
{
    if (m_executing)
        m_timer->start(effectiveTimeoutSeconds(m_settings) * 1000);
}

void HttpTransfer::progress(State state)
{
    // States only move forward; each is raised once.
    if (!m_executing || state <= m_lastProgress)
        return;
    m_lastProgress = state;
    emit stateChanged(state);
}

void HttpTransfer::failLater(int code)
{
    const quint64 serial = m_serial;
    // The serial check drops the failure if cancel or a new execute has come in meanwhile.
    QTimer::singleShot(0, this, [this, serial, code] {
        if (serial != m_serial || !m_executing)
            return;
        m_responseCode = code;
        m_responseInfo = describe(code);
        emit stateChanged(Error);
        finish();
    });
}

void HttpTransfer::onSslErrors(const QList<QSslError> &errors)
{
    // Never ignored: the handshake fails and the code tells why.
    m_sslCode = sslErrorCode(errors);
}

void HttpTransfer::onFinished()
{
    QNetworkReply *reply = m_reply;
    // Ignores a finished signal from any reply that is not the current one.
    if (!reply || sender() != reply)
        return;
    m_reply = nullptr;
    m_timer->stop();
    // deleteLater, because this runs inside the reply's own signal.
    reply->deleteLater();
    if (m_cancelled) {
        finish();
        return;
    }

    const QNetworkReply::NetworkError err = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // For example, a 404 gives httpStatus 404, its page as the answer, and ResponseCompleted. A
    // timed-out reply is never an answer.
    if (!m_timedOut && status.isValid() && (err == QNetworkReply::NoError || isHttpStatusError(err))) {
        m_httpStatus = status.toInt();
        m_answer = Encoding::fromWin1252(reply->readAll());
        m_pos = 0;
        progress(ResponseReceived);
        emit stateChanged(ResponseCompleted);
        finish();
        return;
    }

    int code;
    // Precedence: time-out, then the SSL cause, then no error without a status
    // (InvalidServerResponse), then the proxy case, then the mapping.
    if (m_timedOut)
        code = Timeout;
    else if (m_sslCode != 0)
        code = m_sslCode;
    else if (err == QNetworkReply::NoError)
        code = InvalidServerResponse;
    else if (err == QNetworkReply::UnknownNetworkError && m_manager->proxy().type() != QNetworkProxy::NoProxy)
        code = CannotConnect;   // a tunnel the proxy refused comes back as an unknown network error
    else
        code = transportCode(err);
    m_responseCode = code;
    m_responseInfo = describe(code);
    emit stateChanged(Error);
    finish();
}

void HttpTransfer::finish()
{
    m_timer->stop();
    // Cleared before idle, so a handler of idle may call execute again.
    m_executing = false;
    emit idle();
}

QString HttpTransfer::getChunk(int size)
{
    // For example, a 2500-character answer read with size 1024 gives 1024, 1024 and 452
    // characters, then empty text; execute resets the position.
    if (size <= 0 || m_pos >= m_answer.size())
        return QString();
    const QString piece = m_answer.mid(m_pos, size);
    m_pos += piece.size();
    return piece;
}

void HttpTransfer::cancel()
{
    if (!m_executing)
        return;
    m_cancelled = true;
    // The serial bump silences pending failLater and progress callbacks. Disconnecting keeps the
    // abort's finished signal away from onFinished.
    ++m_serial;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    finish();
}

void HttpTransfer::setProxy(const QNetworkProxy &proxy)
{
    // Applies to requests started after this call.
    m_manager->setProxy(proxy);
}

void HttpTransfer::waitIdle()
{
    if (!m_executing)
        return;
    // Other events, user input included, run while waiting. The loop quits on idle, which comes
    // from finish or the destructor.
    QEventLoop loop;
    connect(this, &HttpTransfer::idle, &loop, &QEventLoop::quit);
    if (m_executing)
        loop.exec(QEventLoop::AllEvents);
}
