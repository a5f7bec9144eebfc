/*
 * Reads and checks the program's text files, splits their records, and moves, measures and unpacks
 * files in the program folder. ScomponiRecord cuts a '#'-delimited record into fields, either as
 * views for the caller or, through its QString overload, into the shared gCampiRecord; LeggiChiave
 * parses a numeric field. RigheFileRegione and ControllaTestoRegione load a Windows-1252 file and
 * report its first bad byte as a TestoNonValido carrying a line number, while PosizioneNelFile and
 * PosizioneErrore build location texts. SeparaFileScaricato splits a downloaded bundle into the
 * files it names. Failures are raised as the platform's RuntimeError numbers.
 */
#include "ground/FileRoutines.h"

#include "ground/General.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <limits>

// Filled by the one-argument ScomponiRecord. Each call overwrites every slot of the split,
// emptying those the record does not reach, and the values stay until the next call.
std::array<QString, 51> gCampiRecord;

namespace {

// The longest record line ScomponiRecord accepts. A longer one is an Overflow before any field is
// read.
const int kMaxLine = 32767;

// The size of an existing file, through the errors of the platform.
qint64 fileSize(const QString &path)
{
    // The path is first matched to an existing file regardless of case. A missing file is
    // FileNotFound and one that cannot be opened is PermissionDenied.
    const QString p = ProgramFolder::resolveIgnoringCase(path);
    if (!QFileInfo::exists(p))
        throw RuntimeError(RuntimeError::FileNotFound);
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly))
        throw RuntimeError(RuntimeError::PermissionDenied);
    return f.size();
}

struct BundleFile {
    QString name;
    QByteArray content;
};

// The lines of a bundle: the server's answer followed by the line end the download adds. The answer's
// own end (a closing Ctrl-Z, a last line ended by CR alone) is read as the loaders read a file's end, and
// a CR ends a line only before LF, as there.
QList<QByteArray> answerLines(QByteArrayView bytes)
{
    // Only one line end, CR LF or a lone LF, is dropped; any line ends before it belong to the
    // answer.
    if (bytes.endsWith('\n'))
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
    bytes = Encoding::textBody(bytes);
    QList<QByteArray> lines;
    qsizetype pos = 0;
    for (QByteArrayView line; Encoding::nextLine(bytes, pos, line);)
        lines.append(line.toByteArray());
    return lines;
}

bool acceptedName(const QString &name, const QStringList &allowed)
{
    // Any path separator or ".." refuses the name, so only a bare file name is accepted.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral("..")))
        return false;
    // With no allowed list, every bare name is accepted. Otherwise the name must equal one entry,
    // ignoring case.
    if (allowed.isEmpty())
        return true;
    for (const QString &a : allowed)
        if (a.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}

void ScomponiRecord(QStringView riga, CampiRecord &campi)
{
    // Every slot is emptied first, so fields the line does not reach come back empty.
    campi.fill(QStringView());
    const qsizetype n = riga.size();
    if (n > kMaxLine)
        throw RuntimeError(RuntimeError::Overflow);
    // The first character is taken as the opening '#'; after a closing '#' the separator and the
    // next opening '#' are skipped unseen.
    qsizetype pos = 1;
    // Example: "#a#,#b#" stores "a" in slot 0, skips ",#" and reads "b" into slot 1. "##,#b#"
    // leaves slot 0 empty and still puts "b" in slot 1, because an empty field also advances k.
    size_t k = 0;
    while (pos < n) {
        // Fields are short: a plain scan beats a search call per field.
        qsizetype end = pos;
        while (end < n && riga[end] != QLatin1Char('#'))
            ++end;
        const qsizetype close = end < n ? end : -1;
        // A field with text needs a slot of its own; an empty one only moves on.
        if (end > pos) {
            // The bound is checked only for a field with text, so empty fields past the last slot
            // raise nothing.
            if (k >= campi.size())
                throw RuntimeError(RuntimeError::SubscriptOutOfRange);
            campi[k] = riga.mid(pos, end - pos);
        }
        // An unclosed field runs past the line's end: that is an overflow.
        if (close < 0)
            throw RuntimeError(RuntimeError::Overflow);
        // Skips the closing '#', the separator and the next opening '#', whatever those two
        // characters are.
        pos = close + 3;
        ++k;
    }
}

void ScomponiRecord(const QString &riga)
{
    CampiRecord campi;
    // The views point into riga, so they are copied into gCampiRecord as strings while riga is
    // still alive.
    auto keep = [&campi] {
        for (size_t i = 0; i < campi.size(); ++i)
            gCampiRecord[i] = campi[i].toString();
    };
    try {
        ScomponiRecord(QStringView(riga), campi);
    } catch (const RuntimeError &) {
        // On an error, the fields split before it are still published before the error is
        // rethrown, so gCampiRecord then holds a partial record.
        keep();
        throw;
    }
    keep();
}

qint32 LeggiChiave(QStringView valore)
{
    // Surrounding spaces are trimmed and one sign is allowed. An empty value, a lone sign or any
    // non-digit is a TypeMismatch.
    const QStringView t = TogliSpazi(valore);
    const bool negativo = t.startsWith(QLatin1Char('-'));
    qsizetype i = negativo || t.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i == t.size())
        throw RuntimeError(RuntimeError::TypeMismatch);
    qint64 numero = 0;
    bool fuoriScala = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            throw RuntimeError(RuntimeError::TypeMismatch);
        numero = numero * 10 + (c - u'0');
        // The running value is clamped at 2^31, which keeps a long digit string from overflowing
        // qint64. Example: "-2147483648" reaches exactly 2^31, is not flagged, and negates to the
        // qint32 minimum. "2147483648" reaches the same value and fails the range check as
        // Overflow. "99999999999" is flagged and fails as Overflow.
        if (numero > qint64(1) << 31) {
            fuoriScala = true;
            numero = qint64(1) << 31;
        }
    }
    if (negativo)
        numero = -numero;
    if (fuoriScala || numero > std::numeric_limits<qint32>::max() || numero < std::numeric_limits<qint32>::min())
        throw RuntimeError(RuntimeError::Overflow);
    return qint32(numero);
}

