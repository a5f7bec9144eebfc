/*
 * Provides the per-test program folder, a temporary cap on file size, the source and build folder
 * lookups, a one-value per-user setting writer and a way to run code without root. The folder's
 * constructor points KARVELOS_HOME and both QSettings user scopes inside its temporary directory
 * and clears the scripted UI seam. Its destructor clears the script again and unsets the variable,
 * so create the folder before any code that reads those settings and keep one per test. Every
 * read, write and copy goes through file(), which joins a name onto the temporary path.
 */
#include "BuildPaths.h"
#include "TestSupport.h"

#include "ground/UserSettings.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/MessageBox.h"

#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TestProgramFolder::TestProgramFolder()
{
    qputenv("KARVELOS_HOME", m_dir.path().toLocal8Bit());
    // Both native and INI user scopes are redirected, so settings land in .user inside this folder
    // whichever format the settings code uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/.user"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/.user"));
    UiScript::enable(true);
    UiScript::clear();
}

TestProgramFolder::~TestProgramFolder()
{
    UiScript::clear();
    qunsetenv("KARVELOS_HOME");
}

void TestProgramFolder::write(const QString &name, const QString &text) const
{
    const FileWrite::Result scritto = Encoding::writeText(file(name), text);
    // A failure marks the running test failed with the file name and the writer's description;
    // QVERIFY2 returns only from this method, so the caller goes on running.
    QVERIFY2(scritto.ok(), qPrintable(name + QStringLiteral(": ") + scritto.description()));
}

void TestProgramFolder::writeBytes(const QString &name, const QByteArray &bytes) const
{
    const FileWrite::Result scritto = FileWrite::replace(file(name), bytes);
    QVERIFY2(scritto.ok(), qPrintable(name + QStringLiteral(": ") + scritto.description()));
}

QString TestProgramFolder::read(const QString &name) const
{
    QString text;
    Encoding::readText(file(name), text);
    return text;
}

bool TestProgramFolder::copyResource(const QString &resource, const QString &name) const
{
    // An empty name keeps the resource's own relative name: copyResource("KARVELOS.INI") lands at
    // <folder>/KARVELOS.INI.
    const QString target = file(name.isEmpty() ? resource : name);
    // QFile::copy will not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(target);
    return QFile::copy(resourcesDir() + QLatin1Char('/') + resource, target);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is changed and saved; the hard limit stays as it was.
    m_before = limit.rlim_cur;
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit;
    // The limit is read again so that only the soft value is put back over whatever hard limit is
    // now in force.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_before);
    setrlimit(RLIMIT_FSIZE, &limit);
    // The signal is restored only after the limit, so no write between these steps can raise
    // SIGXFSZ while it is no longer ignored.
    std::signal(SIGXFSZ, m_handler);
}

QString resourcesDir()
{
    return QStringLiteral(KARVELOS_RESOURCES_DIR);
}

QString binaryDir()
{
    return QStringLiteral(KARVELOS_BINARY_DIR);
}

void ImpostaPerProva(const QString &chiave, const QString &valore)
{
    // qFatal ends the whole run, not just the current test.
    if (const FileWrite::Result esito = SalvaImpostazioni({{chiave, valore}}); !esito)
        qFatal("per-user store not written: %s", qPrintable(esito.description()));
}

int runAsOrdinaryUser(const QString &folder, const std::function<int()> &action)
{
    // Without root the action runs in this process and its result is returned unmasked, outside
    // 0..254 too.
    if (::geteuid() != 0)
        return action();
    const struct passwd *nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    const auto handOver = [&](const QString &path) {
        // lchown changes a symbolic link itself, not the file it points to.
        return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
    };
    if (!handOver(folder))
        return -1;
    // Hidden and System bring in dot files and special entries, and Subdirectories walks the whole
    // tree; the first entry that cannot be handed over returns -1 before any fork.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        if (!handOver(entries.next()))
            return -1;
    const QByteArray place = QFile::encodeName(folder);
    // Buffered stdio output is flushed before the fork so that parent and child do not both write
    // it.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    // setgroups and setgid must come before setuid, which takes away the right to call them; _exit
    // skips the parent's atexit handlers, and the result is cut to 8 bits, so 256 arrives as 0.
    if (child == 0) {
        // 255: root could not be given up, or the folder is out of the user's reach (its parent's
        // permissions), where the action would fail for another reason than the one it tests.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0
            || ::access(place.constData(), R_OK | W_OK | X_OK) != 0)
            ::_exit(255);
        ::_exit(action() & 0xFF);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the child's status is not lost.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit of 3 returns 3; exit 255 or a child ended by a signal returns -1.
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}
