/*
 * A modal editor for section 1 of the current application gNumDoma. It reads one QryDomande row,
 * fills two tabs of fields and lists from it, and saves through ScriviSez1 into both the
 * application and the operator's registry row. Form_Load opens the filtered rsQryDomande and calls
 * CaricaCombo to fill the lists before MostraDati selects items in them; it also keeps a complete
 * copy of the Domande row for a later re-insertion. DatiMostrati gathers the fields into one
 * DatiSez1, which ControllaDati, NessunaModifica and SalvaDati all work from. The window closes
 * only through Chiudi, which sets m_chiusa; reject and closeEvent refuse every other way out.
 */
#include "application/Operator.h"

#include "application/FrmSedeLeg.h"
#include "application/Sez1Campi.h"
#include "application/Sez1Salvataggio.h"
#include "application/TabComu.h"
#include "application/TabNaz.h"
#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/MessageBox.h"


#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Title of the notices about loading the operator and leaving the window.
const QString TitoloFinestra = QStringLiteral("Sezione 1 - Operatore");
// Title of the messages about failed writes and rows deleted by another user.
const QString TitoloConcorrente = QStringLiteral("Accesso concorrente");

// The columns of QryDomande the window shows and compares.
const QStringList &ColonneQryDomande()
{
    // RigaCaricata copies only these columns, so MostraDati and NessunaModifica see nothing else
    // of the row; the qualified names are kept exactly as the query names them.
    static const QStringList colonne{
        "NumDoma", "GrupOpe", "Operatore", "DenominazioneOp", "TipoOper", "QryDomande.TipoOper.Descrizione", "CodFisc",
        "PIva", "Corrispondenza", "Denominazione", "TipoCompo", "QryCompo.Indirizzo", "LegNome", "LegComNasc",
        "LegProvNasc", "LegGGNasc", "LegMMNasc", "LegAAAANasc", "ContIBAN", "ContDesBanca", "ContAge", "ContIndirAge",
        "ContNumCC", "ContIntCC", "ProvCCIAA", "CodCCIAA", "AnnoCCIAA", "AttEcono", "QryDomande.AttEcono.Descrizione",
        "DomPrece", "GGPrece", "MMPrece", "AAAAPrece", "DomProv", "Direttiva", "AnnoDirettiva"};
    return colonne;
}

// Selects the item with that text (its code in either case, as the database matched it); a stored value
// without an item gets one, so that it is shown and written back unchanged.
void SelezionaVoce(QComboBox *lista, const QString &testo)
{
    // The item texts are passed to IndiceVoceCodice with the separator u" - "; -1 means no item
    // matched.
    QStringList voci;
    for (int k = 0; k < lista->count(); ++k)
        voci << lista->itemText(k);
    int i = IndiceVoceCodice(voci, testo, u" - ");
    // An unknown value is appended as a new item, so a second call with the same text finds it
    // instead of adding it again.
    if (i < 0) {
        lista->addItem(testo);
        i = lista->count() - 1;
    }
    lista->setCurrentIndex(i);
}

QString Testo(const RigaSez1 &r, const char *colonna)
{
    return TestoColonna(r, QLatin1String(colonna));
}

// A null column is different from an empty one here: MostraDati handles a null birth province
// apart from an empty one.
bool Nullo(const RigaSez1 &r, const char *colonna)
{
    return Convert::isNull(ValoreColonna(r, QLatin1String(colonna)));
}

// Widens a list to show its longest item whole, up to a bound; past it the drop-down still shows it whole.
void AllargaPerVoci(QComboBox *l, int massimo)
{
    // The widest item text is measured first; sizeFromContents then adds the frame and arrow that
    // the style draws around it.
    const QFontMetrics fm = l->fontMetrics();
    int testo = 0;
    for (int i = 0; i < l->count(); ++i)
        testo = qMax(testo, fm.horizontalAdvance(l->itemText(i)));
    QStyleOptionComboBox opzioni;
    opzioni.initFrom(l);
    const int larghezza =
        l->style()->sizeFromContents(QStyle::CT_ComboBox, &opzioni, QSize(testo, fm.height()), l).width();
    // The box stops at massimo while the drop-down stays wide enough for every item; for example,
    // with massimo 760 and a widest item needing 900, the box is 760 and the list 900.
    l->setMinimumWidth(qMin(larghezza, massimo));
    l->view()->setMinimumWidth(larghezza);
}

void DataTre(QWidget *padre, QGridLayout *griglia, int riga, int colonna, QLineEdit *gg, QLineEdit *mm, QLineEdit *aaaa)
{
    // "gg", "mm", "aaaa" above the three boxes, "/" between them.
    auto *box = new QGridLayout;
    box->setVerticalSpacing(0);
    // Column by column: gg at 0, "/" at 1, mm at 2, "/" at 3, aaaa at 4; captions sit in row 0 and
    // the boxes in row 1.
    int c = 0;
    for (QLineEdit *casella : {gg, mm, aaaa}) {
        if (c > 0)
            box->addWidget(new QLabel(QStringLiteral("/"), padre), 1, c++);
        auto *sopra = new QLabel(casella == gg ? QStringLiteral("gg") : casella == mm ? QStringLiteral("mm")
                                                                                      : QStringLiteral("aaaa"),
                                 padre);
        sopra->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        box->addWidget(sopra, 0, c);
        box->addWidget(casella, 1, c++);
    }
    // The stretch goes to the column after aaaa (5 in the example above), so the boxes keep their
    // capped widths on the left.
    box->setColumnStretch(c, 1);
    gg->setMaximumWidth(36);
    mm->setMaximumWidth(36);
    aaaa->setMaximumWidth(56);
    griglia->addLayout(box, riga, colonna);
}

// Text of the Retry/Cancel question in SalvaDati, with the error number and description first.
QString TestoErrore(qint64 numero, const QString &descrizione)
{
    return QStringLiteral("Errore ") + QString::number(numero) + crlf + descrizione
           + QStringLiteral("\r\n\r\nSi è verificato un errore inaspettato durante l'aggiornamento del record.\r\n"
                            "Scegliere riprova per cercare di ripetere l'operazione, altrimenti annullare.");
}

}

