/*
 * Tests for the site window Componen and the rules behind it. The first group calls the rule
 * functions directly: navigation, button sets, shown data, change detection, checks and the save
 * plan. The second group opens the window over a fresh test database seeded from DatiProva, acts
 * on it through named child widgets and checks the rows written and the message boxes UiScript
 * records. Each window test builds an Ambiente first, which makes application 100 current;
 * contesto then switches to another application before the window is built. impronta hashes the
 * database file before and after a test to show that nothing at all was written.
 */
#include "TestDatabase.h"
#include "application/Componen.h"
#include "application/Sez2Logica.h"
#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "import/Anagrafiche.h"
#include "platform/MessageBox.h"

#include <QCryptographicHash>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Operator A/12: legal seat 1 (its type has no description), seat 2, occasional site 1001 used by both
// seats. Application 100 has the three sites, 101 one, 102 two, 103 none.
const char *DatiProva = R"SQL(
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('058', 12, 'RM', 'ROMA');
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('001', 1, 'TO', 'TORINO');
INSERT INTO Bacino (CodBacino, Descrizione) VALUES (7, 'BACINO ROMANO');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap, CodBacino) VALUES ('058091', 'ROMA', '058', '00100', 7);
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap) VALUES ('001272', 'TORINO', '001', '10100');
INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('SO', 'SEDE OPERATIVA');
INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('UO', 'SEDE OCCASIONALE');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune, Cap, Indirizzo, Tel, Fax,
  Email, Riferimento)
VALUES ('A', 12, 1, 'SL', 'SEDE LEGALE ROSSI', '058091', '00185', 'VIA ROMA 1', '06123', '06124', 'sede@rossi.it', 'MARIO');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune, Cap, Indirizzo)
VALUES ('A', 12, 2, 'SO', 'SEDE OPERATIVA', '058091', '00118', 'VIA APPIA 5');
INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione, Indirizzo, CodComune, Cap, Tel, Fax)
VALUES (1001, 'UO', 'AULA ESTERNA', 'VIA NOMENTANA 3', '058091', '00161', '06555', '');
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente, Email, Riferimento)
VALUES ('A', 12, 1001, 2, 'due@y.it', 'RIF2');
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente, Email, Riferimento)
VALUES ('A', 12, 1001, 1, 'uno@y.it', 'RIF1');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (100, 'A', 12, '888', 1);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (101, 'A', 12, '888', 2);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (102, 'A', 12, '888', 3);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (103, 'A', 12, '888', 4);
INSERT INTO CorsiSediInteressate VALUES (100, 1, 'A', 12, 'SL', 'SEDE LEGALE ROSSI', '058091', '00185', 'VIA ROMA 1',
  '06123', '06124', NULL, NULL, 'MARIO', 'sede@rossi.it');
INSERT INTO CorsiSediInteressate VALUES (100, 2, 'A', 12, 'SO', 'SEDE OPERATIVA', '058091', '00118', 'VIA APPIA 5',
  NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO CorsiSediInteressate VALUES (100, 1001, 'A', 12, 'UO', 'AULA ESTERNA', '058091', '00161',
  'VIA NOMENTANA 3', '06555', '', NULL, NULL, 'RIF', 'x@y.it');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Riferimento)
VALUES (101, 1, 'A', 12, 'SL', 'SEDE LEGALE ROSSI', 'MARIO');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Riferimento)
VALUES (102, 1, 'A', 12, 'SL', 'SEDE LEGALE ROSSI', 'MARIO');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Riferimento)
VALUES (102, 2, 'A', 12, 'SO', 'SEDE OPERATIVA', 'LUIGI');
)SQL";

// Makes numDoma the current application, printed or not, and clears gSedeInteressata. The window
// sets that global to the site it shows, as pulsantiPerNumeroDiSedi checks, so each test starts
// without one.
void contesto(qint32 numDoma, bool stampata = false)
{
    TestDatabase::setApplication(numDoma, stampata);
    gSedeInteressata.clear();
}

// One test's world: a temporary program folder holding the database, built from the sample
// operator plus DatiProva, with application 100 current. The destructor closes CorsiDB, so the
// next test can build its own.
struct Ambiente
{
    TestProgramFolder cartella;
    // Members initialise in declaration order, so cartella exists before its file path is taken
    // here; moving percorso above cartella would read an unbuilt folder.
    QString percorso = cartella.file(QStringLiteral("KARVELOS.mdb"));
    // Set true only as the last step of the constructor; each test checks it with QVERIFY before
    // going on, so a failed setup stops there.
    bool pronto = false;

    Ambiente()
    {
        AzzeraTerminazione();
        TestDatabase::createAndOpen(cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiProva));
        contesto(100);
        pronto = true;
    }
    ~Ambiente() { CorsiDB.close(); }

    // SHA-256 of the whole database file. Tests take it before opening the window and again after
    // closing CorsiDB; equal hashes mean not one byte changed, including rows rewritten with the
    // same values.
    QByteArray impronta() const
    {
        QFile f(percorso);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
};

// The single value of a query on CorsiDB, with the parameters bound to the "?" marks in order.
QVariant valore(const QString &sql, const QVariantList &parametri = {})
{
    return CorsiDB.scalar(sql, parametri);
}

QString sito(const QString &colonna, int sede, int numDoma = 100)
{
    return valore(QStringLiteral("SELECT %1 FROM CorsiSediInteressate WHERE NumDoma = ? AND SedeInteressata = ?").arg(colonna),
                  {numDoma, sede})
        .toString();
}

// The window's child of type T with that object name, or null when there is none, so every caller
// relies on the name existing.
template <class T>
T *figlio(QWidget &finestra, const char *nome)
{
    return finestra.findChild<T *>(QLatin1String(nome));
}

// cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdVai as 0/1.
QString statoNavigazione(Componen &f)
{
    QString s;
    // The order matches the arrays of StatoPulsanti. For example, the Primo set gives "00111":
    // first and previous off; next, last and go on.
    for (const char *nome : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "cmdVai"})
        s += figlio<QToolButton>(f, nome)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The site number exactly as lblComponente shows it, which the tests compare with the site code as
// text.
QString sedeMostrata(Componen &f)
{
    return figlio<QLabel>(f, "lblComponente")->text();
}

void scrivi(Componen &f, const char *casella, const QString &testo)
{
    figlio<QLineEdit>(f, casella)->setText(testo);
}

// click() emits the button's clicked signal as a real press does, so the window's own handler
// runs.
void premi(Componen &f, const char *pulsante)
{
    figlio<QToolButton>(f, pulsante)->click();
}

}

// The slots run in the order they are declared; each one ending in _data supplies the rows for the
// slot of the same name.
class TestComponen : public QObject
{
    Q_OBJECT

private slots:
    // Rules without the window.
    void navigazione_data();
    void navigazione();
    void insiemiPulsanti();
    void datiMostrati_data();
    void datiMostrati();
    void nessunaModifica_data();
    void nessunaModifica();
    void controllo_data();
    void controllo();
    void pianoSalvataggio_data();
    void pianoSalvataggio();
    void primaUltimaSedeFuoriTorino();

    // The window.
    void pulsantiPerNumeroDiSedi_data();
    void pulsantiPerNumeroDiSedi();
    void spostamentoSalvaSenzaControllo();
    void salvaControlla_data();
    void salvaControlla();
    void registroPerTipoDiSede_data();
    void registroPerTipoDiSede();
    void salvataggioInUnaTransazione();
    void nienteScrittoSenzaModificheOStampata_data();
    void nienteScrittoSenzaModificheOStampata();
    void uscitaConModifiche_data();
    void uscitaConModifiche();
    void sedeCancellataDaAltraPostazione_data();
    void sedeCancellataDaAltraPostazione();
    void domandaSenzaSedi();
    void connessioneRiapertaEComandoPrincipale();
    void sedeOccasionaleCaricataDalRegistro();
    void rigaDiRegistroMancante_data();
    void rigaDiRegistroMancante();
    void nomiLunghiInteri();
};

// Each row gives the direction, the current 1-based position and the row count, then the expected
// position and button set. For example, "successivo al penultimo" moves from 2 of 3 to 3, the last
// row, so it gets Ultimo. "precedente sul primo resta" stays at 1 with Primo.
void TestComponen::navigazione_data()
{
    QTest::addColumn<QString>("direzione");
    QTest::addColumn<int>("posizione");
    QTest::addColumn<int>("righe");
    QTest::addColumn<int>("nuova");
    QTest::addColumn<int>("insieme");

    // Kept as int because the data column is int; the test converts p.insieme to int before
    // comparing.
    const int primo = int(InsiemePulsanti::Primo), ultimo = int(InsiemePulsanti::Ultimo),
              tutti = int(InsiemePulsanti::Tutti);
    QTest::newRow("primo") << "Primo" << 3 << 3 << 1 << primo;
    QTest::newRow("ultimo") << "Ultimo" << 1 << 3 << 3 << ultimo;
    QTest::newRow("successivo in mezzo") << "Successivo" << 1 << 3 << 2 << tutti;
    QTest::newRow("successivo al penultimo") << "Successivo" << 2 << 3 << 3 << ultimo;
    // With only two rows, a step forward from the first lands on the last, so Ultimo wins over
    // Tutti.
    QTest::newRow("successivo di due") << "Successivo" << 1 << 2 << 2 << ultimo;
    QTest::newRow("precedente in mezzo") << "Precedente" << 3 << 3 << 2 << tutti;
    QTest::newRow("precedente al secondo") << "Precedente" << 2 << 3 << 1 << primo;
    QTest::newRow("precedente sul primo resta") << "Precedente" << 1 << 3 << 1 << primo;
}

void TestComponen::navigazione()
{
    QFETCH(QString, direzione);
    QFETCH(int, posizione);
    QFETCH(int, righe);
    QFETCH(int, nuova);
    QFETCH(int, insieme);
    const PassoNavigazione p = CalcolaNavigazione(direzione, posizione, righe);
    QCOMPARE(p.posizione, nuova);
    QCOMPARE(int(p.insieme), insieme);
}

// Each array is first, previous, next, last, go. Unico turns off all five, cmdVai included. One
// site starts as Unico and two or more start as Primo.
void TestComponen::insiemiPulsanti()
{
    using A = std::array<bool, 5>;
    QCOMPARE(StatoPulsanti(InsiemePulsanti::Primo), (A{false, false, true, true, true}));
    QCOMPARE(StatoPulsanti(InsiemePulsanti::Ultimo), (A{true, true, false, false, true}));
    QCOMPARE(StatoPulsanti(InsiemePulsanti::Unico), (A{false, false, false, false, false}));
    QCOMPARE(StatoPulsanti(InsiemePulsanti::Tutti), (A{true, true, true, true, true}));
    QCOMPARE(PulsantiIniziali(1), InsiemePulsanti::Unico);
    QCOMPARE(PulsantiIniziali(2), InsiemePulsanti::Primo);
    // A site that is both first and last: Ultimo lands over Primo.
    QCOMPARE(PulsantiPerSede(5, 5, 5), InsiemePulsanti::Ultimo);
    QCOMPARE(PulsantiPerSede(5, 5, 9), InsiemePulsanti::Primo);
    QCOMPARE(PulsantiPerSede(5, 2, 9), InsiemePulsanti::Tutti);
    // With zeros in the second and third places neither Primo nor Ultimo matches, and the full set
    // stays.
    QCOMPARE(PulsantiPerSede(5, 0, 0), InsiemePulsanti::Tutti);
}

