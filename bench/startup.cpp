// Times the start of the program on the trial folder: from the process start to its main window mapped
// on the screen, under a virtual display of its own. The folder is laid out as `make run` lays it out and
// left as the first-run windows leave it (settings written, the stand-in server's registry installed);
// the first start finishes the installation and is not counted, the median of the next five is printed
// beside the 0.3 s target.
#include "BuildPaths.h"
#include "ground/CorsiDB.h"
#include "ground/Terminazione.h"
#include "ground/clsFileINI.h"
#include "import/Anagrafiche.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int timedStarts = 5;
const double targetMs = 300.0;
const char *const mainTitle = "KARVELOS - Ver.";

// The virtual display while it runs: a failure ends it too (the trial folder is kept for a look).
QProcess *displayServer = nullptr;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(what));
    if (displayServer) {
        displayServer->kill();
        displayServer->waitForFinished(5000);
    }
    std::exit(1);
}

// Windows come and go while the program starts: a request about one already gone is no fault.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

// A virtual display for the benchmark alone, so that no window appears on the user's screen and no
// window manager takes part; the display already there only when Xvfb is missing.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            m_name = qEnvironmentVariable("DISPLAY");
            if (m_name.isEmpty())
                fail(QStringLiteral("neither Xvfb (package xvfb) nor a DISPLAY to start the program on"));
            return;
        }
        m_server.setProgram(xvfb);
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        if (!m_server.waitForStarted(10000))
            fail(QStringLiteral("cannot start Xvfb"));
        displayServer = &m_server;
        // Xvfb writes its display number once it accepts clients.
        QElapsedTimer attesa;
        attesa.start();
        while (!m_server.canReadLine() && attesa.elapsed() < 20000 && m_server.state() == QProcess::Running)
            m_server.waitForReadyRead(200);
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty())
            fail(QStringLiteral("Xvfb did not start"));
        m_name = QLatin1Char(':') + QString::fromLatin1(number);
    }
    ~VirtualDisplay()
    {
        displayServer = nullptr;
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// Watches the top-level windows of a display for the program's main window to be mapped.
class MapWatcher
{
public:
    explicit MapWatcher(const QString &display)
    {
        XSetErrorHandler(ignoreXError);
        m_display = XOpenDisplay(display.toLocal8Bit().constData());
        if (!m_display)
            fail(QStringLiteral("cannot open display %1").arg(display));
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
        m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        XSync(m_display, False);
    }
    ~MapWatcher() { XCloseDisplay(m_display); }

    // Drops what earlier starts left in the queue.
    void reset()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
        }
        m_mapped.clear();
    }

    // Waits until a mapped top-level window carries the main window's title; false when the program
    // ends first or the time runs out.
    bool waitForMainWindow(const QProcess &program, int timeoutMs)
    {
        QElapsedTimer attesa;
        attesa.start();
        while (attesa.elapsed() < timeoutMs) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                Window w = 0;
                if (e.type == CreateNotify) {
                    // The title may be set after the window is mapped.
                    XSelectInput(m_display, e.xcreatewindow.window, PropertyChangeMask);
                } else if (e.type == MapNotify) {
                    w = e.xmap.window;
                    m_mapped.push_back(w);
                } else if (e.type == UnmapNotify || e.type == DestroyNotify) {
                    const Window gone = e.type == UnmapNotify ? e.xunmap.window : e.xdestroywindow.window;
                    m_mapped.erase(std::remove(m_mapped.begin(), m_mapped.end(), gone), m_mapped.end());
                } else if (e.type == PropertyNotify
                           && (e.xproperty.atom == m_netWmName || e.xproperty.atom == XA_WM_NAME)) {
                    if (std::find(m_mapped.begin(), m_mapped.end(), e.xproperty.window) != m_mapped.end())
                        w = e.xproperty.window;
                }
                if (w && title(w).startsWith(QLatin1String(mainTitle)))
                    return true;
            }
            if (program.state() == QProcess::NotRunning)
                return false;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&fd, 1, 50);
        }
        return false;
    }

private:
    QString title(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, rest = 0;
        unsigned char *data = nullptr;
        QString text;
        if (XGetWindowProperty(m_display, w, m_netWmName, 0, 1024, False, m_utf8, &type, &format, &items, &rest,
                               &data)
                == Success
            && data) {
            text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(items));
            XFree(data);
        }
        if (text.isEmpty()) {
            char *name = nullptr;
            if (XFetchName(m_display, w, &name) && name) {
                text = QString::fromLocal8Bit(name);
                XFree(name);
            }
        }
        return text;
    }

    Display *m_display = nullptr;
    Atom m_netWmName = None;
    Atom m_utf8 = None;
    std::vector<Window> m_mapped;
};

// Processor time so far of every thread a process still has, in milliseconds (0 when unknown). It moves
// less than the wall time with the load of a shared machine.
double processorMs(qint64 pid)
{
    qint64 ns = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toLongLong();
    }
    return double(ns) / 1e6;
}

struct Start {
    double wallMs;
    double processorMs;
};

