/*
 * Builds and runs the single main window: a banner with four web links and a calendar toggle, a
 * notice box, a grid of fifteen command buttons with caption labels, a header with operator and
 * application number, a status bar with hint and clock, and two wait panels. Carica creates and
 * loads it. The first activation forces an application to be chosen; later activations and closed
 * sub-windows refresh the header and the update command. One event filter turns mouse moves into
 * highlights and hints, and clicks reach EseguiComando through gestore. Closing writes the
 * rotating database copy on a server and ends the program.
 */
#include "shell/Main.h"

#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/CopieRotazione.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ShellWindows.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "import/InstallaBaseDati.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "shell/Avvio.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The three highlight switches read by EvidenziaVoce. caricamento overwrites them from the saved
// settings; when a setting is missing, colour change is on and underline and bold are off.
bool gOptSottolinea = false;
bool gOptAumenta = false;
bool gOptCambia = true;

namespace {

// A QPointer becomes null when the window is deleted, so Carica then builds a new window and
// Istanza returns null instead of a dangling pointer.
QPointer<Main> istanza;

const QString aCapo = QStringLiteral("\n");
// Normal captions are blue; the caption under the pointer turns red when colour change is on.
const QColor coloreNormale(0, 0, 255);
const QColor coloreEvidenziato(255, 0, 0);
const QColor coloreValori(0x00, 0x00, 0xC0); // &H00C00000& is blue C0 in the platform's BGR order
// The calendar toggle's own text is its state: a down arrow while the calendar is hidden, an up
// arrow while it shows.
const QString frecciaGiu = QString(QChar(0x2193));
const QString frecciaSu = QString(QChar(0x2191));
// Help context shared by F1, the Help command and the help shown at a first installation.
const int contestoAiuto = 20000;

// Sizes are fractional points, such as 9.75, so the header keeps its exact size.
QFont tahoma(double punti, bool grassetto)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(punti);
    f.setBold(grassetto);
    return f;
}

void coloraTesto(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// Text is black unless a colour is given. Captions pass the normal blue and header values pass
// coloreValori.
QLabel *etichetta(QWidget *padre, const QString &nome, const QString &testo, const QFont &font,
                  const QColor &colore = Qt::black)
{
    auto *l = new QLabel(testo, padre);
    l->setObjectName(nome);
    // The operator's name and the province are shown as stored, never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    coloraTesto(l, colore);
    return l;
}

QFrame *pannello(QWidget *padre, const QString &nome)
{
    auto *f = new QFrame(padre);
    f->setObjectName(nome);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// The unexpected-error box of the course and sending commands; Cancel ends the program.
template <typename Passo>
void conRiprova(Passo passo)
{
    // Each retry repeats only the one step that failed. A chain of conRiprova calls therefore
    // resumes where it stopped instead of from the start. Only DbError is caught; any other
    // exception passes straight out.
    for (;;) {
        try {
            passo();
            return;
        } catch (const DbError &e) {
            const MsgResult r = MessageBox::show(
                QStringLiteral("Errore ") + QString::number(e.number()) + aCapo + e.description() + aCapo + aCapo
                    + QStringLiteral("Si è verificato un errore imprevisto,")
                    + QStringLiteral("scegliere riprova per ritentare l'operazione."),
                MsgButtons::RetryCancel, MsgIcon::Exclamation);
            if (r != MsgResult::Retry)
                TerminaProgramma();
        }
    }
}

// Closing only an open recordset lets a command reopen a shared recordset whatever state an
// earlier command left it in.
void chiudiSeAperto(Recordset &rs)
{
    if (rs.isOpen())
        rs.close();
}

// Banner of the window: the call's colours and four logo tiles that the links lie over.
QPixmap disegnaBanner(const QSize &dimensione, const QList<QRect> &loghi)
{
    // The pixmap has exactly the banner's size and is drawn again by disponiBanner at every
    // resize.
    QPixmap pm(dimensione);
    QPainter p(&pm);
    QLinearGradient g(0, 0, dimensione.width(), 0);
    g.setColorAt(0, QColor(0x1F, 0x3F, 0x8F));
    g.setColorAt(1, QColor(0x6F, 0x9F, 0xDF));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont titolo(QStringLiteral("Arial"));
    titolo.setPointSize(20);
    titolo.setBold(true);
    p.setFont(titolo);
    p.drawText(QRect(12, 0, 260, dimensione.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("KARVELOS"));
    // The abbreviations pair with the tiles by index. A fifth tile would get an empty string from
    // value().
    const QStringList sigle = {QStringLiteral("VUQ"), QStringLiteral("MdL"), QStringLiteral("RB"),
                               QStringLiteral("FSE")};
    QFont piccolo(QStringLiteral("Arial"));
    piccolo.setPointSize(10);
    piccolo.setBold(true);
    p.setFont(piccolo);
    for (int i = 0; i < loghi.size(); ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 230));
        // A nearly opaque white tile with rounded corners, so the gradient shows faintly through
        // it.
        p.drawRoundedRect(loghi[i], 6, 6);
        p.setPen(QColor(0x1F, 0x3F, 0x8F));
        p.drawText(loghi[i], Qt::AlignCenter, sigle.value(i));
    }
    return pm;
}

}

// Names of up to 24 characters show whole with no tooltip. A 40-character name shows as '-  ' plus
// its first 24 characters plus '...', 30 characters on screen, and the whole name becomes the
// tooltip.
TestoOperatore TestoDenominazione(const QString &denominazione)
{
    if (denominazione.size() <= 24)
        return {QStringLiteral("-  ") + denominazione, QString()};
    return {QStringLiteral("-  ") + denominazione.left(24) + QStringLiteral("..."), denominazione};
}

// The four banner links in the order of the logo tiles, each with its label name, text, address
// and tooltip. The text follows 'pagina principale del' directly in ApriCollegamento. Most texts
// start with a space; 'la Regione...' joins onto it to read 'della Regione'.
const QList<Collegamento> &Collegamenti()
{
    static const QList<Collegamento> link = {
        {QStringLiteral("lblVUQ"), QStringLiteral(" VUQ Brisaldo"), QStringLiteral("http:\\\\www.vuqbrisaldo.it"),
         QStringLiteral("VUQ Brisaldo - www.vuqbrisaldo.it")},
        {QStringLiteral("lblMinistero"), QStringLiteral(" Ministero del lavoro"),
         QStringLiteral("http:\\\\www.lavoro.gov.it"), QStringLiteral("Ministero del lavoro - www.lavoro.gov.it")},
        {QStringLiteral("lblRegione"), QStringLiteral("la Regione Brisaldo (formazione professionale)"),
         QStringLiteral("http:\\\\www.regione.brisaldo.it/formazione"),
         QStringLiteral("Regione Brisaldo - www.regione.brisaldo.it/formazione")},
        {QStringLiteral("lblFSE"), QStringLiteral(" Fondo sociale europeo"), QStringLiteral("http:\\\\ec.europa.eu/esf"),
         QStringLiteral("Fondo sociale europeo - ec.europa.eu/esf")},
    };
    return link;
}

QString IndirizzoWeb(const QString &indirizzo)
{
    QString u = indirizzo;
    u.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (u.startsWith(QLatin1String("http:")) && !u.startsWith(QLatin1String("http://")))
        u.insert(5, QStringLiteral("//"));
    return u;
}

