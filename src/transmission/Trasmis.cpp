/*
 * Two modal windows hand over the current application, gNumDoma. Invia lists the steps and, on
 * Conferma, runs Trasmis and then closes. Trasmis offers the final print, a copy of the
 * transmission file into the Trasmissioni folder, and the upload through frmInet. The copy and
 * upload buttons follow the DomandaStampata flag that TrasDoma reads, so they stay off until a
 * final print has been marked. The print itself is a callback set through ImpostaStampaDefinitiva
 * and kept in a function-local static.
 */
#include "transmission/Trasmis.h"

#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/ControlloVersione.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModEmail.h"
#include "ground/ShellWindows.h"
#include "ground/Terminazione.h"
#include "ground/UserSettings.h"
#include "ground/WindowKit.h"
#include "ground/frmMailAggInst.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/FileWrite.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "transmission/frmInet.h"
#include "transmission/mdCreaFileTrasm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The one help context of both windows, used by their help buttons and passed to the base window.
const int contestoAiuto = 9000;
// The sub-folder name is both resolved under the program folder and shown in the success message
// of the copy.
const QString cartellaCopie = QStringLiteral("Trasmissioni");

std::function<bool()> &stampaDefinitiva()
{
    // A function-local static is built on first use, so it can be assigned during start-up
    // whatever the order in which globals in other source files are initialised. It stays empty
    // until ImpostaStampaDefinitiva is called.
    static std::function<bool()> stampa;
    return stampa;
}

// The header of the application, filled at once.
QGroupBox *testata(QWidget *padre, QLabel *&gruppo, QLabel *&operatore, QLabel *&denominazione, QLabel *&domanda)
{
    const Kit::Testata t = Kit::FrameDomanda(padre);
    // The header is filled once, here: the labels are not refreshed while the window stays open.
    t.Riempi();
    gruppo = t.grupOpe;
    operatore = t.operatore;
    denominazione = t.denominazione;
    domanda = t.proposta;
    return t.frame;
}

void messaggioErrore(int numero, const QString &descrizione)
{
    // Shown as "Errore n", a line break, then the description; both windows and every caught
    // RuntimeError and DbError use this form.
    MessageBox::show(QStringLiteral("Errore ") + QString::number(numero) + crlf + descrizione, MsgButtons::Ok,
                     MsgIcon::Exclamation, QStringLiteral("Errore"));
}

}

void ImpostaStampaDefinitiva(std::function<bool()> stampa)
{
    stampaDefinitiva() = std::move(stampa);
}

bool StampaDefinitivaImpostata()
{
    // Assigning an empty std::function through ImpostaStampaDefinitiva makes this false again.
    return static_cast<bool>(stampaDefinitiva());
}

bool MarcaDomandaStampata()
{
    // A DbError from the update escapes, and no value is returned in that case; the true result
    // lets cmdStampa_Click assign the call straight to gDomandaStampata.
    SegnaDomanda(QStringLiteral("DomandaStampata"));
    return true;
}

QString CartellaTrasmissioni()
{
    return ProgramFolder::findIgnoringCase(ProgramFolder::path(), cartellaCopie);
}

// The whole file is read into memory and then written. Each stage has its own error: opening gives
// FileNotFound, reading DeviceIoError, creating the folder PathNotFound, an older copy that stays
// PermissionDenied, and the write throws its own error.
void CopiaInTrasmissioni(const QString &nomeFile)
{
    QFile origine(ProgramFolder::file(nomeFile));
    if (!origine.open(QIODevice::ReadOnly))
        throw RuntimeError(RuntimeError::FileNotFound);
    const QByteArray dati = origine.readAll();
    if (origine.error() != QFileDevice::NoError)
        throw RuntimeError(RuntimeError::DeviceIoError);
    const QString cartella = CartellaTrasmissioni();
    if (!QDir().mkpath(cartella))
        throw RuntimeError(RuntimeError::PathNotFound);
    // The older copy goes first: kept after a failed copy, it would pass for the file just created.
    const QString copia = cartella + QLatin1Char('/') + nomeFile;
    // remove fails both when there is no file and when it cannot be deleted; only the second case,
    // where the file is still there, is an error.
    if (!QFile::remove(copia) && QFileInfo::exists(copia))
        throw RuntimeError(RuntimeError::PermissionDenied);
    if (const FileWrite::Result scritto = FileWrite::replace(copia, dati); !scritto)
        throw scritto.error();
}

