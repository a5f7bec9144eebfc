/*
 * Qt Test cases for the Seldoma window, where the user picks an operator and one of its
 * applications. Each test builds an Ambiente first, so the window opens on a fresh database and a
 * saved current application number. The tests then drive the window through its operator combo,
 * its grid and its buttons. They check the grid, the globals gNumDoma and gWhereDomanda, the
 * settings file and the rows left in the tables. Message boxes are scripted through UiScript:
 * answerNext queues replies before a click, and boxes and lastBox show what was displayed.
 */
#include "TestDatabase.h"
#include "application/FrmnReg.h"
#include "application/Seldoma.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QHeaderView>
#include <QtTest>

namespace {
// Operator A/12 with applications 100 (sites, courses, cost rows), 101 (printed and sent), 103 and 102
// in another province; operator B/7 without applications.
const char *DatiProva = R"SQL(
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('B', 7, 'ALTRO ENTE');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (100, 'A', 12, '888', 1, 'FORMAZIONE ROSSI SRL');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP, DomandaStampata, DomandaTrasmessa)
VALUES (101, 'A', 12, '888', 2, 'FORMAZIONE ROSSI SRL', 1, 1);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (102, 'A', 12, '999', 3, 'FORMAZIONE ROSSI SRL');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (103, 'A', 12, '888', 4, 'FORMAZIONE ROSSI SRL');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (100, 1, 'A', 12, 'SL');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (100, 1001, 'A', 12, 'UO');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, TotaleSpesa) VALUES (100, 1, '0001', 'A', 12, 1000);
INSERT INTO CorsiPropSpese (NumDoma, SedeInteressata, Corso, ProgrAnno) VALUES (100, 1, '0001', 1);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo) VALUES (103, 1, 'A', 12, 'SL');
)SQL";

// Runs the query through CorsiDB.scalar and converts the result to int; every caller here passes a
// COUNT(*) query.
int conta(const QString &sql)
{
    return CorsiDB.scalar(sql).toInt();
}

// Reads the text of column c from row 0 down, so the list follows the grid's order; each cell is
// expected to hold an item.
QStringList colonna(const QTableWidget *griglia, int c)
{
    QStringList testi;
    for (int r = 0; r < griglia->rowCount(); ++r)
        testi << griglia->item(r, c)->text();
    return testi;
}

// Looks for the application number in column 0 and returns -1 when it is absent, as
// QStringList::indexOf does; for example "103" in {"100","101","103"} gives 2.
int rigaDi(const QTableWidget *griglia, const QString &numero)
{
    return colonna(griglia, 0).indexOf(numero);
}

// Picks the first combo entry whose text starts with inizio, so "B  7" matches "B  7  ALTRO ENTE";
// "A  12" still matches operator A/12 even with an operator A/123 in the list.
void scegliOperatore(Seldoma &finestra, const QString &inizio)
{
    const int voce = finestra.cmbOpe->findText(inizio, Qt::MatchStartsWith);
    QVERIFY(voce >= 0);
    finestra.cmbOpe->setCurrentIndex(voce);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
    // window's reaction to a user's choice, which here reloads the grid.
    emit finestra.cmbOpe->activated(voce);
}

// Declare it before the window: locals are destroyed in reverse order, so the window goes before
// the destructor closes CorsiDB.
struct Ambiente {
    TestProgramFolder cartella;
    explicit Ambiente(qint32 corrente)
    {
        AzzeraTerminazione();
        TestDatabase::useSettingsFile(cartella);
        TestDatabase::createAndOpen(cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiProva));
        // gNumDoma is set and saved before any window is built; 0 means no current application,
        // and with it the window opens with currentRow -1.
        gNumDoma = corrente;
        SalvaVarIni();
    }
    ~Ambiente() { CorsiDB.close(); }
};
}

// Every slot builds its own database, so the tests do not depend on each other's order or
// leftovers.
class TestSeldoma : public QObject
{
    Q_OBJECT

private slots:
    void loadFindsCurrentOperatorByGroupAndCode();
    void gridShowsOperatorApplicationsOfProvince888();
    void firstUseChoosesFirstOperatorAndAnnulAsks();
    void confirmationRules();
    void keysOfTheGrid_data();
    void keysOfTheGrid();
    void deletionRemovesSitesAndCourses();
    void deletingCurrentSelectsAnotherOrNone();
    void printedIsRefusedEvenWhenGridIsStale();
    void deletionChecks();
    void applicationOfALoadedOperator();
};

