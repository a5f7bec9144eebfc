#pragma once
// Starts tools/region-server for one test: a test CA and a server certificate made with openssl in a
// temporary folder, a free port on 127.0.0.1, the CA file in the program folder and KARVELOS.INI
// [CONNESSIONE] pointing every address at the server. Answers can be scripted and what the server
// received read back. The server stops with the fixture (and by itself if the test process dies).
//
//   TestProgramFolder folder;
//   RegionServerFixture server(folder.path());
//   QVERIFY2(server.start(), qPrintable(server.errorString()));
//   server.answerNext("/karvelos/versione.asp", "ERRORE: prova");
//   ... run the exchange ...
//   QCOMPARE(server.lastReceived().value("body").toString(), "applicativo=KARVELOS&anno=2018");
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class RegionServerFixture
{
public:
    enum class Trust {
        Trusted,     // the server's certificate comes from the CA written to the program folder
        Untrusted    // it comes from another CA, which the program does not know
    };

    explicit RegionServerFixture(const QString &programFolder);
    ~RegionServerFixture();
    RegionServerFixture(const RegionServerFixture &) = delete;
    RegionServerFixture &operator=(const RegionServerFixture &) = delete;

    // extraArgs go to the server's command line (e.g. "--version-answer", "2.0.0#2.1.0#X#").
    bool start(Trust trust = Trust::Trusted, const QStringList &extraArgs = QStringList());
    void stop();
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    // "https://127.0.0.1:<port>" and that followed by path.
    QString baseUrl() const;
    QString url(const QString &path) const;
    // The file name (in the program folder) of the CA that the settings name.
    static QString caFileName() { return QStringLiteral("regionca.pem"); }

    // Writes KARVELOS.INI (copied from resources/ when missing) with the server's addresses and CAFILE,
    // and points the program's settings object at it. start() calls it.
    void writeSettings();
    // [CONNESSIONE]TIMEOUT in seconds.
    void setTimeout(int seconds);

    // Scripted answers for the next request to path ("" = any exchange), in order.
    void scriptNext(const QJsonObject &answer);
    void answerNext(const QString &path, const QString &body, int status = 200,
                    const QString &contentType = QString());
    void hangNext(const QString &path);                       // no answer at all
    void slowNext(const QString &path, int delayMs, const QString &body);
    void cutNext(const QString &path, const QString &body);   // half the answer, then the connection closes
    // Forgets what was received and every scripted answer.
    void clear();

    // Every exchange received so far: objects with method, path, query, headers ([name, value] pairs),
    // body (decoded from Windows-1252), bodyBase64 (the bytes as received), user and authorized.
    QJsonArray received();
    QJsonObject lastReceived();
    // The value of header name (ignoring case) in one received request.
    static QString header(const QJsonObject &request, const QString &name);

private:
    bool makeCertificates(Trust trust);
    bool openssl(const QStringList &args);
    QByteArray control(const QByteArray &verb, const QString &path, const QByteArray &body = QByteArray());

    QString m_programFolder;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
    QList<QSslCertificate> m_controlCas;
};
