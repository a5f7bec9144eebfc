#pragma once
// The request routine of every exchange with the region's server, the common handling of the transfer's
// state events, and the reports of a failed exchange.
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <optional>

class HttpTransfer;
class QObject;
class QWidget;

// One window's request state: kept from one request of the window to the next.
struct StatoRichiesta {
    QString risposta;                 // the whole answer of the last request
    std::optional<bool> successo;     // unset until a request of the window has ended
    qint32 codiceErrore = 0;          // transport code of the last request, 0 after an answer
    int statoHttp = 0;                // HTTP status of the last answer, 0 when none came
    bool fineRisposta = false;

    bool riuscita() const { return successo.value_or(false); }
    // The server answered with a status other than 2xx: a failure of the server, whose page is the
    // answer. Such an exchange never counts as successful (GestioneStatoInet).
    bool erroreServer() const { return statoHttp != 0 && (statoHttp < 200 || statoHttp > 299); }
};

// The users of EseguiPost and what each takes from the request machinery.
struct ImpostazioniPost {
    QString chiave;                   // key of the address in [CONNESSIONE]
    bool inserisciCredenziali = true;
    bool prendiServizio = true;       // sets gServizio from the address
    bool azzeraImpostazione = true;   // the transfer's numeric request setting := 0 before the request
    // Key in [CONNESSIONE] of the address the server fetches on the program's behalf with the body's
    // identity (the bridge's courses service); held to https like the request's own. Empty: none.
    QString chiaveInoltro;

    static ImpostazioniPost VersioneTrasmis();       // VERSIONE, from the final-print window
    static ImpostazioniPost VersioneInet();          // VERSIONE, from the upload window
    static ImpostazioniPost NumeroRegistrazione();   // NREG
    static ImpostazioniPost Anagrafiche();           // AGGIORNADB
    static ImpostazioniPost CorsiApprovati();        // PONTE, no credentials, SERVERCORSI forwarded
};

// Transport message: long in the final-print window, short elsewhere.
enum class FormaMessaggio { Lunga, Breve };
// Failure report of GestioneErroreServer.
enum class FormaRapporto { Completa, Breve };

// The header lines every request of EseguiPost passes.
QString IntestazioneRichiesta();

// "k1=v1&k2=v2" with every key and value percent-encoded from Windows-1252, so that a value holding
// '&', '+', '=' or '%' reaches the server intact.
QString CorpoForm(const QList<QPair<QString, QString>> &campi);
QString CodificaValoreForm(const QString &valore);

// Runs one exchange: empties the answer, reads the address of the user's key in [CONNESSIONE], sets
// gUrlRichiesta/gServizio, posts the body with the header lines and waits, letting events run, until
// the transfer is idle. A plain http address, the forwarded one included, fails with 12043 unsent. The
// state events reach the window's own handler (e.g. GestioneStatoInet).
// The outcome of a request that ends without an answer or an error event counts as a transport error
// (code 12017), never as the window's previous outcome.
void EseguiPost(HttpTransfer &inet, StatoRichiesta &stato, const ImpostazioniPost &utente, const QString &corpo);
// The same wait for a request to an address of the caller's own (the upload): no header lines, no
// settings read, gUrlRichiesta and gServizio untouched. Credentials in the address go into a header.
void EseguiPostIndirizzo(HttpTransfer &inet, StatoRichiesta &stato, const QString &indirizzo, const QString &corpo);

// The common state-change handling: on 11 the transport message (title "Errore di trasmissione") and
// the error code, on 12 the whole answer read in pieces of 1024 characters and its HTTP status; an
// answer with a status other than 2xx leaves the exchange failed (successo false, codiceErrore 0), so
// that GestioneErroreServer shows it as the server's page.
void GestioneStatoInet(HttpTransfer &inet, StatoRichiesta &stato, int nuovoStato, FormaMessaggio forma);
// Connects inet's state events to GestioneStatoInet for the window's request state.
void CollegaGestioneStato(HttpTransfer &inet, StatoRichiesta &stato, FormaMessaggio forma);

// "Si è verificato un errore in trasmissione, " code " : " info, with the certificate advice for 12045.
// host: the host of the request (named, in capitals, in the short advice).
QString MessaggioTrasporto(int codice, const QString &informazione, FormaMessaggio forma, const QString &host);

// Reports a failed or refused exchange (F1/F2/F3 in the full form, S1 in the short form).
void GestioneErroreServer(const StatoRichiesta &stato, FormaRapporto forma);
// Writes the answer (followed by CR LF) to ErrServer.html in the program folder, replacing it, and shows
// it in the plain-text viewer. False when the file cannot be written (the text is shown all the same).
bool MostraPaginaErrore(const QString &risposta);

// Disables the given commands (and keeps finestra from closing) while a request runs; restores the
// commands it disabled when it goes out of scope.
class ComandiBloccati
{
public:
    ComandiBloccati(std::initializer_list<QWidget *> comandi, QWidget *finestra = nullptr);
    ~ComandiBloccati();
    ComandiBloccati(const ComandiBloccati &) = delete;
    ComandiBloccati &operator=(const ComandiBloccati &) = delete;

private:
    QList<QPointer<QWidget>> m_disabilitati;
    QPointer<QWidget> m_finestra;
    QObject *m_filtro = nullptr;
};
