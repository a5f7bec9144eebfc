/*
 * Edits the courses of the current site one at a time, reading them from the shared recordset
 * DE.rsQryCorsi filtered by gWhereSede and sorted by application, site and course code. Form_Load
 * opens the recordset and fills the lookup lists, and AggControl copies the current row into the
 * controls. The selection handlers refill the dependent lists in the chain asse, misura, azione,
 * then destinations, types and training types; Seleziona runs them for the program's selections
 * just as for the user's. Every command that leaves the course passes through
 * SalvaPrimaDiLasciare, which validates a changed course and writes it through AggQuery; after
 * each write the recordset is re-read and TrovaCorso stands on the course by its code. The flags
 * m_nessunCorso, m_inserimentoInCorso and m_chiusa decide which buttons are enabled and stop a
 * command once the window has closed itself.
 */
#include "courses/Corsi.h"

#include "courses/ContestoCorso.h"
#include "courses/EleCorsi.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString TitoloCorsi = QStringLiteral("Corsi proposti");
const QString TitoloConcorrente = QStringLiteral("Accesso concorrente");
// Shown in the course code label while no stored course is on screen: an empty site, a new course,
// or a duplicate not yet saved.
const QString NessunCodice = QStringLiteral(" ---- ");
// A stored value that its list no longer offers is shown as an extra item, marked.
constexpr int RuoloMancante = Qt::UserRole + 7;
const QString AvvisoMancante = QStringLiteral("Valore non più presente nelle tabelle: verificare prima di salvare.");

// A load that cannot show the row (a Null where a value is needed, a bad date).
struct AnomaliaCaricamento
{
    QString descrizione;
};

// A boxed value of the header is never lower than a line of its text, whatever the font.
void AltezzaRiquadro(QLabel *l)
{
    // A 16-pixel line with a 1-pixel frame and no margin asks for 16 + 2 = 18 pixels, which is
    // raised to the 22-pixel floor.
    l->setMinimumHeight(qMax(22, l->fontMetrics().height() + 2 * (l->frameWidth() + l->margin())));
}

QLabel *Riquadro(QWidget *padre, const char *nome, const QColor &colore)
{
    QLabel *l = Kit::Etichetta(padre, nome);
    AltezzaRiquadro(l);
    QPalette p = l->palette();
    // Only the text colour changes; the frame and background keep the kit's look.
    p.setColor(QPalette::WindowText, colore);
    l->setPalette(p);
    return l;
}

// Sets a name into the course name box and shows its start. setText leaves the cursor after the text,
// and the box's own return to the start runs only when the text changes (the same name set again on
// leaving the box or on reloading the course after a save would show its end).
void MettiNome(QLineEdit *casella, const QString &nome)
{
    if (casella->text() != nome)
        casella->setText(nome);
    casella->setCursorPosition(0);
}

} // namespace

// A name in the header: as much as fits, with "…" where it is cut; the tip holds it whole.
class EtichettaNome : public QLabel
{
public:
    // A stored name is shown as typed, never read as markup.
    explicit EtichettaNome(QWidget *padre) : QLabel(padre) { setTextFormat(Qt::PlainText); }

    // Keeps the whole name for later resizes, puts it in the tooltip as written, then fits the
    // shown text to the width.
    void setNome(const QString &nome)
    {
        m_nome = nome;
        Kit::SuggerimentoComeScritto(this, nome);
        Adatta();
    }

protected:
    void resizeEvent(QResizeEvent *evento) override
    {
        QLabel::resizeEvent(evento);
        // Every new width needs the cut redone from the whole name, never from the text already
        // cut.
        Adatta();
    }
    void showEvent(QShowEvent *evento) override
    {
        QLabel::showEvent(evento);
        // The first show is the first moment the label has its real width.
        Adatta();
    }

private:
    // Until it is shown the label has no width of its own: it holds the whole name.
    void Adatta()
    {
        if (!isVisible()) {
            setText(m_nome);
            return;
        }
        // The room QLabel gives its text: inside the frame and the margins, less the indent a framed label
        // takes, as its size is measured (it draws with half of it).
        int rientro = indent();
        // A negative indent means QLabel's automatic one: for a framed label, the width of an 'x'
        // less twice the margin. An 'x' of 7 pixels with no margin gives 7, so a content width of
        // 200 leaves 193 for the text.
        if (rientro < 0)
            rientro = frameWidth() > 0 ? qMax(0, fontMetrics().horizontalAdvance(QLatin1Char('x')) - 2 * margin()) : 0;
        const int spazio = contentsRect().width() - 2 * margin() - rientro;
        // elidedText keeps as many leading characters as fit and ends them with an ellipsis; a
        // negative room is passed as 0.
        setText(fontMetrics().elidedText(m_nome, Qt::ElideRight, qMax(0, spazio)));
    }

    QString m_nome;
};

namespace {

EtichettaNome *RiquadroNome(QWidget *padre, const char *nome, const QColor &colore)
{
    auto *l = new EtichettaNome(padre);
    l->setObjectName(QLatin1String(nome));
    l->setFrameShape(QFrame::Box);
    AltezzaRiquadro(l);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colore);
    l->setPalette(p);
    // Its width comes from the layout, never from the name.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

void Marca(QComboBox *lista)
{
    // The list is marked only when its current item carries the role; no selection counts as
    // unmarked.
    const bool mancante = lista->currentIndex() >= 0 && lista->itemData(lista->currentIndex(), RuoloMancante).toBool();
    // Starting from the application's palette for combo boxes resets a list that was red before,
    // once its current item is no longer marked.
    QPalette p = QApplication::palette(lista);
    // Only the enabled look turns red: a disabled list keeps the kit's readable look.
    if (mancante) {
        for (QPalette::ColorGroup gruppo : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(gruppo, QPalette::ButtonText, QColor(0xB0, 0x00, 0x00));
            p.setColor(gruppo, QPalette::Text, QColor(0xB0, 0x00, 0x00));
        }
    }
    lista->setPalette(p);
    Kit::Leggibile(lista);
    // The warning tip is removed as soon as the selection is a value the list offers.
    lista->setToolTip(mancante ? AvvisoMancante : QString());
}

// Drops the marked items that are not selected (after a choice or before a new selection).
void TogliMancanti(QComboBox *lista, bool ancheSelezionato)
{
    // Walks from the end so that each removal leaves the indexes still to visit unchanged.
    for (int i = lista->count() - 1; i >= 0; --i)
        if (lista->itemData(i, RuoloMancante).toBool() && (ancheSelezionato || i != lista->currentIndex()))
            lista->removeItem(i);
}

// Refills a list with "code  description" items, after an empty one when conVuota.
void RiempiVoci(QComboBox *lista, const QList<VoceTabella> &voci, bool conVuota)
{
    lista->clear();
    // The leading empty item is the "no choice" entry that Seleziona with index 0 selects.
    if (conVuota)
        lista->addItem(QString());
    for (const VoceTabella &v : voci)
        lista->addItem(VoceCodice(v.codice, v.descrizione));
}

QString Testo(const QVariant &v)
{
    return Convert::toText(v);
}

// The description of a course's stored activity type; "" when its action no longer has it (the list then
// shows no type, and the course counts as changed) - without a box, as the marked values show it.
QString DescrizioneTipologia(const RigaCorso &r)
{
    try {
        // All four codes are compared ignoring letter case.
        return Testo(CorsiDB.scalar(QStringLiteral("SELECT DesTipologia FROM AzioneTipologia "
                                                   "WHERE CodAsse = ? COLLATE NOCASE AND CodMisura = ? COLLATE NOCASE "
                                                   "AND CodAzione = ? COLLATE NOCASE "
                                                   "AND CodTipologia = ? COLLATE NOCASE"),
                                    {Testo(r.codAsse), Testo(r.codMisura), Testo(r.codAzione), Testo(r.tipologia)}));
    } catch (const DbError &e) {
        // Only a missing row becomes an empty description; any other database error reaches the
        // caller.
        if (e.number() != DbErr::NoCurrentRow)
            throw;
        return QString();
    }
}

// Shows a stored value whole: a value longer than what the box lets the user type widens the box's
// limit for as long as it is shown, instead of being cut (1000 participants in a three-digit box).
void MostraSenzaTagliare(QLineEdit *casella, const QString &testo)
{
    static const char *const limite = "limiteDigitazione";
    // The box's own limit is stored once, on first use, so later calls measure against it rather
    // than against a limit an earlier value widened.
    if (!casella->property(limite).isValid())
        casella->setProperty(limite, casella->maxLength());
    // With a limit of 3, "1000" raises it to 4, and a later "12" brings it back to 3.
    casella->setMaxLength(qMax(casella->property(limite).toInt(), int(testo.size())));
    casella->setText(testo);
}

} // namespace

std::function<void(QWidget *)> &StampaBozzaCorso()
{
    // A single hook shared by every caller. It stays empty until something assigns it, and
    // cmdStampa_Click checks it before calling.
    static std::function<void(QWidget *)> stampa;
    return stampa;
}


Corsi::Corsi(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, 22000)
{
    // All widgets exist before Form_Load touches any of them.
    CostruisciFinestra();
    Form_Load();
}

Corsi::~Corsi() = default;

