/*
 * Turns a row of the site query into what a site window shows, checks the five editable boxes,
 * chooses the navigation button set and saves a site. A save is first planned as a list of
 * ScritturaSede entries: the site row, then the registry rows that the site type selects.
 * EseguiSalvataggioSede then runs that list in one transaction, with each entry becoming one
 * parameterised UPDATE or INSERT. PrimaUltimaSede feeds the button choice, and CodiceRigaElenco
 * reads back the code that RigaElencoSedi puts at the start of a list line.
 */
#include "application/Sez2Logica.h"

#include "ground/General.h"
#include "ground/ModEmail.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/Recordset.h"

namespace {

QString Testo(const QVariant &valore)
{
    return Convert::toText(valore);
}

}

RigaSedeInteressata LeggiRigaSede(const Recordset &rs)
{
    RigaSedeInteressata r;
    // Qualified names pick the right column where joined sources share a name, such as
    // Denominazione, Cap and Descrizione.
    r.numDoma = rs.Field(QStringLiteral("NumDoma"));
    r.sedeInteressata = rs.Field(QStringLiteral("SedeInteressata"));
    r.grupOpe = rs.Field(QStringLiteral("GrupOpe"));
    r.operatore = rs.Field(QStringLiteral("Operatore"));
    r.tipoCompo = rs.Field(QStringLiteral("TipoCompo"));
    r.descrizioneTipo = rs.Field(QStringLiteral("QrySediInteressate.TipoCompo.Descrizione"));
    r.denominazione = rs.Field(QStringLiteral("CorsiSediInteressate.Denominazione"));
    r.codComune = rs.Field(QStringLiteral("CodComune"));
    r.comDes = rs.Field(QStringLiteral("QryComuniProv.Denominazione"));
    r.sigProv = rs.Field(QStringLiteral("SIGProv"));
    r.bacino = rs.Field(QStringLiteral("QryComuniProv.Descrizione"));
    r.cap = rs.Field(QStringLiteral("CorsiSediInteressate.Cap"));
    r.indirizzo = rs.Field(QStringLiteral("Indirizzo"));
    r.tel = rs.Field(QStringLiteral("Tel"));
    r.fax = rs.Field(QStringLiteral("Fax"));
    r.statoEstero = rs.Field(QStringLiteral("StatoEstero"));
    r.cittaEstero = rs.Field(QStringLiteral("CittaEstero"));
    r.riferimento = rs.Field(QStringLiteral("Riferimento"));
    r.email = rs.Field(QStringLiteral("Email"));
    return r;
}

QString VoceTipoCompo(const QString &tipoCompo, const QString &descrizione)
{
    return tipoCompo + QStringLiteral("  ") + descrizione;
}

DatiMostratiSede DatiDaMostrare(const RigaSedeInteressata &r, bool domandaStampata)
{
    DatiMostratiSede d;
    d.componente = Testo(r.sedeInteressata);
    d.denominazione = Testo(r.denominazione);
    // Without a description the type item stays "", the empty item.
    if (!Convert::isNull(r.descrizioneTipo))
        d.voceTipo = VoceTipoCompo(Testo(r.tipoCompo), Testo(r.descrizioneTipo));
    d.sedeOccasionale = StessoCodice(Testo(r.tipoCompo), u"UO");

    // In the order the boxes are filled, each with its change rule.
    d.codComune = Testo(r.codComune);
    d.prov = Testo(r.sigProv);
    d.comDes = Testo(r.comDes);
    // A municipality code with no municipality name found is not shown, so code and province are
    // blanked together.
    if (d.comDes.isEmpty()) {
        d.codComune.clear();
        d.prov.clear();
    }
    d.campi.cap = Testo(r.cap);
    d.bacino = Testo(r.bacino);
    d.indirizzo = Testo(r.indirizzo);
    d.campi.tel = Testo(r.tel);
    d.campi.fax = Testo(r.fax);
    d.statoEstero = Testo(r.statoEstero);
    d.cittaEstero = Testo(r.cittaEstero);
    // A foreign place wins over the municipality unless the application is printed. For example,
    // cittaEstero set with domandaStampata false leaves comDes, codComune, prov and CAP empty.
    if (!domandaStampata && (!d.statoEstero.isEmpty() || !d.cittaEstero.isEmpty())) {
        d.comDes.clear();
        d.codComune.clear();
        d.prov.clear();
        d.campi.cap.clear();
    }
    d.campi.riferimento = Testo(r.riferimento);
    d.campi.email = Testo(r.email);
    return d;
}

bool NessunaModificaSede(const CampiSede &caselle, const CampiSede &mostrati)
{
    // The comparison is exact, with no trimming, so a blank added or removed counts as a change.
    return caselle.email == mostrati.email && caselle.riferimento == mostrati.riferimento
           && caselle.tel == mostrati.tel && caselle.fax == mostrati.fax && caselle.cap == mostrati.cap;
}

