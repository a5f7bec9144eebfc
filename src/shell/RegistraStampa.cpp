#include "printing/RegistraStampa.h"

#include "courses/Corsi.h"
#include "printing/ControllaDatiStampa.h"
#include "printing/SelBozza.h"
#include "printing/ViewStam.h"
#include "shell/ComandiPrincipali.h"
#include "transmission/Trasmis.h"

void RegistraStampa()
{
    FinestreComandi().ControllaDatiStampa = [] { return ControllaDatiStampa(); };
    FinestreComandi().SelBozza = [] { MostraSelBozza(); };
    ImpostaStampaDefinitiva(StampaDefinitiva);
    StampaBozzaCorso() = [](QWidget *) {
        gTipoStampa = QStringLiteral("BOZZA CORSO");
        MostraViewStam();
    };
}
