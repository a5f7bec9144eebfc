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

// Which characters a value may hold is Encoding::notAllowed: the boxes below, the checks before the final
// print and the transmission file's writer all ask it.

// Tells the user which characters of testo a box does not take (box "Carattere non ammesso"); returns
// false, with no box, when it takes them all.
bool SegnalaCaratteriNonAmmessi(const QString &testo);
// What a box does with a line break that is typed, pasted or dropped.
enum class ACapo {
    Rifiutati, // refused as every other control character
    DaPulire,  // taken: the window cleans it into a blank (a text copied from a table cell ends in CR LF)
};
// Makes a one-line box (a QLineEdit, or an editable QComboBox's) take only what Encoding::notAllowed
// allows (line breaks as aCapo says): a character that is not taken is refused where it is entered, with a
// beep and the box above, and the box stays as it was. A value the window puts in the box is the window's
// to judge, with ControllaCodicePagina where the value is confirmed. Called again on the same box, it
// changes what the box does with line breaks.
void SoloCodicePagina(QWidget *casella, ACapo aCapo = ACapo::Rifiutati);
// The text of casella against the rule, when it is confirmed: true when it holds only allowed characters;
// otherwise the box of SegnalaCaratteriNonAmmessi, the focus to casella, and false.
bool ControllaCodicePagina(QLineEdit *casella);

// Beeps given by the filters since the program started (tests check it).
int ContaSegnaliAcustici();
