// The per-user store read and written by the program: the same file and format as QSettings, so that
// what earlier versions saved is read and what is saved now reads back the same in either; a failed
// write leaves the file as it was.
#include "LockSeam.h"
#include "TestSupport.h"

#include "platform/UserStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

class TestUserStore : public QObject
{
    Q_OBJECT

private slots:
    void sameFormatAsQSettings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("mario.rossi@esempio.it");
        QTest::newRow("empty") << QString(QLatin1String(""));
        QTest::newRow("comma, semicolon, equals") << QStringLiteral("a,b;c=d");
        QTest::newRow("blanks around") << QStringLiteral("  proxy.ente.it ");
        QTest::newRow("quotes and backslashes") << QStringLiteral("C:\\Dati \"nuovi\"\\");
        QTest::newRow("at sign first") << QStringLiteral("@Invalid()");
        QTest::newRow("accents and euro") << QString::fromUtf8("/home/łukasz/Città € è");
        QTest::newRow("beyond 16 bits") << QString::fromUtf8("faccina 😀");
        QTest::newRow("controls and a digit after them") << QStringLiteral("a\tb\r\nc") + QChar(0x01) + QStringLiteral("7f");
        QTest::newRow("slash") << QStringLiteral("http://127.0.0.1:8443/x");
    }
    // Written by QSettings, read here; written here, read by QSettings.
    void sameFormatAsQSettings()
    {
        QFETCH(QString, value);
        {
            TestProgramFolder folder;
            QSettings qt(QStringLiteral("FP"), QStringLiteral("KARVELOS"));
            qt.setValue(QStringLiteral("KARVELOS/E-Mail"), value);
            qt.sync();
            QCOMPARE(qt.status(), QSettings::NoError);
            QCOMPARE(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("E-Mail")), value);
        }
        {
            TestProgramFolder folder;
            QVERIFY(UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("E-Mail"), value}}).ok());
            QSettings qt(QStringLiteral("FP"), QStringLiteral("KARVELOS"));
            QCOMPARE(qt.value(QStringLiteral("KARVELOS/E-Mail")).toString(), value);
            QCOMPARE(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("E-Mail")), value);
        }
    }

    // A save changes its keys in place and adds the missing ones to its section; every other line stays.
    void keepsTheRestOfTheFile()
    {
        TestProgramFolder folder;
        const QByteArray before = "[Altro]\nE-Mail=non@questa.it\n\n[KARVELOS]\nE-Mail=vecchio@ente.it\n; nota\n"
                                  "Proxy=proxy.ente.it\n\n[Ultima]\nx=1\n";
        QDir().mkpath(QFileInfo(UserStore::path()).absolutePath());
        QVERIFY(FileWrite::replace(UserStore::path(), before).ok());
        QVERIFY(UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("E-Mail"), QStringLiteral("nuovo@ente.it")},
                                                              {QStringLiteral("Porta"), QStringLiteral("3128")}})
                    .ok());
        QFile f(UserStore::path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[Altro]\nE-Mail=non@questa.it\n\n[KARVELOS]\nE-Mail=nuovo@ente.it\n; nota\n"
                                         "Proxy=proxy.ente.it\nPorta=3128\n\n[Ultima]\nx=1\n"));
        QCOMPARE(UserStore::read(QStringLiteral("Altro"), QStringLiteral("E-Mail")), QStringLiteral("non@questa.it"));
        QVERIFY(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("Nessuna")).isNull());
    }

    // Two saves at once, each of its own key, both stand afterwards: each reads the file and replaces it
    // while the other waits. On NFS, which locks no folder, the wait goes through a lock file.
    void savesAtOnceKeepEachOther_data()
    {
        QTest::addColumn<bool>("nfs");
        QTest::newRow("local disk") << false;
        QTest::newRow("nfs") << true;
    }
    void savesAtOnceKeepEachOther()
    {
        QFETCH(bool, nfs);
        std::unique_ptr<LockRefusal> refusal;
        if (nfs)
            refusal = std::make_unique<LockRefusal>(LockRefusal::Nfs);
        TestProgramFolder folder;
        QVERIFY(UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("Proxy"), QStringLiteral("0")},
                                                              {QStringLiteral("Porta"), QStringLiteral("0")}})
                    .ok());
        // A save made while the other read the file would be lost when the other replaces it.
        std::atomic<int> lost{0};
        const auto salva = [&lost](const QString &key) {
            return QThread::create([key, &lost] {
                for (int i = 1; i <= 500; ++i) {
                    if (!UserStore::write(QStringLiteral("KARVELOS"), {{key, QString::number(i)}}).ok())
                        return;
                    if (UserStore::read(QStringLiteral("KARVELOS"), key) != QString::number(i))
                        ++lost;
                }
            });
        };
        std::unique_ptr<QThread> proxy(salva(QStringLiteral("Proxy")));
        std::unique_ptr<QThread> porta(salva(QStringLiteral("Porta")));
        proxy->start();
        porta->start();
        QVERIFY(proxy->wait(60000));
        QVERIFY(porta->wait(60000));
        QCOMPARE(lost.load(), 0);
        QCOMPARE(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("Proxy")), QStringLiteral("500"));
        QCOMPARE(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("Porta")), QStringLiteral("500"));
    }

    // A store edited by hand with CR LF line ends reads as QSettings reads it.
    void readsCrLfLines()
    {
        TestProgramFolder folder;
        QDir().mkpath(QFileInfo(UserStore::path()).absolutePath());
        QVERIFY(FileWrite::replace(UserStore::path(), "[KARVELOS]\r\nE-Mail=a@b.it\r\nPorta=8080\r\n").ok());
        QCOMPARE(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("E-Mail")), QStringLiteral("a@b.it"));
        QVERIFY(UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("Porta"), QStringLiteral("3128")}}).ok());
        QSettings qt(QStringLiteral("FP"), QStringLiteral("KARVELOS"));
        QCOMPARE(qt.value(QStringLiteral("KARVELOS/E-Mail")).toString(), QStringLiteral("a@b.it"));
        QCOMPARE(qt.value(QStringLiteral("KARVELOS/Porta")).toString(), QStringLiteral("3128"));
    }

    // On a full disk the store stays byte for byte.
    void failedWriteLeavesTheFile()
    {
        TestProgramFolder folder;
        QVERIFY(UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("E-Mail"), QStringLiteral("a@b.it")}}).ok());
        const auto bytes = [] {
            QFile f(UserStore::path());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<manca>");
        };
        const QByteArray before = bytes();
        FileWrite::Result esito;
        {
            const FileSizeLimit limit(8);
            esito = UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("E-Mail"), QString(200, QLatin1Char('x'))}});
        }
        QCOMPARE(esito.number(), 61);
        QCOMPARE(bytes(), before);
        QCOMPARE(QDir(QFileInfo(UserStore::path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("KARVELOS.conf")});
    }
};

QTEST_MAIN(TestUserStore)
#include "tst_userstore.moc"
