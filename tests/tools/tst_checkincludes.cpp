// The include check guards the floors of src: it must fail on every include against the order, whatever
// its spelling, and stay quiet on the ones that run down.
#include <QDir>
#include "BuildPaths.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A small src tree: one file per floor, each including only what lies below it.
const QList<QPair<QString, QByteArray>> kAlbero = {
    {QStringLiteral("main.cpp"), "#include \"shell/Main.h\"\n"},
    {QStringLiteral("shell/Main.h"), "#pragma once\n#include \"courses/Corsi.h\"\n"},
    {QStringLiteral("courses/Corsi.h"), "#pragma once\n#include \"ground/General.h\"\n"},
    {QStringLiteral("application/Seldoma.cpp"), "#include \"Seldoma.h\"\n#include <QWidget>\n"},
    {QStringLiteral("application/Seldoma.h"), "#pragma once\n#include \"../ground/General.h\"\n"},
    {QStringLiteral("printing/Stampa.cpp"), ""},
    {QStringLiteral("transmission/Trasmis.cpp"), ""},
    {QStringLiteral("import/Anagrafiche.cpp"), ""},
    {QStringLiteral("ground/General.h"), "#pragma once\n#include \"platform/Convert.h\"\n"},
    {QStringLiteral("platform/Convert.h"), "#pragma once\n#include <QString>\n"},
};

// True only if the open, the write of every byte and the flush all succeed, so a short write fails
// the caller's QVERIFY; missing parent folders are made first.
bool scrivi(const QString &percorso, const QByteArray &testo)
{
    // The mkpath result goes unchecked: a folder that cannot be made shows up as a failed open.
    QDir().mkpath(QFileInfo(percorso).path());
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write(testo) == testo.size() && f.flush();
}

}

// Each row writes the tree plus one extra file, runs the check-includes tool on it and compares
// the exit code and the output.
class TestCheckIncludes : public QObject
{
    Q_OBJECT
private slots:
    // Columns: a path under src, the only line of that file, the expected exit code (0 for none
    // found, 1 for a violation) and a fragment of the expected output, which is read only when the
    // code is 1.
    void controllo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("riga");
        QTest::addColumn<int>("uscita");
        QTest::addColumn<QString>("segnalato");

        QTest::newRow("down one floor") << "courses/Corsi.cpp" << QByteArray("#include \"ground/General.h\"") << 0
                                        << QString();
        QTest::newRow("down past floors") << "shell/Main.cpp" << QByteArray("#include \"platform/Convert.h\"") << 0
                                          << QString();
        QTest::newRow("commented out") << "ground/General.cpp" << QByteArray("// #include \"shell/Main.h\"") << 0
                                       << QString();
        // These rows spell the same upward include in different ways, with quotes, with angle
        // brackets, and as a relative path with blanks after '#'; each must be reported with the
        // including floor and the included one.
        QTest::newRow("upward") << "ground/General.cpp" << QByteArray("#include \"shell/Main.h\"") << 1
                                << "(upward: ground -> shell)";
        QTest::newRow("upward in angle brackets")
            << "ground/General.cpp" << QByteArray("#include <shell/Main.h>") << 1 << "(upward: ground -> shell)";
        QTest::newRow("upward, relative") << "import/Anagrafiche.cpp" << QByteArray("#  include \"../shell/Main.h\"")
                                          << 1 << "(upward: import -> shell)";
        QTest::newRow("platform reaching up") << "platform/Convert.cpp" << QByteArray("#include \"ground/General.h\"")
                                              << 1 << "(upward: platform -> ground)";
        // An include between two subsystems is reported with its own wording, not as upward.
        QTest::newRow("between subsystems") << "courses/Corsi.cpp" << QByteArray("#include \"application/Seldoma.h\"")
                                            << 1 << "(between subsystems: courses -> application)";
        // A folder outside the floors is reported by its path, even when its file includes
        // nothing.
        QTest::newRow("folder with no floor") << "extra/Nuovo.h" << QByteArray("#pragma once") << 1
                                              << "src/extra";
    }

    void controllo()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, riga);
        QFETCH(int, uscita);
        QFETCH(QString, segnalato);

        // A fresh temporary tree per row, so one row's extra file never reaches the next.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString src = dir.filePath(QStringLiteral("src"));
        for (const auto &[nome, testo] : kAlbero)
            QVERIFY(scrivi(src + QLatin1Char('/') + nome, testo));
        // Written after the tree, so it replaces a tree file of the same name: the
        // import/Anagrafiche.cpp row overwrites the tree's empty file with its relative include.
        QVERIFY(scrivi(src + QLatin1Char('/') + file, riga + '\n'));

        QProcess controllo;
        // The tool is found as resources/../tools/check-includes, through the path fixed at build
        // time; the src folder is its only argument.
        controllo.start(QDir(QStringLiteral(KARVELOS_RESOURCES_DIR "/../tools")).filePath(QStringLiteral("check-includes")),
                        {src});
        // waitForFinished is false both on a timeout and on a failed start, and either fails the
        // row.
        QVERIFY(controllo.waitForFinished(30000));
        const QString uscitaTesto = QString::fromUtf8(controllo.readAllStandardOutput());
        QCOMPARE(controllo.exitStatus(), QProcess::NormalExit);
        // On a wrong exit code both standard output and standard error go into the failure
        // message.
        QVERIFY2(controllo.exitCode() == uscita, qPrintable(uscitaTesto + controllo.readAllStandardError()));
        if (uscita == 0)
            QVERIFY2(uscitaTesto.contains(QLatin1String("No include runs against the order.")), qPrintable(uscitaTesto));
        else
            QVERIFY2(uscitaTesto.contains(segnalato), qPrintable(uscitaTesto));
        // The graph counts the includes of the tree: main.cpp reaches the shell once.
        QVERIFY2(uscitaTesto.contains(QRegularExpression(QStringLiteral("main\\.cpp +-> shell +1"))),
                 qPrintable(uscitaTesto));
    }
};

// No GUI application is needed: the tool runs as a separate process.
QTEST_GUILESS_MAIN(TestCheckIncludes)
#include "tst_checkincludes.moc"
