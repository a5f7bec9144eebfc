#include "ground/WindowKit.h"

#include "ground/ContestoDomanda.h"
#include "ground/General.h"
#include "ground/Immagini.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A disabled box or list takes the text colours of an enabled one (the plain ones, not a warning colour a
// window gave it); a box's grey background still tells it apart from one the user can type into.
void TestoLeggibile(QPalette &p, const QWidget *casella)
{
    const QPalette normale = QApplication::palette(casella);
    for (const auto ruolo : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, ruolo, normale.color(QPalette::Active, ruolo));
}

// An item of an open Lista: cut with "..." to the width of the list, shown whole as a tool tip when cut.
class VoceLista : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The air of the rows of a menu, as the list had before its items could be cut.
    QSize sizeHint(const QStyleOptionViewItem &opzione, const QModelIndex &indice) const override
    {
        QSize misura = QStyledItemDelegate::sizeHint(opzione, indice);
        misura.setHeight(qMax(misura.height(), opzione.fontMetrics.height() + 8));
        return misura;
    }

    void paint(QPainter *pittore, const QStyleOptionViewItem &opzione, const QModelIndex &indice) const override
    {
        QStyledItemDelegate::paint(pittore, Visibile(opzione, opzione.widget), indice);
    }

    bool helpEvent(QHelpEvent *evento, QAbstractItemView *vista, const QStyleOptionViewItem &opzione,
                   const QModelIndex &indice) override
    {
        if (evento->type() != QEvent::ToolTip || !indice.isValid())
            return QStyledItemDelegate::helpEvent(evento, vista, opzione, indice);
        const QStyleOptionViewItem visibile = Visibile(opzione, vista);
        if (sizeHint(visibile, indice).width() > visibile.rect.width())
            QToolTip::showText(evento->globalPos(), indice.data(Qt::DisplayRole).toString(), vista->viewport(),
                               visibile.rect);
        else
            QToolTip::hideText();
        return true;
    }

private:
    // The list may lay its items out as wide as the longest one: each is drawn, and cut, to the width
    // that shows.
    static QStyleOptionViewItem Visibile(const QStyleOptionViewItem &opzione, const QWidget *vista)
    {
        QStyleOptionViewItem visibile(opzione);
        if (const auto *elenco = qobject_cast<const QAbstractItemView *>(vista))
            visibile.rect.setRight(qMin(visibile.rect.right(), elenco->viewport()->rect().right()));
        return visibile;
    }
};

// The drop-down list of Lista, its open list kept within its window.
class ListaKit : public QComboBox
{
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        // Qt widens the open list to its longest item, past the window to the screen's edge: it may take
        // the room from the list's left edge to its window's right edge, no more.
        const int destra = window()->mapToGlobal(QPoint(window()->width(), 0)).x();
        const int spazio = destra - mapToGlobal(QPoint(0, 0)).x();
        view()->parentWidget()->setMaximumWidth(qMax(width(), spazio));
        QComboBox::showPopup();
    }
};


QRect &schermoSostituito()
{
    static QRect area;
    return area;
}

// The window manager's frame around a window: known once the window is shown in a frame, else a title bar
// and thin borders as most desktops draw them.
QMargins CorniceFinestra(const QWidget *finestra)
{
    const QRect esterno = finestra->frameGeometry();
    const QRect interno = finestra->geometry();
    if (finestra->isVisible() && esterno != interno)
        return QMargins(interno.left() - esterno.left(), interno.top() - esterno.top(), esterno.right() - interno.right(),
                        esterno.bottom() - interno.bottom());
    const int bordo = 4;
    const int titolo = qMax(finestra->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, finestra),
                            2 * finestra->fontMetrics().height());
    return QMargins(bordo, titolo + bordo, bordo, bordo);
}

