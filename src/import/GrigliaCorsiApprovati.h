#pragma once
// The grid GrdCorsi of the approved-courses lists over rsQryCorsiApprovati: its 57 columns in either
// window's order, read-only rows.
#include <QPair>
#include <QString>
#include <QList>

class QWidget;
class QTableWidget;
class Recordset;

// (field, heading) of each column.
enum class OrdineColonne { Picker, Scaricati };
const QList<QPair<QString, QString>> &ColonneCorsiApprovati(OrdineColonne ordine);

// A read-only grid with the columns' headings, named GrdCorsi.
QTableWidget *CreaGrigliaCorsi(QWidget *padre, OrdineColonne ordine);
// Fills the grid from the recordset (its filter and order); the first row becomes current.
void RiempiGrigliaCorsi(QTableWidget *griglia, Recordset &rs, OrdineColonne ordine);
