#pragma once
// Sez. 2 - Sedi Interessate: the sites concerned by the current application, one at a time. Registry
// data read-only; CAP, telephone, fax, reference person and e-mail saved into the site row and into
// the operator registry. Every move to another site saves the shown one first, without validation.
#include "application/Sez2Logica.h"
#include "ground/WindowKit.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

class Componen : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT
public:
    explicit Componen(QWidget *parent = nullptr);
    ~Componen() override;

    // Chooses the navigation buttons for the site code (compared as a number), shows the current row
    // of the site set and repaints.
    void ControllaPuls(const QString &codice);

    // Event handlers (public so that tests drive them as the buttons do).
    void Naviga(const QString &direzione);
    void cmdVai_Click();
    void cmdSalva_Click();
    void cmdEsci_Click();
    void cmdAiuto_Click();

    bool NessunaSede() const { return m_nessunaSede; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CostruisciFinestra();
    void Form_Load();
    void PassoLoad(const std::function<void()> &passo);
    void CaricaTipoCompo();
    void ApriSet(bool ordinato);
    void MostraDati();
    void AbilitaCampi(bool abilita);
    bool ControllaDati();
    bool NessunaModifica() const;
    bool SalvaSeValido();
    bool SalvaDati();
    bool RileggiSet();
    qint32 PrimaSede();
    qint32 UltimaSede();
    void Pulsanti(InsiemePulsanti insieme);
    void PulsantiModifica();
    void PulsantiSolaLettura();
    CampiSede CampiCaselle() const;
    void ChiudiSet();

    Kit::Testata fraDomanda;
    QTabWidget *SSTab1;
    QLabel *lblComponente, *lblCodComune, *lblProv;
    QComboBox *cmbTipoCompo;
    QPlainTextEdit *txtDenominazione;
    QLineEdit *txtComDes, *txtCap, *TxtBacino, *txtIndirizzo, *txtStatoEstero, *txtCittaEstero, *txtTel, *txtFax,
        *txtRiferimento, *txtPostaElettronica;
    QToolButton *cmdFirst, *cmdPrevious, *cmdNext, *cmdLast, *cmdVai, *cmdAiuto, *cmdSalva, *cmdEsci;

    bool m_controlloAttivo = false;
    bool m_sedeOccasionale = false;
    bool m_nessunaSede = false;
    RigaSedeInteressata m_riga;  // the shown row as read
    DatiMostratiSede m_mostrati; // what the window showed for it
};

// Puts the window behind the main window's Sez. 2 command.
void RegistraComponen();
