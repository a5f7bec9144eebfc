/*
 * Tests how ImpostazioniConnessione builds the HTTP settings from the CONNESSIONE section of the
 * settings file. Each row writes a settings file with the row's lines, next to a real ca.pem. The
 * rows expect a TIMEOUT that is not a number, or is negative, to give 0. They expect CAFILE to be
 * found whatever its case, and to be refused when it names a parent folder, a sub-folder or a
 * backslash path.
 */
#include "TestSupport.h"

#include "ground/ContestoServer.h"
#include "platform/ProgramFolder.h"

#include <QtTest>

class TestContestoServer : public QObject
{
    Q_OBJECT

private slots:
    void impostazioniConnessione_data();
    void impostazioniConnessione();
};

void TestContestoServer::impostazioniConnessione_data()
{
    QTest::addColumn<QString>("righe");
    QTest::addColumn<int>("secondi");
    QTest::addColumn<QString>("ca");
    QTest::newRow("none") << QString() << 0 << QString();
    QTest::newRow("both") << "TIMEOUT=30\r\nCAFILE=ca.pem" << 30 << "ca.pem";
    QTest::newRow("name found ignoring case") << "CAFILE=CA.PEM" << 0 << "ca.pem";
    QTest::newRow("not a number") << "TIMEOUT=trenta" << 0 << QString();
    QTest::newRow("negative") << "TIMEOUT=-5" << 0 << QString();
    QTest::newRow("parent folder") << "CAFILE=../ca.pem" << 0 << QString();
    QTest::newRow("sub-folder") << "CAFILE=sub/ca.pem" << 0 << QString();
    QTest::newRow("backslash") << "CAFILE=sub\\ca.pem" << 0 << QString();
    QTest::newRow("dot dot") << "CAFILE=.." << 0 << QString();
}

// The settings every request takes: a CA file only from the program folder itself.
void TestContestoServer::impostazioniConnessione()
{
    QFETCH(QString, righe);
    QFETCH(int, secondi);
    QFETCH(QString, ca);
    TestProgramFolder cartella;
    cartella.write(QStringLiteral("ca.pem"), QStringLiteral("x"));
    // Lines are joined with CRLF, as in the settings files the program reads.
    cartella.write(QStringLiteral("KARVELOS.INI"), QStringLiteral("[CONNESSIONE]\r\n") + righe + QStringLiteral("\r\n"));
    const HttpTransfer::Settings s = ImpostazioniConnessione();
    QCOMPARE(s.timeoutSeconds, secondi);
    // An empty expected value means no CA file. Otherwise the result is the full path of the file
    // in the folder, so "CA.PEM" resolves to the existing "ca.pem".
    QCOMPARE(s.caFile, ca.isEmpty() ? QString() : cartella.file(ca));
}

QTEST_MAIN(TestContestoServer)
#include "tst_contestoserver.moc"