// True when the item is a row of buttons (and the room between them), as the command row that ends a window.
bool RigaDiPulsanti(QLayoutItem *voce)
{
    QLayout *riga = voce ? voce->layout() : nullptr;
    if (!riga || !qobject_cast<QHBoxLayout *>(riga))
        return false;
    bool pulsanti = false;
    for (int i = 0; i < riga->count(); ++i) {
        QLayoutItem *parte = riga->itemAt(i);
        if (parte->spacerItem())
            continue;
        if (!parte->widget() || !qobject_cast<QAbstractButton *>(parte->widget()))
            return false;
        pulsanti = true;
    }
    return pulsanti;
}

// Moves the window's layout, with the controls it holds, into a scroll area that fills the window. The
// window's own background shows through. A row of buttons that ends the window stays below the scroll
// area, so its commands (save, exit) show whatever part of the rest is scrolled to.
void MettiInScorrimento(QWidget *finestra)
{
    QLayout *interno = finestra->layout();
    QLayout *comandi = nullptr;
    if (auto *colonna = qobject_cast<QVBoxLayout *>(interno); colonna && RigaDiPulsanti(colonna->itemAt(colonna->count() - 1)))
        comandi = colonna->takeAt(colonna->count() - 1)->layout();
    auto *contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("contenuto"));
    contenuto->setLayout(finestra->layout());
    auto *scorrimento = new QScrollArea(finestra);
    scorrimento->setObjectName(QStringLiteral("scorrimento"));
    scorrimento->setFrameShape(QFrame::NoFrame);
    scorrimento->setWidgetResizable(true);
    scorrimento->setWidget(contenuto);
    scorrimento->viewport()->setAutoFillBackground(false);
    contenuto->setAutoFillBackground(false);
    // The window's surface under the content still hears the pointer.
    contenuto->setMouseTracking(finestra->hasMouseTracking());
    scorrimento->viewport()->setMouseTracking(finestra->hasMouseTracking());
    auto *fuori = new QVBoxLayout(finestra);
    fuori->setContentsMargins(0, 0, 0, 0);
    fuori->addWidget(scorrimento);
    if (comandi) {
        const QMargins margini = interno->contentsMargins();
        fuori->setSpacing(0);
        fuori->addLayout(comandi);
        comandi->setContentsMargins(margini.left(), 0, margini.right(), margini.bottom());
        QMargins restanti = margini;
        restanti.setBottom(0);
        interno->setContentsMargins(restanti);
    }
    // Moved while it shows: the scroll area shows with it.
    if (finestra->testAttribute(Qt::WA_WState_Visible))
        scorrimento->show();
}

namespace {

// The key press of Return or Enter, with or without modifiers; null for any other event.
const QKeyEvent *tastoInvio(QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress)
        return nullptr;
    const auto *tasto = static_cast<QKeyEvent *>(evento);
    return tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter ? tasto : nullptr;
}

// Acted on once however long the key is held, and never with Ctrl, Shift or Alt.
bool invioSemplice(const QKeyEvent *tasto)
{
    return !tasto->isAutoRepeat() && (tasto->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}

// Return and Enter on a push or tool button that holds the focus press it; check boxes and option buttons
// keep Qt's own keys.
class InvioSuiPulsanti : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        const QKeyEvent *tasto = tastoInvio(evento);
        if (!tasto)
            return false;
        auto *pulsante = qobject_cast<QAbstractButton *>(oggetto);
        if (!pulsante || !(qobject_cast<QPushButton *>(pulsante) || qobject_cast<QToolButton *>(pulsante)))
            return false;
        if (pulsante->window()->focusWidget() != pulsante || !pulsante->isEnabled()
            || !(pulsante->focusPolicy() & Qt::TabFocus))
            return false;
        // Pressed once however long the key is held, and never with Ctrl, Shift or Alt: a push button of a
        // dialog would take those too.
        if (invioSemplice(tasto))
            pulsante->click();
        return true;
    }
};

