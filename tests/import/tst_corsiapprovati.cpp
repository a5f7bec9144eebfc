// The approved-courses file: its conversions, the import into CorsiApprovati and the run with its
// safety copy and the archives CAR and BAD.
#include "DbPeer.h"
#include "TestDatabase.h"

#include "ground/CorsiDB.h"
#include "ground/FileRoutines.h"
#include "ground/QueryHelpers.h"
#include "import/mdAggiornaCorsiApprovati.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

// A valid record: fields 0 to 41.
QStringList campiBase(int id = 50101)
{
    // Fields of note: 0 is IdAttivita, 3 is Operatore (12), 7 is CodDiret (3), 9 is Componente
    // (1), 12 is DenCorso, 26 is DurataAnnOre (600), 27 is NumAll (15) and 41 is PROV ("022").
    QStringList c = {QString::number(id), "", "A", "12", "2018/00101", "2018", "", "3", "2018", "1", "", "AB0001",
                     "Operatore amministrativo", "01", "02", "C", "1", "12", "1", "4", "2018", "2", "2018", "1", "3",
                     "2", "600", "15", "600", "2", "1", "CV", "12", "10.0.0.1", "445", "P-2018-00445", "2018", "01",
                     "D-2018-0099", "UT0099", "2", "022"};
    // Q_ASSERT is checked only in debug builds.
    Q_ASSERT(c.size() == 42);
    return c;
}

// Wraps each field in # and joins the fields with commas, so that {"1", "", "A"} becomes
// "#1#,##,#A#".
QString riga(const QStringList &campi)
{
    QStringList out;
    for (const QString &c : campi)
        out << QLatin1Char('#') + c + QLatin1Char('#');
    return out.join(QLatin1Char(','));
}

// Returns a base record with one field replaced; con(7, "256", 2), for example, is course 2 with
// 256 in CodDiret.
QString con(int campo, const QString &valore, int id = 50101)
{
    QStringList c = campiBase(id);
    c[campo] = valore;
    return riga(c);
}

// Searches the column/value pairs that ScomponiRecord left in ValoriCorsoApprovato(). An unknown
// column yields the text "<assente>", which equals no expected value, so a misspelt column fails
// the check instead of passing.
QVariant valoreDi(const QString &colonna)
{
    for (const auto &v : ValoriCorsoApprovato())
        if (v.first == colonna)
            return v.second;
    return QVariant(QStringLiteral("<assente>"));
}

// Reads the course by IdAttivita through CorsiDB. A missing row comes back as the text "<nessuna
// riga>", so runFallito can check absence with an ordinary comparison.
QVariant colonnaDb(qint32 id, const QString &colonna)
{
    Recordset rs;
    rs.open(CorsiDB, QStringLiteral("SELECT * FROM CorsiApprovati WHERE IdAttivita = ?"), {id});
    if (rs.eof())
        return QVariant(QStringLiteral("<nessuna riga>"));
    return rs.Field(colonna);
}

int righeDb()
{
    return ValoreQuery(QStringLiteral("SELECT COUNT(*) FROM CorsiApprovati")).toInt();
}

const QString titoloErrore = QStringLiteral("Aggiornamento Base Dati - Acquisizione Corsi Finanziati");

}

class TestCorsiApprovati : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProgramFolder> m_cartella;

    QString file() const { return m_cartella->file(NomeFileCorsiApprovati()); }
    // Lines are joined with CRLF and the last line gets none, so the file ends right after its
    // last record.
    void scrivi(const QStringList &righe) { m_cartella->write(NomeFileCorsiApprovati(), righe.join("\r\n")); }
    // Writes the bytes exactly as given, with no text encoding, for the tests that need NUL,
    // control or undefined bytes in the file.
    void scriviByte(const QByteArray &b)
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b);
    }