// Form_Load may decide the window must close; that happens later, in showEvent, because the window
// cannot be closed while it is being constructed.
Operator::Operator(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    CostruisciFinestra();
    Form_Load();
}

Operator::~Operator() = default;

void Operator::CostruisciFinestra()
{
    setObjectName(QStringLiteral("Operator"));
    setWindowTitle(QStringLiteral("Sez. 1 - Operatore"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    layout->addWidget(SSTab1, 1);

    // Tab 0: identification and legal representative.
    auto *scheda0 = new QWidget(SSTab1);
    auto *v0 = new QVBoxLayout(scheda0);
    auto *fra11 = new QGroupBox(QStringLiteral(" 1.1 Codici di identificazione "), scheda0);
    fra11->setObjectName(QStringLiteral("Frame1"));
    auto *g11 = new QGridLayout(fra11);
    lblGrOpe = Kit::Etichetta(fra11, "lblGrOpe", false);
    lblOpe = Kit::Etichetta(fra11, "lblOpe", false);
    auto *codici = new QHBoxLayout;
    codici->addWidget(lblGrOpe);
    codici->addWidget(lblOpe);
    codici->addStretch(1);
    int riga = 0;
    Kit::Riga(g11, riga, QStringLiteral("Codice anagrafico regionale dell'operatore"), codici, 1);
    cmbTOper = Kit::Lista(fra11, "cmbTOper", 20);
    Kit::Riga(g11, riga, QStringLiteral("Tipo Operatore"), cmbTOper, 1);
    lblCodFisc = Kit::Etichetta(fra11, "lblCodFisc", false);
    // Kit::Riga returns the caption label; it is kept so MostraDati can change it to PARTITA IVA
    // or CODICE FISCALE.
    lblCodFiscPIva = Kit::Riga(g11, riga, QStringLiteral("Codice Fiscale/Partita IVA"), lblCodFisc, 1);
    lblCodFiscPIva->setObjectName(QStringLiteral("lblCodFiscPIva"));
    txtDenomi = Kit::Casella(fra11, "txtDenomi", 100);
    Kit::Riga(g11, riga, QStringLiteral("Denominazione"), txtDenomi, 1);
    cmbCorrispondenza = Kit::Lista(fra11, "cmbCorrispondenza", 20);
    Kit::Riga(g11, riga, QStringLiteral("Componente responsabile della corrispondenza"), cmbCorrispondenza, 1);
    v0->addWidget(fra11);

    auto *fra12 = new QGroupBox(
        QStringLiteral(" 1.2 Legale rappresentante o procuratore firmatario della convenzione "), scheda0);
    fra12->setObjectName(QStringLiteral("Frame2"));
    auto *g12 = new QGridLayout(fra12);
    txtLegNome = Kit::Casella(fra12, "txtLegNome", 35);
    riga = 0;
    Kit::Riga(g12, riga, QStringLiteral("Cognome e nome"), txtLegNome);
    cmdComuNasc = new QPushButton(QStringLiteral("Comune"), fra12);
    cmdComuNasc->setObjectName(QStringLiteral("cmdComuNasc"));
    // These buttons never become the dialog's default button, so Return in a field does not open a
    // picker.
    cmdComuNasc->setAutoDefault(false);
    cmdStatoEstero = new QPushButton(QStringLiteral("Stato Estero"), fra12);
    cmdStatoEstero->setObjectName(QStringLiteral("cmdStatoEstero"));
    cmdStatoEstero->setAutoDefault(false);
    txtcomleg = Kit::Casella(fra12, "txtcomleg", 30);
    // Sized to fit the text ComunePiuLungo.
    Kit::Allarga(txtcomleg, QString::fromLatin1(ComunePiuLungo));
    auto *luogo = new QHBoxLayout;
    luogo->addWidget(cmdComuNasc);
    luogo->addWidget(cmdStatoEstero);
    luogo->addWidget(txtcomleg, 1);
    g12->addWidget(new QLabel(QStringLiteral("Luogo di nascita"), fra12), 1, 0);
    g12->addLayout(luogo, 1, 1);
    txtProvLeg = Kit::Casella(fra12, "txtProvLeg", 2);
    txtProvLeg->setMaximumWidth(40);
    g12->addWidget(new QLabel(QStringLiteral("Prov."), fra12), 1, 2);
    g12->addWidget(txtProvLeg, 1, 3);
    txtGGLeg = Kit::Casella(fra12, "txtGGLeg", 2, Qt::AlignHCenter);
    txtMMLeg = Kit::Casella(fra12, "txtMMLeg", 2, Qt::AlignHCenter);
    txtAAAALeg = Kit::Casella(fra12, "txtAAAALeg", 4, Qt::AlignHCenter);
    g12->addWidget(new QLabel(QStringLiteral("Data di nascita"), fra12), 2, 0);
    DataTre(fra12, g12, 2, 1, txtGGLeg, txtMMLeg, txtAAAALeg);
    v0->addWidget(fra12);
    v0->addStretch(1);
    SSTab1->addTab(scheda0, QStringLiteral("Sezioni 1.1 - 1.2"));

    // Tab 1: bank, chamber of commerce, previous application.
    auto *scheda1 = new QWidget(SSTab1);
    auto *v1 = new QVBoxLayout(scheda1);
    auto *fra13 = new QGroupBox(QStringLiteral(" 1.3 Estremi per il versamento dei contributi "), scheda1);
    fra13->setObjectName(QStringLiteral("Frame3"));
    auto *g13 = new QGridLayout(fra13);
    txtIntCC = Kit::Casella(fra13, "txtIntCC", 30);
    txtDesBanca = Kit::Casella(fra13, "txtDesBanca", 30);
    txtContAge = Kit::Casella(fra13, "txtContAge", 5);
    txtIban = Kit::Casella(fra13, "txtIban", 27);
    txtNumCC = Kit::Casella(fra13, "txtNumCC", 15);
    txtIndirAge = Kit::Casella(fra13, "txtIndirAge", 30);
    riga = 0;
    Kit::Riga(g13, riga, QStringLiteral("Intest. conto"), txtIntCC);
    Kit::RigaDoppia(g13, riga, QStringLiteral("Banca"), txtDesBanca, QStringLiteral("Agenzia n."), txtContAge);
    Kit::RigaDoppia(g13, riga, QStringLiteral("Iban"), txtIban, QStringLiteral("Numero c/c"), txtNumCC);
    Kit::Riga(g13, riga, QStringLiteral("Indirizzo"), txtIndirAge);
    v1->addWidget(fra13);

    auto *fra14 = new QGroupBox(QStringLiteral("1.4 Sede Legale "), scheda1);
    fra14->setObjectName(QStringLiteral("Frame4"));
    auto *g14 = new QGridLayout(fra14);
    txtProvCC = Kit::Casella(fra14, "txtProvCC", 2);
    txtCodCC = Kit::Casella(fra14, "txtCodCC", 7, Qt::AlignRight);
    txtAnnCC = Kit::Casella(fra14, "txtAnnCC", 4, Qt::AlignRight);
    g14->addWidget(new QLabel(QStringLiteral("CCIAA"), fra14), 0, 0);
    g14->addWidget(new QLabel(QStringLiteral("Prov."), fra14), 0, 1);
    g14->addWidget(txtProvCC, 0, 2);
    g14->addWidget(new QLabel(QStringLiteral("Numero"), fra14), 0, 3);
    g14->addWidget(txtCodCC, 0, 4);
    g14->addWidget(new QLabel(QStringLiteral("Anno iscrizione"), fra14), 0, 5);
    g14->addWidget(txtAnnCC, 0, 6);
    cmbAEco = Kit::Lista(fra14, "cmbAEco", 20);
    g14->addWidget(new QLabel(QStringLiteral("Attività Economica (ISTAT)"), fra14), 1, 0, 1, 2);
    g14->addWidget(cmbAEco, 1, 2, 1, 5);
    v1->addWidget(fra14);

    fraPrecedente = new QGroupBox(QStringLiteral(" Eventuale domanda precedente "), scheda1);
    fraPrecedente->setObjectName(QStringLiteral("fraPrecedente"));
    auto *gp = new QGridLayout(fraPrecedente);
    auto *nota = new QLabel(
        QStringLiteral("Gli operatori che avessero già prodotto copia conforme dello statuto o atto costitutivo (escluse le "
                       "imprese singole e gli enti locali) ai sensi di una precedente direttiva, qualora non siano "
                       "soppravvenute variazioni, sono esentati da una nuova presentazione dello stesso; in tal caso "
                       "devono tuttavia indicare gli estremi ed il numero di protocollo della domanda a suo tempo "
                       "presentata"),
        fraPrecedente);
    nota->setWordWrap(true);
    gp->addWidget(nota, 0, 0, 1, 4);
    txtDomPrece = Kit::Casella(fraPrecedente, "txtDomPrece", 20);
    txtGGPrece = Kit::Casella(fraPrecedente, "txtGGPrece", 2, Qt::AlignHCenter);
    txtMMPrece = Kit::Casella(fraPrecedente, "txtMMPrece", 2, Qt::AlignHCenter);
    txtAAAAPrece = Kit::Casella(fraPrecedente, "txtAAAAPrece", 4, Qt::AlignHCenter);
    cmbDomProv = Kit::Lista(fraPrecedente, "cmbDomProv", 20);
    txtDirettiva = Kit::Casella(fraPrecedente, "txtDirettiva", 80);
    txtAnnoDirettiva = Kit::Casella(fraPrecedente, "txtAnnoDirettiva", 4);
    gp->addWidget(new QLabel(QStringLiteral("Domanda n."), fraPrecedente), 1, 0);
    gp->addWidget(txtDomPrece, 1, 1);
    gp->addWidget(new QLabel(QStringLiteral("del"), fraPrecedente), 1, 2);
    DataTre(fraPrecedente, gp, 1, 3, txtGGPrece, txtMMPrece, txtAAAAPrece);
    // Rows 0 and 1 of this grid hold the note and the number and date line.
    riga = 2;
    Kit::Riga(gp, riga, QStringLiteral("Presentata alla Regione Brisaldo / alla Provincia di"), cmbDomProv);
    Kit::RigaDoppia(gp, riga, QStringLiteral("sulla direttiva / bando"), txtDirettiva, QStringLiteral("anno"),
                    txtAnnoDirettiva);
    v1->addWidget(fraPrecedente);
    fraPrecedente->setVisible(false); // nothing in the program shows it
    v1->addStretch(1);
    SSTab1->addTab(scheda1, QStringLiteral("Sezione 1.3 - 1.4"));

    auto *pulsanti = new QHBoxLayout;
    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QStringLiteral("Aiuto"));
    cmdSedeLeg = Kit::Pulsante(this, "cmdSedeLeg", QStringLiteral("Sede Legale"));
    cmdSalva = Kit::Pulsante(this, "cmdSalva", QStringLiteral("Salva"));
    cmdEsci = Kit::Pulsante(this, "cmdEsci", QStringLiteral("Esci"));
    // A click takes the focus, so the field being left checks itself (txtcomleg) before the command runs.
    for (QToolButton *b : {cmdAiuto, cmdSedeLeg, cmdSalva, cmdEsci})
        b->setFocusPolicy(Qt::StrongFocus);
    pulsanti->addWidget(cmdAiuto);
    pulsanti->addStretch(1);
    pulsanti->addWidget(cmdSedeLeg);
    pulsanti->addWidget(cmdSalva);
    pulsanti->addWidget(cmdEsci);
    layout->addLayout(pulsanti);

    // Design state: the name, the operator type and the province of birth are locked.
    Kit::Blocca(txtDenomi);
    Kit::Blocca(txtProvLeg);
    cmbTOper->setEnabled(false);

    // Keystroke filters.
    for (QLineEdit *c : {txtDenomi, txtLegNome, txtcomleg, txtProvLeg, txtIban, txtDesBanca, txtIndirAge, txtIntCC,
                         txtProvCC, txtDirettiva})
        InstallaFiltroTasti(c, SoloMaiuscole);
    for (QLineEdit *c : {txtGGLeg, txtMMLeg, txtAAAALeg, txtAnnCC, txtDomPrece, txtGGPrece, txtMMPrece, txtAAAAPrece,
                         txtAnnoDirettiva})
        InstallaFiltroTasti(c, SoloNumeriDecimali);
    // Free texts that the transmission file carries between '#'.
    for (QLineEdit *c : {txtDenomi, txtLegNome, txtcomleg, txtProvLeg, txtIban, txtDesBanca, txtIndirAge, txtIntCC,
                         txtProvCC, txtDirettiva, txtContAge, txtNumCC, txtCodCC})
        InstallaTestoRecord(c);

    // These boxes pass through eventFilter: txtcomleg for the municipality check, the four day and
    // month boxes for ZeroIniziale when they lose focus.
    for (QLineEdit *c : {txtcomleg, txtGGLeg, txtMMLeg, txtGGPrece, txtMMPrece})
        c->installEventFilter(this);

    // Emptying the birthplace also empties the province and, unless the application is printed,
    // lets it be edited again.
    connect(txtcomleg, &QLineEdit::textChanged, this, [this](const QString &testo) {
        if (testo.isEmpty()) {
            txtProvLeg->clear();
            if (!gDomandaStampata)
                txtProvLeg->setEnabled(true);
        }
    });
    // Every tab change sets the help context back to the value Form_Load sets.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] { ContestoAiuto = 2000; });
    connect(cmdComuNasc, &QPushButton::clicked, this, &Operator::cmdComuNasc_Click);
    connect(cmdStatoEstero, &QPushButton::clicked, this, &Operator::cmdStatoEstero_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, &Operator::cmdAiuto_Click);
    connect(cmdSedeLeg, &QToolButton::clicked, this, &Operator::cmdSedeLeg_Click);
    connect(cmdSalva, &QToolButton::clicked, this, &Operator::cmdSalva_Click);
    connect(cmdEsci, &QToolButton::clicked, this, &Operator::cmdEsci_Click);

    resize(680, 560);
}

void Operator::Form_Load()
{
    Immagini::ImpostaSfondo(this);
    ChiusuraImmediata = false;
    ContestoAiuto = 2000;
    // The window always opens on the first tab.
    SSTab1->setCurrentIndex(0);
    RicontrollaComune = false;

    Recordset &rs = DE.rsQryDomande;
    if (!rs.isOpen())
        rs.open();
    // At most the row of the current application remains; RecordCount 0 means the operator row is
    // missing.
    rs.setFilter(QStringLiteral("NumDoma=") + QString::number(gNumDoma));

    if (rs.RecordCount() > 0) {
        // The lists are filled before MostraDati, which selects items in them.
        CaricaCombo();
        MostraDati();
        PulsantiModifica();
        // A complete copy of the Domande row, used only when SalvaDati re-inserts a deleted row;
        // it stays empty when no row was found, and then no re-insertion is offered.
        m_rigaDomande = LeggiRigaCompleta(CorsiDB, QStringLiteral("SELECT * FROM Domande WHERE NumDoma = ?"), {gNumDoma});
    } else {
        Hourglass::set(false);
        MessageBox::show(QStringLiteral("Nessun Operatore  \r\nImpossibile gestire la proposta corsi"), MsgButtons::Ok,
                         MsgIcon::Exclamation, TitoloFinestra);
        // The window cannot close while it is being built; showEvent acts on this flag.
        ChiusuraImmediata = true;
    }
    Hourglass::set(false);

    // Applied even when no row was loaded; Salva is disabled and every field is locked.
    if (gDomandaStampata) {
        MessageBox::show(QStringLiteral("Domanda già inviata alla Provincia\r\nNon sarà possibile modificare i dati\r\n"
                                        "dell' operatore"),
                         MsgButtons::Ok, MsgIcon::Exclamation, TitoloFinestra);
        PulsantiSolaLettura();
        AbilitaCampi(false);
    }
}

void Operator::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Chiusa() is still false at this point, so the window opens and then closes itself through
    // Chiudi once the event loop runs the zero timer.
    if (ChiusuraImmediata)
        QTimer::singleShot(0, this, [this] { Chiudi(); });
}