const QList<VoceMenu> &VociMenu()
{
    // The main window builds its grid from this table and its hint lookup reads it: button name,
    // caption label name, caption, hint, row, column. Table order is the order in which buttons
    // are created and captions join the highlight list.
    static const QList<VoceMenu> voci = {
        {QStringLiteral("cmdScaricoCorsi"), QStringLiteral("Label2"),
         QStringLiteral("Corsi Approvati e Finanziati Scarico  /  Aggiornamento"),
         QStringLiteral("Scarica i corsi finanziati dell'Operatore, da collegare agli interventi richiesti sull'azione III.G.06.01"),
         0, 0},
        {QStringLiteral("cmdSelDoma"), QStringLiteral("Label8"), QStringLiteral("Inserisci / Seleziona Domanda"),
         QStringLiteral("Inserimento/Cancellazione/Selezione Domanda da compilare"), 0, 1},
        {QStringLiteral("cmdAllega"), QStringLiteral("Label18"), QStringLiteral("Riepilogo dati della Domanda"),
         QStringLiteral("Riepilogo Dati Domanda"), 0, 2},
        {QStringLiteral("cmdOpe"), QStringLiteral("Label9"), QStringLiteral("Sezione 1     Scheda Operatore e Sede Legale"),
         QStringLiteral("Compilazione Sezione 1 - Scheda Operatore (dati anagrafici Operatore proponente)"), 0, 3},
        // The Sezione 2 hint carries the Sezione 1 wording, as the program always showed it.
        {QStringLiteral("cmdCompo"), QStringLiteral("Label10"),
         QStringLiteral("Sezione 2                   Sedi Operative Interessate"),
         QStringLiteral("Compilazione Sezione 1 - Scheda Operatore (dati anagrafici Sede Legale)"), 0, 4},
        {QStringLiteral("cmdCorsi"), QStringLiteral("Label11"), QStringLiteral("Sezione 3 Corsi"),
         QStringLiteral("Compilazione schede Caratteristiche dei Corsi"), 1, 0},
        {QStringLiteral("cmdSpostaCorsi"), QStringLiteral("lblMenu"), QStringLiteral("Riassegnazione Corsi "),
         QStringLiteral("Riassegnazione Corsi"), 1, 1},
        {QStringLiteral("cmdStBozza"), QStringLiteral("Label12"), QStringLiteral("Stampa Bozza"),
         QStringLiteral("Stampa Bozza della Domanda in compilazione"), 1, 2},
        {QStringLiteral("cmdInvia1"), QStringLiteral("Label13"), QStringLiteral("Stampa Definitivo Invio Domanda"),
         QStringLiteral("Stampa del modulo di Domanda in forma definitiva e invio dati alla Provincia"), 1, 3},
        {QStringLiteral("cmdAggInst"), QStringLiteral("lblAggiorna"), QStringLiteral("Aggiorna base dati"),
         QStringLiteral("Aggiorna dati anagrafici operatori proponenti e sedi legali / aziende committenti dei corsi"), 1, 4},
        {QStringLiteral("cmdMailHelp"), QStringLiteral("Label20"), QStringLiteral("Contatta l'assistenza"),
         QStringLiteral("Avvia il programma di Posta Elettronica  per contattare l'Assistenza V.U.Q."), 2, 0},
        {QStringLiteral("cmdOpzioni"), QStringLiteral("Label21"), QStringLiteral("Opzioni"),
         QStringLiteral("Impostazioni grafiche schermata principale"), 2, 1},
        {QStringLiteral("cmdHelp"), QStringLiteral("Label14"), QStringLiteral("Aiuto (tasto F1)"),
         QStringLiteral("Aiuto contestuale in linea"), 2, 2},
        {QStringLiteral("cmdBackup"), QStringLiteral("Label16"), QStringLiteral("Salvataggio/ Recupero Dati"),
         QStringLiteral("Salvataggio/ Recupero Dati"), 2, 3},
        {QStringLiteral("cmdEsci"), QStringLiteral("Label15"), QStringLiteral("Esci"), QStringLiteral("Esci a Windows"), 2, 4},
    };
    return voci;
}

QString DidascaliaSuRighe(const QString &didascalia)
{
    // Runs of three or more spaces mark line breaks. The long run inside 'Sezione 2 ... Sedi
    // Operative Interessate' turns it into two lines.
    static const QRegularExpression spazi(QStringLiteral(" {3,}"));
    QString testo = didascalia.trimmed();
    testo.replace(spazi, QStringLiteral("\n"));
    return testo;
}

bool RichiedeDomandaCorrente(const QString &comando)
{
    // Seven commands refuse to run while gNumDoma is 0. domandaCorrente checks against this list.
    static const QStringList conDomanda = {QStringLiteral("cmdAllega"), QStringLiteral("cmdOpe"),
                                           QStringLiteral("cmdCompo"), QStringLiteral("cmdCorsi"),
                                           QStringLiteral("cmdStBozza"), QStringLiteral("cmdInvia1"),
                                           QStringLiteral("cmdAggInst")};
    return conDomanda.contains(comando);
}

QString SuggerimentoComando(const QString &nome)
{
    // The event filter always passes caption label names here, so a button-name match only serves
    // callers that pass a button.
    for (const VoceMenu &v : VociMenu())
        if (v.pulsante == nome || v.etichetta == nome)
            return v.suggerimento;
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Loading

Main *Main::Carica()
{
    // A second call returns the existing window without loading it again.
    if (istanza)
        return istanza;
    Hourglass::set(true);
    auto *w = new Main();
    // Set before loading, so code running during the load that asks for the instance gets this
    // window.
    istanza = w;
    ShellWindows::setMain(w);
    try {
        w->caricamento();
    } catch (const FineProgramma &) {
        // Only the end of the program is caught: the half-loaded window is deleted, which clears
        // the QPointer, and the end goes on to the caller.
        delete w;
        throw;
    }
    return w;
}

Main *Main::Istanza()
{
    return istanza;
}

void Main::Distruggi()
{
    // Deleting a null pointer does nothing, so this is harmless when no window exists.
    delete istanza.data();
}

Main::Main()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Main"));
    // Closing only hides the window and keeps the object. It is deleted by Distruggi, or by Carica
    // when loading ends the program.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // caricamento completes the title with the version and, on a server or client, the
    // installation kind.
    setWindowTitle(QStringLiteral("KARVELOS - Ver."));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    f.setBold(true);
    setFont(f);
    costruisci();
}

