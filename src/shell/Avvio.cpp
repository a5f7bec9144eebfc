/*
 * Starts the program. Avvio::Carica builds the start window and runs caricamento, which loads the
 * pictures, shows the splash and checks the settings file (VerificaIni). It then reads the
 * database, help and server settings (Inizializza), updates the tables and stored queries, and
 * shows the background frame MDI_Main, whose activation loads the main window. Load errors become
 * a message followed by TerminaProgramma. Carica catches FineProgramma, removes the start window
 * and the splash, and returns false. Readers of gFileIni set the current section before each read.
 */
#include "shell/Avvio.h"

#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/QueryHelpers.h"
#include "ground/ShellWindows.h"
#include "ground/Terminazione.h"
#include "ground/clsFileINI.h"
#include "import/DecodingTables.h"
#include "import/InstallaBaseDati.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "shell/Frm_Impostazioni.h"
#include "shell/Main.h"
#include "shell/SplashScreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>

QString gPathApp;
QString gModalitaFunzionamento;
QString gFileHelp;
QString gNFileDB;

namespace {
// Both pointers turn null when their window is deleted, so istanza and the create-once checks
// treat a deleted window as absent.
QPointer<Avvio> finestraAvvio;
QPointer<MDI_Main> sfondo;

// VerificaIni looks this name up in the program folder, ignoring case.
const QString nomeIni = QStringLiteral("KARVELOS.INI");

QString titoloErroreInizializzazione()
{
    return QStringLiteral("Errore di inizializzazione");
}

void erroreInizializzazione(qint32 numero, const QString &descrizione)
{
    // Shows "Errore" and the number above the description, then ends the program through
    // TerminaProgramma.
    MessageBox::show(QStringLiteral("Errore ") + QString::number(numero) + QLatin1Char('\n') + descrizione,
                     MsgButtons::Ok, MsgIcon::Critical, titoloErroreInizializzazione());
    TerminaProgramma();
}

bool esisteFile(const QString &percorso)
{
    // True only for an existing regular file: a folder with the wanted name counts as missing.
    return QFileInfo(percorso).isFile();
}
}

// ---------------------------------------------------------------------------------------------
// Start window

Avvio::Avvio()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Avvio"));
    setWindowTitle(QStringLiteral("  Installazione"));
    Immagini::ImpostaSfondo(this);

    auto etichetta = [this](const QString &nome, const QString &testo) {
        auto *l = new QLabel(testo, this);
        l->setObjectName(nome);
        return l;
    };
    lblTitolo = etichetta(QStringLiteral("lblTitolo"), QStringLiteral("INSTALLAZIONE"));
    Label4 = etichetta(QStringLiteral("Label4"), QStringLiteral("Attendere ...."));
    Label2 = etichetta(QStringLiteral("Label2"), QStringLiteral("file:"));
    lblFile = etichetta(QStringLiteral("lblFile"), QStringLiteral("------"));
    Label3 = etichetta(QStringLiteral("Label3"), QStringLiteral("tabella:"));
    lblTabe = etichetta(QStringLiteral("lblTabe"), QStringLiteral("------"));
    Label6 = etichetta(QStringLiteral("Label6"), QStringLiteral("Record   N° :"));
    lblNRec = etichetta(QStringLiteral("lblNRec"), QString());
    for (QLabel *l : {lblTitolo, Label4})
        l->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    lblTitolo->setAlignment(Qt::AlignCenter);
    Label4->setAlignment(Qt::AlignCenter);
    lblFile->setMinimumWidth(360);

    auto *griglia = new QGridLayout(this);
    griglia->addWidget(lblTitolo, 0, 0, 1, 2);
    griglia->addWidget(Label4, 1, 0, 1, 2);
    griglia->addWidget(Label2, 2, 0);
    griglia->addWidget(lblFile, 2, 1);
    griglia->addWidget(Label3, 3, 0);
    griglia->addWidget(lblTabe, 3, 1);
    griglia->addWidget(Label6, 4, 0);
    griglia->addWidget(lblNRec, 4, 1);
    resize(480, 180);
    // Centred on the primary screen's free area; without a primary screen the window stays where
    // the system puts it.
    if (QScreen *schermo = QGuiApplication::primaryScreen())
        move(schermo->availableGeometry().center() - rect().center());
}

