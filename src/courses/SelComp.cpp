/*
 * Lets the user pick a site of the current application and opens the course editor for it.
 * Form_Load fills cmbCompo from QrySediInteressate, then preselects the lowest-coded site of
 * QrySediIntCorsi by looking up its item text. Both lists are built by VoceSedeCorsi, which is
 * what lets that lookup match. Confirming parses the chosen item with ImpostaSedeCorrente into
 * gSedeInteressata, gDenSedeInteressata and gWhereSede, the filter EleCorsi reads, and then runs
 * Corsi modally while this window stays open.
 */
#include "courses/SelComp.h"

#include "courses/Corsi.h"
#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int ContestoAiuto = 22000;
const QString Separatore = QStringLiteral(" - ");
}

QString VoceSedeCorsi(const QVariant &sede, const QVariant &denominazione, const QVariant &tipoCompo,
                      const QVariant &indirizzo)
{
    // Values are not padded: site 7 named Roma gives "7 - Roma - type - address".
    return Convert::toText(sede) + Separatore + Convert::toText(denominazione).left(35) + Separatore
           + Convert::toText(tipoCompo) + Separatore + Convert::toText(indirizzo);
}

bool ImpostaSedeCorrente(const QString &voce)
{
    // A blank text, as when nothing is selected, sets no context.
    if (voce.trimmed().isEmpty())
        return false;
    const int p = voce.indexOf(Separatore);
    // "7 - Roma - ..." gives "7"; an item without a separator is taken whole.
    const QString codice = (p < 0 ? voce : voce.left(p)).trimmed();
    // The code goes into the site filter: only a number is accepted.
    bool numero = false;
    codice.toInt(&numero);
    if (!numero)
        return false;
    gSedeInteressata = codice;
    // Keeps everything after the first separator, e.g. "Roma - type - address".
    gDenSedeInteressata = p < 0 ? QString() : voce.mid(p + Separatore.size()).trimmed();
    // With gNumDoma 42 and code 7 the filter becomes "NumDoma=42 AND SedeInteressata=7".
    gWhereSede = QStringLiteral("NumDoma=") + QString::number(gNumDoma) + QStringLiteral(" AND SedeInteressata=")
                 + gSedeInteressata;
    return true;
}

SelComp::SelComp(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, ContestoAiuto)
{
    setObjectName(QStringLiteral("SelComp"));
    setWindowTitle(QStringLiteral("Selezione Sede Interessata"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    lblDescri = new QLabel(QStringLiteral("Selezionare la Sede di svolgimento dei corsi"), this);
    lblDescri->setObjectName(QStringLiteral("lblDescri"));
    layout->addWidget(lblDescri);
    cmbCompo = new QComboBox(this);
    cmbCompo->setObjectName(QStringLiteral("cmbCompo"));
    cmbCompo->setEditable(false);
    cmbCompo->setMinimumWidth(560);
    layout->addWidget(cmbCompo);
    layout->addLayout(Kit::RigaConferma(this, cmdConfer, "cmdConfer", cmdAnnul, "cmdAnnul"));
    connect(cmdConfer, &QToolButton::clicked, this, &SelComp::cmdConfer_Click);
    connect(cmdAnnul, &QToolButton::clicked, this, &SelComp::cmdAnnul_Click);
    Immagini::ImpostaSfondo(this);
    Form_Load();
}

SelComp::~SelComp() = default;

void SelComp::Form_Load()
{
    cmbCompo->clear();
    PassoProtetto([this] {
        // Cleared again inside the step so that a Retry does not add the sites twice.
        cmbCompo->clear();
        Recordset rs;
        rs.setReadOnly(true);
        rs.open(CorsiDB,
                QStringLiteral("SELECT SedeInteressata, \"CorsiSediInteressate.Denominazione\", TipoCompo, Indirizzo "
                               "FROM QrySediInteressate WHERE NumDoma = ? ORDER BY GrupOpe, Operatore, SedeInteressata"),
                {gNumDoma});
        for (; !rs.eof(); rs.MoveNext())
            cmbCompo->addItem(VoceSedeCorsi(rs.Field(0), rs.Field(1), rs.Field(2), rs.Field(3)));
    });
    // The lowest-coded site that already holds courses comes preselected.
    int scelta = -1;
    PassoProtetto([this, &scelta] {
        Recordset rs;
        rs.setReadOnly(true);
        rs.open(CorsiDB,
                QStringLiteral("SELECT SedeInteressata, \"CorsiSediInteressate.Denominazione\", TipoCompo, Indirizzo "
                               "FROM QrySediIntCorsi WHERE NumDoma = ? ORDER BY SedeInteressata"),
                {gNumDoma});
        // findText needs the exact same text, so this item must be built like the list's items;
        // with no match scelta becomes -1.
        if (!rs.eof())
            scelta = cmbCompo->findText(VoceSedeCorsi(rs.Field(0), rs.Field(1), rs.Field(2), rs.Field(3)),
                                        Qt::MatchExactly);
    });
    // With -1 no item is shown, currentText is empty, and Conferma then does nothing until a site
    // is picked.
    cmbCompo->setCurrentIndex(scelta);
}

void SelComp::cmdConfer_Click()
{
    if (!ImpostaSedeCorrente(cmbCompo->currentText()))
        return;
    Hourglass::set(true);
    {
        // Corsi lives only in this block, so it is destroyed before the busy state is cleared. It
        // is not shown when Chiusa() reports true.
        Corsi corsi(this);
        if (!corsi.Chiusa())
            EseguiModale(corsi);
    }
    Hourglass::set(false);
}

void SelComp::cmdAnnul_Click()
{
    Chiudi();
}


void RegistraSelComp()
{
    FinestreComandi().SelComp = [] {
        SelComp finestra(QApplication::activeWindow());
        // The busy state is cleared once the window is built, before it is shown modally.
        Hourglass::set(false);
        EseguiModale(finestra);
    };
}
