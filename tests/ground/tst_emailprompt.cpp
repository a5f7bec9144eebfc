#include "TestSupport.h"
#include "ground/ModEmail.h"
#include "ground/UserSettings.h"
#include "ground/frmMailAggInst.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {
// Opens the prompt modally as the callers do and runs steps while it is shown.
void apri(const std::function<void(frmMailAggInst &)> &passi)
{
    gEmailValida = false;
    frmMailAggInst prompt;
    QTimer::singleShot(0, &prompt, [&] {
        passi(prompt);
        // A test that forgot to close the prompt must not hang.
        if (prompt.isVisible())
            QTimer::singleShot(0, &prompt, [&] { prompt.done(QDialog::Rejected); });
    });
    prompt.exec();
}
}

class TestEmailPrompt : public QObject
{
    Q_OBJECT

private slots:
    void defaultTextIsRefused();
    void validAddressIsStoredAsTyped_data();
    void validAddressIsStoredAsTyped();
    void cancelAfterRefusalStoresNothing();
    void storedAddressIsShownAndConfirmedAgain();
    void keyboardCancelStoresNothing_data();
    void keyboardCancelStoresNothing();
    void returnPressesTheTabbedButton_data();
    void returnPressesTheTabbedButton();
    void characterOutsideTheCodePageIsRefused();
    void storedAddressIsCheckedOnConfirm_data();
    void storedAddressIsCheckedOnConfirm();
};

void TestEmailPrompt::defaultTextIsRefused()
{
    TestProgramFolder folder;
    bool aperta = false;
    QString mostrato;
    bool selezionato = false;
    apri([&](frmMailAggInst &p) {
        mostrato = p.txtEMail->text();
        selezionato = p.txtEMail->selectedText() == mostrato;
        QTest::mouseClick(p.imgConferma, Qt::LeftButton);
        aperta = p.isVisible();
        QTest::mouseClick(p.imgAnnulla, Qt::LeftButton);
    });
    QCOMPARE(mostrato, QStringLiteral("Indirizzo e-mail..."));
    QVERIFY(selezionato);
    QVERIFY(aperta);
    QVERIFY(!gEmailValida);
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Indirizzo e-mail"));
    QCOMPARE(LeggiImpostazione("E-Mail", "nessuno"), QStringLiteral("nessuno"));
}

void TestEmailPrompt::validAddressIsStoredAsTyped_data()
{
    QTest::addColumn<QString>("indirizzo");
    QTest::addColumn<int>("tasto"); // 0: a click on Conferma
    QTest::newRow("plain") << "mario.rossi@ente.it" << 0;
    QTest::newRow("with plus and ampersand") << "m+rossi&co@ente.it" << 0;
    // Conferma is the default button.
    QTest::newRow("Return") << "mario.rossi@ente.it" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << "mario.rossi@ente.it" << int(Qt::Key_Enter);
}