void TestSeldoma::loadFindsCurrentOperatorByGroupAndCode()
{
    // Application 103 belongs to A/12 in province 888; the window derives the operator, the filter
    // and the current row from it.
    Ambiente a(103);
    // The name kept in the application differs from the registry's: the operator is still found.
    gDenominazioneOP = QStringLiteral("NOME DI UNA VOLTA");
    Seldoma finestra;
    // No box may appear, even though the stored name no longer matches the registry.
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(finestra.cmbOpe->currentText(), QStringLiteral("A  12  FORMAZIONE ROSSI SRL"));
    QCOMPARE(finestra.filtroOperatore(), QStringLiteral("GrupOpe='A' AND Operatore=12"));
    QCOMPARE(finestra.grdDomande->currentRow(), rigaDi(finestra.grdDomande, "103"));
    // The province controls stay hidden; the combo's text and gProv/gDesProv are checked
    // separately because they are not the same value.
    QVERIFY(finestra.cmbProv->isHidden());
    QVERIFY(finestra.lblProvincia->isHidden());
    QVERIFY(finestra.panel_Attesa->isHidden());
    QCOMPARE(finestra.cmbProv->currentText(), QStringLiteral("000 - XX - SUPER-PROVINCIA"));
    QCOMPARE(gProv, QStringLiteral("888"));
    QCOMPARE(gDesProv, QStringLiteral("SUPER-PROVINCIA"));
    QCOMPARE(finestra.windowTitle(), QStringLiteral("Selezione Domanda"));
    QCOMPARE(finestra.Label1->text(), QStringLiteral("Operatore Presentatore della Domanda"));
    QCOMPARE(finestra.cmdInserisci->text(), QStringLiteral("Inserisci Nuova Domanda"));
    QCOMPARE(finestra.cmdElimina->text(), QStringLiteral("Elimina Domanda"));
    QCOMPARE(finestra.cmdConfer->toolTip(), QStringLiteral("Seleziona la Domanda evidenziata nella griglia"));
    QCOMPARE(finestra.cmdAnnul->toolTip(), QStringLiteral("Annulla"));
}

void TestSeldoma::gridShowsOperatorApplicationsOfProvince888()
{
    Ambiente a(100);
    Seldoma finestra;
    // Only A/12's applications in province 888, in number order: 102 is in province 999 and is
    // left out. Column 1 is Domanda. Columns 2 and 3 show Sì only for 101, the one row with
    // DomandaStampata and DomandaTrasmessa set to 1.
    QCOMPARE(colonna(finestra.grdDomande, 0), QStringList({"100", "101", "103"}));
    QCOMPARE(colonna(finestra.grdDomande, 1), QStringList({"1", "2", "4"}));
    QCOMPARE(colonna(finestra.grdDomande, 2), QStringList({"No", "Sì", "No"}));
    QCOMPARE(colonna(finestra.grdDomande, 3), QStringList({"No", "Sì", "No"}));
    // A current row does not change the headings' look.
    QVERIFY(finestra.grdDomande->currentRow() >= 0);
    QVERIFY(!finestra.grdDomande->horizontalHeader()->highlightSections());
    const QStringList intestazioni = {"n. domada", "progr. domanda", "stampata", "trasmessa"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(finestra.grdDomande->horizontalHeaderItem(c)->text(), intestazioni.at(c));

    // Another operator: its (no) applications, no current row.
    scegliOperatore(finestra, "B  7");
    // B/7 has no applications: the grid empties and the chosen group and code follow the combo.
    QCOMPARE(finestra.grdDomande->rowCount(), 0);
    QCOMPARE(finestra.gruppoScelto(), QStringLiteral("B"));
    QCOMPARE(finestra.operatoreScelto(), 7);
}

void TestSeldoma::firstUseChoosesFirstOperatorAndAnnulAsks()
{
    // With no current application, the first combo entry, A/12, is chosen and no row is current.
    Ambiente a(0);
    Seldoma finestra;
    finestra.show();
    QCOMPARE(finestra.cmbOpe->currentIndex(), 0);
    QCOMPARE(finestra.operatoreScelto(), 12);
    QCOMPARE(finestra.grdDomande->currentRow(), -1);

    // Two replies are queued. Yes to the first Annulla keeps the window open. No to the second
    // closes it and leaves gNumDoma at 0.
    UiScript::answerNext({MsgResult::Yes, MsgResult::No});
    finestra.cmdAnnul->click();
    QVERIFY(finestra.isVisible());
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("E' necessario selezionare una domanda. Premere SI' per "
                                                      "selezionarla oppure NO per terminare l'applicativo"));
    QCOMPARE(UiScript::lastBox().buttons, MsgButtons::YesNo);
    finestra.cmdAnnul->click();
    QVERIFY(!finestra.isVisible());
    QCOMPARE(gNumDoma, 0);
}

