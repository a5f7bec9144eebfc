/*
 * Serves HTTPS on a QTcpServer. Accepted sockets become QSslSocket with the configured certificate
 * chain and key, and get a per-connection buffer and waiting flag in m_connections. onReadyRead
 * passes the buffer to takeRequest. The waiting flag lets only one request on a connection be
 * answered at a time; write clears it and restarts parsing for bytes already buffered. Paths under
 * /control/ read or clear the log, stop the application, or queue scripted answers. Every other
 * request is logged as JSON, then answered either by the first matching scripted answer or by
 * exchange, which routes it to handlers for versions, numbers, registry files, uploads, TESMA
 * pages, approved courses and a SOAP endpoint with its WSDL. Text bodies go out as windows-1252.
 */
#include "RegionServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// A Content-Length above 64 MiB (67,108,864 bytes) marks the request malformed.
const int maxRequestBytes = 64 * 1024 * 1024;

// Reason phrase for the status line; any status not listed gets the generic "Status".
const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    }
    return "Status";
}

// '+' becomes a space before percent-decoding, so an encoded plus survives: "a+b%2B" gives "a b+".
// The bytes are then read as windows-1252.
QString percentDecode(const QByteArray &raw)
{
    QByteArray bytes = raw;
    bytes.replace('+', ' ');
    return fromWin1252(QByteArray::fromPercentEncoding(bytes));
}

// Namespace the SOAP operation element must carry. It is also the WSDL's target namespace and the
// prefix of its soapAction.
const QString soapNamespace = QStringLiteral("urn:karvelos:sinfod");

// toHtmlEscaped replaces <, >, & and the double quote, which keeps a fault reason from breaking
// the SOAP XML.
QString xmlEscape(const QString &s)
{
    return s.toHtmlEscaped();
}

}

// Falls back to Latin-1 when no windows-1252 codec exists. The two differ only for bytes 0x80 to
// 0x9F.
QString fromWin1252(const QByteArray &bytes)
{
    QStringDecoder d("windows-1252");
    if (!d.isValid())
        return QString::fromLatin1(bytes);
    return d.decode(bytes);
}

// The Latin-1 fallback turns characters it cannot encode into '?'.
QByteArray toWin1252(const QString &text)
{
    QStringEncoder e("windows-1252");
    if (!e.isValid())
        return text.toLatin1();
    return e.encode(text);
}

// Splits on '&' and drops empty parts, so "a=1&&b" gives two pairs. Only the first '=' separates
// name from value, and a part with no '=' gets an empty value. Order and duplicate names are kept.
QList<QPair<QString, QString>> parseForm(const QByteArray &form)
{
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray &part : form.split('&')) {
        if (part.isEmpty())
            continue;
        const int eq = part.indexOf('=');
        if (eq < 0)
            pairs.append({percentDecode(part), QString()});
        else
            pairs.append({percentDecode(part.left(eq)), percentDecode(part.mid(eq + 1))});
    }
    return pairs;
}

// The first occurrence of a name wins: "x=1&x=2" maps x to "1".
static QHash<QString, QString> formMap(const QByteArray &form)
{
    QHash<QString, QString> map;
    for (const auto &p : parseForm(form))
        if (!map.contains(p.first))
            map.insert(p.first, p.second);
    return map;
}

// Case-insensitive and the first match wins. An absent header and an empty value both give an
// empty array.
QByteArray RegionServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

// The counter starts at firstNumber and is raised to the stored value only if the file holds a
// larger number. With firstNumber 100, a file holding "250" gives 250; "50", an unreadable file or
// text that is not a number leaves 100.
RegionServer::RegionServer(const RegionServerOptions &options, QObject *parent)
    : QTcpServer(parent), m_options(options), m_nextNumber(options.firstNumber)
{
    if (options.numberFile.isEmpty())
        return;
    QFile f(options.numberFile);
    bool ok = false;
    const qint64 stored = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong(&ok) : 0;
    if (ok && stored > m_nextNumber)
        m_nextNumber = stored;
}

