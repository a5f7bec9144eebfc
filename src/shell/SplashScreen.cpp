/*
 * Shows a fixed-size, frameless, always-on-top splash window with the title, a subtitle and the
 * program version. A guarded pointer shared by Mostra, Scarica and istanza keeps at most one
 * instance alive.
 */
#include "shell/SplashScreen.h"

#include "ground/General.h"
#include "shell/Avvio.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// QPointer turns null when the window is deleted, whether by Scarica or by closing it, so istanza
// then returns nullptr and Mostra builds a new one.
QPointer<SplashScreen> splash;
}

SplashScreen::SplashScreen()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashScreen"));
    // Closing deletes the window; the guarded pointer then reads null.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::WaitCursor);
    setFixedSize(460, 260);
    setStyleSheet(QStringLiteral("SplashScreen { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                 " stop:0 #1f4e8c, stop:1 #0b2747); border: 1px solid #0b2747; }"
                                 " QLabel { color: white; }"));
    // Without this attribute a plain QWidget subclass would not paint the style sheet's gradient
    // background.
    setAttribute(Qt::WA_StyledBackground);

    Label1 = new QLabel(QStringLiteral("KARVELOS"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("2018"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("Rafforzamento delle capacità istituzionali"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    lblVer = new QLabel(this);
    lblVer->setObjectName(QStringLiteral("lblVer"));

    QFont titolo(QStringLiteral("Liberation Sans"), 30, QFont::Bold);
    Label1->setFont(titolo);
    Label2->setFont(QFont(QStringLiteral("Liberation Sans"), 16, QFont::Bold));
    Label3->setFont(QFont(QStringLiteral("Liberation Sans"), 12));
    Label3->setWordWrap(true);
    for (QLabel *l : {Label1, Label2, Label3})
        l->setAlignment(Qt::AlignCenter);
    lblVer->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 16, 12);
    layout->addStretch();
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addStretch();
    layout->addWidget(lblVer);

    // Load step: the version, then let the window paint.
    lblVer->setText(QStringLiteral("Ver. ") + VersioneProgramma());
}

void SplashScreen::Mostra()
{
    // A second call reuses the existing window and only centres and shows it again.
    if (!splash)
        splash = new SplashScreen();
    if (QScreen *schermo = QGuiApplication::primaryScreen())
        splash->move(schermo->availableGeometry().center() - splash->rect().center());
    splash->show();
    // Without this call nothing would be painted until control returns to the event loop.
    QApplication::processEvents();
}

void SplashScreen::Scarica()
{
    if (splash) {
        splash->hide();
        // Deleting through the pointer's data leaves the QPointer null by itself.
        delete splash.data();
    }
}

SplashScreen *SplashScreen::istanza()
{
    return splash.data();
}
