/*
 * Picker dialog over the shared recordset DE.rsQryCorsiApprovati. On construction it opens the
 * recordset, filters it to the current operator's courses outside province TO, sorts it and copies
 * it into the grid in picker order. The search walks the same recordset, so its row count maps
 * onto grid rows. Choosing reads the current grid row back into a CorsoApprovatoScelto and
 * publishes it in gCorsoApprovatoScelto only when every number is valid. Every close passes
 * through done, which clears the filter and closes the recordset for its other users.
 */
#include "import/TabCorsiApprovati.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/KeystrokeFilters.h"
#include "ground/ModDomande.h"
#include "ground/Sez1Griglia.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "import/GrigliaCorsiApprovati.h"
#include "platform/Convert.h"
#include "platform/Filter.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Written only by cmdSele2_Click after a valid row; otherwise it keeps whatever the caller preset.
CorsoApprovatoScelto gCorsoApprovatoScelto;

namespace {

// Parses the text as a double, then converts it to an integer. A parse failure or a RuntimeError
// from the conversion both give false. Example: "40000" parses, but it fails the 16-bit range
// -32768..32767. valore can be written even when the range check then fails.
bool intero(const QString &testo, qint64 minimo, qint64 massimo, qint64 &valore)
{
    double d = 0;
    if (!Convert::readNumber(testo, d))
        return false;
    try {
        valore = Convert::toLong(d);
    } catch (const RuntimeError &) {
        return false;
    }
    return valore >= minimo && valore <= massimo;
}

}

QString FiltroCorsiPicker(const QString &gruppo, const QString &operatore)
{
    // The group is quoted with its apostrophes doubled, so O'A becomes 'O''A'. The operator goes
    // in unquoted as given, so it must be numeric text.
    return QStringLiteral("GrupOpe='") + RaddoppiaApici(gruppo) + QStringLiteral("' AND Operatore=") + operatore
         + QStringLiteral("  AND PROV<>'TO'");
}

QString FiltroCorsiScaricati(const QString &gruppo, qint32 operatore)
{
    // The same condition as the picker's, with the operator formatted from a number.
    return QStringLiteral("GrupOpe='") + RaddoppiaApici(gruppo) + QStringLiteral("' AND Operatore=")
         + QString::number(operatore) + QStringLiteral(" and PROV<>'TO'");
}

bool CorsoDaRiga(const QStringList &celle, CorsoApprovatoScelto &corso)
{
    const auto &colonne = ColonneCorsiApprovati(OrdineColonne::Picker);
    // Looks a field up by name in the picker's order and returns the cell at that index. A row
    // shorter than the column list, or an unknown field, yields an empty string, which then fails
    // the numeric checks.
    auto cella = [&](const char *campo) {
        for (int i = 0; i < colonne.size() && i < celle.size(); ++i)
            if (colonne.at(i).first == QLatin1String(campo))
                return celle.at(i);
        return QString();
    };
    qint64 id, progr, compo, iter, ore, durata, accorp;
    const qint64 min16 = -32768, max16 = 32767, min32 = -2147483647LL - 1, max32 = 2147483647;
    // Seven values must be whole numbers in range: 32-bit for IdAttivita, TotIter and
    // DurataAnnOre, 16-bit for the rest. Any failure returns before corso is touched, so on false
    // it keeps its previous values.
    if (!intero(cella("IdAttivita"), min32, max32, id) || !intero(cella("ProgrAttivita"), min16, max16, progr)
        || !intero(cella("Componente"), min16, max16, compo) || !intero(cella("TotIter"), min32, max32, iter)
        || !intero(cella("DurataAnnOre"), min32, max32, ore) || !intero(cella("Durata"), min16, max16, durata)
        || !intero(cella("ProgrAccorp"), min16, max16, accorp))
        return false;
    // The narrowing casts cannot overflow, since each value passed its range check above. DenCorso
    // and TipoConv are copied as they stand and may be empty.
    corso.IdAttivita = qint32(id);
    corso.ProgrAttivita = qint16(progr);
    corso.DenCorso = cella("DenCorso");
    corso.Componente = qint16(compo);
    corso.TotIter = qint32(iter);
    corso.DurataAnnOre = qint32(ore);
    corso.Durata = qint16(durata);
    corso.TipoConv = cella("TipoConv");
    corso.ProgrAccorp = qint16(accorp);
    return true;
}