void RegionServer::incomingConnection(qintptr handle)
{
    // Needs a parent, so a socket is freed with the server if it is never disconnected.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificateChain(m_options.certificates);
    conf.setPrivateKey(m_options.key);
    // Clients are not asked for a certificate; only the server side authenticates.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(conf);
    // The entry exists before the handshake starts, so the first decrypted readyRead finds its
    // buffer.
    m_connections.insert(socket, Connection());
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        m_connections.remove(socket);
        socket->deleteLater();
    });
    // A client that refuses our certificate just goes away.
    connect(socket, &QSslSocket::errorOccurred, this, [socket](QAbstractSocket::SocketError) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            socket->deleteLater();
    });
    socket->startServerEncryption();
}

// Appends new bytes and parses complete requests one by one. waiting is set before dispatch, so a
// pipelined second request stays buffered until write clears the flag. The entry is looked up
// again after dispatch because dispatching can lead to it being removed through the disconnected
// handler.
void RegionServer::onReadyRead(QSslSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->buffer += socket->readAll();
    while (!it->waiting) {
        Request request;
        bool malformed = false;
        if (!takeRequest(it->buffer, request, malformed)) {
            if (malformed) {
                // A malformed request gets a 400 with a close, and the buffer is dropped so the
                // same bytes are not parsed again.
                write(socket, text(QStringLiteral("ERRORE: richiesta non valida"), 400), true);
                it->buffer.clear();
            }
            return;
        }
        it->waiting = true;
        dispatch(socket, request);
        it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
    }
}

// Returns true only once the whole header and body are in the buffer, then removes them. False
// with malformed unset means wait for more. Example: a header ending at index 100 with
// Content-Length 10 needs 114 bytes; bytes beyond those stay for the next request.
bool RegionServer::takeRequest(QByteArray &buffer, Request &request, bool &malformed)
{
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // A header still unfinished after 64 KiB is treated as malformed instead of buffered
        // forever.
        malformed = buffer.size() > 65536;
        return false;
    }
    // Lines are split on LF and trimmed, so CRLF and bare LF endings are both accepted.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // The request line must have exactly three space-separated parts and an HTTP/1.x version.
    if (first.size() != 3 || !first.at(2).startsWith("HTTP/1.")) {
        malformed = true;
        return false;
    }
    request.method = first.at(0).toUpper();
    const QByteArray target = first.at(1);
    // The target is split at its first '?' into path and raw query; neither is decoded here.
    const int q = target.indexOf('?');
    request.path = q < 0 ? target : target.left(q);
    request.query = q < 0 ? QByteArray() : target.mid(q + 1);
    qint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // A repeated Content-Length takes the last one; a value that is not a number counts as 0.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            malformed = true;   // clients of this server always send a length
            return false;
        }
    }
    // A negative length is refused along with an oversized one, so buffer arithmetic below never
    // goes backwards.
    if (length < 0 || length > maxRequestBytes) {
        malformed = true;
        return false;
    }
    // end + 4 skips the blank line that ends the header.
    if (buffer.size() < end + 4 + length)
        return false;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return true;
}

bool RegionServer::isControl(const Request &r) const
{
    return r.path.startsWith("/control/");
}

void RegionServer::dispatch(QSslSocket *socket, const Request &request)
{
    // Control requests are never logged, so reading the log does not change it.
    if (isControl(request)) {
        bool stop = false;
        const Answer a = control(request, stop);
        write(socket, a, stop);
        if (stop) {
            socket->flush();
            // The reply is flushed and the application quits 100 ms later, giving the answer time
            // to leave.
            QTimer::singleShot(100, qApp, &QCoreApplication::quit);
        }
        return;
    }
    // Recorded before the answer is chosen, so requests answered by a scripted entry appear in the
    // log too.
    m_received.append(record(request));
    const QString path = QString::fromLatin1(request.path);
    for (int i = 0; i < m_scripted.size(); ++i) {
        // Scripted answers are used first-queued first. An empty path matches any request;
        // otherwise the path must match case-insensitively. Each entry is consumed once.
        if (m_scripted.at(i).first.isEmpty() || m_scripted.at(i).first.compare(path, Qt::CaseInsensitive) == 0) {
            const Answer a = m_scripted.takeAt(i).second;
            deliver(socket, request, a);
            return;
        }
    }
    deliver(socket, request, exchange(request));
}

