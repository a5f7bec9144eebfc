#include "TestDatabase.h"

#include "ground/ContestoDomanda.h"
#include "ground/General.h"
#include "ground/KeystrokeFilters.h"
#include "ground/WindowKit.h"
#include "platform/MessageBox.h"

#include <QClipboard>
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
    void soloCodicePagina_data();
    void soloCodicePagina();
    void valoreDellaFinestraNonGiudicato();
    void controllaCodicePagina_data();
    void controllaCodicePagina();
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
    // A caption or starting value of the window's own, as plain.
    QLabel *didascalia = Kit::Didascalia(&finestra, "lblValore", nome);
    QVERIFY2(didascalia->sizeHint().width() >= didascalia->fontMetrics().horizontalAdvance(nome),
             qPrintable(QString::number(didascalia->sizeHint().width())));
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

// What the box takes is what the transmission file, the settings file and the printed page can hold: a
// character outside the code page, typed or pasted, is refused with a box that names it, and the box keeps
// what it had.
void TestWindowKit::soloCodicePagina_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("incolla");
    QTest::addColumn<QString>("rifiutati"); // "" when the text is taken
    for (const char *nome : {"txtQuali", "txFrom"}) {
        for (const bool incolla : {false, true}) {
            const QString modo = incolla ? QStringLiteral(" pasted in ") : QStringLiteral(" typed in ");
            // A name that lives until newRow has copied it.
            const auto riga = [&](const char *caso) { return (QLatin1String(caso) + modo + QLatin1String(nome)).toLocal8Bit(); };
            QTest::newRow(riga("l with stroke").constData()) << nome << QStringLiteral("ł") << incolla << QStringLiteral("\"ł\"");
            QTest::newRow(riga("S with comma").constData()) << nome << QStringLiteral("Ș") << incolla << QStringLiteral("\"Ș\"");
            QTest::newRow(riga("emoji").constData()) << nome << QStringLiteral("😀") << incolla << QStringLiteral("\"😀\"");
            for (const QString &ammesso : {QStringLiteral("à"), QStringLiteral("è"), QStringLiteral("€"), QStringLiteral("’")})
                QTest::newRow(riga(qPrintable(QStringLiteral("code page ") + ammesso)).constData()) << nome << ammesso << incolla << QString();
        }
        QTest::newRow(qPrintable(QLatin1String("address pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("łukasz@rossi.it") << true << QStringLiteral("\"ł\"");
        QTest::newRow(qPrintable(QLatin1String("two pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("Ș😀") << true << QStringLiteral("\"Ș\", \"😀\"");
        // The controls read for the five bytes the code page leaves undefined: the transmission file would
        // write them as '?'. Named by their code, as they show nothing.
        for (const char16_t indefinito : {u'\u0081', u'\u008D', u'\u008F', u'\u0090', u'\u009D'}) {
            const QString codice = QStringLiteral("U+%1").arg(uint(indefinito), 4, 16, QLatin1Char('0')).toUpper();
            QTest::newRow(qPrintable(codice + QLatin1String(" pasted in ") + QLatin1String(nome)))
                << nome << QStringLiteral(" A") + QChar(indefinito) + QStringLiteral("B") << true << codice;
        }
        // A control character of a one-line box would go into the files as it is.
        QTest::newRow(qPrintable(QLatin1String("tab pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("A\tB") << true << QStringLiteral("U+0009");
        QTest::newRow(qPrintable(QLatin1String("Ctrl-Z pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("AB\x1a") << true << QStringLiteral("U+001A");
        QTest::newRow(qPrintable(QLatin1String("tab and a letter pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("ł\t") << true << QStringLiteral("I caratteri \"ł\", U+0009 non sono ammessi");
    }
}

void TestWindowKit::soloCodicePagina()
{
    QFETCH(QString, nome);
    QFETCH(QString, testo);
    QFETCH(bool, incolla);
    QFETCH(QString, rifiutati);
    TestProgramFolder cartella;
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, qPrintable(nome), 200);
    int modifiche = 0;
    connect(c, &QLineEdit::textEdited, c, [&] { ++modifiche; });
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    c->setFocus();
    QTest::keyClicks(c, QStringLiteral("CORSO "));
    const int segnali = ContaSegnaliAcustici();
    const int modificheFatte = modifiche;
    if (incolla) {
        QApplication::clipboard()->setText(testo);
        QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::sendKeyEvent(QTest::Press, c, Qt::Key_unknown, testo, Qt::NoModifier);
    }
    QCoreApplication::processEvents();
    if (rifiutati.isEmpty()) {
        QCOMPARE(c->text(), QStringLiteral("CORSO ") + testo);
        QVERIFY(UiScript::boxes().isEmpty());
        return;
    }
    QCOMPARE(c->text(), QStringLiteral("CORSO "));
    QCOMPARE(c->cursorPosition(), 6);
    // The window never heard of the refused text.
    QCOMPARE(modifiche, modificheFatte);
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Carattere non ammesso"));
    QVERIFY2(UiScript::lastBox().text.contains(rifiutati), qPrintable(UiScript::lastBox().text));
    QVERIFY2(!UiScript::lastBox().text.contains(QStringLiteral("\"\"")), qPrintable(UiScript::lastBox().text));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
    QCOMPARE(ContaSegnaliAcustici(), segnali + 1);
    // Refused once: the box goes on taking what the code page holds.
    QTest::keyClicks(c, QStringLiteral("ROMA"));
    QCOMPARE(c->text(), QStringLiteral("CORSO ROMA"));
    QCOMPARE(UiScript::boxes().size(), 1);
}

// A value the window puts in the box (an address stored by an earlier version) is not judged where it is
// shown, and does not stop the user from correcting the rest of it.
void TestWindowKit::valoreDellaFinestraNonGiudicato()
{
    TestProgramFolder cartella;
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, "txFrom", 100);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    c->setFocus();
    c->setText(QStringLiteral("łukasz@rossi.it"));
    c->end(false);
    QTest::keyClick(c, Qt::Key_Backspace);
    QTest::keyClicks(c, QStringLiteral("t"));
    QCoreApplication::processEvents();
    QCOMPARE(c->text(), QStringLiteral("łukasz@rossi.it"));
    QVERIFY(UiScript::boxes().isEmpty());
    QVERIFY(c->hasAcceptableInput());
    // A second one typed is refused all the same.
    QTest::sendKeyEvent(QTest::Press, c, Qt::Key_unknown, QStringLiteral("ł"), Qt::NoModifier);
    QCoreApplication::processEvents();
    QCOMPARE(c->text(), QStringLiteral("łukasz@rossi.it"));
    QCOMPARE(UiScript::boxes().size(), 1);
}

// What the window put in the box is judged when it is confirmed, by the same rule as what is typed.
void TestWindowKit::controllaCodicePagina_data()
{
    QTest::addColumn<QString>("valore");
    QTest::addColumn<QString>("rifiutati"); // "" when the value is taken
    QTest::newRow("code page") << QStringLiteral("città € D’Alò") << QString();
    QTest::newRow("letter outside") << QStringLiteral("łukasz@rossi.it") << QStringLiteral("Il carattere \"ł\" non è ammesso");
    QTest::newRow("undefined byte's control") << QStringLiteral("A\u0090B") << QStringLiteral("Il carattere U+0090 non è ammesso");
    QTest::newRow("tab") << QStringLiteral("mario\t@rossi.it") << QStringLiteral("Il carattere U+0009 non è ammesso");
    QTest::newRow("DEL") << QStringLiteral("mario\x7f") << QStringLiteral("Il carattere U+007F non è ammesso");
    QTest::newRow("a space the code page lacks") << QStringLiteral("12\u2009000") << QStringLiteral("Il carattere U+2009 non è ammesso");
}

void TestWindowKit::controllaCodicePagina()
{
    QFETCH(QString, valore);
    QFETCH(QString, rifiutati);
    TestProgramFolder cartella;
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, "txtEMail", 100);
    auto *altra = new QLineEdit(&finestra);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    c->setText(valore);
    altra->setFocus();
    QCOMPARE(ControllaCodicePagina(c), rifiutati.isEmpty());
    if (rifiutati.isEmpty()) {
        QVERIFY(UiScript::boxes().isEmpty());
        return;
    }
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Carattere non ammesso"));
    QVERIFY2(UiScript::lastBox().text.contains(rifiutati), qPrintable(UiScript::lastBox().text));
    QCOMPARE(finestra.focusWidget(), c);
    QCOMPARE(c->text(), valore);
}

QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
