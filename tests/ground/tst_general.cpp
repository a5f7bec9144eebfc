/*
 * Drives the routines from ground/General.h through Qt Test: text and number conversions, the
 * error numbers they raise, date checks, debug-only messages, the help lookup and the
 * mandatory-field check. The text and error tables store each call as a std::function, so a single
 * slot runs every row by invoking the stored lambda and comparing the result. Tests that can show
 * boxes first create a TestProgramFolder, then read back the boxes UiScript recorded. The help
 * tests also point the global ini object at a file written into that folder, and release it before
 * they finish.
 */
#include "TestSupport.h"
#include "ground/General.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QDialog>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWindow>
#include <QtTest>

#include <functional>

// These declarations let QTest::addColumn and QFETCH carry std::function values; without them the
// table columns below would not compile.
Q_DECLARE_METATYPE(std::function<QString()>)
Q_DECLARE_METATYPE(std::function<void()>)

namespace {
// The runtime error a call raises, 0 when none.
int errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const RuntimeError &e) {
        // Only RuntimeError is caught, so any other exception leaves errorOf and reaches the test
        // framework as a failure.
        return e.number();
    }
    return 0;
}
}

class TestGeneral : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a capture-free lambda with the exact string it must return, including leading
    // and trailing blanks.
    void textRoutines_data()
    {
        QTest::addColumn<std::function<QString()>>("call");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, std::function<QString()> f, const QString &e) {
            QTest::newRow(name) << f << e;
        };
        row("RiempiSpazi number", [] { return RiempiSpazi(7, 3); }, "  7");
        row("RiempiSpazi full width", [] { return RiempiSpazi(QString("123"), 3); }, "123");
        row("RiempiCon zeros", [] { return RiempiCon("7", 4, "0"); }, "0007");
        row("RiempiCon empty fill", [] { return RiempiCon("7", 4, ""); }, "7");
        // The padding is counted from the trimmed text but added to the untrimmed one: "12" is 2
        // long, so 3 spaces go before " 12", giving 4 spaces then "12".
        row("AllineaTesto counts trimmed", [] { return AllineaTesto(" 12", 5); }, "    12");
        row("AllineaDxSx sx", [] { return AllineaDxSx("ab", 4, "sx"); }, "ab  ");
        row("AllineaDxSx dx", [] { return AllineaDxSx("ab", 4, "dx"); }, "  ab");
        // Only the lowercase side words align; "SX" gives an empty string rather than either
        // alignment.
        row("AllineaDxSx capitals", [] { return AllineaDxSx("ab", 4, "SX"); }, "");
        row("TroncaTesto fits", [] { return TroncaTesto("abcdef", 6); }, "abcdef");
        // Cutting keeps 4 characters and then appends "...", so the result is 7 characters, longer
        // than the limit.
        row("TroncaTesto cut", [] { return TroncaTesto("abcdef", 4); }, "abcd...");
        // Only spaces are stripped from the ends; the tab and the CR LF survive.
        row("TogliSpazi blanks only", [] { return TogliSpazi(" \ta b\r\n  "); }, "\ta b\r\n");
        row("TogliSpazi all blanks", [] { return TogliSpazi("   "); }, "");
        row("TogliSpazi view", [] { return TogliSpazi(QStringView(u"  x  y ")).toString(); }, "x  y");
        // Each of CR and LF becomes a space, so one line break leaves two spaces.
        row("TogliACapo", [] { return TogliACapo("a\r\nb"); }, "a  b");
        row("SostituisciTesto", [] { return SostituisciTesto("a-b-c", "-", " / "); }, "a / b / c");
        row("SostituisciTesto case", [] { return SostituisciTesto("aAa", "A", "x"); }, "axa");
        // Matching is case-sensitive and runs left to right without overlap, so "aaaa" holds two
        // "aa" matches, not three; an empty search string returns the input unchanged.
        row("SostituisciTesto no overlap", [] { return SostituisciTesto("aaaa", "aa", "b"); }, "bb");
        row("SostituisciTesto empty search", [] { return SostituisciTesto("abc", "", "x"); }, "abc");
        row("RaddoppiaApici", [] { return RaddoppiaApici(QString("l'ape d'oro")); }, "l''ape d''oro");
        row("RaddoppiaApici null", [] { return RaddoppiaApici(QVariant()); }, "");
        row("EstraiElemento code", [] { return EstraiElemento("SL - Sede legale", " - ", 0); }, "SL");
        // The text is split on the separator and the chosen piece is trimmed. An empty input gives
        // "" for any index, while an index past the end of a non-empty text raises error 9, as in
        // raisedErrors_data.
        row("EstraiElemento third", [] { return EstraiElemento("A - B -  C  ", " - ", 2); }, "C");
        row("EstraiElemento empty", [] { return EstraiElemento("", " - ", 5); }, "");
        row("TestoDopoTrattino group", [] { return TestoDopoTrattino(QString("A - 123")); }, "123");
        // With no dash the text from the second character on comes back, so "ABC" gives "BC"; with
        // a dash the trimmed text after it is returned.
        row("TestoDopoTrattino no dash", [] { return TestoDopoTrattino(QString("ABC")); }, "BC");
        row("TestoDopoTrattino empty", [] { return TestoDopoTrattino(QString()); }, "");
        row("NonNull_Str null", [] { return NonNull_Str(QVariant()); }, "");
        row("NonNull_Str text untrimmed", [] { return NonNull_Str(QString(" a ")); }, " a ");
        // Numbers use a comma as the decimal mark and dates come out as day/month/year with
        // two-digit day and month.
        row("NonNull_Str number", [] { return NonNull_Str(12.5); }, "12,5");
        row("NonNull_Str integer", [] { return NonNull_Str(-3); }, "-3");
        row("NonNull_Str date", [] { return NonNull_Str(QDate(2004, 2, 29)); }, "29/02/2004");
    }
    void textRoutines()
    {
        QFETCH(std::function<QString()>, call);
        QFETCH(QString, expected);
        QCOMPARE(call(), expected);
    }

    // Each row holds a call and the RuntimeError number it must raise.
    void raisedErrors_data()
    {
        QTest::addColumn<std::function<void()>>("call");
        QTest::addColumn<int>("number");
        QTest::newRow("EstraiElemento beyond") << std::function<void()>([] { EstraiElemento("A - B - C", " - ", 3); }) << 9;
        QTest::newRow("AllineaTesto too long") << std::function<void()>([] { AllineaTesto("123456", 5); }) << 5;
        QTest::newRow("AllineaDxSx too long") << std::function<void()>([] { AllineaDxSx("abcde", 4, "dx"); }) << 5;
        QTest::newRow("TroncaTesto negative") << std::function<void()>([] { TroncaTesto("abc", -1); }) << 5;
        QTest::newRow("TestoDopoTrattino dash last") << std::function<void()>([] { TestoDopoTrattino(QString("AB-")); }) << 5;
        // NonNull_Num returns qint16, so 40000 is above 32767 and raises 6. "32767,5" rounds half
        // to even up to 32768 and also overflows.
        QTest::newRow("NonNull_Num overflow") << std::function<void()>([] { NonNull_Num(40000); }) << 6;
        QTest::newRow("NonNull_Num text overflow") << std::function<void()>([] { NonNull_Num(QString("32767,5")); }) << 6;
    }
    void raisedErrors()
    {
        QFETCH(std::function<void()>, call);
        QFETCH(int, number);
        QCOMPARE(errorOf(call), number);
    }

    // Rounding is half to even: 2.5 gives 2, 3.5 gives 4, "12,5" gives 12. A dot is read as a
    // thousands separator, so " 1.234 " gives 1234.
    void nonNullNumbers()
    {
        TestProgramFolder folder;
        QCOMPARE(NonNull_Num(QVariant()), qint16(0));
        QCOMPARE(NonNull_Num(2.5), qint16(2));
        QCOMPARE(NonNull_Num(3.5), qint16(4));
        QCOMPARE(NonNull_Num(QString("12,5")), qint16(12));
        QCOMPARE(NonNull_Num(QString(" 1.234 ")), qint16(1234));
        QCOMPARE(NonNull_Dbl(QString("1.234,56")), 1234.56);
        QCOMPARE(NonNull_Dbl(QVariant()), 0.0);
        // The valid inputs above must not show any box.
        QVERIFY(UiScript::boxes().isEmpty());

        // A non-numeric argument returns 0 and shows one critical box. The title reads
        // "NonNull_Num (debug)" even for NonNull_Dbl, so two calls leave two identical boxes.
        QCOMPARE(NonNull_Num(QString("abc")), qint16(0));
        QCOMPARE(NonNull_Dbl(QDate(2000, 1, 1)), 0.0);
        QCOMPARE(UiScript::boxes().size(), 2);
        for (const ShownBox &box : UiScript::boxes()) {
            QCOMPARE(box.text, QString("ANOMALIA: parametro non numerico"));
            QCOMPARE(box.title, QString("NonNull_Num (debug)"));
            QCOMPARE(box.icon, MsgIcon::Critical);
        }
    }

    // Per these rows, a compact text needs exactly 8 digits. A separated text of 8 characters
    // fails, while 10 characters with blank-padded pieces pass. A century year not divisible by
    // 400 has no 29 February.
    void controllaDataS_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("box"); // text of the error box, "" for none
        QTest::newRow("leap day compact") << "29022004" << "" << true << "";
        QTest::newRow("leap day separated") << "29/02/2004" << "/" << true << "";
        QTest::newRow("not leap compact") << "29022003" << "" << false << "";
        QTest::newRow("not leap separated") << "29/02/2003" << "/" << false << "";
        QTest::newRow("1900 not leap") << "29/02/1900" << "/" << false << "";
        QTest::newRow("first of 1900") << "01/01/1900" << "/" << true << "";
        QTest::newRow("1899") << "31121899" << "" << false << "";
        QTest::newRow("eight chars separated") << "1/1/2000" << "/" << false << "";
        QTest::newRow("empty separated") << "" << "/" << false << "";
        QTest::newRow("empty compact") << "" << "" << false << "";
        QTest::newRow("compact wrong length") << "0101200" << "" << false << "";
        QTest::newRow("31 of April") << "31/04/2005" << "/" << false << "";
        QTest::newRow("month 13 swapped") << "02/13/2005" << "/" << false << "";
        QTest::newRow("blanks inside pieces") << " 1/ 2/2005" << "/" << true << "";
        // A piece that cannot be found or converted makes the routine return false and show an
        // error box, rather than raise.
        QTest::newRow("missing piece") << "01/01-2000" << "/" << false
                                       << "Errore in Modulo.General::ControllaDataS :9 - Indice non compreso nell'intervallo";
        QTest::newRow("month name") << "1/gen/2000" << "/" << false
                                    << "Errore in Modulo.General::ControllaDataS :13 - Tipo non corrispondente";
    }
    // Rows with an empty box column require that no box was shown at all.
    void controllaDataS()
    {
        TestProgramFolder folder;
        QFETCH(QString, text);
        QFETCH(QString, sep);
        QFETCH(bool, expected);
        QFETCH(QString, box);
        QCOMPARE(ControllaDataS(text, sep), expected);
        if (box.isEmpty()) {
            QVERIFY(UiScript::boxes().isEmpty());
        } else {
            QCOMPARE(UiScript::boxes().size(), 1);
            QCOMPARE(UiScript::lastBox().text, box);
            QCOMPARE(UiScript::lastBox().title, QString("ERRORE"));
            QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        }
    }

    // Debug mode is on only when the command line is exactly the single argument "DEBUG" in
    // capitals; the lowercase form or an extra argument leaves it off.
    void msgDebugOnlyUnderDebug()
    {
        TestProgramFolder folder;
        ImpostaRigaComando({"debug"});
        MsgDebug("nascosto");
        ImpostaRigaComando({"DEBUG", "x"});
        MsgDebug("nascosto");
        QVERIFY(!ModoDebug());
        QVERIFY(UiScript::boxes().isEmpty());
        ImpostaRigaComando({"DEBUG"});
        QVERIFY(ModoDebug());
        MsgDebug("diagnostica");
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QString("diagnostica"));
        QCOMPARE(UiScript::lastBox().title, MessageBox::programTitle());
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::None);
        // Clearing the command line keeps later tests out of debug mode.
        ImpostaRigaComando({});
    }

    // The first call runs before the help file exists, so it shows an information box and no help.
    void mostraAiuto()
    {
        TestProgramFolder folder;
        folder.write("KARVELOS.INI", "[Help]\r\nFILEHELP=KARVELOS.html\r\n");
        gFileIni().setNomeFile(folder.file("KARVELOS.INI"));
        gFileIni().setSezione("BaseDati");
        MostraAiuto(12);
        QVERIFY(UiScript::helpShown().isEmpty());
        QCOMPARE(UiScript::lastBox().text, QString("File di Aiuto non presente"));
        QCOMPARE(UiScript::lastBox().title, QString("Aiuto"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);

        // The file is written with letter case different from the ini entry, and MostraAiuto still
        // finds it; the box count staying at 1 shows this call added no box.
        folder.write("karvelos.HTML", "<html></html>");
        MostraAiuto(12);
        QCOMPARE(UiScript::helpShown(), QList<int>{12});
        QCOMPARE(UiScript::boxes().size(), 1);
        // The caller's section is left as it was.
        QCOMPARE(gFileIni().Sezione(), QString("BaseDati"));
        RilasciaFileIni();
    }

    void aiutoUtilizzabileSottoUnaFinestraModale()
    {
        // The first-installation topic is shown, then the selection opens modally over it, then one of its boxes.
        TestProgramFolder folder;
        folder.write("KARVELOS.INI", "[Help]\r\nFILEHELP=KARVELOS.html\r\n");
        folder.write("KARVELOS.html", "<html><body><a name=\"20000\"></a>Aiuto</body></html>");
        gFileIni().setNomeFile(folder.file("KARVELOS.INI"));
        // With UiScript disabled, MostraAiuto opens a real window, found below by its object name
        // "HelpViewer".
        UiScript::enable(false);
        MostraAiuto(20000);
        QWidget *viewer = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "HelpViewer" && w->isVisible())
                viewer = w;
        QVERIFY(viewer);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));

        // Opened while the viewer is the active window: the window system takes the viewer as its transient parent.
        QDialog selezione;
        // winId creates the native window so that windowHandle is non-null before it is given a
        // transient parent.
        selezione.winId();
        selezione.windowHandle()->setTransientParent(viewer->windowHandle());
        QDialog box(&selezione);
        bool chiusoSottoLaBox = false, chiusoSottoLaSelezione = false, senzaAnelli = false;
        // Through the window system, as a user's key: a blocked window would not get it.
        auto chiudiAiuto = [&] {
            QTest::keyClick(viewer->windowHandle(), Qt::Key_Escape);
            // The wait lets the key event be delivered and the viewer close before its visibility
            // is read.
            QTest::qWait(50);
            const bool chiuso = !viewer->isVisible();
            // The viewer is shown again so the second check has an open window to close.
            viewer->show();
            QTest::qWait(50);
            return chiuso;
        };
        // The timers must be armed before exec, because exec blocks. The outer timer fires inside
        // the selection's loop, and the inner one fires inside the box's loop while both modals
        // are open.
        QTimer::singleShot(100, [&] {
            QTimer::singleShot(100, [&] {
                chiusoSottoLaBox = chiudiAiuto();
                box.accept();
                QTimer::singleShot(100, [&] {
                    chiusoSottoLaSelezione = chiudiAiuto();
                    selezione.reject();
                });
            });
            // No loop in the chain of transient parents: Qt would spin on it when the next modal window opens.
            int anelli = 0;
            // The bound of 10 ends the walk if the parents form a cycle instead of reaching a null
            // parent.
            for (QWindow *w = viewer->windowHandle(); w && anelli < 10; w = w->transientParent())
                ++anelli;
            senzaAnelli = anelli < 10;
            if (senzaAnelli)
                box.exec();
            else
                selezione.reject();
        });
        selezione.exec();
        // Cleanup runs before the checks, since a failing QVERIFY returns at once and would leave
        // the viewer shown and UiScript disabled.
        viewer->hide();
        UiScript::enable(true);
        RilasciaFileIni();
        QVERIFY(senzaAnelli);
        QVERIFY(chiusoSottoLaBox);
        QVERIFY(chiusoSottoLaSelezione);
    }

    // A text of only blanks counts as filled, as does a plain text edit holding text.
    void controllaObbligatorio()
    {
        TestProgramFolder folder;
        QWidget window;
        auto *blanks = new QLineEdit(&window);
        blanks->setText("   ");
        auto *empty = new QLineEdit(&window);
        auto *disabled = new QLineEdit(&window);
        disabled->setEnabled(false);
        auto *combo = new QComboBox(&window);
        auto *notes = new QPlainTextEdit(&window);
        notes->setPlainText("x");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        blanks->setFocus();

        QVERIFY(ControllaObbligatorio(blanks, "Campo obbligatorio"));
        QVERIFY(ControllaObbligatorio(notes, "Campo obbligatorio"));
        QVERIFY(UiScript::boxes().isEmpty());

        // The failing check must clear the busy cursor before its box appears.
        Hourglass::set(true);
        QVERIFY(!ControllaObbligatorio(disabled, "Indicare la denominazione"));
        QVERIFY(!Hourglass::isBusy());
        QCOMPARE(UiScript::lastBox().text, QString("Indicare la denominazione"));
        QCOMPARE(UiScript::lastBox().title, QString("Verifica dati"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        // The disabled field cannot take focus, so focus stays on the first field.
        QCOMPARE(QApplication::focusWidget(), blanks);

        QVERIFY(!ControllaObbligatorio(empty, "Indicare il CAP"));
        // QTRY_COMPARE retries, so focus may reach the empty field after the call returns.
        QTRY_COMPARE(QApplication::focusWidget(), empty);
        QVERIFY(!ControllaObbligatorio(combo, "Scegliere la provincia"));
        // One box for each of the three failing calls: the disabled field, the empty field and the
        // combo box with no items.
        QCOMPARE(UiScript::boxes().size(), 3);
    }
};

// QTEST_MAIN builds the application object that the widget tests need; the moc include is required
// because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestGeneral)
#include "tst_general.moc"
