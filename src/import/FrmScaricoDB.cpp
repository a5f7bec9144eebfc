/*
 * Downloads one operator's approved courses. The user picks an operator from a combo filled from
 * DE.rsCorsiOper. Confirming gets an identity, posts a request built from
 * [CONNESSIONE]SERVERCORSI, judges the answer and, if it is good, writes it to CorsiApprovati.tx1
 * through a work copy and accepts. m_stato gathers the outcome, filled by EseguiPost and by
 * InetCorsi_StateChanged. m_occupata makes confirm, exit and window close do nothing while a
 * request runs.
 */
#include "import/FrmScaricoDB.h"

#include "ground/ComandiPrincipali.h"
#include "ground/CorsiDB.h"
#include "ground/FileRoutines.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "import/AutenticazioneTesma.h"
#include "import/FrmCorsiApprovatiScaricati.h"
#include "import/frmInstOper.h"
#include "import/mdAggiornaCorsiApprovati.h"
#include "platform/Convert.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

// Set in CmdConferma_Click as soon as the chosen item parses, before the request, and kept even
// when the download then fails.
QString gGrupOpeScarico;
qint32 gOperatoreScarico = 0;
QString gCorpoRichiesta;

namespace {
// The work copy. SeparaFileScaricato gets this bare name, not the full path built from it.
const QString fileTemporaneo = QStringLiteral("$tmpDenOp.tx1");
const QString titoloScarico = QStringLiteral("Corsi Approvati e Finanziati - Scarico/Aggiornamento");
const int contestoAiuto = 11000;

}

QString VoceOperatoreScarico(const QString &gruppo, const QString &codice, const QString &denominazione)
{
    return gruppo + QStringLiteral(" - ") + codice + QStringLiteral(" - ") + denominazione;
}

// The parts are read into locals, so gruppo and codice are left as they were on any failure. A
// hyphen inside the name does no harm, because only items 0 and 1 are read.
bool OperatoreDaVoce(const QString &voce, QString &gruppo, qint32 &codice)
{
    QString g;
    QString c;
    try {
        g = EstraiElemento(voce, QStringLiteral("-"), 0);
        c = EstraiElemento(voce, QStringLiteral("-"), 1);
    } catch (const RuntimeError &) {
        return false;
    }
    // Only a registry operator goes into the request: one letter and a code of up to five digits.
    if (!OperatoreValido(g, c))
        return false;
    gruppo = g;
    codice = c.toInt();
    return true;
}

// Example: servizio "S", gruppo "L", codice 123, identity "x" give
// "S?gruppo=L&codice=123&tesma_id=x". The code is a number, so it needs no encoding.
QString CorpoScaricoCorsi(const QString &servizio, const QString &gruppo, qint32 codice, const QString &identita)
{
    return servizio + QStringLiteral("?gruppo=") + CodificaValoreForm(gruppo) + QStringLiteral("&codice=")
         + QString::number(codice) + QStringLiteral("&tesma_id=") + CodificaValoreForm(identita);
}

QString TestoFileCorsi(const QString &risposta)
{
    // What closes the answer (a Ctrl-Z, a CR ending its last line) is read as the loader reads a file's
    // end; the line end goes after the last line, where the loader looks for it.
    const QByteArray bytes = Encoding::asReceived(risposta);
    // Removes from the text the tail that Encoding::textBody cuts from the byte form. An answer
    // ending in a CR and a Ctrl-Z loses both, and then gets CR LF below.
    const QString testo = risposta.chopped(bytes.size() - Encoding::textBody(bytes).size());
    if (testo.isEmpty() || testo.endsWith(QLatin1Char('\n')))
        return testo;
    return testo + crlf;
}

bool PaginaHtml(const QString &risposta)
{
    // Records begin with '#', so only the start tells a page; a "<H" inside a course name does not.
    qsizetype i = 0;
    // Leading blanks, line ends included, are skipped before the start is tested.
    while (i < risposta.size() && risposta.at(i).isSpace())
        ++i;
    const QStringView inizio = QStringView(risposta).mid(i);
    for (const char *segno : {"<!DOCTYPE", "<html", "<head"})
        if (inizio.startsWith(QLatin1String(segno), Qt::CaseInsensitive))
            return true;
    return false;
}