Avvio *Avvio::istanza()
{
    // Null before the first Carica and after the window is deleted.
    return finestraAvvio.data();
}

void Avvio::closeEvent(QCloseEvent *event)
{
    // No control box: only the start-up closes it.
    event->ignore();
}

bool Avvio::Carica()
{
    try {
        // Created once; a second call reuses the live window.
        if (!finestraAvvio) {
            finestraAvvio = new Avvio();
            ShellWindows::setStart(finestraAvvio);
        }
        finestraAvvio->caricamento();
        // The start window's work is done: unload it.
        delete finestraAvvio.data();
        return true;
    } catch (const FineProgramma &) {
        delete finestraAvvio.data();
        SplashScreen::Scarica();
        return false;
    }
}

void Avvio::caricamento()
{
    // The safety copy of the database reopens it through the same initialisation.
    ImpostaInizializzazione(Inizializza);

    // The pictures of every window, and the program folder as the current folder.
    Immagini::Carica();
    // From here on, relative paths resolve in the program folder.
    QDir::setCurrent(ProgramFolder::path());

    SplashScreen::Mostra();
    // Kept so VerificaIni knows it must remove the splash before showing the first-run settings
    // window.
    splashMostrato = true;

    // An error escaping a step of the load would stop the program without a word, so it is reported
    // and the program ends.
    try {
        VerificaIni(splashMostrato);
        // Needs the settings file name that VerificaIni has just set; its own errors are reported
        // inside it.
        Inizializza();
        // The decoding tables take this version's keys before a table file is loaded into them.
        AggiornaChiaviDecodifica();

        StartWindowProgress progresso(this);
        // The start window is handed over as the progress target of the table installation.
        InstallaAggiornaTabelle(CorsiDB, VarianteTabelle::Avvio, &progresso);
        InstallaBaseDati();
        AggiornaTipoSediOccasionali();
        AggiornaQueryMemorizzate();

        gDenominazioneOP.clear();
        CaricaVarIni();
    } catch (const DbError &e) {
        // A DbError or RuntimeError from any step ends here: its number and description are shown
        // and the program ends.
        erroreInizializzazione(e.number(), e.description());
    } catch (const RuntimeError &e) {
        erroreInizializzazione(e.number(), e.description());
    }

    // After the load the background frame is shown, and its activation loads and shows the main
    // window.
    MDI_Main::Mostra();
}

// ---------------------------------------------------------------------------------------------
// Settings check

void AzzeraIni()
{
    // Blanks the database path, the database file name and the installation type; with Tipo empty,
    // the next start takes the first-run path. The result is not checked, because both callers end
    // the program right after.
    [[maybe_unused]] const FileWrite::Result azzerato =
        gFileIni().ScriviValori({{QStringLiteral("BaseDati"), QStringLiteral("Database"), QString()},
                                 {QStringLiteral("BaseDati"), QStringLiteral("NFileDB"), QString()},
                                 {QStringLiteral("Installazione"), QStringLiteral("Tipo"), QString()}});
}

// The start-up reads the first-run settings back: without them it would find no database and blame the
// installation. So a save that fails is said once, with a chance to free room and try again, or the end.
namespace {
void SalvaImpostazioniPrimoAvvio()
{
    // Repeats until the three values are saved, or until the user chooses Annulla and the program
    // ends.
    for (;;) {
        // The three keys in one replace of the file: all of them, or none.
        const FileWrite::Result salvate =
            gFileIni().ScriviValori({{QStringLiteral("Installazione"), QStringLiteral("Tipo"), gModalitaFunzionamento},
                                     {QStringLiteral("BaseDati"), QStringLiteral("Database"), gPathDB},
                                     {QStringLiteral("BaseDati"), QStringLiteral("NFileDB"), gNFileDB}});
        if (salvate)
            return;
        const QString testo = QStringLiteral("Impostazioni non salvate: ") + salvate.description()
                              + QStringLiteral("\nSenza di esse il programma non può essere avviato.\n"
                                               "Premere 'Riprova' per salvarle di nuovo, 'Annulla' per terminare "
                                               "il programma.");
        // Retry loops back to a new write of all three keys.
        if (MessageBox::show(testo, MsgButtons::RetryCancel, MsgIcon::Critical, titoloErroreInizializzazione())
            == MsgResult::Retry)
            continue;
        TerminaProgramma();
    }
}
}

