#pragma once
// Free-text boxes whose values travel in the '#'-delimited record lines: a typed '#' is refused, and
// a pasted '#', CR or LF is cleaned at once ('#' becomes "SHARP", a line break one blank).
class QLineEdit;

void InstallaTestoRecord(QLineEdit *casella);
