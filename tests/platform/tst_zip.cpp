#include "LockSeam.h"
#include "TestSupport.h"

#include "platform/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

// The files (device, inode) synced so far: a file renamed into place keeps its inode.
std::mutex syncedLock;
std::set<std::pair<dev_t, ino_t>> syncedFiles;

bool wasSynced(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    const std::lock_guard<std::mutex> hold(syncedLock);
    return syncedFiles.count({st.st_dev, st.st_ino}) > 0;
}

}

// Every fsync of the process is noted, then done.
extern "C" int fsync(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        const std::lock_guard<std::mutex> hold(syncedLock);
        syncedFiles.insert({st.st_dev, st.st_ino});
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// An archive written directly with libzip, so that entry names can be anything.
void rawArchive(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(za);
    for (const auto &e : entries) {
        char *copy = static_cast<char *>(malloc(size_t(e.second.size()) + 1));
        memcpy(copy, e.second.constData(), size_t(e.second.size()));
        zip_source_t *s = zip_source_buffer(za, copy, zip_uint64_t(e.second.size()), 1);
        QVERIFY(zip_file_add(za, e.first.constData(), s, ZIP_FL_ENC_RAW) >= 0);
    }
    QCOMPARE(zip_close(za), 0);
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

}

class tst_Zip : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void onlyExpectedEntries();
    void refusedEntryNames_data();
    void refusedEntryNames();
    void corruptArchive();
    void failedZipKeepsOldArchive();
    void unzipOnFullDisk();
    void failedUnzipLeavesNothing_data();
    void failedUnzipLeavesNothing();
    void nameTwice_data();
    void nameTwice();
    void heldFolder();
    void maxSize();
    void lockedWorkFiles_data();
    void lockedWorkFiles();
};

void tst_Zip::roundTrip()
{
    QTemporaryDir dir;
    const QByteArray big = randomBytes(300 * 1024) + QByteArray(200 * 1024, 'x');
    writeFile(dir.filePath("KARVELOS.mdb"), big);
    writeFile(dir.filePath("note.txt"), "riga\r\n");
    const QString archive = dir.filePath("KARVELOS.zip");
    QString error;
    QVERIFY2(Zip::zipFiles({dir.filePath("KARVELOS.mdb"), dir.filePath("note.txt")}, archive, 0, &error),
             qPrintable(error));
    // On the disk before it took its name: a crash never leaves an empty archive in place of the old one.
    QVERIFY(wasSynced(archive));
    QStringList names;
    QVERIFY(Zip::entryNames(archive, &names));
    QCOMPARE(names, QStringList({"KARVELOS.mdb", "note.txt"}));

    QDir(dir.path()).mkdir("out");
    QStringList extracted;
    QVERIFY2(Zip::unzip(archive, dir.filePath("out"), {"KARVELOS.mdb", "note.txt"}, &extracted, &error),
             qPrintable(error));
    QCOMPARE(extracted.size(), 2);
    QCOMPARE(readAll(dir.filePath("out/KARVELOS.mdb")), big);
    QCOMPARE(readAll(dir.filePath("out/note.txt")), QByteArray("riga\r\n"));
    QVERIFY(wasSynced(dir.filePath("out/KARVELOS.mdb")));
    QVERIFY(wasSynced(dir.filePath("out/note.txt")));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void tst_Zip::onlyExpectedEntries()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.zip");
    rawArchive(archive, {{"karvelos.MDB", "dati"}, {"altro.exe", "no"}});
    QStringList extracted;
    // Matched ignoring case, written under the expected spelling; the other entry is skipped.
    QVERIFY(Zip::unzip(archive, dir.path(), {"KARVELOS.mdb"}, &extracted));
    QCOMPARE(extracted, QStringList({dir.filePath("KARVELOS.mdb")}));
    QCOMPARE(readAll(dir.filePath("KARVELOS.mdb")), QByteArray("dati"));
    QVERIFY(!QFile::exists(dir.filePath("altro.exe")));
    // No expected entry at all: nothing written, not a failure.
    QVERIFY(Zip::unzip(archive, dir.path(), {"Altro.mdb"}, &extracted));
    QVERIFY(extracted.isEmpty());
}

