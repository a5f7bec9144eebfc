#pragma once
// The version check that comes before every copy or upload of an application, and the reader of the
// '#'-terminated fields of a server answer.
#include <QString>

class HttpTransfer;
struct StatoRichiesta;
enum class FormaRapporto;

// Piece n (from 1) of testo, pieces closed by separatore; a text with fewer pieces gives its last one,
// and a last piece without its separator loses its last character. An empty text gives "".
QString CampoRiga(const QString &testo, const QString &separatore, int n);

// Compares two versions "major.minor.revision" number by number (2.0.10 is newer than 2.0.3):
// negative, 0 or positive. Missing numbers count as 0.
int ConfrontaVersioni(const QString &a, const QString &b);
// True for digits separated by single dots ("2.0.3").
bool VersioneValida(const QString &versione);

// Asks the version service whether this version may still transmit; runs on the window's transfer
// and request state, with its report form (full: the final-print window, short: the upload window).
// Every false result has been told to the user and leaves the normal pointer.
bool ControlloVersione(HttpTransfer &inet, StatoRichiesta &stato, FormaRapporto forma);
// The decision on an accepted answer for the version versioneProgramma (steps after the exchange).
bool ValutaRispostaVersione(const QString &risposta, const QString &versioneProgramma);