void TestSeldoma::confirmationRules()
{
    Ambiente a(0);
    Seldoma finestra;
    finestra.show();

    // An operator with no rows is told to insert an application, in a Critical box titled with the
    // window's title.
    scegliOperatore(finestra, "B  7");
    finestra.cmdConfer->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("E' necessario inserire una domanda"));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Selezione Domanda"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);

    // A/12 has rows but none is current, since gNumDoma is 0, so Conferma asks for a selection and
    // the window stays open.
    scegliOperatore(finestra, "A  12");
    finestra.cmdConfer->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("E' necessario selezionare una domanda"));
    QVERIFY(finestra.isVisible());

    // Confirming 103 closes the window and sets gNumDoma. gWhereDomanda is the operator filter
    // plus "AND NumDoma=103". The number is written to the BaseDati section and DE.rsQryDomande is
    // left closed.
    finestra.grdDomande->setCurrentCell(rigaDi(finestra.grdDomande, "103"), 0);
    finestra.cmdConfer->click();
    QVERIFY(!finestra.isVisible());
    QCOMPARE(gNumDoma, 103);
    QCOMPARE(gWhereDomanda, QStringLiteral("GrupOpe='A' AND Operatore=12 AND NumDoma=103"));
    gFileIni().setSezione(QStringLiteral("BaseDati"));
    QCOMPARE(gFileIni().Leggi(QStringLiteral("NumDoma"), QString()), QStringLiteral("103"));
    QVERIFY(!DE.rsQryDomande.isOpen());
}

// From the keyboard the grid is one control among the others: Tab leaves it without changing the highlighted
// application, Return confirms the highlighted row as a double click does, and no key asks the server for a
// new number.
void TestSeldoma::keysOfTheGrid_data()
{
    QTest::addColumn<QString>("inizio");   // the control that holds the focus
    QTest::addColumn<qint32>("corrente");  // the current application when the window opens
    QTest::addColumn<QString>("riga");     // the application highlighted before the key ("": none)
    QTest::addColumn<int>("tasto");
    QTest::addColumn<QString>("fuoco");    // where the focus ends, "": the window closed
    QTest::addColumn<qint32>("numero");    // the current application afterwards
    // Row format: start control, gNumDoma at opening, highlighted number, key, final focus, final
    // gNumDoma. For example, Return on 103 with 100 current closes the window and leaves gNumDoma
    // at 103.
    QTest::newRow("Tab to Inserisci") << "grdDomande" << 100 << "101" << int(Qt::Key_Tab) << "cmdInserisci" << 100;
    QTest::newRow("Tab from the last row") << "grdDomande" << 100 << "103" << int(Qt::Key_Tab) << "cmdInserisci" << 100;
    QTest::newRow("Shift+Tab to the operator") << "grdDomande" << 100 << "101" << int(Qt::Key_Backtab) << "cmbOpe" << 100;
    QTest::newRow("Return confirms the row") << "grdDomande" << 100 << "103" << int(Qt::Key_Return) << "" << 103;
    QTest::newRow("keypad Enter confirms the row") << "grdDomande" << 100 << "101" << int(Qt::Key_Enter) << "" << 101;
    QTest::newRow("Return confirms the current one") << "grdDomande" << 100 << "100" << int(Qt::Key_Return) << "" << 100;
    // With gNumDoma 0 and no row highlighted, Return has nothing to confirm: the focus stays in
    // the grid and no box appears.
    QTest::newRow("Return with no row highlighted") << "grdDomande" << 0 << "" << int(Qt::Key_Return) << "grdDomande" << 0;
    // Return in the combo does not confirm the row that is highlighted in the grid.
    QTest::newRow("Return in the operator list") << "cmbOpe" << 100 << "100" << int(Qt::Key_Return) << "cmbOpe" << 100;
}

