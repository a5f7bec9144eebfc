/*
 * Tests the print path. They check placeholder replacement in PageDocument, how clsCreaPDF joins
 * page files into one PDF, runs of the ViewStam print window through the stampa helper, and the
 * StBozza dialog flows for draft and final prints. Most tests build an AmbienteStampa, may change
 * its database rows with SQL, and start a print by setting gTipoStampa before calling
 * MostraViewStam. The PDF that comes out is then read with external tools through infoPdf,
 * testoPagina and eseguiStrumento. UiScript records every message box shown and supplies scripted
 * answers, so the tests can check which boxes appeared and that no PDF or page file is left after
 * a failure or a cancel.
 */
#include "DatiStampa.h"

#include "platform/Convert.h"
#include "platform/PageDocument.h"
#include "printing/ControllaDatiStampa.h"
#include "printing/SelBozza.h"
#include "printing/StatoStampa.h"
#include "printing/ViewStam.h"
#include "printing/clsCreaPDF.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// MostraViewStam takes no argument, so the print type goes through the global first. The result is
// the path of the PDF made, and it is empty when the run fails, as failedPageEndsRunWithoutPdf
// expects.
QString stampa(const QString &tipo)
{
    gTipoStampa = tipo;
    return MostraViewStam();
}

// Clicks the cancel command while the page label shows the page (as a user watching the counter).
class AnnullaAllaPagina : public QObject
{
public:
    // The filter goes on the page label at once, so it sees every paint from the window's
    // creation. It keeps only a raw pointer, so the window must stay alive for as long as paints
    // can reach the filter.
    AnnullaAllaPagina(ViewStam *finestra, const QString &pagina)
        : m_finestra(finestra)
        , m_pagina(pagina)
    {
        finestra->lblPag->installEventFilter(this);
    }
    // Every event of the label passes through here, but only paints act. Returning false lets the
    // label still paint itself. With target "3", a first paint showing "4" after "2" still
    // cancels, because 4 >= 3. Text that is not a number fails toInt, so numero is false and
    // nothing is clicked. The isEnabled check stops clicks once the command is no longer offered.
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Under load two page numbers can pass between paints: cancel at the first paint from that page on.
        bool numero = false;
        const int mostrata = m_finestra->lblPag->text().toInt(&numero);
        if (e->type() == QEvent::Paint && numero && mostrata >= m_pagina.toInt() && m_finestra->cmAnnStamp->isEnabled())
            m_finestra->cmAnnStamp->click();
        return false;
    }

private:
    ViewStam *m_finestra;
    // The target is kept as text and converted on each paint.
    QString m_pagina;
};
}

// Qt Test runs the private slots in the order they are declared, and each _data slot supplies the
// rows for the test of the same name.
class TestStampa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replacementIsOnePassAndKeepsFormat();
    void placeholderRightAfterValueWithLineEnds_data();
    void placeholderRightAfterValueWithLineEnds();
    void pdfShowsThePageFilesAsTheyStand();
    void wholeDraftHasPagesInOrder();
    void cancelAtPageThreeLeavesNothing();
    void failedPageEndsRunWithoutPdf();
    void singleCourseDraftIsOnePage();
    void applicantTaxCodeAndBirthDate_data();
    void applicantTaxCodeAndBirthDate();
    void siteCheckBoxes_data();
    void siteCheckBoxes();
    void valuesPrintAsTypedAndNullsEmpty();
    void finalPrintMakesOriginalAndCopyOfAllSites();
    void failedOriginalIsNoFinalPrint();
    void secondDraftConfirmationPrintsAllSitesAgain();
    void applicationWithoutSitesIsRefused();
    void codesInLowerCaseArePrinted_data();
    void codesInLowerCaseArePrinted();
};

