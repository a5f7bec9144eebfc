// The institute picker: grid over Istituti, a search that moves nothing, confirmation through gIstitutoScelto.
#include "TestDatabase.h"
#include "application/TabIsti.h"
#include "ground/CorsiDB.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {
// Two institutes, codes 12 and 7. With two rows the search test can start on row 1, and the
// confirm test can find code 7 by reading the first cell.
const char *Istituti = R"SQL(
INSERT INTO Istituti (CodIsti, DesIsti) VALUES (12, 'ISTITUTO TECNICO');
INSERT INTO Istituti (CodIsti, DesIsti) VALUES (7, 'LICEO ARTISTICO');
)SQL";
}

class TestTabIsti : public QObject
{
    Q_OBJECT
private:
    TestProgramFolder *m_cartella = nullptr;

private slots:
    void init()
    {
        m_cartella = new TestProgramFolder;
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Istituti));
        // The choice is reset before each test, so a code of 0 afterwards means that no institute
        // was confirmed.
        gIstitutoScelto = IstitutoScelto();
    }
    void cleanup()
    {
        // The database is closed before the folder is deleted, because its file lives in that
        // folder.
        CorsiDB.close();
        delete m_cartella;
    }

    void cercaNonMuove()
    {
        TabIsti finestra;
        QCOMPARE(finestra.windowTitle(), QString("Tabella Istituti"));
        auto *griglia = finestra.findChild<QTableWidget *>("GrdComu");
        QCOMPARE(griglia->rowCount(), 2);
        griglia->setCurrentCell(1, 0);
        // Whichever row holds ISTITUTO TECNICO, the search must leave the current row at 1 and
        // show no message box.
        finestra.findChild<QLineEdit *>("txtRicComu")->setText("TECNICO");
        finestra.findChild<QToolButton *>("cmdCerca2")->click();
        QCOMPARE(griglia->currentRow(), 1);
        QVERIFY(UiScript::boxes().isEmpty());
        QVERIFY(!Hourglass::isBusy());
    }

    void conferma()
    {
        {
            TabIsti finestra;
            auto *griglia = finestra.findChild<QTableWidget *>("GrdComu");
            // Row order is not assumed: if the first cell reads "7", the LICEO is row 0, otherwise
            // it is row 1.
            const int riga = griglia->item(0, 0)->text() == "7" ? 0 : 1;
            griglia->setCurrentCell(riga, 1);
            finestra.findChild<QToolButton *>("cmdSele2")->click();
            QCOMPARE(finestra.result(), int(QDialog::Accepted));
        }
        // Checked after the dialog is destroyed, so the chosen code and name must outlive the
        // window.
        QCOMPARE(gIstitutoScelto.CodIsti, qint16(7));
        QCOMPARE(gIstitutoScelto.DesIsti, QString("LICEO ARTISTICO"));
    }

    void confermaSenzaRiga()
    {
        // With an empty table no row is current, so Conferma must warn instead of accepting.
        CorsiDB.execute("DELETE FROM Istituti");
        TabIsti finestra;
        finestra.findChild<QToolButton *>("cmdSele2")->click();
        QCOMPARE(UiScript::lastBox().text, QString("Selezionare un istituto oppure Uscire"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
        QVERIFY(finestra.result() != int(QDialog::Accepted));
        finestra.findChild<QToolButton *>("cmdEsci2")->click();
        QCOMPARE(gIstitutoScelto.CodIsti, qint16(0));
    }

    // Tab leaves the grid; Return on a row chooses nothing, the picker chooses with Conferma alone.
    void tastiDellaGriglia()
    {
        TabIsti finestra;
        finestra.show();
        QCOMPARE(UsciteDallaGriglia(&finestra, "GrdComu"), QStringList({"cmdSele2", "cmdCerca2"}));
        auto *griglia = finestra.findChild<QTableWidget *>("GrdComu");
        griglia->setFocus();
        // Return on the grid must not close the window, set a choice or show a box.
        QTest::keyClick(griglia, Qt::Key_Return);
        QVERIFY(finestra.isVisible());
        QCOMPARE(gIstitutoScelto.CodIsti, qint16(0));
        QVERIFY(UiScript::boxes().isEmpty());
    }
};

QTEST_MAIN(TestTabIsti)
#include "tst_tabisti.moc"
