// The three ways the program writes a file, when the write goes through and when it fails: what stays
// on the disk, and the run-time error the user is told.
#include "TestSupport.h"

#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The errno the next syncs fail with; 0 lets them through.
int syncFailure = 0;

const QByteArray missing("<none>");
const QByteArray before("[BaseDati]\r\nNumDoma=1\r\n");
const QByteArray data = QByteArray("NumDoma=2\r\n").repeated(200);

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : missing;
}

}

// A disk that cannot sync: every fsync of the process fails while syncFailure is set.
extern "C" int fsync(int fd)
{
    if (syncFailure != 0) {
        errno = syncFailure;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

class TestFileWrite : public QObject
{
    Q_OBJECT

private slots:
    void writes_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("replace") << "replace" << "" << 0 << data;
        QTest::newRow("append") << "append" << "" << 0 << before + data;
        QTest::newRow("scratch") << "scratch" << "" << 0 << data;
        // The old file stands whole; a line appended in part is cut away; a scratch file written in part
        // is removed.
        QTest::newRow("replace, disk full") << "replace" << "full" << 61 << before;
        QTest::newRow("append, disk full") << "append" << "full" << 61 << before;
        QTest::newRow("scratch, disk full") << "scratch" << "full" << 61 << missing;
        QTest::newRow("replace, no folder") << "replace" << "folder" << 76 << missing;
        QTest::newRow("append, no folder") << "append" << "folder" << 76 << missing;
        QTest::newRow("scratch, no folder") << "scratch" << "folder" << 76 << missing;
        // The new content must be on the disk before it takes the old one's place.
        QTest::newRow("replace, sync fails") << "replace" << "sync" << 57 << before;
    }
    void writes()
    {
        QFETCH(QString, writer);
        QFETCH(QString, cause);
        QFETCH(int, number);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(cause == QLatin1String("folder") ? QStringLiteral("manca/KARVELOS.INI")
                                                                         : QStringLiteral("KARVELOS.INI"));
        if (cause != QLatin1String("folder")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(before) == before.size());
        }

        const auto write = [&] {
            if (writer == QLatin1String("replace"))
                return FileWrite::replace(path, data);
            if (writer == QLatin1String("append"))
                return FileWrite::append(path, data);
            return FileWrite::scratch(path, data);
        };
        FileWrite::Result result;
        if (cause == QLatin1String("full")) {
            const FileSizeLimit limit(1024);
            result = write();
        } else {
            syncFailure = cause == QLatin1String("sync") ? EIO : 0;
            result = write();
            syncFailure = 0;
        }

        QCOMPARE(result.number(), number);
        QCOMPARE(result.ok(), number == 0);
        QCOMPARE(result.description(), number == 0 ? QString() : RuntimeError::descriptionOf(number));
        QCOMPARE(readAll(path), after);
        // No temporary file stays behind.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, after == missing ? QStringList() : QStringList{QStringLiteral("KARVELOS.INI")});
    }
};

QTEST_GUILESS_MAIN(TestFileWrite)
#include "tst_filewrite.moc"