void RegionServer::deliver(QSslSocket *socket, const Request &request, const Answer &answer)
{
    // No reply is ever written and waiting stays set, so later requests on this connection are not
    // answered either.
    if (answer.hang)
        return;   // the connection stays open and silent
    const bool close = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    if (answer.delayMs <= 0) {
        write(socket, answer, close);
        return;
    }
    // The socket may be gone by the time the delay ends; the guard skips the write then.
    QPointer<QSslSocket> guard(socket);
    QTimer::singleShot(answer.delayMs, this, [this, guard, answer, close] {
        if (guard)
            write(guard, answer, close);
    });
}

// Content-Length is always the full body size. With cut, only the first half is sent and the
// socket is aborted 50 ms later: a 10-byte body announces 10 and sends 5, so the client sees a
// truncated reply.
void RegionServer::write(QSslSocket *socket, const Answer &answer, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    out += "Content-Type: " + answer.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto &h : answer.extra)
        out += h.first + ": " + h.second + "\r\n";
    out += close || answer.cut ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    if (answer.cut) {
        out += answer.body.left(answer.body.size() / 2);
        socket->write(out);
        socket->flush();
        QPointer<QSslSocket> guard(socket);
        QTimer::singleShot(50, this, [guard] {
            if (guard)
                guard->abort();
        });
        return;
    }
    out += answer.body;
    socket->write(out);
    auto it = m_connections.find(socket);
    if (it != m_connections.end())
        it->waiting = false;
    if (close)
        socket->disconnectFromHost();
    else if (it != m_connections.end() && !it->buffer.isEmpty())
        QTimer::singleShot(0, this, [this, guard = QPointer<QSslSocket>(socket)] {
            if (guard)
                onReadyRead(guard);
        });
}

// Headers are stored as [name, value] pairs in arrival order; the body is stored both decoded and
// as raw base64. user and authorized are filled in for every path, including ones that need no
// login.
QJsonObject RegionServer::record(const Request &r) const
{
    QJsonObject o;
    o.insert(QStringLiteral("method"), QString::fromLatin1(r.method));
    o.insert(QStringLiteral("path"), QString::fromLatin1(r.path));
    o.insert(QStringLiteral("query"), QString::fromLatin1(r.query));
    QJsonArray headers;
    for (const auto &h : r.headers)
        headers.append(QJsonArray{QString::fromLatin1(h.first), fromWin1252(h.second)});
    o.insert(QStringLiteral("headers"), headers);
    o.insert(QStringLiteral("body"), fromWin1252(r.body));
    // The bytes as they arrived, for exchanges whose encoding is part of what is checked.
    o.insert(QStringLiteral("bodyBase64"), QString::fromLatin1(r.body.toBase64()));
    QString user;
    const bool ok = authorized(r, user);
    o.insert(QStringLiteral("user"), user);
    o.insert(QStringLiteral("authorized"), ok);
    return o;
}