// The expected string joins comDes, municipality code, province, CAP and foreign state with "|". A
// foreign state blanks all four Italian fields unless the application is printed, when both are
// kept. With no municipality name and no state, code and province go but the CAP stays.
void TestComponen::datiMostrati_data()
{
    QTest::addColumn<QVariant>("comDes");
    QTest::addColumn<QVariant>("stato");
    QTest::addColumn<bool>("stampata");
    QTest::addColumn<QString>("atteso"); // comDes|codice|prov|cap|stato

    QTest::newRow("in italia") << QVariant("ROMA") << QVariant() << false << "ROMA|058091|RM|00185|";
    QTest::newRow("all'estero") << QVariant() << QVariant("FRANCIA") << false << "||||FRANCIA";
    QTest::newRow("entrambi, non stampata") << QVariant("ROMA") << QVariant("FRANCIA") << false << "||||FRANCIA";
    QTest::newRow("entrambi, stampata") << QVariant("ROMA") << QVariant("FRANCIA") << true
                                        << "ROMA|058091|RM|00185|FRANCIA";
    QTest::newRow("comune senza nome") << QVariant() << QVariant() << false << "|||00185|";
}

void TestComponen::datiMostrati()
{
    QFETCH(QVariant, comDes);
    QFETCH(QVariant, stato);
    QFETCH(bool, stampata);
    QFETCH(QString, atteso);
    RigaSedeInteressata r;
    r.sedeInteressata = 2;
    r.tipoCompo = QStringLiteral("SO");
    r.descrizioneTipo = QStringLiteral("SEDE OPERATIVA");
    r.codComune = QStringLiteral("058091");
    r.sigProv = QStringLiteral("RM");
    r.comDes = comDes;
    r.cap = QStringLiteral("00185");
    r.statoEstero = stato;
    const DatiMostratiSede d = DatiDaMostrare(r, stampata);
    const QString visto = QStringList{d.comDes, d.codComune, d.prov, d.campi.cap, d.statoEstero}.join(QLatin1Char('|'));
    QCOMPARE(visto, atteso);
    // The site code is shown as text, and the list item is the type code, two spaces, then the
    // description.
    QCOMPARE(d.componente, QStringLiteral("2"));
    QCOMPARE(d.voceTipo, QStringLiteral("SO  SEDE OPERATIVA"));
    QVERIFY(!d.sedeOccasionale);

    // A type without a description gives the empty item. The occasional flag follows the type code
    // "UO" in either case, not the site number.
    r.descrizioneTipo = QVariant();
    r.tipoCompo = QStringLiteral("UO");
    QCOMPARE(DatiDaMostrare(r, stampata).voceTipo, QString());
    QVERIFY(DatiDaMostrare(r, stampata).sedeOccasionale);
    r.tipoCompo = QStringLiteral("uo");
    QVERIFY(DatiDaMostrare(r, stampata).sedeOccasionale);
}

// The row has every column Null except a CAP, so every other box shows "". Typing over a Null
// counts as a change, while an empty campo changes nothing and must report no change.
void TestComponen::nessunaModifica_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("nessuna");

    QTest::newRow("come mostrato") << "" << "" << true;
    QTest::newRow("cap") << "cap" << "10100" << false;
    QTest::newRow("telefono su Null") << "tel" << "0611" << false;
    QTest::newRow("fax") << "fax" << "0612" << false;
    QTest::newRow("riferimento") << "riferimento" << "ANNA" << false;
    QTest::newRow("e-mail su Null") << "email" << "a@b.it" << false;
}

void TestComponen::nessunaModifica()
{
    QFETCH(QString, campo);
    QFETCH(QString, testo);
    QFETCH(bool, nessuna);
    RigaSedeInteressata r; // every column Null: shown as ""
    r.cap = QStringLiteral("00185");
    const CampiSede mostrati = DatiDaMostrare(r, false).campi;
    CampiSede caselle = mostrati;
    if (campo == QLatin1String("cap"))
        caselle.cap = testo;
    else if (campo == QLatin1String("tel"))
        caselle.tel = testo;
    else if (campo == QLatin1String("fax"))
        caselle.fax = testo;
    else if (campo == QLatin1String("riferimento"))
        caselle.riferimento = testo;
    else if (campo == QLatin1String("email"))
        caselle.email = testo;
    QCOMPARE(NessunaModificaSede(caselle, mostrati), nessuna);
}

void TestComponen::controllo_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("riferimento");
    QTest::addColumn<int>("regola");

    QTest::newRow("valido") << "a@b.it" << "MARIO" << 0;
    QTest::newRow("e-mail vuota") << "" << "MARIO" << 0;
    QTest::newRow("e-mail di soli spazi") << "   " << "MARIO" << 0;
    QTest::newRow("e-mail senza chiocciola") << "ab.it" << "MARIO" << 1;
    QTest::newRow("e-mail errata prima del riferimento") << "a,b@c.it" << "" << 1;
    QTest::newRow("riferimento vuoto") << "a@b.it" << "" << 2;
    QTest::newRow("riferimento di spazi") << "" << "  " << 0;
}

void TestComponen::controllo()
{
    QFETCH(QString, email);
    QFETCH(QString, riferimento);
    QFETCH(int, regola);
    CampiSede c;
    c.email = email;
    c.riferimento = riferimento;
    const EsitoControlloSede e = ControllaDatiSede(c);
    QCOMPARE(e.regola, regola);
    if (regola == 2) {
        QCOMPARE(e.messaggio, QStringLiteral("Inserire la persona di riferimento."));
        QCOMPARE(e.titolo, QStringLiteral("Controllo dati"));
    }
    if (regola == 1) {
        // The e-mail rules' own texts, pinned here as the user reads them.
        const QString atteso = email.contains(QLatin1Char(','))
                                   ? QStringLiteral("L'indirizzo e-mail non può contenere virgole.")
                                   : QStringLiteral("L'indirizzo e-mail deve contenere il carattere '@'.");
        QCOMPARE(e.messaggio, atteso);
    }
}

