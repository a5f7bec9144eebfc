#pragma once
// The checks an application passes before it is printed, as plain rules on the rows they read, and
// the function the main window's print commands run.
#include <QString>
#include <QVariant>

class Recordset;

// Empty: Null or the empty text (blanks are not empty).
bool CampoVuoto(const QVariant &valore);
// A day-month-year text joined with "-" ("5-02-1970"): "--" (nothing given) passes; otherwise it must
// be a calendar date.
bool DataDomandaAccettabile(const QVariant &giorno, const QVariant &mese, const QVariant &anno);
// A postcode that is given must be five digits.
bool CapValido(const QString &cap);

// The operator checks on the application row (Domande): the message of the first broken rule, or "".
QString ControlloDatiOperatore(const Recordset &domanda);
// True when the IBAN code is missing and the user is to be asked whether to stop.
bool IbanMancante(const QVariant &contIban);
// The legal-seat checks on its row (CorsiSediInteressate, TipoCompo 'SL'): a message, or "".
QString ControlloSedeLegale(const Recordset &sedeLegale);
// The passes over the sites with courses (QrySediIntCorsi rows): the message of the first pass that
// lists a site, or "". Leaves the recordset on its first row.
QString ControlloSediConCorsi(Recordset &sedi);

// The values of the application's transmission file, checked before the final print as the file will
// check them: the refusal naming the field, the site or course and the characters, or "". After the final
// print the data can no longer be corrected. Throws database failures.
QString ControlloValoriTrasmissione(qint32 numDoma);

// Courses of CorsiProp matching the filter (through rsCorsiProp, left closed and unfiltered).
qint16 ContaCorsi(const QString &filtro);

// The checks on the current application with the main window's wait panel; true: print. A printed
// application passes at once. Each refusal shows its message (title "Stampa non disponibile").
bool ControllaDatiStampa();