// One start of the program on folder: the time to its main window, then the program is ended.
Start timedStart(const QString &program, const QString &folder, const QString &display, MapWatcher &watcher,
                 int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KARVELOS_HOME"), folder);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QDir::cleanPath(folder + QStringLiteral("/../program.log")), QIODevice::Append);
    watcher.reset();
    QElapsedTimer timer;
    timer.start();
    p.start(program, {});
    const bool shown = watcher.waitForMainWindow(p, timeoutMs);
    const Start start{double(timer.nsecsElapsed()) / 1e6, processorMs(p.processId())};
    // The start is measured: no need of an orderly end (it would also leave a safety copy each time).
    p.kill();
    p.waitForFinished(10000);
    if (!shown)
        fail(QStringLiteral("the main window did not appear (exit code %1; see %2)")
                 .arg(p.exitCode())
                 .arg(QDir::cleanPath(folder + QStringLiteral("/../program.log"))));
    return start;
}

// What the first-run windows leave in the folder: a local installation of the server version on the
// folder's database, with the registry of the stand-in server's operators.
void installa(const QString &folder)
{
    clsFileINI &ini = gFileIni();
    ini.setNomeFile(QDir(folder).filePath(QStringLiteral("KARVELOS.INI")));
    ini.setSezione(QStringLiteral("Installazione"));
    ini.Scrivi(QStringLiteral("Versione"), QStringLiteral("SERVER"));
    ini.Scrivi(QStringLiteral("Tipo"), QStringLiteral("StandAlone"));
    ini.setSezione(QStringLiteral("BaseDati"));
    gPathDB = QDir(folder).filePath(QStringLiteral("KARVELOS.mdb"));
    ini.Scrivi(QStringLiteral("Database"), gPathDB);
    ini.Scrivi(QStringLiteral("NFileDB"), QStringLiteral("KARVELOS.mdb"));

    const QDir registry(QStringLiteral(KARVELOS_RESOURCES_DIR "/../tools/region-server/data"));
    for (const QString &name : NomiFileAnagrafiche())
        if (!QFile::copy(registry.filePath(name), QDir(folder).filePath(name)))
            fail(QStringLiteral("cannot copy %1 from %2").arg(name, registry.path()));
    qputenv("KARVELOS_HOME", QFile::encodeName(folder));
    UiScript::enable(true);
    try {
        ApriBaseDati();
        CaricaAnagrafiche(nullptr);
        ArchiviaAnagrafiche();
    } catch (const FineProgramma &) {
        fail(QStringLiteral("the registry installation failed: ") + UiScript::lastBox().text);
    } catch (const DbError &e) {
        fail(QStringLiteral("the registry installation failed: ") + e.description());
    }
    CorsiDB.close();
    RilasciaFileIni();
}

}

int main(int argc, char **argv)
{
    // This process only prepares the folder: the program it starts gets the display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder, and says so on every start without one.
        const QString runtime = work.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    ApplicazioneKarvelos app(argc, argv);
    const QString build = QCoreApplication::applicationDirPath();
    const QString program = build + QStringLiteral("/karvelos");
    const QString layout = QStringLiteral(KARVELOS_RESOURCES_DIR "/../scripts/run-demo");
    if (!QFileInfo(program).isExecutable())
        fail(program + QStringLiteral(" is not built"));

    // KARVELOS_BENCH_FOLDER keeps the trial folder (and the program's log beside it) for a closer look.
    const QString kept = qEnvironmentVariable("KARVELOS_BENCH_FOLDER");
    if (!kept.isEmpty() && QFileInfo::exists(kept))
        fail(kept + QStringLiteral(" exists already"));
    const QString folder = kept.isEmpty() ? work.filePath(QStringLiteral("demo")) : QDir(kept).absolutePath();
    QProcess lay;
    lay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lay.setStandardOutputFile(QProcess::nullDevice());
    lay.start(layout, {build, QStringLiteral("--folder"), folder, QStringLiteral("--no-start")});
    if (!lay.waitForFinished(60000) || lay.exitStatus() != QProcess::NormalExit || lay.exitCode() != 0)
        fail(QStringLiteral("scripts/run-demo could not lay out the trial folder"));

    installa(folder);

    VirtualDisplay display;
    MapWatcher watcher(display.name());

    const Start first = timedStart(program, folder, display.name(), watcher, 300000);
    std::vector<double> wall, processor;
    for (int i = 0; i < timedStarts; ++i) {
        const Start s = timedStart(program, folder, display.name(), watcher, 60000);
        wall.push_back(s.wallMs);
        processor.push_back(s.processorMs);
    }
    auto elenco = [](const std::vector<double> &times) {
        QStringList each;
        for (double t : times)
            each << QString::number(t, 'f', 1);
        return each.join(QStringLiteral(", "));
    };
    auto mediana = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    std::printf("startup-first: %.1f ms (first installation, not counted)\n", first.wallMs);
    std::printf("startup-runs: %s ms; processor time %s ms (median %.1f ms)\n", qPrintable(elenco(wall)),
                qPrintable(elenco(processor)), mediana(processor));
    const double median = mediana(wall);
    std::printf("startup: ours %.2f ms, target %.2f ms, ratio %.2f\n", median, targetMs, median / targetMs);
    std::printf("ratios: startup=%.2f\n", median / targetMs);
    return 0;
}
