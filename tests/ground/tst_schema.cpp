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
const QString Password = QStringLiteral("TRAMOZ57");
}

class TestSchema : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_folder = nullptr;
    Connection m_db;

private slots:
    void initTestCase()
    {
        m_folder = new TestProgramFolder;
        const QString path = m_folder->file(QStringLiteral("KARVELOS.mdb"));
        Schema::createDatabase(path, Password);
        m_db.open(path, Password);
    }
    void cleanupTestCase()
    {
        m_db.close();
        delete m_folder;
    }

    void everyCommandOpens_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &n : DataEnvironment::commandNames()) {
            if (n != QLatin1String("Query"))
                QTest::newRow(qPrintable(n)) << n;
        }
        for (const char *n : {"Istituti", "MassimaliParEuro", "AzioneTipologia", "Orari", "Qualifi", "Qry_AnagCompo"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void everyCommandOpens()
    {
        QFETCH(QString, name);
        QCOMPARE(m_db.canonicalName(name), name);
        Recordset rs;
        rs.open(m_db, name);
        QVERIFY(rs.fieldCount() > 0);
    }

    void storedQueriesExposeTheNamesTheProgramReads_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("columns");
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
        for (const QString &c : columns)
            QVERIFY2(rs.hasField(c), qPrintable(query + QStringLiteral(": ") + c));
    }

    void operatorColumnsReachApplications()
    {
        // The insertion copies the registry's operator data by name: every pair must name real columns,
        // and every registry column but the keys and the notes must be copied.
        const QStringList oper = m_db.columnsOf(QStringLiteral("CorsiOper"));
        const QStringList domande = m_db.columnsOf(QStringLiteral("Domande"));
        QStringList copiate;
        for (const auto &coppia : ColonneCopiaOperatore()) {
            QVERIFY2(oper.contains(coppia.first), qPrintable(coppia.first));
            QVERIFY2(domande.contains(coppia.second), qPrintable(coppia.second));
            copiate << coppia.first;
        }
        QStringList attese = oper;
        for (const char *esclusa : {"GrupOpe", "Operatore", "Note"})
            attese.removeAll(QLatin1String(esclusa));
        std::sort(attese.begin(), attese.end());
        std::sort(copiate.begin(), copiate.end());
        QCOMPARE(copiate, attese);
    }

    void parameterTablesComeFilled()
    {
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT DesProv FROM Province WHERE Prov = '888'")).toString(),
                 QStringLiteral("SUPER-PROVINCIA"));
        Recordset prov;
        prov.open(m_db, QStringLiteral("Province"));
        prov.setFilter(QStringLiteral("REGIONE=00 AND Prov='000'"));
        QCOMPARE(prov.RecordCount(), 1);
        QCOMPARE(prov.Field(QStringLiteral("SigProv")).toString(), QStringLiteral("XX"));
        QVERIFY(!m_db.scalar(QStringLiteral("SELECT DesOra FROM Orari WHERE CodOra = 1")).toString().isEmpty());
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
        const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        const QString built = binaryDir() + QStringLiteral("/KARVELOS.mdb");
        QVERIFY2(!cli.isEmpty(), "sqlcipher command not installed");
        QVERIFY2(QFile::exists(built), "KARVELOS.mdb not built");
        auto run = [&](const QByteArray &script) {
            QProcess p;
            p.start(cli, {QStringLiteral("-batch"), built});
            p.write(script);
            p.closeWriteChannel();
            p.waitForFinished(20000);
            return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        };
        const QString with = run("PRAGMA key='TRAMOZ57';\n.tables\n");
        QVERIFY2(with.contains(QStringLiteral("QrySediInteressate")) && with.contains(QStringLiteral("Domande")),
                 qPrintable(with));
        const QString without = run(".tables\n");
        QVERIFY2(!without.contains(QStringLiteral("Domande")), qPrintable(without));
        const QString wrong = run("PRAGMA key='sbagliata';\nSELECT count(*) FROM Domande;\n");
        QVERIFY2(!wrong.contains(QStringLiteral("0\n")) || wrong.contains(QStringLiteral("not a database")), qPrintable(wrong));
    }

    void existingFileIsNeverOverwritten()
    {
        const QString path = m_folder->file(QStringLiteral("altro.mdb"));
        m_folder->write(QStringLiteral("altro.mdb"), QStringLiteral("contenuto"));
        try {
            Schema::createDatabase(path, Password);
            QFAIL("existing file overwritten");
        } catch (const DbError &) {
        }
        QCOMPARE(m_folder->read(QStringLiteral("altro.mdb")), QStringLiteral("contenuto"));
    }
};

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