void Main::costruisci()
{
    // Moves without a button pressed reach mouseMoveEvent, which clears the hint and the highlight
    // over the bare window surface.
    setMouseTracking(true);
    auto *colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(6);

    // Banner with the four links and the calendar toggle, as wide as the window: drawn again at each width.
    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("imgBanner"));
    // At the minimum width of 780 the first logo tile starts at x 330, clear of the title drawn
    // between x 12 and 272.
    m_banner->setMinimumWidth(780);
    m_banner->setFixedHeight(72);
    m_banner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_banner->setMouseTracking(true);
    // The filter catches the banner's Resize to redraw it, and swallows moves over it.
    m_banner->installEventFilter(this);
    colonna->addWidget(m_banner);
    for (int i = 0; i < Collegamenti().size(); ++i) {
        const Collegamento &c = Collegamenti().at(i);
        // The link labels have no text or picture of their own. disponiBanner places them over the
        // drawn tiles, and the filter recognises clicks on them by object name.
        auto *l = new QLabel(m_banner);
        l->setObjectName(c.etichetta);
        l->setToolTip(c.tooltip);
        l->setCursor(Qt::PointingHandCursor);
        l->setMouseTracking(true);
        l->installEventFilter(this);
        m_evidenziabiliLink.append(l);
    }
    m_lblCalendario = new QLabel(frecciaGiu, m_banner);
    m_lblCalendario->setObjectName(QStringLiteral("lblCalendario"));
    m_lblCalendario->setFrameShape(QFrame::Box);
    m_lblCalendario->setAlignment(Qt::AlignCenter);
    m_lblCalendario->setAutoFillBackground(true);
    m_lblCalendario->setToolTip(QStringLiteral("Mostra calendario"));
    // Clicks on the toggle reach cliccaCalendario through the event filter.
    m_lblCalendario->installEventFilter(this);

    // Title of the call, programme and self-certification notice.
    auto *riquadro = new QFrame(this);
    riquadro->setObjectName(QStringLiteral("Shape1"));
    riquadro->setFrameShape(QFrame::Box);
    auto *lr = new QVBoxLayout(riquadro);
    auto *Label1 = etichetta(riquadro, QStringLiteral("Label1"), QStringLiteral("BANDO REGIONALE"), tahoma(12, true));
    Label1->setAlignment(Qt::AlignCenter);
    auto *Label3 = etichetta(
        riquadro, QStringLiteral("Label3"),
        QStringLiteral("Servizio di Formazione finalizzato al rafforzamento delle capacità istituzionali dei soggetti "
                       "coinvolti nell'attuazione e gestione dei programmi operativi della Regione Brisaldo "
                       "cofinanziati di Fondi SIE per la programmazione 2014-2020"),
        tahoma(9.75, true), QColor(0, 0, 0x80));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    auto *Label5 = etichetta(
        riquadro, QStringLiteral("Label5"),
        QStringLiteral("Tutti i dati e le informazioni raccolte dalla procedura si intendono autocertificati sotto la "
                       "responsabilità  dell'operatore che sottoscrive la domanda e sarannno ufficializzati solo a "
                       "seguito della presentazione, presso l'ufficio preposto, della modulistica cartacea della "
                       "domanda."),
        tahoma(9, true));
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setWordWrap(true);
    Label5->setAutoFillBackground(true);
    Label5->setFrameShape(QFrame::Box);
    QPalette p5 = Label5->palette();
    p5.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE0));
    Label5->setPalette(p5);
    lr->addWidget(Label1);
    lr->addWidget(Label3);
    lr->addWidget(Label5);
    auto *rigaRiquadro = new QHBoxLayout;
    rigaRiquadro->setContentsMargins(12, 0, 12, 0);
    rigaRiquadro->addWidget(riquadro);
    colonna->addLayout(rigaRiquadro);
    // m_pulizia collects the widgets whose mouse moves clear every highlight without touching the
    // hint panel.
    for (QLabel *l : {Label1, Label3, Label5})
        m_pulizia.append(l);
    riquadro->setMouseTracking(true);

    // The commands: three columns of five, each a picture button with its caption label.
    auto *griglia = new QGridLayout;
    griglia->setContentsMargins(16, 6, 16, 6);
    griglia->setHorizontalSpacing(8);
    griglia->setVerticalSpacing(8);
    const QHash<QString, QString> immaginiProgetto = {
        // Pictures of the layout; the load sets those it names again.
        {QStringLiteral("cmdSelDoma"), QStringLiteral("imgNuovo")},
        {QStringLiteral("cmdAllega"), QStringLiteral("imgSintesi")},
        {QStringLiteral("cmdMailHelp"), QStringLiteral("imgSend")},
        {QStringLiteral("cmdOpzioni"), QStringLiteral("imgAttrez")},
    };
    // One width for every caption, fixed so that a highlighted caption does not move its neighbours: 180
    // pixels at the usual font, more at a larger one, and never less than its longest word in bold.
    int larghezzaDidascalie = 180;
    {
        // Metrics of the bold caption font, because a caption widened by highlighting must still
        // fit.
        const QFontMetrics evidenziata(tahoma(9, true), this);
        // The base width follows the screen resolution: 180 pixels at 96 logical DPI, 225 at 120
        // (180 × 120 / 96).
        larghezzaDidascalie = qMax(larghezzaDidascalie, qRound(180 * logicalDpiY() / 96.0));
        static const QRegularExpression spazi(QStringLiteral("\\s+"));
        for (const VoceMenu &v : VociMenu())
            for (const QString &parola : v.didascalia.split(spazi, Qt::SkipEmptyParts))
                larghezzaDidascalie = qMax(larghezzaDidascalie, evidenziata.horizontalAdvance(parola) + 4);
    }
    for (const VoceMenu &v : VociMenu()) {
        auto *b = new QToolButton(this);
        b->setObjectName(v.pulsante);
        b->setIconSize(QSize(36, 36));
        b->setFixedSize(46, 46);
        b->setMouseTracking(true);
        b->installEventFilter(this);
        if (immaginiProgetto.contains(v.pulsante))
            b->setIcon(Immagini::Icona(immaginiProgetto.value(v.pulsante)));
        // The button name is captured by value, and the click runs through gestore so a database
        // error or the end of the program stops there.
        connect(b, &QToolButton::clicked, this, [this, nome = v.pulsante] { gestore([&] { EseguiComando(nome); }); });
        // Captions start in the normal colour and non-bold, split into lines wherever their text
        // has long runs of spaces.
        auto *l = etichetta(this, v.etichetta, DidascaliaSuRighe(v.didascalia), tahoma(9, false), coloreNormale);
        l->setWordWrap(true);
        l->setFixedWidth(larghezzaDidascalie);
        l->setMouseTracking(true);
        l->installEventFilter(this);
        // Each entry takes two grid columns, the button and then its caption: column 2 goes to
        // grid columns 4 and 5.
        griglia->addWidget(b, v.riga, v.colonna * 2, Qt::AlignLeft);
        griglia->addWidget(l, v.riga, v.colonna * 2 + 1, Qt::AlignLeft | Qt::AlignVCenter);
        m_pulsanti.insert(v.pulsante, b);
        m_etichette.insert(v.etichetta, l);
        // This map lets a caption click run the same command as its button and marks which labels
        // give hints.
        m_comandoDiEtichetta.insert(v.etichetta, v.pulsante);
        m_evidenziabili.append(l);
    }
    // The approved-courses command is kept but never shown.
    m_pulsanti.value(QStringLiteral("cmdScaricoCorsi"))->hide();
    m_etichette.value(QStringLiteral("Label2"))->hide();
    // Keeping the hidden button's size keeps its grid cell, so the other entries in its row stay
    // where they are.
    QSizePolicy tieni = m_pulsanti.value(QStringLiteral("cmdScaricoCorsi"))->sizePolicy();
    tieni.setRetainSizeWhenHidden(true);
    m_pulsanti.value(QStringLiteral("cmdScaricoCorsi"))->setSizePolicy(tieni);
    colonna->addLayout(griglia);

    // Header: operator, province (always hidden), application.
    auto *intestazione = new QHBoxLayout;
    intestazione->setContentsMargins(12, 0, 12, 0);
    auto *SSPanel1 = pannello(this, QStringLiteral("SSPanel1"));
    auto *h1 = new QHBoxLayout(SSPanel1);
    h1->addWidget(etichetta(SSPanel1, QStringLiteral("Label6"), QStringLiteral("Op."), tahoma(9.75, true)));
    m_lblGrOpe = etichetta(SSPanel1, QStringLiteral("lblGrOpe"), QString(), tahoma(9.75, true), coloreValori);
    m_lblCodOpe = etichetta(SSPanel1, QStringLiteral("lblCodOpe"), QString(), tahoma(9.75, true), coloreValori);
    m_lblDenOpe = etichetta(SSPanel1, QStringLiteral("lblDenOpe"), QString(), tahoma(9.75, true), coloreValori);
    h1->addWidget(m_lblGrOpe);
    h1->addWidget(m_lblCodOpe);
    h1->addWidget(m_lblDenOpe, 1);
    // Room for the longest name the header shows: 24 characters and "...".
    m_lblDenOpe->setMinimumWidth(QFontMetrics(m_lblDenOpe->font(), m_lblDenOpe)
                                     .horizontalAdvance(QStringLiteral("-  ") + QString(24, QLatin1Char('M'))
                                                        + QStringLiteral("...")));
    auto *SSPanel2 = pannello(this, QStringLiteral("SSPanel2"));
    auto *h2 = new QHBoxLayout(SSPanel2);
    m_lblProv = etichetta(SSPanel2, QStringLiteral("lblProv"), QStringLiteral("Prov."), tahoma(9.75, true));
    m_lblDenProv = etichetta(SSPanel2, QStringLiteral("lblDenProv"), QString(), tahoma(9.75, true), coloreValori);
    m_lblProv->hide();
    m_lblDenProv->hide();
    h2->addWidget(m_lblProv);
    h2->addWidget(m_lblDenProv, 1);
    auto *SSPanel3 = pannello(this, QStringLiteral("SSPanel3"));
    auto *h3 = new QHBoxLayout(SSPanel3);
    h3->addWidget(etichetta(SSPanel3, QStringLiteral("Label30"), QStringLiteral("Dom."), tahoma(9.75, true)));
    m_LblNumDoma = etichetta(SSPanel3, QStringLiteral("LblNumDoma"), QString(), tahoma(9.75, true), coloreValori);
    h3->addWidget(m_LblNumDoma, 1);
    intestazione->addWidget(SSPanel1, 5);
    intestazione->addWidget(SSPanel2, 3);
    intestazione->addWidget(SSPanel3, 2);
    colonna->addLayout(intestazione);
    m_pulizia.append(SSPanel1);
    m_pulizia.append(SSPanel2);
    m_pulizia.append(SSPanel3);
    for (QLabel *l : SSPanel1->findChildren<QLabel *>())
        l->setMouseTracking(true);
    for (QLabel *l : SSPanel3->findChildren<QLabel *>())
        l->setMouseTracking(true);
    // The 'Op.' label joins m_pulizia, so a move over it clears the highlight like the rest of the
    // header.
    m_pulizia.append(findChild<QLabel *>(QStringLiteral("Label6")));
    // Every widget collected so far in m_pulizia gets tracking and the filter; the panels are
    // added above and the notice labels before them.
    for (QWidget *w : std::as_const(m_pulizia)) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    // Status bar: fixed text, hint line, clock.
    m_StBar = new QStatusBar(this);
    m_StBar->setObjectName(QStringLiteral("StBar"));
    m_StBar->setSizeGripEnabled(false);
    // The three panels hold fixed text, the command hint and the clock. 'Time' shows only until
    // caricamento sets the first reading.
    const QStringList iniziali = {QStringLiteral("V.U.Q. Brisaldo"), QString(), QStringLiteral("Time")};
    for (int i = 0; i < 3; ++i) {
        m_pannelli[i] = new QLabel(iniziali[i], m_StBar);
        m_pannelli[i]->setObjectName(QStringLiteral("StBarPanel%1").arg(i + 1));
        m_pannelli[i]->setFrameShape(QFrame::Panel);
        m_pannelli[i]->setFrameShadow(QFrame::Sunken);
        m_pannelli[i]->setContentsMargins(4, 0, 4, 0);
    }
    m_pannelli[0]->setMinimumWidth(130);
    m_pannelli[2]->setMinimumWidth(60);
    m_pannelli[2]->setAlignment(Qt::AlignCenter);
    m_StBar->addWidget(m_pannelli[0]);
    m_StBar->addWidget(m_pannelli[1], 1);
    // The clock is permanent on the right, and the hint panel takes all remaining width.
    m_StBar->addPermanentWidget(m_pannelli[2]);
    colonna->addWidget(m_StBar);

    // Wait panels over the middle of the window.
    m_panelAttesa = new QFrame(this);
    m_panelAttesa->setObjectName(QStringLiteral("panel_Attesa"));
    m_panelAttesa->setFrameShape(QFrame::Panel);
    m_panelAttesa->setFrameShadow(QFrame::Raised);
    m_panelAttesa->setLineWidth(3);
    m_panelAttesa->setAutoFillBackground(true);
    auto *pa = new QVBoxLayout(m_panelAttesa);
    m_testoPanelAttesa = new QLabel(QStringLiteral("Controllo dati in corso. Attendere..."), m_panelAttesa);
    m_testoPanelAttesa->setAlignment(Qt::AlignCenter);
    m_PB1 = new QProgressBar(m_panelAttesa);
    m_PB1->setObjectName(QStringLiteral("PB1"));
    m_PB1->setTextVisible(false);
    pa->addWidget(m_testoPanelAttesa);
    pa->addWidget(m_PB1);
    m_panelAttesa->resize(360, 90);
    m_panelAttesa->hide();

    // The update wait panel has a counter label and a cancel button; cmdAggInst_Click shows it
    // while the database update runs.
    m_pnlAttesa = new QFrame(this);
    m_pnlAttesa->setObjectName(QStringLiteral("pnlAttesa"));
    m_pnlAttesa->setFrameShape(QFrame::Panel);
    m_pnlAttesa->setFrameShadow(QFrame::Raised);
    m_pnlAttesa->setLineWidth(3);
    m_pnlAttesa->setAutoFillBackground(true);
    auto *pn = new QVBoxLayout(m_pnlAttesa);
    m_testoPnlAttesa = new QLabel(QStringLiteral("Attendere..."), m_pnlAttesa);
    m_testoPnlAttesa->setAlignment(Qt::AlignCenter);
    m_LblCont = new QLabel(m_pnlAttesa);
    m_LblCont->setObjectName(QStringLiteral("LblCont"));
    QFont tnr(QStringLiteral("Times New Roman"));
    tnr.setPointSizeF(8.25);
    m_LblCont->setFont(tnr);
    m_LblCont->setAlignment(Qt::AlignCenter);
    m_cmdAnnullaAgg = new QPushButton(QStringLiteral("Annulla..."), m_pnlAttesa);
    m_cmdAnnullaAgg->setObjectName(QStringLiteral("cmdAnnullaAgg"));
    connect(m_cmdAnnullaAgg, &QPushButton::clicked, this, [this] { cmdAnnullaAgg_Click(); });
    pn->addWidget(m_testoPnlAttesa);
    pn->addWidget(m_LblCont);
    pn->addWidget(m_cmdAnnullaAgg, 0, Qt::AlignCenter);
    m_pnlAttesa->resize(380, 120);
    m_pnlAttesa->hide();

    // Labels subject to the highlight, in the window's control order.
    m_evidenziabili.append(m_lblProv);
    m_evidenziabili.append(m_LblCont);
    m_evidenziabili.append(m_evidenziabiliLink);

    m_calendario = new QCalendarWidget(this);
    m_calendario->setObjectName(QStringLiteral("calendario"));
    m_calendario->setGridVisible(true);
    m_calendario->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    m_calendario->resize(300, 190);
    m_calendario->hide();
    m_calendario->setMouseTracking(true);
    m_calendario->installEventFilter(this);
    // The calendar's inner widgets get the filter too, so a move over any part of it clears the
    // highlight.
    for (QWidget *w : m_calendario->findChildren<QWidget *>()) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    m_Timer = new QTimer(this);
    m_Timer->setObjectName(QStringLiteral("Timer"));
    // A one-second tick with a minute display, so a new minute shows within a second of its start.
    m_Timer->setInterval(1000);
    connect(m_Timer, &QTimer::timeout, this, [this] { aggiornaOrologio(); });

    Kit::Adatta(this, QSize(), Kit::Bordo::Fisso, true);
}