void Corsi::CostruisciFinestra()
{
    setObjectName(QStringLiteral("Corsi"));
    setWindowTitle(QStringLiteral("Sez. 3 - Corsi Proposti"));
    setModal(true);
    const QColor verde(0x00, 0x80, 0x00), rossoScuro(0x80, 0x00, 0x00);
    auto *layout = new QVBoxLayout(this);

    auto *testata = new QGroupBox(QStringLiteral(" Domanda e corso selezionati "), this);
    auto *gt = new QGridLayout(testata);
    lblGrOpe = Riquadro(testata, "lblGrOpe", verde);
    lblOpe = Riquadro(testata, "lblOpe", verde);
    lblCompo = Riquadro(testata, "lblCompo", verde);
    // Names use the eliding label, while codes use plain boxed labels.
    lblDenCompo = RiquadroNome(testata, "lblDenCompo", rossoScuro);
    lblProposta = Riquadro(testata, "lblProposta", rossoScuro);
    lblCorso = Riquadro(testata, "lblCorso", verde);
    lblQuali = RiquadroNome(testata, "lblQuali", rossoScuro);
    for (QLabel *l : {lblGrOpe, lblOpe, lblCompo, lblCorso, lblProposta})
        l->setAlignment(Qt::AlignCenter);
    lblGrOpe->setMinimumWidth(28);
    lblOpe->setMinimumWidth(56);
    lblCompo->setMinimumWidth(56);
    lblCorso->setMinimumWidth(56);
    lblProposta->setMinimumWidth(72);
    gt->addWidget(lblGrOpe, 0, 0);
    gt->addWidget(lblOpe, 0, 1);
    gt->addWidget(lblCompo, 0, 2);
    gt->addWidget(lblDenCompo, 0, 3);
    gt->addWidget(new QLabel(QStringLiteral("Domanda"), testata), 0, 4, Qt::AlignRight);
    gt->addWidget(lblProposta, 0, 5);
    gt->addWidget(new QLabel(QStringLiteral("Corso"), testata), 1, 1, Qt::AlignRight);
    gt->addWidget(lblCorso, 1, 2);
    // The course name spans columns 3 to 5, under the site name, the caption and the application
    // number.
    gt->addWidget(lblQuali, 1, 3, 1, 3);
    // Column 3, where both names sit, takes the spare width, so the names grow with the window.
    gt->setColumnStretch(3, 1);
    layout->addWidget(testata);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    layout->addWidget(SSTab1, 1);

    // Tab "Sez.3.1": who, what, classification, start and recipients.
    auto *scheda0 = new QWidget(SSTab1);
    auto *v0 = new QVBoxLayout(scheda0);
    auto *fraCompo = new QGroupBox(
        QStringLiteral(" Se il corso è svolto da una Sede Occasionale indicare il Componente responsabile "), scheda0);
    auto *hc = new QHBoxLayout(fraCompo);
    cmbCompoResp = Kit::Lista(fraCompo, "cmbCompoResp", 8);
    hc->addWidget(cmbCompoResp);
    v0->addWidget(fraCompo);
    auto *fraQuali = new QGroupBox(QStringLiteral(" Denominazione dell'attività"), scheda0);
    auto *hq = new QHBoxLayout(fraQuali);
    // No length limit on the box: a longer name, typed, pasted or grown by the cleaning, is kept whole
    // and refused on save by the length rule, never cut without a word.
    txtQuali = Kit::Casella(fraQuali, "txtQuali");
    hq->addWidget(txtQuali);
    v0->addWidget(fraQuali);
    auto *fraAzione = new QGroupBox(QStringLiteral("Obiettivo tematico / azione regionale "), scheda0);
    auto *ga = new QGridLayout(fraAzione);
    cmbAsse = Kit::Lista(fraAzione, "cmbAsse", 8);
    cmbMisura = Kit::Lista(fraAzione, "cmbMisura", 8);
    cmbAzione = Kit::Lista(fraAzione, "cmbAzione", 8);
    ga->addWidget(new QLabel(QStringLiteral("obiettivo"), fraAzione), 0, 0);
    ga->addWidget(cmbAsse, 0, 1);
    ga->addWidget(new QLabel(QStringLiteral("tematico"), fraAzione), 1, 0);
    ga->addWidget(cmbMisura, 1, 1);
    ga->addWidget(new QLabel(QStringLiteral("azione"), fraAzione), 2, 0);
    ga->addWidget(cmbAzione, 2, 1);
    ga->setColumnStretch(1, 1);
    v0->addWidget(fraAzione);
    auto *riga = new QHBoxLayout;
    auto *fraTipologia = new QGroupBox(QStringLiteral("Tipologia Attivita' "), scheda0);
    auto *ht = new QHBoxLayout(fraTipologia);
    CmbTipologia = Kit::Lista(fraTipologia, "CmbTipologia", 8);
    cmbDenCorso = Kit::Lista(fraTipologia, "cmbDenCorso", 8);
    // Created but hidden; the tab shows only the type list.
    cmbDenCorso->hide();
    ht->addWidget(CmbTipologia);
    riga->addWidget(fraTipologia, 1);
    auto *fraData = new QGroupBox(QStringLiteral("Data presunta avvio attivita'"), scheda0);
    auto *hd = new QHBoxLayout(fraData);
    txtGGDataAvvio = Kit::Casella(fraData, "txtGGDataAvvio", 2, Qt::AlignRight);
    txtMMDataAvvio = Kit::Casella(fraData, "txtMMDataAvvio", 2, Qt::AlignRight);
    txtAAAADataAvvio = Kit::Casella(fraData, "txtAAAADataAvvio", 4, Qt::AlignRight);
    txtGGDataAvvio->setFixedWidth(34);
    txtMMDataAvvio->setFixedWidth(34);
    txtAAAADataAvvio->setFixedWidth(52);
    hd->addWidget(txtGGDataAvvio);
    hd->addWidget(new QLabel(QStringLiteral("/"), fraData));
    hd->addWidget(txtMMDataAvvio);
    hd->addWidget(new QLabel(QStringLiteral("/"), fraData));
    hd->addWidget(txtAAAADataAvvio);
    hd->addWidget(new QLabel(QStringLiteral("(gg/mm/aaaa)"), fraData));
    riga->addWidget(fraData);
    v0->addLayout(riga);
    auto *fraDest = new QGroupBox(QStringLiteral(" Destinatari (prevalenti) "), scheda0);
    auto *hds = new QHBoxLayout(fraDest);
    cmbDest = Kit::Lista(fraDest, "cmbDest", 8);
    hds->addWidget(cmbDest);
    v0->addWidget(fraDest);
    v0->addStretch(1);
    SSTab1->addTab(scheda0, QStringLiteral("Sez.3.1"));

    // Tab "Sez.3.2": timetable, participants, duration, training type and the estimate.
    auto *scheda1 = new QWidget(SSTab1);
    auto *v1 = new QVBoxLayout(scheda1);
    auto *fraOra = new QGroupBox(QStringLiteral("Orario"), scheda1);
    auto *ho = new QHBoxLayout(fraOra);
    cmbOra = Kit::Lista(fraOra, "cmbOra", 8);
    ho->addWidget(cmbOra);
    v1->addWidget(fraOra);
    auto *riga1 = new QHBoxLayout;
    auto *fraAllievi = new QGroupBox(QStringLiteral(" Numero allievi "), scheda1);
    auto *hn = new QHBoxLayout(fraAllievi);
    txtNumAll = Kit::Casella(fraAllievi, "txtNumAll", 3, Qt::AlignRight);
    txtNumAll->setFixedWidth(60);
    hn->addWidget(new QLabel(QStringLiteral("Allievi previsti"), fraAllievi));
    hn->addWidget(txtNumAll);
    hn->addStretch(1);
    riga1->addWidget(fraAllievi, 1);
    auto *fraDurata = new QGroupBox(QStringLiteral(" Durata"), scheda1);
    auto *gd = new QGridLayout(fraDurata);
    txtGiornate = Kit::Casella(fraDurata, "txtGiornate", 5, Qt::AlignRight);
    txtOreGiorno = Kit::Casella(fraDurata, "txtOreGiorno", 5, Qt::AlignRight);
    txtGiornate->setFixedWidth(70);
    txtOreGiorno->setFixedWidth(70);
    gd->addWidget(new QLabel(QStringLiteral("numero di giornate"), fraDurata), 0, 0);
    gd->addWidget(txtGiornate, 0, 1);
    gd->addWidget(new QLabel(QStringLiteral("numero di ore per giornata"), fraDurata), 1, 0);
    gd->addWidget(txtOreGiorno, 1, 1);
    cmbDurata = Kit::Lista(fraDurata, "cmbDurata", 8);
    // Hidden; IniDurata refills it whenever the action changes.
    cmbDurata->hide();
    riga1->addWidget(fraDurata, 1);
    v1->addLayout(riga1);
    auto *fraTipoForm = new QGroupBox(QStringLiteral(" Tipo di Formazione"), scheda1);
    auto *hf = new QHBoxLayout(fraTipoForm);
    cmbTipoForm = Kit::Lista(fraTipoForm, "cmbTipoForm", 8);
    hf->addWidget(new QLabel(QStringLiteral("Tipologia lezioni"), fraTipoForm));
    hf->addWidget(cmbTipoForm, 1);
    v1->addWidget(fraTipoForm);
    auto *frmSpesa = new QGroupBox(QStringLiteral("PREVENTIVO DI SPESA DELL'ATTIVITA'"), scheda1);
    frmSpesa->setObjectName(QStringLiteral("frmSpesa"));
    auto *hs = new QHBoxLayout(frmSpesa);
    lblGiornate = Kit::Didascalia(frmSpesa, "lblGiornate", QStringLiteral("000"));
    lblParametro = Kit::Didascalia(frmSpesa, "lblParametro", QStringLiteral("000"));
    lblTotale = Riquadro(frmSpesa, "lblTotale", QApplication::palette().color(QPalette::WindowText));
    lblTotale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotale->setMinimumWidth(120);
    lblCodGruppo = Kit::Didascalia(frmSpesa, "lblCodGruppo", QStringLiteral("gruppo"));
    lblCodSpesa = Kit::Didascalia(frmSpesa, "lblCodSpesa", QStringLiteral("spesa"));
    // Hidden, these only hold the expense group and expense codes of the last estimate, which
    // Campi hands to the save.
    lblCodGruppo->hide();
    lblCodSpesa->hide();
    hs->addWidget(new QLabel(QStringLiteral("Numero giornate"), frmSpesa));
    hs->addWidget(lblGiornate);
    hs->addWidget(new QLabel(QStringLiteral("X"), frmSpesa));
    hs->addWidget(new QLabel(QStringLiteral("€"), frmSpesa));
    hs->addWidget(lblParametro);
    hs->addWidget(new QLabel(QStringLiteral("="), frmSpesa));
    hs->addWidget(new QLabel(QStringLiteral("€"), frmSpesa));
    hs->addWidget(lblTotale);
    hs->addStretch(1);
    v1->addWidget(frmSpesa);

    // The reference to a financed course: kept hidden, as its commands are not offered.
    Frame3 = new QGroupBox(QStringLiteral(" Corso finanziato di riferimento "), scheda1);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto *h3 = new QHBoxLayout(Frame3);
    txtCorsoRifB111 = Kit::Casella(Frame3, "txtCorsoRifB111", 100);
    txtCorsoRifB111->setReadOnly(true);
    txtCorsoRifC211B = Kit::Casella(Frame3, "txtCorsoRifC211B", 100);
    cmdCorsoRifB111 = new QToolButton(Frame3);
    cmdCorsoRifB111->setObjectName(QStringLiteral("cmdCorsoRifB111"));
    lblidattivita_CorsoRifB111 = Kit::Didascalia(Frame3, "lblidattivita_CorsoRifB111", QString());
    lblTotOreIter = Kit::Didascalia(Frame3, "lblTotOreIter", QString());
    lblDurataAnnuale = Kit::Didascalia(Frame3, "lblDurataAnnuale", QString());
    lblDurataTotIter = Kit::Didascalia(Frame3, "lblDurataTotIter", QString());
    lblTipoConv = Kit::Didascalia(Frame3, "lblTipoConv", QString());
    for (QWidget *w : std::initializer_list<QWidget *>{txtCorsoRifB111, cmdCorsoRifB111, txtCorsoRifC211B,
                                                       lblidattivita_CorsoRifB111, lblTotOreIter, lblDurataAnnuale,
                                                       lblDurataTotIter, lblTipoConv})
        h3->addWidget(w);
    Frame3->hide();
    v1->addWidget(Frame3);
    v1->addStretch(1);
    SSTab1->addTab(scheda1, QStringLiteral("Sez.3.2"));

    ProgrBarSalva = new QProgressBar(this);
    ProgrBarSalva->setObjectName(QStringLiteral("ProgrBarSalva"));
    // The range matches the values AggQuery sets during a write: 0, 5, then 11 to 22.
    ProgrBarSalva->setRange(0, 22);
    ProgrBarSalva->setTextVisible(false);
    ProgrBarSalva->setMaximumHeight(8);
    // Its room is kept while hidden, so that a save does not grow the window and move the buttons.
    QSizePolicy tieniPosto = ProgrBarSalva->sizePolicy();
    tieniPosto.setRetainSizeWhenHidden(true);
    ProgrBarSalva->setSizePolicy(tieniPosto);
    ProgrBarSalva->hide();
    layout->addWidget(ProgrBarSalva);

    auto *pulsanti = new QHBoxLayout;
    cmdFirst = Kit::Pulsante(this, "cmdFirst", QStringLiteral("Primo Corso"), QStringLiteral("imgPrimo"));
    cmdPrevious = Kit::Pulsante(this, "cmdPrevious", QStringLiteral("Corso Precedente"), QStringLiteral("imgDietro"));
    cmdNext = Kit::Pulsante(this, "cmdNext", QStringLiteral("Corso Successivo"), QStringLiteral("imgAvanti"));
    cmdLast = Kit::Pulsante(this, "cmdLast", QStringLiteral("Ultimo Corso"), QStringLiteral("imgUltimo"));
    cmdVai = Kit::Pulsante(this, "cmdVai", QStringLiteral("Vai al Corso"), QStringLiteral("imgVai"));
    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QStringLiteral("Aiuto"), QStringLiteral("imgHelp"));
    cmdInserisci = Kit::Pulsante(this, "cmdInserisci", QStringLiteral("Inserisci Corso"), QStringLiteral("imgNuovo"));
    cmdDuplica = Kit::Pulsante(this, "cmdDuplica", QStringLiteral("Duplica Corso"), QStringLiteral("imgDuplica"));
    cmdStampa = Kit::Pulsante(this, "cmdStampa", QStringLiteral("Stampa Corso"), QStringLiteral("imgStampa"));
    cmdElimina = Kit::Pulsante(this, "cmdElimina", QStringLiteral("Cancella Corso"), QStringLiteral("imgCance"));
    cmdSalva = Kit::Pulsante(this, "cmdSalva", QStringLiteral("Salva Modifiche"), QStringLiteral("imgSalva"));
    cmdEsci = Kit::Pulsante(this, "cmdEsci", QStringLiteral("Esci"), QStringLiteral("imgExit"));
    for (QToolButton *b : {cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdVai, cmdAiuto, cmdInserisci, cmdDuplica,
                           cmdStampa, cmdElimina, cmdSalva, cmdEsci})
        pulsanti->addWidget(b);
    // A stretch after the fifth button separates the navigation buttons from the commands.
    pulsanti->insertStretch(5, 1);
    layout->addLayout(pulsanti);

    // Days accept only whole numbers; hours and participants accept decimal ones.
    InstallaFiltroTasti(txtGiornate, SoloNumeriInteri);
    InstallaFiltroTasti(txtOreGiorno, SoloNumeriDecimali);
    InstallaFiltroTasti(txtNumAll, SoloNumeriDecimali);
    InstallaFiltroTasti(txtCorsoRifC211B, SoloMaiuscole);
    // Focus changes on these two boxes are handled in eventFilter.
    txtNumAll->installEventFilter(this);
    txtQuali->installEventFilter(this);
    // A name copied from a table cell often ends in a line break: it is taken, and cleaned on leaving.
    for (QLineEdit *c : {txtQuali, txtCorsoRifC211B})
        SoloCodicePagina(c, ACapo::DaPulire);
    connect(txtQuali, &QLineEdit::editingFinished, this,
            [this] { MettiNome(txtQuali, PulisciTestoLibero(txtQuali->text())); });
    connect(txtCorsoRifC211B, &QLineEdit::editingFinished, this,
            [this] { txtCorsoRifC211B->setText(PulisciTestoLibero(txtCorsoRifC211B->text())); });
    // The estimate follows every change in days or hours.
    connect(txtGiornate, &QLineEdit::textChanged, this, [this] { CalcolaSpesa(); });
    connect(txtOreGiorno, &QLineEdit::textChanged, this, [this] { CalcolaSpesa(); });
    for (QComboBox *c : {cmbCompoResp, cmbAsse, cmbMisura, cmbAzione, CmbTipologia, cmbDest, cmbOra, cmbTipoForm})
        connect(c, &QComboBox::activated, this, [this, c] { Scelta(c); });
    // Any tab click puts the help back on topic 22000.
    connect(SSTab1, &QTabWidget::tabBarClicked, this, [this] { m_contestoAiuto = 22000; });

    connect(cmdFirst, &QToolButton::clicked, this, [this] { NavigaCorsi(QStringLiteral("Primo")); });
    connect(cmdPrevious, &QToolButton::clicked, this, [this] { NavigaCorsi(QStringLiteral("Precedente")); });
    connect(cmdNext, &QToolButton::clicked, this, [this] { NavigaCorsi(QStringLiteral("Successivo")); });
    connect(cmdLast, &QToolButton::clicked, this, [this] { NavigaCorsi(QStringLiteral("Ultimo")); });
    connect(cmdVai, &QToolButton::clicked, this, &Corsi::cmdVai_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, &Corsi::cmdAiuto_Click);
    connect(cmdInserisci, &QToolButton::clicked, this, &Corsi::cmdInserisci_Click);
    connect(cmdDuplica, &QToolButton::clicked, this, &Corsi::cmdDuplica_Click);
    connect(cmdStampa, &QToolButton::clicked, this, &Corsi::cmdStampa_Click);
    connect(cmdElimina, &QToolButton::clicked, this, &Corsi::cmdElimina_Click);
    connect(cmdSalva, &QToolButton::clicked, this, [this] { cmdSalva_Click(); });
    connect(cmdEsci, &QToolButton::clicked, this, &Corsi::cmdEsci_Click);
    resize(800, 600);
}

