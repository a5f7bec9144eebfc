// The foreign-state picker: grid in table order, search by the start of the name from the first row,
// confirmation through gStatoScelto.
#include "TestDatabase.h"
#include "application/TabNaz.h"
#include "ground/CorsiDB.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Six states whose grid rows keep this order: ALBANIA 0, COSTA D'AVORIO 1 (its quote doubled for
// SQL), FRANCIA 2, GERMANIA 3, STATO*PROVA 4 and FRANCIA METROPOLITANA 5. The search rows below
// count on these indexes.
const char *Stati = R"SQL(
INSERT INTO StatiEsteri (CodStato, DenomStato) VALUES ('Z100', 'ALBANIA');
INSERT INTO StatiEsteri (CodStato, DenomStato) VALUES ('Z313', 'COSTA D''AVORIO');
INSERT INTO StatiEsteri (CodStato, DenomStato) VALUES ('Z110', 'FRANCIA');
INSERT INTO StatiEsteri (CodStato, DenomStato) VALUES ('Z112', 'GERMANIA');
INSERT INTO StatiEsteri (CodStato, DenomStato) VALUES ('Z999', 'STATO*PROVA');
INSERT INTO StatiEsteri (CodStato, DenomStato) VALUES ('Z111', 'FRANCIA METROPOLITANA');
)SQL";

}

class TestTabNaz : public QObject
{
    Q_OBJECT
private:
    TestProgramFolder *m_cartella = nullptr;

private slots:
    void init()
    {
        m_cartella = new TestProgramFolder;
        TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Stati));
        // Reset, so an empty code afterwards means that no state was confirmed.
        gStatoScelto = StatoScelto();
    }
    void cleanup()
    {
        CorsiDB.close();
        delete m_cartella;
    }

    void ricerca_data()
    {
        // Each row gives the row made current before the search, the text typed, the row expected
        // afterwards, and whether the "not found" box is expected.
        QTest::addColumn<int>("partenza");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<int>("riga");
        QTest::addColumn<bool>("messaggio");
        QTest::newRow("prefix") << 0 << "FRAN" << 2 << false;
        // The start is row 5, which is FRANCIA METROPOLITANA itself, yet "FRANCIA" still lands on
        // row 2. The search starts from the first row and stops at the first name that begins with
        // the text.
        QTest::newRow("from the first row, first match") << 5 << "FRANCIA" << 2 << false;
        QTest::newRow("small letters") << 0 << "germ" << 3 << false;
        QTest::newRow("apostrophe") << 0 << "COSTA D'" << 1 << false;
        QTest::newRow("empty text: first row") << 3 << "" << 0 << false;
        // "*" is compared as a plain character, so "STATO*P" is the start of row 4.
        QTest::newRow("wildcard taken literally") << 0 << "STATO*P" << 4 << false;
        // Read as a wildcard, "ST*VA" would reach STATO*PROVA. Read literally it matches no name,
        // so row 2 stays current and the box shows.
        QTest::newRow("wildcard matches nothing else") << 2 << "ST*VA" << 2 << true;
        QTest::newRow("no match keeps the row") << 3 << "ZAMBIA" << 3 << true;
    }
    void ricerca()
    {
        QFETCH(int, partenza);
        QFETCH(QString, testo);
        QFETCH(bool, messaggio);
        TabNaz finestra;
        auto *griglia = finestra.findChild<QTableWidget *>("GrdNaz");
        QCOMPARE(griglia->rowCount(), 6);
        QCOMPARE(griglia->item(0, 1)->text(), QString("ALBANIA"));
        griglia->setCurrentCell(partenza, 0);
        finestra.findChild<QLineEdit *>("txtRicNaz")->setText(testo);
        finestra.findChild<QToolButton *>("cmdCerca2")->click();
        // QTEST compares with the "riga" column directly, which is why riga is not fetched.
        QTEST(griglia->currentRow(), "riga");
        QCOMPARE(UiScript::boxes().size(), messaggio ? 1 : 0);
        if (messaggio) {
            QCOMPARE(UiScript::lastBox().text, QString("Nessuno Stato trovato"));
            QCOMPARE(UiScript::lastBox().title, QString("Ricerca stato"));
            QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
        }
        QVERIFY(!Hourglass::isBusy());
    }

    void invioCercaEMaiuscole()
    {
        TabNaz finestra;
        finestra.show();
        auto *casella = finestra.findChild<QLineEdit *>("txtRicNaz");
        casella->setFocus();
        QTest::keyClicks(casella, "ger");
        // Letters typed in lower case show as capitals. Return in the box runs the search, which
        // lands on GERMANIA at row 3.
        QCOMPARE(casella->text(), QString("GER"));
        QTest::keyClick(casella, Qt::Key_Return);
        QCOMPARE(finestra.findChild<QTableWidget *>("GrdNaz")->currentRow(), 3);
    }

    void confermaEAnnulla()
    {
        {
            TabNaz finestra;
            // Row 2 is FRANCIA, so the confirmation must leave code Z110 in gStatoScelto.
            finestra.findChild<QTableWidget *>("GrdNaz")->setCurrentCell(2, 1);
            finestra.findChild<QToolButton *>("cmdSele2")->click();
            QCOMPARE(finestra.result(), int(QDialog::Accepted));
        }
        QCOMPARE(gStatoScelto.CodStato, QString("Z110"));
        QCOMPARE(gStatoScelto.DenomStato, QString("FRANCIA"));
        QVERIFY(!DE.rsStatiEsteri.isOpen()); // left closed for the next user

        gStatoScelto = StatoScelto();
        {
            TabNaz finestra;
            finestra.findChild<QLineEdit *>("txtRicNaz")->setText("GER");
            // The search moves the grid to GERMANIA, yet Esci must leave the choice empty, because
            // only Conferma writes it.
            finestra.CercaStato();
            finestra.findChild<QToolButton *>("cmdEsci2")->click();
        }
        QVERIFY(gStatoScelto.CodStato.isEmpty());
    }

    void confermaSenzaRighe()
    {
        // With the table empty, Conferma finds no row to confirm.
        CorsiDB.execute("DELETE FROM StatiEsteri");
        TabNaz finestra;
        finestra.findChild<QToolButton *>("cmdSele2")->click();
        QCOMPARE(UiScript::lastBox().text, QString("Selezionare uno Stato Estero oppure Uscire"));
        QCOMPARE(UiScript::lastBox().title, QString("Stati esteri"));
        QVERIFY(finestra.result() != int(QDialog::Accepted));
        // A search on an empty grid answers with the same message as a failed match.
        finestra.CercaStato();
        QCOMPARE(UiScript::lastBox().text, QString("Nessuno Stato trovato"));
        QVERIFY(gStatoScelto.CodStato.isEmpty());
    }

    // Tab leaves the grid; Return on a row chooses nothing, the picker chooses with Conferma alone.
    void tastiDellaGriglia()
    {
        TabNaz finestra;
        finestra.show();
        // The object names that the helper reports for leaving the grid must be exactly Conferma,
        // then Cerca, in this order.
        QCOMPARE(UsciteDallaGriglia(&finestra, "GrdNaz"), QStringList({"cmdSele2", "cmdCerca2"}));
        auto *griglia = finestra.findChild<QTableWidget *>("GrdNaz");
        griglia->setFocus();
        QTest::keyClick(griglia, Qt::Key_Return);
        QVERIFY(finestra.isVisible());
        QVERIFY(gStatoScelto.CodStato.isEmpty());
        QVERIFY(UiScript::boxes().isEmpty());
    }
};

QTEST_MAIN(TestTabNaz)
#include "tst_tabnaz.moc"
