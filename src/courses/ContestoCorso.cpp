/*
 * Storage for the course windows' shared values, with their starting values.
 */
#include "courses/ContestoCorso.h"

QString gCorsoCorrente;
QString gCorsoScelto;
QString gSedeOccDestinazione;
QString gCompoRespScelto = QStringLiteral("0");
bool gCompoRespConfermato = false;
