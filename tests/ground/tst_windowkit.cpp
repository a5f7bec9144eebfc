#include "TestDatabase.h"

#include "ground/ContestoDomanda.h"
#include "ground/General.h"
#include "ground/WindowKit.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

class TestWindowKit : public QObject
{
    Q_OBJECT

private slots:
    void testataMostraLaDomandaCorrente();
    void testataDellOperatoreSenzaNumero();
    void nomeSimileAMarcaturaComeScritto_data();
    void nomeSimileAMarcaturaComeScritto();
    void bloccaESblocca();
    void valoriBloccatiLeggibili_data();
    void valoriBloccatiLeggibili();
    void valoreCaricatoDallInizio();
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
    t.Riempi();
    QCOMPARE(t.frame->title(), QStringLiteral(" Domanda selezionata"));
    QCOMPARE(finestra.findChild<QLabel *>("lblGrOpePres")->text(), QStringLiteral("A"));
    QCOMPARE(finestra.findChild<QLabel *>("lblOpePres")->text(), QStringLiteral("12"));
    QCOMPARE(finestra.findChild<QLabel *>("lblDenOpePres")->text(), QStringLiteral("FORMAZIONE ROSSI SRL"));
    QCOMPARE(finestra.findChild<QLabel *>("lblProposta")->text(), QStringLiteral("100"));
    QCOMPARE(t.operatore->frameShape(), QFrame::Box);
}

void TestWindowKit::testataDellOperatoreSenzaNumero()
{
    QWidget finestra;
    const Kit::Testata t = Kit::FrameDomanda(&finestra, Kit::ModelloOperatore());
    gNumDoma = 7;
    t.Riempi();
    QCOMPARE(t.frame->title(), QStringLiteral(" Operatore selezionato"));
    QVERIFY(!t.proposta);
    QVERIFY(finestra.findChild<QLabel *>("lblDenOpe"));
    // Only the three labels: no caption or number of an application.
    QCOMPARE(t.frame->findChildren<QLabel *>().size(), 3);
}

// A stored name that looks like markup is shown as written, tags and all: the label asks room for every
// character, as it does for any plain name.
void TestWindowKit::nomeSimileAMarcaturaComeScritto_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("bold and italic") << "<b>GRASSETTO</b> & <i>CORSIVO</i>";
    QTest::newRow("entity") << "<p>ROSSI &amp; BIANCHI</p>";
    QTest::newRow("plain") << "FORMAZIONE ROSSI & C. SRL";
}

void TestWindowKit::nomeSimileAMarcaturaComeScritto()
{
    QFETCH(QString, nome);
    QWidget finestra;
    const Kit::Testata t = Kit::FrameDomanda(&finestra);
    gDenominazioneOP = nome;
    t.Riempi();
    QCOMPARE(t.denominazione->text(), nome);
    QVERIFY2(t.denominazione->sizeHint().width() >= t.denominazione->fontMetrics().horizontalAdvance(nome),
             qPrintable(QString::number(t.denominazione->sizeHint().width())));
}

// Unlocking gives the box back its window's look, so a box locked and unlocked again looks untouched.
void TestWindowKit::bloccaESblocca()
{
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, "txtCap", 5, Qt::AlignRight);
    const QColor base = c->palette().color(QPalette::Base);
    QCOMPARE(c->maxLength(), 5);
    QCOMPARE(c->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    Kit::Blocca(c);
    QVERIFY(c->isReadOnly());
    QCOMPARE(c->palette().color(QPalette::Base), finestra.palette().color(QPalette::Window));
    Kit::Blocca(c, false);
    QVERIFY(!c->isReadOnly());
    QCOMPARE(c->palette().color(QPalette::Base), base);
    QCOMPARE(Kit::Casella(&finestra, "TxtBacino")->maxLength(), QLineEdit().maxLength());
}

// A value the user cannot change now (disabled, or shown only) reads as well as an editable one, and the
// box takes no input.
void TestWindowKit::valoriBloccatiLeggibili_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::newRow("box disabled") << "casella";
    QTest::newRow("box shown only") << "casella spenta";
    QTest::newRow("box of several lines shown only") << "testo spento";
    QTest::newRow("list disabled") << "lista";
    QTest::newRow("list shown only") << "lista spenta";
    QTest::newRow("locked box disabled") << "casella bloccata";
    QTest::newRow("box locked and unlocked, disabled") << "casella sbloccata";
}

void TestWindowKit::valoriBloccatiLeggibili()
{
    QFETCH(QString, tipo);
    QWidget finestra;
    QWidget *casella = nullptr;
    if (tipo.startsWith(QLatin1String("casella"))) {
        auto *riga = Kit::Casella(&finestra, "txtValore");
        riga->setText(QStringLiteral("VIA ROMA 1"));
        if (tipo == QLatin1String("casella bloccata"))
            Kit::Blocca(riga);
        if (tipo == QLatin1String("casella sbloccata")) {
            Kit::Blocca(riga);
            Kit::Blocca(riga, false);
        }
        casella = riga;
    } else if (tipo == QLatin1String("testo spento")) {
        auto *testo = new QPlainTextEdit(QStringLiteral("SEDE LEGALE ROSSI"), &finestra);
        casella = testo;
    } else if (tipo == QLatin1String("lista spenta")) {
        casella = new QComboBox(&finestra);
    } else {
        casella = Kit::Lista(&finestra, "cmbValore", 10);
    }
    if (auto *lista = qobject_cast<QComboBox *>(casella))
        lista->addItem(QStringLiteral("SO  SEDE OPERATIVA"));
    if (tipo.endsWith(QLatin1String("spenta")) || tipo.endsWith(QLatin1String("spento")))
        Kit::Spegni(casella);
    else
        casella->setEnabled(false);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    casella->setFocus();
    QVERIFY(!casella->hasFocus());
    QVERIFY2(ContrastoTesto(casella) >= 4.5, qPrintable(QString::number(ContrastoTesto(casella))));
}

// A value put in a box shows its start however long it is; typing leaves the cursor where the user is.
void TestWindowKit::valoreCaricatoDallInizio()
{
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, "txtQuali", 200);
    c->setFixedWidth(120);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    c->setFocus();
    const QString lungo = QStringLiteral("TECNICO SUPERIORE PER L'AMMINISTRAZIONE CON MODULI DI LINGUA");
    c->setText(lungo);
    QCOMPARE(c->cursorPosition(), 0);
    c->setText(QStringLiteral("AGGIORNAMENTO ") + lungo);
    QCOMPARE(c->cursorPosition(), 0);
    c->end(false);
    QTest::keyClicks(c, QStringLiteral(" X"));
    QCOMPARE(c->text(), QStringLiteral("AGGIORNAMENTO ") + lungo + QStringLiteral(" X"));
    QCOMPARE(c->cursorPosition(), c->text().size());
}

void TestWindowKit::tastiSenzaChiusura_data()
{
    QTest::addColumn<int>("tasto");
    QTest::addColumn<bool>("gestito");
    QTest::addColumn<bool>("aiuto");
    QTest::newRow("F1 shows the topic") << int(Qt::Key_F1) << true << true;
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
    gFileIni().setNomeFile(cartella.file(QStringLiteral("KARVELOS.INI")));
    QKeyEvent evento(QEvent::KeyPress, tasto, Qt::NoModifier);
    QCOMPARE(Kit::TastoSenzaChiusura(&evento, 4000), gestito);
    QCOMPARE(UiScript::helpShown(), aiuto ? QList<int>{4000} : QList<int>{});
    RilasciaFileIni();
}

QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
