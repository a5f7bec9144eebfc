/*
 * Tests the application summary window: the counts of sites and courses, the formatted total
 * financed, the warning for a printed application, and the closing of the query recordset on exit.
 * Each test first builds an Ambiente, which resets termination state, keeps settings in a
 * temporary folder, creates and opens a database holding the sample operator and the DatiProva
 * rows, and saves the chosen application number before a window is built. Message boxes are
 * collected by UiScript instead of being shown, so the tests read their count, title, text and
 * icon. main builds the program's own application object before running the tests.
 */
#include "TestDatabase.h"
#include "application/frmRiepDomanda.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {
// Application 300: two sites with five courses (one without a total) and a site without courses;
// application 301 without courses; 302 printed in final form.
const char *DatiProva = R"SQL(
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (300, 'A', 12, '888', 1, 'FORMAZIONE ROSSI SRL');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (301, 'A', 12, '888', 2, 'FORMAZIONE ROSSI SRL');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP, DomandaStampata)
VALUES (302, 'A', 12, '888', 3, 'FORMAZIONE ROSSI SRL', 1);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (300, 1, 'A', 12, 'SL');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (300, 2, 'A', 12, 'SO');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (300, 1001, 'A', 12, 'UO');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, TotaleSpesa) VALUES (300, 1, '0001', 'A', 12, 1000000);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, TotaleSpesa) VALUES (300, 1, '0002', 'A', 12, 234567.3);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, TotaleSpesa) VALUES (300, 1, '0003', 'A', 12, NULL);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, TotaleSpesa) VALUES (300, 2, '0001', 'A', 12, 0.5);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, TotaleSpesa) VALUES (300, 2, '0002', 'A', 12, 0);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (302, 1, 'A', 12, 'SL');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, TotaleSpesa) VALUES (302, 1, '0001', 'A', 12, 99.9);
)SQL";

// Each test builds this first: the settings go into its folder, the database is built fresh, and
// gNumDoma picks the application that the window will summarise before SalvaVarIni is called.
struct Ambiente {
    TestProgramFolder cartella;
    explicit Ambiente(qint32 domanda)
    {
        AzzeraTerminazione();
        TestDatabase::useSettingsFile(cartella);
        TestDatabase::createAndOpen(cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiProva));
        gNumDoma = domanda;
        SalvaVarIni();
    }
    // Closes the shared connection when the environment ends, so the next test starts from a
    // closed database.
    ~Ambiente() { CorsiDB.close(); }
};
}

class TestRiepDomanda : public QObject
{
    Q_OBJECT

private slots:
    void amountFormat_data();
    void amountFormat();
    void summaryCountsAndTotalWithNullCost();
    void applicationWithoutCourses();
    void printedApplicationWarnsEveryTime();
    void exitClosesQueryRecordset();
    void insertedApplicationWithCourseAtOccasionalSite();
};

void TestRiepDomanda::amountFormat_data()
{
    QTest::addColumn<double>("importo");
    QTest::addColumn<QString>("testo");
    QTest::newRow("zero") << 0.0 << "0,00";
    QTest::newRow("grouping") << 1234567.8 << "1.234.567,80";
    QTest::newRow("rounded up") << 999.999 << "1.000,00";
    QTest::newRow("below one") << 0.5 << "0,50";
}

// 999.999 rounds to 1000,00 and gains a dot as the thousands separator. The default locale is
// restored before QCOMPARE, which returns early on a mismatch.
void TestRiepDomanda::amountFormat()
{
    QFETCH(double, importo);
    QFETCH(QString, testo);
    // The machine's locale has no say.
    const QLocale prima;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString ottenuto = ImportoRiepilogo(importo);
    QLocale::setDefault(prima);
    QCOMPARE(ottenuto, testo);
}

void TestRiepDomanda::summaryCountsAndTotalWithNullCost()
{
    // Application 300 counts sites 1 and 2, since site 1001 has no course. It has five courses,
    // and its total is 1000000 + 234567,3 + 0,5 + 0 = 1234567,8; the Null cost adds nothing.
    Ambiente a(300);
    frmRiepDomanda finestra;
    // On failure the message shows the text of the last box that appeared.
    QVERIFY2(UiScript::boxes().isEmpty(), UiScript::boxes().isEmpty() ? "" : qPrintable(UiScript::lastBox().text));
    QCOMPARE(finestra.windowTitle(), QStringLiteral("Riepilogo dati della domanda (schede allegate e totale finanziato)"));
    QCOMPARE(finestra.lblGrOpe->text(), QStringLiteral("A"));
    QCOMPARE(finestra.lblOpe->text(), QStringLiteral("12"));
    QCOMPARE(finestra.lblDenOpe->text(), QStringLiteral("FORMAZIONE ROSSI SRL"));
    QCOMPARE(finestra.lblProposta->text(), QStringLiteral("300"));
    QCOMPARE(finestra.txtNumIdSEDE->text(), QStringLiteral("2"));
    QCOMPARE(finestra.txtNumCarCORSI->text(), QStringLiteral("5"));
    QCOMPARE(finestra.txtTotCOMPL->text(), QStringLiteral("1.234.567,80"));
    for (QLineEdit *casella : {finestra.txtNumIdSEDE, finestra.txtNumCarCORSI, finestra.txtTotCOMPL}) {
        QVERIFY(casella->isReadOnly());
        QVERIFY(!casella->isEnabled());
    }
    // The confirm button and the ATI/ATS box are hidden in this window.
    QVERIFY(finestra.cmdConferma->isHidden());
    QVERIFY(finestra.txtNumATIATS->isHidden());
}