void Main::disponiBanner()
{
    // The four logos keep their place from the right edge, the calendar toggle sits in the corner.
    const QSize dimensione = m_banner->size();
    QList<QRect> loghi;
    for (int i = 0; i < 4; ++i)
        loghi.append(QRect(dimensione.width() - 450 + i * 100, 12, 86, 48));
    m_banner->setPixmap(disegnaBanner(dimensione, loghi));
    // Moving the link labels onto the tiles makes a click land on the pictured logo.
    for (int i = 0; i < m_evidenziabiliLink.size() && i < loghi.size(); ++i)
        m_evidenziabiliLink[i]->setGeometry(loghi[i]);
    const int lato = qMax(16, m_lblCalendario->sizeHint().height());
    // The toggle is square, at least 16 pixels, 6 from the right edge and 4 from the top: with
    // side 20 at width 900 it sits at x 874.
    m_lblCalendario->setGeometry(dimensione.width() - lato - 6, 4, lato, lato);
}

void Main::caricamento()
{
    // Loading shows the wait panel without its bar. It is hidden again during the first
    // activation.
    m_PB1->hide();
    m_panelAttesa->show();
    m_panelAttesa->raise();
    Hourglass::set(true);
    // The program folder becomes the working folder, so files named without a path resolve there.
    QDir::setCurrent(ProgramFolder::path());
    // The next activation will run the application selection before anything else.
    m_primaAttivazione = true;
    Immagini::ImpostaSfondo(this, QStringLiteral("imgSfondoMain"));
    aggiornaOrologio();
    m_Timer->start();
    setWindowTitle(windowTitle() + QLatin1Char(' ') + VersioneProgramma());
    m_lblGrOpe->clear();
    m_lblCodOpe->clear();
    m_lblDenOpe->clear();
    m_lblDenProv->clear();
    m_calendario->setSelectedDate(QDate::currentDate());

    const QList<QPair<QString, QString>> immagini = {
        {QStringLiteral("cmdScaricoCorsi"), QStringLiteral("ImgScaCorsi")},
        {QStringLiteral("cmdOpe"), QStringLiteral("imgOperator")},
        {QStringLiteral("cmdCompo"), QStringLiteral("imgComponen")},
        {QStringLiteral("cmdCorsi"), QStringLiteral("imgCorsi")},
        {QStringLiteral("cmdStBozza"), QStringLiteral("imgStBozza")},
        {QStringLiteral("cmdInvia1"), QStringLiteral("imgMail")},
        {QStringLiteral("cmdSpostaCorsi"), QStringLiteral("imgRiass")},
        {QStringLiteral("cmdHelp"), QStringLiteral("imgHelp")},
        {QStringLiteral("cmdBackup"), QStringLiteral("imgBackup")},
        {QStringLiteral("cmdEsci"), QStringLiteral("imgExit")},
    };
    // Every name here is in the menu table, so value() always finds a button.
    for (const auto &i : immagini)
        m_pulsanti.value(i.first)->setIcon(Immagini::Icona(i.second));
    // The hidden caption of cmdScaricoCorsi's row gets its hand pointer here; puntatoreMano skips
    // it, since its name does not start with cmd or label.
    m_etichette.value(QStringLiteral("lblMenu"))->setCursor(Immagini::PuntatoreMano());

    // Any non-zero number turns an option on. Text that is not a number reads as 0, which is off.
    gOptSottolinea = LeggiImpostazione(QStringLiteral("OptSottolinea"), QStringLiteral("0")).trimmed().toInt() != 0;
    gOptAumenta = LeggiImpostazione(QStringLiteral("OptAumenta"), QStringLiteral("0")).trimmed().toInt() != 0;
    gOptCambia = LeggiImpostazione(QStringLiteral("OptCambia"), QStringLiteral("1")).trimmed().toInt() != 0;

    gFileIni().setSezione(QStringLiteral("Installazione"));
    gTipoInstallazione = gFileIni().Leggi(QStringLiteral("Versione"), QString());
    QToolButton *agg = m_pulsanti.value(QStringLiteral("cmdAggInst"));
    QLabel *lblAgg = m_etichette.value(QStringLiteral("lblAggiorna"));
    // The comparison is exact and case-sensitive, so 'server' falls into the error branch.
    if (gTipoInstallazione == QLatin1String("SERVER")) {
        setWindowTitle(windowTitle() + QStringLiteral(" ***SERVER***"));
        agg->setEnabled(true);
        agg->setIcon(Immagini::Icona(QStringLiteral("imgAggiorna")));
        lblAgg->show();
    } else if (gTipoInstallazione == QLatin1String("CLIENT")) {
        setWindowTitle(windowTitle() + QStringLiteral(" ___CLIENT___"));
        agg->setEnabled(false);
        agg->setIcon(Immagini::Icona(QStringLiteral("imgAggiornaD")));
        lblAgg->hide();
    } else {
        // Any other value, empty included, is reported. Then the ini file and the database are
        // released before the program ends.
        MessageBox::show(QStringLiteral("Le impostazioni del file ") + QStringLiteral("KARVELOS.INI")
                             + QStringLiteral(" riguardo la versione") + aCapo
                             + QStringLiteral("Non sono Valide. Contattare l'assistenza tecnica."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore nel file ini"));
        RilasciaFileIni();
        CorsiDB.close();
        TerminaProgramma();
    }
}

// ---------------------------------------------------------------------------------------------
// Activation

// Boundary of our own event handlers: the end of the program stops here (windows are already
// hidden and the loop told to quit), and a database failure nobody handles ends the program.
void Main::gestore(const std::function<void()> &azione)
{
    // The try blocks are nested so that, if TerminaProgramma(1) ends by throwing FineProgramma
    // while the DbError is handled, the outer catch still stops it here.
    try {
        try {
            azione();
        } catch (const DbError &e) {
            // The hourglass is cleared before the box, so the pointer does not stay busy over the
            // message.
            Hourglass::set(false);
            MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + aCapo + e.description(),
                             MsgButtons::Ok, MsgIcon::Critical);
            TerminaProgramma(1);
        }
    } catch (const FineProgramma &) {
    }
}

// Activations are queued with a zero-delay timer, never run inside the event. The Show case covers
// the first showing, and WindowActivate covers every later return to the window.
bool Main::event(QEvent *e)
{
    // The first showing counts as an activation even where the window system activates nothing.
    if (e->type() == QEvent::Show && m_primaAttivazione && !m_inAttivazione)
        QTimer::singleShot(0, this, [this] { gestore([this] { Attivazione(); }); });
    // No activation is queued while one is running, while closing, or once the end of the program
    // has been requested.
    if (e->type() == QEvent::WindowActivate && !m_inAttivazione && !m_inChiusura && !TerminazioneRichiesta()) {
        // Run after the activation has been delivered, so modal windows opened from here start clean.
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer fires. If another window took focus meanwhile, nothing
            // runs.
            if (isActiveWindow())
                gestore([this] { Attivazione(); });
        });
    }
    return QWidget::event(e);
}