TestoNonValido::TestoNonValido(int riga, const QString &motivo)
    : RuntimeError(InvalidFileFormat), m_riga(riga), m_motivo(motivo)
{
}

QByteArrayView ControllaTestoRegione(QByteArrayView bytes)
{
    // The first fault found decides the exception, and its line number is kept in the
    // TestoNonValido.
    const Encoding::TextFault f = Encoding::findTextFault(bytes);
    switch (f.kind) {
    case Encoding::TextFault::None:
        break;
    case Encoding::TextFault::Nul:
        throw TestoNonValido(f.line, QStringLiteral("carattere nullo (NUL)"));
    case Encoding::TextFault::Control:
        throw TestoNonValido(f.line, QStringLiteral("carattere di controllo (codice %1)").arg(f.byte));
    case Encoding::TextFault::Undefined:
        throw TestoNonValido(f.line, QStringLiteral("byte 0x%1, che non è un carattere Windows-1252")
                                         .arg(QString::number(f.byte, 16).toUpper()));
    case Encoding::TextFault::Utf8:
        throw TestoNonValido(f.line, QStringLiteral("testo in UTF-8 anziché Windows-1252"));
    }
    // Only a text with no fault gets here; the caller decodes the body that Encoding::textBody
    // returns.
    return Encoding::textBody(bytes);
}

QStringList RigheFileRegione(const QString &percorso)
{
    QFile f(percorso);
    if (!f.exists())
        throw RuntimeError(RuntimeError::FileNotFound);
    if (!f.open(QIODevice::ReadOnly))
        throw RuntimeError(RuntimeError::PermissionDenied);
    const QByteArray bytes = f.readAll();
    // A read that stops part way is treated like a file that cannot be opened.
    if (f.error() != QFileDevice::NoError)
        throw RuntimeError(RuntimeError::PermissionDenied);
    const QByteArrayView testo = ControllaTestoRegione(bytes);
    // The bytes are checked before decoding, so a bad byte is reported with its line instead of
    // being decoded.
    return Encoding::splitLines(Encoding::fromWin1252(testo.data(), testo.size()));
}

QString PosizioneNelFile(const QString &percorso, int riga, const QString &motivo)
{
    // Example: ("C:/dati/corsi.txt", 12, "") gives "File corsi.txt, riga 12.". A reason, when
    // given, is added after ": " and before the final full stop.
    return QStringLiteral("File ") + QFileInfo(percorso).fileName() + QStringLiteral(", riga ") + QString::number(riga)
           + (motivo.isEmpty() ? QString() : QStringLiteral(": ") + motivo) + QLatin1Char('.');
}