// The tables a save writes, in order. The legal seat and other components write the site row and
// then CorsiCompo. An occasional "UO" site writes the site row, CorsiSediOcc and CorsiSediOccUtil.
void TestComponen::pianoSalvataggio_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("sede");
    QTest::addColumn<QStringList>("tabelle");

    QTest::newRow("sede legale") << "SL" << 1 << QStringList{"CorsiSediInteressate", "CorsiCompo"};
    QTest::newRow("altra componente") << "SO" << 2 << QStringList{"CorsiSediInteressate", "CorsiCompo"};
    QTest::newRow("occasionale") << "UO" << 1001
                                 << QStringList{"CorsiSediInteressate", "CorsiSediOcc", "CorsiSediOccUtil"};
    // The kind of site is its type, not the range of its code.
    QTest::newRow("codice alto non occasionale") << "SO" << 1500 << QStringList{"CorsiSediInteressate", "CorsiCompo"};
}

void TestComponen::pianoSalvataggio()
{
    QFETCH(QString, tipo);
    QFETCH(int, sede);
    QFETCH(QStringList, tabelle);
    RigaSedeInteressata r;
    r.numDoma = 100;
    r.sedeInteressata = sede;
    r.grupOpe = QStringLiteral("A");
    r.operatore = 12;
    r.tipoCompo = tipo;
    const QList<ScritturaSede> piano = PianoSalvataggioSede(r, CampiSede{"00100", "1", "2", "R", "e@x.it"});
    QStringList viste;
    for (const ScritturaSede &s : piano) {
        viste << s.tabella;
        // Type, group, operator and name are shown read-only: never written.
        for (const char *colonna : {"TipoCompo", "GrupOpe", "Operatore", "Denominazione", "SedeInteressata"})
            QVERIFY2(!s.colonne.contains(QLatin1String(colonna), Qt::CaseInsensitive), colonna);
    }
    QCOMPARE(viste, tabelle);
    // In every row the plan starts with the application's own site row, and that first write is
    // flagged richiesta.
    QVERIFY(piano.first().richiesta);
}

// With the flag false PrimaUltimaSede gives the lowest qualifying site of application 100, and
// with it true the highest: 1 and 1001 while all three sites are in Rome.
void TestComponen::primaUltimaSedeFuoriTorino()
{
    Ambiente a;
    QVERIFY(a.pronto);
    QCOMPARE(PrimaUltimaSede(CorsiDB, "A", "12", 100, false), 1);
    QCOMPARE(PrimaUltimaSede(CorsiDB, "A", "12", 100, true), 1001);
    // Moving sites 1 and 1001 to Torino leaves site 2 as both the first and the last.
    CorsiDB.execute("UPDATE CorsiSediInteressate SET CodComune = '001272' WHERE SedeInteressata IN (1, 1001)");
    QCOMPARE(PrimaUltimaSede(CorsiDB, "A", "12", 100, false), 2);
    QCOMPARE(PrimaUltimaSede(CorsiDB, "A", "12", 100, true), 2);
    // Sites without a province never count.
    QCOMPARE(PrimaUltimaSede(CorsiDB, "A", "12", 101, false), 0);
}

// Steps read "action:buttons:site", with the buttons written as in statoNavigazione. For three
// sites: the load shows 1 as 00111, Successivo reaches 2 with 11111, then 1001 with 11001.
// Precedente on site 1 stays put. The last site keeps cmdVai on, while a single site turns
// everything off.
void TestComponen::pulsantiPerNumeroDiSedi_data()
{
    QTest::addColumn<int>("numDoma");
    // "azione:stato:sede"; the first entry is the state after the load.
    QTest::addColumn<QStringList>("passi");

    QTest::newRow("una sede") << 101 << QStringList{":00000:1"};
    QTest::newRow("due sedi") << 102
                              << QStringList{":00111:1", "Successivo:11001:2", "Precedente:00111:1", "Ultimo:11001:2",
                                             "Primo:00111:1"};
    QTest::newRow("tre sedi") << 100
                              << QStringList{":00111:1",           "Successivo:11111:2", "Successivo:11001:1001",
                                             "Precedente:11111:2", "Precedente:00111:1", "Precedente:00111:1",
                                             "Ultimo:11001:1001"};
}

// After each step the buttons, the label and gSedeInteressata must agree, and no box may appear
// along the way.
void TestComponen::pulsantiPerNumeroDiSedi()
{
    QFETCH(int, numDoma);
    QFETCH(QStringList, passi);
    Ambiente a;
    QVERIFY(a.pronto);
    contesto(numDoma);
    Componen f;
    f.show();
    QVERIFY(figlio<QToolButton>(f, "cmdSalva")->isEnabled());
    for (const QString &passo : passi) {
        const QStringList p = passo.split(QLatin1Char(':'));
        if (!p.at(0).isEmpty())
            f.Naviga(p.at(0));
        QCOMPARE(statoNavigazione(f), p.at(1));
        QCOMPARE(sedeMostrata(f), p.at(2));
        QCOMPARE(gSedeInteressata, p.at(2));
    }
    QCOMPARE(UiScript::boxes().size(), 0);
}

// Moving off a site saves it without the checks. An address without "@" and an empty reference
// reach both the application's site row and the CorsiCompo row of component 1, and no box is
// shown.
void TestComponen::spostamentoSalvaSenzaControllo()
{
    Ambiente a;
    QVERIFY(a.pronto);
    Componen f;
    f.show();
    scrivi(f, "txtPostaElettronica", QStringLiteral("non valida"));
    scrivi(f, "txtRiferimento", QString());
    premi(f, "cmdNext");

    QCOMPARE(UiScript::boxes().size(), 0);
    QCOMPARE(sedeMostrata(f), QStringLiteral("2"));
    QCOMPARE(sito("Email", 1), QStringLiteral("non valida"));
    QCOMPARE(sito("Riferimento", 1), QString());
    QCOMPARE(valore("SELECT Email FROM CorsiCompo WHERE Componente = 1").toString(), QStringLiteral("non valida"));

    // Back on the site: what was saved is shown again.
    premi(f, "cmdFirst");
    QCOMPARE(figlio<QLineEdit>(f, "txtPostaElettronica")->text(), QStringLiteral("non valida"));
}

