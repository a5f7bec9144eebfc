/*
 * Obtains the user's service identity. Tesma2 reads the service address from the CONNESSIONE
 * settings, fetches the page and takes the identity from an answer of the form "Risposta:
 * OK;<identity>;...". When the page cannot be reached, it shows connection advice and then the
 * frmMailAggTesma2 dialog, where the user pastes the answer obtained in another browser.
 * Confirming stores the extracted identity in gTesmaId, which Tesma2 then returns.
 * IdentitaDaRisposta applies one rule to both paths, and an empty string means no identity.
 */
#include "import/AutenticazioneTesma.h"

#include "ground/EseguiPost.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "ground/clsFileINI.h"
#include "platform/Convert.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>

// Written by the manual dialog's confirmation; empty when the pasted answer held no usable
// identity.
QString gTesmaId;

namespace {

bool rispostaOk(const QString &testo)
{
    // The match ignores case and may be anywhere in the text: "risposta: ok;X" passes, and so does
    // text with something before it.
    return testo.toUpper().contains(QLatin1String("RISPOSTA: OK"));
}

// What a GET of the service page gave.
struct Pagina {
    // Set once the response has completed, whatever its HTTP status.
    bool raggiunta = false;
    bool rifiutata = false;   // an address the identity must not travel on: nothing was asked
    // Stays 0 unless the page was reached.
    int statoHttp = 0;
    QString testo;
};

Pagina leggiPagina(const QString &indirizzo)
{
    Pagina p;
    HttpTransfer pagina;
    // The handler fills p as the transfer changes state; p and pagina outlive it because waitIdle
    // blocks until the transfer stops.
    QObject::connect(&pagina, &HttpTransfer::stateChanged, &pagina, [&p, &pagina](int stato) {
        // A refused insecure transfer is reported and marked, so Tesma2 skips the manual path for
        // it.
        if (stato == HttpTransfer::Error && pagina.responseCode() == HttpTransfer::PostIsNonSecure) {
            p.rifiutata = true;
            MessageBox::show(MessaggioTrasporto(pagina.responseCode(), pagina.responseInfo(), FormaMessaggio::Breve,
                                                pagina.host()),
                             MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di trasmissione"));
        }
        if (stato != HttpTransfer::ResponseCompleted)
            return;
        p.raggiunta = true;
        p.statoHttp = pagina.httpStatus();
        QString html;
        // Reads 1024-character pieces until an empty one marks the end of the body.
        for (QString pezzo = pagina.getChunk(1024); !pezzo.isEmpty(); pezzo = pagina.getChunk(1024))
            html += pezzo;
        p.testo = TestoPagina(html);
    });
    // A transfer that does not start leaves p unreached, which sends Tesma2 to the manual path.
    if (pagina.execute(indirizzo, QStringLiteral("GET")))
        pagina.waitIdle();
    return p;
}

void alternativaManuale()
{
    const QStringList righe = {
        QStringLiteral("Connessione non effettuata "),
        QStringLiteral("Controllare le impostazioni di connessione, dal menu Strumenti selezionare Opzioni Internet."),
        QStringLiteral("Selezionare Impostazioni dalla scheda Connessioni.")
            + QStringLiteral("Le impostazioni devono corrispondere a quelle fornite dall'amministratore della rete locale (LAN)"),
        QStringLiteral("o dal provider di servizi Internet (ISP)."),
        QStringLiteral("Se l 'opzione corrispondente è stata attivata dall'amministratore della rete, in Microsoft Windows "),
        QStringLiteral("è possibile avviare l'analisi della rete e il rilevamento automatico delle impostazioni per la "
                       "connessione."),
        QStringLiteral("Per ulteriori informazioni, fare clic su Rileva impostazioni di rete."),
        QStringLiteral("Per alcuni siti è richiesta la protezione della connessione a 128 bit. "),
        QStringLiteral("Scegliere Informazioni su Internet Explorer dal menu '?' per informazioni sul tipo di protezione "
                       "installato."),
    };
    // Both boxes only give advice; the dialog after them is the only way to an identity.
    MessageBox::show(righe.join(crlf), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("DORVENTA"));
    // Whichever button is pressed, the manual window follows.
    MessageBox::show(QStringLiteral(" - Aprire Google Chrome (o Mozilla Firefox se su questo ")
                         + QStringLiteral(" è correttametne installato il certificato digitale),") + crlf
                         + QStringLiteral("  - Connettersi all' URL che verrà indicato") + crlf
                         + QStringLiteral("  - Copiare il codice temporaneo di abilitazione") + QStringLiteral(" e proseguire."),
                     MsgButtons::CancelTryContinue, MsgIcon::None, QStringLiteral("Modalità di autenticazione alternativa."));
    // The busy cursor goes off before the dialog, which waits on the user.
    Hourglass::set(false);
    frmMailAggTesma2 finestra;
    EseguiModale(finestra);
}

}

QString IdentitaDaRisposta(const QString &testo)
{
    // Only a plain token of 1 to 100 letters, digits, dots, underscores or hyphens is accepted;
    // anything else gives no identity, even after OK.
    static const QRegularExpression plausibile(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    if (!rispostaOk(testo))
        return QString();
    QString identita;
    try {
        // Item 1 after splitting on ';' is the text after the first semicolon: in "Risposta:
        // OK;2018031512345678901;..." it is 2018031512345678901.
        identita = EstraiElemento(testo, QStringLiteral(";"), 1);
    } catch (const RuntimeError &) {
        // "Risposta: OK" without a second item: no identity.
        return QString();
    }
    // It travels in the request's query: nothing but a plain token is taken.
    return plausibile.match(identita).hasMatch() ? identita : QString();
}

QString TestoPagina(const QString &html)
{
    // Markup is dropped and the text trimmed, so the answer is matched as the user would read it.
    return QTextDocumentFragment::fromHtml(html).toPlainText().trimmed();
}

QString Tesma2()
{
    // The section must be set before Leggi; a missing TESMA key gives an empty address.
    gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
    const QString indirizzo = gFileIni().Leggi(QStringLiteral("TESMA"), QString());
    const Pagina pagina = leggiPagina(indirizzo);
    // A settings fault, not an unreachable page: the manual alternative would not mend it.
    if (pagina.rifiutata)
        return QString();
    if (pagina.raggiunta) {
        // An error page of the service (4xx, 5xx) is no answer, whatever it says.
        if (pagina.statoHttp < 200 || pagina.statoHttp >= 300)
            return QString();
        try {
            // Extracting once here turns a missing second item into an error box, where
            // IdentitaDaRisposta alone would quietly return empty.
            if (rispostaOk(pagina.testo))
                EstraiElemento(pagina.testo, QStringLiteral(";"), 1);
        } catch (const RuntimeError &e) {
            MessageBox::show(QStringLiteral("Errore in Form.ListaDetermine::Tesma2 :") + QString::number(e.number())
                                 + QStringLiteral(" - ") + e.description(),
                             MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("ERRORE"));
            return QString();
        }
        return IdentitaDaRisposta(pagina.testo);
    }
    alternativaManuale();
    // After the dialog, gTesmaId holds what its confirmation extracted.
    return gTesmaId;
}

frmMailAggTesma2::frmMailAggTesma2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMailAggTesma2"));
    setModal(true);

    auto *fuori = new QHBoxLayout(this);
    fuori->setContentsMargins(0, 0, 0, 0);
    // An 18-pixel navy strip runs down the left edge.
    auto *striscia = new QFrame(this);
    striscia->setObjectName(QStringLiteral("Striscia"));
    striscia->setFixedWidth(18);
    striscia->setAutoFillBackground(true);
    QPalette scura = striscia->palette();
    scura.setColor(QPalette::Window, QColor(0, 0, 128));
    striscia->setPalette(scura);
    fuori->addWidget(striscia);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(14, 14, 14, 14);
    fuori->addLayout(layout, 1);
    layout->addWidget(new QLabel(QStringLiteral("copiare il seguente URL nel browser alternativo"), this));
    // The login address is shown read-only, for the user to copy.
    txtEMail = new QLineEdit(IndirizzoLogin(), this);
    txtEMail->setObjectName(QStringLiteral("txtEMail"));
    txtEMail->setReadOnly(true);
    layout->addWidget(txtEMail);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("copiare qui sotto, INTEGRALEMTENTE,  il testo ottenuto come risposta"), this));
    auto *esempio = new QHBoxLayout;
    esempio->addWidget(new QLabel(QStringLiteral("esempio di risposta:"), this));
    auto *testoEsempio = new QLabel(QStringLiteral("Risposta: OK;2018031512345678901;4420180315001;A123"), this);
    testoEsempio->setObjectName(QStringLiteral("lblEsempio"));
    esempio->addWidget(testoEsempio, 1);
    layout->addLayout(esempio);
    TxtRisposta = new QLineEdit(this);
    TxtRisposta->setObjectName(QStringLiteral("TxtRisposta"));
    layout->addWidget(TxtRisposta);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch(1);
    imgConferma = Kit::Pulsante(this, "imgConferma", QStringLiteral("Conferma"), QStringLiteral("imgConferma"));
    comandi->addWidget(imgConferma);
    layout->addLayout(comandi);

    // The width is set to 560 and the height to what the layout needs.
    resize(560, sizeHint().height());
    Immagini::ImpostaSfondo(this);
    connect(imgConferma, &QToolButton::clicked, this, &frmMailAggTesma2::imgConferma_Click);
}

QString frmMailAggTesma2::IndirizzoLogin()
{
    // A deployment value of the service: the user reads it, the program never opens it.
    return QStringLiteral("https://tesma.karvelos.example/tesma/login");
}

void frmMailAggTesma2::imgConferma_Click()
{
    // An unusable answer still closes the dialog, leaving gTesmaId empty.
    gTesmaId = IdentitaDaRisposta(TxtRisposta->text());
    // From here on reject closes too; before this point every reject is ignored.
    m_chiusuraConsentita = true;
    accept();
}

void frmMailAggTesma2::keyPressEvent(QKeyEvent *evento)
{
    // Confirming is the only way out: Escape does nothing.
    if (evento->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(evento);
}

void frmMailAggTesma2::reject()
{
    // Until confirmation, any reject, such as a close request, is ignored, so the dialog ends only
    // through Conferma.
    if (m_chiusuraConsentita)
        QDialog::reject();
}