void TestEmailPrompt::validAddressIsStoredAsTyped()
{
    QFETCH(QString, indirizzo);
    QFETCH(int, tasto);
    TestProgramFolder folder;
    bool chiusa = false;
    apri([&](frmMailAggInst &p) {
        // Typing replaces the selected default text.
        QTest::keyClicks(p.txtEMail, indirizzo);
        if (tasto)
            QTest::keyClick(p.txtEMail, Qt::Key(tasto), tasto == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        else
            QTest::mouseClick(p.imgConferma, Qt::LeftButton);
        chiusa = !p.isVisible();
    });
    QVERIFY(chiusa);
    QVERIFY(gEmailValida);
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(LeggiImpostazione("E-Mail"), indirizzo);
}

void TestEmailPrompt::cancelAfterRefusalStoresNothing()
{
    TestProgramFolder folder;
    ImpostaPerProva("E-Mail", "vecchio@ente.it");
    bool testoTenuto = false;
    apri([&](frmMailAggInst &p) {
        p.txtEMail->setText(" errato@ente.it");
        QTest::mouseClick(p.imgConferma, Qt::LeftButton);
        testoTenuto = p.isVisible() && p.txtEMail->text() == QLatin1String(" errato@ente.it");
        QTest::mouseClick(p.imgAnnulla, Qt::LeftButton);
    });
    QVERIFY(testoTenuto);
    QVERIFY(!gEmailValida);
    QCOMPARE(LeggiImpostazione("E-Mail"), QStringLiteral("vecchio@ente.it"));
}

void TestEmailPrompt::storedAddressIsShownAndConfirmedAgain()
{
    TestProgramFolder folder;
    ImpostaPerProva("E-Mail", "ufficio@ente.it");
    QString mostrato;
    apri([&](frmMailAggInst &p) {
        mostrato = p.txtEMail->selectedText();
        // A close request does not leave the prompt.
        p.close();
        QVERIFY(p.isVisible());
        QTest::mouseClick(p.imgConferma, Qt::LeftButton);
    });
    QCOMPARE(mostrato, QStringLiteral("ufficio@ente.it"));
    QVERIFY(gEmailValida);
    QCOMPARE(LeggiImpostazione("E-Mail"), QStringLiteral("ufficio@ente.it"));
}

// Annulla from the keyboard: Esc, or Tab out of the box to the button and Space.
void TestEmailPrompt::keyboardCancelStoresNothing_data()
{
    QTest::addColumn<bool>("tab");
    QTest::newRow("Esc") << false;
    QTest::newRow("Tab to Annulla") << true;
}

void TestEmailPrompt::keyboardCancelStoresNothing()
{
    QFETCH(bool, tab);
    TestProgramFolder folder;
    ImpostaPerProva("E-Mail", "vecchio@ente.it");
    bool chiusa = false;
    QString raggiunto;
    apri([&](frmMailAggInst &p) {
        QTest::keyClicks(p.txtEMail, QStringLiteral("nuovo@ente.it"));
        if (!tab) {
            QTest::keyClick(p.txtEMail, Qt::Key_Escape);
        } else {
            for (int i = 0; i < 3 && p.focusWidget() != p.imgAnnulla; ++i)
                QTest::keyClick(p.focusWidget(), Qt::Key_Tab);
            raggiunto = p.focusWidget()->objectName();
            QTest::keyClick(p.focusWidget(), Qt::Key_Space);
        }
        chiusa = !p.isVisible();
    });
    if (tab)
        QCOMPARE(raggiunto, QStringLiteral("imgAnnulla"));
    QVERIFY(chiusa);
    QVERIFY(!gEmailValida);
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(LeggiImpostazione("E-Mail"), QStringLiteral("vecchio@ente.it"));
}

// Return on a button reached with Tab presses that button, as Space does.
void TestEmailPrompt::returnPressesTheTabbedButton_data()
{
    QTest::addColumn<QString>("pulsante");
    QTest::addColumn<int>("tasto");
    QTest::newRow("Return on Conferma") << "imgConferma" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on Conferma") << "imgConferma" << int(Qt::Key_Enter);
    QTest::newRow("Return on Annulla") << "imgAnnulla" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on Annulla") << "imgAnnulla" << int(Qt::Key_Enter);
}

void TestEmailPrompt::returnPressesTheTabbedButton()
{
    QFETCH(QString, pulsante);
    QFETCH(int, tasto);
    TestProgramFolder folder;
    ImpostaPerProva("E-Mail", "vecchio@ente.it");
    bool chiusa = false;
    QString raggiunto;
    apri([&](frmMailAggInst &p) {
        QTest::keyClicks(p.txtEMail, QStringLiteral("nuovo@ente.it"));
        for (int i = 0; i < 3 && p.focusWidget()->objectName() != pulsante; ++i)
            QTest::keyClick(p.focusWidget(), Qt::Key_Tab);
        raggiunto = p.focusWidget()->objectName();
        QTest::keyClick(p.focusWidget(), Qt::Key(tasto), tasto == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        chiusa = !p.isVisible();
    });
    QCOMPARE(raggiunto, pulsante);
    QVERIFY(chiusa);
    const bool conferma = pulsante == QLatin1String("imgConferma");
    QCOMPARE(gEmailValida, conferma);
    QVERIFY(UiScript::boxes().isEmpty());
    QCOMPARE(LeggiImpostazione("E-Mail"), conferma ? QStringLiteral("nuovo@ente.it") : QStringLiteral("vecchio@ente.it"));
}

// The address goes to the region's server in the code page: a character outside it is refused as it is typed.
void TestEmailPrompt::characterOutsideTheCodePageIsRefused()
{
    TestProgramFolder folder;
    QString scritto;
    apri([&](frmMailAggInst &p) {
        QTest::sendKeyEvent(QTest::Press, p.txtEMail, Qt::Key_unknown, QStringLiteral("ł"), Qt::NoModifier);
        QTest::keyClicks(p.txtEMail, QStringLiteral("ukasz@rossi.it"));
        QCoreApplication::processEvents();
        scritto = p.txtEMail->text();
        QTest::mouseClick(p.imgAnnulla, Qt::LeftButton);
    });
    // The default text was selected: the refused key left it as it was, and typing replaced it.
    QCOMPARE(scritto, QStringLiteral("ukasz@rossi.it"));
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Carattere non ammesso"));
    QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("\"ł\"")));
}

// An address stored by an earlier version is shown as it is, untouched by the box's own rule: Conferma judges
// it as it would judge a typed one, and neither stores nor accepts it.
void TestEmailPrompt::storedAddressIsCheckedOnConfirm_data()
{
    QTest::addColumn<QString>("memorizzato");
    QTest::addColumn<QString>("nome");
    QTest::newRow("letter outside the code page") << QString::fromUtf8("łukasz@rossi.it") << QString::fromUtf8("\"ł\"");
    QTest::newRow("Ctrl-Z at the end") << QStringLiteral("mario@rossi.it\x1a") << QStringLiteral("U+001A");
    QTest::newRow("undefined byte's control") << QStringLiteral("mario@ro\u0081ssi.it") << QStringLiteral("U+0081");
}

void TestEmailPrompt::storedAddressIsCheckedOnConfirm()
{
    QFETCH(QString, memorizzato);
    QFETCH(QString, nome);
    TestProgramFolder folder;
    ImpostaPerProva("E-Mail", memorizzato);
    QString mostrato;
    apri([&](frmMailAggInst &p) {
        mostrato = p.txtEMail->text();
        QTest::mouseClick(p.imgConferma, Qt::LeftButton);
        QVERIFY(p.isVisible());
        QTest::mouseClick(p.imgAnnulla, Qt::LeftButton);
    });
    QCOMPARE(mostrato, memorizzato);
    QVERIFY(!gEmailValida);
    QVERIFY(!UiScript::boxes().isEmpty());
    QCOMPARE(UiScript::boxes().constFirst().title, QStringLiteral("Carattere non ammesso"));
    QVERIFY2(UiScript::boxes().constFirst().text.contains(nome), qPrintable(UiScript::boxes().constFirst().text));
    QCOMPARE(LeggiImpostazione("E-Mail"), memorizzato);
}

QTEST_MAIN(TestEmailPrompt)
#include "tst_emailprompt.moc"
