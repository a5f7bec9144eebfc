#pragma once
// Our stand-in for the HTTP transfer control: one request at a time, started and left running while
// the window processes events, with the control's state numbers, busy flag, answer pieces and cancel.
//
// Transport failures are reported as state Error with the codes below (the numbers the messages use):
//   12002 no answer within the time-out            12029 cannot connect to the server
//   12004 internal error                           12030 connection cut by the server
//   12005 malformed address                        12031 connection reset
//   12006 address scheme not http/https            12037 certificate expired or not yet valid
//   12043 an address that is not https (nothing is sent)
//   12007 host name not resolved                   12038 certificate issued for another host
//   12017 request cancelled                        12045 certificate of an authority not trusted
//   12152 answer not understood (not HTTP)         12157 secure channel could not be set up
//   12169 certificate not valid (other reasons)    12170 certificate revoked
// An HTTP error status (404, 500 ...) is not a transport failure: its page is the answer.
//
// The time-out and the extra CA certificates come from the program's settings through the source the
// program installs (setSettingsSource), asked again at every request. Peers are always verified against
// the system CAs plus that file; SSL errors are never ignored.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QTimer;
class QUrl;

class HttpTransfer : public QObject
{
    Q_OBJECT

public:
    // The control's state numbers.
    enum State {
        None = 0,
        ResolvingHost = 1,
        HostResolved = 2,
        Connecting = 3,
        Connected = 4,
        Requesting = 5,
        RequestSent = 6,
        ReceivingResponse = 7,
        ResponseReceived = 8,
        Disconnecting = 9,
        Disconnected = 10,
        Error = 11,
        ResponseCompleted = 12
    };

    enum Code {
        Timeout = 12002,
        InternalError = 12004,
        InvalidUrl = 12005,
        UnrecognizedScheme = 12006,
        NameNotResolved = 12007,
        OperationCancelled = 12017,
        PostIsNonSecure = 12043,
        CannotConnect = 12029,
        ConnectionAborted = 12030,
        ConnectionReset = 12031,
        CertDateInvalid = 12037,
        CertNameInvalid = 12038,
        InvalidCa = 12045,
        InvalidServerResponse = 12152,
        SecurityChannelError = 12157,
        InvalidCertificate = 12169,
        CertificateRevoked = 12170
    };

    // What the program's settings say of every request.
    struct Settings
    {
        int timeoutSeconds = 0; // without any progress before the request gives up; 0: 60 seconds
        QString caFile;         // a file of extra CA certificates (PEM or DER); empty: system CAs only
    };
    // Where every transfer takes its Settings, asked at each request so that a changed settings file
    // counts from the next one. Without a source: 60 seconds and the system CAs.
    static void setSettingsSource(std::function<Settings()> source);

    explicit HttpTransfer(QObject *parent = nullptr);
    ~HttpTransfer() override;

    // Starts the request and returns at once. url may carry "user:password@" after "//": it goes into an
    // Authorization: Basic header and never into the address sent. Every request carries credentials or
    // the login identity, so an http address fails with 12043 before anything is sent. headers: lines
    // "Name: value" ended by CR LF. The body is sent in Windows-1252. forwarded: addresses the body hands
    // on for the server to fetch with what the request carries; each is held to the same rules as url.
    // Returns false (and starts nothing) while a request runs.
    bool execute(const QString &url, const QString &operation, const QString &body = QString(),
                 const QString &headers = QString(), const QStringList &forwarded = QStringList());
    bool stillExecuting() const { return m_executing; }
    // Lets events run (a local event loop) until the request has ended; returns at once when idle.
    void waitIdle();

    // After state Error: the code and its description (never the address).
    int responseCode() const { return m_responseCode; }
    QString responseInfo() const { return m_responseInfo; }
    // After state ResponseCompleted: the next piece of the answer (decoded from Windows-1252),
    // at most size characters; an empty text when nothing is left.
    QString getChunk(int size = 1024);
    // The HTTP status of the last completed answer (200, 500 ...), 0 when there was none.
    int httpStatus() const { return m_httpStatus; }
    // The host of the last request (for messages: never the whole address).
    QString host() const { return m_host; }

    // Ends the running request without a state event.
    void cancel();

    // The control's numeric request setting: seconds without progress before a request gives up;
    // 0 means the time-out of the settings.
    void setRequestTimeout(int seconds) { m_requestTimeout = seconds; }
    int requestTimeout() const { return m_requestTimeout; }
    // The proxy of the next requests; by default none (only the configured addresses are reached).
    void setProxy(const QNetworkProxy &proxy);

    // The description of a transport code, as responseInfo gives it.
    static QString describe(int code);
    // The address without its credentials, safe to show or log.
    static QString withoutCredentials(const QString &url);

signals:
    void stateChanged(int state);
    // Emitted once the request has ended and the state event has been handled.
    void idle();

private:
    void onFinished();
    void onSslErrors(const QList<QSslError> &errors);
    void touch();
    void progress(State state);
    void failLater(int code);
    void finish();
    int effectiveTimeoutSeconds(const Settings &settings) const;
    static QList<QSslCertificate> extraCaCertificates(const Settings &settings);

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer;
    bool m_executing = false;
    bool m_timedOut = false;
    bool m_cancelled = false;
    int m_sslCode = 0;
    int m_lastProgress = None;
    int m_requestTimeout = 0;
    Settings m_settings;
    int m_responseCode = 0;
    QString m_responseInfo;
    int m_httpStatus = 0;
    QString m_answer;
    QString m_host;
    int m_pos = 0;
    quint64 m_serial = 0;
};
