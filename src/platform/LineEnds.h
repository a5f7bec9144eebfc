#pragma once
// The two line breaks the program's texts are built with.
#include <QString>

// CR LF: the line end of the messages and of the texts written for the region.
inline const QString crlf = QStringLiteral("\r\n");
// LF CR, in that order: the break the loaders' error boxes have always shown.
inline const QString lfcr = QStringLiteral("\n\r");
