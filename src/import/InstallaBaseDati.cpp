#include "import/InstallaBaseDati.h"

#include "platform/MessageBox.h"
#include "shell/CorsiDB.h"
#include "shell/General.h"
#include "shell/Terminazione.h"

bool gInstallazioneInCorso = false;
bool gPrimaInstallazione = false;

namespace {
[[noreturn]] void erroreInstallazione(qint32 numero, const QString &descrizione)
{
    MessageBox::show(QStringLiteral("Errore ") + QString::number(numero) + QLatin1Char('\n') + descrizione
                         + QStringLiteral("\n\nSi è verificato un errore imprevisto.\n"
                                          "Riavviare l'applicativo. Se il problema dovesse persistere, contattare "
                                          "l'assistenza tecnica."),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di installazione/aggiornameto"));
    CorsiDB.close();
    TerminaProgramma();
}
}

void InstallaBaseDati()
{
    qint64 operatori = 0;
    try {
        operatori = CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM CorsiOper")).toLongLong();
    } catch (const DbError &e) {
        erroreInstallazione(e.number(), e.description());
    }
    if (operatori > 0) {
        gInstallazioneInCorso = false;
        gPrimaInstallazione = false;
        return;
    }

    gInstallazioneInCorso = true;
    MessageBox::show(QStringLiteral("ATTENZIONE: la base dati non contiene l'anagrafica degli Operatori.\n"
                                    "L'installazione dell'anagrafica da Internet non è disponibile in questa "
                                    "versione del programma: impossibile continuare."),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Installazione Base Dati"));
    CorsiDB.close();
    TerminaProgramma();
}