void Operator::reject()
{
    // Escape does not leave the window: Esci is the only way out.
}

void Operator::closeEvent(QCloseEvent *event)
{
    // Only Chiudi sets m_chiusa; until then, closing from the system is ignored.
    if (!m_chiusa)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void Operator::Chiudi()
{
    // Set first, so the close that done starts is let through by closeEvent.
    m_chiusa = true;
    done(QDialog::Rejected);
}

void Operator::ChiudiRecordset()
{
    // A pending edit is cancelled and the filter removed before closing; close is called whether
    // or not the recordset was open.
    Recordset &rs = DE.rsQryDomande;
    if (rs.isOpen()) {
        if (rs.editMode() != EditMode::None)
            rs.CancelUpdate();
        rs.clearFilter();
    }
    rs.close();
}

// Each lookup recordset is closed and reopened, filtered and read into its list after an empty
// item at index 0. The empty item is what MostraDati selects for a missing value. Each recordset
// is then unfiltered and closed again.
void Operator::CaricaCombo()
{
    const QString filtroGruppo = QStringLiteral("GrupOpe='") + RaddoppiaApici(gGrupOpe) + QStringLiteral("'");

    Recordset &tipi = DE.rsTipoOper;
    tipi.close();
    tipi.open();
    tipi.setFilter(filtroGruppo);
    cmbTOper->clear();
    cmbTOper->addItem(QString());
    for (; !tipi.eof(); tipi.MoveNext())
        cmbTOper->addItem(VoceTipoOper(NonNull_Str(tipi.Field(QStringLiteral("TipoOper"))),
                                       NonNull_Str(tipi.Field(QStringLiteral("Descrizione")))));
    tipi.clearFilter();
    tipi.close();

    Recordset &compo = DE.rsCorsiCompo;
    compo.close();
    compo.open();
    // gOperatore is added to the filter without quotes, unlike the group code.
    compo.setFilter(filtroGruppo + QStringLiteral(" And Operatore=") + gOperatore);
    cmbCorrispondenza->clear();
    cmbCorrispondenza->addItem(QString());
    for (; !compo.eof(); compo.MoveNext())
        cmbCorrispondenza->addItem(VoceCorrispondenza(compo.Field(QStringLiteral("Componente")),
                                                      NonNull_Str(compo.Field(QStringLiteral("Denominazione"))),
                                                      NonNull_Str(compo.Field(QStringLiteral("TipoCompo"))),
                                                      NonNull_Str(compo.Field(QStringLiteral("Indirizzo")))));
    // Name, type and address together are long: the window widens with them.
    AllargaPerVoci(cmbCorrispondenza, 760);
    compo.clearFilter();
    compo.close();

    Recordset &attivita = DE.rsAttEcono;
    attivita.close();
    attivita.open();
    cmbAEco->clear();
    cmbAEco->addItem(QString());
    for (; !attivita.eof(); attivita.MoveNext())
        cmbAEco->addItem(VoceAttEcono(attivita.Field(QStringLiteral("AttEcono")),
                                      NonNull_Str(attivita.Field(QStringLiteral("Descrizione")))));
    attivita.close();

    Recordset &province = DE.rsProvince;
    province.close();
    province.open();
    // Only the provinces with this REGIONE value; VoceRegioneDomProv is put after the empty item
    // and before them.
    province.setFilter(QStringLiteral("REGIONE='01'"));
    cmbDomProv->clear();
    cmbDomProv->addItem(QString());
    cmbDomProv->addItem(VoceRegioneDomProv);
    for (; !province.eof(); province.MoveNext())
        cmbDomProv->addItem(NonNull_Str(province.Field(QStringLiteral("DesProv"))));
    province.clearFilter();
    province.close();
}

RigaSez1 Operator::RigaCaricata() const
{
    return RigaDaRecordset(DE.rsQryDomande, ColonneQryDomande());
}

void Operator::MostraDati()
{
    // All fields are filled from one snapshot of the current row.
    const RigaSez1 r = RigaCaricata();

    lblGrOpe->setText(Testo(r, "GrupOpe"));
    lblOpe->setText(Testo(r, "Operatore"));
    txtDenomi->setText(Testo(r, "DenominazioneOp"));

    // A stored type whose description is not in this group's list is kept with an item of its own.
    if (Testo(r, "TipoOper").isEmpty())
        cmbTOper->setCurrentIndex(0);
    else
        SelezionaVoce(cmbTOper, VoceTipoOper(Testo(r, "TipoOper"), Testo(r, "QryDomande.TipoOper.Descrizione")));

    // The VAT number takes precedence over the fiscal code when both are present; with neither,
    // the generic caption is shown and the value is cleared.
    if (!Testo(r, "PIva").isEmpty()) {
        lblCodFiscPIva->setText(QStringLiteral("PARTITA IVA"));
        lblCodFisc->setText(Testo(r, "PIva"));
    } else if (!Testo(r, "CodFisc").isEmpty()) {
        lblCodFiscPIva->setText(QStringLiteral("CODICE FISCALE"));
        lblCodFisc->setText(Testo(r, "CodFisc"));
    } else {
        lblCodFiscPIva->setText(QStringLiteral("CODICE FISCALE/PARTITA IVA"));
        lblCodFisc->clear();
    }

    const QVariant corr = ValoreColonna(r, QStringLiteral("Corrispondenza"));
    // Null, 0 or a negative value selects the empty item; for example 3 selects, or adds, the item
    // VoceCorrispondenza builds from 3 and the component's texts.
    if (!Convert::isNull(corr) && Convert::toDouble(corr) > 0)
        SelezionaVoce(cmbCorrispondenza, VoceCorrispondenza(corr, Testo(r, "Denominazione"), Testo(r, "TipoCompo"),
                                                            Testo(r, "QryCompo.Indirizzo")));
    else
        cmbCorrispondenza->setCurrentIndex(0);

    txtLegNome->setText(Testo(r, "LegNome"));
    txtcomleg->setText(Testo(r, "LegComNasc"));
    // A null province clears the box and leaves its enabled state as it is. An empty one disables
    // it, and a filled one enables it. A disabled province is what DatiMostrati reports through
    // provLegAbilitata.
    if (Nullo(r, "LegProvNasc")) {
        txtProvLeg->clear();
    } else {
        const QString prov = Testo(r, "LegProvNasc");
        txtProvLeg->setEnabled(!prov.isEmpty());
        txtProvLeg->setText(prov);
    }
    txtGGLeg->setText(Testo(r, "LegGGNasc"));
    txtMMLeg->setText(Testo(r, "LegMMNasc"));
    txtAAAALeg->setText(Testo(r, "LegAAAANasc"));

    txtIban->setText(Testo(r, "ContIBAN"));
    txtDesBanca->setText(Testo(r, "ContDesBanca"));
    txtContAge->setText(Testo(r, "ContAge"));
    txtIndirAge->setText(Testo(r, "ContIndirAge"));
    txtNumCC->setText(Testo(r, "ContNumCC"));
    txtIntCC->setText(Testo(r, "ContIntCC"));
    txtProvCC->setText(Testo(r, "ProvCCIAA"));
    txtCodCC->setText(Testo(r, "CodCCIAA"));
    txtAnnCC->setText(Testo(r, "AnnoCCIAA"));

    // An activity code without a description keeps an item of its own instead of becoming 0.
    const QVariant att = ValoreColonna(r, QStringLiteral("AttEcono"));
    // A null or zero activity code selects the empty item; any other code selects or adds its
    // item.
    if (Convert::isNull(att) || Convert::toDouble(att) == 0)
        cmbAEco->setCurrentIndex(0);
    else
        SelezionaVoce(cmbAEco, VoceAttEcono(att, Testo(r, "QryDomande.AttEcono.Descrizione")));

    txtDomPrece->setText(Testo(r, "DomPrece"));
    txtGGPrece->setText(Testo(r, "GGPrece"));
    txtMMPrece->setText(Testo(r, "MMPrece"));
    txtAAAAPrece->setText(Testo(r, "AAAAPrece"));
    // The province of the previous application is matched by its text alone.
    if (!Testo(r, "DomProv").isEmpty())
        SelezionaVoce(cmbDomProv, Testo(r, "DomProv"));
    else
        cmbDomProv->setCurrentIndex(0);
    txtDirettiva->setText(Testo(r, "Direttiva"));
    txtAnnoDirettiva->setText(Testo(r, "AnnoDirettiva"));
}

void Operator::PulsantiModifica()
{
    // Every command is enabled with its normal icon.
    cmdAiuto->setEnabled(true);
    cmdAiuto->setIcon(Immagini::Icona(QStringLiteral("imgHelp")));
    cmdSedeLeg->setEnabled(true);
    cmdSedeLeg->setIcon(Immagini::Icona(QStringLiteral("ImgSedeLeg")));
    cmdSalva->setEnabled(true);
    cmdSalva->setIcon(Immagini::Icona(QStringLiteral("imgSalva")));
    cmdEsci->setEnabled(true);
    cmdEsci->setIcon(Immagini::Icona(QStringLiteral("imgExit")));
}

// cmdSedeLeg is not touched here; Salva gets its disabled icon.
void Operator::PulsantiSolaLettura()
{
    cmdAiuto->setEnabled(true);
    cmdAiuto->setIcon(Immagini::Icona(QStringLiteral("imgHelp")));
    cmdSalva->setEnabled(false);
    cmdSalva->setIcon(Immagini::Icona(QStringLiteral("imgSalvaD")));
    cmdEsci->setEnabled(true);
    cmdEsci->setIcon(Immagini::Icona(QStringLiteral("imgExit")));
}

// Only called with false in this file; the buttons are not in the list, so Aiuto, Sede Legale and
// Esci stay usable.
void Operator::AbilitaCampi(bool abilitati)
{
    const QList<QWidget *> campi{txtDenomi,     cmbTOper,    cmbCorrispondenza, txtLegNome,  cmdComuNasc,
                                 cmdStatoEstero, txtcomleg,   txtProvLeg,        txtGGLeg,    txtMMLeg,
                                 txtAAAALeg,    txtIban,     txtDesBanca,       txtContAge,  txtIndirAge,
                                 txtNumCC,      txtIntCC,    txtProvCC,         txtCodCC,    txtAnnCC,
                                 cmbAEco,       txtDomPrece, txtGGPrece,        txtMMPrece,  txtAAAAPrece,
                                 cmbDomProv,    txtDirettiva, txtAnnoDirettiva};
    for (QWidget *c : campi)
        c->setEnabled(abilitati);
}

// Lists give their whole item text, not a code, and provLegAbilitata records whether the province
// box is enabled.
DatiSez1 Operator::DatiMostrati() const
{
    DatiSez1 d;
    d.grupOpe = lblGrOpe->text();
    d.operatore = lblOpe->text();
    d.denomi = txtDenomi->text();
    d.tipoOper = cmbTOper->currentText();
    d.corrispondenza = cmbCorrispondenza->currentText();
    d.legNome = txtLegNome->text();
    d.comLeg = txtcomleg->text();
    d.provLeg = txtProvLeg->text();
    d.provLegAbilitata = txtProvLeg->isEnabled();
    d.ggLeg = txtGGLeg->text();
    d.mmLeg = txtMMLeg->text();
    d.aaaaLeg = txtAAAALeg->text();
    d.iban = txtIban->text();
    d.desBanca = txtDesBanca->text();
    d.contAge = txtContAge->text();
    d.indirAge = txtIndirAge->text();
    d.numCC = txtNumCC->text();
    d.intCC = txtIntCC->text();
    d.provCC = txtProvCC->text();
    d.codCC = txtCodCC->text();
    d.annCC = txtAnnCC->text();
    d.aEco = cmbAEco->currentText();
    d.domPrece = txtDomPrece->text();
    d.ggPrece = txtGGPrece->text();
    d.mmPrece = txtMMPrece->text();
    d.aaaaPrece = txtAAAAPrece->text();
    d.domProv = cmbDomProv->currentText();
    d.direttiva = txtDirettiva->text();
    d.annoDirettiva = txtAnnoDirettiva->text();
    // isHidden reflects the explicit setVisible(false), while isVisible would also be false
    // whenever the dialog itself is not shown.
    d.precedenteVisibile = !fraPrecedente->isHidden();
    return d;
}

bool Operator::NessunaModifica()
{
    // RigaCaricata reads the recordset's current row on each call, so after a Requery the
    // comparison is made against the reread values.
    return NessunaModificaSez1(DatiMostrati(), RigaCaricata());
}

void Operator::MostraEsitoControllo(const EsitoControllo &esito)
{
    // esito.campo is an objectName, set on the widgets when the window was built; an empty name or
    // one with no match gives no field.
    QWidget *campo = esito.campo.isEmpty() ? nullptr : findChild<QWidget *>(esito.campo);
    // The tab comes first, so that the field can take the focus.
    if (esito.scheda >= 0)
        SSTab1->setCurrentIndex(esito.scheda);
    // A mandatory field goes through ControllaObbligatorio. Otherwise the message is shown, and
    // the field takes the focus only when it is enabled and visible in the dialog, which the tab
    // switch above can make it.
    if (esito.obbligatorio && campo) {
        ControllaObbligatorio(campo, esito.messaggio);
    } else {
        Hourglass::set(false);
        MessageBox::show(esito.messaggio, MsgButtons::Ok, MsgIcon::Critical, esito.titolo);
        if (campo && campo->isEnabled() && campo->isVisibleTo(this))
            campo->setFocus();
    }
}

bool Operator::ControllaDati()
{
    const EsitoControllo esito = ControllaDatiSez1(DatiMostrati());
    if (esito.valido)
        return true;
    MostraEsitoControllo(esito);
    return false;
}

void Operator::SalvaSeValido(bool &salvato)
{
    // The result goes out through salvato; a failed check writes nothing.
    if (!ControllaDati()) {
        salvato = false;
        return;
    }
    SalvaDati();
    salvato = true;
}

void Operator::SalvaDati()
{
    Recordset &rs = DE.rsQryDomande;
    // Taken once, so every retry and a re-insertion write the same values.
    const DatiSez1 dati = DatiMostrati();
    bool reinserisci = false;
    for (;;) {
        qint64 numero = 0;
        QString descrizione;
        try {
            const EsitoScritturaSez1 esito =
                ScriviSez1(rs, DE.rsCorsiOper, dati, gGrupOpe, gOperatore, reinserisci ? &m_rigaDomande : nullptr);
            if (reinserisci) {
                // The requery makes the recordset hold the re-inserted row before the user is
                // told.
                rs.Requery();
                MessageBox::show(QStringLiteral("Operatore reinserito."), MsgButtons::Ok, MsgIcon::Information,
                                 TitoloConcorrente);
            }
            // The application keeps what was saved; the registry row that new applications copy did not follow.
            if (!esito.operatoreScritto)
                MessageBox::show(QStringLiteral("I dati sono stati salvati nella domanda, ma non nell'anagrafica "
                                                "dell'operatore (")
                                     + esito.motivo
                                     + QStringLiteral(").\r\nLe nuove domande dell'operatore non riprenderanno "
                                                      "queste modifiche."),
                                 MsgButtons::Ok, MsgIcon::Exclamation, TitoloConcorrente);
            // Success leaves the loop here; every failure goes on to the requery below.
            return;
        } catch (const DbError &e) {
            numero = e.number();
            descrizione = e.description();
        } catch (const RuntimeError &e) {
            numero = e.number();
            descrizione = e.description();
        }
        // The application row was not written: read it again so that the recordset matches the file.
        try {
            rs.Requery();
        } catch (const DbError &) {
        }

        // Re-insertion is offered only on the first RowDeleted. If the re-insertion itself fails,
        // the generic Retry keeps reinserisci true, so each retry tries the re-insertion again.
        if (numero == DbErr::RowDeleted && !reinserisci) {
            const bool offerto = !m_rigaDomande.isEmpty();
            if (offerto) {
                const MsgResult r = MessageBox::show(
                    QStringLiteral("Il record che si sta cercando di aggiornare è stato cancellato da un altro operatore.\r\n"
                                   "Reinserire il record?"),
                    MsgButtons::YesNo, MsgIcon::Exclamation, TitoloConcorrente);
                if (r == MsgResult::Yes) {
                    reinserisci = true;
                    continue;
                }
                // No to the re-insertion: if the requery found the row again it is shown, dropping
                // the user's edits; otherwise the window closes.
                if (rs.RecordCount() > 0) {
                    MostraDati();
                } else {
                    // The row is really gone: there is nothing left to edit.
                    MessageBox::show(QStringLiteral("Nessun Operatore  \r\nImpossibile gestire la proposta corsi"),
                                     MsgButtons::Ok, MsgIcon::Exclamation, TitoloFinestra);
                    ChiudiRecordset();
                    Chiudi();
                }
                return;
            }
        }

        const MsgResult r = MessageBox::show(TestoErrore(numero, descrizione), MsgButtons::RetryCancel,
                                             MsgIcon::Exclamation, TitoloConcorrente);
        // Retry writes the same data again in the same mode.
        if (r == MsgResult::Retry)
            continue;
        // Cancel closes the window; the edits are lost.
        ChiudiRecordset();
        Chiudi();
        return;
    }
}

bool Operator::eventFilter(QObject *oggetto, QEvent *evento)
{
    // Gaining focus records the text that a later leave is compared with.
    if (evento->type() == QEvent::FocusIn && oggetto == txtcomleg) {
        txtcomleg_GotFocus();
    } else if (evento->type() == QEvent::FocusOut) {
        // A box or another window taking the focus is no leave of the field.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(evento)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            if (oggetto == txtcomleg) {
                txtcomleg_LostFocus();
            } else if (auto *casella = qobject_cast<QLineEdit *>(oggetto)) {
                // Only the day and month boxes registered for this filter reach this branch.
                casella->setText(ZeroIniziale(casella->text()));
            }
        }
    }
    // The event is always passed on, so the boxes still get their own focus handling.
    return QDialog::eventFilter(oggetto, evento);
}

