// The first installation of the operator registry, from an empty CorsiOper through the operator
// selection, the download from the stand-in server and the confirmation, to the loaded tables.
#include "RegionServerFixture.h"
#include "TestDatabase.h"

#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "import/Anagrafiche.h"
#include "import/InstallaBaseDati.h"
#include "import/frmConferma.h"
#include "import/frmInstOper.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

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

// The address typed into the confirmation form; the test later expects LeggiImpostazione("E-Mail")
// to return exactly this text.
const QString indirizzo = QStringLiteral("utente@esempio.it");

// Builds the path of a sample file in the data folder of the region-server tool, one level above
// resourcesDir(). The same files feed the server's download and the expected table rows, and the
// cancel cases copy them into the program folder.
QString datiCampione(const QString &nome)
{
    return resourcesDir() + QStringLiteral("/../tools/region-server/data/") + nome;
}

// The sample file's records, each as its list of values.
QList<QStringList> record(const QString &nome)
{
    // Reads every line of the file. Lines that are blank after trimming are skipped below, so a
    // trailing empty line adds no record.
    QStringList righe;
    Encoding::readLines(datiCampione(nome), righe);
    QList<QStringList> out;
    for (const QString &r : righe) {
        const QString t = r.trimmed();
        // Each record is written as "#v1#,#v2#,...". Dropping the first and last character and
        // splitting on "#,#" gives the values: "#A#,#123#" becomes "A#,#123" and then {"A",
        // "123"}.
        if (!t.isEmpty())
            out.append(t.mid(1, t.size() - 2).split(QStringLiteral("#,#")));
    }
    return out;
}

// Keeps at most n leading characters, then trims the blanks the cut may leave, e.g. taglia("AB
// CD", 3) is "AB". The expected rows assume the loaded column holds no more than n characters.
QString taglia(const QString &v, int n)
{
    return v.left(n).trimmed();
}

// The rows of a table as "v1|v2|..." in key order.
QStringList righe(const QString &colonne, const QString &tabella, const QString &ordine)
{
    QStringList out;
    Recordset rs;
    // The statement is built from the caller's column, table and order text as given. ORDER BY
    // fixes the row order, so the list can be compared with QCOMPARE.
    rs.open(CorsiDB, QStringLiteral("SELECT ") + colonne + QStringLiteral(" FROM ") + tabella
                         + QStringLiteral(" ORDER BY ") + ordine);
    for (; !rs.eof(); rs.MoveNext()) {
        QStringList v;
        // A NULL field becomes "<null>", so a NULL column never compares equal to an expected
        // empty string.
        for (int i = 0; i < rs.fieldCount(); ++i)
            v.append(rs.Field(i).isValid() ? rs.Field(i).toString() : QStringLiteral("<null>"));
        out.append(v.join(QLatin1Char('|')));
    }
    return out;
}

// Runs the action and reports whether it ended the program by throwing FineProgramma. A normal
// return gives false; any other exception passes through to the test framework.
bool termina(const std::function<void()> &azione)
{
    try {
        azione();
    } catch (const FineProgramma &) {
        return true;
    }
    return false;
}

}

// Through init and cleanup, each test slot gets a fresh program folder, a running
// RegionServerFixture and a new database, so no state survives from one case to the next.
class TestRegistryInstall : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProgramFolder> m_cartella;
    std::unique_ptr<RegionServerFixture> m_server;
    // Path returned by TestDatabase::createAndOpen, kept so riapri can reopen the same file.
    QString m_db;

    // The cancel path closes CorsiDB before ending the program, so the database is reopened, only
    // when closed, before a second run reads it.
    void riapri()
    {
        if (!CorsiDB.isOpen())
            TestDatabase::open(m_db);
    }
    int conta(const QString &tabella)
    {
        return CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabella).toInt();
    }