// ---- load ----

void Corsi::Form_Load()
{
    // Each step under the load's error box: Retry repeats it, Cancel closes the window unshown.
    auto passo = [this](const std::function<void()> &f) {
        // The step is repeated until it succeeds or the user gives up.
        for (;;) {
            qint32 numero = 0;
            QString descrizione;
            try {
                f();
                return true;
            } catch (const DbError &e) {
                numero = e.number();
                descrizione = e.description();
            } catch (const RuntimeError &e) {
                numero = e.number();
                descrizione = e.description();
            }
            // The busy pointer is cleared before the box so the user can answer it.
            PuntatoreNormale();
            if (MessageBox::show(TestoErroreImprevisto(numero, descrizione), MsgButtons::RetryCancel,
                                 MsgIcon::Exclamation, QStringLiteral("Form_Load"))
                != MsgResult::Retry) {
                // Cancel closes the recordset and sets m_chiusa, which makes PrimaAttivazione and
                // every command stop; the false return makes Form_Load stop loading.
                ChiudiCorsi();
                m_chiusa = true;
                return false;
            }
        }
    };

    Immagini::ImpostaSfondo(this);
    m_contestoAiuto = 22000;
    // Consumed by PrimaAttivazione at the first show.
    m_primaAttivazione = true;
    lblGrOpe->setText(gGrupOpe);
    lblOpe->setText(gOperatore);
    lblCompo->setText(gSedeInteressata);
    lblDenCompo->setNome(gDenSedeInteressata);
    lblProposta->setText(QString::number(gNumDoma));
    lblCorso->setText(NessunCodice);
    lblQuali->setNome(QString());

    Recordset &rs = DE.rsQryCorsi;
    if (!passo([&rs] {
            rs.close();
            rs.setActiveConnection(&CorsiDB);
            rs.open();
            // The same sort is used wherever the recordset is reopened, so positions and
            // TrovaCorso's scan follow code order within the site.
            rs.setSort(QStringLiteral("NumDoma,SedeInteressata,Corso"));
        }))
        return;
    m_inserimentoInCorso = false;
    if (!passo([this] {
            // Order matters: each list reads the codes currently chosen in the lists above it,
            // which are all still on their empty first items here.
            IniCompoResp();
            IniAsse();
            IniMisura();
            IniAzione();
            IniComp();
            IniDesta();
            IniOra();
        }))
        return;
    SSTab1->setCurrentIndex(0);
    int righe = 0;
    if (!passo([&rs, &righe] {
            // The filter restricts the rows to the current site, so RecordCount counts only that
            // site's courses.
            rs.setFilter(gWhereSede);
            righe = rs.RecordCount();
        }))
        return;
    // An empty site shows a cleared form with every input disabled; PrimaAttivazione then offers
    // to insert a course.
    if (righe == 0) {
        m_nessunCorso = true;
        PulisciForm();
        PulsantiVuoto();
        Navigazione(InsiemePulsanti::Unico);
        AbilitaControlli(false);
    } else {
        m_nessunCorso = false;
        AbilitaControlli(true);
        AggControl();
        PulsantiNormali();
        // CountCorsi is true only for more than one course, so a single course gets no navigation.
        Navigazione(CountCorsi() ? InsiemePulsanti::Primo : InsiemePulsanti::Unico);
    }
    PuntatoreNormale();
    // A printed application overrides what was enabled above: read-only commands and no input.
    if (gDomandaStampata) {
        MessageBox::show(QStringLiteral("Domanda già inviata alla Provincia\r\nNon sarà possibile modificare i dati dei "
                                        "corsi"),
                         MsgButtons::Ok, MsgIcon::Exclamation, TitoloCorsi);
        PulsantiSolaLettura();
        Navigazione(CountCorsi() ? InsiemePulsanti::Primo : InsiemePulsanti::Unico);
        AbilitaControlli(false);
    }
}

