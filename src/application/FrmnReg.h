#pragma once
// "Installazione Applicativo": asks the region's server for the number of a new application and stores
// its row in Domande.
#include "ground/EseguiPost.h"
#include "ground/WindowKit.h"

#include <QString>
#include <functional>

class HttpTransfer;
class QLabel;
class QProgressBar;
class QPushButton;

// True only when the number request has stored a new Domande row (gNumDoma then holds its number).
extern bool gNumeroOttenuto;

// Adds the Domande row of a new application numbered numero for the operator gGrupOpe/gOperatore in
// province gProv, through rsDomande: the operator's next progressive Domanda, empty previous-application
// texts, not printed, not sent. Then runs completa (the caller's completion of the same row) and commits,
// all in one transaction; sets gNumDoma. Throws DbError or RuntimeError and leaves nothing written when
// the number already exists, the progressive is beyond 32767 or a write fails.
void RegistraNuovaDomanda(qint32 numero, const std::function<void()> &completa = {});

class FrmnReg : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit FrmnReg(QWidget *parent = nullptr);
    ~FrmnReg() override;

    // Work that completes the new row in the same transaction (the insertion's copy of the operator's
    // data and sites). A failure there rolls everything back: no number is kept.
    void ImpostaCompletamento(std::function<void()> completa) { m_completa = std::move(completa); }

    QLabel *Label5;
    QLabel *Label2;
    QLabel *Label4;
    QLabel *lblAttesa;
    QProgressBar *PgrBar;
    QPushButton *CmdnReg;
    QPushButton *Command2;
    HttpTransfer *Inet;

public slots:
    void CmdnReg_Click();
    void Command2_Click();

private:
    void Inet_StateChanged(int stato);
    // One attempt of the OK sequence; true when the whole sequence must start again (retry).
    bool RichiestaNumDoma();

    StatoRichiesta m_stato;
    std::function<void()> m_completa;
};
