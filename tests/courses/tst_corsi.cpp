/*
 * Tests the course editor Corsi, with its course list EleCorsi and site picker SelComp, and the
 * numeric boxes of Operator and Componen. All of it runs against one database, created for the
 * whole run from the sample operator and the course fixture rows. init selects application 100 and
 * site 1 and empties CorsiProp, so each test builds its own courses with corso(), drives the
 * window through its public slots or simulated keys, and reads widgets by object name and stored
 * values by SQL. Message boxes are scripted: answers are queued with UiScript before the call that
 * asks, and the boxes shown are read back afterwards.
 */
#include "CorsiDatiProva.h"
#include "TestDatabase.h"
#include "application/Componen.h"
#include "application/Operator.h"
#include "courses/Corsi.h"
#include "courses/EleCorsi.h"
#include "courses/SelComp.h"
#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/KeystrokeFilters.h"
#include "ground/Terminazione.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "transmission/mdCreaFileTrasm.h"

#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

namespace {

// A stored course of action E.1.<azione> at a site of application 100: FF, 20 days of 8 hours at 150.
void corso(int sede, const QString &codice, const QString &nome, const QString &azione = QStringLiteral("01"),
           const QVariant &compo = QVariant(), double parametro = 150)
{
    // The bound values fill the placeholders in order. The total is stored as the parameter times
    // the 20 days, e.g. 150 gives 3000, whatever the cost table says, and a null compo stores
    // CompoResp as NULL.
    CorsiDB.execute(QStringLiteral(
                        "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, CompoResp, DenCorso, "
                        "CodAsse, CodMisura, CodAzione, Tipologia, TipoFormazione, CodQualif, DataAvvio, CodDest, CodCert, "
                        "CodPerc, NumAll, NumeroGiornate, NumeroOrePerGiorn, CodOra, CodGruppo, CodSpesa, ParametroSpesa, "
                        "Parametro, TotaleSpesa) VALUES (100, ?, ?, 'A', 12, ?, ?, 'E', '1', ?, '1', 'FF', '', "
                        "'01/02/2018', 1, 1, 2, 12, 20, 8, 1, '1', '11', ?, ?, ?)"),
                    {sede, codice, compo, nome, azione, parametro, parametro, parametro * 20});
}

void sede(int codice)
{
    // Selects the site that the editor opens on. gWhereSede is built from the current gNumDoma,
    // e.g. site 1001 of application 100 gives "NumDoma=100 AND SedeInteressata=1001".
    gSedeInteressata = QString::number(codice);
    gDenSedeInteressata = QStringLiteral("SEDE DI PROVA - SO - VIA DI PROVA 1");
    gWhereSede = QStringLiteral("NumDoma=%1 AND SedeInteressata=%2").arg(gNumDoma).arg(codice);
}

template <class T>
T *figlio(QWidget &f, const char *nome)
{
    // Aborts the whole run when the child is missing, so a renamed widget fails at once instead of
    // crashing on a null pointer.
    T *w = f.findChild<T *>(QLatin1String(nome));
    if (!w)
        qFatal("no child %s", nome);
    return w;
}

// The twelve buttons, left to right, as 0/1.
QString pulsanti(Corsi &f)
{
    QString s;
    // One character per button in this order, so "001111111111" means that only First and Previous
    // are disabled.
    for (const char *n : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "cmdVai", "cmdAiuto", "cmdInserisci",
                          "cmdDuplica", "cmdStampa", "cmdElimina", "cmdSalva", "cmdEsci"})
        s += figlio<QToolButton>(f, n)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

QString navigazione(Corsi &f)
{
    // The first five characters: First, Previous, Next, Last and Vai.
    return pulsanti(f).left(5);
}

void scegli(Corsi &f, const char *lista, const QString &inizio)
{
    QComboBox *c = figlio<QComboBox>(f, lista);
    int i = 0;
    // Takes the first item that starts with the prefix, or the first empty item when the prefix is
    // empty. The callers' prefixes end in blanks, so "E  " matches "E  Asse E" but not another
    // code that merely begins with E.
    while (i < c->count() && !(inizio.isEmpty() ? c->itemText(i).isEmpty() : c->itemText(i).startsWith(inizio)))
        ++i;
    if (i >= c->count())
        qFatal("no item %s in %s", qPrintable(inizio), lista);
    c->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the slots
    // that a user's click would run.
    emit c->activated(i);
}

QString testo(Corsi &f, const char *nome)
{
    // Tries a line edit first, then a combo box, then a label; a name that is none of these aborts
    // the run.
    if (QLineEdit *e = f.findChild<QLineEdit *>(QLatin1String(nome)))
        return e->text();
    if (QComboBox *c = f.findChild<QComboBox *>(QLatin1String(nome)))
        return c->currentText();
    return figlio<QLabel>(f, nome)->text();
}

void scrivi(Corsi &f, const char *nome, const QString &valore)
{
    figlio<QLineEdit>(f, nome)->setText(valore);
}

QStringList voci(Corsi &f, const char *lista)
{
    QStringList v;
    QComboBox *c = figlio<QComboBox>(f, lista);
    for (int i = 0; i < c->count(); ++i)
        v << c->itemText(i);
    return v;
}

// Fills a new course on screen that passes every rule (E.1.01, FF, 20 days of 8 hours).
void compila(Corsi &f, const QString &nome = QStringLiteral("NUOVO CORSO"))
{
    // Items are picked by code and separator, e.g. "E  " and "01  ". Twenty days of 8 hours give
    // parameter 150, as preventivo shows.
    scrivi(f, "txtQuali", nome);
    scegli(f, "cmbAsse", "E  ");
    scegli(f, "cmbMisura", "1  ");
    scegli(f, "cmbAzione", "01  ");
    scegli(f, "CmbTipologia", "Corso di qualificazione");
    scegli(f, "cmbTipoForm", "FF");
    scrivi(f, "txtGGDataAvvio", "01");
    scrivi(f, "txtMMDataAvvio", "02");
    scrivi(f, "txtAAAADataAvvio", "2018");
    scrivi(f, "txtNumAll", "12");
    scrivi(f, "txtGiornate", "20");
    scrivi(f, "txtOreGiorno", "8");
    // The responsible component is enabled only for an occasional site; there, component 2 is
    // chosen.
    if (figlio<QComboBox>(f, "cmbCompoResp")->isEnabled())
        scegli(f, "cmbCompoResp", "2 ");
}

QStringList codici(int sede = 1)
{
    QStringList c;
    Recordset rs;
    // Codes of application 100 at one site, read straight from the table in code order.
    rs.open(CorsiDB, QStringLiteral("SELECT Corso FROM CorsiProp WHERE NumDoma = 100 AND SedeInteressata = ? ORDER BY Corso"),
            {sede});
    for (; !rs.eof(); rs.MoveNext())
        c << rs.Field(0).toString();
    return c;
}

QVariant colonna(const QString &nome, const QString &codice, int sede = 1)
{
    // The column name is pasted into the query text, while the site and the code are bound.
    return CorsiDB.scalar(QStringLiteral("SELECT %1 FROM CorsiProp WHERE NumDoma = 100 AND SedeInteressata = ? AND Corso = ?")
                              .arg(nome),
                          {sede, codice});
}

QStringList titoli()
{
    QStringList t;
    for (const ShownBox &b : UiScript::boxes())
        t << b.title;
    return t;
}

} // namespace

class TestCorsi : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_cartella = nullptr;