QString PosizioneErrore(const QString &percorso, int riga, qint32 numero)
{
    static const QSet<qint32> dellaMacchina{
        RuntimeError::FileNotFound, RuntimeError::DeviceIoError, RuntimeError::DiskFull,
        RuntimeError::PermissionDenied, RuntimeError::PathFileAccessError, RuntimeError::PathNotFound,
        DbErr::FileNotFound, DbErr::WrongPassword, DbErr::FileInUse, DbErr::NotADatabase, DbErr::ObjectClosed,
        DbErr::ConnectionClosed};
    // Errors of the disk or of the database connection get no location, and neither does a line
    // number of 0 or below.
    if (riga <= 0 || dellaMacchina.contains(numero))
        return QString();
    return PosizioneNelFile(percorso, riga);
}

bool SeparaFileScaricato(const QString &pacchetto, const QStringList &nomiAmmessi, QString *errore)
{
    auto fail = [errore](const QString &why) {
        if (errore)
            *errore = why;
        return false;
    };
    QFile bundle(ProgramFolder::file(pacchetto));
    if (!bundle.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Impossibile leggere il file ") + pacchetto);
    const QByteArray bytes = bundle.readAll();
    bundle.close();
    const QList<QByteArray> lines = answerLines(bytes);

    // Read the whole bundle first: one refused name refuses it all.
    QList<BundleFile> files;
    // current is the index of the file receiving '#' lines. It becomes -1 after a blank or EOF
    // line, and '#' lines that arrive while it is -1 are dropped.
    int current = -1;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray &line = lines.at(n);
        const QString text = Encoding::fromWin1252(line);
        const QString trimmed = TogliSpazi(text);
        if (trimmed.isEmpty() || trimmed == QLatin1String("EOF")) {
            current = -1;
        } else if (!line.startsWith('#')) {
            // A control character (a Ctrl-Z left inside the answer) is no name: told as the byte it is.
            const auto control = std::find_if(line.cbegin(), line.cend(), [](char c) { return uchar(c) < 0x20 || c == 0x7F; });
            if (control != line.cend())
                return fail(QStringLiteral("Carattere di controllo 0x%1 alla riga %2")
                                .arg(QString::number(uchar(*control), 16).toUpper().rightJustified(2, QLatin1Char('0')))
                                .arg(n + 1));
            if (!acceptedName(text, nomiAmmessi))
                return fail(QStringLiteral("Nome di file non ammesso: ") + text);
            // A name line opens a new entry even if that name came earlier. The entries are
            // written in turn, so the later content wins.
            files.append({text, QByteArray()});
            current = files.size() - 1;
        } else if (current >= 0) {
            // Content lines keep their leading '#', and each one gets a CR LF end.
            files[current].content += line + crlf.toLatin1();
        }
    }

    QStringList failed;
    FileWrite::Result primoErrore;
    // Writing starts only after every name has passed. A failed write does not stop the rest, and
    // all failed names are reported together.
    for (const BundleFile &f : files) {
        const FileWrite::Result scritto =
            FileWrite::replace(ProgramFolder::findIgnoringCase(ProgramFolder::path(), f.name), f.content);
        if (!scritto) {
            failed << f.name;
            if (primoErrore)
                primoErrore = scritto;
        }
    }
    if (!failed.isEmpty())
        return fail(QStringLiteral("Impossibile scrivere i file: ") + failed.join(QStringLiteral(", "))
                    + QStringLiteral(" (") + primoErrore.description() + QLatin1Char(')'));
    // On success errore is emptied, so a reused string holds no earlier failure.
    if (errore)
        errore->clear();
    return true;
}

QString LeggiFileTesto(const QString &nomeFile)
{
    const QString path = ProgramFolder::file(nomeFile);
    if (!QFileInfo::exists(path))
        throw RuntimeError(RuntimeError::FileNotFound);
    QStringList lines;
    if (!Encoding::readLines(path, lines))
        throw RuntimeError(RuntimeError::PermissionDenied);
    // The result starts with the file name on its own line, followed by each line of the file
    // ended by '\n'.
    QString text = nomeFile + QLatin1Char('\n');
    for (const QString &l : lines)
        text += l + QLatin1Char('\n');
    return text;
}

bool FileVuoto(const QString &percorso)
{
    // A missing file counts as empty. An existing one is measured, so a file that cannot be opened
    // throws PermissionDenied.
    if (!QFileInfo::exists(ProgramFolder::resolveIgnoringCase(percorso)))
        return true;
    return fileSize(percorso) == 0;
}

// Unlike FileVuoto, a missing file is an error here, because fileSize throws FileNotFound.
bool FileConRighe(const QString &percorso)
{
    // A file has a line as soon as it has a byte; counting them all overflowed on long files.
    return fileSize(percorso) > 0;
}

