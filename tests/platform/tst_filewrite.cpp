// The three ways the program writes a file, when the write goes through and when it fails: what stays
// on the disk, and the run-time error the user is told.
#include "LockSeam.h"
#include "TestSupport.h"

#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The errno the next syncs fail with; 0 lets them through.
int syncFailure = 0;
// The errno the next syncs of a folder fail with, files synced as usual; 0 lets them through.
int folderSyncFailure = 0;
// The file whose content is noted each time a folder is synced, and the contents noted.
QString watched;
QList<QByteArray> atFolderSync;
// What fchown refuses (EPERM), as for any process but root.
enum class Chown { Allowed, Refused, OwnerRefused, GroupRefused };
Chown chownRule = Chown::Allowed;
// A path this user may not write, or not even read, which the modes cannot show when the tests run as
// root: opens and access tests of it are refused with EACCES.
QByteArray refusedPath;
bool refusedReads = false;
// A path that a run takes (makes and locks) at the moment an open finds it missing; its descriptor.
QByteArray takenWhenMissing;
int takenFd = -1;

// While set, each removal of a work file or of a file named after one notes whether the work file still
// stood locked at that moment; the removals noted, and those made with the work file unlocked or gone.
bool watchRemovals = false;
int removalsSeen = 0;
QStringList removedUnlocked;

const QByteArray missing("<none>");
const QByteArray before("[BaseDati]\r\nNumDoma=1\r\n");
const QByteArray data = QByteArray("NumDoma=2\r\n").repeated(200);

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : missing;
}

}

// A disk that cannot sync: every fsync of the process fails while syncFailure is set, every fsync of a
// folder while folderSyncFailure is.
extern "C" int fsync(int fd)
{
    if (syncFailure != 0) {
        errno = syncFailure;
        return -1;
    }
    struct stat st;
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (folder && folderSyncFailure != 0) {
        errno = folderSyncFailure;
        return -1;
    }
    if (!watched.isEmpty() && folder)
        atFolderSync << readAll(watched);
    return int(::syscall(SYS_fsync, fd));
}

// A process that may not give a file away, or not to a group it is not in, as any but root.
extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    const bool ownerChanged = owner != uid_t(-1) && owner != st.st_uid;
    const bool groupChanged = group != gid_t(-1) && group != st.st_gid;
    if ((chownRule == Chown::Refused && (ownerChanged || groupChanged)) || (chownRule == Chown::OwnerRefused && ownerChanged)
        || (chownRule == Chown::GroupRefused && groupChanged)) {
        errno = EPERM;
        return -1;
    }
    return int(::syscall(SYS_fchown, fd, owner, group));
}