// ---------------------------------------------------------------------------------------------
// Trasmis

Trasmis::Trasmis(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, contestoAiuto, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Trasmis"));
    setWindowTitle(QStringLiteral("Stampa Definitivo / Invio Domanda"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 12);
    layout->addWidget(testata(this, lblGrOpePres, lblOpePres, lblDenOpePres, lblProposta));

    cmdSalva = Kit::Pulsante(this, "cmdSalva", QString(), QStringLiteral("imgSalva"));
    lblSalva = Kit::Didascalia(this, "lblSalva", QStringLiteral("Copia del file di trasmissione della domanda"));
    cmdStampa = Kit::Pulsante(this, "cmdStampa", QString(), QStringLiteral("imgStampa"));
    lblStampa = Kit::Didascalia(this, "lblStampa",
                          QStringLiteral("Stampa del modulo di domanda originale e in copia  da consegnare agli uffici "
                                         "preposti"));
    cmdSend = Kit::Pulsante(this, "cmdSend", QString(), QStringLiteral("imgSend"));
    lblSend = Kit::Didascalia(this, "lblSend", QStringLiteral("Invio della domanda tramite INTERNET"));
    cmdEsci = Kit::Pulsante(this, "cmdEsci", QString(), QStringLiteral("imgExit"));
    lblEsci = Kit::Didascalia(this, "lblEsci", QStringLiteral("Annulla Invio Domanda / Esci"));
    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QStringLiteral("Aiuto"), QStringLiteral("imgHelp"));
    cmdDebug = new QPushButton(QStringLiteral("domanda stampata"), this);
    cmdDebug->setObjectName(QStringLiteral("cmdDebug"));
    cmdDebug->setAutoDefault(false);

    auto *passi = new QGridLayout;
    passi->setHorizontalSpacing(12);
    int riga = 0;
    // Rows follow the order of use (print, copy, send, exit), not the order in which the buttons
    // were created.
    for (auto [comando, testo] : {std::pair<QToolButton *, QLabel *>{cmdStampa, lblStampa}, {cmdSalva, lblSalva},
                                  {cmdSend, lblSend}, {cmdEsci, lblEsci}}) {
        passi->addWidget(comando, riga, 0);
        passi->addWidget(testo, riga, 1);
        ++riga;
    }
    passi->setColumnStretch(1, 1);
    layout->addLayout(passi);
    auto *basso = new QHBoxLayout;
    basso->addWidget(cmdDebug);
    basso->addStretch(1);
    basso->addWidget(cmdAiuto);
    layout->addLayout(basso);

    Inet = new HttpTransfer(this);
    Inet->setObjectName(QStringLiteral("Inet"));
    // Ties the transfer's progress and errors to m_stato, with the long message form;
    // ControlloVersione later reads the result from there.
    CollegaGestioneStato(*Inet, m_stato, FormaMessaggio::Lunga);

    connect(cmdStampa, &QToolButton::clicked, this, &Trasmis::cmdStampa_Click);
    connect(cmdSalva, &QToolButton::clicked, this, &Trasmis::cmdSalva_Click);
    connect(cmdSend, &QToolButton::clicked, this, &Trasmis::cmdSend_Click);
    connect(cmdEsci, &QToolButton::clicked, this, &Trasmis::cmdEsci_Click);
    connect(cmdDebug, &QPushButton::clicked, this, &Trasmis::cmdDebug_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, [] { MostraAiuto(contestoAiuto); });

    // Reads the database while the window is being built: a DbError other than a missing row
    // leaves the constructor.
    AggiornaComandi();
    // Clears the hourglass that Invia::cmdConf_Click sets before building this window.
    Hourglass::set(false);
    cmdDebug->setVisible(ModoDebug());
    // At least 620 pixels wide, so the long captions fit on one line.
    setFixedSize(sizeHint().expandedTo(QSize(620, 0)));
}

