/*
 * Sends the form POSTs of the program's server exchanges and turns their outcome into a
 * StatoRichiesta and into messages for the user. EseguiPost reads the target address from the
 * [CONNESSIONE] section of gFileIni and updates the globals gUrlRichiesta and gServizio. It then
 * hands the request to avviaEAttendi, which resets the state and blocks in waitIdle. While it
 * waits, GestioneStatoInet, attached to the transfer's state signal by CollegaGestioneStato, fills
 * that same StatoRichiesta with an error code or the whole answer. GestioneErroreServer and
 * MessaggioTrasporto build failure reports from that state and from gServer/gServizio, and
 * ComandiBloccati keeps a window's commands disabled and the window open while a request runs.
 */
#include "ground/EseguiPost.h"

#include "ground/ContestoServer.h"
#include "ground/General.h"
#include "ground/clsFileINI.h"
#include "platform/Encoding.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

namespace {

// Keeps a window open while its request runs.
class FiltroChiusura : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true for a Close event keeps it from reaching the window; every other event passes
    // on unchanged.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            // Ignoring the event as well marks the close request as refused, so the window stays
            // shown.
            event->ignore();
            return true;
        }
        return false;
    }
};

void avviaEAttendi(HttpTransfer &inet, StatoRichiesta &stato, const QString &indirizzo, const QString &corpo,
                   const QString &intestazione, const QStringList &inoltrati = QStringList())
{
    // A request that ends without either state event must not keep the previous outcome.
    stato.successo = false;
    stato.codiceErrore = HttpTransfer::OperationCancelled;
    stato.statoHttp = 0;
    if (!inet.execute(indirizzo, QStringLiteral("POST"), corpo, intestazione, inoltrati))
        return;   // the window's transfer is still busy with another request
    // waitIdle returns once the transfer stops. Only the state handler, which runs during the
    // wait, overwrites the reset values, so without a state event they are the outcome.
    inet.waitIdle();
}

}

ImpostazioniPost ImpostazioniPost::VersioneTrasmis()
{
    // The field order is chiave, inserisciCredenziali, prendiServizio, azzeraImpostazione,
    // chiaveInoltro. This user gets credentials and the service name but keeps the transfer's
    // request setting.
    return {QStringLiteral("VERSIONE"), true, true, false, QString()};
}

ImpostazioniPost ImpostazioniPost::VersioneInet()
{
    // The upload window sets the numeric request setting once, when it opens.
    return {QStringLiteral("VERSIONE"), true, false, false, QString()};
}

ImpostazioniPost ImpostazioniPost::NumeroRegistrazione()
{
    // Every step applies here: credentials, the service name and a request setting reset to 0,
    // with nothing forwarded.
    return {QStringLiteral("NREG"), true, true, true, QString()};
}

ImpostazioniPost ImpostazioniPost::Anagrafiche()
{
    return {QStringLiteral("AGGIORNADB"), true, true, true, QString()};
}

ImpostazioniPost ImpostazioniPost::CorsiApprovati()
{
    // The only user sent without credentials and the only one with a forwarded address, read from
    // the SERVERCORSI key.
    return {QStringLiteral("PONTE"), false, true, true, QStringLiteral("SERVERCORSI")};
}

QString IntestazioneRichiesta()
{
    // Each header line, the last one included, ends in CR LF.
    return QStringLiteral("Content-Type: application/x-www-form-urlencoded") + crlf
         + QStringLiteral("Proxy-Connection: Keep-Alive") + crlf + QStringLiteral("HTTP: Protocol Version = HTTP/1.1 ")
         + crlf;
}

QString CodificaValoreForm(const QString &valore)
{
    // Percent-encoding of the Windows-1252 bytes: the server decodes them back to the same text.
    return QString::fromLatin1(Encoding::toWin1252(valore).toPercentEncoding());
}

QString CorpoForm(const QList<QPair<QString, QString>> &campi)
{
    // Example: {("a","x&y"), ("b","è")} gives "a=x%26y&b=%E8", since è is byte E8 in Windows-1252.
    QStringList parti;
    for (const auto &campo : campi)
        parti.append(CodificaValoreForm(campo.first) + QLatin1Char('=') + CodificaValoreForm(campo.second));
    return parti.join(QLatin1Char('&'));
}

