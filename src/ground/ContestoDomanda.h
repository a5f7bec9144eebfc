#pragma once
// The current application and its operator, as every window reads them, and the current site of the
// course editor and of the print runs. The settings file keeps the application number between runs.
#include <QString>

// ContestoDomanda
extern qint32 gNumDoma;          // number of the current application; 0 = none
extern bool gDomandaStampata;    // printed in final form: read-only
extern QString gGrupOpe;         // operator group letter
extern QString gOperatore;       // operator number, as decimal digits
extern QString gDenominazioneOP; // operator name
extern QString gProv;            // province code of the application ("888")
extern QString gDesProv;         // province description
extern QString gWhereDomanda;    // "GrupOpe='A' AND Operatore=12 AND NumDoma=345"

// ContestoSede
extern QString gSedeInteressata;    // site code as text; "" = all sites (print run)
extern QString gDenSedeInteressata; // name - type - address of the site
extern QString gWhereSede;          // "NumDoma=345 AND SedeInteressata=2"

// Kind of print requested: "Stampa Bozza" or "Stampa Definitivo".
extern QString gRichiestaStampa;

// Start-up: takes the number kept in [BaseDati]NumDoma; when that application no longer exists and the
// database holds exactly one, that one becomes current, otherwise none (0). Then SalvaVarIni.
// Database errors go to the caller.
void CaricaVarIni();

// Loads the context from the Domande row of gNumDoma (cleared when there is none; gNumDoma is kept)
// and writes gNumDoma to [BaseDati]NumDoma. A closed or reopened connection is rebound silently;
// any other error asks Riprova/Annulla (title "SalvaVarIni"); Annulla ends the program.
void SalvaVarIni();

// The number kept in the settings text: its leading numeric part rounded half to even; no number,
// or one beyond the 32-bit range, gives 0.
qint32 NumeroDaTestoIni(const QString &testo);

// Province look-ups on table Province: DesProv / SigProv of the code, or "" (errors shown, not raised).
QString RecuperaDesProv(const QString &prov);
QString RecuperaSigProv(const QString &prov);
// PROV of a municipality, or "998" after the "ANOMALIA" box.
QString RecuperaProv(const QString &codComune);

// The component code of the operator's legal seat (TipoCompo 'SL'), or "0". With the context
// "Installazione" a missing legal seat is fatal: the message, every operator deleted (so that the next
// start installs the registry again), the program ends. Errors go to the caller.
QString RecuperaSedeLegale(const QString &grupOpe, qint32 operatore, const QString &contesto);
// RecuperaSedeLegale's answer for an operator already known to have no legal seat: "0", and with
// "Installazione" the same fatal end.
QString SedeLegaleMancante(const QString &grupOpe, qint32 operatore, const QString &contesto);

// Sites holding courses, and courses, of the current application; the total cost of its courses, where
// a course without a total counts as 0. Errors go to the caller (an open recordset).
qint16 ContaSediDomanda();
qint16 ContaCorsiDomanda();
double TotaleSpesaDomanda();
