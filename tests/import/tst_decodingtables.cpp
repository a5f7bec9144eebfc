// Decoding-table files, their loader and the install/update runs.
#include "TestDatabase.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "import/DecodingTables.h"
#include "platform/Connection.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Title expected on the critical error box of a failed load and on the empty-file question. The
// flag-file boxes and the interrupted-run notice carry a different title.
const QString kTitle = QStringLiteral("Installazione/Aggiornamento tabelle di decodifica");

// The rows of a table as "v1|v2|..." (Null as <null>), in key order.
QStringList rows(Connection &db, const QString &table, const QString &order)
{
    // Builds each row by running one scalar query per cell, so a table of r rows and c columns
    // costs r×c queries. The values are joined in the order that columnsOf returns the columns.
    QStringList out;
    const QStringList columns = db.columnsOf(table);
    // The row count is read once, before any cell is fetched. The table must not change while this
    // function runs.
    const int count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    for (int i = 0; i < count; ++i) {
        QStringList values;
        for (const QString &c : columns) {
            // Each cell is fetched with ORDER BY order LIMIT 1 OFFSET i. The order must rank rows
            // uniquely, because SQL leaves the order of ties unspecified and cells of two tied
            // rows could mix.
            const QVariant v = db.scalar(QStringLiteral("SELECT ") + c + QStringLiteral(" FROM ") + table
                                         + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT 1 OFFSET ")
                                         + QString::number(i));
            // An empty text stays empty rather than becoming <null>. So a row shown as "1|8I|" has
            // an empty third value, which is not a missing one.
            values.append(v.isValid() ? v.toString() : QStringLiteral("<null>"));
        }
        // A row of Asse holding code 1 and text Occupazione becomes "1|Occupazione".
        out.append(values.join(QLatin1Char('|')));
    }
    return out;
}

// Finds the table's descriptor, with its field count and key prefixes, in the list for the given
// variant.
TabellaDecodifica tabella(const QString &nome, VarianteTabelle variante)
{
    for (const TabellaDecodifica &t : ElencoTabelleDecodifica(variante))
        if (t.nome == nome)
            return t;
    // A name not in the list gives a default-constructed TabellaDecodifica rather than an error.
    return {};
}

// Ends every line, the last one included, with CR LF. {"INSTALLAZIONE", "#1#,#A#"} becomes
// "INSTALLAZIONE\r\n#1#,#A#\r\n". Cases that need other endings or raw bytes use writeBytes
// instead.
QString file(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Progress sink that records what a run reports, so tests can compare it with the text the program
// builds through TestoCaricamento.
class Recorder : public DecodingTableProgress
{
public:
    // One entry per run that reported a start. flagFiles expects none when the flag checks stop
    // the run.
    void runStarted(bool installMode) override { started.append(installMode); }
    // The first argument is ignored. Only the table name and row count go into the recorded text.
    void progress(const QString &, const QString &table, int rows) override
    {
        shown.append(TestoCaricamento(table, rows));
    }
    // Each value is the install mode that runStarted received.
    QList<bool> started;
    // Texts in the order reported. loadsOneFile compares only the last one, the final count.
    QStringList shown;
};

}

// Fixture for the decoding-table loader and the install/update runs. init gives every test
// function, and every data row, its own program folder and database.
class TestDecodingTables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadsOneFile_data();
    void loadsOneFile();
    void loadsWindows1252Endings_data();
    void loadsWindows1252Endings();
    void badLineLeavesTableUnchanged_data();
    void badLineLeavesTableUnchanged();
    void numericKeysAreWholeNumbers_data();
    void numericKeysAreWholeNumbers();
    void codeInAnotherCaseUpdatesItsRow_data();
    void codeInAnotherCaseUpdatesItsRow();
    void everyTextKeyIgnoresCase_data();
    void everyTextKeyIgnoresCase();
    void debugResumesTheFile_data();
    void debugResumesTheFile();
    void emptyFileAsks_data();
    void emptyFileAsks();
    void yesNoValues_data();
    void yesNoValues();
    void tooManyLines();
    void flagFiles_data();
    void flagFiles();
    void runMovesLoadedFilesToCar();
    void updateRunKeepsModeAcrossFiles();
    void runCutShortIsTakenUpAgain();
    void lblContShowsProgress();
    void sampleSetLoads();

private:
    // Program folder holding the table files, the flag files and the CAR archive. It is released
    // in cleanup after the connections close.
    std::unique_ptr<TestProgramFolder> m_folder;
    // Connection to the database created inside m_folder. Several tests reopen it after a failed
    // load.
    std::unique_ptr<Connection> m_db;
};

// Opens a fresh database built by TestDatabase::create inside a new folder.
void TestDecodingTables::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
    m_db = std::make_unique<Connection>();
    m_db->open(TestDatabase::create(*m_folder), TestDatabase::password());
    // Also called in cleanup and between the runs of runCutShortIsTakenUpAgain, after a run that
    // ended with FineProgramma.
    AzzeraTerminazione();
    // Loads read and change this global, and loadsOneFile and updateRunKeepsModeAcrossFiles check
    // its value afterwards. So every test starts from update mode unless it sets the mode itself.
    gModoInstalla = false;
}

// Undoes the global state one test may leave for the next. The connections are closed before the
// folder is removed, so the database file is not open when its folder goes.
void TestDecodingTables::cleanup()
{
    // Clears the DEBUG argument set by debugResumesTheFile, which enables retries in later loads.
    ImpostaRigaComando({});
    // The observer lambda of debugResumesTheFile captures that test's locals by reference. Leaving
    // it set would call into a finished stack frame at the next box.
    UiScript::setBoxObserver(nullptr);
    m_db.reset();
    // CorsiDB is the global connection that codeInAnotherCaseUpdatesItsRow opens through
    // TestDatabase::open.
    if (CorsiDB.isOpen())
        CorsiDB.close();
    // Released only after both connections are closed.
    m_folder.reset();
    AzzeraTerminazione();
}

