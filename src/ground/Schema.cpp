#include "ground/Schema.h"
#include "BuildPaths.h"

#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include <algorithm>

namespace Schema {

namespace {

struct Script {
    QString nome;
    QString testo;
};

// The schema's files in the order they run. Throws DbError when there is none or one cannot be read.
QList<Script> scripts(const QString &schemaDir)
{
    const QDir dir(schemaDir);
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        throw DbError(DbErr::FileNotFound, QStringLiteral("Nessun file di schema in '%1'.").arg(schemaDir));
    QList<Script> out;
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(DbErr::FileNotFound, QStringLiteral("Impossibile leggere '%1'.").arg(f.fileName()));
        out.append({name, QString::fromUtf8(f.readAll())});
    }
    return out;
}

QString testo(sqlite3_stmt *st, int colonna)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, colonna)));
}

// The built-in schema run on a database in memory, and read back from its catalogue.
QList<Oggetto> leggiOggetti()
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw DbError(DbErr::GeneralFailure, QStringLiteral("Memoria insufficiente."));
    }
    QList<Oggetto> out;
    try {
        for (const Script &s : scripts(QStringLiteral(":/schema"))) {
            char *err = nullptr;
            if (sqlite3_exec(db, s.testo.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                const QString msg = QString::fromUtf8(err ? err : "");
                sqlite3_free(err);
                throw DbError(DbErr::GeneralFailure, s.nome + QStringLiteral(": ") + msg);
            }
        }
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name, sql, type FROM sqlite_master WHERE type IN ('table', 'view', 'index') "
                           "AND sql IS NOT NULL ORDER BY rowid",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.append({testo(st, 0), testo(st, 1), {}, testo(st, 2)});
        sqlite3_finalize(st);
        for (Oggetto &o : out) {
            if (o.tipo == QLatin1String("index"))
                continue;
            const QByteArray pragma = "PRAGMA table_info(\"" + o.nome.toUtf8() + "\")";
            sqlite3_prepare_v2(db, pragma.constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                o.colonne << testo(st, 1);
            sqlite3_finalize(st);
        }
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    return out;
}

} // namespace

QString defaultDir()
{
    return QStringLiteral(KARVELOS_RESOURCES_DIR) + QStringLiteral("/schema");
}

void createDatabase(const QString &path, const QString &password, const QString &schemaDir)
{
    const QList<Script> files = scripts(schemaDir);
    Connection db;
    db.createNew(path, password);
    try {
        db.begin();
        for (const Script &s : files) {
            try {
                db.executeScript(s.testo);
            } catch (const DbError &e) {
                throw DbError(e.number(), s.nome + QStringLiteral(": ") + e.description());
            }
        }
        db.commit();
        db.close();
    } catch (...) {
        db.close();
        QFile::remove(path);
        throw;
    }
}

const QList<Oggetto> &oggetti()
{
    static const QList<Oggetto> tutti = leggiOggetti();
    return tutti;
}

QList<StoredQuery> storedQueries()
{
    QList<StoredQuery> viste;
    for (const Oggetto &o : oggetti()) {
        if (o.tipo == QLatin1String("view"))
            viste.append({o.nome, o.definizione});
    }
    return viste;
}

QString definizione(const QString &nome)
{
    for (const Oggetto &o : oggetti()) {
        if (o.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return o.definizione;
    }
    return QString();
}

QStringList mancanti(Connection &db)
{
    QStringList out;
    for (const Oggetto &o : oggetti()) {
        if (o.tipo != QLatin1String("table"))
            continue;
        if (!db.tableOrViewExists(o.nome)) {
            out << o.nome;
            continue;
        }
        // A table of ours that is a view there which no longer compiles gives no columns: each counts
        // as missing.
        QStringList presenti;
        try {
            presenti = db.columnsOf(o.nome);
        } catch (const DbError &) {
        }
        for (const QString &c : o.colonne) {
            if (!presenti.contains(c, Qt::CaseInsensitive))
                out << o.nome + QLatin1Char('.') + c;
        }
    }
    return out;
}

namespace {

// The words of an SQL statement, for comparing two definitions: spacing and comments dropped, names in
// lower case and unquoted unless the quotes make them something other than a plain name or a keyword.
QStringList parole(const QString &sql)
{
    static const QStringList chiavi{
        QStringLiteral("constraint"), QStringLiteral("primary"), QStringLiteral("unique"), QStringLiteral("check"),
        QStringLiteral("foreign"), QStringLiteral("references"), QStringLiteral("not"), QStringLiteral("null"),
        QStringLiteral("default")};
    const auto nomeSemplice = [](const QString &t) {
        if (t.isEmpty() || !(t.at(0).isLetter() || t.at(0) == QLatin1Char('_')))
            return false;
        for (const QChar c : t) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$'))
                return false;
        }
        return !chiavi.contains(t);
    };
    QStringList out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype fine = sql.indexOf(QLatin1String("*/"), i + 2);
            i = fine < 0 ? n : fine + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar chiusa = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString t;
            for (++i; i < n; ++i) {
                if (sql.at(i) != chiusa) {
                    t += sql.at(i);
                } else if (chiusa != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == chiusa) {
                    t += chiusa;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            if (c == QLatin1Char('\''))
                out << QLatin1Char('\'') + t + QLatin1Char('\'');
            else
                out << (nomeSemplice(t.toLower()) ? t.toLower() : QLatin1Char('"') + t.toLower() + QLatin1Char('"'));
        } else if ((c == QLatin1Char('x') || c == QLatin1Char('X')) && i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
            // A blob constant, X'00FF': one word, not a name followed by a text.
            const qsizetype fine = sql.indexOf(QLatin1Char('\''), i + 2);
            const qsizetype dopo = fine < 0 ? n : fine + 1;
            out << sql.mid(i, dopo - i).toLower();
            i = dopo;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            const bool numero = c.isDigit();
            qsizetype j = i;
            while (j < n
                   && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')
                       || (numero && sql.at(j) == QLatin1Char('.'))))
                ++j;
            out << sql.mid(i, j - i).toLower();
            i = j;
        } else {
            out << QString(c);
            ++i;
        }
    }
    return out;
}

// A CREATE TABLE statement taken apart: its column definitions, its table constraints and what follows
// the closing parenthesis (WITHOUT ROWID, STRICT), each as words.
struct Definizione {
    QList<QStringList> colonne;
    QList<QStringList> vincoli;
    QStringList opzioni;
};

Definizione scomponi(const QString &sql)
{
    static const QStringList inizioVincolo{QStringLiteral("constraint"), QStringLiteral("primary"),
                                           QStringLiteral("unique"), QStringLiteral("check"),
                                           QStringLiteral("foreign")};
    const QStringList p = parole(sql);
    Definizione d;
    QStringList voce;
    const auto chiudiVoce = [&d, &voce] {
        if (!voce.isEmpty())
            (inizioVincolo.contains(voce.first()) ? d.vincoli : d.colonne).append(voce);
        voce.clear();
    };
    qsizetype i = p.indexOf(QStringLiteral("("));
    if (i < 0)
        return d;
    int livello = 0;
    for (++i; i < p.size(); ++i) {
        const QString &w = p.at(i);
        if (w == QLatin1String(")") && livello == 0)
            break;
        if (w == QLatin1String(",") && livello == 0) {
            chiudiVoce();
            continue;
        }
        if (w == QLatin1String("("))
            ++livello;
        else if (w == QLatin1String(")"))
            --livello;
        voce << w;
    }
    chiudiVoce();
    d.opzioni = p.mid(i + 1);
    return d;
}

// Whether the words after DEFAULT are a constant: a number (with its sign), a text, a blob, NULL, or a bare
// name (which the database takes as a text), in parentheses or not. Anything else is an expression the database
// computes at every insert, and one that fails makes every insert fail.
bool predefinitoCostante(QStringList parole)
{
    while (parole.size() >= 2 && parole.first() == QLatin1String("(") && parole.last() == QLatin1String(")"))
        parole = parole.mid(1, parole.size() - 2);
    if (!parole.isEmpty() && (parole.first() == QLatin1String("-") || parole.first() == QLatin1String("+")))
        return parole.size() == 2 && parole.at(1).at(0).isDigit();
    if (parole.size() != 1)
        return false;
    const QString &w = parole.first();
    static const QStringList ore{QStringLiteral("current_time"), QStringLiteral("current_date"),
                                 QStringLiteral("current_timestamp")};
    return w.at(0).isDigit() || w.at(0) == QLatin1Char('\'') || w == QLatin1String("null")
           || ((w.at(0).isLetter() || w.at(0) == QLatin1Char('_')) && !ore.contains(w));
}

// A column that is not the program's can still refuse a row the program writes without it: a key, a
// check, a reference, or NOT NULL with no default to fill it.
bool colonnaCheRifiuta(const QStringList &colonna)
{
    int livello = 0;
    bool nonNullo = false;
    bool predefinito = false;
    for (qsizetype i = 1; i < colonna.size(); ++i) {
        const QString &w = colonna.at(i);
        if (w == QLatin1String("("))
            ++livello;
        else if (w == QLatin1String(")"))
            --livello;
        if (livello != 0)
            continue;
        if (w == QLatin1String("primary") || w == QLatin1String("unique") || w == QLatin1String("check")
            || w == QLatin1String("references"))
            return true;
        if (w == QLatin1String("not") && colonna.value(i + 1) == QLatin1String("null"))
            nonNullo = true;
        if (w == QLatin1String("default"))
            predefinito = true;
    }
    return nonNullo && !predefinito;
}

// A column definition taken apart: its declared type (which sets the width the recordset allows) and its
// constraints, each as words. Names, defaults and an explicit NULL refuse nothing and are left out.
struct Colonna {
    QStringList tipo;
    QList<QStringList> vincoli;
    QStringList predefinito; // the words after DEFAULT; empty without one
};

Colonna scomponiColonna(const QStringList &parole)
{
    static const QStringList inizioClausola{
        QStringLiteral("constraint"), QStringLiteral("primary"), QStringLiteral("not"), QStringLiteral("null"),
        QStringLiteral("unique"), QStringLiteral("check"), QStringLiteral("default"), QStringLiteral("collate"),
        QStringLiteral("references"), QStringLiteral("generated"), QStringLiteral("as")};
    Colonna c;
    QList<QStringList> clausole;
    int livello = 0;
    for (qsizetype i = 1; i < parole.size(); ++i) {
        const QString &w = parole.at(i);
        const bool nuova = livello == 0 && inizioClausola.contains(w)
                           && !(w == QLatin1String("null") && !clausole.isEmpty()
                                && clausole.last() == QStringList{QStringLiteral("not")});
        if (nuova)
            clausole.append({w});
        else if (clausole.isEmpty())
            c.tipo << w;
        else
            clausole.last() << w;
        if (w == QLatin1String("("))
            ++livello;
        else if (w == QLatin1String(")"))
            --livello;
    }
    for (const QStringList &k : clausole) {
        const QString &primo = k.first();
        if (primo == QLatin1String("default"))
            c.predefinito = k.mid(1);
        else if (primo != QLatin1String("constraint") && primo != QLatin1String("null"))
            c.vincoli.append(k);
    }
    return c;
}

// Whether the database's definition of one of the program's tables adds anything that can refuse the
// program's writes: a table constraint or option, a constraint or another declared type on a column of
// the program's, or an extra column that refuses rows. What it lacks refuses nothing here: missing
// columns are mancanti()'s.
bool vincoliAggiunti(const QString &nostra, const QString &loro)
{
    const Definizione n = scomponi(nostra);
    const Definizione l = scomponi(loro);
    if (l.colonne.isEmpty() || l.opzioni != n.opzioni)
        return true;
    for (const QStringList &v : l.vincoli) {
        if (!n.vincoli.contains(v))
            return true;
    }
    for (const QStringList &c : l.colonne) {
        const auto stessa = std::find_if(n.colonne.cbegin(), n.colonne.cend(),
                                         [&c](const QStringList &x) { return x.first() == c.first(); });
        if (stessa == n.colonne.cend()) {
            // Its default fills every row the program writes.
            const QStringList predefinito = scomponiColonna(c).predefinito;
            if (colonnaCheRifiuta(c) || (!predefinito.isEmpty() && !predefinitoCostante(predefinito)))
                return true;
            continue;
        }
        const Colonna nc = scomponiColonna(*stessa);
        const Colonna lc = scomponiColonna(c);
        if (lc.tipo != nc.tipo)
            return true;
        // Another constant in place of the program's default is harmless.
        if (!lc.predefinito.isEmpty() && lc.predefinito != nc.predefinito && !predefinitoCostante(lc.predefinito))
            return true;
        for (const QStringList &v : lc.vincoli) {
            if (!nc.vincoli.contains(v))
                return true;
        }
    }
    return false;
}

const Oggetto *oggetto(const QString &nome)
{
    for (const Oggetto &o : oggetti()) {
        if (o.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &o;
    }
    return nullptr;
}

} // namespace

namespace {

// The entries of the parenthesised list of a CREATE TABLE as written, each trimmed and with its comments
// left out, the position of the comma before each entry but the first, and that of the closing parenthesis.
struct Elenco {
    QStringList voci;
    QList<qsizetype> virgole; // virgole[i]: the comma before voci[i + 1]
    qsizetype chiusa = -1;
};

bool elencoGrezzo(const QString &sql, Elenco *e)
{
    const qsizetype n = sql.size();
    int livello = 0;
    QString voce;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (sql.mid(i, 2) == QLatin1String("--") || sql.mid(i, 2) == QLatin1String("/*")) {
            const bool riga = sql.at(i + 1) == QLatin1Char('-');
            const qsizetype fine = sql.indexOf(riga ? QStringLiteral("\n") : QStringLiteral("*/"), i + 2);
            i = fine < 0 ? n : fine + (riga ? 1 : 2);
            voce += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar chiusa = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == chiusa && chiusa != QLatin1Char(']') && j + 1 < n && sql.at(j + 1) == chiusa) {
                    j += 2;
                } else if (sql.at(j) == chiusa) {
                    ++j;
                    break;
                } else {
                    ++j;
                }
            }
            if (livello > 0)
                voce += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('(') && ++livello == 1) {
            ++i;
            continue;
        }
        if (c == QLatin1Char(')') && livello == 1) {
            e->voci << voce.trimmed();
            e->chiusa = i;
            return true;
        }
        if (c == QLatin1Char(')'))
            --livello;
        if (c == QLatin1Char(',') && livello == 1) {
            e->voci << voce.trimmed();
            e->virgole << i;
            voce.clear();
        } else if (livello > 0) {
            voce += c;
        }
        ++i;
    }
    return false;
}