void Corsi::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Posted with a zero delay so the question runs after the window is actually on screen.
    if (m_primaAttivazione)
        QTimer::singleShot(0, this, [this] { PrimaAttivazione(); });
}

void Corsi::PrimaAttivazione()
{
    // Also skipped when Form_Load has already closed the window.
    if (!m_primaAttivazione || m_chiusa)
        return;
    update();
    // Cleared before the question, so a later show never asks again.
    m_primaAttivazione = false;
    // The question is put only for an empty site of an application not yet sent.
    if (m_nessunCorso && !gDomandaStampata
        && MessageBox::show(QStringLiteral("Nessun corso.\r\nVuoi inserirne uno ? "), MsgButtons::YesNo,
                            MsgIcon::Information, TitoloCorsi)
               == MsgResult::Yes)
        cmdInserisci_Click();
}

// ---- lists ----

void Corsi::IniCompoResp()
{
    PassoProtetto(
        [this] {
            const QStringList voci = ElencoCompoResp(CorsiDB, gNumDoma, gSedeInteressata);
            cmbCompoResp->clear();
            cmbCompoResp->addItem(QString());
            cmbCompoResp->addItems(voci);
            // A single component is preselected (index 1, after the empty item); otherwise the
            // empty item is selected.
            cmbCompoResp->setCurrentIndex(voci.size() == 1 ? 1 : 0);
        },
        QStringLiteral("IniCompoResp"));
}

void Corsi::IniAsse()
{
    PassoProtetto(
        [this] {
            const QList<VoceTabella> voci = ElencoAssi(CorsiDB);
            RiempiVoci(cmbAsse, voci, true);
        },
        QStringLiteral("IniAsse"));
}

void Corsi::IniMisura()
{
    PassoProtetto(
        [this] {
            // Only the misure of the asse currently chosen are listed.
            const QList<VoceTabella> voci = ElencoMisure(CorsiDB, CodiceVoceCorso(cmbAsse->currentText()));
            RiempiVoci(cmbMisura, voci, true);
        },
        QStringLiteral("IniMisura"));
}

void Corsi::IniAzione()
{
    PassoProtetto(
        [this] {
            const QList<VoceTabella> voci = ElencoAzioni(CorsiDB, CodiceVoceCorso(cmbAsse->currentText()),
                                                         CodiceVoceCorso(cmbMisura->currentText()));
            RiempiVoci(cmbAzione, voci, true);
        },
        QStringLiteral("IniAzione"));
}

void Corsi::IniDesta()
{
    PassoProtetto(
        [this] {
            const QList<VoceTabella> voci =
                ElencoDestinatari(CorsiDB, CodiceVoceCorso(cmbAsse->currentText()),
                                  CodiceVoceCorso(cmbMisura->currentText()), CodiceVoceCorso(cmbAzione->currentText()));
            RiempiVoci(cmbDest, voci, false);
            // No destination is chosen here; cmbAzione_Click selects the first one.
            cmbDest->setCurrentIndex(-1);
        },
        QStringLiteral("IniDesta"));
}

void Corsi::IniComp()
{
    PassoProtetto(
        [this] {
            const QList<VoceTabella> voci =
                ElencoTipologie(CorsiDB, CodiceVoceCorso(cmbAsse->currentText()),
                                CodiceVoceCorso(cmbMisura->currentText()), CodiceVoceCorso(cmbAzione->currentText()));
            CmbTipologia->clear();
            CmbTipologia->addItem(QString());
            // Each item shows the description and carries the code as data, which
            // CmbTipologia_Click reads.
            for (const VoceTabella &v : voci)
                CmbTipologia->addItem(Testo(v.descrizione), v.codice);
            // No item chosen: the code kept so far stays until the user picks one.
            CmbTipologia->setCurrentIndex(-1);
        },
        QStringLiteral("IniComp"));
}

void Corsi::IniTipoFormazione()
{
    // The rule depends on the action key that cmbAzione_Click or AbilitaControlli last set.
    const RegolaFormazione regola = RegolaTipoFormazione(m_chiaveAzione);
    cmbTipoForm->clear();
    cmbTipoForm->addItems(regola.voci);
    cmbTipoForm->setCurrentIndex(-1);
    // Seleziona runs cmbTipoForm_Click, which sets the code from the item text; the next line puts
    // the rule's code back, so the rule's code is the one kept.
    if (regola.selezione >= 0)
        Seleziona(cmbTipoForm, regola.selezione);
    m_codiceTipoFormazione = regola.codice;
}

void Corsi::IniDurata()
{
    cmbDurata->clear();
    cmbDurata->addItem(QString());
    // Only a special action offers the duration "1" after the empty item.
    if (AzioneSpeciale(m_chiaveAzione))
        cmbDurata->addItem(QStringLiteral("1"));
}

void Corsi::IniOra()
{
    PassoProtetto(
        [this] {
            const QList<VoceTabella> voci = ElencoOrari(CorsiDB);
            RiempiVoci(cmbOra, voci, false);
            cmbOra->setCurrentIndex(-1);
        },
        QStringLiteral("IniOra"));
}

// A selection made by the program runs the same reaction as the user's.
void Corsi::Seleziona(QComboBox *lista, int indice)
{
    // Marked items of an earlier course go, unless the one being selected is marked.
    for (int i = lista->count() - 1; i >= 0; --i) {
        // Indexes are adjusted as items before the target are removed: in [A, M marked, B, C] with
        // target 3, removing M makes the target 2, which is still C.
        if (i != indice && lista->itemData(i, RuoloMancante).toBool()) {
            lista->removeItem(i);
            if (i < indice)
                --indice;
        }
    }
    // An index past the end leaves nothing selected.
    lista->setCurrentIndex(indice < lista->count() ? indice : -1);
    Marca(lista);
    // The handlers cascade. An asse selection refills misura and selects its first item, which
    // refills azione and selects its first item, which in turn reloads destinations, types,
    // training types and duration.
    if (lista == cmbAsse)
        cmbAsse_Click();
    else if (lista == cmbMisura)
        cmbMisura_Click();
    else if (lista == cmbAzione)
        cmbAzione_Click();
    else if (lista == CmbTipologia)
        CmbTipologia_Click();
    else if (lista == cmbTipoForm)
        cmbTipoForm_Click();
}

// Selects the item of a stored value; a value the list no longer offers is kept as a marked item.
void Corsi::SelezionaTesto(QComboBox *lista, const QString &testo, const std::function<int(const QStringList &)> &trova)
{
    // Every marked item is removed, including a selected one, before the stored value is looked
    // for.
    TogliMancanti(lista, true);
    QStringList voci;
    for (int i = 0; i < lista->count(); ++i)
        voci << lista->itemText(i);
    // Without a custom search, the text is matched by IndiceVoceCodice using the items' two-space
    // separator.
    int indice = trova ? trova(voci) : IndiceVoceCodice(voci, testo, u"  ");
    if (indice < 0) {
        // A value the list lacks is appended as a red item with the warning tip, then selected
        // like any other item.
        lista->addItem(testo);
        indice = lista->count() - 1;
        lista->setItemData(indice, true, RuoloMancante);
        lista->setItemData(indice, QColor(0xB0, 0x00, 0x00), Qt::ForegroundRole);
        lista->setItemData(indice, AvvisoMancante, Qt::ToolTipRole);
    }
    Seleziona(lista, indice);
}

void Corsi::Scelta(QComboBox *lista)
{
    // The text is read first because dropping marked items shifts indexes; findText then finds the
    // chosen item again. A marked item the user chose survives, since it is the current one.
    const QString testo = lista->currentText();
    TogliMancanti(lista, false);
    Seleziona(lista, lista->findText(testo, Qt::MatchExactly));
}