// One row per single-file load. The first line of a file is always taken as the mode line.
// "INSTALLAZIONE" sets install mode and empties the table, and "AGGIORNAMENTO" sets update mode.
// Any other first line leaves gModoInstalla as it was.
void TestDecodingTables::loadsOneFile_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("before");   // SQL inserts run first
    QTest::addColumn<bool>("modeBefore");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected"); // rows in key order
    QTest::addColumn<bool>("modeAfter");

    // Two existing rows. Key 9 appears in no file below, so whether it survives tells install mode
    // from update mode.
    const QStringList asse = {QStringLiteral("INSERT INTO Asse VALUES ('1','Vecchio 1')"),
                              QStringLiteral("INSERT INTO Asse VALUES ('9','Vecchio 9')")};
    // Install mode drops row 9 and leaves only the file's rows, and the mode becomes true.
    QTest::newRow("install replaces") << "Asse" << asse << false
                                      << QStringList{"INSTALLAZIONE", "#1#,#Occupazione#", "#2#,#Inclusione#"}
                                      << QStringList{"1|Occupazione", "2|Inclusione"} << true;
    // Update mode overwrites key 1, adds key 3 and keeps key 9.
    QTest::newRow("update overwrites by key") << "Asse" << asse << true
                                              << QStringList{"AGGIORNAMENTO", "#1#,#Nuovo 1#", "#3#,#Nuovo 3#"}
                                              << QStringList{"1|Nuovo 1", "3|Nuovo 3", "9|Vecchio 9"} << false;
    // A file holding only the mode line still empties the table in install mode.
    QTest::newRow("mode line only empties in install") << "Asse" << asse << false << QStringList{"INSTALLAZIONE"}
                                                       << QStringList{} << true;
    // The mode word is compared with its letter case. "Installazione" is not recognised, the mode
    // stays update and row 9 survives.
    QTest::newRow("unknown mode line keeps update") << "Asse" << asse << false
                                                    << QStringList{"Installazione", "#1#,#X#"}
                                                    << QStringList{"1|X", "9|Vecchio 9"} << false;
    // The mode line is not trimmed, so "INSTALLAZIONE " is not the word. The prior install mode
    // stays, and the table is still emptied.
    QTest::newRow("trailing blank is not the mode word")
        << "Asse" << asse << true << QStringList{"INSTALLAZIONE ", "#5#,#Y#"} << QStringList{"5|Y"} << true;
    // With no mode line, the first data line is consumed as the mode line. Key 1 keeps Vecchio 1.
    QTest::newRow("first data line taken as mode line")
        << "Asse" << asse << false << QStringList{"#1#,#Perso#", "#2#,#Tenuto#"}
        << QStringList{"1|Vecchio 1", "2|Tenuto", "9|Vecchio 9"} << false;
    // The null test runs on the value before trimming. Any letter case of null stores SQL NULL,
    // while " NULL" and "NULL " are stored as the text NULL after trimming.
    QTest::newRow("null in any case, blank before NULL is text")
        << "Asse" << QStringList{} << true
        << QStringList{"INSTALLAZIONE", "#1#,#null#", "#2#,#Null#", "#3#,#NULL#", "#4#,# NULL#", "#5#,#NULL #"}
        << QStringList{"1|<null>", "2|<null>", "3|<null>", "4|NULL", "5|NULL"} << true;
    // The value is 2 blanks, 497 'a', "bcdefgh" and 94 'z', 600 characters in all.
    const QString longValue = QStringLiteral("  ") + QString(497, QLatin1Char('a')) + QStringLiteral("bcdefgh")
                              + QString(94, QLatin1Char('z'));
    // The first 500 characters are kept: 2 blanks, 497 'a' and 'b'. Trimming then leaves 497 'a'
    // plus 'b', 498 characters.
    QTest::newRow("600 characters keep 500, trimmed")
        << "Asse" << QStringList{} << true << QStringList{"INSTALLAZIONE", "#1#,#" + longValue + "#"}
        << QStringList{"1|" + QString(497, QLatin1Char('a')) + "b"} << true;
    // The whole line is trimmed, each value is trimmed, and ';' between values works like ','.
    QTest::newRow("values trimmed, line trimmed, bare separators")
        << "Misura" << QStringList{} << true << QStringList{"INSTALLAZIONE", "   #1#;# 8II #;#  Giovani  #  "}
        << QStringList{"1|8II|Giovani"} << true;
    // A missing value is stored as empty text, not NULL. Values beyond the table's columns are
    // dropped without error.
    QTest::newRow("fewer values give empty text, extra values ignored")
        << "Misura" << QStringList{} << true << QStringList{"INSTALLAZIONE", "#1#,#8I#", "#2#,#9I#,#D#,#extra#"}
        << QStringList{"1|8I|", "2|9I|D"} << true;
    // Text built from characters that exist in Windows-1252 is stored exactly as written.
    QTest::newRow("Windows-1252 accents and euro sign")
        << "Asse" << QStringList{} << true << QStringList{"INSTALLAZIONE", QString::fromUtf8("#1#,#Città e caffè – 5 €#")}
        << QStringList{QString::fromUtf8("1|Città e caffè – 5 €")} << true;
    // In update mode a repeated key overwrites the earlier line's row. In install mode the same
    // input is refused, as the "repeated key in install mode" row of badLineLeavesTableUnchanged
    // shows.
    QTest::newRow("repeated key in update: last line wins")
        << "Asse" << QStringList{} << false << QStringList{"AGGIORNAMENTO", "#1#,#Prima#", "#1#,#Seconda#"}
        << QStringList{"1|Seconda"} << false;
    // Numeric key values are matched as numbers. "01" and " 2" find row (1, 2) and overwrite it,
    // while (1, 3) is added.
    QTest::newRow("numeric keys compare as numbers")
        << "CentroCostoSpesa" << QStringList{"INSERT INTO CentroCostoSpesa VALUES (1, 2, 'Vecchio')"} << false
        << QStringList{"AGGIORNAMENTO", "#01#,# 2#,#Nuovo#", "#1#,#3#,#Altro#"}
        << QStringList{"1|2|Nuovo", "1|3|Altro"} << false;
    // The key prefix of Comuni ends in a quote. The key L'A, holding an apostrophe, must still
    // find and overwrite its row rather than break the statement or add a second row.
    QTest::newRow("key with an apostrophe")
        << "Comuni" << QStringList{"INSERT INTO Comuni VALUES ('L''A', 'X', '066', '67100', 1, '0001', 'A345')"}
        << false << QStringList{"AGGIORNAMENTO", "#L'A#,#L'AQUILA#,#066#,#67100#,#1#,#0001#,#A345#"}
        << QStringList{"L'A|L'AQUILA|066|67100|1|0001|A345"} << false;
    // The second column, LOGO by the row name, keeps 'IMG' although the file names PNG. Every
    // other column takes the file's value.
    QTest::newRow("LOGO never written")
        << "ProvinceLoghiIndir" << QStringList{"INSERT INTO ProvinceLoghiIndir VALUES ('888', 'IMG', 'V', '', '', '', '')"}
        << false << QStringList{"AGGIORNAMENTO", "#888#,#PNG#,#Regione#,#Via Roma 1#,#00100#,#06 1#,#a@b.it#"}
        << QStringList{"888|IMG|Regione|Via Roma 1|00100|06 1|a@b.it"} << false;
    // Rows under axis 1. The file has only axis 2, so their absence afterwards shows the table was
    // emptied.
    const QStringList massimali = {
        QStringLiteral("INSERT INTO MassimaliPar (CodAsse, CodMisura, CodAzione, ParA) VALUES ('1','8I','1.01.01', 1)"),
        QStringLiteral("INSERT INTO MassimaliPar (CodAsse, CodMisura, CodAzione, ParA) VALUES ('1','8I','1.02.02', 2)")};
    // MassimaliPar is emptied even in update mode. Numbers use ',' for decimals and '.' for
    // thousands, so "90,5" becomes 90.5 and "1.200,25" becomes 1200.25. Ordering on the first four
    // columns puts C before N.
    QTest::newRow("MassimaliPar replaced in update mode")
        << "MassimaliPar" << massimali << false
        << QStringList{"AGGIORNAMENTO", "#2#,#9I#,#7.01.01#,#N#,#90,5#,#0#,#15#,#1#,#2#,#1#,#2#,#3#,#FF#,#Nota#",
                       "#2#,#9I#,#7.01.01#,#C#,#1.200,25#,#16#,#9999#,#1#,#2#,#1#,#2#,#3#,#FF#,#Nota#"}
        << QStringList{"2|9I|7.01.01|C|1200.25|16|9999|1|2|1|2|3|FF|Nota",
                       "2|9I|7.01.01|N|90.5|0|15|1|2|1|2|3|FF|Nota"}
        << false;
    // Integer columns round halves to the even neighbour, so "2,5" becomes 2 and "3,5" becomes 4.
    // The decimal column keeps 90.5.
    QTest::newRow("integer halves go to the even neighbour")
        << "MassimaliPar" << QStringList{} << false
        << QStringList{"AGGIORNAMENTO", "#2#,#9I#,#7.01.01#,#N#,#90,5#,#2,5#,#3,5#,#1#,#2#,#1#,#2#,#3#,#FF#,#Nota#"}
        << QStringList{"2|9I|7.01.01|N|90.5|2|4|1|2|1|2|3|FF|Nota"} << false;
}

