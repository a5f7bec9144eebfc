#pragma once
// A small HTTPS server on 127.0.0.1 that speaks every exchange the program has with the region's and
// the maker's servers, with answers that tests can script (POST /control/next) and a record of what
// it received (GET /control/received).
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QSslSocket;

struct RegionServerOptions {
    QList<QSslCertificate> certificates;   // the server's certificate first, then its chain
    QSslKey key;
    QStringList users;                     // "user:password" accepted in Basic credentials
    QString dataDir;                       // sample registry files and approved courses
    QString versionAnswer;                 // the version service's answer
    qint64 firstNumber = 1001;             // first application number handed out
    QString numberFile;                    // when set, keeps the next number across runs (it wins when higher)
    QString tesmaId;                       // the identity the authentication page gives
};

class RegionServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit RegionServer(const RegionServerOptions &options, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr handle) override;

private:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray query;
        Headers headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };
    struct Answer {
        int status = 200;
        QByteArray contentType = "text/plain; charset=windows-1252";
        QByteArray body;
        Headers extra;
        int delayMs = 0;
        bool hang = false;   // never answer
        bool cut = false;    // announce the whole body, send half of it, close
    };
    struct Connection {
        QByteArray buffer;
        bool waiting = false;   // an answer is still due on this connection
    };

    void onReadyRead(QSslSocket *socket);
    bool takeRequest(QByteArray &buffer, Request &request, bool &malformed);
    void dispatch(QSslSocket *socket, const Request &request);
    void deliver(QSslSocket *socket, const Request &request, const Answer &answer);
    void write(QSslSocket *socket, const Answer &answer, bool close);

    bool isControl(const Request &r) const;
    Answer control(const Request &r, bool &stop);
    Answer exchange(const Request &r);
    bool authorized(const Request &r, QString &user) const;
    Answer unauthorized() const;
    Answer version(const Request &r);
    Answer newNumber(const Request &r);
    Answer upload(const Request &r);
    Answer registry(const Request &r);
    Answer authenticationPage() const;
    Answer bridge(const Request &r);
    Answer approvedCourses(const QHash<QString, QString> &query) const;
    Answer wsdl(const Request &r) const;
    Answer soap(const Request &r);
    Answer helpDeskPage() const;
    static Answer text(const QString &body, int status = 200);
    static Answer html(const QString &body, int status = 200);

    QJsonObject record(const Request &r) const;
    QList<QStringList> dataRecords(const QString &file) const;

    RegionServerOptions m_options;
    qint64 m_nextNumber;
    QHash<QSslSocket *, Connection> m_connections;
    QList<QPair<QString, Answer>> m_scripted;   // path ("" = any) and answer
    QList<QJsonObject> m_received;
};

// Form and query values: percent-decoding ('+' is a blank), then Windows-1252.
QList<QPair<QString, QString>> parseForm(const QByteArray &form);
QString fromWin1252(const QByteArray &bytes);
QByteArray toWin1252(const QString &text);
