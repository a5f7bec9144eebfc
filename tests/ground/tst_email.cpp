#include "TestSupport.h"
#include "ground/ModEmail.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QtTest>

namespace {
const QString kVirgole = QString::fromUtf8("L'indirizzo e-mail non può contenere virgole.");
const QString kSpazi = QString::fromUtf8("L'indirizzo e-mail non può contenere spazi all'inizio, alla fine o internamente.");
const QString kBarra = QString::fromUtf8("L'indirizzo e-mail non può contenere il carattere '/'.");
const QString kPunti = QString::fromUtf8("L'indirizzo e-mail non può contenere punti consecutivi.");
const QString kChiocciola = QString::fromUtf8("L'indirizzo e-mail deve contenere il carattere '@'.");
const QString kPuntoDopo = QString::fromUtf8(
    "L'indirizzo di e-mail deve contenere almeno 1 '.' dopo il carattere '@', e non nella forma '@.'");
const QString kProvider = QString::fromUtf8("Dopo l'ultimo '.' deve essere specificato il provider (es. 'it', 'com', ecc.)");
const QString kUserName = QString::fromUtf8(
    "L'indirizzo e-mail deve iniziare con il proprio user-name (es. 'mario.rossi', 'mrossi', ecc.)");
const QString kDueChiocciole = QString::fromUtf8("L'indirizzo e-mail non può contenere più di 1 carattere '@'.");
}

class TestEmail : public QObject
{
    Q_OBJECT
private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("2 comma") << "mario,rossi@example.it" << kVirgole;
        QTest::newRow("3 leading blank") << " mario@example.it" << kSpazi;
        QTest::newRow("3 trailing blank") << "mario@example.it " << kSpazi;
        QTest::newRow("4 inner blank") << "mario rossi@example.it" << kSpazi;
        QTest::newRow("4 tab passes") << "mario\trossi@example.it" << "";
        QTest::newRow("5 slash") << "mario/rossi@example.it" << kBarra;
        QTest::newRow("6 two dots") << "mario..rossi@example.it" << kPunti;
        QTest::newRow("6 before 10") << "..mario@example.it" << kPunti;
        QTest::newRow("7 no at") << "mario.example.it" << kChiocciola;
        QTest::newRow("7 empty for the twin") << "" << kChiocciola;
        QTest::newRow("8 no dot after at") << "mario@example" << kPuntoDopo;
        QTest::newRow("8 at-dot with later dot") << "mario@.example.it" << kPuntoDopo;
        QTest::newRow("9 ends with the dot") << "mario@example." << kProvider;
        QTest::newRow("9 later trailing dot passes") << "mario@example.it." << "";
        QTest::newRow("10 starts with at") << "@example.it" << kUserName;
        QTest::newRow("10 starts with dot") << ".mario@example.it" << kUserName;
        QTest::newRow("11 two at") << "mario@example.it@x" << kDueChiocciole;
        QTest::newRow("valid") << "mario.rossi@example.it" << "";
    }
    void rules()
    {
        QFETCH(QString, address);
        QFETCH(QString, message);
        QCOMPARE(VerificaEmail(address), message);
    }

    void controllaEmailOnABox_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("1 empty") << "" << "E' indispensabile indicare un indirizzo e-mail.";
        QTest::newRow("11 two at") << "a@b.it@c" << kDueChiocciole;
        QTest::newRow("valid") << "mrossi@example.com" << "";
    }
    void controllaEmailOnABox()
    {
        TestProgramFolder folder;
        QFETCH(QString, address);
        QFETCH(QString, message);
        QWidget window;
        auto *other = new QLineEdit(&window);
        auto *txtEmail = new QLineEdit(&window);
        txtEmail->setText(address);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        other->setFocus();

        gEmailValida = !message.isEmpty();
        ControllaEmail(txtEmail);
        QCOMPARE(gEmailValida, message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(UiScript::boxes().isEmpty());
            QCOMPARE(QApplication::focusWidget(), other);
        } else {
            QCOMPARE(UiScript::boxes().size(), 1);
            QCOMPARE(UiScript::lastBox().text, message);
            QCOMPARE(UiScript::lastBox().title, QString("Indirizzo e-mail"));
            QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
            QTRY_COMPARE(QApplication::focusWidget(), txtEmail);
        }
    }
};

QTEST_MAIN(TestEmail)
#include "tst_email.moc"
