#include "BuildPaths.h"
#include "TestSupport.h"

#include "ground/UserSettings.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

TestProgramFolder::TestProgramFolder()
{
    qputenv("KARVELOS_HOME", m_dir.path().toLocal8Bit());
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
    const QString target = file(name.isEmpty() ? resource : name);
    QFile::remove(target);
    return QFile::copy(resourcesDir() + QLatin1Char('/') + resource, target);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    m_before = limit.rlim_cur;
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_before);
    setrlimit(RLIMIT_FSIZE, &limit);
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
    if (const FileWrite::Result esito = SalvaImpostazioni({{chiave, valore}}); !esito)
        qFatal("per-user store not written: %s", qPrintable(esito.description()));
}
