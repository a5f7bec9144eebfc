/*
 * Shows the Italian municipalities in a fixed-size modal grid filled from the shared recordset
 * DE.rsQryComuniProv, sorted by name. The user can jump to the first row whose name starts with
 * the typed text, and Conferma copies the current row's four cells into gComuneScelto. Every way
 * out goes through chiudi, which sets m_chiusuraConsentita before done; until then closeEvent and
 * reject refuse to close, and keyPressEvent swallows Escape and Enter. done clears the recordset's
 * filter and closes it, so the shared recordset is left closed after the window.
 */
#include "application/TabComu.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Sez1Griglia.h"
#include "ground/WindowKit.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

ComuneScelto gComuneScelto;

namespace {
// Recordset fields in the grid's column order: 0 code, 1 name, 2 CAP, 3 province; the search and
// cmdSele2_Click read cells by these indexes.
const QStringList ColonneGriglia = {QStringLiteral("CodComune"), QStringLiteral("Denominazione"),
                                    QStringLiteral("Cap"), QStringLiteral("SigProv")};
}

TabComu::TabComu(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TabComu"));
    setWindowTitle(QStringLiteral("Tabella Comuni"));
    setModal(true);

    auto *didascalia = new QLabel(QStringLiteral("COMUNI ITALIANI"), this);
    didascalia->setObjectName(QStringLiteral("lblGrdComu"));
    didascalia->setAlignment(Qt::AlignCenter);
    GrdComu = Kit::Griglia(this, "GrdComu",
                           {QStringLiteral("Cod. Istat"), QStringLiteral("Denominazione"), QStringLiteral("CAP"),
                            QStringLiteral("Prov")});
    GrdComu->verticalHeader()->setVisible(false);
    // Only the name column stretches: it takes whatever width the other three leave.
    GrdComu->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    lblNomeComune = new QLabel(QStringLiteral("Nome Comune"), this);
    lblNomeComune->setObjectName(QStringLiteral("lblNomeComune"));
    txtRicComu = new QLineEdit(this);
    txtRicComu->setObjectName(QStringLiteral("txtRicComu"));
    InstallaFiltroTasti(txtRicComu, SoloMaiuscole);
    cmdCerca2 = Kit::Pulsante(this, "cmdCerca2", QStringLiteral("Cerca"), QStringLiteral("imgVai"));
    // Their pictures come with the load.
    cmdSele2 = Kit::Pulsante(this, "cmdSele2", QStringLiteral("Conferma"));
    cmdEsci2 = Kit::Pulsante(this, "cmdEsci2", QStringLiteral("Annulla"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(didascalia);
    layout->addWidget(GrdComu, 1);
    auto *ricerca = new QHBoxLayout;
    ricerca->addWidget(lblNomeComune);
    ricerca->addWidget(txtRicComu, 1);
    ricerca->addWidget(cmdCerca2);
    ricerca->addStretch(1);
    ricerca->addWidget(cmdSele2);
    ricerca->addWidget(cmdEsci2);
    layout->addLayout(ricerca);
    setFixedSize(620, 460);

    connect(cmdCerca2, &QToolButton::clicked, this, &TabComu::cmdCerca2_Click);
    connect(cmdSele2, &QToolButton::clicked, this, &TabComu::cmdSele2_Click);
    connect(cmdEsci2, &QToolButton::clicked, this, &TabComu::cmdEsci2_Click);
    // Enter in the search box runs the search directly, without the dialog's default-button
    // handling.
    connect(txtRicComu, &QLineEdit::returnPressed, this, &TabComu::CercaComune);

    Carica();
}

TabComu::~TabComu() = default;

void TabComu::Carica()
{
    PassoProtetto([&] {
        Recordset &rs = DE.rsQryComuniProv;
        // Closed and opened again so that the grid shows freshly read rows, whatever state another
        // window left the recordset in.
        rs.close();
        rs.open();
        // Sorted by name so that the search, which scans from the top, stops at the alphabetically
        // first match.
        rs.setSort(QStringLiteral("Denominazione"));
        RiempiGrigliaDa(GrdComu, rs, ColonneGriglia);
        cmdSele2->setIcon(Immagini::Icona(QStringLiteral("imgConferma")));
        cmdEsci2->setIcon(Immagini::Icona(QStringLiteral("imgAnnulla")));
        Hourglass::set(false);
    });
}

void TabComu::cmdCerca2_Click()
{
    CercaComune();
}

void TabComu::CercaComune()
{
    Hourglass::set(true);
    // The pattern is the typed text taken literally: '*' or '?' typed by the user match themselves.
    const QString testo = txtRicComu->text();
    int trovata = -1;
    // Linear scan of the name column from the top: with "ROCCA", "ROMA", "ROMANO" in that order
    // and "ROMA" typed, row 1 is selected.
    for (int riga = 0; riga < GrdComu->rowCount(); ++riga) {
        // A row without a name cell is compared as an empty name.
        const QTableWidgetItem *nome = GrdComu->item(riga, 1);
        if (IniziaCon(nome ? nome->text() : QString(), testo)) {
            trovata = riga;
            break;
        }
    }
    // When nothing matches, the current selection stays where it was.
    if (trovata < 0)
        MessageBox::show(QStringLiteral("Nessun comune trovato"), MsgButtons::Ok, MsgIcon::Exclamation,
                         QStringLiteral("Ricerca comune"));
    else
        SelezionaRigaGriglia(GrdComu, trovata);
    Hourglass::set(false);
}

void TabComu::cmdSele2_Click()
{
    // An empty code cell means no row is current, and the window stays open.
    if (TestoCellaCorrente(GrdComu, 0).isEmpty()) {
        MessageBox::show(QStringLiteral("Selezionare un comune oppure Uscire"), MsgButtons::Ok, MsgIcon::Exclamation,
                         QString());
        return;
    }
    gComuneScelto.CodComune = TestoCellaCorrente(GrdComu, 0);
    gComuneScelto.Denominazione = TestoCellaCorrente(GrdComu, 1);
    gComuneScelto.SigProv = TestoCellaCorrente(GrdComu, 3);
    gComuneScelto.Cap = TestoCellaCorrente(GrdComu, 2);
    // Conferma and Annulla both end with Accepted, so the caller can tell a choice only from
    // gComuneScelto.
    chiudi();
}

void TabComu::cmdEsci2_Click()
{
    chiudi();
}

void TabComu::chiudi()
{
    // Set just before done, so closeEvent and reject let this close pass.
    m_chiusuraConsentita = true;
    done(QDialog::Accepted);
}

void TabComu::done(int risultato)
{
    // Reached on every closing path, reject included, so the recordset is released each time the
    // window closes.
    Recordset &rs = DE.rsQryComuniProv;
    if (rs.isOpen())
        rs.clearFilter();
    rs.close();
    QDialog::done(risultato);
}

void TabComu::keyPressEvent(QKeyEvent *evento)
{
    // Enter belongs to the search box; Escape does not close a window without control box.
    if (evento->key() == Qt::Key_Escape || evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(evento);
}

void TabComu::closeEvent(QCloseEvent *evento)
{
    // A close request from the window system is refused until chiudi has run.
    if (!m_chiusuraConsentita)
        evento->ignore();
    else
        QDialog::closeEvent(evento);
}

void TabComu::reject()
{
    // Escape and any other reject are ignored unless chiudi has opened the way.
    if (m_chiusuraConsentita)
        QDialog::reject();
}