// Return on a grid or list: a double click on its highlighted row. Qt would let the key go on to the
// window's default button after activating the row.
class InvioSullElenco : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        const QKeyEvent *tasto = tastoInvio(evento);
        if (!tasto)
            return false;
        auto *elenco = static_cast<QAbstractItemView *>(oggetto);
        const QModelIndex riga = elenco->currentIndex();
        if (riga.isValid() && invioSemplice(tasto))
            emit elenco->doubleClicked(riga);
        return true;
    }
};

void InstallaAllAvvio()
{
    Kit::InstallaInvioSuiPulsanti();
}

// What a window asked of Adatta (its least size, its border, centred or not), kept on the window, so that
// its first showing fits it again once its texts are in place.
constexpr char MinimaKit[] = "karvelosMinima";
constexpr char BordoKit[] = "karvelosBordo";
constexpr char CentraKit[] = "karvelosCentra";
// Set once the window has been fitted as it first showed.
constexpr char MostrataKit[] = "karvelosMostrata";

// A window of Qt's own (a message box, a file dialog) sizes itself; a window of the program is a class
// of its own, or a plain window the program fills.
bool FinestraDelProgramma(const QWidget *w)
{
    if (!w->isWindow() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog))
        return false;
    const QByteArray classe = w->metaObject()->className();
    return !classe.startsWith('Q') || classe == "QWidget" || classe == "QDialog" || classe == "QMainWindow";
}

// A window that no one sized is sized the first time it shows, so no window of the program, a new one
// included, leaves the screen or cuts its texts at a larger font.
class AdattaAllaComparsa : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        if (evento->type() != QEvent::Show || !oggetto->isWidgetType())
            return false;
        auto *finestra = static_cast<QWidget *>(oggetto);
        if (!FinestraDelProgramma(finestra) || finestra->property(MostrataKit).toBool())
            return false;
        finestra->setProperty(MostrataKit, true);
        Kit::AdattaAlMostrare(finestra);
        return false;
    }
};

void InstallaAdattaAllAvvio()
{
    static QPointer<QObject> filtro;
    if (filtro || !QCoreApplication::instance())
        return;
    filtro = new AdattaAllaComparsa(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filtro);
}

}

Q_COREAPP_STARTUP_FUNCTION(InstallaAllAvvio)
Q_COREAPP_STARTUP_FUNCTION(InstallaAdattaAllAvvio)

namespace Kit {

QLabel *Etichetta(QWidget *padre, const char *nome, bool riquadro)
{
    return Etichetta(padre, nome, riquadro ? Cornice::Riquadro : Cornice::Nessuna);
}

QLabel *Etichetta(QWidget *padre, const char *nome, Cornice cornice)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QLatin1String(nome));
    // The value is data (a name as stored): a name that looks like markup is shown as typed.
    l->setTextFormat(Qt::PlainText);
    if (cornice == Cornice::Riquadro) {
        l->setFrameShape(QFrame::Box);
    } else if (cornice == Cornice::Incasso) {
        Incassa(l);
        l->setAutoFillBackground(true);
        l->setBackgroundRole(QPalette::Base);
        l->setMargin(3);
    }
    return l;
}

QLabel *Didascalia(QWidget *padre, const char *nome, const QString &testo)
{
    auto *l = new QLabel(testo, padre);
    l->setObjectName(QLatin1String(nome));
    l->setTextFormat(Qt::PlainText);
    return l;
}

void SuggerimentoComeScritto(QWidget *w, const QString &testo)
{
    if (!Qt::mightBeRichText(testo)) {
        w->setToolTip(testo);
        return;
    }
    // Qt takes a tip for markup by a tag (or "&lt;") on its first line. A word joiner, which shows nothing,
    // after each '<' and '&' keeps the tip plain text, laid out as every plain tip: one line, wrapped only
    // where the screen is narrower.
    QString semplice;
    semplice.reserve(testo.size() + 8);
    for (const QChar c : testo) {
        semplice += c;
        if (c == QLatin1Char('<') || c == QLatin1Char('&'))
            semplice += QChar(0x2060);
    }
    w->setToolTip(semplice);
}