void VerificaIni(bool splashMostrato)
{
    // The file name is matched ignoring case, so any capitalisation of the settings file is
    // accepted.
    const QString ini = ProgramFolder::findIgnoringCase(ProgramFolder::path(), nomeIni);
    if (!esisteFile(ini)) {
        MessageBox::show(QStringLiteral("Impossibile trovare il file KARVELOS.INI.\nLa procedura verrà terminata."),
                         MsgButtons::Ok, MsgIcon::Critical, titoloErroreInizializzazione());
        TerminaProgramma();
    }
    // Every later gFileIni read and write goes to this file.
    gFileIni().setNomeFile(ini);

    gFileIni().setSezione(QStringLiteral("Installazione"));
    // Empty when the key is missing, which marks a first run.
    gModalitaFunzionamento = gFileIni().Leggi(QStringLiteral("Tipo"), QString());

    if (gModalitaFunzionamento.isEmpty()) {
        // First run: the settings window takes the place of the splash.
        if (splashMostrato)
            SplashScreen::Scarica();
        {
            // Scoped, so the settings window is destroyed before the save.
            Frm_Impostazioni impostazioni;
            EseguiModale(impostazioni);
        }
        // Writes the type, the database path and the file name that the globals now hold.
        SalvaImpostazioniPrimoAvvio();
    } else if (gModalitaFunzionamento != QLatin1String("StandAlone")
               && gModalitaFunzionamento != QLatin1String("Multiutenza")) {
        // Any type other than "StandAlone" or "Multiutenza" is refused: the keys are blanked so
        // the next start asks for the installation again.
        MessageBox::show(QStringLiteral("E' stata rilevata una situazione anomala in fase di inizializzazione.\n"
                                        "Le impostazioni di KARVELOS.INI non sono valide.\n"
                                        "Il programma verrà terminato.\n"
                                        "La procedura cercherà di correggere il problema automaticamente.\n"
                                        "Sarà chiesta nuovamente l'impostazione dell'installazione.\n"
                                        "Eventuali dati salvati non verranno persi.\n"
                                        "Premere 'Ok' quindi riavviare il programma.\n"
                                        "Se il problema persiste, contattare l'assistenza tecnica."),
                         MsgButtons::Ok, MsgIcon::Critical, titoloErroreInizializzazione());
        AzzeraIni();
        TerminaProgramma();
    }
}

// ---------------------------------------------------------------------------------------------
// Initialisation

QString ServerDaIndirizzo(const QString &indirizzo)
{
    // After "https://" the 8th character is the second slash: look past the scheme instead.
    const int schema = indirizzo.indexOf(QStringLiteral("://"));
    const int da = schema >= 0 ? schema + 3 : 7;
    const int barra = indirizzo.indexOf(QLatin1Char('/'), da);
    // No slash after the start point (indexOf gives -1) throws; Inizializza reports it and the
    // program ends.
    if (barra <= 0)
        throw RuntimeError(RuntimeError::InvalidArgument);
    return indirizzo.left(barra);
}

