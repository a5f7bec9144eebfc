/*
 * Tests Recordset against a fresh database for each slot. init creates the database in a
 * TestProgramFolder and loads the fixture, and cleanup closes it, so every slot starts from the
 * same seven Persone rows and two Senza rows. Slots ending in _data build QTest tables that the
 * slot of the same name reads with QFETCH. Filters, finds and sorts are checked by the rows they
 * yield and their order. Writes are read back through Connection::scalar, and errors are caught as
 * DbError and matched on their DbErr number. The last slot builds the application schema and
 * writes through its stored queries.
 */
#include "TestSupport.h"

#include "ground/Schema.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <QtTest>

namespace {

// Both the fixture database and the application schema database are opened with this password.
const QString Password = QStringLiteral("segreta");

// A small table with the texts that matter: apostrophes, accents, case, Null and "".
const char *const Fixture = R"SQL(
CREATE TABLE Persone (Id INTEGER NOT NULL PRIMARY KEY, Nome TEXT(12), Citta TEXT, Eta INTEGER,
                      Attivo BOOLEAN NOT NULL DEFAULT 0, Quota DOUBLE);
INSERT INTO Persone VALUES (1, 'Zanetti', 'Roma', 40, 1, 10.5);
INSERT INTO Persone VALUES (2, 'D''Angelo', 'L''Aquila', 25, 0, NULL);
INSERT INTO Persone VALUES (3, 'Èrica', 'Roma', 61, 1, 0);
INSERT INTO Persone VALUES (4, 'alba', NULL, 18, 0, 3);
INSERT INTO Persone VALUES (5, 'Àlba', '', 33, 1, 7.25);
INSERT INTO Persone VALUES (6, 'erica', 'Milano', 40, 0, 1);
INSERT INTO Persone VALUES (7, 'Bruno', 'Torino', 70, 1, 2);
CREATE TABLE Senza (Codice TEXT, Valore INTEGER);
INSERT INTO Senza VALUES ('a', 1);
INSERT INTO Senza VALUES ('b', 2);
)SQL";

// Collects Nome from the first row up to eof, in the recordset's current order, and leaves the
// cursor at eof. Filters that expect no rows call it too, so MoveFirst on an empty set must leave
// eof set rather than throw.
QStringList names(Recordset &rs)
{
    QStringList out;
    for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
        out << rs.Field(QStringLiteral("Nome")).toString();
    return out;
}

} // namespace

class TestRecordset : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_folder = nullptr;
    // Shared by every slot. init recreates it each time. The stored-query slot opens its own
    // second Connection and closes that one itself.
    Connection m_db;

