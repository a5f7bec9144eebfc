// The Sez. 1 window on a test database: load and display, read-only mode, unchanged-check, save of
// both rows in one transaction, the concurrency paths, the birthplace look-ups and the free-text rules.
#include "TestDatabase.h"
#include "application/Operator.h"
#include "application/TabComu.h"
#include "application/TabNaz.h"
#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/KeystrokeFilters.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Seed rows loaded into every fresh database. Tests depend on the counts: TipoOper has two group A
// types and one group B type, Province has two region 1 entries and one region 12 entry, and the
// operator has components 1 and 2. Tests also depend on these values: LegGGNasc is '5' without a
// zero, DomProv is 'VERCELLI', PROV '888' matches no seeded province, and ContDesBanca is NULL.
// The doubled quote in 'SANT''AGATA' is SQL escaping, so the stored name is SANT'AGATA.
const char *Dati = R"SQL(
INSERT INTO TipoOper (GrupOpe, TipoOper, Descrizione) VALUES ('A', '01', 'ENTE DI FORMAZIONE');
INSERT INTO TipoOper (GrupOpe, TipoOper, Descrizione) VALUES ('A', '02', 'IMPRESA');
INSERT INTO TipoOper (GrupOpe, TipoOper, Descrizione) VALUES ('B', 'XB', 'TIPO DI ALTRO GRUPPO');
INSERT INTO AttEcono (AttEcono, Descrizione) VALUES (47, 'COMMERCIO');
INSERT INTO AttEcono (AttEcono, Descrizione) VALUES (85, 'ISTRUZIONE');
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('001', 1, 'TO', 'TORINO');
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('002', 1, 'VC', 'VERCELLI');
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('058', 12, 'RM', 'ROMA');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('001272', 'TORINO', '001', '10100');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('002001', 'SANT''AGATA', '002', '13100');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('058091', 'ROMA', '058', '00100');
INSERT INTO StatiEsteri (CodStato, DenomStato) VALUES ('Z110', 'FRANCIA');
INSERT INTO StatiEsteri (CodStato, DenomStato) VALUES ('Z112', 'GERMANIA');
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione, TipoOper, CodFisc, PIva, LegNome, AttEcono,
  Corrispondenza, ContIBAN, Note)
VALUES ('A', 12, 'FORMAZIONE ROSSI SRL', '01', 'RSSFRM80A01H501U', '01234567890', 'ROSSI MARIO', 85, 1,
  'IT60X0542811101000000123456', 'nota');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune, Cap, Indirizzo)
VALUES ('A', 12, 1, 'SL', 'FORMAZIONE ROSSI SRL', '001272', '10100', 'VIA ROMA 1');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, Indirizzo)
VALUES ('A', 12, 2, 'SO', 'SEDE OPERATIVA', 'VIA PO 3');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP, TipoOper, CodFisc, PIva,
  LegNome, LegComNasc, LegProvNasc, LegGGNasc, LegMMNasc, LegAAAANasc, ProvCCIAA, CodCCIAA, AnnoCCIAA,
  AttEcono, Corrispondenza, ContDesBanca, ContAge, ContIBAN, DomPrece, GGPrece, MMPrece, AAAAPrece,
  DomProv, Direttiva, AnnoDirettiva, DomandaStampata, DomandaTrasmessa)
VALUES (100, 'A', 12, '888', 3, 'FORMAZIONE ROSSI SRL', '01', 'RSSFRM80A01H501U', '01234567890',
  'ROSSI MARIO', 'TORINO', 'TO', '5', '04', '1960', 'TO', '12345', '1990',
  85, 1, NULL, '001', 'IT60X0542811101000000123456', '77', '01', '02', '2001',
  'VERCELLI', 'DIRETTIVA X', '2001', 0, 0);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione)
VALUES (100, 1, 'A', 12, 'SL', 'FORMAZIONE ROSSI SRL');
)SQL";

// Path of the database file made by init. The concurrency tests open a second Connection on it to
// delete rows while the window is open.
QString percorsoBase;

// Reads one value through the shared CorsiDB connection. It returns the QVariant itself, so
// callers can tell a SQL NULL from an empty string, as salvaScriveEntrambe does.
QVariant valore(const QString &sql)
{
    return CorsiDB.scalar(sql);
}

// Finds a control of the window by object name and type. A wrong name or type stops the run
// through qFatal instead of returning null. findChild searches recursively, so controls inside
// tabs and group boxes are found too.
template <class T> T *figlio(QWidget &w, const char *nome)
{
    T *c = w.findChild<T *>(QLatin1String(nome));
    if (!c)
        qFatal("control %s missing", nome);
    return c;
}

}

// QtTest calls init before and cleanup after each test function, and again for each data row.
// Every test therefore starts from a new folder and a database holding only the seed rows.
class TestOperator : public QObject
{
    Q_OBJECT
private:
    // Created in init and deleted in cleanup, so it lives for exactly one test.
    TestProgramFolder *m_cartella = nullptr;

private slots:
    void init()
    {
        m_cartella = new TestProgramFolder;
        // Keeps the returned path for tests that open a second connection on the same file.
        percorsoBase = TestDatabase::createAndOpen(*m_cartella, QString::fromUtf8(Dati));
        // Makes application 100 current. Tests that need another case call setApplication again
        // before building a window: 999 has no row, and a true second argument gives the
        // already-sent case.
        TestDatabase::setApplication(100);
        AzzeraTerminazione();
    }
    void cleanup()
    {
        // The connection is closed first, then the folder holding the database file is deleted.
        CorsiDB.close();
        delete m_cartella;
    }

