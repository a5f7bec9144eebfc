#pragma once
// What the two decoding-table pickers share: a grid that shows a recordset in its own order, with
// the grid's current row standing for the recordset's current row, and the load's error box.
#include <QString>
#include <functional>

class QDialog;
class QLineEdit;
class QTableWidget;
class QToolButton;
class QWidget;
class Recordset;

// The controls both pickers are made of: a search line with its button, a titled grid of two
// columns, Conferma and Annulla.
struct ControlliPicker {
    QLineEdit *ricerca = nullptr;
    QToolButton *cerca = nullptr;
    QTableWidget *griglia = nullptr;
    QToolButton *conferma = nullptr;
    QToolButton *annulla = nullptr;
};
// Lays the picker out in finestra. The search button is "cmdCerca2", the buttons "cmdSele2" and "cmdEsci2".
ControlliPicker CostruisciPicker(QDialog *finestra, const QString &etichetta, const QString &nomeRicerca,
                                 const QString &titolo, const QString &nomeGriglia, const QStringList &intestazioni);

// Fills the grid with the columns of rs (all rows, in order) and selects the first row.
void RiempiGrigliaDa(QTableWidget *griglia, Recordset &rs, const QStringList &colonne);
// The recordset row (0-based position) of the grid's current row; -1 when there is none.
int RigaCorrenteGriglia(const QTableWidget *griglia);
void SelezionaRigaGriglia(QTableWidget *griglia, int riga);
// Text of a cell of the current row ("" when none).
QString TestoCellaCorrente(const QTableWidget *griglia, int colonna);

// Runs a step of a picker's load; an error shows "Errore n ... Si è verificato un errore imprevisto,
// scegliere riprova per ritentare l'operazione." (Retry repeats the step, Cancel ends the program).
void PassoCaricamentoPicker(const std::function<void()> &passo);

// Names that begin with prefisso, compared in Italian order ignoring case and accents, the
// prefix taken literally.
bool IniziaCon(const QString &nome, const QString &prefisso);