void Corsi::cmbAsse_Click()
{
    IniMisura();
    // Item 0 is the empty item, so a new asse clears misura and, through the cascade, everything
    // below it.
    Seleziona(cmbMisura, 0);
}

void Corsi::cmbMisura_Click()
{
    IniAzione();
    // Likewise, a new misura clears the action and everything below it.
    Seleziona(cmbAzione, 0);
}

void Corsi::cmbAzione_Click()
{
    // The key is rebuilt from the three codes now chosen.
    m_chiaveAzione = ChiaveAzione(CodiceVoceCorso(cmbAsse->currentText()), CodiceVoceCorso(cmbMisura->currentText()),
                                  CodiceVoceCorso(cmbAzione->currentText()));
    IniDesta();
    // The first destination is preselected, and the list's red mark is refreshed.
    if (cmbDest->count() > 0)
        cmbDest->setCurrentIndex(0);
    Marca(cmbDest);
    // With the key "..", no type or training-type lists are loaded, and the type code is reset to
    // "0".
    if (m_chiaveAzione != QLatin1String("..")) {
        IniComp();
        IniTipoFormazione();
    } else {
        m_codiceTipologia = QStringLiteral("0");
    }
    // The reference-course inputs are reset only while the application can still be edited.
    if (!gDomandaStampata) {
        const bool speciale = AzioneSpeciale(m_chiaveAzione);
        txtCorsoRifC211B->setEnabled(false);
        txtCorsoRifC211B->clear();
        txtCorsoRifB111->setEnabled(speciale);
        cmdCorsoRifB111->setEnabled(speciale);
        if (!speciale) {
            txtCorsoRifB111->clear();
            for (QLabel *l : {lblidattivita_CorsoRifB111, lblTotOreIter, lblDurataAnnuale, lblDurataTotIter, lblTipoConv})
                l->clear();
        }
    }
    // Duration comes last, so it sees the new key.
    IniDurata();
}

void Corsi::CmbTipologia_Click()
{
    if (!CmbTipologia->currentText().isEmpty()) {
        // The code comes from the item's data as integer text, and only a real type triggers a new
        // estimate.
        m_codiceTipologia = QString::number(CmbTipologia->currentData().toLongLong());
        CalcolaSpesa();
    } else {
        // The empty item resets the code to "0".
        m_codiceTipologia = QStringLiteral("0");
    }
}

void Corsi::cmbTipoForm_Click()
{
    const QString testo = cmbTipoForm->currentText();
    // The code is taken from the item text; an empty selection clears it.
    m_codiceTipoFormazione = testo.isEmpty() ? QString() : CodiceVoceCorso(testo);
    CalcolaSpesa();
}

// ---- estimate ----

void Corsi::CalcolaSpesa()
{
    // The inputs are the three chosen codes, the stored training-type and type codes, and the raw
    // texts of hours and days; CalcolaPreventivo does the arithmetic.
    const IngressoPreventivo ingresso{CodiceVoceCorso(cmbAsse->currentText()),
                                      CodiceVoceCorso(cmbMisura->currentText()),
                                      CodiceVoceCorso(cmbAzione->currentText()),
                                      m_codiceTipoFormazione,
                                      m_codiceTipologia,
                                      txtOreGiorno->text(),
                                      txtGiornate->text()};
    Preventivo p;
    try {
        p = CalcolaPreventivo(CorsiDB, ingresso);
    } catch (const DbError &e) {
        // Without the ceilings no parameter is found: the course cannot be saved meanwhile.
        MsgDebug(QStringLiteral("CalcolaSpesa: ") + e.description());
        p = Preventivo();
    } catch (const RuntimeError &e) {
        MsgDebug(QStringLiteral("CalcolaSpesa: ") + e.description());
        p = Preventivo();
    }
    // The result is shown even when it is empty, replacing the previous estimate.
    MostraPreventivo(p);
}

void Corsi::MostraPreventivo(const Preventivo &p)
{
    // The parameter is always updated; an interrupted calculation keeps the previous days, total
    // and codes.
    m_parametro = p.parametro;
    lblParametro->setText(TestoParametro(p.parametro));
    if (p.esito == Preventivo::Interrotto)
        return;
    lblGiornate->setText(p.giornate);
    // A missing total is kept as a flag for the save, with 0 as the number.
    m_totaleVuoto = !p.totale.has_value();
    m_totale = p.totale.value_or(0.0);
    lblTotale->setText(TestoTotalePreventivo(p));
    lblCodGruppo->setText(p.codCentro);
    lblCodSpesa->setText(p.codSpesa);
}

// ---- the course on screen ----

void Corsi::AggControl()
{
    // Each pass loads the whole row. A failure asks whether to delete the course and then whether
    // to retry, so the loop ends only on a full load or through TerminaProgramma.
    for (;;) {
        ChiaveCorso chiave;
        bool chiaveNota = false;
        qint32 numero = 0;
        QString descrizione;
        try {
            Hourglass::set(true);
            // Lets the busy pointer show before the row is read.
            QCoreApplication::processEvents();
            const RigaCorso r = LeggiRigaCorso(DE.rsQryCorsi);
            if (Convert::isNull(r.corso))
                throw AnomaliaCaricamento{QStringLiteral("Codice del corso mancante")};
            // The key is the application number, the site and the course code, with the two
            // numbers read through doubles.
            chiave = {Convert::toInteger(Convert::toDouble(r.numDoma)), int(Convert::toDouble(r.sedeInteressata)),
                      Testo(r.corso)};
            // From here on, an anomaly can still delete this course by its key.
            chiaveNota = true;
            m_chiave = chiave;
            // The shared current code follows the screen before the rest of the row is checked.
            gCorsoCorrente = chiave.corso;
            lblCorso->setText(chiave.corso);
            if (Convert::isNull(r.denCorso))
                throw AnomaliaCaricamento{QStringLiteral("Denominazione del corso mancante")};
            lblQuali->setNome(Testo(r.denCorso));
            // While the application is editable, the component list is usable only for a course
            // that has a component.
            if (!gDomandaStampata)
                cmbCompoResp->setEnabled(!Convert::isNull(r.compoResp));
            // A course without a component shows the empty item; a course with one is matched by
            // its four parts through IndiceVoceCompoResp rather than by code alone.
            if (Convert::isNull(r.compoResp))
                Seleziona(cmbCompoResp, 0);
            else
                SelezionaTesto(cmbCompoResp,
                               VoceCompoResp(r.compoResp, r.compoDenominazione, r.compoTipo, r.compoIndirizzo),
                               [&r](const QStringList &voci) {
                                   return IndiceVoceCompoResp(voci, r.compoResp, r.compoDenominazione, r.compoTipo,
                                                              r.compoIndirizzo);
                               });
            SelezionaTesto(cmbAsse, VoceCodice(r.codAsse, r.desAsse));
            SelezionaTesto(cmbMisura, VoceCodice(r.codMisura, r.desMisura));
            SelezionaTesto(cmbAzione, VoceCodice(r.codAzione, r.desAzione));
            // Types are matched by description, since the items show descriptions; a type the
            // action lacks selects the empty item.
            const QString tipologia = DescrizioneTipologia(r);
            const int indiceTipologia = tipologia.isEmpty() ? -1 : CmbTipologia->findText(tipologia);
            Seleziona(CmbTipologia, indiceTipologia < 0 ? 0 : indiceTipologia);
            const QString voceFormazione = VoceTipoFormazione(Testo(r.tipoFormazione));
            // A training type that yields no item leaves the list as IniTipoFormazione set it.
            if (!voceFormazione.isEmpty())
                SelezionaTesto(cmbTipoForm, voceFormazione);
            MettiNome(txtQuali, Testo(r.denCorso));
            if (Convert::isNull(r.codOra)) {
                // A course without a time shows no time.
                cmbOra->setCurrentIndex(-1);
            } else {
                QString ora;
                try {
                    ora = Testo(CorsiDB.scalar(QStringLiteral("SELECT DesOra FROM Orari WHERE CodOra = ?"), {r.codOra}));
                } catch (const DbError &e) {
                    // A code with no row in Orari is shown with an empty description rather than
                    // stopping the load.
                    if (e.number() != DbErr::NoCurrentRow)
                        throw;
                }
                SelezionaTesto(cmbOra, VoceCodice(r.codOra, ora));
            }
            if (Convert::isNull(r.parametro))
                throw AnomaliaCaricamento{QStringLiteral("Parametro di spesa mancante")};
            // The stored parameter is shown; setting days and hours below starts a new estimate
            // through their textChanged connections whenever their text changes.
            m_parametro = Convert::toDouble(r.parametro);
            lblParametro->setText(TestoParametro(m_parametro));
            if (Convert::isNull(r.giornate) || Convert::isNull(r.ore))
                throw AnomaliaCaricamento{QStringLiteral("Durata del corso mancante")};
            MostraSenzaTagliare(txtGiornate, Testo(r.giornate));
            MostraSenzaTagliare(txtOreGiorno, Testo(r.ore));
            // The date is stored as three slash-separated parts. Fewer than three parts is an
            // anomaly, and any parts after the third are ignored.
            const QStringList data = Testo(r.dataAvvio).split(QLatin1Char('/'));
            if (Convert::isNull(r.dataAvvio) || data.size() < 3)
                throw AnomaliaCaricamento{QStringLiteral("Data di avvio non valida")};
            MostraSenzaTagliare(txtGGDataAvvio, data.at(0).trimmed());
            MostraSenzaTagliare(txtMMDataAvvio, data.at(1).trimmed());
            MostraSenzaTagliare(txtAAAADataAvvio, data.at(2).trimmed());
            if (Convert::isNull(r.codDest)) {
                // Without a stored destination, the marked items are removed and the first
                // destination is selected.
                TogliMancanti(cmbDest, true);
                cmbDest->setCurrentIndex(cmbDest->count() > 0 ? 0 : -1);
                Marca(cmbDest);
            } else {
                SelezionaTesto(cmbDest, VoceCodice(r.codDest, r.desDest));
            }
            if (Convert::isNull(r.numAll))
                throw AnomaliaCaricamento{QStringLiteral("Numero allievi mancante")};
            MostraSenzaTagliare(txtNumAll, Testo(r.numAll));
            const Recordset &rs = DE.rsQryCorsi;
            // Fields that RigaCorso does not carry are read straight from the current row.
            auto campo = [&rs](const char *nome) { return Testo(rs.Field(QLatin1String(nome))); };
            txtCorsoRifC211B->setText(campo("CorsoRifC211B"));
            lblidattivita_CorsoRifB111->setText(campo("IdAttivita_CorsoRifB111"));
            lblTotOreIter->setText(campo("TotIter"));
            lblDurataAnnuale->setText(campo("DurataAnnOre"));
            lblDurataTotIter->setText(campo("Durata"));
            lblTipoConv->setText(campo("TipoConv"));
            // The reference course is shown only when it has an activity id, with its name cut to
            // 35 characters.
            if (!lblidattivita_CorsoRifB111->text().isEmpty())
                txtCorsoRifB111->setText(campo("ProgrAttivita") + QStringLiteral(" - ") + campo("ProgrAccorp")
                                         + QStringLiteral(" - ") + campo("Componente") + QStringLiteral(" - ")
                                         + campo("CorsiApprovati.DenCorso").left(35));
            else
                txtCorsoRifB111->clear();
            Hourglass::set(false);
            return;
        } catch (const AnomaliaCaricamento &a) {
            // A load anomaly is reported with the invalid-argument error number.
            numero = RuntimeError::InvalidArgument;
            descrizione = a.descrizione;
        } catch (const DbError &e) {
            numero = e.number();
            descrizione = e.description();
        } catch (const RuntimeError &e) {
            numero = e.number();
            descrizione = e.description();
        }
        PuntatoreNormale();
        const MsgResult elimina = MessageBox::show(
            QStringLiteral("Il corso che si sta cercando di visualizzare presenta delle anomalie.\r\n"
                           "E' possibile che il precedente tentativo di salvataggio non sia andato a buon fine.\r\n"
                           "Si consiglia di eliminare il corso in questione, quindi reinserirlo al successivo avvio.\r\n"
                           "Eliminare il corso?"),
            MsgButtons::YesNo, MsgIcon::Critical, QStringLiteral("Anomalia del corso"));
        // On Yes, the course being loaded is deleted by its key, any database error from the
        // delete is ignored, and the program is ended.
        if (elimina == MsgResult::Yes) {
            // Only the course being loaded, by its own key; none when its key could not be read.
            if (chiaveNota) {
                try {
                    EliminaCorso(CorsiDB, chiave);
                } catch (const DbError &) {
                }
            }
            TerminaProgramma();
        }
        // Otherwise, Retry loads the row again and Cancel ends the program.
        if (MessageBox::show(TestoErroreImprevisto(numero, descrizione), MsgButtons::RetryCancel,
                             MsgIcon::Exclamation, QStringLiteral("AggControl"))
            != MsgResult::Retry)
            TerminaProgramma();
    }
}

