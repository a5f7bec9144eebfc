/*
 * Exercises moving courses between sites of application 100. The pieces tested are VoceSedeRiass
 * and SedeDaVoce, which build and read back the site items of the combo boxes, and
 * SpostaCorsiTraSedi, which moves and renumbers courses in CorsiProp. Also tested are the Riass
 * window, which drives that move, and the CompoRes dialog, which asks for the responsible
 * component when the destination is an occasional site. Since most tests change courses, init
 * builds a fresh database for every test function and cleanup removes it. Results are read
 * straight from CorsiProp through corsiDi and tuttiICorsi. Message boxes are read back from
 * UiScript, whose answerNext sets the reply to the next question.
 */
#include "TestDatabase.h"

#include "courses/CompoRes.h"
#include "courses/ContestoCorso.h"
#include "courses/Riass.h"
#include "courses/Riassegnazione.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QtTest>

namespace {

// Application 100 of operator A/12. Sites: 1 legal seat, 2 and 7 components, 1001 and 1002 occasional.
// The registry lets components 1 and 2 use 1001, component 2 use 1002, and component 9 (not a site of the
// application) use 1001. Courses: site 2 {0001, 0002, 0005}, site 7 {0001, 0002, 0003}, site 1001 {0001}.
const char *DatiProva = R"SQL(
INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('SL', 'SEDE LEGALE');
INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('SO', 'SEDE OPERATIVA');
INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('UO', 'SEDE OCCASIONALE');
INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione) VALUES (1001, 'UO', 'AULA MAGNA');
INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione) VALUES (1002, 'UO', 'PALESTRA');
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 1001, 1);
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 1001, 2);
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 1002, 2);
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 1001, 9);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (100, 'A', 12, '888', 1);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (100, 1, 'A', 12, 'SL', 'SEDE LEGALE DELLA FORMAZIONE ROSSI SRL DI ROMA', 'VIA ROMA 1');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (100, 2, 'A', 12, 'SO', 'SEDE OPERATIVA APPIA', 'VIA APPIA 5');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (100, 7, 'A', 12, 'SO', 'SEDE OPERATIVA TUSCOLANA', NULL);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (100, 1001, 'A', 12, 'UO', 'AULA MAGNA', 'VIA NAZIONALE 3');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (100, 1002, 'A', 12, 'UO', 'PALESTRA', 'VIA TIBURTINA 9');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CompoResp, NumAll)
VALUES (100, 2, '0001', 'A', 12, 'SALDATURA', 5, 11);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CompoResp, NumAll)
VALUES (100, 2, '0002', 'A', 12, 'TORNITURA', NULL, 12);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CompoResp, NumAll)
VALUES (100, 2, '0005', 'A', 12, 'FRESATURA', NULL, 15);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CompoResp, NumAll)
VALUES (100, 7, '0003', 'A', 12, 'CUCINA', NULL, 73);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CompoResp, NumAll)
VALUES (100, 7, '0001', 'A', 12, 'PASTICCERIA', 4, 71);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CompoResp, NumAll)
VALUES (100, 7, '0002', 'A', 12, 'SALA', NULL, 72);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CompoResp, NumAll)
VALUES (100, 1001, '0001', 'A', 12, 'INGLESE', 1, 101);
)SQL";

// The courses of a site as "code:NumAll:CompoResp" (NumAll tells which course it was), in code order.
QStringList corsiDi(int sede)
{
    // NumAll differs for every course in DatiProva, so it follows a course through renumbering.
    // For example, 0002:12 at site 2 is TORNITURA wherever it goes.
    QStringList corsi;
    Recordset rs;
    rs.open(CorsiDB,
            QStringLiteral("SELECT Corso, NumAll, CompoResp FROM CorsiProp WHERE NumDoma=100 AND SedeInteressata=? "
                           "ORDER BY Corso"),
            {sede});
    while (!rs.eof()) {
        // A NULL CompoResp arrives as an invalid QVariant and is written as "null", giving for
        // instance "0005:15:null".
        const QVariant compo = rs.Field(2);
        corsi << rs.Field(0).toString() + QLatin1Char(':') + rs.Field(1).toString() + QLatin1Char(':')
                     + (compo.isValid() ? compo.toString() : QStringLiteral("null"));
        rs.MoveNext();
    }
    rs.close();
    return corsi;
}

