#pragma once
// Our SOAP client: a document/literal call of one operation with one text argument, posted over
// HTTPS through the program's HTTP transfer (peers verified as in every other exchange). Every failure
// is thrown as a RuntimeError with a number and a description; 5406 means that the service could not
// be reached (often a proxy that must be set).
#include <QString>

class HttpTransfer;

class ClientSoap
{
public:
    enum Errore {
        ServizioNonRaggiungibile = 5406,
        IndirizzoNonValido = 5407,
        ProxyNonValido = 5408,
        RispostaNonValida = 5409,
        ErroreServizio = 5410
    };

    ClientSoap();
    ~ClientSoap();
    ClientSoap(const ClientSoap &) = delete;
    ClientSoap &operator=(const ClientSoap &) = delete;

    // The WSDL address of the service ("...asmx?WSDL"): the calls go to the same address without its query.
    void MSSoapInit(const QString &indirizzoWsdl);
    // The connector's proxy: host and port as the user typed them; the port must be a number.
    void ImpostaProxy(const QString &server, const QString &porta);
    // Calls operazione with its one argument; returns the text of the result element.
    QString Chiama(const QString &operazione, const QString &argomento);

    // The operation's namespace on the register's service.
    static QString spazioNomi();
    // The request envelope of one call (the argument escaped as element text).
    static QString Busta(const QString &operazione, const QString &argomento);

private:
    HttpTransfer *m_inet;
    QString m_indirizzo;
};