// Runs the seeding SQL, writes the file, sets the mode and loads through the Aggiornamento
// descriptor with a Recorder. It then checks that no box appeared, the rows, the final mode and
// the last progress text.
void TestDecodingTables::loadsOneFile()
{
    QFETCH(QString, table);
    QFETCH(QStringList, before);
    QFETCH(bool, modeBefore);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    QFETCH(bool, modeAfter);

    for (const QString &sql : before)
        m_db->execute(sql);
    m_folder->write(table + ".txt", file(lines));
    gModoInstalla = modeBefore;
    const TabellaDecodifica t = tabella(table, VarianteTabelle::Aggiornamento);
    Recorder progress;
    CaricaTabella(*m_db, m_folder->file(table + ".txt"), table, t.campi, t.prefissiChiave,
                  VarianteTabelle::Aggiornamento, &progress);

    QCOMPARE(UiScript::boxes().size(), 0);
    // mid(0, 4) takes the first four columns, or all of them for a narrower table. This gives rows
    // a unique order for the keys these cases use.
    const QString order = m_db->columnsOf(table).mid(0, 4).join(QStringLiteral(", "));
    QCOMPARE(rows(*m_db, table, order), expected);
    QCOMPARE(gModoInstalla, modeAfter);
    // The count reported is the number of lines after the mode line, not the rows stored. Three
    // data lines with a repeated key report 2, and a mode-line-only file reports 0, so that file
    // must still report progress.
    QCOMPARE(progress.shown.last(), TestoCaricamento(table, lines.size() - 1));
}

// Genuine Windows-1252 files that pair up as UTF-8 by chance, or end the way older Windows tools end
// them, load as written.
void TestDecodingTables::loadsWindows1252Endings_data()
{
    // Exact bytes of Asse.txt. The CR LF line breaks and any trailing bytes are written as they
    // stand.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QByteArray start("INSTALLAZIONE\r\n#1#,#A#\r\n");
    // Two bytes that would also read as one UTF-8 character must still be read as two Windows-1252
    // characters, as the row name shows.
    QTest::newRow("PERCHÈ’ (C8 92)") << start + "#2#,#PERCH\xc8\x92#\r\n"
                                     << QStringList{"1|A", QString::fromUtf8("2|PERCHÈ’")};
    QTest::newRow("È before a no-break space") << start + "#2#,#CITT\xc8\xa0#\r\n"
                                               << QStringList{"1|A", QString::fromUtf8("2|CITTÈ\u00a0")};
    // A Ctrl-Z byte after the last CR LF is dropped rather than loaded as a further line.
    QTest::newRow("Ctrl-Z after the last line") << start + "#2#,#B#\r\n\x1a" << QStringList{"1|A", "2|B"};
    // A last line ended by a bare CR is still read.
    QTest::newRow("last line ended by CR") << start + "#2#,#B#\r" << QStringList{"1|A", "2|B"};
    // Both endings at once, on a value that is itself such a byte pair.
    QTest::newRow("CR and Ctrl-Z") << start + "#2#,#\xc8\x92#\r\x1a" << QStringList{"1|A", QString::fromUtf8("2|È’")};
}

// Loads with explicit arguments instead of a descriptor: 2 fields and the text key prefix
// "CodAsse='". There is no progress sink, which the loader accepts as nullptr.
void TestDecodingTables::loadsWindows1252Endings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    m_folder->writeBytes(QStringLiteral("Asse.txt"), bytes);
    CaricaTabella(*m_db, m_folder->file(QStringLiteral("Asse.txt")), QStringLiteral("Asse"), 2,
                  {QStringLiteral("CodAsse='")}, VarianteTabelle::Avvio, nullptr);
    QCOMPARE(UiScript::boxes().size(), 0);
    QCOMPARE(rows(*m_db, QStringLiteral("Asse"), QStringLiteral("CodAsse")), expected);
}

// One row per refused input. The load must end the program through FineProgramma after one
// critical box and leave the table as it was. The Avvio descriptors are used.
void TestDecodingTables::badLineLeavesTableUnchanged_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("lines");
    // Positive codes follow "Errore" with two blanks and negative codes with one, as the rows
    // show.
    QTest::addColumn<QString>("errorStart");  // "Errore <n> --> "
    // In these rows the record is the data line's number counting from the mode line as 0, so riga
    // 3 is record 2.
    QTest::addColumn<int>("record");
    QTest::addColumn<QByteArray>("raw");      // written instead of the lines when not empty
    QTest::addColumn<QString>("position");    // the line before "Impossibile continuare." ("" = none)

    // The last value lacks its closing '#'.
    QTest::newRow("value not closed") << "Asse" << QStringList{"INSTALLAZIONE", "#1#,#A#", "#2#,#B"}
                                      << "Errore  6 --> " << 2 << QByteArray() << "File Asse.txt, riga 3.";
    // 52 values on one Asse line. Row 171 of loadsOneFile shows that a few extra values are
    // ignored, so this refusal comes from the count of values on the line, not from the table's 2
    // columns.
    QStringList many = {"INSTALLAZIONE"};
    QStringList values;
    for (int i = 0; i < 52; ++i)
        values.append(QStringLiteral("#v%1#").arg(i));
    many.append(values.join(QLatin1Char(',')));
    QTest::newRow("52 values") << "Asse" << many << "Errore  9 --> " << 1 << QByteArray() << "File Asse.txt, riga 2.";
    // A word in Destin's numeric key column is refused with a negative code.
    QTest::newRow("word in a numeric column") << "Destin" << QStringList{"INSTALLAZIONE", "#1#,#A#", "#uno#,#B#"}
                                              << "Errore -2147217913 --> " << 2 << QByteArray()
                                              << "File Destin.txt, riga 3.";
    // An empty value in a numeric column is refused in update mode too.
    QTest::newRow("empty numeric value") << "Destin" << QStringList{"AGGIORNAMENTO", "#1#,#A#", "##,#B#"}
                                         << "Errore -2147217913 --> " << 2 << QByteArray() << "File Destin.txt, riga 3.";
    // "SLX" is longer than the TipoCompo key column takes, while "SL" loads.
    QTest::newRow("text wider than the column")
        << "TipoCompo" << QStringList{"INSTALLAZIONE", "#SL#,#Sede legale#", "#SLX#,#Troppo#"}
        << "Errore -2147217833 --> " << 2 << QByteArray() << "File TipoCompo.txt, riga 3.";
    // The third data line repeats key 1, so record 3 is reported.
    QTest::newRow("repeated key in install mode")
        << "Asse" << QStringList{"INSTALLAZIONE", "#1#,#A#", "#2#,#B#", "#1#,#C#"} << "Errore -2147467259 --> " << 3
        << QByteArray() << "File Asse.txt, riga 4.";
    // "so" repeats "SO" because keys ignore letter case, so install mode refuses it as a
    // duplicate.
    QTest::newRow("key repeated in another letter case in install mode")
        << "TipoCompo" << QStringList{"INSTALLAZIONE", "#SO#,#Sede operativa#", "#so#,#Altra#"}
        << "Errore -2147467259 --> " << 2 << QByteArray() << "File TipoCompo.txt, riga 3.";
    // 3000000000 is above the largest 32-bit signed integer, 2147483647, so it is refused instead
    // of wrapping.
    QTest::newRow("integer out of range") << "Destin" << QStringList{"INSTALLAZIONE", "#3000000000#,#A#"}
                                          << "Errore -2147217913 --> " << 1 << QByteArray() << "File Destin.txt, riga 2.";

    // Bytes that are not Windows-1252 text: the record is the data line that holds them.
    const QByteArray start("INSTALLAZIONE\r\n#1#,#A#\r\n#2#,#B");
    // For these rows the position line also names the cause after the colon.
    const QString where = QStringLiteral("File Asse.txt, riga 3: ");
    // The length 4 is passed so the embedded NUL byte is kept rather than ending the array.
    QTest::newRow("NUL") << "Asse" << QStringList() << "Errore  321 --> " << 2 << start + QByteArray("\0#\r\n", 4)
                         << where + QStringLiteral("carattere nullo (NUL).");
    QTest::newRow("control character") << "Asse" << QStringList() << "Errore  321 --> " << 2 << start + "\x1b#\r\n"
                                       << where + QStringLiteral("carattere di controllo (codice 27).");
    QTest::newRow("undefined byte") << "Asse" << QStringList() << "Errore  321 --> " << 2 << start + "\x8f#\r\n"
                                    << where + QString::fromUtf8("byte 0x8F, che non è un carattere Windows-1252.");
    QTest::newRow("UTF-8") << "Asse" << QStringList() << "Errore  321 --> " << 2 << start + "\xc3\xa8#\r\n"
                           << where + QString::fromUtf8("testo in UTF-8 anziché Windows-1252.");
    // Cut inside its last character: refused as UTF-8, not loaded as "PERCHÃˆ" with a row of "Ã".
    QTest::newRow("UTF-8 cut at the end")
        << "Asse" << QStringList() << "Errore  321 --> " << 1 << QByteArray("INSTALLAZIONE\r\n#1#,#PERCH\xc3\x88#\r\n\xc3")
        << QString::fromUtf8("File Asse.txt, riga 2: testo in UTF-8 anziché Windows-1252.");
}