EsitoControlloSede ControllaDatiSede(const CampiSede &campi)
{
    EsitoControlloSede e;
    // An e-mail of only blanks skips the e-mail rules. An empty message from VerificaEmail counts
    // as passing.
    if (!campi.email.trimmed().isEmpty()) {
        const QString messaggio = VerificaEmail(campi.email);
        if (!messaggio.isEmpty()) {
            e.regola = 1;
            e.messaggio = messaggio;
            e.titolo = QStringLiteral("Indirizzo e-mail");
            return e;
        }
    }
    // This is reached only when the e-mail passed, so a result carries one rule. The reference is
    // not trimmed, so a reference made of blanks passes.
    if (campi.riferimento.isEmpty()) {
        e.regola = 2;
        e.messaggio = QStringLiteral("Inserire la persona di riferimento.");
        e.titolo = QStringLiteral("Controllo dati");
    }
    return e;
}

InsiemePulsanti PulsantiIniziali(int righe)
{
    // Zero rows also give Unico. For example, 1 row gives Unico and 3 rows give Primo.
    return righe > 1 ? InsiemePulsanti::Primo : InsiemePulsanti::Unico;
}

InsiemePulsanti PulsantiPerSede(qint32 codice, qint32 primaSede, qint32 ultimaSede)
{
    InsiemePulsanti insieme = InsiemePulsanti::Tutti;
    if (primaSede == codice)
        insieme = InsiemePulsanti::Primo;
    // This is tested after the first-site check, so a single qualifying site (first = last = code)
    // gives Ultimo. A code that is neither first nor last keeps Tutti.
    if (ultimaSede == codice)
        insieme = InsiemePulsanti::Ultimo;
    return insieme;
}

QList<ScritturaSede> PianoSalvataggioSede(const RigaSedeInteressata &r, const CampiSede &c)
{
    QList<ScritturaSede> piano;

    ScritturaSede sede;
    sede.tabella = QStringLiteral("CorsiSediInteressate");
    sede.colonne = QStringList{"Cap", "Tel", "Fax", "Email", "Riferimento"};
    // valori follow colonne order. EseguiSalvataggioSede binds them before valoriChiave, matching
    // the SET placeholders and then the WHERE ones.
    sede.valori = QVariantList{c.cap, c.tel, c.fax, c.email, c.riferimento};
    sede.chiave = QStringList{"NumDoma", "SedeInteressata"};
    sede.valoriChiave = QVariantList{r.numDoma, r.sedeInteressata};
    // Only the site row is required: its absence aborts the whole save, while a missing registry
    // row is only reported.
    sede.richiesta = true;
    piano << sede;

    if (StessoCodice(Testo(r.tipoCompo), u"UO")) {
        ScritturaSede occ;
        occ.tabella = QStringLiteral("CorsiSediOcc");
        occ.colonne = QStringList{"Tel", "Fax"};
        occ.valori = QVariantList{c.tel, c.fax};
        // CorsiSediOcc is matched on the site code alone, without the operator.
        occ.chiave = QStringList{"SedeOcc"};
        occ.valoriChiave = QVariantList{r.sedeInteressata};
        piano << occ;

        ScritturaSede util;
        util.tabella = QStringLiteral("CorsiSediOccUtil");
        util.colonne = QStringList{"Email", "Riferimento"};
        util.valori = QVariantList{c.email, c.riferimento};
        util.chiave = QStringList{"GrupOpe", "Operatore", "SedeOcc"};
        util.valoriChiave = QVariantList{r.grupOpe, r.operatore, r.sedeInteressata};
        // primaPer limits the update to the operator's first CorsiSediOccUtil row in Componente
        // order.
        util.primaPer = QStringLiteral("Componente");
        piano << util;
    } else {
        ScritturaSede compo;
        compo.tabella = QStringLiteral("CorsiCompo");
        compo.colonne = QStringList{"Cap", "Tel", "Fax", "Email", "Riferimento"};
        compo.valori = QVariantList{c.cap, c.tel, c.fax, c.email, c.riferimento};
        compo.chiave = QStringList{"GrupOpe", "Operatore", "Componente"};
        compo.valoriChiave = QVariantList{r.grupOpe, r.operatore, r.sedeInteressata};
        piano << compo;
    }
    return piano;
}

