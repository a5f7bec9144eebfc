#include "TestSupport.h"

#include "platform/Encoding.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <QSettings>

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
    Encoding::writeText(file(name), text);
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

QString resourcesDir()
{
    return QStringLiteral(KARVELOS_RESOURCES_DIR);
}

QString binaryDir()
{
    return QStringLiteral(KARVELOS_BINARY_DIR);
}

void QuandoModale(const std::function<bool(QWidget *)> &accetta, const std::function<void(QWidget *)> &azione,
                  int attesaMs)
{
    auto *timer = new QTimer(qApp);
    auto orologio = std::make_shared<QElapsedTimer>();
    orologio->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *modale = QApplication::activeModalWidget();
        if (modale && modale->isVisible() && accetta(modale)) {
            timer->stop();
            timer->deleteLater();
            azione(modale);
            return;
        }
        if (orologio->elapsed() > attesaMs) {
            timer->stop();
            timer->deleteLater();
            qWarning("QuandoModale: the expected window did not show within %d ms", attesaMs);
            for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i)
                QApplication::activeModalWidget()->close();
        }
    });
    timer->start();
}
