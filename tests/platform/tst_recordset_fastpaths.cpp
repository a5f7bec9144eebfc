// The recordset's fast paths (plain-text ranks, glob LIKE, cells read from the encoded rows, reused
// statements) must give exactly what the general paths give.
#include "TestSupport.h"

#include "platform/Connection.h"
#include "platform/Filter.h"
#include "platform/Recordset.h"

#include <QRandomGenerator>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

namespace {

// The same password opens the file again after m_db.close() in reusedStatements and
// appenderRowsAndRefusals, so it must match the one given to createNew in init.
const QString Password = QStringLiteral("segreta");

// Texts that are plain and texts that are not, numbers stored as texts, Null and "", Booleans.
const char *const Fixture = R"SQL(
CREATE TABLE Voci (Id INTEGER NOT NULL PRIMARY KEY, Nome TEXT(20), Codice TEXT, Num INTEGER, Prezzo DOUBLE,
                   Attivo BOOLEAN, Misto);
INSERT INTO Voci VALUES (1, 'Zanetti', '12', 40, 10.5, 1, 'x');
INSERT INTO Voci VALUES (2, 'D''Angelo', '7', 25, NULL, 0, 5);
INSERT INTO Voci VALUES (3, 'Èrica', 'abc', 61, 0, 1, 2.5);
INSERT INTO Voci VALUES (4, 'alba', NULL, NULL, 3, 0, NULL);
INSERT INTO Voci VALUES (5, 'Àlba', '', 33, 7.25, NULL, '');
INSERT INTO Voci VALUES (6, 'erica', '007', 40, 1, 0, 'Erica');
INSERT INTO Voci VALUES (7, 'san-marco', '1,5', 9000000000, 2, 1, X'00ff');
INSERT INTO Voci VALUES (8, 'San Marco', ' 12 ', -3, -2.5, 1, 'san marco');
INSERT INTO Voci VALUES (9, 'Straße', 'ß', 0, 0, 0, 'Ü');
INSERT INTO Voci VALUES (10, '', 'Z', 5, 5, 1, 5);
INSERT INTO Voci VALUES (11, NULL, 'z', 5, NULL, NULL, 'z');
INSERT INTO Voci VALUES (12, 'sanmarco', '12.0', 12, 12, 0, 12);
)SQL";

// Reduces a comparison result to -1, 0 or 1, whatever its size, so results from compareValues can
// be combined with the hand-made ordering of Nulls in the sort comparator.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// About two characters in three come from the common set, which holds the wildcards and the
// punctuation that matter for ranks and LIKE. The rest are any character from 0x20 to 0x7e. The
// comparison test checks that isPlain accepts every text built here.
QString randomPlain(QRandomGenerator &rng, int maxLength)
{
    // Mostly letters of both cases, with digits, blanks and punctuation among them.
    static const QString common = QStringLiteral("aAbBeEzZ09 '-.,_*?%");
    QString s;
    // bounded(maxLength + 1) draws from 0 to maxLength inclusive, so for maxLength 6 the length is
    // 0 to 6 and empty texts do occur.
    const int n = int(rng.bounded(maxLength + 1));
    for (int i = 0; i < n; ++i)
        s += rng.bounded(3) ? common.at(int(rng.bounded(common.size()))) : QChar(char16_t(0x20 + rng.bounded(0x5f)));
    return s;
}

} // namespace

// Each test runs on a new database file that init creates from Fixture and cleanup closes and
// deletes, so rows that one test writes, adds or deletes never reach another test.
class TestRecordsetFastPaths : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_folder = nullptr;
    // A single connection is shared by the whole test object; several tests close and reopen it on
    // the same file.
    Connection m_db;

    // Reads every cell of every row by index, in the recordset's current order from MoveFirst on,
    // and leaves the cursor at eof. For Voci, row.at(0) is therefore Id.
    QList<QVector<QVariant>> allRows(Recordset &rs)
    {
        QList<QVector<QVariant>> rows;
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext()) {
            QVector<QVariant> row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << rs.Field(i);
            rows << row;
        }
        return rows;
    }

