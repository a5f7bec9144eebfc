#pragma once
// The windows and runs that the main window's commands lead to. Each subsystem puts its own entry
// here when the program starts (FinestreComandi().Seldoma = [] { ... };). The main window makes
// every check and refusal of a command itself and then calls the entry; an empty entry makes the
// command say that the function is not in this version.
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>

// How a run of the approved-courses import ended. Rinviata: the user kept the safety copy left by an
// earlier run, so nothing was tried and the downloaded file waits in the program folder.
enum class EsitoCorsiApprovati { Acquisiti, NonRiuscita, Rinviata };

struct ComandiPrincipali
{
    // Inserisci / Seleziona Domanda: Seldoma, modal; may change the current application.
    std::function<void()> Seldoma;
    // Riepilogo dati della Domanda: frmRiepDomanda, modal.
    std::function<void()> frmRiepDomanda;
    // Sezione 1: Operator, modal (the command has set the hourglass).
    std::function<void()> Operator;
    // Sezione 2: Componen, modal.
    std::function<void()> Componen;
    // Sezione 3 Corsi: the site choice SelComp, modal.
    std::function<void()> SelComp;
    // Riassegnazione Corsi: Riass, modal, after the exclusive reopen.
    std::function<void()> Riass;
    // The pre-print check of the current application; true: the print may go on.
    std::function<bool()> ControllaDatiStampa;
    // Stampa Bozza: SelBozza, modal (gRichiestaStampa is "Stampa Bozza").
    std::function<void()> SelBozza;
    // Stampa Definitivo Invio Domanda: Invia, modal.
    std::function<void()> Invia;
    // Aggiorna base dati: shows frmInstOper modally with the operator items already listed and the
    // heading text for its Label2; returns the outcome gEsitoInstOper ("annulla" when cancelled).
    std::function<QString(const QStringList &elenco, const QString &intestazione)> frmInstOper;
    // The update run after frmInstOper; true only when the registry update succeeded.
    std::function<bool()> AggiornaBaseDati;
    // Approved courses (hidden command): FrmScaricoDB, CaricaCorsiApprovati, FrmCorsiApprovatiScaricati.
    std::function<void()> FrmScaricoDB;
    std::function<EsitoCorsiApprovati()> CaricaCorsiApprovati;
    std::function<void()> FrmCorsiApprovatiScaricati;
    // Opzioni: frmOpzioni, modal.
    std::function<void()> frmOpzioni;
    // Salvataggio/ Recupero Dati: frmBackup, not modal.
    std::function<void()> frmBackup;
    // Contatta l'assistenza: Browser, not modal.
    std::function<void()> Browser;
};

// The one table of the program.
ComandiPrincipali &FinestreComandi();
