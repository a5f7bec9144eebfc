#include "shell/Schema.h"
#include "BuildPaths.h"

#include "platform/Connection.h"

#include <QDir>
#include <QFile>

namespace Schema {

QString defaultDir()
{
    return QStringLiteral(KARVELOS_RESOURCES_DIR) + QStringLiteral("/schema");
}

void createDatabase(const QString &path, const QString &password, const QString &schemaDir)
{
    const QDir dir(schemaDir);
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
