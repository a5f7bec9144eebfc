/*
 * Finds the program folder and files in it whose names may differ in case from the caller's
 * spelling. The folder is KARVELOS_HOME when that environment variable is set, else the
 * executable's folder; file, existsIgnoringCase and resolveIgnoringCase all resolve names through
 * findIgnoringCase.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramFolder {

QString path()
{
    const QByteArray home = qgetenv("KARVELOS_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(home));
    return QCoreApplication::applicationDirPath();
}

QString file(const QString &name)
{
    return findIgnoringCase(path(), name);
}

QString findIgnoringCase(const QString &folder, const QString &name)
{
    QString current = folder;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Each name is tried as spelled, then by a case-insensitive scan of its folder:
    // Data/archivio.db against data/Archivio.DB gives folder/data/Archivio.DB.
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        QString found;
        if (QFileInfo::exists(current + QLatin1Char('/') + part)) {
            found = part;
        } else {
            const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                | QDir::NoDotAndDotDot);
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
        }
        current += QLatin1Char('/') + (found.isEmpty() ? part : found);
    }
    return current;
}

bool existsIgnoringCase(const QString &folder, const QString &name)
{
    return QFileInfo::exists(findIgnoringCase(folder, name));
}

// Only the last name is looked up ignoring case; the folder part is used as written.
QString resolveIgnoringCase(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QFileInfo fi(path);
    return findIgnoringCase(fi.path(), fi.fileName());
}

}
