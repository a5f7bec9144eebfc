#pragma once
// Keystroke filters of the text boxes. A filter takes the typed character code and returns the code
// to use instead; 0 swallows the key. Codes are characters (Unicode), plus Backspace 8, Enter 13 and
// Ctrl+letter 1-26.
#include <QObject>

class QKeyEvent;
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

// Beeps given by the filters since the program started (tests check it).
int ContaSegnaliAcustici();
