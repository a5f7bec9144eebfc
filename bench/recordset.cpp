// A recordset over a 10,000-row table beside SQLite doing the same work: open against a bare
// sqlite3_step loop that reads the same SELECT into memory; filter and sort against SQLite running the
// same WHERE and ORDER BY; Requery plus bookmark against our own open; and the heap the open recordset
// holds against the bytes of its raw values.
#include "BenchSupport.h"

#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// One value as the bare loop keeps it.
struct Cell
{
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string text;
};

// Reads every row of sql into memory; returns the rows read. rawBytes, when given, gets the bytes of the
// values (text and blob lengths, 8 for numbers).
size_t readAll(sqlite3 *db, const char *sql, size_t *rawBytes = nullptr)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    const int n = sqlite3_column_count(st);
    std::vector<std::vector<Cell>> rows;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<Cell> row(n);
        for (int i = 0; i < n; ++i) {
            Cell &c = row[i];
            c.type = sqlite3_column_type(st, i);
            switch (c.type) {
            case SQLITE_INTEGER:
                c.integer = sqlite3_column_int64(st, i);
                bytes += 8;
                break;
            case SQLITE_FLOAT:
                c.real = sqlite3_column_double(st, i);
                bytes += 8;
                break;
            case SQLITE_NULL:
                break;
            default:
                c.text.assign(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                bytes += c.text.size();
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    if (rawBytes)
        *rawBytes = bytes;
    return rows.size();
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Connection db;
    db.createNew(dir.filePath(QStringLiteral("bench.db")), QStringLiteral("bench"));
    db.executeScript(QStringLiteral("CREATE TABLE Comuni (CodComune TEXT(6) NOT NULL PRIMARY KEY, Denominazione TEXT(60), "
                                    "PROV TEXT(3), Cap TEXT(5), Abitanti INTEGER)"));
    const QStringList roots{QStringLiteral("San"), QStringLiteral("Castel"), QStringLiteral("Roma"), QStringLiteral("Àrcole"),
                            QStringLiteral("D'Ivrea"), QStringLiteral("Monte"), QStringLiteral("Villa")};
    {
        Transaction tr(db);
        for (int i = 0; i < 10000; ++i)
            db.execute(QStringLiteral("INSERT INTO Comuni VALUES (?, ?, ?, ?, ?)"),
                       {QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                        roots.at(i % roots.size()) + QStringLiteral(" %1").arg((i * 7919) % 10007),
                        QStringLiteral("%1").arg(i % 110, 3, 10, QLatin1Char('0')), QStringLiteral("10100"), i * 13 % 50000});
        tr.commit();
    }

    // The recordset reads a table with its rowid (bookmarks of keyless rows); the bare loop reads the same.
    const char *select = "SELECT *, rowid AS \"__rowid__\" FROM \"Comuni\"";
    const QString filter = QStringLiteral("PROV = '001' OR (Abitanti > 20000 AND Denominazione LIKE 's*')");
    const char *where = "SELECT *, rowid AS \"__rowid__\" FROM \"Comuni\" "
                        "WHERE PROV = '001' OR (Abitanti > 20000 AND Denominazione LIKE 's%')";
    const QString sort = QStringLiteral("Denominazione ASC, Abitanti DESC");
    const char *orderBy = "SELECT *, rowid AS \"__rowid__\" FROM \"Comuni\" ORDER BY Denominazione ASC, Abitanti DESC";

    Bench::Report report;
    std::unique_ptr<Recordset> rs;
    auto fresh = [&] { rs = std::make_unique<Recordset>(); };
    auto freshOpen = [&] {
        fresh();
        rs->open(db, QStringLiteral("Comuni"));
    };

    readAll(db.handle(), select); // warm the page cache for both sides
    const double open = Bench::medianMs([&] { rs->open(db, QStringLiteral("Comuni")); }, fresh);
    const double bareRead = Bench::medianMs([&] { readAll(db.handle(), select); });
    report.add("recordset-open", open, bareRead);

    int filtered = 0;
    freshOpen();
    const double ourFilter = Bench::medianMs([&] { rs->setFilter(filter); }, [&] { rs->clearFilter(); });
    filtered = rs->RecordCount();
    size_t sqlFiltered = 0;
    const double sqlFilter = Bench::medianMs([&] { sqlFiltered = readAll(db.handle(), where); });
    report.add("recordset-filter", ourFilter, sqlFilter);

    const double ourSort = Bench::medianMs([&] { rs->setSort(sort); }, freshOpen);
    const double sqlSort = Bench::medianMs([&] { readAll(db.handle(), orderBy); });
    report.add("recordset-sort", ourSort, sqlSort);

    Bookmark mark;
    const double requery = Bench::medianMs(
        [&] {
            rs->Requery();
            rs->setBookmark(mark);
        },
        [&] {
            freshOpen();
            rs->setSort(sort);
            rs->Move(7000);
            mark = rs->bookmark();
        });
    report.add("recordset-requery-bookmark", requery, open);
    const QString current = rs->Field(QStringLiteral("CodComune")).toString();

    // Heap held by an open recordset against the bytes of the values it holds.
    rs.reset();
    fresh();
    size_t raw = 0;
    readAll(db.handle(), select, &raw);
    malloc_trim(0);
    const size_t before = heapInUse();
    rs->open(db, QStringLiteral("Comuni"));
    const size_t held = heapInUse() - before;
    report.add("recordset-memory", double(held) / 1024, double(raw) / 1024, "KiB");

    std::printf("rows: %d, filtered %d (SQLite %zu), row after requery: %s\n", rs->RecordCount(), filtered,
                sqlFiltered, qPrintable(current));
    report.finish();
    return 0;
}
