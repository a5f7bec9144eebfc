#pragma once
// Keystroke filters of the text boxes. A filter takes the typed character code and returns the code
// to use instead; 0 swallows the key. Codes are characters (Unicode), plus Backspace 8, Enter 13 and
// Ctrl+letter 1-26.
#include <QObject>

class QKeyEvent;
class QLineEdit;
class QWidget;

// Letters, accented ones included, become capitals; every other code passes.
int SoloMaiuscole(int codice);
// Digits, ',' and Backspace pass; '.' becomes ','; Enter is swallowed; anything else beeps, shows
// "Carattere non numerico" (title "Campo Numerico") and is swallowed.
int SoloNumeriDecimali(int codice);
// Digits and Backspace pass; Enter is swallowed; anything else beeps, shows "Carattere non numerico"
// (title "Campo Numerico Intero") and is swallowed.
int SoloNumeriInteri(int codice);

using FiltroTasto = int (*)(int);

// The character code a key press gives to a filter, or -1 for keys that carry no character
// (arrows, Delete, Tab, function keys...), which no filter sees.
int CodiceTasto(const QKeyEvent *evento);

// Runs filtro on every key typed in casella (a QLineEdit, an editable QComboBox, a text edit...).
// The filter object belongs to casella.
void InstallaFiltroTasti(QWidget *casella, FiltroTasto filtro);

// Text typed in the program leaves it in Windows-1252 (the transmission file, the settings file, the
// printed page), where a character outside the code page would arrive as '?'.
// The characters of testo, each once, that a one-line box does not take: those outside the code page, and
// the control characters (a pasted tab or Ctrl-Z), which would travel into the files as they are.
QString CaratteriNonAmmessi(const QString &testo);
// The characters named for the user, each between quotes, or by its code where it shows nothing (a tab,
// a control, a space or mark the font may not draw): "ł", "😀", U+0009.
QString NomiCaratteri(const QString &caratteri);
// Tells the user which characters of testo a one-line box does not take (box "Carattere non ammesso");
// returns false, with no box, when it takes them all.
bool SegnalaCaratteriNonAmmessi(const QString &testo);
// Makes a one-line box (a QLineEdit, or an editable QComboBox's) take only characters of the code page, and
// no control character: one that is not taken, typed, pasted or dropped, is refused where it is entered, with a beep and the box above, and
// the box stays as it was. A value the window puts in the box is the window's to judge, with
// ControllaCodicePagina where the value is confirmed.
void SoloCodicePagina(QWidget *casella);
// The text of casella against the code page, when it is confirmed: true when the code page holds it all;
// otherwise the box of SegnalaCaratteriNonAmmessi, the focus to casella, and false.
bool ControllaCodicePagina(QLineEdit *casella);

// Beeps given by the filters since the program started (tests check it).
int ContaSegnaliAcustici();
