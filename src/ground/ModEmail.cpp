/*
 * Checks the syntax of an e-mail address against ordered rules and reports only the first one it
 * breaks. brokenRule holds every rule except the one on the empty address and returns "" when all
 * pass. ControllaEmail adds that rule, shows the message and returns the focus to the field, and
 * sets the shared flag gEmailValida only on a pass. VerificaEmail hands the same message back to
 * its caller without showing anything.
 */
#include "ground/ModEmail.h"

#include "ground/General.h"
#include "platform/MessageBox.h"

#include <QWidget>

bool gEmailValida = false;

namespace {

// The rules after the one on the empty address, in their order.
QString brokenRule(const QString &a)
{
    if (a.contains(QLatin1Char(',')))
        return QStringLiteral("L'indirizzo e-mail non può contenere virgole.");
    // A blank at either end is a blank inside the text all the same: one rule, one message.
    if (a.contains(QLatin1Char(' ')))
        return QStringLiteral("L'indirizzo e-mail non può contenere spazi all'inizio, alla fine o internamente.");
    if (a.contains(QLatin1Char('/')))
        return QStringLiteral("L'indirizzo e-mail non può contenere il carattere '/'.");
    if (a.contains(QStringLiteral("..")))
        return QStringLiteral("L'indirizzo e-mail non può contenere punti consecutivi.");
    const int at = a.indexOf(QLatin1Char('@'));
    if (at < 0)
        return QStringLiteral("L'indirizzo e-mail deve contenere il carattere '@'.");
    const int dot = a.indexOf(QLatin1Char('.'), at + 1);
    if (dot < 0 || dot == at + 1)
        return QStringLiteral("L'indirizzo di e-mail deve contenere almeno 1 '.' dopo il carattere '@', "
                              "e non nella forma '@.'");
    // This tests the first dot after the '@', so "mario@it." (at 5, dot 8, size 9) is refused,
    // while a later trailing dot is not caught here.
    if (dot == a.size() - 1)
        return QStringLiteral("Dopo l'ultimo '.' deve essere specificato il provider (es. 'it', 'com', ecc.)");
    if (at == 0 || a.indexOf(QLatin1Char('.')) == 0)
        return QStringLiteral("L'indirizzo e-mail deve iniziare con il proprio user-name "
                              "(es. 'mario.rossi', 'mrossi', ecc.)");
    // A second '@' is looked for last, so "a@@b.it" passes the earlier rules and stops here.
    if (a.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return QStringLiteral("L'indirizzo e-mail non può contenere più di 1 carattere '@'.");
    return QString();
}

}

void ControllaEmail(QWidget *casella)
{
    // Cleared first, so every early return leaves the address marked as not valid.
    gEmailValida = false;
    const QString address = TestoControllo(casella);
    const QString message = address.isEmpty()
                                ? QStringLiteral("E' indispensabile indicare un indirizzo e-mail.")
                                : brokenRule(address);
    if (!message.isEmpty()) {
        MessageBox::show(message, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Indirizzo e-mail"));
        if (casella)
            casella->setFocus();
        return;
    }
    gEmailValida = true;
}

QString VerificaEmail(const QString &indirizzo)
{
    return brokenRule(indirizzo);
}
