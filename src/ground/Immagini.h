#pragma once
// The pictures every window takes by name: button pictures, window backgrounds and the hand pointer.
// A file "pictures/<name>.png" of the program folder wins; otherwise the picture is drawn here, so every
// name always has a picture. A name ending in "D" is the disabled look of the same command.
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QWidget;

class Immagini
{
public:
    // Lists the pictures folder once (start-up); each picture is read or drawn at its first use and kept.
    // Scarica() drops them and the listing (exit). Both may be called again.
    static void Carica();
    static void Scarica();
    static bool Caricata();

    // Every name the window holds, in its order.
    static QStringList Nomi();
    static bool Esiste(const QString &nome);
    // The sign drawn on a name's own picture ("" for the backgrounds and unknown names).
    static QString Segno(const QString &nome);

    // The picture of a name (loads the window when needed); a null pixmap for an unknown name.
    static QPixmap Immagine(const QString &nome);
    // A name's sign alone, in its colour and without the button's tile: for decoration that must not look
    // like a command. A null pixmap for an unknown name or a background.
    static QPixmap SegnoDecorativo(const QString &nome);
    // The picture as an icon; when "<nome>D" exists it is the icon's disabled look.
    static QIcon Icona(const QString &nome);
    // The custom pointer of the command labels (ImgMouse).
    static QCursor PuntatoreMano();
    // Background of a window: imgSfondoMain for the main window, imgSfondoForm for every other.
    static void ImpostaSfondo(QWidget *finestra, const QString &nome = QStringLiteral("imgSfondoForm"));
};
