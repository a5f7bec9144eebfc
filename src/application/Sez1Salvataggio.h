#pragma once
// Database writes of the Sez. 1 windows. Each save writes its two rows in one transaction: both rows
// or neither. Errors (DbError, RuntimeError) reach the caller after the rollback; the windows show them.
#include "application/Sez1Logica.h"

#include <QStringList>

class Connection;
class Recordset;

// The columns of the current row of rs named in colonne (names as the recordset matches them).
RigaSez1 RigaDaRecordset(const Recordset &rs, const QStringList &colonne);
// Every column of the first row of a query ({} when there is none).
RigaSez1 LeggiRigaCompleta(Connection &connessione, const QString &select, const QVariantList &parametri);

// The Sez. 1 save: the application row through rsQryDomande (open, standing on its row), then the
// operator row (grupOpe, operatore) through rsCorsiOper, reopened for the write and left closed and
// unfiltered. With rigaDaReinserire the application row is gone: that complete row goes back in, with
// the shown values, instead of the update. A failure on the application row throws and writes nothing.
// Once the application row is in, a missing or unwritable operator row no longer undoes it: the result
// then says why the registry was not updated, so that the window can tell the user.
struct EsitoScritturaSez1 {
    bool operatoreScritto = true;
    QString motivo; // why the operator row was not written
};
EsitoScritturaSez1 ScriviSez1(Recordset &rsQryDomande, Recordset &rsCorsiOper, const DatiSez1 &dati,
                              const QString &grupOpe, const QString &operatore, const RigaSez1 *rigaDaReinserire);

// The legal seat's two rows.
struct ChiaveSedeLeg
{
    qint32 numDoma = 0;
    QString grupOpe;
    QString operatore;
    QString whereDomanda;
    QString componente; // SedeInteressata / Componente
};
enum class TabellaSedeLeg { CorsiSediInteressate, CorsiCompo };
QString NomeTabella(TabellaSedeLeg tabella);
// Filter of the row a legal-seat save writes in that table.
QString CriterioSedeLeg(TabellaSedeLeg tabella, const ChiaveSedeLeg &chiave);

// Writes both rows (CorsiSediInteressate, then CorsiCompo), each reopened just before the write.
// A row no longer there raises DbErr::RowDeleted, with `inScrittura` naming its table, unless a kept
// complete row for that table is given: then that row goes back in with the shown values.
void ScriviSedeLegale(Recordset &rsSedi, Recordset &rsCompo, const DatiSedeLeg &dati, const ChiaveSedeLeg &chiave,
                      const RigaSez1 *reinserisciSede, const RigaSez1 *reinserisciCompo, TabellaSedeLeg &inScrittura);
