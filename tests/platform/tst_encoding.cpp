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
