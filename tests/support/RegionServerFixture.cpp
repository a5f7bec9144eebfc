/*
 * Runs the region-server tool as a child HTTPS server for one test and points the program's
 * settings at it. start() makes a CA and a server certificate with the openssl command in a
 * temporary folder and copies the CA into the program folder. It then launches the server on port
 * 0, reads the port from its first "LISTENING <port>" line and writes KARVELOS.INI with every
 * address pointing at that server. All later talk with the server goes through control(), a
 * blocking HTTPS request to its /control/ paths that trusts only the issuer certificate kept in
 * m_controlCas. Scripting answers, clearing and reading back received requests all use that path.
 * stop() asks the server to stop and kills it if it does not end.
 */
#include "RegionServerFixture.h"

#include "TestSupport.h"
#include "ground/ContestoServer.h"
#include "ground/clsFileINI.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace {
const char *const iniName = "KARVELOS.INI";

QString serverBinary()
{
    return binaryDir() + QStringLiteral("/tools/region-server/region-server");
}
}

// The transfers take the time-out and the test CA from the settings file this fixture writes, as the
// program's do.
RegionServerFixture::RegionServerFixture(const QString &programFolder) : m_programFolder(programFolder)
{
    HttpTransfer::setSettingsSource(ImpostazioniConnessione);
}

RegionServerFixture::~RegionServerFixture()
{
    stop();
}

bool RegionServerFixture::openssl(const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(QStringLiteral("openssl"), args);
    // A run that exceeds 30 seconds, crashes or exits non-zero fails, and m_error keeps the
    // subcommand (first argument) and openssl's error output.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1 failed: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

bool RegionServerFixture::makeCertificates(Trust trust)
{
    // Every key is a new P-256 EC key written unencrypted (-nodes), so openssl never asks for a
    // passphrase.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // A self-signed CA valid for two days, written as name.key and name.pem in the temporary
    // folder.
    auto makeCa = [&](const QString &name, const QString &cn) {
        return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                       + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                                     name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                     QStringLiteral("-subj"), QStringLiteral("/CN=") + cn});
    };
    if (!makeCa(QStringLiteral("ca"), QStringLiteral("KARVELOS Test CA")))
        return false;
    // For an Untrusted run a second CA, "rogue", signs the server certificate, while "ca" is still
    // made and copied, so the program holds a CA that does not match.
    if (trust == Trust::Untrusted && !makeCa(QStringLiteral("rogue"), QStringLiteral("Unknown Test CA")))
        return false;
    QFile ext(m_dir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("basicConstraints=critical,CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    // The issuer picks which CA signs: "ca" for Trusted, "rogue" for Untrusted.
    const QString issuer = trust == Trust::Trusted ? QStringLiteral("ca") : QStringLiteral("rogue");
    if (!openssl(QStringList{QStringLiteral("req")} + ecKey
                 + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                               QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}))
        return false;
    if (!openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                  QStringLiteral("-CA"), issuer + QStringLiteral(".pem"), QStringLiteral("-CAkey"), issuer + QStringLiteral(".key"),
                  QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")}))
        return false;
    // The control requests trust whichever CA really signed the server, so they still work in an
    // Untrusted run, while the program is given only ca.pem.
    m_controlCas = QSslCertificate::fromPath(m_dir.filePath(issuer + QStringLiteral(".pem")));
    // The program trusts only the test CA, found in the program folder.
    const QString target = m_programFolder + QLatin1Char('/') + caFileName();
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    return QFile::copy(m_dir.filePath(QStringLiteral("ca.pem")), target);
}

bool RegionServerFixture::start(Trust trust, const QStringList &extraArgs)
{
    // Stops any earlier server first, so start() may be called again on the same fixture, for
    // instance with the other Trust.
    stop();
    m_error.clear();
    // QTemporaryDir can fail to create its folder, and then no certificates can be written.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!makeCertificates(trust))
        return false;
    m_process.setProgram(serverBinary());
    // "--port 0" lets the server take a free port, reported on its first line, and
    // "--exit-with-parent" ties it to this test process.
    m_process.setArguments(QStringList{QStringLiteral("--cert"), m_dir.filePath(QStringLiteral("server.pem")),
                                       QStringLiteral("--key"), m_dir.filePath(QStringLiteral("server.key")),
                                       QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--exit-with-parent")}
                           + extraArgs);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(serverBinary(), m_process.errorString());
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // Reads standard output until a whole first line has arrived, the 15-second deadline passes or
    // the server stops. Each wait gets at least 1 ms, because a remaining time of 0 or -1 must not
    // turn into an endless wait.
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_process.state() != QProcess::Running)
                break;
        }
        out += m_process.readAllStandardOutput();
    }
    // Without a newline, indexOf gives -1 and left(-1) keeps all the output, which then fails the
    // prefix test below.
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("LISTENING ")) {
        m_error = QStringLiteral("server did not start: %1 %2")
                      .arg(QString::fromLocal8Bit(out), QString::fromLocal8Bit(m_process.readAllStandardError()));
        // Ends the half-started process before failing, with a kill if the stop request goes
        // unanswered within five seconds.
        stop();
        return false;
    }
    // "LISTENING " is ten characters, so mid(10) is the port; "LISTENING 43817" gives 43817.
    m_port = quint16(line.mid(10).toUInt());
    writeSettings();
    return true;
}

