// The recordset's fast paths (plain-text ranks, glob LIKE, cells read from the encoded rows, reused
// statements) must give exactly what the general paths give.
#include "TestSupport.h"

#include "platform/Connection.h"
#include "platform/Filter.h"
#include "platform/Recordset.h"

#include <QRandomGenerator>
#include <QtTest>

#include <sqlite3.h>

namespace {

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

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

QString randomPlain(QRandomGenerator &rng, int maxLength)
{
    // Mostly letters of both cases, with digits, blanks and punctuation among them.
    static const QString common = QStringLiteral("aAbBeEzZ09 '-.,_*?%");
    QString s;
    const int n = int(rng.bounded(maxLength + 1));
    for (int i = 0; i < n; ++i)
        s += rng.bounded(3) ? common.at(int(rng.bounded(common.size()))) : QChar(char16_t(0x20 + rng.bounded(0x5f)));
    return s;
}

} // namespace

class TestRecordsetFastPaths : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_folder = nullptr;
    Connection m_db;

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
    void init()
    {
        m_folder = new TestProgramFolder;
        m_db.createNew(m_folder->file(QStringLiteral("prova.db")), Password);
        m_db.executeScript(QString::fromUtf8(Fixture));
    }
    void cleanup()
    {
        m_db.close();
        delete m_folder;
        m_folder = nullptr;
    }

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
            const QByteArray a = p.first.toUtf8(), b = p.second.toUtf8();
            QVERIFY(ItalianText::isPlain(a.constData(), a.size()));
            QCOMPARE(ItalianText::comparePlain(a.constData(), a.size(), b.constData(), b.size()),
                     ItalianText::compare(p.first, p.second));
        }
        QVERIFY(!ItalianText::isPlain("caff\xc3\xa8", 6));
        QVERIFY(!ItalianText::isPlain("a\tb", 3));
    }

    void plainLikeMatchesAsThePatternDoes()
    {
        const QStringList patterns = {QStringLiteral("s*"), QStringLiteral("S%O"), QStringLiteral("?an*"),
                                      QStringLiteral("*marco"), QStringLiteral("a_b"), QStringLiteral("*"),
                                      QStringLiteral(""), QStringLiteral("**a**"), QStringLiteral("a.b"),
                                      QStringLiteral("(x)*"), QStringLiteral("%a%a%")};
        QStringList texts = {QStringLiteral("San Marco"), QStringLiteral("sanmarco"), QStringLiteral(""),
                             QStringLiteral("a.b"), QStringLiteral("axb"), QStringLiteral("(x)"),
                             QStringLiteral("SO"), QStringLiteral("aa"), QStringLiteral("banana")};
        QRandomGenerator rng(21);
        QStringList randomPatterns;
        for (int i = 0; i < 60; ++i) {
            texts << randomPlain(rng, 5);
            randomPatterns << randomPlain(rng, 4);
        }
        for (const QString &pattern : patterns + randomPatterns) {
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
    void filterMatchesTheGeneralPath()
    {
        QFETCH(QString, criteria);
        Recordset all;
        all.open(m_db, QStringLiteral("Voci"));
        const auto rows = allRows(all);
        const auto reference = RecordFilter::parse(criteria, [&all](const QString &n) { return all.fieldIndex(n); });
        QList<int> expected;
        for (const auto &row : rows) {
            if (reference->matches(row))
                expected << row.at(0).toInt();
        }
        Recordset rs;
        rs.open(m_db, QStringLiteral("Voci"));
        rs.setFilter(criteria);
        QList<int> got;
        for (; !rs.eof(); rs.MoveNext())
            got << rs.Field(0).toInt();
        QCOMPARE(got, expected);
        // find walks the same cells.
        rs.clearFilter();
        QList<int> found;
        for (rs.MoveFirst(); rs.find(criteria, found.isEmpty() ? 0 : 1);)
            found << rs.Field(0).toInt();
        QCOMPARE(found, expected);
    }

    // Sorting on keys gives the order of a sort that compares the values themselves.
    void sortMatchesTheGeneralPath_data()
    {
        QTest::addColumn<QString>("sort");
        for (const char *s : {"Nome", "Nome DESC", "Codice", "Codice DESC, Id DESC", "Num, Nome", "Prezzo DESC",
                              "Attivo, Num DESC", "Misto", "Misto DESC, Nome"})
            QTest::newRow(s) << QString::fromUtf8(s);
    }
    void sortMatchesTheGeneralPath()
    {
        QFETCH(QString, sort);
        Recordset rs;
        rs.open(m_db, QStringLiteral("Voci"));
        auto rows = allRows(rs);
        QVector<QPair<int, bool>> keys;
        for (const QString &part : sort.split(QLatin1Char(','))) {
            const QStringList words = part.simplified().split(QLatin1Char(' '));
            keys.append({rs.fieldIndex(words.first()), words.size() > 1});
        }
        std::stable_sort(rows.begin(), rows.end(), [&keys](const QVector<QVariant> &a, const QVector<QVariant> &b) {
            for (const auto &k : keys) {
                const QVariant &x = a.at(k.first), &y = b.at(k.first);
                int c;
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
        auto check = [&rs]() {
            rs.MoveFirst();
            QCOMPARE(rs.Field(QStringLiteral("Num")).typeId(), int(QMetaType::Int));
            QCOMPARE(rs.Field(QStringLiteral("Prezzo")).typeId(), int(QMetaType::Double));
            QCOMPARE(rs.Field(QStringLiteral("Attivo")).typeId(), int(QMetaType::Bool));
            QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Zanetti"));
            rs.setAbsolutePosition(4);
            QVERIFY(!rs.Field(QStringLiteral("Codice")).isValid());
            rs.setAbsolutePosition(5);
            QCOMPARE(rs.Field(QStringLiteral("Codice")).typeId(), int(QMetaType::QString));
            QVERIFY(rs.Field(QStringLiteral("Codice")).isValid());
            QCOMPARE(rs.Field(QStringLiteral("Codice")).toString(), QString());
            QVERIFY(!rs.Field(QStringLiteral("Attivo")).isValid());
            rs.setAbsolutePosition(7);
            QCOMPARE(rs.Field(QStringLiteral("Num")).typeId(), int(QMetaType::LongLong));
            QCOMPARE(rs.Field(QStringLiteral("Num")).toLongLong(), 9000000000LL);
            QCOMPARE(rs.Field(QStringLiteral("Misto")).toByteArray(), QByteArray("\x00\xff", 2));
            rs.setAbsolutePosition(9);
            QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Straße"));
        };
        check();
        rs.setAbsolutePosition(2);
        rs.setValue(QStringLiteral("Nome"), QStringLiteral("Città d'Arte"));
        rs.setValue(QStringLiteral("Prezzo"), QStringLiteral("1,25"));
        rs.Update();
        QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QStringLiteral("Città d'Arte"));
        QCOMPARE(rs.Field(QStringLiteral("Prezzo")).toDouble(), 1.25);
        rs.AddNew();
        rs.setValue(QStringLiteral("Id"), 99);
        rs.setValue(QStringLiteral("Nome"), QString(QLatin1String("")));
        rs.Update();
        QCOMPARE(rs.Field(QStringLiteral("Nome")).toString(), QString());
        QVERIFY(rs.Field(QStringLiteral("Nome")).isValid());
        QVERIFY(!rs.Field(QStringLiteral("Codice")).isValid());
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
        rs.setSort(QStringLiteral("Id"));
        for (int round = 0; round < 120; ++round) {
            for (rs.MoveFirst(); !rs.eof(); rs.MoveNext()) {
                rs.setValue(QStringLiteral("Misto"), QStringLiteral("valore %1 di %2 con un testo lungo abbastanza")
                                                         .arg(round)
                                                         .arg(rs.Field(0).toInt()));
                rs.Update();
            }
        }
        rs.MoveFirst();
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
        m_db.executeScript(QStringLiteral(
            "CREATE TABLE Chiavi (Testo TEXT, Numero INTEGER, Reale DOUBLE, Nota TEXT, PRIMARY KEY (Testo, Numero, Reale));"
            "INSERT INTO Chiavi VALUES ('Città', 1, 0.5, 'a'); INSERT INTO Chiavi VALUES ('Città', 2, 0.5, 'b');"
            "INSERT INTO Chiavi VALUES ('citta', 1, 0.5, 'c'); INSERT INTO Chiavi VALUES ('Zeta', 9000000000, -1, 'd');"
            "INSERT INTO Chiavi VALUES ('', 0, 0, 'e');"));
        Recordset rs;
        rs.open(m_db, QStringLiteral("Chiavi"));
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
            PreparedStatement outer(m_db, sql, {1});
            QCOMPARE(sqlite3_step(outer.get()), SQLITE_ROW);
            QCOMPARE(m_db.scalar(sql, {3}).toString(), QStringLiteral("Èrica"));
            QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(outer.get(), 0))),
                     QStringLiteral("Zanetti"));
            QCOMPARE(sqlite3_step(outer.get()), SQLITE_ROW);
        }
        QCOMPARE(m_db.scalar(sql, {2}).toString(), QStringLiteral("D'Angelo"));
        const QString insert = QStringLiteral("INSERT INTO Voci (Id, Nome) VALUES (?, ?)");
        QVERIFY_THROWS_EXCEPTION(DbError, m_db.execute(insert, {1, QStringLiteral("doppio")}));
        QCOMPARE(m_db.execute(insert, {50, QStringLiteral("nuovo")}), 1);
        {
            Transaction tr(m_db); // nothing left pending blocks the commit
            m_db.execute(insert, {51, QStringLiteral("altro")});
            QCOMPARE(m_db.scalar(sql, {51}).toString(), QStringLiteral("altro"));
            tr.commit();
        }
        m_db.close();
        m_db.open(m_folder->file(QStringLiteral("prova.db")), Password);
        QCOMPARE(m_db.scalar(sql, {50}).toString(), QStringLiteral("nuovo"));
    }
};

QTEST_GUILESS_MAIN(TestRecordsetFastPaths)
#include "tst_recordset_fastpaths.moc"
