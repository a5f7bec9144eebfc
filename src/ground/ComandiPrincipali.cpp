/*
 * Hands out the single command table, built at first call.
 */
#include "ground/ComandiPrincipali.h"

ComandiPrincipali &FinestreComandi()
{
    static ComandiPrincipali comandi;
    return comandi;
}