RegionServer::Answer RegionServer::control(const Request &r, bool &stop)
{
    stop = false;
    // The whole log as a compact JSON array, oldest request first.
    if (r.path == "/control/received") {
        QJsonArray all;
        for (const QJsonObject &o : m_received)
            all.append(o);
        Answer a;
        a.contentType = "application/json";
        a.body = QJsonDocument(all).toJson(QJsonDocument::Compact);
        return a;
    }
    // Clears both the log and any scripted answers still queued.
    if (r.path == "/control/clear") {
        m_received.clear();
        m_scripted.clear();
        return text(QStringLiteral("OK"));
    }
    if (r.path == "/control/stop") {
        stop = true;
        return text(QStringLiteral("OK"));
    }
    // The body may be one object or an array of them. Missing fields default to status 200, repeat
    // 1, delayMs 0, and hang and cut off. The body is encoded to windows-1252 and then repeated:
    // "ab" with repeat 3 gives "ababab". A GET on this path gets the 404 below.
    if (r.path == "/control/next" && r.method == "POST") {
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        QJsonArray items = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
        for (const QJsonValue &v : items) {
            const QJsonObject o = v.toObject();
            Answer a;
            a.status = o.value(QStringLiteral("status")).toInt(200);
            if (o.contains(QStringLiteral("contentType")))
                a.contentType = o.value(QStringLiteral("contentType")).toString().toLatin1();
            QByteArray body = toWin1252(o.value(QStringLiteral("body")).toString());
            const int repeat = o.value(QStringLiteral("repeat")).toInt(1);
            a.body = repeat > 1 ? body.repeated(repeat) : body;
            a.delayMs = o.value(QStringLiteral("delayMs")).toInt(0);
            a.hang = o.value(QStringLiteral("hang")).toBool(false);
            a.cut = o.value(QStringLiteral("cut")).toBool(false);
            m_scripted.append({o.value(QStringLiteral("path")).toString(), a});
        }
        return text(QStringLiteral("OK"));
    }
    return text(QStringLiteral("ERRORE: comando di controllo sconosciuto"), 404);
}

// Only Basic is understood. user is the part before the first colon and is set even when the login
// is refused; the whole decoded "user:password" string must be among the configured users.
bool RegionServer::authorized(const Request &r, QString &user) const
{
    const QByteArray auth = r.header("Authorization");
    if (!auth.startsWith("Basic "))
        return false;
    const QString pair = QString::fromUtf8(QByteArray::fromBase64(auth.mid(6).trimmed()));
    user = pair.section(QLatin1Char(':'), 0, 0);
    return m_options.users.contains(pair);
}

RegionServer::Answer RegionServer::unauthorized() const
{
    Answer a = html(QStringLiteral("<html><head><title>401</title></head><body><h1>401 - Accesso non autorizzato</h1>"
                                   "<p>Credenziali mancanti o non valide.</p></body></html>"),
                    401);
    // The WWW-Authenticate challenge makes HTTP clients retry with credentials.
    a.extra.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"KARVELOS\"")));
    return a;
}

// Only status and body are set; the content type keeps the Answer default.
RegionServer::Answer RegionServer::text(const QString &body, int status)
{
    Answer a;
    a.status = status;
    a.body = toWin1252(body);
    return a;
}

RegionServer::Answer RegionServer::html(const QString &body, int status)
{
    Answer a;
    a.status = status;
    a.contentType = "text/html; charset=windows-1252";
    a.body = toWin1252(body);
    return a;
}

RegionServer::Answer RegionServer::exchange(const Request &r)
{
    // The path is lowercased, so routing ignores case.
    const QString path = QString::fromLatin1(r.path).toLower();
    const bool post = r.method == "POST";
    // Credentials are checked before the method, so an unauthenticated GET gets 401, not 405.
    auto needsAuth = [&](Answer (RegionServer::*handler)(const Request &)) {
        QString user;
        if (!authorized(r, user))
            return unauthorized();
        if (!post)
            return text(QStringLiteral("ERRORE: metodo non ammesso"), 405);
        return (this->*handler)(r);
    };
    if (path == QLatin1String("/karvelos/versione.asp"))
        return needsAuth(&RegionServer::version);
    if (path == QLatin1String("/karvelos/nuovonumero.asp"))
        return needsAuth(&RegionServer::newNumber);
    if (path == QLatin1String("/karvelos/anagrafiche.asp"))
        return needsAuth(&RegionServer::registry);
    if (path == QLatin1String("/karvelos/ricevi.asp") || path == QLatin1String("/cgi-bin/fp/upload/allegati_fp_upload"))
        return needsAuth(&RegionServer::upload);
    if (path == QLatin1String("/karvelos/autenticazione.asp"))
        return authenticationPage();
    if (path == QLatin1String("/karvelos/ponte.asp"))
        return bridge(r);
    // Parameters come from the body on POST and from the query string otherwise.
    if (path == QLatin1String("/karvelos/corsiapprovati.asp"))
        return approvedCourses(formMap(post ? r.body : r.query));
    // GET returns the WSDL; any other method is handled as a SOAP call. Neither needs a login.
    if (path == QLatin1String("/webservicelibra/percorsidirittodovere.asmx")) {
        if (r.method == "GET")
            return wsdl(r);
        return soap(r);
    }
    if (path == QLatin1String("/cgi-bin/fp/upload/form_allegato_bin_upload.cgi"))
        return helpDeskPage();
    return html(QStringLiteral("<html><head><title>404</title></head><body><h1>404 - Pagina non trovata</h1></body></html>"),
                404);
}