Trasmis::~Trasmis() = default;

bool Trasmis::TrasDoma()
{
    try {
        // A NULL flag counts as not printed, and so does a missing row (NoCurrentRow); every other
        // DbError is rethrown to the caller.
        const QVariant stampata = CorsiDB.scalar(QStringLiteral("SELECT DomandaStampata FROM Domande WHERE NumDoma = ?"),
                                                 {gNumDoma});
        return !Convert::isNull(stampata) && stampata.toBool();
    } catch (const DbError &e) {
        if (e.number() == DbErr::NoCurrentRow)
            return false;
        throw;
    }
}

// Copy and send are always switched together, with the "D" icons when off; while they are off the
// exit caption warns that leaving now cancels the send.
void Trasmis::abilitaCopiaInvio(bool abilitati)
{
    cmdSend->setEnabled(abilitati);
    cmdSalva->setEnabled(abilitati);
    cmdSend->setIcon(Immagini::Icona(abilitati ? QStringLiteral("imgSend") : QStringLiteral("imgSendD")));
    cmdSalva->setIcon(Immagini::Icona(abilitati ? QStringLiteral("imgSalva") : QStringLiteral("imgSalvaD")));
    lblEsci->setText(abilitati ? QStringLiteral("Esci") : QStringLiteral("Annulla Invio Proposta"));
}

void Trasmis::AggiornaComandi()
{
    cmdStampa->setEnabled(true);
    cmdEsci->setEnabled(true);
    cmdAiuto->setEnabled(true);
    abilitaCopiaInvio(TrasDoma());
}

void Trasmis::cmdStampa_Click()
{
    gRichiestaStampa = QStringLiteral("Stampa Definitivo");
    if (!stampaDefinitiva()) {
        // The printing registers itself at start-up; an unfilled hook is a wiring fault, not a user's.
        qWarning("KARVELOS: the final print is not registered");
        return;
    }
    // Only a written ORIGINALE makes the application printed: a failed run leaves it open to changes.
    const bool originaleScritto = stampaDefinitiva()();
    ControllaTerminazione();
    // A reprint of an application already marked changes nothing; a failed or cancelled print
    // never marks it.
    if (!originaleScritto || gDomandaStampata)
        return;
    try {
        // If marking fails, gDomandaStampata stays false, so the next successful print tries the
        // mark again.
        gDomandaStampata = MarcaDomandaStampata();
    } catch (const DbError &e) {
        messaggioErrore(e.number(), e.description());
        return;
    }
    // Enables the buttons without reading the flag back from the database.
    abilitaCopiaInvio(true);
}

