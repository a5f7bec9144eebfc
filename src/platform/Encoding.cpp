#include "platform/Encoding.h"

#include <QFile>

#include <cstring>

namespace Encoding {

namespace {

// The code page's characters for 0x80-0x9F; every other byte is its Latin-1 character. The five
// bytes the code page leaves undefined come out as the control characters of the same value, as the
// platform's converter gives them.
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

bool fitsWin1252(const QString &text)
{
    for (const QChar c : text)
        if (win1252Byte(c.unicode()) < 0)
            return false;
    return true;
}

QByteArray toWin1252(const QString &text)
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
        const int b = win1252Byte(c);
        *o++ = b < 0 ? '?' : char(b);
        // A character beyond the 16-bit range is one character: one '?' for its pair.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]))
            ++i;
    }
    out.truncate(o - out.constData());
    return out;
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

bool readLines(const QString &path, QStringList &lines)
{
    QString text;
    if (!readText(path, text))
        return false;
    // Lines end with CR LF or a bare LF; any other CR stays in its line.
    lines.clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = lf < 0 ? n : lf;
        qsizetype length = end - start;
        if (lf >= 0 && length > 0 && text.at(end - 1) == QLatin1Char('\r'))
            --length;
        if (lf >= 0 || length > 0)
            lines.append(text.mid(start, length));
        if (lf < 0)
            break;
        start = lf + 1;
    }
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
        text += l + QStringLiteral("\r\n");
    return writeText(path, text);
}

}
