#include "ground/QueryHelpers.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A repeated step in DEBUG mode ends after this many failures.
constexpr int MaxRipetizioniDebug = 5;

QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool identificatoreValido(const QString &nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(nome).hasMatch();
}

qlonglong numeroSql(const QString &testo)
{
    bool ok = false;
    const qlonglong n = testo.trimmed().toLongLong(&ok);
    if (!ok)
        throw DbError(DbErr::ParameterMissing,
                      QStringLiteral("Nessun valore specificato per alcuni parametri necessari (\"%1\").").arg(testo));
    return n;
}

// The columns that structure 1.0.1 adds to CorsiProp, in the order the upgrade adds them.
const char *const CampiStruttura101[] = {"a1_ParamA2", "a1_ParamA3"};

bool haCampo(Connection &db, const QString &tabella, const QString &campo)
{
    for (const QString &c : db.columnsOf(tabella)) {
        if (c.compare(campo.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// AddField's work on any connection, for a table that exists: false when the column is there already.
// Throws DbError.
bool aggiungiCampo(Connection &db, const QString &nomeTabella, const QString &campo, const QString &tipo,
                   bool nonNullo, const QString &predefinito)
{
    if (haCampo(db, nomeTabella, campo))
        return false;
    if (!identificatoreValido(campo))
        throw DbError(DbErr::InvalidArgument, QStringLiteral("Nome di campo non valido: \"%1\".").arg(campo));

    const QString t = tipo.toLower();
    QVariant valore; // the default converted to the column's kind; invalid: no update
    if (t == QLatin1String("boolean")) {
        const QString p = predefinito.trimmed();
        double d = 0;
        valore = (p.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                  || p.compare(QLatin1String("Vero"), Qt::CaseInsensitive) == 0
                  || (Convert::readNumber(p, d) && d != 0))
                     ? 1
                     : 0;
    } else if (t == QLatin1String("text")) {
        valore = predefinito;
    } else if (t == QLatin1String("byte") || t == QLatin1String("integer") || t == QLatin1String("long")
               || t == QLatin1String("single") || t == QLatin1String("double")) {
        double d = 0;
        if (!Convert::readNumber(predefinito, d))
            throw DbError(DbErr::CantConvertValue,
                          QStringLiteral("Il valore \"%1\" non è un numero.").arg(predefinito));
        valore = d;
    }

    QString ddl = QStringLiteral("ALTER TABLE ") + quoted(nomeTabella) + QStringLiteral(" ADD COLUMN ") + quoted(campo);
    if (t == QLatin1String("boolean"))
        ddl += QStringLiteral(" BOOLEAN");
    else if (t == QLatin1String("double"))
        ddl += QStringLiteral(" DOUBLE");
    if (nonNullo) {
        // A column added NOT NULL needs a default for the rows already there.
        QString letterale = QStringLiteral("''");
        if (valore.isValid() && valore.typeId() != QMetaType::QString)
            letterale = QString::number(valore.toDouble(), 'g', 17);
        else if (valore.isValid())
            letterale = QLatin1Char('\'') + valore.toString().replace(QLatin1Char('\''), QStringLiteral("''"))
                        + QLatin1Char('\'');
        ddl += QStringLiteral(" NOT NULL DEFAULT ") + letterale;
    }

    Transaction tr(db);
    db.execute(ddl);
    if (valore.isValid())
        db.execute(QStringLiteral("UPDATE ") + quoted(nomeTabella) + QStringLiteral(" SET ") + quoted(campo)
                       + QStringLiteral(" = ?"),
                   {valore});
    tr.commit();
    return true;
}

// QryCorsi made again with the program's own definition, which holds the columns of structure 1.0.1.
// ancheSeManca: a database without it (an archive of the older structure) gets it; otherwise its absence
// fails the rebuild.
void ricreaQryCorsi(Connection &db, bool ancheSeManca)
{
    const QString definizione = Schema::definizione(QStringLiteral("QryCorsi"));
    if (definizione.isEmpty())
        throw DbError(DbErr::TableNotFound, QStringLiteral("Definizione di QryCorsi non trovata."));
    Transaction tr(db);
    db.execute(ancheSeManca ? QStringLiteral("DROP VIEW IF EXISTS QryCorsi") : QStringLiteral("DROP VIEW QryCorsi"));
    db.executeScript(definizione);
    tr.commit();
}

} // namespace

QString ValoreQuery(const QString &sql, const QVariantList &params)
{
    for (int tentativo = 0;; ++tentativo) {
        try {
            Recordset rs;
            rs.open(CorsiDB, sql, params);
            if (rs.eof())
                throw DbError(DbErr::NoCurrentRow,
                              QStringLiteral("BOF o EOF è True, oppure il record corrente è stato eliminato. "
                                             "L'operazione richiesta richiede un record corrente."));
            const QVariant valore = rs.Field(0);
            if (Convert::isNull(valore))
                throw DbError(94, QStringLiteral("Uso non valido di Null"));
            const QString testo = Convert::toText(valore);
            rs.close();
            return testo;
        } catch (const DbError &e) {
            MessageBox::show(e.description(), MsgButtons::Ok, MsgIcon::None);
            if (!ModoDebug() || tentativo + 1 >= MaxRipetizioniDebug)
                return QString();
        }
    }
}

bool EsisteCampo(const QString &tabella, const QString &campo)
{
    try {
        return CorsiDB.isOpen() && haCampo(CorsiDB, tabella, campo);
    } catch (const DbError &) {
        return false;
    }
}

bool SedeOccUtilizzata(qint16 componente, const QString &sedeOcc)
{
    const QVariant n = CorsiDB.scalar(
        QStringLiteral("SELECT Count(*) AS NumRec FROM CorsiSediOccUtil WHERE GrupOpe = ? COLLATE NOCASE "
                       "AND Operatore = ? AND SedeOcc = ? AND Componente = ?"),
        {gGrupOpe, numeroSql(gOperatore), numeroSql(sedeOcc), int(componente)});
    return n.toLongLong() > 0;
}

bool AddField(const QString &campo, const QString &tipo, const QString &dimensione, bool nonNullo,
              const QString &tabella, const QString &predefinito)
{
    Q_UNUSED(dimensione);
    try {
        const QString nomeTabella = CorsiDB.canonicalName(tabella);
        if (nomeTabella.isEmpty()) {
            MessageBox::show(QStringLiteral("AddField - tabella ") + tabella + QStringLiteral(" non presente nel db. ")
                                 + crlf + crlf + QStringLiteral("Impossibile aggiungere il campo ")
                                 + campo + QLatin1Char('.'),
                             MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Aggiunta campo"));
            return false;
        }
        return aggiungiCampo(CorsiDB, nomeTabella, campo, tipo, nonNullo, predefinito);
    } catch (const DbError &e) {
        MessageBox::show(QStringLiteral("AddField - Errore ") + QString::number(e.number()) + QStringLiteral(" --> ")
                             + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("AddField"));
        return false;
    }
}

void AggQryCorsi()
{
    try {
        ricreaQryCorsi(CorsiDB, false);
    } catch (const DbError &) {
        MsgDebug(QStringLiteral("AggQryCorsi_err"));
    }
}

void AggiornaQueryMemorizzate(Connection &db)
{
    const QList<Schema::StoredQuery> viste = Schema::storedQueries();
    const auto attuale = [&db](const Schema::StoredQuery &vista) {
        return db.scalar(QStringLiteral("SELECT IFNULL((SELECT sql FROM sqlite_master WHERE type = 'view' "
                                        "AND name = ? COLLATE NOCASE), '')"),
                         {vista.name})
                   .toString()
               == vista.sql;
    };
    if (std::all_of(viste.begin(), viste.end(), attuale))
        return;
    Transaction tr(db);
    // A view is resolved only when it is read: all go before any is made again.
    for (const Schema::StoredQuery &vista : viste)
        db.executeScript(QStringLiteral("DROP VIEW IF EXISTS ") + quoted(vista.name));
    for (const Schema::StoredQuery &vista : viste)
        db.executeScript(vista.sql);
    // A view naming a column the database lacks (one of an older structure) is taken and fails only when
    // it is read: each must read here, or the stored queries stay as they were.
    for (const Schema::StoredQuery &vista : viste)
        db.executeScript(QStringLiteral("SELECT 1 FROM ") + quoted(vista.name) + QStringLiteral(" LIMIT 0"));
    tr.commit();
}

void AggiornaQueryMemorizzate()
{
    try {
        AggiornaQueryMemorizzate(CorsiDB);
    } catch (const DbError &e) {
        MsgDebug(QStringLiteral("AggiornaQueryMemorizzate: ") + QString::number(e.number()) + QStringLiteral(" - ")
                 + e.description());
    }
}

namespace {

// A change the bring-forward refuses, said in Italian whole in the start-up's box.
class ModificaRifiutata : public DbError
{
public:
    explicit ModificaRifiutata(const QString &motivo) : DbError(DbErr::GeneralFailure, motivo) {}
};

// Foreign-key enforcement off while tables are made again, as SQLite's own way of changing a table
// asks: dropping a table with it on deletes or changes the rows of the tables that refer to it. The
// setting cannot change inside a transaction: there the change is refused.
class ChiaviEsterneSospese
{
public:
    explicit ChiaviEsterneSospese(Connection &db) : m_db(db)
    {
        m_attive = m_db.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt() != 0;
        if (!m_attive)
            return;
        m_db.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF"));
        if (m_db.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt() != 0) {
            m_attive = false;
            throw ModificaRifiutata(QStringLiteral("Le tabelle non possono essere rifatte all'interno di un'altra "
                                                   "transazione."));
        }
    }
    ~ChiaviEsterneSospese()
    {
        if (!m_attive)
            return;
        try {
            m_db.executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
        } catch (const DbError &) {
            // Only a closed connection refuses it, and the next open turns enforcement on again.
        }
    }
    ChiaviEsterneSospese(const ChiaviEsterneSospese &) = delete;
    ChiaviEsterneSospese &operator=(const ChiaviEsterneSospese &) = delete;

private:
    Connection &m_db;
    bool m_attive = false;
};

// A row that holds a foreign key into one of the tables made again and finds no row there.
struct Violazione {
    QString tabella; // the table that holds the reference
    QString padre;   // the table it refers to
    int chiave;      // the foreign key's number in the table
    QString riga;    // the row: its rowid; in a table made again, the values of the key's columns
    // Names as the database takes them: a table made again may change the case of its own.
    bool operator==(const Violazione &o) const
    {
        return tabella.compare(o.tabella, Qt::CaseInsensitive) == 0 && padre.compare(o.padre, Qt::CaseInsensitive) == 0
               && chiave == o.chiave && riga == o.riga;
    }
};
size_t qHash(const Violazione &v, size_t seme = 0)
{
    return qHashMulti(seme, v.tabella.toLower(), v.padre.toLower(), v.chiave, v.riga);
}

// The foreign keys of a table into one of the tables named, and the rows that break them.
struct StatoRiferimenti {
    QSet<Violazione> violazioni;
    // "table|parent" of each foreign key that the engine cannot use (a "foreign key mismatch": the
    // columns it names are not a key of the parent), beside the sentence that says so
    QMap<QString, QString> inutilizzabili;
};

// One foreign key as PRAGMA foreign_key_list gives it, its columns in order.
struct ChiaveEsterna {
    int numero = 0;
    QString padre;
    QStringList da; // the columns of the table
    QStringList a;  // those of the parent ("" for its primary key)
};

QList<ChiaveEsterna> chiaviEsterne(Connection &db, const QString &tabella)
{
    QList<ChiaveEsterna> out;
    Recordset chiavi;
    chiavi.open(db, QStringLiteral("PRAGMA foreign_key_list(%1)").arg(quoted(tabella)));
    for (; !chiavi.eof(); chiavi.MoveNext()) {
        const int numero = chiavi.Field(0).toInt();
        if (out.isEmpty() || out.last().numero != numero)
            out.append({numero, chiavi.Field(2).toString(), {}, {}});
        out.last().da << chiavi.Field(3).toString();
        out.last().a << (chiavi.Field(4).isValid() ? chiavi.Field(4).toString() : QString());
    }
    return out;
}

QStringList chiavePrimaria(Connection &db, const QString &tabella)
{
    QMap<int, QString> colonne;
    Recordset info;
    info.open(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(tabella)));
    for (; !info.eof(); info.MoveNext())
        if (const int pk = info.Field(5).toInt(); pk > 0)
            colonne.insert(pk, info.Field(1).toString());
    return colonne.values();
}

// The rows of the table that break its foreign key k, read by a query of their own: the engine's check
// stops at a foreign key of the table that it cannot use, even one into another table. Each is given as
// its rowid and the values of the key's columns.
QList<QPair<QVariant, QString>> righeSenzaPadre(Connection &db, const QString &tabella, const ChiaveEsterna &k)
{
    QStringList a = k.a;
    if (a.contains(QString()))
        a = chiavePrimaria(db, k.padre);
    if (a.size() != k.da.size())
        throw DbError(DbErr::GeneralFailure, QString());
    QStringList valori, pieni, uguali;
    for (int i = 0; i < k.da.size(); ++i) {
        const QString da = QStringLiteral("F.") + quoted(k.da.at(i));
        valori << da;
        pieni << da + QStringLiteral(" IS NOT NULL");
        uguali << QStringLiteral("P.") + quoted(a.at(i)) + QStringLiteral(" = ") + da;
    }
    Recordset righe;
    righe.open(db, QStringLiteral("SELECT F.rowid, %1 FROM %2 AS F WHERE %3 AND NOT EXISTS (SELECT 1 FROM %4 AS P WHERE %5)")
                       .arg(valori.join(QStringLiteral(", ")), quoted(tabella), pieni.join(QStringLiteral(" AND ")),
                            quoted(k.padre), uguali.join(QStringLiteral(" AND "))));
    QList<QPair<QVariant, QString>> out;
    for (; !righe.eof(); righe.MoveNext()) {
        QStringList v;
        for (int i = 1; i < righe.fieldCount(); ++i)
            v << righe.Field(i).toString();
        out.append({righe.Field(0), v.join(QChar(0x1f))});
    }
    return out;
}

// Every reference of the database into one of the tables named (the parents) that finds no row, and
// every foreign key into them that the engine cannot use. rifatte: the tables whose rowids the change
// renumbers, where a row is known by its key's values instead.
StatoRiferimenti statoRiferimenti(Connection &db, const QStringList &padri, const QStringList &rifatte)
{
    QStringList tabelle;
    {
        Recordset catalogo;
        catalogo.open(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
        for (; !catalogo.eof(); catalogo.MoveNext())
            tabelle << catalogo.Field(0).toString();
    }
    StatoRiferimenti out;
    for (const QString &tabella : std::as_const(tabelle)) {
        bool figlia = false;
        for (const ChiaveEsterna &k : chiaviEsterne(db, tabella)) {
            if (!padri.contains(k.padre, Qt::CaseInsensitive))
                continue;
            figlia = true;
            QList<QPair<QVariant, QString>> righe;
            try {
                righe = righeSenzaPadre(db, tabella, k);
            } catch (const DbError &) {
                // It names columns the parent lacks: nothing the engine could check.
                out.inutilizzabili.insert(tabella.toLower() + u'|' + k.padre.toLower(),
                                          QStringLiteral("la chiave esterna della tabella \"%1\" verso la tabella \"%2\" "
                                                         "nomina colonne che questa non ha")
                                              .arg(tabella, k.padre));
                continue;
            }
            for (const auto &r : std::as_const(righe)) {
                const bool rifatta = rifatte.contains(tabella, Qt::CaseInsensitive) || !r.first.isValid();
                out.violazioni.insert({tabella, k.padre, k.numero, rifatta ? r.second : r.first.toString()});
            }
        }
        if (!figlia)
            continue;
        // What the engine itself says of the table's foreign keys into the parents.
        try {
            Recordset controllo;
            controllo.open(db, QStringLiteral("PRAGMA foreign_key_check(%1)").arg(quoted(tabella)));
        } catch (const DbError &e) {
            static const QRegularExpression mancata(QStringLiteral("foreign key mismatch - \"(.*)\" referencing \"(.*)\""));
            const QRegularExpressionMatch m = mancata.match(e.description());
            if (!m.hasMatch())
                throw;
            if (padri.contains(m.captured(2), Qt::CaseInsensitive))
                out.inutilizzabili.insert(m.captured(1).toLower() + u'|' + m.captured(2).toLower(),
                                          QStringLiteral("la chiave esterna della tabella \"%1\" verso la tabella \"%2\" "
                                                         "non può essere usata dalla base dati: le colonne a cui "
                                                         "rimanda non sono una chiave di \"%2\"")
                                              .arg(m.captured(1), m.captured(2)));
        }
    }
    return out;
}

struct OggettoProprio {
    QString tipo; // "index" or "trigger"
    QString nome;
    QString tabella;
    QString sql;
};

} // namespace

void AggiornaChiaviDecodifica(Connection &db)
{
    const auto definizioneAttuale = [&db](const QString &nome) {
        return db.scalar(QStringLiteral("SELECT IFNULL((SELECT sql FROM sqlite_master WHERE type = 'table' "
                                        "AND name = ? COLLATE NOCASE), '')"),
                         {nome})
            .toString();
    };
    struct DaRifare {
        const Schema::Oggetto *oggetto;
        QString definizione; // the program's, with the columns the database added to it
        QStringList aggiunte;
    };
    QList<DaRifare> daRifare;
    for (const Schema::Oggetto &o : Schema::oggetti()) {
        if (!o.definizione.startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive)
            || !o.definizione.contains(QLatin1String("COLLATE NOCASE"), Qt::CaseInsensitive))
            continue;
        const QString attuale = definizioneAttuale(o.nome);
        if (attuale.isEmpty())
            continue;
        DaRifare r{&o, QString(), {}};
        r.definizione = Schema::definizioneConAggiunte(o, attuale, &r.aggiunte);
        if (attuale != r.definizione)
            daRifare.append(r);
    }
    if (daRifare.isEmpty())
        return;
    QStringList nomi;
    for (const DaRifare &r : daRifare)
        nomi << r.oggetto->nome;

    const ChiaviEsterneSospese sospese(db);
    // References without their row, and foreign keys the engine cannot use, that were already there are
    // not the change's doing: they block nothing.
    const StatoRiferimenti prima = statoRiferimenti(db, nomi, nomi);
    // All the tables or none: a table dropped and not made again would lose its rows.
    Transaction tr(db);
    // The indexes and triggers that the database holds on these tables go with them: kept to be made
    // again once the rows are back, so that no trigger fires on their return.
    QList<OggettoProprio> propri;
    {
        Recordset catalogo;
        catalogo.open(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                         "WHERE type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY rowid"));
        for (; !catalogo.eof(); catalogo.MoveNext()) {
            const QString tabella = catalogo.Field(2).toString();
            if (nomi.contains(tabella, Qt::CaseInsensitive))
                propri.append({catalogo.Field(0).toString(), catalogo.Field(1).toString(), tabella,
                               catalogo.Field(3).toString()});
        }
    }
    for (const DaRifare &r : daRifare) {
        const Schema::Oggetto &o = *r.oggetto;
        QStringList colonne;
        const QStringList presenti = db.columnsOf(o.nome);
        for (const QString &c : o.colonne + r.aggiunte) {
            if (presenti.contains(c, Qt::CaseInsensitive))
                colonne << quoted(c);
        }
        const QString elenco = colonne.join(QStringLiteral(", "));
        const QString copia = quoted(QStringLiteral("Copia_") + o.nome);
        // The rows are copied aside and back, never by renaming the table: a rename may rewrite the
        // stored queries that name it. Codes that only the letter case told apart become one row with
        // the values of the last one loaded, as an update by key would have left it.
        db.executeScript(QStringLiteral("DROP TABLE IF EXISTS ") + copia);
        db.executeScript(QStringLiteral("CREATE TABLE ") + copia + QStringLiteral(" AS SELECT ") + elenco
                         + QStringLiteral(" FROM ") + quoted(o.nome) + QStringLiteral(" ORDER BY rowid"));
        db.executeScript(QStringLiteral("DROP TABLE ") + quoted(o.nome));
        db.executeScript(r.definizione);
        db.executeScript(QStringLiteral("INSERT OR REPLACE INTO ") + quoted(o.nome) + QStringLiteral(" (") + elenco
                         + QStringLiteral(") SELECT ") + elenco + QStringLiteral(" FROM ") + copia
                         + QStringLiteral(" ORDER BY rowid"));
        db.executeScript(QStringLiteral("DROP TABLE ") + copia);
    }
    for (const OggettoProprio &p : std::as_const(propri)) {
        try {
            db.executeScript(p.sql);
        } catch (const DbError &e) {
            const QString motivo =
                e.constraint() == DbError::Constraint::Unique
                    ? QStringLiteral("due righe vi hanno ora lo stesso valore, perché nei codici le lettere maiuscole "
                                     "e minuscole non si distinguono più")
                : e.constraint() != DbError::Constraint::None ? e.description()
                                                              : QStringLiteral("la base dati lo rifiuta");
            throw ModificaRifiutata(QStringLiteral("%1 \"%2\" della tabella \"%3\" non può essere creato di nuovo: %4.")
                                        .arg(p.tipo == QLatin1String("index") ? QStringLiteral("L'indice")
                                                                              : QStringLiteral("Il trigger"),
                                             p.nome, p.tabella, motivo));
        }
    }
    // A reference the merged codes leave without its row, or a foreign key they leave unusable: the
    // change is taken back whole.
    const StatoRiferimenti dopo = statoRiferimenti(db, nomi, nomi);
    QStringList inutilizzabili;
    for (auto it = dopo.inutilizzabili.cbegin(); it != dopo.inutilizzabili.cend(); ++it)
        if (!prima.inutilizzabili.contains(it.key()))
            inutilizzabili << it.value();
    if (!inutilizzabili.isEmpty())
        throw ModificaRifiutata(QStringLiteral("Dopo l'aggiornamento ") + inutilizzabili.join(QStringLiteral("; "))
                                + QLatin1Char('.'));
    QStringList dove;
    for (const Violazione &v : dopo.violazioni) {
        const QString d = QStringLiteral("la tabella \"%1\" rimanda a righe della tabella \"%2\"").arg(v.tabella, v.padre);
        if (!prima.violazioni.contains(v) && !dove.contains(d))
            dove << d;
    }
    if (!dove.isEmpty()) {
        dove.sort();
        throw ModificaRifiutata(QStringLiteral("Chiave esterna non rispettata: ") + dove.join(QStringLiteral("; "))
                                + QStringLiteral(" che dopo l'aggiornamento non esisterebbero più."));
    }
    tr.commit();
}

void AggiornaChiaviDecodifica()
{
    for (;;) {
        try {
            AggiornaChiaviDecodifica(CorsiDB);
            return;
        } catch (const DbError &e) {
            // The database's own texts are English: those of the program's own errors are said whole.
            const bool propria = dynamic_cast<const ModificaRifiutata *>(&e) != nullptr
                                 || e.constraint() != DbError::Constraint::None;
            const QString motivo = propria || e.number() == DbErr::FileInUse || e.number() == DbErr::DiskFull
                                       ? e.description()
                                       : QStringLiteral("Errore ") + QString::number(e.number()) + QLatin1Char('.');
            const QString testo =
                QStringLiteral("Si è verificato un errore in fase di aggiornamento della struttura della base dati.")
                + crlf + motivo + crlf
                + QStringLiteral("Le tabelle di decodifica non sono state modificate: senza l'aggiornamento i corsi "
                                 "e i totali delle domande non sarebbero corretti.")
                + crlf + QStringLiteral("Premere 'Riprova' per ritentare, 'Annulla' per terminare il programma.")
                + crlf
                + QStringLiteral("Se il problema persiste è necessario contattare l'assistenza tecnica riportando "
                                 "questo messaggio");
            if (MessageBox::show(testo, MsgButtons::RetryCancel, MsgIcon::Critical,
                                 QStringLiteral("Errore durante l'aggiornamento della struttura della base dati."))
                != MsgResult::Retry)
                TerminaProgramma();
        }
    }
}

bool StrutturaPrecedente(Connection &db)
{
    if (!db.tableOrViewExists(QStringLiteral("CorsiProp")))
        return false;
    for (const char *campo : CampiStruttura101) {
        if (haCampo(db, QStringLiteral("CorsiProp"), QLatin1String(campo)))
            return false;
    }
    return true;
}

void AggiornaStruttura(Connection &db)
{
    Transaction tr(db);
    for (const char *campo : CampiStruttura101)
        aggiungiCampo(db, QStringLiteral("CorsiProp"), QLatin1String(campo), QStringLiteral("double"), false,
                      QStringLiteral("0,00"));
    ricreaQryCorsi(db, true);
    tr.commit();
}

void VerificaAggiornaStrutturaDB()
{
    try {
        if (EsisteCampo(QStringLiteral("CorsiProp"), QLatin1String(CampiStruttura101[1]))
            && EsisteCampo(QStringLiteral("CorsiProp"), QLatin1String(CampiStruttura101[0])))
            return;
        if (!ApriBaseDatiEsclusiva()) {
            const QString revisione =
                VersioneProgramma().split(QLatin1Char('.')).value(2);
            MessageBox::show(QStringLiteral("La struttura della base dati corrente non risulta essere aggiornata alla "
                                            "versione 1.0.1.")
                                 + revisione + crlf
                                 + QStringLiteral("Per poter effettuare le modifiche necessarie è necessario avviare "
                                                  "l'applicativo dalla postazione SERVER.")
                                 + crlf + QStringLiteral("L'esecuzione verrà terminata"),
                             MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("Controllo della struttura della base dati"));
            TerminaProgramma();
        }
        MessageBox::show(QStringLiteral("Verrà ora effettuato l'aggiornamento della struttura della base dati alla "
                                        "versione 1.0.1."));
        for (const char *campo : CampiStruttura101) {
            if (!AddField(QLatin1String(campo), QStringLiteral("double"), QStringLiteral(" "), false,
                          QStringLiteral("CorsiProp"), QStringLiteral("0,00"))) {
                MsgDebug(QStringLiteral("campo non aggiornato"));
                MessageBox::show(
                    QStringLiteral("Si è verificato un errore in fase di aggiornamento della struttura della base dati.")
                        + crlf
                        + QStringLiteral("E' possibile riavviare l'applicativo in modo da provare a risolvere "
                                         "l'anomalia in modo automatico.")
                        + crlf
                        + QStringLiteral("Se il problema persiste è necessario contattare l'assistenza tecnica "
                                         "riportando questo messaggio"),
                    MsgButtons::Ok, MsgIcon::Critical,
                    QStringLiteral("Errore durante l'aggiornamento della struttura della base dati."));
                TerminaProgramma();
            }
        }
        AggQryCorsi();
        MsgDebug(QStringLiteral("Tabella e Query aggiornate correttamente."));
    } catch (const DbError &) {
        MessageBox::show(QStringLiteral("query non aggiornata correttamente"));
    } catch (const RuntimeError &) {
        MessageBox::show(QStringLiteral("query non aggiornata correttamente"));
    }
}

void AggiornaTipoSediOccasionali()
{
    try {
        Transaction tr(CorsiDB);
        CorsiDB.execute(QStringLiteral("UPDATE CorsiSediOcc SET TipoCompo = 'UO' "
                                       "WHERE TipoCompo IS NULL OR TRIM(TipoCompo) = ''"));
        // A printed application stays as it was printed.
        CorsiDB.execute(QStringLiteral(
            "UPDATE CorsiSediInteressate SET TipoCompo = 'UO' "
            "WHERE (TipoCompo IS NULL OR TRIM(TipoCompo) = '') "
            "AND SedeInteressata IN (SELECT SedeOcc FROM CorsiSediOcc) "
            "AND NumDoma IN (SELECT NumDoma FROM Domande WHERE DomandaStampata IS NULL OR DomandaStampata = 0)"));
        tr.commit();
    } catch (const DbError &e) {
        MsgDebug(QStringLiteral("AggiornaTipoSediOccasionali: ") + QString::number(e.number()) + QStringLiteral(" - ")
                 + e.description());
    }
}

void SpostaCorsi()
{
    try {
        Recordset rs;
        rs.open(CorsiDB,
                QStringLiteral(
                    "SELECT DISTINCT CorsiProp.NumDoma AS NumDoma, Domande.GrupOpe AS GrupOpe, "
                    "Domande.Operatore AS Operatore, Domande.PROV AS PROV "
                    "FROM Domande INNER JOIN CorsiProp ON Domande.NumDoma = CorsiProp.NumDoma "
                    "INNER JOIN CorsiCompo ON CorsiCompo.GrupOpe = CorsiProp.GrupOpe COLLATE NOCASE "
                    "AND CorsiCompo.Operatore = CorsiProp.Operatore "
                    "LEFT JOIN Comuni ON Comuni.CodComune = CorsiCompo.CodComune COLLATE NOCASE "
                    "WHERE Comuni.PROV <> Domande.PROV COLLATE NOCASE AND Domande.DomandaStampata = 0"));
        QString testo =
            QStringLiteral("ATTENZIONE: per le seguenti domande, ancora in fase di compilazione, i corsi inseriti "
                           "risultano assegnati alla sede legale dell'operatore presentatore, che non è ubicata nella "
                           "provincia di presentazione. Nel caso in cui non si reputi corretta questa situazione sarà "
                           "possibile spostare i corsi su sedi interne alla provincia di ogni domanda tramite la "
                           "funzionalità 'Riassegnazione Corsi' disponibile in questa versione dell'applicativo.")
            + crlf + QStringLiteral("Segue l'elenco delle domande in questo formato: ")
            + crlf + crlf;
        bool almenoUna = false;
        for (; !rs.eof(); rs.MoveNext()) {
            almenoUna = true;
            testo += QStringLiteral("- domanda n. ") + Convert::toText(rs.Field(QStringLiteral("NumDoma")))
                     + QStringLiteral(", Op. ") + Convert::toText(rs.Field(QStringLiteral("GrupOpe")))
                     + QStringLiteral(" - ") + Convert::toText(rs.Field(QStringLiteral("Operatore")))
                     + crlf;
        }
        rs.close();
        if (almenoUna)
            MessageBox::show(testo, MsgButtons::Ok, MsgIcon::Exclamation);
    } catch (const DbError &e) {
        MessageBox::show(QStringLiteral("Errore in Avvio.SpostaCorsi - ") + QString::number(e.number())
                             + QStringLiteral(" - ") + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical);
    }
}
