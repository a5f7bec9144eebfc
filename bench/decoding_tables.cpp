// Loads a generated decoding-table set of 30,000 lines (8,000 municipalities among them) through the
// program's run, beside the sqlcipher shell's .import of the same rows into the same empty encrypted
// tables.
#include "BenchSupport.h"
#include "BuildPaths.h"

#include "import/DecodingTables.h"
#include "platform/Connection.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Key of the empty database; each copy of it, ours and the shell's, is opened with this same key.
const QString kPassword = QStringLiteral("banco-prova");

struct Column
{
    QString name;
    QString type;
    bool key = false;
};

QList<Column> columnsOf(Connection &db, const QString &table)
{
    QList<Column> out;
    const QStringList keys = db.primaryKeyOf(table);
    const QByteArray sql = "PRAGMA table_info(\"" + table.toUtf8() + "\")";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        Column c;
        c.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        c.type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))).toUpper();
        c.key = keys.contains(c.name, Qt::CaseInsensitive);
        out.append(c);
    }
    sqlite3_finalize(st);
    return out;
}

// Letters code of i, width w ("AA", "AB" ...), for narrow text keys.
QString letters(int i, int w)
{
    // Base 26 with the least significant letter last, taken modulo 26^w: letters(28, 2) gives 28 %
    // 26 = 2 → "C", then 1 → "B", so "BC"; at width 2, row 676 gives "AA" again.
    QString s;
    for (int k = 0; k < w; ++k) {
        s.prepend(QChar(u'A' + i % 26));
        i /= 26;
    }
    return s;
}

// Builds the text of one field from the declared type. The width is the number in parentheses
// ("TEXT(6)" → 6, "TEXT" → 0), and the tests run in this order, so an INTEGER key takes the
// integer branch.
QString value(const Column &c, const QString &table, int row, int pos)
{
    const int paren = c.type.indexOf(QLatin1Char('('));
    const int width = paren >= 0 ? c.type.mid(paren + 1, c.type.indexOf(QLatin1Char(')')) - paren - 1).toInt() : 0;
    // Integer keys count from 1; other integers give, for example, row 3, position 2 → (21 + 2) %
    // 1000 = 23.
    if (c.type.contains(QLatin1String("INT")))
        return QString::number(c.key ? row + 1 : (row * 7 + pos) % 1000);
    // Decimal comma, two-digit fraction: row 105 → "95,05".
    if (c.type.contains(QLatin1String("DOUB")))
        return QStringLiteral("%1,%2").arg(90 + row % 50).arg(row % 100, 2, 10, QLatin1Char('0'));
    // Text keys narrower than 6 use letter codes; others use the row number padded to six digits,
    // so row 0 → "000001".
    if (c.key)
        return width > 0 && width < 6 ? letters(row, width) : QStringLiteral("%1").arg(row + 1, 6, 10, QLatin1Char('0'));
    if (width > 0)
        return letters(row + pos, width);
    // Municipality names carry apostrophes and accented letters, so the files and the CSV hold
    // more than ASCII: row 6 → "FORLÌ 6".
    if (table == QLatin1String("Comuni") && pos == 1) {
        static const QStringList names = {QStringLiteral("SANT'ANGELO"), QStringLiteral("FORLÌ"),
                                          QStringLiteral("L'AQUILA"), QStringLiteral("CITTÀ DI CASTELLO"),
                                          QStringLiteral("SAN DONÀ DI PIAVE")};
        return names.at(row % names.size()) + QStringLiteral(" %1").arg(row);
    }
    return QStringLiteral("Descrizione %1 della tabella %2").arg(row).arg(table);
}

