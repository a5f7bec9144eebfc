/*
 * Defines the shared print state: both texts start empty and the final-print flag starts false.
 */
#include "printing/StatoStampa.h"

QString gTipoStampa;
bool gStampaDefinitivaEseguita = false;
QString gTestoVersione;
