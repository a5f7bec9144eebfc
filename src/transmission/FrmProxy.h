#pragma once
// "Impostazione Proxy": the proxy server of the program's own web-service calls (the register export),
// kept in the per-user settings Proxy and Porta, and an analysis of how the machine reaches the Internet.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// Connection-state bits the analysis tests.
enum BitConnessione : quint32 { ConnessioneModem = 1, ConnessioneProxy = 4 };

// What this machine can tell of its connection: a point-to-point (modem) interface that is up, and a
// proxy that the environment or the system settings give for the register's address.
quint32 StatoConnessioneInternet();

// The outcome of saving: the message to show (0 none, 1 no port, 2 no address) or the pair to store.
struct SalvataggioProxy {
    int messaggio = 0;
    QString proxy;
    QString porta;
};
// With the proxy option both typed values are stored as typed (the port is checked first); with the
// system-settings option both are cleared.
SalvataggioProxy RegolaSalvataggioProxy(bool usaProxy, const QString &proxy, const QString &porta);

class FrmProxy : public QDialog
{
    Q_OBJECT

public:
    explicit FrmProxy(QWidget *parent = nullptr);

    // True when the connection flags have at least one bit of bit set.
    bool ControllaStato(quint32 &bit) const;

    QRadioButton *optProxy0;
    QLineEdit *txtproxy;
    QLineEdit *TxtPorta;
    QRadioButton *optProxy1;
    QPushButton *CmdControlla;
    QToolButton *ImgOk;
    QToolButton *ImgAnn;

public slots:
    void ImgOk_Click();
    void CmdControlla_Click();

protected:
    void keyPressEvent(QKeyEvent *evento) override;

private:
    void sceltaOpzione();
    int m_contestoAiuto;
};