// The order decides. An error status wins over everything else. "ERRORE" is looked for before the
// HTML test, so an HTML page holding that word is shown as server error text.
EsitoScarico GiudicaScarico(const StatoRichiesta &stato)
{
    if (stato.erroreServer())
        return EsitoScarico::PaginaServer;
    // A nonzero codiceErrore, set when the Error state arrives, makes even a finished request a
    // transport failure.
    if (!stato.riuscita() || stato.codiceErrore != 0)
        return EsitoScarico::Trasporto;
    // The comparison uses upper case, so "errore" or "Errore" match as well.
    if (Encoding::toUpperWin1252(stato.risposta).contains(QLatin1String("ERRORE")))
        return EsitoScarico::ErroreServer;
    if (PaginaHtml(stato.risposta))
        return EsitoScarico::PaginaServer;
    return EsitoScarico::Riuscito;
}

bool SalvaCorsiScaricati(const QString &risposta, QString *errore)
{
    const QString testo = TestoFileCorsi(risposta);
    const QString file = ProgramFolder::file(NomeFileCorsiApprovati());
    const QString temporaneo = ProgramFolder::file(fileTemporaneo);
    // The work copy first: an answer that does not fit leaves an earlier CorsiApprovati.tx1 as it was.
    FileWrite::Result scritto = FileWrite::replace(temporaneo, Encoding::asReceived(testo));
    if (scritto)
        scritto = FileWrite::replace(file, Encoding::asReceived(testo));
    if (!scritto) {
        // The work copy is removed after either failed write.
        QFile::remove(temporaneo);
        *errore = QStringLiteral("Impossibile scrivere il file ") + NomeFileCorsiApprovati()
                + QStringLiteral(" nella cartella del programma: ") + scritto.description() + QLatin1Char('.');
        return false;
    }
    // An answer in bundle form rewrites CorsiApprovati.tx1 with its own section; it may name no other file.
    QString motivo;
    // The work copy is split, not the target. The only name the bundle may carry is
    // CorsiApprovati.tx1.
    const bool separato = SeparaFileScaricato(fileTemporaneo, {NomeFileCorsiApprovati()}, &motivo);
    QFile::remove(temporaneo);
    if (!separato) {
        // A refused bundle removes CorsiApprovati.tx1, an earlier one included, because the write
        // above has already replaced it.
        QFile::remove(file);
        *errore = QStringLiteral("Il pacchetto ricevuto dal server non è stato accettato (") + motivo + QStringLiteral(").");
        return false;
    }
    return true;
}

