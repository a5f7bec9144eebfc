#include "platform/Encoding.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

class TestEncoding : public QObject
{
    Q_OBJECT
private slots:
    // The table decoder against the platform's converter: every byte alone, and all of them in one text.
    void fromWin1252MatchesTheConverter()
    {
        QStringDecoder converter("windows-1252");
        QVERIFY(converter.isValid());
        QByteArray all;
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            converter.resetState();
            const QString expected = converter.decode(one);
            QVERIFY2(Encoding::fromWin1252(one) == expected, qPrintable(QString::number(b, 16)));
            all.append(one);
        }
        converter.resetState();
        const QString expected = converter.decode(all);
        QCOMPARE(Encoding::fromWin1252(all), expected);
        QCOMPARE(Encoding::fromWin1252(QByteArray()), QString());

        // The line decoder, into one reused buffer: a long text, a shorter one, every byte alone.
        QString line;
        const QByteArray twice = all + all;
        Encoding::fromWin1252(twice, line);
        QCOMPARE(line, expected + expected);
        Encoding::fromWin1252(all, line);
        QCOMPARE(line, expected);
        for (int b = 0; b < 256; ++b) {
            Encoding::fromWin1252(QByteArrayView(all).sliced(b, 1), line);
            QVERIFY2(line == expected.at(b), qPrintable(QString::number(b, 16)));
        }
        Encoding::fromWin1252(QByteArrayView(), line);
        QVERIFY(line.isEmpty());
    }

    // Each character outside the code page is one '?' and leaves the characters after it alone.
    void toWin1252GivesEachCharacterItsByte_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fits");
        QTest::newRow("plain") << QStringLiteral("ROSSI, via Po 1") << QByteArray("ROSSI, via Po 1") << true;
        QTest::newRow("empty") << QString() << QByteArray() << true;
        QTest::newRow("euro around a foreign letter") << QString::fromUtf8("€ Ł €") << QByteArray("\x80 ? \x80") << false;
        QTest::newRow("accents after a foreign letter") << QString::fromUtf8("Łàè") << QByteArray("?\xE0\xE8") << false;
        QTest::newRow("name in the legal representative") << QString::fromUtf8("Łukasz Rossi, Società, Città")
                                                          << QByteArray("?ukasz Rossi, Societ\xE0, Citt\xE0") << false;
        QTest::newRow("Latin-1 letters") << QString::fromUtf8("ÀÈÌÒÙ àèìòù ß ÿ ° ±")
                                         << QByteArray("\xC0\xC8\xCC\xD2\xD9 \xE0\xE8\xEC\xF2\xF9 \xDF \xFF \xB0 \xB1") << true;
        // Byte for byte 0x80-0x9F, the five the code page leaves undefined as their control characters.
        QTest::newRow("every character of 0x80-0x9F")
            << QString::fromUtf16(u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152"
                                  u"\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122"
                                  u"\u0161\u203A\u0153\u009D\u017E\u0178")
            << QByteArray("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                          "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F")
            << true;
        QTest::newRow("C1 controls the code page gives other characters")
            << QString::fromUtf16(u"a\u0080b\u009Fc") << QByteArray("a?b?c") << false;
        QTest::newRow("character beyond 16 bits") << QString::fromUtf8("a😀è") << QByteArray("a?\xE8") << false;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QString::fromUtf8("è") << QByteArray("?\xE8") << false;
        QTest::newRow("Greek and Cyrillic") << QString::fromUtf8("Ωд ù") << QByteArray("?? \xF9") << false;
    }
    void toWin1252GivesEachCharacterItsByte()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fits);
        QCOMPARE(Encoding::toWin1252(text), bytes);
        QCOMPARE(Encoding::fitsWin1252(text), fits);
        if (fits)
            QCOMPARE(Encoding::fromWin1252(bytes), text);
    }

    // Both directions agree on every byte.
    void everyByteComesBack()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(Encoding::toWin1252(Encoding::fromWin1252(all)), all);
        QVERIFY(Encoding::fitsWin1252(Encoding::fromWin1252(all)));
    }

    // The reused-buffer conversion gives what Qt's gives, whatever the buffer held before.
    void toUtf8MatchesQt()
    {
        const QString texts[] = {QString(),
                                 QStringLiteral("ROSSI MARIO"),
                                 QString::fromUtf8("FORLÌ - SANT'ANGELO € ß"),
                                 QString::fromUtf8("東京 – Ω"),
                                 QString::fromUtf8("faccina 😀 fine"),
                                 QString(QChar(0xD800)) + QStringLiteral("x"),
                                 QStringLiteral("a")};
        QByteArray buffer("un testo lungo rimasto da prima, più lungo di tutti gli altri");
        for (const QString &text : texts) {
            Encoding::toUtf8(text, buffer);
            QCOMPARE(buffer, text.toUtf8());
        }
    }

    void readLinesSplitsAtLineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("bare LF, no last end") << QByteArray("a\nb") << QStringList{"a", "b"};
        QTest::newRow("CR inside a line") << QByteArray("a\rb\r\r\nc") << QStringList{"a\rb\r", "c"};
        QTest::newRow("CR at the end of the file") << QByteArray("a\r") << QStringList{"a\r"};
        QTest::newRow("empty lines kept, the last end closes") << QByteArray("\r\n\na\n\n") << QStringList{"", "", "a", ""};
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("accented") << QByteArray("forl\xec\r\n\x80") << QStringList{QString::fromUtf8("forlì"), QString::fromUtf8("€")};
    }
    void readLinesSplitsAtLineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("righe.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QStringList read{QStringLiteral("stale")};
        QVERIFY(Encoding::readLines(f.fileName(), read));
        QCOMPARE(read, lines);
        QVERIFY(!Encoding::readLines(dir.filePath(QStringLiteral("missing.txt")), read));
    }
};

QTEST_MAIN(TestEncoding)
#include "tst_encoding.moc"