private slots:
    // QtTest calls this before each test function, so every test starts from the twelve fixture
    // rows in Voci.
    void init()
    {
        m_folder = new TestProgramFolder;
        m_db.createNew(m_folder->file(QStringLiteral("prova.db")), Password);
        m_db.executeScript(QString::fromUtf8(Fixture));
    }
    // The connection is closed first because it still refers to a file inside the folder that is
    // deleted next.
    void cleanup()
    {
        m_db.close();
        delete m_folder;
        m_folder = nullptr;
    }

    // The fixed pairs cover punctuation against letters, blanks, case, digits against letters,
    // empty against blank, and bracket characters. They are followed by 2000 random pairs from a
    // fixed seed, so any failure repeats on the next run.
    void plainTextsCompareAsTheCollatorDoes()
    {
        QVector<QPair<QString, QString>> pairs = {
            {QStringLiteral("a-b"), QStringLiteral("ab")},   {QStringLiteral("a b"), QStringLiteral("a-b")},
            {QStringLiteral("D'Ivrea"), QStringLiteral("Di")}, {QStringLiteral("ABC"), QStringLiteral("abc")},
            {QStringLiteral("a1"), QStringLiteral("a")},     {QStringLiteral("Z"), QStringLiteral("a")},
            {QStringLiteral("10"), QStringLiteral("9")},     {QStringLiteral(""), QStringLiteral(" ")},
            {QStringLiteral("_x"), QStringLiteral("~x")},    {QStringLiteral("[a]"), QStringLiteral("{a}")},
        };
        QRandomGenerator rng(2112);
        for (int i = 0; i < 2000; ++i)
            pairs.append({randomPlain(rng, 6), randomPlain(rng, 6)});
        for (const auto &p : pairs) {
            // Both sides go to UTF-8 because the plain routines take byte pointers and lengths,
            // while compare takes QStrings.
            const QByteArray a = p.first.toUtf8(), b = p.second.toUtf8();
            QVERIFY(ItalianText::isPlain(a.constData(), a.size()));
            // QCOMPARE needs equal values, so comparePlain must return exactly what compare
            // returns, not just a result of the same sign.
            QCOMPARE(ItalianText::comparePlain(a.constData(), a.size(), b.constData(), b.size()),
                     ItalianText::compare(p.first, p.second));
        }
        // Multibyte UTF-8 and a control character must both be refused, so plain covers a narrower
        // set than either UTF-8 or all of ASCII.
        QVERIFY(!ItalianText::isPlain("caff\xc3\xa8", 6));
        QVERIFY(!ItalianText::isPlain("a\tb", 3));
    }

    // The fixed patterns mix the *, %, ? and _ wildcards with an empty pattern, repeated stars,
    // and characters such as dots and parentheses that are meant as literals here.
    void plainLikeMatchesAsThePatternDoes()
    {
        const QStringList patterns = {QStringLiteral("s*"), QStringLiteral("S%O"), QStringLiteral("?an*"),
                                      QStringLiteral("*marco"), QStringLiteral("a_b"), QStringLiteral("*"),
                                      QStringLiteral(""), QStringLiteral("**a**"), QStringLiteral("a.b"),
                                      QStringLiteral("(x)*"), QStringLiteral("%a%a%")};
        QStringList texts = {QStringLiteral("San Marco"), QStringLiteral("sanmarco"), QStringLiteral(""),
                             QStringLiteral("a.b"), QStringLiteral("axb"), QStringLiteral("(x)"),
                             QStringLiteral("SO"), QStringLiteral("aa"), QStringLiteral("banana")};
        // Sixty random texts and sixty random patterns come from seed 21. The random patterns can
        // hold wildcards too, because the common set contains *, ?, % and _.
        QRandomGenerator rng(21);
        QStringList randomPatterns;
        for (int i = 0; i < 60; ++i) {
            texts << randomPlain(rng, 5);
            randomPatterns << randomPlain(rng, 4);
        }
        for (const QString &pattern : patterns + randomPatterns) {
            // The pattern is folded once, before the inner loop, and the text is passed raw.
            // likePlain therefore takes an already folded pattern, while like takes the pattern as
            // written.
            const QByteArray folded = ItalianText::fold(pattern).toUtf8();
            for (const QString &text : texts) {
                const QByteArray t = text.toUtf8();
                QCOMPARE(ItalianText::likePlain(t.constData(), t.size(), folded), ItalianText::like(text, pattern));
            }
        }
    }

    // Every criterion selects the rows that the general path (each value through compareValues) selects.
    void filterMatchesTheGeneralPath_data()
    {
        // Each criterion becomes a test row named by its own text. The list mixes texts compared
        // with numbers, Nulls, IN lists, NOT, column against column and literal on the left.
        QTest::addColumn<QString>("criteria");
        for (const char *c : {"Nome = 'ALBA'", "Nome = 'alba'", "Nome <> 'erica'", "Nome < 'M'", "Nome >= 'san marco'",
                              "Nome LIKE 's*'", "Nome LIKE '*A'", "Nome NOT LIKE '?r*'", "Nome LIKE 'èr%'",
                              "Codice = 12", "Codice > 10", "Codice = '12'", "Codice < 'b'", "Num = 40",
                              "Num > 20 AND Num < 70", "Num >= 9000000000", "Num = '40'", "Prezzo > 2.5",
                              "Prezzo = 0", "Attivo = True", "Attivo = False", "Attivo <> 0", "Misto = 5",
                              "Misto = 'x'", "Misto > 2", "Misto IS NULL", "Misto IS NOT NULL", "Nome IS NULL",
                              "Codice IN ('12', 7, 'z')", "Num NOT IN (5, 40)", "Misto IN (12, 'erica')",
                              "NOT (Nome = 'alba' OR Codice IS NULL)", "Nome = Misto", "Num = Prezzo",
                              "Prezzo < Num", "'alba' = Nome", "5 < Num", "Nome LIKE Misto"})
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    // The reference path parses the criteria into a RecordFilter and applies matches to values
    // already read with Field. The path under test is setFilter on a second recordset, or find on
    // that same recordset.
    void filterMatchesTheGeneralPath()
    {
        QFETCH(QString, criteria);
        Recordset all;
        all.open(m_db, QStringLiteral("Voci"));
        const auto rows = allRows(all);
        // Field names resolve through the first recordset's fieldIndex, so the indexes match the
        // rows read by allRows. The lambda returns the Ids of the matching rows in read order.
        auto selected = [&](RecordFilter::Texts texts) {
            const auto reference =
                RecordFilter::parse(criteria, [&all](const QString &n) { return all.fieldIndex(n); }, texts);
            QList<int> ids;
            for (const auto &row : rows) {
                if (reference->matches(row))
                    ids << row.at(0).toInt();
            }
            return ids;
        };
        // setFilter is held to case-insensitive text comparison, while find is held to the Italian
        // mode at the end of this test.
        const QList<int> expected = selected(RecordFilter::Texts::NoCase);
        Recordset rs;
        rs.open(m_db, QStringLiteral("Voci"));
        rs.setFilter(criteria);
        QList<int> got;
        // There is no MoveFirst here, so setFilter must leave the cursor on the first matching
        // row, or at eof when none match.
        for (; !rs.eof(); rs.MoveNext())
            got << rs.Field(0).toInt();
        QCOMPARE(got, expected);
        // find walks the same cells.
        rs.clearFilter();
        QList<int> found;
        // The loop stops when find returns false. The second argument is 0 for the first search
        // and 1 for every later one, once a row has been found.
        for (rs.MoveFirst(); rs.find(criteria, found.isEmpty() ? 0 : 1);)
            found << rs.Field(0).toInt();
        QCOMPARE(found, selected(RecordFilter::Texts::Italian));
    }

    // Sorting on keys gives the order of a sort that compares the values themselves.
    void sortMatchesTheGeneralPath_data()
    {
        QTest::addColumn<QString>("sort");
        for (const char *s : {"Nome", "Nome DESC", "Codice", "Codice DESC, Id DESC", "Num, Nome", "Prezzo DESC",
                              "Attivo, Num DESC", "Misto", "Misto DESC, Nome"})
            QTest::newRow(s) << QString::fromUtf8(s);
    }
    // The expected order comes from a stable sort of the same rows, compared with compareValues.
    // setSort must also break full ties by the order in which the unsorted recordset read them.
    void sortMatchesTheGeneralPath()
    {
        QFETCH(QString, sort);
        Recordset rs;
        rs.open(m_db, QStringLiteral("Voci"));
        auto rows = allRows(rs);
        QVector<QPair<int, bool>> keys;
        // Any second word marks a key as descending. For example, "Codice DESC, Id DESC" gives the
        // keys (Codice, true) and (Id, true).
        for (const QString &part : sort.split(QLatin1Char(','))) {
            const QStringList words = part.simplified().split(QLatin1Char(' '));
            keys.append({rs.fieldIndex(words.first()), words.size() > 1});
        }
        std::stable_sort(rows.begin(), rows.end(), [&keys](const QVector<QVariant> &a, const QVector<QVariant> &b) {
            for (const auto &k : keys) {
                const QVariant &x = a.at(k.first), &y = b.at(k.first);
                int c;
                // Two Nulls are equal, and a Null ranks below any value. A descending key
                // therefore puts Nulls last.
                if (x.isNull() || y.isNull()) {
                    c = x.isNull() == y.isNull() ? 0 : (x.isNull() ? -1 : 1);
                } else {
                    bool ok;
                    c = sign(ItalianText::compareValues(x, y, &ok));
                }
                if (c != 0)
                    return k.second ? c > 0 : c < 0;
            }
            return false;
        });
        QList<int> expected;
        for (const auto &row : rows)
            expected << row.at(0).toInt();
        // The sort is set only after the rows have been read in their unsorted order. MoveFirst
        // then starts the sorted walk.
        rs.setSort(sort);
        QList<int> got;
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
            got << rs.Field(0).toInt();
        QCOMPARE(got, expected);
    }

    // Values keep their types when read, written, added, and read back after Requery.
    void valuesKeepTheirTypes()
    {
        Recordset rs;
        rs.open(m_db, QStringLiteral("SELECT * FROM Voci ORDER BY Id"));
        // check is run twice, once on the first reading and once after Requery, so values rebuilt
        // from the store must keep the same types.
        auto check = [&rs]() {
            rs.MoveFirst();
            QCOMPARE(rs.Field(QStringLiteral("Num")).typeId(), int(QMetaType::Int));
            QCOMPARE(rs.Field(QStringLiteral("Prezzo")).typeId(), int(QMetaType::Double));
            QCOMPARE(rs.Field(QStringLiteral("Attivo")).typeId(), int(QMetaType::Bool));
            QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Zanetti"));
            // Positions count from 1 here. Position 4 is Id 4, whose Codice is NULL, and position
            // 5 is Id 5, whose Codice is ''. A Null comes back as an invalid QVariant, and ''
            // comes back as a valid empty QString.
            rs.setAbsolutePosition(4);
            QVERIFY(!rs.Field(QStringLiteral("Codice")).isValid());
            rs.setAbsolutePosition(5);
            QCOMPARE(rs.Field(QStringLiteral("Codice")).typeId(), int(QMetaType::QString));
            QVERIFY(rs.Field(QStringLiteral("Codice")).isValid());
            QCOMPARE(rs.Field(QStringLiteral("Codice")).toString(), QString());
            QVERIFY(!rs.Field(QStringLiteral("Attivo")).isValid());
            rs.setAbsolutePosition(7);
            // 9000000000 does not fit in 32 bits, so it comes back as LongLong, while 40 in the
            // first row came back as Int.
            QCOMPARE(rs.Field(QStringLiteral("Num")).typeId(), int(QMetaType::LongLong));
            QCOMPARE(rs.Field(QStringLiteral("Num")).toLongLong(), 9000000000LL);
            QCOMPARE(rs.Field(QStringLiteral("Misto")).toByteArray(), QByteArray("\x00\xff", 2));
            rs.setAbsolutePosition(9);
            QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Straße"));
        };
        check();
        // Position 2 is Id 2. The text "1,25" written to the DOUBLE column Prezzo must read back
        // as 1.25, so a decimal comma is converted on write.
        rs.setAbsolutePosition(2);
        rs.setValue(QStringLiteral("Nome"), QStringLiteral("Città d'Arte"));
        rs.setValue(QStringLiteral("Prezzo"), QStringLiteral("1,25"));
        rs.Update();
        QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Città d'Arte"));
        QCOMPARE(rs.Field(QStringLiteral("Prezzo")).toDouble(), 1.25);
        rs.AddNew();
        rs.setValue(QStringLiteral("Id"), 99);
        // An empty but non-null QString must be stored as '' and not as Null. Codice, which is
        // never given, stays Null.
        rs.setValue(QStringLiteral("Nome"), QString(QLatin1String("")));
        rs.Update();
        QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QString());
        QVERIFY(rs.Field(QStringLiteral("Nome")).isValid());
        QVERIFY(!rs.Field(QStringLiteral("Codice")).isValid());
        // With ORDER BY Id, the added row 99 comes last after Requery, and the edit to Id 2 must
        // be read back from the store.
        rs.Requery();
        check();
        rs.setAbsolutePosition(2);
        QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Città d'Arte"));
        rs.MoveLast();
        QCOMPARE(rs.Field(QStringLiteral("Id")).toInt(), 99);
    }

    // Rows written many times keep their values when the store is compacted.
    void manyWritesKeepEveryRow()
    {
        Recordset rs;
        rs.open(m_db, QStringLiteral("Voci"));
        // Sorting by Id fixes the order in which each round visits the rows.
        rs.setSort(QStringLiteral("Id"));
        // 120 rounds over 12 rows make 1440 updates with long texts, so the store is rewritten
        // many times before the final check.
        for (int round = 0; round < 120; ++round) {
            for (rs.MoveFirst(); !rs.eof(); rs.MoveNext()) {
                rs.setValue(QStringLiteral("Misto"), QStringLiteral("valore %1 di %2 con un testo lungo abbastanza")
                                                         .arg(round)
                                                         .arg(rs.Field(0).toInt()));
                rs.Update();
            }
        }
        rs.MoveFirst();
        // Deleting the first row, Id 1, leaves 11 rows. Each of them must still hold the text
        // written in round 119 for its own Id.
        rs.Delete();
        int n = 0;
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext(), ++n)
            QCOMPARE(rs.Field(QStringLiteral("Misto")).toString(),
                     QStringLiteral("valore 119 di %1 con un testo lungo abbastanza").arg(rs.Field(0).toInt()));
        QCOMPARE(n, 11);
    }

    // Bookmarks find their rows by compound keys of every kind after Requery, and miss rows gone.
    void bookmarksByEncodedKeys()
    {
        // The key mixes texts that differ only in accent and case ('Città', 'citta'), an integer
        // above 32 bits, a negative real and an empty text.
        m_db.executeScript(QStringLiteral(
            "CREATE TABLE Chiavi (Testo TEXT, Numero INTEGER, Reale DOUBLE, Nota TEXT, PRIMARY KEY (Testo, Numero, Reale));"
            "INSERT INTO Chiavi VALUES ('Città', 1, 0.5, 'a'); INSERT INTO Chiavi VALUES ('Città', 2, 0.5, 'b');"
            "INSERT INTO Chiavi VALUES ('citta', 1, 0.5, 'c'); INSERT INTO Chiavi VALUES ('Zeta', 9000000000, -1, 'd');"
            "INSERT INTO Chiavi VALUES ('', 0, 0, 'e');"));
        Recordset rs;
        rs.open(m_db, QStringLiteral("Chiavi"));
        // Sorting by Nota DESC takes the bookmarks in the order e, d, c, b, a. A different sort is
        // then set and Requery is called, so setBookmark must find each row by its key and not by
        // its position.
        rs.setSort(QStringLiteral("Nota DESC"));
        QList<Bookmark> marks;
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
            marks << rs.bookmark();
        rs.setSort(QStringLiteral("Testo, Numero DESC"));
        rs.Requery();
        const QStringList notes = {QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b"),
                                   QStringLiteral("a")};
        for (int i = 0; i < marks.size(); ++i) {
            rs.setBookmark(marks.at(i));
            QCOMPARE(rs.Field(QStringLiteral("Nota")).toString(), notes.at(i));
        }
        // Deleting 'd' removes the row behind marks.at(1), so setBookmark on it throws.
        // marks.at(2), which is 'c', must still resolve.
        m_db.execute(QStringLiteral("DELETE FROM Chiavi WHERE Nota = 'd'"));
        rs.Requery();
        QVERIFY_THROWS_EXCEPTION(DbError, rs.setBookmark(marks.at(1)));
        rs.setBookmark(marks.at(2));
        QCOMPARE(rs.Field(QStringLiteral("Nota")).toString(), QStringLiteral("c"));
    }

    // A statement text in use is not lent again; one that failed is usable again.
    void reusedStatements()
    {
        const QString sql = QStringLiteral("SELECT Nome FROM Voci WHERE Id >= ? ORDER BY Id");
        {
            // outer holds the prepared statement for this text and has stepped once. scalar with
            // the same text must use another statement, otherwise outer would lose its row or its
            // parameter.
            PreparedStatement outer(m_db, sql, {1});
            QCOMPARE(sqlite3_step(outer.get()), SQLITE_ROW);
            QCOMPARE(m_db.scalar(sql, {3}).toString(), QStringLiteral("Èrica"));
            QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(outer.get(), 0))),
                     QStringLiteral("Zanetti"));
            QCOMPARE(sqlite3_step(outer.get()), SQLITE_ROW);
        }
        // Once outer is destroyed, the text can be prepared or lent again, and Id >= 2 returns
        // D'Angelo first.
        QCOMPARE(m_db.scalar(sql, {2}).toString(), QStringLiteral("D'Angelo"));
        const QString insert = QStringLiteral("INSERT INTO Voci (Id, Nome) VALUES (?, ?)");
        // Id 1 already exists, so this insert fails. The next execute with the same text must
        // succeed and report 1 changed row, which shows that the failed statement was left usable.
        QVERIFY_THROWS_EXCEPTION(DbError, m_db.execute(insert, {1, QStringLiteral("doppio")}));
        QCOMPARE(m_db.execute(insert, {50, QStringLiteral("nuovo")}), 1);
        {
            Transaction tr(m_db); // nothing left pending blocks the commit
            m_db.execute(insert, {51, QStringLiteral("altro")});
            // Inside the open transaction, scalar already sees the uncommitted row 51.
            QCOMPARE(m_db.scalar(sql, {51}).toString(), QStringLiteral("altro"));
            tr.commit();
        }
        // After closing and reopening with the same password, row 50, written outside the
        // transaction, is still there.
        m_db.close();
        m_db.open(m_folder->file(QStringLiteral("prova.db")), Password);
        QCOMPARE(m_db.scalar(sql, {50}).toString(), QStringLiteral("nuovo"));
        {
            // A statement still held when the connection closes is its holder's to finalize, once.
            PreparedStatement held(m_db, sql, {1});
            QCOMPARE(sqlite3_step(held.get()), SQLITE_ROW);
            m_db.close();
            m_db.open(m_folder->file(QStringLiteral("prova.db")), Password);
            // The reopened connection serves the same text with a new statement while held still
            // belongs to the closed one.
            QCOMPARE(m_db.scalar(sql, {2}).toString(), QStringLiteral("D'Angelo"));
        }
        // held has now been destroyed, and the connection still answers the same text.
        QCOMPARE(m_db.scalar(sql, {3}).toString(), QStringLiteral("Èrica"));
    }

    // The appender writes what AddNew / setValue / Update writes, and refuses what they refuse.
    void appenderWritesWhatAddNewWrites_data()
    {
        // The table used here gives Nome a width of 5. That is why "abcde" sits at its width and
        // "abcdef" goes past it.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("empty text") << "Nome" << QVariant(QString(""));
        QTest::newRow("null text") << "Nome" << QVariant();
        QTest::newRow("text at its width") << "Nome" << QVariant(QString("abcde"));
        QTest::newRow("text past its width") << "Nome" << QVariant(QString("abcdef"));
        QTest::newRow("accented text") << "Nome" << QVariant(QString::fromUtf8("Forlì"));
        QTest::newRow("number from text") << "Num" << QVariant(QString(" 12 "));
        QTest::newRow("number from Italian text") << "Num" << QVariant(QString("1.234"));
        QTest::newRow("number rounded half even") << "Num" << QVariant(2.5);
        QTest::newRow("number from letters") << "Num" << QVariant(QString("abc"));
        QTest::newRow("decimal comma") << "Prezzo" << QVariant(QString("3,5"));
        QTest::newRow("Italian true") << "Attivo" << QVariant(QString("Vero"));
        QTest::newRow("yes-no from letters") << "Attivo" << QVariant(QString("forse"));
        QTest::newRow("only the defaulted column") << "Nota" << QVariant(QString("scritta"));
        QTest::newRow("null string") << "Nome" << QVariant(QString());
        QTest::newRow("whole number as text") << "Nome" << QVariant(42);
        QTest::newRow("whole number") << "Num" << QVariant(-7);
        QTest::newRow("whole number as decimal") << "Prezzo" << QVariant(3);
        QTest::newRow("whole number as yes-no") << "Attivo" << QVariant(2);
        QTest::newRow("Boolean as number") << "Num" << QVariant(true);
    }
    // Each data row writes one value into one column, first through AddNew, setValue and Update,
    // then through RowAppender. Both outcomes, whether an error or the written row, must be
    // identical.
    void appenderWritesWhatAddNewWrites()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        m_db.executeScript(QStringLiteral("CREATE TABLE Righe (Id INTEGER PRIMARY KEY, Nome TEXT(5), Num INTEGER, "
                                          "Prezzo DOUBLE, Attivo BOOLEAN, Nota TEXT DEFAULT 'nessuna');"));
        const QByteArray name = column.toLatin1();
        Recordset rs;
        rs.open(m_db, QStringLiteral("Righe"));
        // Returns an empty string on success, or the error number and description. Equal strings
        // therefore mean that both paths succeeded, or that both refused with the same error.
        auto failure = [](const std::function<void()> &write) {
            try {
                write();
            } catch (const DbError &e) {
                return QString::number(e.number()) + QLatin1Char(' ') + e.description();
            }
            return QString();
        };
        // Righe has no Codice column. The check that general is not empty makes sure this
        // comparison covers a real refusal.
        const QString general = failure([&] {
            rs.AddNew();
            rs.setValue(QStringLiteral("Codice"), QVariant()); // no such column: refused alike below
        });
        // This leaves the add mode that the refused setValue left open, before the appender is
        // built on the same recordset.
        rs.CancelUpdate();
        RowAppender appender(rs);
        QCOMPARE(failure([&] { appender.setValue("Codice", QVariant()); }), general);
        QVERIFY(!general.isEmpty());

        const QString byRecordset = failure([&] {
            rs.AddNew();
            rs.setValue(column, value);
            rs.Update();
        });
        // If setValue or Update threw, the recordset may still be in add mode. Cancelling it keeps
        // that state out of later steps.
        if (rs.editMode() != EditMode::None)
            rs.CancelUpdate();
        const QString byAppender = failure([&] {
            appender.setValue(name.constData(), value);
            appender.append();
        });
        // Clearing after every attempt keeps the values of a refused row from carrying into the
        // next append.
        appender.clear();
        QCOMPARE(byAppender, byRecordset);
        // Texts and whole numbers given as such take their own road.
        int rows = 2;
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Int) {
            const QString typed = failure([&] {
                if (value.typeId() == QMetaType::QString)
                    appender.setValue(name.constData(), value.toString());
                else
                    appender.setValue(name.constData(), qint32(value.toInt()));
                appender.append();
            });
            appender.clear();
            QCOMPARE(typed, byRecordset);
            rows = 3;
        }
        rs.Requery();
        // Since the three outcomes are equal, either every write succeeded, giving 2 or 3 rows, or
        // every write was refused, giving 0.
        QCOMPARE(rs.RecordCount(), byRecordset.isEmpty() ? rows : 0);
        if (byRecordset.isEmpty()) {
            QList<QVector<QVariant>> written = allRows(rs);
            for (QVector<QVariant> &row : written)
                row.removeFirst(); // the key
            for (int r = 1; r < written.size(); ++r)
                QCOMPARE(written.at(r), written.at(0));
        }
    }

    void appenderRowsAndRefusals()
    {
        Recordset rs;
        rs.open(m_db, QStringLiteral("Voci"));
        {
            RowAppender appender(rs);
            // Five rows with the same set of columns, Id 20 to 24.
            for (int id = 20; id < 25; ++id) {
                appender.setValue("Id", id);
                appender.setValue("Nome", QStringLiteral("riga %1").arg(id));
                appender.append();
            }
            // Another set of columns gets its own statement; what is not given stays Null.
            appender.setValue("Id", 30);
            // Num is given as the text "7", and the query further down must read it back as the
            // integer 7.
            appender.setValue("Num", QStringLiteral("7"));
            appender.append();
            // A refused row leaves the appender ready for the next one.
            appender.setValue("Id", 20);
            appender.setValue("Nome", QStringLiteral("doppia"));
            // Id 20 was added above, so this row is refused.
            QVERIFY_THROWS_EXCEPTION(DbError, appender.append());
            appender.setValue("Id", 31);
            appender.setValue("Nome", QStringLiteral("dopo"));
            appender.append();
            // The recordset shows them only after Requery.
            QCOMPARE(rs.RecordCount(), 12);
        }
        rs.Requery();
        // The 12 fixture rows, plus 5, plus the rows for Id 30 and Id 31, make 19. The refused row
        // is not stored.
        QCOMPARE(rs.RecordCount(), 19);
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Nome FROM Voci WHERE Id = 22")).toString(), QStringLiteral("riga 22"));
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Num FROM Voci WHERE Id = 30")).toInt(), 7);
        QVERIFY(!m_db.scalar(QStringLiteral("SELECT Nome FROM Voci WHERE Id = 30")).isValid());
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Nome FROM Voci WHERE Id = 31")).toString(), QStringLiteral("dopo"));

        // Two columns over one base column: the last value given is written, as setValue writes it.
        Recordset twins;
        // Copia is a second name for Nome, so both columns write to the same base column.
        twins.open(m_db, QStringLiteral("SELECT Id, Nome, Nome AS Copia FROM Voci"));
        twins.AddNew();
        twins.setValue(QStringLiteral("Id"), 60);
        twins.setValue(QStringLiteral("Nome"), QStringLiteral("primo"));
        twins.setValue(QStringLiteral("Copia"), QStringLiteral("ultimo"));
        twins.Update();
        {
            RowAppender appender(twins);
            appender.setValue("Id", 61);
            appender.setValue("Nome", QStringLiteral("primo"));
            appender.setValue("Copia", QStringLiteral("ultimo"));
            appender.append();
        }
        // Both paths keep the value given last, "ultimo", and ignore "primo".
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Nome FROM Voci WHERE Id = 60")).toString(), QStringLiteral("ultimo"));
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT Nome FROM Voci WHERE Id = 61")).toString(), QStringLiteral("ultimo"));
        twins.close();

        // Returns the DbError number, or 0 when the step throws nothing.
        auto number = [](const std::function<void()> &step) -> qint64 {
            try {
                step();
            } catch (const DbError &e) {
                return e.number();
            }
            return qint64(0);
        };
        Recordset closed;
        // A recordset that was never opened is refused when the appender is constructed.
        QCOMPARE(number([&] { RowAppender a(closed); }), qint64(DbErr::ObjectClosed));
        Recordset readOnly;
        // Read-only is set before open, and constructing the appender is refused with
        // NotUpdatable.
        readOnly.setReadOnly(true);
        readOnly.open(m_db, QStringLiteral("Voci"));
        QCOMPARE(number([&] { RowAppender a(readOnly); }), qint64(DbErr::NotUpdatable));
        Recordset expression;
        expression.open(m_db, QStringLiteral("SELECT Id, Nome, Num + 1 AS Dopo FROM Voci"));
        // Building the appender on a computed column succeeds. The refusal comes only when
        // setValue names the expression column Dopo.
        RowAppender onExpression(expression);
        QCOMPARE(number([&] { onExpression.setValue("Dopo", 1); }), qint64(DbErr::NotUpdatable));
        // This appender is built while the connection is open. After close and reopen, append
        // still reports ConnectionClosed, so the appender does not move to the reopened
        // connection.
        RowAppender beforeClose(rs);
        beforeClose.setValue("Id", 40);
        m_db.close();
        m_db.open(m_folder->file(QStringLiteral("prova.db")), Password);
        QCOMPARE(number([&] { beforeClose.append(); }), qint64(DbErr::ConnectionClosed));
    }
};

// Builds a main without a GUI application object that runs every private slot of the class, with
// init and cleanup around each one.
QTEST_GUILESS_MAIN(TestRecordsetFastPaths)
#include "tst_recordset_fastpaths.moc"
