#pragma once
// "Scarico Corsi finanziati": the download of the approved and financed courses of one operator of the
// registry, through the bridge of [CONNESSIONE]PONTE, into CorsiApprovati.tx1 of the program folder.
#include "ground/EseguiPost.h"

#include <QDialog>
#include <QString>

class HttpTransfer;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QToolButton;

// The operator of the last download (read by the list of the downloaded courses); "" and 0 before.
extern QString gGrupOpeScarico;
extern qint32 gOperatoreScarico;
// The body of the last approved-courses request.
extern QString gCorpoRichiesta;

// The item of CmbOpe: group " - " code " - " name.
QString VoceOperatoreScarico(const QString &gruppo, const QString &codice, const QString &denominazione);
// Items 0 and 1 of an item cut at '-': a group letter and an operator code of 1 to 5 digits. False when
// the item holds no such operator.
bool OperatoreDaVoce(const QString &voce, QString &gruppo, qint32 &codice);
// The courses service's address with its query; the group and the identity percent-encoded.
QString CorpoScaricoCorsi(const QString &servizio, const QString &gruppo, qint32 codice, const QString &identita);
// The text of CorsiApprovati.tx1 for an answer: the answer and one CR LF, unless it ends with a line
// end already (so no empty line follows the last record) or is empty. A closing Ctrl-Z, and a CR
// ending the last line, give way to that line end.
QString TestoFileCorsi(const QString &risposta);

// True when the answer is an HTML page: after blanks it starts with "<!DOCTYPE", "<html" or "<head",
// in any letter case. The content type cannot tell: a bridge may send its records as text/html.
bool PaginaHtml(const QString &risposta);

// What the window does with the outcome of its request.
enum class EsitoScarico {
    Riuscito,       // a 2xx answer without "ERRORE" that does not start as an HTML page
    Trasporto,      // no answer (the transport box has been shown)
    ErroreServer,   // an answer that holds "ERRORE" in any letter case
    PaginaServer    // an answer that starts as an HTML page, or one with an error status
};
EsitoScarico GiudicaScarico(const StatoRichiesta &stato);

// Writes the accepted answer to CorsiApprovati.tx1 and splits it as a bundle whose only accepted
// file is CorsiApprovati.tx1. False (with the reason) when a file cannot be written, an earlier
// CorsiApprovati.tx1 then staying as it was, or when the bundle names another file, CorsiApprovati.tx1
// then being removed.
bool SalvaCorsiScaricati(const QString &risposta, QString *errore);

class FrmScaricoDB : public QDialog
{
    Q_OBJECT

public:
    explicit FrmScaricoDB(QWidget *parent = nullptr);
    ~FrmScaricoDB() override;

    QLabel *lblTitolo;
    QLabel *lblNota;
    QLabel *lblOperatore;
    QComboBox *CmbOpe;
    QFrame *PanAttesa;
    QLabel *LblInf;
    QLabel *LblInf2;
    QProgressBar *PrgBar;
    QToolButton *CmdAiuto;
    QToolButton *CmdConferma;
    QToolButton *CmdEsci;
    HttpTransfer *InetCorsi;

public slots:
    void CmdConferma_Click();
    void CmdEsci_Click();
    void CmdAiuto_Click();

protected:
    bool event(QEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void reject() override;

private:
    void IniComboOpe();
    void InetCorsi_StateChanged(int stato);
    void mostraAttesa(bool visibile);

    StatoRichiesta m_stato;
    bool m_occupata = false;
};

// Puts the approved-courses download, import and list into the main window's command table.
void RegistraCorsiApprovati();