CampiCorso Corsi::Campi() const
{
    // A snapshot of the screen: list and box texts as shown, plus the codes the handlers keep in
    // members. Validation, comparison and saving all work on it.
    CampiCorso c;
    c.sede = lblCompo->text();
    c.compoResp = cmbCompoResp->currentText();
    c.quali = txtQuali->text();
    c.asse = cmbAsse->currentText();
    c.misura = cmbMisura->currentText();
    c.azione = cmbAzione->currentText();
    c.tipologia = CmbTipologia->currentText();
    c.codiceTipologia = m_codiceTipologia;
    c.codiceTipoFormazione = m_codiceTipoFormazione;
    c.gg = txtGGDataAvvio->text();
    c.mm = txtMMDataAvvio->text();
    c.aaaa = txtAAAADataAvvio->text();
    c.dest = cmbDest->currentText();
    c.ora = cmbOra->currentText();
    c.numAll = txtNumAll->text();
    c.giornate = txtGiornate->text();
    c.ore = txtOreGiorno->text();
    c.parametro = m_parametro;
    c.totale = m_totale;
    c.totaleVuoto = m_totaleVuoto;
    c.codGruppo = lblCodGruppo->text();
    c.codSpesa = lblCodSpesa->text();
    return c;
}

bool Corsi::VerifCorso()
{
    // The name is cleaned also when Salva is pressed without leaving the box.
    MettiNome(txtQuali, PulisciTestoLibero(txtQuali->text()));
    const EsitoVerifica esito = VerificaCorso(Campi(), gDomandaStampata);
    // For an editable application, a debug note is shown when the course passes or is refused by
    // rule 16.
    if (!gDomandaStampata && (esito.valido() || esito.regola == 16))
        MsgDebug(QStringLiteral("rimuovo il controllo sulle ore dispari?"));
    if (esito.valido())
        return true;
    PuntatoreNormale();
    // The failing field's tab is shown, and the field is found by object name, so the names given
    // at construction must match those VerificaCorso reports.
    SSTab1->setCurrentIndex(esito.scheda);
    QWidget *campo = findChild<QWidget *>(esito.campo);
    // Required fields go through ControllaObbligatorio; other failures show the message and focus
    // the field if it is enabled.
    if (esito.obbligatorio && campo) {
        ControllaObbligatorio(campo, esito.messaggio);
    } else {
        MessageBox::show(esito.messaggio, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Verifica dati"));
        if (campo && campo->isEnabled())
            campo->setFocus();
    }
    return false;
}

bool Corsi::CorsoInvariatoSchermo()
{
    // A course being inserted always counts as changed.
    if (m_inserimentoInCorso)
        return false;
    const Recordset &rs = DE.rsQryCorsi;
    // With no current row there is nothing to compare, so the course counts as unchanged.
    if (!rs.isOpen() || rs.bof() || rs.eof())
        return true;
    const RigaCorso r = LeggiRigaCorso(rs);
    // CorsoInvariato compares the stored row and its type description with the screen.
    return CorsoInvariato(r, DescrizioneTipologia(r), Campi());
}

// Before a command leaves the course: a changed course is validated and stored. False stops the command.
bool Corsi::SalvaPrimaDiLasciare()
{
    // A printed application or an empty site has nothing to save.
    if (gDomandaStampata || m_nessunCorso)
        return true;
    if (CorsoInvariatoSchermo())
        return true;
    if (!VerifCorso())
        return false;
    return AggQuery();
}

bool Corsi::AggQuery()
{
    if (gDomandaStampata)
        return true;
    Hourglass::set(true);
    QCoreApplication::processEvents();
    ProgrBarSalva->setValue(0);
    ProgrBarSalva->show();
    // Called on every way out of the loop except a retry.
    auto fine = [this] {
        ProgrBarSalva->hide();
        PuntatoreNormale();
        QCoreApplication::processEvents();
    };

    // The site code is read as a number; a text that is not a number gives 0.
    const qint32 sede = gSedeInteressata.toInt();
    bool reinserisci = false;
    int ripetizioniDebug = 0;
    for (;;) {
        qint32 numero = 0;
        QString descrizione;
        try {
            // Rebuilt on every pass, so a retry writes what the screen shows now.
            const ValoriCorso valori = ValoriDaCampi(Campi(), gGrupOpe, gOperatore);
            ProgrBarSalva->setValue(5);
            // A new course takes a new code, which becomes the key and the shared current code. A
            // reinsertion writes the row back under the old key; otherwise the row with that key
            // is updated.
            if (m_inserimentoInCorso) {
                const QString codice = InserisciNuovoCorso(CorsiDB, gNumDoma, sede, valori);
                lblCorso->setText(codice);
                m_chiave = {gNumDoma, sede, codice};
                gCorsoCorrente = codice;
            } else if (reinserisci) {
                ReinserisciCorso(CorsiDB, m_chiave, valori);
            } else {
                AggiornaCorso(CorsiDB, m_chiave, valori);
            }
            // Cleared only after a successful write, so a failed insert is retried as an insert.
            m_inserimentoInCorso = false;
            for (int v = 11; v <= 22; ++v)
                ProgrBarSalva->setValue(v);
            // The recordset is re-read and stands on the course just written.
            RileggiCorsi();
            TrovaCorso(m_chiave.corso);
            fine();
            if (reinserisci)
                MessageBox::show(QStringLiteral("Corso reinserito."), MsgButtons::Ok, MsgIcon::Information,
                                 TitoloConcorrente);
            return true;
        } catch (const CodiciCorsoEsauriti &) {
            // No code is left for a new course, so no retry is offered.
            fine();
            MessageBox::show(QStringLiteral("La sede ha già un corso con il codice 9999: non è possibile inserire altri "
                                            "corsi in questa sede."),
                             MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Inserimento Corso"));
            return false;
        } catch (const DbError &e) {
            numero = e.number();
            descrizione = e.description();
        } catch (const RuntimeError &e) {
            numero = e.number();
            descrizione = e.description();
        }

        // In debug mode, a failure is retried up to three times, each after a bare "Resume" box,
        // before the normal handling.
        if (ModoDebug() && ripetizioniDebug < 3) {
            ++ripetizioniDebug;
            MessageBox::show(QStringLiteral("Resume"));
            continue;
        }
        // Only an update of a row that another operator deleted offers reinsertion.
        if (numero == DbErr::RowDeleted && !m_inserimentoInCorso && !reinserisci) {
            PuntatoreNormale();
            if (MessageBox::show(QStringLiteral("Il record che si sta cercando di aggiornare è stato cancellato da un "
                                                "altro operatore.\r\nReinserire il record?"),
                                 MsgButtons::YesNo, MsgIcon::Exclamation, TitoloConcorrente)
                == MsgResult::Yes) {
                reinserisci = true;
                continue;
            }
            // If reinsertion is declined, the recordset is re-read and the window shows either the
            // empty state or the first course.
            fine();
            RileggiCorsi();
            if (DE.rsQryCorsi.RecordCount() == 0) {
                StatoSedeVuota();
            } else {
                DE.rsQryCorsi.MoveFirst();
                AggControl();
                PulsantiNormali();
                PosizionaPulsanti();
                AbilitaControlli(!gDomandaStampata);
                if (gDomandaStampata)
                    PulsantiSolaLettura();
            }
            return false;
        }
        PuntatoreNormale();
        if (MessageBox::show(QStringLiteral("Errore ") + QString::number(numero) + crlf + descrizione
                                 + QStringLiteral("\r\n\r\nSi è verificato un errore inaspettato durante "
                                                  "l'aggiornamento del record.\r\nScegliere riprova per cercare di "
                                                  "ripetere l'operazione, altrimenti annullare."),
                             MsgButtons::RetryCancel, MsgIcon::Exclamation,
                             QStringLiteral("AggQuery - Accesso concorrente"))
            == MsgResult::Retry) {
            // A new course stays new: the repeated write takes a fresh code and never lands on another course.
            reinserisci = false;
            continue;
        }
        // Cancel closes the recordset and the window.
        fine();
        ChiudiCorsi();
        Chiudi();
        return false;
    }
}

bool Corsi::SalvaCorso()
{
    // Nothing is written for a printed application, and the command counts as done.
    if (gDomandaStampata)
        return true;
    Hourglass::set(true);
    QCoreApplication::processEvents();
    bool esito = false;
    // A new course is validated and inserted with its own confirmation message; a stored one is
    // validated and updated.
    if (m_inserimentoInCorso) {
        esito = InserisciCorso();
        if (esito) {
            PuntatoreNormale();
            MessageBox::show(QStringLiteral("VERIFICHE OK\r\nCorso inserito"), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("Inserimento Corso"));
        }
    } else {
        esito = VerifCorso() && AggQuery();
    }
    PuntatoreNormale();
    return esito;
}

bool Corsi::InserisciCorso()
{
    if (!VerifCorso())
        return false;
    const bool eraVuota = m_nessunCorso;
    // The site stops counting as empty while the insert runs; the old value returns only when the
    // insert failed and the course is still new.
    m_nessunCorso = false;
    if (!AggQuery()) {
        if (m_inserimentoInCorso)
            m_nessunCorso = eraVuota;
        return false;
    }
    // The new course is shown, or the first course if its code is not found.
    if (!TrovaCorso(m_chiave.corso))
        DE.rsQryCorsi.MoveFirst();
    AggControl();
    PulsantiNormali();
    PosizionaPulsanti();
    return true;
}

void Corsi::AbilitaControlli(bool abilita)
{
    // The component list is usable only for a site code longer than three characters: "1234"
    // qualifies, "123" does not.
    cmbCompoResp->setEnabled(lblCompo->text().size() > 3 ? abilita : false);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbAsse, cmbMisura, cmbAzione, cmbTipoForm, CmbTipologia,
                                                       txtQuali, cmbOra, txtGGDataAvvio, txtMMDataAvvio,
                                                       txtAAAADataAvvio, txtGiornate, txtOreGiorno, cmbDest, txtNumAll})
        w->setEnabled(abilita);
    // The action key follows the lists as they now stand.
    m_chiaveAzione = ChiaveAzione(CodiceVoceCorso(cmbAsse->currentText()), CodiceVoceCorso(cmbMisura->currentText()),
                                  CodiceVoceCorso(cmbAzione->currentText()));
}

