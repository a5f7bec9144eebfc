/*
 * Tests the three key filters SoloMaiuscole, SoloNumeriDecimali and SoloNumeriInteri. Each is a
 * function from a typed character code to the code to insert, with 0 meaning the key is dropped. A
 * refused character beeps once and shows an information box titled after the numeric filter; Enter
 * is dropped with no box at all. filtersOnRealBoxes installs the same filters on line edits and an
 * editable combo through InstallaFiltroTasti, then sends real key events. UiScript records boxes
 * and hands them the answers queued in advance.
 */
#include "TestSupport.h"
#include "ground/General.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

class TestKeystroke : public QObject
{
    Q_OBJECT
private slots:
    void filters_data()
    {
        QTest::addColumn<int>("filter"); // 0 capitals, 1 decimals, 2 whole numbers
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("boxTitle"); // "" when no box and no beep
        QTest::newRow("capital a-grave") << 0 << int(0xE0) << int(0xC0) << "";
        QTest::newRow("capital letter") << 0 << int('q') << int('Q') << "";
        // A letter whose capital the code page lacks stays as typed instead of turning into '?'.
        QTest::newRow("capital micro sign") << 0 << int(0xB5) << int(0xB5) << "";
        QTest::newRow("capital sharp s") << 0 << int(0xDF) << int(0xDF) << "";
        // The capital can lie above 0xFF, so the filter returns a character code, not a code-page
        // byte.
        QTest::newRow("capital y-diaeresis") << 0 << int(0xFF) << int(0x178) << "";
        QTest::newRow("capital digit") << 0 << int('1') << int('1') << "";
        QTest::newRow("capital backspace") << 0 << 8 << 8 << "";
        QTest::newRow("decimal digit") << 1 << int('7') << int('7') << "";
        QTest::newRow("decimal comma") << 1 << int(',') << int(',') << "";
        // The decimal filter turns a point into the comma, the decimal separator the other rows
        // expect.
        QTest::newRow("decimal point") << 1 << int('.') << int(',') << "";
        QTest::newRow("decimal backspace") << 1 << 8 << 8 << "";
        QTest::newRow("decimal enter") << 1 << 13 << 0 << "";
        // Called directly, code 22 is refused with a box. The installed filter still lets Ctrl+V
        // through, as the shortcut checks at the end of filtersOnRealBoxes show.
        QTest::newRow("decimal ctrl+v") << 1 << 22 << 0 << "Campo Numerico";
        QTest::newRow("decimal minus") << 1 << int('-') << 0 << "Campo Numerico";
        QTest::newRow("decimal letter") << 1 << int('a') << 0 << "Campo Numerico";
        QTest::newRow("whole digit") << 2 << int('0') << int('0') << "";
        QTest::newRow("whole enter") << 2 << 13 << 0 << "";
        QTest::newRow("whole comma") << 2 << int(',') << 0 << "Campo Numerico Intero";
        QTest::newRow("whole point") << 2 << int('.') << 0 << "Campo Numerico Intero";
        QTest::newRow("whole blank") << 2 << int(' ') << 0 << "Campo Numerico Intero";
    }
    void filters()
    {
        TestProgramFolder folder;
        QFETCH(int, filter);
        QFETCH(int, code);
        QFETCH(int, expected);
        QFETCH(QString, boxTitle);
        // The array order matches the numbers in the "filter" column.
        const FiltroTasto filters[] = {SoloMaiuscole, SoloNumeriDecimali, SoloNumeriInteri};
        // The beep count is read before the call, so only a beep caused by this key counts.
        const int beeps = ContaSegnaliAcustici();
        QCOMPARE(filters[filter](code), expected);
        if (boxTitle.isEmpty()) {
            QVERIFY(UiScript::boxes().isEmpty());
            QCOMPARE(ContaSegnaliAcustici(), beeps);
        } else {
            QCOMPARE(ContaSegnaliAcustici(), beeps + 1);
            QCOMPARE(UiScript::boxes().size(), 1);
            QCOMPARE(UiScript::lastBox().text, QString("Carattere non numerico"));
            QCOMPARE(UiScript::lastBox().title, boxTitle);
            QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
        }
    }

    void filtersOnRealBoxes()
    {
        TestProgramFolder folder;
        QWidget window;
        auto *importo = new QLineEdit(&window);
        importo->setObjectName("txtImporto");
        auto *ore = new QLineEdit(&window);
        ore->setObjectName("txtOre");
        auto *sigla = new QComboBox(&window);
        sigla->setEditable(true);
        InstallaFiltroTasti(importo, SoloNumeriDecimali);
        InstallaFiltroTasti(ore, SoloNumeriInteri);
        InstallaFiltroTasti(sigla, SoloMaiuscole);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Typing a point in the decimal box shows a comma, and Return adds nothing to the text.
        QTest::keyClicks(importo, "12.5");
        QTest::keyClick(importo, Qt::Key_Return);
        QCOMPARE(importo->text(), QString("12,5"));
        QTest::keyClick(importo, Qt::Key_Backspace);
        QCOMPARE(importo->text(), QString("12,"));
        QVERIFY(UiScript::boxes().isEmpty());

        // Queues the answer for the box that the 'x' will raise. pendingAnswers being 0 afterwards
        // shows that the box took it.
        UiScript::answerNext(MsgResult::Ok);
        QTest::keyClicks(ore, "3x4");
        // The 'x' is dropped and the digits around it are kept.
        QCOMPARE(ore->text(), QString("34"));
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QString("Carattere non numerico"));
        QCOMPARE(UiScript::lastBox().title, QString("Campo Numerico Intero"));
        QCOMPARE(UiScript::pendingAnswers(), 0);

        // Keys without a character (arrows) reach the box unfiltered.
        QTest::keyClick(ore, Qt::Key_Left);
        QTest::keyClick(ore, Qt::Key_Backspace);
        // Left puts the cursor between the two digits, so Backspace removes the "3".
        QCOMPARE(ore->text(), QString("4"));

        QTest::keyClicks(sigla, "mi");
        // Sent with its text so that the filter sees the accented character. The combo shows it in
        // capitals and raises no new box.
        QTest::sendKeyEvent(QTest::Press, sigla, Qt::Key_Agrave, QString::fromUtf8("à"), Qt::NoModifier);
        QCOMPARE(sigla->currentText(), QString::fromUtf8("MIÀ"));
        QCOMPARE(UiScript::boxes().size(), 1);

        // Editing shortcuts pass every filter: select all, copy, cut, paste and undo in a numeric box.
        UiScript::clear();
        ore->setText(QStringLiteral("34"));
        ore->setFocus();
        QTest::keyClick(ore, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(ore->selectedText(), QString("34"));
        QTest::keyClick(ore, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(ore, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(ore->text(), QString());
        QTest::keyClick(ore, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(ore, Qt::Key_V, Qt::ControlModifier);
        // Ctrl+X emptied the box and two pastes give the copied text twice. Ctrl+Z then takes back
        // the last paste, and no box appears at any point.
        QCOMPARE(ore->text(), QString("3434"));
        QTest::keyClick(ore, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ore->text(), QString("34"));
        QVERIFY(UiScript::boxes().isEmpty());
    }
};

QTEST_MAIN(TestKeystroke)
#include "tst_keystroke.moc"
