#include "ground/Schema.h"
#include "BuildPaths.h"

#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>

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
        sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY rowid", -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.append({testo(st, 0), testo(st, 1), {}});
        sqlite3_finalize(st);
        for (Oggetto &o : out) {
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
        if (o.definizione.startsWith(QLatin1String("CREATE VIEW "), Qt::CaseInsensitive))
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
        if (o.definizione.startsWith(QLatin1String("CREATE VIEW "), Qt::CaseInsensitive))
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

QStringList estranei(Connection &db)
{
    QStringList nostre;
    for (const StoredQuery &v : storedQueries())
        nostre << v.name;
    QStringList out;
    Recordset catalogo;
    catalogo.open(db, QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') "
                                     "ORDER BY rowid"));
    for (; !catalogo.eof(); catalogo.MoveNext()) {
        const QString nome = catalogo.Field(1).toString();
        if (catalogo.Field(0).toString() == QLatin1String("trigger"))
            out << QStringLiteral("trigger ") + nome;
        // The database takes names in any letter case: so do the stored queries made again over them.
        else if (!nostre.contains(nome, Qt::CaseInsensitive))
            out << QStringLiteral("vista ") + nome;
    }
    return out;
}

} // namespace Schema