// Seeds one row so that "unchanged" is checked against a non-empty table. This matters most for
// install mode, which would otherwise have emptied it.
void TestDecodingTables::badLineLeavesTableUnchanged()
{
    QFETCH(QString, table);
    QFETCH(QStringList, lines);
    QFETCH(QString, errorStart);
    QFETCH(int, record);
    QFETCH(QByteArray, raw);
    QFETCH(QString, position);

    const QString firstColumn = m_db->columnsOf(table).first();
    // Each table gets a row with a key that no case's file touches: 7 or UO.
    const QString insert = table == QLatin1String("Destin") ? "INSERT INTO Destin VALUES (7, 'Tenuto')"
                           : table == QLatin1String("TipoCompo") ? "INSERT INTO TipoCompo VALUES ('UO', 'Tenuto')"
                                                                 : "INSERT INTO Asse VALUES ('7', 'Tenuto')";
    m_db->execute(insert);
    const QStringList before = rows(*m_db, table, firstColumn);
    // Rows with raw bytes bypass the CR LF writer.
    if (raw.isEmpty())
        m_folder->write(table + ".txt", file(lines));
    else
        m_folder->writeBytes(table + ".txt", raw);
    const TabellaDecodifica t = tabella(table, VarianteTabelle::Avvio);

    bool ended = false;
    try {
        CaricaTabella(*m_db, m_folder->file(table + ".txt"), table, t.campi, t.prefissiChiave,
                      VarianteTabelle::Avvio, nullptr);
    } catch (const FineProgramma &) {
        ended = true;
    }
    QVERIFY(ended);
    QCOMPARE(UiScript::boxes().size(), 1);
    const ShownBox box = UiScript::lastBox();
    QCOMPARE(box.title, kTitle);
    QCOMPARE(box.icon, MsgIcon::Critical);
    QCOMPARE(box.buttons, MsgButtons::Ok);
    // The box text starts with the error code.
    QVERIFY2(box.text.startsWith(errorStart), qPrintable(box.text));
    // The text ends with the table and record, then the file position when one is expected, then
    // "Impossibile continuare.". The lines are separated first by "\r\n" and afterwards by "\n\r".
    QVERIFY2(box.text.endsWith(QStringLiteral("\r\ndurante l'aggiornamento della tabella ") + table
                               + QStringLiteral(", record ") + QString::number(record) + QStringLiteral(".")
                               + (position.isEmpty() ? QString() : QStringLiteral("\n\r") + position)
                               + QStringLiteral("\n\rImpossibile continuare.")),
             qPrintable(box.text));
    // Ending the program may close the connection, so it is reopened before the rows are read
    // back.
    if (!m_db->isOpen())
        m_db->reopen();
    // Equal rows show the failed load left nothing behind, neither rows before the bad line nor an
    // emptied table.
    QCOMPARE(rows(*m_db, table, firstColumn), before);
}

// An update naming a code in another letter case overwrites the code's row: the stored queries join the
// codes ignoring case, so a second row beside it would double the course, its site and the totals.
void TestDecodingTables::codeInAnotherCaseUpdatesItsRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected"); // the table's only row afterwards
    QTest::addColumn<bool>("earlier");     // the table keyed with the letter case, as an earlier version made it

    QTest::newRow("measure") << "Misura" << "#9#,#t1#,#MISURA AGGIORNATA#" << "9|t1|MISURA AGGIORNATA" << false;
    QTest::newRow("component type") << "TipoCompo" << "#so#,#SEDE AGGIORNATA#" << "so|SEDE AGGIORNATA" << false;
    QTest::newRow("municipality") << "Comuni" << "#a001#,#ABANO AGGIORNATO#,#888#,#35031#,#1#,#0001#,#A001#"
                                  << "a001|ABANO AGGIORNATO|888|35031|1|0001|A001" << false;
    QTest::newRow("measure of an earlier database")
        << "Misura" << "#9#,#t1#,#MISURA AGGIORNATA#" << "9|t1|MISURA AGGIORNATA" << true;
}

// Seeds one application with a site and a course that use the codes in upper case. It then loads a
// line naming one code in lower case, checking that a single row results and that the
// application's counts and total are unchanged.
void TestDecodingTables::codeInAnotherCaseUpdatesItsRow()
{
    QFETCH(QString, table);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QFETCH(bool, earlier);

    // Rebuilds the table from its own definition without " COLLATE NOCASE". This gives it a key
    // that compares letter case, and the loader must still overwrite the stored row.
    if (earlier) {
        // The definition is read from sqlite_master before the drop, while the table is still
        // empty.
        const QString definition =
            m_db->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {table}).toString();
        m_db->executeScript(QStringLiteral("DROP TABLE ") + table + QLatin1Char(';')
                            + QString(definition).remove(QStringLiteral(" COLLATE NOCASE")));
    }
    // One course of 3.615,20 under axis 9, measure T1, at a site of type SO in municipality A001.
    m_db->executeScript(QStringLiteral(
        "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (1, 'A', 12, '888', 1);"
        "INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune) "
        "VALUES ('A', 12, 2, 'SO', 'SEDE OPERATIVA', 'A001');"
        "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, "
        "CodComune) VALUES (1, 2, 'A', 12, 'SO', 'SEDE OPERATIVA', 'A001');"
        "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, CodAsse, CodMisura, CodAzione, "
        "CompoResp, TotaleSpesa) VALUES (1, 2, '00001', 'A', 12, '9', 'T1', '01', 2, 3615.20);"
        "INSERT INTO Asse VALUES ('9', 'ASSE NOVE');"
        "INSERT INTO Misura VALUES ('9', 'T1', 'MISURA');"
        "INSERT INTO TipoCompo VALUES ('SO', 'SEDE OPERATIVA');"
        "INSERT INTO Comuni VALUES ('A001', 'ABANO', '888', '35031', 1, '0001', 'A001');"));
    // The data is committed through the test connection, which is then closed. The file is
    // reopened through TestDatabase::open, which the ContaSediDomanda, ContaCorsiDomanda and
    // TotaleSpesaDomanda queries read.
    const QString path = m_db->path();
    m_db->close();
    TestDatabase::open(path);
    // 1 matches NumDoma of the inserted application.
    TestDatabase::setApplication(1);
    // Baseline before the load: one site, one course, total 3615.20.
    QCOMPARE(ContaSediDomanda(), qint16(1));
    QCOMPARE(ContaCorsiDomanda(), qint16(1));
    QCOMPARE(TotaleSpesaDomanda(), 3615.20);

    m_folder->write(table + ".txt", file({QStringLiteral("AGGIORNAMENTO"), line}));
    const TabellaDecodifica t = tabella(table, VarianteTabelle::Aggiornamento);
    // Loads through CorsiDB, the connection the counting queries use, so they see the update.
    CaricaTabella(CorsiDB, m_folder->file(table + ".txt"), table, t.campi, t.prefissiChiave,
                  VarianteTabelle::Aggiornamento, nullptr);

    QCOMPARE(UiScript::boxes().size(), 0);
    // rowid order. The single row now carries the code in the file's letter case.
    QCOMPARE(rows(CorsiDB, table, QStringLiteral("rowid")), QStringList{expected});
    // Still one site, one course and the same total, so no second joined row appeared.
    QCOMPARE(ContaSediDomanda(), qint16(1));
    QCOMPARE(ContaCorsiDomanda(), qint16(1));
    QCOMPARE(TotaleSpesaDomanda(), 3615.20);
}

