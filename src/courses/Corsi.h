#pragma once
// Sez. 3 - Corsi Proposti: the proposed courses of the current site, one at a time, with the
// classification cascade, the cost estimate, validation, save, insert, duplicate, delete and the moves
// among courses. A printed application is shown read-only and nothing is ever written for it.
#include "courses/CorsiLogica.h"
#include "ground/Navigazione.h"
#include "ground/WindowKit.h"

#include <functional>

class EtichettaNome;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QToolButton;

class Corsi : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT
public:
    explicit Corsi(QWidget *parent = nullptr);
    ~Corsi() override;

    bool NessunCorso() const { return m_nessunCorso; }
    bool InserimentoInCorso() const { return m_inserimentoInCorso; }
    QString ChiaveAzioneCorrente() const { return m_chiaveAzione; }
    QString CodiceTipologia() const { return m_codiceTipologia; }
    QString CodiceTipoFormazione() const { return m_codiceTipoFormazione; }

    // Commands (public so that tests drive them as the buttons do).
    void cmdInserisci_Click();
    void cmdSalva_Click();
    void cmdStampa_Click();
    void cmdAiuto_Click();
    void cmdEsci_Click();
    void cmdDuplica_Click();
    void cmdElimina_Click();
    void cmdVai_Click();
    void NavigaCorsi(const QString &direzione);
    bool SalvaCorso();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    void CostruisciFinestra();
    void Form_Load();
    bool CaricaElenchi();
    void PrimaAttivazione();

    // Lists and the cascade.
    void IniCompoResp();
    void IniAsse();
    void IniMisura();
    void IniAzione();
    void IniDesta();
    void IniComp();
    void IniTipoFormazione();
    void IniDurata();
    void IniOra();
    void cmbAsse_Click();
    void cmbMisura_Click();
    void cmbAzione_Click();
    void CmbTipologia_Click();
    void cmbTipoForm_Click();
    void Seleziona(QComboBox *lista, int indice);
    // trova, when given, finds the stored value's item among the list's texts (-1: not offered).
    void SelezionaTesto(QComboBox *lista, const QString &testo,
                        const std::function<int(const QStringList &)> &trova = {});
    void Scelta(QComboBox *lista); // after a user's choice
    void CalcolaSpesa();
    void MostraPreventivo(const Preventivo &p);

    // The course on screen.
    void AggControl();
    bool AggQuery();
    CampiCorso Campi() const;
    bool VerifCorso();
    bool CorsoInvariatoSchermo();
    bool SalvaPrimaDiLasciare();
    bool InserisciCorso();
    void CancellaCorso();
    void AbilitaControlli(bool abilita);
    void PulisciForm();
    void StatoSedeVuota();
    bool CountCorsi();
    void PosizionaPulsanti();
    bool TrovaCorso(const QString &codice);
    void RileggiCorsi();
    void ApplicaComandi(int insieme);
    void PulsantiNormali();
    void PulsantiInserimento();
    void PulsantiVuoto();
    void PulsantiSolaLettura();
    void Navigazione(InsiemePulsanti insieme);
    void PuntatoreNormale();
    void ChiudiCorsi();

    QLabel *lblGrOpe, *lblOpe, *lblCompo, *lblProposta, *lblCorso;
    EtichettaNome *lblDenCompo, *lblQuali;
    QTabWidget *SSTab1;
    QComboBox *cmbCompoResp, *cmbAsse, *cmbMisura, *cmbAzione, *CmbTipologia, *cmbDest, *cmbOra, *cmbTipoForm;
    QComboBox *cmbDurata, *cmbDenCorso;
    QLineEdit *txtQuali, *txtGGDataAvvio, *txtMMDataAvvio, *txtAAAADataAvvio, *txtNumAll, *txtGiornate,
        *txtOreGiorno, *txtCorsoRifB111, *txtCorsoRifC211B;
    QLabel *lblGiornate, *lblParametro, *lblTotale, *lblCodGruppo, *lblCodSpesa;
    QLabel *lblidattivita_CorsoRifB111, *lblTotOreIter, *lblDurataAnnuale, *lblDurataTotIter, *lblTipoConv;
    QGroupBox *Frame3;
    QToolButton *cmdCorsoRifB111;
    QProgressBar *ProgrBarSalva;
    QToolButton *cmdFirst, *cmdPrevious, *cmdNext, *cmdLast, *cmdVai, *cmdAiuto, *cmdInserisci, *cmdDuplica,
        *cmdStampa, *cmdElimina, *cmdSalva, *cmdEsci;

    bool m_nessunCorso = false;
    bool m_inserimentoInCorso = false;
    bool m_primaAttivazione = true;
    QString m_chiaveAzione, m_codiceTipologia, m_codiceTipoFormazione;
    // The estimate as numbers; the labels only show them.
    double m_parametro = 0;
    double m_totale = 0;
    bool m_totaleVuoto = true;
    ChiaveCorso m_chiave; // key of the course loaded last (gCorsoCorrente: its code, "" for a new course)
};

// The single-course draft print ("BOZZA CORSO") of the course on which the course set stands; the
// printing puts itself here at start-up.
std::function<void(QWidget *editor)> &StampaBozzaCorso();
