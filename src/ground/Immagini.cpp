/*
 * Supplies the named pictures the windows use. Each name in the table is first looked up as a PNG
 * in the program's pictures folder; if there is no such file, it is drawn as a 32-pixel tile with
 * its sign, or as a 16-pixel flat fill for the background names. Carica lists the folder once.
 * After that, Immagine (which Icona, PuntatoreMano and ImpostaSfondo go through) reads or draws a
 * picture on its first request and keeps it in a cache keyed by the lower-case name. Scarica
 * empties the cache and the listing and clears the flag, so the next Immagine lists the folder
 * again. Names are matched against the table without regard to case.
 */
#include "ground/Immagini.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSet>
#include <QWidget>

namespace {

// One entry of the table: the name callers ask for, the sign drawn when no file exists, and the
// colour used to draw it.
struct Disegno {
    const char *nome;
    const char *segno; // UTF-8 glyph or short text drawn on the tile, one that DejaVu Sans has
    // ARGB value: the tile's gradient and border, the sign itself when it is drawn alone, or the
    // whole fill of a background.
    QRgb colore;
};

// The window's pictures, grouped as the window groups them. The four logos of the front page are
// never read, so they are left out.
const Disegno disegni[] = {
    // Sfondi Finestre (Main e altre)
    {"imgSfondoMain", "", 0xFFD8DEE8},
    {"imgSfondoForm", "", 0xFFE4E8EE},
    // Menù principale
    {"imgOperator", "\xE2\x98\xBA", 0xFF2E6DB4},
    {"imgComponen", "\xE2\x8C\x82", 0xFF2E6DB4},
    {"imgBackup", "\xE2\x87\x85", 0xFF5A6B7B},
    {"imgAttrez", "\xE2\x9A\x99", 0xFF5A6B7B},
    {"imgStBozza", "\xE2\x9C\x8E", 0xFF3C8D5A},
    {"imgStBozzaD", "\xE2\x9C\x8E", 0xFFA0A0A0},
    {"imgMail", "\xE2\x9C\x89", 0xFFB4582E},
    {"imgInviaD", "\xE2\x9C\x89", 0xFFA0A0A0},
    {"imgStInvia", "\xE2\x9C\x89", 0xFFB4582E},
    {"imgCorsi", "\xE2\x98\xB0", 0xFF2E6DB4},
    {"imgRiass", "\xE2\x87\x84", 0xFF7A4FA8},
    {"imgRiassD", "\xE2\x87\x84", 0xFFA0A0A0},
    {"imgSintesi", "\xCE\xA3", 0xFF2E6DB4},
    {"ImgSedeLeg", "\xE2\x8C\x82", 0xFF8A6D2E},
    {"ImgSchedeATS", "\xE2\x96\xA4", 0xFF2E6DB4},
    {"imgSediInfo", "i", 0xFF2E6DB4},
    {"imgAnagSedi", "\xE2\x8C\x82", 0xFF2E8AB4},
    {"ImgImpSt", "\xE2\x96\xA3", 0xFF5A6B7B},
    {"ImgProva", "?", 0xFF5A6B7B},
    // Avvio
    {"imgAggiorna", "\xE2\x9F\xB3", 0xFF3C8D5A},
    {"imgAggiornaD", "\xE2\x9F\xB3", 0xFFA0A0A0},
    // Immagini di navigazione
    {"imgPrimo", "\xE2\x87\xA4", 0xFF2E6DB4},
    {"imgPrimoD", "\xE2\x87\xA4", 0xFFA0A0A0},
    {"imgDietro", "\xE2\x97\x80", 0xFF2E6DB4},
    {"imgDietroD", "\xE2\x97\x80", 0xFFA0A0A0},
    {"imgAvanti", "\xE2\x96\xB6", 0xFF2E6DB4},
    {"imgAvantiD", "\xE2\x96\xB6", 0xFFA0A0A0},
    {"imgUltimo", "\xE2\x87\xA5", 0xFF2E6DB4},
    {"imgUltimoD", "\xE2\x87\xA5", 0xFFA0A0A0},
    {"imgVai", "\xE2\x86\xB5", 0xFF2E6DB4},
    {"imgVaiD", "\xE2\x86\xB5", 0xFFA0A0A0},
    {"ImgSINFOD", "S", 0xFFA0A0A0},
    // Immagini varie
    {"imgSalva", "\xE2\x9C\x94", 0xFF3C8D5A},
    {"imgSalvaD", "\xE2\x9C\x94", 0xFFA0A0A0},
    {"imgStampa", "\xE2\x96\xA3", 0xFF5A6B7B},
    {"imgStampaD", "\xE2\x96\xA3", 0xFFA0A0A0},
    {"imgNuovo", "+", 0xFF3C8D5A},
    {"imgNuovoD", "+", 0xFFA0A0A0},
    {"imgCance", "\xE2\x9C\x96", 0xFFB43C2E},
    {"imgCanceD", "\xE2\x9C\x96", 0xFFA0A0A0},
    {"imgDuplica", "\xE2\x9D\x90", 0xFF2E6DB4},
    {"imgDuplicaD", "\xE2\x9D\x90", 0xFFA0A0A0},
    {"imgAnnulla", "\xE2\x86\xB6", 0xFFB4582E},
    {"imgAnnullaD", "\xE2\x86\xB6", 0xFFA0A0A0},
    {"imgConferma", "\xE2\x9C\x93", 0xFF3C8D5A},
    {"imgHelp", "?", 0xFF2E6DB4},
    {"imgExit", "\xE2\x86\xA6", 0xFFB43C2E},
    {"imgSend", "\xE2\x9E\xA4", 0xFFB4582E},
    {"imgSendD", "\xE2\x9E\xA4", 0xFFA0A0A0},
    {"imgCtrl", "\xE2\x9C\x93", 0xFF7A4FA8},
    {"ImgMouse", "\xE2\x98\x9B", 0xFF000000},
    {"imgPriorita", "!", 0xFFB4582E},
    {"imgPrioritaD", "!", 0xFFA0A0A0},
    {"imgTotAccor", "\xCE\xA3", 0xFF2E6DB4},
    // Stampa
    {"ImgScaCorsi", "\xE2\x87\xA9", 0xFF3C8D5A},
    {"ImgCheck", "\xE2\x98\x92", 0xFF000000},
    {"ImgUnCheck", "\xE2\x98\x90", 0xFF000000},
    {"ImgUncheck2", "\xE2\x98\x90", 0xFF808080},
    {"ImgEuro", "\xE2\x82\xAC", 0xFF3C8D5A},
};

// Set by Carica and cleared by Scarica; it keeps the folder from being listed more than once per
// load.
bool caricata = false;
// Pictures already read or drawn, by name in small letters.
QHash<QString, QPixmap> &cache()
{
    // A function-local static, built on first use, so no global constructor order matters.
    static QHash<QString, QPixmap> c;
    return c;
}

// The files of the pictures folder, listed once: every spelling as it stands, and the first spelling
// of each name in small letters.
struct Cartella {
    QString percorso;
    // Exact file names, tried first so that a file spelled like the table name wins over other
    // spellings.
    QSet<QString> nomi;
    QHash<QString, QString> perMinuscole;
};
Cartella &cartella()
{
    static Cartella c;
    return c;
}

// Resets the listing before filling it, so a second call keeps no names from an earlier listing.
void elencaCartella()
{
    Cartella &c = cartella();
    c = Cartella();
    c.percorso = ProgramFolder::findIgnoringCase(ProgramFolder::path(), QStringLiteral("pictures"));
    // Hidden and system files are listed too, so a picture with such attributes is still found.
    const QStringList voci = QDir(c.percorso).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &v : voci) {
        c.nomi.insert(v);
        // The first spelling in the folder's order, as a search through the folder finds it.
        const QString minuscolo = v.toLower();
        if (!c.perMinuscole.contains(minuscolo))
            c.perMinuscole.insert(minuscolo, v);
    }
}

