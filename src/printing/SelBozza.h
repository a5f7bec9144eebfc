#pragma once
// The print requests: the draft ("Stampa Bozza", from the main window) and the final print ("Stampa
// Definitivo", from the final print and send window) go through SelBozza, which refuses an
// application without any site with courses and otherwise opens the confirmation StBozza for all sites.
//
// The final print and send window:
//     gRichiestaStampa = "Stampa Definitivo";
//     gStampaDefinitivaEseguita = gDomandaStampata;
//     MostraSelBozza();
//     if (gStampaDefinitivaEseguita && !gDomandaStampata) ... the ORIGINALE (and the COPIA if asked) are printed
#include "ground/WindowKit.h"
#include "printing/StatoStampa.h"

class QGroupBox;
class QLabel;
class QToolButton;

// Opens the print request for gRichiestaStampa, modally; returns when the confirmation has closed or
// at once after a refusal.
void MostraSelBozza();

// The final print of the current application for the final print and send window: the request
// "Stampa Definitivo" (ORIGINALE, then COPIA on request). True only when an ORIGINALE PDF was written.
bool StampaDefinitiva();

// True when the current application has at least one site with courses; otherwise shows the refusal
// "Nessun corso sulla domanda selezionata: impossibile stampare la bozza!" and gives false.
bool DomandaConSediCorsi();

class StBozza : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit StBozza(QWidget *parent = nullptr);
    ~StBozza() override;

    QLabel *lblTipoStampa;
    QGroupBox *frmOperPres;
    QLabel *lblGrOpePres;
    QLabel *lblOpePres;
    QLabel *lblDenOpePres;
    QLabel *lblProposta;
    QToolButton *cmdSt;
    QToolButton *cmdAnnSt;
    QToolButton *CmdImpStamp;
    QToolButton *cmdAiuto;

    int ArgomentoAiuto() const { return m_contestoAiuto; }

public slots:
    void cmdSt_Click();
    void cmdAnnSt_Click();
    void CmdImpStamp_Click();
    void cmdAiuto_Click();

private:
    bool definitiva() const;

    // The all-sites context the request chose: every confirmation prints from it again.
    QString m_sedeInteressata;
    QString m_denSedeInteressata;
    QString m_whereSede;
};

// True once the current request wrote an ORIGINALE PDF.
extern bool gOriginaleScritto;
