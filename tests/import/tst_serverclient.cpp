/*
 * Drives the server/client choice dialog against a throwaway program folder and checks what it
 * shows, which installation kind it records and which data files it renames. Each slot builds a
 * Cartella first, which points the settings at a fresh TestProgramFolder and clears the
 * termination state, so the dialog built after it reads and writes only there. The destructor
 * releases the settings file and clears the termination state again. Message boxes are recorded by
 * UiScript: the tests read their text, title and icon, and annulla queues the answers ahead of
 * time.
 */
#include "TestDatabase.h"
#include "TestSupport.h"

#include "ground/General.h"
#include "ground/Terminazione.h"
#include "import/frmServerClient.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Files that the CLIENT choice renames: in scelta's rows each keeps the part before the dot and
// takes the .cli suffix, so KARVELOS.mdb becomes KARVELOS.cli and oper.tx1 becomes oper.cli.
const QStringList fileRinominati{QStringLiteral("KARVELOS.mdb"), QStringLiteral("oper.tx1"), QStringLiteral("compo.tx1"),
                                 QStringLiteral("sediocc.tx1"), QStringLiteral("sediutil.tx1")};

class Cartella
{
public:
    Cartella()
    {
        TestDatabase::useSettingsFile(pf);
        AzzeraTerminazione();
    }
    ~Cartella()
    {
        RilasciaFileIni();
        AzzeraTerminazione();
    }
    // Reads Versione in section Installazione, where a saved choice is recorded; the tests expect
    // an empty string here until a choice has been saved.
    QString versione() const
    {
        gFileIni().setSezione(QStringLiteral("Installazione"));
        return gFileIni().Leggi(QStringLiteral("Versione"), QStringLiteral("<assente>"));
    }
    // Plain files only, sorted by name, so a before/after comparison sees both renames and newly
    // created files such as KARVELOS.INI.
    QStringList file() const
    {
        return QDir(pf.path()).entryList(QDir::Files, QDir::Name);
    }
    // As a member it is destroyed after the destructor body runs, so the settings file is released
    // before the folder goes.
    TestProgramFolder pf;
};

}

class TestServerClient : public QObject
{
    Q_OBJECT

private slots:
    // With neither option chosen, OK must show one critical box and leave the dialog rejected,
    // with no Versione written and no file renamed.
    void nessunaScelta()
    {
        Cartella c;
        for (const QString &f : fileRinominati)
            c.pf.write(f, QStringLiteral("x"));
        const QStringList prima = c.file();
        // Set before construction, so the next check shows that loading the dialog clears it
        // rather than finding it already empty.
        gTipoInstallazione = QStringLiteral("SERVER");
        frmServerClient w;
        QCOMPARE(gTipoInstallazione, QString()); // cleared at load
        QVERIFY(!w.optServer->isChecked() && !w.optClient->isChecked());
        w.cmdOK->click();
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Scegliere la versione dell'applicativo: SERVER o CLIENT"));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Controllo dati"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(c.versione(), QString());
        QCOMPARE(c.file(), prima);
    }