extern "C" int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, unsigned int));
        va_end(args);
    }
    if (!refusedPath.isEmpty() && refusedPath == path && (refusedReads || (flags & O_ACCMODE) != O_RDONLY)) {
        errno = EACCES;
        return -1;
    }
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    if (fd < 0 && errno == ENOENT && !takenWhenMissing.isEmpty() && takenWhenMissing == path) {
        takenWhenMissing.clear();
        takenFd = int(::syscall(SYS_openat, AT_FDCWD, path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        ::flock(takenFd, LOCK_EX);
        errno = ENOENT;
    }
    return fd;
}

// Unlocked before its files go, a work file could be taken by another run's clean-up, which would then
// remove by name the files of a run that made the same name afresh.
extern "C" int unlink(const char *path)
{
    const QByteArray name(path);
    const qsizetype at = name.lastIndexOf("/.karvelos-") + 1;
    if (watchRemovals && at > 0 && name.size() >= at + 21) {
        const QByteArray work = name.left(at + 21);
        const int fd = int(::syscall(SYS_openat, AT_FDCWD, work.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
        const bool unlocked = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        // Only what is really removed counts: a try at a side file that was never made removes nothing.
        const int rc = int(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
        if (rc == 0) {
            ++removalsSeen;
            if (unlocked)
                removedUnlocked << QFile::decodeName(name);
        }
        return rc;
    }
    return int(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

extern "C" int access(const char *path, int mode)
{
    if (!refusedPath.isEmpty() && refusedPath == path && (refusedReads || (mode & W_OK))) {
        errno = EACCES;
        return -1;
    }
    return int(::syscall(SYS_faccessat, AT_FDCWD, path, mode));
}

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A group of the process other than its own, for a file to keep; 0 when it has none.
gid_t otherGroup()
{
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid())
            return groups[i];
    return 0;
}

// Runs action in a child process as the user nobody, in the one group given: its result (0 to 254), or -1
// where the process cannot become that user.
int runAsMemberOf(gid_t group, const std::function<int()> &action)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(1, &group) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::geteuid() == 0)
            ::_exit(255);
        ::_exit(action() & 0xFF);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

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
        // Root may write any file: the refusal stands in for another user's read-only file.
        QTest::newRow("replace, file may not be written") << "replace" << "unwritable" << 70 << before;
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
            if (cause == QLatin1String("unwritable"))
                refusedPath = QFile::encodeName(path);
            result = write();
            syncFailure = 0;
            refusedPath.clear();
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
        // A database shared through its group: the one that takes its place is shared the same way.
        QTest::newRow("over a file shared through its group") << "shared" << 0 << missing << data;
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
        if (case_ == QLatin1String("file") || case_ == QLatin1String("nosource") || case_ == QLatin1String("shared"))
            QVERIFY(FileWrite::replace(target, before).ok());
        const QByteArray targetName = QFile::encodeName(target);
        uid_t owner = ::geteuid();
        gid_t group = ::getegid();
        if (case_ == QLatin1String("shared")) {
            if (::geteuid() == 0) {
                owner = 65534;
                group = 65534;
            } else if (otherGroup() != 0) {
                group = otherGroup();
            } else {
                QSKIP("the process has no second group");
            }
            QCOMPARE(::chown(targetName.constData(), owner, group), 0);
            QCOMPARE(::chmod(targetName.constData(), 0664), 0);
        }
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
        if (case_ == QLatin1String("shared")) {
            struct stat st;
            QCOMPARE(::stat(targetName.constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0664));
            QCOMPARE(st.st_uid, owner);
            QCOMPARE(st.st_gid, group);
        }
    }

    // What a replace gives the new file: the old one's mode, owner and group, or the usual ones for a new
    // file. Where the process may not give them, the new file is its own, unless whoever wrote the old file
    // through its owner or its group could no longer write it: then nothing changes.
    void keepsAttributes_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<int>("mode");    // of the old file; 0 for none
        // Its owner and group: "me"; my owner and "other group"; "others" (an owner in that group); an
        // "owner outside my group", which is kept.
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("rule");    // what fchown refuses
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("ownerKept");
        QTest::addColumn<bool>("groupKept");
        QTest::addColumn<int>("modeAfter"); // of the file replaced; -1 for the old file's mode
        const int allowed = int(Chown::Allowed), refused = int(Chown::Refused);
        const int ownerRefused = int(Chown::OwnerRefused), groupRefused = int(Chown::GroupRefused);

        QTest::newRow("mode kept") << "mode" << 0640 << "me" << allowed << 0 << true << true << -1;
        QTest::newRow("new file under umask 022") << "new" << 0 << "me" << allowed << 0 << true << true << -1;
        QTest::newRow("new file under umask 002") << "new 002" << 0 << "me" << allowed << 0 << true << true << -1;
        QTest::newRow("owner and group kept") << "owner" << 0664 << "others" << allowed << 0 << true << true << -1;
        // Giving the owner clears them; the mode puts them back.
        QTest::newRow("set-id bits kept with the owner") << "setid" << 06775 << "others" << allowed << 0 << true << true << -1;
        QTest::newRow("group written by others, not kept") << "refused" << 0664 << "others" << refused << 70 << true << true << -1;
        QTest::newRow("written by all, owner not kept") << "open to all" << 0666 << "others" << refused << 0 << false << false << -1;
        // Each refusal alone: the group its members write through, the owner who alone writes it.
        QTest::newRow("my own file, group written by others not kept")
            << "group" << 0664 << "other group" << groupRefused << 70 << true << true << -1;
        QTest::newRow("owner who writes it not kept") << "owner alone" << 0644 << "others" << ownerRefused << 70 << true << true << -1;
        QTest::newRow("owner not kept, writes through the group kept")
            << "through group" << 0664 << "others" << ownerRefused << 0 << false << true << -1;
        // The group is kept, but the owner is not one of it: it could no longer write its file.
        QTest::newRow("owner not kept, not in the group kept")
            << "outside group" << 0664 << "owner outside my group" << ownerRefused << 70 << true << true << -1;
        // A set-id bit never makes the new file run as someone the old one did not.
        QTest::newRow("set-user-id dropped with the owner")
            << "through group" << 04664 << "others" << ownerRefused << 0 << false << true << 0664;
        QTest::newRow("set-group-id dropped with the group")
            << "group" << 02644 << "other group" << groupRefused << 0 << true << false << 0644;
        QTest::newRow("both dropped with owner and group")
            << "open to all" << 06666 << "others" << refused << 0 << false << false << 0666;
    }
    void keepsAttributes()
    {
        QFETCH(QString, case_);
        QFETCH(int, mode);
        QFETCH(QString, who);
        QFETCH(int, rule);
        QFETCH(int, number);
        QFETCH(bool, ownerKept);
        QFETCH(bool, groupKept);
        QFETCH(int, modeAfter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("KARVELOS.INI"));
        const QByteArray name = QFile::encodeName(path);
        uid_t owner = ::geteuid();
        gid_t group = ::getegid();
        const mode_t newMask = case_ == QLatin1String("new 002") ? 002 : 022;
        mode_t expected = 0666 & ~newMask;
        if (mode != 0) {
            QVERIFY(FileWrite::replace(path, before).ok());
            // Run as root: another owner and group; otherwise, where the case allows, another group of the
            // process.
            const bool root = ::geteuid() == 0;
            if (who == QLatin1String("owner outside my group")) {
                if (!root)
                    QSKIP("another owner needs root");
                // nobody, who is in no group of root's.
                owner = 65534;
            } else if (who == QLatin1String("others") && root) {
                owner = 65534;
                group = 65534;
            } else if (who != QLatin1String("me")) {
                if (who == QLatin1String("others") && (case_ == QLatin1String("setid") || case_ == QLatin1String("owner alone")
                                                       || case_ == QLatin1String("through group")))
                    QSKIP("another owner needs root");
                group = root ? 65534 : otherGroup();
                if (group == 0)
                    QSKIP("the process has no second group");
            }
            QCOMPARE(::chown(name.constData(), owner, group), 0);
            QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
            expected = mode_t(mode);
        }
        const mode_t mask = ::umask(newMask);
        chownRule = Chown(rule);
        const FileWrite::Result result = FileWrite::replace(path, data);
        chownRule = Chown::Allowed;
        ::umask(mask);

        QCOMPARE(result.number(), number);
        QCOMPARE(readAll(path), number == 0 ? data : before);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("KARVELOS.INI")});
        struct stat st;
        QCOMPARE(::stat(name.constData(), &st), 0);
        QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(modeAfter >= 0 && number == 0 ? mode_t(modeAfter) : expected, 8));
        QCOMPARE(st.st_uid, ownerKept ? owner : ::geteuid());
        QCOMPARE(st.st_gid, groupKept ? group : ::getegid());
        if (number != 0)
            QVERIFY(result.description().startsWith(QStringLiteral("Autorizzazione negata: ")));
    }

    // For any user but root the kernel clears the set-id bits of a file at each write to it, and at each
    // change of its group: they come back with the rest of the mode once the new file is written.
    void keepsSetIdBitsAsOrdinaryUser_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("mode");
        for (const char *writer : {"replace", "in pieces", "renameOver", "append"}) {
            QTest::addRow("%s, set-user-id", writer) << writer << 04644;
            QTest::addRow("%s, set-group-id on a shared program", writer) << writer << 02775;
            QTest::addRow("%s, both", writer) << writer << 06755;
        }
    }
    void keepsSetIdBitsAsOrdinaryUser()
    {
        QFETCH(QString, writer);
        QFETCH(int, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("KARVELOS.INI"));
        const QString source = dir.filePath(QStringLiteral("nuovo.tmp"));
        QVERIFY(FileWrite::replace(path, before).ok());
        const int number = runAsOrdinaryUser(dir.path(), [&] {
            // Set by its owner, who may set them.
            if (::chmod(QFile::encodeName(path).constData(), mode_t(mode)) != 0)
                return 100;
            if (writer == QLatin1String("replace"))
                return FileWrite::replace(path, data).number();
            if (writer == QLatin1String("append"))
                return FileWrite::append(path, data).number();
            if (writer == QLatin1String("in pieces")) {
                FileWrite::Replacement file(path);
                FileWrite::Result r = file.open();
                for (qsizetype at = 0; r && at < data.size(); at += 100)
                    r = file.write(QByteArrayView(data).sliced(at, std::min<qsizetype>(100, data.size() - at)));
                if (r)
                    r = file.commit();
                return r.number();
            }
            // Written by other means, as a library writes the archive it then renames into place.
            QFile other(source);
            if (!other.open(QIODevice::WriteOnly) || other.write(data) != data.size() || !other.flush())
                return 101;
            other.close();
            return FileWrite::renameOver(source, path).number();
        });
        if (number < 0)
            QSKIP("no ordinary user to run the write as");
        QCOMPARE(number, 0);
        QCOMPARE(readAll(path), writer == QLatin1String("append") ? before + data : data);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("KARVELOS.INI")});
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(mode, 8));
    }

    // A program folder shared through a group (2775), the settings file written by the group's members
    // (0664): a member saves it. The new file is the member's own; the old owner must still write it, through
    // the group, unless that owner is root, who writes any file.
    void sharedFolder_data()
    {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("number");
        const int shared = 4242; // a group of the member's, nobody's else
        QTest::newRow("installed by root") << 0 << shared << 0;
        QTest::newRow("owner outside the group") << 1 << shared << 70;
        QTest::newRow("owner in the group") << 1 << 1 << 0;
    }
    void sharedFolder()
    {
        QFETCH(int, owner);
        QFETCH(int, group);
        QFETCH(int, number);
        if (::geteuid() != 0)
            QSKIP("other owners need root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path());
        const QString path = dir.filePath(QStringLiteral("KARVELOS.INI"));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(FileWrite::replace(path, before).ok());
        QCOMPARE(::chown(folder.constData(), 0, gid_t(group)), 0);
        QCOMPARE(::chmod(folder.constData(), 02775), 0);
        QCOMPARE(::chown(name.constData(), uid_t(owner), gid_t(group)), 0);
        QCOMPARE(::chmod(name.constData(), 0664), 0);

        const int result = runAsMemberOf(gid_t(group), [&] { return FileWrite::replace(path, data).number(); });

        QCOMPARE(result, number);
        QCOMPARE(readAll(path), number == 0 ? data : before);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("KARVELOS.INI")});
        struct stat st;
        QCOMPARE(::stat(name.constData(), &st), 0);
        QCOMPARE(st.st_uid, number == 0 ? uid_t(65534) : uid_t(owner));
        QCOMPARE(st.st_gid, gid_t(group));
        QCOMPARE(QString::number(st.st_mode & 07777, 8), QStringLiteral("664"));
    }

    // A replace cut short (a kill between the write and the rename) leaves its work file; the next replace
    // in that folder removes it, and keeps the work file of a replace going on now.
    void leftoverTemporaries()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("KARVELOS.INI"));
        QVERIFY(FileWrite::replace(path, before).ok());
        FileWrite::Replacement running(dir.filePath(QStringLiteral("KARVELOS.conf")));
        QVERIFY(running.open().ok());
        QVERIFY(running.write(data).ok());
        QStringList live = entries(dir.path());
        QFile left(dir.filePath(QStringLiteral(".karvelos-Ab12Cd.part")));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(data);
        left.close();

        QVERIFY(FileWrite::replace(path, data).ok());
        QCOMPARE(entries(dir.path()), live);
        QVERIFY(running.commit().ok());
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("KARVELOS.INI"), QStringLiteral("KARVELOS.conf")}));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("KARVELOS.conf"))), data);
    }

    // The new name must be on the disk, not only the new content: the folder is synced after the rename.
    void syncsFolderAfterRename()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("KARVELOS.INI"));
        QVERIFY(FileWrite::replace(path, before).ok());
        for (const bool renameOver : {false, true}) {
            watched = path;
            atFolderSync.clear();
            if (renameOver) {
                QVERIFY(FileWrite::scratch(dir.filePath(QStringLiteral("nuovo.tmp")), before).ok());
                QVERIFY(FileWrite::renameOver(dir.filePath(QStringLiteral("nuovo.tmp")), path).ok());
            } else {
                QVERIFY(FileWrite::replace(path, data).ok());
            }
            watched.clear();
            QVERIFY(!atFolderSync.isEmpty());
            QCOMPARE(atFolderSync.last(), renameOver ? before : data);
        }
    }

    // A rename that fails (a folder put under the name meanwhile) leaves neither the file nor its work file.
    void commitFails()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("KARVELOS.INI"));
        FileWrite::Replacement file(path);
        QVERIFY(file.open().ok());
        QVERIFY(file.write(data).ok());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("KARVELOS.INI")));
        QVERIFY(FileWrite::replace(path + QStringLiteral("/dentro"), before).ok());
        const FileWrite::Result result = file.commit();
        QVERIFY(!result.ok());
        QCOMPARE(result.description(), QStringLiteral("Una cartella ha il nome del file"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("KARVELOS.INI")});
        QCOMPARE(readAll(path + QStringLiteral("/dentro")), before);
        // A replace asked over a folder is refused before anything is made.
        const FileWrite::Result over = FileWrite::replace(path, data);
        QCOMPARE(over.number(), 75);
        QCOMPARE(over.description(), QStringLiteral("Una cartella ha il nome del file"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("KARVELOS.INI")});
    }

    // Two programs may work in one folder at the same moment: the clean-up takes what a run cut short left
    // there, never the work of a run still going. On NFS the lock is tested as it is taken there.
    void leftovers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("local disk") << -1;
        QTest::newRow("nfs") << int(LockRefusal::Nfs);
    }
    void leftovers()
    {
        QFETCH(int, kind);
        std::unique_ptr<LockRefusal> refusal;
        if (kind >= 0)
            refusal = std::make_unique<LockRefusal>(LockRefusal::Kind(kind));
        QTemporaryDir dir;
        const QStringList notOurs = {".karvelos-appunti.txt", ".karvelos-Ab12Cd.partita", "bozza.part", "fuori.txt"};
        for (const QString &name : notOurs)
            QVERIFY(FileWrite::scratch(dir.filePath(name), "mio").ok());
        QStringList live;
        {
            const FileWrite::WorkFile running(dir.path());
            QVERIFY(running.isValid());
            const QString workName = QFileInfo(running.path()).fileName();
            live << workName;
            // The database copy with its journal, the archive and the file libzip writes it to.
            for (const char *suffix : {".db", ".db-journal", ".zip", ".zip.k3x9Qa"}) {
                QVERIFY(FileWrite::scratch(running.companion(QLatin1String(suffix)), "in corso").ok());
                live << workName + QLatin1String(suffix);
            }
            // A run cut short: its work file, no longer locked, with what is named after it; files named after
            // a work file already gone, alone or not; what older versions left. A link under a work file's
            // name is no work file, has no lock to hold while it goes, and stays.
            for (const char *name : {".karvelos-Ab12Cd.part", ".karvelos-Ab12Cd.part.db", ".karvelos-Ab12Cd.part.zip.Qq11Ww",
                                     ".karvelos-Gone00.part.db-journal", ".karvelos-Zz99Yy.part-journal",
                                     ".karvelos-Zz99Yy.part.k3x9Qa", ".karvelos-Lone00.part-journal"})
                QVERIFY(FileWrite::scratch(dir.filePath(QLatin1String(name)), "rimasto").ok());
            QVERIFY(QFile::link(dir.filePath("fuori.txt"), dir.filePath(".karvelos-Link00.part")));

            FileWrite::removeLeftovers(dir.path());
            QStringList expected = live + notOurs + QStringList{QStringLiteral(".karvelos-Link00.part")};
            expected.sort();
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
            QCOMPARE(readAll(running.companion(".db")), QByteArray("in corso"));
        }
        // A finished run takes its own files with it.
        QStringList expected = notOurs + QStringList{QStringLiteral(".karvelos-Link00.part")};
        expected.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
        QCOMPARE(readAll(dir.filePath("fuori.txt")), QByteArray("mio"));
    }

    // A work file and what is named after it go while the work file is still locked, by the run that made
    // it as by the clean-up that found it: unlocked a moment before, it could be taken by another clean-up,
    // which would go on to remove the files of a run that made that name afresh.
    void removesWhileLocked_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::newRow("a run that ends") << "ends";
        QTest::newRow("a run cut short") << "cut short";
        QTest::newRow("a work file gone, its files left") << "gone";
    }
    void removesWhileLocked()
    {
        QFETCH(QString, case_);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto running = std::make_unique<FileWrite::WorkFile>(dir.path());
        QVERIFY(running->isValid());
        for (const char *suffix : {".db", ".db-journal"})
            QVERIFY(FileWrite::scratch(running->companion(QLatin1String(suffix)), "lavoro").ok());
        const QString work = running->path();
        if (case_ != QLatin1String("ends")) {
            // Killed: its lock goes with the process, its files stay.
            running->release();
            running.reset();
            if (case_ == QLatin1String("gone"))
                QVERIFY(QFile::remove(work));
        }
        removalsSeen = 0;
        removedUnlocked.clear();
        watchRemovals = true;
        if (running)
            running.reset();
        else
            FileWrite::removeLeftovers(dir.path());
        watchRemovals = false;

        QCOMPARE(entries(dir.path()), QStringList());
        QCOMPARE(removalsSeen, 3);
        QCOMPARE(removedUnlocked, QStringList());
    }

    // Another user's work file may be opened for reading only, and its lock is tested through that: left by
    // a run cut short it goes, held by a run going on it stays, and one that cannot be opened at all may be
    // in use and stays. Where a work file is gone, its name is taken before what is named after it goes:
    // a run that makes a work file of that name at that moment keeps it.
    void othersWorkFiles_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<bool>("removed");
        QTest::newRow("another user's, cut short") << "cut short" << true;
        QTest::newRow("another user's, in use") << "in use" << false;
        QTest::newRow("another user's, not to be opened") << "closed" << false;
        QTest::newRow("made by a run as it is found missing") << "taken" << false;
    }
    void othersWorkFiles()
    {
        QFETCH(QString, case_);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::unique_ptr<FileWrite::WorkFile> running;
        QString work = dir.filePath(QStringLiteral(".karvelos-Ab12Cd.part"));
        if (case_ == QLatin1String("in use")) {
            running = std::make_unique<FileWrite::WorkFile>(dir.path());
            QVERIFY(running->isValid());
            work = running->path();
        } else if (case_ != QLatin1String("taken")) {
            QVERIFY(FileWrite::scratch(work, "rimasto").ok());
        }
        QVERIFY(FileWrite::scratch(work + QStringLiteral(".db"), "rimasto").ok());
        const QByteArray name = QFile::encodeName(work);
        if (case_ == QLatin1String("taken")) {
            takenWhenMissing = name;
        } else {
            refusedPath = name;
            refusedReads = case_ == QLatin1String("closed");
        }
        FileWrite::removeLeftovers(dir.path());
        refusedPath.clear();
        refusedReads = false;
        takenWhenMissing.clear();

        QCOMPARE(QFileInfo::exists(work), !removed);
        QCOMPARE(QFileInfo::exists(work + QStringLiteral(".db")), !removed);
        if (case_ == QLatin1String("taken")) {
            QVERIFY(takenFd >= 0);
            struct stat byName, byFd;
            QCOMPARE(::stat(name.constData(), &byName), 0);
            QCOMPARE(::fstat(takenFd, &byFd), 0);
            ::close(takenFd);
            takenFd = -1;
            QCOMPARE(byName.st_ino, byFd.st_ino);
        }
    }

    // A run forked from another makes names of its own: with the parent's generator it would make the
    // names the parent is about to make.
    void namesDifferAfterFork()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The parent has made a name before the fork.
        { const FileWrite::WorkFile first(dir.path()); }
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const QByteArray name = [&] {
                const FileWrite::WorkFile work(dir.path());
                return QFile::encodeName(work.path());
            }();
            const bool sent = ::write(pipeFds[1], name.constData(), size_t(name.size())) == name.size();
            ::_exit(sent ? 0 : 1);
        }
        ::close(pipeFds[1]);
        char buffer[4096];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        ::close(pipeFds[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(n > 0);
        const FileWrite::WorkFile parents(dir.path());
        QVERIFY(parents.isValid());
        QVERIFY(QFile::encodeName(parents.path()) != QByteArray(buffer, int(n)));
    }

    // Readable by all whatever the umask, so that the clean-up of another user can open it to test its lock.
    void workFileReadableByAll()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const mode_t mask = ::umask(077);
        const FileWrite::WorkFile work(dir.path());
        ::umask(mask);
        QVERIFY(work.isValid());
        struct stat st;
        QCOMPARE(::fstat(work.handle(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
    }

    // Once renamed, the new name is synced with its folder. A folder that may be written but not read
    // cannot be opened to be synced, and is taken as a folder that cannot sync; a folder whose sync fails
    // makes the write fail, though the file already holds the new data.
    void folderSync_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("number");
        for (const char *writer : {"replace", "renameOver", "sync"}) {
            QTest::addRow("%s, folder that cannot be read", writer) << writer << "unreadable" << 0;
            QTest::addRow("%s, folder sync fails", writer) << writer << "sync" << 57;
        }
    }
    void folderSync()
    {
        QFETCH(QString, writer);
        QFETCH(QString, cause);
        QFETCH(int, number);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("KARVELOS.INI"));
        const QString source = dir.filePath(QStringLiteral("nuovo.tmp"));
        QVERIFY(FileWrite::replace(path, before).ok());
        if (writer == QLatin1String("renameOver"))
            QVERIFY(FileWrite::scratch(source, data).ok());
        // Root reads every folder: the refusal stands in for the mode 333.
        if (cause == QLatin1String("unreadable")) {
            refusedPath = QFile::encodeName(dir.path());
            refusedReads = true;
        } else {
            folderSyncFailure = EIO;
        }
        FileWrite::Result result;
        if (writer == QLatin1String("replace"))
            result = FileWrite::replace(path, data);
        else if (writer == QLatin1String("renameOver"))
            result = FileWrite::renameOver(source, path);
        else
            result = FileWrite::sync(dir.path());
        refusedPath.clear();
        refusedReads = false;
        folderSyncFailure = 0;

        QCOMPARE(result.number(), number);
        QCOMPARE(readAll(path), writer == QLatin1String("sync") ? before : data);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("KARVELOS.INI")});
    }

    // Where no lock can be had, a work file that must be locked is not made, none is left, and the reason
    // is told; a replace goes on with one unlocked, which no clean-up there can lock and take either.
    void workFileWithoutLocks()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("KARVELOS.INI"));
        QVERIFY(FileWrite::replace(path, before).ok());
        FileWrite::Result result;
        {
            const LockRefusal refusal(LockRefusal::NoLocks);
            const FileWrite::WorkFile work(dir.path());
            QVERIFY(!work.isValid());
            QCOMPARE(work.result().description(), QStringLiteral("La cartella non consente di bloccare i file di lavoro"));
            result = FileWrite::replace(path, data);
            // Files named after a work file that is gone stay where the name cannot be held locked, and
            // nothing is made in their stead.
            QVERIFY(FileWrite::scratch(dir.filePath(QStringLiteral(".karvelos-Gone00.part.db")), "rimasto").ok());
            // Unlocked and unheld alike to a clean-up that cannot lock: it stays.
            const FileWrite::WorkFile running(dir.path(), FileWrite::WorkFile::Locking::WherePossible);
            QVERIFY(running.isValid());
            FileWrite::removeLeftovers(dir.path());
            QVERIFY(QFileInfo::exists(running.path()));
        }
        QVERIFY(result.ok());
        QCOMPARE(readAll(path), data);
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral(".karvelos-Gone00.part.db"), QStringLiteral("KARVELOS.INI")}));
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