    // Loading the seed rows must release the busy state, show no message, and give each control
    // its list format. The component number is padded to five characters and the activity to
    // three. Afterwards the window counts as unchanged.
    void caricaEMostra()
    {
        // Busy is set before construction, so the check below shows that loading clears it.
        Hourglass::set(true);
        Operator w;
        QVERIFY(!Hourglass::isBusy());
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(w.windowTitle(), QString("Sez. 1 - Operatore"));
        QCOMPARE(figlio<QLabel>(w, "lblGrOpe")->text(), QString("A"));
        QCOMPARE(figlio<QLabel>(w, "lblOpe")->text(), QString("12"));
        // The operator has both a fiscal code and a VAT number, and the label shows the VAT number
        // under the VAT heading.
        QCOMPARE(figlio<QLabel>(w, "lblCodFiscPIva")->text(), QString("PARTITA IVA"));
        QCOMPARE(figlio<QLabel>(w, "lblCodFisc")->text(), QString("01234567890"));
        QCOMPARE(figlio<QComboBox>(w, "cmbTOper")->currentText(), QString("01 - ENTE DI FORMAZIONE"));
        QCOMPARE(figlio<QComboBox>(w, "cmbTOper")->count(), 3); // blank + the two types of group A
        QCOMPARE(figlio<QComboBox>(w, "cmbCorrispondenza")->currentText(),
                 QString("    1 - FORMAZIONE ROSSI SRL - SL - VIA ROMA 1"));
        QCOMPARE(figlio<QComboBox>(w, "cmbAEco")->currentText(), QString(" 85 - ISTRUZIONE"));
        // Item 1 is the region heading, placed before the provinces. Its text is compared exactly
        // as it stands.
        QCOMPARE(figlio<QComboBox>(w, "cmbDomProv")->itemText(1), QString("REGIONE BRISALDO"));
        QCOMPARE(figlio<QComboBox>(w, "cmbDomProv")->count(), 4); // blank, region, the two provinces of region 01
        QCOMPARE(figlio<QComboBox>(w, "cmbDomProv")->currentText(), QString("VERCELLI"));
        QCOMPARE(figlio<QLineEdit>(w, "txtGGLeg")->text(), QString("5")); // no zero at load
        QCOMPARE(figlio<QLineEdit>(w, "txtDesBanca")->text(), QString());
        QVERIFY(figlio<QLineEdit>(w, "txtProvLeg")->isEnabled());
        // The frame is hidden even though DomPrece and its date are stored in the row.
        QVERIFY(figlio<QGroupBox>(w, "fraPrecedente")->isHidden());
        QCOMPARE(figlio<QTabWidget>(w, "SSTab1")->currentIndex(), 0);
        QVERIFY(figlio<QToolButton>(w, "cmdSalva")->isEnabled());
        // Right after loading, the controls must equal the loaded row; otherwise leaving an
        // untouched window would ask to save.
        QVERIFY(w.NessunaModifica());
        // All look-up recordsets are closed once the combos are filled.
        QVERIFY(!DE.rsTipoOper.isOpen() && !DE.rsCorsiCompo.isOpen() && !DE.rsAttEcono.isOpen()
                && !DE.rsProvince.isOpen());
    }

    // Values that have no item in their list are shown and written back unchanged.
    void valoriSenzaVoceMantenuti()
    {
        // Stores values that have no item in their lists: type XB of group B, activity 99, ROMA
        // from region 12, component 7, and an empty birth province.
        CorsiDB.execute("UPDATE Domande SET TipoOper = 'XB', AttEcono = 99, DomProv = 'ROMA', Corrispondenza = 7,"
                        " LegProvNasc = '' WHERE NumDoma = 100");
        {
            Operator w;
            // The description belongs to another group: the code alone is kept.
            QCOMPARE(figlio<QComboBox>(w, "cmbTOper")->currentText(), QString("XB - "));
            QCOMPARE(figlio<QComboBox>(w, "cmbAEco")->currentText(), QString(" 99 - "));
            QCOMPARE(figlio<QComboBox>(w, "cmbDomProv")->currentText(), QString("ROMA"));
            // The unknown component keeps its number, with empty name, type and address between
            // the separators.
            QCOMPARE(figlio<QComboBox>(w, "cmbCorrispondenza")->currentText(), QString("    7 -  -  - "));
            QVERIFY(!figlio<QLineEdit>(w, "txtProvLeg")->isEnabled()); // empty stored province: foreign birthplace
            QVERIFY(w.NessunaModifica());
            // One real change, so the save writes both rows while the unmatched combos write back
            // their codes.
            figlio<QLineEdit>(w, "txtLegNome")->setText("BIANCHI LUCA");
            w.cmdSalva_Click();
            QVERIFY(UiScript::boxes().isEmpty());
        }
        // The application row keeps every unmatched value, and the operator row receives the type
        // and the activity unchanged.
        QCOMPARE(valore("SELECT TipoOper FROM Domande WHERE NumDoma=100").toString(), QString("XB"));
        QCOMPARE(valore("SELECT AttEcono FROM Domande WHERE NumDoma=100").toInt(), 99);
        QCOMPARE(valore("SELECT DomProv FROM Domande WHERE NumDoma=100").toString(), QString("ROMA"));
        QCOMPARE(valore("SELECT Corrispondenza FROM Domande WHERE NumDoma=100").toInt(), 7);
        QCOMPARE(valore("SELECT TipoOper FROM CorsiOper WHERE GrupOpe='A' AND Operatore=12").toString(), QString("XB"));
        QCOMPARE(valore("SELECT AttEcono FROM CorsiOper WHERE GrupOpe='A' AND Operatore=12").toInt(), 99);
    }

