#pragma once
// The implicit conversions the program's rules rely on (whole numbers round half to even, 16-bit
// overflow), each with its exact rule, and the run-time error they raise.
#include <QString>
#include <QVariant>
#include <exception>

// A run-time error: the number the program's messages print and its description.
// Routines that "raise an error to the caller" throw it; the caller's own handling catches it.
class RuntimeError : public std::exception
{
public:
    enum Number {
        InvalidArgument = 5,
        Overflow = 6,
        SubscriptOutOfRange = 9,
        TypeMismatch = 13,
        FileNotFound = 53,
        DeviceIoError = 57,
        DiskFull = 61,
        PermissionDenied = 70,
        PathFileAccessError = 75,
        PathNotFound = 76,
        InvalidFileFormat = 321,
    };
    explicit RuntimeError(int number, const QString &description = QString());
    int number() const { return m_number; }
    QString description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }
    // The runtime's (Italian) description of the numbers above; "" for others.
    static QString descriptionOf(int number);

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

namespace Convert {
// The one rounding of every whole-number conversion: to nearest, ties to even (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);
// Integer conversion: rounds half to even (2.5 -> 2, 3.5 -> 4); outside -32768..32767 throws Overflow (6).
qint16 toInteger(double value);
// The same to 32 bits.
qint32 toLong(double value);

// Reads a number written the Italian way ("1.234,56", "-3", "12,5", blanks around allowed), whatever
// the machine's locale. Returns false when the text is not a number. Takes the exponent form ("15E2")
// that number texts of the program and of stored values may carry.
bool readNumber(QStringView text, double &value);
// A number as users type or paste it into a box: readNumber without the exponent form, so that "1e3"
// is no number rather than a thousand.
bool readTypedNumber(QStringView text, double &value);
// readNumber's quick way for the common plain numbers: an optional sign, digits and at most one
// decimal comma, nothing else. Gives readNumber's value; false leaves the text to readNumber.
bool readPlainNumber(QStringView text, double &value);
// Number to text the Italian way, without grouping and with as many decimals as needed ("12,5", "1234").
QString numberText(double value);
// Italian format with "." grouping and a fixed count of decimals ("1.234,56").
QString formatNumber(double value, int decimals);
// The runtime's Str(): a leading blank when not negative, always the point as decimal separator
// (5 -> " 5", 12.5 -> " 12.5", -3 -> "-3").
QString strNumber(double value);

// Null is an invalid QVariant (or one holding nullptr).
bool isNull(const QVariant &value);
bool isNumeric(const QVariant &value);
// The value as text with the platform's formatting: numbers the Italian way, dates dd/MM/yyyy,
// booleans "True"/"False", text unchanged. Null gives "".
QString toText(const QVariant &value);
// A numeric value, or a text that reads as a number, as a double; throws TypeMismatch (13) otherwise.
double toDouble(const QVariant &value);
}