FrmScaricoDB::FrmScaricoDB(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmScaricoDB"));
    setWindowTitle(QStringLiteral("Scarico Corsi finanziati"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    lblTitolo = new QLabel(QStringLiteral("Scarico Corsi finanziati sulla Direttiva"), this);
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    QFont grande = lblTitolo->font();
    grande.setPointSize(grande.pointSize() + 4);
    grande.setBold(true);
    lblTitolo->setFont(grande);
    lblTitolo->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblTitolo);
    lblNota = new QLabel(QStringLiteral("La procedura si connetterà ad Internet per scaricare i dati dall'archivio centrale"),
                         this);
    lblNota->setObjectName(QStringLiteral("lblNota"));
    lblNota->setAlignment(Qt::AlignCenter);
    lblNota->setWordWrap(true);
    layout->addWidget(lblNota);
    layout->addSpacing(10);

    // The wait panel takes the place of the operator list while the login and the request run.
    auto *area = new QGridLayout;
    auto *scelta = new QWidget(this);
    auto *rigaScelta = new QHBoxLayout(scelta);
    rigaScelta->setContentsMargins(0, 0, 0, 0);
    lblOperatore = new QLabel(QStringLiteral("Operatore:"), scelta);
    lblOperatore->setObjectName(QStringLiteral("lblOperatore"));
    CmbOpe = new QComboBox(scelta);
    CmbOpe->setObjectName(QStringLiteral("CmbOpe"));
    CmbOpe->setEditable(false);
    CmbOpe->setMinimumContentsLength(40);
    CmbOpe->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    rigaScelta->addWidget(lblOperatore);
    rigaScelta->addWidget(CmbOpe, 1);
    area->addWidget(scelta, 0, 0);

    PanAttesa = new QFrame(this);
    PanAttesa->setObjectName(QStringLiteral("PanAttesa"));
    PanAttesa->setFrameShape(QFrame::StyledPanel);
    PanAttesa->setAutoFillBackground(true);
    auto *attesa = new QVBoxLayout(PanAttesa);
    LblInf = new QLabel(QStringLiteral("Aggiornamento Base Dati in corso, attendere prego ..."), PanAttesa);
    LblInf->setObjectName(QStringLiteral("LblInf"));
    LblInf2 = new QLabel(PanAttesa);
    LblInf2->setObjectName(QStringLiteral("LblInf2"));
    PrgBar = new QProgressBar(PanAttesa);
    PrgBar->setObjectName(QStringLiteral("PrgBar"));
    PrgBar->setRange(0, 100);
    PrgBar->setTextVisible(false);
    attesa->addWidget(LblInf);
    attesa->addWidget(LblInf2);
    attesa->addWidget(PrgBar);
    // The panel shares cell 0,0 with the operator row, so showing and raising it covers the combo.
    area->addWidget(PanAttesa, 0, 0);
    layout->addLayout(area);
    layout->addStretch(1);

    auto *comandi = new QHBoxLayout;
    CmdAiuto = Kit::Pulsante(this, "CmdAiuto", QStringLiteral("Aiuto"), QStringLiteral("imgHelp"));
    CmdConferma = Kit::Pulsante(this, "CmdConferma", QStringLiteral("Conferma"), QStringLiteral("imgConferma"));
    CmdEsci = Kit::Pulsante(this, "CmdEsci", QStringLiteral("Esci"), QStringLiteral("imgExit"));
    comandi->addWidget(CmdAiuto);
    comandi->addStretch(1);
    comandi->addWidget(CmdConferma);
    comandi->addWidget(CmdEsci);
    layout->addLayout(comandi);

    InetCorsi = new HttpTransfer(this);
    InetCorsi->setObjectName(QStringLiteral("InetCorsi"));
    connect(InetCorsi, &HttpTransfer::stateChanged, this, &FrmScaricoDB::InetCorsi_StateChanged);
    connect(CmdConferma, &QToolButton::clicked, this, &FrmScaricoDB::CmdConferma_Click);
    connect(CmdEsci, &QToolButton::clicked, this, &FrmScaricoDB::CmdEsci_Click);
    connect(CmdAiuto, &QToolButton::clicked, this, &FrmScaricoDB::CmdAiuto_Click);

    resize(600, 250);
    setFixedSize(size());
    Immagini::ImpostaSfondo(this);
    // The window opens with the operator list visible and the wait panel hidden.
    mostraAttesa(false);
    IniComboOpe();
}

FrmScaricoDB::~FrmScaricoDB() = default;

void FrmScaricoDB::mostraAttesa(bool visibile)
{
    PanAttesa->setVisible(visibile);
    if (visibile)
        PanAttesa->raise();
    // Repaints at once, so the change shows before the synchronous login and request start.
    repaint();
}

void FrmScaricoDB::IniComboOpe()
{
    CmbOpe->clear();
    try {
        Recordset &rs = DE.rsCorsiOper;
        // Closing and reopening the recordset gets fresh rows. A filter left on it is cleared, and
        // the sort fixes the item order: by group, then by code.
        if (rs.isOpen())
            rs.close();
        rs.open();
        if (!rs.filter().isEmpty())
            rs.clearFilter();
        rs.setSort(QStringLiteral("GrupOpe, Operatore"));
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
            CmbOpe->addItem(VoceOperatoreScarico(NonNull_Str(rs.Field(QStringLiteral("GrupOpe"))),
                                                 Convert::toText(rs.Field(QStringLiteral("Operatore"))),
                                                 NonNull_Str(rs.Field(QStringLiteral("Denominazione")))));
    } catch (const DbError &e) {
        // The combo keeps whatever items were added before the error.
        MessageBox::show(QStringLiteral("Errore in Form.FrmScaricoDB::IniComboOpe :") + QString::number(e.number())
                             + QStringLiteral(" - ") + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("ERRORE"));
    }
}

void FrmScaricoDB::CmdConferma_Click()
{
    // Clicks that arrive while a request runs do nothing.
    if (m_occupata)
        return;
    if (CmbOpe->currentText().isEmpty()) {
        MessageBox::show(QStringLiteral("Selezionare un Operatore dal menù a tendina"), MsgButtons::Ok, MsgIcon::Critical,
                         QStringLiteral("Scarico Dati"));
        CmbOpe->setFocus();
        return;
    }
    QString gruppo;
    qint32 codice = 0;
    if (!OperatoreDaVoce(CmbOpe->currentText(), gruppo, codice)) {
        MessageBox::show(QStringLiteral("L'operatore scelto non ha un gruppo e un codice validi: impossibile scaricarne i "
                                        "corsi."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Scarico Dati"));
        return;
    }
    // The list of downloaded courses reads these two globals after a successful import.
    gGrupOpeScarico = gruppo;
    gOperatoreScarico = codice;

    Hourglass::set(true);
    mostraAttesa(true);
    LblInf2->clear();
    PrgBar->setValue(0);
    // The earlier answer is cleared, so an old answer is never judged as the new one.
    m_stato.risposta.clear();
    m_occupata = true;
    {
        // Neither a second confirm nor the exit while the login and the request run.
        ComandiBloccati bloccati({CmbOpe, CmdConferma, CmdEsci, CmdAiuto}, this);
        // An identity already held in gTesmaId is reused; otherwise Tesma2 is asked for one.
        const QString identita = gTesmaId.isEmpty() ? Tesma2() : gTesmaId;
        ControllaTerminazione();
        // Without an identity no request is sent, but the operator globals set above stay set.
        if (identita.isEmpty()) {
            m_occupata = false;
            mostraAttesa(false);
            MessageBox::show(QStringLiteral("Autenticazione non riuscita"), MsgButtons::Ok, MsgIcon::Critical, titoloScarico);
            Hourglass::set(false);
            return;
        }
        gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
        gCorpoRichiesta = CorpoScaricoCorsi(gFileIni().Leggi(QStringLiteral("SERVERCORSI"), QString()), gruppo, codice,
                                            identita);
        Hourglass::set(true);
        // EseguiPost fills m_stato. InetCorsi_StateChanged also writes into it while the request
        // runs.
        EseguiPost(*InetCorsi, m_stato, ImpostazioniPost::CorsiApprovati(), gCorpoRichiesta);
    }
    // From here, confirm and exit act again, including while the outcome boxes are shown.
    m_occupata = false;
    ControllaTerminazione();

    switch (GiudicaScarico(m_stato)) {
    case EsitoScarico::Riuscito: {
        Hourglass::set(false);
        LblInf2->setText(QStringLiteral("Elaborazione dati scaricati in corso ..."));
        LblInf2->repaint();
        QString errore;
        // If saving fails, the window stays open on the operator list, so the user can try again
        // or exit.
        if (!SalvaCorsiScaricati(m_stato.risposta, &errore)) {
            mostraAttesa(false);
            MessageBox::show(errore, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("SCARICO DB"));
            break;
        }
        LblInf2->setText(QStringLiteral("Elaborazione dati scaricati completata."));
        LblInf2->repaint();
        Hourglass::set(false);
        mostraAttesa(false);
        accept();
        return;
    }
    case EsitoScarico::Trasporto:
        mostraAttesa(false);
        // The certificate failure has had its advice in the transport box.
        if (m_stato.codiceErrore != HttpTransfer::InvalidCa) {
            GestioneErroreServer(m_stato, FormaRapporto::Breve);
            // The transfer is cancelled only after its failure has been reported.
            InetCorsi->cancel();
        }
        break;
    case EsitoScarico::ErroreServer: {
        mostraAttesa(false);
        Hourglass::set(false);
        // Capitals of the code page keep every character in its place ("ß" would become "SS").
        const int da = Encoding::toUpperWin1252(m_stato.risposta).indexOf(QLatin1String("ERRORE"));
        MessageBox::show(m_stato.risposta.mid(da), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("SCARICO DB"));
        break;
    }
    case EsitoScarico::PaginaServer:
        mostraAttesa(false);
        Hourglass::set(false);
        GestioneErroreServer(m_stato, FormaRapporto::Completa);
        break;
    }
    // Every path that leaves the switch by break ends here, with the hourglass off.
    Hourglass::set(false);
}

void FrmScaricoDB::InetCorsi_StateChanged(int stato)
{
    // These ranges depend on the order of the HttpTransfer state values.
    if (stato >= HttpTransfer::ResolvingHost && stato <= HttpTransfer::Connected) {
        LblInf2->setText(QStringLiteral("Connessione al Server ... "));
    } else if (stato >= HttpTransfer::Requesting && stato <= HttpTransfer::ResponseReceived) {
        LblInf2->setText(QStringLiteral("... Downloading in corso ... "));
    } else if (stato == HttpTransfer::Disconnecting || stato == HttpTransfer::Disconnected) {
        LblInf2->setText(QStringLiteral("Disconnessione dal Server ... "));
    } else if (stato == HttpTransfer::Error) {
        QString testo = MessaggioTrasporto(InetCorsi->responseCode(), InetCorsi->responseInfo(), FormaMessaggio::Breve,
                                           InetCorsi->host());
        if (InetCorsi->responseCode() == HttpTransfer::NameNotResolved)
            testo += crlf + QStringLiteral("Provare a cambiare le impostazioni del server Proxy tramite il tasto 'Impostazioni'.")
                   + crlf
                   + QStringLiteral("Se dovesse continuare a non funzionare, provare ad annullare l'operazione, riavviare "
                                    "l'applicativo richiamandolo dal menù PROGRAMMI di Windows.");
        MessageBox::show(testo, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di trasmissione"));
        // Recording the code makes GiudicaScarico report a transport failure even if EseguiPost
        // returns normally.
        m_stato.codiceErrore = InetCorsi->responseCode();
        m_stato.successo = false;
    } else if (stato == HttpTransfer::ResponseCompleted) {
        // The bar shows no steps between start and end: it is set to 1 before the completed answer
        // is handled and to full after it.
        PrgBar->setValue(1);
        GestioneStatoInet(*InetCorsi, m_stato, stato, FormaMessaggio::Breve);
        PrgBar->setValue(PrgBar->maximum());
    }
    LblInf2->repaint();
}

void FrmScaricoDB::CmdEsci_Click()
{
    if (m_occupata)
        return;
    QDialog::reject();
}

void FrmScaricoDB::CmdAiuto_Click()
{
    MostraAiuto(contestoAiuto);
}

bool FrmScaricoDB::event(QEvent *evento)
{
    if (evento->type() == QEvent::WindowActivate) {
        Hourglass::set(false);
        // Each activation, also on coming back from a message box, puts the choice back on the
        // first operator, unless a request is running.
        if (CmbOpe->count() > 0 && !m_occupata)
            CmbOpe->setCurrentIndex(0);
    }
    return QDialog::event(evento);
}

void FrmScaricoDB::keyPressEvent(QKeyEvent *evento)
{
    // Works as in the list window: a key that Kit::TastoSenzaChiusura handles never gets QDialog's
    // handling, so Esc does not close this window there.
    if (!Kit::TastoSenzaChiusura(evento, contestoAiuto))
        QDialog::keyPressEvent(evento);
}

void FrmScaricoDB::reject()
{
    // Closing the window is the exit command, refused while a request runs.
    CmdEsci_Click();
}

void RegistraCorsiApprovati()
{
    // Each command builds a new window on the stack, and it is destroyed when its modal run ends.
    FinestreComandi().FrmScaricoDB = [] {
        FrmScaricoDB finestra;
        EseguiModale(finestra);
    };
    FinestreComandi().CaricaCorsiApprovati = CaricaCorsiApprovati;
    FinestreComandi().FrmCorsiApprovatiScaricati = MostraCorsiApprovatiScaricati;
}
