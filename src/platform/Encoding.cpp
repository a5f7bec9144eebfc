#include "platform/Encoding.h"
#include "platform/LineEnds.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace Encoding {

namespace {

// The code page's characters for 0x80-0x9F; every other byte is its Latin-1 character. The five
// bytes the code page leaves undefined come out as the control characters of the same value, as the
// platform's converter gives them; they never go back to bytes (see win1252Byte).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t win1252Char(uchar b)
{
    return (b & 0xE0) == 0x80 ? kHighControls[b - 0x80] : char16_t(b);
}

// The byte of a character, read from the same table; -1 when the code page has none.
int win1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // No C1 control has a byte: the five of the undefined bytes would give bytes our own readers refuse.
    if (c < 0xA0)
        return -1;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return 0x80 + i;
    return -1;
}

}

QString fromWin1252(const char *bytes, qsizetype size)
{
    if (size <= 0)
        return QString();
    // Latin-1 is the same but for 0x80-0x9F: widen it all the fast way, then mend those.
    QString text = QString::fromLatin1(bytes, size);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const uchar *in = reinterpret_cast<const uchar *>(bytes);
    for (qsizetype i = 0; i < size;) {
        // Eight bytes at a time while none has its high bit set.
        if (size - i >= 8) {
            quint64 word;
            std::memcpy(&word, in + i, sizeof word);
            if (!(word & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        const qsizetype end = qMin(size, i + 8);
        for (; i < end; ++i) {
            out[i] = win1252Char(in[i]);
        }
    }
    return text;
}

QString fromWin1252(const QByteArray &bytes)
{
    return fromWin1252(bytes.constData(), bytes.size());
}

void fromWin1252(QByteArrayView bytes, QString &text)
{
    text.resize(bytes.size());
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const uchar *in = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    // Plain ASCII eight bytes at a time.
    for (; size - i >= 8; i += 8) {
        quint64 word;
        std::memcpy(&word, in + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
        for (int k = 0; k < 8; ++k)
            out[i + k] = in[i + k];
    }
    for (; i < size; ++i)
        out[i] = win1252Char(in[i]);
}

namespace {

QByteArray encode(const QString &text, bool keepUndefined)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *o = out.data();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        int b = win1252Byte(c);
        if (b < 0 && keepUndefined && c < 0x100 && undefinedInWin1252(uchar(c)))
            b = int(c);
        *o++ = b < 0 ? '?' : char(b);
        // A character beyond the 16-bit range is one character: one '?' for its pair.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]))
            ++i;
    }
    out.truncate(o - out.constData());
    return out;
}

}

QByteArray toWin1252(const QString &text)
{
    return encode(text, false);
}

QByteArray asReceived(const QString &text)
{
    return encode(text, true);
}

namespace {

// The characters of the text that `passes` does not let through, each once, in order of first appearance.
// A character beyond the 16-bit range is its pair.
QString distinctCharacters(const QString &text, bool (*passes)(char16_t))
{
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (passes(c))
            continue;
        const qsizetype length = QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, length);
        if (!found.contains(character))
            found += character;
        i += length - 1;
    }
    return found;
}

}

QString outsideWin1252(const QString &text)
{
    // The writer's own table: what passes here is written as it is, the five undefined bytes' controls
    // included among the characters that are not.
    return distinctCharacters(text, [](char16_t c) { return c < 0x80 || win1252Byte(c) >= 0; });
}

QString notAllowed(const QString &text)
{
    return distinctCharacters(text, [](char16_t c) {
        const bool control = c < 0x20 || c == 0x7F;
        return !control && (c < 0x80 || win1252Byte(c) >= 0);
    });
}

QString characterNames(const QString &characters)
{
    QStringList names;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const bool pair = characters.at(i).isHighSurrogate() && i + 1 < characters.size()
                          && characters.at(i + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const char32_t code = pair ? QChar::surrogateToUcs4(characters.at(i), characters.at(i + 1))
                                   : char32_t(characters.at(i).unicode());
        if (!QChar::isPrint(code) || QChar::isSpace(code) || QChar::isMark(code))
            names.append(QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper());
        else
            names.append(QLatin1Char('"') + characters.mid(i, length) + QLatin1Char('"'));
        i += length - 1;
    }
    return names.join(QStringLiteral(", "));
}

QString toUpperWin1252(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        const char16_t u = c.toUpper().unicode();
        if (u != c.unicode() && win1252Byte(u) >= 0)
            c = QChar(u);
    }
    return upper;
}

bool readText(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = fromWin1252(f.readAll());
    return true;
}

void toUtf8(QStringView text, QByteArray &buffer)
{
    const qsizetype n = text.size();
    if (buffer.size() < n * 3)
        buffer.resize(n * 3);
    char *begin = buffer.data();
    char *out = begin;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            // Pairs (and strays) the way Qt converts them.
            buffer = text.toUtf8();
            return;
        }
    }
    buffer.resize(out - begin);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype pos = 0;
    for (QStringView line; nextLine(QStringView(text), pos, line);)
        lines.append(line.toString());
    return lines;
}

bool readLines(const QString &path, QStringList &lines)
{
    QString text;
    if (!readText(path, text))
        return false;
    lines = splitLines(text);
    return true;
}

FileWrite::Result writeText(const QString &path, const QString &text)
{
    return FileWrite::replace(path, toWin1252(text));
}

FileWrite::Result writeLines(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &l : lines)
        text += l + crlf;
    return writeText(path, text);
}

