/*
 * Carries out the database writes of the Sez. 1 windows: it reads stored rows into column maps,
 * saves the application and operator rows, and saves the legal seat's two rows. Each save takes
 * its values from the Sez1Logica builders, and assegna sets them on a recordset in list order.
 * When a row has vanished and the caller kept a complete copy, reinserisci adds that copy back
 * through an empty recordset on the table. Shared recordsets are reopened before each write and
 * closed without their filter afterwards.
 */
#include "application/Sez1Salvataggio.h"

#include "ground/General.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"

// Every name asked for gets an entry. A column the recordset lacks is stored as Null, so later
// unchanged-checks still find the key.
RigaSez1 RigaDaRecordset(const Recordset &rs, const QStringList &colonne)
{
    RigaSez1 riga;
    for (const QString &c : colonne)
        riga.insert(c, rs.hasField(c) ? rs.Field(c) : QVariant());
    return riga;
}

// Column names are taken as the recordset reports them. Lookups through ValoreColonna ignore case,
// so they need not match the query text.
RigaSez1 LeggiRigaCompleta(Connection &connessione, const QString &select, const QVariantList &parametri)
{
    Recordset rs;
    rs.open(connessione, select, parametri);
    RigaSez1 riga;
    if (!rs.eof())
        for (int i = 0; i < rs.fieldCount(); ++i)
            riga.insert(rs.fieldName(i), rs.Field(i));
    rs.close();
    return riga;
}

namespace {

void assegna(Recordset &rs, const ValoriRiga &valori)
{
    for (const auto &v : valori)
        rs.setValue(v.first, v.second);
}

// Adds a kept row again, its columns first, then the values of the save over them.
void reinserisci(Connection &connessione, const QString &tabella, const RigaSez1 &riga, const ValoriRiga &valori)
{
    Recordset rs;
    // WHERE 0 = 1 opens the table with its columns but no rows, so AddNew gets a blank row of the
    // right shape without reading any data.
    rs.open(connessione, QStringLiteral("SELECT * FROM ") + tabella + QStringLiteral(" WHERE 0 = 1"));
    rs.AddNew();
    // Only columns the table really has are copied, because a kept row read from a query can carry
    // joined columns that the table lacks.
    for (auto it = riga.constBegin(); it != riga.constEnd(); ++it)
        if (rs.hasField(it.key()))
            rs.setValue(it.key(), it.value());
    // The save's values are set last, so they override the kept ones.
    assegna(rs, valori);
    rs.Update();
    rs.close();
}

void scartaModifiche(Recordset &rs)
{
    // CancelUpdate is reached only while an edit is pending, so a closed or idle recordset is left
    // as it is.
    if (rs.isOpen() && rs.editMode() != EditMode::None)
        rs.CancelUpdate();
}

// Shared recordsets are left closed and unfiltered for their next user.
void chiudiSenzaFiltro(Recordset &rs)
{
    if (rs.isOpen()) {
        scartaModifiche(rs);
        rs.clearFilter();
    }
    rs.close();
}

}

EsitoScritturaSez1 ScriviSez1(Recordset &rsQryDomande, Recordset &rsCorsiOper, const DatiSez1 &dati,
                              const QString &grupOpe, const QString &operatore, const RigaSez1 *rigaDaReinserire)
{
    Connection &connessione = *rsQryDomande.activeConnection();
    {
        Transaction transazione(connessione);
        try {
            if (rigaDaReinserire) {
                reinserisci(connessione, QStringLiteral("Domande"), *rigaDaReinserire, ValoriDomande(dati));
            } else {
                assegna(rsQryDomande, ValoriDomande(dati));
                rsQryDomande.Update();
            }
            transazione.commit();
        } catch (...) {
            // Pending values are dropped before the rethrow, so the window's recordset does not
            // keep them.
            scartaModifiche(rsQryDomande);
            throw;
        }
    }

    EsitoScritturaSez1 esito;
    Transaction transazione(connessione);
    try {
        rsCorsiOper.close();
        rsCorsiOper.open();
        // Only grupOpe is quoted; operatore goes in as a bare number. For example, grupOpe "AB"
        // and operatore "7" give GrupOpe='AB' And Operatore=7.
        rsCorsiOper.setFilter(QStringLiteral("GrupOpe='") + RaddoppiaApici(grupOpe) + QStringLiteral("' And Operatore=")
                              + operatore);
        // With no operator row nothing is written and the transaction is not committed, while the
        // application row saved above stays.
        if (rsCorsiOper.eof()) {
            esito.operatoreScritto = false;
            esito.motivo = QStringLiteral("l'operatore ") + grupOpe + QStringLiteral(" - ") + operatore
                           + QStringLiteral(" non è presente nell'anagrafica");
        } else {
            assegna(rsCorsiOper, ValoriCorsiOper(dati));
            rsCorsiOper.Update();
            transazione.commit();
        }
    } catch (const DbError &e) {
        esito.operatoreScritto = false;
        esito.motivo = QStringLiteral("errore ") + QString::number(e.number()) + QStringLiteral(": ") + e.description();
    } catch (const RuntimeError &e) {
        esito.operatoreScritto = false;
        esito.motivo = QStringLiteral("errore ") + QString::number(e.number()) + QStringLiteral(": ") + e.description();
    }
    chiudiSenzaFiltro(rsCorsiOper);
    return esito;
}

