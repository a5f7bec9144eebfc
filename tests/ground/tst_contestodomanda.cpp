/*
 * Tests the routines that keep the current application context. Covered are reading the kept
 * application number from settings text, loading and saving that context between the settings file
 * and the database, province and legal-seat lookups, and the per-application counters. Each test
 * builds a Base fixture, which gives it its own settings file and a fresh database, resets the
 * termination state and sets gNumDoma to 0; its destructor undoes this. UiScript records the
 * message boxes shown and scripts their answers. terminaIlProgramma tells whether a call ended the
 * program.
 */
#include "TestSupport.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// A program folder with its settings file and an open database built from the schema.
class Base
{
public:
    // Gives each test its own folder, settings file and database, so no test sees rows or settings
    // left by another.
    Base()
    {
        // The settings file is copied into the test folder before the global settings object is
        // pointed at it, so writes never touch the resource itself.
        pf.copyResource(QStringLiteral("KARVELOS.INI"));
        gFileIni().setNomeFile(pf.file(QStringLiteral("KARVELOS.INI")));
        gPathDB = pf.file(QStringLiteral("KARVELOS.mdb"));
        {
            Connection nuova;
            nuova.createNew(gPathDB, PasswordBaseDati());
            // Schema scripts run in file-name order (QDir::Name), so a later script can rely on
            // tables made by an earlier one. A script that cannot be opened is skipped without an
            // error.
            const QStringList parti = QDir(resourcesDir() + QStringLiteral("/schema"))
                                          .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
            for (const QString &parte : parti) {
                QFile sql(resourcesDir() + QStringLiteral("/schema/") + parte);
                if (sql.open(QIODevice::ReadOnly))
                    nuova.executeScript(QString::fromUtf8(sql.readAll()));
            }
            // The building connection is closed before ApriBaseDati opens the database the code
            // under test uses through CorsiDB.
            nuova.close();
        }
        ApriBaseDati();
        AzzeraTerminazione();
        // The current number starts at 0 so each test picks its application explicitly.
        gNumDoma = 0;
    }
    // Closes the database before the settings file is released and the termination state is
    // cleared, leaving nothing open for the next test.
    ~Base()
    {
        CorsiDB.close();
        RilasciaFileIni();
        AzzeraTerminazione();
    }
    // Inserts an application with group 'A', province '888' and a fixed name. The default operator
    // is 12; passing an empty QVariant stores NULL, and stampata sets the printed flag.
    void domanda(int numDoma, const QVariant &operatore = 12, bool stampata = false)
    {
        CorsiDB.execute(QStringLiteral("INSERT INTO Domande(NumDoma, GrupOpe, Operatore, PROV, DenominazioneOP, "
                                       "DomandaStampata) VALUES(?, 'A', ?, '888', 'ENTE DI PROVA', ?)"),
                        {numDoma, operatore, stampata});
    }
    // Writes the kept number as raw text, so malformed values such as "346x" or an empty string
    // can be tested.
    void numeroIni(const QString &valore)
    {
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        gFileIni().Scrivi(QStringLiteral("NumDoma"), valore);
    }
    // The default "<assente>" makes a missing key fail any comparison with a real number.
    QString numeroIni()
    {
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        return gFileIni().Leggi(QStringLiteral("NumDoma"), QStringLiteral("<assente>"));
    }

    TestProgramFolder pf;
};

// Returns true only when f throws FineProgramma. A normal return gives false, and any other
// exception is not caught here.
bool terminaIlProgramma(const std::function<void()> &f)
{
    try {
        f();
    } catch (const FineProgramma &) {
        return true;
    }
    return false;
}

}

