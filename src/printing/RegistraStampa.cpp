/*
 * Binds the main window's pre-print check and draft print commands to their printing functions.
 */
#include "printing/RegistraStampa.h"

#include "ground/ComandiPrincipali.h"
#include "printing/ControllaDatiStampa.h"
#include "printing/SelBozza.h"

void RegistraStampa()
{
    FinestreComandi().ControllaDatiStampa = [] { return ControllaDatiStampa(); };
    FinestreComandi().SelBozza = [] { MostraSelBozza(); };
}
