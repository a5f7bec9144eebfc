#pragma once
// The server context shared by every exchange with the region's server.
#include "platform/HttpTransfer.h"

#include <QString>

// Scheme and host of the number-allocation address ([CONNESSIONE]NREG), set at start-up; shown in messages.
extern QString gServer;
// "user:password@", inserted after "//" of the request addresses; set at start-up from [CONNESSIONE]PWD.
// Never shown.
extern QString gCredenziali;
// The service path of the last request that took it; shown in messages.
extern QString gServizio;
// The address of the last request, with the credentials inserted. Never shown or logged.
extern QString gUrlRichiesta;

// The part of an address after the first "/" that follows "scheme://" (its path); the whole address
// when there is none.
QString ServizioDaIndirizzo(const QString &indirizzo);
// The address with credenziali inserted after its first "/" plus one (after the "//" of the scheme).
// An address without "/" comes back unchanged.
QString InserisciCredenziali(const QString &indirizzo, const QString &credenziali);
// The plain-http address of the region's page that explains how to install its certificate.
QString IndirizzoPaginaCertificato();

// What every request to a server takes from KARVELOS.INI, section [CONNESSIONE], read again at each request:
// TIMEOUT, seconds without progress (default 60), and CAFILE, a file of the program folder with extra CA
// certificates (a name with a folder in it is not taken). The program hands it to HttpTransfer at start-up.
HttpTransfer::Settings ImpostazioniConnessione();