QLineEdit *Casella(QWidget *padre, const char *nome, int massimo, Qt::Alignment allineamento)
{
    auto *c = new QLineEdit(padre);
    c->setObjectName(QLatin1String(nome));
    if (massimo > 0)
        c->setMaxLength(massimo);
    c->setAlignment(allineamento | Qt::AlignVCenter);
    // setText leaves the cursor after the value, so a long one would show its end. Typing marks the box
    // modified and leaves the cursor where it is.
    QObject::connect(c, &QLineEdit::textChanged, c, [c] {
        if (!c->isModified())
            c->setCursorPosition(0);
    });
    // What is typed in a record's field leaves the program in the code page.
    SoloCodicePagina(c);
    Leggibile(c);
    return c;
}

QComboBox *Lista(QWidget *padre, const char *nome, int caratteri)
{
    auto *c = new ListaKit(padre);
    c->setObjectName(QLatin1String(nome));
    c->setEditable(false);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(caratteri);
    c->setItemDelegate(new VoceLista(c));
    c->view()->setTextElideMode(Qt::ElideRight);
    c->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Leggibile(c);
    return c;
}

void Blocca(QLineEdit *casella, bool bloccata)
{
    casella->setReadOnly(bloccata);
    QPalette p = casella->parentWidget() ? casella->parentWidget()->palette() : QPalette();
    if (bloccata) {
        // A window with a picture for background has no colour of its own (its brush's colour is black):
        // the box then takes the grey of a plain window.
        const QColor grigio = QApplication::palette(casella).color(QPalette::Window);
        for (const auto gruppo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QBrush fondo = p.brush(gruppo, QPalette::Window);
            p.setColor(gruppo, QPalette::Base, fondo.style() == Qt::SolidPattern ? fondo.color() : grigio);
        }
    }
    TestoLeggibile(p, casella);
    casella->setPalette(p);
}

void Allarga(QLineEdit *casella, const QString &piuLungo)
{
    // What QLineEdit::sizeHint() adds around its text (the text margins, 2 pixels a side and the frame),
    // and a character's air after the text.
    const QFontMetrics fm = casella->fontMetrics();
    const QMargins margini = casella->textMargins();
    const QSize testo(fm.horizontalAdvance(piuLungo) + fm.averageCharWidth() + margini.left() + margini.right() + 2 * 2,
                      fm.height());
    QStyleOptionFrame opzione;
    opzione.initFrom(casella);
    QStyle *stile = casella->style();
    opzione.lineWidth = casella->hasFrame() ? stile->pixelMetric(QStyle::PM_DefaultFrameWidth, &opzione, casella) : 0;
    casella->setMinimumWidth(stile->sizeFromContents(QStyle::CT_LineEdit, &opzione, testo, casella).width());
}

void Spegni(QWidget *casella)
{
    if (auto *riga = qobject_cast<QLineEdit *>(casella))
        riga->setReadOnly(true);
    else if (auto *testo = qobject_cast<QPlainTextEdit *>(casella))
        testo->setReadOnly(true);
    casella->setEnabled(false);
    QPalette p = casella->palette();
    p.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    TestoLeggibile(p, casella);
    casella->setPalette(p);
}

void Leggibile(QWidget *casella)
{
    QPalette p = casella->palette();
    TestoLeggibile(p, casella);
    casella->setPalette(p);
}

void Incassa(QFrame *cornice)
{
    cornice->setFrameShape(QFrame::Panel);
    cornice->setFrameShadow(QFrame::Sunken);
}

QToolButton *Pulsante(QWidget *padre, const char *nome, const QString &suggerimento, const QString &immagine)
{
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nome));
    b->setToolTip(suggerimento);
    b->setIconSize(QSize(32, 32));
    if (!immagine.isEmpty())
        b->setIcon(Immagini::Icona(immagine));
    return b;
}

