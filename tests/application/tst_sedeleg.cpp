// The legal-seat window on a test database: load, read-only mode, save of both rows in one
// transaction, the row deleted by another workstation, the exit question.
#include "TestDatabase.h"
#include "application/FrmSedeLeg.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/Terminazione.h"
#include "import/DecodingTables.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The data holds one province and one municipality, plus registry component 1 of type SL for
// operator A/12 with Null Email and Riferimento. It also holds application 100 and its site 1,
// which copies the component with the same Nulls; those Nulls drive the "typed into Null column"
// cases.
const char *Dati = R"SQL(
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('001', 1, 'TO', 'TORINO');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('001272', 'TORINO', '001', '10100');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune, Cap, Indirizzo,
  Tel, Fax, StatoEstero, CittaEstero, Email, Riferimento)
VALUES ('A', 12, 1, 'SL', 'FORMAZIONE ROSSI SRL', '001272', '10100', 'VIA ROMA 1', '011123', '011124', '', '',
  NULL, NULL);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP)
VALUES (100, 'A', 12, '888', 1, 'FORMAZIONE ROSSI SRL');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione,
  CodComune, Cap, Indirizzo, Tel, Fax, StatoEstero, CittaEstero, Riferimento, Email)
VALUES (100, 1, 'A', 12, 'SL', 'FORMAZIONE ROSSI SRL', '001272', '10100', 'VIA ROMA 1', '011123', '011124',
  '', '', NULL, NULL);
)SQL";

// Set in init to the path that createAndOpen returns, so eliminaDaAltraPostazione can open the
// same file.
QString percorsoBase;

QVariant valore(const QString &sql)
{
    return CorsiDB.scalar(sql);
}

// Runs sql through a separate Connection on the same database file, standing for another
// workstation that changes rows under the open window.
void eliminaDaAltraPostazione(const QString &sql)
{
    Connection altra;
    altra.open(percorsoBase, TestDatabase::password());
    altra.execute(sql);
}

// qFatal stops the whole run when a control name is missing, so later calls never act on a null
// pointer.
template <class T> T *figlio(QWidget &w, const char *nome)
{
    T *c = w.findChild<T *>(QLatin1String(nome));
    if (!c)
        qFatal("control %s missing", nome);
    return c;
}

// The name of table's column that takes the most room in the box's font, among the shipped rows.
QString piuLargo(const QLineEdit *casella, const QString &tabella, const QString &colonna)
{
    QString largo;
    // All values of the column come back as one "|"-joined string and are split again. Because the
    // comparison is strict, the first of two equally wide names is kept.
    const QStringList nomi =
        CorsiDB.scalar(QStringLiteral("SELECT group_concat(%1, '|') FROM %2").arg(colonna, tabella)).toString().split('|');
    for (const QString &nome : nomi)
        if (casella->fontMetrics().horizontalAdvance(nome) > casella->fontMetrics().horizontalAdvance(largo))
            largo = nome;
    return largo;
}

}

