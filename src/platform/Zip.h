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
// built beside it, named after a work file (FileWrite::WorkFile), and renamed into place only when
// complete, so a failure leaves an existing archive as it was. maxSize > 0: an archive larger than that is not written.
// False on failure, with the reason in *error.
bool zipFiles(const QStringList &files, const QString &archive, qint64 maxSize = 0, QString *error = nullptr);
// The same, each file stored under the entry name at the same place of entryNames.
bool zipFilesAs(const QStringList &files, const QStringList &entryNames, const QString &archive, qint64 maxSize = 0,
                QString *error = nullptr);
// Unpacks into the existing `folder` the entries whose names are in `expected` (ignoring case); each lands
// under the spelling given in `expected`, as a new file: a file already standing under that name is never
// replaced, it refuses the archive. An expected entry that the archive marks as a symbolic link, a folder or
// anything but a plain file refuses the archive, and so does a name found twice. Every file is written whole
// and synced. A failure (not a readable archive, an unsafe entry name, two entries for one name, a damaged
// entry, a full disk) leaves none of the files this call made, and *error says why in Italian, naming the
// entry at fault. *extracted gets the paths written (empty when no expected entry was there, which is not a
// failure).
bool unzip(const QString &archive, const QString &folder, const QStringList &expected,
           QStringList *extracted = nullptr, QString *error = nullptr);
// The same into the folder open as folderFd (reached only through it, whatever its name stands for
// meanwhile); *extracted gets the names written.
bool unzipAt(const QString &archive, int folderFd, const QStringList &expected, QStringList *extracted = nullptr,
             QString *error = nullptr);

// The names of the archive's entries, as stored; false when it cannot be read.
bool entryNames(const QString &archive, QStringList *names, QString *error = nullptr);

}