// Linear scan of the table, ignoring case; the first matching entry wins. The pointer refers to
// the static table, so it stays valid for the life of the program.
const Disegno *trova(const QString &nome)
{
    for (const Disegno &d : disegni)
        if (nome.compare(QLatin1String(d.nome), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// With soloSegno the tile is skipped and only the sign is drawn, larger and in the entry's colour.
QPixmap disegna(const Disegno &d, bool soloSegno = false)
{
    const QString nome = QLatin1String(d.nome);
    // Background names return a plain fill before any painter is made, whatever soloSegno says.
    if (nome.startsWith(QLatin1String("imgSfondo"), Qt::CaseInsensitive)) {
        // A flat tile: the window brush repeats it.
        QPixmap pm(16, 16);
        pm.fill(QColor(d.colore));
        return pm;
    }
    const int lato = 32;
    QPixmap pm(lato, lato);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor colore(d.colore);
    // Some names always draw the sign alone. ImgMouse and names starting with ImgCheck match by
    // exact case; names starting with ImgUnc match in any case, so both ImgUnCheck and ImgUncheck2
    // are caught.
    const bool segnoSolo = soloSegno || nome == QLatin1String("ImgMouse") || nome.startsWith(QLatin1String("ImgCheck"))
                           || nome.startsWith(QLatin1String("ImgUnc"), Qt::CaseInsensitive);
    if (!segnoSolo) {
        QPainterPath tessera;
        // Inset by 1.5 so the 1-pixel border falls on pixel centres inside the 32-pixel square
        // (from 1.5 to 30.5) and is not clipped.
        tessera.addRoundedRect(QRectF(1.5, 1.5, lato - 3, lato - 3), 6, 6);
        // Vertical gradient from a lighter shade at the top to the entry's colour at the bottom.
        QLinearGradient g(0, 0, 0, lato);
        g.setColorAt(0, colore.lighter(135));
        g.setColorAt(1, colore);
        p.fillPath(tessera, g);
        p.setPen(QPen(colore.darker(130), 1));
        p.drawPath(tessera);
    }
    QFont f(QStringLiteral("DejaVu Sans"));
    // 26 pixels when the sign fills the square alone, 18 when it sits on a tile.
    f.setPixelSize(segnoSolo ? 26 : 18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(segnoSolo ? colore : QColor(Qt::white));
    p.drawText(QRect(0, 0, lato, lato), Qt::AlignCenter, QString::fromUtf8(d.segno));
    return pm;
}

// For "imgSalva", it first tries "imgSalva.png" exactly. Otherwise it asks perMinuscole for
// "imgsalva.png", which gives the folder's first spelling of that name. If neither exists, the
// result is an empty string and a null pixmap.
QPixmap daFile(const QString &nome)
{
    // The spelling of the name wins; otherwise the same name in other letters.
    const Cartella &c = cartella();
    QString trovato = nome + QStringLiteral(".png");
    if (!c.nomi.contains(trovato))
        trovato = c.perMinuscole.value(trovato.toLower());
    if (trovato.isEmpty())
        return QPixmap();
    // A file that exists but cannot be read also gives a null pixmap, and Immagine then falls back
    // to drawing.
    return QPixmap(c.percorso + QLatin1Char('/') + trovato);
}

}

// Not cached: the sign is drawn again on each call.
QPixmap Immagini::SegnoDecorativo(const QString &nome)
{
    const Disegno *d = trova(nome);
    if (!d || nome.startsWith(QLatin1String("imgSfondo"), Qt::CaseInsensitive))
        return QPixmap();
    return disegna(*d, true);
}

// Safe to call repeatedly: once the flag is set, it returns without touching the folder.
void Immagini::Carica()
{
    if (caricata)
        return;
    // Each picture is read or drawn when first asked for: most windows are never opened.
    elencaCartella();
    caricata = true;
}

// Also clears the listing, so a file added to the folder in the meantime is seen after the next
// Carica.
void Immagini::Scarica()
{
    cache().clear();
    cartella() = Cartella();
    caricata = false;
}

bool Immagini::Caricata()
{
    return caricata;
}

// Names are returned as spelled in the table, in the table's order.
QStringList Immagini::Nomi()
{
    QStringList nomi;
    for (const Disegno &d : disegni)
        nomi << QLatin1String(d.nome);
    return nomi;
}

bool Immagini::Esiste(const QString &nome)
{
    return trova(nome) != nullptr;
}

QString Immagini::Segno(const QString &nome)
{
    const Disegno *d = trova(nome);
    return d ? QString::fromUtf8(d->segno) : QString();
}

// Calls Carica first, so it works before any explicit load. Because the cache key is lower-case,
// "IMGSALVA" and "imgSalva" share one entry.
QPixmap Immagini::Immagine(const QString &nome)
{
    Carica();
    const QString chiave = nome.toLower();
    const auto trovata = cache().constFind(chiave);
    if (trovata != cache().cend())
        return *trovata;
    // Unknown names are not cached; each request for one scans the table again.
    const Disegno *d = trova(nome);
    if (!d)
        return QPixmap();
    // The file lookup uses the table's spelling of the name, not the caller's.
    QPixmap pm = daFile(QLatin1String(d->nome));
    if (pm.isNull())
        pm = disegna(*d);
    // The picture is cached whether it came from a file or was drawn, so it is worked out once per
    // load.
    cache().insert(chiave, pm);
    return pm;
}

QIcon Immagini::Icona(const QString &nome)
{
    // The disabled look comes from the name plus "D", e.g. imgSalva with imgSalvaD. A name with no
    // such entry (imgConferma) gets a null pixmap and keeps Qt's own disabled rendering.
    QIcon icona(Immagine(nome));
    const QPixmap disabilitata = Immagine(nome + QLatin1Char('D'));
    if (!disabilitata.isNull())
        icona.addPixmap(disabilitata, QIcon::Disabled);
    return icona;
}

QCursor Immagini::PuntatoreMano()
{
    const QPixmap mano = Immagine(QStringLiteral("ImgMouse"));
    if (mano.isNull())
        return QCursor(Qt::PointingHandCursor);
    // The hot spot is 8 pixels from the left and 2 from the top of the picture.
    return QCursor(mano, 8, 2);
}

void Immagini::ImpostaSfondo(QWidget *finestra, const QString &nome)
{
    if (!finestra)
        return;
    QPalette pal = finestra->palette();
    // A brush made from a pixmap tiles it, so the 16-pixel fill covers the whole window.
    pal.setBrush(QPalette::Window, QBrush(Immagine(nome)));
    finestra->setPalette(pal);
    // Without auto-fill the widget would not paint its Window brush, and the background would not
    // show.
    finestra->setAutoFillBackground(true);
}
