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

QTEST_MAIN(TestEmailPrompt)
#include "tst_emailprompt.moc"
