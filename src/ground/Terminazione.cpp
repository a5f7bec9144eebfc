/*
 * Carries the process-wide termination state and the single controlled exit. The first
 * TerminaProgramma call records the code, runs the connection-closing hook, clears the hourglass,
 * hides the visible top-level windows, and quits the main loop when that loop runs. Every call
 * then throws FineProgramma. ControllaTerminazione and EseguiModale throw again while the flag is
 * set, and ApplicazioneKarvelos::notify stops the exception at event dispatch.
 */
#include "ground/Terminazione.h"

#include "platform/MessageBox.h"

#include <QDialog>
#include <QWidget>

namespace {
bool terminata = false;
int codiceUscita = 0;
bool cicloPrincipale = false;
void (*chiudiConnessione)() = nullptr;
}

void TerminaProgramma(int codice)
{
    // Only the first call does the work. A later one just throws with the first code: after
    // TerminaProgramma(3), TerminaProgramma(0) throws codice 3.
    if (!terminata) {
        terminata = true;
        codiceUscita = codice;
        if (chiudiConnessione)
            chiudiConnessione();
        Hourglass::set(false);
        // Hiding a dialog ends its exec(): every modal window open above us returns.
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
            const QWidgetList finestre = QApplication::topLevelWidgets();
            for (QWidget *w : finestre)
                if (w->isVisible())
                    w->hide();
        }
        // Outside the main loop, the throw alone stops the caller.
        if (cicloPrincipale)
            QCoreApplication::exit(codice);
    }
    throw FineProgramma{codiceUscita};
}

bool TerminazioneRichiesta()
{
    return terminata;
}

int CodiceTerminazione()
{
    return codiceUscita;
}

void ChiediInterruzioneInstallazione()
{
    if (MessageBox::show(QStringLiteral("Si è sicuri di voler interrompere l'installazione?"), MsgButtons::YesNo,
                         MsgIcon::Information, QStringLiteral("Installazione"))
        == MsgResult::Yes)
        TerminaProgramma();
}

void ControllaTerminazione()
{
    if (terminata)
        throw FineProgramma{codiceUscita};
}

int EseguiModale(QDialog &finestra)
{
    // Checking before exec() keeps a new window from opening once the end has begun. Checking
    // after catches an exec() that returned because its window was hidden.
    ControllaTerminazione();
    const int esito = finestra.exec();
    ControllaTerminazione();
    return esito;
}

void ImpostaCicloPrincipale(bool attivo)
{
    cicloPrincipale = attivo;
}

void ImpostaChiusuraConnessione(void (*chiudi)())
{
    chiudiConnessione = chiudi;
}

void AzzeraTerminazione()
{
    // The code is reset too, so a later ControllaTerminazione cannot throw a stale code.
    terminata = false;
    codiceUscita = 0;
}

ApplicazioneKarvelos::ApplicazioneKarvelos(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool ApplicazioneKarvelos::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const FineProgramma &) {
        // The end is already under way (windows hidden, loop told to quit): just stop here.
        return true;
    }
}