// Every text code of every table a run loads is a key ignoring letter case: a code in another case is the
// same row, never a second one that the stored queries would join twice.
void TestDecodingTables::everyTextKeyIgnoresCase_data()
{
    // One row per text key column of every table in the update list. Numeric keys, whose prefix
    // ends in '=' without a quote, get no row.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("keys"); // "Col='" for a text key, "Col=" for a number
    QTest::addColumn<int>("changed");      // the key written in the other case
    for (const TabellaDecodifica &t : ElencoTabelleDecodifica(VarianteTabelle::Aggiornamento)) {
        for (int i = 0; i < t.prefissiChiave.size(); ++i) {
            if (t.prefissiChiave.at(i).endsWith(QLatin1Char('\'')))
                QTest::newRow(qPrintable(t.nome + QLatin1Char('.') + t.prefissiChiave.at(i).chopped(2)))
                    << t.nome << t.prefissiChiave << i;
        }
    }
}

// Inserts a row filled only in its key columns, then the same keys with one text key changed to
// upper case. The second insert must fail on the key and the first must have stored its row.
void TestDecodingTables::everyTextKeyIgnoresCase()
{
    QFETCH(QString, table);
    QFETCH(QStringList, keys);
    QFETCH(int, changed);
    QStringList columns;
    QVariantList lower;
    for (const QString &k : keys) {
        const bool text = k.endsWith(QLatin1Char('\''));
        // The column name is the prefix up to '='.
        columns << k.left(k.indexOf(QLatin1Char('=')));
        // Text keys get "ab1" and numeric keys 1.
        lower << (text ? QVariant(QStringLiteral("ab1")) : QVariant(1));
    }
    QVariantList other = lower;
    // Only the chosen key changes case. The other keys stay equal, so a clash can only come from
    // that column ignoring case.
    other[changed] = QStringLiteral("AB1");
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QLatin1Char(',')),
                                    QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    // Counted before and after so rows already in the table do not matter.
    const auto count = [this, &table] {
        return m_db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
    };
    const int before = count();
    m_db->execute(insert, lower);
    QVERIFY_THROWS_EXCEPTION(DbError, m_db->execute(insert, other));
    QCOMPARE(count(), before + 1);
}

// A key column of numbers takes whole numbers only: rounded, "2,5" named code 2, "3,5" code 4 and
// "2.5" code 25. Blanks around a whole number are allowed; other number columns still round.
void TestDecodingTables::numericKeysAreWholeNumbers_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("refused");  // the value named in the error, "" when the line loads
    QTest::addColumn<QString>("column");
    // The text part of every line. Only the key differs between rows.
    const QString nuova = QStringLiteral(",#NUOVA DESCRIZIONE#");
    QTest::newRow("2,5") << "Destin" << "#2,5#" + nuova << "AGGIORNAMENTO" << "2,5" << "CodDest";
    QTest::newRow("3,5") << "Destin" << "#3,5#" + nuova << "AGGIORNAMENTO" << "3,5" << "CodDest";
    QTest::newRow("2.5") << "Destin" << "#2.5#" + nuova << "AGGIORNAMENTO" << "2.5" << "CodDest";
    // Exponent notation is refused even though its value is whole.
    QTest::newRow("1e0") << "Destin" << "#1e0#" + nuova << "AGGIORNAMENTO" << "1e0" << "CodDest";
    // A comma form is refused even when its fraction is zero.
    QTest::newRow("2,0") << "Destin" << "#2,0#" + nuova << "AGGIORNAMENTO" << "2,0" << "CodDest";
    QTest::newRow("2,5 in install mode") << "Destin" << "#2,5#" + nuova << "INSTALLAZIONE" << "2,5" << "CodDest";
    // The rule holds for the second key column, CodSpesa, too.
    QTest::newRow("second key column") << "CentroCostoSpesa" << "#1#,#2,5#,#NUOVA DESCRIZIONE#" << "AGGIORNAMENTO"
                                       << "2,5" << "CodSpesa";
    // Blanks are trimmed before the check, and the line overwrites row 2.
    QTest::newRow("blanks around 2") << "Destin" << "# 2 #" + nuova << "AGGIORNAMENTO" << QString() << "CodDest";
}

// Seeds both tables in every row. Destin codes 2, 4 and 25 are where "2,5", "3,5" and "2.5" would
// land if rounded or read without the comma, so a wrongly accepted key would overwrite a visible
// row.
void TestDecodingTables::numericKeysAreWholeNumbers()
{
    QFETCH(QString, table);
    QFETCH(QString, line);
    QFETCH(QString, mode);
    QFETCH(QString, refused);
    QFETCH(QString, column);
    for (const char *sql : {"INSERT INTO Destin VALUES (2, 'DUE')", "INSERT INTO Destin VALUES (4, 'QUATTRO')",
                            "INSERT INTO Destin VALUES (25, 'VENTICINQUE')",
                            "INSERT INTO CentroCostoSpesa VALUES (1, 2, 'DUE')",
                            "INSERT INTO CentroCostoSpesa VALUES (1, 3, 'TRE')"})
        m_db->execute(QLatin1String(sql));
    // The first two columns order both tables uniquely: Destin by code, and CentroCostoSpesa by
    // its two keys.
    const QString order = m_db->columnsOf(table).mid(0, 2).join(QStringLiteral(", "));
    const QStringList before = rows(*m_db, table, order);
    m_folder->write(table + ".txt", file({mode, line}));
    const TabellaDecodifica t = tabella(table, VarianteTabelle::Aggiornamento);

    bool ended = false;
    try {
        CaricaTabella(*m_db, m_folder->file(table + ".txt"), table, t.campi, t.prefissiChiave,
                      VarianteTabelle::Aggiornamento, nullptr);
    } catch (const FineProgramma &) {
        ended = true;
    }
    if (!m_db->isOpen())
        m_db->reopen();
    // Accepted line: only row 2 takes the new text.
    if (refused.isEmpty()) {
        QVERIFY(!ended);
        QCOMPARE(rows(*m_db, table, order), QStringList({"2|NUOVA DESCRIZIONE", "4|QUATTRO", "25|VENTICINQUE"}));
        return;
    }
    QVERIFY(ended);
    QCOMPARE(UiScript::boxes().size(), 1);
    // The whole message is compared. It names the refused value as written, the column and "numero
    // intero", then record 1 and riga 2.
    QCOMPARE(UiScript::lastBox().text,
             QStringLiteral("Errore -2147217913 --> Il valore '") + refused
                 + QString::fromUtf8("' non è valido per la colonna ") + column
                 + QStringLiteral(" (numero intero).\r\ndurante l'aggiornamento della tabella ") + table
                 + QStringLiteral(", record 1.\n\rFile ") + table
                 + QStringLiteral(".txt, riga 2.\n\rImpossibile continuare."));
    // A refused key leaves the table as seeded.
    QCOMPARE(rows(*m_db, table, order), before);
}

void TestDecodingTables::debugResumesTheFile_data()
{
    // When true, the observer rewrites the file with the value closed as soon as the "Resume" box
    // appears.
    QTest::addColumn<bool>("mended");   // the file is put right while the boxes are shown
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("ended");
    QTest::newRow("mended, loads on resume") << true << 2 << false;
    // If the file stays wrong, the boxes stop at 9 and the load ends the program.
    QTest::newRow("persisting, bounded") << false << 9 << true;
}

