#include "TestSupport.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QtTest>

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void scriptAnswersInOrderAndRecords()
    {
        TestProgramFolder folder;
        UiScript::answerNext({MsgResult::No, MsgResult::Retry});
        QCOMPARE(MessageBox::show("a", MsgButtons::YesNo, MsgIcon::Question, "T1"), MsgResult::No);
        QCOMPARE(MessageBox::show("b", MsgButtons::RetryCancel, MsgIcon::Exclamation), MsgResult::Retry);
        // Empty queue: the default button.
        QCOMPARE(MessageBox::show("c", MsgButtons::YesNo, MsgIcon::Question, "T", 2), MsgResult::No);
        QCOMPARE(UiScript::boxes().size(), 3);
        QCOMPARE(UiScript::boxes().at(0).title, QString("T1"));
        QCOMPARE(UiScript::boxes().at(1).title, MessageBox::programTitle());
        QCOMPARE(UiScript::boxes().at(1).icon, MsgIcon::Exclamation);
    }

    void findsFilesIgnoringCase()
    {
        TestProgramFolder folder;
        QDir(folder.path()).mkpath("Car");
        folder.write("Car/OPER.TX1", "x");
        QCOMPARE(ProgramFolder::file("CAR/oper.tx1"), folder.file("Car/OPER.TX1"));
        QCOMPARE(ProgramFolder::file("CAR/nuovo.txt"), folder.file("Car/nuovo.txt"));
        QVERIFY(!ProgramFolder::existsIgnoringCase(folder.path(), "missing"));
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
