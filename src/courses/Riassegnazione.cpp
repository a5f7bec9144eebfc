/*
 * Builds and parses the item texts of the reassignment lists, reads those lists from CorsiDB, and
 * moves courses between sites. A site item carries its code before the first " - ". A course item
 * carries its code in its first four characters. SedeDaVoce and CodiceDaVoceCorso read these back,
 * so the builders and the parsers must change together. Queries bind gNumDoma, gGrupOpe and the
 * operator number, read at each call. SpostaCorsiTraSedi runs its updates inside one Transaction
 * and takes each new code from ProssimoCodiceSede after the previous update.
 */
#include "courses/Riassegnazione.h"

#include "courses/CorsiLogica.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/QueryHelpers.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/Recordset.h"

namespace {

// Shared by every item builder and by SedeDaVoce, which splits items on it.
const QString Separatore = QStringLiteral(" - ");

QString Pezzo(const QVariant &valore)
{
    // A Null value becomes an empty string, so the separators still appear: a Null address leaves
    // an item ending in " - ".
    return Convert::isNull(valore) ? QString() : Convert::toText(valore);
}

qint64 OperatoreCorrente()
{
    // Surrounding blanks are ignored; text that is not a number gives 0.
    return gOperatore.trimmed().toLongLong();
}

// Runs a SELECT with its values and hands every row to the reader.
template <class Lettore>
void PerOgniRiga(const QString &sql, const QVariantList &valori, Lettore lettore)
{
    Recordset rs;
    rs.open(CorsiDB, sql, valori);
    while (!rs.eof()) {
        lettore(rs);
        rs.MoveNext();
    }
    rs.close();
}

} // namespace

// Groups and orders by course code, counting every group and operator of the application. The last
// row is the highest code. With no courses massimo stays Null, and an empty string goes to
// ProssimoCodiceCorso.
std::optional<QString> ProssimoCodiceSede(Connection &db, qint32 numDoma, qint32 sede)
{
    Recordset rs;
    rs.open(db,
            QStringLiteral("SELECT Corso FROM CorsiProp WHERE NumDoma=? AND SedeInteressata=? "
                           "GROUP BY Corso ORDER BY Corso"),
            {numDoma, sede});
    QVariant massimo;
    if (!rs.eof()) {
        rs.MoveLast();
        massimo = rs.Field(0);
    }
    rs.close();
    return ProssimoCodiceCorso(Pezzo(massimo));
}

QString VoceSedeRiass(const QVariant &sede, const QVariant &denominazione, const QVariant &tipoCompo,
                      const QVariant &indirizzo)
{
    // The code decides the layout. Code 7 gives "  7 - name - type - address". Code 1203 gives "
    // 1203 - name - address   (SEDE OCCASIONALE)".
    const qint64 codice = qint64(Convert::toDouble(sede));
    const QString nome = Pezzo(denominazione).left(35);
    if (codice < 1000)
        return RiempiSpazi(codice, 3) + Separatore + nome + Separatore + Pezzo(tipoCompo) + Separatore
               + Pezzo(indirizzo);
    return RiempiSpazi(codice, 5) + Separatore + nome + Separatore + Pezzo(indirizzo)
           + QStringLiteral("   (SEDE OCCASIONALE)");
}

std::optional<SedeRiass> SedeDaVoce(const QString &voce)
{
    // The code is what stands before the first " - ": right for codes of any width.
    const int fine = voce.indexOf(Separatore);
    bool ok = false;
    // "  7 - Roma - ..." gives "  7", trimmed to 7. An item without a separator is parsed whole,
    // and the empty item fails the conversion.
    const qint32 codice = (fine < 0 ? voce : voce.left(fine)).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    // Same threshold of 1000 that VoceSedeRiass uses to choose the occasional layout.
    return SedeRiass{codice, codice >= 1000};
}

QString VoceCorsoRiass(const QVariant &corso, const QVariant &denCorso)
{
    // A four-character code such as 0012 gives "0012   name", from which CodiceDaVoceCorso takes
    // back "0012".
    return Pezzo(corso) + QStringLiteral("   ") + Pezzo(denCorso);
}

QString CodiceDaVoceCorso(const QString &voce)
{
    return voce.left(4);
}

QStringList VociSediConCorsi()
{
    QList<QVariant> sedi;
    // Reads the distinct sites that hold courses of this group, operator and application, in
    // ascending order; each is then described by a second query.
    PerOgniRiga(QStringLiteral("SELECT SedeInteressata FROM CorsiProp WHERE GrupOpe=? COLLATE NOCASE AND Operatore=? "
                               "AND NumDoma=? "
                               "GROUP BY SedeInteressata ORDER BY SedeInteressata"),
                {gGrupOpe, OperatoreCorrente(), gNumDoma}, [&](Recordset &rs) { sedi << rs.Field(0); });
    QStringList voci;
    for (const QVariant &sede : sedi) {
        // A site that holds courses but is no longer among the sites concerned cannot be described: left out.
        PerOgniRiga(QStringLiteral("SELECT SedeInteressata, Denominazione, TipoCompo, Indirizzo FROM CorsiSediInteressate "
                                   "WHERE GrupOpe=? COLLATE NOCASE AND Operatore=? AND SedeInteressata=? "
                                   "AND NumDoma=?"),
                    {gGrupOpe, OperatoreCorrente(), sede, gNumDoma}, [&](Recordset &rs) {
                        voci << VoceSedeRiass(rs.Field(0), rs.Field(1), rs.Field(2), rs.Field(3));
                    });
    }
    return voci;
}