// With DEBUG on the command line, a failed Avvio load shows its error and then "Resume", and reads
// the file again. The update variant ends at the first error even with DEBUG set.
void TestDecodingTables::debugResumesTheFile()
{
    QFETCH(bool, mended);
    QFETCH(int, boxes);
    QFETCH(bool, ended);
    ImpostaRigaComando({QStringLiteral("DEBUG")});
    const QString path = m_folder->file(QStringLiteral("Asse.txt"));
    m_folder->write(QStringLiteral("Asse.txt"), file({"INSTALLAZIONE", "#1#,#A#", "#2#,#B"}));
    // Called for every box shown. Only the "Resume" box triggers the rewrite, and only in the
    // mended row.
    UiScript::setBoxObserver([&](const ShownBox &box) {
        if (mended && box.text == QLatin1String("Resume"))
            m_folder->write(QStringLiteral("Asse.txt"), file({"INSTALLAZIONE", "#1#,#A#", "#2#,#B#"}));
    });
    bool wasEnded = false;
    try {
        CaricaTabella(*m_db, path, QStringLiteral("Asse"), 2, {QStringLiteral("CodAsse='")}, VarianteTabelle::Avvio,
                      nullptr);
    } catch (const FineProgramma &) {
        wasEnded = true;
    }
    QCOMPARE(wasEnded, ended);
    QCOMPARE(UiScript::boxes().size(), boxes);
    // In both rows the second box is "Resume", following the error box.
    QCOMPARE(UiScript::boxes().at(1).text, QStringLiteral("Resume"));
    // After the mended retry both lines are stored.
    if (!ended)
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM Asse")).toInt(), 2);

    // The update variant never resumes.
    UiScript::clear();
    m_folder->write(QStringLiteral("Asse.txt"), file({"INSTALLAZIONE", "#1#,#A"}));
    QVERIFY_THROWS_EXCEPTION(FineProgramma, CaricaTabella(*m_db, path, QStringLiteral("Asse"), 2,
                                                          {QStringLiteral("CodAsse='")},
                                                          VarianteTabelle::Aggiornamento, nullptr));
    QCOMPARE(UiScript::boxes().size(), 1);
}

void TestDecodingTables::emptyFileAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes goes on") << int(MsgResult::Yes);
    QTest::newRow("No ends the program") << int(MsgResult::No);
}

// Seeds a row and loads an empty Asse.txt in install mode, with the answer scripted. Yes must keep
// the table as it was, and No must end the program with the connection closed.
void TestDecodingTables::emptyFileAsks()
{
    QFETCH(int, answer);
    m_db->execute(QStringLiteral("INSERT INTO Asse VALUES ('1', 'Tenuto')"));
    QFile empty(m_folder->file(QStringLiteral("Asse.txt")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    gModoInstalla = true;
    // Scripts the answer of the next box, the empty-file question.
    UiScript::answerNext(MsgResult(answer));

    bool ended = false;
    try {
        CaricaTabella(*m_db, empty.fileName(), QStringLiteral("Asse"), 2, {QStringLiteral("CodAsse='")},
                      VarianteTabelle::Avvio, nullptr);
    } catch (const FineProgramma &) {
        ended = true;
    }
    QCOMPARE(UiScript::boxes().size(), 1);
    const ShownBox box = UiScript::lastBox();
    // The question names the file's full path with native separators.
    QCOMPARE(box.text, QStringLiteral("ATTENZIONE: il file ") + QDir::toNativeSeparators(empty.fileName())
                           + QStringLiteral(" è vuoto. Continuare l'operazione di aggiornamento sulle altre tabelle "
                                            "(scegliendo No il programma uscirà a Windows) ?"));
    QCOMPARE(box.title, kTitle);
    QCOMPARE(box.icon, MsgIcon::None);
    QCOMPARE(box.buttons, MsgButtons::YesNo);
    QCOMPARE(ended, MsgResult(answer) == MsgResult::No);
    // The connection is closed exactly when the program ends.
    QCOMPARE(m_db->isOpen(), !ended);
    // Yes goes on without emptying the table, even in install mode.
    if (!ended)
        QCOMPARE(rows(*m_db, QStringLiteral("Asse"), QStringLiteral("CodAsse")), QStringList{"1|Tenuto"});
}

// One value per row for a BOOLEAN column. Accented or plain sì, Vero and yes store 1, and falso
// and NO store 0. A non-zero number stores 1, zero stores 0, and any other word refuses the line.
void TestDecodingTables::yesNoValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("stored"); // -1: the line is refused
    QTest::newRow("sì, accented") << QString::fromUtf8("sì") << 1;
    QTest::newRow("SÌ") << QString::fromUtf8("SÌ") << 1;
    QTest::newRow("SI") << "SI" << 1;
    QTest::newRow("Vero") << "Vero" << 1;
    QTest::newRow("yes") << "yes" << 1;
    QTest::newRow("falso") << "falso" << 0;
    QTest::newRow("NO") << "NO" << 0;
    QTest::newRow("a number") << "2" << 1;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("a word") << "forse" << -1;
}

// Loads into a table created just for this test, which is not in any descriptor list. So the field
// count 2 and the numeric key prefix "Cod=" are passed directly.
void TestDecodingTables::yesNoValues()
{
    QFETCH(QString, value);
    QFETCH(int, stored);
    m_db->execute(QStringLiteral("CREATE TABLE SiNo (Cod INTEGER PRIMARY KEY, Attivo BOOLEAN)"));
    m_folder->write(QStringLiteral("SiNo.txt"), file({QStringLiteral("INSTALLAZIONE"), QStringLiteral("#1#,#%1#").arg(value)}));
    bool ended = false;
    try {
        CaricaTabella(*m_db, m_folder->file(QStringLiteral("SiNo.txt")), QStringLiteral("SiNo"), 2,
                      {QStringLiteral("Cod=")}, VarianteTabelle::Aggiornamento, nullptr);
    } catch (const FineProgramma &) {
        ended = true;
    }
    QCOMPARE(ended, stored < 0);
    if (stored >= 0)
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Attivo FROM SiNo WHERE Cod = 1")).toInt(), stored);
}

// A file of 32767 lines loads: one mode line and 32766 data lines. One more line is refused as a
// whole, and the previous contents stay.
void TestDecodingTables::tooManyLines()
{
    m_db->execute(QStringLiteral("INSERT INTO Destin VALUES (7, 'Tenuto')"));
    QStringList lines = {QStringLiteral("INSTALLAZIONE")};
    // Keys 1 to 32766, each with a text of D and its number.
    for (int i = 1; i < 32767; ++i)
        lines.append(QStringLiteral("#%1#,#D%1#").arg(i));
    m_folder->write(QStringLiteral("Destin.txt"), file(lines));
    const QString path = m_folder->file(QStringLiteral("Destin.txt"));
    // 32767 lines, the mode line included: the limit itself loads.
    CaricaTabella(*m_db, path, QStringLiteral("Destin"), 2, {QStringLiteral("CodDest=")}, VarianteTabelle::Avvio,
                  nullptr);
    // The install mode line emptied the table, so the seeded row 7 was replaced by D7 and 32766
    // rows remain.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM Destin")).toInt(), 32766);

    lines.append(QStringLiteral("#40000#,#Oltre#"));
    m_folder->write(QStringLiteral("Destin.txt"), file(lines));
    bool ended = false;
    try {
        CaricaTabella(*m_db, path, QStringLiteral("Destin"), 2, {QStringLiteral("CodDest=")}, VarianteTabelle::Avvio,
                      nullptr);
    } catch (const FineProgramma &) {
        ended = true;
    }
    QVERIFY(ended);
    QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Errore  6 --> ")));
    QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("tabella Destin, record 1.")));
    QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("File Destin.txt, riga 32768.")));
    if (!m_db->isOpen())
        m_db->reopen();
    // The failed run left the 32766 rows of the previous load.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM Destin")).toInt(), 32766);
}

