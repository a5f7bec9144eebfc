/*
 * Qt Test cases for the TabComu municipality picker. Each test first builds a database through
 * Ambiente, holding either five municipalities in three provinces or none, and clears
 * gComuneScelto. The tests check the grid's order and headings and the prefix search through
 * txtRicComu and cmdCerca2. They also check that Conferma fills gComuneScelto and that Esci2
 * leaves it empty. Message boxes are read back from UiScript.
 */
#include "TestDatabase.h"
#include "application/TabComu.h"
#include "ground/CorsiDB.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {
// Apostrophes are doubled for SQL. The rows are inserted out of name order, so the sorted grid
// proves the window sorts; L'AQUILA exercises quoting in the search.
const char *Comuni = R"SQL(
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('058', 12, 'RM', 'ROMA');
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('066', 13, 'AQ', 'L''AQUILA');
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('015', 3, 'MI', 'MILANO');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('058091', 'ROMA', '058', '00100');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('058120', 'FIUMICINO', '058', '00054');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('066049', 'L''AQUILA', '066', '67100');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('015146', 'MILANO', '015', '20121');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('058072', 'MONTEROTONDO', '058', '00015');
)SQL";

// Returns the name in column 1 of the current row, or a null QString when no row is current.
QString nomeCorrente(const TabComu &finestra)
{
    const int riga = finestra.GrdComu->currentRow();
    return riga < 0 ? QString() : finestra.GrdComu->item(riga, 1)->text();
}

struct Ambiente {
    TestProgramFolder cartella;
    // With conComuni false the database has no municipalities, so the grid opens empty.
    // gComuneScelto is reset so that a choice from a previous test cannot pass a check.
    explicit Ambiente(bool conComuni = true)
    {
        AzzeraTerminazione();
        TestDatabase::createAndOpen(cartella, conComuni ? QString::fromUtf8(Comuni) : QString());
        gComuneScelto = ComuneScelto();
    }
    ~Ambiente() { CorsiDB.close(); }
};
}

class TestTabComu : public QObject
{
    Q_OBJECT

private slots:
    void showsMunicipalitiesInNameOrder();
    void searchJumpsToFirstNameBeginningWithText_data();
    void searchJumpsToFirstNameBeginningWithText();
    void typedLettersAreUpperCasedAndEnterSearches();
    void confirmReturnsChosenMunicipality();
    void annulLeavesItEmptyAndWindowOpensAgain();
    void confirmWithoutRowIsRefused();
    void keysOfTheGrid();
};

void TestTabComu::showsMunicipalitiesInNameOrder()
{
    Ambiente a;
    TabComu finestra;
    QCOMPARE(finestra.windowTitle(), QStringLiteral("Tabella Comuni"));
    // Five rows sorted by Denominazione, whatever their insertion order.
    QCOMPARE(finestra.GrdComu->rowCount(), 5);
    QStringList nomi;
    for (int r = 0; r < 5; ++r)
        nomi << finestra.GrdComu->item(r, 1)->text();
    QCOMPARE(nomi, QStringList({"FIUMICINO", "L'AQUILA", "MILANO", "MONTEROTONDO", "ROMA"}));
    const QStringList intestazioni = {"Cod. Istat", "Denominazione", "CAP", "Prov"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(finestra.GrdComu->horizontalHeaderItem(c)->text(), intestazioni.at(c));
    // Row 1 is L'AQUILA; its Prov column shows the province's SigProv, not its code 066.
    QCOMPARE(finestra.GrdComu->item(1, 3)->text(), QStringLiteral("AQ"));
}

void TestTabComu::searchJumpsToFirstNameBeginningWithText_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("trovato"); // "" = not found, the row stays

    // Empty text matches every name, so the search lands on the first row in name order.
    QTest::newRow("empty text: first in name order") << "" << "FIUMICINO";
    QTest::newRow("prefix shared by two") << "MO" << "MONTEROTONDO";
    QTest::newRow("first of two with M") << "M" << "MILANO";
    QTest::newRow("apostrophe") << "L'AQ" << "L'AQUILA";
    QTest::newRow("whole name") << "ROMA" << "ROMA";
    // "*" is matched as a plain character, so no name starts with "R*" and the row stays put.
    QTest::newRow("pattern characters taken literally") << "R*" << "";
    QTest::newRow("no match") << "ZAGAROLO" << "";
}

