#include "platform/Encoding.h"

#include <QStringDecoder>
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
        QCOMPARE(Encoding::fromWin1252(all), QString(converter.decode(all)));
        QCOMPARE(Encoding::fromWin1252(QByteArray()), QString());
    }
};

QTEST_MAIN(TestEncoding)
#include "tst_encoding.moc"