void TestDecodingTables::flagFiles_data()
{
    // A name ending in '/' becomes a folder with a file inside, so the flag cannot be deleted.
    QTest::addColumn<QStringList>("flags");        // files to create; a name ending in '/' is a folder
    QTest::addColumn<QString>("boxText");          // "" = no box
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("left");         // flag entries still there afterwards

    const QString both = QStringLiteral(
        "Rilevata presenza di entrambi i files INSTALLA.TAB e AGGIORNA.TAB. \r\n"
        "Ambiguità nell'operazione da eseguire sulle tabelle di decodifica. \r\n"
        "Impossibile continuare. Si procederà con il caricamento della procedura senza alcuna modifica delle "
        "tabelle di decodifica.");
    // With no flag nothing is loaded, no box appears and Asse.txt stays.
    QTest::newRow("neither") << QStringList{} << QString() << 0 << QString() << false << QStringList{};
    // Flag names are matched ignoring letter case. Both flags together show the ambiguity box,
    // load nothing and are both kept.
    QTest::newRow("both") << QStringList{"installa.tab", "AGGIORNA.TAB"} << both << int(MsgIcon::Exclamation)
                          << "Installa/Aggiorna tabelle di decodifica" << false
                          << QStringList{"installa.tab", "AGGIORNA.TAB"};
    // A flag in mixed case is still recognised and removed after the load.
    QTest::newRow("install, any case") << QStringList{"Installa.Tab"} << QString() << 0 << QString() << true
                                       << QStringList{};
    QTest::newRow("update") << QStringList{"aggiorna.tab"} << QString() << 0 << QString() << true << QStringList{};
    // A folder named installa.tab cannot be removed. This stops the run with a critical box before
    // any table loads, and the folder remains.
    QTest::newRow("flag that cannot be deleted")
        << QStringList{"installa.tab/"}
        << "Impossibile aggiornare le tabelle di decodifica (file flag non cancellabile)" << int(MsgIcon::Critical)
        << "KARVELOS" << false << QStringList{"installa.tab"};
}

// Creates the flags and an Asse.txt, then runs the start-up variant. The box, the rows loaded,
// whether Asse.txt was moved away, the run-start reports and which flags remain must all agree
// with the row.
void TestDecodingTables::flagFiles()
{
    QFETCH(QStringList, flags);
    QFETCH(QString, boxText);
    QFETCH(int, icon);
    QFETCH(QString, boxTitle);
    QFETCH(bool, loaded);
    QFETCH(QStringList, left);

    for (const QString &f : flags) {
        if (f.endsWith(QLatin1Char('/'))) {
            QDir(m_folder->path()).mkpath(f + QStringLiteral("inside"));
            m_folder->write(f + QStringLiteral("inside/x"), QStringLiteral("x"));
        } else {
            m_folder->write(f, QString());
        }
    }
    m_folder->write(QStringLiteral("Asse.txt"), file({"INSTALLAZIONE", "#1#,#Occupazione#"}));
    Recorder progress;
    InstallaAggiornaTabelle(*m_db, VarianteTabelle::Avvio, &progress);

    if (boxText.isEmpty()) {
        QCOMPARE(UiScript::boxes().size(), 0);
    } else {
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, boxText);
        QCOMPARE(int(UiScript::lastBox().icon), icon);
        QCOMPARE(UiScript::lastBox().title, boxTitle);
        QCOMPARE(UiScript::lastBox().buttons, MsgButtons::Ok);
    }
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM Asse")).toInt(), loaded ? 1 : 0);
    // A loaded file no longer sits in the program folder. An unloaded one stays where it was.
    QCOMPARE(QFileInfo::exists(m_folder->file(QStringLiteral("Asse.txt"))), !loaded);
    QCOMPARE(progress.started.size(), loaded ? 1 : 0);
    for (const QString &f : flags) {
        const QString name = f.endsWith(QLatin1Char('/')) ? f.chopped(1) : f;
        QCOMPARE(QFileInfo::exists(m_folder->file(name)), left.contains(name));
    }
    // The busy cursor is released on every path, the early stops included.
    QVERIFY(!Hourglass::isBusy());
}

void TestDecodingTables::runMovesLoadedFilesToCar()
{
    // An older copy in the archive folder, spelt another way: one folder, the file replaced.
    QDir(m_folder->path()).mkdir(QStringLiteral("CAR"));
    // An older archived copy named in upper case.
    m_folder->write(QStringLiteral("CAR/ASSE.TXT"), QStringLiteral("vecchio"));
    m_folder->write(QStringLiteral("installa.tab"), QString());
    m_folder->write(QStringLiteral("Asse.txt"), file({"INSTALLAZIONE", "#1#,#Occupazione#"}));
    // Lower-case name, and no mode line: its only line is consumed as the mode line, so Misura
    // stays empty but the file is still archived.
    m_folder->write(QStringLiteral("misura.TXT"), file({"#1#,#8I#,#Accesso#"}));
    // Istituti is not loaded by the start-up variant.
    m_folder->write(QStringLiteral("Istituti.txt"), file({"INSTALLAZIONE", "#1#,#Liceo#"}));

    Recorder progress;
    InstallaAggiornaTabelle(*m_db, VarianteTabelle::Avvio, &progress);

    // One run start, in install mode, as installa.tab asks.
    QCOMPARE(progress.started, QList<bool>{true});
    QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("installa.tab"))));
    QStringList archived = QDir(m_folder->file(QStringLiteral("CAR"))).entryList(QDir::Files, QDir::Name);
    // Archived names take the table's own spelling, Asse.txt and Misura.txt. The upper-case
    // ASSE.TXT is replaced rather than kept beside them.
    QCOMPARE(archived, (QStringList{"Asse.txt", "Misura.txt"}));
    int archives = 0;
    // Counts folders named car in any letter case. Exactly one shows the run reused CAR instead of
    // creating a second folder.
    for (const QString &d : QDir(m_folder->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        archives += d.compare(QStringLiteral("car"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    QCOMPARE(archives, 1);
    // The archive holds the file just loaded, not the old copy.
    QCOMPARE(m_folder->read(QStringLiteral("CAR/Asse.txt")), file({"INSTALLAZIONE", "#1#,#Occupazione#"}));
    // The start-up run does not load Istituti: its file stays.
    QVERIFY(QFileInfo::exists(m_folder->file(QStringLiteral("Istituti.txt"))));
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM Istituti")).toInt(), 0);
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM Misura")).toInt(), 0);  // its row was the mode line

    // The update run loads it, and a new archive folder is created when none exists.
    QDir(m_folder->file(QStringLiteral("CAR"))).removeRecursively();
    m_folder->write(QStringLiteral("aggiorna.tab"), QString());
    // The update variant loads Istituti.txt and creates the archive folder again, named Car.
    InstallaAggiornaTabelle(*m_db, VarianteTabelle::Aggiornamento, nullptr);
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT DesIsti FROM Istituti")).toString(), QStringLiteral("Liceo"));
    QVERIFY(QFileInfo::exists(m_folder->path() + QStringLiteral("/Car/Istituti.txt")));
}

// A run that ends on its third table leaves a marker file and its flag. The next start announces
// the interrupted load and loads only the tables the first run did not finish.
void TestDecodingTables::runCutShortIsTakenUpAgain()
{
    m_folder->write(QStringLiteral("installa.tab"), QString());
    m_folder->write(QStringLiteral("Asse.txt"), file({"INSTALLAZIONE", "#1#,#Occupazione#"}));
    m_folder->write(QStringLiteral("Misura.txt"), file({"INSTALLAZIONE", "#1#,#8I#,#Accesso#"}));
    // The third table fails: the program ends there, as after a kill.
    m_folder->write(QStringLiteral("Azione.txt"), file({"INSTALLAZIONE", "#1#,#8I#,#senza chiusura"}));
    m_folder->write(QStringLiteral("Destin.txt"), file({"INSTALLAZIONE", "#1#,#Disoccupati#"}));
    bool ended = false;
    try {
        InstallaAggiornaTabelle(*m_db, VarianteTabelle::Avvio, nullptr);
    } catch (const FineProgramma &) {
        ended = true;
    }
    // The failing table ends the program through FineProgramma.
    QVERIFY(ended);
    // The flag stays and tabelle.incorso is written, so the next start can detect the interrupted
    // run.
    QVERIFY(QFileInfo::exists(m_folder->file(QStringLiteral("installa.tab"))));
    QVERIFY(QFileInfo::exists(m_folder->file(QStringLiteral("tabelle.incorso"))));
    QVERIFY(QFileInfo::exists(m_folder->file(QStringLiteral("Destin.txt"))));
    // Destin comes after the failing Azione and was not loaded.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM Destin")).toInt(), 0);

    // The next start says so and loads what was left, and only that.
    if (!m_db->isOpen())
        m_db->reopen();
    // Resets state as a new start would, after the program ended.
    AzzeraTerminazione();
    UiScript::clear();
    // Asse is changed after it loaded. If the resumed run loaded Asse again, this text would be
    // overwritten.
    m_db->execute(QStringLiteral("UPDATE Asse SET DesAsse = 'Cambiata dopo'"));
    // Azione.txt is corrected so the resumed run can finish.
    m_folder->write(QStringLiteral("Azione.txt"), file({"INSTALLAZIONE", "#1#,#8I#,#A1#,#Orientamento#"}));
    Recorder progress;
    InstallaAggiornaTabelle(*m_db, VarianteTabelle::Avvio, &progress);
    // The only box is the information notice about the unfinished load.
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Installa/Aggiorna tabelle di decodifica"));
    QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Il caricamento delle tabelle di decodifica non si è concluso.")));
    QCOMPARE(progress.started, QList<bool>{true});
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT DesAzione FROM Azione")).toString(), QStringLiteral("Orientamento"));
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT DesDest FROM Destin")).toString(), QStringLiteral("Disoccupati"));
    // Asse keeps the change, so it was not loaded again.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT DesAsse FROM Asse")).toString(), QStringLiteral("Cambiata dopo"));
    // A completed run removes both the flag and the marker.
    QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("installa.tab"))));
    QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("tabelle.incorso"))));

    // A complete run afterwards says nothing of the kind.
    UiScript::clear();
    // A later run with a new flag shows no notice, because the marker is gone.
    m_folder->write(QStringLiteral("aggiorna.tab"), QString());
    InstallaAggiornaTabelle(*m_db, VarianteTabelle::Avvio, nullptr);
    QCOMPARE(UiScript::boxes().size(), 0);
    QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("aggiorna.tab"))));
}

