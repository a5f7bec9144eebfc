#include "platform/Convert.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

// An empty description falls back to descriptionOf, e.g. RuntimeError(6) prints "6 - Overflow"; a
// number it does not know keeps an empty description. m_what is filled here so that what() can
// return a pointer that lives as long as the error.
RuntimeError::RuntimeError(int number, const QString &description)
    : m_number(number), m_description(description.isEmpty() ? descriptionOf(number) : description)
{
    m_what = (QString::number(m_number) + QStringLiteral(" - ") + m_description).toUtf8();
}

QString RuntimeError::descriptionOf(int number)
{
    switch (number) {
    case InvalidArgument: return QStringLiteral("Chiamata di routine o argomento non validi");
    case Overflow: return QStringLiteral("Overflow");
    case SubscriptOutOfRange: return QStringLiteral("Indice non compreso nell'intervallo");
    case TypeMismatch: return QStringLiteral("Tipo non corrispondente");
    case FileNotFound: return QStringLiteral("Impossibile trovare il file");
    case DeviceIoError: return QStringLiteral("Errore di I/O sul dispositivo");
    case DiskFull: return QStringLiteral("Disco pieno");
    case PermissionDenied: return QStringLiteral("Autorizzazione negata");
    case PathFileAccessError: return QStringLiteral("Errore di accesso al percorso/file");
    case PathNotFound: return QStringLiteral("Impossibile trovare il percorso");
    case InvalidFileFormat: return QStringLiteral("Formato di file non valido");
    }
    return QString();
}

namespace Convert {

double roundHalfEven(double value)
{
    // nearbyint follows the default rounding mode, which is to nearest, ties to even.
    return std::nearbyint(value);
}

namespace {

// Uses 15 significant digits with exponent form for large or small values, e.g. 1.5e20 gives
// "1.5E+20". The zero test also catches -0.0, so both zeros give "0".
QString shortest(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    return s;
}
}

qint16 toInteger(double value)
{
    const double r = roundHalfEven(value);
    // The range is tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5 rounds
    // to the even 32768 and overflows. NaN and infinities fail isfinite.
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0)
        throw RuntimeError(RuntimeError::Overflow);
    return qint16(r);
}

qint32 toLong(double value)
{
    const double r = roundHalfEven(value);
    // After rounding, -2147483648.5 goes to the even -2147483648 and is accepted.
    if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0)
        throw RuntimeError(RuntimeError::Overflow);
    return qint32(r);
}

namespace {

// Our own reader: the Italian rules must hold whatever the machine's locale is.
bool readItalian(QStringView text, double &value, bool exponentAllowed)
{
    // Builds plain from the text: a '-' is kept, a '+' is dropped, digits are copied and the comma
    // becomes '.'. For example "1.234,5E2" becomes "1234.5e2", which is 123450.
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return false;
    QString plain;
    int i = 0;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        if (t.at(0) == QLatin1Char('-'))
            plain += QLatin1Char('-');
        ++i;
    }
    bool digits = false;
    bool decimal = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // Only ASCII digits count, because isDigit alone also accepts digits of other scripts.
        if (c.isDigit() && c.unicode() < 128) {
            plain += c;
            digits = true;
        } else if (c == QLatin1Char('.') && !decimal) {
            // Group separator: the runtime does not check where it stands.
            continue;
        } else if (c == QLatin1Char(',') && !decimal) {
            decimal = true;
            plain += QLatin1Char('.');
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digits && exponentAllowed) {
            // The rest of the text after the 'e' must be one integer, with its own sign allowed.
            // Text of any other kind, or any blank, makes the whole text no number.
            const QString exponent = t.mid(i + 1).toString();
            bool ok = false;
            const int e = exponent.toInt(&ok);
            if (!ok || exponent.contains(QLatin1Char(' ')))
                return false;
            plain += QStringLiteral("e") + QString::number(e);
            break;
        } else {
            return false;
        }
    }
    // A lone sign, comma or point gives no digits, so it is rejected.
    if (!digits)
        return false;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // An exponent too large for a finite double is rejected here.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}
}

bool readNumber(QStringView text, double &value)
{
    return readItalian(text, value, true);
}

bool readTypedNumber(QStringView text, double &value)
{
    return readItalian(text, value, false);
}