    void scelta_data()
    {
        // Each row gives the option clicked, the files present before, and every file expected
        // afterwards; KARVELOS.INI is in every row because saving the choice creates the settings
        // file.
        QTest::addColumn<bool>("server");
        QTest::addColumn<QStringList>("presenti");
        QTest::addColumn<QStringList>("dopo");
        const QStringList tutti = fileRinominati;
        QTest::newRow("SERVER non rinomina") << true << tutti << (QStringList(tutti) << QStringLiteral("KARVELOS.INI"));
        QTest::newRow("CLIENT rinomina")
            << false << tutti
            << QStringList{QStringLiteral("KARVELOS.INI"), QStringLiteral("KARVELOS.cli"), QStringLiteral("compo.cli"),
                           QStringLiteral("oper.cli"), QStringLiteral("sediocc.cli"), QStringLiteral("sediutil.cli")};
        QTest::newRow("CLIENT senza file") << false << QStringList() << QStringList{QStringLiteral("KARVELOS.INI")};
        // A KARVELOS.cli already there is kept and its content checked in scelta; KARVELOS.mdb is
        // then left as it is, while oper.tx1 is still renamed.
        QTest::newRow("CLIENT con KARVELOS.cli già presente")
            << false << QStringList{QStringLiteral("KARVELOS.mdb"), QStringLiteral("KARVELOS.cli"), QStringLiteral("oper.tx1")}
            << QStringList{QStringLiteral("KARVELOS.INI"), QStringLiteral("KARVELOS.cli"), QStringLiteral("KARVELOS.mdb"),
                           QStringLiteral("oper.cli")};
    }
    void scelta()
    {
        QFETCH(bool, server);
        QFETCH(QStringList, presenti);
        QFETCH(QStringList, dopo);
        Cartella c;
        // Each file's content is its own name, so a KARVELOS.cli that was kept can be told apart
        // from one that was renamed over it.
        for (const QString &f : presenti)
            c.pf.write(f, f);
        frmServerClient w;
        (server ? w.optServer : w.optClient)->click();
        w.cmdOK->click();
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        const QString tipo = server ? QStringLiteral("SERVER") : QStringLiteral("CLIENT");
        QCOMPARE(gTipoInstallazione, tipo);
        QCOMPARE(c.versione(), tipo);
        // Both lists are sorted the same way, so the order in which a data row lists its files
        // does not matter.
        QStringList attesi = dopo;
        attesi.sort();
        QStringList trovati = c.file();
        trovati.sort();
        QCOMPARE(trovati, attesi);
        if (presenti.contains(QStringLiteral("KARVELOS.cli")))
            QCOMPARE(c.pf.read(QStringLiteral("KARVELOS.cli")), QStringLiteral("KARVELOS.cli"));
    }

    // A kind that could not be written (a full disk) is not taken: the user is told and the window stays.
    void versioneNonScritta()
    {
        Cartella c;
        frmServerClient w;
        w.optServer->click();
        {
            // While this limit is in scope the settings cannot be written and the save reports a
            // full disk; leaving the block lifts it before the second click.
            const FileSizeLimit limite(8);
            w.cmdOK->click();
        }
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Impostazioni non salvate: Disco pieno"));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Salvataggio dati"));
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(gTipoInstallazione, QString());
        QCOMPARE(c.versione(), QString());
        // Once there is room, the same choice is taken.
        w.cmdOK->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(c.versione(), QStringLiteral("SERVER"));
    }

    // Annulla: No keeps the window and the choice; Yes ends the program with nothing written.
    void annulla()
    {
        Cartella c;
        c.pf.write(QStringLiteral("KARVELOS.mdb"), QStringLiteral("x"));
        frmServerClient w;
        bool rimastaAperta = false;
        bool sceltaRimasta = false;
        // Runs once EseguiModale has started the dialog's loop: the first Annulla gets No and the
        // state is sampled, and the second gets Yes, which throws FineProgramma out of
        // EseguiModale.
        QTimer::singleShot(0, &w, [&] {
            w.optClient->click();
            UiScript::answerNext({MsgResult::No, MsgResult::Yes});
            w.cmdAnnulla->click();
            rimastaAperta = w.isVisible();
            sceltaRimasta = w.optClient->isChecked();
            w.cmdAnnulla->click();
        });
        bool terminato = false;
        try {
            EseguiModale(w);
        } catch (const FineProgramma &) {
            terminato = true;
        }
        QVERIFY(terminato);
        QVERIFY(rimastaAperta);
        QVERIFY(sceltaRimasta);
        QCOMPARE(UiScript::boxes().size(), 2);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Installazione"));
        QCOMPARE(box.text, QStringLiteral("Si è sicuri di voler interrompere l'installazione?"));
        QCOMPARE(box.icon, MsgIcon::Information);
        QCOMPARE(box.buttons, MsgButtons::YesNo);
        QCOMPARE(c.versione(), QString());
        QVERIFY(QFile::exists(c.pf.file(QStringLiteral("KARVELOS.mdb"))));
    }
};

// The application object is built before the test object and lives for the whole run, so every
// dialog created by the slots has it in place.
int main(int argc, char **argv)
{
    ApplicazioneKarvelos app(argc, argv);
    TestServerClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverclient.moc"