namespace {

// Bytes below 0x20 or equal to 0x7F in a word without high bits (the usual "has less than" trick).
bool hasControlByte(quint64 word)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const quint64 del = word ^ (ones * 0x7F);
    return (((word - ones * 0x20) & ~word) | ((del - ones) & ~del)) & highs;
}

}

bool undefinedInWin1252(uchar b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

QByteArrayView textBody(QByteArrayView bytes)
{
    if (!bytes.isEmpty() && bytes.back() == '\x1a')
        bytes.chop(1);
    if (!bytes.isEmpty() && bytes.back() == '\r')
        bytes.chop(1);
    return bytes;
}

namespace {

bool plainAscii(quint64 word)
{
    return !(word & 0x8080808080808080ULL) && !hasControlByte(word);
}

// From i, past whole words of eight bytes without a high bit.
qsizetype skipAscii(const uchar *p, qsizetype i, qsizetype n)
{
    for (; n - i >= 8; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    return i;
}

// The first NUL or control character other than a tab or a line end (CR only before LF); -1 when none.
qsizetype firstControl(const uchar *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (n - i >= 8) {
            quint64 word;
            std::memcpy(&word, p + i, sizeof word);
            if (plainAscii(word)) {
                i += 7;
                continue;
            }
        }
        const uchar b = p[i];
        if (b >= 0x20 && b != 0x7F)
            continue;
        const bool lineEnd = b == '\n' || (b == '\r' && i + 1 < n && p[i + 1] == '\n');
        if (b == 0 || (b != '\t' && !lineEnd))
            return i;
    }
    return -1;
}

qsizetype firstUndefined(const uchar *p, qsizetype n)
{
    for (qsizetype i = skipAscii(p, 0, n); i < n; i = skipAscii(p, i + 1, n))
        if (p[i] >= 0x80 && undefinedInWin1252(p[i]))
            return i;
    return -1;
}

// The continuation bytes that Windows-1252 text gives after an accented letter: punctuation that may close
// a word (… ‘ ’ “ ” – — « ») and the no-break space. Any other continuation byte, or a sequence for a
// character the code page also has, is a sign of UTF-8 that no genuine Windows-1252 text gives.
bool closesAWord(uchar c)
{
    switch (c) {
    case 0x85: case 0x91: case 0x92: case 0x93: case 0x94: case 0x96: case 0x97: case 0xA0: case 0xAB: case 0xBB:
        return true;
    default:
        return false;
    }
}

struct Utf8Reading
{
    bool valid = true;     // every high byte part of a valid sequence, the last one possibly cut by the end
    bool evidence = false; // and one of them a sign of UTF-8 (see closesAWord)
    qsizetype first = -1;  // the first multi-byte sequence
};

Utf8Reading readUtf8(const uchar *p, qsizetype n)
{
    Utf8Reading r;
    for (qsizetype i = 0; i < n;) {
        i = skipAscii(p, i, n);
        if (i == n)
            break;
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length;
        char32_t code;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
            low = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = b == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
        } else {
            r.valid = false;
            return r;
        }
        if (r.first < 0)
            r.first = i;
        bool sign = false;
        for (int k = 1; k < length; ++k) {
            if (i + k == n) // cut by the end of the file: judged on what came before
                return r;
            const uchar c = p[i + k];
            if (c < low || c > high) {
                r.valid = false;
                return r;
            }
            sign = sign || !closesAWord(c);
            code = (code << 6) | (c & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (sign || (code >= 0xA0 && code <= 0xFFFF && win1252Byte(char16_t(code)) >= 0))
            r.evidence = true;
        i += length;
    }
    return r;
}

// The first C3 80-BF, the UTF-8 of an accented Latin letter (À-ÿ): in a text that is not UTF-8 as a whole,
// a sign of UTF-8 pasted into Windows-1252. -1 when none.
qsizetype firstUtf8Letter(const uchar *p, qsizetype n)
{
    for (qsizetype i = skipAscii(p, 0, n); i + 1 < n; i = skipAscii(p, i + 1, n))
        if (p[i] == 0xC3 && (p[i + 1] & 0xC0) == 0x80)
            return i;
    return -1;
}

// Where the text shows itself UTF-8: at 0 for a byte order mark; at its first multi-byte sequence when
// it is UTF-8 as a whole with a sign of it; at an accented letter in UTF-8 when the text mixes the two
// encodings. -1 for Windows-1252 text.
qsizetype utf8Offset(const uchar *p, qsizetype n)
{
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return 0;
    const Utf8Reading r = readUtf8(p, n);
    if (r.valid)
        return r.evidence ? r.first : -1;
    return firstUtf8Letter(p, n);
}

}

TextFault findTextFault(QByteArrayView bytes)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    // What closes the file after its last line is no part of the text.
    const qsizetype n = textBody(bytes).size();
    TextFault fault;
    auto at = [&](TextFault::Kind kind, qsizetype offset) {
        fault.kind = kind;
        fault.offset = offset;
        fault.byte = p[offset];
        fault.line = 1 + int(std::count(p, p + offset, uchar('\n')));
        return fault;
    };

    const qsizetype control = firstControl(p, n);
    auto controlFault = [&] { return at(p[control] == 0 ? TextFault::Nul : TextFault::Control, control); };
    if (const qsizetype utf8 = utf8Offset(p, n); utf8 >= 0)
        return control >= 0 ? controlFault() : at(TextFault::Utf8, utf8);
    // Windows-1252 text: the first of its faults.
    const qsizetype undefined = firstUndefined(p, n);
    if (undefined >= 0 && (control < 0 || undefined < control))
        return at(TextFault::Undefined, undefined);
    return control >= 0 ? controlFault() : fault;
}

}