bool readPlainNumber(QStringView text, double &value)
{
    // Up to 15 digits the digits and the power of ten are exact doubles, so the one division is
    // rounded as the full reader rounds; a whole number of 18 digits is one exact conversion.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (n > 0 && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    qint64 digits = 0;
    int count = 0;
    int decimals = -1; // no comma yet
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            // More than 18 digits are refused so that digits, a qint64, cannot overflow;
            // readNumber then takes the text.
            if (++count > 18)
                return false;
            digits = digits * 10 + (c - u'0');
            if (decimals >= 0)
                ++decimals;
        } else if (c == u',' && decimals < 0 && count > 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    // A trailing comma ("12,") is left to readNumber. Blanks, points and empty text are refused
    // earlier. Example: "-12,50" gives digits 1250 and decimals 2, so 1250 / 100 yields -12.5.
    if (count == 0 || decimals == 0 || (decimals > 0 && count > 15))
        return false;
    const double v = decimals > 0 ? double(digits) / kPowers[decimals] : double(digits);
    value = negative ? -v : v;
    return true;
}

QString numberText(double value)
{
    // Only the decimal point is swapped, so 1.5e20 gives "1,5E+20".
    QString s = shortest(value);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString formatNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return numberText(value);
    // Clamped to 0..15 decimals.
    decimals = qBound(0, decimals, 15);
    // Round the decimal digits the runtime sees (15 significant), half away from zero, so that
    // 2,345 shows as 2,35 although the binary value lies just below.
    const QString e = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde+XX
    const int ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos).remove(QLatin1Char('.'));
    // The exponent gives the count of digits before the point. For 0.00123 that count is -2, so
    // two zeros are prepended and the digits become "00123…" with none before the point.
    int intDigits = e.mid(ePos + 1).toInt() + 1; // digits before the decimal point
    if (intDigits < 0) {
        digits.prepend(QString(-intDigits, QLatin1Char('0')));
        intDigits = 0;
    }
    const int keep = intDigits + decimals;
    if (digits.size() < keep)
        digits += QString(keep - digits.size(), QLatin1Char('0'));
    // Rounding is half away from zero on the decimal digits. For 999.995 with 2 decimals every
    // kept digit is 9, so the carry turns "99999" into "100000", and the result is "1.000,00".
    const bool roundUp = digits.size() > keep && digits.at(keep) >= QLatin1Char('5');
    digits.truncate(keep);
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        }
        if (i >= 0) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        } else {
            digits.prepend(QLatin1Char('1'));
            ++intDigits;
        }
    }
    QString whole = digits.left(intDigits);
    const QString fraction = digits.mid(intDigits);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Removes leading zeros left by prepending, but keeps one.
    while (whole.size() > 1 && whole.at(0) == QLatin1Char('0'))
        whole.remove(0, 1);
    // Puts a point every three digits counted from the right, e.g. "1234567" becomes "1.234.567".
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    QString result = whole;
    if (decimals > 0)
        result += QLatin1Char(',') + fraction;
    // A negative value that rounds to all zeros, such as -0.001 with 2 decimals, gets no sign and
    // shows as "0,00".
    const bool zero = !digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (value < 0 && !zero) ? QLatin1Char('-') + result : result;
}

QString strNumber(double value)
{
    const QString s = shortest(value);
    // The point stays as the separator, because shortest is used without the swap that numberText
    // makes.
    return value >= 0 ? QLatin1Char(' ') + s : s;
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

static bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    }
    return false;
}

// Booleans count as numeric. Text counts only when readNumber accepts it, so the exponent form is
// allowed but blank text is not.
bool isNumeric(const QVariant &value)
{
    if (isNull(value))
        return false;
    const int type = value.typeId();
    if (isNumberType(type) || type == QMetaType::Bool)
        return true;
    if (type == QMetaType::QString) {
        double d = 0;
        return readNumber(value.toString(), d);
    }
    return false;
}

// Integer types go through QVariant::toString, so they get no grouping. A date-time at exactly
// midnight shows only its date.
QString toText(const QVariant &value)
{
    if (isNull(value))
        return QString();
    const int type = value.typeId();
    switch (type) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        QString s = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        if (dt.time() != QTime(0, 0))
            s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return s;
    }
    default:
        break;
    }
    if (isNumberType(type))
        return value.toString();
    return value.toString();
}

// True converts to -1 and false to 0. Null, unreadable text and any other type, dates included,
// throw TypeMismatch.
double toDouble(const QVariant &value)
{
    if (!isNull(value)) {
        const int type = value.typeId();
        if (isNumberType(type))
            return value.toDouble();
        if (type == QMetaType::Bool)
            return value.toBool() ? -1.0 : 0.0;
        if (type == QMetaType::QString) {
            double d = 0;
            if (readNumber(value.toString(), d))
                return d;
        }
    }
    throw RuntimeError(RuntimeError::TypeMismatch);
}

}
