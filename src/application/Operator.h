#pragma once
// Sez. 1 - Operatore: the operator data of the current application (identification, correspondence,
// legal representative, bank, chamber of commerce, economic activity, previous application), saved
// into the application row and into the operator's registry row.
#include "application/Sez1Logica.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

class Operator : public QDialog
{
    Q_OBJECT
public:
    explicit Operator(QWidget *parent = nullptr);
    ~Operator() override;

    // Window state.
    bool ChiusuraImmediata = false;
    int ContestoAiuto = 2000;
    QString TestoComuneIniziale;
    bool RicontrollaComune = false;

    // Routines of the window (public so that tests can drive them as the events do).
    void CaricaCombo();
    void MostraDati();
    void PulsantiModifica();
    void PulsantiSolaLettura();
    void AbilitaCampi(bool abilitati);
    bool NessunaModifica();
    void SalvaSeValido(bool &salvato);
    bool ControllaDati();
    void SalvaDati();
    DatiSez1 DatiMostrati() const;

    // Event handlers.
    void cmdComuNasc_Click();
    void cmdStatoEstero_Click();
    void txtcomleg_GotFocus();
    void txtcomleg_LostFocus();
    void cmdSedeLeg_Click();
    void cmdSalva_Click();
    void cmdEsci_Click();
    void cmdAiuto_Click();

    // True once the window has closed itself (exit, failed save cancelled, immediate close).
    bool Chiusa() const { return m_chiusa; }

public slots:
    void reject() override; // no close box: only Esci leaves the window

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    void Form_Load();
    void CostruisciFinestra();
    void Chiudi();
    void ChiudiRecordset();
    void MostraEsitoControllo(const EsitoControllo &esito);
    RigaSez1 RigaCaricata() const;

    QTabWidget *SSTab1 = nullptr;
    QGroupBox *fraPrecedente = nullptr;
    QLabel *lblGrOpe = nullptr, *lblOpe = nullptr, *lblCodFiscPIva = nullptr, *lblCodFisc = nullptr;
    QComboBox *cmbTOper = nullptr, *cmbCorrispondenza = nullptr, *cmbAEco = nullptr, *cmbDomProv = nullptr;
    QLineEdit *txtDenomi = nullptr, *txtLegNome = nullptr, *txtcomleg = nullptr, *txtProvLeg = nullptr;
    QLineEdit *txtGGLeg = nullptr, *txtMMLeg = nullptr, *txtAAAALeg = nullptr;
    QLineEdit *txtIntCC = nullptr, *txtDesBanca = nullptr, *txtContAge = nullptr, *txtIban = nullptr,
              *txtNumCC = nullptr, *txtIndirAge = nullptr;
    QLineEdit *txtProvCC = nullptr, *txtCodCC = nullptr, *txtAnnCC = nullptr;
    QLineEdit *txtDomPrece = nullptr, *txtGGPrece = nullptr, *txtMMPrece = nullptr, *txtAAAAPrece = nullptr,
              *txtDirettiva = nullptr, *txtAnnoDirettiva = nullptr;
    QPushButton *cmdComuNasc = nullptr, *cmdStatoEstero = nullptr;
    QToolButton *cmdAiuto = nullptr, *cmdSedeLeg = nullptr, *cmdSalva = nullptr, *cmdEsci = nullptr;

    // The complete application row as loaded: what a re-insertion puts back.
    RigaSez1 m_rigaDomande;
    bool m_chiusa = false;
    bool m_inControlloComune = false;
};

// Puts the window behind the main window's Sez. 1 command.
void RegistraOperator();
