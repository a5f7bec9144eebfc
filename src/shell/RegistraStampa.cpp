/*
 * Puts the pre-print check and the draft chooser into the command table, and sets the final-print
 * and course-draft hooks.
 */
#include "shell/RegistraStampa.h"

#include "courses/Corsi.h"
#include "ground/ComandiPrincipali.h"
#include "printing/ControllaDatiStampa.h"
#include "printing/SelBozza.h"
#include "printing/ViewStam.h"
#include "transmission/Trasmis.h"

void RegistraStampa()
{
    FinestreComandi().ControllaDatiStampa = [] { return ControllaDatiStampa(); };
    FinestreComandi().SelBozza = [] { MostraSelBozza(); };
    ImpostaStampaDefinitiva(StampaDefinitiva);
    // Sets the print kind first, then opens the print view.
    StampaBozzaCorso() = [](QWidget *) {
        gTipoStampa = QStringLiteral("BOZZA CORSO");
        MostraViewStam();
    };
}
