/*
 * Checks the Convert number and text routines through Qt Test slots, most of them data-driven:
 * each _data slot fills a table of rows and the matching slot runs once per row. Tests that depend
 * on the default locale set US English first and restore the C locale at the end, so results never
 * follow the machine's settings. The quick parser is checked against the full one bit for bit,
 * both on listed texts and on a repeatable random sample.
 */
#include "platform/Convert.h"

#include <QDate>
#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>

#include <cstring>
#include <cmath>

class TestConvert : public QObject
{
    Q_OBJECT
private slots:
    void toInteger_data()
    {
        QTest::addColumn<double>("value");
        // Each row is one value and its expected whole result, with values at the ends of the
        // range -32768..32767 and halves that must round to the even neighbour.
        QTest::addColumn<int>("expected"); // 99999 = overflow
        QTest::newRow("half down to even") << 2.5 << 2;
        QTest::newRow("half up to even") << 3.5 << 4;
        QTest::newRow("negative half") << -2.5 << -2;
        QTest::newRow("negative half odd") << -3.5 << -4;
        QTest::newRow("just above half") << 2.5000001 << 3;
        QTest::newRow("upper limit") << 32767.0 << 32767;
        QTest::newRow("lower limit") << -32768.4 << -32768;
        // 32767.5 rounds to the even 32768, which is one past the top, so it overflows; -32768.5
        // below rounds to the even -32768 and stays inside.
        QTest::newRow("rounds into overflow") << 32767.5 << 99999;
        QTest::newRow("even stays in range") << -32768.5 << -32768;
        QTest::newRow("too large") << 40000.0 << 99999;
    }
    void toInteger()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        // Starting at the overflow marker means a thrown call leaves result equal to the expected
        // 99999, so one comparison covers both outcomes.
        int result = 99999;
        int error = 0;
        try {
            result = Convert::toInteger(value);
        } catch (const RuntimeError &e) {
            error = e.number();
            QCOMPARE(e.description(), QString("Overflow"));
        }
        QCOMPARE(result, expected);
        // Overflow must raise error number 6; any in-range value must raise nothing.
        QCOMPARE(error, expected == 99999 ? 6 : 0);
    }

    void toLong()
    {
        // 70000.5 rounds to the even 70000, beyond the integer range tested above, while 3e9
        // overflows.
        QCOMPARE(Convert::toLong(70000.5), 70000);
        QVERIFY_THROWS_EXCEPTION(RuntimeError, Convert::toLong(3e9));
    }

    void readNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("grouped with decimals") << "1.234,56" << true << 1234.56;
        QTest::newRow("decimal comma") << "12,5" << true << 12.5;
        QTest::newRow("negative") << "-3" << true << -3.0;
        QTest::newRow("blanks around") << "  7 " << true << 7.0;
        // The point is taken as grouping and dropped, so "12.5" reads as 125 rather than 12.5.
        QTest::newRow("point is grouping") << "12.5" << true << 125.0;
        QTest::newRow("leading comma") << ",5" << true << 0.5;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("only sign") << "-" << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        // Whole numbers with blanks, signs and many digits.
        QTest::newRow("leading zeros") << "007" << true << 7.0;
        QTest::newRow("plus sign") << "+42" << true << 42.0;
        QTest::newRow("zero") << "0" << true << 0.0;
        QTest::newRow("negative zero") << "-0" << true << 0.0;
        QTest::newRow("tabs and line ends") << "\t15\r\n" << true << 15.0;
        QTest::newRow("fifteen digits") << "-999999999999999" << true << -999999999999999.0;
        QTest::newRow("sixteen digits") << "1234567890123456" << true << 1234567890123456.0;
        QTest::newRow("twenty digits") << "12345678901234567890" << true << 12345678901234567890.0;
        QTest::newRow("blank inside") << "12 3" << false << 0.0;
        QTest::newRow("sign after blank") << "- 3" << false << 0.0;
        QTest::newRow("two signs") << "--3" << false << 0.0;
        // Only ASCII digits count; a digit from another script makes the text no number.
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("1\u0662") << false << 0.0;
        QTest::newRow("exponent") << "15e2" << true << 1500.0;
        QTest::newRow("capital exponent") << "1E3" << true << 1000.0;
        QTest::newRow("exponent after decimals") << "1,5e2" << true << 150.0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    }
    void readNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // The machine's locale must not matter.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        double read = 0;
        QCOMPARE(Convert::readNumber(text, read), ok);
        if (ok)
            QCOMPARE(read, value);
        // -0.0 equals 0.0 in a plain comparison, so the sign bit is checked apart: "-0" must keep
        // it and "0" must not.
        if (ok && value == 0)
            QCOMPARE(std::signbit(read), text.trimmed().startsWith(QLatin1Char('-')));
        // What users type or paste is read the same way, except that an exponent makes it no number.
        const bool esponente = text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
        double digitato = 0;
        QCOMPARE(Convert::readTypedNumber(text, digitato), ok && !esponente);
        if (ok && !esponente)
            QCOMPARE(digitato, value);
        // Restores the C locale so later slots start from the same default.
        QLocale::setDefault(QLocale::c());
    }

    // The quick way takes only plain numbers, and gives for them exactly what readNumber gives.
    void readPlainNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("quick");
        QTest::newRow("digits") << "1234" << true;
        QTest::newRow("leading zeros") << "000123" << true;
        QTest::newRow("negative") << "-42" << true;
        QTest::newRow("plus sign") << "+42" << true;
        QTest::newRow("negative zero") << "-0" << true;
        QTest::newRow("negative zero decimals") << "-0,00" << true;
        QTest::newRow("decimal comma") << "90,12" << true;
        QTest::newRow("inexact decimals") << "0,1" << true;
        QTest::newRow("15 digits with comma") << "12345678901,2345" << true;
        // A whole number may have up to 18 digits on the quick path, but with a comma only 15
        // digits in all; the 16-digit text falls back to the full reader.
        QTest::newRow("16 digits with comma") << "123456789012,3456" << false;
        QTest::newRow("18 digits") << "123456789012345678" << true;
        QTest::newRow("18 digits negative") << "-999999999999999999" << true;
        QTest::newRow("19 digits") << "1234567890123456789" << false;
        QTest::newRow("very long") << QString(40, QLatin1Char('9')) << false;
        QTest::newRow("point grouping") << "1.234" << false;
        QTest::newRow("grouped decimals") << "1.234,5" << false;
        QTest::newRow("blank before") << " 5" << false;
        QTest::newRow("blank after") << "5 " << false;
        QTest::newRow("tab") << "5\t" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("only sign") << "-" << false;
        QTest::newRow("leading comma") << ",5" << false;
        QTest::newRow("trailing comma") << "5," << false;
        QTest::newRow("two commas") << "1,2,3" << false;
        QTest::newRow("two signs") << "--5" << false;
        QTest::newRow("exponent") << "1E3" << false;
        QTest::newRow("letters") << "12a" << false;
        QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << false;
        QTest::newRow("fullwidth digit") << QString(QChar(0xFF15)) << false;
    }
    void readPlainNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, quick);
        double fast = 0;
        QCOMPARE(Convert::readPlainNumber(text, fast), quick);
        if (quick) {
            double full = 0;
            QVERIFY(Convert::readNumber(text, full));
            // memcmp compares the bits, so a sign on zero or a difference in the last bit fails
            // where == would not.
            QCOMPARE(std::memcmp(&fast, &full, sizeof fast), 0);
        }
    }
    // Many numbers of every length and count of decimals, against readNumber bit for bit.
    void readPlainNumberAgreesWithReadNumber()
    {
        // A fixed seed makes every run try the same 20000 texts, so a failure can be repeated.
        QRandomGenerator random(21);
        for (int n = 0; n < 20000; ++n) {
            // Lengths run from 1 to 18 digits, the longest the quick path takes for whole numbers.
            const int length = 1 + int(random.bounded(18));
            QString text = random.bounded(2) ? QStringLiteral("-") : QString();
            for (int d = 0; d < length; ++d)
                text += QChar(u'0' + random.bounded(10));
            if (length > 1 && random.bounded(2))
                text.insert(text.size() - 1 - int(random.bounded(length - 1)), QLatin1Char(','));
            double fast = 0;
            // Texts the quick path refuses are skipped; only accepted ones must match the full
            // reader.
            if (!Convert::readPlainNumber(text, fast))
                continue;
            double full = 0;
            QVERIFY2(Convert::readNumber(text, full), qPrintable(text));
            QVERIFY2(std::memcmp(&fast, &full, sizeof fast) == 0, qPrintable(text));
        }
    }

    void texts()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Output uses a point for grouping and a comma for decimals even under US English.
        QCOMPARE(Convert::formatNumber(1234.5, 2), QString("1.234,50"));
        QCOMPARE(Convert::formatNumber(-0.5, 0), QString("-1"));
        // 2.345 comes out as 2,35 and -0.5 with no decimals as -1, so halves go away from zero
        // here, unlike toInteger.
        QCOMPARE(Convert::formatNumber(2.345, 2), QString("2,35"));
        QCOMPARE(Convert::formatNumber(999999.995, 2), QString("1.000.000,00"));
        QCOMPARE(Convert::formatNumber(0.004, 2), QString("0,00"));
        // A negative value that rounds to zero is written without a minus sign.
        QCOMPARE(Convert::formatNumber(-0.004, 2), QString("0,00"));
        QCOMPARE(Convert::formatNumber(0.0625, 3), QString("0,063"));
        QCOMPARE(Convert::formatNumber(-1234567.891, 1), QString("-1.234.567,9"));
        QCOMPARE(Convert::formatNumber(0, 2), QString("0,00"));
        QCOMPARE(Convert::formatNumber(1e-20, 2), QString("0,00"));
        QCOMPARE(Convert::numberText(12.5), QString("12,5"));
        // numberText keeps the decimal comma but writes no grouping points.
        QCOMPARE(Convert::numberText(1234567.25), QString("1234567,25"));
        // strNumber puts a blank where a minus sign would stand and writes a point for decimals.
        QCOMPARE(Convert::strNumber(5), QString(" 5"));
        QCOMPARE(Convert::strNumber(12.5), QString(" 12.5"));
        QCOMPARE(Convert::strNumber(-3), QString("-3"));
        QCOMPARE(Convert::strNumber(0), QString(" 0"));
        QCOMPARE(Convert::toText(QVariant()), QString());
        QCOMPARE(Convert::toText(QVariant(true)), QString("True"));
        // Dates and times are written day/month/year with a 24-hour clock.
        QCOMPARE(Convert::toText(QDateTime(QDate(2004, 2, 29), QTime(13, 5, 0))), QString("29/02/2004 13:05:00"));
        QCOMPARE(Convert::toText(0.25), QString("0,25"));
        QLocale::setDefault(QLocale::c());
    }

    void variants()
    {
        QVERIFY(Convert::isNull(QVariant()));
        QVERIFY(Convert::isNull(QVariant::fromValue(nullptr)));
        // An empty string is a value, not null.
        QVERIFY(!Convert::isNull(QVariant(QString())));
        QVERIFY(Convert::isNumeric(QVariant(QString("1.000,5"))));
        QVERIFY(!Convert::isNumeric(QVariant(QDate(2000, 1, 1))));
        // A true boolean converts to -1, not 1.
        QCOMPARE(Convert::toDouble(QVariant(true)), -1.0);
        QVERIFY_THROWS_EXCEPTION(RuntimeError, Convert::toDouble(QVariant(QString("x"))));
    }
};

QTEST_MAIN(TestConvert)
#include "tst_convert.moc"
