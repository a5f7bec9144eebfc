// Opens a recordset over a 10,000-row table, then filters, sorts and finds on the client.
#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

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
    QElapsedTimer t;
    t.start();
    {
        Transaction tr(db);
        for (int i = 0; i < 10000; ++i)
            db.execute(QStringLiteral("INSERT INTO Comuni VALUES (?, ?, ?, ?, ?)"),
                       {QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                        roots.at(i % roots.size()) + QStringLiteral(" %1").arg((i * 7919) % 10007),
                        QStringLiteral("%1").arg(i % 110, 3, 10, QLatin1Char('0')), QStringLiteral("10100"), i * 13 % 50000});
        tr.commit();
    }
    std::printf("insert 10000 rows: %lld ms\n", t.restart());

    Recordset rs;
    rs.open(db, QStringLiteral("Comuni"));
    std::printf("open (%d rows): %lld ms\n", rs.RecordCount(), t.restart());
    rs.setFilter(QStringLiteral("PROV = '001' OR (Abitanti > 20000 AND Denominazione LIKE 's*')"));
    std::printf("filter (%d rows): %lld ms\n", rs.RecordCount(), t.restart());
    rs.clearFilter();
    rs.setSort(QStringLiteral("Denominazione ASC, Abitanti DESC"));
    std::printf("sort 10000 rows: %lld ms\n", t.restart());
    rs.MoveFirst();
    const bool found = rs.find(QStringLiteral("Denominazione >= 'ROM'"));
    std::printf("find prefix (%s): %lld ms\n", found ? qPrintable(rs.Field(QStringLiteral("Denominazione")).toString()) : "none",
                t.restart());
    const Bookmark b = rs.bookmark();
    rs.Requery();
    rs.setBookmark(b);
    std::printf("requery and bookmark: %lld ms\n", t.restart());
    return 0;
}
