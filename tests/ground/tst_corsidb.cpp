#include "TestSupport.h"

#include "ground/CorsiDB.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "ground/clsFileINI.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

const QString Password = QStringLiteral("TRAMOZ57");

// The operator names of the applications in a database file, read through a connection of its own.
QStringList denominazioni(const QString &path)
{
    Connection c;
    c.open(path, Password, ShareMode::Shared);
    QStringList nomi;
    Recordset rs;
    rs.open(c, QStringLiteral("SELECT DenominazioneOP FROM Domande ORDER BY NumDoma"));
    for (; !rs.eof(); rs.MoveNext())
        nomi << rs.Field(QStringLiteral("DenominazioneOP")).toString();
    rs.close();
    c.close();
    return nomi;
}

} // namespace

class TestCorsiDB : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_folder = nullptr;

    // A program folder with the shipped settings file (its scrambled password) and a database.
    void prepare(const QString &tipo)
    {
        m_folder = new TestProgramFolder;
        QVERIFY(m_folder->copyResource(QStringLiteral("KARVELOS.INI")));
        gFileIni().setNomeFile(m_folder->file(QStringLiteral("KARVELOS.INI")));
        gFileIni().setSezione(QStringLiteral("Installazione"));
        gFileIni().Scrivi(QStringLiteral("Tipo"), tipo);
        gPathDB = m_folder->file(QStringLiteral("KARVELOS.mdb"));
        Schema::createDatabase(gPathDB, Password);
        ImpostaInizializzazione(nullptr);
    }

