// "Selezione Operatori" and "Verifica dati immessi": the list, the request, the judgement of the
// answer, the split of the bundle and the confirmation.
#include "RegionServerFixture.h"
#include "TestDatabase.h"

#include "ground/ContestoServer.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "import/Anagrafiche.h"
#include "import/frmConferma.h"
#include "import/frmInstOper.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Path the fixture server serves the registry download on; answerNext queues a reply for this
// path, so every bundle a test hands to the window comes back through it.
const QString servizio = QStringLiteral("/karvelos/anagrafiche.asp");

// Builds a bundle in the server's layout: for each name, a header line, one value line and an
// empty separator, all joined by CR LF. For {"a","b"} it gives
// "a\r\n#A#,#1#,#x#\r\n\r\nb\r\n#A#,#1#,#x#\r\n", because the last empty element leaves a trailing
// CR LF.
QString pacchetto(const QStringList &nomi)
{
    QStringList righe;
    for (const QString &n : nomi)
        righe << n << QStringLiteral("#A#,#1#,#x#") << QString();
    return righe.join(QStringLiteral("\r\n"));
}

// Fills both boxes and clicks the insert button, the same path a user takes, so the window's own
// checks and messages run.
void inserisci(frmInstOper &f, const QString &g, const QString &c)
{
    f.TxtGrup->setText(g);
    f.TxtOper->setText(c);
    f.CmdIns->click();
}

// Returns the list's texts in display order, with their padding, so tests compare exactly what the
// user sees.
QStringList voci(const frmInstOper &f)
{
    QStringList out;
    for (int i = 0; i < f.LstElenco->count(); ++i)
        out << f.LstElenco->item(i)->text();
    return out;
}

}

// Exercises the operator window and the confirmation dialog against a local fixture server and a
// throwaway program folder; message boxes are recorded by UiScript rather than shown.
class TestInstOper : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init for every test; downloaded files and the settings file are read back from
    // it.
    std::unique_ptr<TestProgramFolder> m_cartella;
    // Created only by avviaServer, so tests that never start a server leave it null.
    std::unique_ptr<RegionServerFixture> m_server;

    // Points the global server address and credentials at the fixture. It returns false when the
    // server cannot start, so the caller's QVERIFY stops before any request is sent.
    bool avviaServer()
    {
        m_server = std::make_unique<RegionServerFixture>(m_cartella->path());
        if (!m_server->start())
            return false;
        gServer = m_server->baseUrl();
        gCredenziali = QStringLiteral("karvelos:Prova2018@");
        return true;
    }
    QStringList fileTx1() const
    {
        // The default QDir::Name order is case-sensitive, which is why the expected lists put
        // "COMPO.TX1" before "CorsiApprovati.tx1" (capital O sorts before lower-case o).
        return QDir(m_cartella->path()).entryList({QStringLiteral("*.tx1"), QStringLiteral("*.TX1")}, QDir::Files,
                                                  QDir::Name);
    }

