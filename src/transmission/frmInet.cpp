/*
 * Uploads the current application and holds the hidden controls for the register export and the
 * proxy. A send validates and stores the sender's address, checks the version, builds the
 * transmission file with CreaFile, reads it, and posts it to the address from the INI section
 * CONNESSIONE. esitoInvio then judges m_stato, which CollegaGestioneStato fills from Inet. Only an
 * answer that contains the receipt text marks the application as sent and deletes the file.
 * SegnaDomanda writes the boolean columns of Domande, both this sent flag and the printed flag.
 */
#include "transmission/frmInet.h"

#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/ControlloVersione.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModEmail.h"
#include "ground/Terminazione.h"
#include "ground/UserSettings.h"
#include "ground/WindowKit.h"
#include "ground/clsFileINI.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "transmission/EsportazioneLibraSinfod.h"
#include "transmission/FrmProxy.h"
#include "transmission/mdCreaFileTrasm.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const int contestoAiuto = 9100;
const QString testoRicevuta = QStringLiteral("Trasmissione completata con successo");
}

QString IndirizzoInvioAllegato()
{
    // The section is chosen on the shared INI object before the two reads that depend on it.
    gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
    const QString indirizzo = gFileIni().Leggi(QStringLiteral("INVIO"), QString()).trimmed();
    QString credenziali = gFileIni().Leggi(QStringLiteral("PWDINVIO"), QString());
    // PWDINVIO is stored encoded with XorStringa under ChiaveIni; it is decoded here, just before
    // InserisciCredenziali puts it into the address.
    credenziali = XorStringa(credenziali, ChiaveIni);
    return InserisciCredenziali(indirizzo, credenziali);
}

void SegnaDomanda(const QString &colonna)
{
    // The recordset is reopened from scratch, so a filter or edit left by an earlier use cannot
    // affect this update.
    Recordset &rs = DE.rsDomande;
    if (rs.isOpen())
        rs.close();
    rs.open();
    try {
        rs.setFilter(QStringLiteral("NumDoma=") + QString::number(gNumDoma));
        rs.setValue(colonna, true);
        rs.Update();
    } catch (...) {
        // A failed update is cancelled before the close. Once the recordset is open, both paths
        // leave it unfiltered and closed.
        if (rs.editMode() != EditMode::None)
            rs.CancelUpdate();
        rs.clearFilter();
        rs.close();
        throw;
    }
    rs.clearFilter();
    rs.close();
}

void MarcaDomandaTrasmessa()
{
    SegnaDomanda(QStringLiteral("DomandaTrasmessa"));
}