// The name an entry of the list begins with, unquoted.
QString nomeVoce(const QString &voce)
{
    const QChar c = voce.isEmpty() ? QChar() : voce.at(0);
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
        const QChar chiusa = c == QLatin1Char('[') ? QLatin1Char(']') : c;
        QString nome;
        for (qsizetype i = 1; i < voce.size(); ++i) {
            if (voce.at(i) != chiusa) {
                nome += voce.at(i);
            } else if (chiusa != QLatin1Char(']') && i + 1 < voce.size() && voce.at(i + 1) == chiusa) {
                nome += chiusa;
                ++i;
            } else {
                break;
            }
        }
        return nome;
    }
    qsizetype j = 0;
    while (j < voce.size() && !voce.at(j).isSpace() && voce.at(j) != QLatin1Char('('))
        ++j;
    return voce.left(j);
}

// Whether an entry of the list is a table constraint rather than a column.
bool vincoloDiTabella(const QString &voce)
{
    static const QStringList inizioVincolo{QStringLiteral("constraint"), QStringLiteral("primary"),
                                           QStringLiteral("unique"), QStringLiteral("check"),
                                           QStringLiteral("foreign")};
    const QChar c = voce.isEmpty() ? QChar() : voce.at(0);
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('['))
        return false;
    return inizioVincolo.contains(nomeVoce(voce).toLower());
}

} // namespace

