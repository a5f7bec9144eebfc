// region-server: the local stand-in of the region's and the maker's servers.
//   region-server --cert server.pem --key server.key [--port 8443] [--user user:password ...]
//                 [--data dir] [--version-answer text] [--first-number n] [--number-file file]
//                 [--tesma-id id] [--exit-with-parent]
// Prints "LISTENING <port>" once it listens on 127.0.0.1 (port 0 picks a free one).
#include "RegionServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

// Returns an empty array when the file cannot be opened, so a wrong --cert or --key path shows up
// as the empty certificate list or null key that main checks.
static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in of the region's server, on 127.0.0.1 over TLS"));
    parser.addHelpOption();
    const QCommandLineOption certOpt(QStringLiteral("cert"), QStringLiteral("PEM certificate (chain) file"), QStringLiteral("file"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("PEM private key file"), QStringLiteral("file"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("port (0 = any free port)"), QStringLiteral("n"),
                                     QStringLiteral("8443"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("accepted credentials user:password"),
                                     QStringLiteral("user:password"));
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("folder of the sample data"), QStringLiteral("dir"),
                                     QStringLiteral(REGION_SERVER_DATA_DIR));
    const QCommandLineOption versionOpt(QStringLiteral("version-answer"), QStringLiteral("answer of the version service"),
                                        QStringLiteral("text"), QStringLiteral("2.0.0#2.0.3#N#Nessuna comunicazione#"));
    const QCommandLineOption numberOpt(QStringLiteral("first-number"), QStringLiteral("first application number"),
                                       QStringLiteral("n"), QStringLiteral("1001"));
    const QCommandLineOption numberFileOpt(QStringLiteral("number-file"),
                                           QStringLiteral("file keeping the next application number across runs"),
                                           QStringLiteral("file"));
    const QCommandLineOption tesmaOpt(QStringLiteral("tesma-id"), QStringLiteral("identity given by the authentication page"),
                                      QStringLiteral("id"), QStringLiteral("2018031512000000042"));
    const QCommandLineOption parentOpt(QStringLiteral("exit-with-parent"), QStringLiteral("stop when the starting process ends"));
    parser.addOptions({certOpt, keyOpt, portOpt, userOpt, dataOpt, versionOpt, numberOpt, numberFileOpt, tesmaOpt, parentOpt});
    parser.process(app);

    // Two ways of noticing the parent's end are combined: the kernel sends SIGTERM when the parent
    // dies, and a timer compares the parent id.
    if (parser.isSet(parentOpt)) {
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, the process has already been re-parented
        // and no signal will come, so it exits at once.
        if (getppid() != parent)
            return 0;
        // Every 500 ms the parent id is compared with the one saved at start; once it differs, the
        // event loop is quit instead of relying only on the signal.
        auto *watch = new QTimer(&app);
        QObject::connect(watch, &QTimer::timeout, &app, [parent] {
            if (getppid() != parent)
                QCoreApplication::quit();
        });
        watch->start(500);
    }

    RegionServerOptions options;
    options.certificates = QSslCertificate::fromData(readAll(parser.value(certOpt)), QSsl::Pem);
    // QSslKey needs the algorithm up front, so the same file is read again as an EC key when
    // reading it as RSA gives a null key.
    options.key = QSslKey(readAll(parser.value(keyOpt)), QSsl::Rsa, QSsl::Pem);
    if (options.key.isNull())
        options.key = QSslKey(readAll(parser.value(keyOpt)), QSsl::Ec, QSsl::Pem);
    // Exit code 2 marks unusable TLS material, while 1 below marks a failure to listen.
    if (options.certificates.isEmpty() || options.key.isNull()) {
        std::fprintf(stderr, "region-server: certificate or key missing or unreadable\n");
        return 2;
    }
    options.users = parser.values(userOpt);
    // Without any --user option, one built-in credential pair is accepted.
    if (options.users.isEmpty())
        options.users.append(QStringLiteral("karvelos:Prova2018"));
    options.dataDir = parser.value(dataOpt);
    options.versionAnswer = parser.value(versionOpt);
    // toLongLong gives 0 for text that is not a number, so a bad --first-number starts the
    // numbering at 0.
    options.firstNumber = parser.value(numberOpt).toLongLong();
    options.numberFile = parser.value(numberFileOpt);
    options.tesmaId = parser.value(tesmaOpt);

    RegionServer server(options);
    // toUInt gives 0 for text that is not a number, which asks for any free port; the quint16 cast
    // wraps larger values, so 70000 becomes 4464.
    if (!server.listen(QHostAddress::LocalHost, quint16(parser.value(portOpt).toUInt()))) {
        std::fprintf(stderr, "region-server: cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // The port is flushed at once because stdout is fully buffered when it is a pipe, and a
    // process reading it waits for this line before connecting.
    std::printf("LISTENING %u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
