/*
 * Qt tests for the site-selection list FrmEleSedi, alone and when it is opened from the Componen
 * form with cmdVai. Each database test first builds an Ambiente, which creates a fresh database
 * and resets the globals gSedeScelta and gSedeSceltaOk. Only then does it build a form, because
 * the list is already filled right after the constructor. The preselected line comes from
 * gSedeScelta. Confirming writes the chosen code back into gSedeScelta and sets gSedeSceltaOk;
 * cancelling leaves both unchanged. The pure helpers RigaElencoSedi, CodiceRigaElenco and Allinea
 * are checked without a database.
 */
#include "TestDatabase.h"
#include "application/Componen.h"
#include "application/FrmEleSedi.h"
#include "application/Sez2Logica.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/Terminazione.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// Application 100 of operator A/12 with the sites 1 (legal seat), 2 and the occasional 1001 (type and
// address Null), all in Rome.
const char *DatiProva = R"SQL(
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('058', 12, 'RM', 'ROMA');
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('001', 1, 'TO', 'TORINO');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('058091', 'ROMA', '058', '00100');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('001272', 'TORINO', '001', '10100');
INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('SL', 'SEDE LEGALE');
INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('SO', 'SEDE OPERATIVA');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione) VALUES ('A', 12, 1, 'SL', 'SEDE LEGALE');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione) VALUES ('A', 12, 2, 'SO', 'SEDE OPERATIVA');
INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione) VALUES (1001, 'UO', 'AULA');
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 1001, 1);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (100, 'A', 12, '888', 1);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, CodComune,
  Indirizzo, Tel, Riferimento)
VALUES (100, 1, 'A', 12, 'SL', 'SEDE LEGALE DELLA FORMAZIONE ROSSI', '058091', 'VIA ROMA 1', '061', 'MARIO');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, CodComune,
  Indirizzo, Tel, Riferimento)
VALUES (100, 2, 'A', 12, 'SO', 'SEDE OPERATIVA', '058091', 'VIA APPIA 5', '062', 'LUIGI');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, Denominazione, CodComune, Tel, Riferimento)
VALUES (100, 1001, 'A', 12, 'AULA', '058091', '063', 'ANNA');
)SQL";

// Per-test fixture. Tests declare it before any form, so the form is destroyed first and CorsiDB
// is closed only afterwards.
struct Ambiente
{
    TestProgramFolder cartella;
    // Set as the constructor's last step, so QVERIFY(a.pronto) shows that the whole setup ran.
    bool pronto = false;

    Ambiente()
    {
        AzzeraTerminazione();
        TestDatabase::createAndOpen(cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiProva));
        TestDatabase::setApplication(100);
        // Resets the globals so that a choice left by an earlier test cannot change which line is
        // preselected.
        gSedeScelta.clear();
        gSedeSceltaOk = false;
        pronto = true;
    }
    ~Ambiente() { CorsiDB.close(); }
};

// Looks the list up by object name; findChild returns nullptr if no such child exists.
QListWidget *lista(QWidget *f)
{
    return f->findChild<QListWidget *>(QStringLiteral("lstSedi"));
}

void premi(QWidget *f, const char *nome)
{
    // click() emits the button's signals synchronously, so its effects can be checked on the very
    // next line.
    f->findChild<QToolButton *>(QLatin1String(nome))->click();
}

// Builds one '1' or '0' for each button, in the order First, Previous, Next, Last, Vai. For
// example, "00111" means only First and Previous are disabled.
QString statoNavigazione(Componen &f)
{
    QString s;
    for (const char *nome : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "cmdVai"})
        s += f.findChild<QToolButton *>(QLatin1String(nome))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The label's text is the code of the site the form currently shows.
QString sedeMostrata(Componen &f)
{
    return f.findChild<QLabel *>(QStringLiteral("lblComponente"))->text();
}

}