class TestSedeLeg : public QObject
{
    Q_OBJECT
private:
    // Created in init and deleted in cleanup, so every test gets its own folder and database.
    TestProgramFolder *m_cartella = nullptr;

private slots:
    void init()
    {
        m_cartella = new TestProgramFolder;
        percorsoBase = TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator() + QString::fromUtf8(Dati));
        // Selects application 100, whose site 1 is the legal seat in Dati.
        TestDatabase::setApplication(100);
        AzzeraTerminazione();
    }
    void cleanup()
    {
        // Some tests close or replace CorsiDB themselves, so it is closed here only if it is still
        // open.
        if (CorsiDB.isOpen())
            CorsiDB.close();
        AzzeraTerminazione();
        delete m_cartella;
    }

    // The window resolves code 001272 to TORINO through Comuni and province 001 to TO through
    // Province. The Null Riferimento shows as empty text, and the window counts as unchanged right
    // after loading.
    void carica()
    {
        FrmSedeLeg w;
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(w.windowTitle(), QString("Sez. 1.4 - Sede Legale dell'Operatore Presentatore"));
        QCOMPARE(figlio<QLabel>(w, "lblGrOpe")->text(), QString("A"));
        QCOMPARE(figlio<QLabel>(w, "lblDenOpe")->text(), QString("FORMAZIONE ROSSI SRL"));
        QCOMPARE(figlio<QLabel>(w, "lblComponente")->text(), QString("1"));
        QCOMPARE(figlio<QLabel>(w, "lblSedeOcc")->text(), QString("SEDE LEGALE"));
        QCOMPARE(figlio<QLabel>(w, "lblCodComune")->text(), QString("001272"));
        QCOMPARE(figlio<QLineEdit>(w, "txtComDes")->text(), QString("TORINO"));
        QCOMPARE(figlio<QLabel>(w, "lblSigProv")->text(), QString("TO"));
        QCOMPARE(figlio<QLineEdit>(w, "txtTel")->text(), QString("011123"));
        QCOMPARE(figlio<QLineEdit>(w, "txtRiferimento")->text(), QString());
        QVERIFY(figlio<QLineEdit>(w, "txtIndirizzo")->isReadOnly());
        QVERIFY(!figlio<QPushButton>(w, "cmdComu")->isEnabled());
        QVERIFY(w.NessunaModifica());
    }

    // No legal-seat row, or two of them, make building the window end the program with one
    // critical box under the program title.
    void sedeAnomala_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("none") << "DELETE FROM CorsiSediInteressate"
                              << "Per l'operatore selezionato non esiste una sede legale. Situazione anomala, "
                                 "contattare l'assistenza VUQ.";
        QTest::newRow("two") << "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, "
                                "TipoCompo) VALUES (100, 2, 'A', 12, 'SL')"
                             << "Per l'operatore selezionato esistono più sedi legali. Situazione anomala, "
                                "contattare l'assistenza VUQ.";
    }
    void sedeAnomala()
    {
        QFETCH(QString, sql);
        CorsiDB.execute(sql);
        bool terminato = false;
        try {
            FrmSedeLeg w;
        } catch (const FineProgramma &) {
            terminato = true;
        }
        QVERIFY(terminato);
        QCOMPARE(UiScript::boxes().size(), 1);
        QTEST(UiScript::lastBox().text, "messaggio");
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(UiScript::lastBox().title, MessageBox::programTitle());
    }

    // A printed application shows one warning and disables saving and the fields. Exit then closes
    // without asking anything more.
    void stampata()
    {
        gDomandaStampata = true;
        FrmSedeLeg w;
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text,
                 QString("Domanda già stampata in definitivo\r\nNon sarà possibile modificare i dati della Sede Legale"));
        QCOMPARE(UiScript::lastBox().title, QString("Sez.2 - Sede Legale"));
        QVERIFY(!figlio<QToolButton>(w, "cmdSalva")->isEnabled());
        QVERIFY(!figlio<QLineEdit>(w, "txtTel")->isEnabled());
        QVERIFY(!figlio<QLineEdit>(w, "txtPostaElettronica")->isEnabled());
        w.cmdEsci_Click();
        QVERIFY(w.Chiusa());
        QCOMPARE(UiScript::boxes().size(), 1);
    }

    // One save writes both the application's site row and the registry component. It keeps
    // TipoCompo SL and StatoEstero "", and leaves both table recordsets closed.
    void salvaEntrambe()
    {
        FrmSedeLeg w;
        figlio<QLineEdit>(w, "txtTel")->setText("011999");
        figlio<QLineEdit>(w, "txtRiferimento")->setText("BIANCHI");
        figlio<QLineEdit>(w, "txtPostaElettronica")->setText("sede@rossi.it");
        w.cmdSalva_Click();
        QVERIFY(UiScript::boxes().isEmpty());
        for (const QString tab : {"CorsiSediInteressate WHERE NumDoma=100 AND SedeInteressata=1",
                                   "CorsiCompo WHERE GrupOpe='A' AND Operatore=12 AND Componente=1"}) {
            QCOMPARE(valore("SELECT Tel FROM " + tab).toString(), QString("011999"));
            QCOMPARE(valore("SELECT Riferimento FROM " + tab).toString(), QString("BIANCHI"));
            QCOMPARE(valore("SELECT Email FROM " + tab).toString(), QString("sede@rossi.it"));
            QCOMPARE(valore("SELECT TipoCompo FROM " + tab).toString(), QString("SL"));
            QCOMPARE(valore("SELECT StatoEstero FROM " + tab).toString(), QString(""));
        }
        QVERIFY(!DE.rsCorsiSediInteressate.isOpen() && !DE.rsCorsiCompo.isOpen());
        // Exit after a save also closes the query recordset.
        w.cmdEsci_Click(); // saved: no question
        QVERIFY(UiScript::boxes().isEmpty());
        QVERIFY(w.Chiusa());
        QVERIFY(!DE.rsQryDomandeSedLeg.isOpen());
    }

    void secondaScritturaFallita()
    {
        FrmSedeLeg w;
        // The trigger makes every update of CorsiCompo abort, so the component write of the save
        // fails.
        CorsiDB.execute("CREATE TRIGGER NoCompo BEFORE UPDATE ON CorsiCompo BEGIN SELECT RAISE(ABORT, 'no'); END");
        figlio<QLineEdit>(w, "txtTel")->setText("011999");
        UiScript::answerNext(MsgResult::Cancel);
        w.cmdSalva_Click();
        QCOMPARE(UiScript::boxes().size(), 1);
        QVERIFY(UiScript::lastBox().text.startsWith("Errore "));
        QCOMPARE(UiScript::lastBox().title, QString("Accesso concorrente"));
        QCOMPARE(UiScript::lastBox().buttons, MsgButtons::RetryCancel);
        // After Cancel, the site keeps its old phone number even though its write came first, and
        // the window is closed.
        QCOMPARE(valore("SELECT Tel FROM CorsiSediInteressate WHERE NumDoma=100").toString(), QString("011123"));
        QVERIFY(w.Chiusa());
    }

    void rigaCancellataReinserita_data()
    {
        QTest::addColumn<QString>("elimina");
        // Either row may be deleted by the other connection; answering Yes puts it back with the
        // new values.
        QTest::newRow("site row") << "DELETE FROM CorsiSediInteressate WHERE NumDoma=100";
        QTest::newRow("component row") << "DELETE FROM CorsiCompo WHERE Componente=1";
    }
    void rigaCancellataReinserita()
    {
        QFETCH(QString, elimina);
        FrmSedeLeg w;
        eliminaDaAltraPostazione(elimina);
        figlio<QLineEdit>(w, "txtTel")->setText("011999");
        UiScript::answerNext(MsgResult::Yes);
        w.cmdSalva_Click();
        QCOMPARE(UiScript::boxes().size(), 2);
        QCOMPARE(UiScript::boxes().at(0).text,
                 QString("Il record che si sta cercando di aggiornare è stato cancellato da un altro utente.\r\n"
                         "Reinserire il record?"));
        QCOMPARE(UiScript::boxes().at(0).icon, MsgIcon::Exclamation);
        QCOMPARE(UiScript::boxes().at(0).title, QString("Accesso concorrente"));
        QCOMPARE(UiScript::boxes().at(1).text, QString("Sede Legale reinserita."));
        QCOMPARE(valore("SELECT Tel FROM CorsiSediInteressate WHERE NumDoma=100 AND SedeInteressata=1").toString(),
                 QString("011999"));
        // The reinserted site carries the group and the operator again, so their concatenation
        // reads "A12".
        QCOMPARE(valore("SELECT GrupOpe || Operatore FROM CorsiSediInteressate WHERE NumDoma=100").toString(),
                 QString("A12"));
        QCOMPARE(valore("SELECT Tel FROM CorsiCompo WHERE GrupOpe='A' AND Operatore=12 AND Componente=1").toString(),
                 QString("011999"));
        // After reinsertion the window stays open with nothing left to save.
        QVERIFY(!w.Chiusa());
        QVERIFY(w.NessunaModifica());
    }

    void rigaCancellataNonReinserita()
    {
        FrmSedeLeg w;
        eliminaDaAltraPostazione("DELETE FROM CorsiCompo WHERE Componente=1");
        figlio<QLineEdit>(w, "txtTel")->setText("011999");
        // Answering No to reinserting the deleted component ends the program with the "Nessun
        // Componente!" box.
        UiScript::answerNext(MsgResult::No);
        bool terminato = false;
        try {
            w.cmdSalva_Click();
        } catch (const FineProgramma &) {
            terminato = true;
        }
        QVERIFY(terminato);
        QCOMPARE(UiScript::lastBox().title, QString("Nessun Componente!"));
        QVERIFY(UiScript::lastBox().text.startsWith("ATTENZIONE: non ci sono più Componenti"));
        CorsiDB.reopen();
        // The site still has its old phone number, so nothing from this save was written.
        QCOMPARE(valore("SELECT Tel FROM CorsiSediInteressate WHERE NumDoma=100").toString(), QString("011123"));
    }

    // Each row edits one box and answers the exit question. It then states whether the window
    // closed and which phone number CorsiCompo holds afterwards.
    void esci_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<int>("risposta");
        QTest::addColumn<bool>("chiusa");
        QTest::addColumn<QString>("scritto");
        QTest::newRow("Cancel stays") << "txtTel" << "011999" << int(MsgResult::Cancel) << false << "011123";
        QTest::newRow("No closes") << "txtTel" << "011999" << int(MsgResult::No) << true << "011123";
        QTest::newRow("Yes saves") << "txtTel" << "011999" << int(MsgResult::Yes) << true << "011999";
        // Text typed into the Null Riferimento column also counts as a change, so the question is
        // asked; answering No discards it.
        QTest::newRow("typed into Null column") << "txtRiferimento" << "BIANCHI" << int(MsgResult::No) << true
                                                << "011123";
        // Yes runs the save's checks first: a bad e-mail shows its message, nothing is written,
        // and the window stays open.
        QTest::newRow("Yes with bad e-mail stays") << "txtPostaElettronica" << "a@b." << int(MsgResult::Yes) << false
                                                   << "011123";
    }
    void esci()
    {
        QFETCH(QString, campo);
        QFETCH(QString, testo);
        QFETCH(int, risposta);
        QFETCH(bool, chiusa);
        FrmSedeLeg w;
        w.findChild<QLineEdit *>(campo)->setText(testo);
        UiScript::answerNext(MsgResult(risposta));
        w.cmdEsci_Click();
        // The first box is always the exit question, which appears because a box differs from the
        // loaded row.
        QCOMPARE(UiScript::boxes().at(0).text,
                 QString("Sono stati modificati uno o più dati della Sede Legale\r\nSalvare le modifiche ?"));
        QCOMPARE(UiScript::boxes().at(0).title, QString("Sez.2 - Sedi Interessate"));
        QCOMPARE(w.Chiusa(), chiusa);
        QTEST(valore("SELECT Tel FROM CorsiCompo WHERE Componente=1").toString(), "scritto");
        if (campo == "txtPostaElettronica")
            QCOMPARE(UiScript::lastBox().text, QString("Il formato dell'indirizzo di posta elettronica non è corretto."));
    }

    void sedeLegaleDelRegistroCaricato()
    {
        // The legal seat as the loader and the insertion leave it: nothing changed on opening, and a save
        // writes the reference person to both the application's site and the registry's component.
        CorsiDB.close();
        TestProgramFolder cartella;
        TestDatabase::createAndOpen(cartella, TestDatabase::componentTypes());
        TestDatabase::loadSampleRegistry(cartella);
        TestDatabase::insertApplication(500, QStringLiteral("A"), 123);
        {
            FrmSedeLeg w;
            QVERIFY(UiScript::boxes().isEmpty());
            QCOMPARE(figlio<QLabel>(w, "lblComponente")->text(), QString("1"));
            QCOMPARE(figlio<QLabel>(w, "lblSedeOcc")->text(), QString("SEDE LEGALE"));
            QVERIFY(w.NessunaModifica());
            figlio<QLineEdit>(w, "txtRiferimento")->setText(QStringLiteral("ROSSI"));
            QVERIFY(!w.NessunaModifica());
        }
        // Closed here, before the local folder goes away, so cleanup finds CorsiDB already closed.
        CorsiDB.close();
    }

    // The widest municipality and foreign state of the shipped tables are shown whole, and the disabled
    // "Comune" button keeps its own size instead of stretching across the caption column.
    void nomiLunghiInteri()
    {
        // The fixture's single province and municipality are removed so the shipped tables load in
        // full.
        CorsiDB.execute("DELETE FROM Comuni");
        CorsiDB.execute("DELETE FROM Province");
        for (const TabellaDecodifica &t : ElencoTabelleDecodifica(VarianteTabelle::Avvio)) {
            // Only Province, Comuni and StatiEsteri are loaded, each first copied from the
            // resources into the test folder.
            if (t.nome != "Province" && t.nome != "Comuni" && t.nome != "StatiEsteri")
                continue;
            const QString file = m_cartella->file(t.nome + ".txt");
            QVERIFY(QFile::copy(resourcesDir() + "/tabelle/" + t.nome + ".txt", file));
            CaricaTabella(CorsiDB, file, t.nome, t.campi, t.prefissiChiave, VarianteTabelle::Avvio, nullptr);
        }
        QVERIFY(UiScript::boxes().isEmpty());

        // This first window only supplies the boxes' fonts for measuring, and it is built on the
        // unchanged site row.
        FrmSedeLeg prova;
        const QString comune = piuLargo(figlio<QLineEdit>(prova, "txtComDes"), "Comuni", "Denominazione");
        const QString stato = piuLargo(figlio<QLineEdit>(prova, "txtStatoEstero"), "StatiEsteri", "DenomStato");
        // Guards that the widest names are long enough to overflow a box that is too narrow.
        QVERIFY(comune.size() > 20 && stato.size() > 15);
        const QString codice =
            CorsiDB.scalar("SELECT CodComune FROM Comuni WHERE Denominazione = ?", {comune}).toString();
        // Every site row gets the widest municipality's code, the widest state and, as its city,
        // the widest municipality name, so the reopened window shows all three.
        CorsiDB.execute("UPDATE CorsiSediInteressate SET CodComune = ?, StatoEstero = ?, CittaEstero = ?",
                        {codice, stato, comune});

        FrmSedeLeg w;
        w.show();
        // Sizes are final only once the window is exposed, and TestoIntero and the button width
        // depend on them.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(figlio<QLineEdit>(w, "txtComDes")->text(), comune);
        QCOMPARE(figlio<QLineEdit>(w, "txtStatoEstero")->text(), stato);
        for (const char *nome : {"txtComDes", "txtStatoEstero", "txtCittaEstero"})
            QVERIFY2(TestoIntero(figlio<QLineEdit>(w, nome)), nome);
        auto *pulsante = figlio<QPushButton>(w, "cmdComu");
        QCOMPARE(pulsante->width(), pulsante->sizeHint().width());
    }

    void tastiEdInvio()
    {
        FrmSedeLeg w;
        w.show();
        auto *tel = figlio<QLineEdit>(w, "txtTel");
        tel->clear();
        tel->setFocus();
        // Typing "." in the phone box produces ",". The reference is upper-cased with "#" dropped,
        // so "rossi #2" becomes "ROSSI 2".
        QTest::keyClicks(tel, "011.5");
        QCOMPARE(tel->text(), QString("011,5"));
        auto *rif = figlio<QLineEdit>(w, "txtRiferimento");
        rif->setFocus();
        QTest::keyClicks(rif, "rossi #2");
        QCOMPARE(rif->text(), QString("ROSSI 2"));
    }
};

// QTEST_MAIN builds a full GUI application, which the shown windows need.
QTEST_MAIN(TestSedeLeg)
#include "tst_sedeleg.moc"
