/*
 * Lets the user pick a foreign state from a modal grid over the shared recordset DE.rsStatiEsteri,
 * which the window holds by reference and closes in its destructor. The load sets the background
 * and icons, opens the recordset only if it is closed, and fills the grid with code and name. The
 * search walks the recordset rather than the grid, so its row count matches grid rows only because
 * the grid was filled from the same recordset in the same order. Conferma writes gStatoScelto and
 * accepts; Annulla and Escape reject without touching it.
 */
#include "application/TabNaz.h"

#include "ground/CorsiDB.h"
#include "ground/Immagini.h"
#include "ground/KeystrokeFilters.h"
#include "ground/Sez1Griglia.h"
#include "platform/MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

StatoScelto gStatoScelto;

TabNaz::TabNaz(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_rs(DE.rsStatiEsteri)
{
    setObjectName(QStringLiteral("TabNaz"));
    setWindowTitle(QStringLiteral("Tabella Stati esteri"));
    setModal(true);

    const ControlliPicker c = CostruisciPicker(this, QStringLiteral("Nome Stato"), QStringLiteral("txtRicNaz"),
                                               QStringLiteral("STATI ESTERI"), QStringLiteral("GrdNaz"),
                                               {QStringLiteral("Codice"), QStringLiteral("Deniminazione")});
    txtRicNaz = c.ricerca;
    cmdCerca2 = c.cerca;
    GrdNaz = c.griglia;
    cmdSele2 = c.conferma;
    cmdEsci2 = c.annulla;
    resize(480, 420);

    InstallaFiltroTasti(txtRicNaz, SoloMaiuscole);
    connect(txtRicNaz, &QLineEdit::returnPressed, this, &TabNaz::CercaStato);
    connect(cmdCerca2, &QToolButton::clicked, this, &TabNaz::CercaStato);
    connect(cmdSele2, &QToolButton::clicked, this, &TabNaz::cmdSele2_Click);
    connect(cmdEsci2, &QToolButton::clicked, this, &QDialog::reject);

    Carica();
}

TabNaz::~TabNaz()
{
    // The grid was bound to the shared recordset: leave it closed for the next user.
    m_rs.close();
}

void TabNaz::Carica()
{
    PassoCaricamentoPicker([this] { Immagini::ImpostaSfondo(this); });
    PassoCaricamentoPicker([this] {
        cmdSele2->setIcon(Immagini::Icona(QStringLiteral("imgConferma")));
        cmdEsci2->setIcon(Immagini::Icona(QStringLiteral("imgAnnulla")));
    });
    PassoCaricamentoPicker([this] {
        // A recordset that another window left open is used as it stands.
        if (!m_rs.isOpen())
            m_rs.open();
        RiempiGriglia();
    });
}

void TabNaz::RiempiGriglia()
{
    RiempiGrigliaDa(GrdNaz, m_rs, {QStringLiteral("CodStato"), QStringLiteral("DenomStato")});
}

void TabNaz::CercaStato()
{
    Hourglass::set(true);
    const int precedente = RigaCorrenteGriglia(GrdNaz);
    const QString testo = txtRicNaz->text();
    int trovata = -1;
    if (m_rs.isOpen() && m_rs.RecordCount() > 0) {
        m_rs.MoveFirst();
        // Rows are counted from 0 after MoveFirst: with "ALBANIA", "ALGERIA" and "ALG" typed, row
        // 1 is selected.
        for (int riga = 0; !m_rs.eof(); ++riga, m_rs.MoveNext()) {
            if (IniziaCon(m_rs.Field(QStringLiteral("DenomStato")).toString(), testo)) {
                trovata = riga;
                break;
            }
        }
    }
    if (trovata >= 0) {
        SelezionaRigaGriglia(GrdNaz, trovata);
    } else {
        MessageBox::show(QStringLiteral("Nessuno Stato trovato"), MsgButtons::Ok, MsgIcon::Exclamation,
                         QStringLiteral("Ricerca stato"));
        if (precedente >= 0) {
            // The failed scan left the recordset at its end. Absolute positions count from 1 and
            // grid rows from 0, so grid row 4 puts it back at position 5.
            m_rs.setAbsolutePosition(precedente + 1);
            SelezionaRigaGriglia(GrdNaz, precedente);
        }
    }
    Hourglass::set(false);
}

void TabNaz::cmdSele2_Click()
{
    const QString codice = TestoCellaCorrente(GrdNaz, 0);
    // An empty code means no row is current, and the window stays open.
    if (codice.isEmpty()) {
        MessageBox::show(QStringLiteral("Selezionare uno Stato Estero oppure Uscire"), MsgButtons::Ok,
                         MsgIcon::Exclamation, QStringLiteral("Stati esteri"));
        return;
    }
    gStatoScelto.CodStato = codice;
    gStatoScelto.DenomStato = TestoCellaCorrente(GrdNaz, 1);
    accept();
}
