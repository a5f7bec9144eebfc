#include "platform/UserStore.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSettings>
#include <QStringDecoder>

#include "platform/EngineFiles.h"
#include "platform/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserStore {

namespace {

// One entry of the file as QSettings reads it: a section header, a key with its value, or text it ignores;
// with what follows it up to the next entry (an inline comment, line breaks, blank space, comment lines).
struct Line
{
    QByteArray text;
    QByteArray after;
    bool header = false;
    QString section; // the section the line opens, or the one it stands in
    QString key;     // for a key line
    qsizetype valueAt = -1;
};

// The entries of one section as they stand in the file: the header first, unless it is the unnamed
// section of the lines before the first header.
struct Section
{
    QString name;
    QList<Line> lines;
};

struct Store
{
    QByteArray head; // what stands before the first entry: a byte order mark, blank space, comments
    QList<Section> sections;
};

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || isBreak(c);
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

// The file cut into entries by QSettings' rules. Blank space and lines that begin with ';' stand between
// entries. An entry ends at a line break or at a ';' (an inline comment), neither of them inside quotes,
// which may span lines; a backslash takes the next character with it, a line break included, so that the
// entry goes on in the next line. Sections of one name are one section, the last of a repeated key counts.
// Not Encoding::nextLine: the store is QSettings' file and splits as it does (a lone CR ends a line, quotes
// and backslashes carry an entry across lines), where a region file keeps a lone CR inside its line.
Store parse(const QByteArray &bytes)
{
    Store store;
    store.sections.append(Section());
    const qsizetype n = bytes.size();
    qsizetype pos = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    const auto skipGap = [&] {
        while (pos < n && (isBlank(bytes[pos]) || bytes[pos] == ';')) {
            if (bytes[pos] == ';') {
                while (pos < n && !isBreak(bytes[pos]))
                    ++pos;
            } else {
                ++pos;
            }
        }
    };
    skipGap();
    store.head = bytes.left(pos);
    QString current;
    while (pos < n) {
        const qsizetype start = pos;
        bool quoted = false;
        qsizetype equals = -1;
        qsizetype escape = -1; // the last backslash, and where what it took ends
        qsizetype escapeEnd = -1;
        while (pos < n && !(!quoted && (isBreak(bytes[pos]) || bytes[pos] == ';'))) {
            const char c = bytes[pos++];
            if (c == '=' && !quoted && equals < 0) {
                equals = pos - 1;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == '\\') {
                escape = pos - 1;
                if (pos < n) {
                    const char next = bytes[pos++];
                    if (pos < n && ((next == '\n' && bytes[pos] == '\r') || (next == '\r' && bytes[pos] == '\n')))
                        ++pos;
                }
                escapeEnd = pos;
            }
        }
        Line line;
        line.text = bytes.mid(start, pos - start);
        // An entry left open at the end of the file is closed, so that a line added after it stands on
        // its own: a backslash that would take the added line break with it continues the entry with a
        // line break of its own, and open quotes are closed. What the entry reads stays the same.
        if (pos == n && escapeEnd == n && (n - escape == 1 || (n - escape == 2 && isBreak(bytes[n - 1])))) {
            line.text.truncate(escape - start);
            line.text += "\\\n";
        }
        if (pos == n && quoted)
            line.text += '"';
        if (line.text.startsWith('[')) {
            const qsizetype close = line.text.indexOf(']');
            current = sectionName(unescapeKey(line.text.mid(1, close < 0 ? -1 : close - 1).trimmed()));
            line.header = true;
            store.sections.append(Section{current, {}});
        } else if (equals >= 0) {
            line.key = unescapeKey(line.text.left(equals - start).trimmed());
            line.valueAt = equals - start + 1;
        }
        line.section = current;
        const qsizetype end = pos;
        skipGap();
        line.after = bytes.mid(end, pos - end);
        store.sections.last().lines.append(line);
    }
    return store;
}

qsizetype firstBreak(const QByteArray &after)
{
    qsizetype i = 0;
    while (i < after.size() && !isBreak(after[i]))
        ++i;
    return i;
}

// Makes room for lines after last: last keeps its inline comment and ends its line, and the last of the
// lines takes on what followed last.
void placeAfter(Line &last, QList<Line> &lines)
{
    const qsizetype cut = firstBreak(last.after);
    const QByteArray rest = last.after.mid(cut);
    last.after.truncate(cut);
    last.after += '\n';
    Line &end = lines.last();
    end.after = end.after.left(firstBreak(end.after)) + rest;
}

// Repeated sections become one, as QSettings made them on its next save: the lines of a later one join
// the first, and its header goes.
void mergeRepeatedSections(Store &store)
{
    QList<Section> merged;
    for (Section &section : store.sections) {
        const auto first = std::find_if(merged.begin(), merged.end(),
                                        [&](const Section &s) { return s.name == section.name; });
        if (first == merged.end()) {
            if (!section.lines.isEmpty())
                merged.append(section);
            continue;
        }
        if (section.lines.first().header)
            section.lines.removeFirst();
        if (section.lines.isEmpty())
            continue;
        placeAfter(first->lines.last(), section.lines);
        first->lines.append(section.lines);
    }
    store.sections = merged;
}

QByteArray readFile(const QString &file, bool *exists)
{
    QFile f(file);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

// A value as QSettings reads it; a list of values comes back joined with commas.
QString unescapeValue(QByteArrayView raw)
{
    static const char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                    {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringList items;
    QString text(0, QChar()); // an empty value is empty, not missing
    bool list = false;
    bool quoted = false;   // inside quotes
    bool wasQuoted = false; // the current item had quotes
    bool cutShort = false;  // the value ends inside an escape
    qsizetype chopLimit = 0;
    const qsizetype n = raw.size();
    qsizetype i = 0;
    // One decoder for the whole value, as QSettings reads it: a byte order mark is dropped only where it
    // begins the first text decoded, and one that follows an escaped character stays.
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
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
            if (++i >= n) {
                cutShort = true;
                break;
            }
            const char e = raw[i++];
            bool known = false;
            for (const auto &code : codes) {
                if (e == code[0]) {
                    text += QLatin1Char(code[1]);
                    known = true;
                    break;
                }
            }
            // Escaped numbers are 16-bit, as QSettings reads them.
            if (!known && e == 'x' && i >= n) {
                cutShort = true;
                break;
            }
            if (!known && e == 'x' && isHex(raw[i])) {
                char16_t v = 0;
                while (i < n && isHex(raw[i]))
                    v = char16_t(v * 16 + QByteArray(1, raw[i++]).toUShort(nullptr, 16));
                text += QChar(v);
            } else if (!known && e >= '0' && e <= '7') {
                char16_t v = char16_t(e - '0');
                while (i < n && raw[i] >= '0' && raw[i] <= '7')
                    v = char16_t(v * 8 + (raw[i++] - '0'));
                text += QChar(v);
            } else if (!known && isBreak(e) && i < n && isBreak(raw[i]) && raw[i] != e) {
                ++i; // CR LF or LF CR after a backslash: the value goes on in the next line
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
            text += fromUtf8(raw.sliced(i, j - i));
            i = j;
        }
    }
    if (!wasQuoted && !cutShort)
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

// A value as QSettings writes it.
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

}

QString path()
{
    // Only asked where the file is: a QSettings that is given no value writes nothing.
    return QSettings(QStringLiteral("FP"), QStringLiteral("KARVELOS")).fileName();
}

QString read(const QString &section, const QString &key)
{
    bool exists = false;
    const QByteArray bytes = readFile(path(), &exists);
    QString value;
    // The last of repeated keys counts, in whichever of the section's parts, as with QSettings.
    for (const Section &part : parse(bytes).sections)
        for (const Line &line : part.lines)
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
        // Never through a link planted under its name: the link goes, its target stays as it was.
        m_fd = EngineFiles::openNoFollow(QFile::encodeName(path() + QStringLiteral(".lck")).constData(),
                                         O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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
    // What stands under the name and cannot be read: a folder, said as the settings file says it, or a
    // file this user may not read.
    if (!exists && QFileInfo::exists(file))
        return FileWrite::Result::fromErrno(QFileInfo(file).isDir() ? EISDIR : EACCES);
    Store store = parse(bytes);
    mergeRepeatedSections(store);

    auto target = std::find_if(store.sections.begin(), store.sections.end(),
                               [&](const Section &s) { return s.name == section; });
    if (target == store.sections.end()) {
        Line header;
        header.text = sectionHeader(section);
        header.header = true;
        header.section = section;
        QList<Line> lines{header};
        if (store.sections.isEmpty()) {
            if (!store.head.isEmpty() && !isBreak(store.head.back()))
                store.head += '\n';
        } else {
            // A blank line before the new section.
            Line &last = store.sections.last().lines.last();
            placeAfter(last, lines);
            last.after += '\n';
        }
        store.sections.append(Section{section, lines});
        target = store.sections.end() - 1;
    }
    for (const auto &[key, value] : values) {
        const QByteArray entry = escapeKey(key) + '=' + escapeValue(value);
        bool done = false;
        for (Line &line : target->lines) {
            if (line.valueAt < 0 || line.key != key)
                continue;
            // Blank space at the end stays, before an inline comment.
            qsizetype blanks = line.text.size();
            while (blanks > 0 && (line.text[blanks - 1] == ' ' || line.text[blanks - 1] == '\t'))
                --blanks;
            line.text = entry + line.text.mid(blanks);
            line.valueAt = escapeKey(key).size() + 1;
            done = true;
        }
        if (done)
            continue;
        Line added;
        added.text = entry;
        added.section = section;
        added.key = key;
        added.valueAt = escapeKey(key).size() + 1;
        QList<Line> lines{added};
        placeAfter(target->lines.last(), lines);
        target->lines.append(lines);
    }

    out = store.head;
    for (const Section &part : store.sections)
        for (const Line &line : part.lines)
            out += line.text + line.after;
    if (!out.isEmpty() && !isBreak(out.back()))
        out += '\n';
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
