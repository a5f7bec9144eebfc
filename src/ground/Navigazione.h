#pragma once
// The record navigation that the site and course editors share: the button sets of cmdFirst,
// cmdPrevious, cmdNext, cmdLast and cmdVai, and one step from a position among the rows.
#include <QString>
#include <array>

// Button sets of the navigation.
enum class InsiemePulsanti { Primo, Ultimo, Unico, Tutti };
// Enabled state of cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdVai.
std::array<bool, 5> StatoPulsanti(InsiemePulsanti insieme);

// One navigation step from a 1-based position among `righe` rows.
struct PassoNavigazione
{
    int posizione = 1;
    InsiemePulsanti insieme = InsiemePulsanti::Tutti;
};
// direzione: "Primo", "Precedente", "Successivo", "Ultimo".
PassoNavigazione CalcolaNavigazione(const QString &direzione, int posizione, int righe);