void Corsi::PulisciForm()
{
    lblCorso->setText(NessunCodice);
    lblQuali->setNome(QString());
    gCorsoCorrente.clear();
    // With more than one component (the empty item plus two or more), the empty item is selected;
    // a single component stays preselected, and only marked items are removed.
    if (cmbCompoResp->count() > 2)
        Seleziona(cmbCompoResp, 0);
    else
        TogliMancanti(cmbCompoResp, false);
    // Selecting the empty asse cascades; misura and azione are then reduced to their empty item.
    Seleziona(cmbAsse, 0);
    cmbMisura->clear();
    cmbMisura->addItem(QString());
    cmbAzione->clear();
    cmbAzione->addItem(QString());
    txtQuali->clear();
    if (CmbTipologia->count() > 0)
        Seleziona(CmbTipologia, 0);
    TogliMancanti(cmbOra, true);
    if (cmbOra->count() > 0)
        cmbOra->setCurrentIndex(0);
    Marca(cmbOra);
    // An empty text also restores each box's own typing limit.
    for (QLineEdit *c : {txtGGDataAvvio, txtMMDataAvvio, txtAAAADataAvvio, txtGiornate, txtOreGiorno})
        MostraSenzaTagliare(c, QString());
    cmbDest->clear();
    cmbDest->addItem(QString());
    Marca(cmbDest);
    // "0" is the participants' empty value, which eventFilter clears on entry.
    MostraSenzaTagliare(txtNumAll, QStringLiteral("0"));
    txtCorsoRifC211B->clear();
    txtCorsoRifB111->clear();
    for (QLabel *l : {lblidattivita_CorsoRifB111, lblTotOreIter, lblDurataAnnuale, lblDurataTotIter, lblTipoConv})
        l->clear();
    cmbDurata->clear();
    cmbDurata->addItem(QString());
}

void Corsi::StatoSedeVuota()
{
    PulisciForm();
    // Shared by every path that finds the site without courses.
    m_nessunCorso = true;
    m_inserimentoInCorso = false;
    if (gDomandaStampata)
        PulsantiSolaLettura();
    else
        PulsantiVuoto();
    Navigazione(InsiemePulsanti::Unico);
    AbilitaControlli(false);
}

bool Corsi::CountCorsi()
{
    bool piuDiUno = false;
    // True only for more than one course; an error in the count leaves it false.
    PassoProtetto([&piuDiUno] { piuDiUno = ContaCorsiSede(CorsiDB, gNumDoma, gSedeInteressata.toInt()) > 1; },
                  QStringLiteral("CountCorsi"));
    return piuDiUno;
}

void Corsi::PosizionaPulsanti()
{
    if (!CountCorsi()) {
        Navigazione(InsiemePulsanti::Unico);
        return;
    }
    const Recordset &rs = DE.rsQryCorsi;
    // Positions count from 1: with three courses, position 1 gives Primo, 3 gives Ultimo and 2
    // gives Tutti.
    const int posizione = rs.AbsolutePosition();
    if (posizione <= 1)
        Navigazione(InsiemePulsanti::Primo);
    else if (posizione >= rs.RecordCount())
        Navigazione(InsiemePulsanti::Ultimo);
    else
        Navigazione(InsiemePulsanti::Tutti);
}

// Stands on the course with that code; the search stops at the end of the courses (false).
bool Corsi::TrovaCorso(const QString &codice)
{
    Recordset &rs = DE.rsQryCorsi;
    if (rs.RecordCount() == 0)
        return false;
    rs.MoveFirst();
    // A linear scan from the first course; a miss leaves the recordset at its end.
    while (!rs.eof() && Testo(rs.Field(QStringLiteral("Corso"))) != codice)
        rs.MoveNext();
    return !rs.eof();
}

void Corsi::RileggiCorsi()
{
    Recordset &rs = DE.rsQryCorsi;
    try {
        rs.Requery();
    } catch (const DbError &e) {
        // Only a closed connection or a closed recordset is handled, by reopening with the same
        // sort and filter as Form_Load; other errors reach the caller.
        if (e.number() != DbErr::ConnectionClosed && e.number() != DbErr::ObjectClosed)
            throw;
        rs.close();
        rs.setActiveConnection(&CorsiDB);
        rs.open();
        rs.setSort(QStringLiteral("NumDoma,SedeInteressata,Corso"));
        rs.setFilter(gWhereSede);
    }
}

void Corsi::ApplicaComandi(int insieme)
{
    // The seven states are in the order of the buttons below.
    const std::array<bool, 7> stato = StatoComandiCorsi(ComandiCorsi(insieme), m_nessunCorso);
    const std::array<QToolButton *, 7> pulsanti{cmdAiuto, cmdInserisci, cmdDuplica, cmdStampa,
                                                cmdElimina, cmdSalva, cmdEsci};
    for (size_t i = 0; i < pulsanti.size(); ++i)
        pulsanti[i]->setEnabled(stato[i]);
}

void Corsi::PulsantiNormali()
{
    ApplicaComandi(int(ComandiCorsi::Normali));
}

void Corsi::PulsantiInserimento()
{
    ApplicaComandi(int(ComandiCorsi::Inserimento));
}

void Corsi::PulsantiVuoto()
{
    ApplicaComandi(int(ComandiCorsi::Vuoto));
}

void Corsi::PulsantiSolaLettura()
{
    ApplicaComandi(int(ComandiCorsi::SolaLettura));
}

void Corsi::Navigazione(InsiemePulsanti insieme)
{
    // Five states, in the order first, previous, next, last, go to.
    const std::array<bool, 5> stato = StatoPulsanti(insieme);
    const std::array<QToolButton *, 5> pulsanti{cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdVai};
    for (size_t i = 0; i < pulsanti.size(); ++i)
        pulsanti[i]->setEnabled(stato[i]);
}

void Corsi::PuntatoreNormale()
{
    Hourglass::set(false);
}

// ---- commands ----

void Corsi::cmdInserisci_Click()
{
    Hourglass::set(true);
    QCoreApplication::processEvents();
    // An empty site has no course to save first.
    if (!m_nessunCorso && !SalvaPrimaDiLasciare()) {
        PuntatoreNormale();
        return;
    }
    // The save may have closed the window.
    if (m_chiusa)
        return;
    // From here on, the course on screen is new until AggQuery writes it.
    m_inserimentoInCorso = true;
    AbilitaControlli(true);
    PulisciForm();
    PulsantiInserimento();
    Navigazione(InsiemePulsanti::Unico);
    SSTab1->setCurrentIndex(0);
    txtQuali->setFocus();
    PuntatoreNormale();
}