    // A type code stored in another case than the list's is its item, shown once and not a change.
    void tipoInAltroCaso()
    {
        // Adds EF to group A and stores the application's type as lower-case 'ef'.
        CorsiDB.executeScript("INSERT INTO TipoOper (GrupOpe, TipoOper, Descrizione) VALUES ('A', 'EF', 'ENTE FORMATIVO');"
                              "UPDATE Domande SET TipoOper = 'ef' WHERE NumDoma = 100;");
        Operator w;
        QCOMPARE(figlio<QComboBox>(w, "cmbTOper")->currentText(), QString("EF - ENTE FORMATIVO"));
        // Four items means blank, 01, 02 and EF. The lower-case code matched EF rather than adding
        // a fifth item.
        QCOMPARE(figlio<QComboBox>(w, "cmbTOper")->count(), 4);
        QVERIFY(w.NessunaModifica());
    }

    // Application 999 has no row. Construction shows one message and sets ChiusuraImmediata, and
    // exec must return at once.
    void rigaMancante()
    {
        TestDatabase::setApplication(999);
        Operator w;
        QVERIFY(w.ChiusuraImmediata);
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QString("Nessun Operatore  \r\nImpossibile gestire la proposta corsi"));
        QCOMPARE(UiScript::lastBox().title, QString("Sezione 1 - Operatore"));
        // Rejected is 0, so if the window does not close by itself, the timer ends exec with 42
        // and the comparison fails.
        QTimer::singleShot(5000, &w, [&w] { w.done(42); }); // guard: must not be needed
        QCOMPARE(w.exec(), int(QDialog::Rejected));
        QVERIFY(w.Chiusa());
    }

    // The already-sent case: one exclamation message at load, every data control and Save
    // disabled, while the site button and Exit stay usable.
    void domandaStampata()
    {
        TestDatabase::setApplication(100, true);
        Operator w;
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text,
                 QString("Domanda già inviata alla Provincia\r\nNon sarà possibile modificare i dati\r\ndell' operatore"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
        for (const char *nome : {"txtDenomi", "txtLegNome", "txtcomleg", "txtIban", "txtAnnoDirettiva"})
            QVERIFY2(!figlio<QLineEdit>(w, nome)->isEnabled(), nome);
        QVERIFY(!figlio<QComboBox>(w, "cmbCorrispondenza")->isEnabled());
        QVERIFY(!figlio<QPushButton>(w, "cmdComuNasc")->isEnabled());
        QVERIFY(!figlio<QToolButton>(w, "cmdSalva")->isEnabled());
        QVERIFY(figlio<QToolButton>(w, "cmdSedeLeg")->isEnabled());
        QVERIFY(figlio<QToolButton>(w, "cmdEsci")->isEnabled());
        w.cmdEsci_Click(); // nothing can differ: closes without a question
        QVERIFY(w.Chiusa());
        // Still only the single message from loading.
        QCOMPARE(UiScript::boxes().size(), 1);
    }

    // One save writes the same edits to the application row and the operator row. The typed day
    // "05" is stored as typed, with its leading zero.
    void salvaScriveEntrambe()
    {
        Operator w;
        figlio<QLineEdit>(w, "txtLegNome")->setText("BIANCHI LUCA");
        figlio<QLineEdit>(w, "txtDesBanca")->setText("BANCA DEL PO");
        figlio<QLineEdit>(w, "txtGGLeg")->setText("05");
        // The chamber of commerce group emptied as a whole.
        for (const char *casella : {"txtProvCC", "txtCodCC", "txtAnnCC"})
            figlio<QLineEdit>(w, casella)->setText(QString());
        // Item 0 is the blank item, which is stored as activity 0.
        figlio<QComboBox>(w, "cmbAEco")->setCurrentIndex(0);
        // Index 2 comes after the blank item and component 1, so the checks below expect
        // Corrispondenza 2.
        figlio<QComboBox>(w, "cmbCorrispondenza")->setCurrentIndex(2);
        w.cmdSalva_Click();
        QVERIFY(UiScript::boxes().isEmpty());
        QVERIFY(!w.Chiusa());
        // %1 takes the column name, so both tables are checked by the same loop.
        const QString dom = "SELECT %1 FROM Domande WHERE NumDoma=100";
        const QString ope = "SELECT %1 FROM CorsiOper WHERE GrupOpe='A' AND Operatore=12";
        for (const QString &sql : {dom, ope}) {
            QCOMPARE(valore(sql.arg("LegNome")).toString(), QString("BIANCHI LUCA"));
            QCOMPARE(valore(sql.arg("ContDesBanca")).toString(), QString("BANCA DEL PO"));
            QCOMPARE(valore(sql.arg("LegGGNasc")).toString(), QString("05"));
            QCOMPARE(valore(sql.arg("AttEcono")).toInt(), 0);
            QCOMPARE(valore(sql.arg("Corrispondenza")).toInt(), 2);
            // An empty box is stored as "", never as Null (toString() alone cannot tell them apart).
            for (const char *colonna : {"ContNumCC", "ProvCCIAA", "CodCCIAA", "AnnoCCIAA"}) {
                // ContNumCC was never given a value in the seed rows, yet it must be stored as an
                // empty string too.
                const QVariant vuoto = valore(sql.arg(colonna));
                // isValid rules out a missing row or a failed query, and isNull rules out a SQL
                // NULL.
                QVERIFY2(!vuoto.isNull() && vuoto.isValid(), qPrintable(sql.arg(colonna)));
                QCOMPARE(vuoto.toString(), QString(""));
            }
        }
        // The previous application stays as stored, and reaches the application row only.
        QCOMPARE(valore(dom.arg("Direttiva")).toString(), QString("DIRETTIVA X"));
        QCOMPARE(valore(dom.arg("DomProv")).toString(), QString("VERCELLI"));
        // PROV '888' matches no seeded province and is written back unchanged.
        QCOMPARE(valore(dom.arg("PROV")).toString(), QString("888"));
        // The operator's Note is not overwritten by the save.
        QCOMPARE(valore(ope.arg("Note")).toString(), QString("nota"));
        // The operator recordset is closed again once the save is done.
        QVERIFY(!DE.rsCorsiOper.isOpen());
        QVERIFY(w.NessunaModifica()); // compared with the saved row
    }

    // A failure on the operator row keeps the application row saved, and the user is told what was not written.
    void fallimentoSecondaScrittura_data()
    {
        // Each row breaks the second write in its own way; motivo is the text expected inside the
        // message's parentheses.
        QTest::addColumn<QString>("guasto");
        QTest::addColumn<QString>("motivo");
        // With the operator row deleted, the message names the operator as group and number, A -
        // 12.
        QTest::newRow("operator row gone") << "DELETE FROM CorsiOper WHERE GrupOpe='A' AND Operatore=12"
                                           << "(l'operatore A - 12 non è presente nell'anagrafica)";
        // The trigger's RAISE(ABORT) makes every UPDATE on CorsiOper fail with 'bloccato', which
        // the user message must quote.
        QTest::newRow("operator write refused")
            << "CREATE TRIGGER NoOper BEFORE UPDATE ON CorsiOper BEGIN SELECT RAISE(ABORT, 'bloccato'); END"
            << "bloccato";
    }
    void fallimentoSecondaScrittura()
    {
        QFETCH(QString, guasto);
        QFETCH(QString, motivo);
        Operator w;
        // The fault is applied after loading, so the window loads normally and only the save meets
        // it.
        CorsiDB.execute(guasto);
        figlio<QLineEdit>(w, "txtLegNome")->setText("BIANCHI LUCA");
        w.cmdSalva_Click();
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QVERIFY2(box.text.startsWith("I dati sono stati salvati nella domanda, ma non nell'anagrafica dell'operatore ("),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(motivo), qPrintable(box.text));
        QCOMPARE(box.title, QString("Accesso concorrente"));
        QCOMPARE(box.icon, MsgIcon::Exclamation);
        // The application row holds the new name while no operator row does: the failed second
        // write leaves the first one in place.
        QCOMPARE(valore("SELECT LegNome FROM Domande WHERE NumDoma=100").toString(), QString("BIANCHI LUCA"));
        QCOMPARE(valore("SELECT COUNT(*) FROM CorsiOper WHERE LegNome='BIANCHI LUCA'").toInt(), 0);
        // No transaction remains open after the failure.
        QVERIFY(!CorsiDB.inTransaction());
        QVERIFY(!w.Chiusa());
        QVERIFY(!DE.rsCorsiOper.isOpen());
        // Saved: leaving asks nothing more.
        QVERIFY(w.NessunaModifica());
    }

    // A second connection deletes application 100 while the window is open. Its scope closes it
    // before the save, which then meets a missing row.
    void rigaCancellataReinserita()
    {
        Operator w;
        {
            Connection altra;
            altra.open(percorsoBase, TestDatabase::password());
            altra.execute("DELETE FROM Domande WHERE NumDoma = 100");
        }
        figlio<QLineEdit>(w, "txtLegNome")->setText("BIANCHI LUCA");
        // Queues Yes as the reply to the next question, the reinsert prompt. The following
        // information box needs no reply.
        UiScript::answerNext(MsgResult::Yes);
        w.cmdSalva_Click();
        QCOMPARE(UiScript::boxes().size(), 2);
        QCOMPARE(UiScript::boxes().at(0).text,
                 QString("Il record che si sta cercando di aggiornare è stato cancellato da un altro operatore.\r\n"
                         "Reinserire il record?"));
        QCOMPARE(UiScript::boxes().at(0).title, QString("Accesso concorrente"));
        QCOMPARE(UiScript::boxes().at(1).text, QString("Operatore reinserito."));
        QCOMPARE(UiScript::boxes().at(1).icon, MsgIcon::Information);
        // The complete row comes back, with what the window showed.
        QCOMPARE(valore("SELECT LegNome FROM Domande WHERE NumDoma=100").toString(), QString("BIANCHI LUCA"));
        // The reinserted row also carries PROV, Domanda and CodFisc as they were loaded, not only
        // the edited columns.
        QCOMPARE(valore("SELECT PROV FROM Domande WHERE NumDoma=100").toString(), QString("888"));
        QCOMPARE(valore("SELECT Domanda FROM Domande WHERE NumDoma=100").toInt(), 3);
        QCOMPARE(valore("SELECT CodFisc FROM Domande WHERE NumDoma=100").toString(), QString("RSSFRM80A01H501U"));
        QCOMPARE(valore("SELECT LegNome FROM CorsiOper WHERE Operatore=12").toString(), QString("BIANCHI LUCA"));
        QVERIFY(w.NessunaModifica());
    }

    // Answering No leaves the row deleted, shows the same missing-operator message as
    // rigaMancante, and closes the window.
    void rigaCancellataNonReinserita()
    {
        Operator w;
        {
            Connection altra;
            altra.open(percorsoBase, TestDatabase::password());
            altra.execute("DELETE FROM Domande WHERE NumDoma = 100");
        }
        figlio<QLineEdit>(w, "txtLegNome")->setText("BIANCHI LUCA");
        UiScript::answerNext(MsgResult::No);
        w.cmdSalva_Click();
        QCOMPARE(UiScript::boxes().size(), 2);
        QCOMPARE(UiScript::lastBox().text, QString("Nessun Operatore  \r\nImpossibile gestire la proposta corsi"));
        QVERIFY(w.Chiusa());
        // The count covers the whole table, and the seed had only application 100.
        QCOMPARE(valore("SELECT COUNT(*) FROM Domande").toInt(), 0);
        // The operator row keeps its stored name because nothing was saved.
        QCOMPARE(valore("SELECT LegNome FROM CorsiOper WHERE Operatore=12").toString(), QString("ROSSI MARIO"));
    }

    // Each row gives an edit, the reply queued for the save question, whether the window ends
    // closed, and the bank expected in the database. ContDesBanca is NULL in the seed, so typing
    // there must count as a change. An expected "" matches both NULL and empty, because toString
    // gives "" for either.
    void esci_data()
    {
        QTest::addColumn<QString>("modifica");
        QTest::addColumn<int>("risposta"); // -1: no question
        QTest::addColumn<bool>("chiusa");
        QTest::addColumn<QString>("banca");
        QTest::newRow("unchanged closes") << "" << -1 << true << "";
        // Cancel keeps the window open and writes nothing.
        QTest::newRow("typed into null field, Cancel") << "BANCA" << int(MsgResult::Cancel) << false << "";
        // No closes the window without writing.
        QTest::newRow("typed into null field, No") << "BANCA" << int(MsgResult::No) << true << "";
        QTest::newRow("Yes saves and closes") << "BANCA" << int(MsgResult::Yes) << true << "BANCA";
        // NOCIVILE is a marker, not typed text: it clears the legal representative, so the save
        // after Yes fails its check.
        QTest::newRow("Yes with a failing check stays") << "NOCIVILE" << int(MsgResult::Yes) << false << "";
    }
    void esci()
    {
        QFETCH(QString, modifica);
        QFETCH(int, risposta);
        QFETCH(bool, chiusa);
        Operator w;
        if (modifica == "NOCIVILE") {
            figlio<QLineEdit>(w, "txtLegNome")->clear();
            // Starts on tab 1, so the check at the end shows that the failed check moves to tab 0.
            figlio<QTabWidget>(w, "SSTab1")->setCurrentIndex(1);
        } else if (!modifica.isEmpty()) {
            figlio<QLineEdit>(w, "txtDesBanca")->setText(modifica);
        }
        if (risposta >= 0)
            UiScript::answerNext(MsgResult(risposta));
        w.cmdEsci_Click();
        if (risposta < 0) {
            QVERIFY(UiScript::boxes().isEmpty());
        } else {
            QCOMPARE(UiScript::boxes().at(0).text,
                     QString("Sono stati modificati uno o più dati dell' OPERATORE\r\nSalvare le modifiche ?"));
            // Three buttons, matching the three outcomes Yes, No and Cancel.
            QCOMPARE(UiScript::boxes().at(0).buttons, MsgButtons::YesNoCancel);
        }
        QCOMPARE(w.Chiusa(), chiusa);
        // The application recordset stays open exactly while the window does.
        QCOMPARE(DE.rsQryDomande.isOpen(), !chiusa);
        // QTEST compares against the "banca" column of the current data row.
        QTEST(valore("SELECT ContDesBanca FROM Domande WHERE NumDoma=100").toString(), "banca");
        if (modifica == "NOCIVILE") {
            QCOMPARE(UiScript::lastBox().text, QString("Inserire il legale rappresentante"));
            QCOMPARE(figlio<QTabWidget>(w, "SSTab1")->currentIndex(), 0);
        }
    }

    // Year 1900 fails the CCIAA check. The result is a critical message, a switch to tab 1, and no
    // write, so AnnoCCIAA stays 1990.
    void validazioneNelFinestra()
    {
        Operator w;
        figlio<QLineEdit>(w, "txtAnnCC")->setText("1900");
        // Starting on tab 0 makes the switch to tab 1 observable.
        figlio<QTabWidget>(w, "SSTab1")->setCurrentIndex(0);
        w.cmdSalva_Click();
        QCOMPARE(UiScript::lastBox().text, QString("Anno di iscrizione CCIAA non valido: deve essere maggiore di 1900"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(figlio<QTabWidget>(w, "SSTab1")->currentIndex(), 1);
        QCOMPARE(valore("SELECT AnnoCCIAA FROM Domande WHERE NumDoma=100").toString(), QString("1990"));
        // The hidden previous-application frame blocks nothing.
        CorsiDB.execute("UPDATE Domande SET GGPrece = '31', MMPrece = '04' WHERE NumDoma = 100");
        // Drops the recorded boxes so the next check sees only the second window's save. Day 31 of
        // month 04 is not a calendar date, yet no message may appear while the frame is hidden.
        UiScript::clear();
        Operator w2;
        w2.cmdSalva_Click();
        QVERIFY(UiScript::boxes().isEmpty());
    }

    // Typing and pasting are cleaned differently. A typed '#' is dropped and letters are
    // upper-cased, while a pasted '#' becomes SHARP and a line break becomes a blank, with no
    // message.
    void testiRecord()
    {
        Operator w;
        w.show();
        auto *banca = figlio<QLineEdit>(w, "txtDesBanca");
        banca->setFocus();
        QTest::keyClicks(banca, "banca #1");
        QCOMPARE(banca->text(), QString("BANCA 1"));
        banca->clear();
        QApplication::clipboard()->setText("CASSA#2\nRURALE");
        // Runs the paste part only when the clipboard really holds the text, so a session without
        // a usable clipboard skips it instead of failing.
        if (QApplication::clipboard()->text() == "CASSA#2\nRURALE") {
            banca->paste();
            QVERIFY(!banca->text().contains('#'));
            QVERIFY(!banca->text().contains('\n'));
            // Cleaned, not refused.
            QCOMPARE(banca->text(), QString("CASSASHARP2 RURALE"));
            QVERIFY(UiScript::boxes().isEmpty());
        }
        // A stored value holding the delimiter is cleaned when it is written.
        CorsiDB.execute("UPDATE Domande SET Direttiva = 'DIR#1' WHERE NumDoma = 100");
        DE.rsQryDomande.close(); // as the first window's exit leaves it
        // The new window loads DIR#1, and its save writes DIRSHARP1 even though the user never
        // touched the field.
        Operator w2;
        w2.cmdSalva_Click();
        QCOMPARE(valore("SELECT Direttiva FROM Domande WHERE NumDoma=100").toString(), QString("DIRSHARP1"));
    }

    // Text copied from a table cell ends in CR LF: the free-text boxes clean a pasted line break into a
    // blank at once, as they clean '#'; every other control character is refused with a beep.
    void aCapoIncollati_data()
    {
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("incollato");
        QTest::addColumn<QString>("mostrato");
        QTest::addColumn<bool>("rifiutato");
        // CR and LF each become a blank, so "\r\n" leaves two trailing blanks.
        QTest::newRow("bank, CR LF at the end") << "txtDesBanca" << "BANCA DI TRENTO\r\n" << "BANCA DI TRENTO  " << false;
        QTest::newRow("holder, a lone CR") << "txtIntCC" << "ROSSI\rSRL" << "ROSSI SRL" << false;
        QTest::newRow("branch address, LF and '#'") << "txtIndirAge" << "VIA ROMA\n#2" << "VIA ROMA SHARP2" << false;
        // The box was cleared before the paste, so an expected "" means nothing was inserted. A
        // refusal gives one message and one beep.
        QTest::newRow("bank, tab") << "txtDesBanca" << "BANCA\tDI TRENTO" << "" << true;
        // One other control character refuses the whole paste, even when it follows a cleanable CR
        // LF.
        QTest::newRow("bank, Ctrl-Z after CR LF") << "txtDesBanca" << "BANCA\r\n\x1a" << "" << true;
        // Built with QChar(0), because a NUL inside a string literal would end the literal there.
        QTest::newRow("account number, NUL") << "txtNumCC" << QString("123") + QChar(0) << "" << true;
    }
    void aCapoIncollati()
    {
        QFETCH(QString, casella);
        QFETCH(QString, incollato);
        QFETCH(QString, mostrato);
        QFETCH(bool, rifiutato);
        Operator w;
        w.show();
        auto *c = figlio<QLineEdit>(w, qPrintable(casella));
        c->setFocus();
        c->clear();
        // Read before the paste, so only beeps caused by it are counted.
        const int segnali = ContaSegnaliAcustici();
        QApplication::clipboard()->setText(incollato);
        // Sends a real Ctrl+V key event, so the paste goes through the box's key handling instead
        // of calling paste() directly.
        QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
        // Lets any queued events from the paste run before the text is read.
        QCoreApplication::processEvents();
        QCOMPARE(c->text(), mostrato);
        QCOMPARE(UiScript::boxes().size(), rifiutato ? 1 : 0);
        QCOMPARE(ContaSegnaliAcustici(), segnali + (rifiutato ? 1 : 0));
    }

    // Columns: typed name, queued replies, expected province text, whether the province box is
    // enabled, how many questions appear, and the expected RicontrollaComune.
    void luogoDiNascita_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QList<int>>("risposte");
        QTest::addColumn<QString>("provincia");
        QTest::addColumn<bool>("provAbilitata");
        QTest::addColumn<int>("domande");
        QTest::addColumn<bool>("ricontrolla");
        QTest::newRow("municipality") << "ROMA" << QList<int>{} << "RM" << true << 0 << false;
        // Surrounding blanks and the apostrophe still find SANT'AGATA, whose PROV 002 gives VC.
        QTest::newRow("blanks and apostrophe") << " SANT'AGATA " << QList<int>{} << "VC" << true << 0 << false;
        QTest::newRow("foreign state") << "GERMANIA" << QList<int>{} << "" << false << 0 << false;
        // ATLANTIDE is in neither Comuni nor StatiEsteri. Refusing the first question keeps the
        // loaded TO and sets RicontrollaComune.
        QTest::newRow("unlisted refused") << "ATLANTIDE" << QList<int>{int(MsgResult::No)} << "TO" << true << 1 << true;
        // Yes twice treats the name as a foreign state: the province is cleared and disabled.
        QTest::newRow("unlisted foreign")
            << "ATLANTIDE" << QList<int>{int(MsgResult::Yes), int(MsgResult::Yes)} << "" << false << 2 << false;
        // Yes then No treats it as an Italian municipality outside the list: the province is
        // cleared and left enabled and editable.
        QTest::newRow("unlisted italian")
            << "ATLANTIDE" << QList<int>{int(MsgResult::Yes), int(MsgResult::No)} << "" << true << 2 << false;
    }
    void luogoDiNascita()
    {
        QFETCH(QString, nome);
        QFETCH(QList<int>, risposte);
        QFETCH(int, domande);
        Operator w;
        auto *comune = figlio<QLineEdit>(w, "txtcomleg");
        auto *prov = figlio<QLineEdit>(w, "txtProvLeg");
        // The focus-in before the edit and the focus-out after it mirror a real visit to the box;
        // the look-up runs on leaving.
        w.txtcomleg_GotFocus();
        comune->setText(nome);
        for (int r : risposte)
            UiScript::answerNext(MsgResult(r));
        w.txtcomleg_LostFocus();
        QTEST(prov->text(), "provincia");
        QTEST(prov->isEnabled(), "provAbilitata");
        QCOMPARE(UiScript::boxes().size(), domande);
        QTEST(w.RicontrollaComune, "ricontrolla");
        QCOMPARE(comune->text(), nome); // never rewritten
        // An Italian municipality outside the list: the user types its province.
        QCOMPARE(prov->isReadOnly(), QByteArray(QTest::currentDataTag()) != "unlisted italian");
        if (domande >= 1)
            QCOMPARE(UiScript::boxes().at(0).title, QString("Verifica Comune/Stato Estero"));
        // The municipality and state recordsets are closed again after each look-up.
        QVERIFY(!DE.rsComuni.isOpen() && !DE.rsStatiEsteri.isOpen());

        // Leaving again without a change looks up again only after a refusal.
        UiScript::clear();
        // Queued for the case where leaving again asks once more. After a successful look-up no
        // question appears.
        UiScript::answerNext(MsgResult::No);
        w.txtcomleg_GotFocus();
        w.txtcomleg_LostFocus();
        // One question exactly when the previous leave set RicontrollaComune.
        QCOMPARE(UiScript::boxes().size(), w.RicontrollaComune ? 1 : 0);
    }

    // Clearing the municipality empties and re-enables the province with no focus events, so the
    // reaction comes from the text change itself.
    void comuneSvuotato()
    {
        Operator w;
        figlio<QLineEdit>(w, "txtProvLeg")->setEnabled(false);
        figlio<QLineEdit>(w, "txtcomleg")->clear();
        QCOMPARE(figlio<QLineEdit>(w, "txtProvLeg")->text(), QString());
        QVERIFY(figlio<QLineEdit>(w, "txtProvLeg")->isEnabled());
    }

    void statoEsteroDalPicker()
    {
        Operator w;
        // Registers a callback that receives the TabNaz picker when it opens; here it picks row 1
        // and confirms.
        allApertura<TabNaz>([](TabNaz *picker) {
            picker->findChild<QTableWidget *>("GrdNaz")->setCurrentCell(1, 0);
            picker->findChild<QToolButton *>("cmdSele2")->click();
        });
        w.cmdStatoEstero_Click();
        QCOMPARE(figlio<QLineEdit>(w, "txtcomleg")->text(), QString("GERMANIA"));
        QCOMPARE(figlio<QLineEdit>(w, "txtProvLeg")->text(), QString());
        QVERIFY(!figlio<QLineEdit>(w, "txtProvLeg")->isEnabled());
        // Passes with an empty province because the birthplace is foreign.
        QVERIFY(w.ControllaDati()); // a foreign birthplace needs no province

        // Left without a choice: nothing changes.
        allApertura<TabNaz>([](TabNaz *picker) { picker->findChild<QToolButton *>("cmdEsci2")->click(); });
        // Set after registering the picker's exit, so leaving without a choice must keep TORINO.
        figlio<QLineEdit>(w, "txtcomleg")->setText("TORINO");
        w.cmdStatoEstero_Click();
        QCOMPARE(figlio<QLineEdit>(w, "txtcomleg")->text(), QString("TORINO"));
    }

    // Choosing a municipality in the picker fills its province code and re-enables a province box
    // disabled by a foreign state. The busy state is released afterwards.
    void comuneDalPicker()
    {
        Operator w;
        figlio<QLineEdit>(w, "txtProvLeg")->setEnabled(false); // as after a foreign state
        allApertura<TabComu>([](TabComu *picker) {
            picker->GrdComu->setCurrentCell(0, 0); // ROMA, the first by name
            picker->cmdSele2->click();
        });
        w.cmdComuNasc_Click();
        QCOMPARE(figlio<QLineEdit>(w, "txtcomleg")->text(), QString("ROMA"));
        QCOMPARE(figlio<QLineEdit>(w, "txtProvLeg")->text(), QString("RM"));
        QVERIFY(figlio<QLineEdit>(w, "txtProvLeg")->isEnabled());
        QVERIFY(!Hourglass::isBusy());

        allApertura<TabComu>([](TabComu *picker) { picker->cmdEsci2->click(); });
        w.cmdComuNasc_Click();
        // Leaving the picker without a choice keeps the province from the earlier pick.
        QCOMPARE(figlio<QLineEdit>(w, "txtProvLeg")->text(), QString("RM"));
    }

    // The window has a picture for background: after a foreign state, a municipality must give back the
    // locked grey province box with its text readable, not a box filled with the picture's black.
    void provinciaLeggibileDopoStatoEstero_data()
    {
        // The two ways back from a foreign state to a municipality: choosing it in the picker, or
        // typing it.
        QTest::addColumn<bool>("dalPicker");
        QTest::newRow("municipality from the picker") << true;
        QTest::newRow("municipality typed") << false;
    }
    void provinciaLeggibileDopoStatoEstero()
    {
        QFETCH(bool, dalPicker);
        Operator w;
        w.show();
        auto *comune = figlio<QLineEdit>(w, "txtcomleg");
        auto *prov = figlio<QLineEdit>(w, "txtProvLeg");
        // Base colour of the province box as loaded, before any foreign state is chosen.
        const QColor grigio = prov->palette().color(QPalette::Active, QPalette::Base);

        allApertura<TabNaz>([](TabNaz *picker) {
            picker->findChild<QTableWidget *>("GrdNaz")->setCurrentCell(0, 0);
            picker->findChild<QToolButton *>("cmdSele2")->click();
        });
        w.cmdStatoEstero_Click();
        QVERIFY(!prov->isEnabled());
        if (dalPicker) {
            allApertura<TabComu>([](TabComu *picker) {
                picker->GrdComu->setCurrentCell(0, 0); // ROMA
                picker->cmdSele2->click();
            });
            w.cmdComuNasc_Click();
        } else {
            w.txtcomleg_GotFocus();
            comune->setText("ROMA");
            w.txtcomleg_LostFocus();
        }
        QCOMPARE(prov->text(), QString("RM"));
        QVERIFY(prov->isEnabled() && prov->isReadOnly());
        // Both Active and Inactive must hold the grey, so the box looks the same whether or not
        // the window has focus.
        for (const auto gruppo : {QPalette::Active, QPalette::Inactive})
            QCOMPARE(prov->palette().color(gruppo, QPalette::Base), grigio);
        const QColor testo = prov->palette().color(QPalette::Active, QPalette::Text);
        // qGray gives a 0 to 255 brightness. A gap over 100 between text and background keeps "RM"
        // readable.
        QVERIFY2(qAbs(qGray(testo.rgb()) - qGray(grigio.rgb())) > 100, qPrintable(testo.name() + " on " + grigio.name()));

        // On screen: the box's inside is the grey, with the darker text of "RM" in it.
        const QImage immagine = prov->grab().toImage();
        // Counts pixels darker than 60 in a grab of the box. A box filled with black exceeds a
        // third of its area, while the text alone does not.
        int scuri = 0;
        for (int y = 0; y < immagine.height(); ++y)
            for (int x = 0; x < immagine.width(); ++x)
                scuri += qGray(immagine.pixel(x, y)) < 60;
        QVERIFY2(scuri < immagine.width() * immagine.height() / 3, qPrintable(QString::number(scuri)));
        // A pixel 6 from the right edge at mid-height lies past the text and must be exactly the
        // grey.
        QCOMPARE(immagine.pixelColor(immagine.width() - 6, immagine.height() / 2), grigio);
    }

    void zeroInizialeLasciandoIlCampo()
    {
        Operator w;
        w.show();
        // The window is made active so that setFocus produces real focus changes.
        QApplication::setActiveWindow(&w);
        auto *gg = figlio<QLineEdit>(w, "txtGGLeg");
        auto *mm = figlio<QLineEdit>(w, "txtMMLeg");
        gg->setFocus();
        gg->setText("7");
        mm->setFocus();
        // Polls because the zero is added when focus leaves the box, through the event loop: "7"
        // becomes "07".
        QTRY_COMPARE(gg->text(), QString("07"));
        QTest::keyClicks(mm, "a"); // a letter: beep and message, not entered
        // The refused letter leaves the loaded month 04 unchanged.
        QCOMPARE(mm->text(), QString("04"));
        QCOMPARE(UiScript::lastBox().text, QString("Carattere non numerico"));
    }

    void comandoPrincipale()
    {
        // Fills the Operator entry of FinestreComandi. The call below opens the window for
        // application 999, which has no row.
        RegistraOperator();
        QVERIFY(bool(FinestreComandi().Operator));
        TestDatabase::setApplication(999);
        FinestreComandi().Operator(); // shows the message, then closes on its first activation
        QCOMPARE(UiScript::boxes().size(), 1);
        // The busy state must be released even though the window closes straight away.
        QVERIFY(!Hourglass::isBusy());
    }

    void aiuto()
    {
        Operator w;
        figlio<QTabWidget>(w, "SSTab1")->setCurrentIndex(1);
        // Selecting tab 1 sets the help context to 2000.
        QCOMPARE(w.ContestoAiuto, 2000);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs each private slot. The moc
// include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestOperator)
#include "tst_operator.moc"
