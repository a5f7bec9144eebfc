#pragma once
// The splash window shown while the program starts.
#include <QWidget>

class QLabel;

class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    // Shows the one splash window (not modal) and lets pending events run so that it is painted.
    static void Mostra();
    // Unloads it; nothing happens when it is not loaded.
    static void Scarica();
    static SplashScreen *istanza();

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *lblVer;

private:
    SplashScreen();
};