// Lists every site of the application, including the empty sites 1 and 1002, as
// "site=course,course". Courses moved into an empty site therefore show up, and an emptied site
// reads as "7=".
QStringList tuttiICorsi()
{
    QStringList tutti;
    for (int sede : {1, 2, 7, 1001, 1002})
        tutti << QString::number(sede) + QLatin1Char('=') + corsiDi(sede).join(QLatin1Char(','));
    return tutti;
}

QStringList voci(QComboBox *c)
{
    QStringList v;
    for (int i = 0; i < c->count(); ++i)
        v << c->itemText(i);
    return v;
}

// T defaults to QWidget. The result is null when no child of that type has the name.
template <class T = QWidget>
T *figlio(QWidget *f, const char *nome)
{
    return f->findChild<T *>(QLatin1String(nome));
}

// Chooses the item of a list that begins with the code (as a user's choice does).
void scegli(QWidget *f, const char *elenco, const QString &inizio)
{
    auto *c = figlio<QComboBox>(f, elenco);
    // Starts at 1 because item 0 of these combos is the empty choice.
    for (int i = 1; i < c->count(); ++i) {
        // Site items are padded on the left, so they are trimmed before matching. The trailing
        // space in a prefix such as "1 " keeps site 1 from matching "1001 - ...".
        if (c->itemText(i).trimmed().startsWith(inizio)) {
            c->setCurrentIndex(i);
            // setCurrentIndex alone does not emit activated, which Qt emits only on user
            // interaction. Emitting it here makes the form react as to a real pick.
            emit c->activated(i);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no item %1 in %2").arg(inizio, QLatin1String(elenco))));
}

SedeRiass sede(int codice)
{
    // Codes of 1000 and above count as occasional, as 1001 and 1002 are in DatiProva. So sede(7)
    // is a component and sede(1001) is occasional.
    return SedeRiass{codice, codice >= 1000};
}

} // namespace

class tst_Riass : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_cartella = nullptr;

private slots:
    void init()
    {
        // Clears any termination request, so TerminazioneRichiesta starts false in every test.
        // cleanup clears it again after each one.
        AzzeraTerminazione();
        UiScript::enable();
        UiScript::clear();
        // A new folder and database for each test function, since moves done by one test would
        // change another's starting data.
        m_cartella = new TestProgramFolder;
        TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiProva));
        TestDatabase::setApplication(100);
    }
    void cleanup()
    {
        // Closes the connection before deleting the folder. The pointer is reset so that init
        // starts from scratch.
        CorsiDB.close();
        delete m_cartella;
        m_cartella = nullptr;
        AzzeraTerminazione();
    }

    void vociDelleSedi_data()
    {
        QTest::addColumn<int>("codice");
        QTest::addColumn<QVariant>("nome");
        QTest::addColumn<QVariant>("tipo");
        QTest::addColumn<QVariant>("indirizzo");
        QTest::addColumn<QString>("voce");
        // A component code is right-aligned to width 3 and followed by " - name - type - address".
        // An occasional code is right-aligned to width 5, has no type, and ends in "   (SEDE
        // OCCASIONALE)". Null pieces become empty, the name is cut to 35 characters, and a code
        // wider than its field is kept whole.
        QTest::newRow("component 7") << 7 << QVariant(QStringLiteral("SEDE")) << QVariant(QStringLiteral("SO"))
                                     << QVariant(QStringLiteral("VIA APPIA 5"))
                                     << QStringLiteral("  7 - SEDE - SO - VIA APPIA 5");
        QTest::newRow("component, Null pieces") << 123 << QVariant() << QVariant() << QVariant()
                                                << QStringLiteral("123 -  -  - ");
        QTest::newRow("occasional 1234") << 1234 << QVariant(QStringLiteral("AULA")) << QVariant(QStringLiteral("UO"))
                                         << QVariant(QStringLiteral("VIA PO 1"))
                                         << QStringLiteral(" 1234 - AULA - VIA PO 1   (SEDE OCCASIONALE)");
        QTest::newRow("name cut to 35")
            << 2 << QVariant(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789XYZ")) << QVariant(QStringLiteral("SO"))
            << QVariant() << QStringLiteral("  2 - ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678 - SO - ");
        QTest::newRow("six-digit occasional") << 123456 << QVariant(QStringLiteral("X")) << QVariant() << QVariant()
                                              << QStringLiteral("123456 - X -    (SEDE OCCASIONALE)");
    }
    void vociDelleSedi()
    {
        QFETCH(int, codice);
        QFETCH(QVariant, nome);
        QFETCH(QVariant, tipo);
        QFETCH(QVariant, indirizzo);
        QFETCH(QString, voce);
        QCOMPARE(VoceSedeRiass(codice, nome, tipo, indirizzo), voce);
        // The item gives back the site it was built from.
        const std::optional<SedeRiass> letta = SedeDaVoce(voce);
        QVERIFY(letta.has_value());
        QCOMPARE(letta->codice, codice);
        QCOMPARE(letta->occasionale, codice >= 1000);
        // An empty string gives no site at all, rather than a site with code 0.
        QVERIFY(!SedeDaVoce(QString()).has_value());
    }

    // Renumbering at the destination: after its highest code, in the order of the old codes; the courses
    // that stay keep their codes.
    void rinumerazione_data()
    {
        QTest::addColumn<int>("da");
        QTest::addColumn<int>("a");
        QTest::addColumn<QStringList>("codici");
        QTest::addColumn<QStringList>("attesi");
        // The destination 2 tops out at 0005, so 0002 of site 7 (NumAll 72) becomes 0006. 0001 and
        // 0003 stay at 7 with their codes.
        QTest::newRow("one after 0001 0002 0005")
            << 7 << 2 << QStringList{QStringLiteral("0002")}
            << QStringList{QStringLiteral("2=0001:11:5,0002:12:null,0005:15:null,0006:72:null"),
                           QStringLiteral("7=0001:71:4,0003:73:null")};
        // Site 1 has no courses, so numbering starts at 0001, and each course lands on its old
        // code.
        QTest::newRow("all to an empty site")
            << 7 << 1 << QStringList{QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")}
            << QStringList{QStringLiteral("1=0001:71:4,0002:72:null,0003:73:null"), QStringLiteral("7=")};
        // Old codes 0001, 0002 and 0003 take 0006, 0007 and 0008 in that order, as NumAll 71, 72
        // and 73 show.
        QTest::newRow("all after 0005")
            << 7 << 2 << QStringList{QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")}
            << QStringList{QStringLiteral("2=0001:11:5,0002:12:null,0005:15:null,0006:71:4,0007:72:null,0008:73:null"),
                           QStringLiteral("7=")};
    }
    void rinumerazione()
    {
        QFETCH(int, da);
        QFETCH(int, a);
        QFETCH(QStringList, codici);
        QFETCH(QStringList, attesi);
        // "0" stands for no responsible component. Here both ends are components, and compoResp
        // shows such a move keeps CompoResp.
        QCOMPARE(SpostaCorsiTraSedi(sede(da), sede(a), codici, QStringLiteral("0")), EsitoRiassegnazione::Effettuata);
        const QStringList dopo = tuttiICorsi();
        for (const QString &riga : attesi)
            QVERIFY2(dopo.contains(riga), qPrintable(dopo.join(QLatin1String(" | "))));
        // A move that succeeds must not leave a transaction open.
        QVERIFY(!CorsiDB.inTransaction());
    }

    void compoResp_data()
    {
        QTest::addColumn<int>("da");
        QTest::addColumn<int>("a");
        QTest::addColumn<QString>("scelto");
        QTest::addColumn<QString>("atteso");
        // Site 7's 0001 has CompoResp 4. Between components it stays 4 and the "0" passed is
        // ignored. Into an occasional site it becomes the chosen 2.
        QTest::newRow("component to component: unchanged") << 7 << 1 << QStringLiteral("0") << QStringLiteral("1=0001:71:4");
        QTest::newRow("component to occasional: the chosen one") << 7 << 1002 << QStringLiteral("2")
                                                                  << QStringLiteral("1002=0001:71:2");
        // 1001's 0001 has CompoResp 1. Between occasional sites the chosen 2 replaces it. Into a
        // component it becomes NULL even though "0" is passed.
        QTest::newRow("occasional to occasional: replaced") << 1001 << 1002 << QStringLiteral("2")
                                                             << QStringLiteral("1002=0001:101:2");
        QTest::newRow("occasional to component: Null") << 1001 << 1 << QStringLiteral("0")
                                                        << QStringLiteral("1=0001:101:null");
    }
    void compoResp()
    {
        QFETCH(int, da);
        QFETCH(int, a);
        QFETCH(QString, scelto);
        QFETCH(QString, atteso);
        QCOMPARE(SpostaCorsiTraSedi(sede(da), sede(a), {QStringLiteral("0001")}, scelto),
                 EsitoRiassegnazione::Effettuata);
        QVERIFY2(tuttiICorsi().contains(atteso), qPrintable(tuttiICorsi().join(QLatin1String(" | "))));
    }

    // Codes beyond 9999 are refused before anything moves.
    void codiciEsauriti()
    {
        // Raising 0005 to 9998 leaves room only for 9999 at site 2, so moving two courses would
        // need 10000.
        CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET Corso='9998' WHERE NumDoma=100 AND SedeInteressata=2 "
                                       "AND Corso='0005'"));
        const QStringList prima = tuttiICorsi();
        // The whole move is refused, even the first course that would still fit, and no row
        // changes.
        QCOMPARE(SpostaCorsiTraSedi(sede(7), sede(2), {QStringLiteral("0001"), QStringLiteral("0002")}, QString()),
                 EsitoRiassegnazione::CodiciEsauriti);
        QCOMPARE(tuttiICorsi(), prima);
        // One still fits.
        QCOMPARE(SpostaCorsiTraSedi(sede(7), sede(2), {QStringLiteral("0003")}, QString()),
                 EsitoRiassegnazione::Effettuata);
        // CUCINA (NumAll 73) takes the last free code.
        QVERIFY(corsiDi(2).contains(QStringLiteral("9999:73:null")));
    }

    void elenchiDelleSedi()
    {
        // Building the form fills the source list from the database.
        Riass f;
        auto *da = figlio<QComboBox>(&f, "cmbSedeDa");
        // Only the sites that hold courses, each once, in order of code; the empty item first.
        QCOMPARE(voci(da), (QStringList{QString(), QStringLiteral("  2 - SEDE OPERATIVA APPIA - SO - VIA APPIA 5"),
                                        QStringLiteral("  7 - SEDE OPERATIVA TUSCOLANA - SO - "),
                                        QStringLiteral(" 1001 - AULA MAGNA - VIA NAZIONALE 3   (SEDE OCCASIONALE)")}));
        QCOMPARE(da->currentIndex(), 0);
        // Until a source is picked, the course and destination combos hold only the empty item.
        QCOMPARE(figlio<QComboBox>(&f, "cmbCorso")->count(), 1);
        QCOMPARE(figlio<QComboBox>(&f, "cmbSedeA")->count(), 1);
        QVERIFY(figlio<QRadioButton>(&f, "OpzTuttiCorsi")->isChecked());
        QVERIFY(!figlio<QComboBox>(&f, "cmbCorso")->isEnabled());

        scegli(&f, "cmbSedeDa", QStringLiteral("7 "));
        // Course items are the code, three spaces, then the name, in code order.
        QCOMPARE(voci(figlio<QComboBox>(&f, "cmbCorso")),
                 (QStringList{QString(), QStringLiteral("0001   PASTICCERIA"), QStringLiteral("0002   SALA"),
                              QStringLiteral("0003   CUCINA")}));
        // The destination never offers the source; it offers sites with or without courses.
        QStringList destinazioni = voci(figlio<QComboBox>(&f, "cmbSedeA"));
        // Five items: the empty item plus sites 1, 2, 1001 and 1002, which is every site but 7.
        QCOMPARE(destinazioni.size(), 5);
        for (const QString &v : destinazioni)
            QVERIFY(!v.startsWith(QStringLiteral("  7 ")));
        // "SEDE LEGALE DELLA FORMAZIONE ROSSI SRL DI ROMA" is cut to its first 35 characters. That
        // cut ends in a space, hence the double space before "- SL".
        QVERIFY(destinazioni.at(1).startsWith(QStringLiteral("  1 - SEDE LEGALE DELLA FORMAZIONE ROSSI  - SL")));

        // Moving every course out of 7 into the legal seat: 7 is no longer a source, 1 becomes one.
        scegli(&f, "cmbSedeA", QStringLiteral("1 "));
        // OpzTuttiCorsi is still checked, so all three courses of 7 move.
        figlio<QPushButton>(&f, "cmdConfer")->click();
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("RIASSEGNAZIONE EFFETTUATA."));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
        QStringList sorgenti = voci(da);
        // The empty item plus 1, 2 and 1001. The source is reset to the empty item, and the
        // destination goes back to holding only that item.
        QCOMPARE(sorgenti.size(), 4);
        QVERIFY(sorgenti.at(1).startsWith(QStringLiteral("  1 - ")));
        QVERIFY(!sorgenti.join(QLatin1Char('|')).contains(QStringLiteral("  7 - ")));
        QCOMPARE(da->currentIndex(), 0);
        QCOMPARE(figlio<QComboBox>(&f, "cmbSedeA")->count(), 1);
    }

    void controlliDiSposta_data()
    {
        QTest::addColumn<QString>("sorgente");
        QTest::addColumn<bool>("unCorso");
        QTest::addColumn<QString>("messaggio");
        // With neither a source nor a destination, the source is the one reported.
        QTest::newRow("nothing chosen") << QString() << false << QStringLiteral("Selezionare la sede da cui spostare il/i corsi");
        // Source 2 is chosen but no destination, so the second message appears.
        QTest::newRow("no destination") << QStringLiteral("2 ") << false
                                        << QStringLiteral("Selezionare la sede su cui spostare il/i corsi");
    }
    void controlliDiSposta()
    {
        QFETCH(QString, sorgente);
        QFETCH(bool, unCorso);
        QFETCH(QString, messaggio);
        Riass f;
        if (!sorgente.isEmpty())
            scegli(&f, "cmbSedeDa", sorgente);
        if (unCorso)
            figlio<QRadioButton>(&f, "OpzCorso")->click();
        const QStringList prima = tuttiICorsi();
        figlio<QPushButton>(&f, "cmdConfer")->click();
        // Each refusal shows exactly one critical box titled "Riassegnazione Corsi" and moves
        // nothing.
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().text, messaggio);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Riassegnazione Corsi"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QCOMPARE(tuttiICorsi(), prima);
    }

    // A long course name neither widens the open list past the window nor hides: it is cut, and its tool
    // tip gives it whole.
    void elencoApertoNellaFinestra()
    {
        const QString lungo = QStringLiteral("TECNICO SUPERIORE PER L'AMMINISTRAZIONE E LA GESTIONE DELLE IMPRESE "
                                             "CON ESTRAZIONE CON MODULI DI LINGUA INGLESE E INFORMATICA AVANZATA");
        // Gives course 0003 of site 7 a name far longer than the window is wide.
        CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET DenCorso = ? WHERE NumDoma = 100 AND SedeInteressata = 7 "
                                       "AND Corso = '0003'"),
                        {lungo});
        Riass f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        scegli(&f, "cmbSedeDa", QStringLiteral("7 "));
        figlio<QRadioButton>(&f, "OpzCorso")->click();
        auto *corso = figlio<QComboBox>(&f, "cmbCorso");
        // The item text holds the whole name, so any cutting is only in how the list draws it.
        QCOMPARE(corso->itemText(3), QStringLiteral("0003   ") + lungo);
        corso->showPopup();
        QAbstractItemView *vista = corso->view();
        QTRY_VERIFY(vista->isVisible());
        // The popup has its own top-level window, so its geometry and the form's are in the same
        // screen coordinates.
        const QRect elenco = vista->window()->geometry();
        QVERIFY2(elenco.left() >= f.geometry().left() && elenco.right() <= f.geometry().right(),
                 qPrintable(QStringLiteral("list %1-%2, window %3-%4")
                                .arg(elenco.left())
                                .arg(elenco.right())
                                .arg(f.geometry().left())
                                .arg(f.geometry().right())));

        // Sends the view's viewport the tool-tip help event that hovering over the centre of a row
        // would send. The position is given in both viewport and global coordinates.
        const auto suggerimento = [vista](int riga) {
            const QPoint punto = vista->visualRect(vista->model()->index(riga, 0)).center();
            QHelpEvent evento(QEvent::ToolTip, punto, vista->viewport()->mapToGlobal(punto));
            QApplication::sendEvent(vista->viewport(), &evento);
        };
        // Row 3 is 0003 with the long name, since row 0 is the empty item.
        suggerimento(3);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("0003   ") + lungo);
        // A name that fits needs no tool tip.
        suggerimento(2);
        // "0002   SALA" fits, so the tip shown for row 3 must be gone. QTRY waits for the tip to
        // change.
        QTRY_COMPARE(QToolTip::text(), QString());
        corso->hidePopup();
    }

    void unCorsoSenzaScelta()
    {
        Riass f;
        scegli(&f, "cmbSedeDa", QStringLiteral("2 "));
        scegli(&f, "cmbSedeA", QStringLiteral("7 "));
        figlio<QRadioButton>(&f, "OpzCorso")->click();
        QVERIFY(figlio<QComboBox>(&f, "cmbCorso")->isEnabled());
        // In single-course mode with no course chosen, Conferma refuses.
        figlio<QPushButton>(&f, "cmdConfer")->click();
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Selezionare il corso o i corsi da spostare"));
        // One course: only that one moves, to the next code of the destination.
        scegli(&f, "cmbCorso", QStringLiteral("0002"));
        figlio<QPushButton>(&f, "cmdConfer")->click();
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("RIASSEGNAZIONE EFFETTUATA."));
        // 0002 (NumAll 12) leaves site 2, which keeps 0001 and 0005.
        QCOMPARE(corsiDi(2), (QStringList{QStringLiteral("0001:11:5"), QStringLiteral("0005:15:null")}));
        // Site 7 tops out at 0003, so the course becomes 0004.
        QVERIFY(corsiDi(7).contains(QStringLiteral("0004:12:null")));
        // Back to every course, with the course list disabled.
        QVERIFY(figlio<QRadioButton>(&f, "OpzTuttiCorsi")->isChecked());
        QVERIFY(!figlio<QComboBox>(&f, "cmbCorso")->isEnabled());
    }

    // Towards an occasional site the responsible component is asked; cancelling there moves nothing,
    // says nothing more and keeps the three choices.
    void annullaComponenteResponsabile_data()
    {
        QTest::addColumn<bool>("conDomanda"); // Annulla answered Yes; otherwise the close box
        QTest::newRow("Annulla, Yes") << true;
        QTest::newRow("close box") << false;
    }
    // Source 2, course 0005, destination 1001. The occasional destination makes Conferma open
    // CompoRes.
    void annullaComponenteResponsabile()
    {
        QFETCH(bool, conDomanda);
        Riass f;
        scegli(&f, "cmbSedeDa", QStringLiteral("2 "));
        figlio<QRadioButton>(&f, "OpzCorso")->click();
        scegli(&f, "cmbCorso", QStringLiteral("0005"));
        scegli(&f, "cmbSedeA", QStringLiteral("1001"));
        const QStringList prima = tuttiICorsi();
        QStringList offerti;
        // The lambda acts on the CompoRes that the later Conferma opens. It is set up before the
        // click so it can answer while the dialog is open.
        allApertura<CompoRes>([&](CompoRes *c) {
            offerti = voci(figlio<QComboBox>(c, "cmbCompo"));
            if (conDomanda) {
                // The first Annulla is answered No, so the dialog stays. The second is answered
                // Yes, so two boxes are recorded in all.
                UiScript::answerNext(MsgResult::No);
                figlio<QPushButton>(c, "cmdAnnul")->click();
                QVERIFY(c->isVisible()); // No keeps the window
                UiScript::answerNext(MsgResult::Yes);
                figlio<QPushButton>(c, "cmdAnnul")->click();
            } else {
                // The close box asks no question, so no box is recorded on this path.
                c->close();
            }
        });
        figlio<QPushButton>(&f, "cmdConfer")->click();
        // Components 1 and 2 may use 1001; component 9 is no site of the application, 1002 is occasional.
        QCOMPARE(offerti, (QStringList{QStringLiteral("  1 - SEDE LEGALE DELLA FORMAZIONE ROSSI  - SL - VIA ROMA 1"),
                                       QStringLiteral("  2 - SEDE OPERATIVA APPIA - SO - VIA APPIA 5")}));
        QCOMPARE(UiScript::boxes().size(), conDomanda ? 2 : 0);
        if (conDomanda) {
            QCOMPARE(UiScript::lastBox().text, QStringLiteral("Annulla l'operazione di spostamento ?"));
            QCOMPARE(UiScript::lastBox().title, QStringLiteral("Verifica Dati"));
        }
        // Cancelling leaves the responsible component unconfirmed.
        QVERIFY(!gCompoRespConfermato);
        QCOMPARE(tuttiICorsi(), prima);
        QVERIFY(figlio<QComboBox>(&f, "cmbSedeDa")->currentText().startsWith(QStringLiteral("  2 ")));
        QVERIFY(figlio<QComboBox>(&f, "cmbCorso")->currentText().startsWith(QStringLiteral("0005")));
        QVERIFY(figlio<QComboBox>(&f, "cmbSedeA")->currentText().startsWith(QStringLiteral(" 1001")));
    }

    void confermaComponenteResponsabile()
    {
        // All courses of site 2 go to 1001, with the component asked only once.
        Riass f;
        scegli(&f, "cmbSedeDa", QStringLiteral("2 "));
        scegli(&f, "cmbSedeA", QStringLiteral("1001"));
        allApertura<CompoRes>([&](CompoRes *c) {
            auto *compo = figlio<QComboBox>(c, "cmbCompo");
            // Item 0 is component 1. Choosing item 1, component 2, sets gCompoRespScelto to "2".
            QCOMPARE(compo->currentIndex(), 0);
            compo->setCurrentIndex(1);
            figlio<QPushButton>(c, "cmdConfer")->click();
        });
        figlio<QPushButton>(&f, "cmdConfer")->click();
        QCOMPARE(gCompoRespScelto, QStringLiteral("2"));
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("RIASSEGNAZIONE EFFETTUATA."));
        // One choice serves every course moved, after the destination's own 0001.
        QCOMPARE(corsiDi(1001), (QStringList{QStringLiteral("0001:101:1"), QStringLiteral("0002:11:2"),
                                             QStringLiteral("0003:12:2"), QStringLiteral("0004:15:2")}));
        QVERIFY(corsiDi(2).isEmpty());
    }

    void nessunComponenteAmmesso()
    {
        // With no registry rows for 1002, CompoRes has no component to offer.
        CorsiDB.execute(QStringLiteral("DELETE FROM CorsiSediOccUtil WHERE SedeOcc=1002"));
        // The dialog is built here without Riass, so the globals it uses are set directly.
        gSedeOccDestinazione = QStringLiteral("1002");
        gCompoRespConfermato = false;
        gCompoRespScelto = QStringLiteral("0");
        CompoRes c;
        QCOMPARE(figlio<QComboBox>(&c, "cmbCompo")->count(), 0);
        // Conferma with an empty list refuses and leaves both globals as they were set.
        figlio<QPushButton>(&c, "cmdConfer")->click();
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Selezionare un componente dalla lista."));
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Verifica Dati"));
        QVERIFY(!gCompoRespConfermato);
        QCOMPARE(gCompoRespScelto, QStringLiteral("0"));
    }

    // A failure part-way through "Tutti" leaves every course where it was, is reported, and the window
    // and the program go on.
    void erroreDuranteTutti()
    {
        // The SQLite trigger aborts any UPDATE of the row coded 0003 with "disco pieno". Moving
        // all of site 7 includes 0003, so the move fails after it has started.
        CorsiDB.execute(QStringLiteral("CREATE TRIGGER Guasto BEFORE UPDATE ON CorsiProp WHEN OLD.Corso='0003' "
                                       "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
        const QStringList prima = tuttiICorsi();
        Riass f;
        scegli(&f, "cmbSedeDa", QStringLiteral("7 "));
        scegli(&f, "cmbSedeA", QStringLiteral("2 "));
        figlio<QPushButton>(&f, "cmdConfer")->click();
        // Courses already moved before the failure are back in place, and no transaction stays
        // open.
        QCOMPARE(tuttiICorsi(), prima);
        QVERIFY(!CorsiDB.inTransaction());
        // The failure is reported, but no program termination is requested.
        QVERIFY(!TerminazioneRichiesta());
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Riassegnazione Corsi"));
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
        QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("disco pieno")));
        // The box carries the database's own message and says that no course was moved.
        QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("nessun corso è stato spostato")));
        // The busy cursor is released even though the move failed.
        QVERIFY(!Hourglass::isBusy());
        // The window keeps the destination chosen before the failure.
        QVERIFY(figlio<QComboBox>(&f, "cmbSedeA")->currentText().startsWith(QStringLiteral("  2 ")));
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before the tests create any widget.
    ApplicazioneKarvelos app(argc, argv);
    tst_Riass test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_riass.moc"
