#pragma once
// The program's shared routines, called by every window.
//
// Failures: a routine that "raises a run-time error to its caller" throws RuntimeError
// (platform/Convert.h) with the runtime's number (5, 6, 9, 13, 53, 70, 76) and description; the
// caller's own error handling catches it. Routines that report with a box of their own (keystroke
// filters, NonNull_Num, NonNull_Dbl, ControllaDataS) never throw.
//
// Database values are QVariant; Null is an invalid QVariant().
#include "ground/FileRoutines.h"
#include "ground/KeystrokeFilters.h"
#include "ground/ModEmail.h"
#include "ground/UserSettings.h"
#include "ground/clsFileINI.h"
#include "platform/Convert.h"
#include "platform/LineEnds.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

// The program's command-line text (its arguments joined by one blank). Unless set, it is taken from
// the application's arguments. main sets it once.
void ImpostaRigaComando(const QStringList &argomenti);
QString RigaComando();
// True when the command line is exactly "DEBUG" (case-sensitive), asked at each call.
bool ModoDebug();

// Program version, major.minor.revision.
QString VersioneProgramma();
// Installation kind read by the main window at load ("SERVER" or "CLIENT"), kept for the whole run.
extern QString gTipoInstallazione;
// Set while the first installation runs (help topic 15000 of its windows); the main window clears it.
extern bool gInstallazioneInCorso;
// Set when a first installation was completed in this run: the main window then opens help topic 20000.
extern bool gPrimaInstallazione;

// The text of a control that has one (line edit, combo box, text edits, spin box, label...).
QString TestoControllo(const QWidget *controllo);
// False, after the box with prompt (title "Verifica dati") and the focus on the control when it is
// enabled, when the control's text is empty. Blanks count as filled.
bool ControllaObbligatorio(QWidget *controllo, const QString &prompt);
// Shows topic contesto of the help file named by [Help]FILEHELP of the settings file.
void MostraAiuto(int contesto);
// In DEBUG mode shows testo in a plain box; otherwise nothing.
void MsgDebug(const QString &testo);

// Right-aligns the value's text with blanks to larghezza (0-255).
QString RiempiSpazi(const QVariant &valore, int larghezza);
// Puts riempimento in front, one copy at a time, until the text reaches larghezza.
QString RiempiCon(const QString &testo, int larghezza, const QString &riempimento);
// Blanks (width minus length of the text trimmed) then the untrimmed text. Throws 5 when negative.
QString AllineaTesto(const QString &testo, int larghezza);
// Mode "dx": blanks then text; "sx": text then blanks; any other mode: "". Throws 5 when too long.
QString AllineaDxSx(const QString &testo, int larghezza, const QString &modo);
// First massimo characters and "..." when longer. Throws 5 for a negative massimo.
QString TroncaTesto(const QString &testo, int massimo);
// The runtime's Trim: leading and trailing blanks removed, tabs and line ends kept.
QString TogliSpazi(const QString &testo);
// The same on a view, without a copy: for the loaders, value after value.
QStringView TogliSpazi(QStringView testo);
// Two codes of the decoding tables ("SL", "t1"), or one and a fixed code, compared as the database
// compares them (COLLATE NOCASE): the letters A-Z alike in either case, every other character as it is.
// A table update may write a code in another case than the rows that use it.
bool StessoCodice(QStringView a, QStringView b);
// The code with its letters a-z in upper case, every other character as it is: the codes StessoCodice
// takes as one give one key.
QString ChiaveCodice(QStringView codice);
// The index in voci of the item that shows a stored item voce ("code<separatore>description"): the same
// text, or the same but for the case of the code (StessoCodice). -1 when the list no longer offers it.
int IndiceVoceCodice(const QStringList &voci, const QString &voce, QStringView separatore);
// Every CR and every LF becomes one blank.
QString TogliACapo(const QString &testo);
// Replaces every occurrence (case-sensitive, left to right, no overlap).
QString SostituisciTesto(const QString &testo, const QString &cerca, const QString &sostituto);
// The value as text with every apostrophe doubled (for SQL literals); Null gives "".
QString RaddoppiaApici(const QVariant &valore);
// Piece indice (from 0) of testo cut at delimitatore, trimmed; "" for an empty text. Throws 9
// when there is no such piece.
QString EstraiElemento(const QString &testo, const QString &delimitatore, int indice);
// What follows the first '-' and the character after it, trimmed (without '-': the text without its
// first character). Throws 5 when the '-' is the last character.
QString TestoDopoTrattino(const QVariant &valore);

// Null gives ""; a text comes back unchanged; anything else as text, trimmed.
QString NonNull_Str(const QVariant &valore);
// Null gives 0; a number or a text that reads as one, rounded half to even; otherwise the box
// "ANOMALIA: parametro non numerico" and 0. Throws 6 outside -32768..32767.
qint16 NonNull_Num(const QVariant &valore);
double NonNull_Dbl(const QVariant &valore);

// Day-first date check: compact "ddmmyyyy" when separatore is empty, "dd/mm/yyyy" otherwise;
// a real date, from 1900 on.
bool ControllaDataS(const QString &testo, const QString &separatore = QString());
