/*
 * Exercises the window helpers in Kit. FrameDomanda builds the header frame and Riempi fills it
 * from the global application fields. Casella makes a text box that Blocca locks and unlocks, and
 * TastoSenzaChiusura decides which keys it consumes. Each test builds its widgets on a local
 * QWidget and sets the globals before the helper reads them. The key test writes a settings file
 * naming a help file into a temporary program folder, then compares the help topics that UiScript
 * recorded.
 */
#include "TestDatabase.h"

#include "platform/MessageBox.h"
#include "shell/ContestoDomanda.h"
#include "shell/General.h"
#include "shell/WindowKit.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TestWindowKit : public QObject
{
    Q_OBJECT

private slots:
    void testataMostraLaDomandaCorrente();
    void testataDellOperatoreSenzaNumero();
    void bloccaESblocca();
    void tastiSenzaChiusura_data();
    void tastiSenzaChiusura();
};

void TestWindowKit::testataMostraLaDomandaCorrente()
{
    QWidget finestra;
    const Kit::Testata t = Kit::FrameDomanda(&finestra);
    gGrupOpe = QStringLiteral("A");
    gOperatore = QStringLiteral(" 12 ");
    gDenominazioneOP = QStringLiteral("FORMAZIONE ROSSI SRL");
    gNumDoma = 100;
    // Riempi runs after the globals are set, and the checks below show it took the values they had
    // at this point.
    t.Riempi();
    QCOMPARE(t.frame->title(), QStringLiteral(" Domanda selezionata"));
    QCOMPARE(finestra.findChild<QLabel *>("lblGrOpePres")->text(), QStringLiteral("A"));
    // The operator was set as " 12 " and is shown as "12", with its spaces trimmed.
    QCOMPARE(finestra.findChild<QLabel *>("lblOpePres")->text(), QStringLiteral("12"));
    QCOMPARE(finestra.findChild<QLabel *>("lblDenOpePres")->text(), QStringLiteral("FORMAZIONE ROSSI SRL"));
    QCOMPARE(finestra.findChild<QLabel *>("lblProposta")->text(), QStringLiteral("100"));
    QCOMPARE(t.operatore->frameShape(), QFrame::Box);
}

void TestWindowKit::testataDellOperatoreSenzaNumero()
{
    QWidget finestra;
    // With ModelloOperatore the frame is titled for an operator and builds no application-number
    // label.
    const Kit::Testata t = Kit::FrameDomanda(&finestra, Kit::ModelloOperatore());
    gNumDoma = 7;
    t.Riempi();
    QCOMPARE(t.frame->title(), QStringLiteral(" Operatore selezionato"));
    // Without an application part, proposta stays null, so callers must test it before use.
    QVERIFY(!t.proposta);
    QVERIFY(finestra.findChild<QLabel *>("lblDenOpe"));
    // Only the three labels: no caption or number of an application.
    QCOMPARE(t.frame->findChildren<QLabel *>().size(), 3);
}

// Unlocking gives the box back its window's look, so a box locked and unlocked again looks untouched.
void TestWindowKit::bloccaESblocca()
{
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, "txtCap", 5, Qt::AlignRight);
    const QColor base = c->palette().color(QPalette::Base);
    QCOMPARE(c->maxLength(), 5);
    // Casella given only Qt::AlignRight comes back with Qt::AlignVCenter added.
    QCOMPARE(c->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    Kit::Blocca(c);
    QVERIFY(c->isReadOnly());
    QCOMPARE(c->palette().color(QPalette::Base), finestra.palette().color(QPalette::Window));
    Kit::Blocca(c, false);
    QVERIFY(!c->isReadOnly());
    QCOMPARE(c->palette().color(QPalette::Base), base);
    // With no length given, Casella leaves QLineEdit's default maximum length in place.
    QCOMPARE(Kit::Casella(&finestra, "TxtBacino")->maxLength(), QLineEdit().maxLength());
}

void TestWindowKit::tastiSenzaChiusura_data()
{
    QTest::addColumn<int>("tasto");
    QTest::addColumn<bool>("gestito");
    QTest::addColumn<bool>("aiuto");
    QTest::newRow("F1 shows the topic") << int(Qt::Key_F1) << true << true;
    // Esc is consumed without showing help, so the window stays open; Enter is not consumed and
    // goes on to the window.
    QTest::newRow("Esc does nothing") << int(Qt::Key_Escape) << true << false;
    QTest::newRow("Enter goes on") << int(Qt::Key_Return) << false << false;
}

void TestWindowKit::tastiSenzaChiusura()
{
    QFETCH(int, tasto);
    QFETCH(bool, gestito);
    QFETCH(bool, aiuto);
    TestProgramFolder cartella;
    cartella.write(QStringLiteral("KARVELOS.INI"), QStringLiteral("[Help]\r\nFILEHELP=KARVELOS.html\r\n"));
    cartella.write(QStringLiteral("KARVELOS.html"), QStringLiteral("<html></html>"));
    // Points the program's settings object at the folder's file, so the help file is found beside
    // it; RilasciaFileIni at the end lets the settings object go.
    gFileIni().setNomeFile(cartella.file(QStringLiteral("KARVELOS.INI")));
    QKeyEvent evento(QEvent::KeyPress, tasto, Qt::NoModifier);
    // 4000 is the help topic; only F1 should record it, giving {4000}, while the other rows leave
    // the list empty.
    QCOMPARE(Kit::TastoSenzaChiusura(&evento, 4000), gestito);
    QCOMPARE(UiScript::helpShown(), aiuto ? QList<int>{4000} : QList<int>{});
    RilasciaFileIni();
}

QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