QStringList VociCorsiSede(qint32 sede)
{
    QStringList voci;
    // The quoted name selects the view's column that carries its table prefix in its name.
    PerOgniRiga(QStringLiteral("SELECT Corso, \"CorsiProp.DenCorso\" FROM QryCorsi "
                               "WHERE NumDoma=? AND GrupOpe=? COLLATE NOCASE AND Operatore=? AND SedeInteressata=? "
                               "ORDER BY Corso"),
                {gNumDoma, gGrupOpe, OperatoreCorrente(), sede},
                [&](Recordset &rs) { voci << VoceCorsoRiass(rs.Field(0), rs.Field(1)); });
    return voci;
}

QStringList VociSediDestinazione(qint32 sedeDa)
{
    QStringList voci;
    // Excludes only the source site itself; occasional sites can be destinations.
    PerOgniRiga(QStringLiteral("SELECT SedeInteressata, \"CorsiSediInteressate.Denominazione\", TipoCompo, Indirizzo "
                               "FROM QrySediInteressate WHERE NumDoma=? AND GrupOpe=? COLLATE NOCASE AND Operatore=? "
                               "AND NOT (SedeInteressata=?) ORDER BY SedeInteressata"),
                {gNumDoma, gGrupOpe, OperatoreCorrente(), sedeDa}, [&](Recordset &rs) {
                    voci << VoceSedeRiass(rs.Field(0), rs.Field(1), rs.Field(2), rs.Field(3));
                });
    return voci;
}

QString VoceComponenteResp(const QVariant &componente, const QVariant &denominazione, const QVariant &tipoCompo,
                           const QVariant &indirizzo)
{
    // Always uses the three-wide component layout, without the occasional branch of VoceSedeRiass.
    return RiempiSpazi(componente, 3) + Separatore + Pezzo(denominazione).left(35) + Separatore + Pezzo(tipoCompo)
           + Separatore + Pezzo(indirizzo);
}

QStringList VociComponentiResponsabili(const QString &sedeOcc)
{
    QList<QVariantList> righe;
    // Rows whose TipoCompo equals 'UO', compared without case, are left out.
    PerOgniRiga(QStringLiteral("SELECT SedeInteressata, \"CorsiSediInteressate.Denominazione\", TipoCompo, Indirizzo "
                               "FROM QrySediInteressate WHERE NumDoma=? AND GrupOpe=? COLLATE NOCASE AND Operatore=? "
                               "AND TipoCompo<>'UO' COLLATE NOCASE ORDER BY GrupOpe, Operatore, SedeInteressata"),
                {gNumDoma, gGrupOpe, OperatoreCorrente()}, [&](Recordset &rs) {
                    righe << QVariantList{rs.Field(0), rs.Field(1), rs.Field(2), rs.Field(3)};
                });
    QStringList voci;
    // All rows are read and the recordset closed before SedeOccUtilizzata runs for each, so only
    // one query is open at a time.
    for (const QVariantList &r : righe) {
        const qint16 componente = Convert::toInteger(Convert::toDouble(r.at(0)));
        if (SedeOccUtilizzata(componente, sedeOcc))
            voci << VoceComponenteResp(r.at(0), r.at(1), r.at(2), r.at(3));
    }
    return voci;
}

CompoRespSpostato CompoRespDopoSpostamento(const SedeRiass &da, const SedeRiass &a, const QString &compoRespScelto)
{
    if (a.occasionale)
        return {true, compoRespScelto.trimmed().toInt()};
    if (da.occasionale)
        return {true, QVariant()};
    // Between two components CompoResp is left untouched; occasional to occasional takes the first
    // branch.
    return {};
}

EsitoRiassegnazione SpostaCorsiTraSedi(const SedeRiass &da, const SedeRiass &a, const QStringList &codici,
                                       const QString &compoRespScelto)
{
    const CompoRespSpostato compoResp = CompoRespDopoSpostamento(da, a, compoRespScelto);
    // Every return before commit() leaves the transaction uncommitted.
    Transaction transazione(CorsiDB);
    // The destination must take every course before the first one moves.
    const std::optional<QString> primo = ProssimoCodiceSede(CorsiDB, gNumDoma, a.codice);
    // With a first free code of 9997, three courses end at 9997+3-1=9999 and pass, while four
    // would need 10000 and are refused.
    if (!primo || primo->toInt() + codici.size() - 1 > UltimoCodiceCorso)
        return EsitoRiassegnazione::CodiciEsauriti;

    const QString dove = QStringLiteral(" WHERE NumDoma=? AND GrupOpe=? COLLATE NOCASE AND Operatore=? "
                                        "AND SedeInteressata=? AND Corso=? COLLATE NOCASE");
    for (const QString &codice : codici) {
        // The row is found by its old site and old code, under the current application, group and
        // operator.
        const QVariantList chiave{gNumDoma, gGrupOpe, OperatoreCorrente(), da.codice, codice};
        // Each code is computed after the previous course was written, so the moved courses follow on.
        const std::optional<QString> nuovo = ProssimoCodiceSede(CorsiDB, gNumDoma, a.codice);
        if (!nuovo)
            return EsitoRiassegnazione::CodiciEsauriti;
        // CompoResp is written only when the rule changes it, so between components the column
        // keeps its value.
        if (compoResp.cambia)
            CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET SedeInteressata=?, Corso=?, CompoResp=?") + dove,
                            QVariantList{a.codice, *nuovo, compoResp.valore} + chiave);
        else
            CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET SedeInteressata=?, Corso=?") + dove,
                            QVariantList{a.codice, *nuovo} + chiave);
    }
    transazione.commit();
    return EsitoRiassegnazione::Effettuata;
}