QString definizioneConAggiunte(const Oggetto &nostra, const QString &loro, QStringList *aggiunte)
{
    Elenco n;
    Elenco l;
    if (!elencoGrezzo(nostra.definizione, &n) || !elencoGrezzo(loro, &l) || l.voci.contains(QString()))
        throw DbError(DbErr::GeneralFailure,
                      QStringLiteral("La definizione della tabella %1 non può essere letta.").arg(nostra.nome));
    aggiunte->clear();
    QList<QStringList> nostriVincoli;
    for (const QString &v : n.voci)
        if (vincoloDiTabella(v))
            nostriVincoli << parole(v);
    QStringList colonne;
    QStringList vincoli;
    for (const QString &v : l.voci) {
        if (vincoloDiTabella(v)) {
            // Their own table constraints stay (a unique description, a check, a foreign key); their
            // primary key is the one the program's definition replaces.
            const QStringList p = parole(v);
            const qsizetype inizio = p.value(0) == QLatin1String("constraint") ? 2 : 0;
            if (p.value(inizio) != QLatin1String("primary") && !nostriVincoli.contains(p))
                vincoli << v;
            continue;
        }
        const QString nome = nomeVoce(v);
        if (!nostra.colonne.contains(nome, Qt::CaseInsensitive)) {
            colonne << v;
            *aggiunte << nome;
        }
    }
    QString definizione = nostra.definizione;
    if (!vincoli.isEmpty())
        definizione = definizione.left(n.chiusa) + QStringLiteral(", ") + vincoli.join(QStringLiteral(", "))
                      + definizione.mid(n.chiusa);
    if (colonne.isEmpty())
        return definizione;
    // Where ALTER TABLE puts a column: at the comma before the first table constraint, or at the end.
    qsizetype punto = n.chiusa;
    for (qsizetype i = 1; i < n.voci.size(); ++i) {
        if (vincoloDiTabella(n.voci.at(i))) {
            punto = n.virgole.at(i - 1);
            break;
        }
    }
    return definizione.left(punto) + QStringLiteral(", ") + colonne.join(QStringLiteral(", ")) + definizione.mid(punto);
}