QHBoxLayout *RigaConferma(QWidget *padre, QToolButton *&conferma, const char *nomeConferma, QToolButton *&annulla,
                          const char *nomeAnnulla)
{
    auto *riga = new QHBoxLayout;
    riga->addStretch(1);
    conferma = Pulsante(padre, nomeConferma, QStringLiteral("Conferma"), QStringLiteral("imgConferma"));
    annulla = Pulsante(padre, nomeAnnulla, QStringLiteral("Annulla"), QStringLiteral("imgAnnulla"));
    riga->addWidget(conferma);
    riga->addWidget(annulla);
    return riga;
}

QTableWidget *Griglia(QWidget *padre, const char *nome, const QStringList &intestazioni)
{
    auto *g = new QTableWidget(0, intestazioni.size(), padre);
    g->setObjectName(QLatin1String(nome));
    g->setHorizontalHeaderLabels(intestazioni);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    TastiElenco(g);
    return g;
}

void TastiElenco(QAbstractItemView *elenco)
{
    // A table moves from cell to cell with Tab, round and round, and never lets the user out.
    elenco->setTabKeyNavigation(false);
    elenco->installEventFilter(new InvioSullElenco(elenco));
}

ModelloTestata ModelloDomanda()
{
    return {QStringLiteral(" Domanda selezionata"), "frmOperPres", {"lblGrOpePres", "lblOpePres", "lblDenOpePres", "lblProposta"},
            QStringLiteral("Domanda"), Cornice::Riquadro};
}

ModelloTestata ModelloOperatore()
{
    return {QStringLiteral(" Operatore selezionato"), nullptr, {"lblGrOpe", "lblOpe", "lblDenOpe", nullptr}, QString(), Cornice::Nessuna};
}

Testata FrameDomanda(QWidget *padre, const ModelloTestata &modello)
{
    Testata t;
    t.frame = new QGroupBox(modello.titolo, padre);
    if (modello.nomeFrame)
        t.frame->setObjectName(QLatin1String(modello.nomeFrame));
    if (modello.titoloEvidenziato)
        t.frame->setStyleSheet(QStringLiteral("QGroupBox#%1 { color: darkblue; font-style: italic; }")
                                   .arg(t.frame->objectName()));
    auto *riga = new QHBoxLayout(t.frame);
    t.grupOpe = Etichetta(t.frame, modello.nomi[0], modello.cornice);
    t.operatore = Etichetta(t.frame, modello.nomi[1], modello.cornice);
    t.denominazione = Etichetta(t.frame, modello.nomi[2], modello.cornice);
    riga->addWidget(t.grupOpe);
    riga->addWidget(t.operatore);
    riga->addWidget(t.denominazione, 1);
    if (modello.nomi[3]) {
        t.proposta = Etichetta(t.frame, modello.nomi[3], modello.cornice);
        if (modello.staccoNumero > 0)
            riga->addSpacing(modello.staccoNumero);
        auto *didascalia = new QLabel(modello.didascaliaNumero, t.frame);
        didascalia->setObjectName(QStringLiteral("lblDomanda"));
        riga->addWidget(didascalia);
        riga->addWidget(t.proposta);
    }
    return t;
}

void Testata::Riempi() const
{
    grupOpe->setText(gGrupOpe);
    operatore->setText(gOperatore.trimmed());
    denominazione->setText(gDenominazioneOP);
    if (proposta)
        proposta->setText(QString::number(gNumDoma));
}

QLabel *Riga(QGridLayout *griglia, int &riga, const QString &didascalia, QWidget *campo, int colonne)
{
    auto *l = new QLabel(didascalia, griglia->parentWidget());
    griglia->addWidget(l, riga, 0);
    griglia->addWidget(campo, riga++, 1, 1, colonne);
    return l;
}

