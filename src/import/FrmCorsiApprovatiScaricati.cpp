/*
 * Shows a fixed-size modal window listing the approved courses of the operator from the last
 * download, and fills its grid in the constructor. Carica opens or requeries
 * DE.rsQryCorsiApprovati, filters it by gGrupOpeScarico and gOperatoreScarico (set by the download
 * window), then fills GrdCorsi in the Scaricati column order. Each of these steps runs through
 * PassoProtetto with a rebind of the recordset to CorsiDB.
 */
#include "import/FrmCorsiApprovatiScaricati.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "import/FrmScaricoDB.h"
#include "import/GrigliaCorsiApprovati.h"
#include "import/TabCorsiApprovati.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const int contestoAiuto = 4000;
}

FrmCorsiApprovatiScaricati::FrmCorsiApprovatiScaricati(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmCorsiApprovatiScaricati"));
    setWindowTitle(QStringLiteral("Corsi scaricati e acquisiti"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    GrdCorsi = CreaGrigliaCorsi(this, OrdineColonne::Scaricati);
    layout->addWidget(GrdCorsi, 1);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch(1);
    cmdEsci2 = Kit::Pulsante(this, "cmdEsci2", QStringLiteral("Annulla"));
    comandi->addWidget(cmdEsci2);
    layout->addLayout(comandi);
    resize(900, 480);
    setFixedSize(size());
    connect(cmdEsci2, &QToolButton::clicked, this, &QDialog::accept);

    // The grid is filled here, so it already holds its rows when MostraCorsiApprovatiScaricati
    // runs the window.
    Carica();
}

void FrmCorsiApprovatiScaricati::Carica()
{
    Hourglass::set(false);
    cmdEsci2->setIcon(Immagini::Icona(QStringLiteral("imgExit")));
    Recordset &rs = DE.rsQryCorsiApprovati;
    const auto ricollega = [&rs] { rs.setActiveConnection(&CorsiDB); };
    const QString titolo = QStringLiteral("FrmCorsiApprovatiScaricati_Load");
    // After the import's safety copy the connection is a new one: 3709 rebinds and goes on.
    PassoProtetto([&rs] {
        if (rs.isOpen())
            rs.Requery();
        else
            rs.open();
    }, titolo, ricollega);
    // The filter is set after the open or requery, so it applies to the fresh rows.
    PassoProtetto([&rs] { rs.setFilter(FiltroCorsiScaricati(gGrupOpeScarico, gOperatoreScarico)); }, titolo, ricollega);
    PassoProtetto([this, &rs] { RiempiGrigliaCorsi(GrdCorsi, rs, OrdineColonne::Scaricati); }, titolo, ricollega);
}

void FrmCorsiApprovatiScaricati::keyPressEvent(QKeyEvent *evento)
{
    // When Kit::TastoSenzaChiusura handles the key, with help context 4000, QDialog's own
    // handling, including Esc closing the dialog, is skipped.
    if (!Kit::TastoSenzaChiusura(evento, contestoAiuto))
        QDialog::keyPressEvent(evento);
}

void MostraCorsiApprovatiScaricati()
{
    FrmCorsiApprovatiScaricati finestra;
    EseguiModale(finestra);
}
