/*
 * Builds the first-start settings dialog, which asks whether the program runs locally or on a
 * network and which Access database file to use. On each activation, and once after it is shown,
 * it reads the installation kind from the ini file; when none is stored, it first opens the
 * server/client choice as a modal window. Browsing keeps the full chosen path, while the box shows
 * a shortened form. Save checks that path and only then copies it into gPathDB and gNFileDB and
 * accepts. Until it is accepted the window refuses to close, and its exit button goes to the
 * installation-abort request.
 */
#include "shell/Frm_Impostazioni.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "import/frmServerClient.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "shell/Avvio.h"
#include "shell/Main.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Help context of this dialog, used both by the Help button and by the key helper in
// keyPressEvent.
const int ContestoAiuto = 15000;

// Every data check that fails on Save is reported through this one critical box with the same
// title, and the dialog stays open for another try.
void controlloDati(const QString &testo)
{
    MessageBox::show(testo, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Controllo dati"));
}
}

// Example: a 56-character path shows as its first 55 characters plus '...', 58 in all. A
// 55-character path shows whole. The tooltip in cmdSfoglia_Click uses the same 56-character
// threshold.
QString TestoPercorsoBreve(const QString &percorso)
{
    if (percorso.size() < 56)
        return percorso;
    return percorso.left(55) + QStringLiteral("...");
}

