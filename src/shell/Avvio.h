#pragma once
// The start-up: the start window Avvio (shown only as the progress window of the imports), the
// settings check, the initialisation that opens the database, and the background frame MDI_Main.
#include <QMainWindow>
#include <QString>
#include <QWidget>

class QLabel;

// State set by the start-up.
extern QString gPathApp;               // the program folder followed by "/"
extern QString gModalitaFunzionamento; // [Installazione]Tipo: "StandAlone" or "Multiutenza"
extern QString gFileHelp;              // gPathApp followed by [Help]FILEHELP
extern QString gNFileDB;               // name of the database file chosen on the first run

class Avvio : public QWidget
{
    Q_OBJECT
public:
    // The program's entry: the whole start-up, up to the main window shown over the background frame.
    // True: the event loop must run. False: the program ended during the start-up (its exit code is
    // CodiceTerminazione()).
    static bool Carica();
    // The start window while the start-up runs, nullptr otherwise.
    static Avvio *istanza();

    // Progress display of the imports (found by objectName as well).
    QLabel *lblTitolo;
    QLabel *Label4;
    QLabel *Label2;
    QLabel *lblFile;
    QLabel *Label3;
    QLabel *lblTabe;
    QLabel *Label6;
    QLabel *lblNRec;

    bool splashMostrato = false;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Avvio();
    void caricamento();
};

// Checks KARVELOS.INI and, on the first run (Tipo empty), asks for the settings and writes them.
// Ends the program when the file is missing or Tipo is not valid.
void VerificaIni(bool splashMostrato);
// Empties [BaseDati]Database, [BaseDati]NFileDB and [Installazione]Tipo: the next start asks again.
void AzzeraIni();
// Reads the settings, opens the database, loads the main window, sets the help file and the server
// context. Also run by the safety copy of the database to reopen it. Ends the program on failure.
void Inizializza();

// The scheme and host of a service address: its text before the first "/" after "scheme://"
// (after the 7th character when there is no "://"). Throws RuntimeError 5 when there is none.
QString ServerDaIndirizzo(const QString &indirizzo);

// The background frame behind the main window.
class MDI_Main : public QMainWindow
{
    Q_OBJECT
public:
    static MDI_Main *istanza();
    // Shows the frame (maximised) and runs its activation.
    static void Mostra();
    static void Scarica();
    // Splash away, main window loaded and brought to the front.
    void Attivazione();

protected:
    bool event(QEvent *event) override;

private:
    MDI_Main();
};
