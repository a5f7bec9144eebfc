/*
 * Asks on first run whether this installation is SERVER or CLIENT, and records the choice in
 * gTipoInstallazione and in the settings file. The constructor clears gTipoInstallazione. OK
 * either sets it and accepts, or leaves the window open with the value cleared. For CLIENT, the
 * program folder's database and registry files are renamed to ".cli" before the choice is written.
 * Esc and the window's close are held back, so the dialog ends only through OK or through whatever
 * ChiediInterruzioneInstallazione does for Annulla.
 */
#include "import/frmServerClient.h"

#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/Terminazione.h"
#include "ground/UserSettings.h"
#include "ground/clsFileINI.h"
#include "ground/WindowKit.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Help context handed to Kit::TastoSenzaChiusura for this window's keys.
const int ContestoAiuto = 15000;
}

frmServerClient::frmServerClient(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmServerClient"));
    setWindowTitle(QStringLiteral("                 Versione dell'applicativo"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    Label2 = new QLabel(QStringLiteral("Scegliere il tipo di installazione: SERVER o CLIENT"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    Label1 = Kit::Etichetta(this, "Label1");
    Label1->setMargin(8);
    Label1->setText(QStringLiteral("L'installazione SERVER permette l'installazione della\n"
                                   "base dati ed il relativo aggiornamento. Ad un SERVER\n"
                                   "si connetteranno tutte le altre postazioni chiamate\n"
                                   "CLIENT. I CLIENT potranno elaborare i dati del\n"
                                   "database al pari del SERVER, con l'unica limitazione di\n"
                                   "non poter effettuare aggiornamenti della base dati.\n"
                                   "\n"
                                   "NOTA: Nel caso di installazione in locale, scegliere\n"
                                   "SERVER."));

    optServer = new QPushButton(QStringLiteral("SERVER"), this);
    optServer->setObjectName(QStringLiteral("optServer"));
    optClient = new QPushButton(QStringLiteral("CLIENT"), this);
    optClient->setObjectName(QStringLiteral("optClient"));
    // Option buttons drawn as push buttons: at most one down, none at the start.
    for (QPushButton *b : {optServer, optClient}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setMinimumHeight(40);
    }
    // In an exclusive group the button that is down stays down when clicked again, so after the
    // first choice exactly one option stays selected.
    auto *gruppo = new QButtonGroup(this);
    gruppo->setExclusive(true);
    gruppo->addButton(optServer);
    gruppo->addButton(optClient);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    // With no auto-default button and no default set, Enter presses none of the buttons.
    for (QPushButton *b : {cmdOK, cmdAnnulla})
        b->setAutoDefault(false);

    auto *scelta = new QHBoxLayout;
    scelta->addWidget(optServer);
    scelta->addWidget(optClient);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch();
    comandi->addWidget(cmdOK);
    comandi->addWidget(cmdAnnulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    layout->addLayout(scelta);
    layout->addLayout(comandi);
    // The size comes from the layout's hint and cannot be changed by the user.
    setFixedSize(sizeHint());

    connect(cmdOK, &QPushButton::clicked, this, &frmServerClient::cmdOK_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmServerClient::cmdAnnulla_Click);

    // Load: nothing chosen yet.
    gTipoInstallazione.clear();
}

void RinominaFileClient(const QString &cartella)
{
    // Pairs of old and new names, for example oper.tx1 becoming oper.cli. Each name is resolved in
    // the folder ignoring case.
    static const char *const nomi[][2] = {
        {"KARVELOS.mdb", "KARVELOS.cli"}, {"oper.tx1", "oper.cli"},         {"compo.tx1", "compo.cli"},
        {"sediocc.tx1", "sediocc.cli"},   {"sediutil.tx1", "sediutil.cli"},
    };
    for (const auto &n : nomi) {
        const QString vecchio = ProgramFolder::findIgnoringCase(cartella, QLatin1String(n[0]));
        const QString nuovo = ProgramFolder::findIgnoringCase(cartella, QLatin1String(n[1]));
        // QFile::rename never replaces an existing file, as the platform's rename did not.
        if (QFile::exists(vecchio) && !QFile::exists(nuovo))
            QFile::rename(vecchio, nuovo);
    }
}

void frmServerClient::cmdOK_Click()
{
    // With no option down, the message is shown and the window stays open.
    if (!optServer->isChecked() && !optClient->isChecked()) {
        MessageBox::show(QStringLiteral("Scegliere la versione dell'applicativo: SERVER o CLIENT"), MsgButtons::Ok,
                         MsgIcon::Critical, QStringLiteral("Controllo dati"));
        return;
    }
    if (optServer->isChecked()) {
        gTipoInstallazione = QStringLiteral("SERVER");
    } else {
        gTipoInstallazione = QStringLiteral("CLIENT");
        // The renames happen before the setting is written. If the write fails and OK is pressed
        // again, the ".cli" names already exist, so those renames are skipped.
        RinominaFileClient(ProgramFolder::path());
    }
    // The section must be set before Scrivi, which writes the key into the current section.
    gFileIni().setSezione(QStringLiteral("Installazione"));
    gFileIni().Scrivi(QStringLiteral("Versione"), gTipoInstallazione);
    // A kind that was not written would be asked again at the next start: the window stays for another try.
    if (const FileWrite::Result salvato = gFileIni().EsitoScrittura(); !salvato) {
        gTipoInstallazione.clear();
        AvvisaImpostazioniNonSalvate(salvato);
        return;
    }
    // accept() sets the result to Accepted, the one result that lets closeEvent let the window
    // close.
    accept();
}

void frmServerClient::cmdAnnulla_Click()
{
    // The dialog does not close itself here; what happens next is up to
    // ChiediInterruzioneInstallazione.
    ChiediInterruzioneInstallazione();
}

void frmServerClient::keyPressEvent(QKeyEvent *event)
{
    // No control box: Esc does not close the window.
    if (!Kit::TastoSenzaChiusura(event, ContestoAiuto))
        QDialog::keyPressEvent(event);
}

// Any close attempted before OK has accepted the dialog, such as the system's close command, is
// ignored.
void frmServerClient::closeEvent(QCloseEvent *event)
{
    // Closes only through OK with a choice, or through Annulla.
    if (result() != QDialog::Accepted)
        event->ignore();
}