QLabel *Riga(QGridLayout *griglia, int &riga, const QString &didascalia, QLayout *campo, int colonne)
{
    auto *l = new QLabel(didascalia, griglia->parentWidget());
    griglia->addWidget(l, riga, 0);
    griglia->addLayout(campo, riga++, 1, 1, colonne);
    return l;
}

void RigaDoppia(QGridLayout *griglia, int &riga, const QString &didascalia1, QWidget *campo1,
                const QString &didascalia2, QWidget *campo2)
{
    QWidget *padre = griglia->parentWidget();
    griglia->addWidget(new QLabel(didascalia1, padre), riga, 0);
    griglia->addWidget(campo1, riga, 1);
    griglia->addWidget(new QLabel(didascalia2, padre), riga, 2);
    griglia->addWidget(campo2, riga++, 3);
}

QRect AreaSchermo(const QWidget *finestra)
{
    if (!schermoSostituito().isEmpty())
        return schermoSostituito();
    const QScreen *schermo = finestra && finestra->screen() ? finestra->screen() : QGuiApplication::primaryScreen();
    return schermo ? schermo->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SostituisciSchermo(const QRect &area)
{
    schermoSostituito() = area;
}

void Adatta(QWidget *finestra, QSize minima, Bordo bordo, bool centra)
{
    // Fitted again (a longer text filled in later): the content already in its scroll area is measured.
    auto *giaInScorrimento = finestra->findChild<QScrollArea *>(QStringLiteral("scorrimento"), Qt::FindDirectChildrenOnly);
    QLayout *layout = giaInScorrimento && giaInScorrimento->widget() ? giaInScorrimento->widget()->layout()
                                                                       : finestra->layout();
    // Below a scroll area: the command row kept out of it.
    int altezzaComandi = 0;
    if (giaInScorrimento && finestra->layout())
        for (int i = 0; i < finestra->layout()->count(); ++i)
            if (QLayout *comandi = finestra->layout()->itemAt(i)->layout())
                altezzaComandi += comandi->totalSizeHint().height();
    const QRect area = AreaSchermo(finestra);
    const QMargins cornice = CorniceFinestra(finestra);
    const QSize massima = area.size().shrunkBy(cornice).expandedTo(QSize(1, 1));
    if (!layout) {
        // Laid out by hand: it only keeps within the screen.
        finestra->setMinimumSize(finestra->minimumSize().boundedTo(massima));
        finestra->setMaximumSize(finestra->maximumSize().boundedTo(massima));
        finestra->resize(finestra->size().expandedTo(minima).boundedTo(massima));
        if (centra)
            Colloca(finestra, area.center());
        return;
    }
    layout->activate();
    const QSize voluta = (layout->totalSizeHint() + QSize(0, altezzaComandi)).expandedTo(minima);
    // Wrapped text is taller in a narrower window.
    const auto altezzaPer = [&](int larghezza) {
        return layout->hasHeightForWidth()
                   ? qMax(layout->totalHeightForWidth(larghezza) + altezzaComandi, minima.height())
                   : voluta.height();
    };
    QSize dimensione(qMin(voluta.width(), massima.width()), 0);
    dimensione.setHeight(qMin(altezzaPer(dimensione.width()), massima.height()));
    const QSize minimo = layout->totalMinimumSize() + QSize(0, altezzaComandi);
    const bool scorre = minimo.width() > dimensione.width() || minimo.height() > dimensione.height()
                        || (layout->hasHeightForWidth()
                            && layout->totalHeightForWidth(dimensione.width()) + altezzaComandi > dimensione.height());
    if (scorre) {
        if (!giaInScorrimento)
            MettiInScorrimento(finestra);
        // The content keeps the size it asks for; a scroll bar takes its room beside it.
        const int barra = finestra->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, finestra);
        QSize conBarre = voluta;
        if (altezzaPer(qMin(voluta.width(), massima.width())) > massima.height())
            conBarre.rwidth() += barra;
        if (conBarre.width() > massima.width())
            conBarre.rheight() += barra;
        dimensione = conBarre.boundedTo(massima);
    }
    if (bordo == Bordo::Fisso) {
        finestra->setFixedSize(dimensione);
    } else {
        finestra->setMaximumSize(massima);
        finestra->resize(dimensione);
    }
    finestra->setProperty(MinimaKit, minima);
    finestra->setProperty(BordoKit, int(bordo));
    finestra->setProperty(CentraKit, centra);
    if (centra)
        Colloca(finestra, area.center());
}