// QtTest runs each private slot as a test; a slot named x_data supplies the rows for slot x.
class TestFrmEleSedi : public QObject
{
    Q_OBJECT

private slots:
    void rigaElenco_data();
    void rigaElenco();
    void allinea_data();
    void allinea();
    void elencoEPreselezione();
    void confermaSenzaRiga();
    void annullaLasciaLaScelta();
    void doppioClicConferma();
    void invioConferma();
    void vaiAlModulo_data();
    void vaiAlModulo();
    void primaSedeInProvinciaTO();
    void sediDelRegistroCaricato();
};

// The expected lines have fixed columns: code left-aligned to width 5, " - ", name to width 30, "
// - ", type, " - ", address. A name of up to 27 characters is padded; a longer one is cut to 27
// characters plus "...". Null type and address become empty text.
void TestFrmEleSedi::rigaElenco_data()
{
    QTest::addColumn<QVariant>("sede");
    QTest::addColumn<QVariant>("nome");
    QTest::addColumn<QVariant>("tipo");
    QTest::addColumn<QVariant>("indirizzo");
    QTest::addColumn<QString>("riga");

    const QString n27 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1");
    QTest::newRow("codice 1") << QVariant(1) << QVariant("SEDE") << QVariant("SL") << QVariant("VIA ROMA 1")
                              << "1     - SEDE                           - SL - VIA ROMA 1";
    QTest::newRow("codice 1005") << QVariant(1005) << QVariant("AULA") << QVariant("UO") << QVariant("VIA XX")
                                 << "1005  - AULA                           - UO - VIA XX";
    QTest::newRow("nome di 27") << QVariant(2) << QVariant(n27) << QVariant("SO") << QVariant("V")
                                << "2     - " + n27 + "    - SO - V";
    QTest::newRow("nome di 28") << QVariant(2) << QVariant(n27 + "2") << QVariant("SO") << QVariant("V")
                                << "2     - " + n27 + "... - SO - V";
    QTest::newRow("tipo e indirizzo Null") << QVariant(3) << QVariant("X") << QVariant() << QVariant()
                                           << "3     - X                              -  - ";
}

void TestFrmEleSedi::rigaElenco()
{
    QFETCH(QVariant, sede);
    QFETCH(QVariant, nome);
    QFETCH(QVariant, tipo);
    QFETCH(QVariant, indirizzo);
    QFETCH(QString, riga);
    const QString fatta = RigaElencoSedi(sede, nome, tipo, indirizzo);
    QCOMPARE(fatta, riga);
    // Reading the code back from the built line must undo the padding, for example "1005  - ..."
    // gives "1005".
    QCOMPARE(CodiceRigaElenco(fatta), Convert::toText(sede));
}

// "dx" pads on the left and "sx" pads on the right. Any other mode word gives an empty string, and
// a text of exactly the given width comes back unchanged.
void TestFrmEleSedi::allinea_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("larghezza");
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("atteso");

    QTest::newRow("dx") << "ab" << 5 << "dx" << "   ab";
    QTest::newRow("sx") << "ab" << 5 << "sx" << "ab   ";
    QTest::newRow("altra parola") << "ab" << 5 << "centro" << "";
    QTest::newRow("esatto") << "abcde" << 5 << "dx" << "abcde";
}

void TestFrmEleSedi::allinea()
{
    QFETCH(QString, testo);
    QFETCH(int, larghezza);
    QFETCH(QString, modo);
    QFETCH(QString, atteso);
    QCOMPARE(FrmEleSedi::Allinea(testo, larghezza, modo), atteso);
    // A text longer than the width is an error, not a cut.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, FrmEleSedi::Allinea(testo + "xyz", 4, QStringLiteral("sx")));
}

void TestFrmEleSedi::elencoEPreselezione()
{
    Ambiente a;
    QVERIFY(a.pronto);
    // Site 2 is the second line, so the list must open on row 1.
    gSedeScelta = QStringLiteral("2");
    FrmEleSedi f;
    QListWidget *l = lista(&f);
    QCOMPARE(l->count(), 3);
    // The 34-character name is shown as its first 27 characters plus "...".
    QCOMPARE(l->item(0)->text(), QStringLiteral("1     - SEDE LEGALE DELLA FORMAZION... - SL - VIA ROMA 1"));
    QCOMPARE(l->item(2)->text(), QStringLiteral("1001  - AULA                           -  - "));
    QCOMPARE(l->currentRow(), 1);
    // A fixed-pitch font keeps the padded columns of the different lines aligned.
    QCOMPARE(l->font().family(), QStringLiteral("Courier New"));
    QVERIFY(l->font().fixedPitch());
    QCOMPARE(f.windowTitle(), QStringLiteral("Elenco Sedi Interessate"));
}