void TestTabComu::searchJumpsToFirstNameBeginningWithText()
{
    QFETCH(QString, testo);
    QFETCH(QString, trovato);
    Ambiente a;
    TabComu finestra;
    // Starting on MILANO lets the not-found cases check that the current row did not move.
    finestra.GrdComu->setCurrentCell(2, 0); // MILANO
    finestra.txtRicComu->setText(testo);
    finestra.cmdCerca2->click();
    if (trovato.isEmpty()) {
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Nessun comune trovato"));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Ricerca comune"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
        QCOMPARE(nomeCorrente(finestra), QStringLiteral("MILANO"));
    } else {
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(nomeCorrente(finestra), trovato);
    }
    QVERIFY(!Hourglass::isBusy());
}

void TestTabComu::typedLettersAreUpperCasedAndEnterSearches()
{
    Ambiente a;
    TabComu finestra;
    finestra.show();
    // Lowercase typing is shown upper-cased, so it matches the names as stored.
    QTest::keyClicks(finestra.txtRicComu, QStringLiteral("fiu"));
    QCOMPARE(finestra.txtRicComu->text(), QStringLiteral("FIU"));
    // Starting on ROMA makes the jump to FIUMICINO visible; Return only searches and leaves the
    // window open.
    finestra.GrdComu->setCurrentCell(4, 0);
    QTest::keyClick(finestra.txtRicComu, Qt::Key_Return);
    QCOMPARE(nomeCorrente(finestra), QStringLiteral("FIUMICINO"));
    QVERIFY(finestra.isVisible());
}

void TestTabComu::confirmReturnsChosenMunicipality()
{
    Ambiente a;
    TabComu finestra;
    finestra.show();
    // Search first so ROMA is current, then confirm. Code, name and Cap come from Comuni and
    // SigProv from Province, and the query is closed afterwards.
    finestra.txtRicComu->setText(QStringLiteral("ROMA"));
    finestra.cmdCerca2->click();
    finestra.cmdSele2->click();
    QVERIFY(!finestra.isVisible());
    QCOMPARE(gComuneScelto.CodComune, QStringLiteral("058091"));
    QCOMPARE(gComuneScelto.Denominazione, QStringLiteral("ROMA"));
    QCOMPARE(gComuneScelto.SigProv, QStringLiteral("RM"));
    QCOMPARE(gComuneScelto.Cap, QStringLiteral("00100"));
    QVERIFY(!DE.rsQryComuniProv.isOpen());
}

void TestTabComu::annulLeavesItEmptyAndWindowOpensAgain()
{
    Ambiente a;
    {
        TabComu finestra;
        finestra.show();
        finestra.GrdComu->setCurrentCell(3, 0);
        finestra.cmdEsci2->click();
        QVERIFY(!finestra.isVisible());
    }
    QVERIFY(gComuneScelto.CodComune.isEmpty());
    QVERIFY(gComuneScelto.Denominazione.isEmpty());
    QVERIFY(!DE.rsQryComuniProv.isOpen());

    TabComu ancora;
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(ancora.GrdComu->rowCount(), 5);
}

void TestTabComu::confirmWithoutRowIsRefused()
{
    // With no rows there is nothing current, so Conferma is refused and the window stays open.
    Ambiente a(false);
    TabComu finestra;
    finestra.show();
    finestra.cmdSele2->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Selezionare un comune oppure Uscire"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
    QVERIFY(finestra.isVisible());
    QVERIFY(gComuneScelto.CodComune.isEmpty());
}

// Tab leaves the grid; Return on a row chooses nothing, the picker chooses with Conferma alone.
void TestTabComu::keysOfTheGrid()
{
    Ambiente a;
    TabComu finestra;
    finestra.show();
    QCOMPARE(UsciteDallaGriglia(&finestra, "GrdComu"), QStringList({"txtRicComu", "cmdEsci2"}));
    finestra.GrdComu->setFocus();
    QTest::keyClick(finestra.GrdComu, Qt::Key_Return);
    QVERIFY(finestra.isVisible());
    QVERIFY(gComuneScelto.CodComune.isEmpty());
    QVERIFY(UiScript::boxes().isEmpty());
}

int main(int argc, char **argv)
{
    // The application object must exist before any widget is created by the tests.
    ApplicazioneKarvelos app(argc, argv);
    TestTabComu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabcomu.moc"