void TestSeldoma::keysOfTheGrid()
{
    QFETCH(QString, inizio);
    QFETCH(qint32, corrente);
    QFETCH(QString, riga);
    QFETCH(int, tasto);
    QFETCH(QString, fuoco);
    QFETCH(qint32, numero);
    Ambiente a(corrente);
    // Counted before the key so that any new application the key created would show up as a
    // changed count.
    const int domande = conta(QStringLiteral("SELECT COUNT(*) FROM Domande"));
    // A number request, should one start, is cancelled and counted.
    int richieste = 0;
    QTimer guardia;
    // Every 10 ms, if the active modal widget is an FrmnReg, counts it and clicks its Command2.
    connect(&guardia, &QTimer::timeout, this, [&] {
        if (auto *richiesta = qobject_cast<FrmnReg *>(QApplication::activeModalWidget())) {
            ++richieste;
            richiesta->Command2->click();
        }
    });
    // Started before the window is built, so a dialog opened during construction or key handling
    // is seen while its modal loop runs.
    guardia.start(10);
    Seldoma finestra;
    finestra.show();
    // The window must be exposed and active, or focus changes and key events would not reach its
    // widgets.
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    finestra.activateWindow();
    if (!riga.isEmpty())
        finestra.grdDomande->setCurrentCell(rigaDi(finestra.grdDomande, riga), 0);
    QCOMPARE(finestra.grdDomande->currentRow(), riga.isEmpty() ? -1 : rigaDi(finestra.grdDomande, riga));
    QWidget *partenza = finestra.findChild<QWidget *>(inizio);
    partenza->setFocus();
    // Checked so that the key goes to the intended control and not to whatever held the focus.
    QCOMPARE(QApplication::focusWidget(), partenza);

    // Key_Enter is sent with KeypadModifier, as the numeric keypad produces it; Return is sent
    // without modifiers.
    PremiTasto(partenza, Qt::Key(tasto), tasto == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(richieste, 0);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM Domande")), domande);
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(gNumDoma, numero);
    // The window is expected to close exactly when fuoco is empty. In that case the focus and row
    // checks no longer apply.
    QCOMPARE(finestra.isVisible(), !fuoco.isEmpty());
    if (fuoco.isEmpty())
        return;
    QCOMPARE(QApplication::focusWidget()->objectName(), fuoco);
    // Tab, Backtab and an ignored Return must leave the highlighted row where it was.
    QCOMPARE(finestra.grdDomande->currentRow(), riga.isEmpty() ? -1 : rigaDi(finestra.grdDomande, riga));
}

void TestSeldoma::deletionRemovesSitesAndCourses()
{
    // 103 is current and 100 is deleted, so the single Ok answers the one confirmation box.
    Ambiente a(103);
    Seldoma finestra;
    finestra.show();
    finestra.grdDomande->setCurrentCell(rigaDi(finestra.grdDomande, "100"), 0);
    UiScript::answerNext(MsgResult::Ok);
    finestra.cmdElimina->click();

    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Confermi la cancellazione della domanda n. 100 ?"));
    QCOMPARE(UiScript::lastBox().buttons, MsgButtons::OkCancel);
    // The sites, courses and cost rows of 100 go together with its Domande row.
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande WHERE NumDoma = 100"), 0);
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma = 100"), 0);
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiProp WHERE NumDoma = 100"), 0);
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiPropSpese WHERE NumDoma = 100"), 0);
    // Another application is untouched, and stays current.
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma = 103"), 1);
    QCOMPARE(colonna(finestra.grdDomande, 0), QStringList({"101", "103"}));
    QCOMPARE(gNumDoma, 103);
    // The wait panel and the hourglass are both released once the deletion ends.
    QVERIFY(finestra.panel_Attesa->isHidden());
    QVERIFY(!Hourglass::isBusy());
}

void TestSeldoma::deletingCurrentSelectsAnotherOrNone()
{
    Ambiente a(100);
    Seldoma finestra;
    finestra.show();
    finestra.cmdElimina->click(); // the current row is 100: confirmation, warning, both OK
    QCOMPARE(UiScript::boxes().size(), 2);
    QVERIFY(UiScript::lastBox().text.startsWith(
        QStringLiteral("Si sta cercando di cancellare la domanda attualmente selezionata.\r\n")));
    // Deleting the current 100 makes the first remaining row, 101, current.
    QCOMPARE(gNumDoma, 101);
    QCOMPARE(finestra.grdDomande->currentRow(), 0);

    // The only application of an operator: none is current afterwards.
    CorsiDB.execute(QStringLiteral("INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) "
                                   "VALUES (200, 'B', 7, '888', 1)"));
    // Saved before the second window is built, so it opens on operator B/7 with 200 as its only
    // row.
    gNumDoma = 200;
    SalvaVarIni();
    Seldoma seconda;
    seconda.show();
    QCOMPARE(seconda.operatoreScelto(), 7);
    seconda.cmdElimina->click();
    QCOMPARE(seconda.grdDomande->rowCount(), 0);
    // With no application left, gNumDoma is 0, gGrupOpe is empty and the settings file stores "0".
    QCOMPARE(gNumDoma, 0);
    QCOMPARE(gGrupOpe, QString());
    gFileIni().setSezione(QStringLiteral("BaseDati"));
    QCOMPARE(gFileIni().Leggi(QStringLiteral("NumDoma"), QString()), QStringLiteral("0"));
}

void TestSeldoma::printedIsRefusedEvenWhenGridIsStale()
{
    Ambiente a(100);
    Seldoma finestra;
    finestra.show();
    // The grid was filled while 103 was still unprinted.
    const int riga = rigaDi(finestra.grdDomande, "103");
    QCOMPARE(finestra.grdDomande->item(riga, 2)->text(), QStringLiteral("No"));
    // Printed at another workstation after the grid was filled.
    CorsiDB.execute(QStringLiteral("UPDATE Domande SET DomandaStampata = 1 WHERE NumDoma = 103"));
    finestra.grdDomande->setCurrentCell(riga, 0);
    finestra.cmdElimina->click();

    // The refusal follows the database at the moment of deletion, not the stale "No" shown in the
    // grid.
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Domanda già stampata in definitivo. Non è possibile cancellarla"));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Elimina Domanda"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    // Both the application and its site row remain.
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande WHERE NumDoma = 103"), 1);
    QCOMPARE(conta("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma = 103"), 1);

    // The grid's view of a printed row does not decide either way: 101 is printed.
    finestra.grdDomande->setCurrentCell(rigaDi(finestra.grdDomande, "101"), 0);
    finestra.cmdElimina->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Domanda già stampata in definitivo. Non è possibile cancellarla"));
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande WHERE NumDoma = 101"), 1);
}

void TestSeldoma::deletionChecks()
{
    Ambiente a(0);
    Seldoma finestra;
    finestra.show();
    // gNumDoma is 0, so no row is current and the window asks for a selection.
    finestra.cmdElimina->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Selezionare una domanda da eliminare."));

    finestra.grdDomande->setCurrentCell(rigaDi(finestra.grdDomande, "103"), 0);
    // Cancel at the confirmation deletes nothing.
    UiScript::answerNext(MsgResult::Cancel);
    finestra.cmdElimina->click();
    QCOMPARE(conta("SELECT COUNT(*) FROM Domande WHERE NumDoma = 103"), 1);

    // Deleted meanwhile at another workstation: reported, and the grid refreshed.
    CorsiDB.execute(QStringLiteral("DELETE FROM Domande WHERE NumDoma = 103"));
    // Row 103 is still current in the grid although its record is gone.
    finestra.cmdElimina->click();
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Accesso concorrente"));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Il record che si è deciso di eliminare è già stato cancellato "
                                                      "da un'altra postazione. "));
    // After the report the grid is reloaded without 103.
    QCOMPARE(colonna(finestra.grdDomande, 0), QStringList({"100", "101"}));

    // An operator without rows gets a different, Information-level message.
    scegliOperatore(finestra, "B  7");
    finestra.cmdElimina->click();
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Nessuna riga da eliminare."));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
}