void Main::Attivazione()
{
    if (m_inAttivazione || m_inChiusura || TerminazioneRichiesta())
        return;
    m_inAttivazione = true;
    // The guard resets the flag on every way out, including a database error or the end of the
    // program thrown from the selection window.
    struct Fine {
        bool &flag;
        ~Fine() { flag = false; }
    } fine{m_inAttivazione};

    // The window is painted and pending events handled before any modal window opens over it.
    repaint();
    QCoreApplication::processEvents();
    if (m_primaAttivazione) {
        if (QWidget *frame = MDI_Main::istanza())
            frame->setEnabled(false);
        // At a first installation, help opens before the selection, with the hourglass and the
        // wait panel cleared.
        if (gPrimaInstallazione) {
            Hourglass::set(false);
            m_panelAttesa->hide();
            MostraAiuto(contestoAiuto);
        }
        do {
            Hourglass::set(true);
            QCoreApplication::processEvents();
            Recordset &rs = DE.rsDomande;
            chiudiSeAperto(rs);
            rs.open();
            // Any filter left from an earlier use is removed, so the count covers every
            // application.
            rs.clearFilter();
            const int righe = rs.RecordCount();
            rs.close();
            // With exactly one application already current (1 row, gNumDoma 5) nothing opens. With
            // several, or none selected, the selection window opens. The loop ends only once
            // gNumDoma is non-zero.
            if (righe > 1 || gNumDoma == 0) {
                Hourglass::set(false);
                m_panelAttesa->hide();
                cmdSelDoma_Click();
            }
            Hourglass::set(false);
            m_panelAttesa->hide();
        } while (gNumDoma == 0);
        // Hand pointers are set only after the selection, so the pointer stays a plain arrow while
        // the first activation runs.
        puntatoreMano();
        m_primaAttivazione = false;
    }
    // Every activation, first or not, refreshes the header and the update command.
    aggiornaIntestazione();
    gInstallazioneInCorso = false;
    aggiornaComandoAggiorna();
}

void Main::puntatoreMano()
{
    const QCursor mano = Immagini::PuntatoreMano();
    static const QStringList esclusi = {QStringLiteral("Label1"), QStringLiteral("Label3"), QStringLiteral("Label4"),
                                        QStringLiteral("Label5")};
    // Names are compared upper-cased for the prefix but exactly for the exclusions. 'LblNumDoma'
    // becomes 'LBLNUMDOMA', which does not start with LABEL, so it gets no hand.
    for (QWidget *w : findChildren<QWidget *>()) {
        const QString nome = w->objectName().toUpper();
        if ((nome.startsWith(QLatin1String("CMD")) || nome.startsWith(QLatin1String("LABEL")))
            && !esclusi.contains(w->objectName()))
            w->setCursor(mano);
    }
    // 'lblAggiorna' fails the prefix test, so it gets its hand explicitly.
    m_etichette.value(QStringLiteral("lblAggiorna"))->setCursor(mano);
}

void Main::aggiornaIntestazione()
{
    m_lblGrOpe->setText(gGrupOpe);
    bool ok = false;
    // A numeric code loses its leading zeros and spaces: ' 00042' shows as 42. A code that is not
    // a number shows trimmed as stored.
    const qlonglong codice = gOperatore.trimmed().toLongLong(&ok);
    m_lblCodOpe->setText(ok ? QString::number(codice) : gOperatore.trimmed());
    const TestoOperatore den = TestoDenominazione(gDenominazioneOP);
    m_lblDenOpe->setText(den.testo);
    // The tooltip is empty for names short enough to show whole.
    Kit::SuggerimentoComeScritto(m_lblDenOpe, den.tooltip);
    // The province pair is kept hidden although its text is refreshed.
    m_lblProv->hide();
    m_lblDenProv->hide();
    m_lblDenProv->setText(gDesProv);
    m_LblNumDoma->setText(QString::number(gNumDoma));
}

void Main::aggiornaComandoAggiorna()
{
    // Only a server changes the update command. On a client, caricamento has already disabled it
    // for good.
    if (gTipoInstallazione != QLatin1String("SERVER"))
        return;
    QToolButton *agg = m_pulsanti.value(QStringLiteral("cmdAggInst"));
    QLabel *lblAgg = m_etichette.value(QStringLiteral("lblAggiorna"));
    // Once the application has been printed, the update command is disabled, its picture greyed
    // and its caption hidden.
    const bool abilitato = !gDomandaStampata;
    agg->setEnabled(abilitato);
    agg->setIcon(Immagini::Icona(abilitato ? QStringLiteral("imgAggiorna") : QStringLiteral("imgAggiornaD")));
    lblAgg->setVisible(abilitato);
}

// What an activation refreshes, after a window opened from here has closed.
void Main::dopoFinestra()
{
    // Skipped during an activation, which refreshes at its own end, and while closing.
    if (m_inAttivazione || m_inChiusura)
        return;
    aggiornaIntestazione();
    aggiornaComandoAggiorna();
}

// ---------------------------------------------------------------------------------------------
// Pointer, highlight, clock, calendar, links

void Main::EvidenziaVoce(const QString &Nome)
{
    // With all three options off the captions never change.
    if (!gOptCambia && !gOptAumenta && !gOptSottolinea)
        return;
    // The name is a caption label name. 'XX' matches no label, so every label returns to normal.
    const bool aggDisabilitato = !m_pulsanti.value(QStringLiteral("cmdAggInst"))->isEnabled();
    for (QLabel *l : std::as_const(m_evidenziabili)) {
        const bool evidenzia = l->objectName() == Nome;
        // While the update command is disabled, its caption is left untouched unless it is the one
        // named.
        if (!evidenzia && aggDisabilitato && l->objectName() == QLatin1String("lblAggiorna"))
            continue;
        QFont f = l->font();
        // Each option sets its own property both ways, turning it on for the named label and off
        // for every other label in the list.
        if (gOptCambia)
            coloraTesto(l, evidenzia ? coloreEvidenziato : coloreNormale);
        if (gOptAumenta)
            f.setBold(evidenzia);
        if (gOptSottolinea)
            f.setUnderline(evidenzia);
        l->setFont(f);
    }
}