void TestStampa::initTestCase()
{
    // The figures must come out Italian whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestStampa::replacementIsOnePassAndKeepsFormat()
{
    TestProgramFolder cartella;
    cartella.write(QStringLiteral("t.dat"), QStringLiteral("<p>Data: &lt;Data&gt; - <b>&lt;NumDoma&gt;</b> - &lt;data&gt;</p>"));
    PageDocument pagina;
    pagina.openTemplate(cartella.file(QStringLiteral("t.dat")));
    // The search ignores case: "<numdoma>" finds the bold "<NumDoma>", which becomes the text
    // "<Data>" and stays bold.
    QVERIFY(pagina.replaceOnce(QStringLiteral("<numdoma>"), QStringLiteral("<Data>")));
    // The value typed in is never searched again: the next two find the template's own placeholders.
    QVERIFY(pagina.replaceOnce(QStringLiteral("<Data>"), QStringLiteral("12/05/2010")));
    // Trace of the three calls. The call above searches forward from the inserted value and finds
    // the trailing "<data>", which becomes the date. This call wraps to the start and fills the
    // first "<Data>" with "x". The call below fails, because the only "<Data>" left is inserted
    // text.
    QVERIFY(pagina.replaceOnce(QStringLiteral("<Data>"), QStringLiteral("x")));
    QVERIFY(!pagina.replaceOnce(QStringLiteral("<Data>"), QStringLiteral("y")));
    // Forward from the insertion point, then from the start.
    QCOMPARE(pagina.plainText(), QStringLiteral("Data: x - <Data> - 12/05/2010"));
    // The inserted value takes the bold formatting of the placeholder it replaced.
    QVERIFY(pagina.document()->toHtml().contains(QStringLiteral("font-weight:700;\">&lt;Data&gt;")));
}

void TestStampa::placeholderRightAfterValueWithLineEnds_data()
{
    // valore is what goes in for <A>. testo is the plain text expected for it: CR LF and a lone CR
    // each become one newline, and a tab is kept.
    QTest::addColumn<QString>("valore");
    QTest::addColumn<QString>("testo");

    QTest::newRow("CR LF") << QStringLiteral("x\r\ny") << QStringLiteral("x\ny");
    QTest::newRow("two CR LF") << QStringLiteral("Via Roma 1\r\n\r\nBologna") << QStringLiteral("Via Roma 1\n\nBologna");
    QTest::newRow("LF") << QStringLiteral("x\ny") << QStringLiteral("x\ny");
    QTest::newRow("CR") << QStringLiteral("x\ry") << QStringLiteral("x\ny");
    QTest::newRow("tab") << QStringLiteral("x\ty") << QStringLiteral("x\ty");
    QTest::newRow("CR LF at the end") << QStringLiteral("x\r\n") << QStringLiteral("x\n");
}

// <B> sits right after <A>, so after a value that ends in a line end, such as "x\r\n", <B> must
// still be found at the insertion point. The result is "x\nb fine c".
void TestStampa::placeholderRightAfterValueWithLineEnds()
{
    QFETCH(QString, valore);
    QFETCH(QString, testo);
    TestProgramFolder cartella;
    cartella.write(QStringLiteral("t.dat"), QStringLiteral("<p>&lt;A&gt;&lt;B&gt; fine &lt;C&gt;</p>"));
    PageDocument pagina;
    pagina.openTemplate(cartella.file(QStringLiteral("t.dat")));
    QVERIFY(pagina.replaceOnce(QStringLiteral("<A>"), valore));
    QVERIFY(pagina.replaceOnce(QStringLiteral("<B>"), QStringLiteral("b")));
    QVERIFY(pagina.replaceOnce(QStringLiteral("<C>"), QStringLiteral("c")));
    QCOMPARE(pagina.plainText(), testo + QStringLiteral("b fine c"));
}

void TestStampa::pdfShowsThePageFilesAsTheyStand()
{
    TestProgramFolder cartella;
    cartella.write(QStringLiteral("t.dat"), QStringLiteral("<p>pagina &lt;n1&gt;</p>"));
    // Each call builds a fresh page from the template with <n1> filled in. The page is returned
    // through unique_ptr and dies at the end of its statement, after SaveTmpRTF or save has used
    // it.
    auto pagina = [&](const QString &valore) {
        auto p = std::make_unique<PageDocument>();
        p->openTemplate(cartella.file(QStringLiteral("t.dat")));
        p->replaceOnce(QStringLiteral("<n1>"), valore);
        return p;
    };
    const QString pdf = cartella.file(QStringLiteral("prova.pdf"));
    {
        clsCreaPDF creaPdf;
        for (int n = 1; n <= 3; ++n)
            creaPdf.SaveTmpRTF(*pagina(QStringLiteral("numero %1").arg(n)), n);
        // A page file changed on disk after it was written is printed as the file stands.
        pagina(QStringLiteral("cambiata"))->save(clsCreaPDF::FilePagina(2));
        // CreatePDF reads FilePagina(1) to FilePagina(TotPagine) from disk, so the page count must
        // be set along with the target file.
        creaPdf.FilePDF = pdf;
        creaPdf.TotPagine = 3;
        QVERIFY(creaPdf.CreatePDF());
    }
    QCOMPARE(infoPdf(pdf, QStringLiteral("Pages")), QStringLiteral("3"));
    QVERIFY(testoPagina(pdf, 1).contains(QStringLiteral("pagina numero 1")));
    QVERIFY(testoPagina(pdf, 2).contains(QStringLiteral("pagina cambiata")));
    QVERIFY(testoPagina(pdf, 3).contains(QStringLiteral("pagina numero 3")));
    // After a successful run, no page file is left in the folder.
    QVERIFY(QDir(cartella.path()).entryList({QStringLiteral("Pagina*")}).isEmpty());

    // A page file gone before the PDF is made: no PDF, the earlier one stays as it was.
    clsCreaPDF creaPdf;
    creaPdf.SaveTmpRTF(*pagina(QStringLiteral("nuova")), 1);
    // Removing page 1 makes CreatePDF throw a RuntimeError numbered 53. The 3-page PDF from the
    // first run must come out of this unchanged.
    QFile::remove(clsCreaPDF::FilePagina(1));
    creaPdf.FilePDF = pdf;
    creaPdf.TotPagine = 1;
    int errore = 0;
    try {
        creaPdf.CreatePDF();
    } catch (const RuntimeError &e) {
        errore = e.number();
    }
    QCOMPARE(errore, 53);
    QCOMPARE(infoPdf(pdf, QStringLiteral("Pages")), QStringLiteral("3"));
}

void TestStampa::wholeDraftHasPagesInOrder()
{
    AmbienteStampa amb;
    // Page files of earlier runs that were killed: never taken into this one, and gone after it.
    for (int n = 1; n <= 200; ++n)
        if (n != 3 && n != 5)
            amb.cartella.write(QStringLiteral("Pagina%1.tmp").arg(n), QStringLiteral("vecchia"));
    amb.cartella.write(QStringLiteral("Pagina.tmp"), QStringLiteral("non una pagina"));
    // Links under page names, to a file outside the folder and to none: removed, never written through.
    QTemporaryDir fuori;
    QVERIFY(fuori.isValid());
    QFile altrui(fuori.filePath(QStringLiteral("altrui.txt")));
    QVERIFY(altrui.open(QIODevice::WriteOnly) && altrui.write("mio") == 3);
    altrui.close();
    // Pagina3 points at an existing outside file, while Pagina5 and Pagina250 point at files that
    // do not exist. Afterwards, the outside folder must still hold only altrui.txt, with "mio"
    // unchanged.
    QVERIFY(QFile::link(altrui.fileName(), amb.cartella.file(QStringLiteral("Pagina3.tmp"))));
    QVERIFY(QFile::link(fuori.filePath(QStringLiteral("nuovo5.txt")), amb.cartella.file(QStringLiteral("Pagina5.tmp"))));
    QVERIFY(QFile::link(fuori.filePath(QStringLiteral("nuovo250.txt")), amb.cartella.file(QStringLiteral("Pagina250.tmp"))));
    // When the box names the file, the print window is gone: nothing behind it still reads "in corso".
    bool finestraSottoIlMessaggio = true;
    // The observer runs while each box is shown. It records whether any ViewStam top-level window
    // is still visible at that moment.
    UiScript::setBoxObserver([&finestraSottoIlMessaggio](const ShownBox &) {
        finestraSottoIlMessaggio = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ViewStam *>(w) && w->isVisible())
                finestraSottoIlMessaggio = true;
    });
    const QString pdf = stampa(QStringLiteral("BOZZA"));
    // The observer is cleared so it cannot fire in later tests.
    UiScript::setBoxObserver({});
    QVERIFY(!finestraSottoIlMessaggio);
    // When the variable is set, the PDF is copied there to be looked at by hand.
    if (!qEnvironmentVariableIsEmpty("KARVELOS_COPIA_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KARVELOS_COPIA_PDF"));
    const QString atteso = amb.cartella.file(QStringLiteral("KARVELOS-A12-XX-Domanda45-BOZZA.pdf"));
    QCOMPARE(pdf, atteso);
    QVERIFY(QFile::exists(atteso));
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("E' stato creato il file ") + atteso + QStringLiteral("."));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Compilazione File di stampa"));
    // Exactly one box appears, which means a successful draft raises no other message.
    QCOMPARE(UiScript::boxes().size(), 1);

    int codice = -1;
    // qpdf --check exits with 0 only for a PDF that passes its structural checks.
    eseguiStrumento(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &codice);
    QCOMPARE(codice, 0);
    QCOMPARE(infoPdf(pdf, QStringLiteral("Pages")), QStringLiteral("7"));
    // The document information says what the XMP metadata says.
    QCOMPARE(infoPdf(pdf, QStringLiteral("Title")), QStringLiteral("Proposta Corsi ORMESANA - 2010 - primi anni"));
    QCOMPARE(infoPdf(pdf, QStringLiteral("Author")), QStringLiteral("VUQ Brisaldo"));
    QCOMPARE(infoPdf(pdf, QStringLiteral("Creator")), QStringLiteral("KARVELOS"));
    QCOMPARE(infoPdf(pdf, QStringLiteral("Producer")), QStringLiteral("KARVELOS"));
    QVERIFY(infoPdf(pdf, QStringLiteral("Page size")).endsWith(QStringLiteral("(A4)")));
    const QString meta = eseguiStrumento(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    QVERIFY(meta.contains(QStringLiteral("<rdf:li>VUQ Brisaldo</rdf:li>")));

    // There is one marker per page, in page order: marca[n - 1] is the marker for page n.
    const QStringList marca = {QStringLiteral("DOMANDA DI FINANZIAMENTO"), QStringLiteral("SEZ. 1 - SCHEDA OPERATORE"),
                               QStringLiteral("SEDE CENTRALE ROSSI"), QStringLiteral("AULA MAGNA PARROCCHIA"),
                               QStringLiteral("OPERATORE INFORMATICO"), QStringLiteral("TECNICO DELLA CONTABILITA"),
                               QStringLiteral("ADDETTO ALLA SEGRETERIA")};
    for (int n = 1; n <= 7; ++n) {
        const QString testo = testoPagina(pdf, n);
        QVERIFY2(testo.contains(marca[n - 1]), qPrintable(QStringLiteral("page %1: %2").arg(n).arg(testo)));
        // Each page ends with its own number in the form "( n)", so the pages are checked to be in
        // order.
        QVERIFY2(testo.trimmed().endsWith(QStringLiteral("( %1)").arg(n)), qPrintable(testo));
        QVERIFY(testo.contains(QStringLiteral("BOZZA")));
    }
    const QString fronte = testoPagina(pdf, 1);
    // The two counts on the front page must each stand alone before a line end.
    QVERIFY(fronte.contains(QRegularExpression(QStringLiteral("SEDE INTERESSATA allegate\\s+2\\n"))));
    QVERIFY(fronte.contains(QRegularExpression(QStringLiteral("DEGLI INTERVENTI allegate\\s+3\\n"))));
    // The total is printed with Italian grouping, unlike the course amounts below.
    QVERIFY(fronte.contains(QStringLiteral("1.252.597,50")));
    // Course amounts as stored: decimal comma, no grouping, no padding of the decimals.
    QVERIFY(testoPagina(pdf, 7).contains(QStringLiteral("1500,5")));
    QVERIFY(testoPagina(pdf, 7).contains(QStringLiteral("1234567,5")));
    // Codes separated by commas, with any spacing around each comma.
    QVERIFY(testoPagina(pdf, 6).contains(QRegularExpression(QStringLiteral("C\\s*,\\s+2\\s*,\\s+1"))));
    // Of all the files planted, only the one outside the numbered pattern remains.
    QCOMPARE(amb.fileCartella(QStringLiteral("Pagina*.tmp")), QStringList{QStringLiteral("Pagina.tmp")});
    QCOMPARE(QDir(fuori.path()).entryList(QDir::Files | QDir::System), QStringList{QStringLiteral("altrui.txt")});
    QVERIFY(altrui.open(QIODevice::ReadOnly));
    QCOMPARE(altrui.readAll(), QByteArray("mio"));
    // The last site printed stays in the site context.
    QCOMPARE(gSedeInteressata, QStringLiteral("1001"));
}

