// The trial run must start without compiling the test suite: `make run` builds only what it lays out.
#include <QDir>
#include "BuildPaths.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestMakeTargets : public QObject
{
    Q_OBJECT
private slots:
    void runBuildsOnlyTheProgramServerAndDatabase()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // make runs in the source root, the parent of the resources folder.
        const QString sorgente = QDir(QStringLiteral(KARVELOS_RESOURCES_DIR "/..")).absolutePath();
        QProcess make;
        make.setWorkingDirectory(sorgente);
        // -n prints the commands without running them, so nothing is built; BUILD_DIR points the
        // plan at an empty temporary folder.
        make.start(QStringLiteral("make"), {QStringLiteral("-n"), QStringLiteral("run"),
                                            QStringLiteral("BUILD_DIR=") + dir.path()});
        QVERIFY(make.waitForFinished(30000));
        QCOMPARE(make.exitCode(), 0);
        const QString piano = QString::fromUtf8(make.readAllStandardOutput());
        QStringList costruzioni;
        for (const QString &riga : piano.split(QLatin1Char('\n')))
            if (riga.contains(QLatin1String("cmake --build")))
                costruzioni << riga;
        // The plan must hold exactly one cmake --build command.
        QCOMPARE(costruzioni.size(), 1);
        const QString riga = costruzioni.first();
        QVERIFY2(riga.contains(QLatin1String("--target")), qPrintable(riga));
        // "karvelos " carries a trailing blank so that karvelos_database alone does not satisfy
        // it.
        for (const char *obiettivo : {"karvelos ", "region-server", "karvelos_database"})
            QVERIFY2(riga.contains(QLatin1String(obiettivo)), qPrintable(riga));
        // Only the text from --target on is searched, so test_, bench_ or " all" elsewhere in the
        // line, such as in a path, does not fail the check.
        const QString obiettivi = riga.mid(riga.indexOf(QLatin1String("--target")));
        QVERIFY2(!obiettivi.contains(QLatin1String("test_")) && !obiettivi.contains(QLatin1String("bench_"))
                     && !obiettivi.contains(QLatin1String(" all")),
                 qPrintable(riga));
    }
};

QTEST_GUILESS_MAIN(TestMakeTargets)
#include "tst_maketargets.moc"
