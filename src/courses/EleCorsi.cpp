/*
 * Shows a modal list of the courses of the current site, read from the shared recordset
 * DE.rsCorsiProp under the filter gWhereSede, sorted by code. The course equal to gCorsoCorrente
 * is highlighted. Confirming stores the selected course's code in gCorsoScelto. The constructor
 * builds the list and buttons before calling Form_Load, because Form_Load fills lstAllCorsi.
 * Form_Load leaves the recordset closed, with its filter and sort cleared.
 */
#include "courses/EleCorsi.h"

#include "courses/ContestoCorso.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/WindowKit.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Help topic number handed to the base window; SelComp.cpp uses the same 22000.
constexpr int ContestoAiuto = 22000;
}

EleCorsi::EleCorsi(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, ContestoAiuto)
{
    setObjectName(QStringLiteral("EleCorsi"));
    setWindowTitle(QStringLiteral("Elenco Corsi inseriti"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 20, 12);
    auto *Label1 = new QLabel(QStringLiteral("Selezionare il corso che si vuole gestire"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont grassetto = Label1->font();
    grassetto.setBold(true);
    Label1->setFont(grassetto);
    layout->addWidget(Label1);

    lstAllCorsi = new QListWidget(this);
    lstAllCorsi->setObjectName(QStringLiteral("lstAllCorsi"));
    Kit::Incassa(lstAllCorsi);
    Kit::TastiElenco(lstAllCorsi);
    layout->addWidget(lstAllCorsi, 1);

    QHBoxLayout *pulsanti = Kit::RigaConferma(this, cmdSele2, "cmdSele2", cmdEsci2, "cmdEsci2");
    pulsanti->setContentsMargins(0, 6, 0, 0);
    layout->addLayout(pulsanti);
    resize(560, 360);

    connect(cmdSele2, &QToolButton::clicked, this, &EleCorsi::cmdSele2_Click);
    connect(cmdEsci2, &QToolButton::clicked, this, &EleCorsi::cmdEsci2_Click);
    // A double click goes through the Conferma button, so it takes the same path as a click,
    // including the empty-list guard.
    connect(lstAllCorsi, &QListWidget::itemDoubleClicked, this, [this] { cmdSele2->click(); });

    Form_Load();
}

EleCorsi::~EleCorsi() = default;

void EleCorsi::Form_Load()
{
    Hourglass::set(false);
    // The recordset is shared through DE, so it is closed if another caller left it open, then
    // reopened before this window applies its own filter and sort.
    Recordset &rs = DE.rsCorsiProp;
    int scelta = -1;
    // Every step under the program's own unexpected-error box: Retry repeats it, Cancel ends the program.
    PassoProtetto([&] {
        if (rs.isOpen())
            rs.close();
        rs.open();
    });
    PassoProtetto([&] {
        // gWhereSede is built by ImpostaSedeCorrente in SelComp.cpp, e.g. "NumDoma=42 AND
        // SedeInteressata=7".
        rs.setFilter(gWhereSede);
        rs.setSort(QStringLiteral("Corso"));
    });
    PassoProtetto([&] {
        lstAllCorsi->clear();
        // The list is cleared and scelta is reset inside the step, so a Retry rebuilds the list
        // instead of appending the rows a second time.
        scelta = -1;
        if (!rs.eof())
            rs.MoveFirst();
        while (!rs.eof()) {
            const QString corso = Convert::toText(rs.Field(QStringLiteral("Corso")));
            lstAllCorsi->addItem(corso + QLatin1Char(' ') + NonNull_Str(rs.Field(QStringLiteral("DenCorso"))));
            // If several rows carry the current code, the last one decides the highlighted row.
            if (corso == gCorsoCorrente)
                scelta = lstAllCorsi->count() - 1;
            rs.MoveNext();
        }
    });
    // Clears this window's filter and sort before closing, so the shared recordset no longer
    // carries them.
    PassoProtetto([&] {
        rs.clearFilter();
        rs.setSort(QString());
        rs.close();
    });
    // With no matching course the first row is highlighted; an empty list keeps no current row.
    if (lstAllCorsi->count() > 0)
        lstAllCorsi->setCurrentRow(scelta >= 0 ? scelta : 0);
}

void EleCorsi::cmdSele2_Click()
{
    // An empty list offers nothing to choose: the caller keeps its course.
    if (QListWidgetItem *voce = lstAllCorsi->currentItem())
        gCorsoScelto = voce->text().left(4);
    Chiudi();
}

void EleCorsi::cmdEsci2_Click()
{
    Chiudi();
}
