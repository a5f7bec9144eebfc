#pragma once
// The hand-over of an application: "Invio domanda" lists the steps and leads to "Stampa Definitivo /
// Invio Domanda", where the final print, the copy of the transmission file and the upload are made.
#include "ground/EseguiPost.h"
#include "ground/WindowKit.h"

#include <functional>

class HttpTransfer;
class QLabel;
class QPushButton;
class QToolButton;

// The final print of the current application through the print request ("Stampa Definitivo": ORIGINALE,
// then COPIA on request). True only when the ORIGINALE's PDF file was written. The printing subsystem
// sets it at start-up.
void ImpostaStampaDefinitiva(std::function<bool()> stampa);
bool StampaDefinitivaImpostata();

// Marks the current application (gNumDoma) as printed in final form in Domande; true. Throws DbError.
bool MarcaDomandaStampata();

// The sub-folder Trasmissioni of the program folder, whether it exists or not.
QString CartellaTrasmissioni();
// The copy of the transmission file nomeFile (in the program folder) into the sub-folder Trasmissioni,
// created when missing. An older copy is removed first, as the transmission file is before its
// creation: a failure throws the RuntimeError that tells why (61 for a full disk, 70 for an older copy
// that cannot be removed) and leaves no older copy that would pass for the new one.
void CopiaInTrasmissioni(const QString &nomeFile);

class Trasmis : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit Trasmis(QWidget *parent = nullptr);
    ~Trasmis() override;

    // The stored printed-final flag of the current application.
    bool TrasDoma();
    void AggiornaComandi();

    QLabel *lblGrOpePres;
    QLabel *lblOpePres;
    QLabel *lblDenOpePres;
    QLabel *lblProposta;
    QToolButton *cmdSalva;
    QLabel *lblSalva;
    QToolButton *cmdStampa;
    QLabel *lblStampa;
    QToolButton *cmdSend;
    QLabel *lblSend;
    QToolButton *cmdEsci;
    QLabel *lblEsci;
    QToolButton *cmdAiuto;
    QPushButton *cmdDebug;
    HttpTransfer *Inet;

public slots:
    void cmdStampa_Click();
    void cmdSalva_Click();
    void cmdSend_Click();
    void cmdEsci_Click();
    void cmdDebug_Click();

private:
    void abilitaCopiaInvio(bool abilitati);

    StatoRichiesta m_stato;
};

class Invia : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit Invia(QWidget *parent = nullptr);

    QLabel *lblGrOpePres;
    QLabel *lblOpePres;
    QLabel *lblDenOpePres;
    QLabel *lblProposta;
    QPushButton *cmdConf;
    QPushButton *cmdAnnul;
    QToolButton *cmdAiuto;

public slots:
    void cmdConf_Click();
    void cmdAnnul_Click();
};

// Puts Invia into the main window's command table.
void RegistraInvia();