void TestStampa::cancelAtPageThreeLeavesNothing()
{
    AmbienteStampa amb;
    gTipoStampa = QStringLiteral("BOZZA");
    // The window is built here rather than through stampa, so the filter can be attached before it
    // runs.
    ViewStam finestra;
    // Watching the window from its creation: a watcher waiting for it to show could outlive this
    // run and cancel the next test's print.
    AnnullaAllaPagina filtro(&finestra, QStringLiteral("3"));
    // The filter clicks cancel on the first paint at or after page 3. Cancelling must leave no
    // PDF, no page file and no message box at all.
    EseguiModale(finestra);
    QVERIFY(finestra.FilePDFCreato().isEmpty());
    QVERIFY(amb.fileCartella(QStringLiteral("*.pdf")).isEmpty());
    QVERIFY(amb.fileCartella(QStringLiteral("Pagina*")).isEmpty());
    QVERIFY(UiScript::boxes().isEmpty());
}

void TestStampa::failedPageEndsRunWithoutPdf()
{
    AmbienteStampa amb;
    // Without this template the page that uses it fails. The run then stops with a single error
    // box, and its text starts with the error number 53 and CR LF.
    QFile::remove(amb.cartella.file(QStringLiteral("_MUSKELTA-05.dat")));
    QVERIFY(stampa(QStringLiteral("BOZZA")).isEmpty());
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore in fase di stampa"));
    QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("53\r\n")));
    QVERIFY(amb.fileCartella(QStringLiteral("*.pdf")).isEmpty());
    QVERIFY(amb.fileCartella(QStringLiteral("Pagina*")).isEmpty());
}

