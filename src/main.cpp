#include "ground/ContestoServer.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"
#include "shell/Avvio.h"
#include "shell/RegistraFinestre.h"

int main(int argc, char *argv[])
{
    ApplicazioneKarvelos app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KARVELOS"));
    QCoreApplication::setApplicationVersion(VersioneProgramma());

    // Standard dialog buttons and texts in Italian, whatever the machine's locale.
    UiLanguage::useItalian();

    // "DEBUG" alone on the command line switches on the diagnostic mode.
    ImpostaRigaComando(QCoreApplication::arguments().mid(1));

    // Every exchange with a server takes its time-out and extra CA certificates from the settings file.
    HttpTransfer::setSettingsSource(ImpostazioniConnessione);
    RegistraFinestre();
    if (!Avvio::Carica())
        return CodiceTerminazione();

    ImpostaCicloPrincipale(true);
    const int esito = QCoreApplication::exec();
    ImpostaCicloPrincipale(false);
    return TerminazioneRichiesta() ? CodiceTerminazione() : esito;
}
