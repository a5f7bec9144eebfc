#pragma once
// A work folder of the program's own inside a folder that other users may write (a program folder shared
// by a group). Anyone who may write there can rename the folder away and put a link to someone else's
// folder under its name between two lookups of that name; so the folder is reached, from its making to its
// removal, only through a descriptor opened without following a link, never through its name looked up
// again. It is made new, for this user alone (mode 0700), after whatever stood under its name is removed:
// a link itself, never what it leads to, and a folder through descriptors of its own, so that a link put
// under any of its names meanwhile is removed as a link too.
#include "platform/FileWrite.h"

#include <QString>

class HeldFolder
{
public:
    HeldFolder(const QString &parent, const QString &name);
    // Removes the folder, as remove() does, unless that was done.
    ~HeldFolder();
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    // False when the folder could not be made, with the reason in result().
    bool isValid() const { return m_fd >= 0; }
    FileWrite::Result result() const { return m_result; }
    // The folder's descriptor, for the *at calls.
    int handle() const { return m_fd; }
    // A path to name inside the folder that goes through the descriptor, not through the folder's name: for
    // whoever can only open a path (the database engine opens its journals beside it by the same way).
    QString filePath(const QString &name) const;
    // parent/name, for messages.
    QString displayPath() const { return m_display; }

    // Removes what the folder holds, then the folder, while its name still stands for it. A folder that
    // someone renamed meanwhile is left, empty, where they put it, and what stands under its name now stays.
    FileWrite::Result remove();

private:
    QString m_display;
    QByteArray m_name;
    int m_parentFd = -1;
    int m_fd = -1;
    FileWrite::Result m_result;
};