void Operator::txtcomleg_GotFocus()
{
    // While a check is running, its message boxes and setFocus calls move the focus; the guard
    // keeps the recorded text unchanged.
    if (!m_inControlloComune)
        TestoComuneIniziale = txtcomleg->text();
}

void Operator::txtcomleg_LostFocus()
{
    // Stops a re-entry from focus changes caused by this check's own message boxes.
    if (m_inControlloComune)
        return;
    const QString testo = txtcomleg->text();
    // Text left unchanged is not checked again, unless the last check ended with No and asked for
    // it.
    if (testo == TestoComuneIniziale && !RicontrollaComune)
        return;
    const QString cercato = testo.trimmed();
    // A blank birthplace is left to the textChanged handler, which already cleared the province.
    if (cercato.isEmpty())
        return;
    m_inControlloComune = true;

    Recordset &comuni = DE.rsComuni;
    if (!comuni.isOpen())
        comuni.open();
    bool trovato = false;
    if (comuni.RecordCount() > 0) {
        comuni.MoveFirst();
        // An exact match on Denominazione, searched from the first row.
        trovato = comuni.find(QStringLiteral("Denominazione='") + RaddoppiaApici(cercato) + QStringLiteral("'"));
    }
    if (trovato) {
        RicontrollaComune = false;
        // Found: the province comes from the municipality's Prov through RecuperaSigProv, and the
        // box is locked again.
        Kit::Blocca(txtProvLeg);
        txtProvLeg->setText(RecuperaSigProv(NonNull_Str(comuni.Field(QStringLiteral("Prov")))));
        if (!gDomandaStampata)
            txtProvLeg->setEnabled(true);
    } else {
        Recordset &stati = DE.rsStatiEsteri;
        if (!stati.isOpen())
            stati.open();
        bool estero = false;
        if (stati.RecordCount() > 0) {
            stati.MoveFirst();
            estero = stati.find(QStringLiteral("DenomStato='") + RaddoppiaApici(cercato) + QStringLiteral("'"));
        }
        const QString titolo = QStringLiteral("Verifica Comune/Stato Estero");
        if (estero) {
            RicontrollaComune = false;
            txtProvLeg->clear();
            // A foreign state leaves the province empty and disabled.
            txtProvLeg->setEnabled(false);
        } else if (MessageBox::show(QStringLiteral("Il comune/stato estero inserito non è stato trovato nell'elenco\r\n"
                                                   "dei comuni italiani/stati esteri. Mantenere la denominazione inserita ?"),
                                    MsgButtons::YesNo, MsgIcon::Exclamation, titolo)
                   == MsgResult::No) {
            // No: the flag forces the next leave to check again even though the text is unchanged,
            // and the focus goes back to the box.
            RicontrollaComune = true;
            txtcomleg->setFocus();
        } else {
            RicontrollaComune = false;
            if (MessageBox::show(QStringLiteral("La denominazione inserita corrisponde ad uno stato estero?\r\n"
                                                "Rispondendo NO la denominazione sarà considerata un comune italiano."),
                                 MsgButtons::YesNo, MsgIcon::Information, titolo)
                == MsgResult::Yes) {
                txtProvLeg->clear();
                txtProvLeg->setEnabled(false);
            } else if (!gDomandaStampata) {
                // An Italian municipality outside the list: its province is typed by the user.
                txtProvLeg->clear();
                txtProvLeg->setEnabled(true);
                // Kept as a municipality outside the list: the province box is unlocked so the
                // user can type it.
                Kit::Blocca(txtProvLeg, false);
                txtProvLeg->setFocus();
            }
        }
        // The states recordset is opened and closed only in this branch; the municipalities one is
        // closed on every path that gets past the early returns.
        stati.close();
    }
    comuni.close();
    m_inControlloComune = false;
}

