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
        QTest::newRow("comma alone") << QStringLiteral("Via Roma, 1");
        QTest::newRow("blanks around") << QStringLiteral("  proxy.ente.it ");
        QTest::newRow("quotes and backslashes") << QStringLiteral("C:\\Dati \"nuovi\"\\");
        QTest::newRow("at sign first") << QStringLiteral("@Invalid()");
        QTest::newRow("accents and euro") << QString::fromUtf8("/home/łukasz/Città € è");
        QTest::newRow("beyond 16 bits") << QString::fromUtf8("faccina 😀");
        QTest::newRow("controls and a digit after them") << QStringLiteral("a\tb\r\nc") + QChar(0x01) + QStringLiteral("7f");
        QTest::newRow("slash") << QStringLiteral("http://127.0.0.1:8443/x");
        QTest::newRow("byte order mark after an escaped character")
            << QStringLiteral("a\t") + QChar(0xFEFF) + QStringLiteral("b \"") + QChar(0xFEFF) + QStringLiteral("c");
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
            const QString letto = UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("E-Mail"));
            QCOMPARE(letto, value);
            // An empty value is a value: missing, it would give way to the reader's default.
            QVERIFY(!letto.isNull());
        }
        {
            TestProgramFolder folder;
            QVERIFY(UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("E-Mail"), value}}).ok());
            QSettings qt(QStringLiteral("FP"), QStringLiteral("KARVELOS"));
            QCOMPARE(qt.value(QStringLiteral("KARVELOS/E-Mail")).toString(), value);
            QVERIFY(qt.contains(QStringLiteral("KARVELOS/E-Mail")));
            QCOMPARE(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("E-Mail")), value);
            QVERIFY(!UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("E-Mail")).isNull());
        }
    }

    // Stores edited by hand or joined from two files: read here as QSettings reads them, and saved so that
    // QSettings reads the new values and every other one as before.
    void oddFilesAsQSettings_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("email"); // what E-Mail reads before the save

        QTest::newRow("section twice") << QByteArray("[KARVELOS]\nE-Mail=vecchio@ente.it\nProxy=p1\n\n[Altro]\ny=1\n\n"
                                                     "[KARVELOS]\nE-Mail=ultimo@ente.it\nPorta=8080\n")
                                       << "ultimo@ente.it";
        QTest::newRow("section twice, the second last in the file")
            << QByteArray("[KARVELOS]\nProxy=p1\n[Altro]\ny=1\n[KARVELOS]\nE-Mail=ultimo@ente.it") << "ultimo@ente.it";
        QTest::newRow("value saved empty") << QByteArray("[KARVELOS]\nE-Mail=\nPorta=8080\n") << "";
        QTest::newRow("CR-only lines") << QByteArray("[KARVELOS]\rE-Mail=a@b.it\rPorta=8080\r") << "a@b.it";
        QTest::newRow("inline comments") << QByteArray("[KARVELOS] ; utente\nE-Mail=a@b.it ; commento\nPorta=8080;x\n")
                                         << "a@b.it";
        QTest::newRow("lines continued with a backslash")
            << QByteArray("[KARVELOS]\nE-Mail=mario.rossi\\\n  @ente.it\nPorta=80\\\r\n80\n") << "mario.rossi  @ente.it";
        QTest::newRow("quotes across a line break") << QByteArray("[KARVELOS]\nE-Mail=\"a\nb\"\nPorta=1\n") << "a\nb";
        QTest::newRow("indented lines after a comment")
            << QByteArray("; scritto a mano\n  [ KARVELOS ]\n; indirizzo\n\tE-Mail = a@b.it \n") << "a@b.it";
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[KARVELOS]\nE-Mail=a@b.it\n") << "a@b.it";
        // What is added after the last line must not become part of it.
        QTest::newRow("quotes open at the end") << QByteArray("[KARVELOS]\nE-Mail=a@b.it\nProxy=\"p1") << "a@b.it";
        QTest::newRow("backslash at the end") << QByteArray("[KARVELOS]\nE-Mail=a@b.it\nProxy=p1\\") << "a@b.it";
        QTest::newRow("backslash and CR at the end") << QByteArray("[KARVELOS]\nE-Mail=a@b.it\nProxy=p1  \\\r") << "a@b.it";
    }
    void oddFilesAsQSettings()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, email);
        TestProgramFolder folder;
        QDir().mkpath(QFileInfo(UserStore::path()).absolutePath());
        QVERIFY(FileWrite::replace(UserStore::path(), before).ok());
        // Every key as QSettings reads it, or as read here; a value saved empty is not a missing one.
        const auto values = [](bool qt) {
            QMap<QString, QString> out;
            const QSettings settings(QStringLiteral("FP"), QStringLiteral("KARVELOS"));
            for (const QString &key : settings.allKeys()) {
                const qsizetype slash = key.indexOf(QLatin1Char('/'));
                const QString value = qt ? settings.value(key).toString()
                                         : UserStore::read(slash < 0 ? QString() : key.left(slash), key.mid(slash + 1));
                out[key] = value.isNull() ? QStringLiteral("<nulla>") : value.isEmpty() ? QStringLiteral("<vuoto>") : value;
            }
            return out;
        };
        QMap<QString, QString> expected = values(true);
        QCOMPARE(expected.value(QStringLiteral("KARVELOS/E-Mail")), email.isEmpty() ? QStringLiteral("<vuoto>") : email);
        QCOMPARE(values(false), expected);

        QVERIFY(UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("E-Mail"), QStringLiteral("nuovo@ente.it")},
                                                              {QStringLiteral("Nuova"), QStringLiteral("1")}})
                    .ok());
        expected[QStringLiteral("KARVELOS/E-Mail")] = QStringLiteral("nuovo@ente.it");
        expected[QStringLiteral("KARVELOS/Nuova")] = QStringLiteral("1");
        QCOMPARE(values(true), expected);
        QCOMPARE(values(false), expected);
        // One section of that name is left, as after a save by QSettings.
        QFile f(UserStore::path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count("KARVELOS"), 1);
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

    // Reading the store, and asking where it lives, leave the user's folder as it was: nothing is made.
    void readingMakesNothing()
    {
        TestProgramFolder folder;
        const QString cartella = QFileInfo(UserStore::path()).absolutePath();
        QVERIFY(!QFileInfo::exists(cartella));
        QVERIFY(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("E-Mail")).isNull());
        QVERIFY(!QFileInfo::exists(cartella));
        QVERIFY(UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("E-Mail"), QStringLiteral("a@b.it")}}).ok());
        const QStringList dopoIlSalvataggio = QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("E-Mail")), QStringLiteral("a@b.it"));
        QCOMPARE(UserStore::path(), QDir(cartella).filePath(QStringLiteral("KARVELOS.conf")));
        QCOMPARE(QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), dopoIlSalvataggio);
    }

    // On NFS the store locks a file beside it: a link planted under that name is replaced, its target
    // never made nor written.
    void lockFileBesideTheStoreIsNotALink_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("live link") << false;
        QTest::newRow("dangling link") << true;
    }
    void lockFileBesideTheStoreIsNotALink()
    {
        QFETCH(bool, dangling);
        TestProgramFolder folder;
        const LockRefusal refusal(LockRefusal::Nfs);
        QVERIFY(QDir().mkpath(QFileInfo(UserStore::path()).absolutePath()));
        const QString bersaglio = folder.file(QStringLiteral("bersaglio"));
        if (!dangling)
            folder.writeBytes(QStringLiteral("bersaglio"), "intatto");
        const QString lock = UserStore::path() + QStringLiteral(".lck");
        QVERIFY(QFile::link(bersaglio, lock));
        QVERIFY(UserStore::write(QStringLiteral("KARVELOS"), {{QStringLiteral("E-Mail"), QStringLiteral("a@b.it")}}).ok());
        QVERIFY(!QFileInfo(lock).isSymLink());
        QVERIFY(QFileInfo(lock).isFile());
        if (dangling)
            QVERIFY(!QFileInfo::exists(bersaglio));
        else
            QCOMPARE(folder.read(QStringLiteral("bersaglio")), QStringLiteral("intatto"));
        QCOMPARE(UserStore::read(QStringLiteral("KARVELOS"), QStringLiteral("E-Mail")), QStringLiteral("a@b.it"));
    }

    // A store edited by hand with CR LF line ends reads as QSettings reads it.
    void readsCrLfLines()
    {
        TestProgramFolder folder;
        QDir().mkpath(QFileInfo(UserStore::path()).absolutePath());
        // The port's new value is longer than the old: QSettings keeps a file it has read while its size and
        // time stay, and two saves within one tick of the clock keep the time.
        QVERIFY(FileWrite::replace(UserStore::path(), "[KARVELOS]\r\nE-Mail=a@b.it\r\nPorta=80\r\n").ok());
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