private slots:
    void cleanup()
    {
        CorsiDB.close();
        gPathDB.clear();
        AzzeraTerminazione();
        delete m_folder;
        m_folder = nullptr;
    }

    void dataEnvironmentHasEveryCommand()
    {
        QCOMPARE(DataEnvironment::commandNames().size(), 46);
        QCOMPARE(DE.recordsets().size(), 46);
        QCOMPARE(DE.recordset(QStringLiteral("rsQryCorsi")), &DE.rsQryCorsi);
        QCOMPARE(DE.recordset(QStringLiteral("domande")), &DE.rsDomande);
        QCOMPARE(DE.recordset(QStringLiteral("Istituti")), nullptr);
        QCOMPARE(DE.rsQuery.source(), QString());
        QCOMPARE(DE.rsCorsiPropSpese.source(), QStringLiteral("CorsiPropSpese"));
    }

    void passwordComesFromTheSettings()
    {
        prepare(QStringLiteral("Multiutenza"));
        QCOMPARE(PasswordBaseDati(), Password);
    }

    void normalOpenFollowsTheInstallationType_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("othersMayOpen");
        QTest::newRow("StandAlone") << "StandAlone" << false;
        QTest::newRow("Multiutenza") << "Multiutenza" << true;
    }
    void normalOpenFollowsTheInstallationType()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, othersMayOpen);
        prepare(tipo);
        ApriBaseDati();
        QVERIFY(CorsiDB.isOpen());
        DE.rsDomande.open();
        DE.rsDomande.close();
        Connection other;
        try {
            other.open(gPathDB, Password);
            QVERIFY(othersMayOpen);
        } catch (const DbError &e) {
            QVERIFY(!othersMayOpen);
            QCOMPARE(e.number(), DbErr::FileInUse);
        }
    }

    void exclusiveReopenFailsWhileAnotherIsConnected()
    {
        prepare(QStringLiteral("Multiutenza"));
        ApriBaseDati();
        Connection other;
        other.open(gPathDB, Password);
        UiScript::clear();
        QVERIFY(!ApriBaseDatiEsclusiva());
        QVERIFY(!CorsiDB.isOpen());
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Proposta Corsi Direttiva PERVOLANZA 2002"));
        QCOMPARE(box.icon, MsgIcon::Critical);
        const QStringList lines = box.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(0), QStringLiteral("Errore %1").arg(DbErr::FileInUse));
        QCOMPARE(lines.at(3), QStringLiteral("Qualche client potrebbe ancora essere connesso alla base dati. "));
        QCOMPARE(lines.at(5), QStringLiteral("Il programma uscira a Windows."));
        other.close();
        QVERIFY(ApriBaseDatiEsclusiva());
        // Held exclusively: nobody else gets in.
        try {
            other.open(gPathDB, Password);
            QFAIL("opened beside the exclusive connection");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::FileInUse);
        }
    }

    void recordsetsNeedRebindingAfterAReopen()
    {
        prepare(QStringLiteral("Multiutenza"));
        ApriBaseDati();
        CorsiDB.reopen();
        try {
            DE.rsProvince.open();
            QFAIL("opened over the old connection");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbErr::ConnectionClosed);
        }
        RicollegaComandi();
        DE.rsProvince.open();
        QVERIFY(DE.rsProvince.RecordCount() > 0);
        DE.rsProvince.close();
    }

    void safetyCopy()
    {
        prepare(QStringLiteral("StandAlone"));
        ApriBaseDati();
        CorsiDB.execute(QStringLiteral("INSERT INTO Domande (NumDoma, DenominazioneOP) VALUES (1, 'Prima')"));
        // A copy left by an earlier failed run is replaced.
        QFile old(gPathDB + QStringLiteral("_BAK"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("vecchia copia");
        old.close();

        QVERIFY(Crea_DB_Backup(gPathDB));
        QVERIFY(CorsiDB.isOpen());
        QCOMPARE(CorsiDB.mode(), ShareMode::Exclusive);
        QCOMPARE(denominazioni(gPathDB + QStringLiteral("_BAK")), QStringList{QStringLiteral("Prima")});
        QVERIFY(!QFile::exists(gPathDB + QStringLiteral("_BAK.tmp")));
        QVERIFY(UiScript::boxes().isEmpty());
    }

    // A new copy that does not fit leaves the earlier one whole: it may be the only sound copy there is.
    void failedSafetyCopyKeepsTheEarlierOne()
    {
        prepare(QStringLiteral("Multiutenza"));
        ApriBaseDati();
        const QString copia = gPathDB + QStringLiteral("_BAK");
        m_folder->write(QStringLiteral("KARVELOS.mdb_BAK"), QStringLiteral("copia precedente"));
        bool fatta = true;
        {
            const FileSizeLimit limite(QFileInfo(gPathDB).size() / 2);
            fatta = Crea_DB_Backup(gPathDB);
        }
        QVERIFY(!fatta);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Installazione/Aggiornamento Base Dati"));
        QVERIFY2(UiScript::lastBox().text.startsWith(QStringLiteral("Crea_DB_Backup - 61 - Disco pieno")),
                 qPrintable(UiScript::lastBox().text));
        QCOMPARE(m_folder->read(QStringLiteral("KARVELOS.mdb_BAK")), QStringLiteral("copia precedente"));
        QVERIFY(!QFile::exists(copia + QStringLiteral(".tmp")));
        QVERIFY(CorsiDB.isOpen());
    }

    // The question about an earlier copy names it on a line of its own, so the box can show the path whole;
    // the default answer keeps the copy.
    void earlierCopyQuestionShowsThePathOnItsOwnLine()
    {
        prepare(QStringLiteral("Multiutenza"));
        const QString percorsoDB = m_folder->file(QStringLiteral("KARVELOS.mdb"));
        m_folder->write(QStringLiteral("KARVELOS.mdb_BAK"), QStringLiteral("copia precedente"));
        QVERIFY(!CopiaSicurezzaSostituibile(percorsoDB));
        const QStringList righe = UiScript::lastBox().text.split(QStringLiteral("\r\n"));
        QVERIFY2(righe.contains(percorsoDB + QStringLiteral("_BAK")), qPrintable(UiScript::lastBox().text));
        QCOMPARE(UiScript::lastBox().answer, MsgResult::No);
    }

    void safetyCopyRunsTheStartUpInitialisation()
    {
        prepare(QStringLiteral("Multiutenza"));
        int calls = 0;
        ImpostaInizializzazione([&calls] {
            ++calls;
            ApriBaseDati();
        });
        ApriBaseDati();
        QVERIFY(Crea_DB_Backup(gPathDB));
        QCOMPARE(calls, 1);
        ImpostaInizializzazione(nullptr);
    }

    void informationEventEndsTheProgram()
    {
        prepare(QStringLiteral("Multiutenza"));
        ApriBaseDati();
        UiScript::clear();
        try {
            CorsiDB_InfoMessage({DbError(DbErr::GeneralFailure, QStringLiteral("prima")), DbError(3021, QStringLiteral("seconda"))});
            QFAIL("returned to normal work");
        } catch (const FineProgramma &) {
        }
        QCOMPARE(UiScript::boxes().size(), 2);
        QCOMPARE(UiScript::boxes().at(0).title, QStringLiteral("Errore di connessione"));
        QCOMPARE(UiScript::boxes().at(0).text, QStringLiteral("Errore -2147467259\nprima"));
        QCOMPARE(UiScript::boxes().at(1).text, QStringLiteral("Errore 3021\nseconda"));
        QVERIFY(!CorsiDB.isOpen());
    }
};

QTEST_MAIN(TestCorsiDB)
#include "tst_corsidb.moc"