void EseguiPost(HttpTransfer &inet, StatoRichiesta &stato, const ImpostazioniPost &utente, const QString &corpo)
{
    stato.risposta.clear();
    if (utente.azzeraImpostazione)
        inet.setRequestTimeout(0);
    // The section must be chosen before Leggi, which reads from the current section. A missing key
    // gives an empty address.
    gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
    gUrlRichiesta = gFileIni().Leggi(utente.chiave, QString());
    if (utente.prendiServizio)
        gServizio = ServizioDaIndirizzo(gUrlRichiesta);
    if (utente.inserisciCredenziali)
        gUrlRichiesta = InserisciCredenziali(gUrlRichiesta, gCredenziali);
    QStringList inoltrati;
    // The forwarded address travels beside the request as a one-element list.
    if (!utente.chiaveInoltro.isEmpty())
        inoltrati << gFileIni().Leggi(utente.chiaveInoltro, QString());
    avviaEAttendi(inet, stato, gUrlRichiesta, corpo, IntestazioneRichiesta(), inoltrati);
}

void EseguiPostIndirizzo(HttpTransfer &inet, StatoRichiesta &stato, const QString &indirizzo, const QString &corpo)
{
    stato.risposta.clear();
    // An empty header string, so none of IntestazioneRichiesta's lines are sent.
    avviaEAttendi(inet, stato, indirizzo, corpo, QString());
}

QString MessaggioTrasporto(int codice, const QString &informazione, FormaMessaggio forma, const QString &host)
{
    // Example: code 7 with information "timeout" gives "Si è verificato un errore in trasmissione,
    // 7 : timeout". The long form then names gServizio. Either form adds installation advice only
    // for InvalidCa: the long one names gServer and the certificate page, the short one the
    // request's host in capitals.
    QString testo = QStringLiteral("Si è verificato un errore in trasmissione, ") + QString::number(codice)
                  + QStringLiteral(" : ") + informazione;
    if (forma == FormaMessaggio::Lunga) {
        testo += QStringLiteral(" (servizio: ") + gServizio + QLatin1Char(')');
        if (codice == HttpTransfer::InvalidCa)
            testo += crlf + crlf + QStringLiteral("E' necessario installare il certificato di autorizzazione per l'accesso al server ")
                   + gServer + QLatin1Char('.') + crlf
                   + QStringLiteral("Il certificato e le istruzioni per l'installazione sono reperibili all'indirizzo:") + crlf
                   + crlf + IndirizzoPaginaCertificato() + crlf + crlf
                   + QStringLiteral("Se, dopo l'installazione, il problema persiste contattare il servizio assistenza VUQ "
                                    "riportando questo messaggio");
    } else if (codice == HttpTransfer::InvalidCa) {
        testo += crlf + crlf
               + QStringLiteral("E' necessario installare il certificato di autorizzazione per l'accesso al server sicuro ")
               + host.toUpper() + QLatin1Char('.') + crlf
               + QStringLiteral("Per procedere alla reinstallazione, cercare nel sistema il file CA_ROOT.DER ed eseguire "
                                "un doppio click su di esso.")
               + crlf + QStringLiteral("Se il file è assente dal sistema, contattare il servizio assistenza");
    }
    return testo;
}

void GestioneStatoInet(HttpTransfer &inet, StatoRichiesta &stato, int nuovoStato, FormaMessaggio forma)
{
    // Only the Error and ResponseCompleted states are handled. Every other state change leaves the
    // request state as it is.
    if (nuovoStato == HttpTransfer::Error) {
        MessageBox::show(MessaggioTrasporto(inet.responseCode(), inet.responseInfo(), forma, inet.host()), MsgButtons::Ok,
                         MsgIcon::Critical, QStringLiteral("Errore di trasmissione"));
        // The transport code replaces the value avviaEAttendi preset, which lets
        // GestioneErroreServer tell a transport failure from a server answer.
        stato.codiceErrore = inet.responseCode();
        stato.successo = false;
    } else if (nuovoStato == HttpTransfer::ResponseCompleted) {
        // The request is marked successful first. A non-2xx HTTP status below takes that back
        // while codiceErrore stays 0.
        stato.successo = true;
        stato.codiceErrore = 0;
        stato.fineRisposta = false;
        // The answer is read in pieces of 1024 until a read returns nothing, and processEvents
        // between reads keeps the windows responsive. The first piece is appended inside the loop,
        // so an answer of a single piece still passes through the loop once.
        QString pezzo = inet.getChunk(1024);
        QCoreApplication::processEvents();
        while (!stato.fineRisposta) {
            stato.risposta += pezzo;
            pezzo = inet.getChunk(1024);
            QCoreApplication::processEvents();
            if (pezzo.isEmpty())
                stato.fineRisposta = true;
        }
        // erroreServer ignores a status of 0, so only a reported status outside 200–299 turns the
        // exchange into a failure.
        stato.statoHttp = inet.httpStatus();
        if (stato.erroreServer())
            stato.successo = false;
    }
}

