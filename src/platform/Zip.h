#pragma once
// Zip archives (libzip): packing a list of files and unpacking an archive into a folder.
//
// Unpacking trusts nothing in the archive: the caller names the entries it expects, every other
// entry is skipped, and an archive that holds an entry with a folder, "..", a drive or an absolute
// path is refused as a whole, so nothing is ever written outside the target folder.
#include <QString>
#include <QStringList>

namespace Zip {

// True for a plain file name: not empty, no '/' or '\\', not "." or "..", no drive ("C:").
bool isSafeEntryName(const QString &name);

// Writes `archive` holding each of `files` under its own file name (no folders). The archive is
// built under a temporary name beside it and renamed into place only when complete, so a failure
// leaves an existing archive as it was. maxSize > 0: an archive larger than that is not written.
// False on failure, with the reason in *error.
bool zipFiles(const QStringList &files, const QString &archive, qint64 maxSize = 0, QString *error = nullptr);
// The same, each file stored under the entry name at the same place of entryNames.
bool zipFilesAs(const QStringList &files, const QStringList &entryNames, const QString &archive, qint64 maxSize = 0,
                QString *error = nullptr);
// Work in progress in a folder that other installations may be using at the same moment: a new empty
// file under a hidden name of this program's own (".karvelos-XXXXXX.part"), locked for as long as the
// object lives. The work itself goes into files named after it (companion(".db")), which the lock
// covers too; all of them are removed when the object goes.
class WorkFile
{
public:
    explicit WorkFile(const QString &folder);
    ~WorkFile();
    WorkFile(const WorkFile &) = delete;
    WorkFile &operator=(const WorkFile &) = delete;
    // False when no work file could be made in the folder.
    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // path() followed by suffix, which begins with '.' or '-'.
    QString companion(const QString &suffix) const { return m_path + suffix; }

private:
    QString m_path;
    int m_fd = -1;
};

// Removes from folder the work files that a run cut short (a kill, a power cut) left there, with the
// files named after them (those of the work, and those the database and libzip make beside them).
// A work file still locked belongs to a backup running now, perhaps of another installation, and it
// stays with its files.
void removeLeftovers(const QString &folder);

// Unpacks into the existing `folder` the entries whose names are in `expected` (ignoring case);
// each lands under the spelling given in `expected`. An expected entry that the archive marks as a
// symbolic link, a folder or anything but a plain file refuses the archive. Every file is written completely under a
// temporary name and the files are renamed into place only when all of them were read without
// error, so a failure (not a readable archive, an unsafe entry name, two entries for one name, a
// damaged entry) writes nothing. *extracted gets the paths written (empty when no expected entry
// was there, which is not a failure).
bool unzip(const QString &archive, const QString &folder, const QStringList &expected,
           QStringList *extracted = nullptr, QString *error = nullptr);

// The names of the archive's entries, as stored; false when it cannot be read.
bool entryNames(const QString &archive, QStringList *names, QString *error = nullptr);

}