void AdattaAlMostrare(QWidget *finestra)
{
    const bool collocata = finestra->testAttribute(Qt::WA_Moved);
    const QPoint centro = finestra->frameGeometry().center();
    if (finestra->property(MinimaKit).isValid()) {
        // Fitted before its texts were all in place: fitted again as it asked.
        Adatta(finestra, finestra->property(MinimaKit).toSize(), Bordo(finestra->property(BordoKit).toInt()),
               finestra->property(CentraKit).toBool());
        if (finestra->property(CentraKit).toBool())
            return;
    } else {
        // A fixed window keeps a fixed border; the size its design gave it before showing is the least it takes.
        const bool fissa = finestra->minimumSize() == finestra->maximumSize()
                           || finestra->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
        const QSize progetto = finestra->testAttribute(Qt::WA_Resized) ? finestra->size() : QSize();
        Adatta(finestra, progetto, fissa ? Bordo::Fisso : Bordo::Ridimensionabile);
    }
    // Placed already (a dialog over its parent): it keeps its centre there, its frame on the screen. Else
    // the window manager places it.
    if (collocata)
        Colloca(finestra, centro);
}

void Colloca(QWidget *finestra, QPoint centro)
{
    const QRect area = AreaSchermo(finestra);
    QRect esterno(QPoint(), finestra->size().grownBy(CorniceFinestra(finestra)));
    esterno.moveCenter(centro);
    // Within the area where it fits; never above or left of it: the title bar stays on the screen.
    esterno.moveLeft(qMax(qMin(esterno.left(), area.right() + 1 - esterno.width()), area.left()));
    esterno.moveTop(qMax(qMin(esterno.top(), area.bottom() + 1 - esterno.height()), area.top()));
    finestra->move(esterno.topLeft());
}

void InstallaInvioSuiPulsanti()
{
    static QPointer<QObject> filtro;
    if (filtro || !QCoreApplication::instance())
        return;
    filtro = new InvioSuiPulsanti(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filtro);
}

bool TastoAiuto(QKeyEvent *evento, int contestoAiuto)
{
    if (evento->key() != Qt::Key_F1)
        return false;
    MostraAiuto(contestoAiuto);
    return true;
}

bool TastoSenzaChiusura(QKeyEvent *evento, int contestoAiuto)
{
    return TastoAiuto(evento, contestoAiuto) || evento->key() == Qt::Key_Escape;
}

FinestraSenzaChiusura::FinestraSenzaChiusura(QWidget *parent, int contestoAiuto, Qt::WindowFlags flags)
    : QDialog(parent, flags ? flags
                            : Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_contestoAiuto(contestoAiuto)
{
}

void FinestraSenzaChiusura::reject()
{
    if (m_chiusa)
        QDialog::reject();
}

void FinestraSenzaChiusura::Chiudi(int risultato)
{
    m_chiusa = true;
    done(risultato);
}

void FinestraSenzaChiusura::closeEvent(QCloseEvent *event)
{
    if (!m_chiusa)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void FinestraSenzaChiusura::keyPressEvent(QKeyEvent *event)
{
    if (!TastoSenzaChiusura(event, m_contestoAiuto))
        QDialog::keyPressEvent(event);
}

} // namespace Kit
