/*
 * Serves the record navigation buttons. StatoPulsanti turns a button set into enabled flags.
 * CalcolaNavigazione turns a direction and a 1-based position into a new position and the button
 * set it needs.
 */
#include "ground/Navigazione.h"

std::array<bool, 5> StatoPulsanti(InsiemePulsanti insieme)
{
    switch (insieme) {
    case InsiemePulsanti::Primo:
        return {false, false, true, true, true};
    case InsiemePulsanti::Ultimo:
        return {true, true, false, false, true};
    case InsiemePulsanti::Unico:
        return {false, false, false, false, false};
    case InsiemePulsanti::Tutti:
        break;
    }
    return {true, true, true, true, true};
}

PassoNavigazione CalcolaNavigazione(const QString &direzione, int posizione, int righe)
{
    PassoNavigazione p;
    if (direzione == QLatin1String("Primo")) {
        p = {1, InsiemePulsanti::Primo};
    } else if (direzione == QLatin1String("Ultimo")) {
        p = {righe, InsiemePulsanti::Ultimo};
    } else if (direzione == QLatin1String("Precedente")) {
        // Two rows back tells whether the row before is the first one.
        if (posizione - 2 < 1)
            p = {1, InsiemePulsanti::Primo};
        else
            p = {posizione - 1, InsiemePulsanti::Tutti};
    } else if (direzione == QLatin1String("Successivo")) {
        // With 10 rows, position 8 gives 9 and all buttons, while position 9 gives 10 and the
        // last-row set.
        if (posizione + 2 > righe)
            p = {righe, InsiemePulsanti::Ultimo};
        else
            p = {posizione + 1, InsiemePulsanti::Tutti};
    } else {
        // An unknown direction keeps the position and enables every button.
        p = {posizione, InsiemePulsanti::Tutti};
    }
    return p;
}
