#pragma once
// The per-user settings store: Qt's native settings file of application "FP" (~/.config/FP/KARVELOS.conf),
// in QSettings' own format, so that what earlier versions saved reads the same here and what is saved here
// reads the same in QSettings. The program writes it itself, through FileWrite, so that every save has the
// same guarantees as its other files: a failed write never replaces the store, the new file is synced
// before it is renamed over the old one, and the caller learns why a save failed.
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

// For a save that goes with another file: the store's new content with the values set, for the caller to
// write with FileWrite (under Lock, which it holds from the reading to the rename).
FileWrite::Result compose(const QString &section, const QList<QPair<QString, QString>> &values, QByteArray &out);

// Holds the store's folder locked while a save reads the file and replaces it, so that two programs of the
// same user saving at once do not drop each other's values. The folder is locked, not a file of its own,
// so that the lock needs no room on the disk; on NFS, which locks only files open for writing, a lock file
// beside the store stands in for it. On a share without locks the save goes on unlocked.
class Lock
{
public:
    Lock();
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    // Failed when the store's folder could not be made (a full disk): no save can follow.
    FileWrite::Result result() const { return m_result; }

private:
    int m_fd = -1;
    FileWrite::Result m_result;
};

}