frmInet::frmInet(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, contestoAiuto, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmInet"));
    setWindowTitle(QStringLiteral("Invio delle domande"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    lblMittente = new QLabel(QStringLiteral("Mittente:"), this);
    lblMittente->setObjectName(QStringLiteral("lblMittente"));
    txFrom = Kit::Casella(this, "txFrom", 100);
    txFrom->setMinimumWidth(340);
    txFrom->setToolTip(QStringLiteral("Inserire il proprio indirizzo di posta elettronica, così da ottenere una conferma "
                                      "della ricezione dei questionari compilati."));
    // The filter reloads the stored address each time the box gets the focus (see eventFilter).
    txFrom->installEventFilter(this);

    Cmd_Send = Kit::Pulsante(this, "Cmd_Send", QStringLiteral("Invia"), QStringLiteral("imgSend"));
    lblInvio = new QLabel(QStringLiteral("Cliccare il pulsante per l'invio della domanda"), this);
    lblInvio->setObjectName(QStringLiteral("lblInvio"));
    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QStringLiteral("Aiuto"), QStringLiteral("imgHelp"));
    Cmd_Esci = Kit::Pulsante(this, "Cmd_Esci", QStringLiteral("Esci"), QStringLiteral("imgExit"));

    // The register export and the proxy settings stay hidden: nothing shows them.
    lblPercent = new QProgressBar(this);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->hide();
    CmdSINFOD = Kit::Pulsante(this, "CmdSINFOD", QStringLiteral("Trasmissione SINFOD"), QStringLiteral("ImgSINFOD"));
    CmdSINFOD->hide();
    lblSINFOD = new QLabel(
        QStringLiteral("Utilizzare questo tasto per ripetere la trasmissione SINFOD nel caso sia andata male."), this);
    lblSINFOD->setObjectName(QStringLiteral("lblSINFOD"));
    lblSINFOD->hide();
    CmdProxy = Kit::Pulsante(this, "CmdProxy", QStringLiteral("Imposta Proxy"));
    CmdProxy->hide();

    Inet = new HttpTransfer(this);
    Inet->setObjectName(QStringLiteral("Inet"));
    // Once, when the window opens: the version check and the upload both use the configured time-out.
    Inet->setRequestTimeout(0);
    CollegaGestioneStato(*Inet, m_stato, FormaMessaggio::Breve);

    auto *griglia = new QGridLayout;
    griglia->addWidget(lblMittente, 0, 0);
    griglia->addWidget(txFrom, 0, 1, 1, 2);
    griglia->addWidget(Cmd_Send, 1, 0, Qt::AlignCenter);
    griglia->addWidget(lblInvio, 1, 1, 1, 2);
    griglia->addWidget(CmdSINFOD, 2, 0, Qt::AlignCenter);
    griglia->addWidget(lblSINFOD, 2, 1, 1, 2);
    griglia->addWidget(lblPercent, 3, 0, 1, 3);
    auto *comandi = new QHBoxLayout;
    comandi->addWidget(CmdProxy);
    comandi->addStretch(1);
    comandi->addWidget(cmdAiuto);
    comandi->addWidget(Cmd_Esci);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 12);
    layout->addLayout(griglia);
    layout->addLayout(comandi);
    // At least 480 by 170, whatever the hidden widgets leave in the size hint.
    setFixedSize(sizeHint().expandedTo(QSize(480, 170)));

    connect(Cmd_Send, &QToolButton::clicked, this, &frmInet::InvioAllegato);
    connect(Cmd_Esci, &QToolButton::clicked, this, &frmInet::Cmd_Esci_Click);
    connect(CmdSINFOD, &QToolButton::clicked, this, &frmInet::CmdSINFOD_Click);
    connect(CmdProxy, &QToolButton::clicked, this, &frmInet::CmdProxy_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, [] { MostraAiuto(contestoAiuto); });
}

frmInet::~frmInet() = default;

void frmInet::InvioAllegato()
{
    // ControllaEmail reports through gEmailValida, which is read right after.
    ControllaEmail(txFrom);
    if (!gEmailValida)
        return;
    // An address stored by an earlier version may hold what record A cannot: refused, never sent changed.
    if (!ControllaCodicePagina(txFrom))
        return;
    const QString mittente = txFrom->text();
    // The user asked for the address to be kept: one that was not must not pass for stored.
    if (const FileWrite::Result salvato = SalvaImpostazioni({{QStringLiteral("E-Mail"), mittente}}); !salvato) {
        AvvisaImpostazioniNonSalvate(salvato);
        return;
    }
    Hourglass::set(true);
    bool chiudere = false;
    {
        // A request must not be started twice, nor its window closed under it.
        ComandiBloccati bloccati({Cmd_Send, Cmd_Esci}, this);
        const bool versioneAbilitata = ControlloVersione(*Inet, m_stato, FormaRapporto::Breve);
        ControllaTerminazione();
        if (!versioneAbilitata)
            return;
        // Set only after the version check, so the file that CreaFile builds carries the address
        // that was typed and stored.
        gEmailMittente = mittente;
        if (!CreaFile(gNumDoma)) {
            Hourglass::set(false);
            MessageBox::show(QStringLiteral("Creazione file di trasmissione fallita."), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("Crea File di Trasmissione"));
            return;
        }
        QString corpo;
        try {
            corpo = LeggiFileTesto(gNomeFileTrasm);
        } catch (const RuntimeError &e) {
            Hourglass::set(false);
            MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + crlf + e.description(),
                             MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Errore"));
            return;
        }
        // The post fills m_stato, which esitoInvio reads.
        EseguiPostIndirizzo(*Inet, m_stato, IndirizzoInvioAllegato(), corpo);
        ControllaTerminazione();
        // The result is decided inside the blocked scope, but the window closes only after the
        // block has been lifted.
        chiudere = esitoInvio();
    }
    if (chiudere)
        Chiudi(QDialog::Accepted);
}

