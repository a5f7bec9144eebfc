#pragma once
// "Invio delle domande": checks the sender's address and the program version, writes the transmission
// file of the current application and uploads it; a confirmed receipt marks the application as sent.
#include "ground/EseguiPost.h"
#include "ground/WindowKit.h"

#include <QString>

class HttpTransfer;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

// The upload address ([CONNESSIONE]INVIO) with the credentials of [CONNESSIONE]PWDINVIO (scrambled like
// PWD) inserted after "//". The transfer sends them in a header, never in the address. Never shown.
QString IndirizzoInvioAllegato();
// Sets the yes/no column colonna of the current application's Domande row (gNumDoma) to true, through
// rsDomande, which it leaves closed. Throws DbError.
void SegnaDomanda(const QString &colonna);
// Marks the current application (gNumDoma) as sent in Domande. Throws DbError on failure.
void MarcaDomandaTrasmessa();

class frmInet : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit frmInet(QWidget *parent = nullptr);
    ~frmInet() override;

    QLabel *lblMittente;
    QLineEdit *txFrom;
    QToolButton *Cmd_Send;
    QLabel *lblInvio;
    QToolButton *cmdAiuto;
    QToolButton *Cmd_Esci;
    QProgressBar *lblPercent;
    QToolButton *CmdSINFOD;
    QLabel *lblSINFOD;
    QToolButton *CmdProxy;
    HttpTransfer *Inet;

public slots:
    void InvioAllegato();
    void Cmd_Esci_Click();
    // The hidden commands: resend the courses to the training register, set its proxy.
    void CmdSINFOD_Click();
    void CmdProxy_Click();

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void changeEvent(QEvent *evento) override;

private:
    // Steps after the answer: true when the window must close.
    bool esitoInvio();
    void EseguiTrasmissioneSinfod();

    StatoRichiesta m_stato;
};