// Always quoted, inner quotes doubled: ab"c → "ab""c"; an empty value becomes "".
QString csvField(const QString &v)
{
    QString q = v;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Creates the encrypted database and runs every *.sql file of the schema folder in name order;
// returns the name of an unreadable file, or an empty string.
QString buildDatabase(const QString &path)
{
    Connection db;
    db.createNew(path, kPassword);
    QDir schema(QStringLiteral(KARVELOS_RESOURCES_DIR "/schema"));
    for (const QString &f : schema.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(schema.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read ") + f;
        db.executeScript(QString::fromUtf8(file.readAll()));
    }
    return QString();
}

}

int main(int argc, char **argv)
{
    // Offscreen unless a platform is already chosen, so QApplication starts without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Message boxes are recorded; after the timed load, any recorded box counts as a failed load.
    UiScript::enable(true);
    QTemporaryDir dir;
    // The program's input files are written into this same folder.
    qputenv("KARVELOS_HOME", dir.path().toLocal8Bit());
    // CSV files for the shell's .import go in their own subfolder.
    QDir(dir.path()).mkdir(QStringLiteral("csv"));

    // Every repetition starts from a copy of one empty database, untimed.
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    const QString err = buildDatabase(empty);
    if (!err.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    // The target is removed first because QFile::copy does not overwrite an existing file.
    auto copyEmpty = [&empty](const QString &to) {
        QFile::remove(to);
        if (!QFile::copy(empty, to)) {
            std::fprintf(stderr, "cannot copy the empty database\n");
            std::exit(1);
        }
    };
    const QString dbOurs = dir.filePath(QStringLiteral("ours.db"));
    const QString dbShell = dir.filePath(QStringLiteral("shell.db"));

    // Lines per table: 30,000 in all, mode lines included.
    const QList<TabellaDecodifica> tables = ElencoTabelleDecodifica(VarianteTabelle::Aggiornamento);
    QMap<QString, int> counts;
    // 40 lines for each table, then larger counts for the big ones.
    for (const TabellaDecodifica &t : tables)
        counts[t.nome] = 40;
    counts[QStringLiteral("Comuni")] = 8000;
    counts[QStringLiteral("AzioneDestin")] = 4000;
    counts[QStringLiteral("Prov_Azione")] = 4000;
    counts[QStringLiteral("AzioneDenomCorso")] = 3000;
    counts[QStringLiteral("MassimaliPar")] = 3000;
    counts[QStringLiteral("Comuni_Quartieri")] = 2000;
    counts[QStringLiteral("AzionePercorsi")] = 1500;
    counts[QStringLiteral("Azione")] = 1000;
    int total = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        total += it.value() + 1;
    // AttEcono takes the remainder, so the files hold exactly 30,000 lines.
    counts[QStringLiteral("AttEcono")] += 30000 - total;

    // The shell commits each table as the program does (one transaction per file).
    QString script = QStringLiteral(".mode csv\n");
    int lines = 0;
    QMap<QString, QStringList> files; // the load moves them away: written again before each run
    {
        Connection db;
        // Column layouts are read from the empty database that both sides load into.
        db.open(empty, kPassword);
        for (const TabellaDecodifica &t : tables) {
            const QList<Column> columns = columnsOf(db, t.nome);
            QStringList fileLines = {QStringLiteral("INSTALLAZIONE")};
            QStringList csv;
            for (int r = 0; r < counts.value(t.nome); ++r) {
                QStringList values;
                QStringList csvValues;
                // Only the first t.campi columns go into the program's line, each wrapped as #v#;
                // the CSV still needs one field per table column, so later columns become bare
                // empty fields. With t.campi 2 of 3 columns: "#A#,#x#" against "A","x", (values
                // quoted).
                for (int c = 0; c < columns.size(); ++c) {
                    // LOGO gets no generated value: "##" in the program's line, "" in the CSV.
                    const QString v = c < t.campi && columns.at(c).name != QLatin1String("LOGO")
                                          ? value(columns.at(c), t.nome, r, c)
                                          : QString();
                    if (c < t.campi)
                        values.append(QLatin1Char('#') + v + QLatin1Char('#'));
                    csvValues.append(v.isEmpty() && c >= t.campi ? QString() : csvField(v));
                }
                fileLines.append(values.join(QLatin1Char(',')));
                csv.append(csvValues.join(QLatin1Char(',')));
            }
            lines += fileLines.size();
            files.insert(t.nome + QStringLiteral(".txt"), fileLines);
            const QString csvPath = dir.filePath(QStringLiteral("csv/") + t.nome + QStringLiteral(".csv"));
            QFile f(csvPath);
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            // The CSV is UTF-8 with LF line ends; the program's files are Windows-1252 with CR LF.
            f.write((csv.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            // Each table in its own transaction: cleared, imported from its CSV, committed.
            script += QStringLiteral("BEGIN;\nDELETE FROM %1;\n.import %2 %1\nCOMMIT;\n").arg(t.nome, csvPath);
        }
        // The shell's last output line: the municipality count, reported beside ours.
        script += QStringLiteral("SELECT COUNT(*) FROM Comuni;\n");
    }
    Connection db;
    // The connection is closed before its file is replaced; all input files and an empty
    // installa.tab are rewritten, then the empty copy is reopened.
    auto prepare = [&] {
        db.close();
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            Bench::writeLines(dir.filePath(it.key()), it.value());
        Bench::writeLines(dir.filePath(QStringLiteral("installa.tab")), {});
        copyEmpty(dbOurs);
        db.open(dbOurs, kPassword);
    };
    const double ours = Bench::medianMs([&] { InstallaAggiornaTabelle(db, VarianteTabelle::Aggiornamento, nullptr); },
                                        prepare);
    // After medianMs, db is still open on the copy from the last repetition.
    const int loaded = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Comuni")).toInt();
    db.close();
    if (!UiScript::boxes().isEmpty()) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(UiScript::lastBox().text));
        return 1;
    }
    if (Bench::sqlcipherShell().isEmpty()) {
        std::fprintf(stderr, "sqlcipher shell not found (Debian package sqlcipher)\n");
        return 1;
    }
    QString shellCount;
    const double shell = Bench::shellWorkMedianMs(dbShell, kPassword, script, [&] { copyEmpty(dbShell); }, &shellCount);
    // The median is negative only when at least three of the five runs printed no clock.
    if (shell < 0) {
        std::fprintf(stderr, "the sqlcipher shell gave no time\n");
        return 1;
    }

    std::printf("decoding-table set: %d lines in %d files, %d municipalities (shell: %s); InstallaAggiornaTabelle "
                "runs one transaction per file and moves the files to Car; the shell's time by its own clock, "
                "its start and key left out\n",
                lines, int(tables.size()), loaded, qPrintable(shellCount));
    Bench::Report report;
    // The ratio is our time over the shell's time.
    report.add("decoding-tables", ours, shell);
    report.finish();
    return 0;
}
