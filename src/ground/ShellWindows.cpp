/*
 * Holds two process-wide guarded pointers to the main and start windows. QPointer makes each read
 * nullptr once its widget is destroyed.
 */
#include "ground/ShellWindows.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> finestraPrincipale;
QPointer<QWidget> finestraAvvio;
}

QWidget *ShellWindows::main()
{
    return finestraPrincipale.data();
}

void ShellWindows::setMain(QWidget *window)
{
    finestraPrincipale = window;
}

QWidget *ShellWindows::start()
{
    return finestraAvvio.data();
}

void ShellWindows::setStart(QWidget *window)
{
    finestraAvvio = window;
}
