/*
 * Tests the query helpers and the start-up upgrades of the database structure. Each test gets a
 * fresh SQLite database from Schema::createDatabase in a scratch program folder, opened as the
 * global CorsiDB. Many tests rebuild tables or views the way an earlier version had them, usually
 * by removing " COLLATE NOCASE" from the stored SQL so that codes differing only in letter case
 * can coexist. They then check that AggiornaQueryMemorizzate, AggiornaChiaviDecodifica and
 * AggiornaStruttura bring these to Schema's definitions while keeping data, user objects and
 * foreign keys. The overload of AggiornaChiaviDecodifica that takes a connection throws DbError.
 * The one without arguments shows a Retry/Cancel box, and if the box is cancelled it ends the
 * program by throwing FineProgramma and closing CorsiDB.
 */
#include "TestSupport.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/QueryHelpers.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"

#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {
// Used both to create the database and for every open, including the second connections that read
// what a failed change left on disk.
const QString Password = QStringLiteral("TRAMOZ57");
}

class TestQueryHelpers : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_folder = nullptr;

    // Axes, measures and component types as an earlier version keyed them, with a measure code that only
    // the letter case tells apart.
    static void vecchieDecodifiche()
    {
        // Each of the three tables is dropped and made again from its own SQL without NOCASE, so
        // it comes back empty and with keys that compare case-sensitively.
        for (const QString &nome : {QStringLiteral("Asse"), QStringLiteral("Misura"), QStringLiteral("TipoCompo")}) {
            const QString vecchia =
                CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {nome}).toString().remove(
                    QStringLiteral(" COLLATE NOCASE"));
            CorsiDB.executeScript(QStringLiteral("DROP TABLE ") + nome + QLatin1Char(';') + vecchia);
        }
        // Axis '9' is the parent the measures need. 'T1' and 't1' can both be inserted only
        // because the rebuilt key tells case apart.
        CorsiDB.executeScript(QStringLiteral("INSERT INTO Asse VALUES ('9', 'ASSE');"
                                             "INSERT INTO Misura VALUES ('9', 'T1', 'MISURA');"
                                             "INSERT INTO Misura VALUES ('9', 'T2', 'ALTRA');"
                                             "INSERT INTO Misura VALUES ('9', 't1', 'MISURA AGGIORNATA');"));
    }

    // The start-up's bring-forward, a refusal answered with Annulla: false when it ended the program.
    static bool portaAvanti()
    {
        // Queued before the call, so that if the bring-forward fails, its box gets Cancel and the
        // program ends instead of retrying forever.
        UiScript::answerNext(MsgResult::Cancel);
        try {
            AggiornaChiaviDecodifica();
        } catch (const FineProgramma &) {
            return false;
        }
        return true;
    }

