/*
 * Lets the user pick an institute from a modal grid over the Istituti table, read through a
 * recordset the window owns and binds to CorsiDB. Conferma turns the code cell into a 16-bit
 * number, writes the code and name into gIstitutoScelto and accepts; Annulla rejects and leaves
 * gIstitutoScelto as it was.
 */
#include "application/TabIsti.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/Sez1Griglia.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

IstitutoScelto gIstitutoScelto;

TabIsti::TabIsti(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_rs(std::make_unique<Recordset>(QStringLiteral("Istituti")))
{
    setObjectName(QStringLiteral("TabIsti"));
    setWindowTitle(QStringLiteral("Tabella Istituti"));
    setModal(true);

    const ControlliPicker c = CostruisciPicker(this, QStringLiteral("Nome Istituto"), QStringLiteral("txtRicComu"),
                                               QStringLiteral("ISTITUTI"), QStringLiteral("GrdComu"),
                                               {QStringLiteral("Cod. Istituto"), QStringLiteral("Denominazione")});
    txtRicComu = c.ricerca;
    cmdCerca2 = c.cerca;
    GrdComu = c.griglia;
    cmdSele2 = c.conferma;
    cmdEsci2 = c.annulla;
    resize(520, 420);

    InstallaFiltroTasti(txtRicComu, SoloMaiuscole);
    connect(txtRicComu, &QLineEdit::returnPressed, this, &TabIsti::CercaIstituto);
    connect(cmdCerca2, &QToolButton::clicked, this, &TabIsti::CercaIstituto);
    connect(cmdSele2, &QToolButton::clicked, this, &TabIsti::cmdSele2_Click);
    connect(cmdEsci2, &QToolButton::clicked, this, &QDialog::reject);

    Carica();
}

TabIsti::~TabIsti() = default;

void TabIsti::Carica()
{
    PassoCaricamentoPicker([this] {
        m_rs->close();
        // The connection is set before open, so the open reads from CorsiDB.
        m_rs->setActiveConnection(&CorsiDB);
        m_rs->open();
        RiempiGrigliaDa(GrdComu, *m_rs, {QStringLiteral("CodIsti"), QStringLiteral("DesIsti")});
    });
    PassoCaricamentoPicker([this] {
        cmdSele2->setIcon(Immagini::Icona(QStringLiteral("imgConferma")));
        cmdEsci2->setIcon(Immagini::Icona(QStringLiteral("imgAnnulla")));
    });
    // The busy pointer is cleared after both steps have run.
    Hourglass::set(false);
}

void TabIsti::CercaIstituto()
{
    // The search has never moved the grid: the criterion it builds is used for nothing.
    Hourglass::set(true);
    Hourglass::set(false);
}

void TabIsti::cmdSele2_Click()
{
    const QString codice = TestoCellaCorrente(GrdComu, 0);
    bool numero = false;
    // Spaces around the code are dropped: " 120 " gives 120, while "12A" fails to convert and is
    // refused.
    const int valore = codice.trimmed().toInt(&numero);
    // A code that is no 16-bit whole number cannot be handed back: treated as no choice.
    if (codice.isEmpty() || !numero || valore < -32768 || valore > 32767) {
        MessageBox::show(QStringLiteral("Selezionare un istituto oppure Uscire"), MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // The range check above makes this conversion exact: 32767 is kept, and 32768 never gets this
    // far.
    gIstitutoScelto.CodIsti = qint16(valore);
    gIstitutoScelto.DesIsti = TestoCellaCorrente(GrdComu, 1);
    accept();
}
