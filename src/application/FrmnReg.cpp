/*
 * Shows a notice about the coming connection and, on OK, asks for an e-mail address. It posts the
 * operator's group and code to the registration service through the HttpTransfer and reads a new
 * application number from the answer. RegistraNuovaDomanda then stores that number as a Domande
 * row with the operator's next progressive, and runs the caller's completion inside the same
 * transaction. Inet_StateChanged moves the progress bar and writes failures into m_stato, the same
 * state RichiestaNumDoma reads once EseguiPost returns. The caller learns the outcome only from
 * gNumeroOttenuto, since every exit closes with Accepted.
 */
#include "application/FrmnReg.h"

#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "ground/frmMailAggInst.h"
#include "platform/Convert.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// In this file it is set only after RegistraNuovaDomanda has returned, and cleared only by
// Annulla.
bool gNumeroOttenuto = false;

namespace {

// Shown for any DbError or RuntimeError that reaches the end of RichiestaNumDoma; gServer and
// gServizio are read when the text is built.
QString messaggioErroreNumero()
{
    return QStringLiteral("Numero registrazione Nuova Domanda non valido, o impossibile da recuperare. Si è verificato "
                          "un errore sul server ")
           + gServer
           + QStringLiteral(" in fase di acquisizione del numero di registrazione per la nuova proposta (servizio:")
           + gServizio + QStringLiteral("). Contattare il servizio di assistenza VUQ riportando questo messaggio");
}

// Shown just before TerminaProgramma, when the connection failed and the user refused to retry; it
// names the server and the page from IndirizzoPaginaCertificato.
QString messaggioFineProgramma()
{
    return QStringLiteral("L'errore che si è verificato potrebbe essere causato dalla mancanza di autorizzazione per "
                          "accedere al server ")
           + gServer + QStringLiteral(". Per avere l'autorizzazione è necessario: ") + crlf
           + QStringLiteral("  - avere installato Microsoft Internet Explorer 4.01 o superiore ") + crlf
           + QStringLiteral("  - avere installato il certificato di autorizzazione per l'accesso al server ") + gServer
           + QStringLiteral(".") + crlf
           + QStringLiteral("Se è necessario reinstallare il certificato di autorizzazione, riscaricarlo da Internet "
                            "dall'indirizzo: ")
           + crlf + crlf + IndirizzoPaginaCertificato() + crlf + crlf
           + QStringLiteral("Per ulteriori chiarimenti, contattare il servizio di assistenza V.U.Q.")
           + QStringLiteral("Impossibile continuare con l'esecuzione dell'applicativo, il programma verrà terminato.");
}
}