void Operator::cmdComuNasc_Click()
{
    Hourglass::set(true);
    // Reset before the picker runs, so an empty CodComune afterwards means nothing was chosen.
    gComuneScelto = ComuneScelto();
    {
        TabComu picker(this);
        EseguiModale(picker);
    }
    if (gComuneScelto.CodComune.isEmpty())
        return;
    txtcomleg->setText(gComuneScelto.Denominazione);
    Kit::Blocca(txtProvLeg);
    txtProvLeg->setText(gComuneScelto.SigProv);
    txtcomleg->repaint();
    txtProvLeg->repaint();
    if (!gDomandaStampata)
        txtProvLeg->setEnabled(true);
}

void Operator::cmdStatoEstero_Click()
{
    // Reset for the same reason; an empty CodStato means the picker was left without a choice.
    gStatoScelto = StatoScelto();
    {
        TabNaz picker(this);
        EseguiModale(picker);
    }
    if (gStatoScelto.CodStato.isEmpty())
        return;
    txtcomleg->setText(gStatoScelto.DenomStato);
    txtProvLeg->clear();
    txtcomleg->repaint();
    txtProvLeg->repaint();
    // A foreign state always disables the province, even when the application is not printed.
    txtProvLeg->setEnabled(false);
}

void Operator::cmdSedeLeg_Click()
{
    // The legal seat window may end its work in its constructor; it is shown only when it has not
    // closed itself.
    FrmSedeLeg sede(this);
    if (!sede.Chiusa())
        EseguiModale(sede);
}

