// The main window's approved-courses command from end to end against the stand-in server: the
// download window, the import under its safety copy, the message and the list of the new courses.
#include "RegionServerFixture.h"
#include "TestDatabase.h"

#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/QueryHelpers.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "ground/clsFileINI.h"
#include "import/FrmCorsiApprovatiScaricati.h"
#include "import/FrmScaricoDB.h"
#include "import/mdAggiornaCorsiApprovati.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"

#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Seed rows: two operators of group A, 12 and 123, and one application, number 100, belonging to
// operator 12. The tests find operator 123 in the download window's combo as "A - 123 - ENTE -
// FORMAZIONE", which is group, operator and name joined by " - ", where the name holds a " - " of
// its own.
const char *DatiProva = R"SQL(
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('A', 12, 'FORMAZIONE ROSSI SRL');
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('A', 123, 'ENTE - FORMAZIONE');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (100, 'A', 12, '888', 1, 'ENTE');
)SQL";

}

// Each test slot starts from its own folder, settings file, seeded database and local server, and
// cleanup takes them down again.
class tst_ComandoScaricoCorsi : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_cartella;
    // Serves the downloads from files in the test folder; init hands its base URL to gServer, so
    // the command's requests reach it.
    std::unique_ptr<RegionServerFixture> m_server;