RegionServer::Answer RegionServer::version(const Request &r)
{
    const auto form = formMap(r.body);
    // Any other or missing applicativo gets an error text with status 200, not an HTTP error.
    if (form.value(QStringLiteral("applicativo")) != QLatin1String("KARVELOS"))
        return text(QStringLiteral("ERRORE: applicativo non riconosciuto"));
    return text(m_options.versionAnswer);
}

RegionServer::Answer RegionServer::newNumber(const Request &r)
{
    const auto form = formMap(r.body);
    const QString group = form.value(QStringLiteral("gruppo"));
    const QString code = form.value(QStringLiteral("codice"));
    const QString email = form.value(QStringLiteral("email"));
    bool numeric = false;
    code.toLongLong(&numeric);
    // The group must be exactly one letter, the code a whole number, applicativo KARVELOS, and the
    // email must contain '@'.
    if (group.size() != 1 || !group.at(0).isLetter() || !numeric
        || form.value(QStringLiteral("applicativo")) != QLatin1String("KARVELOS")
        || !email.contains(QLatin1Char('@')))
        return text(QStringLiteral("ERRORE: dati della richiesta non validi"));
    // The current value is handed out and the file keeps the next one: with the counter at 250,
    // the reply is 250 and the file holds 251.
    const qint64 number = m_nextNumber++;
    if (!m_options.numberFile.isEmpty()) {
        // A number once given is never given again, not even by the next run on the same database.
        QSaveFile f(m_options.numberFile);
        // QSaveFile replaces the file only on commit, so an interrupted write leaves the old
        // number in place.
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(m_nextNumber) + '\n') < 0 || !f.commit())
            return text(QStringLiteral("ERRORE: numero non registrato"));
    }
    return text(QString::number(number));
}

RegionServer::Answer RegionServer::upload(const Request &r)
{
    const QString body = fromWin1252(r.body);
    // The first line of the body is the file name; "dati.zip\nxxx" gives dati.zip, while a body
    // with no line break is refused.
    const QString name = body.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (name.isEmpty() || !body.contains(QLatin1Char('\n')))
        return text(QStringLiteral("ERRORE: nessun file ricevuto"));
    return text(QStringLiteral("Trasmissione completata con successo (file %1)").arg(name));
}

// Reads dataDir/file, skipping blank lines. Values are the parts at odd positions after splitting
// on '#', so "#A#,#12#" gives A and 12. A file that cannot be opened gives no rows.
QList<QStringList> RegionServer::dataRecords(const QString &file) const
{
    QList<QStringList> rows;
    QFile f(m_options.dataDir + QLatin1Char('/') + file);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = fromWin1252(raw).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('#'));
        QStringList values;
        for (int i = 1; i < parts.size(); i += 2)
            values.append(parts.at(i));
        rows.append(values);
    }
    return rows;
}