private slots:
    void init()
    {
        m_folder = new TestProgramFolder;
        // The global path must point at this test's file, because the upgrade functions without
        // arguments reopen the database through it.
        gPathDB = m_folder->file(QStringLiteral("KARVELOS.mdb"));
        Schema::createDatabase(gPathDB, Password);
        CorsiDB.open(gPathDB, Password);
        RicollegaComandi();
        CorsiDB.executeScript(QStringLiteral(
            "INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 1005, 3);"));
        // The current group and operator match the seeded row. SedeOccUtilizzata reads them from
        // these globals.
        gGrupOpe = QStringLiteral("A");
        gOperatore = QStringLiteral("12");
        UiScript::clear();
    }
    void cleanup()
    {
        CorsiDB.close();
        // Resets the termination request that a cancelled start-up leaves set, so the next test
        // starts without it.
        AzzeraTerminazione();
        delete m_folder;
        m_folder = nullptr;
    }

    void valoreQuery_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("boxes");
        // ValoreQuery returns the first column of the first row as text, with decimals written
        // with a comma. A missing row, a NULL and bad SQL all return an empty string with one box
        // that has no icon.
        QTest::newRow("number") << "SELECT CodOra FROM Orari WHERE CodOra = ?" << QVariantList{1} << "1" << 0;
        QTest::newRow("decimal, Italian") << "SELECT Parametro FROM MassimaliParEuro WHERE Parametro < 1"
                                          << QVariantList{} << "0,5" << 0;
        QTest::newRow("text with apostrophe") << "SELECT DesCentro FROM CentroCosto WHERE CodCentro = ?" << QVariantList{3}
                                              << "Attivita' di laboratorio" << 0;
        // No row has code 99, so this case returns an empty string and shows one box.
        QTest::newRow("no row") << "SELECT DesOra FROM Orari WHERE CodOra = ?" << QVariantList{99} << "" << 1;
        QTest::newRow("Null") << "SELECT NULL" << QVariantList{} << "" << 1;
        QTest::newRow("bad SQL") << "SELECT Manca FROM Orari" << QVariantList{} << "" << 1;
    }
    void valoreQuery()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, expected);
        QFETCH(int, boxes);
        QCOMPARE(ValoreQuery(sql, params), expected);
        QCOMPARE(UiScript::boxes().size(), boxes);
        if (boxes) {
            QCOMPARE(UiScript::lastBox().icon, MsgIcon::None);
            QVERIFY(!UiScript::lastBox().text.isEmpty());
        }
    }

    void esisteCampo_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("exists");
        // Table and column names match regardless of case, and views count as tables. A name
        // carrying extra SQL is looked up only as a name.
        QTest::newRow("column") << "CorsiProp" << "a1_ParamA3" << true;
        QTest::newRow("case ignored") << "corsiprop" << "A1_PARAMA2" << true;
        QTest::newRow("missing column") << "CorsiProp" << "Manca" << false;
        QTest::newRow("missing table") << "Manca" << "NumDoma" << false;
        QTest::newRow("view") << "QryCorsi" << "DesAsse" << true;
        QTest::newRow("injection is just a name") << "CorsiProp; DROP TABLE Domande" << "NumDoma" << false;
    }
    void esisteCampo()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, exists);
        QCOMPARE(EsisteCampo(table, column), exists);
        QVERIFY(UiScript::boxes().isEmpty());
        // Domande still exists, so the extra SQL in the table name was never run.
        QVERIFY(CorsiDB.tableOrViewExists(QStringLiteral("Domande")));
    }

    void sedeOccUtilizzata()
    {
        // Component 3 with site 1005 belongs to the current operator A/12, so the site counts as
        // used. Component 4 has no such row.
        QVERIFY(SedeOccUtilizzata(3, QStringLiteral("1005")));
        QVERIFY(!SedeOccUtilizzata(4, QStringLiteral("1005")));
        // The group is compared ignoring its letter case, as the stored queries compare codes.
        gGrupOpe = QStringLiteral("a");
        QVERIFY(SedeOccUtilizzata(3, QStringLiteral("1005")));
        gOperatore = QStringLiteral("13");
        // Another operator number finds no row even though the group matches.
        QVERIFY(!SedeOccUtilizzata(3, QStringLiteral("1005")));
        try {
            // A site code that is not a number is refused with DbError ParameterMissing instead of
            // reaching the query as text.
            SedeOccUtilizzata(3, QStringLiteral("10'05"));
            QFAIL("a code that is not a number was accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::ParameterMissing);
        }
    }

    void addField()
    {
        // An existing row is needed so that the defaults of the added columns can be read back.
        CorsiDB.execute(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (1)"));
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso) VALUES (1, 1, '0001')"));
        // An existing column: false, nothing changes.
        QVERIFY(!AddField(QStringLiteral("a1_ParamA2"), QStringLiteral("double"), QStringLiteral(" "), false,
                          QStringLiteral("CorsiProp"), QStringLiteral("0,00")));
        QVERIFY(UiScript::boxes().isEmpty());
        // A missing table: the box, false.
        QVERIFY(!AddField(QStringLiteral("X"), QStringLiteral("double"), QString(), false, QStringLiteral("Manca"),
                          QStringLiteral("0")));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Aggiunta campo"));
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("AddField - tabella Manca non presente nel db. \r\n\r\n"
                                                          "Impossibile aggiungere il campo X."));
        // A new double column with the Italian default; a Boolean one set False.
        QVERIFY(AddField(QStringLiteral("Nuovo"), QStringLiteral("double"), QString(), false, QStringLiteral("CorsiProp"),
                         QStringLiteral("1,50")));
        // The Italian default "1,50" is stored as the number 1.5 in the row that already existed.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT Nuovo FROM CorsiProp")).toDouble(), 1.5);
        QVERIFY(AddField(QStringLiteral("Flag"), QStringLiteral("boolean"), QString(), true, QStringLiteral("CorsiProp"),
                         QStringLiteral("False")));
        // A Boolean column given "False" stores 0.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT Flag FROM CorsiProp")).toInt(), 0);
        // A name that is not a plain identifier never reaches the database.
        UiScript::clear();
        // A name with a space is refused with a box titled "AddField", and the table is left
        // alone.
        QVERIFY(!AddField(QStringLiteral("a b"), QStringLiteral("text"), QString(), false, QStringLiteral("CorsiProp"),
                          QString()));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("AddField"));
    }

    void structureUpgradeDoesNothingOnACurrentDatabase()
    {
        // The database is already current, so no box is shown.
        VerificaAggiornaStrutturaDB();
        QVERIFY(UiScript::boxes().isEmpty());
        // QryCorsi, made again, must expose the newer column a1_ParamA3.
        AggQryCorsi();
        Recordset rs;
        rs.open(CorsiDB, QStringLiteral("QryCorsi"));
        QVERIFY(rs.hasField(QStringLiteral("a1_ParamA3")));
    }

    void storedQueriesOfAnOldDatabaseAreBroughtForward()
    {
        // SQLite increases schema_version on every change to the schema, so an unchanged value
        // proves that nothing was dropped or created.
        const auto versione = [] { return CorsiDB.scalar(QStringLiteral("PRAGMA schema_version")).toInt(); };
        const auto definizione = [](const QString &nome) {
            return CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?"), {nome})
                .toString();
        };
        // A database built by this program already has every stored query: nothing is made again.
        const QList<Schema::StoredQuery> viste = Schema::storedQueries();
        // The database holds exactly as many views as Schema lists.
        QCOMPARE(qsizetype(viste.size()),
                 qsizetype(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'view'")).toInt()));
        const int prima = versione();
        AggiornaQueryMemorizzate();
        QCOMPARE(versione(), prima);

        // As an earlier version made them: codes compared with their letter case, one query missing,
        // and a view of the user's own beside them.
        CorsiDB.executeScript(QStringLiteral(
            "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV) VALUES (1, 'A', 12, '888');"
            "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) "
            "VALUES (1, 1, 'A', 12, 'sl');"
            "CREATE VIEW Propria AS SELECT NumDoma FROM Domande;"));
        // Both views are made again so that they compare codes with their letter case, as an
        // earlier version had them.
        for (const QString &nome : {QStringLiteral("QryDomandeSedLeg"), QStringLiteral("QryCorsi")}) {
            const QString vecchia = definizione(nome).remove(QStringLiteral(" COLLATE NOCASE"));
            CorsiDB.executeScript(QStringLiteral("DROP VIEW ") + nome + QStringLiteral(";") + vecchia);
        }
        // QryOper is dropped so that one stored query is missing altogether.
        CorsiDB.executeScript(QStringLiteral("DROP VIEW QryOper"));
        // The row stored with the lower-case type 'sl' is not matched by the case-sensitive view,
        // so the count is 0.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM QryDomandeSedLeg")).toInt(), 0);

        AggiornaQueryMemorizzate();
        // After the bring-forward the view ignores case and finds the row.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM QryDomandeSedLeg")).toInt(), 1);
        // Every stored query, QryOper included, now has exactly Schema's SQL.
        for (const Schema::StoredQuery &vista : viste)
            QCOMPARE(definizione(vista.name), vista.sql);
        // The user's own view is left in place.
        QVERIFY(!definizione(QStringLiteral("Propria")).isEmpty());
        QVERIFY(UiScript::boxes().isEmpty());
    }

    // A database of the structure before 1.0.1 keeps the stored queries it can read: the program's QryCorsi
    // names the two newer columns, and SQLite takes such a view and fails only when it is read.
    void storedQueriesOfAnOlderStructureStayReadable()
    {
        const auto definizione = [](const QString &nome) {
            return CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {nome}).toString();
        };
        // Removes the fragment, and stops the whole run if it is missing, so a change in Schema's
        // text cannot turn this test into one that checks nothing.
        const auto senza = [](QString testo, const QString &parte) {
            if (!testo.contains(parte))
                qFatal("schema text not found: %s", qPrintable(parte));
            return testo.remove(parte);
        };
        // CorsiProp loses the two newer columns. The fragments must match Schema's text exactly,
        // indentation and line breaks included.
        const QString tabella = senza(senza(definizione(QStringLiteral("CorsiProp")), QStringLiteral("  a1_ParamA2 DOUBLE,\n")),
                                      QStringLiteral("  a1_ParamA3 DOUBLE,\n"));
        // QryCorsi without the projections of those two columns, so it can be read on the older
        // table.
        const QString vista = senza(definizione(QStringLiteral("QryCorsi")),
                                    QStringLiteral(",\n       P.a1_ParamA2 AS a1_ParamA2, P.a1_ParamA3 AS a1_ParamA3"));
        CorsiDB.executeScript(QStringLiteral("DROP VIEW QryCorsi; DROP TABLE CorsiProp;") + tabella + QLatin1Char(';')
                              + vista + QLatin1Char(';'));
        CorsiDB.executeScript(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (1);"
                                             "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso) VALUES (1, 1, '0001');"));

        AggiornaQueryMemorizzate();
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM QryCorsi")).toInt(), 1);
        // The view is left as the database had it, because the program's own version would name
        // columns the table lacks.
        QCOMPARE(definizione(QStringLiteral("QryCorsi")), vista);
        QVERIFY(UiScript::boxes().isEmpty());

        // Once the structure is brought forward, the next start makes them the program's.
        AggiornaStruttura(CorsiDB);
        AggiornaQueryMemorizzate();
        for (const Schema::StoredQuery &q : Schema::storedQueries())
            QCOMPARE(definizione(q.name), q.sql);
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM QryCorsi")).toInt(), 1);
    }

    // An earlier version keyed the decoding tables' codes with their letter case, and an update could
    // then leave "t1" beside "T1".
    void decodingKeysOfAnOldDatabaseAreBroughtForward()
    {
        const auto versione = [] { return CorsiDB.scalar(QStringLiteral("PRAGMA schema_version")).toInt(); };
        const auto definizione = [](const QString &nome) {
            return CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {nome}).toString();
        };
        const auto righe = [](const QString &sql) {
            QStringList out;
            Recordset rs;
            rs.open(CorsiDB, sql);
            for (; !rs.eof(); rs.MoveNext())
                out << rs.Field(0).toString();
            return out;
        };
        // A current database is not rebuilt: schema_version does not move.
        const int prima = versione();
        AggiornaChiaviDecodifica();
        QCOMPARE(versione(), prima);

        for (const QString &nome : {QStringLiteral("Misura"), QStringLiteral("ProvinceLoghiIndir")}) {
            const QString vecchia = definizione(nome).remove(QStringLiteral(" COLLATE NOCASE"));
            // Removing NOCASE really changed the definition, so each table is older than the
            // program's.
            QVERIFY(vecchia != Schema::definizione(nome));
            CorsiDB.executeScript(QStringLiteral("DROP TABLE ") + nome + QLatin1Char(';') + vecchia);
        }
        CorsiDB.executeScript(QStringLiteral(
            "INSERT INTO Misura VALUES ('9', 'T1', 'MISURA');"
            "INSERT INTO Misura VALUES ('9', 'T2', 'ALTRA');"
            "INSERT INTO Misura VALUES ('9', 't1', 'MISURA AGGIORNATA');"
            "INSERT INTO ProvinceLoghiIndir (Prov, LOGO, Denominazione) VALUES ('888', x'89504E47', 'REGIONE');"
            "INSERT INTO Domande (NumDoma, GrupOpe, Operatore) VALUES (1, 'A', 12);"
            "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, CodAsse, CodMisura, TotaleSpesa) "
            "VALUES (1, 1, '00001', '9', 'T1', 3615.2);"));
        // Under the old keys the one course row joins both 'T1' and 't1', giving two rows.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM QryCorsi")).toInt(), 2);

        AggiornaChiaviDecodifica();
        QVERIFY(UiScript::boxes().isEmpty());
        for (const QString &nome : {QStringLiteral("Misura"), QStringLiteral("ProvinceLoghiIndir")})
            QCOMPARE(definizione(nome), Schema::definizione(nome));
        // The code's row holds what the later row held; the other rows and the logo are kept.
        QCOMPARE(righe(QStringLiteral("SELECT CodMisura || '|' || DesMisura FROM Misura ORDER BY CodMisura")),
                 (QStringList{QStringLiteral("t1|MISURA AGGIORNATA"), QStringLiteral("T2|ALTRA")}));
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT hex(LOGO) FROM ProvinceLoghiIndir")).toString(),
                 QStringLiteral("89504E47"));
        // With the duplicate gone, the course joins a single measure.
        QCOMPARE(righe(QStringLiteral("SELECT DesMisura FROM QryCorsi")), QStringList{QStringLiteral("MISURA AGGIORNATA")});
        // 't2' now collides with 'T2', because the rebuilt key ignores case.
        QVERIFY_THROWS_EXCEPTION(DbError, CorsiDB.execute(QStringLiteral("INSERT INTO Misura VALUES ('9', 't2', 'X')")));

        // Once brought forward, the next start changes nothing.
        const int dopo = versione();
        AggiornaChiaviDecodifica();
        QCOMPARE(versione(), dopo);
    }

    // A column added to a decoding table (a restore takes one as a plain extra column) stays with its data,
    // whether the table is made again for its keys or is already the program's.
    void decodingTablesKeepAddedColumns_data()
    {
        QTest::addColumn<QString>("tabella");
        QTest::addColumn<bool>("precedente"); // keyed with the letter case, as an earlier version made it
        QTest::addColumn<QString>("colonna");  // as added, and as the definition must keep it
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("riga");
        // Rows shaped to fit each table's columns, written so their lower-case copies collide with
        // them after the bring-forward.
        const QString stato = QStringLiteral("('Z100', 'ALBANIA', '201')");
        const QString misura = QStringLiteral("('9', 'T1', 'MISURA')");
        QTest::newRow("tabella del programma") << "StatiEsteri" << false << "NotaUtente TEXT" << "NotaUtente" << stato;
        QTest::newRow("tabella precedente") << "StatiEsteri" << true << "NotaUtente TEXT" << "NotaUtente" << stato;
        QTest::newRow("tabella precedente con chiave di più colonne")
            << "Misura" << true << "NotaUtente TEXT" << "NotaUtente" << misura;
        QTest::newRow("nome tra virgolette, valore predefinito con virgola")
            << "Misura" << true << "\"Nota, (utente)\" TEXT DEFAULT 'a, b)'" << "Nota, (utente)" << misura;
    }
    void decodingTablesKeepAddedColumns()
    {
        QFETCH(QString, tabella);
        QFETCH(bool, precedente);
        QFETCH(QString, colonna);
        QFETCH(QString, nome);
        QFETCH(QString, riga);
        const auto versione = [] { return CorsiDB.scalar(QStringLiteral("PRAGMA schema_version")).toInt(); };
        const auto definizione = [&tabella] {
            return CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {tabella}).toString();
        };
        // Only the "precedente" rows rebuild the table case-sensitively. The others start from the
        // program's own table.
        if (precedente) {
            const QString vecchia = definizione().remove(QStringLiteral(" COLLATE NOCASE"));
            CorsiDB.executeScript(QStringLiteral("DROP TABLE ") + tabella + QLatin1Char(';') + vecchia);
        }
        // The extra column is added after a row exists, so it is the user's data that must
        // survive.
        CorsiDB.executeScript(QStringLiteral("INSERT INTO %1 VALUES %2; ALTER TABLE %1 ADD COLUMN %3;")
                                  .arg(tabella, riga, colonna));
        // Always quoted, because the last case's name holds a comma, a space and parentheses.
        const QString colonnaSql = QLatin1Char('"') + nome + QLatin1Char('"');
        CorsiDB.execute(QStringLiteral("UPDATE %1 SET %2 = 'DATO UTENTE'").arg(tabella, colonnaSql));
        const int prima = versione();

        AggiornaChiaviDecodifica();
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT %1 FROM %2").arg(colonnaSql, tabella)).toString(),
                 QStringLiteral("DATO UTENTE"));
        // The program's definition, with the column as it was added.
        QString resto = definizione();
        // The column keeps exactly the text it was added with, default included, and without it
        // the definition is the program's.
        QVERIFY2(resto.contains(QStringLiteral(", ") + colonna), qPrintable(resto));
        QCOMPARE(resto.remove(QStringLiteral(", ") + colonna), Schema::definizione(tabella));
        // A table already the program's is not rebuilt just because it has an extra column.
        if (!precedente)
            QCOMPARE(versione(), prima);
        // The lower-case copy of the row is refused as a duplicate, so the key now ignores case.
        QVERIFY_THROWS_EXCEPTION(DbError, CorsiDB.executeScript(QStringLiteral("INSERT INTO %1 VALUES %2")
                                                                    .arg(tabella, riga.toLower())));
        // The next start changes nothing.
        const int dopo = versione();
        AggiornaChiaviDecodifica();
        QCOMPARE(versione(), dopo);
    }

    // The table constraints the user gave a decoding table of an earlier version stay with it.
    void decodingTablesKeepTheirOwnConstraints_data()
    {
        QTest::addColumn<QString>("vincolo");
        QTest::addColumn<QString>("rifiutata"); // a row the constraint refuses afterwards
        // A description of 300 characters is longer than the CHECK allows.
        QTest::newRow("CHECK") << "CHECK (length(DesMisura) <= 50)"
                               << "INSERT INTO Misura VALUES ('9', 'T5', '" + QString(300, QLatin1Char('D')) + "')";
        // After the merge, 'MISURA AGGIORNATA' under axis '9' already exists, so the UNIQUE
        // constraint refuses the new row.
        QTest::newRow("UNIQUE") << "UNIQUE (CodAsse, DesMisura)" << "INSERT INTO Misura VALUES ('9', 'T5', 'MISURA AGGIORNATA')";
        // Axis '7' has no row in Asse, so the kept foreign key refuses the insert.
        QTest::newRow("FOREIGN KEY") << "FOREIGN KEY (CodAsse) REFERENCES Asse (CodAsse)"
                                     << "INSERT INTO Misura VALUES ('7', 'T5', 'SETTE')";
        QTest::newRow("named") << "CONSTRAINT NomeCorto CHECK (length(DesMisura) <= 50)"
                               << "INSERT INTO Misura VALUES ('9', 'T5', '" + QString(300, QLatin1Char('D')) + "')";
    }
    void decodingTablesKeepTheirOwnConstraints()
    {
        QFETCH(QString, vincolo);
        QFETCH(QString, rifiutata);
        const auto definizione = [] {
            return CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'")).toString();
        };
        QString vecchia = definizione().remove(QStringLiteral(" COLLATE NOCASE"));
        // The constraint goes before the closing parenthesis, as a table constraint after the
        // columns.
        vecchia.insert(vecchia.lastIndexOf(QLatin1Char(')')), QStringLiteral(", ") + vincolo);
        CorsiDB.executeScript(QStringLiteral("DROP TABLE Misura;") + vecchia
                              + QStringLiteral(";INSERT INTO Asse VALUES ('9', 'ASSE');"
                                               "INSERT INTO Misura VALUES ('9', 'T1', 'MISURA');"
                                               "INSERT INTO Misura VALUES ('9', 't1', 'MISURA AGGIORNATA');"));
        QVERIFY2(portaAvanti(), qPrintable(UiScript::lastBox().text));
        QString nostra = Schema::definizione(QStringLiteral("Misura"));
        // The program's definition with the user's constraint at the same place.
        QCOMPARE(definizione(), nostra.insert(nostra.lastIndexOf(QLatin1Char(')')), QStringLiteral(", ") + vincolo));
        // Only the merged row remains, under the later code with the later description.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT group_concat(CodMisura || DesMisura) FROM Misura")).toString(),
                 QStringLiteral("t1MISURA AGGIORNATA"));
        QVERIFY_THROWS_EXCEPTION(DbError, CorsiDB.execute(rifiutata));
        // Once kept, the next start changes nothing.
        const int versione = CorsiDB.scalar(QStringLiteral("PRAGMA schema_version")).toInt();
        QVERIFY(portaAvanti());
        QCOMPARE(CorsiDB.scalar(QStringLiteral("PRAGMA schema_version")).toInt(), versione);
    }

    // The decoding tables are made again all or none: the second one failing half-way leaves the first as
    // it was too, and no copy of its rows beside it; then the start-up says so and ends.
    void decodingKeysLeftAsTheyWereWhenOneTableFails()
    {
        // Table names with their SQL, read through any given connection, so what a fresh
        // connection sees can be compared too.
        const auto catalogo = [](Connection &c) {
            QStringList out;
            Recordset rs;
            rs.open(c, QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'table' "
                                      "ORDER BY name"));
            for (; !rs.eof(); rs.MoveNext())
                out << rs.Field(0).toString();
            return out;
        };
        const auto righe = [](Connection &c) {
            return c.scalar(QStringLiteral("SELECT (SELECT group_concat(CodAsse || DesAsse) FROM Asse) || '/' || "
                                           "(SELECT group_concat(CodAsse || IFNULL(CodMisura, '-')) FROM Misura)"))
                .toString();
        };
        // Axes as an earlier version keyed them; measures without NOT NULL too, one with no code, which the
        // program's definition refuses when the rows come back.
        const auto definizione = [](const QString &nome) {
            return CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {nome}).toString();
        };
        // Asse gets case-sensitive codes. Misura also loses NOT NULL on every column where it came
        // before COLLATE NOCASE.
        const QString asse = definizione(QStringLiteral("Asse")).remove(QStringLiteral(" COLLATE NOCASE"));
        const QString misura = definizione(QStringLiteral("Misura")).remove(QStringLiteral(" NOT NULL COLLATE NOCASE"));
        CorsiDB.executeScript(QStringLiteral("DROP TABLE Asse; DROP TABLE Misura;") + asse + QLatin1Char(';') + misura
                              + QStringLiteral(";INSERT INTO Asse VALUES ('E', 'ASSE E');"
                                               "INSERT INTO Asse VALUES ('e', 'ASSE e');"
                                               "INSERT INTO Misura VALUES ('E', NULL, 'MISURA');"));
        const QStringList prima = catalogo(CorsiDB);
        const QString righePrima = righe(CorsiDB);
        // 'E' and 'e' are two axes, and the measure with a NULL code shows as '-'.
        QCOMPARE(righePrima, QStringLiteral("EASSE E,eASSE e/E-"));

        // Asse is rebuilt without trouble, but Misura's NULL code fails when its rows come back.
        // The whole change is undone, so the catalogue and the rows are as before.
        QVERIFY_THROWS_EXCEPTION(DbError, AggiornaChiaviDecodifica(CorsiDB));
        QCOMPARE(catalogo(CorsiDB), prima);
        QCOMPARE(righe(CorsiDB), righePrima);

        // The start-up form of the call shows the box. Cancel ends the program.
        UiScript::answerNext(MsgResult::Cancel);
        QVERIFY_THROWS_EXCEPTION(FineProgramma, AggiornaChiaviDecodifica());
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Errore durante l'aggiornamento della struttura della base dati."));
        QCOMPARE(box.icon, MsgIcon::Critical);
        QCOMPARE(box.buttons, MsgButtons::RetryCancel);
        // The reason in Italian, naming the table and its column.
        QCOMPARE(box.text.section(QStringLiteral("\r\n"), 0, 1),
                 QStringLiteral("Si è verificato un errore in fase di aggiornamento della struttura della base dati.\r\n"
                                "Valore mancante nella tabella Misura, colonna CodMisura, che non può restare vuota."));
        // The end of the program is recorded as requested. cleanup resets it.
        QVERIFY(TerminazioneRichiesta());
        // A new connection reads the file itself and finds nothing committed.
        Connection dopo;
        dopo.open(gPathDB, Password);
        QCOMPARE(catalogo(dopo), prima);
        QCOMPARE(righe(dopo), righePrima);
    }

    // Another workstation holding the database through the whole wait: the start-up says so, and either
    // goes on once a retry brings the tables forward, or ends; never with the codes a letter case told apart.
    void decodingKeysOfABusyDatabase_data()
    {
        QTest::addColumn<bool>("riprova");
        QTest::newRow("Annulla") << false;
        QTest::newRow("Riprova, liberata") << true;
    }
    void decodingKeysOfABusyDatabase()
    {
        QFETCH(bool, riprova);
        const QString vecchia = CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'"))
                                    .toString()
                                    .remove(QStringLiteral(" COLLATE NOCASE"));
        CorsiDB.executeScript(QStringLiteral("DROP TABLE Misura;") + vecchia
                              + QStringLiteral(";INSERT INTO Misura VALUES ('9', 'T1', 'MISURA');"
                                               "INSERT INTO Misura VALUES ('9', 't1', 'MISURA AGGIORNATA');"
                                               "INSERT INTO Domande (NumDoma) VALUES (1);"
                                               "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, CodAsse, "
                                               "CodMisura) VALUES (1, 1, '00001', '9', 'T1');"));
        // The second connection opens a transaction and writes, so it holds the database's write
        // lock until it is released.
        auto altra = std::make_unique<Connection>();
        altra->open(gPathDB, Password);
        altra->begin();
        altra->execute(QStringLiteral("INSERT INTO Domande (NumDoma) VALUES (2)"));
        // The wait another workstation outlasts, shortened.
        sqlite3_busy_timeout(CorsiDB.handle(), 50);
        // The observer runs when the box is shown. On the retry path it releases the second
        // connection, so the retry finds the database free.
        UiScript::setBoxObserver([&altra, riprova](const ShownBox &) {
            if (riprova)
                altra.reset();
        });
        UiScript::answerNext(riprova ? MsgResult::Retry : MsgResult::Cancel);
        bool finito = false;
        try {
            AggiornaChiaviDecodifica();
        } catch (const FineProgramma &) {
            finito = true;
        }
        // Removed before the lambda's captures go out of scope.
        UiScript::setBoxObserver({});
        QCOMPARE(finito, !riprova);
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Errore durante l'aggiornamento della struttura della base dati."));
        QVERIFY2(box.text.contains(QStringLiteral("file già in uso")), qPrintable(box.text));
        if (riprova) {
            // The retry succeeded: the measures merged, so the course joins one row, and Misura
            // has the program's definition.
            QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM QryCorsi")).toInt(), 1);
            QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'")).toString(),
                     Schema::definizione(QStringLiteral("Misura")));
        } else {
            // Releases the lock before reopening. Ending the program closed CorsiDB, and the old
            // definition is still on disk.
            altra.reset();
            QVERIFY(!CorsiDB.isOpen());
            Connection dopo;
            dopo.open(gPathDB, Password);
            QCOMPARE(dopo.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'")).toString(),
                     vecchia);
        }
    }

    // A column of the program's that an older database spells in another case is the program's own, not one
    // the database added: the table takes the program's definition and keeps its data.
    void programColumnInAnotherCaseIsNotAnAddedOne()
    {
        // The old table spells one of the program's columns in upper case.
        const QString vecchia = CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'"))
                                    .toString()
                                    .remove(QStringLiteral(" COLLATE NOCASE"))
                                    .replace(QStringLiteral("DesMisura"), QStringLiteral("DESMISURA"));
        QVERIFY(vecchia.contains(QLatin1String("DESMISURA")));
        CorsiDB.executeScript(QStringLiteral("DROP TABLE Misura;") + vecchia
                              + QStringLiteral(";INSERT INTO Misura VALUES ('9', 'T1', 'MISURA');"));
        // The column is recognised as the program's despite its spelling, so the table takes
        // exactly Schema's definition, and its data reads back under the program's name.
        QVERIFY2(portaAvanti(), qPrintable(UiScript::lastBox().text));
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'")).toString(),
                 Schema::definizione(QStringLiteral("Misura")));
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT DesMisura FROM Misura")).toString(), QStringLiteral("MISURA"));
    }

    // The user's own tables beside the decoding tables: the bring-forward changes none of their rows
    // whatever their references do on a delete; a reference that the merged codes would leave without its
    // row refuses the whole change, and the box names the table that holds it.
    void userTablesBesideTheBringForward_data()
    {
        QTest::addColumn<QString>("utente");  // run on the older database
        QTest::addColumn<QString>("lettura"); // the user's data, read before and after
        QTest::addColumn<QString>("atteso");
        QTest::addColumn<QString>("motivo"); // the refusal's reason; "" when the change is taken

        // %1 takes the ON DELETE clause. The rows refer to 'T1', 't1' and 'T2', and after the
        // merge all three must still find a parent.
        const QString scelte = QStringLiteral(
            "CREATE TABLE Scelte (CodAsse TEXT, CodMisura TEXT, Nota TEXT, "
            "FOREIGN KEY (CodAsse, CodMisura) REFERENCES Misura (CodAsse, CodMisura)%1);"
            "INSERT INTO Scelte VALUES ('9', 'T1', 'uno'); INSERT INTO Scelte VALUES ('9', 't1', 'due');"
            "INSERT INTO Scelte VALUES ('9', 'T2', 'tre');");
        const QString righe = QStringLiteral("SELECT group_concat(IFNULL(CodAsse, '-') || IFNULL(CodMisura, '-') || Nota) "
                                             "FROM Scelte");
        // All three rows survive unchanged, even with CASCADE or SET NULL, so the rebuild does not
        // delete or null out the user's rows.
        const QString tutte = QStringLiteral("9T1uno,9t1due,9T2tre");
        QTest::newRow("ON DELETE CASCADE") << scelte.arg(QLatin1String(" ON DELETE CASCADE")) << righe << tutte << "";
        QTest::newRow("ON DELETE SET NULL") << scelte.arg(QLatin1String(" ON DELETE SET NULL")) << righe << tutte << "";
        QTest::newRow("plain foreign key") << scelte.arg(QString()) << righe << tutte << "";
        // A column the user added to TipoCompo that refers to Asse with CASCADE: its row survives
        // when Asse is rebuilt.
        QTest::newRow("extra column of a decoding table, ON DELETE CASCADE")
            << "ALTER TABLE TipoCompo ADD COLUMN Asse TEXT REFERENCES Asse (CodAsse) ON DELETE CASCADE;"
               "INSERT INTO TipoCompo (TipoCompo, Descrizione, Asse) VALUES ('ZZ', 'PROVA', '9');"
            << "SELECT count(*) || '|' || group_concat(Asse) FROM TipoCompo" << "1|9" << "";
        // Inserted with enforcement off, this reference already had no row before the change, so
        // it does not block the change.
        QTest::newRow("reference already without its row")
            << "PRAGMA foreign_keys = OFF; CREATE TABLE Preferite (CodAsse TEXT, CodMisura TEXT, "
               "FOREIGN KEY (CodAsse, CodMisura) REFERENCES Misura (CodAsse, CodMisura));"
               "INSERT INTO Preferite VALUES ('7', 'X'); PRAGMA foreign_keys = ON;"
            << "SELECT group_concat(CodAsse || CodMisura) FROM Preferite" << "7X" << "";
        // The user's own unique index lets a table refer to the measures by name: the merge drops "MISURA".
        QTest::newRow("reference into a name the merge drops")
            << "CREATE UNIQUE INDEX MisuraPerNome ON Misura (DesMisura);"
               "CREATE TABLE Preferite (Nome TEXT REFERENCES Misura (DesMisura));"
               "INSERT INTO Preferite VALUES ('MISURA'); INSERT INTO Preferite VALUES ('ALTRA');"
            << "SELECT group_concat(Nome) FROM Preferite" << "MISURA,ALTRA"
            << "Chiave esterna non rispettata: la tabella \"Preferite\" rimanda a righe della tabella \"Misura\" che "
               "dopo l'aggiornamento non esisterebbero più.";
        // Row 2 finds its parent once the codes ignore case, row 1 loses it to the merge: as many rows
        // without their parent before as after, but not the same ones.
        QTest::newRow("one reference cured, another broken")
            << "CREATE UNIQUE INDEX MisuraPerCodiceENome ON Misura (CodAsse, CodMisura, DesMisura);"
               "PRAGMA foreign_keys = OFF; CREATE TABLE Scelta (CodAsse TEXT, CodMisura TEXT, Nome TEXT, FOREIGN KEY "
               "(CodAsse, CodMisura, Nome) REFERENCES Misura (CodAsse, CodMisura, DesMisura));"
               "INSERT INTO Scelta VALUES ('9', 'T1', 'MISURA'); INSERT INTO Scelta VALUES ('9', 'T1', 'MISURA AGGIORNATA');"
               "PRAGMA foreign_keys = ON;"
            << "SELECT group_concat(Nome) FROM Scelta" << "MISURA,MISURA AGGIORNATA"
            << "Chiave esterna non rispettata: la tabella \"Scelta\" rimanda a righe della tabella \"Misura\" che "
               "dopo l'aggiornamento non esisterebbero più.";
        // Foreign keys the engine cannot use (their columns are no key of the parent) were there before
        // the change: they block nothing, and the table's reference into a decoding table is still checked.
        QTest::newRow("foreign key the engine cannot use, beside one into a decoding table")
            << "PRAGMA foreign_keys = OFF; CREATE TABLE Voci (Voce TEXT); INSERT INTO Voci VALUES ('x');"
               "CREATE TABLE Doppia (CodAsse TEXT REFERENCES Asse (CodAsse), Voce TEXT REFERENCES Voci (Voce));"
               "INSERT INTO Doppia VALUES ('9', NULL); PRAGMA foreign_keys = ON;"
            << "SELECT group_concat(CodAsse) FROM Doppia" << "9" << "";
        // A foreign key into DesMisura, which has no unique index, is one the engine cannot check,
        // and it blocks nothing.
        QTest::newRow("foreign key the engine cannot use, into a decoding table")
            << "PRAGMA foreign_keys = OFF; CREATE TABLE Nomi (Nome TEXT REFERENCES Misura (DesMisura));"
               "INSERT INTO Nomi VALUES ('ALTRA'); PRAGMA foreign_keys = ON;"
            << "SELECT group_concat(Nome) FROM Nomi" << "ALTRA" << "";
        // The unusable foreign key to Voci does not hide the one into Misura that the merge
        // breaks, and the box names Doppia.
        QTest::newRow("foreign key the engine cannot use, beside one the merge breaks")
            << "PRAGMA foreign_keys = OFF; CREATE TABLE Voci (Voce TEXT);"
               "CREATE UNIQUE INDEX MisuraPerNome ON Misura (DesMisura);"
               "CREATE TABLE Doppia (Nome TEXT REFERENCES Misura (DesMisura), Voce TEXT REFERENCES Voci (Voce));"
               "INSERT INTO Doppia VALUES ('MISURA', NULL); PRAGMA foreign_keys = ON;"
            << "SELECT group_concat(Nome) FROM Doppia" << "MISURA"
            << "Chiave esterna non rispettata: la tabella \"Doppia\" rimanda a righe della tabella \"Misura\" che "
               "dopo l'aggiornamento non esisterebbero più.";
        // The user's unique index on codes that only the letter case tells apart cannot be made again.
        QTest::newRow("unique index of codes in two cases")
            << "INSERT INTO Asse VALUES ('8', 'OTTO'); INSERT INTO Misura VALUES ('8', 'x3', 'A');"
               "INSERT INTO Misura VALUES ('9', 'X3', 'B'); CREATE UNIQUE INDEX MisuraUnica ON Misura (CodMisura);"
            << "SELECT count(*) FROM Misura" << "5"
            << "L'indice \"MisuraUnica\" della tabella \"Misura\" non può essere creato di nuovo: due righe vi hanno ora "
               "lo stesso valore, perché nei codici le lettere maiuscole e minuscole non si distinguono più.";
    }
    void userTablesBesideTheBringForward()
    {
        QFETCH(QString, utente);
        QFETCH(QString, lettura);
        QFETCH(QString, atteso);
        QFETCH(QString, motivo);
        // Every schema object with its SQL, used to prove that a refused change left the schema
        // exactly as it was.
        const auto catalogo = [] {
            QStringList out;
            Recordset rs;
            rs.open(CorsiDB, QStringLiteral("SELECT type || ' ' || name || ': ' || IFNULL(sql, '') FROM sqlite_master "
                                            "ORDER BY name"));
            for (; !rs.eof(); rs.MoveNext())
                out << rs.Field(0).toString();
            return out;
        };
        // The rebuilt decoding tables already hold 'T1' and 't1', which the bring-forward must
        // merge.
        vecchieDecodifiche();
        CorsiDB.executeScript(utente);
        // The user's data is read before the change and compared again at the end.
        QCOMPARE(CorsiDB.scalar(lettura).toString(), atteso);
        const QStringList prima = catalogo();

        if (motivo.isEmpty()) {
            QVERIFY2(portaAvanti(), qPrintable(UiScript::lastBox().text));
            QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'")).toString(),
                     Schema::definizione(QStringLiteral("Misura")));
        } else {
            UiScript::answerNext(MsgResult::Cancel);
            QVERIFY_THROWS_EXCEPTION(FineProgramma, AggiornaChiaviDecodifica());
            QCOMPARE(UiScript::boxes().size(), 1);
            // The reason stands as a line of its own in the box text, between CR LF pairs.
            QVERIFY2(UiScript::lastBox().text.contains(QStringLiteral("\r\n") + motivo + QStringLiteral("\r\n")),
                     qPrintable(UiScript::lastBox().text));
            // The end of the program has closed the connection: what it left is read anew.
            QVERIFY(!CorsiDB.isOpen());
            CorsiDB.open(gPathDB, Password);
            QCOMPARE(catalogo(), prima);
        }
        QCOMPARE(CorsiDB.scalar(lettura).toString(), atteso);
        // Enforcement of foreign keys is on again afterwards, whether the change was taken or
        // refused.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    }

    // The user's index and trigger on a table made again are there after it, as they were; the trigger
    // does not fire on the rows brought back, and acts on the next change.
    void userIndexAndTriggerSurviveTheBringForward()
    {
        vecchieDecodifiche();
        CorsiDB.executeScript(QStringLiteral(
            "CREATE TABLE Registro (Voce TEXT);"
            "CREATE INDEX MisuraPerNome ON Misura (DesMisura);"
            "CREATE TRIGGER MisuraNuova AFTER INSERT ON Misura BEGIN INSERT INTO Registro VALUES (new.CodMisura); END;"));
        // Misura's indexes and triggers with their SQL, sorted by name.
        const QString propri = QStringLiteral("SELECT group_concat(type || ' ' || name || ': ' || sql, '; ') FROM "
                                              "(SELECT * FROM sqlite_master WHERE tbl_name = 'Misura' "
                                              "AND type IN ('index', 'trigger') ORDER BY name)");
        const QString prima = CorsiDB.scalar(propri).toString();
        QVERIFY(prima.contains(QLatin1String("MisuraNuova")) && prima.contains(QLatin1String("MisuraPerNome")));

        QVERIFY2(portaAvanti(), qPrintable(UiScript::lastBox().text));
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'")).toString(),
                 Schema::definizione(QStringLiteral("Misura")));
        // The index and the trigger came back with the same names and the same SQL.
        QCOMPARE(CorsiDB.scalar(propri).toString(), prima);
        // The trigger did not fire for the rows copied back into the new table.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM Registro")).toInt(), 0);
        CorsiDB.execute(QStringLiteral("INSERT INTO Misura VALUES ('9', 'T3', 'TERZA')"));
        // The trigger fires on a new insert after the rebuild.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT group_concat(Voce) FROM Registro")).toString(),
                 QStringLiteral("T3"));
    }

    // Inside a transaction the enforcement cannot be turned off: the change is refused, nothing lost.
    void bringForwardRefusedInsideATransaction()
    {
        vecchieDecodifiche();
        CorsiDB.executeScript(QStringLiteral(
            "CREATE TABLE Scelte (CodAsse TEXT, CodMisura TEXT, "
            "FOREIGN KEY (CodAsse, CodMisura) REFERENCES Misura (CodAsse, CodMisura) ON DELETE CASCADE);"
            "INSERT INTO Scelte VALUES ('9', 'T1');"));
        {
            Transaction esterna(CorsiDB);
            QVERIFY_THROWS_EXCEPTION(DbError, AggiornaChiaviDecodifica(CorsiDB));
            // The CASCADE reference did not delete the row while the change was refused.
            QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM Scelte")).toInt(), 1);
            esterna.commit();
        }
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM Scelte")).toInt(), 1);
        // Misura keeps its old definition even after the outer transaction commits.
        QVERIFY(CorsiDB.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Misura'")).toString()
                != Schema::definizione(QStringLiteral("Misura")));
    }

    void occasionalSitesOfAnOldDatabaseGetTheirType()
    {
        // As an older first installation left them: occasional sites without a type, copied into a
        // printed application and into one still being filled.
        CorsiDB.executeScript(QStringLiteral(
            "INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione) VALUES (1001, NULL, 'AULA');"
            "INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione) VALUES (1002, '', 'PALESTRA');"
            "INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione) VALUES (1003, 'UO', 'SALA');"
            "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, DomandaStampata) VALUES (1, 'A', 12, '888', 0);"
            "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, DomandaStampata) VALUES (2, 'A', 12, '888', 1);"
            "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (1, 1001, 'A', 12, NULL);"
            "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (1, 1002, 'A', 12, '');"
            "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (1, 7, 'A', 12, '');"
            "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (2, 1001, 'A', 12, NULL);"));
        auto tipi = [] {
            QStringList out;
            Recordset rs;
            rs.open(CorsiDB, QStringLiteral("SELECT 'O' || SedeOcc || '=' || IFNULL(TipoCompo, 'null') FROM CorsiSediOcc "
                                            "UNION ALL SELECT NumDoma || '/' || SedeInteressata || '=' || "
                                            "IFNULL(TipoCompo, 'null') FROM CorsiSediInteressate"));
            for (; !rs.eof(); rs.MoveNext())
                out << rs.Field(0).toString();
            out.sort();
            return out;
        };
        // Sites 1001 and 1002, which have no type, get "UO" in CorsiSediOcc. So do their copies in
        // application 1, which is not printed. Application 2 is printed, and site 7 is not among
        // the occasional sites, so both keep what they had.
        AggiornaTipoSediOccasionali();
        // Sorted the same way as the list that tipi() builds.
        const QStringList attesi{"1/1001=UO", "1/1002=UO", "1/7=", "2/1001=null", "O1001=UO", "O1002=UO", "O1003=UO"};
        QCOMPARE(tipi(), attesi);
        QVERIFY(UiScript::boxes().isEmpty());
        // Once mended, a later start changes nothing.
        AggiornaTipoSediOccasionali();
        QCOMPARE(tipi(), attesi);
    }

    void spostaCorsiWarnsOnlyWhenItApplies()
    {
        // With no courses there is nothing to report, and no box appears.
        SpostaCorsi();
        QVERIFY(UiScript::boxes().isEmpty());
        // A component of A/12 in municipality '001272', whose PROV is '001', and application 44 of
        // the same operator with PROV '888' and one course.
        CorsiDB.executeScript(QStringLiteral(
            "INSERT INTO Comuni (CodComune, PROV) VALUES ('001272', '001');"
            "INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, CodComune) VALUES ('A', 12, 1, 'SL', '001272');"
            "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV) VALUES (44, 'A', 12, '888');"
            "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore) VALUES (44, 1, '0001', 'A', 12);"));
        SpostaCorsi();
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
        // The warning box ends with a line naming the application and its operator.
        QVERIFY(UiScript::lastBox().text.endsWith(QStringLiteral("- domanda n. 44, Op. A - 12\r\n")));
        // A component whose group the registry writes in another letter case is the operator's own.
        CorsiDB.executeScript(QStringLiteral(
            "INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, CodComune) VALUES ('a', 13, 1, 'SL', '001272');"
            "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV) VALUES (45, 'A', 13, '888');"
            "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore) VALUES (45, 1, '0001', 'A', 13);"));
        // The component's group 'a' matches the operator's 'A', so application 45 is reported too,
        // in a second box that lists both.
        SpostaCorsi();
        QCOMPARE(UiScript::boxes().size(), 2);
        QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("- domanda n. 44, Op. A - 12\r\n")));
        QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("- domanda n. 45, Op. A - 13\r\n")));
    }
};

QTEST_MAIN(TestQueryHelpers)
#include "tst_queryhelpers.moc"