void TestSeldoma::applicationOfALoadedOperator()
{
    // The operators come from the first-installation loader and the application from the insertion.
    AzzeraTerminazione();
    TestProgramFolder cartella;
    TestDatabase::useSettingsFile(cartella);
    // Only component types are created here; the operators come from loadSampleRegistry and
    // application 500 of A/123 from insertApplication, before SalvaVarIni.
    TestDatabase::createAndOpen(cartella, TestDatabase::componentTypes());
    TestDatabase::loadSampleRegistry(cartella);
    TestDatabase::insertApplication(500, QStringLiteral("A"), 123);
    SalvaVarIni();
    {
        Seldoma finestra;
        QCOMPARE(finestra.gruppoScelto(), QStringLiteral("A"));
        QCOMPARE(finestra.operatoreScelto(), 123);
        QCOMPARE(colonna(finestra.grdDomande, 0), QStringList({"500"}));
        QCOMPARE(colonna(finestra.grdDomande, 2), QStringList({"No"}));
        QCOMPARE(colonna(finestra.grdDomande, 3), QStringList({"No"}));
        // "B" picks the first entry starting with B; in the loaded registry that operator's code
        // is 12345 and it has no applications.
        scegliOperatore(finestra, "B");
        QCOMPARE(finestra.grdDomande->rowCount(), 0);
        QCOMPARE(finestra.operatoreScelto(), 12345);
    }
    CorsiDB.close();
}

int main(int argc, char **argv)
{
    // The application object must exist before any widget is created by the tests.
    ApplicazioneKarvelos app(argc, argv);
    TestSeldoma test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_seldoma.moc"
