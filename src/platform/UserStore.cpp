#include "platform/UserStore.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSettings>

#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserStore {

namespace {

// One line of the file: a section header, a key with its raw value, or anything else (kept as it is).
struct Line
{
    QByteArray text;
    QString section; // the section this line opens, for a header
    bool header = false;
    QString key;     // for a key line
    qsizetype valueAt = -1;
};

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QByteArray escapeKey(const QString &key)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c / 16];
            out += hex[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
    }
    return out;
}

QString unescapeKey(QByteArrayView raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\') {
            out += QLatin1Char('/');
        } else if (c == '%' && i + 2 < raw.size() && isHex(raw[i + 1]) && isHex(raw[i + 2])) {
            out += QChar(char16_t(QByteArray(raw.data() + i + 1, 2).toUShort(nullptr, 16)));
            i += 2;
        } else if (c == '%' && i + 5 < raw.size() && raw[i + 1] == 'U') {
            out += QChar(char16_t(QByteArray(raw.data() + i + 2, 4).toUShort(nullptr, 16)));
            i += 5;
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

QString sectionName(const QString &unescaped)
{
    if (unescaped.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return QString(QLatin1String(""));
    if (unescaped.compare(QLatin1String("%General"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("General");
    return unescaped;
}

QByteArray sectionHeader(const QString &section)
{
    if (section.isEmpty())
        return "[General]";
    if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return "[%General]";
    return '[' + escapeKey(section) + ']';
}

QList<Line> parse(const QByteArray &bytes)
{
    QList<Line> lines;
    QString current;
    const QList<QByteArray> raw = bytes.split('\n');
    for (qsizetype n = 0; n < raw.size(); ++n) {
        if (n == raw.size() - 1 && raw.at(n).isEmpty())
            break; // the end of the last line
        Line line;
        line.text = raw.at(n);
        // A file edited by hand may end its lines with CR LF.
        if (line.text.endsWith('\r'))
            line.text.chop(1);
        const QByteArray t = line.text.trimmed();
        if (t.startsWith('[')) {
            const qsizetype close = t.indexOf(']');
            current = sectionName(unescapeKey(t.mid(1, close < 0 ? -1 : close - 1)));
            line.header = true;
            line.section = current;
        } else if (!t.isEmpty() && !t.startsWith(';')) {
            const qsizetype eq = line.text.indexOf('=');
            if (eq >= 0) {
                line.section = current;
                line.key = unescapeKey(line.text.left(eq).trimmed());
                line.valueAt = eq + 1;
            }
        }
        lines.append(line);
    }
    return lines;
}

QByteArray readFile(const QString &file, bool *exists)
{
    QFile f(file);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

}

QString path()
{
    // Only asked where the file is: a QSettings that is given no value writes nothing.
    return QSettings(QStringLiteral("FP"), QStringLiteral("KARVELOS")).fileName();
}

QString unescapeValue(QByteArrayView raw)
{
    static const char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                    {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringList items;
    QString text;
    bool list = false;
    bool quoted = false;   // inside quotes
    bool wasQuoted = false; // the current item had quotes
    qsizetype chopLimit = 0;
    const qsizetype n = raw.size();
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < n && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
        chopLimit = text.size();
    };
    const auto chopSpaces = [&] {
        while (text.size() > chopLimit && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\t')))
            text.chop(1);
    };
    skipSpaces();
    while (i < n) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= n)
                break;
            const char e = raw[i++];
            bool known = false;
            for (const auto &code : codes) {
                if (e == code[0]) {
                    text += QLatin1Char(code[1]);
                    known = true;
                    break;
                }
            }
            if (!known && e == 'x') {
                char32_t v = 0;
                while (i < n && isHex(raw[i]))
                    v = v * 16 + char32_t(QByteArray(1, raw[i++]).toUInt(nullptr, 16));
                text += QString::fromUcs4(&v, 1);
            } else if (!known && e >= '0' && e <= '7') {
                char32_t v = char32_t(e - '0');
                while (i < n && raw[i] >= '0' && raw[i] <= '7')
                    v = v * 8 + char32_t(raw[i++] - '0');
                text += QString::fromUcs4(&v, 1);
            }
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            wasQuoted = true;
            quoted = !quoted;
            if (!quoted)
                skipSpaces();
        } else if (c == ',' && !quoted) {
            if (!wasQuoted)
                chopSpaces();
            list = true;
            items.append(text);
            text.clear();
            wasQuoted = false;
            ++i;
            skipSpaces();
        } else {
            qsizetype j = i + 1;
            while (j < n && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',')
                ++j;
            text += QString::fromUtf8(raw.sliced(i, j - i));
            i = j;
        }
    }
    if (!wasQuoted)
        chopSpaces();
    if (list) {
        items.append(text);
        return items.join(QLatin1Char(','));
    }
    // A stored text beginning with '@' has a second one in front; "@Invalid()" stands for no value.
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    if (text == QLatin1String("@Invalid()"))
        return QString();
    return text;
}

QByteArray escapeValue(const QString &value)
{
    QString text = value;
    if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    QByteArray out;
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // A hexadecimal escape would swallow a digit that follows it.
        if (escapeNextIfHex && c < 0x80 && isHex(char(c))) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        case '\0':
            out += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHex = true;
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += text.mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QString(QChar(c)).toUtf8();
            }
        }
    }
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

QString read(const QString &section, const QString &key)
{
    bool exists = false;
    const QByteArray bytes = readFile(path(), &exists);
    QString value;
    // The last of repeated keys counts, as with QSettings.
    for (const Line &line : parse(bytes))
        if (line.valueAt >= 0 && line.section == section && line.key == key)
            value = unescapeValue(QByteArrayView(line.text).sliced(line.valueAt));
    return value;
}

namespace {

// Makes folder and the folders above it: 0, or the errno of the mkdir that failed (a full disk).
int makeFolder(const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    if (errno != ENOENT)
        return errno;
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash <= 0)
        return ENOENT;
    if (const int e = makeFolder(folder.left(slash)))
        return e;
    return ::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

}

Lock::Lock()
{
    const QString folder = QFileInfo(path()).absolutePath();
    // The folder is made first, so that a first save has something to lock; when it cannot be made, the
    // save fails for that reason.
    m_result = FileWrite::Result::fromErrno(makeFolder(QFile::encodeName(folder)));
    if (!m_result)
        return;
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // NFS takes an exclusive lock only on a file open for writing, which a folder never is: there a file
    // of its own beside the store is locked. Where no lock can be had, the save goes on unlocked.
    if (FileLock::take(m_fd, LOCK_EX) == EBADF) {
        ::close(m_fd);
        m_fd = ::open(QFile::encodeName(path() + QStringLiteral(".lck")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            FileLock::take(m_fd, LOCK_EX);
    }
}

Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

FileWrite::Result compose(const QString &section, const QList<QPair<QString, QString>> &values, QByteArray &out)
{
    const QString file = path();
    bool exists = false;
    QByteArray bytes = readFile(file, &exists);
    if (!exists && QFileInfo::exists(file))
        return FileWrite::Result::fromErrno(EACCES);
    QList<Line> lines = parse(bytes);

    for (const auto &[key, value] : values) {
        const QByteArray entry = escapeKey(key) + '=' + escapeValue(value);
        qsizetype header = -1;
        qsizetype last = -1; // the last line of the section that holds something
        bool done = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            Line &line = lines[i];
            if (line.header) {
                if (header >= 0 && line.section != section)
                    break;
                if (line.section == section)
                    header = last = i;
                continue;
            }
            if (header < 0)
                continue;
            if (line.valueAt >= 0 && line.key == key) {
                line.text = entry;
                line.valueAt = escapeKey(key).size() + 1;
                done = true;
            }
            if (!line.text.trimmed().isEmpty())
                last = i;
        }
        if (done)
            continue;
        Line added;
        added.text = entry;
        added.section = section;
        added.key = key;
        added.valueAt = escapeKey(key).size() + 1;
        if (header < 0) {
            if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
                lines.append(Line());
            Line head;
            head.text = sectionHeader(section);
            head.header = true;
            head.section = section;
            lines.append(head);
            lines.append(added);
        } else {
            lines.insert(last + 1, added);
        }
    }

    out.clear();
    for (const Line &line : lines)
        out += line.text + '\n';
    return {};
}

FileWrite::Result write(const QString &section, const QList<QPair<QString, QString>> &values)
{
    const Lock lock;
    if (!lock.result())
        return lock.result();
    QByteArray out;
    if (const FileWrite::Result composed = compose(section, values, out); !composed)
        return composed;
    return FileWrite::replace(path(), out);
}

}
