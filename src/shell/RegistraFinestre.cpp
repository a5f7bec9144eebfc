#include "shell/RegistraFinestre.h"

#include "application/Componen.h"
#include "application/Operator.h"
#include "application/Seldoma.h"
#include "courses/Riass.h"
#include "courses/SelComp.h"
#include "import/FrmScaricoDB.h"
#include "import/frmInstOper.h"
#include "import/mdAggiornaDB.h"
#include "shell/Browser.h"
#include "shell/RegistraStampa.h"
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
    RegistraStampa();
}
