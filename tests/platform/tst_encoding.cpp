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

    // Each character outside the code page is one '?' and leaves the characters after it alone; a text of
    // the code page's own characters comes back whole.
    void toWin1252GivesEachCharacterItsByte_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("plain") << QStringLiteral("ROSSI, via Po 1") << QByteArray("ROSSI, via Po 1") << true;
        QTest::newRow("empty") << QString() << QByteArray() << true;
        QTest::newRow("euro around a foreign letter") << QString::fromUtf8("€ Ł €") << QByteArray("\x80 ? \x80") << false;
        QTest::newRow("accents after a foreign letter") << QString::fromUtf8("Łàè") << QByteArray("?\xE0\xE8") << false;
        QTest::newRow("name in the legal representative") << QString::fromUtf8("Łukasz Rossi, Società, Città")
                                                          << QByteArray("?ukasz Rossi, Societ\xE0, Citt\xE0") << false;
        QTest::newRow("Latin-1 letters") << QString::fromUtf8("ÀÈÌÒÙ àèìòù ß ÿ ° ±")
                                         << QByteArray("\xC0\xC8\xCC\xD2\xD9 \xE0\xE8\xEC\xF2\xF9 \xDF \xFF \xB0 \xB1") << true;
        // Byte for byte 0x80-0x9F, but for the five the code page leaves undefined: the control characters
        // a reader gives for them are written as '?', never as bytes that the loaders refuse.
        QTest::newRow("every character of 0x80-0x9F")
            << QString::fromUtf16(u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152"
                                  u"\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122"
                                  u"\u0161\u203A\u0153\u009D\u017E\u0178")
            << QByteArray("\x80?\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C?\x8E?"
                          "?\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C?\x9E\x9F")
            << false;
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
        QFETCH(bool, comesBack);
        const QByteArray written = Encoding::toWin1252(text);
        QCOMPARE(written, bytes);
        if (comesBack)
            QCOMPARE(Encoding::fromWin1252(bytes), text);
        for (const char undefined : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'})
            QVERIFY(!written.contains(undefined));
    }

    // Both directions agree on every byte the code page defines; the five it leaves undefined are read
    // (as the platform's converter reads them) but never written back.
    void everyDefinedByteComesBack()
    {
        QByteArray all;
        QByteArray expected;
        for (int b = 0; b < 256; ++b) {
            all.append(char(b));
            const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            expected.append(undefined ? '?' : char(b));
        }
        QCOMPARE(Encoding::toWin1252(Encoding::fromWin1252(all)), expected);
    }

    // One table for the boxes' check and the file's writer: a character is outside the code page exactly
    // when the writer would put '?' for it, the controls of the five undefined bytes among them.
    void outsideWin1252AgreesWithTheWriter()
    {
        for (int c = 1; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(char16_t(c)) || c == '?')
                continue;
            const QString text{QChar(char16_t(c))};
            const bool written = Encoding::toWin1252(text) != "?";
            QVERIFY2(Encoding::outsideWin1252(text).isEmpty() == written, qPrintable(QString::number(c, 16)));
        }
        for (const char16_t undefined : {u'\u0081', u'\u008D', u'\u008F', u'\u0090', u'\u009D'})
            QCOMPARE(Encoding::outsideWin1252(QStringLiteral("A") + QChar(undefined)), QString(QChar(undefined)));
        QCOMPARE(Encoding::outsideWin1252(QString::fromUtf8("😀 à Ł 😀")), QString::fromUtf8("😀Ł"));
    }

    // What a value may hold: a character the writer gives its own byte, and no control character (a tab,
    // Ctrl-Z, NUL, a line break would travel into the files as they are).
    void notAllowedIsTheWritersBytesWithoutControls()
    {
        for (int c = 0; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(char16_t(c)) || c == '?')
                continue;
            const QString text = QStringLiteral("A") + QChar(char16_t(c)) + QStringLiteral("B");
            const QByteArray bytes = Encoding::toWin1252(text);
            const bool control = c < 0x20 || c == 0x7F;
            const bool allowed = bytes.size() == 3 && bytes.at(1) != '?' && !control;
            QVERIFY2(Encoding::notAllowed(text).isEmpty() == allowed, qPrintable(QString::number(c, 16)));
        }
    }

    void notAllowedNamesEachOnceInOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("names");
        QTest::newRow("code page") << QString::fromUtf8("città € D’Alò Œ") << QString() << QString();
        QTest::newRow("tab and Ctrl-Z") << QStringLiteral("BANCA\tDI TRENTO\x1a") << QStringLiteral("\t\x1a")
                                        << QStringLiteral("U+0009, U+001A");
        QTest::newRow("each once, in the order met") << QString::fromUtf8("Ł\r\nŁ\r\n") << QString::fromUtf8("Ł\r\n")
                                                     << QStringLiteral("\"Ł\", U+000D, U+000A");
        QTest::newRow("NUL") << QString(QChar(0)) + QStringLiteral("A") << QString(QChar(0)) << QStringLiteral("U+0000");
        QTest::newRow("a pair") << QString::fromUtf8("A😀B😀") << QString::fromUtf8("😀") << QString::fromUtf8("\"😀\"");
        QTest::newRow("undefined byte's control") << QStringLiteral("A\u0081") << QStringLiteral("\u0081")
                                                  << QStringLiteral("U+0081");
    }
    void notAllowedNamesEachOnceInOrder()
    {
        QFETCH(QString, text);
        QFETCH(QString, refused);
        QFETCH(QString, names);
        QCOMPARE(Encoding::notAllowed(text), refused);
        QCOMPARE(Encoding::characterNames(Encoding::notAllowed(text)), names);
    }

    // Capitals stay within the code page, one character for one: a letter whose capital it lacks is
    // kept, so that upper-casing a text never makes a '?' when it is written.
    void toUpperWin1252_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::newRow("sharp s and micro") << QString::fromUtf8("Straße 5µm") << QString::fromUtf8("STRAßE 5µM");
        QTest::newRow("accents") << QString::fromUtf8("città perché più però così ñ ç ø þ")
                                 << QString::fromUtf8("CITTÀ PERCHÉ PIÙ PERÒ COSÌ Ñ Ç Ø Þ");
        QTest::newRow("capitals from 0x80-0x9F") << QString::fromUtf8("š ž œ ÿ") << QString::fromUtf8("Š Ž Œ Ÿ");
        QTest::newRow("no case") << QString::fromUtf8("€ 12,5% ª º ƒ") << QString::fromUtf8("€ 12,5% ª º ƒ");
    }
    void toUpperWin1252()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QCOMPARE(Encoding::toUpperWin1252(text), upper);
        QVERIFY(!Encoding::toWin1252(Encoding::toUpperWin1252(text)).contains('?'));
    }

    // Every letter of the code page: its capital is the code page's when it has one.
    void toUpperWin1252KeepsEveryByte()
    {
        QByteArray all;
        for (int b = 0x20; b < 256; ++b)
            if (!Encoding::undefinedInWin1252(uchar(b)) && b != '?')
                all.append(char(b));
        const QByteArray upper = Encoding::toWin1252(Encoding::toUpperWin1252(Encoding::fromWin1252(all)));
        QCOMPARE(upper.size(), all.size());
        QVERIFY(!upper.contains('?'));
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
        // The walker the loaders run on the bytes splits by the same rule.
        QStringList walked;
        qsizetype pos = 0;
        for (QByteArrayView line; Encoding::nextLine(QByteArrayView(bytes), pos, line);)
            walked << Encoding::fromWin1252(line.toByteArray());
        QCOMPARE(walked, lines);
    }

    // What the region's files may not hold, and where the first fault lies; long runs of plain text
    // around a fault go through the eight-byte steps.
    void findTextFault_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("offset");
        const QByteArray lungo(40, 'x');
        using F = Encoding::TextFault;
        QTest::newRow("Windows-1252 with à, è, €") << QByteArray("#CITT\xc0#,#caff\xe8 \x80 5#\r\n") << int(F::None) << 0 << -1;
        QTest::newRow("tab, CR LF and bare LF") << QByteArray("#a#\t#b#\r\n#c#\n") << int(F::None) << 0 << -1;
        QTest::newRow("every defined high byte")
            << [] {
                   QByteArray b;
                   for (int c = 0x80; c < 0x100; ++c)
                       if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D)
                           b.append(char(c));
                   return b;
               }()
            << int(F::None) << 0 << -1;
        QTest::newRow("empty") << QByteArray() << int(F::None) << 0 << -1;
        QTest::newRow("Windows-1252 bytes that start a UTF-8 sequence") << QByteArray("\xc3 \xc8\r\n\xe0") << int(F::None) << 0 << -1;
        // Pairs that are valid UTF-8 but give a character the code page lacks: genuine Windows-1252.
        QTest::newRow("PERCHÈ’ (C8 92, U+0212 in UTF-8)") << QByteArray("#PERCH\xc8\x92#\r\n") << int(F::None) << 0 << -1;
        QTest::newRow("È before a no-break space") << QByteArray("#CITT\xc8\xa0#\r\n") << int(F::None) << 0 << -1;
        QTest::newRow("perché…» (E9 85 BB, a CJK character)") << QByteArray("#perch\xe9\x85\xbb#\r\n") << int(F::None) << 0 << -1;
        QTest::newRow("è before two no-break spaces") << QByteArray("#caff\xe8\xa0\xa0#\r\n") << int(F::None) << 0 << -1;
        QTest::newRow("ò before three no-break spaces (F2 A0 A0 A0)") << QByteArray("#pu\xf2\xa0\xa0\xa0#\r\n") << int(F::None) << 0 << -1;
        QTest::newRow("È« (C8 AB)") << QByteArray("#PERCH\xc8\xab#\r\n") << int(F::None) << 0 << -1;
        QTest::newRow("Â… (C2 85, a control character in UTF-8)") << QByteArray("#\xc2\x85#\r\n") << int(F::None) << 0 << -1;
        // The end-of-file mark of older Windows tools, and a last line ended by CR alone.
        QTest::newRow("Ctrl-Z at the end") << (lungo + "\r\n\x1a") << int(F::None) << 0 << -1;
        QTest::newRow("CR at the end") << QByteArray("#a#\r\n#b#\r") << int(F::None) << 0 << -1;
        QTest::newRow("CR then Ctrl-Z at the end") << QByteArray("#a#\r\x1a") << int(F::None) << 0 << -1;
        QTest::newRow("two Ctrl-Z at the end") << QByteArray("#a#\r\n\x1a\x1a") << int(F::Control) << 2 << 5;
        QTest::newRow("Ctrl-Z inside a line") << QByteArray("#a\x1a#\r\n") << int(F::Control) << 1 << 2;
        QTest::newRow("CR before the Ctrl-Z, not at the end") << QByteArray("#a#\r\x1a\r\n") << int(F::Control) << 1 << 3;
        QTest::newRow("NUL") << (lungo + QByteArray("\r\n#a\0b#", 7)) << int(F::Nul) << 2 << 44;
        QTest::newRow("escape") << QByteArray("#a#\r\n#b#\r\n\x1b") << int(F::Control) << 3 << 10;
        QTest::newRow("DEL") << (lungo + "\x7f") << int(F::Control) << 1 << 40;
        QTest::newRow("CR alone") << QByteArray("#a#\r#b#") << int(F::Control) << 1 << 3;
        QTest::newRow("form feed") << QByteArray("\x0c") << int(F::Control) << 1 << 0;
        for (const char b : {'\x81', '\x8d', '\x8f', '\x90', '\x9d'})
            QTest::addRow("undefined 0x%02X", uchar(b)) << (QByteArray("#\xe8#\r\n") + lungo + b) << int(F::Undefined) << 2 << 45;
        QTest::newRow("undefined byte in a pair the code page lacks (C5 81), not UTF-8 as a whole")
            << QByteArray("#\xc5\x81ukasz \xe8#") << int(F::Undefined) << 1 << 2;
        QTest::newRow("UTF-8") << (lungo + "\r\n#CITT\xc3\x80 \xe2\x80\x93 CORSO \xc3\xa8#\r\n") << int(F::Utf8) << 2 << 47;
        // One character outside the code page does not turn a UTF-8 file into Windows-1252.
        QTest::newRow("UTF-8 CITTÀ PERCHÈ Ș") << QByteArray("#CITT\xc3\x80 PERCH\xc3\x88 \xc8\x98#\r\n") << int(F::Utf8) << 1 << 5;
        QTest::newRow("UTF-8 è then an arrow") << QByteArray("#caff\xc3\xa8#\r\n#A \xe2\x86\x92 B#\r\n") << int(F::Utf8) << 1 << 5;
        QTest::newRow("pairs of the code page beside one that is not")
            << QByteArray("#\xc3\xa8 \xc2\xab#\r\n#PERCH\xc8\x92#\r\n") << int(F::Utf8) << 1 << 1;
        QTest::newRow("UTF-8 byte order mark before Ș") << QByteArray("\xef\xbb\xbf#\xc8\x98#\r\n") << int(F::Utf8) << 1 << 0;
        QTest::newRow("an emoji alone") << QByteArray("#\xf0\x9f\x98\x80#") << int(F::Utf8) << 1 << 1;
        // Letters outside the code page alone: their continuation bytes are no punctuation after a letter.
        QTest::newRow("UTF-8 TIMIȘOARA") << QByteArray("#A#\r\n#TIMI\xc8\x98OARA#\r\n") << int(F::Utf8) << 2 << 10;
        QTest::newRow("UTF-8 ȘTEFĂNEȘTI") << QByteArray("#\xc8\x98TEF\xc4\x82NE\xc8\x98TI#") << int(F::Utf8) << 1 << 1;
        QTest::newRow("UTF-8 michał") << QByteArray("#micha\xc5\x82#") << int(F::Utf8) << 1 << 6;
        QTest::newRow("UTF-8 Łukasz (C5 81)") << QByteArray("#\xc5\x81ukasz#") << int(F::Utf8) << 1 << 1;
        QTest::newRow("UTF-8 arrow alone") << QByteArray("#A \xe2\x86\x92 B#\r\n") << int(F::Utf8) << 1 << 3;
        QTest::newRow("UTF-8 Ω and ✓") << QByteArray("#\xce\xa9 \xe2\x9c\x93#") << int(F::Utf8) << 1 << 1;
        QTest::newRow("UTF-8 Cyrillic") << QByteArray("#\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0#") << int(F::Utf8) << 1 << 1;
        QTest::newRow("UTF-8 CJK") << QByteArray("#\xe4\xb8\xad\xe6\x96\x87#") << int(F::Utf8) << 1 << 1;
        QTest::newRow("UTF-8 Turkish İ") << QByteArray("#\xc4\xb0ZM\xc4\xb0R#") << int(F::Utf8) << 1 << 1;
        QTest::newRow("UTF-8 combining grave accent (CC 80)") << QByteArray("#CITTA\xcc\x80#") << int(F::Utf8) << 1 << 6;
        QTest::newRow("byte order mark after the start") << QByteArray("#a#\xef\xbb\xbf\r\n") << int(F::Utf8) << 1 << 3;
        // The price of the rule: € or ™ straight after an accented letter reads as UTF-8.
        QTest::newRow("Â€ (C2 80)") << QByteArray("#\xc2\x80#") << int(F::Utf8) << 1 << 1;
        // Windows-1252 and UTF-8 in one file: refused at the accented letter in UTF-8.
        QTest::newRow("Windows-1252 À then UTF-8 È")
            << QByteArray("#CITT\xc0#\r\n#PERCH\xc3\x88#\r\n") << int(F::Utf8) << 2 << 15;
        QTest::newRow("UTF-8 È then Windows-1252 è") << QByteArray("#PERCH\xc3\x88#\r\n#caff\xe8#") << int(F::Utf8) << 1 << 6;
        QTest::newRow("UTF-8 Á (C3 81) beside Windows-1252 è")
            << QByteArray("#\xc3\x81#\r\n#\xe8#") << int(F::Utf8) << 1 << 1;
        QTest::newRow("byte order mark before invalid UTF-8") << QByteArray("\xef\xbb\xbf#\xe8#") << int(F::Utf8) << 1 << 0;
        QTest::newRow("UTF-8 with a control character") << QByteArray("#\xc3\xa8#\r\n\x1b") << int(F::Control) << 2 << 6;
        QTest::newRow("UTF-8 byte order mark before plain text") << QByteArray("\xef\xbb\xbf#A#\r\n#B#\r\n") << int(F::Utf8) << 1 << 0;
        QTest::newRow("UTF-8 holding the byte 0x81") << QByteArray("#\xc3\x81#") << int(F::Utf8) << 1 << 1;
        QTest::newRow("UTF-8 quotes, guillemets and euro")
            << QByteArray("#\xc2\xab\xe2\x80\x99 5 \xe2\x82\xac\xc2\xbb#\r\n") << int(F::Utf8) << 1 << 1;
        QTest::newRow("UTF-8 ending with CR and Ctrl-Z") << QByteArray("#PERCH\xc3\x89#\r\x1a") << int(F::Utf8) << 1 << 6;
        // Cut inside its last character: UTF-8 all the same, whatever reads it.
        QTest::newRow("UTF-8 cut at the end") << QByteArray("#PERCH\xc3\x88#\r\n\xc3") << int(F::Utf8) << 1 << 6;
        QTest::newRow("UTF-8 cut inside a euro sign") << QByteArray("\xc3\xa0 \xe2\x82") << int(F::Utf8) << 1 << 0;
        QTest::newRow("lone lead byte at the end of plain text") << QByteArray("#A#\r\n\xc3") << int(F::None) << 0 << -1;
        QTest::newRow("overlong form is not UTF-8") << QByteArray("#\xc0\xae#") << int(F::None) << 0 << -1;
        QTest::newRow("surrogate is not UTF-8") << QByteArray("#\xed\xa0\x80#") << int(F::None) << 0 << -1;
        // Three-byte characters only, the last one cut by the end: the whole sequences before it decide.
        QTest::newRow("UTF-8 L’ORA, cut inside a euro sign (E2 80 99 ... E2 82)")
            << QByteArray("#L\xe2\x80\x99ORA#\r\n#5 \xe2\x82") << int(F::Utf8) << 1 << 2;
        // A byte that starts no sequence makes the text no UTF-8, whatever follows it.
        QTest::newRow("invalid lead byte (’ 92) before what would be UTF-8 (C8 80)")
            << QByteArray("#L\x92ORA#\r\n#PERCH\xc8\x80#") << int(F::None) << 0 << -1;
        QTest::newRow("invalid lead byte (° B0) before what would be UTF-8 (E2 82 AC)")
            << QByteArray("#N\xb0 5#\r\n#5 \xe2\x82\xac#") << int(F::None) << 0 << -1;
        // E0 80-9F are overlong forms, no character of UTF-8.
        QTest::newRow("overlong E0 80 80 is not UTF-8") << QByteArray("#citt\xe0\x80\x80#") << int(F::None) << 0 << -1;
        QTest::newRow("overlong E0 9F BF is not UTF-8") << QByteArray("#citt\xe0\x9f\xbf#") << int(F::None) << 0 << -1;
        QTest::newRow("E0 A0 80, the first three-byte character, is UTF-8")
            << QByteArray("#\xe0\xa0\x80#") << int(F::Utf8) << 1 << 1;
        // The byte order mark is all three bytes.
        QTest::newRow("EF BB without BF is no byte order mark") << QByteArray("\xef\xbb#A#\r\n") << int(F::None) << 0 << -1;
        // © (A9) closes no word: Ω alone is UTF-8.
        QTest::newRow("UTF-8 Ω alone (CE A9)") << QByteArray("#R = 10 \xce\xa9#") << int(F::Utf8) << 1 << 8;
    }
    void findTextFault()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(int, line);
        QFETCH(int, offset);
        const Encoding::TextFault f = Encoding::findTextFault(bytes);
        QCOMPARE(int(f.kind), kind);
        QCOMPARE(f.line, line);
        QCOMPARE(int(f.offset), offset);
    }
};

QTEST_MAIN(TestEncoding)
#include "tst_encoding.moc"
