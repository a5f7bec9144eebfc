#include "ground/clsFileINI.h"

#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/LineEnds.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <memory>

namespace {

bool readLines(const QString &path, QStringList &lines)
{
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString text = Encoding::fromWin1252(f.readAll());
    lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return true;
}

// The whole file anew. The lines read from the file go back with the bytes they came with, the undefined
// ones of a scrambled value included.
QByteArray contenutoDi(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines)
        out += Encoding::asReceived(l + crlf);
    return out;
}

// The section name of a header line "[name]", or a null string when the line is no header.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const int close = t.indexOf(QLatin1Char(']'));
    const QString name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    return name.trimmed().isNull() ? QStringLiteral("") : name.trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The key of a "key=value" line, or a null string.
QString keyOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    return line.left(eq).trimmed();
}

const int kMaxValue = 254;

bool SpezzaRighe(const QString &testo)
{
    return testo.contains(QLatin1Char('\r')) || testo.contains(QLatin1Char('\n'));
}

std::unique_ptr<clsFileINI> &shared()
{
    static std::unique_ptr<clsFileINI> instance;
    return instance;
}

}

void clsFileINI::setNomeFile(const QString &strValore)
{
    QString value = strValore;
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!value.contains(QLatin1Char('.')))
        value += QStringLiteral(".ini");
    if (!value.contains(QLatin1Char('/')))
        value = ProgramFolder::path() + QLatin1Char('/') + value;
    m_nomeFile = value;
}

QString clsFileINI::Leggi(const QString &strChiave, const QString &strDefault) const
{
    QStringList lines;
    if (!readLines(ProgramFolder::resolveIgnoringCase(m_nomeFile), lines))
        return strDefault.left(kMaxValue);
    bool inSection = false;
    for (const QString &line : lines) {
        const QString section = sectionOf(line);
        if (!section.isNull()) {
            inSection = sameName(section, m_sezione);
            continue;
        }
        if (!inSection)
            continue;
        const QString key = keyOf(line);
        if (key.isNull() || !sameName(key, strChiave))
            continue;
        QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
        // The profile functions drop the quotes around a quoted value.
        if (value.size() >= 2
            && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
            value = value.mid(1, value.size() - 2);
        }
        return value.left(kMaxValue);
    }
    return strDefault.left(kMaxValue);
}

qint32 clsFileINI::Scrivi(const QString &strChiave, const QString &strValore)
{
    m_esito = ScriviValori({{m_sezione, strChiave, strValore}});
    return m_esito.ok() ? 1 : 0;
}

namespace {

// Sets sezione/chiave=valore in the lines of the file.
void applica(QStringList &lines, const QString &sezione, const QString &chiave, const QString &valore)
{
    const QString newLine = chiave.trimmed() + QLatin1Char('=') + valore;
    int sectionAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString section = sectionOf(lines.at(i));
        if (!section.isNull() && sameName(section, sezione)) {
            sectionAt = i;
            break;
        }
    }
    if (sectionAt < 0) {
        lines << QLatin1Char('[') + sezione.trimmed() + QLatin1Char(']') << newLine;
        return;
    }
    int lastFilled = sectionAt;
    for (int i = sectionAt + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (!sectionOf(line).isNull())
            break;
        const QString key = keyOf(line);
        if (!key.isNull() && sameName(key, chiave)) {
            // Keep the key as the file spells it.
            lines[i] = key + QLatin1Char('=') + valore;
            return;
        }
        if (!line.trimmed().isEmpty())
            lastFilled = i;
    }
    lines.insert(lastFilled + 1, newLine);
}

// What the file cannot hold: a line break would start new lines, sections and keys included; a character
// outside the code page would come back as '?'.
bool ammesso(const QString &testo)
{
    return !SpezzaRighe(testo) && Encoding::outsideWin1252(testo).isEmpty();
}

}

FileWrite::Result clsFileINI::ScriviValori(const QList<ValoreIni> &valori) const
{
    QString percorso;
    QByteArray contenuto;
    if (const FileWrite::Result composto = ComponiValori(valori, percorso, contenuto); !composto)
        return composto;
    return FileWrite::replace(percorso, contenuto);
}

FileWrite::Result clsFileINI::ComponiValori(const QList<ValoreIni> &valori, QString &percorso, QByteArray &contenuto) const
{
    if (m_nomeFile.isEmpty())
        return FileWrite::Result::fromErrno(EINVAL);
    for (const ValoreIni &v : valori) {
        if (v.sezione.trimmed().isEmpty() || v.chiave.trimmed().isEmpty())
            return FileWrite::Result::fromErrno(EINVAL);
        if (!ammesso(v.sezione) || !ammesso(v.chiave) || !ammesso(v.valore))
            return FileWrite::Result::fromErrno(EINVAL);
    }
    percorso = ProgramFolder::resolveIgnoringCase(m_nomeFile);
    QStringList lines;
    // A folder, or a link to one, under the file's name is no settings file to read or replace.
    if (QFileInfo(percorso).isDir())
        return FileWrite::Result::fromErrno(EISDIR);
    if (QFileInfo::exists(percorso)) {
        // A read-only settings file stays as it is, as with the profile functions.
        if (!QFileInfo(percorso).isWritable())
            return FileWrite::Result::fromErrno(EACCES);
        if (!readLines(percorso, lines))
            return FileWrite::Result::fromErrno(EIO);
    }
    for (const ValoreIni &v : valori)
        applica(lines, v.sezione, v.chiave, v.valore);
    contenuto = contenutoDi(lines);
    return {};
}

clsFileINI &gFileIni()
{
    std::unique_ptr<clsFileINI> &p = shared();
    if (!p)
        p = std::make_unique<clsFileINI>();
    return *p;
}

void RilasciaFileIni()
{
    shared().reset();
}

QString XorStringa(QString &testo, quint8 chiave)
{
    QByteArray codici;
    codici.reserve(testo.size());
    for (const QChar c : testo) {
        // The controls read for the code page's undefined bytes scramble as those bytes, so that every
        // scrambled text comes back; any other character has its byte, or '?'.
        const char16_t u = c.unicode();
        const bool indefinito = u < 0x100 && Encoding::undefinedInWin1252(uchar(u));
        const char codice = indefinito ? char(u) : Encoding::toWin1252(QString(c)).at(0);
        codici += char(uchar(codice) ^ chiave);
    }
    testo.clear();
    return Encoding::fromWin1252(codici);
}