void TestFrmEleSedi::confermaSenzaRiga()
{
    Ambiente a;
    QVERIFY(a.pronto);
    // 77 matches no line, so the list opens with nothing selected.
    gSedeScelta = QStringLiteral("77");
    gSedeSceltaOk = false;
    FrmEleSedi f;
    f.show();
    QCOMPARE(lista(&f)->selectedItems().size(), 0);
    // Confirming with no line selected changes neither global and leaves the form open.
    premi(&f, "cmdSele2");
    QCOMPARE(gSedeScelta, QStringLiteral("77"));
    QVERIFY(!gSedeSceltaOk);
    QVERIFY(f.isVisible());

    lista(&f)->setCurrentRow(2);
    premi(&f, "cmdSele2");
    QCOMPARE(gSedeScelta, QStringLiteral("1001"));
    QVERIFY(gSedeSceltaOk);
    QVERIFY(!f.isVisible());
}

void TestFrmEleSedi::annullaLasciaLaScelta()
{
    Ambiente a;
    QVERIFY(a.pronto);
    gSedeScelta = QStringLiteral("1");
    gSedeSceltaOk = false;
    FrmEleSedi f;
    f.show();
    // Cancel wins over the current row: the choice stays "1" and gSedeSceltaOk stays false.
    lista(&f)->setCurrentRow(2);
    premi(&f, "cmdEsci2");
    QCOMPARE(gSedeScelta, QStringLiteral("1"));
    QVERIFY(!gSedeSceltaOk);
    QVERIFY(!f.isVisible());
}

void TestFrmEleSedi::doppioClicConferma()
{
    Ambiente a;
    QVERIFY(a.pronto);
    FrmEleSedi f;
    f.show();
    QListWidget *l = lista(&f);
    // The current row is set to match the item passed with the signal, so either source gives site
    // 2.
    l->setCurrentRow(1);
    emit l->itemDoubleClicked(l->item(1));
    QCOMPARE(gSedeScelta, QStringLiteral("2"));
    QVERIFY(gSedeSceltaOk);
}

// From the keyboard: Tab leaves the list, Return on a line confirms it as a double click does.
void TestFrmEleSedi::invioConferma()
{
    Ambiente a;
    QVERIFY(a.pronto);
    gSedeSceltaOk = false;
    FrmEleSedi f;
    f.show();
    // Tab from the list must reach the confirm button and then the cancel button, in that order.
    QCOMPARE(UsciteDallaGriglia(&f, "lstSedi"), QStringList({"cmdSele2", "cmdEsci2"}));
    QListWidget *l = lista(&f);
    l->setCurrentRow(1);
    l->setFocus();
    QTest::keyClick(l, Qt::Key_Return);
    QCOMPARE(gSedeScelta, QStringLiteral("2"));
    QVERIFY(gSedeSceltaOk);
    QVERIFY(!f.isVisible());
}

void TestFrmEleSedi::vaiAlModulo_data()
{
    // Each row lists the code expected on Componen afterwards and the expected button states, in
    // the statoNavigazione order.
    QTest::addColumn<int>("riga"); // line chosen in the list; -1 = Annulla
    QTest::addColumn<QString>("sede");
    QTest::addColumn<QString>("pulsanti");

    // After cancelling, Componen stays on site 2, which is in the middle of the list, so every
    // button is enabled.
    QTest::newRow("annulla") << -1 << "2" << "11111";
    QTest::newRow("prima sede") << 0 << "1" << "00111";
    // On the last site, Next and Last are disabled while First, Previous and Vai stay enabled.
    QTest::newRow("ultima sede") << 2 << "1001" << "11001";
}