RegionServer::Answer RegionServer::registry(const Request &r)
{
    // Pairs g=<group>&c=<code>, in order.
    QList<QPair<QString, qint64>> wanted;
    QString group;
    // Each c must follow its own g. The group is cleared after every code, so "g=A&c=1&c=2" fails
    // on 2. Repeated pairs are kept once, in first-seen order.
    for (const auto &p : parseForm(r.body)) {
        if (p.first == QLatin1String("g")) {
            group = p.second.trimmed();
        } else if (p.first == QLatin1String("c")) {
            bool ok = false;
            const qint64 code = p.second.trimmed().toLongLong(&ok);
            if (!ok || group.isEmpty())
                return text(QStringLiteral("ERRORE: operatore %1 %2 non valido").arg(group, p.second.trimmed()));
            if (!wanted.contains({group, code}))
                wanted.append({group, code});
            group.clear();
        }
    }
    // An empty result means no c was sent at all.
    if (wanted.isEmpty())
        return text(QStringLiteral("ERRORE: nessun operatore richiesto"));

    // Column 0 is the group, compared exactly; column 1 is the code, compared as a number, so
    // "012" matches 12.
    auto matches = [&](const QStringList &row) {
        return wanted.contains({row.value(0), row.value(1).trimmed().toLongLong()});
    };
    const QList<QStringList> oper = dataRecords(QStringLiteral("oper.tx1"));
    // Every pair asked for must exist in oper.tx1; the first one missing ends the request with an
    // error naming it.
    for (const auto &w : wanted) {
        bool found = false;
        for (const QStringList &row : oper)
            found = found || (row.value(0) == w.first && row.value(1).trimmed().toLongLong() == w.second);
        if (!found)
            return text(QStringLiteral("ERRORE: operatore %1 %2 non presente nell'anagrafica regionale")
                            .arg(w.first)
                            .arg(w.second));
    }
    // Writes the values back as #value# joined by commas, the same shape dataRecords reads.
    auto lineOf = [](const QStringList &row) {
        QStringList wrapped;
        for (const QString &v : row)
            wrapped.append(QLatin1Char('#') + v + QLatin1Char('#'));
        return wrapped.join(QLatin1Char(','));
    };
    QStringList out;
    // Each section is its file name, its rows, then a blank line; the joined lines are separated
    // by CRLF.
    auto section = [&](const QString &name, const QList<QStringList> &rows) {
        out.append(name);
        for (const QStringList &row : rows)
            out.append(lineOf(row));
        out.append(QString());
    };
    QList<QStringList> operRows, compoRows, useRows, siteRows;
    for (const QStringList &row : oper)
        if (matches(row))
            operRows.append(row);
    for (const QStringList &row : dataRecords(QStringLiteral("compo.tx1")))
        if (matches(row))
            compoRows.append(row);
    QSet<QString> sites;
    for (const QStringList &row : dataRecords(QStringLiteral("sediutil.tx1")))
        if (matches(row)) {
            useRows.append(row);
            // Column 3 of a site-use row is the site code, and it selects the sediocc.tx1 rows
            // whose column 0 matches.
            sites.insert(row.value(3).trimmed());
        }
    for (const QStringList &row : dataRecords(QStringLiteral("sediocc.tx1")))
        if (sites.contains(row.value(0).trimmed()))
            siteRows.append(row);
    // Sections go out as oper, compo, sediocc, sediutil, even though sediutil is read before
    // sediocc.
    section(QStringLiteral("oper.tx1"), operRows);
    section(QStringLiteral("compo.tx1"), compoRows);
    section(QStringLiteral("sediocc.tx1"), siteRows);
    section(QStringLiteral("sediutil.tx1"), useRows);
    return text(out.join(QStringLiteral("\r\n")));
}

RegionServer::Answer RegionServer::authenticationPage() const
{
    // Needs no login; only the configured TESMA id varies in the page.
    return html(QStringLiteral("<html><head><title>TESMA - Autenticazione</title></head><body>"
                               "Risposta: OK;%1;4420180315001;A123</body></html>")
                    .arg(m_options.tesmaId));
}

