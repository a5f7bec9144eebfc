#pragma once
// The e-mail address check: a syntax check only, nothing is looked up.
#include <QString>

class QWidget;

// Set only by ControllaEmail, when the address passes every rule. Callers clear it before they ask
// for an address and read it afterwards.
extern bool gEmailValida;

// Checks the text of casella: at the first broken rule shows its message (title "Indirizzo e-mail")
// and puts the focus on casella; otherwise sets gEmailValida.
void ControllaEmail(QWidget *casella);
// The same rules without the one on the empty address: the message of the first broken rule, or "".
QString VerificaEmail(const QString &indirizzo);
