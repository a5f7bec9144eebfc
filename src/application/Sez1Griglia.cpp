/*
 * Helpers that load a recordset into a read-only QTableWidget and read its current row. A row
 * index outside the grid counts as no row: it gives -1, an empty text or a silent no-op, so
 * callers need not check bounds. RiempiGrigliaDa fills the columns in the order of the names
 * given. It leaves the recordset on its first record and makes row 0 current.
 */
#include "application/Sez1Griglia.h"

#include "application/ModDomande.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/Filter.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"
#include "shell/Terminazione.h"

#include <QHeaderView>
#include <QTableWidget>

void RiempiGrigliaDa(QTableWidget *griglia, Recordset &rs, const QStringList &colonne)
{
    griglia->clearContents();
    griglia->setRowCount(0);
    // An empty recordset leaves the grid with no rows and no current row, so TestoCellaCorrente
    // then returns an empty text.
    if (rs.RecordCount() == 0)
        return;
    griglia->setRowCount(rs.RecordCount());
    rs.MoveFirst();
    for (int riga = 0; !rs.eof(); ++riga, rs.MoveNext()) {
        for (int c = 0; c < colonne.size(); ++c) {
            auto *cella = new QTableWidgetItem(Convert::toText(rs.Field(colonne.at(c))));
            // Without ItemIsEditable the cells cannot be typed into; they only select.
            cella->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            griglia->setItem(riga, c, cella);
        }
    }
    // The recordset is rewound so that callers find it on the record shown in the selected row 0.
    rs.MoveFirst();
    SelezionaRigaGriglia(griglia, 0);
}

int RigaCorrenteGriglia(const QTableWidget *griglia)
{
    const int r = griglia->currentRow();
    // currentRow() gives -1 when no cell is current; the upper bound also covers a current row
    // left over after rows were removed.
    return r >= 0 && r < griglia->rowCount() ? r : -1;
}

void SelezionaRigaGriglia(QTableWidget *griglia, int riga)
{
    if (riga < 0 || riga >= griglia->rowCount())
        return;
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