// installa.tab asks for install mode, but each file's mode line decides. Asse.txt switches to
// update, and Misura.txt's unrecognised first line keeps update, so the existing Misura row
// survives.
void TestDecodingTables::updateRunKeepsModeAcrossFiles()
{
    m_db->execute(QStringLiteral("INSERT INTO Misura VALUES ('1', '8I', 'Vecchia')"));
    m_folder->write(QStringLiteral("installa.tab"), QString());
    m_folder->write(QStringLiteral("Asse.txt"), file({"AGGIORNAMENTO", "#1#,#Occupazione#"}));
    m_folder->write(QStringLiteral("Misura.txt"), file({"qualcosa", "#1#,#8II#,#Giovani#"}));
    InstallaAggiornaTabelle(*m_db, VarianteTabelle::Avvio, nullptr);
    QCOMPARE(gModoInstalla, false);
    QCOMPARE(rows(*m_db, QStringLiteral("Misura"), QStringLiteral("CodMisura")),
             (QStringList{"1|8I|Vecchia", "1|8II|Giovani"}));
}

// Checks two progress displays. LblContProgress writes into the child label named LblCont, and
// StartWindowProgress fills the five labels of the start window, found by object name, and shows
// the window.
void TestDecodingTables::lblContShowsProgress()
{
    QWidget main;
    auto *label = new QLabel(&main);
    label->setObjectName(QStringLiteral("LblCont"));
    LblContProgress progress(&main);
    m_folder->write(QStringLiteral("aggiorna.tab"), QString());
    m_folder->write(QStringLiteral("Destin.txt"), file({"AGGIORNAMENTO", "#1#,#A#", "#2#,#B#"}));
    InstallaAggiornaTabelle(*m_db, VarianteTabelle::Aggiornamento, &progress);
    // The final text names the table and its 2 data lines.
    QCOMPARE(label->text(), QStringLiteral("Caricamento: Destin - 2"));

    QWidget avvio;
    auto *layout = new QVBoxLayout(&avvio);
    // The object names must match exactly, since the labels are looked up by name.
    for (const char *name : {"lblTitolo", "Label4", "lblFile", "lblTabe", "lblNRec"}) {
        auto *l = new QLabel(&avvio);
        l->setObjectName(QLatin1String(name));
        layout->addWidget(l);
    }
    StartWindowProgress start(&avvio);
    m_folder->write(QStringLiteral("aggiorna.tab"), QString());
    m_folder->write(QStringLiteral("Certif.txt"), file({"AGGIORNAMENTO", "#1#,#Attestato#"}));
    // The start-up variant with StartWindowProgress. Certif.txt holds one data line.
    InstallaAggiornaTabelle(*m_db, VarianteTabelle::Avvio, &start);
    auto text = [&](const char *name) { return avvio.findChild<QLabel *>(QLatin1String(name))->text(); };
    QVERIFY(avvio.isVisible());
    QCOMPARE(text("lblTitolo"), QStringLiteral("AGGIORNAMENTO TABELLE"));
    QCOMPARE(text("Label4"), QStringLiteral("Attendere ...."));
    // lblFile shows the file's full path, lblTabe the table name and lblNRec the row count.
    QCOMPARE(text("lblFile"), m_folder->file(QStringLiteral("Certif.txt")));
    QCOMPARE(text("lblTabe"), QStringLiteral("Certif"));
    QCOMPARE(text("lblNRec"), QStringLiteral("1"));
}

// Copies every file under resources/tabelle, installa.tab included, and runs the update variant.
// No box may appear, every table in the update list must hold rows and have its file archived in
// Car, and spot checks cover accents, apostrophes, composite keys and value ranges.
void TestDecodingTables::sampleSetLoads()
{
    QDirIterator it(resourcesDir() + QStringLiteral("/tabelle"), QDir::Files);
    while (it.hasNext()) {
        it.next();
        QVERIFY(QFile::copy(it.filePath(), m_folder->file(it.fileName())));
    }
    // Without installa.tab in the sample set the run would load nothing.
    QVERIFY(QFileInfo::exists(m_folder->file(QStringLiteral("installa.tab"))));
    InstallaAggiornaTabelle(*m_db, VarianteTabelle::Aggiornamento, nullptr);
    QCOMPARE(UiScript::boxes().size(), 0);

    for (const TabellaDecodifica &t : ElencoTabelleDecodifica(VarianteTabelle::Aggiornamento)) {
        QVERIFY2(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t.nome).toInt() > 0, qPrintable(t.nome));
        // Each loaded file must have been moved into the Car folder under the table's own name.
        QVERIFY(QFileInfo::exists(m_folder->path() + QStringLiteral("/Car/") + t.nome + QStringLiteral(".txt")));
    }
    // At least 300 municipalities loaded from the sample set.
    QVERIFY(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM Comuni")).toInt() >= 300);
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT DesProv FROM Province WHERE REGIONE = 0 AND Prov = '000'")).toString(),
             QStringLiteral("SUPER-PROVINCIA"));
    // An accented name stored as written.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT Denominazione FROM Comuni WHERE CodComune = '040012'")).toString(),
             QStringLiteral("FORLÌ"));
    // An apostrophe inside a value.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT Denominazione FROM Comuni WHERE CodComune = '066049'")).toString(),
             QStringLiteral("L'AQUILA"));
    // Each key, written as axis, measure and action joined with '.', appears exactly once in
    // Azione.
    for (const QString &key : {QStringLiteral("1.8II.2.04.07"), QStringLiteral("2.9I.7.01.01")})
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM Azione WHERE CodAsse || '.' || CodMisura || '.' || "
                                             "CodAzione = ?"),
                              {key})
                     .toInt(),
                 1);
    // The activity code is a byte in the applications and the operators.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM AttEcono WHERE AttEcono < 0 OR AttEcono > 255")).toInt(),
             0);
    // Each component type appears exactly once.
    for (const QString &tipo : {QStringLiteral("SL"), QStringLiteral("UO")})
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM TipoCompo WHERE TipoCompo = ?"), {tipo}).toInt(), 1);
}

QTEST_MAIN(TestDecodingTables)
#include "tst_decodingtables.moc"
