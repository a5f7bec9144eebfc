#pragma once
// The summary of the current application: how many site sheets and course sheets its print will hold
// and the total contribution it asks for. Display only.
#include "ground/WindowKit.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

// An amount as the summary shows it: "." grouping, "," decimals, two decimals, whatever the locale.
QString ImportoRiepilogo(double importo);

class frmRiepDomanda : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit frmRiepDomanda(QWidget *parent = nullptr);
    ~frmRiepDomanda() override;

    QGroupBox *frmOperPres;
    QLabel *lblGrOpe;
    QLabel *lblOpe;
    QLabel *lblDenOpe;
    QLabel *lblProposta;
    QGroupBox *Frame1;
    QLineEdit *txtNumIdSEDE;
    QLineEdit *txtNumCarCORSI;
    QLineEdit *txtTotCOMPL;
    QLineEdit *txtNumATIATS;
    QToolButton *cmdAiuto;
    QToolButton *cmdEsci;
    QToolButton *cmdConferma;

public slots:
    void cmdEsci_Click();
    void cmdAiuto_Click();

protected:
    bool event(QEvent *evento) override;
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    void Carica();
    void CaricaRiepilogo();
    void AbilitaCampi(bool abilita);

    Kit::Testata m_testata;
};

// Shows the summary modally (the main window's "Riepilogo dati della Domanda").
void MostraRiepDomanda();