private slots:
    void init()
    {
        // Resets the termination state and the recorded boxes, so each test counts its message
        // boxes from zero.
        AzzeraTerminazione();
        UiScript::clear();
        m_cartella = std::make_unique<TestProgramFolder>();
    }
    void cleanup()
    {
        // The server goes first because it was built on the folder's path.
        m_server.reset();
        m_cartella.reset();
    }

    void itemsAndBody()
    {
        // The group is padded and the code right-aligned, so "123" and "12345" end in the same
        // column, fourteen characters in all.
        QCOMPARE(VoceOperatore(QStringLiteral("A"), QStringLiteral("123")), QStringLiteral("A      -   123"));
        // The body repeats g and c pairs in list order, joined by '&'.
        QCOMPARE(CorpoAnagrafiche({VoceOperatore(QStringLiteral("A"), QStringLiteral("123")),
                                   VoceOperatore(QStringLiteral("B"), QStringLiteral("12345"))}),
                 QStringLiteral("g=A&c=123&g=B&c=12345"));
    }

    void operatorCheck_data()
    {
        // Rules shown by the rows: blanks around either value are ignored, the code is one to five
        // digits, and a digit or lower-case group is refused.
        QTest::addColumn<QString>("gruppo");
        QTest::addColumn<QString>("codice");
        QTest::addColumn<bool>("valido");
        QTest::newRow("plain") << "A" << "123" << true;
        QTest::newRow("copied back with blanks") << "A     " << "  123" << true;
        QTest::newRow("five digits") << "C" << "99999" << true;
        QTest::newRow("empty code") << "A" << "" << false;
        QTest::newRow("six digits") << "A" << "123456" << false;
        QTest::newRow("letters in code") << "A" << "12a" << false;
        // A code carrying "&c=" is refused, so it can never add a pair to the request body.
        QTest::newRow("ampersand") << "A" << "1&c=2" << false;
        QTest::newRow("digit group") << "1" << "12" << false;
        QTest::newRow("lower case group") << "a" << "12" << false;
    }
    void operatorCheck()
    {
        QFETCH(QString, gruppo);
        QFETCH(QString, codice);
        QFETCH(bool, valido);
        QCOMPARE(OperatoreValido(gruppo, codice), valido);
    }

    void answerJudgement_data()
    {
        // An answer passes only with status 200, exactly the four registry names in any case, and
        // no "#ERRORE#" marker.
        QTest::addColumn<QString>("risposta");
        QTest::addColumn<int>("stato");
        QTest::addColumn<bool>("accettata");
        const QStringList quattro = NomiFileAnagrafiche();
        QTest::newRow("four files") << pacchetto(quattro) << 200 << true;
        QTest::newRow("capitals") << pacchetto({"OPER.TX1", "COMPO.TX1", "SEDIOCC.TX1", "SEDIUTIL.TX1"}) << 200 << true;
        QTest::newRow("ERRORE in a value") << pacchetto(quattro) + QStringLiteral("#ERRORE#") << 200 << false;
        // The mixed-case marker is accepted, so the marker test is case-sensitive and runs before
        // the answer is put into capitals.
        QTest::newRow("Errore mixed case") << pacchetto(quattro) + QStringLiteral("#Errore#") << 200 << true;
        QTest::newRow("three files") << pacchetto(quattro.mid(0, 3)) << 200 << false;
        // Five names fail even though all four required ones are present.
        QTest::newRow("five files") << pacchetto(quattro + QStringList{"altro.tx1"}) << 200 << false;
        QTest::newRow("error status") << pacchetto(quattro) << 500 << false;
        QTest::newRow("not found") << pacchetto(quattro) << 404 << false;
        QTest::newRow("empty") << QString() << 200 << false;
    }
    void answerJudgement()
    {
        QFETCH(QString, risposta);
        QFETCH(int, stato);
        QFETCH(bool, accettata);
        QCOMPARE(RispostaAnagraficheValida(risposta, stato), accettata);
        // risposta is passed by reference and must come back equal to its own upper-case form, so
        // the judgement also leaves the answer in capitals.
        QCOMPARE(risposta, risposta.toUpper());
    }

    void insertRules()
    {
        frmInstOper f;
        // An empty group is dropped silently: no item, no box, and the code stays typed.
        inserisci(f, QString(), QStringLiteral("12"));
        QVERIFY(voci(f).isEmpty());
        QCOMPARE(f.TxtOper->text(), QStringLiteral("12"));

        inserisci(f, QStringLiteral("B"), QStringLiteral("7"));
        inserisci(f, QStringLiteral("A"), QStringLiteral("12345"));
        inserisci(f, QStringLiteral("A"), QStringLiteral("123"));
        inserisci(f, QStringLiteral("A"), QStringLiteral("123"));
        // Items are kept sorted by text whatever the insertion order, and the repeated "A 123"
        // adds nothing.
        QCOMPARE(voci(f), (QStringList{"A      -   123", "A      - 12345", "B      -     7"}));
        // A successful insert empties both boxes.
        QVERIFY(f.TxtGrup->text().isEmpty() && f.TxtOper->text().isEmpty());
        // Neither the empty group nor the duplicate produced a message.
        QVERIFY(UiScript::boxes().isEmpty());

        // An item copied back into the boxes is the same operator.
        f.LstElenco_Click(f.LstElenco->item(0));
        // The padded text is copied back as shown, so the code keeps its leading blanks; the
        // trimming in OperatoreValido makes the re-insert a duplicate.
        QCOMPARE(f.TxtOper->text(), QStringLiteral("  123"));
        f.CmdIns->click();
        QCOMPARE(voci(f).size(), 3);

        // An empty or malformed code is refused with a message, the boxes kept.
        inserisci(f, QStringLiteral("C"), QString());
        inserisci(f, QStringLiteral("C"), QStringLiteral("1x"));
        QCOMPARE(voci(f).size(), 3);
        // One box for each refusal.
        QCOMPARE(UiScript::boxes().size(), 2);
        QCOMPARE(f.TxtOper->text(), QStringLiteral("1x"));

        // Cancella removes the selected item.
        f.LstElenco->setCurrentRow(1);
        f.CmdCanc->click();
        QCOMPARE(voci(f), (QStringList{"A      -   123", "B      -     7"}));
    }

    void limitOf150()
    {
        frmInstOper f;
        // Codes 1 to 150 are all distinct, so every insert adds an item.
        for (int i = 1; i <= 150; ++i)
            inserisci(f, QStringLiteral("A"), QString::number(i));
        QCOMPARE(f.LstElenco->count(), 150);
        inserisci(f, QStringLiteral("B"), QStringLiteral("1"));
        QCOMPARE(f.LstElenco->count(), 150);
        QCOMPARE(UiScript::lastBox().text,
                 QStringLiteral("E' stato raggiunto il limite massimo di aziende scaricabili da Internet"));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Attenzione"));
        // On the refused 151st insert, the group stays in its box.
        QCOMPARE(f.TxtGrup->text(), QStringLiteral("B"));
    }

    void emptyListSendsNothing()
    {
        QVERIFY(avviaServer());
        frmInstOper f;
        f.CmdConferma->click();
        // An empty list is refused before any request, under the program's own title.
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("E' necessario imputare almeno un Operatore."));
        QCOMPARE(UiScript::lastBox().title, MessageBox::programTitle());
        QCOMPARE(m_server->received().size(), 0);
    }

    // Refused answers and bundles write nothing and leave the window as it was.
    void refusedDownloadsWriteNothing_data()
    {
        // The rows cover a fifth name carrying a path, a name matching the settings file, an extra
        // registry name, a 500 status, and an HTML error page; the last is reported under a
        // different title.
        QTest::addColumn<QString>("risposta");
        QTest::addColumn<int>("stato");
        QTest::addColumn<QString>("titolo");
        const QStringList quattro = NomiFileAnagrafiche();
        // A test below checks that no file "x" appears in the folder, so the name is not used as a
        // path.
        QTest::newRow("path in a name") << pacchetto(quattro + QStringList{"../x"}) << 200
                                        << QStringLiteral("Errore restituito dal Server");
        // The settings file is compared before and after the click, so a bundle naming it cannot
        // overwrite it.
        QTest::newRow("settings file") << pacchetto(QStringList{"oper.tx1", "compo.tx1", "sediocc.tx1", "KARVELOS.INI",
                                                                "sediutil.tx1"})
                                       << 200 << QStringLiteral("Errore restituito dal Server");
        QTest::newRow("five files") << pacchetto(quattro + QStringList{"corsiapprovati.tx1"}) << 200
                                    << QStringLiteral("Errore restituito dal Server");
        QTest::newRow("server error status") << pacchetto(quattro) << 500 << QStringLiteral("Errore restituito dal Server");
        QTest::newRow("html page") << QStringLiteral("<html><h1>Errore interno</h1></html>") << 500
                                   << QStringLiteral("ERRORE");
    }
    void refusedDownloadsWriteNothing()
    {
        QFETCH(QString, risposta);
        QFETCH(int, stato);
        QFETCH(QString, titolo);
        QVERIFY(avviaServer());
        // Read before the click so the test can show the file is unchanged.
        const QString ini = m_cartella->read(QStringLiteral("KARVELOS.INI"));
        m_server->answerNext(servizio, risposta, stato);
        frmInstOper f;
        inserisci(f, QStringLiteral("A"), QStringLiteral("123"));
        f.CmdConferma->click();
        // Exactly one box, so a refusal is not reported twice.
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, titolo);
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(fileTx1(), QStringList());
        QVERIFY(!QFile::exists(m_cartella->file(QStringLiteral("x"))));
        QCOMPARE(m_cartella->read(QStringLiteral("KARVELOS.INI")), ini);
        // After the refusal the window is usable again: buttons enabled, the operator still
        // listed, the hourglass off.
        QVERIFY(f.CmdConferma->isEnabled() && f.cmdAnnulla->isEnabled());
        QCOMPARE(f.LstElenco->count(), 1);
        QVERIFY(!Hourglass::isBusy());
    }

    // The bundle is written down byte for byte as it came: a byte the code page leaves undefined stays
    // there for the confirmation, which reads the file as the registry loader does, to refuse, instead of
    // passing as '?'.
    void bundleKeptByteForByte()
    {
        QVERIFY(avviaServer());
        QStringList righe;
        for (const QString &nome : NomiFileAnagrafiche())
            righe << nome << (nome == QLatin1String("oper.tx1") ? QString::fromLatin1("#A#,#123#,#ENTE \x81 ALFA#")
                                                                 : QStringLiteral("#A#,#123#,#1#"))
                  << QString();
        m_server->answerNext(servizio, righe.join(QStringLiteral("\r\n")));
        frmInstOper f;
        inserisci(f, QStringLiteral("A"), QStringLiteral("123"));
        // A confirmation that opens all the same is closed, for the test to fail instead of waiting.
        bool confermaAperta = false;
        QTimer guardia;
        // The timer fires only while an event loop runs, which here means inside a modal dialog
        // opened by the click.
        connect(&guardia, &QTimer::timeout, this, [&confermaAperta] {
            if (auto *c = qobject_cast<frmConferma *>(QApplication::activeModalWidget())) {
                confermaAperta = true;
                c->cmdAnnulla->click();
            }
        });
        // Polls every 10 ms for as long as the click's nested loops run.
        guardia.start(10);
        f.CmdConferma->click();
        QVERIFY(!confermaAperta);
        QVERIFY(!UiScript::boxes().isEmpty());
        // The message names the line and the byte, as the loaders' own refusal does.
        QVERIFY2(UiScript::lastBox().text.contains(QStringLiteral("riga 1: byte 0x81")), qPrintable(UiScript::lastBox().text));
    }

    void unknownOperatorIsQuoted()
    {
        QVERIFY(avviaServer());
        frmInstOper f;
        // The fixture server has no such operator and answers with an error, which the message
        // quotes.
        inserisci(f, QStringLiteral("Z"), QStringLiteral("999"));
        f.CmdConferma->click();
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore restituito dal Server"));
        QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("ERRORE: OPERATORE Z 999")));
        QCOMPARE(fileTx1(), QStringList());
    }

    void transportErrorIsReportedOnce()
    {
        QVERIFY(avviaServer());
        // Stopping the server before the click makes the request fail in transport rather than
        // with an HTTP status.
        m_server->stop();
        frmInstOper f;
        inserisci(f, QStringLiteral("A"), QStringLiteral("123"));
        f.CmdConferma->click();
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Errore di trasmissione"));
        // The button is re-enabled and nothing is written, so the user can retry.
        QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Si è verificato un errore in trasmissione, ")));
        QVERIFY(f.CmdConferma->isEnabled());
        QCOMPARE(fileTx1(), QStringList());
    }

    void cancelledConfirmationDeletesTheFiles()
    {
        QVERIFY(avviaServer());
        // A registry file already present in the folder, used to show that cancelling also removes
        // files the download did not write.
        m_cartella->write(QStringLiteral("CorsiApprovati.tx1"), QStringLiteral("#1#"));
        frmInstOper f;
        inserisci(f, QStringLiteral("C"), QStringLiteral("7"));
        QStringList presenti;
        int prima = 0;
        // The callback gets the open confirmation, records the folder and the list, then tries
        // CONFERMA before cancelling.
        allApertura<frmConferma>([&](frmConferma *c) {
            presenti = fileTx1();
            prima = c->Lista->count();
            // No stored address: the box shows the hint, and CONFERMA refuses it.
            QCOMPARE(c->txtEMail->text(), QStringLiteral("Indirizzo e-mail..."));
            c->CmdConferma->click();
            c->cmdAnnulla->click();
        });
        f.CmdConferma->click();
        // The four downloaded files plus the pre-existing one were all on disk while the
        // confirmation was open.
        QCOMPARE(presenti, (QStringList{"COMPO.TX1", "CorsiApprovati.tx1", "OPER.TX1", "SEDIOCC.TX1", "SEDIUTIL.TX1"}));
        // One line for the one operator requested.
        QCOMPARE(prima, 1);
        // The last box is CONFERMA's refusal of the hint text, not a transport or server error.
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Indirizzo e-mail"));
        // Cancelling removes every .tx1 file, including the one that was there beforehand.
        QCOMPARE(fileTx1(), QStringList());
        QVERIFY(f.isVisible() == false); // never shown modally here, and not closed by the confirmation
        QCOMPARE(gEsitoInstOper, QString());
        // The refused address was never stored; the default "-" comes back.
        QCOMPARE(LeggiImpostazione(QStringLiteral("E-Mail"), QStringLiteral("-")), QStringLiteral("-"));
    }

    void confirmationLines_data()
    {
        QTest::addColumn<QString>("riga");
        QTest::addColumn<QString>("attesa");
        // Group and code together fill ten places, the fiscal code six, then the name; the fourth
        // field does not appear.
        QTest::newRow("five-digit code") << "#A#,#12345#,#ENTE#,#EF#,#CF1#" << "A12345    CF1   ENTE";
        QTest::newRow("short code") << "#B#,#7#,#ENTE#,#EF#,#CF1#" << "B7        CF1   ENTE";
        // An empty line still yields twelve blanks.
        QTest::newRow("empty line") << "" << QString(12, QLatin1Char(' '));
        QTest::newRow("name of 42") << "#A#,#1#,#" + QString(42, QLatin1Char('N')) + "#,#EF#,#CF#"
                                    << "A1        CF   " + QString(42, QLatin1Char('N'));
        // Names longer than 42 characters are cut to 42 and followed by "...".
        QTest::newRow("name of 43") << "#A#,#1#,#" + QString(43, QLatin1Char('N')) + "#,#EF#,#CF#"
                                    << "A1        CF   " + QString(42, QLatin1Char('N')) + "...";
        // Blanks inside the values are kept, not trimmed.
        QTest::newRow("values untrimmed") << "#A#,# 12#,#ENTE #,#EF#,#CF#" << "A 12      CF   ENTE ";
    }
    void confirmationLines()
    {
        QFETCH(QString, riga);
        QFETCH(QString, attesa);
        QCOMPARE(RigaConferma(riga), attesa);
    }

    // The address goes to the server in the code page: a character outside it is refused where it is pasted,
    // and one stored by an earlier version is refused by CONFERMA, which then stores nothing and stays open.
    void confirmationAddressInTheCodePage_data()
    {
        QTest::addColumn<bool>("incolla");
        QTest::newRow("pasted") << true;
        QTest::newRow("stored by an earlier version") << false;
    }
    void confirmationAddressInTheCodePage()
    {
        QFETCH(bool, incolla);
        // The first character lies outside the code page; the other characters in the address are
        // accepted.
        const QString estraneo = QStringLiteral("łukasz@ente.it");
        // The pasted case starts from a valid stored address, so the box holds it before the
        // paste.
        ImpostaPerProva(QStringLiteral("E-Mail"), incolla ? QStringLiteral("mario.rossi@ente.it") : estraneo);
        m_cartella->write(QStringLiteral("OPER.TX1"), QStringLiteral("#A#,#12#,#ENTE#,#EF#,#CF1#"));
        frmConferma c;
        QVERIFY(c.Carica());
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        if (incolla) {
            c.txtEMail->setFocus();
            c.txtEMail->selectAll();
            QApplication::clipboard()->setText(estraneo);
            QTest::keyClick(c.txtEMail, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::processEvents();
            // The paste is refused as a whole; the selected text is not replaced.
            QCOMPARE(c.txtEMail->text(), QStringLiteral("mario.rossi@ente.it"));
        } else {
            c.CmdConferma->click();
            QVERIFY(c.isVisible());
            // The refusal clears the global validity flag and returns focus to the box for
            // correction.
            QVERIFY(!gEmailValida);
            QCOMPARE(c.focusWidget(), c.txtEMail);
        }
        // Both paths give a single box that quotes the offending character.
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Carattere non ammesso"));
        QVERIFY2(UiScript::lastBox().text.contains(QStringLiteral("\"ł\"")), qPrintable(UiScript::lastBox().text));
        // In neither case is a new address stored.
        QCOMPARE(LeggiImpostazione(QStringLiteral("E-Mail"), QStringLiteral("-")),
                 incolla ? QStringLiteral("mario.rossi@ente.it") : estraneo);
    }

    // Return answers the confirmation: from the address box it confirms; on ANNULLA, reached with Tab, it cancels.
    void confirmationAnswersReturn_data()
    {
        QTest::addColumn<bool>("annulla");
        QTest::newRow("in the address box") << false;
        QTest::newRow("on ANNULLA") << true;
    }
    void confirmationAnswersReturn()
    {
        QFETCH(bool, annulla);
        // The list is loaded from OPER.TX1 alone, which is enough for Carica to succeed.
        m_cartella->write(QStringLiteral("OPER.TX1"), QStringLiteral("#A#,#12#,#ENTE#,#EF#,#CF1#"));
        frmConferma c;
        QVERIFY(c.Carica());
        int esito = -1;
        bool raggiunto = false;
        // Runs once exec has started its loop, so the keys reach the shown dialog.
        QTimer::singleShot(0, &c, [&] {
            // Activation selects the address box's text, so typing replaces it.
            QVERIFY(QTest::qWaitForWindowActive(&c));
            QTest::keyClicks(c.txtEMail, QStringLiteral("mario.rossi@ente.it"));
            QWidget *dove = c.txtEMail;
            if (annulla) {
                // At most three Tabs, so a different tab order cannot loop forever; raggiunto
                // records whether ANNULLA was reached.
                for (int i = 0; i < 3 && c.focusWidget() != c.cmdAnnulla; ++i)
                    QTest::keyClick(c.focusWidget(), Qt::Key_Tab);
                dove = c.focusWidget();
                raggiunto = dove == c.cmdAnnulla;
            }
            QTest::keyClick(dove, Qt::Key_Return);
            // If Return did not close the dialog, done(-1) ends exec anyway, so the comparison
            // fails instead of hanging.
            if (c.isVisible())
                c.done(-1);
        });
        esito = c.exec();
        if (annulla)
            QVERIFY(raggiunto);
        // Return in the box accepts; Return on ANNULLA rejects.
        QCOMPARE(esito, annulla ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(LeggiImpostazione(QStringLiteral("E-Mail"), QStringLiteral("-")),
                 annulla ? QStringLiteral("-") : QStringLiteral("mario.rossi@ente.it"));
        // Accepting keeps the downloaded file; cancelling deletes it.
        QCOMPARE(fileTx1(), annulla ? QStringList() : QStringList{QStringLiteral("OPER.TX1")});
    }

    // An answer is read as the loaders read a file: its closing Ctrl-Z or a last line ended by CR alone is
    // no line of a registry file. Its capitals are the code page's, so that no letter becomes '?'.
    void downloadedAnswerReadLikeAFile_data()
    {
        QTest::addColumn<QString>("fine");
        // The first row also ends with an "EOF" line before Ctrl-Z, and that line does not reach
        // SEDIUTIL.TX1 either.
        QTest::newRow("closing Ctrl-Z") << QStringLiteral("\r\nEOF\r\n\x1a");
        QTest::newRow("last line ended by CR alone") << QStringLiteral("\r");
        QTest::newRow("CR and Ctrl-Z") << QStringLiteral("\r\x1a");
    }
    void downloadedAnswerReadLikeAFile()
    {
        QFETCH(QString, fine);
        QVERIFY(avviaServer());
        // The value text mixes letters whose capitals must come from the code page; the file names
        // and cf1 are lower case so the capitals can be seen.
        const QString risposta = QString::fromUtf8("oper.tx1\r\n#A#,#1#,#Straße 5µm ÿ#,#EF#,#cf1#\r\n\r\n"
                                                   "compo.tx1\r\n#A#,#1#,#x#\r\n\r\nsediocc.tx1\r\n#A#,#1#,#x#\r\n\r\n"
                                                   "sediutil.tx1\r\n#A#,#1#,#y#")
                               + fine;
        m_server->answerNext(servizio, risposta);
        frmInstOper f;
        inserisci(f, QStringLiteral("A"), QStringLiteral("1"));
        QByteArray oper;
        QByteArray sediutil;
        QStringList lista;
        allApertura<frmConferma>([&](frmConferma *c) {
            QFile o(m_cartella->file(QStringLiteral("OPER.TX1")));
            QFile u(m_cartella->file(QStringLiteral("SEDIUTIL.TX1")));
            if (o.open(QIODevice::ReadOnly))
                oper = o.readAll();
            if (u.open(QIODevice::ReadOnly))
                sediutil = u.readAll();
            for (int i = 0; i < c->Lista->count(); ++i)
                lista << c->Lista->item(i)->text();
            c->cmdAnnulla->click();
        });
        f.CmdConferma->click();
        // No box at all: the endings are accepted, not refused.
        QVERIFY2(UiScript::boxes().isEmpty(), qPrintable(UiScript::lastBox().text));
        // Each file holds only its value lines, in capitals, one byte per letter, ended by CR LF.
        QCOMPARE(oper, QByteArray("#A#,#1#,#STRA\xdf" "E 5\xb5M \x9f#,#EF#,#CF1#\r\n"));
        // Whatever ending the row adds, the last file ends with a single CR LF.
        QCOMPARE(sediutil, QByteArray("#A#,#1#,#Y#\r\n"));
        // The confirmation shows the same capitals, read back from the file.
        QCOMPARE(lista, QStringList{QString::fromUtf8("A1        CF1   STRAßE 5µM Ÿ")});
    }

    // The list is read as the registry loaders read oper.tx1: what they refuse is not shown for confirmation.
    void confirmationReadsLikeTheLoaders_data()
    {
        QTest::addColumn<QByteArray>("oper");
        QTest::addColumn<QStringList>("righe");
        QTest::addColumn<QString>("motivo");
        const QByteArray prima = "#A#,#1#,#ENTE#,#EF#,#CF1#\r\n";
        QTest::newRow("Windows-1252 and a closing Ctrl-Z")
            << prima + "#B#,#2#,#CITT\xc0#,#EF#,#CF2#\r\n\x1a"
            << QStringList{"A1        CF1   ENTE", QString::fromUtf8("B2        CF2   CITTÀ")} << QString();
        QTest::newRow("last line ended by CR alone")
            << prima + "#B#,#2#,#ENTE#,#EF#,#CF2#\r"
            << QStringList{"A1        CF1   ENTE", "B2        CF2   ENTE"} << QString();
        // A NUL inside a value refuses the whole file.
        QTest::newRow("NUL") << prima + "#B#,#2#,#EN" + QByteArray(1, '\0') + "TE#,#EF#,#CF2#\r\n" << QStringList() << "riga 2: carattere nullo";
        QTest::newRow("undefined byte") << prima + "#B#,#2#,#\x81#,#EF#,#CF2#\r\n" << QStringList()
                                        << "riga 2: byte 0x81";
        // A valid UTF-8 sequence is reported as UTF-8 text, not as stray bytes.
        QTest::newRow("UTF-8") << QByteArray("#A#,#1#,#CITT\xc3\x80#,#EF#,#CF1#\r\n") << QStringList() << "riga 1: testo in UTF-8";
    }
    void confirmationReadsLikeTheLoaders()
    {
        QFETCH(QByteArray, oper);
        QFETCH(QStringList, righe);
        QFETCH(QString, motivo);
        QFile f(m_cartella->file(QStringLiteral("OPER.TX1")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(oper);
        f.close();
        // A second registry file, used to show that a refused load removes it too.
        m_cartella->write(QStringLiteral("COMPO.TX1"), QStringLiteral("#A#"));
        frmConferma c;
        // Carica succeeds only when no refusal reason is expected.
        QCOMPARE(c.Carica(), motivo.isEmpty());
        QStringList mostrate;
        for (int i = 0; i < c.Lista->count(); ++i)
            mostrate << c.Lista->item(i)->text();
        // A refused file shows no lines at all, not even the valid first one.
        QCOMPARE(mostrate, righe);
        if (motivo.isEmpty()) {
            QVERIFY(UiScript::boxes().isEmpty());
            return;
        }
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        // The message names the file and the reason.
        QVERIFY2(UiScript::lastBox().text.contains(QStringLiteral("OPER.TX1, ") + motivo), qPrintable(UiScript::lastBox().text));
        // The refusal deletes all .tx1 files, COMPO.TX1 included.
        QCOMPARE(fileTx1(), QStringList());
    }

    void confirmationWithoutOperFile()
    {
        // Only a lower-case compo.tx1 is present; the missing operator file makes Carica fail.
        m_cartella->write(QStringLiteral("compo.tx1"), QStringLiteral("#A#"));
        frmConferma c;
        QVERIFY(!c.Carica());
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        // Even the file that was present is removed.
        QCOMPARE(fileTx1(), QStringList());
    }
};

int main(int argc, char **argv)
{
    // The application object is built before the test object, so every test runs with it in place;
    // qExec calls init and cleanup around each private slot.
    ApplicazioneKarvelos app(argc, argv);
    TestInstOper test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instoper.moc"