void Operator::cmdSalva_Click()
{
    // The result is not used; SalvaSeValido and SalvaDati report any failure themselves.
    bool salvato = false;
    SalvaSeValido(salvato);
}

void Operator::cmdEsci_Click()
{
    // Nothing changed: the window closes without a question.
    if (NessunaModifica()) {
        ChiudiRecordset();
        Chiudi();
        return;
    }
    const MsgResult r = MessageBox::show(
        QStringLiteral("Sono stati modificati uno o più dati dell' OPERATORE\r\nSalvare le modifiche ?"),
        MsgButtons::YesNoCancel, MsgIcon::Information, TitoloFinestra);
    if (r == MsgResult::Yes) {
        bool salvato = false;
        SalvaSeValido(salvato);
        // Stays open when the check failed, and does nothing more when SalvaDati has already
        // closed the window after a Cancel or a missing row.
        if (!salvato || m_chiusa)
            return;
        ChiudiRecordset();
        Chiudi();
    } else if (r == MsgResult::No) {
        ChiudiRecordset();
        Chiudi();
    }
}

void Operator::cmdAiuto_Click()
{
    MostraAiuto(ContestoAiuto);
}

void RegistraOperator()
{
    // Each run of the command builds a new window on the stack, shows it only when it has not
    // already closed itself, and destroys it on return.
    FinestreComandi().Operator = [] {
        Operator finestra;
        if (!finestra.Chiusa())
            EseguiModale(finestra);
    };
}