class TestContestoDomanda : public QObject
{
    Q_OBJECT

private slots:
    // The rows expect leading blanks to be skipped and reading to stop at the first non-digit.
    // Halves round to even (2.5 gives 2, 3.5 gives 4), and values beyond 32 bits, or text with no
    // digits, give 0.
    void numeroDaTesto_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<int>("numero");
        QTest::newRow("vuoto") << QString() << 0;
        QTest::newRow("zero") << QStringLiteral("0") << 0;
        QTest::newRow("numero") << QStringLiteral("345") << 345;
        QTest::newRow("cifre e lettere") << QStringLiteral("12abc") << 12;
        QTest::newRow("spazi davanti") << QStringLiteral("  7") << 7;
        QTest::newRow("mezzo pari") << QStringLiteral("2.5") << 2;
        QTest::newRow("mezzo dispari") << QStringLiteral("3.5") << 4;
        QTest::newRow("lettere") << QStringLiteral("abc") << 0;
        QTest::newRow("oltre 32 bit") << QStringLiteral("99999999999") << 0;
        QTest::newRow("massimo") << QStringLiteral("2147483647") << 2147483647;
    }
    void numeroDaTesto()
    {
        QFETCH(QString, testo);
        QFETCH(int, numero);
        QCOMPARE(NumeroDaTestoIni(testo), numero);
    }

    // What start-up makes current from the kept number and the applications in the database.
    void caricaVarIni_data()
    {
        QTest::addColumn<QString>("conservato");
        QTest::addColumn<QList<int>>("domande");
        QTest::addColumn<int>("corrente");
        QTest::newRow("esistente") << QStringLiteral("345") << QList<int>{345, 346} << 345;
        QTest::newRow("vuoto, una domanda") << QString() << QList<int>{345} << 345;
        QTest::newRow("zero, una domanda") << QStringLiteral("0") << QList<int>{345} << 345;
        // Kept 999 has no row and two applications exist, so nothing becomes current. With a
        // single application, as in the rows with an empty or zero kept number, that one is
        // chosen.
        QTest::newRow("cancellata, due altre") << QStringLiteral("999") << QList<int>{345, 346} << 0;
        QTest::newRow("nessuna domanda") << QStringLiteral("345") << QList<int>{} << 0;
        QTest::newRow("cifre e lettere") << QStringLiteral("346x") << QList<int>{345, 346} << 346;
    }
    void caricaVarIni()
    {
        QFETCH(QString, conservato);
        QFETCH(QList<int>, domande);
        QFETCH(int, corrente);
        Base base;
        for (int n : domande)
            base.domanda(n);
        base.numeroIni(conservato);
        CaricaVarIni();
        QCOMPARE(gNumDoma, corrente);
        // The chosen number is written back in clean form, so "346x" is stored as "346" and a
        // failed choice is stored as "0".
        QCOMPARE(base.numeroIni(), QString::number(corrente));
        if (corrente) {
            QCOMPARE(gGrupOpe, QStringLiteral("A"));
            QCOMPARE(gWhereDomanda, QStringLiteral("GrupOpe='A' AND Operatore=12 AND NumDoma=%1").arg(corrente));
        } else {
            QCOMPARE(gGrupOpe, QString());
            // With no current application the operator reads "0", not empty.
            QCOMPARE(gOperatore, QStringLiteral("0"));
            QCOMPARE(gWhereDomanda, QString());
        }
        // The loader must leave the applications recordset closed and show no box.
        QVERIFY(!DE.rsDomande.isOpen());
        QVERIFY(UiScript::boxes().isEmpty());
    }

    // SalvaVarIni then CaricaVarIni on a new run gives the same context.
    void andataERitorno()
    {
        Base base;
        base.domanda(345);
        base.domanda(346, 12, true);
        // 346 is inserted as printed, so the reload must bring the printed flag back as true.
        gNumDoma = 346;
        SalvaVarIni();
        QCOMPARE(base.numeroIni(), QStringLiteral("346"));
        const QStringList prima{gGrupOpe, gOperatore, gDenominazioneOP, gProv, gDesProv, gWhereDomanda};
        QCOMPARE(prima, (QStringList{QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("ENTE DI PROVA"),
                                     QStringLiteral("888"), QStringLiteral("SUPER-PROVINCIA"),
                                     QStringLiteral("GrupOpe='A' AND Operatore=12 AND NumDoma=346")}));
        QVERIFY(gDomandaStampata);

        gNumDoma = 0;
        // Every field is overwritten with "x", so the comparison below proves CaricaVarIni sets
        // each one again.
        gGrupOpe = gOperatore = gDenominazioneOP = gProv = gDesProv = gWhereDomanda = QStringLiteral("x");
        gDomandaStampata = false;
        CaricaVarIni();
        QCOMPARE(gNumDoma, 346);
        QCOMPARE((QStringList{gGrupOpe, gOperatore, gDenominazioneOP, gProv, gDesProv, gWhereDomanda}), prima);
        QVERIFY(gDomandaStampata);
    }

    // A NULL operator in the database becomes "0", both in gOperatore and in the WHERE clause.
    void operatoreNullo()
    {
        Base base;
        base.domanda(345, QVariant());
        gNumDoma = 345;
        SalvaVarIni();
        QCOMPARE(gOperatore, QStringLiteral("0"));
        QCOMPARE(gWhereDomanda, QStringLiteral("GrupOpe='A' AND Operatore=0 AND NumDoma=345"));
    }

    // Saving a number with no matching row keeps that number (777) and stores it. The group is
    // cleared and the printed flag reset.
    void domandaAssenteTieneIlNumero()
    {
        Base base;
        base.domanda(345);
        gNumDoma = 345;
        SalvaVarIni();
        gNumDoma = 777;
        SalvaVarIni();
        QCOMPARE(gNumDoma, 777);
        QCOMPARE(gGrupOpe, QString());
        QCOMPARE(gDomandaStampata, false);
        QCOMPARE(base.numeroIni(), QStringLiteral("777"));
    }

    // After a reopen of the connection the recordset is bound again without a word.
    void connessioneRiaperta()
    {
        Base base;
        base.domanda(345);
        // Reopening the database and detaching the recordset leave it without a usable connection,
        // which SalvaVarIni must rebind.
        ApriBaseDati();
        DE.rsDomande.setActiveConnection(nullptr);
        gNumDoma = 345;
        SalvaVarIni();
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(gGrupOpe, QStringLiteral("A"));
    }

    // A connection that stays closed: Retry tries again, Cancel ends the program.
    void erroreRiprovaAnnulla()
    {
        Base base;
        base.domanda(345);
        // With CorsiDB closed every query fails. Retry shows the box a second time, and Cancel
        // then ends the program.
        CorsiDB.close();
        gNumDoma = 345;
        UiScript::answerNext({MsgResult::Retry, MsgResult::Cancel});
        QVERIFY(terminaIlProgramma([] { SalvaVarIni(); }));
        QCOMPARE(UiScript::boxes().size(), 2);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("SalvaVarIni"));
        QCOMPARE(box.icon, MsgIcon::Exclamation);
        QCOMPARE(box.buttons, MsgButtons::RetryCancel);
        // The box text begins with "Errore" and the error number on its own line, and ends with
        // the fixed retry advice.
        QVERIFY2(box.text.startsWith(QStringLiteral("Errore 3709\n")), qPrintable(box.text));
        QVERIFY(box.text.endsWith(QStringLiteral("\n\nSi è verificato un errore imprevisto,"
                                                 "scegliere riprova per ritentare l'operazione.")));
    }

    void province()
    {
        Base base;
        QCOMPARE(RecuperaDesProv(QStringLiteral("888")), QStringLiteral("SUPER-PROVINCIA"));
        QCOMPARE(RecuperaSigProv(QStringLiteral("888")), QStringLiteral("XX"));
        // A code containing a quote gives an empty result and no error box.
        QCOMPARE(RecuperaSigProv(QStringLiteral("O'X")), QString());
        QCOMPARE(RecuperaDesProv(QStringLiteral("123")), QString());
        QVERIFY(UiScript::boxes().isEmpty());
        QVERIFY(!DE.rsProvince.isOpen());
    }

    void sedeLegale()
    {
        Base base;
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiOper(GrupOpe, Operatore) VALUES('A', 12), ('B', 7)"));
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiCompo(GrupOpe, Operatore, Componente, TipoCompo) "
                                       "VALUES('A', 12, 1, 'UO'), ('A', 12, 3, 'SL')"));
        QCOMPARE(RecuperaSedeLegale(QStringLiteral("A"), 12, QStringLiteral("Installazione")), QStringLiteral("3"));
        // For B/7, which has no 'SL' component, "aggiornamento" gives "0" without a box and
        // without removing rows, as the count below checks.
        QCOMPARE(RecuperaSedeLegale(QStringLiteral("B"), 7, QStringLiteral("aggiornamento")), QStringLiteral("0"));
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM CorsiOper")).toInt(), 2);

        // At installation an operator without legal seat is fatal: every operator goes.
        QVERIFY(terminaIlProgramma([] { RecuperaSedeLegale(QStringLiteral("B"), 7, QStringLiteral("Installazione")); }));
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Installazione/Aggiornamento Base Dati"));
        QCOMPARE(box.text, QStringLiteral("Manca la sede legale dell'Operatore B - 7. Impossibile utilizzare il programma."));
        QCOMPARE(box.icon, MsgIcon::Critical);
        // The database is opened again before the count, which shows both operators removed.
        ApriBaseDati();
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM CorsiOper")).toInt(), 0);
    }

    void contatori()
    {
        Base base;
        base.domanda(345);
        gNumDoma = 345;
        // With no courses, both counts are 0 and the total is 0.0.
        QCOMPARE(ContaCorsiDomanda(), qint16(0));
        QCOMPARE(ContaSediDomanda(), qint16(0));
        QCOMPARE(TotaleSpesaDomanda(), 0.0);

        // Only the current application's courses count; a course without an amount counts as 0.
        base.domanda(346);
        // Application 345 has 1000.5 + 250 = 1250.5. The 99 belongs to 346 and must be left out.
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiProp(NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, "
                                       "TotaleSpesa) VALUES(345, 1, '0001', 'A', 12, 1000.5), "
                                       "(345, 1, '0002', 'A', 12, 250), (346, 1, '0001', 'A', 12, 99)"));
        QCOMPARE(ContaCorsiDomanda(), qint16(2));
        QCOMPARE(TotaleSpesaDomanda(), 1250.5);
        // With the 250 set to NULL the course still counts, and the total drops to 1000.5.
        CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET TotaleSpesa = NULL WHERE NumDoma = 345 AND Corso = '0002'"));
        QCOMPARE(ContaCorsiDomanda(), qint16(2));
        QCOMPARE(TotaleSpesaDomanda(), 1000.5);
        // Changing gNumDoma alone switches every counter to the other application.
        gNumDoma = 346;
        QCOMPARE(TotaleSpesaDomanda(), 99.0);
    }
};

QTEST_MAIN(TestContestoDomanda)
#include "tst_contestodomanda.moc"
