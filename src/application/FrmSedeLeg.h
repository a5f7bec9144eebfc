#pragma once
// Sez. 1.4 - the legal seat of the operator of the current application: registry data shown read-only,
// postcode, telephone, fax, contact persons and e-mail editable, saved into the application's site row
// and into the operator's component row.
#include "application/Sez1Logica.h"
#include "ground/WindowKit.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class FrmSedeLeg : public QDialog
{
    Q_OBJECT
public:
    // Loads the seat; with no legal seat, or more than one, the program ends (TerminaProgramma).
    explicit FrmSedeLeg(QWidget *parent = nullptr);
    ~FrmSedeLeg() override;

    void MostraDati();
    void AbilitaCampi(bool abilitati);
    void PulsantiModifica();
    void PulsantiSolaLettura();
    bool ControllaDati();
    bool NessunaModifica();
    void SalvaSeValido(bool &valido);
    void SalvaDati();
    DatiSedeLeg DatiMostrati() const;

    void cmdAiuto_Click();
    void cmdSalva_Click();
    void cmdEsci_Click();

    bool Chiusa() const { return m_chiusa; }

public slots:
    void reject() override; // no close box

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void CostruisciFinestra();
    void Chiudi();
    void ChiudiRecordset();
    void RileggiSede();
    RigaSez1 RigaCaricata() const;

    Kit::Testata fraOpe;
    QLabel *lblComponente, *lblSedeOcc, *lblCodComune, *lblSigProv;
    QLabel *lblStatoEstero, *lblCittaEstero;
    QLineEdit *txtDenominazione, *txtComDes, *txtCap, *txtIndirizzo, *txtStatoEstero, *txtCittaEstero, *txtTel, *txtFax,
        *txtRiferimento, *txtPostaElettronica;
    QPushButton *cmdComu;
    QToolButton *cmdAiuto, *cmdSalva, *cmdEsci;

    int m_contestoAiuto = 2000;
    bool m_componenteNonNullo = true;
    bool m_chiusa = false;
    // The complete rows as loaded: what a re-insertion puts back.
    RigaSez1 m_rigaSede;
    RigaSez1 m_rigaCompo;
};
