/*
 * Loads a recordset into a read-only QTableWidget so that grid row n is record n, and reads and
 * moves the grid's current row. It also matches names by prefix and lays out the dialogs of the
 * two pickers. RiempiGrigliaDa fills the grid and selects row 0. RigaCorrenteGriglia,
 * SelezionaRigaGriglia and TestoCellaCorrente then work only on rows that exist. CostruisciPicker
 * returns the created controls so that the caller can connect them.
 */
#include "ground/Sez1Griglia.h"

#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/Filter.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

void RiempiGrigliaDa(QTableWidget *griglia, Recordset &rs, const QStringList &colonne)
{
    // Clearing the items and the rows first means an empty recordset leaves an empty grid rather
    // than the rows of the previous load.
    griglia->clearContents();
    griglia->setRowCount(0);
    if (rs.RecordCount() == 0)
        return;
    // The rows are sized once, and riga advances together with MoveNext from MoveFirst, so each
    // grid row index equals the record's position.
    griglia->setRowCount(rs.RecordCount());
    rs.MoveFirst();
    for (int riga = 0; !rs.eof(); ++riga, rs.MoveNext()) {
        for (int c = 0; c < colonne.size(); ++c) {
            // Each column is read by name from rs in the order of colonne. The cells are
            // selectable and enabled but not editable.
            auto *cella = new QTableWidgetItem(Convert::toText(rs.Field(colonne.at(c))));
            cella->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            griglia->setItem(riga, c, cella);
        }
    }
    // The recordset is rewound so that its current record matches grid row 0, which is selected
    // next.
    rs.MoveFirst();
    SelezionaRigaGriglia(griglia, 0);
}

int RigaCorrenteGriglia(const QTableWidget *griglia)
{
    const int r = griglia->currentRow();
    // currentRow() can be -1, or beyond rowCount() after the rows shrink; both give -1.
    return r >= 0 && r < griglia->rowCount() ? r : -1;
}

void SelezionaRigaGriglia(QTableWidget *griglia, int riga)
{
    // Out-of-range rows are ignored, so selecting row 0 of an empty grid does nothing.
    if (riga < 0 || riga >= griglia->rowCount())
        return;
    // The current cell is what RigaCorrenteGriglia reads; selectRow only highlights the row, and
    // the scroll brings it into view.
    griglia->setCurrentCell(riga, 0);
    griglia->selectRow(riga);
    griglia->scrollToItem(griglia->item(riga, 0));
}

QString TestoCellaCorrente(const QTableWidget *griglia, int colonna)
{
    const int r = RigaCorrenteGriglia(griglia);
    if (r < 0)
        return QString();
    const QTableWidgetItem *cella = griglia->item(r, colonna);
    // A column with no item set gives an empty string instead of dereferencing null.
    return cella ? cella->text() : QString();
}

void PassoCaricamentoPicker(const std::function<void()> &passo)
{
    PassoProtetto(passo);
}

bool IniziaCon(const QString &nome, const QString &prefisso)
{
    // The same folding as the recordset's criteria (case and accents ignored), the text taken literally.
    return ItalianText::fold(nome).startsWith(ItalianText::fold(prefisso));
}

ControlliPicker CostruisciPicker(QDialog *finestra, const QString &etichetta, const QString &nomeRicerca,
                                 const QString &titolo, const QString &nomeGriglia, const QStringList &intestazioni)
{
    // Every widget is parented to finestra. The returned struct only points at them.
    ControlliPicker c;
    auto *layout = new QVBoxLayout(finestra);
    auto *riga = new QHBoxLayout;
    riga->addWidget(new QLabel(etichetta, finestra));
    c.ricerca = new QLineEdit(finestra);
    c.ricerca->setObjectName(nomeRicerca);
    riga->addWidget(c.ricerca, 1);
    c.cerca = Kit::Pulsante(finestra, "cmdCerca2", QStringLiteral("Cerca"), QStringLiteral("imgVai"));
    riga->addWidget(c.cerca);
    layout->addLayout(riga);

    auto *lblTitolo = new QLabel(titolo, finestra);
    lblTitolo->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblTitolo);
    c.griglia = Kit::Griglia(finestra, qPrintable(nomeGriglia), intestazioni);
    // The last column takes the spare width, and the row numbers are hidden.
    c.griglia->horizontalHeader()->setStretchLastSection(true);
    c.griglia->verticalHeader()->setVisible(false);
    layout->addWidget(c.griglia, 1);

    auto *pulsanti = new QHBoxLayout;
    // The stretch pushes Conferma and Annulla to the right edge.
    pulsanti->addStretch(1);
    c.conferma = Kit::Pulsante(finestra, "cmdSele2", QStringLiteral("Conferma"));
    c.annulla = Kit::Pulsante(finestra, "cmdEsci2", QStringLiteral("Annulla"));
    pulsanti->addWidget(c.conferma);
    pulsanti->addWidget(c.annulla);
    layout->addLayout(pulsanti);
    return c;
}
