#pragma once
// Builds the application database from the schema SQL (resources/schema/*.sql, run in name order):
// tables, stored queries and the rows of the parameter tables. The installation's database file and
// the tests' databases come from here; the program itself creates no table. It carries the same files,
// to check a database it is given (a restore) against them.
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

namespace Schema {
// A stored query: its name and its CREATE VIEW statement as the database keeps it (no closing ';').
struct StoredQuery {
    QString name;
    QString sql;
};
// The stored queries of this program (02-views.sql, built in), in the order they are created.
QList<StoredQuery> storedQueries();

// The schema folder of the source tree.
QString defaultDir();
// Creates a new encrypted database file at path. Throws DbError; a half-built file is removed, an
// existing file is never touched (GeneralFailure).
void createDatabase(const QString &path, const QString &password, const QString &schemaDir = defaultDir());

// A table, stored query or index of the program's schema.
struct Oggetto {
    QString nome;
    QString definizione; // its CREATE statement
    QStringList colonne;
    QString tipo; // "table", "view" or "index"
};
// Every table, stored query and index of the schema built into the program (the same files), in their
// order.
const QList<Oggetto> &oggetti();
// The definition of one of them, "" when the schema has none of that name.
QString definizione(const QString &nome);
// The definition this program gives one of its tables (nostra), with the columns that the database's own
// definition of it (loro) has beyond the program's kept as declared there, comments left out: after the
// program's columns, where ALTER TABLE ... ADD COLUMN puts a column. *aggiunte takes their names. The table
// constraints of loro that the program's definition lacks (UNIQUE, CHECK, FOREIGN KEY; not its primary key,
// which the program's replaces) are kept too, after the program's own. Throws DbError when loro cannot be
// taken apart.
QString definizioneConAggiunte(const Oggetto &nostra, const QString &loro, QStringList *aggiunte);
// What the open database lacks of the program's tables, in the schema's order: "Nome" for a missing
// table, "Nome.Colonna" for a missing column. Empty when it has everything. Stored queries are not
// looked at: the program makes them again with its own definitions.
QStringList mancanti(Connection &db);
// What the open database holds that would act on its own under the program, or refuse its writes, in
// the catalogue's order: every trigger ("trigger Nome"), every view that is not one of the program's
// stored queries ("vista Nome"), every index the schema does not have ("indice Nome"), a table under the
// name of a stored query ("tabella Nome"), and constraints added to the program's tables or binding them
// from a table of its own ("vincoli in Nome"), among them a default that is not the program's and not a
// constant (a number, a text, NULL): the database computes it at every insert. Extra tables and plain extra
// columns are not listed: the program never reads them.
QStringList estranei(Connection &db);
}
