// make-database --out FILE --ini KARVELOS.INI [--schema DIR]
// Builds a new encrypted database from the schema SQL. The password is [BaseDati]PWDDB of the given
// settings file, unscrambled as the program does; it is never taken from the command line.
#include "ground/Schema.h"
#include "ground/clsFileINI.h"
#include "platform/Connection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString out, ini, schema = Schema::defaultDir();
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
        else if (args[i] == QLatin1String("--ini"))
            ini = args[i + 1];
        else if (args[i] == QLatin1String("--schema"))
            schema = args[i + 1];
    }
    if (out.isEmpty() || ini.isEmpty()) {
        std::fprintf(stderr, "usage: make-database --out FILE --ini KARVELOS.INI [--schema DIR]\n");
        return 2;
    }
    if (!QFileInfo(ini).isFile()) {
        std::fprintf(stderr, "make-database: settings file not found: %s\n", qPrintable(ini));
        return 1;
    }
    clsFileINI settings;
    settings.setNomeFile(QFileInfo(ini).absoluteFilePath());
    settings.setSezione(QStringLiteral("BaseDati"));
    QString scrambled = settings.Leggi(QStringLiteral("PWDDB"), QString());
    const QString password = XorStringa(scrambled, 128);
    if (password.isEmpty()) {
        std::fprintf(stderr, "make-database: no [BaseDati]PWDDB in %s\n", qPrintable(ini));
        return 1;
    }
    try {
        Schema::createDatabase(out, password, schema);
    } catch (const DbError &e) {
        std::fprintf(stderr, "make-database: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