// cmdSalva does run the checks. A failing value shows one box with the rule's text and leaves the
// rows as loaded. An address of blanks and a reference of spaces are saved as typed. The window
// stays open in every case.
void TestComponen::salvaControlla_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("riferimento");
    QTest::addColumn<QString>("messaggio"); // "" = saved

    QTest::newRow("e-mail errata") << "rossi.it" << "MARIO" << "L'indirizzo e-mail deve contenere il carattere '@'.";
    QTest::newRow("riferimento vuoto") << "a@b.it" << "" << "Inserire la persona di riferimento.";
    QTest::newRow("e-mail di spazi salvata com'è") << "   " << "MARIO" << "";
    QTest::newRow("riferimento di spazi") << "a@b.it" << "   " << "";
}

void TestComponen::salvaControlla()
{
    QFETCH(QString, email);
    QFETCH(QString, riferimento);
    QFETCH(QString, messaggio);
    Ambiente a;
    QVERIFY(a.pronto);
    Componen f;
    f.show();
    scrivi(f, "txtPostaElettronica", email);
    scrivi(f, "txtRiferimento", riferimento);
    premi(f, "cmdSalva");

    if (messaggio.isEmpty()) {
        QCOMPARE(UiScript::boxes().size(), 0);
        QCOMPARE(sito("Email", 1), email);
        QCOMPARE(sito("Riferimento", 1), riferimento);
    } else {
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, messaggio);
        QCOMPARE(sito("Email", 1), QStringLiteral("sede@rossi.it"));
        QCOMPARE(sito("Riferimento", 1), QStringLiteral("MARIO"));
    }
    QVERIFY(!f.Chiusa());
}

// Saves the site reached by direzione and checks which registry table takes the change. A
// non-empty tipo first rewrites the stored type, to check that lower-case codes are handled too.
void TestComponen::registroPerTipoDiSede_data()
{
    QTest::addColumn<QString>("direzione"); // how to reach the site
    QTest::addColumn<int>("sede");
    QTest::addColumn<bool>("occasionale");

    QTest::addColumn<QString>("tipo"); // the type as the application stores it; "" as loaded

    QTest::newRow("sede legale") << "" << 1 << false << "";
    QTest::newRow("sede operativa") << "Successivo" << 2 << false << "";
    QTest::newRow("sede occasionale") << "Ultimo" << 1001 << true << "";
    // Types are codes: the list's item, and the occasional site's registry rows, whatever the case.
    QTest::newRow("sede operativa scritta so") << "Successivo" << 2 << false << "so";
    QTest::newRow("sede occasionale scritta uo") << "Ultimo" << 1001 << true << "uo";
}

void TestComponen::registroPerTipoDiSede()
{
    QFETCH(QString, direzione);
    QFETCH(int, sede);
    QFETCH(bool, occasionale);
    QFETCH(QString, tipo);
    Ambiente a;
    QVERIFY(a.pronto);
    if (!tipo.isEmpty())
        CorsiDB.execute(QStringLiteral("UPDATE CorsiSediInteressate SET TipoCompo = ? WHERE NumDoma = 100 "
                                       "AND SedeInteressata = ?"),
                        {tipo, sede});
    // Read before the save; it must come back unchanged, since the type is never written.
    const QString tipoPrima = sito("TipoCompo", sede);
    const QString compo = QStringLiteral("SELECT %1 FROM CorsiCompo WHERE GrupOpe = 'A' AND Operatore = 12 AND Componente = ?");
    // The registry's own type of the component, read before the save. Occasional sites have no
    // CorsiCompo row to read.
    const QString tipoRegistro = occasionale ? QString() : valore(compo.arg("TipoCompo"), {sede}).toString();
    Componen f;
    f.show();
    if (!direzione.isEmpty())
        f.Naviga(direzione);
    QCOMPARE(sedeMostrata(f), QString::number(sede));
    if (!tipo.isEmpty())
        QCOMPARE(figlio<QComboBox>(f, "cmbTipoCompo")->currentText().left(4), tipo.toUpper() + QStringLiteral("  "));
    scrivi(f, "txtCap", QStringLiteral("00199"));
    scrivi(f, "txtTel", QStringLiteral("0699"));
    scrivi(f, "txtFax", QStringLiteral("0698"));
    scrivi(f, "txtRiferimento", QStringLiteral("NUOVO"));
    scrivi(f, "txtPostaElettronica", QStringLiteral("n@y.it"));
    premi(f, "cmdSalva");
    QCOMPARE(UiScript::boxes().size(), 0);

    // The site row, with its own CAP; the municipality keeps its own, the type stays.
    QCOMPARE(sito("Cap", sede), QStringLiteral("00199"));
    QCOMPARE(sito("Tel", sede), QStringLiteral("0699"));
    QCOMPARE(sito("Email", sede), QStringLiteral("n@y.it"));
    QCOMPARE(sito("TipoCompo", sede), tipoPrima);
    // Comuni keeps "00100": the new CAP goes only to the site row and the registry row.
    QCOMPARE(valore("SELECT Cap FROM Comuni WHERE CodComune = '058091'").toString(), QStringLiteral("00100"));

    if (occasionale) {
        // The occasional site takes the new telephone and fax but keeps its own CAP, 00161.
        QCOMPARE(valore("SELECT Tel || '/' || Fax || '/' || Cap FROM CorsiSediOcc WHERE SedeOcc = 1001").toString(),
                 QStringLiteral("0699/0698/00161"));
        // The first use of the site by the operator, in component order.
        QCOMPARE(valore("SELECT Email || '/' || Riferimento FROM CorsiSediOccUtil WHERE Componente = 1").toString(),
                 QStringLiteral("n@y.it/NUOVO"));
        QCOMPARE(valore("SELECT Email || '/' || Riferimento FROM CorsiSediOccUtil WHERE Componente = 2").toString(),
                 QStringLiteral("due@y.it/RIF2"));
        // Component 1 of CorsiCompo keeps "06123": an occasional site's save leaves CorsiCompo
        // alone.
        QCOMPARE(valore(compo.arg("Tel"), {1}).toString(), QStringLiteral("06123"));
    } else {
        QCOMPARE(valore(compo.arg("Cap || '/' || Tel || '/' || Fax || '/' || Email || '/' || Riferimento"), {sede})
                     .toString(),
                 QStringLiteral("00199/0699/0698/n@y.it/NUOVO"));
        QCOMPARE(valore(compo.arg("TipoCompo"), {sede}).toString(), tipoRegistro);
        // Likewise a component's save leaves occasional site 1001 with its "06555".
        QCOMPARE(valore("SELECT Tel FROM CorsiSediOcc WHERE SedeOcc = 1001").toString(), QStringLiteral("06555"));
    }
    // The legal seat's type has no description: the empty item, and still "SL" after the save.
    if (sede == 1)
        QCOMPARE(figlio<QComboBox>(f, "cmbTipoCompo")->currentIndex(), 0);
}