private slots:
    // QtTest runs this before each slot, so rows deleted or inserted by one test never reach the
    // next.
    void init()
    {
        m_folder = new TestProgramFolder;
        m_db.createNew(m_folder->file(QStringLiteral("prova.db")), Password);
        m_db.executeScript(QString::fromUtf8(Fixture));
    }
    // Closes the connection before deleting the folder that holds its file, so the connection
    // never outlives it.
    void cleanup()
    {
        m_db.close();
        delete m_folder;
        m_folder = nullptr;
    }

    void filter_data()
    {
        QTest::addColumn<QString>("criteria");
        // No sort is set, so rows come back in table order.
        QTest::addColumn<QStringList>("expected"); // in the table's order
        QTest::newRow("apostrophe doubled") << "Nome = 'D''Angelo'" << QStringList{"D'Angelo"};
        // Equality and LIKE as the database's NOCASE: A-Z in either case, an accented letter is another.
        QTest::newRow("case of A-Z ignored, accents not") << "Nome = 'ALBA'" << QStringList{"alba"};
        // NOCASE folds only A-Z. 'è' differs from 'È', and 'Èrica' is not 'erica', so nothing
        // matches.
        QTest::newRow("accented capital is its own letter") << "Nome = 'èrica'" << QStringList{};
        // Each list item compares as an equality under the same rule. 'ERICA' finds 'erica', while
        // 'àlba' matches neither 'Àlba' nor 'alba'.
        QTest::newRow("in list as equality") << "Nome IN ('ERICA', 'àlba')" << QStringList{"erica"};
        QTest::newRow("number") << "Eta = 40" << QStringList{"Zanetti", "erica"};
        // A quoted number still matches the integer column.
        QTest::newRow("number as text") << "Eta = '40'" << QStringList{"Zanetti", "erica"};
        // True compares against the stored 1 of the boolean column.
        QTest::newRow("and, boolean") << "Eta=40 AND Attivo=True" << QStringList{"Zanetti"};
        // Eta picks alba (18) and Bruno (70). Bruno is dropped as Torino, and alba's Null Citta
        // makes the equality unknown, which NOT keeps unknown, so no row passes.
        QTest::newRow("or with parentheses")
            << "(Eta < 20 OR Eta >= 70) and not Citta = 'Torino'" << QStringList{};
        // alba's Null city fails the comparison, but Àlba's '' passes.
        QTest::newRow("not equal skips Null") << "Citta <> 'Roma'" << QStringList{"D'Angelo", "Àlba", "erica", "Bruno"};
        QTest::newRow("Null") << "Citta IS NULL" << QStringList{"alba"};
        QTest::newRow("empty text is not Null") << "Citta = ''" << QStringList{"Àlba"};
        // * stands for any run of characters. 'Èrica' starts with an accented letter, so only
        // 'erica' matches.
        QTest::newRow("like star") << "Nome LIKE 'ER*'" << QStringList{"erica"};
        QTest::newRow("like accented") << "Nome LIKE 'È*'" << QStringList{"Èrica"};
        // % is accepted as a wildcard too, and the doubled apostrophe is one character: "'aq"
        // meets L'Aquila with the case of A-Z ignored.
        QTest::newRow("like percent inside") << "Citta LIKE '%''aq%'" << QStringList{"D'Angelo"};
        // ? takes one character, and À counts as one, so both spellings of alba match.
        QTest::newRow("like one character") << "Nome LIKE '?lba'" << QStringList{"alba", "Àlba"};
        // Ranges use an order in which È sorts with e and before F. By code point, 'e' (0x65)
        // sorts above 'F' (0x46), so neither name would fall in the range.
        QTest::newRow("order stays Italian") << "Nome >= 'e' AND Nome < 'F'" << QStringList{"Èrica", "erica"};
        // Lowercase names such as alba sort below T here, though their code points lie above it.
        QTest::newRow("greater than text") << "Nome > 'T'" << QStringList{"Zanetti"};
        // 10.5 is included at the upper bound and 7.25 lies above 7.2. D'Angelo's Null Quota fails
        // both tests.
        QTest::newRow("decimal") << "Quota > 7.2 And Quota<=10.5" << QStringList{"Zanetti", "Àlba"};
        // Of the inactive rows, alba is dropped by Eta 18, leaving D'Angelo and erica.
        QTest::newRow("false") << "Attivo = False AND Eta <> 18" << QStringList{"D'Angelo", "erica"};
        // Both bracketed names and the table qualifier are accepted.
        QTest::newRow("bracketed names") << "[Persone].[Eta] = 18" << QStringList{"alba"};
        QTest::newRow("in list") << "Id IN (1, 7)" << QStringList{"Zanetti", "Bruno"};
    }
    void filter()
    {
        QFETCH(QString, criteria);
        QFETCH(QStringList, expected);
        Recordset rs;
        rs.open(m_db, QStringLiteral("Persone"));
        rs.setFilter(criteria);
        // Checks the count before walking the rows, so the count and the walk must agree; clearing
        // the filter afterwards must bring back all seven rows.
        QCOMPARE(rs.RecordCount(), expected.size());
        QCOMPARE(names(rs), expected);
        rs.clearFilter();
        QCOMPARE(rs.RecordCount(), 7);
    }

    // A filter's equality and LIKE select the rows that the database's COLLATE NOCASE and LIKE select,
    // over characters of every kind: ASCII, accented Latin, Greek and Cyrillic (which have a case in
    // Unicode but not under NOCASE), and the odd ones whose case folds across scripts.
    void filterComparesTextsAsTheDatabase_data()
    {
        // The same probes run once as equality and once as a LIKE prefix.
        QTest::addColumn<bool>("like");
        QTest::newRow("=") << false;
        QTest::newRow("LIKE") << true;
    }
    void filterComparesTextsAsTheDatabase()
    {
        QFETCH(bool, like);
        QList<char16_t> codes;
        // ASCII printable, Latin-1 Supplement through Latin Extended-B, Greek capitals and small
        // letters, and Cyrillic, plus the three single code points that the comment above calls
        // odd. That is 94+431+25+25+80+1+2 = 658 codes.
        const QList<QPair<char16_t, char16_t>> ranges{
            {0x21, 0x7e}, {0xa1, 0x24f}, {0x391, 0x3a9}, {0x3b1, 0x3c9}, {0x400, 0x44f}, {0x1e9e, 0x1e9e}, {0x212a, 0x212b}};
        for (const auto &r : ranges)
            for (char16_t c = r.first; c <= r.second; ++c)
                codes << c;
        QVERIFY(codes.size() > 500);
        // Each code gets two rows, the character alone and the character followed by 'b', with ids
        // 2k-1 and 2k.
        m_db.execute(QStringLiteral("CREATE TABLE Segni (Id INTEGER NOT NULL PRIMARY KEY, Testo TEXT)"));
        {
            // All 1316 inserts go into one transaction, committed once at the end.
            Transaction t(m_db);
            int id = 0;
            for (const char16_t c : std::as_const(codes)) {
                m_db.execute(QStringLiteral("INSERT INTO Segni VALUES (?, ?)"), {++id, QString(QChar(c))});
                m_db.execute(QStringLiteral("INSERT INTO Segni VALUES (?, ?)"), {++id, QString(QChar(c)) + u'b'});
            }
            t.commit();
        }
        Recordset rs;
        rs.open(m_db, QStringLiteral("Segni"));
        int matched = 0;
        for (const char16_t c : std::as_const(codes)) {
            const QString probe(QChar{c});
            // * and ? are wildcards of the filter, % and _ of SQL LIKE. These probes would mean
            // different things on the two sides, so they are skipped.
            if (like && QStringLiteral("*?%_").contains(probe))
                continue; // wildcards of one side or the other
            // The filter literal needs the apostrophe doubled, while the engine query gets the raw
            // probe as a bound parameter.
            const QString literal = probe == QStringLiteral("'") ? QStringLiteral("''") : probe;
            rs.setFilter(like ? QStringLiteral("Testo LIKE '") + literal + QStringLiteral("*'")
                              : QStringLiteral("Testo = '") + literal + QLatin1Char('\''));
            QList<int> got;
            // Reads from where setFilter leaves the cursor, with no MoveFirst, so setFilter must
            // stand on the first match.
            for (; !rs.eof(); rs.MoveNext())
                got << rs.Field(QStringLiteral("Id")).toInt();
            Recordset engine;
            // ORDER BY Id matches the filter's table order, because the two id lists are compared
            // in order, not as sets.
            engine.open(m_db,
                        like ? QStringLiteral("SELECT Id FROM Segni WHERE Testo LIKE ? ORDER BY Id")
                             : QStringLiteral("SELECT Id FROM Segni WHERE Testo = ? COLLATE NOCASE ORDER BY Id"),
                        {like ? probe + u'%' : probe});
            QList<int> expected;
            for (; !engine.eof(); engine.MoveNext())
                expected << engine.Field(0).toInt();
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("U+%1: filter %2, database %3")
                                     .arg(int(c), 4, 16, QLatin1Char('0'))
                                     .arg(got.size())
                                     .arg(expected.size())));
            matched += int(expected.size());
        }
        // Each probe meets at least its own rows; the letters A-Z meet their other case too.
        QVERIFY(matched > int(codes.size()) + 52 - 8);
    }

    void badCriteriaAreRefused_data()
    {
        QTest::addColumn<QString>("criteria");
        // Each criterion must throw at setFilter, with WrongArguments, and not later when rows are
        // read.
        QTest::newRow("unknown field") << "Manca = 1";
        QTest::newRow("open quote") << "Nome = 'abc";
        QTest::newRow("missing operand") << "Nome = ";
        // Two operands with no operator between them.
        QTest::newRow("trailing text") << "Eta = 1 2";
    }
    void badCriteriaAreRefused()
    {
        QFETCH(QString, criteria);
        Recordset rs;
        rs.open(m_db, QStringLiteral("Persone"));
        try {
            rs.setFilter(criteria);
            QFAIL("criterion accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::WrongArguments);
        }
    }

    void sortInItalianOrder_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("expected");
        // Pairs differing only by accent or case keep table order here: alba (Id 4) before Àlba
        // (Id 5), and Èrica (Id 3) before erica (Id 6).
        QTest::newRow("name") << "Nome" << QStringList{"alba", "Àlba", "Bruno", "D'Angelo", "Èrica", "erica", "Zanetti"};
        // Field names in the sort ignore case. Among the 40-year-olds, erica sorts before Zanetti
        // by name.
        QTest::newRow("desc then name")
            << "Eta DESC, nome ASC" << QStringList{"Bruno", "Èrica", "erica", "Zanetti", "Àlba", "D'Angelo", "alba"};
        // Null sorts first, then the empty string, then L'Aquila, Milano, Roma (Ids 1 and 3 by Id)
        // and Torino.
        QTest::newRow("Null first") << "Citta, Id" << QStringList{"alba", "Àlba", "D'Angelo", "erica", "Zanetti", "Èrica", "Bruno"};
    }
    void sortInItalianOrder()
    {
        QFETCH(QString, sort);
        QFETCH(QStringList, expected);
        Recordset rs;
        rs.open(m_db, QStringLiteral("Persone"));
        rs.setSort(sort);
        QCOMPARE(names(rs), expected);
    }

    void findWithPrefix()
    {
        Recordset rs;
        rs.open(m_db, QStringLiteral("Persone"));
        // With the sort and the filter set, the rows are Àlba, Bruno, D'Angelo, Èrica, erica and
        // Zanetti; alba (18) is filtered out.
        rs.setSort(QStringLiteral("Nome"));
        rs.setFilter(QStringLiteral("Eta > 20"));
        rs.MoveFirst();
        // Stops at the first row in sort order that meets the criterion.
        QVERIFY(rs.find(QStringLiteral("Nome >= 'E'")));
        QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Èrica"));
        rs.MoveFirst();
        // LIKE in a find ignores the case of A-Z, so 'd''a*' reaches D'Angelo.
        QVERIFY(rs.find(QStringLiteral("Nome LIKE 'd''a*'")));
        QCOMPARE(rs.Field(QStringLiteral("Id")).toInt(), 2);
        // Forward from the current row, skipping it.
        QVERIFY(rs.find(QStringLiteral("Eta >= 25"), 1));
        QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Èrica"));
        // A find looks up a name as typed: accents and the case of accented letters ignored.
        rs.MoveFirst();
        // Unlike a filter, this equality ignores accents. alba is filtered out, so Àlba (Id 5) is
        // the one found.
        QVERIFY(rs.find(QStringLiteral("Nome = 'ALBA'")));
        QCOMPARE(rs.Field(QStringLiteral("Id")).toInt(), 5);
        rs.MoveFirst();
        // Èrica comes before erica in sort order, so Id 3 is found first.
        QVERIFY(rs.find(QStringLiteral("Nome = 'èrica'")));
        QCOMPARE(rs.Field(QStringLiteral("Id")).toInt(), 3);
        // A failed find leaves the cursor at eof, where reading a field throws.
        QVERIFY(!rs.find(QStringLiteral("Nome = 'nessuno'")));
        QVERIFY(rs.eof());
        try {
            rs.Field(QStringLiteral("Nome"));
            QFAIL("field read at EOF");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::NoCurrentRow);
        }
    }

    void bookmarkSurvivesRequery()
    {
        Recordset rs;
        rs.open(m_db, QStringLiteral("Persone"));
        rs.setSort(QStringLiteral("Nome"));
        QVERIFY(rs.find(QStringLiteral("Nome = 'Bruno'")));
        const Bookmark b = rs.bookmark();
        // Written straight through the connection. The recordset sees the row only after Requery.
        m_db.execute(QStringLiteral("INSERT INTO Persone (Id, Nome) VALUES (0, 'Aaron')"));
        // Requery keeps the sort and stands on the first row, here the new Aaron.
        rs.Requery();
        QCOMPARE(rs.sort(), QStringLiteral("Nome"));
        QCOMPARE(rs.RecordCount(), 8);
        QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Aaron"));
        rs.setBookmark(b);
        QCOMPARE(rs.Field(QStringLiteral("Id")).toInt(), 7);
        // Positions count from 1: Aaron, alba, Àlba, Bruno.
        QCOMPARE(rs.AbsolutePosition(), 4);

        // A table without key: bookmarks by rowid.
        Recordset senza;
        // Senza has no primary key, so its bookmarks rest on the rowid.
        senza.open(m_db, QStringLiteral("Senza"));
        senza.MoveLast();
        const Bookmark s = senza.bookmark();
        senza.Requery();
        senza.setBookmark(s);
        QCOMPARE(senza.Field(QStringLiteral("Codice")).toString(), QStringLiteral("b"));
        QCOMPARE(senza.fieldCount(), 2); // the rowid stays hidden
    }

    void valuesAndNavigation()
    {
        Recordset rs;
        // The bound value 4 selects Ids 4 to 7, and the recordset opens on the first of them.
        rs.open(m_db, QStringLiteral("SELECT * FROM Persone WHERE Id >= ? ORDER BY Id"), {4});
        QCOMPARE(rs.RecordCount(), 4);
        QVERIFY(!rs.bof());
        QCOMPARE(rs.AbsolutePosition(), 1);
        // Field names resolve regardless of case.
        QCOMPARE(rs.Field(QStringLiteral("citta")), QVariant()); // Null
        QVERIFY(rs.isNull(QStringLiteral("Citta")));
        // The BOOLEAN column reads back as a bool, not as the stored 0.
        QCOMPARE(rs.Field(QStringLiteral("Attivo")), QVariant(false));
        // alba's stored 3 comes back as a double because the column is declared DOUBLE.
        QCOMPARE(rs.Field(QStringLiteral("Quota")).typeId(), int(QMetaType::Double));
        rs.MoveNext();
        QCOMPARE(rs.Field(QStringLiteral("Citta")), QVariant(QString())); // "" is not Null
        QVERIFY(!rs.isNull(QStringLiteral("Citta")));
        // Columns count from 0: Id, Nome, Citta.
        QCOMPARE(rs.Field(2), QVariant(QString()));
        QCOMPARE(rs.fieldName(1), QStringLiteral("Nome"));
        rs.MoveLast();
        QCOMPARE(rs.Field(QStringLiteral("Id")).toInt(), 7);
        rs.MoveNext();
        QVERIFY(rs.eof());
        // At eof the position reads -3.
        QCOMPARE(rs.AbsolutePosition(), -3);
        try {
            rs.MoveNext();
            QFAIL("moved past EOF");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::NoCurrentRow);
        }
        // MovePrevious from eof lands on the last row.
        rs.MovePrevious();
        QCOMPARE(rs.Field(QStringLiteral("Id")).toInt(), 7);
        try {
            rs.Field(QStringLiteral("Manca"));
            QFAIL("unknown field");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::ItemNotFound);
        }
        try {
            // Opening a recordset that is already open is refused, whatever the source.
            rs.open(QStringLiteral("Persone"));
            QFAIL("opened twice");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::ObjectOpen);
        }
        rs.close();
        try {
            // Once closed, even counting throws.
            rs.RecordCount();
            QFAIL("closed recordset counted");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::ObjectClosed);
        }
    }

    void writesConvertAndEnforceWidths()
    {
        Recordset rs;
        rs.open(m_db, QStringLiteral("Persone"));
        // Selects Zanetti alone, so the writes below touch Id 1.
        rs.setFilter(QStringLiteral("Id = 1"));
        // Nome is TEXT(12), so widths are counted in characters.
        rs.setValue(QStringLiteral("Nome"), QStringLiteral("Dodici lett")); // 11 characters: fits 12
        // Text is read with '.' grouping thousands and ',' as the decimal mark.
        rs.setValue(QStringLiteral("Quota"), QStringLiteral("1.234,5"));    // Italian number text
        // The integer column takes 2.5 as 2.
        rs.setValue(QStringLiteral("Eta"), 2.5);                            // rounds half to even
        rs.setValue(QStringLiteral("Attivo"), false);
        rs.Update();
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Nome FROM Persone WHERE Id=1")).toString(), QStringLiteral("Dodici lett"));
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Quota FROM Persone WHERE Id=1")).toDouble(), 1234.5);
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Eta FROM Persone WHERE Id=1")).toInt(), 2);
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Attivo FROM Persone WHERE Id=1")).toInt(), 0);

        try {
            // Thirteen characters are one over the limit. The error names the column in quotes.
            rs.setValue(QStringLiteral("Nome"), QStringLiteral("Tredici lett."));
            QFAIL("text longer than the column accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::TextTooLong);
            QVERIFY2(e.description().contains(QStringLiteral("'Nome'")), qPrintable(e.description()));
        }
        try {
            // An empty text is refused by a number column rather than stored as Null.
            rs.setValue(QStringLiteral("Eta"), QString());
            QFAIL("empty text in a number column accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::CantConvertValue);
        }
        // Nothing half-written: the row is unchanged.
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Nome FROM Persone WHERE Id=1")).toString(), QStringLiteral("Dodici lett"));
        // Moving away saves a pending change, as the windows expect.
        rs.clearFilter();
        // Not followed by Update. The MoveNext below writes it.
        rs.setValue(QStringLiteral("Citta"), QStringLiteral("Bari"));
        rs.MoveNext();
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Citta FROM Persone WHERE Id=1")).toString(), QStringLiteral("Bari"));
        // Delete stands on the next row.
        rs.MoveFirst();
        // Id 1 is first in table order. After the delete the recordset stands on Id 2 and counts
        // six rows.
        rs.Delete();
        QCOMPARE(rs.RecordCount(), 6);
        QCOMPARE(rs.Field(QStringLiteral("Id")).toInt(), 2);
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM Persone")).toInt(), 6);
        // CancelUpdate of an added row goes back to where we were.
        rs.AddNew();
        rs.setValue(QStringLiteral("Id"), 50);
        // Drops the added row and its Id, returning to the row that was current before AddNew.
        rs.CancelUpdate();
        QCOMPARE(rs.Field(QStringLiteral("Id")).toInt(), 2);
        QCOMPARE(rs.RecordCount(), 6);
    }

    void writesThroughStoredQueries()
    {
        // The application schema: its views write to their base tables.
        Connection db;
        const QString path = m_folder->file(QStringLiteral("KARVELOS.mdb"));
        // Builds the schema in a new file, which is then opened for the seed script.
        Schema::createDatabase(path, Password);
        db.open(path, Password);
        // Two sites for application 10: the Torino one has a municipality, the one abroad has
        // none.
        db.executeScript(QStringLiteral(
            "INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap, CodBacino) VALUES ('001272', 'Torino', '001', '10100', 1);"
            "INSERT INTO Bacino VALUES (1, 'Bacino di Torino', '001', 'Torino');"
            "INSERT INTO Province VALUES ('001', 1, 'TO', 'Torino');"
            "INSERT INTO TipoCompo VALUES ('SL', 'Sede legale');"
            "INSERT INTO TipoCompo VALUES ('UO', 'Sede occasionale');"
            "INSERT INTO Asse VALUES ('E', 'Asse E');"
            "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, DenominazioneOP) VALUES (10, 'A', 5, '888', 'Ente');"
            "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, CodComune, Cap)"
            "  VALUES (10, 1, 'A', 5, 'SL', 'Sede di Torino', '001272', '10121');"
            "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, StatoEstero, CittaEstero)"
            "  VALUES (10, 1001, 'A', 5, 'UO', 'Sede di Nizza', 'FRANCIA', 'NIZZA');"));

        Recordset sedi;
        sedi.open(db, QStringLiteral("QrySediInteressate"));
        // Sort field names ignore case here too.
        sedi.setSort(QStringLiteral("GrupOpe, operatore, sedeinteressata"));
        sedi.setFilter(QStringLiteral("GrupOpe='A' AND Operatore=5 AND NumDoma=10"));
        QCOMPARE(sedi.RecordCount(), 2);
        // Denominazione occurs in more than one joined source, so the table or query prefix picks
        // the column.
        QCOMPARE(sedi.Field(QStringLiteral("CorsiSediinteressate.Denominazione")).toString(), QStringLiteral("Sede di Torino"));
        QCOMPARE(sedi.Field(QStringLiteral("QryComuniProv.Denominazione")).toString(), QStringLiteral("Torino"));
        QCOMPARE(sedi.Field(QStringLiteral("QryComuniProv.Descrizione")).toString(), QStringLiteral("Bacino di Torino"));
        QCOMPARE(sedi.Field(QStringLiteral("SigProv")).toString(), QStringLiteral("TO"));
        // Three-part names reach through a nested query to a joined table.
        QCOMPARE(sedi.Field(QStringLiteral("QrySediInteressate.TipoCompo.Descrizione")).toString(), QStringLiteral("Sede legale"));
        // The CAP is written under the municipality's name and reaches the site row only.
        sedi.setValue(QStringLiteral("QryComuniProv.Cap"), QStringLiteral("10122"));
        // A field of the site row itself, written alongside the prefixed Cap.
        sedi.setValue(QStringLiteral("Tel"), QStringLiteral("011 555"));
        sedi.Update();
        QCOMPARE(db.scalar(QStringLiteral("SELECT Cap FROM CorsiSediInteressate WHERE SedeInteressata=1")).toString(), QStringLiteral("10122"));
        // The municipality row keeps its own CAP.
        QCOMPARE(db.scalar(QStringLiteral("SELECT Cap FROM Comuni")).toString(), QStringLiteral("10100"));
        // After Update the recordset shows the written value.
        QCOMPARE(sedi.Field(QStringLiteral("CorsiSediInteressate.Cap")).toString(), QStringLiteral("10122"));
        // A site abroad: its municipality columns are Null.
        sedi.MoveNext();
        QCOMPARE(sedi.Field(QStringLiteral("SedeInteressata")).toInt(), 1001);
        QCOMPARE(sedi.Field(QStringLiteral("QryComuniProv.Denominazione")), QVariant());
        QCOMPARE(sedi.Field(QStringLiteral("QryComuniProv.Descrizione")), QVariant());
        QCOMPARE(sedi.Field(QStringLiteral("SIGProv")), QVariant());
        QCOMPARE(sedi.Field(QStringLiteral("CodComune")), QVariant());
        // A description of a joined table cannot be written.
        try {
            // Written through the three-part name that read it above; refused with NotUpdatable.
            sedi.setValue(QStringLiteral("QrySediInteressate.TipoCompo.Descrizione"), QStringLiteral("x"));
            QFAIL("joined description written");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::NotUpdatable);
        }

        Recordset domande;
        domande.open(db, QStringLiteral("QryDomande"));
        domande.setFilter(QStringLiteral("GrupOpe='A' AND Operatore=5 AND PROV = '888'"));
        // find stays within the filtered rows.
        QVERIFY(domande.find(QStringLiteral("NumDoma = 10")));
        // The field name's case differs from the column DenominazioneOP.
        domande.setValue(QStringLiteral("DenominazioneOp"), QStringLiteral("Ente nuovo"));
        domande.setValue(QStringLiteral("AttEcono"), 3);
        domande.Update();
        QCOMPARE(db.scalar(QStringLiteral("SELECT DenominazioneOP FROM Domande WHERE NumDoma=10")).toString(), QStringLiteral("Ente nuovo"));
        // No lookup row for code 3 was inserted, so its joined description reads Null.
        QCOMPARE(domande.Field(QStringLiteral("QryDomande.AttEcono.Descrizione")), QVariant());

        Recordset corsi;
        corsi.open(db, QStringLiteral("QryCorsi"));
        corsi.setFilter(QStringLiteral("NumDoma=10 AND SedeInteressata=1"));
        // The filter matches no course yet, so the row is added to an empty set.
        QCOMPARE(corsi.RecordCount(), 0);
        corsi.AddNew();
        corsi.setValue(QStringLiteral("NumDoma"), 10);
        corsi.setValue(QStringLiteral("GrupOpe"), QStringLiteral("A"));
        // Text values are converted to the column types on write, as with "2,5" below becoming
        // 2.5.
        corsi.setValue(QStringLiteral("Operatore"), QStringLiteral("5"));
        corsi.setValue(QStringLiteral("SedeInteressata"), QStringLiteral("1"));
        corsi.setValue(QStringLiteral("Corso"), QStringLiteral("0001"));
        corsi.setValue(QStringLiteral("CorsiProp.DenCorso"), QStringLiteral("CUOCO D'ALBERGO"));
        corsi.setValue(QStringLiteral("CodAsse"), QStringLiteral("E"));
        corsi.setValue(QStringLiteral("NumeroOrePerGiorn"), QStringLiteral("2,5"));
        corsi.setValue(QStringLiteral("CompoResp"), QVariant());
        corsi.Update();
        // The bookmark of the row just inserted must still find it after Requery.
        const Bookmark b = corsi.bookmark();
        corsi.Requery();
        corsi.setBookmark(b);
        QCOMPARE(corsi.Field(QStringLiteral("CorsiProp.DenCorso")).toString(), QStringLiteral("CUOCO D'ALBERGO"));
        // The axis description comes from the joined Asse row for code E.
        QCOMPARE(corsi.Field(QStringLiteral("DesAsse")).toString(), QStringLiteral("Asse E"));
        QCOMPARE(corsi.Field(QStringLiteral("NumeroOrePerGiorn")).toDouble(), 2.5);
        QCOMPARE(corsi.Field(QStringLiteral("QrySediInteressate.CorsiSediInteressate.Denominazione")).toString(),
                 QStringLiteral("Sede di Torino"));
        QCOMPARE(corsi.Field(QStringLiteral("CompoResp")), QVariant());
        // ATI was never set, so the insert left the table's default.
        QCOMPARE(db.scalar(QStringLiteral("SELECT ATI FROM CorsiProp")).toInt(), 0); // the table's default
        // Another workstation deletes the course: the update reports it.
        db.execute(QStringLiteral("DELETE FROM CorsiProp"));
        corsi.setValue(QStringLiteral("NumAll"), QStringLiteral("12"));
        try {
            // The row is gone underneath, so Update fails with RowDeleted instead of reporting
            // success.
            corsi.Update();
            QFAIL("update of a deleted course reported success");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::RowDeleted);
        }
        // Drops the pending change so the recordset is left without one.
        corsi.CancelUpdate();
        // This second connection is not the one cleanup closes.
        db.close();
    }
};

// Builds main, which runs each private slot between init and cleanup.
QTEST_MAIN(TestRecordset)
#include "tst_recordset.moc"