// An optional version check, then a required mail address, then the file is created and copied.
// Any RuntimeError or DbError along the way shows its number and closes the window as accepted.
void Trasmis::cmdSalva_Click()
{
    const QString titoloVersione = QStringLiteral("Controllo Versione");
    try {
        if (MessageBox::show(QStringLiteral("Si desidera controllare se questa versione dell'applicativo è abilitata alla "
                                            "trasmissione? Qualunque sia l'esito del controllo, sarà comunque possibile "
                                            "effettuare la copia su dischetto. Per effettuare il controllo è necessario che "
                                            "sia attiva la connessione ad Internet."),
                             MsgButtons::YesNo, MsgIcon::None, titoloVersione)
            == MsgResult::Yes) {
            bool abilitata = false;
            {
                // The block lasts only for this inner scope, so it is lifted before any result
                // message is shown.
                ComandiBloccati bloccati({cmdSalva, cmdStampa, cmdSend, cmdEsci, cmdDebug}, this);
                abilitata = ControlloVersione(*Inet, m_stato, FormaRapporto::Completa);
                ControllaTerminazione();
            }
            // When the version is not enabled, the copy still goes on if the user answers Yes.
            if (abilitata)
                MessageBox::show(QStringLiteral("La presente versione dell'applicativo è abilitata alla trasmissione."),
                                 MsgButtons::Ok, MsgIcon::Information, titoloVersione);
            else if (MessageBox::show(QStringLiteral("La presente versione dell'applicativo non è abilitata alla "
                                                     "trasmissione. Scaricare ed installare il più presto possibile la "
                                                     "versione più recente. Continuare l'operazione di copia?"),
                                      MsgButtons::YesNo, MsgIcon::Critical, titoloVersione)
                     != MsgResult::Yes)
                return;
        }

        // Cleared before the prompt, so closing it without a valid address leaves the flag false
        // and stops the copy.
        gEmailValida = false;
        {
            frmMailAggInst prompt(this);
            EseguiModale(prompt);
        }
        if (!gEmailValida) {
            MessageBox::show(QStringLiteral("E' necessario specificare un indirizzo di posta") + crlf
                                 + QStringLiteral("elettronica per poter procedere al salvataggio dei dati."),
                             MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Salvataggio dati"));
            return;
        }
        // Record A carries the address just confirmed, not that of an earlier upload.
        gEmailMittente = LeggiImpostazione(QStringLiteral("E-Mail"), QString());

        // Every path out of the try below, including both catch blocks, clears the hourglass
        // again.
        Hourglass::set(true);
        // A failed creation leaves no older copy in Trasmissioni either.
        if (!CreaFile(gNumDoma, {CartellaTrasmissioni()})) {
            Hourglass::set(false);
            MessageBox::show(QStringLiteral("Creazione file di trasmissione fallita."), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("Crea File di Trasmissione"));
            return;
        }
        // Throws on failure, which is caught below, so the success message only follows a
        // completed copy.
        CopiaInTrasmissioni(gNomeFileTrasm);
        Hourglass::set(false);
        // The folder shown is built from the program folder and the fixed name, not from the
        // case-resolved path that was used for the copy.
        MessageBox::show(QStringLiteral("Copia dei dati effettuata.") + crlf + QStringLiteral("Copiato file ") + crlf
                             + gNomeFileTrasm + crlf + QStringLiteral("nella cartella ") + crlf
                             + ProgramFolder::path() + QLatin1Char('/') + cartellaCopie,
                         MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Copia su floppy disk"));
    } catch (const RuntimeError &e) {
        Hourglass::set(false);
        messaggioErrore(e.number(), e.description());
        Chiudi(QDialog::Accepted);
    } catch (const DbError &e) {
        Hourglass::set(false);
        messaggioErrore(e.number(), e.description());
        Chiudi(QDialog::Accepted);
    }
}

void Trasmis::cmdSend_Click()
{
    if (MessageBox::show(QStringLiteral("Attivazione collegamento con Internet") + crlf
                             + QStringLiteral("Procedere solo dopo aver aperto la connessione ") + crlf
                             + QStringLiteral("con il vostro Provider"),
                         MsgButtons::OkCancel, MsgIcon::Information, QStringLiteral("Trasmissione dati"))
        != MsgResult::Ok)
        return;
    // The send happens entirely in frmInet; the commands of this window are not refreshed after it
    // closes.
    frmInet finestra(this);
    EseguiModale(finestra);
}

void Trasmis::cmdEsci_Click()
{
    Chiudi(QDialog::Accepted);
}

void Trasmis::cmdDebug_Click()
{
    // Sets the stored flag to the opposite of what the send button shows: with send enabled it
    // clears DomandaStampata, otherwise it sets it. The buttons are not refreshed here.
    const QString sql = cmdSend->isEnabled() ? QStringLiteral("UPDATE Domande SET DomandaStampata = 0 WHERE NumDoma = ?")
                                             : QStringLiteral("UPDATE Domande SET DomandaStampata = 1 WHERE NumDoma = ?");
    // Tried again after each failure, but not for ever.
    for (int tentativo = 0; tentativo < 3; ++tentativo) {
        try {
            CorsiDB.execute(sql, {gNumDoma});
            return;
        } catch (const DbError &e) {
            MessageBox::show(e.description());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Invia

Invia::Invia(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, contestoAiuto, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Invia"));
    setWindowTitle(QStringLiteral("Invio domanda"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 12);
    layout->addWidget(testata(this, lblGrOpePres, lblOpePres, lblDenOpePres, lblProposta));

    auto *titolo = Kit::Didascalia(this, "lblTitolo", QStringLiteral("INVIO ALLA REGIONE DELLA DOMANDA"));
    QFont grande = titolo->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.3);
    titolo->setFont(grande);
    titolo->setAlignment(Qt::AlignCenter);
    layout->addWidget(titolo);
    layout->addSpacing(6);
    layout->addWidget(Kit::Didascalia(this, "lblOperazioni", QStringLiteral("Operazioni che dovranno essere effettuate:")));
    for (const QString &passo : {QStringLiteral("1.  Stampa del modulo di domanda originale "),
                                 QStringLiteral("2.  Copia del file di trasmissione della domanda   (opzionale)"),
                                 QStringLiteral("3.  Invio della domanda")}) {
        auto *l = Kit::Didascalia(this, "", passo);
        l->setIndent(24);
        layout->addWidget(l);
    }
    layout->addSpacing(8);
    auto *attenzione = Kit::Didascalia(this, "lblAttenzione", QStringLiteral("ATTENZIONE ! ! !"));
    auto *avviso = Kit::Didascalia(this, "lblAvviso",
                             QStringLiteral("Dopo avere stampato la domanda in originale NON SARA' PIU' POSSIBILE "
                                            "MODIFICARE NESSUN DATO"));
    avviso->setWordWrap(true);
    for (QLabel *rosso : {attenzione, avviso}) {
        QFont f = rosso->font();
        f.setBold(true);
        rosso->setFont(f);
        rosso->setStyleSheet(QStringLiteral("color: #C00000;"));
        rosso->setAlignment(Qt::AlignCenter);
        layout->addWidget(rosso);
    }

    cmdConf = new QPushButton(QStringLiteral("Conferma"), this);
    cmdConf->setObjectName(QStringLiteral("cmdConf"));
    cmdAnnul = new QPushButton(QStringLiteral("Annulla"), this);
    cmdAnnul->setObjectName(QStringLiteral("cmdAnnul"));
    // With auto-default off, Enter does not press Conferma or Annulla.
    for (QPushButton *b : {cmdConf, cmdAnnul})
        b->setAutoDefault(false);
    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QStringLiteral("Aiuto"), QStringLiteral("imgHelp"));
    auto *comandi = new QHBoxLayout;
    comandi->addStretch(1);
    comandi->addWidget(cmdConf);
    comandi->addWidget(cmdAnnul);
    comandi->addStretch(1);
    comandi->addWidget(cmdAiuto);
    layout->addSpacing(8);
    layout->addLayout(comandi);

    connect(cmdConf, &QPushButton::clicked, this, &Invia::cmdConf_Click);
    connect(cmdAnnul, &QPushButton::clicked, this, &Invia::cmdAnnul_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, [] { MostraAiuto(contestoAiuto); });
    setFixedSize(sizeHint().expandedTo(QSize(620, 0)));
}

void Invia::cmdConf_Click()
{
    // Trasmis clears the hourglass at the end of its constructor.
    Hourglass::set(true);
    {
        // Kept in its own scope, so Trasmis is destroyed before Invia closes.
        Trasmis finestra(this);
        EseguiModale(finestra);
    }
    // Invia closes as accepted whatever happened in Trasmis.
    Chiudi(QDialog::Accepted);
}

void Invia::cmdAnnul_Click()
{
    Chiudi(QDialog::Accepted);
}

void RegistraInvia()
{
    // Each run of the command builds a new Invia under the main window and waits until it closes.
    FinestreComandi().Invia = [] {
        Invia finestra(ShellWindows::main());
        EseguiModale(finestra);
    };
}