void Main::passaggio(const QString &etichetta, bool conSuggerimento)
{
    EvidenziaVoce(etichetta);
    // The hint is written only when requested. Moves over neutral areas clear the highlight but
    // leave the hint.
    if (conSuggerimento)
        m_pannelli[1]->setText(SuggerimentoComando(etichetta));
}

bool Main::eventFilter(QObject *watched, QEvent *e)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return QWidget::eventFilter(watched, e);
    // Resize is handled without returning, so the banner still gets the event.
    if (w == m_banner && e->type() == QEvent::Resize)
        disponiBanner();
    const QString nome = w->objectName();
    if (e->type() == QEvent::MouseMove) {
        const auto *me = static_cast<QMouseEvent *>(e);
        // Moves with a button held pass through untouched, so dragging neither highlights nor
        // changes hints.
        if (me->buttons() != Qt::NoButton)
            return QWidget::eventFilter(watched, e);
        // A move over a command button finds its caption in the table and highlights that caption,
        // with its hint.
        if (auto *b = qobject_cast<QToolButton *>(w); b && m_pulsanti.value(nome) == b) {
            for (const VoceMenu &v : VociMenu())
                if (v.pulsante == nome)
                    passaggio(v.etichetta, true);
            return true;
        }
        if (m_comandoDiEtichetta.contains(nome)) {
            passaggio(nome, true);
            return true;
        }
        // The notice, the header panels and the calendar clear the highlight but keep the hint
        // text.
        if (m_pulizia.contains(w) || w == m_calendario || m_calendario->isAncestorOf(w)) {
            EvidenziaVoce(QStringLiteral("XX"));
            return true;
        }
        // Moves over the banner and its links are swallowed, changing neither highlight nor hint.
        if (w == m_banner || m_banner->isAncestorOf(w))
            return true;
        return QWidget::eventFilter(watched, e);
    }
    if (e->type() == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(e);
        // A release counts as a click only for the left button inside the widget, so sliding off
        // before releasing cancels it. Button clicks arrive through the clicked signal instead.
        if (me->button() != Qt::LeftButton || !w->rect().contains(me->position().toPoint()))
            return QWidget::eventFilter(watched, e);
        if (m_comandoDiEtichetta.contains(nome)) {
            // A caption click runs its command through the same gestore boundary as a button
            // click.
            gestore([&] { EseguiComando(m_comandoDiEtichetta.value(nome)); });
            return true;
        }
        if (w == m_lblCalendario) {
            cliccaCalendario();
            return true;
        }
        for (const Collegamento &c : Collegamenti())
            if (c.etichetta == nome) {
                ApriCollegamento(c.testo, c.indirizzo);
                return true;
            }
    }
    return QWidget::eventFilter(watched, e);
}

void Main::mouseMoveEvent(QMouseEvent *e)
{
    // The bare window surface.
    m_pannelli[1]->clear();
    EvidenziaVoce(QStringLiteral("XX"));
    QWidget::mouseMoveEvent(e);
}

void Main::keyPressEvent(QKeyEvent *e)
{
    // F1 opens the same help as the Help command; other keys go to the default handling.
    if (e->key() == Qt::Key_F1) {
        MostraAiuto(contestoAiuto);
        return;
    }
    QWidget::keyPressEvent(e);
}

void Main::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The wait panels stay centred. A 360-wide panel in a 900-wide window sits at x 270.
    m_panelAttesa->move((width() - m_panelAttesa->width()) / 2, (height() - m_panelAttesa->height()) / 2);
    m_pnlAttesa->move((width() - m_pnlAttesa->width()) / 2, (height() - m_pnlAttesa->height()) / 2);
    // The calendar is kept just below the banner, 8 pixels from the right edge.
    m_calendario->move(width() - m_calendario->width() - 8, m_banner->geometry().bottom() + 3);
}

void Main::cliccaCalendario()
{
    if (m_lblCalendario->text() == frecciaGiu) {
        m_calendario->show();
        m_calendario->raise();
        m_lblCalendario->setToolTip(QStringLiteral("Nascondi calendario"));
        m_lblCalendario->setText(frecciaSu);
    } else {
        m_calendario->hide();
        m_lblCalendario->setText(frecciaGiu);
        m_lblCalendario->setToolTip(QStringLiteral("Mostra calendario"));
    }
}

void Main::aggiornaOrologio()
{
    // Hours and minutes on the 24-hour clock.
    m_pannelli[2]->setText(QTime::currentTime().toString(QStringLiteral("hh:mm")));
}

QString Main::TestoPannello(int pannello) const
{
    // Panels count from 1: 1 is the fixed text, 2 the hint and 3 the clock. Any other number gives
    // an empty string.
    return (pannello >= 1 && pannello <= 3) ? m_pannelli[pannello - 1]->text() : QString();
}

void Main::ImpostaTestoAttesa(const QString &testo)
{
    m_testoPnlAttesa->setText(testo);
}

