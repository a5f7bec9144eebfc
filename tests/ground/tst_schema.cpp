/*
 * Checks the database that Schema::createDatabase builds. initTestCase creates a fresh encrypted
 * file in a test folder with Password and keeps one Connection open on it, and every test function
 * reads through that shared connection. The checks cover several things: each named command and
 * stored query opens and exposes the columns the program reads, and code joins match across letter
 * case. They also check that the operator copy list matches the registry columns, that parameter
 * tables arrive filled and consistent, that the built file needs its key, and that an existing
 * file is left alone. codeJoinsIgnoreCase writes rows only inside a transaction that is rolled
 * back, so the shared database stays as built for the tests after it.
 */
#include "TestSupport.h"

#include "ground/CorsiDB.h"
#include "ground/ModDomande.h"
#include "ground/Schema.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {
// The key every database in this test is created and opened with;
// builtDatabaseOpensOnlyWithThePassword passes the same text to the sqlcipher tool as its key.
const QString Password = QStringLiteral("TRAMOZ57");
}

// The folder is created in initTestCase and deleted in cleanupTestCase, so it and the database
// file inside it live across all the test functions.
class TestSchema : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_folder = nullptr;
    // Shared by every test function: opened once on the created file, and closed before the folder
    // is deleted.
    Connection m_db;

