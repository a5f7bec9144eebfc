/*
 * Tests the course-reassignment command cmdSpostaCorsi, run from the main window, against a
 * database file on disk and a second process that tries to open it. init writes a settings file
 * with Versione=SERVER and Tipo=Multiutenza, creates the database, fills it through a connection
 * of its own, opens it with ApriBaseDati, registers the Riass window and saves application 100 as
 * current. The tests check three cases: the file is held exclusively only while Riass is open;
 * answering No changes nothing; a failed reopen ends the program with the connection closed.
 * cleanup destroys the main window before it closes the database.
 */
#include "TestDatabase.h"

#include "courses/Riass.h"
#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"

#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

// Application 100 has a legal and an operational site and one course at site 2; the first test
// expects Domande to hold exactly this one row.
const char *DatiProva = R"SQL(
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('A', 12, 'FORMAZIONE ROSSI SRL');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP) VALUES (100, 'A', 12, '888', 1, 'ENTE');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione)
VALUES (100, 1, 'A', 12, 'SL', 'SEDE LEGALE');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione)
VALUES (100, 2, 'A', 12, 'SO', 'SEDE OPERATIVA');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso) VALUES (100, 2, '0001', 'A', 12, 'SALDATURA');
)SQL";

// Opens the database in another process, as a workstation would; "" when it got in, else its error line.
QString apriDaAltroProcesso()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs the db-peer tool on the same file in shared mode and gets the password
    // through its environment. Its trimmed standard output is the result.
    env.insert(QStringLiteral("KARVELOS_DB_PASSWORD"), PasswordBaseDati());
    p.setProcessEnvironment(env);
    p.start(binaryDir() + QStringLiteral("/tools/db-peer/db-peer"),
            {gPathDB, QStringLiteral("shared"), QStringLiteral("open")});
    // After 10 seconds the result "no answer" matches neither "" nor an error line, so a child
    // that hangs fails the calling test.
    if (!p.waitForFinished(10000))
        return QStringLiteral("no answer");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool terminaIlProgramma(const std::function<void()> &f)
{
    // Returns true only when f throws FineProgramma. A normal return gives false, and any other
    // exception passes through.
    try {
        f();
    } catch (const FineProgramma &) {
        return true;
    }
    return false;
}

} // namespace

class tst_ComandoRiass : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_cartella = nullptr;

private slots:
    void init()
    {
        // The flag is cleared here and again in cleanup, so a termination requested by one test
        // cannot reach the next.
        AzzeraTerminazione();
        UiScript::enable();
        UiScript::clear();
        m_cartella = new TestProgramFolder;
        TestDatabase::useSettingsFile(*m_cartella);
        m_cartella->write(QStringLiteral("KARVELOS.html"), QStringLiteral("<html><a name=\"20000\"></a></html>"));
        gFileIni().setSezione(QStringLiteral("Installazione"));
        gFileIni().Scrivi(QStringLiteral("Versione"), QStringLiteral("SERVER"));
        gFileIni().Scrivi(QStringLiteral("Tipo"), QStringLiteral("Multiutenza"));
        gPathDB = m_cartella->file(QStringLiteral("KARVELOS.mdb"));
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        gFileIni().Scrivi(QStringLiteral("Database"), gPathDB);
        // The file is created and filled through a separate connection, which is closed before
        // ApriBaseDati opens the global one.
        Schema::createDatabase(gPathDB, PasswordBaseDati());
        {
            Connection db;
            db.open(gPathDB, PasswordBaseDati());
            db.executeScript(QString::fromUtf8(DatiProva));
            db.close();
        }
        ApriBaseDati();
        // The command table starts from the main commands and then gets the reassignment entry, so
        // that cmdSpostaCorsi reaches Riass.
        FinestreComandi() = ComandiPrincipali();
        RegistraRiass();
        gNumDoma = 100;
        SalvaVarIni();
    }
    void cleanup()
    {
        Main::Distruggi();
        CorsiDB.close();
        FinestreComandi() = ComandiPrincipali();
        RilasciaFileIni();
        delete m_cartella;
        m_cartella = nullptr;
        AzzeraTerminazione();
    }

    // While the reassignment window is open the database is held exclusively: another process cannot
    // open it. Afterwards the normal share mode is back and the other process gets in.
    void esclusivaSoloDuranteLaFinestra()
    {
        Main *m = Main::Carica();
        QString altroDurante;
        bool esclusiva = false;
        // Runs when Riass opens. It reads the share mode and the other process's answer while the
        // window is up, then closes the window with Annulla.
        allApertura<Riass>([&](Riass *f) {
            esclusiva = CorsiDB.mode() == ShareMode::Exclusive;
            altroDurante = apriDaAltroProcesso();
            f->findChild<QPushButton *>(QStringLiteral("cmdAnnul"))->click();
        });
        // The command first asks for confirmation; Yes is queued so that it goes on.
        UiScript::answerNext(MsgResult::Yes);
        m->EseguiComando(QStringLiteral("cmdSpostaCorsi"));
        QVERIFY(UiScript::boxes().first().text.endsWith(QStringLiteral("\n\nContinuare ?")));
        QVERIFY(esclusiva);
        QCOMPARE(altroDurante, QStringLiteral("error %1").arg(DbErr::FileInUse));
        QVERIFY(CorsiDB.isOpen());
        QCOMPARE(CorsiDB.mode(), ShareMode::Shared);
        QCOMPARE(apriDaAltroProcesso(), QString());
        // The recordsets are bound to the reopened connection.
        DE.rsDomande.open();
        QCOMPARE(DE.rsDomande.RecordCount(), 1);
        DE.rsDomande.close();
        QVERIFY(!TerminazioneRichiesta());
    }

    void noAllaDomanda()
    {
        Main *m = Main::Carica();
        const quint64 generazione = CorsiDB.generation();
        UiScript::answerNext(MsgResult::No);
        m->EseguiComando(QStringLiteral("cmdSpostaCorsi"));
        // An unchanged generation shows that the connection was not reopened, and the question is
        // the only box shown.
        QCOMPARE(CorsiDB.generation(), generazione);
        QCOMPARE(UiScript::boxes().size(), 1);
    }

    // When the normal reopen fails the user is told and the program ends, with the connection closed.
    void riaperturaFallita()
    {
        Main *m = Main::Carica();
        const QString percorso = gPathDB;
        // The Riass entry is replaced by one that points gPathDB at a file that does not exist, so
        // the reopen after it fails with FileNotFound.
        FinestreComandi().Riass = [&] { gPathDB = percorso + QStringLiteral(".sparito"); };
        UiScript::answerNext(MsgResult::Yes);
        QVERIFY(terminaIlProgramma([&] { m->EseguiComando(QStringLiteral("cmdSpostaCorsi")); }));
        // The real path is restored before the checks, so the helper process below opens the real
        // file again.
        gPathDB = percorso;
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Errore %1\n").arg(DbErr::FileNotFound)));
        QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("Il programma verrà chiuso")));
        QVERIFY(!CorsiDB.isOpen());
        QCOMPARE(apriDaAltroProcesso(), QString());
    }
};

int main(int argc, char **argv)
{
    ApplicazioneKarvelos app(argc, argv);
    tst_ComandoRiass test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_comandoriass.moc"