private slots:
    void initTestCase()
    {
        // The database is built once for the run. init empties CorsiProp, so tests share only the
        // fixture rows.
        UiScript::enable();
        m_cartella = new TestProgramFolder;
        TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiCorsiProva));
    }
    void cleanupTestCase()
    {
        CorsiDB.close();
        delete m_cartella;
    }
    void init()
    {
        AzzeraTerminazione();
        UiScript::clear();
        // The print hook is cleared, so a replacement set by one test does not reach the next.
        StampaBozzaCorso() = nullptr;
        TestDatabase::setApplication(100);
        sede(1);
        CorsiDB.execute(QStringLiteral("DELETE FROM CorsiProp"));
        // The sample's types are written in capitals; a case may have spelled one otherwise.
        CorsiDB.executeScript(QStringLiteral("UPDATE CorsiCompo SET TipoCompo = upper(TipoCompo);"
                                             "UPDATE CorsiSediInteressate SET TipoCompo = upper(TipoCompo);"));
    }
    void cleanup()
    {
        // Every test must leave the course recordset closed and the hourglass idle, including
        // tests that replace the print hook.
        QVERIFY(!DE.rsQryCorsi.isOpen());
        QVERIFY(!Hourglass::isBusy());
    }

    void sedeVuotaOffreInserimento_data()
    {
        QTest::addColumn<bool>("si");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    // With no course at the site, showing the editor asks once whether to insert one. Yes opens an
    // insertion, No keeps the empty-site state, and in both cases nothing is stored.
    void sedeVuotaOffreInserimento()
    {
        QFETCH(bool, si);
        // The answer is queued before the window exists, because the question is asked when the
        // window is first shown.
        UiScript::answerNext(si ? MsgResult::Yes : MsgResult::No);
        {
            Corsi f;
            // Before the window is shown, the empty site enables only Aiuto, Inserisci and Esci.
            QCOMPARE(pulsanti(f), QStringLiteral("000001100001"));
            QVERIFY(!figlio<QLineEdit>(f, "txtQuali")->isEnabled());
            f.show();
            QVERIFY(QTest::qWaitForWindowActive(&f));
            QTRY_COMPARE(UiScript::boxes().size(), 1);
            QCOMPARE(UiScript::lastBox().text, QStringLiteral("Nessun corso.\r\nVuoi inserirne uno ? "));
            QCOMPARE(UiScript::lastBox().title, QStringLiteral("Corsi proposti"));
            QCOMPARE(f.InserimentoInCorso(), si);
            QCOMPARE(figlio<QLineEdit>(f, "txtQuali")->isEnabled(), si);
            // Yes turns off Inserisci and turns on Salva, giving "000001000011".
            QCOMPARE(pulsanti(f), si ? QStringLiteral("000001000011") : QStringLiteral("000001100001"));
            if (si)
                QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(figlio<QLineEdit>(f, "txtQuali")));
            // Asked once only.
            f.hide();
            f.show();
            // Lets the second show event be handled, so a second question would already be among
            // the boxes.
            QTest::qWait(20);
            QCOMPARE(UiScript::boxes().size(), 1);
            UiScript::answerNext(MsgResult::No);
            // After Yes a new course is pending, so Esci asks about it and the queued No discards
            // it.
            f.cmdEsci_Click();
            QCOMPARE(f.Chiusa(), true);
            QCOMPARE(UiScript::boxes().size(), si ? 2 : 1); // a new course always asks
        }
        QVERIFY(codici().isEmpty());
    }

    // The state table: button sets of each state.
    void statiEPulsanti_data()
    {
        QTest::addColumn<int>("corsi");
        QTest::addColumn<bool>("stampata");
        QTest::addColumn<QString>("azione");
        QTest::addColumn<QString>("attesi");
        QTest::addColumn<bool>("campi");
        // On the first of two courses, First and Previous are off and the rest are on.
        QTest::newRow("Consultazione, two courses") << 2 << false << "" << "001111111111" << true;
        // A single course leaves nowhere to move, so the first five buttons are all off.
        QTest::newRow("Consultazione, one course") << 1 << false << "" << "000001111111" << true;
        QTest::newRow("Inserimento") << 2 << false << "Inserisci" << "000001000011" << true;
        QTest::newRow("Inserimento by Duplica") << 2 << false << "Duplica" << "000001000011" << true;
        // No course and no insertion: only Aiuto, Inserisci and Esci are on, and the fields are
        // disabled.
        QTest::newRow("SedeVuota") << 0 << false << "" << "000001100001" << false;
        // A sent application keeps the moves, Vai, Aiuto, Stampa and Esci, but no button that
        // writes.
        QTest::newRow("SolaLettura, two courses") << 2 << true << "" << "001111001001" << false;
        QTest::newRow("SolaLettura, no course") << 0 << true << "" << "000001000001" << false;
    }
    void statiEPulsanti()
    {
        QFETCH(int, corsi);
        QFETCH(bool, stampata);
        QFETCH(QString, azione);
        QFETCH(QString, attesi);
        QFETCH(bool, campi);
        for (int i = 1; i <= corsi; ++i)
            corso(1, QStringLiteral("000%1").arg(i), QStringLiteral("CORSO %1").arg(i));
        // The application is selected again with the printed flag, then the site is selected
        // again, as init does.
        TestDatabase::setApplication(100, stampata);
        sede(1);
        Corsi f;
        if (stampata) {
            QCOMPARE(UiScript::lastBox().text,
                     QStringLiteral("Domanda già inviata alla Provincia\r\nNon sarà possibile modificare i dati dei corsi"));
            QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
        }
        if (azione == QLatin1String("Inserisci"))
            f.cmdInserisci_Click();
        else if (azione == QLatin1String("Duplica"))
            f.cmdDuplica_Click();
        // The expected strings follow pulsanti's order; e.g. "000001000011" in insertion means
        // only Aiuto, Salva and Esci are on.
        QCOMPARE(pulsanti(f), attesi);
        // Values the user cannot change now read as well as editable ones.
        QCOMPARE(ValoriIlleggibili(&f), QStringList());
        // These three fields stand for the editable ones: they are off for an empty site or a sent
        // application.
        QCOMPARE(figlio<QLineEdit>(f, "txtQuali")->isEnabled(), campi);
        QCOMPARE(figlio<QComboBox>(f, "cmbAsse")->isEnabled(), campi);
        QCOMPARE(figlio<QLineEdit>(f, "txtNumAll")->isEnabled(), campi);
        // Only an occasional site enables the responsible component.
        QVERIFY(!figlio<QComboBox>(f, "cmbCompoResp")->isEnabled());
        // No is queued for the states with a pending change; the other states close without
        // asking.
        UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
    }

    void navigazioneTraICorsi()
    {
        for (const char *c : {"0001", "0002", "0003"})
            corso(1, QLatin1String(c), QStringLiteral("CORSO ") + QLatin1String(c));
        Corsi f;
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0001"));
        // On the first of three courses the string is "00111", on the middle one every move is on,
        // and on the last it is "11001".
        QCOMPARE(navigazione(f), QStringLiteral("00111"));
        f.NavigaCorsi(QStringLiteral("Successivo"));
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0002"));
        QCOMPARE(navigazione(f), QStringLiteral("11111"));
        f.NavigaCorsi(QStringLiteral("Successivo"));
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0003"));
        QCOMPARE(navigazione(f), QStringLiteral("11001"));
        f.NavigaCorsi(QStringLiteral("Precedente"));
        QCOMPARE(navigazione(f), QStringLiteral("11111"));
        f.NavigaCorsi(QStringLiteral("Precedente"));
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0001"));
        QCOMPARE(navigazione(f), QStringLiteral("00111"));
        f.NavigaCorsi(QStringLiteral("Ultimo"));
        QCOMPARE(testo(f, "txtQuali"), QStringLiteral("CORSO 0003"));
        QCOMPARE(navigazione(f), QStringLiteral("11001"));
        f.NavigaCorsi(QStringLiteral("Primo"));
        QCOMPARE(navigazione(f), QStringLiteral("00111"));
        QVERIFY(UiScript::boxes().isEmpty());
        f.cmdEsci_Click();
    }

    // A course name longer than its box shows its start, whatever set it last; the header shows as much
    // of the name last loaded as fits, cut with "…", and the whole name in its tip.
    void nomeLungoDallInizio_data()
    {
        QTest::addColumn<int>("azione");
        QTest::newRow("opening") << 0;
        QTest::newRow("after a move") << 1;
        QTest::newRow("after leaving the box") << 2;
        QTest::newRow("after saving") << 3;
        QTest::newRow("after leaving the box twice unchanged") << 4;
        QTest::newRow("after Duplica") << 5;
    }
    void nomeLungoDallInizio()
    {
        QFETCH(int, azione);
        const QString lungo = QStringLiteral("TECNICO SUPERIORE PER L'AMMINISTRAZIONE E LA GESTIONE DELLE IMPRESE CON "
                                             "ESTRAZIONE CON MODULI DI LINGUA INGLESE E INFORMATICA AVANZATA");
        corso(1, QStringLiteral("0001"), lungo);
        corso(1, QStringLiteral("0002"), QStringLiteral("AGGIORNAMENTO ") + lungo);
        Corsi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto *nome = figlio<QLineEdit>(f, "txtQuali");
        // caricato is the name last loaded, which the header and its tip follow; mostrato is what
        // the box holds.
        QString caricato = lungo;
        QString mostrato = lungo;
        nome->setFocus();
        if (azione == 1) {
            f.NavigaCorsi(QStringLiteral("Successivo"));
            // Moving loads the second course, so the box and the header both take its name.
            caricato = mostrato = QStringLiteral("AGGIORNAMENTO ") + lungo;
        } else if (azione == 4) {
            // In, End, Tab, twice, without an edit.
            for (int volta = 0; volta < 2; ++volta) {
                nome->setFocus();
                QTRY_VERIFY(nome->hasFocus());
                QTest::keyClick(nome, Qt::Key_End);
                QTest::keyClick(nome, Qt::Key_Tab);
                QTRY_VERIFY(!nome->hasFocus());
                // Each time the box is left the cursor goes back to 0, so the start of the name is
                // what shows.
                QCOMPARE(nome->cursorPosition(), 0);
            }
        } else if (azione == 5) {
            // Once in and out first: the box then reports no edit of its own on leaving.
            QTest::keyClick(nome, Qt::Key_Tab);
            QTRY_VERIFY(!nome->hasFocus());
            nome->setFocus();
            QTRY_VERIFY(nome->hasFocus());
            QTest::keyClick(nome, Qt::Key_End);
            // Duplica runs while the cursor stands at the end, and the copy must still show the
            // start of the name.
            f.cmdDuplica_Click();
        } else if (azione >= 2) {
            // Typed at the end of the name: the cursor stands there.
            QTest::keyClick(nome, Qt::Key_End);
            QTest::keyClicks(nome, QStringLiteral(" 2"));
            // The box now holds the name plus " 2", but the header keeps the name that was loaded.
            mostrato = lungo + QStringLiteral(" 2");
            if (azione == 2) {
                figlio<QLineEdit>(f, "txtGGDataAvvio")->setFocus();
                QTRY_VERIFY(!nome->hasFocus());
            } else {
                // The header keeps the name of the last load.
                QVERIFY(f.SalvaCorso());
                // The stored name is the edited one, even though the header still shows the loaded
                // name.
                QCOMPARE(colonna("DenCorso", "0001").toString(), mostrato);
            }
        }
        QCOMPARE(nome->text(), mostrato);
        QVERIFY(!TestoIntero(nome));
        QCOMPARE(nome->cursorPosition(), 0);

        QLabel *testata = figlio<QLabel>(f, "lblQuali");
        QCOMPARE(testata->toolTip(), caricato);
        // The header ends in "…", the text before it is the start of the loaded name, and the
        // whole header fits inside the label.
        QVERIFY2(testata->text().endsWith(QChar(0x2026)), qPrintable(testata->text()));
        QVERIFY(caricato.startsWith(testata->text().chopped(1)));
        QVERIFY(testata->fontMetrics().horizontalAdvance(testata->text()) <= testata->contentsRect().width());
        // More room shows more of the name.
        const QString stretto = testata->text();
        // Widening by 200 pixels must lengthen the shown prefix; QTRY waits for the resize to
        // reach the label.
        f.setFixedSize(f.width() + 200, f.height());
        QTRY_VERIFY(testata->text().size() > stretto.size());
        QVERIFY(caricato.startsWith(testata->text().chopped(1)));
        // Rows 2 and 5 leave a change unsaved (an edit, or a pending copy), so Esci asks and No is
        // queued.
        if (azione == 2 || azione == 5)
            UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
    }

    // A name copied from a table cell ends in CR LF: the line breaks are taken and become blanks when the
    // box is left, and the name is stored so; every other control character is refused where it is pasted.
    void aCapoIncollatiPuliti_data()
    {
        QTest::addColumn<QString>("incollato");
        QTest::addColumn<QString>("mostrato"); // after leaving the box
        QTest::addColumn<bool>("rifiutato");
        // A blank is typed before the paste, so every expected name starts with "CORSO ". CR and
        // LF each become one blank, which gives two blanks for CR LF.
        QTest::newRow("CR LF at the end") << "CUOCO\r\n" << "CORSO CUOCO  " << false;
        QTest::newRow("a lone LF") << "CUOCO\nBASE" << "CORSO CUOCO BASE" << false;
        QTest::newRow("a lone CR") << "CUOCO\rBASE" << "CORSO CUOCO BASE" << false;
        // On leaving the box, "#" is written out as "SHARP", as in the round trip below.
        QTest::newRow("'#' and CR LF") << "#1\r\n" << "CORSO SHARP1  " << false;
        // The paste is refused, so only the typed "CORSO " is left, and that is what gets stored.
        QTest::newRow("tab") << "CUOCO\tBASE" << "CORSO " << true;
        QTest::newRow("Ctrl-Z beside a line break") << "CUOCO\x1a\r\n" << "CORSO " << true;
    }
    void aCapoIncollatiPuliti()
    {
        QFETCH(QString, incollato);
        QFETCH(QString, mostrato);
        QFETCH(bool, rifiutato);
        corso(1, QStringLiteral("0001"), QStringLiteral("CORSO"));
        Corsi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto *nome = figlio<QLineEdit>(f, "txtQuali");
        nome->setFocus();
        QTRY_VERIFY(nome->hasFocus());
        QTest::keyClick(nome, Qt::Key_End);
        QTest::keyClicks(nome, QStringLiteral(" "));
        // A refusal adds exactly one beep and one box; an accepted paste adds neither.
        const int segnali = ContaSegnaliAcustici();
        QApplication::clipboard()->setText(incollato);
        QTest::keyClick(nome, Qt::Key_V, Qt::ControlModifier);
        // Lets the paste handling finish before boxes and beeps are counted.
        QCoreApplication::processEvents();
        QCOMPARE(UiScript::boxes().size(), rifiutato ? 1 : 0);
        QCOMPARE(ContaSegnaliAcustici(), segnali + (rifiutato ? 1 : 0));
        if (rifiutato)
            QCOMPARE(UiScript::lastBox().title, QStringLiteral("Carattere non ammesso"));
        figlio<QLineEdit>(f, "txtGGDataAvvio")->setFocus();
        QTRY_VERIFY(!nome->hasFocus());
        QCOMPARE(nome->text(), mostrato);
        // The name is saved as the box shows it after the box was left.
        QVERIFY(f.SalvaCorso());
        QCOMPARE(colonna("DenCorso", "0001").toString(), mostrato);
        f.cmdEsci_Click();
    }

    // Course and site names in the header are shown as written, even when they look like markup: the
    // "…" is placed by the characters shown, and the tip holds the name as typed.
    void nomiInTestataComeScritti_data()
    {
        QTest::addColumn<QString>("etichetta");
        QTest::newRow("course") << "lblQuali";
        QTest::newRow("site") << "lblDenCompo";
    }
    void nomiInTestataComeScritti()
    {
        QFETCH(QString, etichetta);
        const QString nome = QStringLiteral("<b>GRASSETTO</b> & <i>CORSIVO</i>");
        // The site name is set to the same text, so both header labels carry it.
        gDenSedeInteressata = nome;
        corso(1, QStringLiteral("0001"), nome);
        Corsi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto *l = figlio<QLabel>(f, qPrintable(etichetta));
        QTRY_COMPARE(l->text(), nome);
        // The size hint must be wide enough for the characters themselves, not for the text
        // rendered as markup.
        QVERIFY2(l->sizeHint().width() >= l->fontMetrics().horizontalAdvance(nome),
                 qPrintable(QString::number(l->sizeHint().width())));
        const QString suggerimento = l->toolTip();
        QTextDocument documento;
        documento.setHtml(suggerimento);
        // As the tip shows it: read as markup when it looks like markup; a word joiner shows nothing.
        QString mostrato = Qt::mightBeRichText(suggerimento) ? documento.toPlainText() : suggerimento;
        QCOMPARE(mostrato.remove(QChar(0x2060)), nome);
        f.cmdEsci_Click();
    }

    void navigazioneSalvaPrimaOFerma()
    {
        corso(1, "0001", "PRIMO");
        corso(1, "0002", "SECONDO");
        Corsi f;
        // An invalid change stops the move.
        scrivi(f, "txtQuali", QString());
        f.NavigaCorsi(QStringLiteral("Successivo"));
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Inserire la Denominazione del Corso"));
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0001"));
        // A valid change is stored silently, then the move goes on.
        scrivi(f, "txtQuali", QStringLiteral("PRIMO CAMBIATO"));
        // Cleared so that the check below sees only boxes shown by the second move.
        UiScript::clear();
        f.NavigaCorsi(QStringLiteral("Successivo"));
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0002"));
        QCOMPARE(colonna("DenCorso", "0001").toString(), QStringLiteral("PRIMO CAMBIATO"));
        f.cmdEsci_Click();
    }

    void vaiAlCorso()
    {
        for (const char *c : {"0001", "0002", "0003"})
            corso(1, QLatin1String(c), QStringLiteral("CORSO ") + QLatin1String(c));
        Corsi f;
        f.show();
        // The list opens on the course shown; choosing another one moves there.
        auto scegliNellElenco = [](const QString &codice, QString *mostrato) {
            allApertura<EleCorsi>([codice, mostrato](EleCorsi *elenco) {
                QListWidget *lista = elenco->findChild<QListWidget *>(QStringLiteral("lstAllCorsi"));
                if (mostrato)
                    *mostrato = lista->currentItem()->text().left(4);
                const QList<QListWidgetItem *> trovati = lista->findItems(codice, Qt::MatchStartsWith);
                if (trovati.isEmpty()) {
                    elenco->cmdEsci2_Click();
                    return;
                }
                lista->setCurrentItem(trovati.first());
                elenco->cmdSele2_Click();
            });
        };
        QString mostrato;
        scegliNellElenco(QStringLiteral("0002"), &mostrato);
        f.cmdVai_Click();
        QCOMPARE(mostrato, QStringLiteral("0001"));
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0002"));
        // The editor has moved to the middle course, so every navigation button is on.
        QCOMPARE(navigazione(f), QStringLiteral("11111"));
        // Cancelled, or the course on screen chosen: nothing happens, not even a validation.
        scrivi(f, "txtQuali", QString());
        scegliNellElenco(QStringLiteral("0002"), nullptr);
        f.cmdVai_Click();
        QVERIFY(UiScript::boxes().isEmpty());
        // Another course chosen with an invalid change on screen: the move stops, and the course on screen
        // stays the current one, so the next list opens on it.
        scegliNellElenco(QStringLiteral("0003"), nullptr);
        f.cmdVai_Click();
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Inserire la Denominazione del Corso"));
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0002"));
        scegliNellElenco(QStringLiteral("0002"), &mostrato);
        f.cmdVai_Click();
        QCOMPARE(mostrato, QStringLiteral("0002"));
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0002"));
        scrivi(f, "txtQuali", QStringLiteral("CORSO 0002"));
        // A course deleted meanwhile: the search stops at the end and the first course is shown.
        scegliNellElenco(QStringLiteral("0003"), nullptr);
        // A second connection stands for another workstation. The delete is queued on a zero
        // timer, so it runs from an event loop entered during cmdVai_Click rather than before the
        // call.
        Connection altra;
        altra.open(CorsiDB.path(), TestDatabase::password());
        QTimer::singleShot(0, [&altra] { altra.execute(QStringLiteral("DELETE FROM CorsiProp WHERE Corso = '0003'")); });
        f.cmdVai_Click();
        altra.close();
        // 0003 is gone, so the editor does not find the chosen course and falls back to 0001, the
        // first one.
        QCOMPARE(codici(), (QStringList{"0001", "0002"}));
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0001"));
        QCOMPARE(navigazione(f), QStringLiteral("00111"));
        f.cmdEsci_Click();
    }

    void cascata_data()
    {
        QTest::addColumn<QString>("asse");
        QTest::addColumn<QString>("misura");
        QTest::addColumn<QString>("azione");
        QTest::addColumn<QStringList>("formazione");
        QTest::addColumn<QString>("codice");
        QTest::addColumn<QString>("destinatario");
        QTest::addColumn<QStringList>("durata");
        QTest::addColumn<bool>("riferimento");
        const QStringList aula{QString(), "FF - Formazione Frontale", "EL - E-Learning"};
        QTest::newRow("01: FF or EL") << "E  " << "1  " << "01  " << aula << "??" << "1  Disoccupati"
                                      << QStringList{QString()} << false;
        QTest::newRow("03: FF or EL") << "E  " << "1  " << "03  " << aula << "??" << "2  Occupati"
                                      << QStringList{QString()} << false;
        // An action with only the laboratory type offers a single item, already chosen, and its
        // code is LA.
        QTest::newRow("02: LA") << "E  " << "1  " << "02  " << QStringList{"LA - LABORATORIO"} << "LA"
                                << "3  Studenti" << QStringList{QString()} << false;
        QTest::newRow("04: LA") << "E  " << "1  " << "04  " << QStringList{"LA - LABORATORIO"} << "LA"
                                << "1  Disoccupati" << QStringList{QString()} << false;
        // Action 10 has no training type and no recipients, so the list and the code are both
        // empty.
        QTest::newRow("10: none") << "E  " << "1  " << "10  " << QStringList() << "" << "" << QStringList{QString()}
                                  << false;
        // The special action also offers a duration "1" and enables the reference-course box.
        QTest::newRow("special 1.8II.2.04.07") << "1  " << "8II  " << "2.04.07  " << aula << "??"
                                               << "1  Disoccupati" << QStringList{QString(), "1"} << true;
    }
    // Walks the axis, measure and action lists for one row of the table above and checks what each
    // choice fills in below it.
    void cascata()
    {
        QFETCH(QString, asse);
        QFETCH(QString, misura);
        QFETCH(QString, azione);
        QFETCH(QStringList, formazione);
        QFETCH(QString, codice);
        QFETCH(QString, destinatario);
        QFETCH(QStringList, durata);
        QFETCH(bool, riferimento);
        UiScript::answerNext(MsgResult::No);
        Corsi f;
        f.cmdInserisci_Click();
        scegli(f, "cmbAsse", asse);
        // A chosen axis gives the action key as its code followed by two dots, e.g. "E  " gives
        // "E..".
        QCOMPARE(f.ChiaveAzioneCorrente(), CodiceVoceCorso(asse) + QStringLiteral(".."));
        QCOMPARE(testo(f, "cmbMisura"), QString());
        QCOMPARE(voci(f, "cmbAzione"), QStringList{QString()});
        // Choosing only the axis leaves the measure empty, the action list with just its empty
        // item, and no recipients.
        QCOMPARE(figlio<QComboBox>(f, "cmbDest")->count(), 0);
        scegli(f, "cmbMisura", misura);
        scegli(f, "cmbAzione", azione);
        QCOMPARE(voci(f, "cmbTipoForm"), formazione);
        QCOMPARE(f.CodiceTipoFormazione(), codice);
        QCOMPARE(testo(f, "cmbDest"), destinatario);
        QCOMPARE(voci(f, "cmbDurata"), durata);
        QCOMPARE(figlio<QLineEdit>(f, "txtCorsoRifB111")->isEnabled(), riferimento);
        // The activity types of the action, none chosen yet.
        QCOMPARE(testo(f, "CmbTipologia"), QString());
        if (codice == QLatin1String("??")) {
            scegli(f, "cmbTipoForm", "EL");
            QCOMPARE(f.CodiceTipoFormazione(), QStringLiteral("EL"));
            scegli(f, "cmbTipoForm", "");
            QCOMPARE(f.CodiceTipoFormazione(), QString());
        }
        // A new axis empties measure, action and recipients.
        scegli(f, "cmbAsse", "F  ");
        QCOMPARE(voci(f, "cmbMisura"), (QStringList{QString(), "2  Misura F due"}));
        QCOMPARE(voci(f, "cmbAzione"), QStringList{QString()});
        QCOMPARE(figlio<QComboBox>(f, "cmbDest")->count(), 0);
        QCOMPARE(f.ChiaveAzioneCorrente(), QStringLiteral("F.."));
        // The empty axis: the key "..", activity type code 0.
        scegli(f, "cmbAsse", "");
        QCOMPARE(f.ChiaveAzioneCorrente(), QStringLiteral(".."));
        // The empty axis yields the key ".." and the activity type code "0".
        QCOMPARE(f.CodiceTipologia(), QStringLiteral("0"));
        UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
    }

    void preventivo_data()
    {
        QTest::addColumn<QString>("ore");
        QTest::addColumn<QString>("giorni");
        QTest::addColumn<QString>("parametro");
        QTest::addColumn<QString>("totale");
        // 7,5 hours look up the 8-hour row: 150 × 20 days = 3.000,00, shown in Italian number
        // format.
        QTest::newRow("7,5 looks up 8") << "7.5" << "20" << "150" << "3.000,00";
        // 6,5 hours look up the 6-hour row: 120 × 20 = 2.400,00.
        QTest::newRow("6,5 looks up 6") << "6,5" << "20" << "120" << "2.400,00";
        QTest::newRow("Max of a row") << "4" << "1" << "80" << "80,00";
        QTest::newRow("Min of a row") << "5" << "1" << "120" << "120,00";
        // 0,4 hours, like a lone comma, find no row: the parameter is 0 and the total is empty.
        QTest::newRow("hours 0,4") << "0,4" << "1" << "0" << "";
        QTest::newRow("lone comma") << "," << "1" << "0" << "";
        // Days past the range give parameter 0 and a total of "0" rather than an empty one.
        QTest::newRow("days beyond range") << "8" << "99999" << "0" << "0";
    }
    // Starts a valid insertion, empties days and hours, types them again, then reads the parameter
    // and total labels.
    void preventivo()
    {
        QFETCH(QString, ore);
        QFETCH(QString, giorni);
        QFETCH(QString, parametro);
        QFETCH(QString, totale);
        UiScript::answerNext(MsgResult::No);
        Corsi f;
        f.cmdInserisci_Click();
        compila(f);
        scrivi(f, "txtGiornate", QString());
        scrivi(f, "txtOreGiorno", QString());
        // Typed as a user would: the hours box turns "." into ",".
        QTest::keyClicks(figlio<QLineEdit>(f, "txtGiornate"), giorni);
        QTest::keyClicks(figlio<QLineEdit>(f, "txtOreGiorno"), ore);
        QCOMPARE(testo(f, "lblParametro"), parametro);
        QCOMPARE(testo(f, "lblTotale"), totale);
        // "??": the choice offered and not made finds nothing.
        scegli(f, "cmbAzione", "03");
        QCOMPARE(f.CodiceTipoFormazione(), QStringLiteral("??"));
        QCOMPARE(testo(f, "lblParametro"), QStringLiteral("0"));
        UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
    }

    // The total a course stores is the amount its label shows, rounded as shown, and record E carries it:
    // ties at the third decimal.
    void totaleMemorizzatoComeMostrato_data()
    {
        QTest::addColumn<double>("parametro");
        QTest::addColumn<QString>("giorni");
        QTest::addColumn<QString>("etichetta");
        QTest::addColumn<double>("memorizzato");
        QTest::addColumn<QString>("recordE");
        // 7 × 10,125 = 70,875, which is shown as 70,88 and stored as exactly 70.88 rather than the
        // unrounded product.
        QTest::newRow("7 x 10,125") << 10.125 << "7" << "70,88" << 70.88 << "70.88";
        // 0,005 shows as ",01", without a leading zero, and is stored as 0.01.
        QTest::newRow("1 x 0,005") << 0.005 << "1" << ",01" << 0.01 << "0.01";
        // 2,675 has no exact binary form and lies just below the tie, yet the total must still
        // round up to 2,68, as the label shows.
        QTest::newRow("1 x 2,675") << 2.675 << "1" << "2,68" << 2.68 << "2.68";
    }
    void totaleMemorizzatoComeMostrato()
    {
        QFETCH(double, parametro);
        QFETCH(QString, giorni);
        QFETCH(QString, etichetta);
        QFETCH(double, memorizzato);
        QFETCH(QString, recordE);
        const QString massimale = QStringLiteral("UPDATE MassimaliParEuro SET Parametro = ? WHERE CodAsse = 'E' AND "
                                                 "CodMisura = '1' AND CodAzione = '01' AND TipoFormazione = 'FF' "
                                                 "AND MinOreGior = 7");
        // The destructor puts the ceiling back to 150 even when a failed QCOMPARE returns early.
        struct Ripristina
        {
            QString sql;
            ~Ripristina() { CorsiDB.execute(sql, {150}); }
        } ripristina{massimale};
        // This ceiling row of E.1.01 FF is the one used by the course compila fills in, so the
        // label follows the value set here.
        CorsiDB.execute(massimale, {parametro});
        {
            Corsi f;
            f.cmdInserisci_Click();
            compila(f);
            scrivi(f, "txtGiornate", giorni);
            QCOMPARE(testo(f, "lblTotale"), etichetta);
            QVERIFY(f.SalvaCorso());
            f.cmdEsci_Click();
            QVERIFY(f.Chiusa());
        }
        const QVariant totale = colonna("TotaleSpesa", "0001");
        // Compared exactly; on failure the total is printed with 17 digits to reveal any binary
        // remainder.
        QVERIFY2(totale.toDouble() == memorizzato, qPrintable(QString::number(totale.toDouble(), 'g', 17)));
        CorsiDB.execute(QStringLiteral("UPDATE Domande SET Corrispondenza = 1 WHERE NumDoma = 100"));
        QVERIFY(CreaFile(100));
        QFile file(m_cartella->file(gNomeFileTrasm));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList righeE;
        for (const QByteArray &riga : file.readAll().split('\n'))
            if (riga.startsWith("#E#"))
                righeE << QString::fromLatin1(riga.trimmed());
        QCOMPARE(righeE.size(), 1);
        // The single #E# line is split on "#,#", and field 25 holds the total with a dot.
        QCOMPARE(righeE.first().split(QStringLiteral("#,#")).at(25), recordE);
    }

    // One row per rule: message, focus and tab.
    void verifica_data()
    {
        // Each row names the field spoiled after compila, its new value, the expected message, the
        // widget that must end up with the focus, and the tab that must be current.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valore");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("scheda");
        QTest::newRow("1") << "cmbCompoResp" << "" << "Per i corsi svolti da una Sede Occasionale è obbligatorio "
                                                         "specificare il Componente Responsabile"
                           << "cmbCompoResp" << 0;
        QTest::newRow("2") << "txtQuali" << "" << "Inserire la Denominazione del Corso" << "txtQuali" << 0;
        QTest::newRow("3") << "cmbAsse" << "" << "Inserire un ASSE-MISURA" << "cmbAsse" << 0;
        QTest::newRow("4") << "cmbMisura" << "" << "Inserire una LINEA D'INTERVENTO" << "cmbMisura" << 0;
        QTest::newRow("5") << "cmbAzione" << "" << "Inserire un'AZIONE" << "cmbAzione" << 0;
        QTest::newRow("6") << "CmbTipologia" << "" << "Inserire una tipologia" << "CmbTipologia" << 0;
        // Month "2" with day and year left valid. The focus goes to the day box, the first of the
        // three.
        QTest::newRow("7") << "txtMMDataAvvio" << "2" << "La DATA AVVIO PRESUNTA deve essere una data valida"
                           << "txtGGDataAvvio" << 0;
        QTest::newRow("8") << "cmbDest" << "" << "Inserire i DESTINATARI prevalenti" << "cmbDest" << 0;
        QTest::newRow("9") << "cmbOra" << "" << "Inserire l'orario." << "cmbOra" << 1;
        QTest::newRow("10") << "txtNumAll" << "0" << "Inserire il N. ALLIEVI PREVISTI" << "txtNumAll" << 1;
        QTest::newRow("11") << "txtGiornate" << "" << "Inserire il numero di giornate previste." << "txtGiornate" << 1;
        // Rows 11 and 12 show that an empty box and 0 are refused alike.
        QTest::newRow("12") << "txtGiornate" << "0" << "Inserire il numero di giornate previste." << "txtGiornate" << 1;
        QTest::newRow("13") << "txtOreGiorno" << "" << "Inserire il numero di ore per giornata previsto."
                            << "txtOreGiorno" << 1;
        QTest::newRow("14") << "txtOreGiorno" << "0,4" << "Inserire il numero di ore per giornata previsto."
                            << "txtOreGiorno" << 1;
        // 9 hours find no parameter for E.1.01 FF, so the save stops with the parameter message.
        QTest::newRow("15") << "txtOreGiorno" << "9" << "Non è stato possibile individuare il valore del parametro "
                                                       "di spesa, verificare di avere inserito un numero di ore "
                                                       "giornaliere corretto (previsto dal Bando per l'azione "
                                                       "selezionata)."
                            << "txtOreGiorno" << 1;
        // 7 hours are refused as odd.
        QTest::newRow("16") << "txtOreGiorno" << "7" << "Il numero di ore per giornata non puo' essere dispari."
                            << "txtOreGiorno" << 1;
    }
    // Each row spoils one field of a valid new course and checks that the save fails with that
    // field's message, tab and focus, and stores nothing.
    void verifica()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valore);
        QFETCH(QString, messaggio);
        QFETCH(QString, focus);
        QFETCH(int, scheda);
        // Rule 1 applies only at an occasional site, so that row runs at site 1001.
        if (campo == QLatin1String("cmbCompoResp"))
            sede(1001);
        UiScript::answerNext(MsgResult::No);
        Corsi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Waits until the empty-site question has been asked and answered with No.
        QTRY_VERIFY(f.InserimentoInCorso() || UiScript::boxes().size() == 1);
        f.cmdInserisci_Click();
        compila(f);
        if (QComboBox *c = f.findChild<QComboBox *>(campo)) {
            // A value missing from the list sets index -1, meaning no item; the responsible
            // component is then put on index 0 explicitly.
            c->setCurrentIndex(c->findText(valore) >= 0 ? c->findText(valore) : -1);
            if (campo == QLatin1String("cmbCompoResp"))
                c->setCurrentIndex(0);
        } else {
            scrivi(f, qPrintable(campo), valore);
        }
        // The other tab is made current first, so the tab check proves that the failed save
        // switched to the tab of the spoiled field.
        figlio<QTabWidget>(f, "SSTab1")->setCurrentIndex(1 - scheda);
        UiScript::clear();
        QVERIFY(!f.SalvaCorso());
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, messaggio);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Verifica dati"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(figlio<QTabWidget>(f, "SSTab1")->currentIndex(), scheda);
        // The focus settles through events, so it is polled.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QVERIFY(f.InserimentoInCorso());
        QVERIFY(codici(gSedeInteressata.toInt()).isEmpty());
        UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
    }

    // A new course stored, shown again field by field, for a component site and an occasional one.
    void andataERitorno_data()
    {
        QTest::addColumn<int>("codiceSede");
        QTest::addColumn<QString>("compo");
        QTest::addColumn<QString>("modifica"); // run on the stored data before the course is shown again
        // The component 2 item as the list shows it, with the name cut short; %1 is the type as
        // the application table spells it.
        const QString secondo = QStringLiteral("2   - SEDE OPERATIVA CON UN NOME MOLTO PI - %1 - VIA APPIA 5");
        QTest::newRow("CompoResp Null") << 1 << QString() << QString();
        QTest::newRow("CompoResp 2") << 1001 << secondo.arg(QLatin1String("SO")) << QString();
        QTest::newRow("lower-case codes") << 1 << QString()
                                          << "UPDATE CorsiProp SET CodAsse = lower(CodAsse), CodMisura = lower(CodMisura), "
                                             "CodAzione = lower(CodAzione)";
        // The item the list offers, once: the type is a code, whatever case each table spells it in.
        QTest::newRow("component type in lower case in the registry")
            << 1001 << secondo.arg(QLatin1String("SO")) << "UPDATE CorsiCompo SET TipoCompo = 'so' WHERE Componente = 2";
        QTest::newRow("component type in lower case in the application")
            << 1001 << secondo.arg(QLatin1String("so"))
            << "UPDATE CorsiSediInteressate SET TipoCompo = 'so' WHERE SedeInteressata = 2";
    }
    // Saves a new course with 2,5 hours and a "#" in its name, checks the stored columns, then
    // reopens the editor and checks the fields it shows.
    void andataERitorno()
    {
        QFETCH(int, codiceSede);
        QFETCH(QString, compo);
        QFETCH(QString, modifica);
        sede(codiceSede);
        {
            UiScript::answerNext(MsgResult::No);
            Corsi f;
            f.cmdInserisci_Click();
            compila(f, QStringLiteral("CORSO #1"));
            // 2,5 hours give parameter 80, so the total is 80 × 20 days = 1600, shown as 1.600,00;
            // "#1" is stored as "SHARP1".
            scrivi(f, "txtOreGiorno", QStringLiteral("2,5"));
            QVERIFY(f.SalvaCorso());
            QCOMPARE(UiScript::lastBox().text, QStringLiteral("VERIFICHE OK\r\nCorso inserito"));
            QCOMPARE(UiScript::lastBox().title, QStringLiteral("Inserimento Corso"));
            QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0001"));
            QCOMPARE(pulsanti(f), QStringLiteral("000001111111"));
            f.cmdEsci_Click();
        }
        QCOMPARE(colonna("NumeroOrePerGiorn", "0001", codiceSede).toDouble(), 2.5);
        QCOMPARE(colonna("DenCorso", "0001", codiceSede).toString(), QStringLiteral("CORSO SHARP1"));
        // A responsible component is stored only at the occasional site.
        QCOMPARE(colonna("CompoResp", "0001", codiceSede).isValid(), !compo.isEmpty());
        QCOMPARE(colonna("DataAvvio", "0001", codiceSede).toString(), QStringLiteral("01/02/2018"));
        QCOMPARE(colonna("Parametro", "0001", codiceSede).toDouble(), 80.0);
        QCOMPARE(colonna("TotaleSpesa", "0001", codiceSede).toDouble(), 1600.0);
        QCOMPARE(colonna("CodGruppo", "0001", codiceSede).toString(), QStringLiteral("1"));
        // Runs between saving and reopening, so the stored course is shown through codes spelled
        // another way.
        if (!modifica.isEmpty())
            CorsiDB.execute(modifica);
        UiScript::clear();
        Corsi f;
        QCOMPARE(testo(f, "txtOreGiorno"), QStringLiteral("2,5"));
        QCOMPARE(testo(f, "txtGGDataAvvio") + "/" + testo(f, "txtMMDataAvvio") + "/" + testo(f, "txtAAAADataAvvio"),
                 QStringLiteral("01/02/2018"));
        QCOMPARE(testo(f, "cmbCompoResp"), compo);
        if (!compo.isEmpty()) {
            const QComboBox *lista = f.findChild<QComboBox *>(QStringLiteral("cmbCompoResp"));
            int volte = 0;
            // The stored component is listed once, not a second time as an out-of-list item, even
            // when the two tables spell its type differently.
            for (int i = 0; i < lista->count(); ++i)
                volte += lista->itemText(i).startsWith(compo.left(3)) ? 1 : 0;
            QCOMPARE(volte, 1);
        }
        QCOMPARE(testo(f, "cmbTipoForm"), QStringLiteral("FF - Formazione Frontale"));
        QCOMPARE(testo(f, "CmbTipologia"), QStringLiteral("Corso di qualificazione"));
        QCOMPARE(testo(f, "lblTotale"), QStringLiteral("1.600,00"));
        QCOMPARE(testo(f, "lblQuali"), QStringLiteral("CORSO SHARP1"));
        // Nothing changed: Esci asks nothing.
        f.cmdEsci_Click();
        // No box shows: codes respelled in lower case count as no change.
        QVERIFY(UiScript::boxes().isEmpty());
    }

    void codiceNuovoCorso_data()
    {
        QTest::addColumn<QStringList>("esistenti");
        QTest::addColumn<QString>("atteso");
        // The next code is the highest one plus one, in four digits: 0099 gives 0100, and the gap
        // below 0005 is not reused.
        QTest::newRow("none") << QStringList() << "0001";
        QTest::newRow("0099") << QStringList{"0099"} << "0100";
        QTest::newRow("gap") << QStringList{"0001", "0002", "0005"} << "0006";
        // After 9999 no code is left. The save fails with a message that names 9999, and the
        // insertion stays open.
        QTest::newRow("9999 refused") << QStringList{"9999"} << "";
    }
    void codiceNuovoCorso()
    {
        QFETCH(QStringList, esistenti);
        QFETCH(QString, atteso);
        for (const QString &c : esistenti)
            corso(1, c, QStringLiteral("CORSO ") + c);
        UiScript::answerNext(MsgResult::No);
        Corsi f;
        f.cmdInserisci_Click();
        compila(f);
        UiScript::clear();
        QCOMPARE(f.SalvaCorso(), !atteso.isEmpty());
        if (atteso.isEmpty()) {
            QCOMPARE(UiScript::lastBox().title, QStringLiteral("Inserimento Corso"));
            QVERIFY(UiScript::lastBox().text.contains(QLatin1String("9999")));
            QVERIFY(f.InserimentoInCorso());
            QCOMPARE(codici(), esistenti);
            // The pending insertion makes Esci ask, and No discards it.
            UiScript::answerNext(MsgResult::No);
        } else {
            QCOMPARE(testo(f, "lblCorso"), atteso);
            QCOMPARE(codici(), QStringList(esistenti) << atteso);
        }
        f.cmdEsci_Click();
    }

    void duplicaEElimina_data()
    {
        QTest::addColumn<int>("corsi");
        QTest::addColumn<int>("posizione");
        QTest::addColumn<QString>("mostrato"); // after the deletion; "" = site left empty
        // Deleting the first or the last course shows the neighbour 0002; deleting the middle one
        // shows the next course, 0003.
        QTest::newRow("first") << 3 << 1 << "0002";
        QTest::newRow("middle") << 3 << 2 << "0003";
        QTest::newRow("last") << 3 << 3 << "0002";
        QTest::newRow("only") << 1 << 1 << "";
    }
    // Duplicates the chosen course, deletes the copy, then deletes the chosen course and checks
    // which course is shown next.
    void duplicaEElimina()
    {
        QFETCH(int, corsi);
        QFETCH(int, posizione);
        QFETCH(QString, mostrato);
        QStringList tutti;
        for (int i = 1; i <= corsi; ++i) {
            tutti << QStringLiteral("000%1").arg(i);
            corso(1, tutti.last(), QStringLiteral("CORSO %1").arg(i));
        }
        const QString scelto = tutti.at(posizione - 1);
        Corsi f;
        // Moves forward from the first course until the chosen one is shown.
        while (testo(f, "lblCorso") != scelto)
            f.NavigaCorsi(QStringLiteral("Successivo"));

        // Duplicate: the copy is offered without code and stored with the next one.
        f.cmdDuplica_Click();
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Verifiche OK.\r\nCorso duplicato"));
        // The copy has no code yet, which shows as " ---- ".
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral(" ---- "));
        QCOMPARE(testo(f, "txtQuali"), QStringLiteral("CORSO %1").arg(posizione));
        QVERIFY(f.SalvaCorso());
        // The copy is stored with the next free code: with three courses, it gets 0004.
        const QString copia = QStringLiteral("000%1").arg(corsi + 1);
        QCOMPARE(testo(f, "lblCorso"), copia);
        QCOMPARE(colonna("DenCorso", copia).toString(), QStringLiteral("CORSO %1").arg(posizione));
        QCOMPARE(colonna("DenCorso", scelto).toString(), QStringLiteral("CORSO %1").arg(posizione));
        // Delete the copy again, then the chosen course.
        UiScript::answerNext(MsgResult::Yes);
        f.cmdElimina_Click();
        // Deleting the copy brings back the original set of codes.
        QCOMPARE(codici(), tutti);
        while (testo(f, "lblCorso") != scelto)
            f.NavigaCorsi(QStringLiteral("Precedente"));
        UiScript::clear();
        // Yes confirms the deletion. No answers the question that follows, which comes only when
        // the site is left empty.
        UiScript::answerNext({MsgResult::Yes, MsgResult::No});
        f.cmdElimina_Click();
        QCOMPARE(UiScript::boxes().first().text, QStringLiteral("Confermi cancellazione corso?"));
        QStringList restano = tutti;
        restano.removeAll(scelto);
        QCOMPARE(codici(), restano);
        if (mostrato.isEmpty()) {
            QCOMPARE(UiScript::lastBox().text, QStringLiteral(" Nessun corso \r\n Vuoi inserirne uno ? "));
            // Once the last course is gone, the editor returns to the empty-site state.
            QVERIFY(f.NessunCorso());
            QCOMPARE(pulsanti(f), QStringLiteral("000001100001"));
            QCOMPARE(testo(f, "txtQuali"), QString());
        } else {
            QCOMPARE(testo(f, "lblCorso"), mostrato);
            // With courses left, the confirmation is the only box shown.
            QCOMPARE(UiScript::boxes().size(), 1);
        }
        f.cmdEsci_Click();
    }

    void corsoCancellatoDaAltri_data()
    {
        QTest::addColumn<bool>("reinserisci");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void corsoCancellatoDaAltri()
    {
        QFETCH(bool, reinserisci);
        corso(1, "0001", "PRIMO");
        corso(1, "0002", "SECONDO");
        Corsi f;
        // A second connection deletes the course on screen behind the editor, as another operator
        // would.
        Connection altra;
        altra.open(CorsiDB.path(), TestDatabase::password());
        altra.execute(QStringLiteral("DELETE FROM CorsiProp WHERE Corso = '0001'"));
        altra.close();
        scrivi(f, "txtQuali", QStringLiteral("PRIMO CAMBIATO"));
        UiScript::answerNext(reinserisci ? MsgResult::Yes : MsgResult::No);
        // Saving the edit finds the row gone and asks whether to reinsert it.
        f.cmdSalva_Click();
        QCOMPARE(UiScript::boxes().first().title, QStringLiteral("Accesso concorrente"));
        QCOMPARE(UiScript::boxes().first().text,
                 QStringLiteral("Il record che si sta cercando di aggiornare è stato cancellato da un altro operatore.\r\n"
                                "Reinserire il record?"));
        if (reinserisci) {
            QCOMPARE(UiScript::lastBox().text, QStringLiteral("Corso reinserito."));
            // Yes writes the course back with the edited name.
            QCOMPARE(colonna("DenCorso", "0001").toString(), QStringLiteral("PRIMO CAMBIATO"));
        } else {
            // No leaves the course deleted, and the editor moves to 0002.
            QCOMPARE(codici(), QStringList{"0002"});
            QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0002"));
        }
        f.cmdEsci_Click();
    }

    // A printed application is never written: not by a move, not by Esci, not when the estimate differs.
    void solaLetturaNonScrive()
    {
        corso(1, "0001", "PRIMO", "01", QVariant(), 999); // the table now gives 150
        corso(1, "0002", "SECONDO");
        TestDatabase::setApplication(100, true);
        sede(1);
        // An MD5 of code, name and parameter over every course, compared after the window closes
        // to show that no row was written.
        const QByteArray prima = QCryptographicHash::hash(
            CorsiDB.scalar(QStringLiteral("SELECT group_concat(Corso || DenCorso || Parametro) FROM CorsiProp"))
                .toByteArray(),
            QCryptographicHash::Md5);
        Corsi f;
        QCOMPARE(testo(f, "lblParametro"), QStringLiteral("150")); // recomputed on screen
        f.NavigaCorsi(QStringLiteral("Successivo"));
        // The second course shows with its name box disabled.
        QVERIFY(!figlio<QLineEdit>(f, "txtQuali")->isEnabled());
        f.NavigaCorsi(QStringLiteral("Primo"));
        UiScript::clear();
        f.cmdEsci_Click();
        QVERIFY(f.Chiusa());
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(QCryptographicHash::hash(
                     CorsiDB.scalar(QStringLiteral("SELECT group_concat(Corso || DenCorso || Parametro) FROM CorsiProp"))
                         .toByteArray(),
                     QCryptographicHash::Md5),
                 prima);
    }

    // A stored axis, recipient or component that its list no longer offers: shown, marked, never deleted.
    void valoreNonPiuInElenco()
    {
        // Component 7 is not among the operator's components, and axis Z and recipient 9 are not
        // in their tables either.
        corso(1001, "0001", "VECCHIO", "01", 7);
        CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET CodAsse = 'Z', CodDest = 9"));
        sede(1001);
        Corsi f;
        // Loading such a course requests no termination and shows no anomaly box.
        QVERIFY(!TerminazioneRichiesta());
        QVERIFY(!titoli().contains(QStringLiteral("Anomalia del corso")));
        QCOMPARE(testo(f, "cmbAsse"), QStringLiteral("Z  "));
        QVERIFY(testo(f, "cmbCompoResp").startsWith(QLatin1String("7   - ")));
        QVERIFY(testo(f, "cmbDest").startsWith(QLatin1String("9  ")));
        // The axis list carries a tooltip that marks the out-of-list item.
        QVERIFY(!figlio<QComboBox>(f, "cmbAsse")->toolTip().isEmpty());
        // Choosing a listed axis drops the marked item.
        scegli(f, "cmbAsse", "E  ");
        QCOMPARE(figlio<QComboBox>(f, "cmbAsse")->findText(QStringLiteral("Z  ")), -1);
        QVERIFY(figlio<QComboBox>(f, "cmbAsse")->toolTip().isEmpty());
        UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
        // The course is still stored after the editor is left without saving.
        QCOMPARE(codici(1001), QStringList{"0001"});
    }

    // A table update that respells a code ("E" as "e"): the stored course is shown on the table's item,
    // unmarked, and counts as unchanged.
    void codiceInAltreLettere()
    {
        corso(1, "0001", "PRIMO");
        CorsiDB.execute(QStringLiteral("UPDATE Asse SET CodAsse = 'e' WHERE CodAsse = 'E'"));
        // Restores the axis code even if a check fails, because every test in the run shares the
        // database.
        const auto ripristina = qScopeGuard([] { CorsiDB.execute(QStringLiteral("UPDATE Asse SET CodAsse = 'E' WHERE CodAsse = 'e'")); });
        // The form type is also stored in lower case, yet it must show as the FF item and give
        // parameter 150.
        CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET TipoFormazione = 'ff'"));
        sede(1);
        Corsi f;
        QVERIFY(!titoli().contains(QStringLiteral("Anomalia del corso")));
        QCOMPARE(testo(f, "cmbAsse"), QStringLiteral("e  Asse E"));
        QVERIFY(figlio<QComboBox>(f, "cmbAsse")->toolTip().isEmpty());
        QVERIFY(!voci(f, "cmbAsse").contains(QStringLiteral("E  Asse E")));
        QCOMPARE(testo(f, "cmbMisura"), QStringLiteral("1  Misura E uno"));
        QCOMPARE(testo(f, "cmbAzione"), QStringLiteral("01  Aula"));
        QCOMPARE(testo(f, "cmbTipoForm"), QStringLiteral("FF - Formazione Frontale"));
        QCOMPARE(testo(f, "lblParametro"), QStringLiteral("150"));
        UiScript::clear();
        f.cmdEsci_Click();
        QVERIFY(f.Chiusa());
        QVERIFY(UiScript::boxes().isEmpty());
        // Leaving without a change keeps the stored code in capitals, so nothing is rewritten.
        QCOMPARE(colonna("CodAsse", "0001").toString(), QStringLiteral("E"));
    }

    void esciChiedeEConferma()
    {
        corso(1, "0001", "PRIMO");
        Corsi f;
        // The timetable alone counts as a change too.
        scrivi(f, "txtQuali", QString());
        // Yes tries to save; the empty name fails validation and the window stays open.
        UiScript::answerNext({MsgResult::Yes});
        f.cmdEsci_Click();
        QCOMPARE(UiScript::boxes().first().text,
                 QStringLiteral("Sono stati modificati uno o più dati del corso\r\nSalvare le modifiche ?"));
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Inserire la Denominazione del Corso"));
        QVERIFY(!f.Chiusa());
        // Cancel keeps the window open without saving.
        UiScript::answerNext(MsgResult::Cancel);
        f.cmdEsci_Click();
        QVERIFY(!f.Chiusa());
        UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
        QVERIFY(f.Chiusa());
        // No closes the window, and the stored name is untouched.
        QCOMPARE(colonna("DenCorso", "0001").toString(), QStringLiteral("PRIMO"));
    }

    void stampaSalvaPoiStampa()
    {
        corso(1, "0001", "PRIMO");
        corso(1, "0002", "SECONDO");
        Corsi f;
        f.NavigaCorsi(QStringLiteral("Ultimo"));
        scrivi(f, "txtQuali", QStringLiteral("SECONDO CAMBIATO"));
        // The print sees the course already saved, and the editor stands on it again afterwards.
        QString stampato, denominazione;
        // The replaced print reads the course that the recordset stands on and the stored name,
        // then closes the recordset, which cleanup requires to be closed.
        StampaBozzaCorso() = [&](QWidget *) {
            stampato = DE.rsQryCorsi.Field(QStringLiteral("Corso")).toString();
            denominazione = colonna("DenCorso", "0002").toString();
            DE.rsQryCorsi.close();
        };
        f.cmdStampa_Click();
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(stampato, QStringLiteral("0002"));
        QCOMPARE(denominazione, QStringLiteral("SECONDO CAMBIATO"));
        QCOMPARE(testo(f, "lblCorso"), QStringLiteral("0002"));
        // The editor is back on the last course, with Next and Last off.
        QCOMPARE(navigazione(f), QStringLiteral("11001"));
        f.cmdEsci_Click();
    }

    void campoAllieviETestoLibero()
    {
        UiScript::answerNext(MsgResult::No);
        Corsi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.cmdInserisci_Click();
        QLineEdit *allievi = figlio<QLineEdit>(f, "txtNumAll");
        // A new course shows 0 students. Giving the box the focus empties it, and leaving it empty
        // puts 0 back.
        QCOMPARE(allievi->text(), QStringLiteral("0"));
        figlio<QTabWidget>(f, "SSTab1")->setCurrentIndex(1);
        allievi->setFocus();
        QTRY_COMPARE(allievi->text(), QString());
        figlio<QLineEdit>(f, "txtGiornate")->setFocus();
        QTRY_COMPARE(allievi->text(), QStringLiteral("0"));
        // The letter is refused by the integer-box filter with its own message, and "2" is kept.
        QTest::keyClicks(figlio<QLineEdit>(f, "txtGiornate"), QStringLiteral("2a"));
        QCOMPARE(testo(f, "txtGiornate"), QStringLiteral("2"));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Campo Numerico Intero"));
        figlio<QTabWidget>(f, "SSTab1")->setCurrentIndex(0);
        QLineEdit *nome = figlio<QLineEdit>(f, "txtQuali");
        nome->setFocus();
        nome->setText(QStringLiteral("CORSO #1"));
        allievi->setFocus();
        // Leaving the name box writes "#" out as "SHARP", in the same way the save later stores
        // it.
        QTRY_COMPARE(nome->text(), QStringLiteral("CORSO SHARP1"));
        UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
    }

    // The name box keeps whatever is pasted or grown by the cleaning when the box is left; the length
    // rule refuses more than 200 characters on save, and exactly 200 are stored.
    void denominazioneMaiTagliata_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("lunghezza"); // of the box once left
        QTest::addColumn<bool>("salvato");
        QTest::newRow("199") << QString(199, QLatin1Char('A')) << 199 << true;
        QTest::newRow("exactly 200") << QString(200, QLatin1Char('A')) << 200 << true;
        QTest::newRow("201") << QString(201, QLatin1Char('A')) << 201 << false;
        // 195 letters and "#", 196 characters in all, grow to 200 when "#" becomes "SHARP", and
        // are still saved.
        QTest::newRow("# grows 196 to 200") << QString(195, QLatin1Char('A')) + "#" << 200 << true;
        // 199 letters and "#" grow to 204; the box keeps all of them and the save refuses them.
        QTest::newRow("# grows 200 to 204") << QString(199, QLatin1Char('A')) + "#" << 204 << false;
    }
    void denominazioneMaiTagliata()
    {
        QFETCH(QString, nome);
        QFETCH(int, lunghezza);
        QFETCH(bool, salvato);
        UiScript::answerNext(MsgResult::No);
        Corsi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QTRY_COMPARE(UiScript::boxes().size(), 1);
        f.cmdInserisci_Click();
        compila(f);
        QLineEdit *casella = figlio<QLineEdit>(f, "txtQuali");
        casella->setFocus();
        casella->selectAll();
        casella->insert(nome); // as a paste
        figlio<QLineEdit>(f, "txtGGDataAvvio")->setFocus();
        QTRY_COMPARE(casella->text().size(), lunghezza);
        UiScript::clear();
        QCOMPARE(f.SalvaCorso(), salvato);
        if (salvato) {
            // The stored name is the cleaned one, checked with the same cleaning function.
            QCOMPARE(colonna("DenCorso", "0001").toString(), PulisciTestoLibero(nome));
        } else {
            QCOMPARE(UiScript::lastBox().text, QStringLiteral("La Denominazione del Corso non può superare 200 caratteri."));
            QCOMPARE(casella->text().size(), lunghezza);
            QVERIFY(codici().isEmpty());
        }
        UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
    }

    // A stored number longer than its box is shown whole, and stays as stored when nothing is changed.
    void valoreMemorizzatoNonTagliato()
    {
        corso(1, "0001", "PRIMO");
        // 1000 has four digits, while the box allows three.
        CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET NumAll = 1000"));
        Corsi f;
        QCOMPARE(testo(f, "txtNumAll"), QStringLiteral("1000"));
        // A new course gets the box's own limit back.
        f.cmdInserisci_Click();
        QCOMPARE(figlio<QLineEdit>(f, "txtNumAll")->maxLength(), 3);
        UiScript::answerNext(MsgResult::No);
        f.cmdEsci_Click();
        UiScript::clear();
        Corsi g;
        g.cmdEsci_Click();
        QVERIFY(g.Chiusa());
        QVERIFY(UiScript::boxes().isEmpty());
        // Opening and leaving without a change keeps 1000 stored and shows no box.
        QCOMPARE(colonna("NumAll", "0001").toInt(), 1000);
    }

    // Every number box of Sez. 1, Sez. 2 and the courses, given a text as a paste gives it: an exponent
    // form is no number, blanks around a number are. Texts longer than a box are left out.
    void caselleNumeriche_data()
    {
        QTest::addColumn<QString>("finestra");
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("esito"); // "=" and the stored text, or the message of the refusal
        struct Casella
        {
            // Per box: the window, the widget name, the stored column, the widest text it takes,
            // the message for a non-number (empty for the site boxes, which store text), the
            // outcome for "12", and one extra text.
            const char *finestra, *nome, *colonna;
            int larghezza;
            QString nonNumero, dodici, extra; // extra: one more text for the box
        };
        const QString allievi = QStringLiteral("Inserire il N. ALLIEVI PREVISTI");
        const QString giornate = QStringLiteral("Inserire il numero di giornate previste.");
        const QString ore = QStringLiteral("Inserire il numero di ore per giornata previsto.");
        const QString nessunParametro = QStringLiteral(
            "Non è stato possibile individuare il valore del parametro di spesa, verificare di avere inserito un "
            "numero di ore giornaliere corretto (previsto dal Bando per l'azione selezionata).");
        const QString annoCciaa = QStringLiteral("Anno di iscrizione CCIAA non valido: deve essere maggiore di 1900");
        const QString nascita = QStringLiteral("Data di nascita del legale\r\nrappresentante non valida");
        // txtOreGiorno takes "12" as a number, but 12 hours have no parameter; the operator's year
        // boxes refuse "12" as a year.
        const QList<Casella> caselle{
            {"Corsi", "txtNumAll", "NumAll", 3, allievi, "=12", "8e0"},
            {"Corsi", "txtGiornate", "NumeroGiornate", 5, giornate, "=12", "2e1"},
            {"Corsi", "txtOreGiorno", "NumeroOrePerGiorn", 5, ore, nessunParametro, "8e0"},
            {"Operator", "txtAnnCC", "AnnoCCIAA", 4, annoCciaa, annoCciaa, "2e3"},
            {"Operator", "txtAAAALeg", "LegAAAANasc", 4, nascita, nascita, "2e3"},
            {"Componen", "txtCap", "Cap", 5, "", "", ""},
            {"Componen", "txtTel", "Tel", 20, "", "", ""},
            {"Componen", "txtFax", "Fax", 20, "", "", ""},
        };
        for (const Casella &c : caselle) {
            for (const QString &t : {QStringLiteral("1e3"), QStringLiteral("1E3"), QStringLiteral("1,5e2"),
                                     QStringLiteral("0x10"), QStringLiteral(" 12"), QStringLiteral("12 "), c.extra}) {
                // Texts wider than the box are skipped, so txtNumAll, three wide, tries neither
                // "0x10" nor "1,5e2".
                if (t.isEmpty() || t.size() > c.larghezza)
                    continue;
                // " 12" and "12 " count as twelve; the exponent and hex forms count as
                // non-numbers.
                const bool dodici = t.trimmed() == QLatin1String("12");
                // The site boxes hold texts: whatever is given is stored as it is.
                QString esito = c.nonNumero.isEmpty() ? QLatin1Char('=') + t : dodici ? c.dodici : c.nonNumero;
                QTest::addRow("%s %s '%s'", c.finestra, c.nome, qPrintable(t))
                    << c.finestra << c.nome << c.colonna << t << esito;
            }
        }
    }
    // Pastes the text into the box of a new or stored record, saves, and compares the stored text
    // or the first message with the row's outcome.
    void caselleNumeriche()
    {
        QFETCH(QString, finestra);
        QFETCH(QString, casella);
        QFETCH(QString, colonna);
        QFETCH(QString, testo);
        QFETCH(QString, esito);
        auto incolla = [&](QWidget &w) {
            QLineEdit *c = figlio<QLineEdit>(w, qPrintable(casella));
            c->selectAll();
            c->insert(testo); // as a paste: no keystroke filter sees it
        };
        QString memorizzato;
        if (finestra == QLatin1String("Corsi")) {
            Corsi f;
            f.cmdInserisci_Click();
            compila(f);
            incolla(f);
            UiScript::clear();
            // ::colonna names the helper function, which the fetched QString colonna hides.
            if (f.SalvaCorso())
                memorizzato = Convert::toText(::colonna(colonna, QStringLiteral("0001")));
            UiScript::answerNext(MsgResult::No);
            f.cmdEsci_Click();
        } else if (finestra == QLatin1String("Operator")) {
            // Fills the operator data of application 100 with fixed values, so that rows differ
            // only in the pasted box.
            CorsiDB.execute(QStringLiteral("UPDATE Domande SET DenominazioneOP = 'FORMAZIONE ROSSI SRL', "
                                           "Corrispondenza = 1, LegNome = 'ROSSI MARIO', LegGGNasc = '15', "
                                           "LegMMNasc = '04', LegAAAANasc = '1960', ProvCCIAA = 'TO', "
                                           "CodCCIAA = '123', AnnoCCIAA = '1990' WHERE NumDoma = 100"));
            Operator w;
            incolla(w);
            UiScript::clear();
            w.cmdSalva_Click();
            // A save that shows no box counts as stored.
            if (UiScript::boxes().isEmpty())
                memorizzato = Convert::toText(
                    CorsiDB.scalar(QStringLiteral("SELECT %1 FROM Domande WHERE NumDoma = 100").arg(colonna)));
            UiScript::answerNext(MsgResult::No);
            w.cmdEsci_Click();
        } else {
            CorsiDB.execute(QStringLiteral("UPDATE CorsiSediInteressate SET Riferimento = 'MARIO' WHERE NumDoma = 100"));
            Componen w;
            incolla(w);
            UiScript::clear();
            w.cmdSalva_Click();
            if (UiScript::boxes().isEmpty())
                memorizzato = Convert::toText(CorsiDB.scalar(
                    QStringLiteral("SELECT %1 FROM CorsiSediInteressate WHERE NumDoma = 100 AND SedeInteressata = 1")
                        .arg(colonna)));
            UiScript::answerNext(MsgResult::No);
            w.cmdEsci_Click();
        }
        // A leading "=" means the text must be stored as given; otherwise the first box must show
        // that message.
        if (esito.startsWith(QLatin1Char('=')))
            QCOMPARE(memorizzato, esito.mid(1));
        else
            QCOMPARE(UiScript::boxes().isEmpty() ? QString() : UiScript::boxes().first().text, esito);
    }

    // The save's progress bar shows inside room kept for it: the window keeps its size and the buttons stay put.
    void salvataggioNonSpostaIPulsanti()
    {
        UiScript::answerNext(MsgResult::No);
        Corsi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The size and the Esci position are taken once the window is active, before the
        // insertion.
        const QSize prima = f.size();
        QToolButton *esci = figlio<QToolButton>(f, "cmdEsci");
        const QPoint posto = esci->mapTo(&f, QPoint());
        f.cmdInserisci_Click();
        compila(f);
        QVERIFY(f.SalvaCorso());
        // Lets the layout events from the save settle before comparing.
        QCoreApplication::processEvents();
        QCOMPARE(codici(), QStringList{"0001"});
        QCOMPARE(f.size(), prima);
        QCOMPARE(esci->mapTo(&f, QPoint()), posto);
        f.cmdEsci_Click();
    }

    // A course at 1001 makes that site the preselected one, and Conferma opens the editor on it.
    void sceltaSede()
    {
        corso(1001, "0001", "CORSO OCCASIONALE", "01", 2);
        SelComp s;
        QComboBox *lista = figlio<QComboBox>(s, "cmbCompo");
        // Four sites: 1, 2, 1001 and 1002.
        QCOMPARE(lista->count(), 4);
        QCOMPARE(lista->itemText(1),
                 QStringLiteral("2 - SEDE OPERATIVA CON UN NOME MOLTO PI - SO - VIA APPIA 5"));
        // The lowest site with courses comes preselected, an occasional one here.
        QCOMPARE(lista->currentText(), QStringLiteral("1001 - AULA ESTERNA - UO - VIA NOMENTANA 3"));
        QString visto;
        // Registers a handler for the Corsi window that Conferma opens. It records the site and
        // course labels, then closes the window.
        allApertura<Corsi>([&visto](Corsi *f) {
            visto = f->findChild<QLabel *>(QStringLiteral("lblCompo"))->text() + QLatin1Char('|')
                    + f->findChild<QLabel *>(QStringLiteral("lblCorso"))->text();
            f->cmdEsci_Click();
        });
        s.cmdConfer_Click();
        QCOMPARE(visto, QStringLiteral("1001|0001"));
        // Conferma leaves the chosen site in the globals that Corsi reads.
        QCOMPARE(gWhereSede, QStringLiteral("NumDoma=100 AND SedeInteressata=1001"));
        QCOMPARE(gDenSedeInteressata, QStringLiteral("AULA ESTERNA - UO - VIA NOMENTANA 3"));
        // No site chosen: Conferma does nothing.
        lista->setCurrentIndex(-1);
        s.cmdConfer_Click();
        s.cmdAnnul_Click();
    }

    void sceltaSedeSenzaCorsi()
    {
        SelComp s;
        // No site has courses, so none is preselected.
        QCOMPARE(figlio<QComboBox>(s, "cmbCompo")->currentIndex(), -1);
        s.cmdAnnul_Click();
    }
};

int main(int argc, char **argv)
{
    // The program's own application class is built instead of the one QTEST_MAIN would create.
    ApplicazioneKarvelos app(argc, argv);
    TestCorsi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_corsi.moc"