RegionServer::Answer RegionServer::bridge(const Request &r)
{
    // The body is the courses service's address with its query: the bridge runs it for the program.
    const QByteArray body = r.body.trimmed();
    const int q = body.indexOf('?');
    const QByteArray address = q < 0 ? body : body.left(q);
    if (!address.toLower().endsWith("/karvelos/corsiapprovati.asp"))
        return text(QStringLiteral("ERRORE: servizio non raggiungibile dal ponte"));
    return approvedCourses(formMap(q < 0 ? QByteArray() : body.mid(q + 1)));
}

RegionServer::Answer RegionServer::approvedCourses(const QHash<QString, QString> &query) const
{
    // tesma_id must equal the configured id exactly after trimming.
    if (query.value(QStringLiteral("tesma_id")).trimmed() != m_options.tesmaId)
        return text(QStringLiteral("ERRORE: autenticazione TESMA non valida"));
    const QString group = query.value(QStringLiteral("gruppo")).trimmed();
    bool ok = false;
    const qint64 code = query.value(QStringLiteral("codice")).trimmed().toLongLong(&ok);
    if (group.isEmpty() || !ok)
        return text(QStringLiteral("ERRORE: operatore non valido"));
    QStringList lines;
    for (const QStringList &row : dataRecords(QStringLiteral("corsiapprovati.tx1"))) {
        // Column 2 is the group, compared exactly; column 3 is the code, compared as a number.
        if (row.value(2) != group || row.value(3).trimmed().toLongLong() != code)
            continue;
        QStringList wrapped;
        for (const QString &v : row)
            wrapped.append(QLatin1Char('#') + v + QLatin1Char('#'));
        lines.append(wrapped.join(QLatin1Char(',')));
    }
    // An operator with no rows gets an error text, not an empty list.
    if (lines.isEmpty())
        return text(QStringLiteral("ERRORE: nessun corso approvato per l'operatore %1 %2").arg(group).arg(code));
    return text(lines.join(QStringLiteral("\r\n")));
}

RegionServer::Answer RegionServer::wsdl(const Request &r) const
{
    const QString host = QString::fromLatin1(r.header("Host"));
    // The service address comes from the request's Host header, so a client follows the WSDL back
    // to the host and port it used; the scheme is always https.
    const QString location = QStringLiteral("https://%1/webservicelibra/percorsidirittodovere.asmx").arg(host);
    Answer a;
    a.contentType = "text/xml; charset=utf-8";
    a.body = QStringLiteral(
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
                        "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
                        "xmlns:s=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"%1\" targetNamespace=\"%1\">\n"
                        " <wsdl:types>\n"
                        "  <s:schema elementFormDefault=\"qualified\" targetNamespace=\"%1\">\n"
                        "   <s:element name=\"AggiornaPercorsiSinfod\"><s:complexType><s:sequence>"
                        "<s:element minOccurs=\"0\" maxOccurs=\"1\" name=\"xmlPercorsi\" type=\"s:string\"/>"
                        "</s:sequence></s:complexType></s:element>\n"
                        "   <s:element name=\"AggiornaPercorsiSinfodResponse\"><s:complexType><s:sequence>"
                        "<s:element minOccurs=\"0\" maxOccurs=\"1\" name=\"AggiornaPercorsiSinfodResult\" type=\"s:string\"/>"
                        "</s:sequence></s:complexType></s:element>\n"
                        "  </s:schema>\n"
                        " </wsdl:types>\n"
                        " <wsdl:message name=\"AggiornaPercorsiSinfodSoapIn\"><wsdl:part name=\"parameters\" "
                        "element=\"tns:AggiornaPercorsiSinfod\"/></wsdl:message>\n"
                        " <wsdl:message name=\"AggiornaPercorsiSinfodSoapOut\"><wsdl:part name=\"parameters\" "
                        "element=\"tns:AggiornaPercorsiSinfodResponse\"/></wsdl:message>\n"
                        " <wsdl:portType name=\"PercorsiDirittoDovereSoap\"><wsdl:operation name=\"AggiornaPercorsiSinfod\">"
                        "<wsdl:input message=\"tns:AggiornaPercorsiSinfodSoapIn\"/>"
                        "<wsdl:output message=\"tns:AggiornaPercorsiSinfodSoapOut\"/></wsdl:operation></wsdl:portType>\n"
                        " <wsdl:binding name=\"PercorsiDirittoDovereSoap\" type=\"tns:PercorsiDirittoDovereSoap\">"
                        "<soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\"/>"
                        "<wsdl:operation name=\"AggiornaPercorsiSinfod\">"
                        "<soap:operation soapAction=\"%1/AggiornaPercorsiSinfod\" style=\"document\"/>"
                        "<wsdl:input><soap:body use=\"literal\"/></wsdl:input>"
                        "<wsdl:output><soap:body use=\"literal\"/></wsdl:output></wsdl:operation></wsdl:binding>\n"
                        " <wsdl:service name=\"PercorsiDirittoDovere\"><wsdl:port name=\"PercorsiDirittoDovereSoap\" "
                        "binding=\"tns:PercorsiDirittoDovereSoap\"><soap:address location=\"%2\"/></wsdl:port></wsdl:service>\n"
                        "</wsdl:definitions>\n")
                        .arg(soapNamespace, location)
                 .toUtf8();
    return a;
}