void tst_Zip::refusedEntryNames_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("parent") << QByteArray("../x");
    QTest::newRow("parent only") << QByteArray("..");
    QTest::newRow("absolute") << QByteArray("/tmp/KARVELOS.mdb");
    QTest::newRow("folder") << QByteArray("sub/KARVELOS.mdb");
    QTest::newRow("backslash") << QByteArray("..\\KARVELOS.mdb");
    QTest::newRow("drive") << QByteArray("C:KARVELOS.mdb");
    QTest::newRow("directory entry") << QByteArray("DBUnzip/");
}

void tst_Zip::refusedEntryNames()
{
    QFETCH(QByteArray, entry);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    const QString archive = dir.filePath("a.zip");
    // The unsafe entry comes after a good one: the archive is refused as a whole.
    rawArchive(archive, {{"KARVELOS.mdb", "buono"}, {entry, "cattivo"}});
    QString error;
    QStringList extracted;
    QVERIFY(!Zip::unzip(archive, dir.filePath("out"), {"KARVELOS.mdb", "x", QString::fromUtf8(entry)}, &extracted,
                        &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(extracted.isEmpty());
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QFile::exists(dir.filePath("x")));
    QVERIFY(!Zip::isSafeEntryName(QString::fromUtf8(entry)));
}

void tst_Zip::corruptArchive()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("KARVELOS.mdb"), randomBytes(64 * 1024));
    const QString archive = dir.filePath("a.zip");
    QVERIFY(Zip::zipFiles({dir.filePath("KARVELOS.mdb")}, archive));
    QByteArray bytes = readAll(archive);
    QDir(dir.path()).mkdir("out");

    // Damaged data in the middle of the entry: its check fails and nothing is written.
    QByteArray damaged = bytes;
    for (int i = 100; i < 200; ++i)
        damaged[i] = char(damaged[i] ^ 0x5A);
    writeFile(archive, damaged);
    QString error;
    QVERIFY(!Zip::unzip(archive, dir.filePath("out"), {"KARVELOS.mdb"}, nullptr, &error));
    QVERIFY2(error.startsWith(QStringLiteral("La voce 'KARVELOS.mdb' dell'archivio è danneggiata")), qPrintable(error));
    QVERIFY(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Cut short, and not an archive at all.
    writeFile(archive, bytes.left(bytes.size() / 2));
    QVERIFY(!Zip::unzip(archive, dir.filePath("out"), {"KARVELOS.mdb"}));
    writeFile(archive, "questo non è uno zip");
    QVERIFY(!Zip::unzip(archive, dir.filePath("out"), {"KARVELOS.mdb"}));
    QVERIFY(!Zip::unzip(dir.filePath("manca.zip"), dir.filePath("out"), {"KARVELOS.mdb"}, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Impossibile trovare il file '%1'.").arg(dir.filePath("manca.zip")));
    QVERIFY(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void tst_Zip::failedZipKeepsOldArchive()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.mdb"), "vecchio");
    const QString archive = dir.filePath("a.zip");
    QVERIFY(Zip::zipFiles({dir.filePath("a.mdb")}, archive));
    const QByteArray before = readAll(archive);
    QString error;
    QVERIFY(!Zip::zipFiles({dir.filePath("manca.mdb")}, archive, 0, &error));
    QVERIFY(!error.isEmpty());
    // No room for the new archive: the reason is the system's, in Italian.
    writeFile(dir.filePath("grande.mdb"), randomBytes(64 * 1024));
    bool zipped;
    {
        const FileSizeLimit limit(8192);
        zipped = Zip::zipFiles({dir.filePath("grande.mdb")}, archive, 0, &error);
    }
    QVERIFY(!zipped);
    QCOMPARE(error, QStringLiteral("Impossibile scrivere l'archivio '%1': Disco pieno.").arg(archive));
    QVERIFY(QFile::remove(dir.filePath("grande.mdb")));
    QVERIFY(!Zip::zipFiles({}, archive));
    QCOMPARE(readAll(archive), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// An entry that does not fit on the disk: nothing is left of it, and the reason is told.
void tst_Zip::unzipOnFullDisk()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("KARVELOS.mdb"), randomBytes(20000));
    const QString archive = dir.filePath("KARVELOS.zip");
    QVERIFY(Zip::zipFiles({dir.filePath("KARVELOS.mdb")}, archive));
    QDir(dir.path()).mkdir("out");

    QString error;
    QStringList extracted;
    bool unzipped;
    {
        const FileSizeLimit limit(8192);
        unzipped = Zip::unzip(archive, dir.filePath("out"), {"KARVELOS.mdb"}, &extracted, &error);
    }
    QVERIFY(!unzipped);
    QVERIFY(extracted.isEmpty());
    QCOMPARE(error, QStringLiteral("La voce 'KARVELOS.mdb' dell'archivio non può essere estratta: Disco pieno."));
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// An entry refused after others were written: none of the files this unpacking made stays, and a file that
// stood under an entry's name before is never replaced.
void tst_Zip::failedUnzipLeavesNothing_data()
{
    QTest::addColumn<QString>("failing"); // the entry that cannot be written
    QTest::addColumn<bool>("alreadyThere"); // true: a file of that name stands in the folder; false: too large
    QTest::newRow("first too large") << "a.txt" << false;
    QTest::newRow("second too large") << "b.txt" << false;
    QTest::newRow("last too large") << "c.txt" << false;
    QTest::newRow("second already there") << "b.txt" << true;
    QTest::newRow("last already there") << "c.txt" << true;
}

void tst_Zip::failedUnzipLeavesNothing()
{
    QFETCH(QString, failing);
    QFETCH(bool, alreadyThere);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    QList<QPair<QByteArray, QByteArray>> entries;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        entries.append({name, name == failing && !alreadyThere ? randomBytes(20000) : QByteArray("nuovo ") + name});
    const QString archive = dir.filePath("a.zip");
    rawArchive(archive, entries);
    if (alreadyThere)
        writeFile(dir.filePath("out/" + failing), "vecchio");

    QString error;
    QStringList extracted;
    bool unzipped;
    {
        const FileSizeLimit limit(8192);
        unzipped = Zip::unzip(archive, dir.filePath("out"), {"a.txt", "b.txt", "c.txt"}, &extracted, &error);
    }
    QVERIFY(!unzipped);
    QVERIFY(extracted.isEmpty());
    QCOMPARE(error, alreadyThere ? QStringLiteral("La voce '%1' dell'archivio non può essere estratta: un file con "
                                                  "quel nome esiste già.")
                                       .arg(failing)
                                 : QStringLiteral("La voce '%1' dell'archivio non può essere estratta: Disco pieno.")
                                       .arg(failing));
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden),
             alreadyThere ? QStringList{failing} : QStringList());
    if (alreadyThere)
        QCOMPARE(readAll(dir.filePath("out/" + failing)), QByteArray("vecchio"));
}

// One name twice in an archive: which of the two is meant cannot be known, so the archive is refused by
// that name, whether the two are spelt alike (which libzip itself finds) or in other letter cases.
void tst_Zip::nameTwice_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("named");
    QTest::newRow("same spelling") << QByteArray("KARVELOS.mdb") << "KARVELOS.mdb";
    QTest::newRow("other case") << QByteArray("karvelos.MDB") << "karvelos.MDB";
}

void tst_Zip::nameTwice()
{
    QFETCH(QByteArray, second);
    QFETCH(QString, named);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    const QString archive = dir.filePath("dup.zip");
    // libzip writes no name twice: the second is written under a name of the same length and changed after.
    const QByteArray placeholder = QByteArray("XARVELOS.mdb").left(second.size());
    rawArchive(archive, {{"KARVELOS.mdb", "primo"}, {placeholder, "secondo"}});
    writeFile(archive, readAll(archive).replace(placeholder, second));
    QString error;
    QVERIFY(!Zip::unzip(archive, dir.filePath("out"), {"KARVELOS.mdb"}, nullptr, &error));
    QCOMPARE(error, QStringLiteral("L'archivio 'dup.zip' contiene due volte la voce '%1'.").arg(named));
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Unpacked through a folder's descriptor, the files land in that folder even when its name has been
// swapped meanwhile for a link to another one, which keeps its files and takes none.
void tst_Zip::heldFolder()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    QDir(dir.path()).mkdir("other");
    writeFile(dir.filePath("other/KARVELOS.mdb"), "altrui");
    const QString archive = dir.filePath("a.zip");
    rawArchive(archive, {{"KARVELOS.mdb", "nuovo"}});
    const int fd = ::open(QFile::encodeName(dir.filePath("out")).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    QVERIFY(QDir(dir.path()).rename("out", "moved"));
    QVERIFY(QFile::link(dir.filePath("other"), dir.filePath("out")));
    QStringList extracted;
    QString error;
    const bool unzipped = Zip::unzipAt(archive, fd, {"KARVELOS.mdb"}, &extracted, &error);
    ::close(fd);
    QVERIFY2(unzipped, qPrintable(error));
    QCOMPARE(extracted, QStringList{"KARVELOS.mdb"});
    QCOMPARE(readAll(dir.filePath("moved/KARVELOS.mdb")), QByteArray("nuovo"));
    QCOMPARE(readAll(dir.filePath("other/KARVELOS.mdb")), QByteArray("altrui"));
    QCOMPARE(QDir(dir.filePath("other")).entryList(QDir::Files | QDir::Hidden), QStringList{"KARVELOS.mdb"});
}

void tst_Zip::maxSize()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.mdb"), randomBytes(20000));
    QVERIFY(!Zip::zipFiles({dir.filePath("a.mdb")}, dir.filePath("a.zip"), 10000));
    QVERIFY(!QFile::exists(dir.filePath("a.zip")));
    QVERIFY(Zip::zipFiles({dir.filePath("a.mdb")}, dir.filePath("a.zip"), 1400000));
}

// The archive is made in a locked work file: on NFS, which locks only files open
// for writing, it goes through; where no lock can be had, no archive is made and the reason is given,
// while unpacking, which makes its files as new ones, still goes through.
void tst_Zip::lockedWorkFiles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("works");
    QTest::newRow("nfs") << int(LockRefusal::Nfs) << true;
    QTest::newRow("no locks") << int(LockRefusal::NoLocks) << false;
}

