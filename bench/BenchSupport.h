#pragma once
// What every benchmark shares: median timing, and the output `make bench` collects. A benchmark prints
//   <name>: ours <x> ms, engine <y> ms, ratio <x/y>
// for each comparison, all measured in the same run, and ends with one line
//   ratios: <name>=<x/y> <name>=<x/y> ...
// Names are short, without spaces, and unique across benchmarks ("recordset-open", "print-course").
#include "platform/Encoding.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace Bench {

constexpr int kRepetitions = 5;

// Median wall time of run in milliseconds, over at least kRepetitions runs. prepare, when given, runs
// untimed before each run (a fresh recordset, an empty table...).
inline double medianMs(const std::function<void()> &run, const std::function<void()> &prepare = {},
                       int repetitions = kRepetitions)
{
    std::vector<double> times;
    for (int i = 0; i < std::max(repetitions, kRepetitions); ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// The sqlcipher shell (Debian package sqlcipher), or "" when it is not installed.
inline QString sqlcipherShell()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
}

// Runs the sqlcipher shell in batch mode on database with script on its input; gives its output and
// writes what it says on its error channel to stderr. Process start and key derivation are included.
inline QString runShell(const QString &database, const QString &script)
{
    QProcess p;
    p.start(sqlcipherShell(), {QStringLiteral("-batch"), database});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(600000);
    const QByteArray errors = p.readAllStandardError().trimmed();
    if (!errors.isEmpty())
        std::fprintf(stderr, "sqlcipher: %s\n", errors.left(2000).constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The shell's own time for work, in milliseconds, read from the shell's clock just before and just
// after it: the key is given and proved first, so neither the process start nor the key derivation
// (tens of milliseconds that vary from run to run) is in the figure. output gets what the work
// printed. -1 when the shell printed no clock.
inline double shellWorkMs(const QString &database, const QString &password, const QString &work,
                          QString *output = nullptr)
{
    const QString clock = QStringLiteral("SELECT 'clock', (julianday('now') - 2440587.5) * 86400000.0;\n");
    const QString script = QStringLiteral("PRAGMA key = '%1';\nSELECT 'key', COUNT(*) FROM sqlite_master;\n")
                               .arg(password)
                           + clock + work + clock;
    std::vector<double> clocks;
    QStringList rest;
    for (const QString &line : runShell(database, script).split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        // The work may switch the output mode: "clock|x" or "clock,x".
        if (l.startsWith(QLatin1String("clock")) && l.size() > 6)
            clocks.push_back(l.mid(6).toDouble());
        else if (!l.startsWith(QLatin1String("key")))
            rest << l;
    }
    if (output)
        *output = rest.join(QLatin1Char('\n'));
    return clocks.size() == 2 ? clocks[1] - clocks[0] : -1;
}

// Median of shellWorkMs over at least kRepetitions runs, prepare (untimed) before each.
inline double shellWorkMedianMs(const QString &database, const QString &password, const QString &work,
                                const std::function<void()> &prepare, QString *output = nullptr)
{
    std::vector<double> times;
    for (int i = 0; i < kRepetitions; ++i) {
        prepare();
        times.push_back(shellWorkMs(database, password, work, output));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

class Report
{
public:
    // Prints one comparison line and keeps its ratio for the last line. unit is what both figures count.
    void add(const std::string &name, double ours, double engine, const char *unit = "ms")
    {
        const double ratio = engine > 0 ? ours / engine : 0;
        std::printf("%s: ours %.2f %s, engine %.2f %s, ratio %.2f\n", name.c_str(), ours, unit, engine, unit, ratio);
        std::fflush(stdout);
        m_ratios.push_back(name + '=' + format(ratio));
    }
    // Prints the "ratios:" line; the benchmark's last line of output.
    void finish() const
    {
        std::string line = "ratios:";
        for (const std::string &r : m_ratios)
            line += ' ' + r;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    static std::string format(double value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", value);
        return buffer;
    }
    std::vector<std::string> m_ratios;
};

// Writes an input file of a benchmark (Windows-1252, CR LF); one that cannot be written ends the run.
inline void writeLines(const QString &path, const QStringList &lines)
{
    if (const FileWrite::Result written = Encoding::writeLines(path, lines); !written) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(written.description()));
        std::exit(1);
    }
}

} // namespace Bench