void Corsi::cmdSalva_Click()
{
    SalvaCorso();
}

void Corsi::cmdStampa_Click()
{
    // A changed course is saved first, so the print shows what is stored.
    if (!SalvaPrimaDiLasciare() || m_chiusa)
        return;
    const std::function<void(QWidget *)> &stampa = StampaBozzaCorso();
    if (!stampa) {
        // The printing registers itself at start-up; an unfilled hook is a wiring fault, not a user's.
        PuntatoreNormale();
        qWarning("KARVELOS: the single-course draft print is not registered");
        return;
    }
    stampa(this);
    ControllaTerminazione();
    // The print may leave the course set closed or moved: open it again on the same course.
    const QString codice = lblCorso->text();
    Recordset &rs = DE.rsQryCorsi;
    PassoProtetto(
        [&rs] {
            rs.close();
            rs.setActiveConnection(&CorsiDB);
            rs.open();
            rs.setSort(QStringLiteral("NumDoma,SedeInteressata,Corso"));
            rs.setFilter(gWhereSede);
        },
        QStringLiteral("cmdStampa_Click"));
    // A site emptied in the meantime shows the empty state.
    if (rs.RecordCount() == 0) {
        StatoSedeVuota();
        return;
    }
    // The same course is shown again, or the first one if it is gone.
    if (!TrovaCorso(codice))
        rs.MoveFirst();
    AggControl();
    PosizionaPulsanti();
}

void Corsi::cmdAiuto_Click()
{
    MostraAiuto(m_contestoAiuto);
}

void Corsi::cmdEsci_Click()
{
    // The question comes only for an editable application that has a course or an insertion on
    // screen differing from the stored one.
    if (!gDomandaStampata && (!m_nessunCorso || m_inserimentoInCorso) && !CorsoInvariatoSchermo()) {
        const MsgResult r =
            MessageBox::show(QStringLiteral("Sono stati modificati uno o più dati del corso\r\nSalvare le modifiche ?"),
                             MsgButtons::YesNoCancel, MsgIcon::Information, TitoloCorsi);
        if (r == MsgResult::Cancel)
            return;
        // Yes followed by a failed save, or by a save that closed the window, stops here; No
        // closes without saving.
        if (r == MsgResult::Yes && (!SalvaCorso() || m_chiusa))
            return;
    }
    ChiudiCorsi();
    Chiudi();
}

void Corsi::cmdDuplica_Click()
{
    if (gDomandaStampata)
        return;
    Hourglass::set(true);
    QCoreApplication::processEvents();
    if (!m_nessunCorso && !SalvaPrimaDiLasciare()) {
        PuntatoreNormale();
        return;
    }
    if (m_chiusa)
        return;
    // The screen keeps all its values and only the code goes, so the next save inserts a copy
    // under a new code.
    m_inserimentoInCorso = true;
    lblCorso->setText(NessunCodice);
    gCorsoCorrente.clear();
    PulsantiInserimento();
    Navigazione(InsiemePulsanti::Unico);
    SSTab1->setCurrentIndex(0);
    // The copy's name is shown from its start, wherever the focus goes next.
    txtQuali->setCursorPosition(0);
    PuntatoreNormale();
    MessageBox::show(QStringLiteral("Verifiche OK.\r\nCorso duplicato"), MsgButtons::Ok, MsgIcon::Information,
                     QStringLiteral("Duplica Corso"));
    // The focus goes to the component list where AbilitaControlli enables it (site codes of four
    // or more characters), and otherwise to the asse.
    if (lblCompo->text().size() < 4)
        cmbAsse->setFocus();
    else
        cmbCompoResp->setFocus();
}

void Corsi::cmdElimina_Click()
{
    // Nothing is deleted for a printed application, an empty site or a course not yet saved.
    if (gDomandaStampata || m_nessunCorso || m_inserimentoInCorso)
        return;
    if (MessageBox::show(QStringLiteral("Confermi cancellazione corso?"), MsgButtons::YesNo, MsgIcon::Information,
                         TitoloCorsi, 1)
        != MsgResult::Yes)
        return;
    CancellaCorso();
}

void Corsi::CancellaCorso()
{
    Hourglass::set(true);
    QCoreApplication::processEvents();
    Recordset &rs = DE.rsQryCorsi;
    QString mostra;
    ChiaveCorso chiave;
    try {
        // The key is taken before the recordset moves.
        chiave = {gNumDoma, gSedeInteressata.toInt(), Testo(rs.Field(QStringLiteral("Corso")))};
        // The course to show afterwards is the next one, or the previous one when the deleted
        // course is the last.
        rs.MoveNext();
        if (!rs.eof()) {
            mostra = Testo(rs.Field(QStringLiteral("Corso")));
        } else {
            TrovaCorso(chiave.corso);
            rs.MovePrevious();
            if (!rs.bof())
                mostra = Testo(rs.Field(QStringLiteral("Corso")));
        }
        // With no neighbour the site becomes empty, and the form is cleared before the delete.
        if (mostra.isEmpty()) {
            PulisciForm();
            m_nessunCorso = true;
            PulsantiVuoto();
            Navigazione(InsiemePulsanti::Unico);
            AbilitaControlli(false);
        }
        // Back on the deleted course before it is removed.
        TrovaCorso(chiave.corso);
        EliminaCorso(CorsiDB, chiave);
        // The re-read drops the deleted row, and the neighbour is then found by its code.
        RileggiCorsi();
        if (!mostra.isEmpty()) {
            if (!TrovaCorso(mostra))
                rs.MoveFirst();
            if (!rs.eof()) {
                AggControl();
                PosizionaPulsanti();
            }
        }
    } catch (const DbError &e) {
        PuntatoreNormale();
        MessageBox::show(QStringLiteral("Errore in Corsi.CancellaCorso - ") + QString::number(e.number())
                             + QStringLiteral(" - ") + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    PuntatoreNormale();
    // A site emptied by the delete offers a new insertion.
    if (m_nessunCorso
        && MessageBox::show(QStringLiteral(" Nessun corso \r\n Vuoi inserirne uno ? "), MsgButtons::YesNo,
                            MsgIcon::Information, TitoloCorsi)
               == MsgResult::Yes)
        cmdInserisci_Click();
}

void Corsi::NavigaCorsi(const QString &direzione)
{
    Hourglass::set(true);
    // A refused save or a closed window keeps the current course on screen.
    if (!SalvaPrimaDiLasciare() || m_chiusa) {
        PuntatoreNormale();
        return;
    }
    Recordset &rs = DE.rsQryCorsi;
    if (direzione == QLatin1String("Vai")) {
        // Only now, after the save step: a refused validation leaves the course on screen the current one.
        gCorsoCorrente = gCorsoScelto;
        RileggiCorsi();
        // A course deleted meanwhile by another workstation is not found: the first course is shown.
        if (!TrovaCorso(gCorsoCorrente) && rs.RecordCount() > 0)
            rs.MoveFirst();
        if (rs.RecordCount() == 0) {
            StatoSedeVuota();
            PuntatoreNormale();
            return;
        }
        PosizionaPulsanti();
    } else {
        if (rs.RecordCount() == 0) {
            PuntatoreNormale();
            return;
        }
        // When the recordset is outside its rows, the move counts from position 1.
        const int posizione = rs.bof() || rs.eof() ? 1 : rs.AbsolutePosition();
        // CalcolaNavigazione gives the new position and the set of navigation buttons that fits
        // it.
        const PassoNavigazione passo = CalcolaNavigazione(direzione, posizione, rs.RecordCount());
        rs.setAbsolutePosition(passo.posizione);
        Navigazione(passo.insieme);
    }
    // The screen is reloaded from the new current row.
    AggControl();
    QCoreApplication::processEvents();
    update();
    AbilitaControlli(!gDomandaStampata);
    PuntatoreNormale();
}

void Corsi::cmdVai_Click()
{
    Hourglass::set(true);
    const QString mostrato = Testo(DE.rsQryCorsi.Field(QStringLiteral("Corso")));
    // Preset to the shown course, so a list closed without a choice leaves it unchanged.
    gCorsoScelto = mostrato;
    {
        // The list window is destroyed at the end of this block, before the move.
        EleCorsi elenco(this);
        EseguiModale(elenco);
    }
    PuntatoreNormale();
    // With no choice, or the same course chosen, nothing moves.
    if (gCorsoScelto.isEmpty() || gCorsoScelto == mostrato)
        return;
    NavigaCorsi(QStringLiteral("Vai"));
}

// ---- closing ----

void Corsi::ChiudiCorsi()
{
    Recordset &rs = DE.rsQryCorsi;
    if (rs.isOpen()) {
        // Filter and sort are cleared before closing, so the next window finds the shared
        // recordset plain.
        rs.clearFilter();
        rs.setSort(QString());
    }
    rs.close();
}

bool Corsi::eventFilter(QObject *oggetto, QEvent *evento)
{
    if (oggetto == txtNumAll) {
        // "0" is cleared on entry so the user types a fresh number, and an empty box gets "0" back
        // on leaving.
        if (evento->type() == QEvent::FocusIn && txtNumAll->text() == QLatin1String("0"))
            txtNumAll->clear();
        else if (evento->type() == QEvent::FocusOut && txtNumAll->text().isEmpty())
            txtNumAll->setText(QStringLiteral("0"));
    } else if (oggetto == txtQuali && evento->type() == QEvent::FocusOut) {
        // editingFinished comes only after an edit: leaving the box unchanged must show the start too. A menu
        // or another window taking the focus for a while is no leaving: the cursor stays where the user was.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(evento)->reason();
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason)
            txtQuali->setCursorPosition(0);
    }
    return QDialog::eventFilter(oggetto, evento);
}
