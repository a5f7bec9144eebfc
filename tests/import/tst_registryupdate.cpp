// The database update of a SERVER installation: the registry merged from new files, carried into
// the applications that are not locked, in one transaction under the exclusive hold.
#include "RegionServerFixture.h"
#include "TestDatabase.h"

#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "import/Anagrafiche.h"
#include "import/frmConferma.h"
#include "import/frmInstOper.h"
#include "import/mdAggiornaCorsiApprovati.h"
#include "import/mdAggiornaDB.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "shell/Main.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Caption carrying the SERVER marker that AggiornaBaseDati accepts. refusalsBeforeAnyWrite shows
// that a CLIENT marker, or no marker, is refused before any write.
const QString didascaliaServer = QStringLiteral("KARVELOS - Ver. 1.0.0 ***SERVER***");

// Operator A/12 with one application of each kind, its legal seat, an occasional site and its use.
const char *righeBase = R"(
INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione, TipoOper, CodFisc, PIva, LegNome, LegComNasc, LegProvNasc,
  LegGGNasc, LegMMNasc, LegAAAANasc, ProvCCIAA, CodCCIAA, AnnoCCIAA, AttEcono, Corrispondenza, ContABI)
VALUES ('A', 12, 'VECCHIO NOME', 'XX', 'CFVECCHIO', 'PIVECCHIA', 'ROSSI', 'TRENTO', 'TN', '01', '02', '1960', 'TN',
  '111', '1990', 5, 1, '12345');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, CodComune, Cap, Indirizzo, Tel, Fax,
  StatoEstero, CittaEstero, Email, Riferimento)
VALUES ('A', 12, 1, 'SL', 'VECCHIA SEDE', '022205', '38100', 'VIA VECCHIA', '0461000', '0462000', 'STATO', 'CITTA',
  'sede@esempio.it', 'BIANCHI');
INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione, Indirizzo, CodComune, Cap, Tel, Fax)
VALUES (1000, 'UO', 'VECCHIA PALESTRA', 'VIA GIUSTI', '022205', '38122', '111', '222');
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, Componente, SedeOcc, Email, Riferimento)
VALUES ('A', 12, 1, 1000, 'occ@esempio.it', 'VERDI');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, DenominazioneOP, TipoOper, CodFisc, PIva, LegNome, LegComNasc,
  LegProvNasc, LegGGNasc, LegMMNasc, LegAAAANasc, ProvCCIAA, CodCCIAA, AnnoCCIAA, AttEcono, DomandaStampata)
VALUES (1, 'A', 12, '888', 'VECCHIO NOME', 'XX', 'CFVECCHIO', 'PIVECCHIA', 'ROSSI', 'TRENTO', 'TN', '01', '02', '1960',
  'TN', '111', '1990', 5, 0);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, DenominazioneOP, LegNome, AttEcono, DomandaStampata)
VALUES (2, 'A', 12, '888', 'VECCHIO NOME', 'ROSSI', 5, 1);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, CodComune,
  Cap, Indirizzo, Tel, Fax, StatoEstero, CittaEstero, Riferimento, Email)
VALUES (1, 1, 'A', 12, 'SL', 'VECCHIA SEDE', '022205', '38100', 'VIA VECCHIA', '0461000', NULL, '', '', 'BIANCHI',
  'sede@esempio.it');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione)
VALUES (2, 1, 'A', 12, 'SL', 'VECCHIA SEDE');
)";

// One record per file, every slot filled; a case changes one slot.
QStringList recordBase(const QString &file)
{
    // Keys match operator A/12, component 1 and site 1000 of righeBase, while most other values
    // differ from the stored ones, so a merge shows which side won. Slot 9 holds the birth date as
    // one value.
    if (file == QLatin1String("oper.tx1"))
        return {"A", "12", "NUOVO NOME", "EF", "CFNUOVO", "PINUOVA", "NERI", "ROVERETO", "BZ", "15031965", "BZ", "222",
                "2000", "8"};
    // Slots 8 and 10 hold "x"; the first-installation test shows these slots are not loaded.
    if (file == QLatin1String("compo.tx1"))
        return {"A", "12", "1", "SL", "NUOVA SEDE", "022161", "38068", "VIA NUOVA", "x", "0461999", "x", "0461888",
                "NUOVO STATO", "NUOVA CITTA"};
    // The "x" values in slots 5 and 7 sit where the first-installation test expects nothing to be
    // loaded.
    if (file == QLatin1String("sediocc.tx1"))
        return {"1000", "NUOVA PALESTRA", "VIA NUOVA 2", "022161", "38068", "x", "333", "x", "444"};
    // Any other name, sediutil.tx1 included, gets the use of site 1000 by component 1 of A/12.
    return {"A", "12", "1", "1000"};
}

// Formats one file line, the inverse of the parsing in the first-installation test: {"A", "12"}
// gives "#A#,#12#".
QString riga(const QStringList &valori)
{
    QStringList avvolti;
    for (const QString &v : valori)
        avvolti.append(QLatin1Char('#') + v + QLatin1Char('#'));
    return avvolti.join(QLatin1Char(','));
}

// Every row of the tables the update may write, as text, for before/after comparisons.
QStringList contenuto()
{
    // Each row is prefixed with its table name, read in rowid order, with NULL as "<null>". Equal
    // lists before and after a run therefore mean no value, row or row order changed in any of the
    // six tables.
    QStringList out;
    for (const char *t : {"CorsiOper", "CorsiCompo", "CorsiSediOcc", "CorsiSediOccUtil", "Domande",
                          "CorsiSediInteressate"}) {
        Recordset rs;
        rs.open(CorsiDB, QStringLiteral("SELECT * FROM ") + QLatin1String(t) + QStringLiteral(" ORDER BY rowid"));
        for (; !rs.eof(); rs.MoveNext()) {
            QStringList v{QLatin1String(t)};
            for (int i = 0; i < rs.fieldCount(); ++i)
                v.append(rs.Field(i).isValid() ? rs.Field(i).toString() : QStringLiteral("<null>"));
            out.append(v.join(QLatin1Char('|')));
        }
    }
    return out;
}

QString valore(const QString &sql)
{
    // A NULL result and a query with no row both read as "<null>".
    const QVariant v = CorsiDB.scalar(sql);
    return v.isValid() ? v.toString() : QStringLiteral("<null>");
}

// The text of the last box after any failed update.
const QString annullate = QStringLiteral("Le modifiche sono state annullate: la base dati è com'era prima "
                                         "dell'aggiornamento.");

QString peerPath()
{
    // Helper program built under binaryDir() that opens the database and holds it until told to
    // let go.
    return binaryDir() + QStringLiteral("/tools/db-peer/db-peer");
}

} // namespace

