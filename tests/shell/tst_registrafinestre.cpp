/*
 * Checks that once RegistraFinestre() has run, every command slot in the main window's
 * ComandiPrincipali is set, and so are the two prints that other windows call. The data function
 * turns each slot into a named row holding a bool, and the test function only asserts that bool. A
 * failure therefore names the exact entry that was left unfilled.
 */
#include "courses/Corsi.h"
#include "ground/ComandiPrincipali.h"
#include "shell/RegistraFinestre.h"
#include "transmission/Trasmis.h"

#include <QtTest>

// Every command of the main window, and the two prints other windows call, must reach a window once the
// program has registered its windows: an unfilled entry would leave a command doing nothing.
class TestRegistraFinestre : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase before any data function, so FinestreComandi() already holds what
    // registration filled in when the rows below are built.
    void initTestCase() { RegistraFinestre(); }
    void ogniComandoHaLaSuaFinestra_data();
    void ogniComandoHaLaSuaFinestra();
};

void TestRegistraFinestre::ogniComandoHaLaSuaFinestra_data()
{
    QTest::addColumn<bool>("registrata");
    const ComandiPrincipali &c = FinestreComandi();
    // The row name is the entry's name, so each unfilled slot shows as its own failing row rather
    // than stopping at the first.
    const auto voce = [](const char *nome, bool registrata) { QTest::newRow(nome) << registrata; };
    voce("Seldoma", bool(c.Seldoma));
    voce("frmRiepDomanda", bool(c.frmRiepDomanda));
    voce("Operator", bool(c.Operator));
    voce("Componen", bool(c.Componen));
    voce("SelComp", bool(c.SelComp));
    voce("Riass", bool(c.Riass));
    voce("ControllaDatiStampa", bool(c.ControllaDatiStampa));
    voce("SelBozza", bool(c.SelBozza));
    voce("Invia", bool(c.Invia));
    voce("frmInstOper", bool(c.frmInstOper));
    voce("AggiornaBaseDati", bool(c.AggiornaBaseDati));
    voce("FrmScaricoDB", bool(c.FrmScaricoDB));
    voce("CaricaCorsiApprovati", bool(c.CaricaCorsiApprovati));
    voce("FrmCorsiApprovatiScaricati", bool(c.FrmCorsiApprovatiScaricati));
    voce("frmOpzioni", bool(c.frmOpzioni));
    voce("frmBackup", bool(c.frmBackup));
    voce("Browser", bool(c.Browser));
    voce("course editor's draft print", bool(StampaBozzaCorso()));
    // StampaDefinitivaImpostata() already yields a bool, unlike the entries above, which are
    // converted with bool().
    voce("send window's final print", StampaDefinitivaImpostata());
}

void TestRegistraFinestre::ogniComandoHaLaSuaFinestra()
{
    QFETCH(bool, registrata);
    QVERIFY(registrata);
}

QTEST_MAIN(TestRegistraFinestre)
#include "tst_registrafinestre.moc"
