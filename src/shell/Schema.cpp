/*
 * Cuts the built-in view script into named CREATE VIEW statements, and builds a new database file
 * by running every *.sql file of a folder inside one transaction, removing that file on any
 * failure.
 */
#include "shell/Schema.h"
#include "BuildPaths.h"
#include "SchemaViews.h"

#include "platform/Connection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

namespace Schema {

QList<StoredQuery> storedQueries()
{
    // Only a statement that begins exactly with "CREATE VIEW name AS" and a blank is kept, with
    // name as its capture; any other complete statement is dropped.
    static const QRegularExpression creazione(QStringLiteral("^CREATE VIEW (\\w+) AS\\s"));
    QList<StoredQuery> viste;
    QString istruzione;
    for (const QString &riga : QString::fromUtf8(KarvelosSchemaViews).split(QLatin1Char('\n'))) {
        // Comments and blank lines between two statements belong to neither.
        const QString pulita = riga.trimmed();
        if (istruzione.isEmpty() && (pulita.isEmpty() || pulita.startsWith(QLatin1String("--"))))
            continue;
        istruzione += riga + QLatin1Char('\n');
        // Lines pile up until sqlite3_complete sees a whole statement, so a ';' inside a string
        // literal does not end it early.
        if (!sqlite3_complete(istruzione.toUtf8().constData()))
            continue;
        // The database keeps the statement without its closing ';' and the blanks before it.
        QString testo = istruzione.trimmed();
        // After trimming, the ';' is the last character: "CREATE VIEW v AS SELECT 1 ;" becomes
        // "CREATE VIEW v AS SELECT 1" once trimmed again.
        testo.chop(1);
        testo = testo.trimmed();
        const QRegularExpressionMatch vista = creazione.match(testo);
        if (vista.hasMatch())
            viste.append({vista.captured(1), testo});
        istruzione.clear();
    }
    // Text after the last complete statement never reaches the list.
    return viste;
}

QString defaultDir()
{
    return QStringLiteral(KARVELOS_RESOURCES_DIR) + QStringLiteral("/schema");
}

void createDatabase(const QString &path, const QString &password, const QString &schemaDir)
{
    const QDir dir(schemaDir);
    // Sorted by name, so "01-tables.sql" runs before "02-views.sql".
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        throw DbError(DbErr::FileNotFound, QStringLiteral("Nessun file di schema in '%1'.").arg(schemaDir));
    Connection db;
    db.createNew(path, password);
    try {
        db.begin();
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                throw DbError(DbErr::FileNotFound, QStringLiteral("Impossibile leggere '%1'.").arg(f.fileName()));
            try {
                db.executeScript(QString::fromUtf8(f.readAll()));
            } catch (const DbError &e) {
                // Keeps the error number and puts the script's file name before the text.
                throw DbError(e.number(), name + QStringLiteral(": ") + e.description());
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

} // namespace Schema
