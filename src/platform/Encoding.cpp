#include "platform/Encoding.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace Encoding {

QString fromWin1252(const QByteArray &bytes)
{
    // Making a decoder costs more than decoding a line: one per thread, reset for each text.
    thread_local QStringDecoder dec("windows-1252");
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    dec.resetState();
    return dec.decode(bytes);
}

bool fitsWin1252(const QString &text)
{
    QStringEncoder enc("windows-1252", QStringConverter::Flag::Stateless);
    QByteArray bytes = enc.encode(text);
    return !enc.hasError() && fromWin1252(bytes) == text;
}

QByteArray toWin1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    QStringEncoder enc("windows-1252", QStringConverter::Flag::Stateless);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            out.append(char(c.unicode()));
            continue;
        }
        QByteArray b = enc.encode(QString(c));
        if (enc.hasError() || b.size() != 1 || fromWin1252(b) != QString(c)) {
            enc.resetState();
            out.append('?');
        } else {
            out.append(b);
        }
    }
    return out;
}

bool readText(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = fromWin1252(f.readAll());
    return true;
}

bool readLines(const QString &path, QStringList &lines)
{
    QString text;
    if (!readText(path, text))
        return false;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

bool writeText(const QString &path, const QString &text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(toWin1252(text));
    return f.commit();
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    return writeText(path, text);
}

}