void RegistraNuovaDomanda(qint32 numero, const std::function<void()> &completa)
{
    // Kept so the catch can restore it when completa or the commit throws after gNumDoma has
    // already been moved to the new number.
    const qint32 numeroPrecedente = gNumDoma;
    Recordset &rs = DE.rsDomande;
    try {
        Transaction transazione(CorsiDB);
        // The duplicate check runs inside the transaction and before AddNew, so an existing number
        // throws with nothing added to the table.
        if (CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Domande WHERE NumDoma = ?"), {numero}).toLongLong() > 0)
            throw DbError(DbErr::GeneralFailure,
                          QStringLiteral("La domanda n. ") + QString::number(numero) + QStringLiteral(" esiste già."));
        if (!rs.isOpen())
            rs.open();
        // With the sort, MoveLast lands on the operator's highest Domanda; the filter that follows
        // limits the rows to this operator in every province.
        rs.setSort(QStringLiteral("Domanda"));
        // Every province counts: the progressive belongs to the operator.
        rs.setFilter(FiltroOperatore(gGrupOpe, gOperatore.trimmed().toInt()));
        // Stays empty when the operator has no rows or the last row has a null Domanda;
        // ProssimaDomanda then decides from nullopt.
        std::optional<qint32> ultima;
        if (rs.RecordCount() > 0) {
            rs.MoveLast();
            const QVariant domanda = rs.Field(QStringLiteral("Domanda"));
            if (!Convert::isNull(domanda))
                ultima = qint32(domanda.toLongLong());
        }
        // Empty when the next progressive does not fit the qint16; that is thrown as Overflow
        // before any row is started.
        const std::optional<qint16> prossima = ProssimaDomanda(ultima);
        if (!prossima)
            throw RuntimeError(RuntimeError::Overflow, RuntimeError::descriptionOf(RuntimeError::Overflow));

        rs.AddNew();
        rs.setValue(QStringLiteral("NumDoma"), numero);
        rs.setValue(QStringLiteral("GrupOpe"), gGrupOpe);
        rs.setValue(QStringLiteral("Operatore"), gOperatore.trimmed().toInt());
        rs.setValue(QStringLiteral("PROV"), gProv);
        rs.setValue(QStringLiteral("Domanda"), int(*prossima));
        // These text columns get empty strings, not nulls.
        for (const char *colonna :
             {"DomPrece", "GGPrece", "MMPrece", "AAAAPrece", "DomPROV", "Direttiva", "AnnoDirettiva"})
            rs.setValue(QLatin1String(colonna), QString(QLatin1String("")));
        rs.setValue(QStringLiteral("DomandaStampata"), false);
        rs.setValue(QStringLiteral("DomandaTrasmessa"), false);
        rs.Update();
        // completa therefore runs with gNumDoma already holding the new number; the catch puts the
        // previous one back.
        gNumDoma = numero;
        // The filter goes after Update, so later users of rsDomande see all rows again.
        rs.clearFilter();
        if (completa)
            completa();
        transazione.commit();
    } catch (...) {
        // Nothing of the new application stays: the transaction is rolled back and the recordset's
        // copy of the rows is dropped with it.
        gNumDoma = numeroPrecedente;
        // A pending AddNew is cancelled before the recordset is closed, so no half-built row is
        // left in it.
        if (rs.isOpen()) {
            if (rs.editMode() != EditMode::None)
                rs.CancelUpdate();
            rs.close();
        }
        // Rethrown so that RichiestaNumDoma shows its own message; gNumeroOttenuto is not touched
        // here.
        throw;
    }
}

// Builds a frameless modal notice; the wait label and the progress bar stay hidden until a request
// starts.
FrmnReg::FrmnReg(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, 15000, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmnReg"));
    setWindowTitle(QStringLiteral("Installazione Applicativo"));
    setModal(true);

    Label5 = new QLabel(QStringLiteral("La procedura si connetterà ora ad Internet"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label2 = new QLabel(QStringLiteral("Procedere solo dopo aver aperto la connessione con il vostro Provider"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label4 = new QLabel(QStringLiteral("( ATTENZIONE premendo Annulla non sarà possibile selezionare la fase e "
                                       "l'operatore selezionato.)"),
                        this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    lblAttesa = new QLabel(
        QStringLiteral("Recupero del numero di installazione dal server sicuro in corso, attendere..."), this);
    lblAttesa->setObjectName(QStringLiteral("lblAttesa"));
    lblAttesa->hide();
    PgrBar = new QProgressBar(this);
    PgrBar->setObjectName(QStringLiteral("PgrBar"));
    PgrBar->setRange(0, 100);
    PgrBar->setValue(0);
    PgrBar->hide();
    CmdnReg = new QPushButton(QStringLiteral("OK"), this);
    CmdnReg->setObjectName(QStringLiteral("CmdnReg"));
    // Return answers the notice with OK; on a button the user moved to, it presses that one.
    CmdnReg->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("Annulla"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Owned by the dialog; its state changes feed Inet_StateChanged, which updates m_stato while
    // EseguiPost runs.
    Inet = new HttpTransfer(this);
    Inet->setObjectName(QStringLiteral("Inet"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label5);
    layout->addWidget(Label2);
    layout->addWidget(Label4);
    layout->addWidget(lblAttesa);
    layout->addWidget(PgrBar);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch(1);
    comandi->addWidget(CmdnReg);
    comandi->addWidget(Command2);
    layout->addLayout(comandi);
    resize(520, 220);
    Immagini::ImpostaSfondo(this);

    connect(CmdnReg, &QPushButton::clicked, this, &FrmnReg::CmdnReg_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmnReg::Command2_Click);
    connect(Inet, &HttpTransfer::stateChanged, this, &FrmnReg::Inet_StateChanged);
}

FrmnReg::~FrmnReg() = default;

void FrmnReg::CmdnReg_Click()
{
    // OK after a failed connection starts the whole sequence again, e-mail prompt included.
    while (RichiestaNumDoma()) {
    }
}

// Runs the e-mail prompt loop, the POST and the handling of its answer. It returns true only when
// a connection failure is met and the user chooses to retry. Every other path closes the dialog
// with Accepted.
bool FrmnReg::RichiestaNumDoma()
{
    try {
        for (;;) {
            // Reset before each prompt, so a true left by an earlier run cannot skip the question.
            gEmailValida = false;
            {
                // Scoped so the prompt is destroyed before gEmailValida is read.
                frmMailAggInst prompt(this);
                EseguiModale(prompt);
            }
            if (gEmailValida)
                break;
            if (MessageBox::show(QStringLiteral("E' necessario specificare un indirizzo e-mail per procedere.") + crlf
                                     + QStringLiteral("Specificarlo ora?"),
                                 MsgButtons::YesNo, MsgIcon::Information, QStringLiteral("E-Mail"))
                != MsgResult::Yes) {
                MessageBox::show(QStringLiteral("E' impossibile continuare.") + crlf
                                     + QStringLiteral("Trasmissione interrotta."),
                                 MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("ERRORE"));
                // Closes with Accepted like every other exit; gNumeroOttenuto keeps whatever value
                // it had before.
                Chiudi(QDialog::Accepted);
                return false;
            }
        }

        // The address sent is read back from the E-Mail setting, not taken from the prompt's
        // fields.
        const QString email = LeggiImpostazione(QStringLiteral("E-Mail"), QString());
        Hourglass::set(true);
        CmdnReg->setEnabled(false);
        Command2->setEnabled(false);
        lblAttesa->show();
        PgrBar->show();
        // repaint draws the wait text at once, before the request starts.
        lblAttesa->repaint();
        PgrBar->setValue(0);

        // compo is sent empty and applicativo is a fixed value; only the e-mail address comes from
        // the user.
        const QString corpo = CorpoForm({{QStringLiteral("gruppo"), gGrupOpe},
                                         {QStringLiteral("codice"), gOperatore},
                                         {QStringLiteral("compo"), QString()},
                                         {QStringLiteral("applicativo"), QStringLiteral("KARVELOS")},
                                         {QStringLiteral("email"), email}});
        // EseguiPost fills m_stato with the answer, and Inet_StateChanged writes failures into the
        // same object during the exchange.
        EseguiPost(*Inet, m_stato, ImpostazioniPost::NumeroRegistrazione(), corpo);
        ControllaTerminazione();

        // A failure with no error status from the server means the connection itself failed: Ok
        // returns true so CmdnReg_Click starts again from the e-mail prompt.
        if (!m_stato.riuscita() && !m_stato.erroreServer()) {
            if (MessageBox::show(QStringLiteral("Si è verificato un errore in fase di connessione con il server ")
                                     + gServer + QStringLiteral(" (servizio: ") + gServizio
                                     + QStringLiteral("), è probabile che si tratti di un errore temporaneo, Riprovare?"),
                                 MsgButtons::OkCancel, MsgIcon::Critical, QStringLiteral("ERRORE"))
                == MsgResult::Ok)
                return true;
            MessageBox::show(messaggioFineProgramma(), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("ERRORE"));
            TerminaProgramma();
        }

        // An error status is the server's page, whatever number its body holds.
        const std::optional<qint32> numero =
            m_stato.erroreServer() ? std::nullopt : NumeroDaRisposta(m_stato.risposta);
        // Reached both for an error status and for an answer NumeroDaRisposta cannot read; the
        // page that came back is shown and the dialog closes.
        if (!numero) {
            MessageBox::show(QStringLiteral("Si è verificato un errore sul server ") + gServer
                                 + QStringLiteral(" (servizio: ") + gServizio
                                 + QStringLiteral("), cliccando su OK il sistema cercherà di visualizzare ulteriori "
                                                  "informazioni sull'errore. Contattare il servizio assistenza VUQ "
                                                  "riportando questo messaggio e le informazioni visualizzate"),
                             MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("ERRORE"));
            MostraPaginaErrore(m_stato.risposta);
            Chiudi(QDialog::Accepted);
            return false;
        }

        lblAttesa->hide();
        // A DbError or RuntimeError from the insertion skips the next line, so gNumeroOttenuto
        // stays unset when nothing was stored.
        RegistraNuovaDomanda(*numero, m_completa);
        gNumeroOttenuto = true;
        Hourglass::set(false);
        Chiudi(QDialog::Accepted);
        return false;
    } catch (const DbError &e) {
        MsgDebug(QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    } catch (const RuntimeError &e) {
        MsgDebug(QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    }
    MessageBox::show(messaggioErroreNumero(), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("KARVELOS"));
    Chiudi(QDialog::Accepted);
    return false;
}

void FrmnReg::Inet_StateChanged(int stato)
{
    // Starting from 0 in steps of 8, 72 is the last value below 74, so the connection states alone
    // stop the bar at 80.
    if (stato >= HttpTransfer::ResolvingHost && stato <= HttpTransfer::Disconnected) {
        if (PgrBar->value() < 74)
            PgrBar->setValue(PgrBar->value() + 8);
    } else if (stato == HttpTransfer::Error) {
        MessageBox::show(QStringLiteral("Si è verificato un errore: ") + QString::number(Inet->responseCode())
                             + QStringLiteral(" : ") + Inet->responseInfo(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore"));
        // Marks the request as failed with the HTTP code; RichiestaNumDoma reads both through
        // m_stato.
        m_stato.successo = false;
        m_stato.codiceErrore = Inet->responseCode();
    } else if (stato == HttpTransfer::ResponseCompleted) {
        // With the bar at 80, the completed response takes it to 89; qMin keeps it within the
        // range.
        PgrBar->setValue(qMin(PgrBar->maximum(), PgrBar->value() + 9));
        // The answer and its HTTP status are taken as for every exchange.
        GestioneStatoInet(*Inet, m_stato, stato, FormaMessaggio::Breve);
    }
}

// Annulla clears the flag and also closes with Accepted, so the result code does not tell it apart
// from success.
void FrmnReg::Command2_Click()
{
    gNumeroOttenuto = false;
    Chiudi(QDialog::Accepted);
}
