/*
 * Fills the main window's command table by calling each subsystem's registration in a fixed order,
 * then sets the hooks through which other windows reach printing.
 */
#include "shell/RegistraFinestre.h"

#include "application/Componen.h"
#include "application/Operator.h"
#include "application/Seldoma.h"
#include "courses/Corsi.h"
#include "courses/Riass.h"
#include "courses/SelComp.h"
#include "import/FrmScaricoDB.h"
#include "import/frmInstOper.h"
#include "import/mdAggiornaDB.h"
#include "printing/RegistraStampa.h"
#include "printing/SelBozza.h"
#include "printing/StatoStampa.h"
#include "printing/ViewStam.h"
#include "shell/Browser.h"
#include "shell/frmBackup.h"
#include "shell/frmOpzioni.h"
#include "transmission/Trasmis.h"

void RegistraFinestre()
{
    RegistraFinestreDomande();
    RegistraOperator();
    RegistraComponen();
    RegistraSelComp();
    RegistraFrmInstOper();
    RegistraAggiornaBaseDati();
    RegistraFrmOpzioni();
    RegistraFrmBackup();
    RegistraBrowser();
    RegistraInvia();
    RegistraRiass();
    RegistraCorsiApprovati();
    // Both print hooks are set again below, after this call, so the values assigned there are the
    // ones left in place.
    RegistraStampa();

    // The send window and the course editor reach printing only through these hooks.
    ImpostaStampaDefinitiva(StampaDefinitiva);
    // The widget argument is ignored; the hook sets the global print kind before it opens the
    // print view.
    StampaBozzaCorso() = [](QWidget *) {
        gTipoStampa = QStringLiteral("BOZZA CORSO");
        MostraViewStam();
    };
}
