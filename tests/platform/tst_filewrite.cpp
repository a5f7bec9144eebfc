// The three ways the program writes a file, when the write goes through and when it fails: what stays
// on the disk, and the run-time error the user is told.
#include "TestSupport.h"

#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        // A link planted under the file's name is replaced by the file, and what it points to (a file,
        // nothing, a folder) stays untouched.
        for (const char *writer : {"replace", "append", "scratch"}) {
            QTest::addRow("%s, over a link", writer) << writer << "link" << 0 << data;
            QTest::addRow("%s, over a dangling link", writer) << writer << "dangling" << 0 << data;
            QTest::addRow("%s, over a link to a folder", writer) << writer << "folder link" << 0 << data;
        }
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
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString pointed = outside.filePath(QStringLiteral("altrove.txt"));
        if (cause == QLatin1String("link") || cause == QLatin1String("dangling") || cause == QLatin1String("folder link")) {
            if (cause == QLatin1String("link"))
                QVERIFY(QFile(pointed).open(QIODevice::WriteOnly));
            if (cause == QLatin1String("folder link"))
                QVERIFY(QDir().mkdir(pointed));
            QVERIFY(QFile::link(pointed, path));
        } else if (cause != QLatin1String("folder")) {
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
        QVERIFY(!QFileInfo(path).isSymLink());
        if (cause == QLatin1String("folder link"))
            QCOMPARE(QDir(pointed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        else
            QCOMPARE(readAll(pointed), cause == QLatin1String("link") ? QByteArray() : missing);
    }

    // Every place that renames a finished file over the old one (the backup archive, the restore, the
    // rotating copies, the safety copy, the move) trusts this answer.
    void renamesOver_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");

        QTest::newRow("over a file") << "file" << 0 << missing << data;
        QTest::newRow("to a new name") << "new" << 0 << missing << data;
        // Both fail even for root.
        QTest::newRow("source missing") << "nosource" << 76 << missing << before;
        QTest::newRow("over a folder holding a file") << "folder" << 75 << data << missing;
    }
    void renamesOver()
    {
        QFETCH(QString, case_);
        QFETCH(int, number);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("nuovo.tmp"));
        const QString target = dir.filePath(QStringLiteral("KARVELOS.zip"));
        if (case_ != QLatin1String("nosource"))
            QVERIFY(FileWrite::replace(source, data).ok());
        if (case_ == QLatin1String("file") || case_ == QLatin1String("nosource"))
            QVERIFY(FileWrite::replace(target, before).ok());
        if (case_ == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("KARVELOS.zip")));
            QVERIFY(FileWrite::replace(target + QStringLiteral("/dentro"), before).ok());
        }

        const FileWrite::Result result = FileWrite::renameOver(source, target);

        QCOMPARE(result.number(), number);
        QCOMPARE(result.ok(), number == 0);
        QCOMPARE(readAll(source), from);
        QCOMPARE(readAll(target), to);
        if (case_ == QLatin1String("folder"))
            QCOMPARE(readAll(target + QStringLiteral("/dentro")), before);
    }

    // The system's reason for a failure, as the run-time error the user is told.
    void errorNumbers_data()
    {
        QTest::addColumn<int>("systemError");
        QTest::addColumn<int>("number");

        QTest::newRow("none") << 0 << 0;
        QTest::newRow("ENOSPC") << ENOSPC << 61;
        QTest::newRow("EDQUOT") << EDQUOT << 61;
        QTest::newRow("EFBIG") << EFBIG << 61;
        QTest::newRow("EACCES") << EACCES << 70;
        QTest::newRow("EPERM") << EPERM << 70;
        QTest::newRow("EROFS") << EROFS << 70;
        QTest::newRow("ETXTBSY") << ETXTBSY << 70;
        QTest::newRow("EBUSY") << EBUSY << 70;
        QTest::newRow("ENOENT") << ENOENT << 76;
        QTest::newRow("ENOTDIR") << ENOTDIR << 76;
        QTest::newRow("EIO") << EIO << 57;
        QTest::newRow("EISDIR") << EISDIR << 75;
        QTest::newRow("EEXIST") << EEXIST << 75;
        QTest::newRow("EXDEV") << EXDEV << 75;
    }
    void errorNumbers()
    {
        QFETCH(int, systemError);
        QFETCH(int, number);
        const FileWrite::Result result = FileWrite::Result::fromErrno(systemError);
        QCOMPARE(result.number(), number);
        QCOMPARE(result.diskFull(), number == 61);
        QCOMPARE(result.error().number(), number);
    }

    // A really full disk, not a file-size limit: the device that is always full.
    void fullDevice()
    {
        if (!QFileInfo(QStringLiteral("/dev/full")).exists())
            QSKIP("no /dev/full");
        const FileWrite::Result result = FileWrite::append(QStringLiteral("/dev/full"), data);
        QCOMPARE(result.systemError(), ENOSPC);
        QCOMPARE(result.number(), 61);
        QCOMPARE(result.description(), QStringLiteral("Disco pieno"));
    }
};

QTEST_GUILESS_MAIN(TestFileWrite)
#include "tst_filewrite.moc"
