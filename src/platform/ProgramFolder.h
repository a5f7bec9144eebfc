#pragma once
// The program folder: the executable's folder, or the one named by KARVELOS_HOME.
#include <QString>

namespace ProgramFolder {
QString path();
// Absolute path of name inside the program folder (name may hold sub-folders, '/' separated).
QString file(const QString &name);
// Finds an entry of folder whose name equals name ignoring case; returns its full path,
// or folder/name when none exists (so that a new file gets the caller's spelling).
QString findIgnoringCase(const QString &folder, const QString &name);
bool existsIgnoringCase(const QString &folder, const QString &name);
// A path as written when it exists (or is empty); otherwise its last name looked up ignoring case in
// its folder, as findIgnoringCase does.
QString resolveIgnoringCase(const QString &path);
}
