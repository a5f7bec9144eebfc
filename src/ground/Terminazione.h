#pragma once
// "End the program": the one controlled exit of every window and routine.
//
// TerminaProgramma() closes the database connection, hides every window (which ends any modal
// exec() running), asks the main event loop to quit when it runs, and throws FineProgramma so
// that our own call stack unwinds. The exception is caught:
//  - by ApplicazioneKarvelos::notify() at the boundary of every event handler (never let it
//    cross Qt frames: the program's and the tests' application object must be ApplicazioneKarvelos);
//  - after a nested event loop returns, by EseguiModale()/ControllaTerminazione(), which throw it
//    again so that the code after a modal window does not go on;
//  - by Avvio() during start-up, which then returns the exit code to main().
#include <QApplication>

class QDialog;

// Thrown by TerminaProgramma(); carries the process exit code.
struct FineProgramma
{
    int codice = 0;
};

// Ends the program: never returns.
[[noreturn]] void TerminaProgramma(int codice = 0);
// Both first-run windows ask this before leaving; Yes ends the program.
void ChiediInterruzioneInstallazione();

// True once TerminaProgramma() has run (until AzzeraTerminazione()).
bool TerminazioneRichiesta();
int CodiceTerminazione();

// Throws FineProgramma again when the program is ending: call it after any nested event loop
// of your own (a wait that pumps events) returns.
void ControllaTerminazione();

// dialog.exec() followed by ControllaTerminazione(): the way to show a window modally.
int EseguiModale(QDialog &finestra);

// Main event loop bookkeeping (main.cpp): TerminaProgramma() quits the loop only while it runs.
void ImpostaCicloPrincipale(bool attivo);

// The function that closes the database connection at the end (set by the connection's owner).
void ImpostaChiusuraConnessione(void (*chiudi)());

// For tests: forget an earlier termination so that the next case starts clean.
void AzzeraTerminazione();

// Application object that stops FineProgramma at the event-handler boundary.
class ApplicazioneKarvelos : public QApplication
{
public:
    ApplicazioneKarvelos(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