QStringList estranei(Connection &db)
{
    struct Voce {
        QString tipo, nome, sql;
    };
    QList<Voce> voci;
    {
        Recordset catalogo;
        catalogo.open(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                         "WHERE type IN ('trigger', 'view', 'index', 'table') ORDER BY rowid"));
        for (; !catalogo.eof(); catalogo.MoveNext())
            voci.append({catalogo.Field(0).toString(), catalogo.Field(1).toString(), catalogo.Field(2).toString()});
    }
    QStringList out;
    for (const Voce &v : voci) {
        // The database takes names in any letter case: so do the objects made again over them.
        const Oggetto *nostro = oggetto(v.nome);
        const QString tipoNostro = nostro ? nostro->tipo : QString();
        if (v.tipo == QLatin1String("trigger")) {
            out << QStringLiteral("trigger ") + v.nome;
        } else if (v.tipo == QLatin1String("view")) {
            if (tipoNostro != QLatin1String("view"))
                out << QStringLiteral("vista ") + v.nome;
        } else if (v.tipo == QLatin1String("index")) {
            // Those a table's own keys make have no statement, and come with the table's definition.
            if (!v.sql.isEmpty()
                && (tipoNostro != QLatin1String("index") || parole(nostro->definizione) != parole(v.sql)))
                out << QStringLiteral("indice ") + v.nome;
        } else if (tipoNostro == QLatin1String("view")) {
            // It would take the place of the stored query the program makes again.
            out << QStringLiteral("tabella ") + v.nome;
        } else if (tipoNostro == QLatin1String("table")) {
            if (vincoliAggiunti(nostro->definizione, v.sql))
                out << QStringLiteral("vincoli in ") + v.nome;
        } else if (!v.nome.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
            // A table of its own may stay, unless its foreign keys hold back the program's rows.
            Recordset chiavi;
            QString nome = v.nome;
            chiavi.open(db, QStringLiteral("PRAGMA foreign_key_list(\"%1\")")
                                .arg(nome.replace(QLatin1Char('"'), QLatin1String("\"\""))));
            for (; !chiavi.eof(); chiavi.MoveNext()) {
                const Oggetto *padre = oggetto(chiavi.Field(2).toString());
                if (padre && padre->tipo == QLatin1String("table")) {
                    out << QStringLiteral("vincoli in ") + v.nome;
                    break;
                }
            }
        }
    }
    return out;
}

} // namespace Schema