private slots:
    // The callback given to ImpostaInizializzazione reopens the test database at gPathDB; cleanup
    // clears it again, so no test sees another test's callback.
    void init()
    {
        m_cartella = std::make_unique<TestProgramFolder>();
        // The conversions need no database.
        if (QByteArray(QTest::currentTestFunction()) == "conversioni")
            return;
        gPathDB = TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator());
        ImpostaInizializzazione([] { TestDatabase::open(gPathDB); });
    }
    void cleanup()
    {
        // The database is closed before the folder is reset, so its file can be removed along with
        // the folder.
        CorsiDB.close();
        ImpostaInizializzazione(nullptr);
        m_cartella.reset();
    }

    // One field of a line: the value its column takes, or the error that ends the import.
    void conversioni_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<QVariant>("atteso");
        // 0 means the line converts; otherwise it is the number RuntimeError carries. Going by the
        // messages in importFallito_data, 13 is a type mismatch and 6 an overflow.
        QTest::addColumn<int>("errore");
        const QVariant nullo;
        QTest::newRow("empty optional number is Null") << con(1, "") << "IdCorsoPrincipale" << nullo << 0;
        QTest::newRow("empty text is empty text") << con(11, "") << "CodQualif" << QVariant(QString("")) << 0;
        // In a text column, NULL is just four letters. In a number column it is a type mismatch,
        // and so is a field of blanks, although a truly empty optional number becomes Null.
        QTest::newRow("the text NULL stays text") << con(11, "NULL") << "CodQualif" << QVariant("NULL") << 0;
        QTest::newRow("NULL in a number") << con(27, "NULL") << "NumAll" << nullo << 13;
        QTest::newRow("blanks in an optional number") << con(27, "  ") << "NumAll" << nullo << 13;
        // Unlike the optional IdCorsoPrincipale, the fields IdAttivita, Operatore and Componente
        // may not be empty.
        QTest::newRow("empty IdAttivita") << con(0, "") << "IdAttivita" << nullo << 13;
        QTest::newRow("empty Operatore") << con(3, "") << "Operatore" << nullo << 13;
        QTest::newRow("empty Componente") << con(9, "") << "Componente" << nullo << 13;
        // Leading zeros are read as plain decimal, so "0050101" gives 50101.
        QTest::newRow("leading zeros") << con(0, "0050101") << "IdAttivita" << QVariant(50101) << 0;
        // The key names the course a line overwrites: rounded, it would name another one.
        QTest::newRow("IdAttivita with a fraction") << con(0, "50101,5") << "IdAttivita" << nullo << 13;
        // The comma is the decimal mark ("2,5" rounds to 2 below). A point is refused in these
        // fields as well, so "50.101" is never read as 50101.
        QTest::newRow("IdAttivita with a point") << con(0, "50.101") << "IdAttivita" << nullo << 13;
        QTest::newRow("IdAttivita in exponent form") << con(0, "5e4") << "IdAttivita" << nullo << 13;
        QTest::newRow("IdAttivita with blanks around") << con(0, " 50101 ") << "IdAttivita" << QVariant(50101) << 0;
        // So do the fields that point at another row: rounded, the course would belong to another one.
        QTest::newRow("Operatore with a fraction") << con(3, "13,5") << "Operatore" << nullo << 13;
        QTest::newRow("Componente with a fraction") << con(9, "1,5") << "Componente" << nullo << 13;
        QTest::newRow("SedeOcca with a fraction") << con(10, "1003,5") << "SedeOcca" << nullo << 13;
        QTest::newRow("IdCorsoPrincipale with a fraction") << con(1, "50101,5") << "IdCorsoPrincipale" << nullo << 13;
        QTest::newRow("Operatore with a point") << con(3, "12.0") << "Operatore" << nullo << 13;
        QTest::newRow("blanks in IdCorsoPrincipale") << con(1, "  ") << "IdCorsoPrincipale" << nullo << 13;
        QTest::newRow("IdCorsoPrincipale with blanks around") << con(1, " 50101 ") << "IdCorsoPrincipale"
                                                              << QVariant(50101) << 0;
        QTest::newRow("Operatore with leading zeros") << con(3, "00123") << "Operatore" << QVariant(123) << 0;
        QTest::newRow("SedeOcca 1003") << con(10, "1003") << "SedeOcca" << QVariant(1003) << 0;
        // Componente keeps a 16-bit range, so 40000 overflows while SedeOcca's 1003 fits.
        QTest::newRow("Componente still 16-bit") << con(9, "40000") << "Componente" << nullo << 6;
        QTest::newRow("blanks around a number") << con(26, " 600 ") << "DurataAnnOre" << QVariant(600) << 0;
        // Halves round to even: 2,5 gives 2 and 3,5 gives 4.
        QTest::newRow("half to even down") << con(27, "2,5") << "NumAll" << QVariant(2) << 0;
        QTest::newRow("half to even up") << con(27, "3,5") << "NumAll" << QVariant(4) << 0;
        // CodDiret takes 0 to 255: both 256 and -1 give error 6.
        QTest::newRow("8-bit 255") << con(7, "255") << "CodDiret" << QVariant(255) << 0;
        QTest::newRow("8-bit 256") << con(7, "256") << "CodDiret" << nullo << 6;
        QTest::newRow("8-bit negative") << con(7, "-1") << "CodDiret" << nullo << 6;
        QTest::newRow("16-bit 40000") << con(27, "40000") << "NumAll" << nullo << 6;
        QTest::newRow("SedeOcca is 16-bit") << con(10, "40000") << "SedeOcca" << nullo << 6;
        // DurataAnnOre is a signed 32-bit value: 2147483647 fits and one more overflows.
        QTest::newRow("32-bit limit") << con(26, "2147483647") << "DurataAnnOre" << QVariant(2147483647) << 0;
        QTest::newRow("beyond 32 bits") << con(26, "2147483648") << "DurataAnnOre" << nullo << 6;
        // The field is cut to the column's width before it is trimmed. "  X" therefore ends up
        // empty, which shows that CodObiettiv_Rif is at most two characters wide.
        QTest::newRow("text cut then trimmed") << con(13, "  X") << "CodObiettiv_Rif" << QVariant(QString("")) << 0;
        // A name of 201 characters keeps its first 200: 199 times a, then b.
        QTest::newRow("DenCorso first 200") << con(12, QString(199, 'a') + "bc") << "DenCorso"
                                            << QVariant(QString(199, 'a') + "b") << 0;
        // An empty ProgrAccorp leaves CodDiret at 3, and an empty CodDiret on its own becomes Null
        // without an error.
        QTest::newRow("ProgrAccorp empty, CodDiret kept") << con(6, "") << "CodDiret" << QVariant(3) << 0;
        QTest::newRow("CodDiret empty alone") << con(7, "") << "CodDiret" << nullo << 0;
        // A line of 10 fields is accepted: the missing number fields become Null and the missing
        // text fields empty.
        QTest::newRow("short line: numbers Null")
            << riga(campiBase().mid(0, 10)) << "StatoAvanzamento" << nullo << 0;
        QTest::newRow("short line: texts empty") << riga(campiBase().mid(0, 10)) << "PROV" << QVariant(QString("")) << 0;
        // Three extra fields are ignored, ten extra give error 9. These rows do not show where
        // between the two the limit lies.
        QTest::newRow("45 fields") << riga(campiBase() + QStringList{"x", "y", "z"}) << "PROV" << QVariant("022") << 0;
        QTest::newRow("52 fields") << riga(campiBase() + QStringList(10, "x")) << "PROV" << nullo << 9;
        // Without its last #, the final field gives error 6.
        QTest::newRow("no closing #") << riga(campiBase()).chopped(1) << "PROV" << nullo << 6;
    }
    // If ScomponiRecord throws, only its error number is compared. If it does not,
    // QCOMPARE(errore, 0) fails every row that expected an error. Null-ness is compared before the
    // text, so Null and empty text stay apart even though both print as empty.
    void conversioni()
    {
        QFETCH(QString, linea);
        QFETCH(QString, colonna);
        QFETCH(QVariant, atteso);
        QFETCH(int, errore);
        try {
            ScomponiRecord(linea.trimmed());
            const QVariant v = valoreDi(colonna);
            QCOMPARE(errore, 0);
            QCOMPARE(Convert::isNull(v), Convert::isNull(atteso));
            if (!Convert::isNull(atteso))
                QCOMPARE(v.toString(), atteso.toString());
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), errore);
        }
    }

    // Rows of the table are added or overwritten, never deleted; the later of two equal keys wins.
    void importaESovrascrive()
    {
        // Row 1 appears in the file and must be overwritten; row 7 does not and must survive.
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, Componente, DenCorso, "
                                       "NumAll) VALUES (1, 'A', 12, 1, 'VECCHIO', 99)"));
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, Componente, DenCorso) "
                                       "VALUES (7, 'A', 12, 1, 'NON NEL FILE')"));
        // Emptying NumAll and DenCorso of course 1 checks that Null and empty text replace the old
        // 99 and VECCHIO. Course 2 comes twice with different names, and the surrounding blanks on
        // the first line check that lines are trimmed.
        QStringList c = campiBase(1);
        c[27] = "";
        c[12] = "";
        QStringList doppio = campiBase(2);
        doppio[12] = "SECONDA VERSIONE";
        scrivi({"  " + riga(c) + "  ", riga(campiBase(2)), riga(doppio)});
        QVERIFY(AggiornaCorsiApprovati(file(), QStringLiteral("CorsiApprovati")));
        QVERIFY(UiScript::boxes().isEmpty());
        // Three rows: courses 1 and 2 from the file plus course 7, which was already there.
        QCOMPARE(righeDb(), 3);
        QVERIFY(Convert::isNull(colonnaDb(1, "NumAll")));
        QCOMPARE(colonnaDb(1, "DenCorso").toString(), QString(""));
        QCOMPARE(colonnaDb(1, "ProgrAttivita").toString(), QString("2018/00101"));
        QCOMPARE(colonnaDb(1, "ProvviProgAcc").toString(), QString("01"));
        QCOMPARE(colonnaDb(2, "DenCorso").toString(), QString("SECONDA VERSIONE"));
        QCOMPARE(colonnaDb(7, "DenCorso").toString(), QString("NON NEL FILE"));
        // After the import, the shared recordset is closed and left with no filter.
        QVERIFY(!DE.rsCorsiApprovati.isOpen());
        QVERIFY(DE.rsCorsiApprovati.filter().isEmpty());
    }

    // What ends an import: the message shown, naming the file and the line, and not a row written.
    void importFallito_data()
    {
        QTest::addColumn<QByteArray>("contenuto");
        QTest::addColumn<QString>("testo");
        // The messages read "Errore", the number and its text, then "\n\r", then this context
        // naming the file, then the line counted from 1.
        const QString errore = "durante il caricamento dei CORSI FINANZIATI SULLA DIRETTIVA\n\rFile CorsiApprovati.tx1, ";
        const QString vuoto = "ATTENZIONE: il file CorsiApprovati.tx1 risulta vuoto. Impossibile continuare "
                              "l'operazione di aggiornamento.";
        const QString formato = "Errore  321 --> Formato di file non valido\n\r" + errore;
        QTest::newRow("no bytes") << QByteArray() << vuoto;
        QTest::newRow("one empty line") << QByteArray("\r\n")
                                        << "Errore  13 --> Tipo non corrispondente\n\r" + errore + "riga 1.";
        QTest::newRow("empty line after the last record")
            << (riga(campiBase(1)) + "\r\n" + riga(campiBase(2)) + "\r\n\r\n").toLatin1()
            << "Errore  13 --> Tipo non corrispondente\n\r" + errore + "riga 3.";
        // A literal EOF line is not taken as an end mark but parsed as a record, and it fails with
        // error 6 like a field missing its closing #.
        QTest::newRow("EOF line") << (riga(campiBase(1)) + "\r\nEOF\r\n").toLatin1()
                                  << "Errore  6 --> Overflow\n\r" + errore + "riga 2.";
        QTest::newRow("overflow on the second line")
            << (riga(campiBase(1)) + "\r\n" + con(7, "256", 2)).toLatin1()
            << "Errore  6 --> Overflow\n\r" + errore + "riga 2.";

        // Bytes that are not Windows-1252 text, in the course name of the second line.
        auto conNome = [](const QByteArray &nome) {
            return (riga(campiBase(1)) + "\r\n" + con(12, "@", 2) + "\r\n").toLatin1().replace("@", nome);
        };
        QTest::newRow("NUL") << conNome(QByteArray("CORSO\0BASE", 10)) << formato + "riga 2: carattere nullo (NUL).";
        QTest::newRow("control character")
            << conNome("CORSO\x07" "BASE") << formato + "riga 2: carattere di controllo (codice 7).";
        // These are the five bytes Windows-1252 leaves undefined. The message gives each in
        // upper-case hex, for example 0x8D.
        for (const char b : {'\x81', '\x8d', '\x8f', '\x90', '\x9d'})
            QTest::addRow("undefined byte 0x%02X", uchar(b))
                << conNome(QByteArray("CORSO ") + b)
                << formato
                       + QString("riga 2: byte 0x%1, che non è un carattere Windows-1252.")
                             .arg(QString::number(uchar(b), 16).toUpper());
        // Well-formed UTF-8 is named as UTF-8 rather than as a stray byte, and so is UTF-8 whose
        // last character is cut, leaving a lone 0xC3.
        QTest::newRow("UTF-8") << conNome(QString::fromUtf8("CITTÀ DELL'ACQUA – CORSO è").toUtf8())
                               << formato + QString::fromUtf8("riga 2: testo in UTF-8 anziché Windows-1252.");
        QTest::newRow("UTF-8 cut inside its last character")
            << conNome(QString::fromUtf8("PERCHÈ").toUtf8()) + "\xc3"
            << formato + QString::fromUtf8("riga 2: testo in UTF-8 anziché Windows-1252.");
    }
    // Each failure shows exactly one critical box, writes no row, closes the recordset and leaves
    // no transaction open.
    void importFallito()
    {
        QFETCH(QByteArray, contenuto);
        QFETCH(QString, testo);
        scriviByte(contenuto);
        QVERIFY(!AggiornaCorsiApprovati(file(), QStringLiteral("CorsiApprovati")));
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, testo);
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(righeDb(), 0);
        QVERIFY(!DE.rsCorsiApprovati.isOpen());
        QVERIFY(!CorsiDB.inTransaction());
    }

    // Every line stored, then the commit refused (a full disk, another workstation's lock): no line
    // of the file is named, since none of them is at fault.
    void commitRifiutato()
    {
        scrivi({riga(campiBase(1)), riga(campiBase(2))});
        // A commit hook that returns non-zero turns the COMMIT into a rollback. It is removed
        // right after the call, so cleanup and later tests commit normally.
        sqlite3_commit_hook(CorsiDB.handle(), [](void *) { return 1; }, nullptr);
        const bool caricato = AggiornaCorsiApprovati(file(), QStringLiteral("CorsiApprovati"));
        sqlite3_commit_hook(CorsiDB.handle(), nullptr, nullptr);
        QVERIFY(!caricato);
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, titoloErrore);
        // The message ends with the context alone, without ", riga N.".
        QVERIFY2(UiScript::lastBox().text.endsWith("\n\rdurante il caricamento dei CORSI FINANZIATI SULLA DIRETTIVA"),
                 qPrintable(UiScript::lastBox().text));
        QCOMPARE(righeDb(), 0);
        QVERIFY(!CorsiDB.inTransaction());
    }

    // The region's own code page loads as it is: accents, the euro sign and a tab inside a value.
    void testoWindows1252()
    {
        // In Windows-1252, 0xE0 is à, 0x96 the en dash, 0xE8 è and 0x80 the euro sign; the tab
        // stays inside DenCorso.
        scriviByte((con(12, "@") + "\r\n").toLatin1().replace("@", "citt\xe0 dell'acqua \x96 caff\xe8\t5 \x80"));
        QVERIFY(AggiornaCorsiApprovati(file(), QStringLiteral("CorsiApprovati")));
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(colonnaDb(50101, "DenCorso").toString(), QString::fromUtf8("città dell'acqua – caffè\t5 €"));
    }

    // The end-of-file mark of older Windows tools is no line of its own.
    void fineFileCtrlZ()
    {
        // The 0x1A after the final CRLF adds no line: two rows load.
        scriviByte((riga(campiBase(1)) + "\r\n" + riga(campiBase(2)) + "\r\n\x1a").toLatin1());
        QVERIFY(AggiornaCorsiApprovati(file(), QStringLiteral("CorsiApprovati")));
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(righeDb(), 2);
    }

    void fileMancante()
    {
        // The missing file is reported with error 53 under the usual error title.
        QVERIFY(!AggiornaCorsiApprovati(file(), QStringLiteral("CorsiApprovati")));
        QCOMPARE(UiScript::lastBox().title, titoloErrore);
        QVERIFY(UiScript::lastBox().text.startsWith("Errore  53 --> "));
    }

    void limiteRighe()
    {
        QStringList righe;
        // 32767, the largest signed 16-bit value, is how many lines still load. One more gives an
        // overflow.
        for (int i = 1; i <= 32767; ++i)
            righe << riga(campiBase(i));
        scrivi(righe);
        QVERIFY(AggiornaCorsiApprovati(file(), QStringLiteral("CorsiApprovati")));
        QCOMPARE(righeDb(), 32767);

        // The table is emptied first, so a count of 0 afterwards shows that the 32767 lines before
        // the overflow were rolled back too.
        CorsiDB.execute(QStringLiteral("DELETE FROM CorsiApprovati"));
        righe << riga(campiBase(32768));
        scrivi(righe);
        QVERIFY(!AggiornaCorsiApprovati(file(), QStringLiteral("CorsiApprovati")));
        QVERIFY(UiScript::lastBox().text.startsWith("Errore  6 --> Overflow"));
        QCOMPARE(righeDb(), 0);
    }

    void runRiuscito()
    {
        QDir(m_cartella->path()).mkdir("CAR");
        // An older archive is already there; afterwards CAR holds the new file, which starts with
        // course 1's "#1#".
        m_cartella->write("CAR/CorsiApprovati.car", "vecchio");
        scrivi({riga(campiBase(1)), riga(campiBase(2))});
        QCOMPARE(CaricaCorsiApprovati(), EsitoCorsiApprovati::Acquisiti);
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(righeDb(), 2);
        QVERIFY(!QFile::exists(file()));
        QVERIFY(m_cartella->read("CAR/CorsiApprovati.car").startsWith("#1#"));
        QVERIFY(!QFile::exists(gPathDB + "_BAK"));
        QVERIFY(CorsiDB.isOpen());
    }

    // A failure in the middle of the file: the messages in order, the database as the failed import found
    // it, the file in BAD. Another workstation saves while the failure box is up; what it saved stays.
    void runFallito_data()
    {
        QTest::addColumn<bool>("altraScrive");
        QTest::addColumn<bool>("altraAperta");
        // The rows differ in whether another connection inserts while the failure box is shown,
        // and whether a connection stays open through the restore.
        QTest::newRow("da sola") << false << false;
        QTest::newRow("altra postazione scrive") << true << false;
        QTest::newRow("altra postazione scrive e resta aperta") << true << true;
    }
    void runFallito()
    {
        QFETCH(bool, altraScrive);
        QFETCH(bool, altraAperta);
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, Componente, DenCorso) "
                                       "VALUES (1, 'A', 12, 1, 'PRIMA')"));
        scrivi({riga(campiBase(1)), riga(campiBase(2)), con(9, "", 3)});
        std::unique_ptr<DbPeer> aperta;
        QString scritte;
        UiScript::setBoxObserver([&](const ShownBox &box) {
            // Only the box beginning "L' aggiornamento", the second of the three, triggers the
            // other workstation: after the import has failed and before the rollback notice.
            if (!box.text.startsWith(QStringLiteral("L' aggiornamento")))
                return;
            if (altraAperta)
                aperta = std::make_unique<DbPeer>(gPathDB, QStringLiteral("shared"), TestDatabase::password());
            const QString inserimento = QStringLiteral("INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, "
                                                       "Componente, DenCorso) VALUES (?, 'B', 7, 1, ?)");
            if (altraScrive)
                scritte = dbPeerExec(gPathDB, TestDatabase::password(), inserimento,
                                     {QStringLiteral("900"), QStringLiteral("ALTRA POSTAZIONE")});
        });
        QCOMPARE(CaricaCorsiApprovati(), EsitoCorsiApprovati::NonRiuscita);
        if (aperta)
            QCOMPARE(aperta->answer(), QStringLiteral("ready"));
        QCOMPARE(scritte, QString(altraScrive ? "1" : ""));
        const QList<ShownBox> b = UiScript::boxes();
        QCOMPARE(b.size(), 3);
        QCOMPARE(b.at(0).title, titoloErrore);
        QCOMPARE(b.at(1).text, QString("L' aggiornamento della base dati non è andato a buon fine. Contattare il "
                                       "servizio di assistenza V.U.Q."));
        QCOMPARE(b.at(1).title, QString("Corsi Approvati e Finanziati - Scarico/Aggiornamento"));
        QCOMPARE(b.at(2).text, QString("Le modifiche sono state annullate: la base dati è com'era prima "
                                       "dell'aggiornamento."));
        QCOMPARE(b.at(2).icon, MsgIcon::Information);
        QCOMPARE(b.at(2).title, QString("Aggiornamento Base Dati"));
        QVERIFY(CorsiDB.isOpen());
        QCOMPARE(colonnaDb(1, "DenCorso").toString(), QString("PRIMA"));
        QCOMPARE(colonnaDb(2, "DenCorso").toString(), QString("<nessuna riga>"));
        QCOMPARE(colonnaDb(900, "DenCorso").toString(), QString(altraScrive ? "ALTRA POSTAZIONE" : "<nessuna riga>"));
        // One row if nobody else wrote (PRIMA), two with row 900; course 2 from the file is never
        // stored.
        QCOMPARE(righeDb(), altraScrive ? 2 : 1);
        QVERIFY(!QFile::exists(file()));
        QVERIFY(QFile::exists(m_cartella->file("BAD/CorsiApprovati.bad")));
        QVERIFY(!QFile::exists(gPathDB + "_BAK"));
    }

    // A copy left by an earlier run may be the only sound database: it is replaced only on the user's
    // word. Kept, nothing is imported and the copy and the downloaded file stay where they are.
    void copiaPrecedente_data()
    {
        QTest::addColumn<bool>("sostituire");
        QTest::newRow("tenuta") << false;
        QTest::newRow("sostituita") << true;
    }
    void copiaPrecedente()
    {
        QFETCH(bool, sostituire);
        // The copy is taken before the DOPO LA COPIA row, so the final check can tell whether the
        // copy was refreshed.
        const QString copia = gPathDB + "_BAK";
        QVERIFY(QFile::copy(gPathDB, copia));
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, Componente, "
                                       "DenCorso) VALUES (1, 'A', 12, 1, 'DOPO LA COPIA')"));
        scrivi({riga(campiBase(2))});
        UiScript::answerNext(sostituire ? MsgResult::Yes : MsgResult::No);
        QCOMPARE(CaricaCorsiApprovati(), sostituire ? EsitoCorsiApprovati::Acquisiti : EsitoCorsiApprovati::Rinviata);
        const QList<ShownBox> b = UiScript::boxes();
        QVERIFY(!b.isEmpty());
        QCOMPARE(b.at(0).buttons, MsgButtons::YesNo);
        QCOMPARE(b.at(0).title, QString("Aggiornamento Base Dati"));
        QVERIFY(b.at(0).text.contains(copia));
        QVERIFY(CorsiDB.isOpen());
        // Replaced: one box, courses 1 and 2 in the table, the old copy gone and the file archived
        // in CAR.
        if (sostituire) {
            QCOMPARE(b.size(), 1);
            QCOMPARE(righeDb(), 2);
            QVERIFY(!QFile::exists(copia));
            QVERIFY(QFile::exists(m_cartella->file("CAR/CorsiApprovati.car")));
            return;
        }
        QCOMPARE(b.size(), 2);
        QCOMPARE(b.at(1).text, "I Corsi Finanziati non sono stati acquisiti, perché si è scelto di conservare la "
                               "copia di sicurezza della base dati rimasta da un'operazione precedente:\r\n"
                                   + copia);
        QCOMPARE(b.at(1).icon, MsgIcon::Exclamation);
        QCOMPARE(b.at(1).title, QString("Aggiornamento Base Dati"));
        // Kept: only the row written after the copy, the downloaded file still in place and no BAD
        // folder created.
        QCOMPARE(righeDb(), 1);
        QVERIFY(QFile::exists(file()));
        QVERIFY(!QDir(m_cartella->file("BAD")).exists());
        // The earlier copy is the one that was there: without the row written after it.
        Connection vecchia;
        vecchia.open(copia, TestDatabase::password());
        QCOMPARE(vecchia.scalar(QStringLiteral("SELECT COUNT(*) FROM CorsiApprovati")).toInt(), 0);
    }

    // The disk fills up after the safety copy: the import says "Disco pieno" and the run takes the failure
    // path, with the table as it was.
    void discoPieno()
    {
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, Componente, "
                                       "DenCorso) VALUES (1, 'A', 12, 1, 'PRIMA')"));
        QStringList righe;
        for (int id = 1; id <= 2000; ++id)
            righe << riga(campiBase(id));
        scrivi(righe);
        EsitoCorsiApprovati esito = EsitoCorsiApprovati::Acquisiti;
        {
            // The limit caps writes at the database's current size, and it ends with the block,
            // before the checks. The 2000 records are more than that size allows, so the import
            // hits error 61.
            const FileSizeLimit limite(QFileInfo(gPathDB).size());
            esito = CaricaCorsiApprovati();
        }
        QCOMPARE(esito, EsitoCorsiApprovati::NonRiuscita);
        const QList<ShownBox> b = UiScript::boxes();
        QCOMPARE(b.size(), 3);
        QCOMPARE(b.at(0).title, titoloErrore);
        QCOMPARE(b.at(0).text, QString("Errore  61 --> Disco pieno\n\rdurante il caricamento dei CORSI FINANZIATI SULLA "
                                       "DIRETTIVA"));
        QCOMPARE(b.at(2).icon, MsgIcon::Information);
        QVERIFY(CorsiDB.isOpen());
        QCOMPARE(righeDb(), 1);
        QCOMPARE(colonnaDb(1, "DenCorso").toString(), QString("PRIMA"));
        QVERIFY(QFile::exists(m_cartella->file("BAD/CorsiApprovati.bad")));
        QVERIFY(!QFile::exists(gPathDB + "_BAK"));
    }

    void senzaCopiaDiSicurezza()
    {
        scrivi({riga(campiBase(1))});
        const QString vero = gPathDB;
        // The database path is pointed at a file that does not exist, so the safety copy fails.
        // The real path is restored right after the call, for the checks and cleanup.
        gPathDB = m_cartella->file("manca.mdb");
        QCOMPARE(CaricaCorsiApprovati(), EsitoCorsiApprovati::NonRiuscita);
        gPathDB = vero;
        const QList<ShownBox> b = UiScript::boxes();
        QCOMPARE(b.size(), 2);
        QVERIFY(b.at(0).text.startsWith("Crea_DB_Backup - "));
        QCOMPARE(b.at(1).text, QString("Copia di sicurezza della base dati non riuscita. Impossibile continuare "
                                       "l'operazione di aggiornamento."));
        QCOMPARE(b.at(1).title, QString("Aggiornamento Base Dati"));
        // Without a copy, nothing is imported: the downloaded file stays, the table stays empty
        // and the database stays open.
        QVERIFY(QFile::exists(file()));
        QVERIFY(CorsiDB.isOpen());
        QCOMPARE(righeDb(), 0);
    }
};

// QTEST_MAIN builds the application object and runs every slot of TestCorsiApprovati.
QTEST_MAIN(TestCorsiApprovati)
#include "tst_corsiapprovati.moc"
