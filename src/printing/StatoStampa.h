#pragma once
// The print request state that the print request, the print run and the final print and send
// window share.
#include <QString>

// Kind of print requested: "Stampa Bozza" or "Stampa Definitivo" (defined with the main window).
extern QString gRichiestaStampa;
// Print kind of the next run: "BOZZA", "ORIGINALE", "COPIA" or "BOZZA CORSO".
extern QString gTipoStampa;
// True once the final print (ORIGINALE, and COPIA when asked) has run.
extern bool gStampaDefinitivaEseguita;
// "(ver. 2.0.3)": the version text of the "<ver>" placeholder, built when a print window loads.
extern QString gTestoVersione;