void Main::ApriCollegamento(const QString &Testo, const QString &Indirizzo)
{
    // The title shows the address as stored. Only the opening converts it with IndirizzoWeb.
    const MsgResult r = MessageBox::show(QStringLiteral("Collegamento alla pagina principale del") + Testo
                                             + QStringLiteral(".") + aCapo + QStringLiteral("Procedere?"),
                                         MsgButtons::YesNo, MsgIcon::Information,
                                         QStringLiteral("Collegamento a ") + Indirizzo);
    if (r != MsgResult::Yes)
        return;
    Hourglass::set(true);
    const bool aperto = Desktop::openUrl(IndirizzoWeb(Indirizzo));
    Hourglass::set(false);
    // A failed opening is reported with the invalid-argument error number and a fixed explanation.
    if (!aperto)
        MessageBox::show(QStringLiteral("Errore ") + QString::number(RuntimeError::InvalidArgument) + aCapo
                             + QStringLiteral("Impossibile aprire la pagina: il sistema non ha un programma per "
                                              "visualizzare gli indirizzi web."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di collegamento"));
}

// ---------------------------------------------------------------------------------------------
// Commands

void Main::EseguiComando(const QString &pulsante)
{
    using Gestore = void (Main::*)();
    // Built once, mapping each button name to its member handler.
    static const QHash<QString, Gestore> gestori = {
        {QStringLiteral("cmdSelDoma"), &Main::cmdSelDoma_Click},
        {QStringLiteral("cmdAllega"), &Main::cmdAllega_Click},
        {QStringLiteral("cmdOpe"), &Main::cmdOpe_Click},
        {QStringLiteral("cmdCompo"), &Main::cmdCompo_Click},
        {QStringLiteral("cmdCorsi"), &Main::cmdCorsi_Click},
        {QStringLiteral("cmdSpostaCorsi"), &Main::cmdSpostaCorsi_Click},
        {QStringLiteral("cmdStBozza"), &Main::cmdStBozza_Click},
        {QStringLiteral("cmdInvia1"), &Main::cmdInvia1_Click},
        {QStringLiteral("cmdAggInst"), &Main::cmdAggInst_Click},
        {QStringLiteral("cmdScaricoCorsi"), &Main::cmdScaricoCorsi_Click},
        {QStringLiteral("cmdOpzioni"), &Main::cmdOpzioni_Click},
        {QStringLiteral("cmdBackup"), &Main::cmdBackup_Click},
        {QStringLiteral("cmdMailHelp"), &Main::cmdMailHelp_Click},
        {QStringLiteral("cmdHelp"), &Main::cmdHelp_Click},
        {QStringLiteral("cmdEsci"), &Main::cmdEsci_Click},
    };
    // An unknown name does nothing.
    const Gestore g = gestori.value(pulsante, nullptr);
    if (!g)
        return;
    // A disabled command does nothing, whether clicked on its button or on its label.
    if (QToolButton *b = m_pulsanti.value(pulsante); b && !b->isEnabled())
        return;
    try {
        (this->*g)();
    } catch (const DbError &e) {
        // Commands without an error handling of their own report an unexpected database error here.
        Hourglass::set(false);
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + aCapo + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore imprevisto"));
    } catch (const RuntimeError &e) {
        Hourglass::set(false);
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + aCapo + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore imprevisto"));
    }
}

bool Main::domandaCorrente(const QString &comando)
{
    // Commands not in the list, or any command while an application is current, pass at once.
    // cmdOpe with gNumDoma 0 shows the warning and stops.
    if (!RichiedeDomandaCorrente(comando) || gNumDoma != 0)
        return true;
    MessageBox::show(QStringLiteral("Selezionare prima la DOMANDA da compilare (Inserisci / Seleziona Domanda)"),
                     MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Funzione non disponibile"));
    return false;
}

void Main::senzaFinestra()
{
    // Every command gets its window at start-up (RegistraFinestre); only a table left unfilled comes here.
    Hourglass::set(false);
    // The hourglass is cleared first, so a command that returns early through here leaves a normal
    // pointer.
    qWarning("KARVELOS: a main-window command has no window registered");
}

void Main::cmdSelDoma_Click()
{
    Hourglass::set(true);
    if (ModoDebug())
        MessageBox::show(QStringLiteral("Gestione Regionale."));
    if (FinestreComandi().Seldoma) {
        FinestreComandi().Seldoma();
        ControllaTerminazione();
    } else {
        senzaFinestra();
    }
    Hourglass::set(false);
    // Leaving the selection with no application closes the main window through the exit command.
    if (gNumDoma == 0) {
        cmdEsci_Click();
        return;
    }
    // The header shows the newly chosen application number.
    dopoFinestra();
}

void Main::cmdAllega_Click()
{
    // The hourglass is cleared when no application is current, before the warning that follows.
    if (gNumDoma == 0)
        Hourglass::set(false);
    if (!domandaCorrente(QStringLiteral("cmdAllega")))
        return;
    if (!FinestreComandi().frmRiepDomanda)
        return senzaFinestra();
    // The wait panel shows without its bar. processEvents paints it before the summary window
    // starts its work.
    m_PB1->hide();
    m_testoPanelAttesa->show();
    m_panelAttesa->show();
    m_panelAttesa->raise();
    Hourglass::set(true);
    QCoreApplication::processEvents();
    FinestreComandi().frmRiepDomanda();
    ControllaTerminazione();
    m_panelAttesa->hide();
    Hourglass::set(false);
    dopoFinestra();
}

void Main::cmdOpe_Click()
{
    if (!domandaCorrente(QStringLiteral("cmdOpe")))
        return;
    if (!FinestreComandi().Operator)
        return senzaFinestra();
    Hourglass::set(true);
    QCoreApplication::processEvents();
    FinestreComandi().Operator();
    ControllaTerminazione();
    Hourglass::set(false);
    dopoFinestra();
}

void Main::cmdCompo_Click()
{
    if (!domandaCorrente(QStringLiteral("cmdCompo")))
        return;
    if (!FinestreComandi().Componen)
        return senzaFinestra();
    Hourglass::set(true);
    FinestreComandi().Componen();
    ControllaTerminazione();
    Hourglass::set(false);
    dopoFinestra();
}

void Main::cmdCorsi_Click()
{
    if (!domandaCorrente(QStringLiteral("cmdCorsi")))
        return;
    Recordset &rs = DE.rsCorsiSediInteressate;
    int righe = 0;
    // Each recordset step is retried on its own. The count is taken under a filter such as
    // "NumDoma=12 AND TipoCompo='SL'", and the filter is removed before closing.
    conRiprova([&] { chiudiSeAperto(rs); });
    conRiprova([&] { rs.open(); });
    conRiprova([&] { rs.setFilter(QStringLiteral("NumDoma=") + QString::number(gNumDoma)
                                  + QStringLiteral(" AND TipoCompo='SL'")); });
    conRiprova([&] { righe = rs.RecordCount(); });
    conRiprova([&] { rs.clearFilter(); });
    conRiprova([&] { rs.close(); });
    // Courses can be managed only when the application has at least one registered-office
    // component, type 'SL'.
    if (righe > 0) {
        if (!FinestreComandi().SelComp)
            return senzaFinestra();
        FinestreComandi().SelComp();
        ControllaTerminazione();
        Hourglass::set(false);
        dopoFinestra();
    } else {
        MessageBox::show(QStringLiteral("Nessun Componente di tipo SEDE LEGALE trovato nella base dati per l'Operatore "
                                        "presentatore della domanda selezionata.")
                             + aCapo + QStringLiteral("Impossibile gestire corsi "),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Gestione Corsi"));
    }
}

void Main::cmdSpostaCorsi_Click()
{
    const QString titolo = QStringLiteral("Riassegnazione Corsi");
    // An application already sent cannot have its courses reassigned.
    if (gDomandaStampata) {
        MessageBox::show(QStringLiteral("Domanda già inviata alla Provincia") + aCapo
                             + QStringLiteral("Non è possibile modificare l'assegnazione dei corsi alle sedi interessate"),
                         MsgButtons::Ok, MsgIcon::Exclamation, titolo);
        return;
    }
    {
        Recordset corsi;
        // A parameterised query: one row is enough to show that the application has courses.
        corsi.open(CorsiDB, QStringLiteral("SELECT Corso FROM CorsiProp WHERE NumDoma=?"), {gNumDoma});
        const bool nessuno = corsi.eof();
        corsi.close();
        if (nessuno) {
            MessageBox::show(QStringLiteral("Nessun corso inserito nella domanda selezionata."), MsgButtons::Ok,
                             MsgIcon::Critical, titolo);
            return;
        }
    }
    const int sedi = CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM QrySediInteressate WHERE NumDoma=?"),
                                    {gNumDoma}).toInt();
    // Reassigning needs at least two sites. A count of 1 (or 0) leaves nowhere to move a course.
    if (sedi <= 1) {
        MessageBox::show(QStringLiteral("C'è una sola sede disponibile per l'operatore selezionato nella provincia della "
                                        "domanda. Non è possibile alcuna riassegnazione."),
                         MsgButtons::Ok, MsgIcon::Critical, titolo);
        return;
    }
    // Nothing is reopened for a window that is not there yet.
    if (!FinestreComandi().Riass)
        return senzaFinestra();
    // The confirmation comes only after every check has passed and the window is known to exist.
    if (MessageBox::show(QStringLiteral("ATTENZIONE: prima di procedere assicurarsi che nessuna installazione CLIENT sia "
                                        "connessa alla base dati.")
                             + aCapo + aCapo + QStringLiteral("Continuare ?"),
                         MsgButtons::YesNo, MsgIcon::Information, titolo)
        != MsgResult::Yes)
        return;
    // The exclusive opening is required; if it fails, the program ends.
    if (!ApriBaseDatiEsclusiva())
        TerminaProgramma();
    // Whatever the window did, the clients get the database back: normal share mode again.
    try {
        FinestreComandi().Riass();
        ControllaTerminazione();
    } catch (const FineProgramma &) {
        // The end of the program passes through without reopening the database.
        throw;
    } catch (...) {
        // Any other exception first restores normal sharing and then goes on.
        RiapriBaseDatiNormale();
        throw;
    }
    RiapriBaseDatiNormale();
    Hourglass::set(false);
    dopoFinestra();
}

void Main::cmdStBozza_Click()
{
    if (!domandaCorrente(QStringLiteral("cmdStBozza")))
        return;
    // The print kind is set before the checks.
    gRichiestaStampa = QStringLiteral("Stampa Bozza");
    Recordset &rs = DE.rsQrySediInteressate;
    chiudiSeAperto(rs);
    rs.open();
    // gWhereDomanda selects the current application, and the draft needs its registered office.
    rs.setFilter(gWhereDomanda + QStringLiteral(" AND TipoCompo='SL'"));
    const bool nessuna = rs.RecordCount() == 0;
    rs.clearFilter();
    rs.close();
    if (nessuna) {
        MessageBox::show(QStringLiteral("Sede Legale dell'Operatore presentatore non trovata! Impossibile stampare la bozza."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Stampa Bozza"));
        return;
    }
    if (!FinestreComandi().ControllaDatiStampa || !FinestreComandi().SelBozza)
        return senzaFinestra();
    // The draft window opens only when the print checks pass. The header is refreshed either way.
    const bool ok = FinestreComandi().ControllaDatiStampa();
    ControllaTerminazione();
    if (ok) {
        FinestreComandi().SelBozza();
        ControllaTerminazione();
        Hourglass::set(false);
    }
    dopoFinestra();
}

void Main::cmdInvia1_Click()
{
    if (!domandaCorrente(QStringLiteral("cmdInvia1")))
        return;
    Recordset &rs = DE.rsCorsiProp;
    int righe = 0;
    conRiprova([&] { chiudiSeAperto(rs); });
    conRiprova([&] { rs.open(); });
    conRiprova([&] { rs.setFilter(QStringLiteral("NumDoma=") + QString::number(gNumDoma)); });
    conRiprova([&] { righe = rs.RecordCount(); });
    conRiprova([&] { rs.clearFilter(); });
    conRiprova([&] { rs.close(); });
    // Sending needs at least one course on the application.
    if (righe == 0) {
        MessageBox::show(QStringLiteral("Nessun corso sulla domanda selezionata: impossibile stampare e inviare la domanda!"),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Invio domanda"));
        return;
    }
    if (!FinestreComandi().ControllaDatiStampa || !FinestreComandi().Invia)
        return senzaFinestra();
    // As for the draft: the same print checks first, then the sending window, with the header
    // refreshed either way.
    const bool ok = FinestreComandi().ControllaDatiStampa();
    ControllaTerminazione();
    if (ok) {
        FinestreComandi().Invia();
        ControllaTerminazione();
        Hourglass::set(false);
    }
    dopoFinestra();
}

void Main::cmdAggInst_Click()
{
    if (!domandaCorrente(QStringLiteral("cmdAggInst")))
        return;
    // Nothing is reopened for a run that is not there yet.
    if (!FinestreComandi().frmInstOper || !FinestreComandi().AggiornaBaseDati)
        return senzaFinestra();
    try {
        // Two confirmations come first. Cancelling either leaves the database untouched and skips
        // the refresh below.
        if (MessageBox::show(QStringLiteral("Attivazione collegamento con Internet.") + aCapo
                                 + QStringLiteral("Procedere solo dopo aver aperto la connessione ") + aCapo
                                 + QStringLiteral("con il vostro Provider"),
                             MsgButtons::OkCancel, MsgIcon::Information, QStringLiteral("Trasmissione dati"))
            != MsgResult::Ok)
            return;
        if (MessageBox::show(QStringLiteral("ATTENZIONE: prima di procedere assicurarsi che nessuna installazione "
                                            "CLIENT sia connessa alla base dati.")
                                 + aCapo + aCapo + QStringLiteral("Continuare ?"),
                             MsgButtons::YesNo, MsgIcon::Information, QStringLiteral("Aggiornamento Base Dati"))
            != MsgResult::Yes)
            return;
        if (!ApriBaseDatiEsclusiva())
            TerminaProgramma();
        // The update wait panel with its text is shown before the operator list is built.
        ImpostaTestoAttesa(QStringLiteral("Aggiornamento base dati in corso.") + aCapo + QStringLiteral("Attendere..."));
        m_pnlAttesa->show();
        m_pnlAttesa->raise();

        QStringList elenco;
        Recordset &rs = DE.rsCorsiOper;
        if (!rs.isOpen())
            rs.open();
        // The shared recordset may have been left open at any row, so reading starts again from
        // the first.
        if (!rs.eof())
            rs.MoveFirst();
        while (!rs.eof()) {
            // Each row gives one entry of group, separator and operator code passed through
            // AllineaTesto. An entry already in the list is not added again.
            const QString voce = NonNull_Str(rs.Field(QStringLiteral("GrupOpe"))) + QStringLiteral("      - ")
                                 + AllineaTesto(NonNull_Str(rs.Field(QStringLiteral("Operatore"))), 5);
            if (!elenco.contains(voce))
                elenco.append(voce);
            rs.MoveNext();
        }
        rs.close();
        // The chosen list goes to the operator window. A result of 'annulla' skips the update; any
        // other result runs it.
        const QString esito = FinestreComandi().frmInstOper(
            elenco, QStringLiteral("Impostare la lista in modo che contenga gli Operatori da aggiornare, e quelli da inserire"));
        ControllaTerminazione();

        Hourglass::set(true);
        QCoreApplication::processEvents();
        if (esito != QLatin1String("annulla")) {
            const bool ok = FinestreComandi().AggiornaBaseDati();
            ControllaTerminazione();
            if (ok)
                MessageBox::show(QStringLiteral("Aggiornamento Base Dati effettuato."), MsgButtons::Ok,
                                 MsgIcon::Information, QStringLiteral("Aggiorna Base Dati"));
        }
        // Whether or not the update ran, the panel is hidden and the database opened again by
        // ApriBaseDati.
        m_pnlAttesa->hide();
        Hourglass::set(false);
        ApriBaseDati();
        // The update may have renamed the current application's operator: the header reads it again.
        SalvaVarIni();
    } catch (const DbError &e) {
        // Errors here are reported and the command returns without refreshing the header.
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + aCapo + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore imprevisto"));
        Hourglass::set(false);
        return;
    } catch (const RuntimeError &e) {
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + aCapo + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore imprevisto"));
        Hourglass::set(false);
        return;
    }
    dopoFinestra();
}

void Main::cmdScaricoCorsi_Click()
{
    ComandiPrincipali &c = FinestreComandi();
    if (!c.FrmScaricoDB || !c.CaricaCorsiApprovati || !c.FrmCorsiApprovatiScaricati)
        return senzaFinestra();
    Hourglass::set(true);
    QCoreApplication::processEvents();
    c.FrmScaricoDB();
    ControllaTerminazione();
    // No downloaded file means the download produced nothing to load, so the command stops
    // quietly.
    if (!ProgramFolder::existsIgnoringCase(ProgramFolder::path(), QStringLiteral("CorsiApprovati.tx1"))) {
        Hourglass::set(false);
        return;
    }
    // Only a successful load shows the list of downloaded courses.
    switch (c.CaricaCorsiApprovati()) {
    case EsitoCorsiApprovati::Acquisiti:
        MessageBox::show(QStringLiteral("Corsi Finanziati acquisiti correttamente."), MsgButtons::Ok,
                         MsgIcon::Information);
        c.FrmCorsiApprovatiScaricati();
        ControllaTerminazione();
        break;
    case EsitoCorsiApprovati::NonRiuscita:
        MessageBox::show(QStringLiteral("Si è verificato un errore in fase di acquisizione della base dati.") + aCapo
                         + QStringLiteral("E' necessario rieffettuare lo scarico."));
        break;
    case EsitoCorsiApprovati::Rinviata:
        // The run has said why: the user kept the earlier safety copy, which is no error.
        break;
    }
    Hourglass::set(false);
    dopoFinestra();
}

void Main::cmdOpzioni_Click()
{
    if (!FinestreComandi().frmOpzioni)
        return senzaFinestra();
    FinestreComandi().frmOpzioni();
    ControllaTerminazione();
    // The options caption was highlighted when clicked, and the options just saved may no longer
    // reset it. It is set back to plain 9-point text in the normal colour directly.
    QLabel *l = m_etichette.value(QStringLiteral("Label21"));
    QFont f = l->font();
    f.setUnderline(false);
    f.setPointSize(9);
    f.setBold(false);
    l->setFont(f);
    coloraTesto(l, coloreNormale);
    dopoFinestra();
}

void Main::cmdBackup_Click()
{
    if (!FinestreComandi().frmBackup)
        return senzaFinestra();
    // No header refresh follows the backup window.
    FinestreComandi().frmBackup();
}

void Main::cmdMailHelp_Click()
{
    if (!FinestreComandi().Browser)
        return senzaFinestra();
    // The notice comes before the mail window opens.
    MessageBox::show(QStringLiteral("Verrà ora precompilata una mail da inviare all'assitenza V.U.Q.") + aCapo
                         + QStringLiteral("E' opportuno indicare il numero di telefono, la persona di riferimento e il "
                                          "tipo di problema riscontrato"),
                     MsgButtons::Ok, MsgIcon::Information);
    FinestreComandi().Browser();
}

void Main::cmdHelp_Click()
{
    MostraAiuto(contestoAiuto);
}

void Main::cmdEsci_Click()
{
    close();
    // The close ends the program; the end reaches the caller once the event has been handled.
    ControllaTerminazione();
}

void Main::cmdAnnullaAgg_Click()
{
    // Cancelling clears the stored reply and hides the update wait panel.
    m_rispostaInet.clear();
    m_pnlAttesa->hide();
}

// ---------------------------------------------------------------------------------------------
// Exit

void Main::closeEvent(QCloseEvent *e)
{
    // The close is always accepted. A second close, or one after the end has been requested, does
    // nothing more.
    e->accept();
    if (m_inChiusura || TerminazioneRichiesta())
        return;
    // The flag blocks activations and refreshes while the program unloads.
    m_inChiusura = true;
    // The clock stops before unloading so it cannot write into a closing window.
    m_Timer->stop();
    // Unloading runs inside gestore, so the end it triggers stops there.
    gestore([this] { scaricamento(); });
}

void Main::scaricamento()
{
    Immagini::Scarica();
    // The database is closed before the copy, which reads its file.
    if (CorsiDB.isOpen())
        CorsiDB.close();
    gFileIni().setSezione(QStringLiteral("Installazione"));
    // The installation kind is read again from the ini file at exit. Only a server writes the
    // rotating copy.
    if (gFileIni().Leggi(QStringLiteral("Versione"), QString()) == QLatin1String("SERVER"))
        CopiaDiRiserva(ProgramFolder::path(), gPathDB, PasswordBaseDati().toUtf8());
    // The ini file is released last, just before the end of the program.
    RilasciaFileIni();
    TerminaProgramma();
}
