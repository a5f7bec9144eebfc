#pragma once
// The per-user settings store: Qt's native settings file of application "FP" (~/.config/FP/KARVELOS.conf),
// read and written by the program itself so that a failed write is seen. Qt's own saver renames a file it
// could not write whole over the store and reports success; values saved by it are read here all the same.
#include "platform/FileWrite.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace UserStore {

// Where the store lives (QSettings' place for it, which tests move with QSettings::setPath).
QString path();

// The text of key in section, or a null string when the file, the section or the key is missing.
QString read(const QString &section, const QString &key);

// Sets every key of section to its value in one replace of the file: on failure the store is as it was.
FileWrite::Result write(const QString &section, const QList<QPair<QString, QString>> &values);

// The file's bytes as they stand, and whether it exists, to put back when a save that goes with this
// one fails.
struct Snapshot
{
    bool exists = false;
    QByteArray bytes;
};
Snapshot snapshot();
FileWrite::Result restore(const Snapshot &before);

// The store's value formats, exposed for the tests.
QString unescapeValue(QByteArrayView raw);
QByteArray escapeValue(const QString &value);

}