// The trigger makes every update of CorsiCompo fail. The save must undo the site row written
// before it, ask "Accesso concorrente" once per attempt, and on Cancel close the window and its
// site set.
void TestComponen::salvataggioInUnaTransazione()
{
    Ambiente a;
    QVERIFY(a.pronto);
    CorsiDB.execute("CREATE TRIGGER Blocca BEFORE UPDATE ON CorsiCompo BEGIN SELECT RAISE(ABORT, 'bloccato'); END");
    Componen f;
    f.show();
    scrivi(f, "txtTel", QStringLiteral("0611"));
    // Answers are queued in order: Retry makes the save try again, which fails again, and Cancel
    // answers the second box, so exactly two boxes appear.
    UiScript::answerNext({MsgResult::Retry, MsgResult::Cancel});
    premi(f, "cmdSalva");

    QCOMPARE(UiScript::boxes().size(), 2);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Accesso concorrente"));
    QVERIFY(UiScript::lastBox().text.endsWith(
        QStringLiteral("Si è verificato un errore inaspettato durante l'aggiornamento del record.\r\nScegliere riprova per "
                       "cercare di ripetere l'operazione, altrimenti annullare.")));
    // The site row was rolled back with the registry row; Cancel closed the window.
    QCOMPARE(sito("Tel", 1), QStringLiteral("06123"));
    QVERIFY(f.Chiusa());
    QVERIFY(!DE.rsQrySediInteressate.isOpen());
}

void TestComponen::nienteScrittoSenzaModificheOStampata_data()
{
    QTest::addColumn<bool>("stampata");
    QTest::newRow("senza modifiche") << false;
    QTest::newRow("stampata") << true;
}

// Without changes, or for a printed application, moving through every site and exiting writes
// nothing. A printed application shows one notice on opening and disables the save command and the
// five editable boxes, while navigation stays as usual (00111).
void TestComponen::nienteScrittoSenzaModificheOStampata()
{
    QFETCH(bool, stampata);
    Ambiente a;
    QVERIFY(a.pronto);
    contesto(100, stampata);
    const QByteArray prima = a.impronta();
    Componen f;
    f.show();
    // The registry data, and everything of a printed application, read as well as editable values.
    QVERIFY(!figlio<QLineEdit>(f, "txtIndirizzo")->isEnabled());
    QCOMPARE(ValoriIlleggibili(&f), QStringList());
    if (stampata) {
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Domanda già inviata alla Provincia\r\nNon sarà possibile "
                                                          "modificare i dati dei Componenti"));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Anagrafica Componenti"));
        QVERIFY(!figlio<QToolButton>(f, "cmdSalva")->isEnabled());
        for (const char *c : {"txtCap", "txtTel", "txtFax", "txtRiferimento", "txtPostaElettronica"})
            QVERIFY2(!figlio<QLineEdit>(f, c)->isEnabled(), c);
        QCOMPARE(statoNavigazione(f), QStringLiteral("00111"));
    }
    for (const char *direzione : {"Successivo", "Successivo", "Precedente", "Primo", "Ultimo"})
        f.Naviga(QLatin1String(direzione));
    premi(f, "cmdEsci");
    QVERIFY(f.Chiusa());
    QCOMPARE(UiScript::boxes().size(), stampata ? 1 : 0);
    CorsiDB.close();
    QCOMPARE(a.impronta(), prima);
}

// Exit with a changed box asks YesNoCancel. Cancel keeps the window open and saves nothing; No
// closes without saving; Yes saves and closes. The CAP row shows that a CAP change alone counts as
// a change.
void TestComponen::uscitaConModifiche_data()
{
    QTest::addColumn<QString>("casella");
    QTest::addColumn<int>("risposta");
    QTest::addColumn<bool>("chiusa");
    QTest::addColumn<QString>("telefono");
    QTest::addColumn<QString>("cap");

    QTest::newRow("annulla") << "txtTel" << int(MsgResult::Cancel) << false << "06123" << "00185";
    QTest::newRow("no") << "txtTel" << int(MsgResult::No) << true << "06123" << "00185";
    QTest::newRow("si") << "txtTel" << int(MsgResult::Yes) << true << "0700" << "00185";
    QTest::newRow("solo il CAP, si") << "txtCap" << int(MsgResult::Yes) << true << "06123" << "0700";
}