private slots:
    // The order matters. The settings file must point into the test folder before the INI writes.
    // The seed goes in through a separate Connection, closed before ApriBaseDati opens the
    // program's own. The server must be running before gServer takes its address.
    void init()
    {
        // Called here and again at the end of cleanup, so no test inherits the state a previous
        // one left behind.
        AzzeraTerminazione();
        m_cartella = std::make_unique<TestProgramFolder>();
        TestDatabase::useSettingsFile(*m_cartella);
        gFileIni().setSezione(QStringLiteral("Installazione"));
        gFileIni().Scrivi(QStringLiteral("Versione"), QStringLiteral("SERVER"));
        gFileIni().Scrivi(QStringLiteral("Tipo"), QStringLiteral("Multiutenza"));
        gPathDB = m_cartella->file(QStringLiteral("KARVELOS.mdb"));
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        gFileIni().Scrivi(QStringLiteral("Database"), gPathDB);
        // The database is created with the program's password, so that ApriBaseDati can open it
        // afterwards.
        Schema::createDatabase(gPathDB, PasswordBaseDati());
        {
            Connection db;
            db.open(gPathDB, PasswordBaseDati());
            db.executeScript(QString::fromUtf8(DatiProva));
            db.close();
        }
        ApriBaseDati();
        m_server = std::make_unique<RegionServerFixture>(m_cartella->path());
        // If the server fails to start, the test function stops here and the message gives the
        // server's own error text.
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        gServer = m_server->baseUrl();
        // The command table is reset to the main commands before cmdScaricoCorsi is registered, so
        // every test registers onto the same starting table; cleanup resets it again.
        FinestreComandi() = ComandiPrincipali();
        RegistraCorsiApprovati();
        // Application 100 is the one seeded for operator 12; SalvaVarIni writes the variables into
        // the test settings file.
        gNumDoma = 100;
        SalvaVarIni();
    }
    // Teardown runs roughly in reverse: the main window goes before its database is closed, and
    // the settings file is released before the folder holding it is removed.
    void cleanup()
    {
        Main::Distruggi();
        CorsiDB.close();
        m_server.reset();
        FinestreComandi() = ComandiPrincipali();
        RilasciaFileIni();
        m_cartella.reset();
        AzzeraTerminazione();
    }

    void scaricoImportazioneElenco()
    {
        // allApertura queues a handler that runs when a window of that type opens. Here the
        // download window picks operator 123 and confirms, and the list window copies the first
        // column of every row before closing.
        Main *m = Main::Carica();
        allApertura<FrmScaricoDB>([](FrmScaricoDB *f) {
            f->CmbOpe->setCurrentIndex(f->CmbOpe->findText(QStringLiteral("A - 123 - ENTE - FORMAZIONE")));
            f->CmdConferma->click();
        });
        QStringList mostrate;
        allApertura<FrmCorsiApprovatiScaricati>([&](FrmCorsiApprovatiScaricati *f) {
            for (int r = 0; r < f->GrdCorsi->rowCount(); ++r)
                mostrate << f->GrdCorsi->item(r, 0)->text();
            f->cmdEsci2->click();
        });
        // Cleared after Main::Carica, so that only the boxes the command itself shows are counted.
        UiScript::clear();
        m->EseguiComando(QStringLiteral("cmdScaricoCorsi"));
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Corsi Finanziati acquisiti correttamente."));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
        // The list shows exactly the three ids the server sent, and the count query finds all
        // three stored under operator 123.
        QCOMPARE(mostrate, (QStringList{"50101", "50102", "50103"}));
        QCOMPARE(ValoreQuery(QStringLiteral("SELECT COUNT(*) FROM CorsiApprovati WHERE Operatore = 123")).toInt(), 3);
        QVERIFY(QFile::exists(m_cartella->file(QStringLiteral("CAR/CorsiApprovati.car"))));
        // After a good import, no safety copy is left next to the database.
        QVERIFY(!QFile::exists(gPathDB + QStringLiteral("_BAK")));
        QVERIFY(!Hourglass::isBusy());
        QVERIFY(CorsiDB.isOpen());
    }

    // A file the import refuses: the database as before, the file in BAD, the main window's message.
    void importazioneFallita()
    {
        Main *m = Main::Carica();
        // The next reply from ponte.asp is two short lines, the second with only three fields, and
        // the import rejects them.
        m_server->answerNext(QStringLiteral("/karvelos/ponte.asp"), QStringLiteral("#1#,##,#A#,#123#\r\n#2#,##,#A#"));
        allApertura<FrmScaricoDB>([](FrmScaricoDB *f) { f->CmdConferma->click(); });
        UiScript::clear();
        m->EseguiComando(QStringLiteral("cmdScaricoCorsi"));
        // Four boxes appear. The first two are not checked here; the third is the run's rollback
        // notice and the fourth the main window's own message asking for a new download, shown
        // without an icon.
        const QList<ShownBox> b = UiScript::boxes();
        QCOMPARE(b.size(), 4);
        QCOMPARE(b.at(2).text, QStringLiteral("Le modifiche sono state annullate: la base dati è com'era prima "
                                              "dell'aggiornamento."));
        QCOMPARE(b.at(3).text, QStringLiteral("Si è verificato un errore in fase di acquisizione della base dati.\n"
                                              "E' necessario rieffettuare lo scarico."));
        QCOMPARE(b.at(3).icon, MsgIcon::None);
        QCOMPARE(ValoreQuery(QStringLiteral("SELECT COUNT(*) FROM CorsiApprovati")).toInt(), 0);
        QVERIFY(QFile::exists(m_cartella->file(QStringLiteral("BAD/CorsiApprovati.bad"))));
        // The rejected file has left its place, and a copy of it now sits in BAD.
        QVERIFY(!QFile::exists(m_cartella->file(NomeFileCorsiApprovati())));
    }

    // The user keeps the safety copy an earlier run left: the run says why nothing was imported, and the
    // main window does not call that an error to be mended by downloading again.
    void copiaPrecedenteTenuta()
    {
        Main *m = Main::Carica();
        const QString copia = gPathDB + QStringLiteral("_BAK");
        // The copy exists before the command runs, so the run finds a safety copy left over from
        // an earlier operation.
        QVERIFY(QFile::copy(gPathDB, copia));
        allApertura<FrmScaricoDB>([](FrmScaricoDB *f) {
            f->CmbOpe->setCurrentIndex(f->CmbOpe->findText(QStringLiteral("A - 123 - ENTE - FORMAZIONE")));
            f->CmdConferma->click();
        });
        UiScript::clear();
        // No answers the Yes/No question about the leftover copy and keeps it.
        UiScript::answerNext(MsgResult::No);
        m->EseguiComando(QStringLiteral("cmdScaricoCorsi"));
        const QList<ShownBox> b = UiScript::boxes();
        // Only the question and its explanation appear: the main window adds no request to
        // download again, unlike importazioneFallita.
        QCOMPARE(b.size(), 2);
        QCOMPARE(b.at(0).buttons, MsgButtons::YesNo);
        QCOMPARE(b.at(1).text, QStringLiteral("I Corsi Finanziati non sono stati acquisiti, perché si è scelto di "
                                              "conservare la copia di sicurezza della base dati rimasta da "
                                              "un'operazione precedente:\r\n")
                                   + copia);
        QCOMPARE(b.at(1).icon, MsgIcon::Exclamation);
        QCOMPARE(ValoreQuery(QStringLiteral("SELECT COUNT(*) FROM CorsiApprovati")).toInt(), 0);
        QVERIFY(QFile::exists(copia));
        // The downloaded file stays in place, ready for a later run, instead of moving to BAD.
        QVERIFY(QFile::exists(m_cartella->file(NomeFileCorsiApprovati())));
        QVERIFY(!Hourglass::isBusy());
    }

    // Leaving the download window with Esci ends the command quietly: no box, no request to the
    // server, and the hourglass is released.
    void uscitaSenzaScarico()
    {
        Main *m = Main::Carica();
        allApertura<FrmScaricoDB>([](FrmScaricoDB *f) { f->CmdEsci->click(); });
        UiScript::clear();
        m->EseguiComando(QStringLiteral("cmdScaricoCorsi"));
        QVERIFY(UiScript::boxes().isEmpty());
        QVERIFY(m_server->received().isEmpty());
        QVERIFY(!Hourglass::isBusy());
    }
};

int main(int argc, char **argv)
{
    // The application object is built before the test object; QTest::qExec then runs the slots and
    // reads QtTest's options from argc and argv.
    ApplicazioneKarvelos app(argc, argv);
    tst_ComandoScaricoCorsi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_comandoscaricocorsi.moc"