void tst_Zip::lockedWorkFiles()
{
    QFETCH(int, kind);
    QFETCH(bool, works);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("in");
    QDir(dir.path()).mkdir("out");
    writeFile(dir.filePath("in/KARVELOS.mdb"), randomBytes(5000));
    const QString archive = dir.filePath("out/KARVELOS.zip");
    const QString unpacked = dir.filePath("out/KARVELOS.mdb");
    if (!works)
        QVERIFY(Zip::zipFiles({dir.filePath("in/KARVELOS.mdb")}, archive));
    const QByteArray before = readAll(archive);
    QString zipError, unzipError;
    bool zipped, unzipped;
    {
        const LockRefusal refusal{LockRefusal::Kind(kind)};
        zipped = Zip::zipFiles({dir.filePath("in/KARVELOS.mdb")}, archive, 0, &zipError);
        unzipped = Zip::unzip(archive, dir.filePath("out"), {"KARVELOS.mdb"}, nullptr, &unzipError);
    }
    QCOMPARE(zipped, works);
    QVERIFY2(unzipped, qPrintable(unzipError));
    QCOMPARE(readAll(unpacked), readAll(dir.filePath("in/KARVELOS.mdb")));
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"KARVELOS.mdb", "KARVELOS.zip"}));
    if (!works) {
        QCOMPARE(readAll(archive), before);
        QCOMPARE(zipError, QStringLiteral("Impossibile scrivere nella cartella '%1': "
                                          "La cartella non consente di bloccare i file di lavoro.")
                               .arg(dir.filePath("out")));
    }
}

QTEST_GUILESS_MAIN(tst_Zip)
#include "tst_zip.moc"
