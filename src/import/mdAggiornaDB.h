#pragma once
// The database update of a SERVER installation ("Aggiorna base dati"): the decoding tables, then the
// operator registry merged from oper.tx1, compo.tx1, sediocc.tx1 and sediutil.tx1, then the registry
// data carried into the applications that are not printed in final form.
//
// The registry merge and the propagation run in one transaction on the connection held exclusively
// since the start of the run: a failure anywhere rolls all of it back, so a failed update leaves the
// database as it was. Records are looked up by their key values bound as parameters, never through
// filter texts built from the files. Rows are added or refreshed, never deleted.
//
// Each loader reports its own failure in a box and returns false; none of them commits or rolls back.
#include <QString>

// oper.tx1 into the table (CorsiOper): new operators added, existing ones refreshed. An empty file
// is refused.
bool AggCorsiOper(const QString &percorso, const QString &tabella, const QString &percorsoLog);
// compo.tx1 into the table (CorsiCompo); Email and Riferimento of an existing component stay.
bool AggCorsiCompo(const QString &percorso, const QString &tabella, const QString &percorsoLog);
// oper.tx1 again: an operator whose Corrispondenza is Null or 0 gets its legal seat (0 without one).
bool AggCorsiOperCorrisp(const QString &percorso, const QString &tabella, const QString &percorsoLog);
// sediocc.tx1 into the table (CorsiSediOcc), after checking that it and sediutil.tx1 agree (both with
// lines or both without). True at once when the file is missing. New sites get TipoCompo "UO".
bool AggCorsiSediOcc(const QString &percorso, const QString &tabella, const QString &percorsoLog);
// sediutil.tx1 into the table (CorsiSediOccUtil). True at once when the file is missing.
bool AggCorsiSediOccUtil(const QString &percorso, const QString &tabella, const QString &percorsoLog);

// Copies each operator of the program folder's oper.tx1 into its applications that are not locked
// (DomandaStampata); each locked one gets a line in the log instead.
bool AggDomandeOper(const QString &percorsoLog);
// Brings the sites concerned of every application that is not locked into line with the registry:
// missing rows added, existing ones refreshed, none deleted.
bool AggiornaSediInteressate();

// The run. didascaliaMain is the main window's caption, which tells SERVER from CLIENT. True only
// when the registry and the applications were updated. A failed exclusive reopen deletes the four
// registry files and ends the program. When the user keeps a safety copy left by an earlier run, the
// registry is not touched and its files stay in the program folder for the next run.
bool AggiornaBaseDati(const QString &didascaliaMain);

// The update log of the program folder.
QString PercorsoLogAggiornamento();

// Puts the run into the main window's command table.
void RegistraAggiornaBaseDati();