TabCorsiApprovati::TabCorsiApprovati(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TabCorsiApprovati"));
    setWindowTitle(QStringLiteral("Elenco Corsi Approvati e Finanziati"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *ricerca = new QHBoxLayout;
    ricerca->addWidget(new QLabel(QStringLiteral("Denominazione Corso"), this));
    txtRicDenom = new QLineEdit(this);
    txtRicDenom->setObjectName(QStringLiteral("txtRicDenom"));
    ricerca->addWidget(txtRicDenom, 1);
    cmdCerca2 = Kit::Pulsante(this, "cmdCerca2", QStringLiteral("Cerca"), QStringLiteral("imgVai"));
    ricerca->addWidget(cmdCerca2);
    layout->addLayout(ricerca);
    GrdCorsi = CreaGrigliaCorsi(this, OrdineColonne::Picker);
    layout->addWidget(GrdCorsi, 1);
    layout->addLayout(Kit::RigaConferma(this, cmdSele2, "cmdSele2", cmdEsci2, "cmdEsci2"));
    resize(900, 520);
    setFixedSize(size());

    InstallaFiltroTasti(txtRicDenom, SoloMaiuscole);
    // Return in the search box searches even with empty text, which the button skips. An empty
    // search matches the first course whose name is not null.
    connect(txtRicDenom, &QLineEdit::returnPressed, this, &TabCorsiApprovati::CercaCorso);
    connect(cmdCerca2, &QToolButton::clicked, this, &TabCorsiApprovati::cmdCerca2_Click);
    connect(cmdSele2, &QToolButton::clicked, this, &TabCorsiApprovati::cmdSele2_Click);
    connect(cmdEsci2, &QToolButton::clicked, this, &QDialog::reject);

    // The grid is filled before the window is shown, so its first activation sees the final row
    // count.
    Carica();
}

TabCorsiApprovati::~TabCorsiApprovati() = default;

void TabCorsiApprovati::Carica()
{
    Hourglass::set(true);
    QCoreApplication::processEvents();
    Recordset &rs = DE.rsQryCorsiApprovati;
    // Passed with each step to PassoProtetto as the callback that sets the recordset's active
    // connection back to CorsiDB.
    const auto ricollega = [&rs] { rs.setActiveConnection(&CorsiDB); };
    const QString titolo = QStringLiteral("TabCorsiApprovati");
    // Closing first means a recordset left open by another user is read fresh.
    PassoProtetto([&rs] {
        if (rs.isOpen())
            rs.close();
        rs.open();
    }, titolo, ricollega);
    PassoProtetto([&rs] {
        rs.setFilter(FiltroCorsiPicker(gGrupOpe, gOperatore));
        rs.setSort(QStringLiteral("ProgrAttivita, Componente, DenCorso"));
    }, titolo, ricollega);
    // Filled last, so the grid's rows follow the filter and sort set in the step before.
    PassoProtetto([this, &rs] { RiempiGrigliaCorsi(GrdCorsi, rs, OrdineColonne::Picker); }, titolo, ricollega);
    Hourglass::set(false);
}

bool TabCorsiApprovati::event(QEvent *evento)
{
    if (evento->type() == QEvent::WindowActivate) {
        // Select stays enabled only while the grid has rows.
        const bool righe = GrdCorsi->rowCount() > 0;
        cmdSele2->setEnabled(righe);
        // Once per showing: the box's own closing activates the window again.
        if (!righe && !m_avvisato) {
            m_avvisato = true;
            MessageBox::show(QStringLiteral("Nessun Corso Approvato scaricato. Impossibile selezionarne uno"),
                             MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Corsi Approvati"));
        }
    }
    return QDialog::event(evento);
}

void TabCorsiApprovati::cmdCerca2_Click()
{
    if (!txtRicDenom->text().isEmpty())
        CercaCorso();
}

void TabCorsiApprovati::CercaCorso()
{
    Hourglass::set(true);
    Recordset &rs = DE.rsQryCorsiApprovati;
    // The text is looked for as it stands: no character of it is a wildcard.
    const QString cercato = ItalianText::fold(txtRicDenom->text());
    // Rows are counted in the recordset's filter and sort order, which is the order the grid was
    // filled in, so riga is also the grid row. The walk leaves the recordset's cursor on the
    // match, or at its end.
    int trovata = -1;
    if (rs.isOpen()) {
        int riga = 0;
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext(), ++riga) {
            const QVariant nome = rs.Field(QStringLiteral("DenCorso"));
            // Both sides are folded the same way before the substring test, and null names are
            // skipped.
            if (!Convert::isNull(nome) && ItalianText::fold(nome.toString()).contains(cercato)) {
                trovata = riga;
                break;
            }
        }
    }
    Hourglass::set(false);
    if (trovata < 0) {
        MessageBox::show(QStringLiteral("Nessun corso trovato"), MsgButtons::Ok, MsgIcon::Exclamation,
                         QStringLiteral("Ricerca Corso"));
        return;
    }
    SelezionaRigaGriglia(GrdCorsi, trovata);
}

void TabCorsiApprovati::cmdSele2_Click()
{
    // Column 0 is IdAttivita in picker order, so empty text there means there is no usable current
    // row.
    if (TestoCellaCorrente(GrdCorsi, 0).isEmpty()) {
        MessageBox::show(QStringLiteral("Selezionare un Corso nella griglia oppure Uscire"), MsgButtons::Ok,
                         MsgIcon::Exclamation);
        return;
    }
    QStringList celle;
    for (int c = 0; c < GrdCorsi->columnCount(); ++c)
        celle << TestoCellaCorrente(GrdCorsi, c);
    CorsoApprovatoScelto corso;
    if (!CorsoDaRiga(celle, corso)) {
        MessageBox::show(QStringLiteral("Il corso selezionato non ha tutti i dati numerici richiesti (identificativo, "
                                        "progressivi, componente, ore e durata): impossibile sceglierlo."),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Corsi Approvati"));
        return;
    }
    // Only a complete row reaches the global; accept then ends in done.
    gCorsoApprovatoScelto = corso;
    accept();
}

void TabCorsiApprovati::done(int esito)
{
    // accept, reject and the window's closing all pass here, so the recordset never stays open or
    // filtered after the picker.
    Recordset &rs = DE.rsQryCorsiApprovati;
    try {
        if (rs.isOpen()) {
            // The filter is cleared before closing, so the next user of the shared recordset
            // starts without it. If that fails with a DbError, the recordset is still closed.
            rs.clearFilter();
            rs.close();
        }
    } catch (const DbError &) {
        rs.close();
    }
    QDialog::done(esito);
}

void MostraTabCorsiApprovati()
{
    // The choice is read from gCorsoApprovatoScelto after this returns.
    TabCorsiApprovati finestra;
    EseguiModale(finestra);
}