QString NomeTabella(TabellaSedeLeg tabella)
{
    return tabella == TabellaSedeLeg::CorsiSediInteressate ? QStringLiteral("CorsiSediInteressate")
                                                           : QStringLiteral("CorsiCompo");
}

QString CriterioSedeLeg(TabellaSedeLeg tabella, const ChiaveSedeLeg &c)
{
    // The CorsiSediInteressate filter extends the application's whereDomanda, while the CorsiCompo
    // filter is built from the operator key. In both, componente is inserted unquoted.
    if (tabella == TabellaSedeLeg::CorsiSediInteressate)
        return c.whereDomanda + QStringLiteral(" AND NumDoma=") + QString::number(c.numDoma)
               + QStringLiteral(" And SedeInteressata=") + c.componente;
    return QStringLiteral("GrupOpe='") + RaddoppiaApici(c.grupOpe) + QStringLiteral("' And Operatore=") + c.operatore
           + QStringLiteral(" And Componente=") + c.componente;
}

namespace {

void scriviRigaSede(Recordset &rs, TabellaSedeLeg tabella, const ChiaveSedeLeg &chiave, const ValoriRiga &valori,
                    const RigaSez1 *daReinserire)
{
    rs.close();
    rs.open();
    rs.setFilter(CriterioSedeLeg(tabella, chiave));
    if (rs.eof()) {
        // Deleted by another workstation since the window read it.
        if (!daReinserire)
            throw DbError(DbErr::RowDeleted, QStringLiteral("Riga non più presente in ") + NomeTabella(tabella));
        // The key columns are put ahead of the values, so they override what the kept row holds.
        // Prepending in reverse leaves GrupOpe, Operatore, Componente in that order, and
        // toLongLong turns a componente that is not a number into 0.
        ValoriRiga completi = valori;
        if (tabella == TabellaSedeLeg::CorsiSediInteressate) {
            completi.prepend({QStringLiteral("SedeInteressata"), chiave.componente.toLongLong()});
            completi.prepend({QStringLiteral("NumDoma"), chiave.numDoma});
        } else {
            completi.prepend({QStringLiteral("Componente"), chiave.componente.toLongLong()});
            completi.prepend({QStringLiteral("Operatore"), chiave.operatore.toLongLong()});
            completi.prepend({QStringLiteral("GrupOpe"), chiave.grupOpe});
        }
        reinserisci(*rs.activeConnection(), NomeTabella(tabella), *daReinserire, completi);
    } else {
        assegna(rs, valori);
        rs.Update();
    }
    chiudiSenzaFiltro(rs);
}

}

void ScriviSedeLegale(Recordset &rsSedi, Recordset &rsCompo, const DatiSedeLeg &dati, const ChiaveSedeLeg &chiave,
                      const RigaSez1 *reinserisciSede, const RigaSez1 *reinserisciCompo, TabellaSedeLeg &inScrittura)
{
    Transaction transazione(*rsSedi.activeConnection());
    try {
        // inScrittura is set before each write so that, when an exception leaves, the caller can
        // tell which table was being written.
        inScrittura = TabellaSedeLeg::CorsiSediInteressate;
        scriviRigaSede(rsSedi, inScrittura, chiave, ValoriSedeInteressata(dati, chiave.grupOpe, chiave.operatore),
                       reinserisciSede);
        inScrittura = TabellaSedeLeg::CorsiCompo;
        scriviRigaSede(rsCompo, inScrittura, chiave, ValoriCompoSedeLeg(dati), reinserisciCompo);
        transazione.commit();
    } catch (...) {
        // On any failure, both recordsets are closed and unfiltered before the rethrow, whichever
        // table failed.
        chiudiSenzaFiltro(rsSedi);
        chiudiSenzaFiltro(rsCompo);
        throw;
    }
}
