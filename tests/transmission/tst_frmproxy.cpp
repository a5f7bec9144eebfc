#include "TestSupport.h"
#include "ground/UserSettings.h"
#include "platform/MessageBox.h"
#include "transmission/FrmProxy.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

class TestFrmProxy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void regole_data();
    void regole();
    void salvataggio_data();
    void salvataggio();
    void apertura_data();
    void apertura();
    void esciNonSalva();
    void analisi();

private:
    std::unique_ptr<TestProgramFolder> m_cartella;
    QByteArray m_proxyAmbiente;
};

void TestFrmProxy::init()
{
    m_cartella = std::make_unique<TestProgramFolder>();
    m_proxyAmbiente = qgetenv("https_proxy");
    ImpostaPerProva(QStringLiteral("Proxy"), QStringLiteral("vecchio.proxy"));
    ImpostaPerProva(QStringLiteral("Porta"), QStringLiteral("3128"));
}

void TestFrmProxy::cleanup()
{
    if (m_proxyAmbiente.isNull())
        qunsetenv("https_proxy");
    else
        qputenv("https_proxy", m_proxyAmbiente);
    m_cartella.reset();
}

void TestFrmProxy::regole_data()
{
    QTest::addColumn<bool>("usaProxy");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("porta");
    QTest::addColumn<int>("messaggio");
    QTest::addColumn<QString>("proxySalvato");
    QTest::addColumn<QString>("portaSalvata");

    QTest::newRow("proxy and port stored as typed") << true << "proxy.ente.it" << " 8080 " << 0 << "proxy.ente.it" << " 8080 ";
    QTest::newRow("port of letters stored") << true << "10.0.0.1" << "otto" << 0 << "10.0.0.1" << "otto";
    QTest::newRow("both empty: the port first") << true << "" << "" << 1 << "" << "";
    QTest::newRow("no port") << true << "proxy.ente.it" << "" << 1 << "" << "";
    QTest::newRow("no address") << true << "" << "8080" << 2 << "" << "";
    QTest::newRow("system settings clear both") << false << "proxy.ente.it" << "8080" << 0 << "" << "";
}

void TestFrmProxy::regole()
{
    QFETCH(bool, usaProxy);
    QFETCH(QString, proxy);
    QFETCH(QString, porta);
    QFETCH(int, messaggio);
    QFETCH(QString, proxySalvato);
    QFETCH(QString, portaSalvata);
    const SalvataggioProxy esito = RegolaSalvataggioProxy(usaProxy, proxy, porta);
    QCOMPARE(esito.messaggio, messaggio);
    QCOMPARE(esito.proxy, proxySalvato);
    QCOMPARE(esito.porta, portaSalvata);
}

void TestFrmProxy::salvataggio_data()
{
    QTest::addColumn<bool>("usaProxy");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("porta");
    QTest::addColumn<QString>("messaggio");
    QTest::addColumn<QString>("proxySalvato");
    QTest::addColumn<QString>("portaSalvata");

    QTest::newRow("proxy stored") << true << "proxy.ente.it" << "8080" << "" << "proxy.ente.it" << "8080";
    QTest::newRow("no port: window stays, nothing stored")
        << true << "" << "" << "Specificare una porta per il server Proxy" << "vecchio.proxy" << "3128";
    QTest::newRow("no address: window stays, nothing stored")
        << true << "" << "8080" << "Specificare un server Proxy" << "vecchio.proxy" << "3128";
    QTest::newRow("system settings clear the stored pair") << false << "proxy.ente.it" << "8080" << "" << "" << "";
}

void TestFrmProxy::salvataggio()
{
    QFETCH(bool, usaProxy);
    QFETCH(QString, proxy);
    QFETCH(QString, porta);
    QFETCH(QString, messaggio);
    QFETCH(QString, proxySalvato);
    QFETCH(QString, portaSalvata);

    FrmProxy finestra;
    finestra.show();
    finestra.optProxy0->click();
    finestra.txtproxy->setText(proxy);
    finestra.TxtPorta->setText(porta);
    if (!usaProxy)
        finestra.optProxy1->click();
    finestra.ImgOk->click();

    QCOMPARE(finestra.isVisible(), !messaggio.isEmpty());
    if (messaggio.isEmpty()) {
        QVERIFY(UiScript::boxes().isEmpty());
    } else {
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, messaggio);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("PROXY"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(finestra.txtproxy->text(), proxy);
    }
    QCOMPARE(LeggiImpostazione(QStringLiteral("Proxy")), proxySalvato);
    QCOMPARE(LeggiImpostazione(QStringLiteral("Porta")), portaSalvata);
}

void TestFrmProxy::apertura_data()
{
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<bool>("opzioneProxy");

    QTest::newRow("no address stored") << "" << false;
    QTest::newRow("address stored") << "proxy.ente.it" << true;
}

void TestFrmProxy::apertura()
{
    QFETCH(QString, proxy);
    QFETCH(bool, opzioneProxy);
    ImpostaPerProva(QStringLiteral("Proxy"), proxy);

    FrmProxy finestra;
    finestra.show();
    QCOMPARE(finestra.windowTitle(), QStringLiteral("Impostazione Proxy"));
    QCOMPARE(finestra.optProxy0->isChecked(), opzioneProxy);
    QCOMPARE(finestra.optProxy1->isChecked(), !opzioneProxy);
    QCOMPARE(finestra.txtproxy->isEnabled(), opzioneProxy);
    QCOMPARE(finestra.TxtPorta->isEnabled(), opzioneProxy);
    QCOMPARE(finestra.txtproxy->text(), proxy);
    QCOMPARE(finestra.TxtPorta->text(), QStringLiteral("3128"));
}

void TestFrmProxy::esciNonSalva()
{
    FrmProxy finestra;
    finestra.show();
    finestra.optProxy1->click();
    finestra.ImgAnn->click();
    QVERIFY(!finestra.isVisible());
    QCOMPARE(LeggiImpostazione(QStringLiteral("Proxy")), QStringLiteral("vecchio.proxy"));
    QCOMPARE(LeggiImpostazione(QStringLiteral("Porta")), QStringLiteral("3128"));
}

void TestFrmProxy::analisi()
{
    if (StatoConnessioneInternet() & ConnessioneModem)
        QSKIP("this machine has a point-to-point interface up");
    FrmProxy finestra;
    qputenv("https_proxy", "http://10.9.8.7:3128");
    finestra.CmdControlla->click();
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("La connessione ad Internet avviene tramite un Server Proxy. "));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Verifica Connessione"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);

    // A direct connection gives no message at all.
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    qunsetenv("all_proxy");
    qunsetenv("ALL_PROXY");
    finestra.CmdControlla->click();
    QCOMPARE(UiScript::boxes().size(), 1);
}

QTEST_MAIN(TestFrmProxy)
#include "tst_frmproxy.moc"
