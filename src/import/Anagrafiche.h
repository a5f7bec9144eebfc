#pragma once
// The operator registry files (oper.tx1, compo.tx1, sediocc.tx1, sediutil.tx1) and their first loading
// into CorsiOper, CorsiCompo, CorsiSediOcc and CorsiSediOccUtil.
//
// Each file is Windows-1252, one '#'-wrapped record per line. Text slots are cut to the column's width
// first and trimmed afterwards; number slots must read as numbers. The loaders write through the data
// environment's recordset named by the table, one row at a time.
//
// Failures: every loader reports its own failure (critical box, title "Installazione Base Dati"),
// deletes what the installation deletes and ends the program (TerminaProgramma). CaricaAnagrafiche
// runs the four loads and the correspondence in one transaction, so an installation that fails at any
// point leaves the four tables empty.
#include <QString>
#include <QStringList>

class DecodingTableProgress;

// "oper.tx1", "compo.tx1", "sediocc.tx1", "sediutil.tx1": the only names a downloaded bundle may carry.
QStringList NomiFileAnagrafiche();

// The full path of a registry file of the program folder, found ignoring case ("OPER.TX1" is oper.tx1).
QString PercorsoAnagrafica(const QString &nome);

// oper.tx1 into the table (CorsiOper): Corrispondenza 0 and empty bank columns on every row.
// Empty file or any error: its message, the operators deleted, the end.
void CaricaOperatori(const QString &percorso, const QString &tabella, DecodingTableProgress *progresso = nullptr);
// compo.tx1 into the table (CorsiCompo): empty Email and Riferimento on every row.
void CaricaComponenti(const QString &percorso, const QString &tabella, DecodingTableProgress *progresso = nullptr);
// sediocc.tx1 into the table (CorsiSediOcc). Returns at once when the file is missing. Afterwards it
// requires the uses file (sediutil.tx1 beside it) to have lines exactly when the sites file had.
void CaricaSediOcc(const QString &percorso, const QString &tabella, DecodingTableProgress *progresso = nullptr);
// sediutil.tx1 into the table (CorsiSediOccUtil): empty Email and Riferimento. Returns at once when
// the file is missing.
void CaricaSediOccUtil(const QString &percorso, const QString &tabella, DecodingTableProgress *progresso = nullptr);

// Sets CorsiOper.Corrispondenza of every operator to its legal seat (the first component of type "SL").
// Groups and types compare as the database compares codes (NOCASE, A-Z only). An operator without one
// is reported as RecuperaSedeLegale reports it (SedeLegaleMancante with the context): with
// "Installazione" that is the end of the program. Errors go to the caller.
void ImpostaCorrispondenza(const QString &contesto);

// What the file check before a first installation found.
enum class FileAnagrafiche {
    Completi,            // oper.tx1 and compo.tx1 present, the occasional-site files both or neither
    MancanoObbligatori,  // oper.tx1 or compo.tx1 missing
    SediSpaiate          // only one of sediocc.tx1 and sediutil.tx1
};
FileAnagrafiche ControllaFileAnagrafiche();

// Operators, components, correspondence, occasional sites and their uses, from the registry files of
// the program folder, in one transaction. Rows that an earlier interrupted attempt may have left in the
// three dependent tables are removed first (CorsiOper is empty when this runs).
void CaricaAnagrafiche(DecodingTableProgress *progresso = nullptr);

// Moves each registry file present to the sub-folder (CAR, or BAD after a failed update) as
// "<name>.car", replacing an older copy. Errors (RuntimeError) go to the caller.
void ArchiviaAnagrafiche(const QString &sottocartella = QStringLiteral("CAR"));

// How the registry readers take the slots of the last split record (gCampiRecord):
// text n: the first n characters, then leading and trailing blanks removed.
QString TestoCampo(int slot, int larghezza);
// Characters da to a (from 1; fewer or none when the slot is shorter), blanks removed.
QString CaratteriCampo(int slot, int da, int a);
// A number: an empty or non-numeric slot throws TypeMismatch (13).
qint32 NumeroCampo(int slot);
// A key (operator, component, site code), read by LeggiChiave: a whole number in digits, blanks
// around allowed; anything else ("1,5", "2,0", "2x", "") throws TypeMismatch (13), beyond 32 bits
// Overflow (6).
qint32 ChiaveCampo(int slot);
// The lines of a registry file, its name matched ignoring case. Throws FileNotFound (53),
// PermissionDenied (70) or TestoNonValido (321) when its bytes are not Windows-1252 text.
QStringList RigheAnagrafica(const QString &percorso);