void TestRiepDomanda::applicationWithoutCourses()
{
    Ambiente a(301);
    frmRiepDomanda finestra;
    // Without sites or courses, the window shows zeros rather than empty boxes.
    QCOMPARE(finestra.txtNumIdSEDE->text(), QStringLiteral("0"));
    QCOMPARE(finestra.txtNumCarCORSI->text(), QStringLiteral("0"));
    QCOMPARE(finestra.txtTotCOMPL->text(), QStringLiteral("0,00"));
}

void TestRiepDomanda::printedApplicationWarnsEveryTime()
{
    Ambiente a(302);
    QVERIFY(gDomandaStampata);
    // The window is built twice. The warning must appear on each opening, so the box count equals
    // the pass number.
    for (int volta = 1; volta <= 2; ++volta) {
        frmRiepDomanda finestra;
        finestra.show();
        QCOMPARE(UiScript::boxes().size(), volta);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Riepilogo Domanda"));
        QCOMPARE(UiScript::lastBox().text,
                 QStringLiteral("Domanda già inviata alla Provincia\r\nNon sarà possibile effettuare modifiche"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
        QCOMPARE(finestra.txtTotCOMPL->text(), QStringLiteral("99,90"));
        // The counts and the total, shown only, read as well as editable values.
        QVERIFY(!finestra.txtTotCOMPL->isEnabled());
        QCOMPARE(ValoriIlleggibili(&finestra), QStringList());
        // Exit closes this window before the next pass builds another.
        finestra.cmdEsci->click();
    }
}

void TestRiepDomanda::exitClosesQueryRecordset()
{
    Ambiente a(300);
    frmRiepDomanda finestra;
    finestra.show();
    // While it is shown, the window keeps rsQryDomande open and filtered on the application. Exit
    // must close it and clear the filter.
    QVERIFY(DE.rsQryDomande.isOpen());
    QCOMPARE(DE.rsQryDomande.filter(), QStringLiteral("NumDoma=300"));
    finestra.cmdEsci->click();
    QVERIFY(!finestra.isVisible());
    QVERIFY(!DE.rsQryDomande.isOpen());
    QVERIFY(DE.rsQryDomande.filter().isEmpty());
    // The counters left their recordsets closed: opening again works.
    frmRiepDomanda ancora;
    // A second window counts the five courses again and shows no box.
    QCOMPARE(ancora.txtNumCarCORSI->text(), QStringLiteral("5"));
    QCOMPARE(UiScript::boxes().size(), 0);
}

void TestRiepDomanda::insertedApplicationWithCourseAtOccasionalSite()
{
    // Registry and sites the real way; one course at the occasional site 1003 counts one site.
    AzzeraTerminazione();
    TestProgramFolder cartella;
    TestDatabase::useSettingsFile(cartella);
    TestDatabase::createAndOpen(cartella, TestDatabase::componentTypes());
    TestDatabase::loadSampleRegistry(cartella);
    TestDatabase::insertApplication(500, QStringLiteral("A"), 123);
    CorsiDB.execute(QStringLiteral("INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, "
                                   "TotaleSpesa) VALUES (500, 1003, '0001', 'A', 123, 4500)"));
    SalvaVarIni();
    {
        frmRiepDomanda finestra;
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(finestra.lblOpe->text(), QStringLiteral("123"));
        QCOMPARE(finestra.txtNumIdSEDE->text(), QStringLiteral("1"));
        QCOMPARE(finestra.txtNumCarCORSI->text(), QStringLiteral("1"));
        QCOMPARE(finestra.txtTotCOMPL->text(), QStringLiteral("4.500,00"));
    }
    CorsiDB.close();
}

int main(int argc, char **argv)
{
    // main builds ApplicazioneKarvelos itself instead of relying on QTEST_MAIN, then runs the
    // slots.
    ApplicazioneKarvelos app(argc, argv);
    TestRiepDomanda test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_riepdomanda.moc"
