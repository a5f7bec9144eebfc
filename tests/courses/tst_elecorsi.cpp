/*
 * Exercises the course list window EleCorsi against a database built once for the class, where
 * site 2 of application 100 holds three courses and site 3 holds one. The globals gSedeInteressata
 * and gWhereSede pick the site the form reads. gCorsoCorrente tells the form which course to
 * select, and gCorsoScelto receives the course chosen. init puts all four back to site 2 and
 * course 0002 before every test, so a choice made in one test never carries into the next. The
 * tests cover the load order and the initial selection, each way of confirming or cancelling,
 * closing only through the buttons, and a site with no courses.
 */
#include "TestDatabase.h"

#include "courses/ContestoCorso.h"
#include "courses/EleCorsi.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"

#include <QListWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Site 2 of application 100 holds three courses, entered out of order, one without a name; site 3 one.
const char *DatiProva = R"SQL(
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (100, 'A', 12, '888', 1);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso) VALUES (100, 2, '0005', 'A', 12, 'FRESATURA');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso) VALUES (100, 2, '0001', 'A', 12, NULL);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso) VALUES (100, 2, '0002', 'A', 12, 'TORNITURA');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso) VALUES (100, 3, '0001', 'A', 12, 'CUCINA');
)SQL";

// Gathers every row's text from top to bottom, so a whole list is checked with a single QCOMPARE.
QStringList voci(QListWidget *l)
{
    QStringList v;
    for (int i = 0; i < l->count(); ++i)
        v << l->item(i)->text();
    return v;
}

// Looks the list up by object name, giving null when the form has no child by that name.
QListWidget *lista(QWidget *f)
{
    return f->findChild<QListWidget *>(QStringLiteral("lstAllCorsi"));
}

} // namespace

class tst_EleCorsi : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_cartella = nullptr;

    // Points the form at one site of application 100. For example, site(9) sets gWhereSede to
    // "NumDoma=100 AND SedeInteressata=9", which matches no row of DatiProva.
    void site(int sede)
    {
        gSedeInteressata = QString::number(sede);
        gWhereSede = QStringLiteral("NumDoma=100 AND SedeInteressata=%1").arg(sede);
    }

private slots:
    // The database holds the sample operator's rows plus DatiProva and is built only once, because
    // no test here writes to it. Application 100 is made current afterwards.
    void initTestCase()
    {
        UiScript::enable();
        m_cartella = new TestProgramFolder;
        TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiProva));
        TestDatabase::setApplication(100);
    }
    // Closes the shared connection before deleting the folder that createAndOpen was given.
    void cleanupTestCase()
    {
        CorsiDB.close();
        delete m_cartella;
    }
    // Clears the recorded boxes and restores site 2 with 0002 as both the current and the chosen
    // course. Tests that expect "nothing chosen" rely on gCorsoScelto being 0002 here.
    void init()
    {
        UiScript::clear();
        site(2);
        gCorsoCorrente = QStringLiteral("0002");
        gCorsoScelto = gCorsoCorrente;
    }

    // In order of code, the course shown chosen (the first when it is not among them); the shared
    // recordset is left closed and unfiltered.
    void caricamento_data()
    {
        QTest::addColumn<QString>("corrente");
        QTest::addColumn<int>("riga");
        QTest::newRow("course shown") << QStringLiteral("0002") << 1;
        QTest::newRow("not among them") << QStringLiteral("0009") << 0;
    }
    void caricamento()
    {
        QFETCH(QString, corrente);
        QFETCH(int, riga);
        gCorsoCorrente = corrente;
        // The form is never shown, so the list must already be filled when the constructor
        // returns.
        EleCorsi f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Elenco Corsi inseriti"));
        // Each row is the code, a space, then the name. The NULL name of 0001 yields "0001 " with
        // its trailing space. Rows come in code order even though DatiProva inserts 0005 first.
        QCOMPARE(voci(lista(&f)), (QStringList{QStringLiteral("0001 "), QStringLiteral("0002 TORNITURA"),
                                               QStringLiteral("0005 FRESATURA")}));
        // 0002 sits at row 1 of the sorted list. 0009 is not there, so row 0 is selected.
        QCOMPARE(lista(&f)->currentRow(), riga);
        // After loading, the shared DE.rsCorsiProp must be closed again with no site filter left
        // on it.
        QVERIFY(!DE.rsCorsiProp.isOpen());
        QVERIFY(DE.rsCorsiProp.filter().isEmpty());
        QVERIFY(UiScript::boxes().isEmpty());
    }

    // Conferma, a double click and Return on the line (Tab leaves the list) return the course chosen; Annulla
    // returns nothing.
    void scelta_data()
    {
        QTest::addColumn<QString>("come");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("Conferma") << QStringLiteral("cmdSele2") << QStringLiteral("0005");
        QTest::newRow("double click") << QStringLiteral("doppio") << QStringLiteral("0005");
        QTest::newRow("Return") << QStringLiteral("invio") << QStringLiteral("0005");
        QTest::newRow("Annulla") << QStringLiteral("cmdEsci2") << QStringLiteral("0002");
    }
    void scelta()
    {
        QFETCH(QString, come);
        QFETCH(QString, atteso);
        EleCorsi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QListWidget *l = lista(&f);
        // Only for the Return row, first checks that the two buttons are what UsciteDallaGriglia
        // reports as the ways out of the list.
        if (come == QLatin1String("invio"))
            QCOMPARE(UsciteDallaGriglia(&f, "lstAllCorsi"), QStringList({"cmdSele2", "cmdEsci2"}));
        // Row 2 is 0005, which differs from the 0002 set by init, so a real choice can be told
        // apart from none.
        l->setCurrentRow(2);
        if (come == QLatin1String("invio")) {
            l->setFocus();
            QTest::keyClick(l, Qt::Key_Return);
        } else if (come == QLatin1String("doppio")) {
            // The single click selects the row at its centre before the double click lands on the
            // same point.
            const QPoint punto = l->visualItemRect(l->item(2)).center();
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, punto);
            QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, punto);
        } else {
            // The Conferma and Annulla rows hold the button's object name itself.
            f.findChild<QToolButton *>(come)->click();
        }
        // Annulla leaves gCorsoScelto at init's 0002; every other way stores 0005.
        QCOMPARE(gCorsoScelto, atteso);
        QVERIFY(!f.isVisible());
    }

    // Escape and the close box do not leave the list: only its two buttons do.
    void soloIPulsantiChiudono()
    {
        EleCorsi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Both Escape and close() are tried, and the form must still be visible after both.
        QTest::keyClick(&f, Qt::Key_Escape);
        f.close();
        QVERIFY(f.isVisible());
        f.findChild<QToolButton *>(QStringLiteral("cmdEsci2"))->click();
        QVERIFY(!f.isVisible());
    }

    // Site 9 has no courses, so the list is empty. Conferma with no row chosen must leave
    // gCorsoScelto at 0002.
    void sedeSenzaCorsi()
    {
        site(9);
        EleCorsi f;
        QCOMPARE(lista(&f)->count(), 0);
        f.findChild<QToolButton *>(QStringLiteral("cmdSele2"))->click();
        QCOMPARE(gCorsoScelto, QStringLiteral("0002"));
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before the tests create any widget.
    ApplicazioneKarvelos app(argc, argv);
    tst_EleCorsi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_elecorsi.moc"
