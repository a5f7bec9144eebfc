/*
 * Tests the options dialog frmOpzioni by driving its widgets the way a user would. Each test
 * builds a Cartella, which points the settings file at a temporary program folder. It then seeds
 * per-user values with ImpostaPerProva, opens the window and clicks through it. Afterwards it
 * checks the per-user store, the raw bytes of the settings file, the main window's global display
 * flags and the message boxes recorded by UiScript. Saves that change installation settings end
 * the program by letting FineProgramma escape the modal loop, so those tests run the dialog
 * through eseguiTerminando instead of show().
 */
#include "TestDatabase.h"

#include "ground/ComandiPrincipali.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/frmOpzioni.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Default passed to every read, so a key that was never written can be told apart from one stored
// as an empty string.
const QString Assente = QStringLiteral("<assente>");

// A program folder with the shipped settings file (also as gFileIni, for the help file) and the
// per-user store of its own.
class Cartella
{
public:
    // The settings file is redirected into pf before the three writes, so they land in the
    // temporary folder. An empty tipo, as in the "defaults" row, is written as is.
    explicit Cartella(const QString &tipo = QStringLiteral("Multiutenza"),
                      const QString &database = QStringLiteral("/dati/KARVELOS.mdb"))
    {
        TestDatabase::useSettingsFile(pf);
        scriviIni(QStringLiteral("Installazione"), QStringLiteral("Tipo"), tipo);
        scriviIni(QStringLiteral("BaseDati"), QStringLiteral("Database"), database);
        scriviIni(QStringLiteral("BaseDati"), QStringLiteral("NFileDB"), QStringLiteral("KARVELOS.mdb"));
        // Clears any termination request left over from an earlier test; riavvio ends with one
        // set.
        AzzeraTerminazione();
        // Known starting flags (false, false, true), matching the "defaults" row, so a test can
        // see whether a save applied the display options.
        gOptSottolinea = false;
        gOptAumenta = false;
        gOptCambia = true;
    }
    // The body runs before pf is destroyed, so the settings file is released while its folder
    // still exists. Termination state is cleared again for the next test.
    ~Cartella()
    {
        RilasciaFileIni();
        AzzeraTerminazione();
    }
    void scriviIni(const QString &sezione, const QString &chiave, const QString &valore) const
    {
        // The section is selected on every call, because Scrivi and Leggi act on whichever section
        // was set last.
        gFileIni().setSezione(sezione);
        gFileIni().Scrivi(chiave, valore);
    }
    QString ini(const QString &sezione, const QString &chiave) const
    {
        gFileIni().setSezione(sezione);
        // Reads the settings file, not the per-user store; that store is read by utente.
        return gFileIni().Leggi(chiave, Assente);
    }
    // Raw bytes, so a test can prove a save left the file byte for byte unchanged. The open result
    // is not checked; if the file cannot be opened, readAll yields an empty array.
    QByteArray fileIni() const
    {
        QFile f(pf.file(QStringLiteral("KARVELOS.INI")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Reads the per-user store through the program's own reader, with Assente for a missing key.
    static QString utente(const QString &chiave) { return LeggiImpostazione(chiave, Assente); }

    TestProgramFolder pf;
};

// Runs azione once the window's modal loop runs; true when the program was ended.
bool eseguiTerminando(frmOpzioni &w, const std::function<void()> &azione)
{
    // A zero-delay timer fires only once EseguiModale's event loop runs, so azione acts on the
    // window while it is modal. Using w as context drops the call if the window is gone.
    QTimer::singleShot(0, &w, azione);
    try {
        // Returns normally when azione closes the window; a FineProgramma thrown from inside the
        // loop is the only case that yields true.
        EseguiModale(w);
    } catch (const FineProgramma &) {
        return true;
    }
    return false;
}

}

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name.
class TestOpzioni : public QObject
{
    Q_OBJECT

private slots:
    void funzioni_data()
    {
        QTest::addColumn<QString>("valore");
        QTest::addColumn<bool>("spunta");
        // The rows show how a stored flag becomes a tick: surrounding blanks are ignored and a
        // comma is the decimal separator. The value is rounded, so "0,5" gives 0 and stays
        // unticked while "1,5" ticks; "-1" also ticks. An empty or non-numeric value stays
        // unticked.
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("blank 1") << " 1 " << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("0,5 rounds to 0") << "0,5" << false;
        QTest::newRow("1,5") << "1,5" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a number") << "sì" << false;
    }
    void funzioni()
    {
        QFETCH(QString, valore);
        QFETCH(bool, spunta);
        QCOMPARE(CasellaDaValore(valore), spunta);
    }

    void serverPosta()
    {
        // An empty host maps to Nessuno, and an exact match to either known host maps to that
        // option. Any other text maps to Proprio.
        QCOMPARE(ServerPostaDaValore(QString()), ServerPosta::Nessuno);
        QCOMPARE(ServerPostaDaValore(HostPostaConsigliato), ServerPosta::Consigliato);
        QCOMPARE(ServerPostaDaValore(HostPostaAlternativo), ServerPosta::Alternativo);
        QCOMPARE(ServerPostaDaValore(QStringLiteral("mail.azienda.it")), ServerPosta::Proprio);
        // The upper-cased recommended host counts as the user's own, so the match is
        // case-sensitive.
        QCOMPARE(ServerPostaDaValore(HostPostaConsigliato.toUpper()), ServerPosta::Proprio);
        // Guards the table above: if the two hosts were equal, the Alternativo case could not be
        // reached.
        QVERIFY(HostPostaConsigliato != HostPostaAlternativo);
    }

    void caricamento_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("utente"); // key, value pairs stored before the load
        QTest::addColumn<bool>("multiutenza");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("server"); // objectName of the chosen server button, "" for none
        QTest::addColumn<QString>("mioServ");
        QTest::addColumn<QString>("ultimoAgg");
        QTest::addColumn<QList<bool>>("caselle");
        // With nothing stored the fields show placeholder texts, "Indirizzo e-mail..." and
        // "__/__/____". The flags come out as false, false, true, the opposite of the "stored"
        // row.
        QTest::newRow("defaults") << "" << QStringList() << false << "Indirizzo e-mail..." << "" << ""
                                  << "__/__/____" << QList<bool>{false, false, true};
        QTest::newRow("stored")
            << "Multiutenza"
            << QStringList{"E-Mail", "mario.rossi@esempio.it", "ServerMail", "posta.azienda.it", "LastUpdate",
                           "12/03/2021", "OptSottolinea", "1", "OptAumenta", "1", "OptCambia", "0"}
            << true << "mario.rossi@esempio.it"
            << "optMioServ"
            << "posta.azienda.it"
            << "12/03/2021" << QList<bool>{true, true, false};
        // Lower-case "multiutenza" loads as the Locale option, so the Tipo comparison is
        // case-sensitive. A stored host equal to the recommended one selects its button and leaves
        // the own-server box empty.
        QTest::newRow("recommended server, other case of Tipo")
            << "multiutenza" << QStringList{"ServerMail", HostPostaConsigliato} << false << "Indirizzo e-mail..."
            << "optServVUQ"
            << ""
            << "__/__/____" << QList<bool>{false, false, true};
        QTest::newRow("alternative server, StandAlone")
            << "StandAlone" << QStringList{"ServerMail", HostPostaAlternativo} << false << "Indirizzo e-mail..."
            << "optServVUQINT"
            << ""
            << "__/__/____" << QList<bool>{false, false, true};
    }
    void caricamento()
    {
        QFETCH(QString, tipo);
        QFETCH(QStringList, utente);
        QFETCH(bool, multiutenza);
        QFETCH(QString, email);
        QFETCH(QString, server);
        QFETCH(QString, mioServ);
        QFETCH(QString, ultimoAgg);
        QFETCH(QList<bool>, caselle);
        Cartella c(tipo);
        // Walks key/value pairs; the i + 1 bound ignores a trailing key that has no value.
        for (int i = 0; i + 1 < utente.size(); i += 2)
            ImpostaPerProva(utente.at(i), utente.at(i + 1));
        frmOpzioni w;
        // Shown so that isVisible on child widgets reflects the own-server box's own state;
        // children of a hidden window always report false.
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Opzioni"));
        QCOMPARE(w.optMultiutenza->isChecked(), multiutenza);
        QCOMPARE(w.optLocale->isChecked(), !multiutenza);
        QCOMPARE(w.txtDatabase->text(), QStringLiteral("/dati/KARVELOS.mdb"));
        QVERIFY(w.txtDatabase->isReadOnly());
        QCOMPARE(w.txtEMail->text(), email);
        for (QPushButton *b : {w.optServVUQ, w.optServVUQINT, w.optMioServ})
            QCOMPARE(b->isChecked(), b->objectName() == server);
        // The own-server box is visible only when optMioServ is the loaded choice.
        QCOMPARE(w.txtMioServ->isVisible(), server == QLatin1String("optMioServ"));
        QCOMPARE(w.txtMioServ->text(), mioServ);
        QCOMPARE(w.lblUltimoAgg->text(), QStringLiteral("Data ultimo aggiornamento:  ") + ultimoAgg);
        QCOMPARE((QList<bool>{w.ckSottolinea->isChecked(), w.ckAumenta->isChecked(), w.ckCambia->isChecked()}),
                 caselle);
        // Loading values into the widgets must not count as a user change.
        QVERIFY(!w.Modificato());
        QVERIFY(!w.InstallazioneModificata());
        QCOMPARE(w.optServVUQ->text(), HostPostaConsigliato + QStringLiteral(" (consigliato)"));
        QCOMPARE(w.optServVUQINT->text(), HostPostaAlternativo);
        QCOMPARE(w.cmdSfoglia->toolTip(), QStringLiteral("Scegli il database"));
        // The own-server box follows its option; its text stays.
        w.optServVUQ->click();
        QVERIFY(!w.txtMioServ->isVisible());
        QCOMPARE(w.txtMioServ->text(), mioServ);
        w.optMioServ->click();
        QVERIFY(w.txtMioServ->isVisible());
        // A server click marks the form as changed but not the installation, so a later save would
        // not ask for a restart.
        QVERIFY(w.Modificato());
        QVERIFY(!w.InstallazioneModificata());
        // Neither the load nor these clicks may raise any message.
        QVERIFY(UiScript::boxes().isEmpty());
    }

    // Display options only: stored as "0"/"1", the main window's flags follow, the settings file stays.
    void salvaVisualizzazione()
    {
        Cartella c;
        // A valid stored address lets the save pass its address check without touching txtEMail.
        ImpostaPerProva(QStringLiteral("E-Mail"), QStringLiteral("mario.rossi@esempio.it"));
        const QByteArray prima = c.fileIni();
        frmOpzioni w;
        w.show();
        w.ckSottolinea->click();
        w.ckCambia->click();
        w.cmdSalva->click();
        QVERIFY(UiScript::boxes().isEmpty());
        // Salva closes the window with Accepted when every check passes.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
        QCOMPARE(Cartella::utente(QStringLiteral("OptSottolinea")), QStringLiteral("1"));
        // Untouched options are stored too, as "0" or "1", not only the ones clicked.
        QCOMPARE(Cartella::utente(QStringLiteral("OptAumenta")), QStringLiteral("0"));
        QCOMPARE(Cartella::utente(QStringLiteral("OptCambia")), QStringLiteral("0"));
        QVERIFY(gOptSottolinea);
        QVERIFY(!gOptAumenta);
        QVERIFY(!gOptCambia);
        QCOMPARE(Cartella::utente(QStringLiteral("E-Mail")), QStringLiteral("mario.rossi@esempio.it"));
        QCOMPARE(Cartella::utente(QStringLiteral("ServerMail")), Assente); // no server chosen: not stored
        QCOMPARE(Cartella::utente(QStringLiteral("LastUpdate")), Assente);
        // Only per-user values change; the settings file bytes captured before the window opened
        // are unchanged.
        QCOMPARE(c.fileIni(), prima);
        // A successful save clears the changed state.
        QVERIFY(!w.Modificato());
    }

    void salvaServer_data()
    {
        QTest::addColumn<QString>("pulsante");
        QTest::addColumn<QString>("mioServ");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("recommended") << "optServVUQ" << "" << HostPostaConsigliato;
        QTest::newRow("alternative") << "optServVUQINT" << "" << HostPostaAlternativo;
        QTest::newRow("own") << "optMioServ" << "posta.azienda.it" << "posta.azienda.it";
        QTest::newRow("own box hidden keeps the other choice") << "optServVUQ" << "posta.azienda.it"
                                                              << HostPostaConsigliato;
    }
    void salvaServer()
    {
        QFETCH(QString, pulsante);
        QFETCH(QString, mioServ);
        QFETCH(QString, atteso);
        Cartella c;
        frmOpzioni w;
        w.show();
        // The own server is typed first and the row's button clicked after. In the last row this
        // shows that text left in the hidden own-server box is not saved once another option is
        // chosen.
        if (!mioServ.isEmpty()) {
            w.optMioServ->click();
            QTest::keyClicks(w.txtMioServ, mioServ);
        }
        // Buttons are found by objectName, so each row's pulsante must match a real object name.
        w.findChild<QPushButton *>(pulsante)->click();
        // A valid address is needed, or the save stops at the address check before the server is
        // written.
        w.txtEMail->setText(QStringLiteral("m.rossi@esempio.it"));
        w.cmdSalva->click();
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(Cartella::utente(QStringLiteral("ServerMail")), atteso);
        QCOMPARE(Cartella::utente(QStringLiteral("E-Mail")), QStringLiteral("m.rossi@esempio.it"));
    }

    // An invalid address stops the save with the check's message; installation keys already written stay.
    void emailNonValida_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("cambiaTipo");
        QTest::addColumn<QString>("messaggio");
        const QString spazi =
            QStringLiteral("L'indirizzo e-mail non può contenere spazi all'inizio, alla fine o internamente.");
        // Nothing is typed, so the placeholder "Indirizzo e-mail..." is checked. It contains a
        // space, which is why the space message appears rather than the empty one.
        QTest::newRow("left at the default") << "" << false << spazi;
        QTest::newRow("empty") << "<vuoto>" << false << "E' indispensabile indicare un indirizzo e-mail.";
        QTest::newRow("no at sign") << "mario.esempio.it" << false << "L'indirizzo e-mail deve contenere il carattere '@'.";
        QTest::newRow("type changed first") << "" << true << spazi;
    }
    void emailNonValida()
    {
        QFETCH(QString, email);
        QFETCH(bool, cambiaTipo);
        QFETCH(QString, messaggio);
        Cartella c;
        frmOpzioni w;
        w.show();
        // "<vuoto>" marks the row that clears the box; an empty email leaves the placeholder in
        // place.
        if (email == QLatin1String("<vuoto>"))
            w.txtEMail->clear();
        else if (!email.isEmpty())
            w.txtEMail->setText(email);
        if (cambiaTipo)
            w.optLocale->click();
        // A display option is changed so the test can show it was not applied after the failed
        // save.
        w.ckAumenta->click();
        w.cmdSalva->click();
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, messaggio);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Indirizzo e-mail"));
        QVERIFY(w.isVisible());
        QVERIFY(!TerminazioneRichiesta());
        // In the "type changed first" row Tipo already reads StandAlone, even though the save
        // stopped at the address.
        QCOMPARE(c.ini(QStringLiteral("Installazione"), QStringLiteral("Tipo")),
                 cambiaTipo ? QStringLiteral("StandAlone") : QStringLiteral("Multiutenza"));
        // No per-user key is written when the address check fails, not even the address itself.
        for (const char *chiave : {"E-Mail", "ServerMail", "OptSottolinea", "OptAumenta", "OptCambia"})
            QCOMPARE(Cartella::utente(QLatin1String(chiave)), Assente);
        QVERIFY(!gOptAumenta);
    }

    // Both addresses leave the program in the code page: a character outside it is refused where it is
    // pasted, and one stored by an earlier version is refused by Salva, which then saves nothing.
    void codicePagina_data()
    {
        QTest::addColumn<QString>("casella");
        QTest::addColumn<bool>("incolla");
        QTest::newRow("address pasted") << "txtEMail" << true;
        QTest::newRow("own server pasted") << "txtMioServ" << true;
        QTest::newRow("address stored") << "txtEMail" << false;
        QTest::newRow("own server stored") << "txtMioServ" << false;
    }
    void codicePagina()
    {
        QFETCH(QString, casella);
        QFETCH(bool, incolla);
        Cartella c;
        const bool server = casella == QLatin1String("txtMioServ");
        const QString valido = server ? QStringLiteral("posta.azienda.it") : QStringLiteral("m.rossi@esempio.it");
        const QString estraneo = server ? QStringLiteral("posta.łodz.pl") : QStringLiteral("łukasz@esempio.it");
        // When pasting, both stored values are valid. Otherwise only the box under test gets the
        // value with ł, and the other box gets a valid one. A stored server that matches neither
        // known host loads into the own-server box, as in caricamento.
        ImpostaPerProva(QStringLiteral("E-Mail"), server || incolla ? QStringLiteral("m.rossi@esempio.it") : estraneo);
        ImpostaPerProva(QStringLiteral("ServerMail"), !server || incolla ? QStringLiteral("posta.azienda.it") : estraneo);
        frmOpzioni w;
        w.show();
        // Waits until the window is on screen, so focus and the keyboard paste reach the box.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLineEdit *box = w.findChild<QLineEdit *>(casella);
        if (incolla) {
            box->setFocus();
            // The whole text is selected, so an accepted paste would replace it. Finding valido
            // still there shows the paste was refused as a whole.
            box->selectAll();
            QApplication::clipboard()->setText(estraneo);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            // Lets any queued handling of the paste run before the box is checked.
            QCoreApplication::processEvents();
            QCOMPARE(box->text(), valido);
            QCOMPARE(UiScript::boxes().size(), 1);
            QCOMPARE(UiScript::lastBox().title, QStringLiteral("Carattere non ammesso"));
            return;
        }
        // A display option is changed so the test can show that the refused save stored nothing.
        w.ckAumenta->click();
        w.cmdSalva->click();
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Carattere non ammesso"));
        QVERIFY2(UiScript::lastBox().text.contains(QStringLiteral("\"ł\"")), qPrintable(UiScript::lastBox().text));
        QVERIFY(w.isVisible());
        // After the refusal, focus is moved to the box holding the refused character.
        QCOMPARE(w.focusWidget(), box);
        QCOMPARE(Cartella::utente(QStringLiteral("OptAumenta")), Assente);
        QVERIFY(!gOptAumenta);
    }

    void mioServerVuoto()
    {
        Cartella c;
        frmOpzioni w;
        w.show();
        w.txtEMail->setText(QStringLiteral("m.rossi@esempio.it"));
        // The own-server option is chosen but its box is left empty.
        w.optMioServ->click();
        w.cmdSalva->click();
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.text, QStringLiteral("Indicare l'indirizzo del proprio server di posta."));
        QCOMPARE(box.title, QStringLiteral("Salvataggio dati"));
        QCOMPARE(box.icon, MsgIcon::Critical);
        QVERIFY(w.isVisible());
        // The address is stored before the server check fails, while the server and display
        // options are not.
        QCOMPARE(Cartella::utente(QStringLiteral("E-Mail")), QStringLiteral("m.rossi@esempio.it"));
        QCOMPARE(Cartella::utente(QStringLiteral("ServerMail")), Assente);
        QCOMPARE(Cartella::utente(QStringLiteral("OptCambia")), Assente);
    }

    // A change of type or path writes the two keys, asks for the restart and ends the program at once:
    // the display options are not stored.
    void riavvio_data()
    {
        QTest::addColumn<QString>("tipoIniziale");
        QTest::addColumn<QString>("azione");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("database");
        QTest::newRow("Multiutenza to Locale") << "Multiutenza" << "locale" << "StandAlone" << "/dati/KARVELOS.mdb";
        QTest::newRow("Locale to Multiutenza") << "StandAlone" << "multi" << "Multiutenza" << "/dati/KARVELOS.mdb";
        QTest::newRow("same type, new database") << "Multiutenza" << "sfoglia" << "Multiutenza" << "/rete/NUOVO.mdb";
        // An empty Tipo loads with Locale ticked, yet clicking Locale still counts as an
        // installation change and writes StandAlone.
        QTest::newRow("empty type clicked as is") << "" << "locale" << "StandAlone" << "/dati/KARVELOS.mdb";
    }
    void riavvio()
    {
        QFETCH(QString, tipoIniziale);
        QFETCH(QString, azione);
        QFETCH(QString, tipo);
        QFETCH(QString, database);
        Cartella c(tipoIniziale);
        // "0" is stored beforehand so that the later ckAumenta click, had it been saved, would
        // show up as "1".
        ImpostaPerProva(QStringLiteral("OptAumenta"), QStringLiteral("0"));
        frmOpzioni w;
        const bool terminato = eseguiTerminando(w, [&] {
            if (azione == QLatin1String("locale"))
                w.optLocale->click();
            else if (azione == QLatin1String("multi"))
                w.optMultiutenza->click();
            else {
                // Queues the path that the next file dialog returns.
                UiScript::fileNext(QStringLiteral("/rete/NUOVO.mdb"));
                w.cmdSfoglia->click();
            }
            // Each of the three actions must mark the installation as changed before Salva is
            // pressed.
            QVERIFY(w.InstallazioneModificata());
            w.ckAumenta->click();
            w.txtEMail->setText(QStringLiteral("m.rossi@esempio.it"));
            w.cmdSalva->click();
        });
        QVERIFY(terminato);
        QVERIFY(TerminazioneRichiesta());
        // Only the restart notice appears; there is no address or confirmation box.
        QCOMPARE(UiScript::boxes().size(), 1);
        const ShownBox box = UiScript::lastBox();
        QCOMPARE(box.title, QStringLiteral("Salvataggio dati"));
        QCOMPARE(box.text, QStringLiteral("Sono state modificate delle impostazioni di installazione.\r\n"
                                          "E' necessario riavviare l'applicativo."));
        QCOMPARE(box.icon, MsgIcon::Information);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QCOMPARE(c.ini(QStringLiteral("Installazione"), QStringLiteral("Tipo")), tipo);
        QCOMPARE(c.ini(QStringLiteral("BaseDati"), QStringLiteral("Database")), database);
        // NFileDB keeps its old value even when the database path changes.
        QCOMPARE(c.ini(QStringLiteral("BaseDati"), QStringLiteral("NFileDB")), QStringLiteral("KARVELOS.mdb"));
        // The address is stored before the restart, even though the display options are not.
        QCOMPARE(Cartella::utente(QStringLiteral("E-Mail")), QStringLiteral("m.rossi@esempio.it"));
        QCOMPARE(Cartella::utente(QStringLiteral("OptAumenta")), QStringLiteral("0"));
        QVERIFY(!gOptAumenta);
    }

    // A save that cannot be made whole makes nothing: a store that cannot be written leaves the changed
    // type out of the settings file too, and a path the settings file cannot hold is refused before
    // anything is written. The window stays open each time.
    void salvataggioTuttoONiente_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("messaggio");
        // Said as for a folder under the settings file's name.
        QTest::newRow("folder under the store's name, type changed")
            << "store" << "Impostazioni non salvate: Una cartella ha il nome del file";
        QTest::newRow("path outside the code page")
            << "percorso" << QString::fromUtf8("Il percorso contiene caratteri non ammessi: \"ł\"");
    }
    void salvataggioTuttoONiente()
    {
        QFETCH(QString, caso);
        QFETCH(QString, messaggio);
        // StandAlone at start, so clicking optMultiutenza below is a real change of type.
        Cartella c(QStringLiteral("StandAlone"));
        ImpostaPerProva(QStringLiteral("E-Mail"), QStringLiteral("vecchio@esempio.it"));
        const QByteArray iniPrima = c.fileIni();
        // Path of the per-user store inside the temporary folder; its bytes are kept so the test
        // can compare them after the save.
        const QString store = c.pf.file(QStringLiteral(".user/FP/KARVELOS.conf"));
        QFile f(store);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray storePrima = f.readAll();
        f.close();
        if (caso == QLatin1String("store")) {
            // A folder under the store's name: no write can take its place.
            QVERIFY(QFile::remove(store));
            // Opening the store for writing then fails, which is how the unwritable case arises.
            QVERIFY(QDir().mkdir(store));
        }
        frmOpzioni w;
        const bool terminato = eseguiTerminando(w, [&] {
            // Every row changes the type, so both the settings file and the store have something
            // to write.
            w.optMultiutenza->click();
            if (caso == QLatin1String("percorso")) {
                UiScript::fileNext(QString::fromUtf8("/home/łukasz/Città/KARVELOS.mdb"));
                w.cmdSfoglia->click();
            }
            w.txtEMail->setText(QStringLiteral("m.rossi@esempio.it"));
            w.cmdSalva->click();
            QVERIFY(w.isVisible());
            // Rejecting ends the modal loop normally, so eseguiTerminando reports that the program
            // was not ended.
            w.reject();
        });
        QVERIFY(!terminato);
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, messaggio);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Salvataggio dati"));
        // In both rows the changed type is missing from the settings file.
        QCOMPARE(c.fileIni(), iniPrima);
        // The store is compared only in the path row, since in the other row it is now a folder.
        if (caso == QLatin1String("percorso")) {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), storePrima);
        }
    }

    // A cancelled file choice leaves the path and the flags alone.
    void sfogliaAnnullato()
    {
        Cartella c;
        frmOpzioni w;
        w.show();
        // An empty result from the queued file choice is handled as a cancelled dialog.
        UiScript::fileNext(QString());
        w.cmdSfoglia->click();
        QCOMPARE(w.txtDatabase->text(), QStringLiteral("/dati/KARVELOS.mdb"));
        QVERIFY(!w.InstallazioneModificata());
        QVERIFY(!w.Modificato());
    }

    void annulla_data()
    {
        QTest::addColumn<bool>("cambia");
        QTest::addColumn<int>("risposta"); // -1: no question expected
        QTest::newRow("nothing changed") << false << -1;
        QTest::newRow("changed, No") << true << int(MsgResult::No);
        QTest::newRow("changed, Yes") << true << int(MsgResult::Yes);
    }
    void annulla()
    {
        QFETCH(bool, cambia);
        QFETCH(int, risposta);
        Cartella c;
        const QByteArray prima = c.fileIni();
        frmOpzioni w;
        w.show();
        if (cambia) {
            w.txtEMail->setText(QStringLiteral("m.rossi@esempio.it"));
            w.ckSottolinea->click();
            // Queues the reply to the next question, given before Annulla asks it.
            UiScript::answerNext(MsgResult(risposta));
        }
        // With nothing changed the window closes without asking; after a change it asks whether to
        // save.
        w.cmdAnnulla->click();
        QVERIFY(!w.isVisible());
        // No row touches the settings file, whatever the answer.
        QCOMPARE(c.fileIni(), prima);
        if (risposta < 0) {
            QVERIFY(UiScript::boxes().isEmpty());
        } else {
            QCOMPARE(UiScript::boxes().size(), 1);
            const ShownBox box = UiScript::lastBox();
            QCOMPARE(box.text, QStringLiteral("Salvare le modifiche effettuate?"));
            QCOMPARE(box.title, QStringLiteral("Salvataggio"));
            QCOMPARE(box.icon, MsgIcon::Information);
            QCOMPARE(box.buttons, MsgButtons::YesNo);
        }
        // Only Yes runs the save. The address set above is valid, so the save succeeds and the
        // window ends Accepted.
        const bool salvato = risposta == int(MsgResult::Yes);
        QCOMPARE(w.result(), int(salvato ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(Cartella::utente(QStringLiteral("OptSottolinea")), salvato ? QStringLiteral("1") : Assente);
        QCOMPARE(Cartella::utente(QStringLiteral("E-Mail")), salvato ? QStringLiteral("m.rossi@esempio.it") : Assente);
        QCOMPARE(gOptSottolinea, salvato);
    }

    // Yes to the question runs the save, which may keep the window open.
    void annullaSalvaNonValido()
    {
        Cartella c;
        frmOpzioni w;
        w.show();
        // The address is left at its placeholder, so the save that Yes triggers must fail.
        w.ckSottolinea->click();
        UiScript::answerNext(MsgResult::Yes);
        w.cmdAnnulla->click();
        // The first box is the save question and the second is the address error.
        QCOMPARE(UiScript::boxes().size(), 2);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Indirizzo e-mail"));
        QVERIFY(w.isVisible());
        QCOMPARE(Cartella::utente(QStringLiteral("OptSottolinea")), Assente);
    }

    // No control box: closing from the window system and Esc leave it open; F1 shows its topic.
    void chiusuraEAiuto()
    {
        Cartella c;
        // Copies the help file into the folder so that F1 has a file to open.
        QVERIFY(c.pf.copyResource(QStringLiteral("KARVELOS.html")));
        frmOpzioni w;
        w.show();
        // A close request from the window system is ignored, as is Esc.
        w.close();
        QVERIFY(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QTest::keyClick(&w, Qt::Key_F1);
        // helpShown records the topic numbers requested; exactly one request is expected.
        QCOMPARE(UiScript::helpShown(), QList<int>{18700});
        QVERIFY(UiScript::boxes().isEmpty());
    }

    // The main window's command opens it modally.
    void registrazione()
    {
        Cartella c;
        // Cleared first, so the check below proves that RegistraFrmOpzioni set it.
        FinestreComandi().frmOpzioni = nullptr;
        RegistraFrmOpzioni();
        QVERIFY(bool(FinestreComandi().frmOpzioni));
        bool aperta = false;
        // The callback runs when a frmOpzioni opens. With nothing changed, Annulla closes it
        // without a question, so the command call below returns.
        allApertura<frmOpzioni>([&](frmOpzioni *w) {
            aperta = w->isModal();
            w->cmdAnnulla->click();
        });
        FinestreComandi().frmOpzioni();
        QVERIFY(aperta);
        QVERIFY(UiScript::boxes().isEmpty());
    }
};

// The application object is built before the tests because widgets need one; qExec then runs each
// private slot in the order it is declared.
int main(int argc, char **argv)
{
    ApplicazioneKarvelos app(argc, argv);
    TestOpzioni test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_opzioni.moc"