void CollegaGestioneStato(HttpTransfer &inet, StatoRichiesta &stato, FormaMessaggio forma)
{
    // The transfer itself is the connection's context, so the connection goes when the transfer is
    // destroyed. stato is captured by reference and must live at least as long. Each call adds
    // another connection, so a second call would handle every state change, and show any box,
    // twice.
    HttpTransfer *controllo = &inet;
    QObject::connect(controllo, &HttpTransfer::stateChanged, controllo,
                     [controllo, &stato, forma](int nuovoStato) { GestioneStatoInet(*controllo, stato, nuovoStato, forma); });
}

bool MostraPaginaErrore(const QString &risposta)
{
    const QString percorso = ProgramFolder::file(QStringLiteral("ErrServer.html"));
    // The old page is removed first, so a failed write cannot leave an earlier answer in the file.
    if (QFile::exists(percorso))
        QFile::remove(percorso);
    const bool scritto = Encoding::writeText(percorso, risposta + crlf).ok();
    // Shown formatted in the program's own viewer: a server page is never handed to a browser.
    MessageBox::showHtmlPage(QStringLiteral("ErrServer.html"), risposta);
    // The page is shown whether or not the write succeeded; only the return value reports the
    // write's outcome.
    return scritto;
}

void GestioneErroreServer(const StatoRichiesta &stato, FormaRapporto forma)
{
    // The short form shows one generic box for any failure, except a certificate failure, whose
    // advice is already part of the transport message.
    if (forma == FormaRapporto::Breve) {
        if (stato.codiceErrore != HttpTransfer::InvalidCa)
            MessageBox::show(QStringLiteral("Errore di connessione al server. Si consiglia di riprovare in un secondo momento."),
                             MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di connessione"));
        return;
    }
    // A nonzero code means the transport failed and no answer came. With code 0 the failure lies
    // in the server's answer.
    if (stato.codiceErrore != 0) {
        if (stato.codiceErrore != HttpTransfer::InvalidCa)
            MessageBox::show(QStringLiteral("Errore di connessione al server (server: ") + gServer
                                 + QStringLiteral(", servizio: ") + gServizio
                                 + QStringLiteral("). Riprovare in un secondo momento, oppure contattare il servizio di "
                                                  "assistenza VUQ riportando questo messaggio."),
                             MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di connessione"));
        return;
    }
    // An answer holding "<h" or "<H", as the tags of an HTML page do, is offered as a page. Any
    // other text is quoted in the box as the server's own message.
    if (stato.risposta.contains(QLatin1String("<h")) || stato.risposta.contains(QLatin1String("<H"))) {
        MessageBox::show(QStringLiteral("Si è verificato un errore sul server ") + gServer + QStringLiteral(" (servizio: ")
                             + gServizio
                             + QStringLiteral("), cliccando su OK il sistema cercherà di visualizzare ulteriori informazioni "
                                              "sull'errore. Contattare il servizio assistenza VUQ riportando questo messaggio e "
                                              "le informazioni visualizzate"),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("ERRORE"));
        MostraPaginaErrore(stato.risposta);
        return;
    }
    MessageBox::show(QStringLiteral("Operazione non riuscita (servizio: ") + gServizio
                         + QStringLiteral("). Il server ha restituito il seguente messaggio di errore: ") + crlf + crlf
                         + stato.risposta + crlf + crlf
                         + QStringLiteral("Controllare i dati immessi e ritentare l'operazione, oppure contattare il servizio "
                                          "di assistenza VUQ riportando questo messaggio."),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore restituito dal Server"));
}

ComandiBloccati::ComandiBloccati(std::initializer_list<QWidget *> comandi, QWidget *finestra) : m_finestra(finestra)
{
    // Only commands enabled at this moment are disabled and remembered, so a command that was
    // already disabled stays disabled after the destructor. Null entries are skipped.
    for (QWidget *comando : comandi)
        if (comando && comando->isEnabled()) {
            comando->setEnabled(false);
            m_disabilitati.append(comando);
        }
    if (finestra) {
        // The filter is a child of the window, so it is destroyed with the window if the window
        // goes first.
        m_filtro = new FiltroChiusura(finestra);
        finestra->installEventFilter(m_filtro);
    }
}

ComandiBloccati::~ComandiBloccati()
{
    // Entries for commands destroyed in the meantime are null and are skipped.
    for (const QPointer<QWidget> &comando : m_disabilitati)
        if (comando)
            comando->setEnabled(true);
    // If the window is already gone, its child filter was deleted with it, so removal and delete
    // happen only while both still exist.
    if (m_finestra && m_filtro) {
        m_finestra->removeEventFilter(m_filtro);
        delete m_filtro;
    }
}