void TestFrmEleSedi::vaiAlModulo()
{
    QFETCH(int, riga);
    QFETCH(QString, sede);
    QFETCH(QString, pulsanti);
    Ambiente a;
    QVERIFY(a.pronto);
    Componen f;
    f.show();
    // Moves from the first site to site 2, then edits its phone so the test can see whether the
    // edit is saved before the list opens.
    f.Naviga(QStringLiteral("Successivo"));
    f.findChild<QLineEdit *>(QStringLiteral("txtTel"))->setText(QStringLiteral("0999"));

    // -2 differs from every row value, including -1 for no row, so a callback that never ran would
    // fail the check below.
    int preselezionata = -2;
    // The callback runs when the list form opens and answers it as a user would.
    allApertura<FrmEleSedi>([&](FrmEleSedi *elenco) {
        preselezionata = lista(elenco)->currentRow();
        if (riga < 0) {
            premi(elenco, "cmdEsci2");
        } else {
            lista(elenco)->setCurrentRow(riga);
            premi(elenco, "cmdSele2");
        }
    });
    premi(&f, "cmdVai");

    // The list opens preselecting the site shown on Componen, which is row 1.
    QCOMPARE(preselezionata, 1);
    // The shown site was saved before the list opened.
    QCOMPARE(CorsiDB.scalar("SELECT Tel FROM CorsiSediInteressate WHERE SedeInteressata = 2").toString(),
             QStringLiteral("0999"));
    QCOMPARE(sedeMostrata(f), sede);
    QCOMPARE(gSedeInteressata, sede);
    QCOMPARE(statoNavigazione(f), pulsanti);
    // The whole exchange must show no message box.
    QCOMPARE(UiScript::boxes().size(), 0);
    QVERIFY(!f.Chiusa());
}

void TestFrmEleSedi::primaSedeInProvinciaTO()
{
    Ambiente a;
    QVERIFY(a.pronto);
    // Moves site 1 to a commune in the province with code '001'.
    CorsiDB.execute("UPDATE CorsiSediInteressate SET CodComune = '001272' WHERE SedeInteressata = 1");
    Componen f;
    f.show();
    f.Naviga(QStringLiteral("Ultimo"));
    allApertura<FrmEleSedi>([](FrmEleSedi *elenco) {
        lista(elenco)->setCurrentRow(0);
        premi(elenco, "cmdSele2");
    });
    premi(&f, "cmdVai");
    // Site 1 lies in "TO": it does not count as the first site, so Previous stays enabled.
    QCOMPARE(sedeMostrata(f), QStringLiteral("1"));
    QCOMPARE(statoNavigazione(f), QStringLiteral("11111"));
    // There is no earlier site, so site 1 stays shown, and now First and Previous are disabled.
    f.Naviga(QStringLiteral("Precedente"));
    QCOMPARE(sedeMostrata(f), QStringLiteral("1"));
    QCOMPARE(statoNavigazione(f), QStringLiteral("00111"));
}

void TestFrmEleSedi::sediDelRegistroCaricato()
{
    // The registry loaded and the application inserted the real way: the occasional sites are listed with
    // their type "UO" and nothing the loader left empty breaks the lines.
    AzzeraTerminazione();
    TestProgramFolder cartella;
    TestDatabase::createAndOpen(cartella, TestDatabase::componentTypes());
    TestDatabase::loadSampleRegistry(cartella);
    TestDatabase::insertApplication(500, QStringLiteral("A"), 123);
    // 1003 is the fourth site in this registry, so row 3 must be preselected.
    gSedeScelta = QStringLiteral("1003");
    gSedeSceltaOk = false;
    {
        FrmEleSedi f;
        QListWidget *l = lista(&f);
        QCOMPARE(l->count(), 4);
        QStringList tipi;
        for (int r = 0; r < l->count(); ++r)
            tipi << l->item(r)->text().mid(41, 2); // fixed columns: code, " - ", name, " - ", type
        QCOMPARE(tipi, (QStringList{"SL", "SO", "UO", "UO"}));
        QCOMPARE(l->currentRow(), 3);
    }
    CorsiDB.close();
}

int main(int argc, char **argv)
{
    // The application object is created before the test object and before any widget is built.
    ApplicazioneKarvelos app(argc, argv);
    TestFrmEleSedi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmelesedi.moc"