bool frmInet::esitoInvio()
{
    const QString file = ProgramFolder::file(gNomeFileTrasm);
    // The receipt is recognised by its text anywhere in the answer: a completed request without
    // that text counts as not confirmed.
    if (m_stato.riuscita() && m_stato.risposta.contains(testoRicevuta)) {
        // The mark comes first: a file deleted before a failed mark would leave no trace of the send.
        try {
            MarcaDomandaTrasmessa();
        } catch (const DbError &e) {
            Hourglass::set(false);
            MessageBox::show(QStringLiteral("La domanda è stata ricevuta dalla Regione, ma non è stato possibile registrarne "
                                            "l'invio nella base dati:\r\n")
                                 + QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(" - ")
                                 + e.description() + QStringLiteral("\r\nIl file di trasmissione ") + gNomeFileTrasm
                                 + QStringLiteral(" è stato conservato."),
                             MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TRASMISSIONE TERMINATA"));
            return false;
        }
        MessageBox::show(QStringLiteral("Trasmissione alla Regione completata con successo"), MsgButtons::Ok,
                         MsgIcon::Information, QStringLiteral("TRASMISSIONE TERMINATA"));
        Hourglass::set(false);
        // The file is removed only after both the mark and the message.
        QFile::remove(file);
        return true;
    }
    Hourglass::set(false);
    // An invalid certificate also closes the window and removes the file, while the application
    // stays unmarked.
    if (m_stato.codiceErrore == HttpTransfer::InvalidCa) {
        // The certificate advice has been shown by the state handler.
        QFile::remove(file);
        return true;
    }
    // A non-zero code means the request itself failed. Code zero with no receipt falls to the
    // second message, and in both cases the file is kept and the window stays open.
    if (m_stato.codiceErrore != 0)
        MessageBox::show(QStringLiteral("Errore di connessione al server. Si consiglia di riprovare in un secondo momento."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di connessione"));
    else
        // The server answered, but not with the receipt: the user must not take the press of "Invia" for a send.
        MessageBox::show(QStringLiteral("La Regione non ha confermato la ricezione della domanda: la domanda non è "
                                        "stata registrata come trasmessa.\r\nRiprovare l'invio più tardi."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Trasmissione non confermata"));
    return false;
}

void frmInet::CmdSINFOD_Click()
{
    {
        // Blocks both sending buttons and Esci, so the export and the upload cannot overlap.
        ComandiBloccati bloccati({Cmd_Send, CmdSINFOD, Cmd_Esci}, this);
        const bool versioneAbilitata = ControlloVersione(*Inet, m_stato, FormaRapporto::Breve);
        ControllaTerminazione();
        if (!versioneAbilitata)
            return;
        Hourglass::set(true);
        EseguiTrasmissioneSinfod();
    }
    Hourglass::set(false);
}

void frmInet::EseguiTrasmissioneSinfod()
{
    const QString proxy = LeggiImpostazione(QStringLiteral("Proxy"), QString());
    const QString porta = LeggiImpostazione(QStringLiteral("Porta"), QString());
    // repaint draws the bar at once, before the call that returns only when the whole export has
    // finished.
    lblPercent->setValue(0);
    lblPercent->show();
    lblPercent->repaint();
    // Uses the proxy pair as last stored by FrmProxy; an empty Proxy setting means no proxy.
    const qint32 esito = InviaCorsiSinfod(proxy, porta);
    MessaggioEsitoSinfod(esito);
    lblPercent->hide();
    Hourglass::set(false);
}

void frmInet::CmdProxy_Click()
{
    FrmProxy finestra(this);
    // Settings saved here take effect at the next export, which reads them again.
    finestra.exec();
}

void frmInet::Cmd_Esci_Click()
{
    Chiudi(QDialog::Accepted);
}

bool frmInet::eventFilter(QObject *oggetto, QEvent *evento)
{
    if (oggetto == txFrom && evento->type() == QEvent::FocusIn) {
        // Every focus-in replaces whatever was typed with the stored address; the event is still
        // passed on to QDialog.
        txFrom->setText(LeggiImpostazione(QStringLiteral("E-Mail"), QString()));
        txFrom->selectAll();
    }
    return QDialog::eventFilter(oggetto, evento);
}

void frmInet::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    txFrom->setFocus(Qt::OtherFocusReason);
    // The check is made after setFocus, because the focus-in filter does the same load whenever
    // the focus does arrive.
    if (!txFrom->hasFocus()) {
        // Offscreen the window may not get the focus: the box still shows the stored address.
        txFrom->setText(LeggiImpostazione(QStringLiteral("E-Mail"), QString()));
        txFrom->selectAll();
    }
}

void frmInet::changeEvent(QEvent *evento)
{
    QDialog::changeEvent(evento);
    // Coming back to the window refocuses the box, and through the filter this reloads the stored
    // address over unsaved text.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow())
        txFrom->setFocus(Qt::ActiveWindowFocusReason);
}