// Each case works on its own copy of one model database built once, so no update, failed or
// successful, affects another case.
class TestRegistryUpdate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProgramFolder> m_cartella;

    // Writes the records one per line, each line ending in CRLF: {{"A", "12"}} gives
    // "#A#,#12#\r\n".
    void scrivi(const QString &file, const QList<QStringList> &record)
    {
        QStringList righe;
        for (const QStringList &r : record)
            righe.append(riga(r));
        m_cartella->write(file, righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    void scriviTutti()
    {
        // One base record in each file that NomiFileAnagrafiche() names.
        for (const QString &f : NomiFileAnagrafiche())
            scrivi(f, {recordBase(f)});
    }
    bool esegui(const QString &didascalia = didascaliaServer)
    {
        // The update may leave the database closed, after a failure or the exclusive reopen, so it
        // is reopened before the case reads it.
        const bool esito = AggiornaBaseDati(didascalia);
        if (!CorsiDB.isOpen())
            ApriBaseDati();
        return esito;
    }
    QString archivio(const QString &cartella, const QString &nome)
    {
        // Path of a file in a subfolder of the program folder, each level matched ignoring case,
        // since the update moves files to CAR or BAD.
        return ProgramFolder::findIgnoringCase(ProgramFolder::findIgnoringCase(m_cartella->path(), cartella), nome);
    }
    QStringList titoli()
    {
        // Titles of all boxes shown, in order.
        QStringList t;
        for (const ShownBox &b : UiScript::boxes())
            t.append(b.title);
        return t;
    }

    // Holds the model database built by initTestCase; every init copies its file.
    std::unique_ptr<TestProgramFolder> m_modello;

    void impostazioni(const TestProgramFolder &cartella)
    {
        // Points the settings at the folder and marks the installation type as multi-user before
        // the database is created or opened.
        TestDatabase::useSettingsFile(cartella);
        gFileIni().setSezione(QStringLiteral("Installazione"));
        gFileIni().Scrivi(QStringLiteral("Tipo"), QStringLiteral("Multiutenza"));
    }

private slots:
    // One database built from the schema, copied for every case.
    void initTestCase()
    {
        // The schema and the sample rows are built once here; init copies the resulting file.
        m_modello = std::make_unique<TestProgramFolder>();
        impostazioni(*m_modello);
        const QString percorso = m_modello->file(QStringLiteral("KARVELOS.mdb"));
        Schema::createDatabase(percorso, PasswordBaseDati());
        Connection db;
        db.open(percorso, PasswordBaseDati());
        // Loads righeBase: operator A/12, its SL component, site 1000 and its use, application 1
        // with DomandaStampata 0 and application 2 with DomandaStampata 1.
        db.executeScript(QString::fromUtf8(righeBase));
    }

    void init()
    {
        // Clears any program end left by a previous case.
        AzzeraTerminazione();
        m_cartella = std::make_unique<TestProgramFolder>();
        impostazioni(*m_cartella);
        ImpostaInizializzazione(nullptr);
        // gPathDB names the copy in this case's folder, and ApriBaseDati opens it only after the
        // copy is in place.
        gPathDB = m_cartella->file(QStringLiteral("KARVELOS.mdb"));
        QVERIFY(QFile::copy(m_modello->file(QStringLiteral("KARVELOS.mdb")), gPathDB));
        ApriBaseDati();
    }

    void cleanupTestCase()
    {
        m_modello.reset();
    }

    void cleanup()
    {
        // The database is closed and the settings released before the folder holding them is
        // removed.
        CorsiDB.close();
        gPathDB.clear();
        RilasciaFileIni();
        m_cartella.reset();
        AzzeraTerminazione();
    }

    // Which file values reach an existing row, and which stored values survive.
    void existingRowsFollowTheMergeRules_data()
    {
        // Each row sets one slot of one file's base record to nelFile and optionally runs prima
        // first. After the update, lettura reads one value.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("nelFile");
        QTest::addColumn<QString>("prima");  // SQL run before the update ("" = none)
        QTest::addColumn<QString>("lettura");
        QTest::addColumn<QString>("atteso");

        const QString oper = QStringLiteral("SELECT %1 FROM CorsiOper WHERE GrupOpe='A' AND Operatore=12");
        const QString compo = QStringLiteral("SELECT %1 FROM CorsiCompo WHERE Componente=1");
        const QString sede = QStringLiteral("SELECT %1 FROM CorsiSediOcc WHERE SedeOcc=1000");
        const QString uso = QStringLiteral("SELECT %1 FROM CorsiSediOccUtil WHERE SedeOcc=1000");
        // Local helper that adds one data row; inside this function it hides the namespace riga
        // that formats a file line.
        auto riga = [](const char *nome, const char *file, int slot, const char *v, const QString &prima,
                       const QString &lettura, const char *atteso) {
            QTest::newRow(nome) << QString::fromLatin1(file) << slot << QString::fromUtf8(v) << prima << lettura
                                << QString::fromUtf8(atteso);
        };
        const QString nulla;
        // A value in the file replaces the stored name, and an empty VAT number or tax code
        // empties its column.
        riga("operator name overwritten", "oper.tx1", 2, "ALTRO", nulla, oper.arg("Denominazione"), "ALTRO");
        riga("operator VAT emptied", "oper.tx1", 5, "", nulla, oper.arg("PIva"), "");
        // Written as Windows-1252 bytes, accents and euro sign included.
        riga("operator name in Windows-1252", "oper.tx1", 2, "CITTÀ DELL'ACQUA – CAFFÈ 5 €", nulla, oper.arg("Denominazione"),
             "CITTÀ DELL'ACQUA – CAFFÈ 5 €");
        // Blanks around the operator key still match the stored 12: the count stays 1, and that
        // row takes the new name.
        riga("operator key with blanks around", "oper.tx1", 1, " 12 ", nulla,
             QStringLiteral("SELECT COUNT(*) || '|' || Denominazione FROM CorsiOper"), "1|NUOVO NOME");
        riga("operator tax code emptied", "oper.tx1", 4, "", nulla, oper.arg("CodFisc"), "");
        riga("legal representative taken", "oper.tx1", 6, "NERI", nulla, oper.arg("LegNome"), "NERI");
        // An empty or blank slot keeps the stored value for the legal representative, birth town,
        // chamber number and economic activity, and for several component and site fields.
        riga("empty legal representative kept", "oper.tx1", 6, "", nulla, oper.arg("LegNome"), "ROSSI");
        riga("empty birth town kept", "oper.tx1", 7, "", nulla, oper.arg("LegComNasc"), "TRENTO");
        riga("empty chamber number kept", "oper.tx1", 11, "", nulla, oper.arg("CodCCIAA"), "111");
        // The day is the first two characters of the date slot: "15031965" gives "15".
        riga("birth day taken", "oper.tx1", 9, "15031965", nulla, oper.arg("LegGGNasc"), "15");
        // A date slot of four characters, "1503", leaves the stored year 1960 in place.
        riga("short birth date keeps the year", "oper.tx1", 9, "1503", nulla, oper.arg("LegAAAANasc"), "1960");
        riga("economic activity taken", "oper.tx1", 13, "8", nulla, oper.arg("AttEcono"), "8");
        riga("empty economic activity kept", "oper.tx1", 13, "", nulla, oper.arg("AttEcono"), "5");
        riga("blank economic activity kept", "oper.tx1", 13, "  ", nulla, oper.arg("AttEcono"), "5");
        // ContABI is not in the file and keeps its stored value through the update.
        riga("bank data kept", "oper.tx1", 2, "ALTRO", nulla, oper.arg("ContABI"), "12345");
        riga("correspondence kept when set", "oper.tx1", 2, "ALTRO", nulla, oper.arg("Corrispondenza"), "1");
        // A Corrispondenza of 0 is replaced by the number of the SL component, here 1;
        // newRecordsAreAdded shows the same with component 4.
        riga("correspondence 0 gets the legal seat", "oper.tx1", 2, "ALTRO",
             QStringLiteral("UPDATE CorsiOper SET Corrispondenza = 0"), oper.arg("Corrispondenza"), "1");
        // The first installation finds a legal seat in any spelling of its type: so does the update.
        riga("legal seat typed Sl", "compo.tx1", 3, "Sl", QStringLiteral("UPDATE CorsiOper SET Corrispondenza = 0"),
             oper.arg("Corrispondenza"), "1");
        riga("legal seat typed sL", "compo.tx1", 3, "sL", QStringLiteral("UPDATE CorsiOper SET Corrispondenza = NULL"),
             oper.arg("Corrispondenza"), "1");
        // A component whose group is "a" meets operator A. The cross join still counts one
        // operator and one component row, and the correspondence becomes 1.
        riga("component of group a", "compo.tx1", 0, "a", QStringLiteral("UPDATE CorsiOper SET Corrispondenza = 0"),
             QStringLiteral("SELECT COUNT(*) || '|' || Corrispondenza FROM CorsiOper, CorsiCompo"), "1|1");
        // With no SL component, a NULL correspondence becomes 0 instead.
        riga("Null correspondence without legal seat gets 0", "compo.tx1", 3, "SO",
             QStringLiteral("UPDATE CorsiOper SET Corrispondenza = NULL"), oper.arg("Corrispondenza"), "0");

        // Address and municipality follow the file even when empty. Postcode, telephone, fax and
        // foreign city keep the stored value when the slot is empty.
        riga("component address emptied", "compo.tx1", 7, "", nulla, compo.arg("Indirizzo"), "");
        riga("component municipality emptied", "compo.tx1", 5, "", nulla, compo.arg("CodComune"), "");
        riga("component type overwritten", "compo.tx1", 3, "SO", nulla, compo.arg("TipoCompo"), "SO");
        riga("component key with blanks around", "compo.tx1", 2, " 1", nulla,
             QStringLiteral("SELECT COUNT(*) || '|' || Denominazione FROM CorsiCompo"), "1|NUOVA SEDE");
        riga("component postcode taken", "compo.tx1", 6, "38068", nulla, compo.arg("Cap"), "38068");
        riga("empty component postcode kept", "compo.tx1", 6, "", nulla, compo.arg("Cap"), "38100");
        riga("empty component telephone kept", "compo.tx1", 9, "", nulla, compo.arg("Tel"), "0461000");
        riga("empty component fax kept", "compo.tx1", 11, "", nulla, compo.arg("Fax"), "0462000");
        riga("foreign state taken", "compo.tx1", 12, "AUSTRIA", nulla, compo.arg("StatoEstero"), "AUSTRIA");
        riga("empty foreign city kept", "compo.tx1", 13, "", nulla, compo.arg("CittaEstero"), "CITTA");
        // Email and Riferimento keep their stored values whatever the line holds; slot 4 is
        // changed only so the row is written.
        riga("component e-mail never touched", "compo.tx1", 4, "ALTRA", nulla, compo.arg("Email"), "sede@esempio.it");
        riga("component contact never touched", "compo.tx1", 4, "ALTRA", nulla, compo.arg("Riferimento"), "BIANCHI");

        riga("site name emptied", "sediocc.tx1", 1, "", nulla, sede.arg("Denominazione"), "");
        riga("empty site address kept", "sediocc.tx1", 2, "", nulla, sede.arg("Indirizzo"), "VIA GIUSTI");
        riga("empty site postcode kept", "sediocc.tx1", 4, "", nulla, sede.arg("Cap"), "38122");
        riga("site address taken", "sediocc.tx1", 2, "VIA ALTRA", nulla, sede.arg("Indirizzo"), "VIA ALTRA");
        // A stored site telephone wins over the file. Only a NULL telephone, or a NULL or empty
        // fax, takes the file's value.
        riga("stored site telephone kept", "sediocc.tx1", 6, "333", nulla, sede.arg("Tel"), "111");
        riga("Null site telephone filled", "sediocc.tx1", 6, "333", QStringLiteral("UPDATE CorsiSediOcc SET Tel = NULL"),
             sede.arg("Tel"), "333");
        // The NULL fax becomes empty text, not NULL, since valore would read a NULL as "<null>".
        riga("Null site fax takes an empty value", "sediocc.tx1", 8, "",
             QStringLiteral("UPDATE CorsiSediOcc SET Fax = NULL"), sede.arg("Fax"), "");
        riga("empty site fax filled", "sediocc.tx1", 8, "444", QStringLiteral("UPDATE CorsiSediOcc SET Fax = ''"),
             sede.arg("Fax"), "444");
        // An existing site's TipoCompo keeps even an unexpected value such as "XX".
        riga("site type never changed", "sediocc.tx1", 1, "ALTRA", QStringLiteral("UPDATE CorsiSediOcc SET TipoCompo = 'XX'"),
             sede.arg("TipoCompo"), "XX");
        // A use line carries only keys, so the use's stored e-mail and contact remain.
        riga("use e-mail kept", "sediutil.tx1", 0, "A", nulla, uso.arg("Email"), "occ@esempio.it");
        riga("use contact kept", "sediutil.tx1", 0, "A", nulla, uso.arg("Riferimento"), "VERDI");
    }
    void existingRowsFollowTheMergeRules()
    {
        QFETCH(QString, file);
        QFETCH(int, slot);
        QFETCH(QString, nelFile);
        QFETCH(QString, prima);
        QFETCH(QString, lettura);
        QFETCH(QString, atteso);
        // prima runs on the copy before the files are written.
        if (!prima.isEmpty())
            CorsiDB.executeScript(prima);
        scriviTutti();
        QStringList record = recordBase(file);
        // Only the chosen slot differs from the base record; the other three files carry their
        // base records.
        record[slot] = nelFile;
        scrivi(file, {record});
        // A refused run fails the case with the text of its last box.
        QVERIFY2(esegui(), qPrintable(UiScript::lastBox().text));
        QCOMPARE(valore(lettura), atteso);
    }

    // Lines whose keys are not yet stored add rows; stored rows the files no longer list are kept.
    void newRecordsAreAdded()
    {
        scriviTutti();
        // Operator B/7 has empty legal fields and economic activity 9. B/7 is not stored, so each
        // of its lines adds a row.
        scrivi(QStringLiteral("oper.tx1"),
               {recordBase(QStringLiteral("oper.tx1")),
                {"B", "7", "ENTE NUOVO", "EF", "CF7", "PI7", "", "", "", "", "", "", "", "9"}});
        // Component 3 is SO and component 4 is SL, so B/7's correspondence is expected to become
        // 4.
        scrivi(QStringLiteral("compo.tx1"),
               {recordBase(QStringLiteral("compo.tx1")),
                {"B", "7", "3", "SO", "ALTRA SEDE", "022205", "", "VIA SETTE", "", "", "", "", "", ""},
                {"B", "7", "4", "SL", "SEDE LEGALE", "022205", "38100", "VIA OTTO", "", "0461", "", "", "", ""}});
        // The new site line has only five values; the slots after them are absent.
        scrivi(QStringLiteral("sediocc.tx1"),
               {recordBase(QStringLiteral("sediocc.tx1")), {"1001", "AULA NUOVA", "VIA NOVE", "022205", "38122"}});
        scrivi(QStringLiteral("sediutil.tx1"), {recordBase(QStringLiteral("sediutil.tx1")), {"B", "7", "4", "1001"}});
        QVERIFY2(esegui(), qPrintable(UiScript::lastBox().text));
        // The boxes of the first run are dropped before the second.
        UiScript::clear();

        // The operator's correspondence is the legal seat this run added; the bank columns keep their defaults.
        QCOMPARE(valore(QStringLiteral("SELECT Denominazione || '|' || AttEcono || '|' || Corrispondenza || '|' || "
                                       "IFNULL(ContABI, '<null>') FROM CorsiOper WHERE GrupOpe='B' AND Operatore=7")),
                 QStringLiteral("ENTE NUOVO|9|4|<null>"));
        // In SQLite, || with a NULL gives NULL, so "||VIA SETTE" proves Email and Riferimento were
        // written as empty text.
        QCOMPARE(valore(QStringLiteral("SELECT Email || '|' || Riferimento || '|' || Indirizzo FROM CorsiCompo "
                                       "WHERE Operatore=7 AND Componente=3")),
                 QStringLiteral("||VIA SETTE"));
        // A site added by the update gets type UO.
        QCOMPARE(valore(QStringLiteral("SELECT TipoCompo || '|' || Denominazione FROM CorsiSediOcc WHERE SedeOcc=1001")),
                 QStringLiteral("UO|AULA NUOVA"));
        // Same check as above: both columns of the new use hold empty text.
        QCOMPARE(valore(QStringLiteral("SELECT Email || '|' || Riferimento FROM CorsiSediOccUtil WHERE SedeOcc=1001")),
                 QStringLiteral("|"));
        // Nothing is deleted: a component the file no longer lists stays.
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, Denominazione) "
                                       "VALUES ('A', 12, 9, 'SEDE CHIUSA')"));
        // Files with only the base records, which do not list component 9.
        scriviTutti();
        QVERIFY(esegui());
        QCOMPARE(valore(QStringLiteral("SELECT Denominazione FROM CorsiCompo WHERE Componente=9")),
                 QStringLiteral("SEDE CHIUSA"));
    }

    // Group codes meet as the database compares them (COLLATE NOCASE: A-Z alike in either case, every
    // other letter itself), however long the code a table written by another program holds.
    void keysCompareAsTheDatabase_data()
    {
        // prima sets up the stored groups, and gruppo replaces slot 0 of every file except
        // sediocc.tx1.
        QTest::addColumn<QString>("prima");
        QTest::addColumn<QString>("gruppo"); // the group of every file's record
        QTest::addColumn<QString>("lettura");
        QTest::addColumn<QString>("atteso"); // or the refusal's text, the database left as it was
        // Groups and names of all operators in rowid order, so a new row and an updated one can be
        // told apart.
        const QString operatori = QStringLiteral(
            "SELECT group_concat(GrupOpe || '=' || Denominazione, ',') FROM (SELECT * FROM CorsiOper ORDER BY rowid)");
        const QString sedi = QStringLiteral("SELECT group_concat(SedeInteressata || '=' || Denominazione, ',') FROM "
                                            "(SELECT * FROM CorsiSediInteressate WHERE NumDoma = 1 ORDER BY rowid)");
        // The file's spelling of the group replaces the stored one on the same row.
        QTest::newRow("z meets Z") << "INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('z', 12, 'ENTE')"
                                   << "Z" << operatori << "A=VECCHIO NOME,Z=NUOVO NOME";
        // A stored "Z" also takes the file's lower-case spelling.
        QTest::newRow("Z meets z") << "UPDATE CorsiOper SET GrupOpe = 'Z'" << "z" << operatori << "z=NUOVO NOME";
        // NOCASE folds only A-Z, so "à" and "À" are two groups, and the file's line adds a third
        // operator row.
        QTest::newRow("accented small letter is another group")
            << "INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('à', 12, 'ENTE')"
            << "À" << operatori << "A=VECCHIO NOME,à=ENTE,À=NUOVO NOME";
        QTest::newRow("accented capital is another group")
            << "INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('À', 12, 'ENTE')"
            << "à" << operatori << "A=VECCHIO NOME,À=ENTE,à=NUOVO NOME";

        // An application whose group has 24 letters, beside components whose groups nearly match it: none
        // is its own, so its sites stay as they were.
        const QString lunga = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");
        // SQL for one SO component of operator 12 in the given group, numbered and named after
        // numero.
        auto componente = [](const QString &gruppo, int numero) {
            return QStringLiteral("INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione) "
                                  "VALUES ('%1', 12, %2, 'SO', 'SEDE %2');")
                .arg(gruppo)
                .arg(numero);
        };
        // Each of these groups differs from the application's in length or in one character, so
        // none matches it even ignoring case.
        const QString vicini = componente(lunga.left(23), 5) + componente(lunga.left(23) + u'Y', 6)
                               + componente(lunga + u'A', 7) + componente(u'À' + lunga.mid(1), 8)
                               + componente(lunga.left(23) + u'[', 9);
        // Application 1 gets the lower-case 24-letter group.
        const QString domandaLunga = "UPDATE Domande SET GrupOpe = '" + lunga.toLower() + "' WHERE NumDoma = 1;";
        // The file's group is A, so the operator's components do not belong to application 1, and
        // its sites keep their names.
        QTest::newRow("long group matching nothing") << domandaLunga + vicini << "A" << sedi << "1=VECCHIA SEDE";
        // "à" is not folded to "À", so "àbcdef" does not meet "ÀBCDEF" but does meet "àBcDeF"
        // below.
        const QString domandaAccentata = QStringLiteral("UPDATE Domande SET GrupOpe = 'àbcdef' WHERE NumDoma = 1;");
        QTest::newRow("long group with an accented letter matching nothing")
            << domandaAccentata + componente(QStringLiteral("ÀBCDEF"), 5) << "A" << sedi << "1=VECCHIA SEDE";
        // Found in the other case, the long group cannot be written into the application's site: refused
        // in Italian, naming the field.
        QTest::newRow("long group in the other case")
            << domandaLunga + vicini + componente(lunga, 10) << "A" << sedi
            << "Errore in AggiornaSediInteressate - -2147217833 - Il testo per il campo 'GrupOpe' è troppo lungo "
               "(24 caratteri, al massimo 1).";
        // "àBcDeF" matches the stored "àbcdef", so the six-character group meets the one-character
        // limit of the site's GrupOpe. The run is refused, and the whole error text is compared.
        QTest::newRow("long group with an accented letter in the other case")
            << domandaAccentata + componente(QStringLiteral("àBcDeF"), 6) << "A" << sedi
            << "Errore in AggiornaSediInteressate - -2147217833 - Il testo per il campo 'GrupOpe' è troppo lungo "
               "(6 caratteri, al massimo 1).";
    }
    void keysCompareAsTheDatabase()
    {
        QFETCH(QString, prima);
        QFETCH(QString, gruppo);
        QFETCH(QString, lettura);
        QFETCH(QString, atteso);
        CorsiDB.executeScript(prima);
        for (const QString &f : NomiFileAnagrafiche()) {
            QStringList record = recordBase(f);
            // sediocc.tx1 lines start with the site code, which has no group.
            if (f != QLatin1String("sediocc.tx1"))
                record[0] = gruppo;
            scrivi(f, {record});
        }
        // The snapshot is taken after prima and the file writes, so only the run's own changes
        // could differ.
        const QStringList contenutoPrima = contenuto();
        // In the refusal rows the run fails, the first box holds the error, and all six tables
        // stay as they were.
        if (atteso.startsWith(QLatin1String("Errore"))) {
            QVERIFY(!esegui());
            QCOMPARE(UiScript::boxes().first().text, atteso);
            QCOMPARE(contenuto(), contenutoPrima);
            return;
        }
        QVERIFY2(esegui(), qPrintable(UiScript::lastBox().text));
        QCOMPARE(valore(lettura), atteso);
    }

    // A key field that the filter language would have read as a condition is only a value.
    void keysAreValuesNotCriteria()
    {
        // The key field must be read as a value, never as part of a filter condition.
        scriviTutti();
        // Site 1005 exists, so a site code read as a condition would reach it too.
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiSediOcc (SedeOcc, Denominazione) VALUES (1005, 'ALTRA')"));
        // As a value, this site code is not a whole number, so the line is malformed.
        scrivi(QStringLiteral("sediocc.tx1"), {{"1000 OR SedeOcc=1005", "MANOMESSA", "", "", ""}});
        const QStringList prima = contenuto();
        QVERIFY(!esegui());
        // Neither site 1000 nor site 1005 is changed, and the refusal names the site loader.
        QCOMPARE(contenuto(), prima);
        QCOMPARE(UiScript::boxes().first().title, QStringLiteral("Aggiornamento Base Dati - AggCorsiSediOcc"));
    }

    // Application 2 has DomandaStampata 1, so the update leaves it unchanged and writes a log line
    // for it instead.
    void lockedApplicationsAreLoggedNotChanged()
    {
        scriviTutti();
        // A second line for the operator written with leading zeros: logged as written.
        scrivi(QStringLiteral("oper.tx1"), {recordBase(QStringLiteral("oper.tx1"))});
        // Operator number written as "0012". It still matches the stored 12, and the log line
        // below names the operator in this spelling.
        QStringList conZeri = recordBase(QStringLiteral("oper.tx1"));
        conZeri[1] = QStringLiteral("0012");
        scrivi(QStringLiteral("oper.tx1"), {conZeri});
        // Component 2 is added before the run, so no application has it yet.
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, "
                                       "Denominazione, Tel) VALUES ('A', 12, 2, 'SO', 'SEDE DUE', '0464')"));
        // Application 2's name and representative are recorded, to prove they stay.
        const QString bloccata = valore(QStringLiteral("SELECT DenominazioneOP || LegNome FROM Domande WHERE NumDoma=2"));
        // Yes is queued for the question that offers to show the log.
        UiScript::answerNext(MsgResult::Yes);
        QVERIFY2(esegui(), qPrintable(UiScript::lastBox().text));

        // Application 1, not locked, takes the operator's new name, type, representative and
        // economic activity.
        QCOMPARE(valore(QStringLiteral("SELECT DenominazioneOP || '|' || TipoOper || '|' || LegNome || '|' || AttEcono "
                                       "FROM Domande WHERE NumDoma=1")),
                 QStringLiteral("NUOVO NOME|EF|NERI|8"));
        QCOMPARE(valore(QStringLiteral("SELECT DenominazioneOP || LegNome FROM Domande WHERE NumDoma=2")), bloccata);
        // The new component reaches only the unlocked application.
        QCOMPARE(valore(QStringLiteral("SELECT Denominazione || '|' || Tel || '|' || Riferimento || '|' || Email "
                                       "FROM CorsiSediInteressate WHERE NumDoma=1 AND SedeInteressata=2")),
                 QStringLiteral("SEDE DUE|0464||"));
        // Application 2 still has its one site.
        QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma=2")), QStringLiteral("1"));

        const QString log = m_cartella->file(QStringLiteral("AggiornaDB.LOG"));
        // The log holds exactly one CRLF-ended line, for application 2.
        QCOMPARE(m_cartella->read(QStringLiteral("AggiornaDB.LOG")),
                 QStringLiteral("- Domanda n. 2 dell'Operatore A-0012 non aggiornata perchè bloccata (sostituita o "
                                "stampata in definitivo)\r\n"));
        // The question about the log is the last box.
        const ShownBox domanda = UiScript::boxes().at(UiScript::boxes().size() - 1);
        QCOMPARE(domanda.title, QStringLiteral("Aggiornamento Base Dati"));
        QCOMPARE(domanda.buttons, MsgButtons::YesNo);
        QCOMPARE(domanda.icon, MsgIcon::None);
        QCOMPARE(domanda.text, QStringLiteral("E' stato creato un file di log con nome: ") + log
                                   + QStringLiteral(", contenente alcune note all'aggiornamento. E' possibile leggerlo "
                                                    "usando il Blocco Note di Windows.\r\n\r\nVisualizzare subito il "
                                                    "file di log?"));
        // Yes shows it in the program's own viewer.
        QCOMPARE(UiScript::plainTextsShown().size(), 1);
        // Answering Yes put the log text in the program's own viewer.
        QVERIFY(UiScript::plainTextsShown().first().contains(QStringLiteral("Domanda n. 2")));
        for (const char *nome : {"oper.car", "compo.car", "sediocc.car", "sediutil.car"})
            QVERIFY2(QFile::exists(archivio(QStringLiteral("CAR"), QLatin1String(nome))), nome);
        // No safety copy is left after a successful run.
        QVERIFY(!QFile::exists(gPathDB + QStringLiteral("_BAK")));
    }

    // Empty slots and Null values of an unlocked application.
    void applicationsKeepWhatTheRegistryKeeps_data()
    {
        // Each row sets one slot of the operator's line and checks one column of application 1;
        // prima runs first when not empty.
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("nelFile");
        QTest::addColumn<QString>("prima");
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<QString>("atteso");
        // Empty slots keep the application's value, just as the registry keeps its own.
        QTest::newRow("empty economic activity") << 13 << "" << "" << "AttEcono" << "5";
        QTest::newRow("economic activity") << 13 << "7" << "" << "AttEcono" << "7";
        QTest::newRow("empty legal representative") << 6 << "" << "" << "LegNome" << "ROSSI";
        QTest::newRow("empty chamber year") << 12 << "" << "" << "AnnoCCIAA" << "1990";
        QTest::newRow("empty birth date") << 9 << "" << "" << "LegMMNasc" << "02";
        // A NULL in the application stays NULL although the file has a name, while an empty text
        // takes the file's value.
        QTest::newRow("Null stays Null") << 6 << "NERI" << "UPDATE Domande SET LegNome = NULL" << "LegNome" << "<null>";
        QTest::newRow("empty text takes the file") << 6 << "NERI" << "UPDATE Domande SET LegNome = ''" << "LegNome"
                                                   << "NERI";
        // The name is cut to its first 35 characters.
        QTest::newRow("long name cut") << 6 << "NOME DI UN RAPPRESENTANTE LEGALE TROPPO LUNGO" << "" << "LegNome"
                                       << "NOME DI UN RAPPRESENTANTE LEGALE TR";
        // As in the registry, an empty VAT slot empties the application's VAT number.
        QTest::newRow("empty VAT number empties") << 5 << "" << "" << "PIva" << "";
    }
    void applicationsKeepWhatTheRegistryKeeps()
    {
        QFETCH(int, slot);
        QFETCH(QString, nelFile);
        QFETCH(QString, prima);
        QFETCH(QString, colonna);
        QFETCH(QString, atteso);
        // prima touches only Domande.
        if (!prima.isEmpty())
            CorsiDB.execute(prima);
        scriviTutti();
        QStringList record = recordBase(QStringLiteral("oper.tx1"));
        record[slot] = nelFile;
        scrivi(QStringLiteral("oper.tx1"), {record});
        QVERIFY2(esegui(), qPrintable(UiScript::lastBox().text));
        QCOMPARE(valore(QStringLiteral("SELECT ") + colonna + QStringLiteral(" FROM Domande WHERE NumDoma=1")), atteso);
        // In every row, the name check proves the run reached application 1.
        QCOMPARE(valore(QStringLiteral("SELECT DenominazioneOP FROM Domande WHERE NumDoma=1")), QStringLiteral("NUOVO NOME"));
    }

    // Refreshes application 1's sites from the registry: component 1's seat, site 1000 used by
    // components 1 and 2, and a site 7 with no component behind it.
    void sitesConcernedAreRefreshed()
    {
        // Base files first; the extra rows are inserted directly into the database.
        scriviTutti();
        // A second component uses the occasional site too; the sample application's fax is Null.
        CorsiDB.executeScript(QStringLiteral(
            "INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione) "
            "VALUES ('A', 12, 2, 'SO', 'SEDE DUE');"
            "INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, Componente, SedeOcc) VALUES ('A', 12, 2, 1000);"
            "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, Denominazione) VALUES (1, 7, 'SEDE TOLTA');"));
        QVERIFY2(esegui(), qPrintable(UiScript::lastBox().text));
        // Name, municipality and address follow the registry; postcode and telephone stay once filled;
        // an empty fax takes the registry's; contact and e-mail are never touched.
        QCOMPARE(valore(QStringLiteral("SELECT Denominazione || '|' || CodComune || '|' || Indirizzo || '|' || Cap || '|' "
                                       "|| Tel || '|' || Fax || '|' || Riferimento || '|' || Email || '|' || StatoEstero "
                                       "FROM CorsiSediInteressate WHERE NumDoma=1 AND SedeInteressata=1")),
                 QStringLiteral("NUOVA SEDE|022161|VIA NUOVA|38100|0461000|0461888|BIANCHI|sede@esempio.it|NUOVO STATO"));
        // Site 1000, used by two components, is added to application 1 once. It is numbered by its
        // site code, has type UO, and its foreign and contact fields are empty.
        QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) || '|' || TipoCompo || '|' || Denominazione || '|' || StatoEstero "
                                       "|| '|' || CittaEstero || '|' || Riferimento FROM CorsiSediInteressate "
                                       "WHERE NumDoma=1 AND SedeInteressata=1000")),
                 QStringLiteral("1|UO|NUOVA PALESTRA|||"));
        // A site with no component behind it is left in place.
        QCOMPARE(valore(QStringLiteral("SELECT Denominazione FROM CorsiSediInteressate WHERE SedeInteressata=7")),
                 QStringLiteral("SEDE TOLTA"));
        // Application 2 is locked and keeps its old site name.
        QCOMPARE(valore(QStringLiteral("SELECT Denominazione FROM CorsiSediInteressate WHERE NumDoma=2")),
                 QStringLiteral("VECCHIA SEDE"));
    }

    // Any failing step takes back everything the run wrote, the propagation included; a malformed line
    // is named by its file and line.
    void failureLeavesTheDatabaseAsItWas_data()
    {
        // Each row either appends a record after the sample one, writes an empty file, or appends
        // raw bytes. It also gives the expected title of the first box and the end of its text.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("record"); // appended after the sample record; empty list: empty file
        QTest::addColumn<QByteArray>("grezzo");  // or these bytes appended as they are
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("posizione");  // the message's last line ("" = none)
        const QByteArray nessuno;
        // An existing operator keeps its economic activity when the slot is empty, but a new one
        // has nothing to keep, so its line is refused.
        QTest::newRow("new operator without economic activity")
            << "oper.tx1" << QStringList{"C", "1", "ENTE", "EF", "", "", "", "", "", "", "", "", "", ""} << nessuno
            << "Aggiornamento Base Dati - AggCorsiOper" << "File oper.tx1, riga 2.";
        QTest::newRow("component with an empty key") << "compo.tx1" << QStringList{"", "", ""} << nessuno
                                                     << "Aggiornamento Base Dati - AggCorsiCompo"
                                                     << "File compo.tx1, riga 2.";
        QTest::newRow("site without code") << "sediocc.tx1" << QStringList{"", "SENZA CODICE"} << nessuno
                                           << "Aggiornamento Base Dati - AggCorsiSediOcc" << "File sediocc.tx1, riga 2.";
        QTest::newRow("use of a site code that is not a number")
            << "sediutil.tx1" << QStringList{"A", "12", "1", "X"} << nessuno
            << "Aggiornamento Base Dati - AggCorsiSediOccUtil" << "File sediutil.tx1, riga 2.";
        // An empty file is refused as a whole; no loader appears in the title and no line is
        // named.
        QTest::newRow("empty uses file") << "sediutil.tx1" << QStringList() << nessuno << "Aggiornamento Base Dati" << "";
        QTest::newRow("empty operator file") << "oper.tx1" << QStringList() << nessuno << "Aggiornamento Base Dati" << "";

        // Files whose bytes are not Windows-1252 text, one of each kind.
        QStringList utf8 = recordBase(QStringLiteral("oper.tx1"));
        // The non-ASCII characters are encoded below as UTF-8 bytes, which the check reports as
        // UTF-8 instead of Windows-1252.
        utf8[2] = QString::fromUtf8("CITTÀ DELL'ACQUA – CORSO è");
        QTest::newRow("UTF-8 operator file")
            << "oper.tx1" << QStringList() << (riga(utf8) + QStringLiteral("\r\n")).toUtf8()
            << "Aggiornamento Base Dati - AggCorsiOper" << "File oper.tx1, riga 2: testo in UTF-8 anziché Windows-1252.";
        // The explicit length of 30 keeps the embedded NUL, which construction from a plain C
        // string would treat as the end.
        QTest::newRow("NUL in a component name")
            << "compo.tx1" << QStringList() << QByteArray("#A#,#12#,#2#,#SO#,#SEDE\0DUE#\r\n", 30)
            << "Aggiornamento Base Dati - AggCorsiCompo" << "File compo.tx1, riga 2: carattere nullo (NUL).";
        QTest::newRow("undefined byte in a site name")
            << "sediocc.tx1" << QStringList() << QByteArray("#1001#,#AULA \x9d#\r\n")
            << "Aggiornamento Base Dati - AggCorsiSediOcc"
            << "File sediocc.tx1, riga 2: byte 0x9D, che non è un carattere Windows-1252.";
        QTest::newRow("control character in a use")
            << "sediutil.tx1" << QStringList() << QByteArray("#A#,#12#,#1#,#1000#,#\x1b#\r\n")
            << "Aggiornamento Base Dati - AggCorsiSediOccUtil"
            << "File sediutil.tx1, riga 2: carattere di controllo (codice 27).";
    }
    // Any refused file takes back the whole run, and all four files end up in BAD.
    void failureLeavesTheDatabaseAsItWas()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, record);
        QFETCH(QByteArray, grezzo);
        QFETCH(QString, titolo);
        QFETCH(QString, posizione);
        scriviTutti();
        if (!grezzo.isEmpty())
            m_cartella->writeBytes(file, (riga(recordBase(file)) + QStringLiteral("\r\n")).toLatin1() + grezzo);
        else if (record.isEmpty())
            m_cartella->write(file, QString());
        else
            scrivi(file, {recordBase(file), record});
        const QStringList prima = contenuto();
        // The run must fail.
        QVERIFY(!esegui());
        QCOMPARE(contenuto(), prima);
        // The first box is the loader's critical error.
        QCOMPARE(UiScript::boxes().first().title, titolo);
        QCOMPARE(UiScript::boxes().first().icon, MsgIcon::Critical);
        // The position follows a "\n\r" pair, in that order, at the end of the text.
        if (!posizione.isEmpty())
            QVERIFY2(UiScript::boxes().first().text.endsWith(QStringLiteral("\n\r") + posizione),
                     qPrintable(UiScript::boxes().first().text));
        // The last box says the changes were taken back.
        QCOMPARE(UiScript::lastBox().text, annullate);
        QVERIFY(!QFile::exists(m_cartella->file(QStringLiteral("AggiornaDB.LOG"))));
        QVERIFY(!QFile::exists(gPathDB + QStringLiteral("_BAK")));
        // On failure all four files move to BAD as .car, and none goes to CAR.
        for (const char *nome : {"oper.car", "compo.car", "sediocc.car", "sediutil.car"})
            QVERIFY2(QFile::exists(archivio(QStringLiteral("BAD"), QLatin1String(nome))), nome);
        QVERIFY(!QFile::exists(archivio(QStringLiteral("CAR"), QStringLiteral("oper.car"))));
    }

    // The disk fills up after the safety copy: the loader or the commit that finds no room says "Disco
    // pieno", and the run takes the failure path with the database as it was.
    void fullDiskTakesTheFailurePath_data()
    {
        QTest::addColumn<int>("cache");     // pages the connection keeps before it writes to the file; 0 = its own
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("frase");
        // With the connection's own cache, pages can wait in memory until the commit meets the
        // limit. With 10 pages, the loader has to write while still loading operators.
        QTest::newRow("at the commit") << 0 << "Aggiornamento Base Dati"
                                       << "durante il salvataggio delle anagrafiche nella base dati";
        QTest::newRow("while loading the operators")
            << 10 << "Aggiornamento Base Dati - AggCorsiOper"
            << "durante il caricamento dei dati anagrafici dell' OPERATORE/I";
    }
    // Adds 3000 operators and runs the update under a file size limit equal to the database's
    // current size.
    void fullDiskTakesTheFailurePath()
    {
        QFETCH(int, cache);
        QFETCH(QString, titolo);
        QFETCH(QString, frase);
        scriviTutti();
        // Enough new operators that the database must grow.
        QList<QStringList> operatori{recordBase(QStringLiteral("oper.tx1"))};
        // 3000 new operators beside the base one, so the update needs more room than the file has.
        for (int i = 1; i <= 3000; ++i)
            operatori.append({"C", QString::number(i), QStringLiteral("ENTE DI FORMAZIONE NUMERO %1").arg(i), "EF",
                              "CF", "PI", "NERI", "ROVERETO", "BZ", "15031965", "BZ", "222", "2000", "8"});
        scrivi(QStringLiteral("oper.tx1"), operatori);
        // Set only for the loader row; the commit row leaves the connection's cache as it is.
        if (cache > 0)
            CorsiDB.execute(QStringLiteral("PRAGMA default_cache_size = %1").arg(cache));
        const QStringList prima = contenuto();

        bool esito = true;
        {
            // The database may not grow; its safety copy, of the same size, still fits.
            const FileSizeLimit limite(QFileInfo(gPathDB).size());
            // The limit holds only inside this block, so the reopen below is not limited.
            esito = AggiornaBaseDati(didascaliaServer);
        }
        QVERIFY(!esito);
        if (!CorsiDB.isOpen())
            ApriBaseDati();
        const QList<ShownBox> b = UiScript::boxes();
        // Exactly two boxes: the error and the closing notice.
        QCOMPARE(b.size(), 2);
        QCOMPARE(b.first().title, titolo);
        QCOMPARE(b.first().icon, MsgIcon::Critical);
        // A full disk is no fault of a line of the file: no line is named.
        QCOMPARE(b.first().text, QStringLiteral("Errore  61 --> Disco pieno\n\r") + frase);
        QCOMPARE(b.last().text, annullate);
        QCOMPARE(b.last().icon, MsgIcon::Information);
        QCOMPARE(contenuto(), prima);
        QVERIFY(!QFile::exists(gPathDB + QStringLiteral("_BAK")));
        QVERIFY(!QFile::exists(m_cartella->file(QStringLiteral("AggiornaDB.LOG"))));
        // The downloaded files left the program folder and wait in BAD as .car.
        for (const QString &f : NomiFileAnagrafiche()) {
            QVERIFY2(!QFile::exists(m_cartella->file(f)), qPrintable(f));
            QVERIFY2(QFile::exists(archivio(QStringLiteral("BAD"), f.left(f.size() - 4) + QStringLiteral(".car"))),
                     qPrintable(f));
        }
    }

    // A key that is not a whole number makes its line malformed in every key column of the four
    // files and in the look-up of the applications; blanks around a whole number are allowed.
    void keysAreWholeNumbers_data()
    {
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<bool>("valida");
        // "2,0" is refused too: a decimal part is never allowed, not even zero.
        QTest::newRow("1,5") << "1,5" << false;
        QTest::newRow("1.5") << "1.5" << false;
        QTest::newRow("2,0") << "2,0" << false;
        QTest::newRow("blank before 2") << " 2" << true;
        QTest::newRow("blank after 2") << "2 " << true;
        QTest::newRow("2x") << "2x" << false;
        QTest::newRow("empty") << "" << false;
        // A leading plus sign and a leading zero are both accepted.
        QTest::newRow("+2") << "+2" << true;
        QTest::newRow("02") << "02" << true;
        QTest::newRow("2 3") << "2 3" << false;
        // 2147483648 is one more than the largest signed 32-bit value and is refused, as is a
        // twenty-digit number.
        QTest::newRow("just above 32 bits") << "2147483648" << false;
        QTest::newRow("twenty digits") << "22222222222222222222" << false;
    }
    void keysAreWholeNumbers()
    {
        QFETCH(QString, chiave);
        QFETCH(bool, valida);
        struct Chiave {
            const char *file;
            int slot;
            const char *tabella;
            const char *colonna;
            const char *titolo;
        };
        // Every key column of the four files, with its slot in the line, its table and column, and
        // the loader named in the error title.
        const Chiave chiavi[] = {
            {"oper.tx1", 1, "CorsiOper", "Operatore", "AggCorsiOper"},
            {"compo.tx1", 1, "CorsiCompo", "Operatore", "AggCorsiCompo"},
            {"compo.tx1", 2, "CorsiCompo", "Componente", "AggCorsiCompo"},
            {"sediocc.tx1", 0, "CorsiSediOcc", "SedeOcc", "AggCorsiSediOcc"},
            {"sediutil.tx1", 1, "CorsiSediOccUtil", "Operatore", "AggCorsiSediOccUtil"},
            {"sediutil.tx1", 2, "CorsiSediOccUtil", "Componente", "AggCorsiSediOccUtil"},
            {"sediutil.tx1", 3, "CorsiSediOccUtil", "SedeOcc", "AggCorsiSediOccUtil"},
        };
        for (const Chiave &c : chiavi) {
            const QString file = QLatin1String(c.file);
            const QString caso = file + QLatin1Char(' ') + QString::number(c.slot);
            // Each key starts with no boxes and an empty BAD folder, so the checks below see only
            // this key's run.
            UiScript::clear();
            QDir(m_cartella->file(QStringLiteral("BAD"))).removeRecursively();
            // A failed run moved the files away, so all four are written again.
            scriviTutti();
            QStringList record = recordBase(file);
            record[c.slot] = chiave;
            scrivi(file, {recordBase(file), record});
            const QStringList prima = contenuto();
            const bool esito = esegui();
            QVERIFY2(esito == valida, qPrintable(caso));
            if (valida) {
                // An accepted key is stored as the number 2, whatever blanks, sign or zeros it was
                // written with.
                QVERIFY2(valore(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 2")
                                    .arg(QLatin1String(c.tabella), QLatin1String(c.colonna)))
                             == QStringLiteral("1"),
                         qPrintable(caso));
                continue;
            }
            QCOMPARE(contenuto(), prima);
            const ShownBox errore = UiScript::boxes().first();
            QCOMPARE(errore.title, QStringLiteral("Aggiornamento Base Dati - ") + QLatin1String(c.titolo));
            QVERIFY2(errore.text.endsWith(QStringLiteral("\n\rFile ") + file + QStringLiteral(", riga 2.")),
                     qPrintable(caso + QStringLiteral(": ") + errore.text));
            QVERIFY2(QFile::exists(archivio(QStringLiteral("BAD"), file.left(file.size() - 4) + QStringLiteral(".car"))),
                     qPrintable(caso));
        }

        // The applications of the operator are looked up by the same key.
        UiScript::clear();
        // AggDomandeOper is called directly with the log path. It reads the operator key by the
        // same rule and fails with the same title and line.
        scriviTutti();
        QStringList operatore = recordBase(QStringLiteral("oper.tx1"));
        operatore[1] = chiave;
        scrivi(QStringLiteral("oper.tx1"), {recordBase(QStringLiteral("oper.tx1")), operatore});
        QCOMPARE(AggDomandeOper(m_cartella->file(QStringLiteral("AggiornaDB.LOG"))), valida);
        if (!valida) {
            QCOMPARE(UiScript::lastBox().title, QStringLiteral("Aggiornamento Base Dati - AggCorsiOper"));
            QVERIFY2(UiScript::lastBox().text.endsWith(QStringLiteral("\n\rFile oper.tx1, riga 2.")),
                     qPrintable(UiScript::lastBox().text));
        }
    }

    void refusalsBeforeAnyWrite_data()
    {
        QTest::addColumn<QString>("didascalia");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("cartella"); // where the files present end up ("" = they stay)
        // A CLIENT marker in the caption refuses the update.
        QTest::newRow("CLIENT") << "KARVELOS - Ver. 1.0.0 ___CLIENT___" << NomiFileAnagrafiche()
                                << "Funzione non disponibile"
                                << "La funzione di Aggiornamento Base Dati è disponibile solo dalle installazioni di tipo "
                                   "SERVER."
                                << "";
        // With neither marker, the run stops with an anomaly message.
        QTest::newRow("neither") << "KARVELOS" << NomiFileAnagrafiche() << "Anomalia"
                                 << "ATTENZIONE: impossibile rilevare tipo di installazione in uso (SERVER/CLIENT). "
                                    "\r\n\r\nContattare il servizio di assistenza V.U.Q. riportando questo messaggio."
                                 << "";
        // A missing compo.tx1 refuses the run and moves the files present to BAD.
        QTest::newRow("no compo") << didascaliaServer << QStringList{"oper.tx1", "sediocc.tx1", "sediutil.tx1"}
                                  << "Aggiornamento Base Dati"
                                  << "ATTENZIONE: la base dati è incompleta. Mancano uno o più files di testo necessari."
                                  << "BAD";
        // One site file without the other is refused under the installation's title, and the files
        // go to BAD.
        QTest::newRow("one site file") << didascaliaServer << QStringList{"oper.tx1", "compo.tx1", "sediocc.tx1"}
                                       << "Installazione Base Dati"
                                       << "ATTENZIONE: la base dati è incompleta. Mancano uno o più files di testo "
                                          "necessari."
                                       << "BAD";
        // Without oper.tx1 nothing is updated, and the other files stay where they are.
        QTest::newRow("no oper") << didascaliaServer << QStringList{"compo.tx1", "sediocc.tx1", "sediutil.tx1"}
                                 << "Aggiornamento Base Dati"
                                 << "ATTENZIONE: non è presente il file Oper.TX1 con le anagrafiche degli Operatori "
                                    "scaricate. Le anagrafiche degli Operatori e le domande non sono state aggiornate."
                                 << "";
    }
    void refusalsBeforeAnyWrite()
    {
        QFETCH(QString, didascalia);
        QFETCH(QStringList, file);
        QFETCH(QString, titolo);
        QFETCH(QString, testo);
        QFETCH(QString, cartella);
        for (const QString &f : file)
            scrivi(f, {recordBase(f)});
        const QStringList prima = contenuto();
        // Each row runs the update with its own caption.
        QVERIFY(!esegui(didascalia));
        QCOMPARE(contenuto(), prima);
        // The refusal is the only box.
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, titolo);
        QCOMPARE(UiScript::lastBox().text, testo);
        // These refusals come before any safety copy is taken.
        QVERIFY(!QFile::exists(gPathDB + QStringLiteral("_BAK")));
        for (const QString &f : file) {
            if (cartella.isEmpty())
                QVERIFY2(QFile::exists(m_cartella->file(f)), qPrintable(f));
            else
                QVERIFY2(QFile::exists(archivio(cartella, f.left(f.size() - 4) + QStringLiteral(".car"))), qPrintable(f));
        }
    }

    // A safety copy that cannot be written is reported alike by both runs that take one, naming the copy.
    void failedSafetyCopyNamesTheCopy_data()
    {
        QTest::addColumn<bool>("anagrafiche");
        QTest::newRow("registry update") << true;
        QTest::newRow("approved courses") << false;
    }
    // Both AggiornaBaseDati and CaricaCorsiApprovati take a safety copy, and a folder already
    // bearing the copy's name makes both fail the same way.
    void failedSafetyCopyNamesTheCopy()
    {
        QFETCH(bool, anagrafiche);
        scriviTutti();
        // CaricaCorsiApprovati needs its own input file: one line with a single value.
        m_cartella->write(QStringLiteral("CorsiApprovati.tx1"), QStringLiteral("#1#\r\n"));
        // A folder under the copy's name, which the user agrees to replace: neither removed nor taken by the copy.
        const QString copia = gPathDB + QStringLiteral("_BAK");
        // The folder under the copy's name gets a child, so the test can show the folder is left
        // as it was.
        QVERIFY(QDir().mkpath(copia + QStringLiteral("/occupato")));
        const QStringList prima = contenuto();
        // Yes answers the question about the existing copy.
        UiScript::answerNext(MsgResult::Yes);
        // Both runs must report failure.
        if (anagrafiche)
            QVERIFY(!esegui());
        else
            QCOMPARE(CaricaCorsiApprovati(), EsitoCorsiApprovati::NonRiuscita);
        // Three boxes: the question about the existing copy, the error naming the copy, and the
        // notice that the operation cannot continue.
        QCOMPARE(UiScript::boxes().size(), 3);
        QVERIFY(UiScript::boxes().first().text.startsWith(QStringLiteral("ATTENZIONE: esiste già una copia di sicurezza")));
        const ShownBox errore = UiScript::boxes().at(1);
        QCOMPARE(errore.title, QStringLiteral("Installazione/Aggiornamento Base Dati"));
        QCOMPARE(errore.icon, MsgIcon::Critical);
        QCOMPARE(errore.text, QStringLiteral("Crea_DB_Backup - 75 - Una cartella ha il nome del file '") + copia
                                  + QStringLiteral("'."));
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Copia di sicurezza della base dati non riuscita. Impossibile "
                                                          "continuare l'operazione di aggiornamento."));
        // The database stays open after the failed copy.
        QVERIFY(CorsiDB.isOpen());
        QCOMPARE(contenuto(), prima);
        // The folder still holds only its child.
        QCOMPARE(QDir(copia).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("occupato")});
        // No hidden temporary file of the copy is left beside it.
        QCOMPARE(QDir(QFileInfo(copia).path()).entryList({QStringLiteral(".karvelos-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // A copy left by a failed restore is replaced only on the user's word. Kept, it stops the update:
    // the user is told where it is, and the downloaded files wait in the program folder.
    void survivingSafetyCopyIsAskedAbout()
    {
        scriviTutti();
        const QString copia = gPathDB + QStringLiteral("_BAK");
        // The copy is taken before application 1 is changed, so the copy and the database can be
        // told apart.
        QVERIFY(QFile::copy(gPathDB, copia));
        CorsiDB.execute(QStringLiteral("UPDATE Domande SET DenominazioneOP = 'DOPO LA COPIA' WHERE NumDoma = 1"));
        const QStringList prima = contenuto();
        // No keeps the old copy.
        UiScript::answerNext(MsgResult::No);
        QVERIFY(!esegui());
        // First the question, then the warning.
        QCOMPARE(UiScript::boxes().size(), 2);
        QCOMPARE(UiScript::boxes().first().buttons, MsgButtons::YesNo);
        QVERIFY(UiScript::boxes().first().text.contains(copia));
        const ShownBox avviso = UiScript::lastBox();
        QCOMPARE(avviso.title, QStringLiteral("Aggiornamento Base Dati"));
        QCOMPARE(avviso.buttons, MsgButtons::Ok);
        QCOMPARE(avviso.icon, MsgIcon::Exclamation);
        QCOMPARE(avviso.text, QStringLiteral("Le anagrafiche degli Operatori e le domande non sono state aggiornate, perché "
                                             "si è scelto di conservare la copia di sicurezza della base dati rimasta da "
                                             "un'operazione precedente:\r\n")
                                  + copia
                                  + QStringLiteral("\r\n\r\nI file scaricati restano nella cartella del programma per "
                                                   "il prossimo aggiornamento."));
        QCOMPARE(contenuto(), prima);
        // The files stay in the program folder, and none goes to BAD.
        for (const QString &f : NomiFileAnagrafiche()) {
            QVERIFY2(QFile::exists(m_cartella->file(f)), qPrintable(f));
            QVERIFY2(!QFile::exists(archivio(QStringLiteral("BAD"), f.left(f.size() - 4) + QStringLiteral(".car"))),
                     qPrintable(f));
        }
        {
            // The copy still holds the name from before the change; the connection lives only in
            // this block.
            Connection vecchia;
            vecchia.open(copia, PasswordBaseDati());
            QCOMPARE(vecchia.scalar(QStringLiteral("SELECT DenominazioneOP FROM Domande WHERE NumDoma = 1")).toString(),
                     QStringLiteral("VECCHIO NOME"));
        }

        // The files are written again, and this time Yes replaces the copy.
        scriviTutti();
        UiScript::clear();
        UiScript::answerNext(MsgResult::Yes);
        QVERIFY(esegui());
        // No copy is left after the successful run.
        QVERIFY(!QFile::exists(copia));
    }

    // A second process holding the database shared keeps the update from taking it exclusively,
    // and the run ends the program.
    void anotherProcessKeepsTheUpdateOut()
    {
        // Fails at once when the helper program was not built.
        QVERIFY2(QFile::exists(peerPath()), "db-peer not built");
        scriviTutti();
        m_cartella->write(QStringLiteral("CorsiApprovati.tx1"), QStringLiteral("#1#\r\n"));
        QProcess peer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The helper reads the database password from its environment.
        env.insert(QStringLiteral("KARVELOS_DB_PASSWORD"), PasswordBaseDati());
        peer.setProcessEnvironment(env);
        // The helper opens the database in shared mode, holds it, and prints "ready" once it does.
        peer.start(peerPath(), {gPathDB, QStringLiteral("shared"), QStringLiteral("hold")});
        QVERIFY(peer.waitForStarted());
        // Waits up to ten seconds for the helper's first line.
        QVERIFY(peer.waitForReadyRead(10000));
        QCOMPARE(QString::fromUtf8(peer.readLine()).trimmed(), QStringLiteral("ready"));

        bool terminato = false;
        // The run cannot take the database exclusively, so it ends the program.
        try {
            AggiornaBaseDati(didascaliaServer);
        } catch (const FineProgramma &) {
            terminato = true;
        }
        // A newline on its input releases the helper; the test then waits up to ten seconds for it
        // to exit.
        peer.write("\n");
        peer.closeWriteChannel();
        peer.waitForFinished(10000);

        QVERIFY(terminato);
        // One box, warning that a client may still be connected.
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Proposta Corsi Direttiva PERVOLANZA 2002"));
        QVERIFY(UiScript::lastBox().text.contains(QStringLiteral("Qualche client potrebbe ancora essere connesso")));
        // The four registry files are gone from the program folder, while CorsiApprovati.tx1
        // stays.
        for (const QString &f : NomiFileAnagrafiche())
            QVERIFY2(!QFile::exists(m_cartella->file(f)), qPrintable(f));
        QVERIFY(QFile::exists(m_cartella->file(QStringLiteral("CorsiApprovati.tx1"))));
    }

    // The main window's command, the real way: questions, exclusive reopen, operator list, download
    // from the stand-in server, confirmation, update, log question, normal reopen.
    void mainWindowCommandRunsTheWholeFlow()
    {
        // The sample operator becomes A/123, which the stand-in server knows.
        for (const char *t : {"CorsiOper", "CorsiCompo", "CorsiSediOccUtil", "Domande", "CorsiSediInteressate"})
            CorsiDB.execute(QStringLiteral("UPDATE ") + QLatin1String(t) + QStringLiteral(" SET Operatore = 123"));
        // Server built on this case's folder; it knows operator A/123.
        RegionServerFixture server(m_cartella->path());
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        gServer = server.baseUrl();
        gCredenziali = QStringLiteral("karvelos:Prova2018@");
        // Marks the installation as SERVER in the settings and sets gNumDoma to 1, then saves
        // these values before the main window loads.
        gFileIni().setSezione(QStringLiteral("Installazione"));
        gFileIni().Scrivi(QStringLiteral("Versione"), QStringLiteral("SERVER"));
        gNumDoma = 1;
        SalvaVarIni();
        // The command table is reset before the registrations and again after the window is
        // destroyed.
        FinestreComandi() = ComandiPrincipali();
        RegistraFrmInstOper();
        RegistraAggiornaBaseDati();
        // Loads the main window, whose command starts the whole flow.
        Main *m = Main::Carica();

        QStringList elenco;
        // The handler records what the operator form lists before confirming the download.
        allApertura<frmInstOper>([&elenco](frmInstOper *f) {
            for (int i = 0; i < f->LstElenco->count(); ++i)
                elenco.append(f->LstElenco->item(i)->text());
            allApertura<frmConferma>([](frmConferma *c) {
                c->txtEMail->setText(QStringLiteral("utente@esempio.it"));
                c->CmdConferma->click();
            });
            f->CmdConferma->click();
        });
        // Three answers, used in order by the boxes that ask.
        UiScript::answerNext({MsgResult::Ok, MsgResult::Yes, MsgResult::No});
        // Runs the update command as the main window would.
        m->EseguiComando(QStringLiteral("cmdAggInst"));
        Main::Distruggi();
        FinestreComandi() = ComandiPrincipali();

        // Only operator A/123 is listed.
        QCOMPARE(elenco, QStringList{QStringLiteral("A      -   123")});
        // The server was asked for that operator alone.
        QCOMPARE(server.lastReceived().value(QStringLiteral("body")).toString(), QStringLiteral("g=A&c=123"));
        // Titles of the four boxes, in order.
        QCOMPARE(titoli(), (QStringList{"Trasmissione dati", "Aggiornamento Base Dati", "Aggiornamento Base Dati",
                                        "Aggiorna Base Dati"}));
        QCOMPARE(UiScript::lastBox().text, QStringLiteral("Aggiornamento Base Dati effettuato."));
        QVERIFY(CorsiDB.isOpen());
        // After the update, the database is open again in shared mode.
        QCOMPARE(CorsiDB.mode(), ShareMode::Shared);
        // The busy cursor is released.
        QVERIFY(!Hourglass::isBusy());
        // Application 1 takes the downloaded operator data.
        QCOMPARE(valore(QStringLiteral("SELECT DenominazioneOP || '|' || AttEcono FROM Domande WHERE NumDoma=1")),
                 QStringLiteral("CENTRO FORMAZIONE ALFA|18"));
        // Application 2, locked, is unchanged.
        QCOMPARE(valore(QStringLiteral("SELECT DenominazioneOP FROM Domande WHERE NumDoma=2")),
                 QStringLiteral("VECCHIO NOME"));
        QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM CorsiSediInteressate WHERE NumDoma=1")),
                 QStringLiteral("5")); // two components, the site used before and the two downloaded
        // The log was written and the downloaded files archived in CAR.
        QVERIFY(QFile::exists(m_cartella->file(QStringLiteral("AggiornaDB.LOG"))));
        QVERIFY(QFile::exists(archivio(QStringLiteral("CAR"), QStringLiteral("oper.car"))));
    }
};

int main(int argc, char **argv)
{
    // Built before the test object and qExec, so the application object exists for every case.
    ApplicazioneKarvelos app(argc, argv);
    TestRegistryUpdate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registryupdate.moc"
