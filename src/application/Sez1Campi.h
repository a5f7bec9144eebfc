#pragma once
// Free-text boxes whose values travel in the '#'-delimited record lines: a typed '#' is refused, and
// a pasted '#', CR or LF is cleaned at once ('#' becomes "SHARP", a line break one blank).
class QLineEdit;

void InstallaTestoRecord(QLineEdit *casella);

// The longest municipality name of the shipped tables (29 of its column's 30 characters): the boxes that
// show a municipality or a foreign state are made wide enough to show it whole.
extern const char *const ComunePiuLungo;