void RegionServerFixture::stop()
{
    // Nothing to do when no server runs, so the destructor is harmless after a failed or repeated
    // stop.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the server to stop itself first; only if it has not ended within five seconds is it
    // killed.
    control("POST", QStringLiteral("/control/stop"));
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString RegionServerFixture::baseUrl() const
{
    // The port is 0 until a start succeeds.
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString RegionServerFixture::url(const QString &path) const
{
    return baseUrl() + path;
}

void RegionServerFixture::writeSettings()
{
    const QString ini = m_programFolder + QLatin1Char('/') + QLatin1String(iniName);
    // An existing file is kept, and only the keys written below change in it, so values set
    // earlier stay in place.
    if (!QFile::exists(ini))
        QFile::copy(resourcesDir() + QLatin1Char('/') + QLatin1String(iniName), ini);
    // A copy from resources may be read-only; the owner's write bit is added so Scrivi can write
    // to it.
    QFile::setPermissions(ini, QFile::permissions(ini) | QFile::WriteOwner);
    clsFileINI file;
    file.setNomeFile(ini);
    file.setSezione(QStringLiteral("CONNESSIONE"));
    // Every address the program uses goes to the same server on its own path, so the scripted
    // answers and received() can tell the exchanges apart by path.
    file.Scrivi(QStringLiteral("NREG"), url(QStringLiteral("/karvelos/nuovonumero.asp")));
    file.Scrivi(QStringLiteral("VERSIONE"), url(QStringLiteral("/karvelos/versione.asp")));
    file.Scrivi(QStringLiteral("AGGIORNADB"), url(QStringLiteral("/karvelos/anagrafiche.asp")));
    file.Scrivi(QStringLiteral("PONTE"), url(QStringLiteral("/karvelos/ponte.asp")));
    file.Scrivi(QStringLiteral("SERVERCORSI"), url(QStringLiteral("/karvelos/corsiapprovati.asp")));
    file.Scrivi(QStringLiteral("TESMA"), url(QStringLiteral("/karvelos/autenticazione.asp")));
    file.Scrivi(QStringLiteral("INVIO"), url(QStringLiteral("/cgi-bin/fp/upload/allegati_fp_upload")));
    file.Scrivi(QStringLiteral("SINFOD"), url(QStringLiteral("/webservicelibra/percorsidirittodovere.asmx?WSDL")));
    file.Scrivi(QStringLiteral("CAFILE"), caFileName());
    // From here the program's global settings object reads this file.
    gFileIni().setNomeFile(ini);
}

void RegionServerFixture::setTimeout(int seconds)
{
    clsFileINI file;
    // Writes the same file as writeSettings, but does not copy it from resources when it is
    // missing.
    file.setNomeFile(m_programFolder + QLatin1Char('/') + QLatin1String(iniName));
    file.setSezione(QStringLiteral("CONNESSIONE"));
    file.Scrivi(QStringLiteral("TIMEOUT"), QString::number(seconds));
}

QByteArray RegionServerFixture::control(const QByteArray &verb, const QString &path, const QByteArray &body)
{
    // Without a running server no request is made and the answer is empty, so scripting before
    // start() has no effect.
    if (m_process.state() != QProcess::Running)
        return QByteArray();
    QNetworkAccessManager manager;
    // Uses no proxy, so the request goes straight to 127.0.0.1.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(url(path)));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Only the issuer of the server certificate is trusted, so the request checks the same chain
    // the server presents.
    ssl.setCaCertificates(m_controlCas);
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Connection", "close");
    // "GET" is the only verb that makes a GET; any other verb posts body.
    QNetworkReply *reply = verb == "GET" ? manager.get(request) : manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks in a local event loop until the reply finishes or ten seconds pass, whichever comes
    // first.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // An unfinished reply gives an empty answer; an unfinished or failed one also logs a warning
    // with the path.
    const QByteArray answer = reply->isFinished() ? reply->readAll() : QByteArray();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
        qWarning("RegionServerFixture: control %s failed: %s", qPrintable(path), qPrintable(reply->errorString()));
    // The reply is aborted and then deleted here, so a request still pending after the time-out
    // ends with this call.
    reply->abort();
    delete reply;
    return answer;
}

void RegionServerFixture::scriptNext(const QJsonObject &answer)
{
    // The answer object is sent as compact JSON to be queued for the next matching request.
    control("POST", QStringLiteral("/control/next"), QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

void RegionServerFixture::answerNext(const QString &path, const QString &body, int status, const QString &contentType)
{
    // contentType is added only when given, so the key is absent otherwise.
    QJsonObject o{{QStringLiteral("path"), path}, {QStringLiteral("body"), body}, {QStringLiteral("status"), status}};
    if (!contentType.isEmpty())
        o.insert(QStringLiteral("contentType"), contentType);
    scriptNext(o);
}

void RegionServerFixture::hangNext(const QString &path)
{
    scriptNext({{QStringLiteral("path"), path}, {QStringLiteral("hang"), true}});
}

void RegionServerFixture::slowNext(const QString &path, int delayMs, const QString &body)
{
    scriptNext({{QStringLiteral("path"), path}, {QStringLiteral("delayMs"), delayMs}, {QStringLiteral("body"), body}});
}

void RegionServerFixture::cutNext(const QString &path, const QString &body)
{
    scriptNext({{QStringLiteral("path"), path}, {QStringLiteral("cut"), true}, {QStringLiteral("body"), body}});
}

void RegionServerFixture::clear()
{
    control("POST", QStringLiteral("/control/clear"));
}

QJsonArray RegionServerFixture::received()
{
    // An empty or unreadable answer parses as a null document, whose array() is empty.
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/control/received"))).array();
}

QJsonObject RegionServerFixture::lastReceived()
{
    const QJsonArray all = received();
    // Gives an empty object when nothing has been received.
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

QString RegionServerFixture::header(const QJsonObject &request, const QString &name)
{
    // headers is an array of [name, value] pairs; the first pair whose name matches, ignoring
    // case, wins, and no match gives an empty string.
    for (const QJsonValue &v : request.value(QStringLiteral("headers")).toArray()) {
        const QJsonArray pair = v.toArray();
        if (pair.at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.at(1).toString();
    }
    return QString();
}