private slots:
    // Resets the program-end state, the scripted UI and both installation flags first. This keeps
    // a FineProgramma or a queued answer from the previous case out of this one.
    void init()
    {
        AzzeraTerminazione();
        UiScript::clear();
        gInstallazioneInCorso = false;
        gPrimaInstallazione = false;
        m_cartella = std::make_unique<TestProgramFolder>();
        // The server is given the program folder's path, so the folder must exist first; gServer
        // can be read from the server only after start() succeeds.
        m_server = std::make_unique<RegionServerFixture>(m_cartella->path());
        // A server that cannot start fails the case at once, with the fixture's own error text.
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        gServer = m_server->baseUrl();
        // Credentials sent with the download request.
        gCredenziali = QStringLiteral("karvelos:Prova2018@");
        // Created last, inside the new program folder, and left open for the code under test.
        m_db = TestDatabase::createAndOpen(*m_cartella);
    }

    void cleanup()
    {
        // The database is closed before the folder holding it is removed. The server, built on the
        // folder's path, also goes before the folder.
        CorsiDB.close();
        m_server.reset();
        m_cartella.reset();
        // Clears any program end raised during the case, so the next init starts clean.
        AzzeraTerminazione();
    }

    void downloadsConfirmsAndLoads()
    {
        // The handler is registered before InstallaBaseDati runs at the end of the case; the
        // opening of the operator form triggers it.
        allApertura<frmInstOper>([](frmInstOper *f) {
            // Keystrokes go through the line edits' own input handling. The request body later
            // shows the group typed as "b" sent as "B".
            QTest::keyClicks(f->TxtGrup, QStringLiteral("b"));
            QTest::keyClicks(f->TxtOper, QStringLiteral("12345"));
            f->CmdIns->click();
            // The second pair is set directly and added by pressing Return in the operator field
            // instead of clicking CmdIns; the request body shows it was sent too.
            f->TxtGrup->setText(QStringLiteral("A"));
            f->TxtOper->setText(QStringLiteral("123"));
            QTest::keyClick(f->TxtOper, Qt::Key_Return);
            // Registered before CmdConferma is clicked on the operator form; that click starts the
            // download and opens the confirmation form.
            allApertura<frmConferma>([](frmConferma *c) {
                // One row per chosen operator.
                QCOMPARE(c->Lista->count(), 2);
                // The fixed-width row the form shows for operator A/123 from the sample data.
                QCOMPARE(c->Lista->item(0)->text(),
                         QStringLiteral("A123      80012340123   CENTRO FORMAZIONE ALFA"));
                c->txtEMail->setText(indirizzo);
                c->CmdConferma->click();
            });
            f->CmdConferma->click();
        });
        // A completed installation returns normally instead of ending the program.
        QVERIFY(!termina([] { InstallaBaseDati(); }));
        // Both pairs reach the server, A/123 first, even though B/12345 was entered first.
        QCOMPARE(m_server->lastReceived().value(QStringLiteral("body")).toString(),
                 QStringLiteral("g=A&c=123&g=B&c=12345"));
        // Any message box fails the case, and its text is printed as the reason.
        QVERIFY2(UiScript::boxes().isEmpty(), qPrintable(UiScript::lastBox().text));
        // Both flags are set after a first installation; filledRegistryShowsNothing expects them
        // cleared when the registry already has rows.
        QVERIFY(gPrimaInstallazione);
        QVERIFY(gInstallazioneInCorso);
        // The e-mail typed in the confirmation form is saved among the settings.
        QCOMPARE(LeggiImpostazione(QStringLiteral("E-Mail")), indirizzo);

        // The tables hold what the sample files hold for the two operators, in capitals.
        const QStringList scelti{QStringLiteral("A|123"), QStringLiteral("B|12345")};
        // A sample record belongs to a chosen operator when its first two values, group and
        // operator, form one of the pairs above.
        auto scelto = [&scelti](const QStringList &r) { return scelti.contains(r.value(0) + QLatin1Char('|') + r.value(1)); };
        QStringList attesi;
        // Sample slot 9 is one date, split at characters 0-1, 2-3 and 4-7 into day, month and
        // year: "15031965" gives "15", "03", "1965". The name is cut to 100 characters,
        // Corrispondenza is expected as "1", and the whole row is upper-cased.
        for (const QStringList &r : record(QStringLiteral("oper.tx1")))
            if (scelto(r))
                attesi.append(QStringList{r[0], r[1], taglia(r[2], 100), r[3], r[4], r[5], r[6], r[7], r[8],
                                          r[9].mid(0, 2), r[9].mid(2, 2), r[9].mid(4, 4), r[10], r[11], r[12], r[13],
                                          QStringLiteral("1")}
                                  .join(QLatin1Char('|'))
                                  .toUpper());
        QCOMPARE(righe(QStringLiteral("GrupOpe, Operatore, Denominazione, TipoOper, CodFisc, PIva, LegNome, LegComNasc, "
                                      "LegProvNasc, LegGGNasc, LegMMNasc, LegAAAANasc, ProvCCIAA, CodCCIAA, AnnoCCIAA, "
                                      "AttEcono, Corrispondenza"),
                       QStringLiteral("CorsiOper"), QStringLiteral("GrupOpe, Operatore")),
                 attesi);
        // Component slots 8 and 10 are not loaded, and slots 9 and 11 are cut to 10 characters.
        // Email and Riferimento are expected as empty text, since a NULL would read back as
        // "<null>".
        attesi.clear();
        for (const QStringList &r : record(QStringLiteral("compo.tx1")))
            if (scelto(r))
                attesi.append(QStringList{r[0], r[1], r[2], r[3], taglia(r[4], 100), r[5], r[6], r[7], taglia(r[9], 10),
                                          taglia(r[11], 10), r[12], r[13], QString(), QString()}
                                  .join(QLatin1Char('|'))
                                  .toUpper());
        QCOMPARE(righe(QStringLiteral("GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune, Cap, "
                                      "Indirizzo, Tel, Fax, StatoEstero, CittaEstero, Email, Riferimento"),
                       QStringLiteral("CorsiCompo"), QStringLiteral("GrupOpe, Operatore, Componente")),
                 attesi);
        attesi.clear();
        // Occasional sites carry no operator key, so every record is expected, not only those of
        // the chosen operators. value(6) and value(8) give empty text for a record shorter than
        // nine values, and slots 5 and 7 are not loaded.
        for (const QStringList &r : record(QStringLiteral("sediocc.tx1")))
            attesi.append(QStringList{r[0], r[1], r[2], r[3], r[4], r.value(6), r.value(8), QStringLiteral("UO")}
                              .join(QLatin1Char('|'))
                              .toUpper());
        // Every occasional site is known as one ("UO") from the first installation on.
        QCOMPARE(righe(QStringLiteral("SedeOcc, Denominazione, Indirizzo, CodComune, Cap, Tel, Fax, TipoCompo"),
                       QStringLiteral("CorsiSediOcc"), QStringLiteral("SedeOcc")),
                 attesi);
        attesi.clear();
        // Only the four key values of a use are loaded, without upper-casing, and Email and
        // Riferimento are expected as empty text.
        for (const QStringList &r : record(QStringLiteral("sediutil.tx1")))
            if (scelto(r))
                attesi.append(QStringList{r[0], r[1], r[2], r[3], QString(), QString()}.join(QLatin1Char('|')));
        QCOMPARE(righe(QStringLiteral("GrupOpe, Operatore, Componente, SedeOcc, Email, Riferimento"),
                       QStringLiteral("CorsiSediOccUtil"), QStringLiteral("GrupOpe, Operatore, Componente, SedeOcc")),
                 attesi);

        // The files went to CAR as ".car"; nothing of the download is left in the program folder.
        const QString car = ProgramFolder::findIgnoringCase(m_cartella->path(), QStringLiteral("CAR"));
        // The CAR folder is found ignoring case; each downloaded .tx1 must exist there, renamed to
        // .car.
        for (const char *nome : {"oper.car", "compo.car", "sediocc.car", "sediutil.car"})
            QVERIFY2(ProgramFolder::existsIgnoringCase(car, QLatin1String(nome)), nome);
        // Neither spelling of the .tx1 extension may remain in the program folder itself.
        QCOMPARE(QDir(m_cartella->path()).entryList({QStringLiteral("*.tx1"), QStringLiteral("*.TX1")}, QDir::Files),
                 QStringList());
    }

    // Cancelling the operator form with no downloaded files present ends the program with a
    // critical message and leaves the database closed. The registry stays empty, so the next start
    // shows the form again.
    void cancelWithoutFilesEndsAndOffersAgain()
    {
        allApertura<frmInstOper>([](frmInstOper *f) { f->cmdAnnulla->click(); });
        QVERIFY(termina([] { InstallaBaseDati(); }));
        // The form records how it was closed in gEsitoInstOper.
        QCOMPARE(gEsitoInstOper, QStringLiteral("annulla"));
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Installazione Base Dati"));
        QCOMPARE(box.icon, MsgIcon::Critical);
        // The message names the program folder path as QDir::cleanPath writes it.
        QCOMPARE(box.text,
                 QStringLiteral("ATTENZIONE: la base dati è incompleta. Mancano uno o più files di testo necessari (è "
                                "possibile che si trovino ancora nella cartella temporanea dove è stato scaricato il "
                                "pacchetto di installazione da Internet. In tal caso, spostare da tale cartella tutti i "
                                "files .TX1 nella cartella ")
                     + QDir::cleanPath(m_cartella->path()) + QStringLiteral(")."));
        QVERIFY(!CorsiDB.isOpen());

        // The next start offers the installation again.
        AzzeraTerminazione();
        // A new start is simulated by clearing the program end and the scripted UI and reopening
        // the same database file.
        UiScript::clear();
        riapri();
        // The cancelled run wrote no operator.
        QCOMPARE(conta(QStringLiteral("CorsiOper")), 0);
        bool mostrata = false;
        allApertura<frmInstOper>([&mostrata](frmInstOper *f) {
            mostrata = true;
            f->cmdAnnulla->click();
        });
        // Cancelling again ends the program again, and mostrata proves the form was offered a
        // second time.
        QVERIFY(termina([] { InstallaBaseDati(); }));
        QVERIFY(mostrata);
    }

    // Each row lists the files present before the run. When the program ends instead, it also
    // gives the word expected between "In tal caso, " and " da tale".
    void cancelWithFilesInstallsThem_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("messaggio"); // "" = installed
        QTest::newRow("all four") << NomiFileAnagrafiche() << QString();
        // Both site files may be absent. The last two rows show that one site file alone, or a
        // missing compo.tx1, ends the program instead.
        QTest::newRow("no sites") << QStringList{"oper.tx1", "compo.tx1"} << QString();
        QTest::newRow("only sediocc") << QStringList{"oper.tx1", "compo.tx1", "sediocc.tx1"} << QStringLiteral("spostate");
        QTest::newRow("no compo") << QStringList{"oper.tx1", "sediocc.tx1", "sediutil.tx1"} << QStringLiteral("spostare");
    }

    void cancelWithFilesInstallsThem()
    {
        QFETCH(QStringList, file);
        QFETCH(QString, messaggio);
        // The sample files are copied into the program folder root, where the cancel path looks
        // for them, before the form opens.
        for (const QString &nome : file)
            QVERIFY(QFile::copy(datiCampione(nome), m_cartella->file(nome)));
        allApertura<frmInstOper>([](frmInstOper *f) { f->cmdAnnulla->click(); });
        const bool finito = termina([] { InstallaBaseDati(); });
        // The program ends exactly in the rows that expect a message.
        QCOMPARE(finito, !messaggio.isEmpty());
        if (finito) {
            QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("In tal caso, ") + messaggio + QStringLiteral(" da tale")));
            return;
        }
        QVERIFY(UiScript::boxes().isEmpty());
        // With files present, cancelling installs every operator in the sample file, four here,
        // not only chosen ones.
        QCOMPARE(conta(QStringLiteral("CorsiOper")), 4);
        // The sample file holds three occasional sites, loaded only when all four files are
        // present.
        QCOMPARE(conta(QStringLiteral("CorsiSediOcc")), file.size() == 4 ? 3 : 0);
        const QString car = ProgramFolder::findIgnoringCase(m_cartella->path(), QStringLiteral("CAR"));
        // CAR ends up with one .car per copied file.
        QCOMPARE(QDir(car).entryList(QDir::Files).size(), file.size());
    }

    // A registry that already holds a row makes InstallaBaseDati skip the form, clear both flags
    // set below and show no message.
    void filledRegistryShowsNothing()
    {
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore) VALUES ('A', 1)"));
        gInstallazioneInCorso = true;
        gPrimaInstallazione = true;
        bool mostrata = false;
        allApertura<frmInstOper>([&mostrata](frmInstOper *f) {
            mostrata = true;
            f->cmdAnnulla->click();
        });
        QVERIFY(!termina([] { InstallaBaseDati(); }));
        // Lets queued events run, so a form opened after the call would still be caught by the
        // handler.
        QTest::qWait(50);
        QVERIFY(!mostrata);
        QVERIFY(!gInstallazioneInCorso);
        QVERIFY(!gPrimaInstallazione);
        QVERIFY(UiScript::boxes().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Built before the test object and qExec, so the application object exists for every case.
    ApplicazioneKarvelos app(argc, argv);
    TestRegistryInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registryinstall.moc"