void TestStampa::singleCourseDraftIsOnePage()
{
    AmbienteStampa amb;
    // The course recordset is opened, filtered to application 45, site 1, and moved to course 0002
    // before the print. The single page must show that course. The recordset is closed at the end.
    Recordset &corsi = DE.rsQryCorsi;
    corsi.open();
    corsi.setFilter(QStringLiteral("NumDoma=45 AND SedeInteressata=1"));
    QVERIFY(corsi.find(QStringLiteral("Corso='0002'")));
    const QString pdf = stampa(QStringLiteral("BOZZA CORSO"));
    QCOMPARE(pdf, amb.cartella.file(QStringLiteral("KARVELOS-A12-XX-Domanda45-BOZZA CORSO.pdf")));
    QCOMPARE(infoPdf(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    const QString testo = testoPagina(pdf, 1);
    QVERIFY(testo.contains(QStringLiteral("TECNICO DELLA CONTABILITA")));
    QVERIFY(testo.contains(QStringLiteral("Formazione iniziale")));
    QVERIFY(testo.contains(QStringLiteral("3 - Disoccupati")));
    QVERIFY(testo.contains(QStringLiteral("BOZZA CORSO")));
    QVERIFY(testo.trimmed().endsWith(QStringLiteral("( 1)")));
    corsi.close();
}

void TestStampa::applicantTaxCodeAndBirthDate_data()
{
    // aggiorna is a SET list for application 45 and is empty for the seeded data. The other
    // columns are the expected label, tax value and birth date.
    QTest::addColumn<QString>("aggiorna");
    QTest::addColumn<QString>("etichetta");
    QTest::addColumn<QString>("valore");
    QTest::addColumn<QString>("nascita");
    QTest::newRow("VAT number wins") << QString() << "PARTITA IVA" << "01234567890" << "1/2/1970";
    QTest::newRow("tax code only") << "PIva=NULL" << "CODICE FISCALE" << "RSSMRA70A01H501U" << "1/2/1970";
    // Both codes missing, one as empty text and one as NULL, give the combined label and no value.
    QTest::newRow("neither") << "PIva='', CodFisc=NULL" << "CODICE FISCALE/P.IVA" << "" << "1/2/1970";
    QTest::newRow("no birth date") << "LegGGNasc=NULL, LegMMNasc='', LegAAAANasc=NULL" << "PARTITA IVA"
                                   << "01234567890" << "";
    // A missing day leaves its part empty but keeps the separators, which gives "/2/1970".
    QTest::newRow("day missing") << "LegGGNasc=NULL" << "PARTITA IVA" << "01234567890" << "/2/1970";
}

void TestStampa::applicantTaxCodeAndBirthDate()
{
    QFETCH(QString, aggiorna);
    QFETCH(QString, etichetta);
    QFETCH(QString, valore);
    QFETCH(QString, nascita);
    AmbienteStampa amb;
    if (!aggiorna.isEmpty())
        amb.esegui(QStringLiteral("UPDATE Domande SET ") + aggiorna + QStringLiteral(" WHERE NumDoma=45"));
    const QString pdf = stampa(QStringLiteral("BOZZA"));
    QVERIFY(!pdf.isEmpty());
    const QStringList righe = testoPagina(pdf, 2).split(QLatin1Char('\n'));
    // value(0) gives an empty string when no line matches, so the regex then fails and prints the
    // empty line.
    const QString rigaCodice = righe.filter(QStringLiteral("Codice anagrafico operatore")).value(0);
    // The line must read the operator code "A 12", the label, and then the value or nothing up to
    // the line end.
    QVERIFY2(QRegularExpression(QStringLiteral("A\\s+12\\s+") + QRegularExpression::escape(etichetta)
                                + (valore.isEmpty() ? QStringLiteral("\\s*$") : QStringLiteral("\\s+") + valore + QStringLiteral("\\s*$")))
                 .match(rigaCodice)
                 .hasMatch(),
             qPrintable(rigaCodice));
    const QString rigaNascita = righe.filter(QStringLiteral("Data di nascita")).value(0);
    // 15 is the length of "Data di nascita", so the date is whatever follows the label on that
    // line.
    QCOMPARE(rigaNascita.mid(rigaNascita.indexOf(QStringLiteral("Data di nascita")) + 15).trimmed(), nascita);
}

void TestStampa::siteCheckBoxes_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("caselle");
    // U+2610 is an empty ballot box and U+2612 a crossed one. The three boxes print in the order
    // SL, UL, UO.
    const QString vuota(QChar(0x2610)), piena(QChar(0x2612));
    QTest::newRow("UO") << "'UO'" << vuota + vuota + piena;
    QTest::newRow("UL") << "'UL'" << vuota + piena + vuota;
    QTest::newRow("SL") << "'SL'" << piena + vuota + vuota;
    // The type is a code of the decoding tables: its case does not matter, as in the database.
    QTest::newRow("sl") << "'sl'" << piena + vuota + vuota;
    QTest::newRow("Uo") << "'Uo'" << vuota + vuota + piena;
    QTest::newRow("Null") << "NULL" << vuota + vuota + vuota;
}

void TestStampa::siteCheckBoxes()
{
    QFETCH(QString, tipo);
    QFETCH(QString, caselle);
    AmbienteStampa amb;
    // Site 1001 is printed on page 4.
    amb.esegui(QStringLiteral("UPDATE CorsiSediInteressate SET TipoCompo=") + tipo
               + QStringLiteral(" WHERE NumDoma=45 AND SedeInteressata=1001"));
    const QString pdf = stampa(QStringLiteral("BOZZA"));
    const QString testo = testoPagina(pdf, 4);
    QVERIFY(testo.contains(QStringLiteral("AULA MAGNA PARROCCHIA")));
    QString trovate;
    // Only the box characters are collected, in page order, so surrounding text and spacing do not
    // matter.
    for (const QChar c : testo)
        if (c == QChar(0x2610) || c == QChar(0x2612))
            trovate += c;
    QCOMPARE(trovate, caselle);
}

void TestStampa::valuesPrintAsTypedAndNullsEmpty()
{
    AmbienteStampa amb;
    // A stored value that looks like placeholders must print as written and must not be replaced.
    amb.esegui(QStringLiteral("UPDATE CorsiSediInteressate SET Denominazione='AULA <Data> <n3>', Tel=NULL, "
                              "Cap=NULL WHERE NumDoma=45 AND SedeInteressata=1001"));
    amb.esegui(QStringLiteral("UPDATE CorsiProp SET NumAll=NULL, DataAvvio=NULL WHERE NumDoma=45 AND Corso='0001' "
                              "AND SedeInteressata=1001"));
    const QString pdf = stampa(QStringLiteral("BOZZA"));
    QVERIFY(!pdf.isEmpty());
    const QString sede = testoPagina(pdf, 4);
    QVERIFY2(sede.contains(QStringLiteral("AULA <Data> <n3>")), qPrintable(sede));
    // A NULL CAP prints nothing, so "CAP" is followed directly by the line end.
    QVERIFY(sede.contains(QRegularExpression(QStringLiteral("Codice comune\\s+058091\\s+CAP\\s*\\n"))));
    QVERIFY(sede.contains(QStringLiteral("ROMA")));
    const QString corso = testoPagina(pdf, 7);
    // A NULL number of pupils leaves its label straight before the next label and its value 40.
    QVERIFY(corso.contains(QRegularExpression(QStringLiteral("Numero di allievi\\s+Numero di giornate\\s+40"))));
    QVERIFY(corso.contains(QRegularExpression(QStringLiteral("Data di avvio prevista\\s*\\n"))));
    // No "<" may be left on the course page, which means every placeholder was filled.
    QVERIFY(!corso.contains(QStringLiteral("<")));
}

void TestStampa::finalPrintMakesOriginalAndCopyOfAllSites()
{
    AmbienteStampa amb;
    gRichiestaStampa = QStringLiteral("Stampa Definitivo");
    gStampaDefinitivaEseguita = false;
    // The scripted Yes answers the question about also printing the COPY.
    UiScript::answerNext(MsgResult::Yes);
    // The callback runs when the StBozza dialog opens. It checks the final-print captions and help
    // topic, starts the print with cmdSt, then closes the dialog with cmdAnnSt.
    allApertura<StBozza>([](StBozza *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Stampa Originale, Copia"));
        QCOMPARE(d->lblTipoStampa->text(), QStringLiteral("STAMPA DEL MODULO DI DOMANDA ORIGINALE E IN COPIA."));
        QCOMPARE(d->ArgomentoAiuto(), 9000);
        d->cmdSt->click();
        d->cmdAnnSt->click();
    });
    QVERIFY(StampaDefinitiva());
    QVERIFY(gStampaDefinitivaEseguita);
    QCOMPARE(UiScript::boxes().value(0).text, QStringLiteral("Effettuare anche la stampa della COPIA?"));
    // Both prints must exist as separate 7-page files, each marked on page 1 with its own type.
    for (const char *tipo : {"ORIGINALE", "COPIA"}) {
        const QString pdf = amb.cartella.file(QStringLiteral("KARVELOS-A12-XX-Domanda45-%1.pdf").arg(QLatin1String(tipo)));
        QVERIFY2(QFile::exists(pdf), tipo);
        QCOMPARE(infoPdf(pdf, QStringLiteral("Pages")), QStringLiteral("7"));
        QVERIFY(testoPagina(pdf, 1).contains(QLatin1String(tipo)));
    }
}

void TestStampa::failedOriginalIsNoFinalPrint()
{
    AmbienteStampa amb;
    // Removing the page-4 template makes the ORIGINAL fail. StampaDefinitiva then returns false,
    // the flag stays false and no PDF is left.
    QFile::remove(amb.cartella.file(QStringLiteral("_MUSKELTA-04.dat")));
    UiScript::answerNext({MsgResult::No, MsgResult::Ok});
    allApertura<StBozza>([](StBozza *d) {
        d->cmdSt->click();
        d->cmdAnnSt->click();
    });
    QVERIFY(!StampaDefinitiva());
    QVERIFY(!gStampaDefinitivaEseguita);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore in fase di stampa"));
    QVERIFY(amb.fileCartella(QStringLiteral("*.pdf")).isEmpty());
}

void TestStampa::secondDraftConfirmationPrintsAllSitesAgain()
{
    AmbienteStampa amb;
    gRichiestaStampa = QStringLiteral("Stampa Bozza");
    QString primo, secondo;
    // Print is clicked twice in one dialog. Both runs must rewrite the same BOZZA file with all 7
    // pages.
    allApertura<StBozza>([&](StBozza *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Stampa Bozza"));
        const QString pdf = amb.cartella.file(QStringLiteral("KARVELOS-A12-XX-Domanda45-BOZZA.pdf"));
        d->cmdSt->click();
        primo = infoPdf(pdf, QStringLiteral("Pages"));
        d->cmdSt->click();
        secondo = infoPdf(pdf, QStringLiteral("Pages"));
        d->cmdAnnSt->click();
    });
    MostraSelBozza();
    QCOMPARE(primo, QStringLiteral("7"));
    QCOMPARE(secondo, QStringLiteral("7"));
    QCOMPARE(gTipoStampa, QStringLiteral("BOZZA"));
}

void TestStampa::applicationWithoutSitesIsRefused()
{
    AmbienteStampa amb;
    // With every course of application 45 removed, MostraSelBozza shows a single refusal box, and
    // the final-print flag is not set.
    amb.esegui(QStringLiteral("DELETE FROM CorsiProp WHERE NumDoma=45"));
    gRichiestaStampa = QStringLiteral("Stampa Definitivo");
    gStampaDefinitivaEseguita = false;
    MostraSelBozza();
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Nessun corso sulla domanda selezionata: impossibile stampare la bozza!"));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Stampa Bozza"));
    QVERIFY(!gStampaDefinitivaEseguita);
}

