/*
 * Exercises the record and file routines: splitting a record into the shared field slots,
 * splitting a downloaded bundle into files, reading, moving and counting, running a program and
 * showing a log. `rename` and `fsync` are defined here with C linkage, so every call in the test
 * process goes through them. They stay transparent until `spostaFileSuAltroDisco` fills the
 * globals above: that test sets them just before its move and clears them right after.
 * `DiscoQuasiPieno` stands in for a full disk by lowering the file-size limit while it lives.
 */
#include "TestSupport.h"
#include "ground/General.h"
#include "platform/Connection.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// A rename from this path fails as between two file systems.
QByteArray suAltroDisco;
// The folder watched while a move runs, the source that must still stand when that folder is synced,
// and whether it did.
struct stat cartellaOsservata;
// Path checked by the `fsync` hook; while it is empty the hook only syncs.
QByteArray sorgenteOsservata;
// Set by the `fsync` hook, so a test must reset it to false before the call it watches.
bool sincronizzataConLaSorgente = false;
}

// With `suAltroDisco` empty no path ever fails. Otherwise a rename from exactly that path returns
// -1 with EXDEV, and the code under test must fall back to copying. Every other call goes to the
// next `rename` in link order.
extern "C" int rename(const char *from, const char *to)
{
    if (!suAltroDisco.isEmpty() && suAltroDisco == from) {
        errno = EXDEV;
        return -1;
    }
    using Rename = int (*)(const char *, const char *);
    // Looked up once, on the first call that is not made to fail, and reused afterwards.
    static const auto vera = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return vera(from, to);
}

// When the descriptor is the watched folder (same device and inode as `cartellaOsservata`), this
// records whether the source still existed at the moment the folder was synced. The flag is
// overwritten on every sync of that folder, so it reflects the last one.
extern "C" int fsync(int fd)
{
    struct stat st;
    if (!sorgenteOsservata.isEmpty() && ::fstat(fd, &st) == 0 && st.st_dev == cartellaOsservata.st_dev
        && st.st_ino == cartellaOsservata.st_ino)
        sincronizzataConLaSorgente = ::access(sorgenteOsservata.constData(), F_OK) == 0;
    // Going straight to the system call keeps this hook from calling itself through libc's
    // `fsync`.
    return int(::syscall(SYS_fsync, fd));
}

