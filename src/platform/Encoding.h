#pragma once
// Windows-1252 text, as every file exchanged with the region and KARVELOS.INI are written.
#include "platform/FileWrite.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Encoding {
QString fromWin1252(const QByteArray &bytes);
QString fromWin1252(const char *bytes, qsizetype size);
// The same into text, reusing its buffer: for many short texts in a row.
void fromWin1252(QByteArrayView bytes, QString &text);
// Each character outside the code page becomes one '?'; every other one its own byte (€ 0x80, à 0xE0).
// The control characters U+0080-U+009F are outside it, those fromWin1252 gives for the five undefined
// bytes included: what is written here never holds a byte the readers refuse.
QByteArray toWin1252(const QString &text);
// Text that fromWin1252 read from outside, back to the bytes it came from, the five undefined bytes
// included: a received file is written down as it came, for its loader to judge.
QByteArray asReceived(const QString &text);
// The characters of text, each once, that the code page has no byte for: the ones toWin1252 writes as '?',
// the controls of the five undefined bytes among them. Empty when toWin1252 writes text as it is.
QString outsideWin1252(const QString &text);
// The one rule of which characters a value of the program may hold, in a box, in the database and in the
// files it writes for the region: the characters of text, each once and in the order met, that the code
// page has no byte for (those of outsideWin1252) or that are control characters (NUL, tab, CR, LF, Ctrl-Z,
// DEL...): a control would travel into the files as it is, and Ctrl-Z ends a text file for many readers.
QString notAllowed(const QString &text);
// Characters named for the user, each between quotes, or by its code where it shows nothing (a tab, a
// control, a space or mark the font may not draw): "ł", "😀", U+0009.
QString characterNames(const QString &characters);
// Capitals within the code page, one character for one: a letter whose capital the code page lacks
// (ß, µ) stays as it is, where Unicode's rules would give "SS" or a Greek capital that is written '?'.
QString toUpperWin1252(const QString &text);
// One of the five bytes the code page leaves undefined: 0x81, 0x8D, 0x8F, 0x90, 0x9D.
bool undefinedInWin1252(uchar b);
// text as UTF-8 into buffer, whose memory is reused: for values converted row after row.
void toUtf8(QStringView text, QByteArray &buffer);

// Reads a whole file as lines (CR LF or bare LF). Returns false when the file cannot be read.
bool readLines(const QString &path, QStringList &lines);
// Writes lines with CR LF ends in place of the file (FileWrite::replace): on failure the old file stays.
FileWrite::Result writeLines(const QString &path, const QStringList &lines);
bool readText(const QString &path, QString &text);
FileWrite::Result writeText(const QString &path, const QString &text);
// The lines of a text (CR LF or bare LF), as readLines gives them.
QStringList splitLines(const QString &text);

// The one rule for the lines of a text, on its bytes or its characters: a line ends with CR LF or a bare
// LF (any other CR stays in its line), the last line may lack its end, and nothing after the last end is
// a line. From pos, the next line into line, pos moved past its end; false when none is left.
namespace detail {
inline qsizetype findLf(QByteArrayView text, qsizetype from) { return text.indexOf('\n', from); }
inline qsizetype findLf(QStringView text, qsizetype from) { return text.indexOf(u'\n', from); }
}
template <class View>
bool nextLine(View text, qsizetype &pos, View &line)
{
    if (pos >= text.size())
        return false;
    const qsizetype lf = detail::findLf(text, pos);
    const qsizetype end = lf < 0 ? text.size() : lf;
    line = text.sliced(pos, end - pos);
    if (lf >= 0 && !line.isEmpty() && line.back() == u'\r')
        line.chop(1);
    pos = end + 1;
    return true;
}

// A text file's bytes up to the end of its last line: without one Ctrl-Z at the very end (the
// end-of-file mark older Windows tools still write) and without the CR that then ends the last line
// in place of CR LF.
QByteArrayView textBody(QByteArrayView bytes);

// Where bytes stop being the single-byte text of the code page: a NUL or a control character other than
// tab (CR only before LF), one of the five bytes the code page leaves undefined, or UTF-8. UTF-8: a byte
// order mark at the start; or every high byte part of a valid sequence (the last one possibly cut by the
// file's end) and one sequence for a character the code page also has (à, €, ’) or with a continuation
// byte other than 85 91 92 93 94 96 97 A0 AB BB. Windows-1252 text is valid UTF-8 only where an accented
// letter meets one of those (… ‘ ’ “ ” – — no-break space « »): "PERCHÈ’" is C8 92, U+0212. A text that
// is not UTF-8 as a whole but holds C3 80-BF (à in UTF-8) mixes the two: UTF-8 too, at that pair. What
// textBody leaves out is not looked at.
struct TextFault
{
    enum Kind { None, Nul, Control, Undefined, Utf8 };
    Kind kind = None;
    qsizetype offset = -1; // the offending byte (Utf8: the first multi-byte sequence, or the mixed pair)
    int line = 0;          // its line, from 1
    uchar byte = 0;
    explicit operator bool() const { return kind != None; }
};
TextFault findTextFault(QByteArrayView bytes);
}