void TestStampa::codesInLowerCaseArePrinted_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("stampata");
    QTest::newRow("draft") << "BOZZA" << false;
    QTest::newRow("final print of a printed application") << "ORIGINALE" << true;
}

void TestStampa::codesInLowerCaseArePrinted()
{
    QFETCH(QString, tipo);
    QFETCH(bool, stampata);
    AmbienteStampa amb;
    // The same codes in other letters: the legal seat typed "sl", the course's action and type against
    // the training-type table.
    amb.esegui(QStringLiteral("UPDATE CorsiSediInteressate SET TipoCompo='sl' WHERE NumDoma=45 AND SedeInteressata=1"));
    // The table now holds "00A" while the courses use "00a", "c" and "a". The lookups only match
    // if case is ignored.
    amb.esegui(QStringLiteral("UPDATE AzioneTipologia SET CodAzione='00A' WHERE CodAsse='C'"));
    amb.esegui(QStringLiteral("UPDATE CorsiProp SET CodAsse='c', CodAzione='00a', Tipologia='a' WHERE NumDoma=45"));
    TestDatabase::setApplication(45, stampata);
    // The data check must accept these lower-case codes without showing any box.
    QVERIFY(ControllaDatiStampa());
    QVERIFY(UiScript::boxes().isEmpty());
    const QString pdf = stampa(tipo);
    QVERIFY(!pdf.isEmpty());
    // The only box is the one reporting the file, so the print raised no error.
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Compilazione File di stampa"));
    const QString richiedente = testoPagina(pdf, 2);
    QVERIFY2(richiedente.contains(QStringLiteral("VIA CAVOUR 10")), qPrintable(richiedente));
    QVERIFY(richiedente.contains(QStringLiteral("Formazione professionale")));
    // Pages 5 to 7 are the three course pages, and each must show the training-type description.
    for (int n = 5; n <= 7; ++n)
        QVERIFY2(testoPagina(pdf, n).contains(QStringLiteral("Formazione iniziale")), qPrintable(testoPagina(pdf, n)));
}

int main(int argc, char **argv)
{
    // The application object is built before any test runs and lives for the whole run.
    ApplicazioneKarvelos app(argc, argv);
    TestStampa test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stampa.moc"