namespace {
// While it stands, no file of this process may grow beyond `byte` bytes: a nearly full disk without
// privileges (a write past the limit fails instead of killing the process).
class DiscoQuasiPieno
{
public:
    // Saves the current limit and the SIGXFSZ handler, then ignores the signal so that a write
    // past `byte` fails instead of ending the process. Only the soft limit is lowered; the hard
    // limit stays as it was.
    explicit DiscoQuasiPieno(rlim_t byte)
    {
        getrlimit(RLIMIT_FSIZE, &m_prima);
        m_segnale = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limite = m_prima;
        limite.rlim_cur = byte;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    // Restores both the saved limit and the saved signal handler, so the constructor's changes
    // last exactly for the object's scope.
    ~DiscoQuasiPieno()
    {
        setrlimit(RLIMIT_FSIZE, &m_prima);
        std::signal(SIGXFSZ, m_segnale);
    }
    // A copy would restore the saved limit and handler a second time when it is destroyed.
    DiscoQuasiPieno(const DiscoQuasiPieno &) = delete;
    DiscoQuasiPieno &operator=(const DiscoQuasiPieno &) = delete;

private:
    struct rlimit m_prima;
    void (*m_segnale)(int);
};

// Snapshot of `gCampiRecord` in a form that QCOMPARE can print when it does not match.
QStringList slotValues()
{
    return QStringList(gCampiRecord.begin(), gCampiRecord.end());
}
// Pads to 51 slots with null strings. For example, {"A","1","B"} becomes those three values
// followed by 48 empty slots. The record routine must leave the slots it does not fill empty, not
// as they were before.
QStringList expectedSlots(const QStringList &filled)
{
    QStringList all = filled;
    while (all.size() < 51)
        all << QString();
    return all;
}
// For example, `fields(3)` gives "#0#,#1#,#2#", and `fields(51, "X")` gives the 51 numbered fields
// plus "#X#" as a 52nd field.
QString fields(int count, const QString &last = QString())
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << "#" + QString::number(i) + "#";
    if (!last.isNull())
        parts << "#" + last + "#";
    return parts.join(",");
}
// "<missing>" makes an absent file differ from every expected content, the empty one included.
QByteArray raw(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    // `error` is the RuntimeError number expected, or 0 for none. `filled` is what the slots must
    // hold even when the error is raised. The length rows bracket the limit: "#" plus 32765 'x'
    // plus "#" is 32767 characters and is accepted, while 32768 and 32769 characters give error 6
    // and fill nothing.
    void scomponiRecord_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<int>("error");
        QTest::newRow("three fields") << "#A#,#1#,#B#" << QStringList{"A", "1", "B"} << 0;
        QTest::newRow("any separator") << "#A#;#1#" << QStringList{"A", "1"} << 0;
        QTest::newRow("empty value") << "#A#,##,#B#" << QStringList{"A", "", "B"} << 0;
        QTest::newRow("empty line") << "" << QStringList{} << 0;
        QTest::newRow("two extra characters") << "#A#,#B#xy" << QStringList{"A", "B"} << 0;
        QTest::newRow("values kept as they stand") << "# a #,#b b#" << QStringList{" a ", "b b"} << 0;
        QStringList all;
        for (int i = 0; i < 51; ++i)
            all << QString::number(i);
        QTest::newRow("51 fields") << fields(51) << all << 0;
        QTest::newRow("52nd empty field") << fields(51, "") << all << 0;
        // A 52nd field with a value gives 9, yet the first 51 are still stored; a 52nd field left
        // empty passes.
        QTest::newRow("52nd value") << fields(51, "X") << all << 9;
        QTest::newRow("unclosed value") << "#A#,#B" << QStringList{"A", "B"} << 6;
        // Two characters after the last field are ignored, but three give 6 and leave "z" as a
        // third value.
        QTest::newRow("stray text after the last field") << "#A#,#B#xyz" << QStringList{"A", "B", "z"} << 6;
        QTest::newRow("too long a line") << "#" + QString(32767, 'x') + "#" << QStringList{} << 6;
        QTest::newRow("line at the limit") << "#" + QString(32765, 'x') + "#" << QStringList{QString(32765, 'x')} << 0;
        QTest::newRow("one past the limit") << "#" + QString(32766, 'x') + "#" << QStringList{} << 6;
    }
    void scomponiRecord()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, filled);
        QFETCH(int, error);
        // Seeding every slot with "old" exposes any slot the call leaves unwritten, even when it
        // throws.
        gCampiRecord.fill("old");
        int raised = 0;
        try {
            ScomponiRecord(line);
        } catch (const RuntimeError &e) {
            raised = e.number();
        }
        QCOMPARE(raised, error);
        QCOMPARE(slotValues(), expectedSlots(filled));
    }

    // A name line opens a file, the lines after it are written with CRLF ends, and a blank or
    // space-only line closes it. Lines outside a file ("#dropped#", "#after close#") are skipped.
    // "EOF" ends the bundle, and a name keeps its leading space.
    void separaFileScaricato()
    {
        TestProgramFolder folder;
        folder.write("OPER.TX1", "stale\r\n");
        folder.write("risposta.txt", "#dropped#\r\noper.tx1\r\n#1#\r\n#2#\r\n\r\n#after close#\r\n"
                                     "compo.tx1\r\n#3#\r\nsediocc.tx1\n#4#\nsediutil.tx1\r\n  \r\n"
                                     " nota.txt\r\n#5#\r\nEOF\r\n");
        // Starting from a non-empty string shows that success clears the error text.
        QString error = "x";
        QVERIFY(SeparaFileScaricato("risposta.txt", {}, &error));
        QVERIFY(error.isEmpty());
        // The existing file is replaced whatever the case of its name.
        QCOMPARE(raw(folder.file("OPER.TX1")), QByteArray("#1#\r\n#2#\r\n"));
        QVERIFY(!QFile::exists(folder.file("oper.tx1")));
        QCOMPARE(raw(folder.file("compo.tx1")), QByteArray("#3#\r\n"));
        // A new name closes the previous file.
        QCOMPARE(raw(folder.file("sediocc.tx1")), QByteArray("#4#\r\n"));
        // The space-only line right after the name closes the file at once, so it is created
        // empty.
        QCOMPARE(raw(folder.file("sediutil.tx1")), QByteArray(""));
        QCOMPARE(raw(folder.file(" nota.txt")), QByteArray("#5#\r\n"));
    }

    // The record's bytes are copied exactly as read, with no re-encoding.
    void separaFileScaricatoKeepsBytes()
    {
        TestProgramFolder folder;
        QFile f(folder.file("b.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("oper.tx1\r\n#citt\xe0\x81\x80#\r\nEOF\r\n");
        f.close();
        // The allowed list is matched without regard to case, and the file is written under the
        // name the bundle gives.
        QVERIFY(SeparaFileScaricato("b.txt", {"OPER.TX1"}));
        QCOMPARE(raw(folder.file("oper.tx1")), QByteArray("#citt\xe0\x81\x80#\r\n"));
    }

    // The bundle is the answer followed by the line end the download adds: the answer's own end is read
    // as the loaders read a file's end, and what is inside its lines is left for the loader to judge.
    void separaFileScaricatoReadsTheAnswersEnd_data()
    {
        QTest::addColumn<QByteArray>("bundle");
        QTest::addColumn<QByteArray>("oper");
        QTest::newRow("plain") << QByteArray("oper.tx1\r\n#1#\r\nEOF\r\n\r\n") << QByteArray("#1#\r\n");
        QTest::newRow("Ctrl-Z after EOF") << QByteArray("oper.tx1\r\n#1#\r\nEOF\r\n\x1a\r\n") << QByteArray("#1#\r\n");
        QTest::newRow("Ctrl-Z after the last line") << QByteArray("oper.tx1\r\n#1#\r\n\x1a\r\n") << QByteArray("#1#\r\n");
        QTest::newRow("Ctrl-Z ending the file") << QByteArray("oper.tx1\r\n#1#\r\n\x1a") << QByteArray("#1#\r\n");
        QTest::newRow("last line ended by CR alone") << QByteArray("oper.tx1\r\n#1#\r\n#2#\r\r\n")
                                                     << QByteArray("#1#\r\n#2#\r\n");
        QTest::newRow("CR and Ctrl-Z") << QByteArray("oper.tx1\r\n#1#\r\x1a\r\n") << QByteArray("#1#\r\n");
        QTest::newRow("bare LF ends") << QByteArray("oper.tx1\n#1#\n#2#\n") << QByteArray("#1#\r\n#2#\r\n");
        QTest::newRow("no line end at all") << QByteArray("oper.tx1\r\n#1#") << QByteArray("#1#\r\n");
        QTest::newRow("CR inside a line stays") << QByteArray("oper.tx1\r\n#1\r2#\r\n") << QByteArray("#1\r2#\r\n");
        QTest::newRow("second CR at the end stays") << QByteArray("oper.tx1\r\n#1#\r\r\r\n")
                                                    << QByteArray("#1#\r\r\n");
        QTest::newRow("Ctrl-Z inside a line stays") << QByteArray("oper.tx1\r\n#1\x1a#\r\n\r\n")
                                                    << QByteArray("#1\x1a#\r\n");
    }
    // Written through QFile so the bundle's bytes reach the disk unchanged. The final file list
    // shows that no name line made of a control mark or a blank produced a file of its own.
    void separaFileScaricatoReadsTheAnswersEnd()
    {
        QFETCH(QByteArray, bundle);
        QFETCH(QByteArray, oper);
        TestProgramFolder folder;
        QFile f(folder.file("b.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bundle);
        f.close();
        QString error;
        QVERIFY2(SeparaFileScaricato("b.txt", {"oper.tx1", "compo.tx1"}, &error), qPrintable(error));
        QCOMPARE(raw(folder.file("oper.tx1")), oper);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), (QStringList{"b.txt", "oper.tx1"}));
    }

    // What the program writes as Windows-1252 text, the loaders' reader takes back: a character without a
    // byte in the code page is one '?', the controls a reader gives for the five undefined bytes included.
    void writtenLinesAreReadBackByTheLoaders()
    {
        // Characters outside the code page come back as '?', one per character.
        TestProgramFolder folder;
        const QString file = folder.file("sediocc.tx1");
        QVERIFY(Encoding::writeLines(file, {QString::fromUtf16(u"#1001#,#AULA \u009D#"),
                                            QString::fromUtf16(u"#\u0081\u008D\u008F\u0090#,#\u20AC citt\u00E0 \u0141#")}));
        QStringList righe;
        QVERIFY_THROWS_NO_EXCEPTION(righe = RigheFileRegione(file));
        QCOMPARE(righe, (QStringList{"#1001#,#AULA ?#", QString::fromUtf16(u"#????#,#\u20AC citt\u00E0 ?#")}));
    }

    // A loader's message names the line only for faults of the file: a line sent the user looking for a
    // fault in a file that the disk or the database caused.
    void posizioneErrore_data()
    {
        // An empty `posizione` means the message must name no line. A line number of 0 means none
        // has been read yet.
        QTest::addColumn<int>("riga");
        QTest::addColumn<qint32>("numero");
        QTest::addColumn<QString>("posizione");
        const QString riga8454 = QStringLiteral("File oper.tx1, riga 8454.");
        QTest::newRow("not a number") << 8454 << qint32(RuntimeError::TypeMismatch) << riga8454;
        QTest::newRow("overflow") << 8454 << qint32(RuntimeError::Overflow) << riga8454;
        QTest::newRow("too many fields") << 8454 << qint32(RuntimeError::SubscriptOutOfRange) << riga8454;
        QTest::newRow("text too long") << 8454 << DbErr::TextTooLong << riga8454;
        QTest::newRow("value refused") << 8454 << DbErr::CantConvertValue << riga8454;
        QTest::newRow("duplicate key") << 8454 << DbErr::GeneralFailure << riga8454;
        QTest::newRow("full disk") << 8454 << DbErr::DiskFull << QString();
        QTest::newRow("device I/O") << 8454 << qint32(RuntimeError::DeviceIoError) << QString();
        QTest::newRow("database held elsewhere") << 8454 << DbErr::FileInUse << QString();
        QTest::newRow("connection closed") << 8454 << DbErr::ConnectionClosed << QString();
        QTest::newRow("no line read yet") << 0 << qint32(RuntimeError::TypeMismatch) << QString();
    }
    void posizioneErrore()
    {
        QFETCH(int, riga);
        QFETCH(qint32, numero);
        QFETCH(QString, posizione);
        // The message names only the file, never the folder of the path.
        QCOMPARE(PosizioneErrore(QStringLiteral("/cartella/oper.tx1"), riga, numero), posizione);
    }

    // Each row must be refused: names with path parts, names outside a non-empty allowed list,
    // names that only contain an allowed one, and Ctrl-Z anywhere but as the answer's closing
    // mark.
    void separaFileScaricatoRefuses_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QStringList>("allowed");
        QTest::newRow("parent folder") << "oper.tx1\r\n#1#\r\n\r\n../x\r\n#2#\r\nEOF\r\n" << QStringList();
        QTest::newRow("dots") << "oper.tx1\r\n#1#\r\n\r\n..\r\n#2#\r\n" << QStringList();
        QTest::newRow("slash") << "sub/x.tx1\r\n#1#\r\n" << QStringList();
        QTest::newRow("backslash") << "oper.tx1\r\n#1#\r\n\r\nc:\\x.tx1\r\n#2#\r\n" << QStringList();
        QTest::newRow("settings file not allowed")
            << "oper.tx1\r\n#1#\r\n\r\nKARVELOS.INI\r\n#2#\r\n"
            << QStringList{"oper.tx1", "compo.tx1", "sediocc.tx1", "sediutil.tx1"};
        QTest::newRow("allowed name extended at the end")
            << "oper.tx1\r\n#1#\r\n\r\noper.tx1x\r\n#2#\r\n" << QStringList{"oper.tx1", "compo.tx1"};
        QTest::newRow("allowed name extended in front")
            << "xoper.tx1\r\n#1#\r\n" << QStringList{"oper.tx1", "compo.tx1"};
        // Only the mark that closes the answer is no line.
        QTest::newRow("Ctrl-Z before the last line")
            << "oper.tx1\r\n#1#\r\n\x1a\r\ncompo.tx1\r\n#2#\r\n" << QStringList{"oper.tx1", "compo.tx1"};
        QTest::newRow("two Ctrl-Z at the end")
            << "oper.tx1\r\n#1#\r\n\x1a\x1a\r\n" << QStringList{"oper.tx1", "compo.tx1"};
    }
    // "sub" and "KARVELOS.INI" exist beforehand, so a write into either would show.
    void separaFileScaricatoRefuses()
    {
        TestProgramFolder folder;
        QFETCH(QString, bundle);
        QFETCH(QStringList, allowed);
        QDir(folder.path()).mkdir("sub");
        folder.write("KARVELOS.INI", "[Help]\r\n");
        folder.write("risposta.txt", bundle);
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        QString error;
        // The refusal is all or nothing: the folder listing must equal `before`, so even the good
        // section ahead of the bad name is never written.
        QVERIFY(!SeparaFileScaricato("risposta.txt", allowed, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
        QVERIFY(QDir(folder.path() + "/sub").entryList(QDir::Files).isEmpty());
        QCOMPARE(raw(folder.file("KARVELOS.INI")), QByteArray("[Help]\r\n"));
        // Only a file could come from the bundle (the temporary folder's parent is shared with others).
        QVERIFY(!QFileInfo(QDir::cleanPath(folder.path() + "/../x")).isFile());
    }

    // A control character where a file name should stand is named as the byte it is, with its line.
    void separaFileScaricatoNamesAControlCharacter_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QString>("error");
        QTest::newRow("Ctrl-Z before the last line")
            << "oper.tx1\r\n#1#\r\n\x1a\r\ncompo.tx1\r\n#2#\r\n" << QStringList{"oper.tx1", "compo.tx1"}
            << "Carattere di controllo 0x1A alla riga 3";
        QTest::newRow("Ctrl-Z, any name allowed") << "oper.tx1\r\n#1#\r\n\r\n\x1a\x1a\r\n" << QStringList()
                                                  << "Carattere di controllo 0x1A alla riga 4";
        QTest::newRow("escape inside a name") << "oper\x1b.tx1\r\n#1#\r\n" << QStringList()
                                              << "Carattere di controllo 0x1B alla riga 1";
    }
    void separaFileScaricatoNamesAControlCharacter()
    {
        TestProgramFolder folder;
        QFETCH(QString, bundle);
        QFETCH(QStringList, allowed);
        QFETCH(QString, error);
        folder.write("risposta.txt", bundle);
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        QString motivo;
        QVERIFY(!SeparaFileScaricato("risposta.txt", allowed, &motivo));
        QCOMPARE(motivo, error);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
    }

    // Unlike a refused name, a write failure keeps the files written before it: oper.tx1 is
    // already there when the folder named compo.tx1 stops the split.
    void separaFileScaricatoReportsFailures()
    {
        TestProgramFolder folder;
        QString error;
        QVERIFY(!SeparaFileScaricato("assente.txt", {}, &error));
        QVERIFY(error.contains("assente.txt"));
        QDir(folder.path()).mkdir("compo.tx1");
        folder.write("risposta.txt", "oper.tx1\r\n#1#\r\n\r\ncompo.tx1\r\n#2#\r\n");
        QVERIFY(!SeparaFileScaricato("risposta.txt", {}, &error));
        QVERIFY(error.contains("compo.tx1"));
        QCOMPARE(raw(folder.file("oper.tx1")), QByteArray("#1#\r\n"));
        // A full disk is told, and the file that was there stays as it was.
        folder.write("sediocc.tx1", "#vecchia#\r\n");
        // The record is over 4096 bytes, well past the 1024-byte limit set below, so the write
        // must fail.
        folder.write("pieno.txt", "sediocc.tx1\r\n#" + QString(4096, QLatin1Char('x')) + "#\r\n");
        {
            DiscoQuasiPieno pieno(1024);
            QVERIFY(!SeparaFileScaricato("pieno.txt", {}, &error));
        }
        QCOMPARE(error, QStringLiteral("Impossibile scrivere i file: sediocc.tx1 (Disco pieno)"));
        QCOMPARE(raw(folder.file("sediocc.tx1")), QByteArray("#vecchia#\r\n"));
    }

    // `LeggiFileTesto` gives the name followed by each line ended by "\n". `FileVuoto` is true for
    // a missing or zero-byte file. A missing file makes `FileConRighe` and `LeggiFileTesto` raise
    // 53.
    void fileRoutines()
    {
        TestProgramFolder folder;
        folder.write("X.txt", "riga 1\r\nriga 2\r\n");
        QCOMPARE(LeggiFileTesto("X.txt"), QString("X.txt\nriga 1\nriga 2\n"));
        folder.write("vuoto.txt", "");
        folder.write("a_capo.txt", "\r\n");
        QVERIFY(FileVuoto(folder.file("assente.txt")));
        QVERIFY(FileVuoto(folder.file("vuoto.txt")));
        QVERIFY(!FileVuoto(folder.file("a_capo.txt")));
        QVERIFY(!FileConRighe(folder.file("vuoto.txt")));
        QVERIFY(FileConRighe(folder.file("a_capo.txt")));
        int raised = 0;
        try {
            FileConRighe(folder.file("assente.txt"));
        } catch (const RuntimeError &e) {
            raised = e.number();
        }
        QCOMPARE(raised, 53);
        raised = 0;
        try {
            LeggiFileTesto("assente.txt");
        } catch (const RuntimeError &e) {
            raised = e.number();
        }
        QCOMPARE(raised, 53);
    }

    // An existing destination is replaced, and one missing folder level is created. Two missing
    // levels raise 76 and leave the source in place.
    void spostaFile()
    {
        TestProgramFolder folder;
        folder.write("oper.tx1", "nuovo");
        QDir(folder.path()).mkdir("Car");
        folder.write("Car/oper.tx1", "vecchio");
        SpostaFile(folder.file("oper.tx1"), folder.file("Car/oper.tx1"));
        QVERIFY(!QFile::exists(folder.file("oper.tx1")));
        QCOMPARE(folder.read("Car/oper.tx1"), QString("nuovo"));
        // One level of folder is created; nothing happens without a source.
        folder.write("compo.tx1", "c");
        SpostaFile(folder.file("compo.tx1"), folder.file("Nuova/compo.tx1"));
        QCOMPARE(folder.read("Nuova/compo.tx1"), QString("c"));
        SpostaFile(folder.file("assente"), folder.file("Nuova/assente"));
        QVERIFY(!QFile::exists(folder.file("Nuova/assente")));
        folder.write("sedi.tx1", "s");
        int raised = 0;
        try {
            SpostaFile(folder.file("sedi.tx1"), folder.file("a/b/sedi.tx1"));
        } catch (const RuntimeError &e) {
            raised = e.number();
        }
        QCOMPARE(raised, 76);
        QVERIFY(QFile::exists(folder.file("sedi.tx1")));
        // A move needs no room on the disk: with none left it still goes through, whole.
        const QString grande(4096, QLatin1Char('x'));
        folder.write("sediocc.tx1", grande);
        {
            // A rename writes no data, so the 1024-byte limit does not stop a 4096-byte file from
            // moving.
            DiscoQuasiPieno pieno(1024);
            SpostaFile(folder.file("sediocc.tx1"), folder.file("Car/sediocc.tx1"));
        }
        QCOMPARE(folder.read("Car/sediocc.tx1"), grande);
        QVERIFY(!QFile::exists(folder.file("sediocc.tx1")));
    }

    // The `rename` hook makes the move fail with EXDEV, forcing a copy. The `fsync` hook then
    // records whether the source still existed when "Car" was synced.
    void spostaFileSuAltroDisco()
    {
        TestProgramFolder folder;
        folder.write("oper.tx1", "nuovo");
        QDir(folder.path()).mkdir("Car");
        folder.write("Car/oper.tx1", "vecchio");
        // The hook recognizes "Car" by this device and inode, not by its path.
        QCOMPARE(::stat(QFile::encodeName(folder.file("Car")).constData(), &cartellaOsservata), 0);
        suAltroDisco = sorgenteOsservata = QFile::encodeName(folder.file("oper.tx1"));
        sincronizzataConLaSorgente = false;
        SpostaFile(folder.file("oper.tx1"), folder.file("Car/oper.tx1"));
        // Cleared at once so that later renames and syncs in the process pass straight through.
        suAltroDisco.clear();
        sorgenteOsservata.clear();
        QCOMPARE(folder.read("Car/oper.tx1"), QString("nuovo"));
        QVERIFY(!QFile::exists(folder.file("oper.tx1")));
        // Listing hidden files too shows that no work file of the copy was left behind.
        QCOMPARE(QDir(folder.file("Car")).entryList(QDir::Files | QDir::Hidden), QStringList{"oper.tx1"});
        // The copy's name was on the disk before the source went: a crash in between loses nothing.
        QVERIFY(sincronizzataConLaSorgente);
    }

    // With `true` the match is case-sensitive: ".tx1" is found once in "a.TX1 b.tx1". With `false`
    // it is found twice, and both arguments come back upper-cased, as they are taken by reference.
    // Matches do not overlap, so "aa" occurs twice in "aaaa". An empty search counts 0.
    void contaOccorrenze()
    {
        QString text = "a.TX1 b.tx1";
        QString search = ".tx1";
        QCOMPARE(ContaOccorrenze(text, search, true), qint16(1));
        QCOMPARE(ContaOccorrenze(text, search, false), qint16(2));
        QCOMPARE(text, QString("A.TX1 B.TX1"));
        QCOMPARE(search, QString(".TX1"));
        QString four = "aaaa";
        QString pair = "aa";
        QCOMPARE(ContaOccorrenze(four, pair, true), qint16(2));
        QString empty;
        QCOMPARE(ContaOccorrenze(four, empty, true), qint16(0));
    }

    // A file named exactly "a b; rm -rf x" shows the whole string reached `touch` as one argument.
    // A program that does not exist raises 53.
    void eseguiEAttendi()
    {
        TestProgramFolder folder;
        // Arguments are never read by a shell.
        EseguiEAttendi("touch", {folder.file("a b; rm -rf x")});
        QVERIFY(QFile::exists(folder.file("a b; rm -rf x")));
        int raised = 0;
        try {
            EseguiEAttendi(folder.file("programma-assente"));
        } catch (const RuntimeError &e) {
            raised = e.number();
        }
        QCOMPARE(raised, 53);
    }

    // An existing log is shown as plain text, without any message box. A missing log gives a
    // single critical box whose text embeds the missing path.
    void visLog()
    {
        TestProgramFolder folder;
        folder.write("AggiornaDB.LOG", "Aggiornamento riuscito\r\n");
        VisLog(folder.file("AggiornaDB.LOG"));
        QCOMPARE(UiScript::plainTextsShown().size(), 1);
        QVERIFY(UiScript::plainTextsShown().first().contains("Aggiornamento riuscito"));
        QVERIFY(UiScript::boxes().isEmpty());

        const QString missing = folder.file("assente.LOG");
        VisLog(missing);
        QCOMPARE(UiScript::lastBox().title, QString("KARVELOS"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(UiScript::lastBox().text,
                 QString::fromUtf8("VisLog - 53 - Impossibile trovare il file\r\nImpossibile visualizzare il file di log."
                                   "\r\n\r\nSarà possibile visualizzarlo in un secondo tempo entrando in Gestione "
                                   "Risorse, cliccando con il tasto destro del mouse sul file ")
                     + missing
                     + QString::fromUtf8(", selezionando Apri con... e NotePad dall'elenco che comparirà a video."));
    }
};

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