// Scans the whole body. Once the operation element in soapNamespace has been seen, any later
// xmlPercorsi element is taken, and the last one wins. readElementText returns the embedded
// document unescaped. Parse errors, a missing parameter, or a document not starting with <dsLibra
// all give a 500 soap:Client fault; anything else gets the result OK.
RegionServer::Answer RegionServer::soap(const Request &r)
{
    auto fault = [](const QString &why) {
        Answer a;
        a.status = 500;
        a.contentType = "text/xml; charset=utf-8";
        a.body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                "<soap:Fault><faultcode>soap:Client</faultcode><faultstring>%1</faultstring></soap:Fault>"
                                "</soap:Body></soap:Envelope>")
                     .arg(xmlEscape(why))
                     .toUtf8();
        return a;
    };
    QXmlStreamReader xml(r.body);
    QString document;
    bool inOperation = false;
    bool found = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // namespaceUri must match, so an operation element without the namespace is not
            // recognised.
            if (xml.name() == QLatin1String("AggiornaPercorsiSinfod") && xml.namespaceUri() == soapNamespace)
                inOperation = true;
            else if (inOperation && xml.name() == QLatin1String("xmlPercorsi")) {
                document = xml.readElementText();
                found = true;
            }
        }
    }
    if (xml.hasError())
        return fault(QStringLiteral("Richiesta SOAP non valida: %1").arg(xml.errorString()));
    if (!found)
        return fault(QStringLiteral("Operazione sconosciuta o parametro xmlPercorsi mancante"));
    if (!document.trimmed().startsWith(QLatin1String("<dsLibra")))
        return fault(QStringLiteral("Documento dsLibra non valido"));
    Answer a;
    a.contentType = "text/xml; charset=utf-8";
    a.body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                            "<AggiornaPercorsiSinfodResponse xmlns=\"%1\"><AggiornaPercorsiSinfodResult>OK"
                            "</AggiornaPercorsiSinfodResult></AggiornaPercorsiSinfodResponse></soap:Body></soap:Envelope>")
                 .arg(soapNamespace)
                 .toUtf8();
    return a;
}

RegionServer::Answer RegionServer::helpDeskPage() const
{
    // A fixed page for any method, with no login.
    return html(QStringLiteral("<html><head><title>Richiesta assistenza</title></head><body>"
                               "<h1>Richiesta assistenza KARVELOS</h1>"
                               "<p>Servizio di prova: compilare il modulo e allegare l'archivio.</p>"
                               "</body></html>"));
}
