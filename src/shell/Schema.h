#pragma once
// Builds the application database from the schema SQL (resources/schema/*.sql, run in name order):
// tables, stored queries and the rows of the parameter tables. The installation's database file and
// the tests' databases come from here; the program itself creates no table.
#include <QList>
#include <QString>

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
}