void SpostaFile(const QString &origine, const QString &destinazione)
{
    const QString source = ProgramFolder::resolveIgnoringCase(origine);
    // A missing source, or one that is not a regular file, is left alone without an error.
    if (!QFileInfo(source).isFile())
        return;
    const QString target = ProgramFolder::resolveIgnoringCase(destinazione);
    const QString folder = QFileInfo(target).path();
    // Only the last folder level is created, so a missing parent makes mkdir fail with
    // PathNotFound.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        throw RuntimeError(RuntimeError::PathNotFound);
    // One rename replaces the target: it needs no room on the disk, and the file stands whole under one
    // name or the other at every moment.
    const FileWrite::Result spostato = FileWrite::renameOver(source, target);
    if (spostato)
        return;
    // Any failure other than a move across file systems is thrown as reported.
    if (spostato.systemError() != EXDEV)
        throw spostato.error();
    // Another file system: a whole copy first, then the source goes.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw RuntimeError(RuntimeError::PermissionDenied);
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw RuntimeError(RuntimeError::DeviceIoError);
    in.close();
    if (const FileWrite::Result written = FileWrite::replace(target, data); !written)
        throw written.error();
    // The copy's name must be on the disk too before the source goes, or a crash could lose both.
    if (const FileWrite::Result synced = FileWrite::sync(folder); !synced)
        throw synced.error();
    // The source is removed only after the copy and its folder entry are on disk. A failed removal
    // leaves both copies and throws PermissionDenied.
    if (!QFile::remove(source))
        throw RuntimeError(RuntimeError::PermissionDenied);
}

qint16 ContaOccorrenze(QString &testo, QString &cerca, bool maiuscoleMinuscole)
{
    // When case is ignored, both arguments are rewritten in place to their Windows-1252 upper
    // case, and the caller sees the changed strings.
    if (!maiuscoleMinuscole) {
        testo = Encoding::toUpperWin1252(testo);
        cerca = Encoding::toUpperWin1252(cerca);
    }
    // An empty search text counts as 0 rather than matching at every position.
    if (cerca.isEmpty())
        return 0;
    int count = 0;
    // The search resumes after each match, so matches never overlap: "aaaa" holds "aa" twice.
    for (int pos = testo.indexOf(cerca); pos >= 0; pos = testo.indexOf(cerca, pos + cerca.size())) {
        // The count must fit a qint16, so the 32768th match raises Overflow.
        if (++count > 32767)
            throw RuntimeError(RuntimeError::Overflow);
    }
    return qint16(count);
}

void EseguiEAttendi(const QString &programma, const QStringList &argomenti)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(programma, argomenti);
    // A timeout of -1 waits without limit for the start. A program that cannot start is reported
    // as FileNotFound.
    if (!process.waitForStarted(-1))
        throw RuntimeError(RuntimeError::FileNotFound);
    if (process.state() == QProcess::NotRunning)
        return;
    // Keep the windows alive while the program runs.
    QEventLoop loop;
    // The state is checked again after connecting, so a process that ended before the connect does
    // not leave exec waiting for a signal that was already sent.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
}

void VisLog(const QString &percorso)
{
    const QString path = ProgramFolder::resolveIgnoringCase(percorso);
    QString text;
    int error = 0;
    // A missing path or a failed read becomes an error number. The box shows that number's
    // description and advises opening the file by hand later.
    if (!QFileInfo(path).isFile())
        error = RuntimeError::FileNotFound;
    else if (!Encoding::readText(path, text))
        error = RuntimeError::PermissionDenied;
    if (error) {
        MessageBox::show(QStringLiteral("VisLog - ") + QString::number(error) + QStringLiteral(" - ")
                             + RuntimeError::descriptionOf(error) + crlf
                             + QStringLiteral("Impossibile visualizzare il file di log.") + crlf + crlf
                             + QStringLiteral("Sarà possibile visualizzarlo in un secondo tempo ")
                             + QStringLiteral("entrando in Gestione Risorse, cliccando con il tasto destro del mouse ")
                             + QStringLiteral("sul file ") + percorso
                             + QStringLiteral(", selezionando Apri con... e NotePad dall'elenco ")
                             + QStringLiteral("che comparirà a video."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("KARVELOS"));
        return;
    }
    // The viewer's title is the file's bare name.
    MessageBox::showPlainText(QFileInfo(path).fileName(), text);
}
