#pragma once
// "Selezione Operatori": the list of the operators whose registry is downloaded from the region's
// server (first installation and database update), the download and the split of its answer into
// the registry files of the program folder.
#include "ground/EseguiPost.h"
#include "ground/WindowKit.h"

#include <QString>
#include <QStringList>

class HttpTransfer;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Outcome of the last showing of frmInstOper: "annulla" after its ANNULLA, empty otherwise.
extern QString gEsitoInstOper;

// Most operators one download may ask for.
constexpr int MassimoOperatoriScaricabili = 150;

// The list item of an operator: the group, "      - ", the code right-aligned to 5 characters.
QString VoceOperatore(const QString &gruppo, const QString &codice);
// One letter A-Z and a code of 1 to 5 digits (blanks around either are ignored).
bool OperatoreValido(const QString &gruppo, const QString &codice);
// "g=A&c=123&g=B&c=12345" for the items, in order, every value percent-encoded.
QString CorpoAnagrafiche(const QStringList &voci);
// Judges the answer of the registry download: not "ERRORE", an HTTP success status and ".tx1" named
// exactly four times (ignoring case). The answer is turned into capitals, as every later use sees it.
bool RispostaAnagraficheValida(QString &risposta, int statoHttp);

class frmInstOper : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit frmInstOper(QWidget *parent = nullptr);
    ~frmInstOper() override;

    // True when LstElenco holds an item equal to ExtElemento (exact comparison).
    bool TrovaDoppi(const QString &ExtElemento) const;

    QLabel *Label2;
    QLabel *Label1;
    QLabel *Label3;
    QLabel *Label4;
    QListWidget *LstElenco;
    QLabel *Label6;
    QLineEdit *TxtGrup;
    QLabel *Label5;
    QLineEdit *TxtOper;
    QPushButton *CmdIns;
    QPushButton *CmdCanc;
    QPushButton *CmdConferma;
    QPushButton *cmdAnnulla;
    HttpTransfer *Inet;

public slots:
    void CmdIns_Click();
    void CmdCanc_Click();
    void LstElenco_Click(QListWidgetItem *voce);
    void ScaricoAnagrafiche();
    void cmdAnnulla_Click();

protected:
    bool event(QEvent *evento) override;

private:
    // Writes the accepted answer into the registry files; false (after a message) when it cannot.
    bool SalvaPacchetto(const QString &risposta);

    StatoRichiesta m_stato;
};

// The database update's showing: the items given (duplicates dropped, no limit), the heading in
// Label1, modal. Returns gEsitoInstOper.
QString MostraSelezioneOperatori(const QStringList &elenco, const QString &intestazione);
// Puts MostraSelezioneOperatori into the main window's command table.
void RegistraFrmInstOper();