void TestComponen::uscitaConModifiche()
{
    QFETCH(QString, casella);
    QFETCH(int, risposta);
    QFETCH(bool, chiusa);
    QFETCH(QString, telefono);
    QFETCH(QString, cap);
    Ambiente a;
    QVERIFY(a.pronto);
    Componen f;
    f.show();
    scrivi(f, casella.toLatin1().constData(), QStringLiteral("0700"));
    UiScript::answerNext(MsgResult(risposta));
    premi(f, "cmdEsci");

    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::boxes().first().text,
             QStringLiteral("Sono stati modificati uno o più dati della Sede Interessata\r\nSalvare le modifiche ?"));
    QCOMPARE(UiScript::boxes().first().buttons, MsgButtons::YesNoCancel);
    QCOMPARE(f.Chiusa(), chiusa);
    QCOMPARE(sito("Tel", 1), telefono);
    QCOMPARE(sito("Cap", 1), cap);
}

void TestComponen::sedeCancellataDaAltraPostazione_data()
{
    QTest::addColumn<bool>("reinserisci");
    QTest::newRow("si") << true;
    QTest::newRow("no") << false;
}

// Another connection deletes site 2 while the window shows it. Saving then asks whether to
// reinsert it. Yes writes the row back with the new values and its stored name, type and
// municipality, updates the registry and stays on site 2. No leaves two rows and shows site 1.
void TestComponen::sedeCancellataDaAltraPostazione()
{
    QFETCH(bool, reinserisci);
    Ambiente a;
    QVERIFY(a.pronto);
    Componen f;
    f.show();
    f.Naviga(QStringLiteral("Successivo"));
    QCOMPARE(sedeMostrata(f), QStringLiteral("2"));
    {
        Connection altra;
        altra.open(a.percorso, TestDatabase::password());
        altra.execute("DELETE FROM CorsiSediInteressate WHERE NumDoma = 100 AND SedeInteressata = 2");
    }
    scrivi(f, "txtTel", QStringLiteral("0655"));
    scrivi(f, "txtRiferimento", QStringLiteral("LUIGI"));
    UiScript::answerNext(reinserisci ? MsgResult::Yes : MsgResult::No);
    premi(f, "cmdSalva");

    const ShownBox domanda = UiScript::boxes().first();
    QCOMPARE(domanda.title, QStringLiteral("Accesso concorrente"));
    QCOMPARE(domanda.text, QStringLiteral("Il record che si sta cercando di aggiornare è stato cancellato da un altro "
                                          "operatore.\r\nReinserire il record?"));
    QCOMPARE(domanda.buttons, MsgButtons::YesNo);
    if (reinserisci) {
        QCOMPARE(UiScript::boxes().size(), 2);
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Componente reinserito."));
        QCOMPARE(sito("Tel", 2), QStringLiteral("0655"));
        QCOMPARE(sito("Riferimento", 2), QStringLiteral("LUIGI"));
        QCOMPARE(sito("Denominazione", 2), QStringLiteral("SEDE OPERATIVA"));
        QCOMPARE(sito("TipoCompo", 2), QStringLiteral("SO"));
        QCOMPARE(sito("CodComune", 2), QStringLiteral("058091"));
        QCOMPARE(valore("SELECT Tel FROM CorsiCompo WHERE Componente = 2").toString(), QStringLiteral("0655"));
        QCOMPARE(sedeMostrata(f), QStringLiteral("2"));
    } else {
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(valore("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma = 100").toInt(), 2);
        QCOMPARE(sedeMostrata(f), QStringLiteral("1"));
        // The next move starts from the row shown.
        f.Naviga(QStringLiteral("Successivo"));
        QCOMPARE(sedeMostrata(f), QStringLiteral("1001"));
    }
    QVERIFY(!f.Chiusa());
}

// Application 103 has no sites. Building the window already reports it and closes the site set.
// Once shown, the window closes itself; QTRY_VERIFY lets the event loop run until it does. The
// database file stays unchanged.
void TestComponen::domandaSenzaSedi()
{
    Ambiente a;
    QVERIFY(a.pronto);
    contesto(103);
    const QByteArray prima = a.impronta();
    Componen f;
    QVERIFY(f.NessunaSede());
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Componenti"));
    QCOMPARE(UiScript::lastBox().text,
             QStringLiteral("Nessun Componente per l'Operatore selezionato.\r\nImpossibile gestire la proposta corsi"));
    QVERIFY(!DE.rsQrySediInteressate.isOpen());
    f.show();
    QTRY_VERIFY(f.Chiusa());
    CorsiDB.close();
    QCOMPARE(a.impronta(), prima);
}

void TestComponen::connessioneRiapertaEComandoPrincipale()
{
    Ambiente a;
    QVERIFY(a.pronto);
    contesto(101);
    // After a reopen the site set is bound to a connection that is gone: the load binds it again.
    CorsiDB.reopen();
    RegistraComponen();
    QVERIFY(FinestreComandi().Componen);
    // Set busy before the command; the check after the call requires it to be cleared again.
    Hourglass::set(true);
    bool vista = false;
    // Runs when the window opens: it records whether site 1 is shown and then exits, so the
    // command's call can return.
    allApertura<Componen>([&vista](Componen *f) {
        vista = sedeMostrata(*f) == QLatin1String("1");
        premi(*f, "cmdEsci");
    });
    FinestreComandi().Componen();
    QVERIFY(vista);
    QVERIFY(!Hourglass::isBusy());
    QCOMPARE(UiScript::boxes().size(), 0);
    QVERIFY(!DE.rsQrySediInteressate.isOpen());
}