// The window flags give a title bar with no system buttons, so the dialog only closes through its
// own commands.
Frm_Impostazioni::Frm_Impostazioni(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Frm_Impostazioni"));
    setWindowTitle(QStringLiteral("Impostazioni modalità di funzionamento"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Scegliere la modalità di funzionamento: Indicare se la procedura sarà "
                                       "utilitzzata in ambiente locale o in rete (multiutenza). Le impostazioni "
                                       "potranno anche essere cambiate in un secondo momento."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    opt_Locale = new QRadioButton(QStringLiteral("Locale"), this);
    opt_Locale->setObjectName(QStringLiteral("opt_Locale"));
    opt_InRete = new QRadioButton(QStringLiteral("In rete"), this);
    opt_InRete->setObjectName(QStringLiteral("opt_InRete"));
    Label2 = new QLabel(QStringLiteral("Indicare ora il percorso completo del database selezionandolo dalla relativa "
                                       "finestra di dialogo premendo il pulsante \"Sfoglia...\"."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    txtDatabase = new QLineEdit(this);
    txtDatabase->setObjectName(QStringLiteral("txtDatabase"));
    // Read-only, so only the file dialog fills the box and its text stays in step with
    // m_percorsoScelto.
    txtDatabase->setReadOnly(true);
    cmdSfoglia = new QPushButton(QStringLiteral("Sfoglia..."), this);
    cmdSfoglia->setObjectName(QStringLiteral("cmdSfoglia"));
    // Not an auto-default button, so pressing Enter does not open the file dialog again.
    cmdSfoglia->setAutoDefault(false);

    // Load step: the pictures of the three buttons.
    Cmd_Ok = Kit::Pulsante(this, "Cmd_Ok", QStringLiteral("Salva"), QStringLiteral("imgSalva"));
    cmdHelp = Kit::Pulsante(this, "cmdHelp", QStringLiteral("Help"), QStringLiteral("imgHelp"));
    cmdEsci = Kit::Pulsante(this, "cmdEsci", QStringLiteral("Esci dall'installazione"), QStringLiteral("imgExit"));

    auto *modo = new QHBoxLayout;
    modo->addWidget(opt_Locale);
    modo->addWidget(opt_InRete);
    modo->addStretch();
    auto *percorso = new QHBoxLayout;
    percorso->addWidget(txtDatabase, 1);
    percorso->addWidget(cmdSfoglia);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch();
    comandi->addWidget(Cmd_Ok);
    comandi->addWidget(cmdHelp);
    comandi->addWidget(cmdEsci);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(modo);
    layout->addWidget(Label2);
    layout->addLayout(percorso);
    layout->addLayout(comandi);
    Kit::Adatta(this, QSize(520, 260));

    connect(cmdSfoglia, &QPushButton::clicked, this, &Frm_Impostazioni::cmdSfoglia_Click);
    connect(Cmd_Ok, &QToolButton::clicked, this, &Frm_Impostazioni::Cmd_Ok_Click);
    connect(cmdHelp, &QToolButton::clicked, this, &Frm_Impostazioni::cmdHelp_Click);
    connect(cmdEsci, &QToolButton::clicked, this, &Frm_Impostazioni::cmdEsci_Click);

    // Load step.
    Immagini::ImpostaSfondo(this);
    // Local mode is the preselected answer.
    opt_Locale->setChecked(true);
    // The help file name is read from the Help section of the ini file before any other setting.
    gFileIni().setSezione(QStringLiteral("Help"));
    // Before the initialisation gPathApp is still empty: the bare name in the current folder (the
    // program folder).
    const QString nomeHelp = gFileIni().Leggi(QStringLiteral("FILEHELP"), QString());
    gFileHelp = gPathApp + nomeHelp;
    // Looks in the program folder, ignoring case. An empty name counts as missing. The warning
    // does not stop the dialog from opening.
    if (nomeHelp.isEmpty() || !QFileInfo(ProgramFolder::findIgnoringCase(ProgramFolder::path(), nomeHelp)).isFile())
        MessageBox::show(QStringLiteral("File di Aiuto non presente"), MsgButtons::Ok, MsgIcon::Exclamation,
                         QStringLiteral("Imposta Aiuto"));
}

bool Frm_Impostazioni::event(QEvent *event)
{
    // The base handling runs first and its result is returned unchanged. Activation only adds the
    // check of the installation kind.
    const bool risultato = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        Attivazione();
    return risultato;
}

void Frm_Impostazioni::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Not every window system activates a new window: make sure the kind is asked first.
    QTimer::singleShot(0, this, &Frm_Impostazioni::Attivazione);
}

// Called from every WindowActivate and once from the timer queued in showEvent, so it must
// tolerate repeated calls.
void Frm_Impostazioni::Attivazione()
{
    // The flag stops re-entry: the modal server/client window deactivates and then reactivates
    // this dialog, which would call this method again while it is still running. A hidden dialog
    // is skipped, so a timer that fires late does nothing.
    if (m_inAttivazione || !isVisible())
        return;
    m_inAttivazione = true;
    gFileIni().setSezione(QStringLiteral("Installazione"));
    // An empty Versione means the kind was never chosen, so the choice window opens before the
    // user fills anything in here.
    gTipoInstallazione = gFileIni().Leggi(QStringLiteral("Versione"), QString());
    if (gTipoInstallazione.isEmpty()) {
        try {
            frmServerClient tipo(this);
            EseguiModale(tipo);
        } catch (...) {
            // If the modal window throws, the flag is cleared before the exception goes on, so a
            // later activation can still ask.
            m_inAttivazione = false;
            throw;
        }
    }
    m_inAttivazione = false;
}

void Frm_Impostazioni::cmdSfoglia_Click()
{
    // When this returns an empty path, the box clears and Save then asks for a database.
    m_percorsoScelto = FileDialog::getOpenFileName(this, QStringLiteral("Scegliere il database"),
                                                   ProgramFolder::path(),
                                                   QStringLiteral("Microsoft Access Database (*.mdb)"));
    txtDatabase->setText(TestoPercorsoBreve(m_percorsoScelto));
    // A full-path tooltip appears only when the box shows a shortened path.
    txtDatabase->setToolTip(m_percorsoScelto.size() < 56 ? QString() : m_percorsoScelto);
}

void Frm_Impostazioni::Cmd_Ok_Click()
{
    // The mode is stored even when a check below fails. Only the path globals wait for every check
    // to pass.
    gModalitaFunzionamento = opt_Locale->isChecked() ? QStringLiteral("StandAlone") : QStringLiteral("Multiutenza");
    const QString nome = QFileInfo(m_percorsoScelto).fileName();
    // The checks run in order (empty, extension, existence, characters) and only the first failure
    // is reported. The extension test compares the last three letters of the name in upper case,
    // so 'dati.mdb' and 'DATI.MDB' both pass while 'dati.accdb' fails.
    if (txtDatabase->text().isEmpty()) {
        controlloDati(QStringLiteral("Selezionare una base dati."));
    } else if (nome.right(3).toUpper() != QLatin1String("MDB")) {
        controlloDati(QStringLiteral("Il file selezionato non è un database Microsoft Access."));
    } else if (!QFileInfo(m_percorsoScelto).isFile()) {
        controlloDati(QStringLiteral("File inesistente."));
    } else if (const QString nonAmmessi = Encoding::outsideWin1252(m_percorsoScelto); !nonAmmessi.isEmpty()) {
        // KARVELOS.INI could not hold the path: the next start would look for another file.
        controlloDati(QStringLiteral("Il percorso contiene caratteri non ammessi: ") + Encoding::characterNames(nonAmmessi));
    } else {
        // The only place where the path globals change. accept() sets the result that closeEvent
        // requires before it lets the window close.
        gPathDB = m_percorsoScelto;
        gNFileDB = nome;
        accept();
    }
}

void Frm_Impostazioni::cmdHelp_Click()
{
    // The same context as F1, so both routes open the same help page.
    MostraAiuto(ContestoAiuto);
}

void Frm_Impostazioni::cmdEsci_Click()
{
    ChiediInterruzioneInstallazione();
}

void Frm_Impostazioni::keyPressEvent(QKeyEvent *event)
{
    // Kit::TastoSenzaChiusura sees each key first, with this dialog's help context. Only keys it
    // leaves are passed to QDialog.
    if (!Kit::TastoSenzaChiusura(event, ContestoAiuto))
        QDialog::keyPressEvent(event);
}

void Frm_Impostazioni::closeEvent(QCloseEvent *event)
{
    // No control box: the window closes through Cmd_Ok or cmdEsci only.
    if (result() != QDialog::Accepted)
        event->ignore();
}