void Inizializza()
{
    try {
        // The program folder with a trailing slash, so names can be appended directly.
        gPathApp = ProgramFolder::path() + QLatin1Char('/');

        gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
        QString credenziali = gFileIni().Leggi(QStringLiteral("PWD"), QString());
        // The stored value passes through XorStringa with ChiaveIni before it is kept in
        // gCredenziali.
        gCredenziali = XorStringa(credenziali, ChiaveIni);

        gFileIni().setSezione(QStringLiteral("BaseDati"));
        gPathDB = gFileIni().Leggi(QStringLiteral("Database"), QString());
        // A blank or whitespace-only path, or one that names no regular file, stops the program;
        // answering yes first blanks the settings so the next start asks for them again.
        if (gPathDB.trimmed().isEmpty() || !esisteFile(gPathDB)) {
            const QString testo = QStringLiteral("File base dati non presente.") + gPathDB + QLatin1Char('\n')
                                  + QStringLiteral("Non è possibile utilizzare il programma.\n\n"
                                                   "La base dati è stata rimossa o spostata oppure alcune "
                                                   "impostazioni del file KARVELOS.INI sono errate.\n\n"
                                                   "E' possibile correggere l'errore reimpostando l'installazione "
                                                   "del programma, eventuali dati salvati non verranno persi.\n"
                                                   "Premere 'Sì' per procedere alla correzione automatica, quindi "
                                                   "riavviare il programma.\n"
                                                   "Se il problema persiste contattare l'assistenza tecnica.");
            if (MessageBox::show(testo, MsgButtons::YesNo, MsgIcon::Critical, QStringLiteral("Imposta base dati"))
                == MsgResult::Yes)
                AzzeraIni();
            TerminaProgramma();
        }

        // Opened only after the path has been checked.
        ApriBaseDati();

        gFileIni().setSezione(QStringLiteral("Help"));
        const QString fileHelp = gFileIni().Leggi(QStringLiteral("FILEHELP"), QString());
        // Default help path: the program folder plus the configured name, kept when no
        // case-insensitive match exists.
        gFileHelp = gPathApp + fileHelp;
        const QString trovato = ProgramFolder::findIgnoringCase(ProgramFolder::path(), fileHelp);
        // An empty help name, or no matching file, only gives a warning; the program goes on.
        if (!fileHelp.isEmpty() && esisteFile(trovato))
            gFileHelp = trovato;
        else
            MessageBox::show(QStringLiteral("File di Aiuto non presente"), MsgButtons::Ok, MsgIcon::Exclamation,
                             QStringLiteral("Imposta Aiuto"));

        // The help dialog lives on the main window: the first call loads it (its load checks
        // [Installazione]Versione and may end the program).
        Main::Carica();

        gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
        // The server part of the NREG address: scheme and host, without the path.
        gServer = ServerDaIndirizzo(gFileIni().Leggi(QStringLiteral("NREG"), QString()));
    } catch (const DbError &e) {
        // Any DbError or RuntimeError in these steps, including a bad server address, is shown
        // with its number and ends the program.
        erroreInizializzazione(e.number(), e.description());
    } catch (const RuntimeError &e) {
        erroreInizializzazione(e.number(), e.description());
    }
}

// ---------------------------------------------------------------------------------------------
// Background frame

MDI_Main::MDI_Main()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("MDI_Main"));
    setWindowTitle(QStringLiteral("KARVELOS "));
    auto *centro = new QWidget(this);
    centro->setObjectName(QStringLiteral("sfondo"));
    Immagini::ImpostaSfondo(centro, QStringLiteral("imgSfondoMain"));
    setCentralWidget(centro);
}

MDI_Main *MDI_Main::istanza()
{
    return sfondo.data();
}

void MDI_Main::Mostra()
{
    // Created once; later calls reuse the live frame.
    if (!sfondo)
        sfondo = new MDI_Main();
    // Without a window manager "maximised" alone leaves a tiny window in the corner.
    if (QScreen *schermo = QGuiApplication::primaryScreen())
        sfondo->setGeometry(schermo->availableGeometry());
    sfondo->showMaximized();
    // The activation runs when the frame is first shown.
    sfondo->Attivazione();
}

void MDI_Main::Scarica()
{
    // Deleting through the QPointer leaves istanza null; with no frame, nothing is deleted.
    delete sfondo.data();
}

void MDI_Main::Attivazione()
{
    SplashScreen::Scarica();
    // Lets the splash's removal reach the screen before the main window's load keeps the thread
    // busy.
    QApplication::processEvents();
    // Busy cursor only around the main window's load.
    Hourglass::set(true);
    Main *principale = Main::Carica();
    Hourglass::set(false);
    // Shown, raised and activated so that it stands above the background frame.
    principale->show();
    principale->raise();
    principale->activateWindow();
}

bool MDI_Main::event(QEvent *event)
{
    // Base handling runs first, and its result is returned unchanged.
    const bool risultato = QMainWindow::event(event);
    // Clicking the background brings the main window back to the front.
    if (event->type() == QEvent::WindowActivate && Main::Istanza() && Main::Istanza()->isVisible())
        Attivazione();
    return risultato;
}