// No Ambiente here: the folder and database are built with the component types, and the registry
// is loaded from the sample files. Every occasional site loaded this way must carry type UO.
void TestComponen::sedeOccasionaleCaricataDalRegistro()
{
    // The registry goes the real way: the region's sample files through the first-installation loader.
    AzzeraTerminazione();
    TestProgramFolder cartella;
    TestDatabase::createAndOpen(cartella, TestDatabase::componentTypes());
    TestDatabase::loadSampleRegistry(cartella);
    QCOMPARE(valore("SELECT COUNT(*) FROM CorsiSediOcc WHERE TipoCompo = 'UO'").toInt(),
             valore("SELECT COUNT(*) FROM CorsiSediOcc").toInt());

    // Two applications of operator A/123 in turn; the telephone of its occasional site 1003 is
    // changed in the first one.
    auto nuovaDomanda = [](qint32 numero) { TestDatabase::insertApplication(numero, QStringLiteral("A"), 123); };
    nuovaDomanda(500);
    QCOMPARE(sito("TipoCompo", 1003, 500), QStringLiteral("UO"));
    {
        // The window lives only in this block, so it is gone before the registry rows are read.
        Componen f;
        f.show();
        f.Naviga(QStringLiteral("Ultimo"));
        QCOMPARE(sedeMostrata(f), QStringLiteral("1003"));
        QCOMPARE(figlio<QComboBox>(f, "cmbTipoCompo")->currentText(), QStringLiteral("UO  SEDE OCCASIONALE"));
        scrivi(f, "txtTel", QStringLiteral("0464111"));
        scrivi(f, "txtRiferimento", QStringLiteral("BIANCHI"));
        premi(f, "cmdSalva");
        QCOMPARE(UiScript::boxes().size(), 0);
        premi(f, "cmdEsci");
    }
    QCOMPARE(valore("SELECT Tel FROM CorsiSediOcc WHERE SedeOcc = 1003").toString(), QStringLiteral("0464111"));
    QCOMPARE(valore("SELECT Riferimento FROM CorsiSediOccUtil WHERE GrupOpe = 'A' AND Operatore = 123 "
                    "AND SedeOcc = 1003").toString(),
             QStringLiteral("BIANCHI"));
    nuovaDomanda(501);
    QCOMPARE(sito("Tel", 1003, 501), QStringLiteral("0464111"));
    // Closed by hand, because no Ambiente destructor runs for this test.
    CorsiDB.close();
}

// Each row deletes the registry row behind one site: the occasional site, every usage row, or
// component 2.
void TestComponen::rigaDiRegistroMancante_data()
{
    QTest::addColumn<QString>("direzione");
    QTest::addColumn<QString>("cancella");
    QTest::addColumn<QString>("tabella");
    QTest::newRow("sede occasionale") << "Ultimo" << "DELETE FROM CorsiSediOcc WHERE SedeOcc = 1001" << "CorsiSediOcc";
    QTest::newRow("utilizzo") << "Ultimo" << "DELETE FROM CorsiSediOccUtil" << "CorsiSediOccUtil";
    QTest::newRow("componente") << "Successivo" << "DELETE FROM CorsiCompo WHERE Componente = 2" << "CorsiCompo";
}

// Moving without changes never touches the registry, so no box appears. A save with changes writes
// the application's row and shows one exclamation box naming the site and the table without the
// row.
void TestComponen::rigaDiRegistroMancante()
{
    QFETCH(QString, direzione);
    QFETCH(QString, cancella);
    QFETCH(QString, tabella);
    Ambiente a;
    QVERIFY(a.pronto);
    CorsiDB.execute(cancella);
    Componen f;
    f.show();
    f.Naviga(direzione);
    const int sede = sedeMostrata(f).toInt();
    // A move without changes says nothing.
    f.Naviga(QStringLiteral("Primo"));
    f.Naviga(direzione);
    QCOMPARE(UiScript::boxes().size(), 0);

    scrivi(f, "txtTel", QStringLiteral("0677"));
    scrivi(f, "txtRiferimento", QStringLiteral("NUOVO"));
    premi(f, "cmdSalva");
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Anagrafica Componenti"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Exclamation);
    QCOMPARE(UiScript::lastBox().text,
             QStringLiteral("Le modifiche sono state salvate nella domanda, ma non nell'anagrafica dell'operatore: la "
                            "sede %1 non è presente in %2.").arg(sede).arg(tabella));
    // The application keeps the change.
    QCOMPARE(sito("Tel", sede), QStringLiteral("0677"));
    QCOMPARE(sito("Riferimento", sede), QStringLiteral("NUOVO"));
}

void TestComponen::nomiLunghiInteri()
{
    // The longest municipality and foreign names of the shipped tables are shown whole.
    Ambiente a;
    QVERIFY(a.pronto);
    // In the SQL the doubled quote stands for one apostrophe, which the box shows as "D'AMERICA".
    CorsiDB.execute("UPDATE Comuni SET Denominazione = 'APPIANO SULLA STRADA DEL VINO' WHERE CodComune = '058091'");
    CorsiDB.execute("UPDATE CorsiSediInteressate SET StatoEstero = 'STATI UNITI D''AMERICA', "
                    "CittaEstero = 'SAN CASCIANO IN VAL DI PESA' WHERE SedeInteressata = 1001");
    Componen f;
    f.show();
    QCOMPARE(figlio<QLineEdit>(f, "txtComDes")->text(), QStringLiteral("APPIANO SULLA STRADA DEL VINO"));
    QVERIFY(TestoIntero(figlio<QLineEdit>(f, "txtComDes")));
    f.Naviga(QStringLiteral("Ultimo"));
    QCOMPARE(figlio<QLineEdit>(f, "txtStatoEstero")->text(), QStringLiteral("STATI UNITI D'AMERICA"));
    for (const char *nome : {"txtStatoEstero", "txtCittaEstero"})
        QVERIFY2(TestoIntero(figlio<QLineEdit>(f, nome)), nome);
}

// The application object is built before the tests, which create widgets and message boxes; qExec
// then runs every test slot in turn.
int main(int argc, char **argv)
{
    ApplicazioneKarvelos app(argc, argv);
    TestComponen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_componen.moc"