private slots:
    void initTestCase()
    {
        // Allocated on the heap so the folder, and the file in it, outlive each single test and go
        // only in cleanupTestCase.
        m_folder = new TestProgramFolder;
        const QString path = m_folder->file(QStringLiteral("KARVELOS.mdb"));
        // The file is created before it is opened; createDatabase refuses a path that already
        // holds a file, as existingFileIsNeverOverwritten checks by expecting a DbError.
        Schema::createDatabase(path, Password);
        m_db.open(path, Password);
    }
    void cleanupTestCase()
    {
        // The connection is closed first so the file is released before its folder is removed.
        m_db.close();
        delete m_folder;
    }

    void everyCommandOpens_data()
    {
        QTest::addColumn<QString>("name");
        // One row for each name the data environment lists, with Query left out of the rows.
        for (const QString &n : DataEnvironment::commandNames()) {
            if (n != QLatin1String("Query"))
                QTest::newRow(qPrintable(n)) << n;
        }
        // Tables and queries the program opens by name that are not among the command names, added
        // by hand.
        for (const char *n : {"Istituti", "MassimaliParEuro", "AzioneTipologia", "Orari", "Qualifi", "Qry_AnagCompo"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void everyCommandOpens()
    {
        QFETCH(QString, name);
        // The name must come back unchanged, so the stored object carries exactly this spelling
        // and letter case.
        QCOMPARE(m_db.canonicalName(name), name);
        Recordset rs;
        rs.open(m_db, name);
        // A recordset that opened with no fields fails the row.
        QVERIFY(rs.fieldCount() > 0);
    }

    void storedQueriesExposeTheNamesTheProgramReads_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("columns");
        // Each entry is checked by Recordset::hasField in the exact form listed here, dotted names
        // of joined columns included, so a renamed column in a stored query fails its row.
        QTest::newRow("QryDomande") << "QryDomande"
            << QStringList{"NumDoma", "GrupOpe", "Operatore", "DenominazioneOp", "TipoOper", "QryDomande.TipoOper.Descrizione",
                           "CodFisc", "PIva", "Corrispondenza", "Denominazione", "TipoCompo", "QryCompo.Indirizzo",
                           "LegNome", "ContIBAN", "AttEcono", "QryDomande.AttEcono.Descrizione", "DomProv", "Direttiva",
                           "AnnoDirettiva", "Domanda", "DomandaStampata", "DomandaTrasmessa", "PROV"};
        QTest::newRow("QryDomandeSedLeg") << "QryDomandeSedLeg"
            << QStringList{"SEDEINTERESSATA", "Componente", "CorsiOper.Denominazione", "CodComune", "QryComuniProv.Denominazione",
                           "SigProv", "Cap", "Indirizzo", "Tel", "Fax", "StatoEstero", "CittaEstero", "Riferimento", "Email",
                           "QryDomandeSedLeg.AttEcono.Descrizione", "ProvCCIAA", "CodCCIAA", "AnnoCCIAA", "NumDoma"};
        QTest::newRow("QrySediInteressate") << "QrySediInteressate"
            << QStringList{"NumDoma", "SedeInteressata", "CorsiSediInteressate.Denominazione", "TipoCompo",
                           "QrySediInteressate.TipoCompo.Descrizione", "CodComune", "QryComuniProv.Denominazione",
                           "QryComuniProv.Cap", "CorsiSediInteressate.Cap", "QryComuniProv.Descrizione", "SIGProv",
                           "Indirizzo", "Tel", "Fax", "StatoEstero", "CittaEstero", "Riferimento", "Email"};
        QTest::newRow("QrySediIntCorsi") << "QrySediIntCorsi"
            << QStringList{"NumDoma", "GrupOpe", "Operatore", "SedeInteressata", "componente", "CompoResp", "TipoCompo",
                           "CorsiSediInteressate.Denominazione", "CorsiCompo.Denominazione", "QryComuniProv.Denominazione",
                           "CodComune", "Cap", "Descrizione", "Indirizzo", "Tel", "Fax", "Email", "Riferimento"};
        QTest::newRow("QryCorsi") << "QryCorsi"
            << QStringList{"NumDoma", "SedeInteressata", "Corso", "CorsiProp.DenCorso", "CompoResp", "CorsiCompo.Denominazione",
                           "QryCompo.TipoCompo", "Indirizzo", "DesAsse", "DesMisura", "DesAzione", "DesDest", "DesIsti",
                           "Tipologia", "TipoFormazione", "DataAvvio", "CodOra", "Parametro", "TotaleSpesa",
                           "CorsiApprovati.DenCorso", "ProgrAttivita", "ProgrAccorp", "TipoConv", "Durata", "DurataAnnOre",
                           "TotIter", "Componente", "IdAttivita_CorsoRifB111", "CorsoRifC211B", "a1_ParamA2", "a1_ParamA3",
                           "QrySediInteressate.CorsiSediInteressate.Denominazione"};
        QTest::newRow("QryCorsiPropSpese") << "QryCorsiPropSpese"
            << QStringList{"NumDoma", "SedeInteressata", "Corso", "ProgrAnno", "CompoResp", "DenCorso", "NumeroGiornate",
                           "NumeroOrePerGiorn", "CodGruppo", "CodSpesa", "CorsiProp.TipoFormazione"};
        QTest::newRow("QryCompo") << "QryCompo"
            << QStringList{"GrupOpe", "Operatore", "Componente", "TipoCompo", "CorsiCompo.Denominazione", "CodComune",
                           "QryComuniProv.Denominazione", "SIGPROV", "Cap", "StatoEstero", "CittaEstero", "Email"};
        QTest::newRow("QrySediOccUtil") << "QrySediOccUtil"
            << QStringList{"GrupOpe", "Operatore", "CorsiSediOccUtil.SedeOcc", "CorsiSediOcc.SedeOcc", "TipoCompo",
                           "CorsiSediOcc.Denominazione", "CodComune", "Cap", "Indirizzo", "Tel", "Fax"};
        QTest::newRow("QryComuniProv") << "QryComuniProv"
            << QStringList{"CodComune", "Denominazione", "Cap", "SigProv", "Descrizione"};
        QTest::newRow("QryCorsiApprovati") << "QryCorsiApprovati"
            << QStringList{"IdAttivita", "IdCorsoPrincipale", "CorsiCompo.Denominazione", "QryCompo.TipoCompo",
                           "QryCompo.QryComuniProv.Denominazione", "QryCompo.SIGPROV", "QryCompo.Cap", "QryCompo.Indirizzo",
                           "CorsiSediOcc.Denominazione", "QrySediOccUtil.QryComuniProv.Denominazione",
                           "QrySediOccUtil.SIGPROV", "QrySediOccUtil.Indirizzo", "StatoAvanzamento", "PROV", "TipoConv"};
    }
    void storedQueriesExposeTheNamesTheProgramReads()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, columns);
        Recordset rs;
        rs.open(m_db, query);
        // Every listed column is checked, and a failure names the query and the missing column, as
        // in "QryCompo: Email".
        for (const QString &c : columns)
            QVERIFY2(rs.hasField(c), qPrintable(query + QStringLiteral(": ") + c));
    }

    // Every join of the stored queries on a letter code, met by a code written in the other case: the
    // referenced tables hold their codes in capitals, the rows that point at them in small letters.
    void codeJoinsIgnoreCase_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");

        // The expected values are the parents' stored text, so each row can only return them when
        // its join matches a code written in the other case.
        const QString comune = QStringLiteral("BOLOGNA");
        const QString sede = QStringLiteral("SEDE CENTRALE ROSSI");
        QTest::newRow("QryComuniProv province") << "QryComuniProv" << "SigProv" << "BO";
        QTest::newRow("QryCompo town") << "QryCompo" << "QryComuniProv.Denominazione" << comune;
        QTest::newRow("QrySediInteressate site type") << "QrySediInteressate" << "QrySediInteressate.TipoCompo.Descrizione"
                                                      << "Sede legale";
        QTest::newRow("QrySediInteressate town") << "QrySediInteressate" << "QryComuniProv.Denominazione" << comune;
        QTest::newRow("QrySediIntCorsi component") << "QrySediIntCorsi" << "CorsiCompo.Denominazione" << sede;
        QTest::newRow("QrySediIntCorsi town") << "QrySediIntCorsi" << "QryComuniProv.Denominazione" << comune;
        QTest::newRow("QrySediOccUtil town") << "QrySediOccUtil" << "QryComuniProv.Denominazione" << comune;
        QTest::newRow("QryDomande operator type") << "QryDomande" << "QryDomande.TipoOper.Descrizione" << "Societa' privata";
        QTest::newRow("QryDomande correspondence") << "QryDomande" << "Denominazione" << sede;
        // The site number comes back through toString, so the site 1 is compared as the text "1".
        QTest::newRow("QryDomandeSedLeg legal seat") << "QryDomandeSedLeg" << "SEDEINTERESSATA" << "1";
        QTest::newRow("QryDomandeSedLeg operator") << "QryDomandeSedLeg" << "CorsiOper.Denominazione"
                                                   << "FORMAZIONE ROSSI SRL";
        QTest::newRow("QryDomandeSedLeg town") << "QryDomandeSedLeg" << "QryComuniProv.Denominazione" << comune;
        QTest::newRow("Qry_AnagCompo component") << "Qry_AnagCompo" << "Denominazione" << sede;
        QTest::newRow("QryCorsi component") << "QryCorsi" << "CorsiCompo.Denominazione" << sede;
        QTest::newRow("QryCorsi axis") << "QryCorsi" << "DesAsse" << "Asse E";
        QTest::newRow("QryCorsi measure") << "QryCorsi" << "DesMisura" << "Misura M";
        QTest::newRow("QryCorsi action") << "QryCorsi" << "DesAzione" << "Azione 0A";
        // ProgrAnno 2 comes from CorsiPropSpese with course '00A', reached from CorsiProp, whose
        // course is '00a'.
        QTest::newRow("QryCorsiPropSpese cost year") << "QryCorsiPropSpese" << "ProgrAnno" << "2";
        QTest::newRow("QryCorsiApprovati component") << "QryCorsiApprovati" << "CorsiCompo.Denominazione" << sede;
        QTest::newRow("QryCorsiApprovati component type") << "QryCorsiApprovati" << "Descrizione" << "Sede legale";
        QTest::newRow("QryCorsiApprovati occasional site town")
            << "QryCorsiApprovati" << "QrySediOccUtil.QryComuniProv.Denominazione" << comune;
    }
    void codeJoinsIgnoreCase()
    {
        QFETCH(QString, query);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        // Rolled back at the end of each row.
        const Transaction fixture(m_db);
        // For example, the Comuni row A944 points at province 'box' while the Province row holds
        // 'BOX', so SigProv 'BO' is reached only if that join ignores case. Likewise, Domande
        // names group 'a' and type 'sp' against CorsiOper 'A' and TipoOper 'SP', and a
        // case-sensitive join would leave the scalar empty.
        m_db.executeScript(QStringLiteral(
            "INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('BOX', 8, 'BO', 'BOLOGNA');"
            "INSERT INTO Comuni (CodComune, Denominazione, PROV) VALUES ('A944', 'BOLOGNA', 'box');"
            "INSERT INTO TipoCompo VALUES ('SL', 'Sede legale');"
            "INSERT INTO TipoOper VALUES ('A', 'SP', 'Societa'' privata');"
            "INSERT INTO Asse VALUES ('E', 'Asse E');"
            "INSERT INTO Misura VALUES ('E', 'M', 'Misura M');"
            "INSERT INTO Azione VALUES ('E', 'M', '0A', 'Azione 0A');"
            "INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('A', 12, 'FORMAZIONE ROSSI SRL');"
            "INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune)"
            " VALUES ('A', 12, 1, 'sl', 'SEDE CENTRALE ROSSI', 'a944');"
            "INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione, CodComune) VALUES (5001, 'SO', 'AULA', 'a944');"
            "INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 5001, 1);"
            "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, TipoOper, Corrispondenza) VALUES (100, 'a', 12, 'sp', 1);"
            "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione,"
            " CodComune) VALUES (100, 1, 'a', 12, 'sl', 'SEDE CENTRALE', 'a944');"
            "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, CodAsse, CodMisura, CodAzione,"
            " CompoResp) VALUES (100, 1, '00a', 'a', 12, 'e', 'm', '0a', 1);"
            "INSERT INTO CorsiPropSpese (NumDoma, SedeInteressata, Corso, ProgrAnno) VALUES (100, 1, '00A', 2);"
            "INSERT INTO CorsiApprovati (IdAttivita, GrupOpe, Operatore, Componente, SedeOcca)"
            " VALUES (7, 'a', 12, 1, 5001);"));
        // A query that fails to run puts its error text into found, so the comparison shows the
        // database's message instead of ending the row with an exception.
        QString found;
        try {
            // The column name is quoted because names such as QryComuniProv.Denominazione hold
            // dots.
            found = m_db.scalar(QStringLiteral("SELECT \"%1\" FROM %2").arg(column, query)).toString();
        } catch (const DbError &e) {
            found = e.description();
        }
        QCOMPARE(found, expected);
    }

    void operatorColumnsReachApplications()
    {
        // The insertion copies the registry's operator data by name: every pair must name real columns,
        // and every registry column but the keys and the notes must be copied.
        const QStringList oper = m_db.columnsOf(QStringLiteral("CorsiOper"));
        const QStringList domande = m_db.columnsOf(QStringLiteral("Domande"));
        QStringList copiate;
        // Each pair holds a registry column (first) and the Domande column it is copied into
        // (second); both must exist, and each first is collected for the comparison below.
        for (const auto &coppia : ColonneCopiaOperatore()) {
            QVERIFY2(oper.contains(coppia.first), qPrintable(coppia.first));
            QVERIFY2(domande.contains(coppia.second), qPrintable(coppia.second));
            copiate << coppia.first;
        }
        // The expected set is every CorsiOper column except GrupOpe, Operatore and Note. Both
        // lists are sorted, so the order of the pairs does not matter, and a column copied twice
        // makes the lists differ.
        QStringList attese = oper;
        for (const char *esclusa : {"GrupOpe", "Operatore", "Note"})
            attese.removeAll(QLatin1String(esclusa));
        std::sort(attese.begin(), attese.end());
        std::sort(copiate.begin(), copiate.end());
        QCOMPARE(copiate, attese);
    }

    // Besides the fixed rows, two counts must be zero: actions with costs but no activity types,
    // and overlapping hour ranges. Two rows of one action and training type overlap when A starts
    // below B and A's maximum reaches B's minimum: ranges 1–4 and 4–8 count as overlapping, while
    // 1–3 and 4–8 do not.
    void parameterTablesComeFilled()
    {
        // Province '888' is one of the rows the schema inserts, with its name.
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT DesProv FROM Province WHERE Prov = '888'")).toString(),
                 QStringLiteral("SUPER-PROVINCIA"));
        Recordset prov;
        prov.open(m_db, QStringLiteral("Province"));
        // The filter is applied after opening, so RecordCount and Field see only the rows that
        // pass it; exactly one must, and its sign must be XX.
        prov.setFilter(QStringLiteral("REGIONE=00 AND Prov='000'"));
        QCOMPARE(prov.RecordCount(), 1);
        QCOMPARE(prov.Field(QStringLiteral("SigProv")).toString(), QStringLiteral("XX"));
        // Only that an hour description exists for code 1 is checked, not its text.
        QVERIFY(!m_db.scalar(QStringLiteral("SELECT DesOra FROM Orari WHERE CodOra = 1")).toString().isEmpty());
        // Exactly three distinct training types must have cost ceilings.
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(DISTINCT TipoFormazione) FROM MassimaliParEuro")).toInt(), 3);
        QVERIFY(m_db.scalar(QStringLiteral("SELECT count(*) FROM Qualifi")).toInt() > 0);
        QVERIFY(m_db.scalar(QStringLiteral("SELECT count(*) FROM CentroCosto")).toInt() > 0);
        // Every action with a cost row has its activity types.
        QCOMPARE(m_db.scalar(QStringLiteral(
                     "SELECT count(*) FROM MassimaliParEuro M WHERE NOT EXISTS (SELECT 1 FROM AzioneTipologia T "
                     "WHERE T.CodAsse = M.CodAsse AND T.CodMisura = M.CodMisura AND T.CodAzione = M.CodAzione)")).toInt(), 0);
        // Hour ranges of one action and training type do not overlap.
        QCOMPARE(m_db.scalar(QStringLiteral(
                     "SELECT count(*) FROM MassimaliParEuro A JOIN MassimaliParEuro B ON A.CodAsse = B.CodAsse "
                     "AND A.CodMisura = B.CodMisura AND A.CodAzione = B.CodAzione AND A.TipoFormazione = B.TipoFormazione "
                     "AND A.MinOreGior < B.MinOreGior AND A.MaxOreGior >= B.MinOreGior")).toInt(), 0);
    }

    void builtDatabaseOpensOnlyWithThePassword()
    {
        // The command-line sqlcipher tool opens the file from outside the program, so this check
        // does not go through the Connection code.
        const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        // The file checked is the one built into the binary folder, not the one initTestCase
        // created.
        const QString built = binaryDir() + QStringLiteral("/KARVELOS.mdb");
        QVERIFY2(!cli.isEmpty(), "sqlcipher command not installed");
        QVERIFY2(QFile::exists(built), "KARVELOS.mdb not built");
        // Runs a script through the tool's standard input in batch mode and returns all it
        // printed, errors included; it waits at most 20 seconds for the tool to end.
        auto run = [&](const QByteArray &script) {
            QProcess p;
            p.start(cli, {QStringLiteral("-batch"), built});
            p.write(script);
            p.closeWriteChannel();
            p.waitForFinished(20000);
            return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        };
        // With the key, .tables must list both a stored query and a table.
        const QString with = run("PRAGMA key='TRAMOZ57';\n.tables\n");
        QVERIFY2(with.contains(QStringLiteral("QrySediInteressate")) && with.contains(QStringLiteral("Domande")),
                 qPrintable(with));
        // Without a key the table names cannot be read, so Domande must not appear.
        const QString without = run(".tables\n");
        QVERIFY2(!without.contains(QStringLiteral("Domande")), qPrintable(without));
        const QString wrong = run("PRAGMA key='sbagliata';\nSELECT count(*) FROM Domande;\n");
        // The row passes when the output holds no "0" line, or when it holds "not a database"
        // whatever else it printed.
        QVERIFY2(!wrong.contains(QStringLiteral("0\n")) || wrong.contains(QStringLiteral("not a database")), qPrintable(wrong));
    }

    void existingFileIsNeverOverwritten()
    {
        // A file with plain text stands where the database would be created.
        const QString path = m_folder->file(QStringLiteral("altro.mdb"));
        m_folder->write(QStringLiteral("altro.mdb"), QStringLiteral("contenuto"));
        try {
            Schema::createDatabase(path, Password);
            // Reaching this line means createDatabase returned without throwing.
            QFAIL("existing file overwritten");
        } catch (const DbError &) {
        }
        // The text must be unchanged after the refused creation.
        QCOMPARE(m_folder->read(QStringLiteral("altro.mdb")), QStringLiteral("contenuto"));
    }
};

// Builds the application object and runs the private slots in the order they are declared.
QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