ScritturaSede ReinserimentoSede(const RigaSedeInteressata &r, const CampiSede &c)
{
    ScritturaSede s;
    s.tabella = QStringLiteral("CorsiSediInteressate");
    s.inserimento = true;
    // Only columns of CorsiSediInteressate are listed. Joined values such as descrizioneTipo,
    // comDes, sigProv and bacino are left out.
    s.colonne = QStringList{"NumDoma", "SedeInteressata", "GrupOpe", "Operatore", "TipoCompo", "Denominazione",
                            "CodComune", "Cap", "Indirizzo", "Tel", "Fax", "StatoEstero", "CittaEstero",
                            "Riferimento", "Email"};
    s.valori = QVariantList{r.numDoma, r.sedeInteressata, r.grupOpe, r.operatore, r.tipoCompo, r.denominazione,
                            r.codComune, c.cap, r.indirizzo, c.tel, c.fax, r.statoEstero, r.cittaEstero,
                            c.riferimento, c.email};
    return s;
}

QStringList EseguiSalvataggioSede(Connection &connessione, const QList<ScritturaSede> &scritture)
{
    QStringList mancanti;
    // Table and column names come from the plan above, never from outside; values are bound.
    Transaction transazione(connessione);
    for (const ScritturaSede &s : scritture) {
        if (s.inserimento) {
            QStringList segni;
            // There is one placeholder per column, so three columns give VALUES (?,?,?).
            for (int i = 0; i < s.colonne.size(); ++i)
                segni << QStringLiteral("?");
            connessione.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(s.tabella, s.colonne.join(QLatin1Char(',')), segni.join(QLatin1Char(','))),
                                s.valori);
            continue;
        }
        QStringList assegnazioni, condizioni;
        for (const QString &c : s.colonne)
            assegnazioni << c + QStringLiteral(" = ?");
        for (const QString &k : s.chiave)
            condizioni << k + QStringLiteral(" = ?");
        QString dove = condizioni.join(QStringLiteral(" AND "));
        // With primaPer, the key condition moves into a subquery that picks one rowid ordered by
        // that column. Its placeholders still come after the SET ones, so the binding order is
        // unchanged.
        if (!s.primaPer.isEmpty())
            dove = QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT 1)")
                       .arg(s.tabella, dove, s.primaPer);
        const int cambiate = connessione.execute(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(s.tabella, assegnazioni.join(QStringLiteral(", ")), dove),
            s.valori + s.valoriChiave);
        // cambiate is the count of rows the UPDATE changed. Throwing here leaves the transaction
        // uncommitted, so earlier writes of the plan are not kept either.
        if (cambiate == 0 && s.richiesta)
            throw DbError(DbErr::RowDeleted,
                          QStringLiteral("Impossibile trovare la riga per l'aggiornamento. Alcuni valori "
                                         "potrebbero essere stati modificati dall'ultima lettura."));
        // Missing registry rows are collected rather than raised, so the rest of the plan still
        // runs. An INSERT's count is never checked.
        if (cambiate == 0)
            mancanti << s.tabella;
    }
    transazione.commit();
    return mancanti;
}

qint32 PrimaUltimaSede(Connection &connessione, const QString &grupOpe, const QString &operatore, qint32 numDoma,
                       bool ultima)
{
    const QString sql = QStringLiteral("SELECT SedeInteressata FROM QrySediInteressate WHERE GrupOpe = ? "
                                       "COLLATE NOCASE AND Operatore = ? AND NumDoma = ? "
                                       "AND SIGProv <> 'TO' COLLATE NOCASE ORDER BY SedeInteressata ")
                        + (ultima ? QStringLiteral("DESC") : QStringLiteral("ASC")) + QStringLiteral(" LIMIT 1");
    try {
        // Operatore is bound as a number after trimming, so text that is not a number gives 0. A
        // Null SIGProv never satisfies <>, which keeps sites without a province out.
        const QVariant v = connessione.scalar(sql, {grupOpe, operatore.trimmed().toLongLong(), numDoma});
        // No row gives an invalid QVariant and so 0, the same value as on a database error.
        return v.isValid() ? v.toInt() : 0;
    } catch (const DbError &) {
        // No qualifying site (or no usable connection): no first or last site.
        return 0;
    }
}

QString RigaElencoSedi(const QVariant &sede, const QVariant &denominazione, const QVariant &tipoCompo,
                       const QVariant &indirizzo)
{
    const QString separatore = QStringLiteral(" - ");
    return AllineaDxSx(Testo(sede).trimmed(), 5, QStringLiteral("sx")) + separatore
           + AllineaDxSx(TroncaTesto(Testo(denominazione), 27), 30, QStringLiteral("sx")) + separatore
           + Testo(tipoCompo) + separatore + Testo(indirizzo);
}

QString CodiceRigaElenco(const QString &riga)
{
    // Six characters cover the five-wide code plus the blank that opens the separator. For
    // example, a line starting "12   - " gives "12".
    return riga.left(6).trimmed();
}
