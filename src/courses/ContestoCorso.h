#pragma once
// Values the course windows hand to each other: the caller sets them before it shows a window and reads
// them after it has closed; the window writes them only on a confirmed choice.
#include <QString>

extern QString gCorsoCorrente;       // code of the course the course editor shows
extern QString gCorsoScelto;         // course list: the chosen course's code
extern QString gSedeOccDestinazione; // responsible component: the destination occasional site's code
extern QString gCompoRespScelto;     // responsible component: the chosen component's code, without blanks
extern bool gCompoRespConfermato;    // responsible component: true when a component was confirmed
