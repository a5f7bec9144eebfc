/*
 * Tests the course logic against one shared test database: course-code numbering,
 * decimal-to-integer reading, training-type rules, lookup lists, the cost estimate, validation,
 * the write and read-back round trip, change detection, and writes on a row that has been deleted.
 * The database is built once in initTestCase from the sample operator data followed by the course
 * fixture text. init runs before every case and every data row: it resets the termination state,
 * clears UiScript, selects application 100 and empties CorsiProp, so numbering starts from 0001
 * each time. Most cases start from corsoValido, change one field, and read the result back with
 * rigaLetta or codiciSede.
 */
#include "CorsiDatiProva.h"
#include "TestDatabase.h"
#include "courses/CorsiLogica.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/Terminazione.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"

#include <QtTest>

// QTest columns and QFETCH need a registered metatype, and the codiceSuccessivo data uses
// std::optional<QString> so that an empty optional can mean "no code left".
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A course that passes every rule: site 1, E.1.01 FF, 20 days of 8 hours at 150.
CampiCorso corsoValido()
{
    // Each test that changes one field relies on all the other fields here still passing, so the
    // field under test is the only one that can fail.
    CampiCorso c;
    // Site 1 needs no responsible component. The occasional site 1001 does, as rule 1 in verifica
    // shows.
    c.sede = QStringLiteral("1");
    c.quali = QStringLiteral("CORSO DI PROVA");
    c.asse = QStringLiteral("E  Asse E");
    c.misura = QStringLiteral("1  Misura E uno");
    c.azione = QStringLiteral("01  Aula");
    c.tipologia = QStringLiteral("Corso di qualificazione");
    c.codiceTipologia = QStringLiteral("1");
    c.codiceTipoFormazione = QStringLiteral("FF");
    // Day and month are two-digit text. A one-digit "1" fails rule 7, and 01/02/2018 is what
    // andataERitorno expects to read back as the start date.
    c.gg = QStringLiteral("01");
    c.mm = QStringLiteral("02");
    c.aaaa = QStringLiteral("2018");
    c.dest = QStringLiteral("1  Disoccupati");
    c.ora = QStringLiteral("1  Diurno (08.00 - 18.00)");
    c.numAll = QStringLiteral("12");
    c.giornate = QStringLiteral("20");
    c.ore = QStringLiteral("8");
    // A zero parameter triggers rule 15. A value of 150 matches what the estimate finds for action
    // 01 FF at 8 hours.
    c.parametro = 150;
    // This is giornate times parametro, 20 × 150 = 3000. The estimate rows use the same product,
    // for example 2 days at 80 gives "160,00". andataERitorno checks that TotaleSpesa stores this
    // value.
    c.totale = 3000;
    c.codGruppo = QStringLiteral("1");
    c.codSpesa = QStringLiteral("11");
    return c;
}

// Reads one course through QryCorsi, selected by application, site and code, and turns the current
// record into a RigaCorso. The round-trip and change-detection tests use it to get exactly what
// was stored.
RigaCorso rigaLetta(qint32 numDoma, qint32 sede, const QString &corso)
{
    Recordset rs;
    rs.open(CorsiDB, QStringLiteral("SELECT * FROM QryCorsi WHERE NumDoma = ? AND SedeInteressata = ? AND Corso = ?"),
            {numDoma, sede, corso});
    return LeggiRigaCorso(rs);
}

// Returns the site's codes in ascending text order. Because codes are zero-padded to four digits,
// this is also numeric order, so the result can be compared directly with QStringList literals.
QStringList codiciSede(qint32 numDoma, qint32 sede)
{
    QStringList codici;
    Recordset rs;
    rs.open(CorsiDB, QStringLiteral("SELECT Corso FROM CorsiProp WHERE NumDoma = ? AND SedeInteressata = ? ORDER BY Corso"),
            {numDoma, sede});
    for (; !rs.eof(); rs.MoveNext())
        codici << rs.Field(0).toString();
    return codici;
}

} // namespace

class TestCorsiLogica : public QObject
{
    Q_OBJECT

    TestProgramFolder *m_cartella = nullptr;

    // Inserts bare CorsiProp rows for application 100 with a placeholder name. These give the
    // numbering logic existing codes to count from. The site defaults to 1, the site that
    // InserisciNuovoCorso is called with.
    void inserisciCodici(const QStringList &codici, qint32 sede = 1)
    {
        for (const QString &c : codici)
            CorsiDB.execute(QStringLiteral("INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, DenCorso) "
                                           "VALUES (100, ?, ?, 'X')"),
                            {sede, c});
    }

private slots:
    // One database for the whole run (building it is slow); every case starts without courses.
    void initTestCase()
    {
        UiScript::enable();
        // The test owns the folder. cleanupTestCase frees it once the connection is closed.
        m_cartella = new TestProgramFolder;
        // The course fixture text follows the operator data. It supplies the tables read by
        // elenchi and preventivo, such as axes, measures, recipients, timetables and ceilings.
        TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiCorsiProva));
    }
    void cleanupTestCase()
    {
        // The shared connection is closed first, and only then is the folder freed.
        CorsiDB.close();
        delete m_cartella;
        m_cartella = nullptr;
    }
    void init()
    {
        // The order matters only in that CorsiDB must already point at application 100 data before
        // the DELETE. Removing every course makes each case and each data row independent of the
        // ones before it.
        AzzeraTerminazione();
        UiScript::clear();
        TestDatabase::setApplication(100);
        CorsiDB.execute(QStringLiteral("DELETE FROM CorsiProp"));
    }

    // The next code is the numeric maximum plus one, zero-padded to four digits. For example, 0099
    // gives 0100. An empty or non-numeric maximum starts again at 0001. 9999 has no successor, so
    // the expected result is an empty optional.
    void codiceSuccessivo_data()
    {
        QTest::addColumn<QString>("massimo");
        QTest::addColumn<std::optional<QString>>("atteso");
        QTest::newRow("none") << QString() << std::optional<QString>(QStringLiteral("0001"));
        QTest::newRow("0007") << QStringLiteral("0007") << std::optional<QString>(QStringLiteral("0008"));
        QTest::newRow("0009") << QStringLiteral("0009") << std::optional<QString>(QStringLiteral("0010"));
        QTest::newRow("0099") << QStringLiteral("0099") << std::optional<QString>(QStringLiteral("0100"));
        QTest::newRow("9998") << QStringLiteral("9998") << std::optional<QString>(QStringLiteral("9999"));
        QTest::newRow("9999 refused") << QStringLiteral("9999") << std::optional<QString>();
        QTest::newRow("no digits") << QStringLiteral("ABCD") << std::optional<QString>(QStringLiteral("0001"));
    }
    void codiceSuccessivo()
    {
        QFETCH(QString, massimo);
        QFETCH(std::optional<QString>, atteso);
        // QCOMPARE on std::optional checks both whether a value is present and, if so, the value
        // itself.
        QCOMPARE(ProssimoCodiceCorso(massimo), atteso);
    }

    // These rows run against real rows in the table. An empty expected code means every code up to
    // 9999 is taken, and the insert must be refused.
    void codiceNelDatabase_data()
    {
        QTest::addColumn<QStringList>("esistenti");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("none") << QStringList() << QStringLiteral("0001");
        QTest::newRow("0099") << QStringList{"0099"} << QStringLiteral("0100");
        // Gaps are not reused. With 0001, 0002 and 0005 present, the next code is the maximum plus
        // one, 0006, not 0003.
        QTest::newRow("gap kept") << QStringList{"0001", "0002", "0005"} << QStringLiteral("0006");
        QTest::newRow("9999") << QStringList{"0001", "9999"} << QString();
    }
    void codiceNelDatabase()
    {
        QFETCH(QStringList, esistenti);
        QFETCH(QString, atteso);
        inserisciCodici(esistenti);
        // A site-2 row holding 0500 proves that the maximum is taken per site. If it counted, the
        // "none" row would get 0501 instead of 0001.
        inserisciCodici({QStringLiteral("0500")}, 2); // another site does not count
        // The screen fields are turned into stored values with the global group and operator, the
        // same way the other insert tests do it.
        const ValoriCorso v = ValoriDaCampi(corsoValido(), gGrupOpe, gOperatore);
        if (atteso.isEmpty()) {
            // When codes run out, InserisciNuovoCorso must throw CodiciCorsoEsauriti. The checks
            // after it require the table to be unchanged and the connection to be left outside any
            // transaction.
            bool rifiutato = false;
            try {
                InserisciNuovoCorso(CorsiDB, 100, 1, v);
            } catch (const CodiciCorsoEsauriti &) {
                rifiutato = true;
            }
            QVERIFY(rifiutato);
            QCOMPARE(codiciSede(100, 1), esistenti); // nothing written
            QVERIFY(!CorsiDB.inTransaction());
            return;
        }
        // The returned code must also be present in the table, not just computed.
        QCOMPARE(InserisciNuovoCorso(CorsiDB, 100, 1, v), atteso);
        QVERIFY(codiciSede(100, 1).contains(atteso));
    }

    // Two workstations on one database file: each new course takes the next code.
    void dueConnessioniNonDannoLoStessoCodice()
    {
        // A second, separate connection opens the same file with the test password. This stands in
        // for another workstation.
        Connection seconda;
        seconda.open(CorsiDB.path(), TestDatabase::password());
        const ValoriCorso v = ValoriDaCampi(corsoValido(), gGrupOpe, gOperatore);
        // Calls alternate between the two connections. Each insert must see the row the other
        // connection just wrote, giving 0001, 0002, 0003 with no repeated code.
        QCOMPARE(InserisciNuovoCorso(CorsiDB, 100, 1, v), QStringLiteral("0001"));
        QCOMPARE(InserisciNuovoCorso(seconda, 100, 1, v), QStringLiteral("0002"));
        QCOMPARE(InserisciNuovoCorso(CorsiDB, 100, 1, v), QStringLiteral("0003"));
        seconda.close();
    }

    // LeggiIntero reads a comma-decimal number into a qint16. Halves round to even: 6,5 gives 6,
    // 7,5 gives 8, 2,5 gives 2. Values above 32767, empty text, a lone or doubled comma, and
    // exponent forms give no value. A leading blank is accepted.
    void letturaIntera_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<int>("atteso"); // -99999: none
        QTest::newRow("6,5 even") << QStringLiteral("6,5") << 6;
        QTest::newRow("7,5 even") << QStringLiteral("7,5") << 8;
        QTest::newRow("0,4") << QStringLiteral("0,4") << 0;
        QTest::newRow("2,5") << QStringLiteral("2,5") << 2;
        QTest::newRow("32767") << QStringLiteral("32767") << 32767;
        QTest::newRow("32768") << QStringLiteral("32768") << -99999;
        QTest::newRow("99999") << QStringLiteral("99999") << -99999;
        QTest::newRow("comma") << QStringLiteral(",") << -99999;
        QTest::newRow("two commas") << QStringLiteral(",,") << -99999;
        QTest::newRow("empty") << QString() << -99999;
        QTest::newRow("exponent 1e3") << QStringLiteral("1e3") << -99999;
        QTest::newRow("exponent 1,5e1") << QStringLiteral("1,5e1") << -99999;
        QTest::newRow("blank before") << QStringLiteral(" 12") << 12;
    }
    void letturaIntera()
    {
        QFETCH(QString, testo);
        QFETCH(int, atteso);
        const std::optional<qint16> n = LeggiIntero(testo);
        // -99999 stands for an empty optional, so every row can be compared as a single int.
        QCOMPARE(n ? int(*n) : -99999, atteso);
    }

    void regolaTipoFormazione_data()
    {
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<QStringList>("voci");
        QTest::addColumn<int>("selezione");
        QTest::addColumn<QString>("codice");
        const QStringList aula{QString(), "FF - Formazione Frontale", "EL - E-Learning"};
        const QStringList lab{"LA - LABORATORIO"};
        for (const char *fine : {"01", "03", "05", "07"})
            QTest::newRow(fine) << QStringLiteral("E.1.") + QLatin1String(fine) << aula << 0 << QStringLiteral("??");
        for (const char *fine : {"02", "04", "06", "08"})
            QTest::newRow(fine) << QStringLiteral("E.1.") + QLatin1String(fine) << lab << 0 << QStringLiteral("LA");
        // These show that 10 is outside the accepted endings, a non-digit ending is rejected, and
        // keys with nothing after the last dot are rejected.
        for (const char *chiave : {"E.1.10", "E.1.00", "E.1.0A", "E.1.", ".."})
            QTest::newRow(chiave) << QString::fromLatin1(chiave) << QStringList() << -1 << QString();
    }
    void regolaTipoFormazione()
    {
        QFETCH(QString, chiave);
        QFETCH(QStringList, voci);
        QFETCH(int, selezione);
        QFETCH(QString, codice);
        const RegolaFormazione r = RegolaTipoFormazione(chiave);
        QCOMPARE(r.voci, voci);
        QCOMPARE(r.selezione, selezione);
        QCOMPARE(r.codice, codice);
    }

    void azioniSpeciali()
    {
        // 2.04.07 under 1.8II.2 is special, but 2.04.04 under the same prefix is not, so the whole
        // key decides.
        QVERIFY(AzioneSpeciale(QStringLiteral("1.8II.2.04.07")));
        QVERIFY(AzioneSpeciale(QStringLiteral("2.9I.7.01.01")));
        QVERIFY(!AzioneSpeciale(QStringLiteral("1.8II.2.04.04")));
        // The key joins stored codes, which an update may write in another case.
        QVERIFY(AzioneSpeciale(QStringLiteral("1.8ii.2.04.07")));
    }

    void vociEcodici()
    {
        // The number is left-aligned in four characters ("7" plus three blanks), then the name,
        // type and address are joined with " - ". The second check shows the name is cut to 35
        // characters: 40 N become 35.
        QCOMPARE(VoceCompoResp(7, "SEDE", "SO", "VIA X"), QStringLiteral("7   - SEDE - SO - VIA X"));
        QCOMPARE(VoceCompoResp(2, QString(40, QLatin1Char('N')), "SO", "V"),
                 QStringLiteral("2   - ") + QString(35, QLatin1Char('N')) + QStringLiteral(" - SO - V"));
        // CompoRespDaVoce reads back the leading number of an entry. Empty text gives an invalid
        // QVariant, which andataERitorno stores as Null.
        QCOMPARE(CompoRespDaVoce(QStringLiteral("7   - SEDE - SO - VIA X")), QVariant(7));
        QVERIFY(!CompoRespDaVoce(QString()).isValid());
        // The code is the text before the first double blank, so single blanks inside the
        // description do not end it.
        QCOMPARE(CodicePrimaDueSpazi(QStringLiteral("12  Studenti  e altri"), false), QStringLiteral("12"));
        QCOMPARE(CodiceVoceCorso(QStringLiteral("2.04.07  Con corso")), QStringLiteral("2.04.07"));
        // "#" becomes "SHARP". CR and LF each become one blank, so "\r\n" gives two blanks and
        // "\n" gives one. This is why the result has two blanks before A and one before B.
        QCOMPARE(PulisciTestoLibero(QStringLiteral("CORSO #1\r\nA\nB")), QStringLiteral("CORSO SHARP1  A B"));
    }

    void elenchi()
    {
        // Action E.1.01 has two recipients in the fixture, and the check after this one expects
        // the lowest code first.
        QCOMPARE(ElencoDestinatari(CorsiDB, "E", "1", "01").size(), 2);
        QCOMPARE(ElencoDestinatari(CorsiDB, "E", "1", "01").first().codice.toInt(), 1); // lowest code first
        // Codes that join to the same key stay apart.
        QCOMPARE(ElencoTipologie(CorsiDB, "X", "Y.Z", "01").size(), 1);
        // The fixture types under X / Y.Z / 01 are counted separately from rows filed under a
        // different split of the same joined key.
        QCOMPARE(ElencoTipologie(CorsiDB, "X", "Y.Z", "01").first().descrizione.toString(), QStringLiteral("Tipo X"));
        QCOMPARE(ElencoDestinatari(CorsiDB, "X", "Y.Z", "01").size(), 0);
        QCOMPARE(ElencoMisure(CorsiDB, "E").first().codice.toString(), QStringLiteral("1"));
        // Codes are matched ignoring case.
        QCOMPARE(ElencoMisure(CorsiDB, "e").size(), ElencoMisure(CorsiDB, "E").size());
        QCOMPARE(ElencoAzioni(CorsiDB, "x", "y.z").size(), ElencoAzioni(CorsiDB, "X", "Y.Z").size());
        QCOMPARE(ElencoTipologie(CorsiDB, "x", "y.z", "01").size(), 1);
        QCOMPARE(ElencoDestinatari(CorsiDB, "e", "1", "01").size(), 2);
        // The fixture holds exactly one timetable.
        QCOMPARE(ElencoOrari(CorsiDB).size(), 1);
        // Site 1001 is used by components 1 and 2, 1002 by 2 only, a component site by none.
        QCOMPARE(ElencoCompoResp(CorsiDB, 100, QStringLiteral("1001")),
                 (QStringList{"1   - SEDE LEGALE ROSSI - SL - VIA ROMA 1",
                              "2   - SEDE OPERATIVA CON UN NOME MOLTO PI - SO - VIA APPIA 5"}));
        // Site 1002 is used only by component 2, so exactly one entry is expected. Site 2 is a
        // component's own site and lists none.
        QCOMPARE(ElencoCompoResp(CorsiDB, 100, QStringLiteral("1002")).size(), 1);
        QVERIFY(ElencoCompoResp(CorsiDB, 100, QStringLiteral("2")).isEmpty());
        // Application 101 holds only the legal seat: component 2 is not listed.
        QCOMPARE(ElencoCompoResp(CorsiDB, 101, QStringLiteral("1002")).size(), 0);
    }

    // Hours are read as in LeggiIntero. The parameter comes from the range that contains those
    // hours, and the total is days × parameter in Italian format. For example, 7,5 reads 8, which
    // gives 150 and 20 × 150 = "3.000,00". 4 hours gives 80 and 5 hours gives 120, so these are
    // the edges of two ranges. 0,5 × 1 prints as ",50", with no leading zero.
    void preventivo_data()
    {
        QTest::addColumn<QString>("azione");
        QTest::addColumn<QString>("formazione");
        QTest::addColumn<QString>("ore");
        QTest::addColumn<QString>("giorni");
        QTest::addColumn<int>("esito");
        QTest::addColumn<QString>("parametro");
        QTest::addColumn<QString>("totale"); // "-": empty label
        QTest::addColumn<QString>("centro");
        // Short aliases keep each data row on one line.
        const int T = Preventivo::Trovato, N = Preventivo::NonTrovato, I = Preventivo::Interrotto;
        QTest::newRow("7,5 reads 8") << "01" << "FF" << "7,5" << "20" << T << "150" << "3.000,00" << "1";
        QTest::newRow("6,5 reads 6") << "01" << "FF" << "6,5" << "20" << T << "120" << "2.400,00" << "1";
        QTest::newRow("max bound") << "01" << "FF" << "4" << "2" << T << "80" << "160,00" << "1";
        QTest::newRow("min bound") << "01" << "FF" << "5" << "2" << T << "120" << "240,00" << "1";
        QTest::newRow("EL") << "01" << "EL" << "8" << "3" << T << "60" << "180,00" << "2";
        QTest::newRow("lower-case el") << "01" << "el" << "8" << "3" << T << "60" << "180,00" << "2";
        // When nothing is found, the parameter, total, centre and days are all "0". An unreadable
        // hours value or an empty training type instead gives Interrotto.
        QTest::newRow("?? finds nothing") << "01" << "??" << "8" << "20" << N << "0" << "0" << "0";
        QTest::newRow("no training type") << "01" << "" << "8" << "20" << I << "0" << "" << "";
        QTest::newRow("hours 0,4") << "01" << "FF" << "0,4" << "20" << I << "0" << "" << "";
        QTest::newRow("hours comma") << "01" << "FF" << "," << "20" << I << "0" << "" << "";
        QTest::newRow("hours beyond range") << "01" << "FF" << "99999" << "20" << I << "0" << "" << "";
        // Empty days still find a parameter, but the total label is left empty, which the test
        // writes as "-". Days outside the integer range give NonTrovato.
        QTest::newRow("days empty") << "01" << "FF" << "8" << "" << T << "150" << "-" << "1";
        QTest::newRow("days beyond range") << "01" << "FF" << "8" << "40000" << N << "0" << "0" << "0";
        QTest::newRow("half a euro") << "04" << "LA" << "2" << "1" << T << "0,5" << ",50" << "3";
        QTest::newRow("0 days") << "04" << "LA" << "2" << "0" << T << "0,5" << ",00" << "3";
        QTest::newRow("outside the ranges") << "04" << "LA" << "8" << "10" << N << "0" << "0" << "0";
        // For action 03, 5 hours falls in two ranges. The expected 140 is the row with the lower
        // bound.
        QTest::newRow("overlap: lowest bound wins") << "03" << "FF" << "5" << "1" << T << "140" << "140,00" << "1";
    }
    void preventivo()
    {
        QFETCH(QString, azione);
        QFETCH(QString, formazione);
        QFETCH(QString, ore);
        QFETCH(QString, giorni);
        QFETCH(int, esito);
        QFETCH(QString, parametro);
        QFETCH(QString, totale);
        QFETCH(QString, centro);
        // The braced input follows the order the rows use: axis, measure, action, training type,
        // type code, hours, days.
        const Preventivo p = CalcolaPreventivo(CorsiDB, {"E", "1", azione, formazione, "1", ore, giorni});
        QCOMPARE(int(p.esito), esito);
        QCOMPARE(TestoParametro(p.parametro), parametro);
        // An interrupted estimate is checked only for its parameter. Its total, centre and days
        // are not set for comparison.
        if (esito == Preventivo::Interrotto)
            return;
        QCOMPARE(TestoTotalePreventivo(p).isEmpty() ? QStringLiteral("-") : TestoTotalePreventivo(p), totale);
        QCOMPARE(p.codCentro, centro);
        // Days are carried into the result only when a parameter is found. Otherwise they read
        // "0".
        QCOMPARE(p.giornate, esito == Preventivo::Trovato ? giorni : QStringLiteral("0"));
    }

    void preventivoConfrontaICodiciSeparati()
    {
        // X / Y.Z / 01 and X.Y / Z / 01 give the same joined key; only the second has a ceiling.
        QCOMPARE(CalcolaPreventivo(CorsiDB, {"X", "Y.Z", "01", "FF", "7", "8", "1"}).esito, Preventivo::NonTrovato);
        // Splitting the same joined key as X.Y / Z finds the ceiling of 200 that X / Y.Z did not.
        QCOMPARE(CalcolaPreventivo(CorsiDB, {"X.Y", "Z", "01", "FF", "7", "8", "1"}).parametro, 200.0);
    }

    void preventivoSenzaTipologiaSiInterrompe()
    {
        // An empty type code stops the estimate, as does an empty measure in the next call.
        QCOMPARE(CalcolaPreventivo(CorsiDB, {"E", "1", "01", "FF", "", "8", "1"}).esito, Preventivo::Interrotto);
        QCOMPARE(CalcolaPreventivo(CorsiDB, {"E", "", "01", "FF", "1", "8", "1"}).esito, Preventivo::Interrotto);
    }

    // Each row changes one field of the valid course and gives the expected rule number, message,
    // focus widget and tab. Tab 0 holds the first fields and tab 1 holds timetable, participants,
    // days, hours and parameter. Rule 0 with empty texts means the course passes.
    void verifica_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valore");
        QTest::addColumn<int>("regola");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("scheda");
        QTest::newRow("valid") << "" << "" << 0 << "" << "" << 0;
        QTest::newRow("1 occasional site") << "sede" << "1001" << 1
                                           << "Per i corsi svolti da una Sede Occasionale è obbligatorio specificare "
                                              "il Componente Responsabile"
                                           << "cmbCompoResp" << 0;
        QTest::newRow("2 name") << "quali" << "" << 2 << "Inserire la Denominazione del Corso" << "txtQuali" << 0;
        const QString lunga = QStringLiteral("La Denominazione del Corso non può superare 200 caratteri.");
        // The name length is counted after cleaning: each "#" grows by four ("SHARP") and CR LF
        // counts as two blanks. So 195 A + "#" is 200 and passes, 196 A + "#" is 201 and fails,
        // and 198 A + CR LF is 200 and passes.
        QTest::newRow("name too long") << "quali" << QString(196, QLatin1Char('A')) + "##" << RegolaDenominazioneLunga
                                       << lunga << "txtQuali" << 0;
        QTest::newRow("name of 199") << "quali" << QString(199, QLatin1Char('A')) << 0 << "" << "" << 0;
        QTest::newRow("name of exactly 200") << "quali" << QString(200, QLatin1Char('A')) << 0 << "" << "" << 0;
        QTest::newRow("name of 201") << "quali" << QString(201, QLatin1Char('A')) << RegolaDenominazioneLunga << lunga
                                     << "txtQuali" << 0;
        QTest::newRow("# grows 196 to 200") << "quali" << QString(195, QLatin1Char('A')) + "#" << 0 << "" << "" << 0;
        QTest::newRow("# grows 197 to 201") << "quali" << QString(196, QLatin1Char('A')) + "#"
                                            << RegolaDenominazioneLunga << lunga << "txtQuali" << 0;
        QTest::newRow("CR LF at 200 stays 200") << "quali" << QString(198, QLatin1Char('A')) + "\r\n" << 0 << "" << ""
                                                << 0;
        QTest::newRow("3 axis") << "asse" << "" << 3 << "Inserire un ASSE-MISURA" << "cmbAsse" << 0;
        QTest::newRow("4 measure") << "misura" << "" << 4 << "Inserire una LINEA D'INTERVENTO" << "cmbMisura" << 0;
        QTest::newRow("5 action") << "azione" << "" << 5 << "Inserire un'AZIONE" << "cmbAzione" << 0;
        QTest::newRow("6 type") << "tipologia" << "" << 6 << "Inserire una tipologia" << "CmbTipologia" << 0;
        QTest::newRow("7 one-digit day") << "gg" << "1" << 7 << "La DATA AVVIO PRESUNTA deve essere una data valida"
                                         << "txtGGDataAvvio" << 0;
        QTest::newRow("7 31 April") << "gg+mm" << "31/04" << 7 << "La DATA AVVIO PRESUNTA deve essere una data valida"
                                    << "txtGGDataAvvio" << 0;
        QTest::newRow("8 recipients") << "dest" << "" << 8 << "Inserire i DESTINATARI prevalenti" << "cmbDest" << 0;
        QTest::newRow("9 timetable") << "ora" << "" << 9 << "Inserire l'orario." << "cmbOra" << 1;
        QTest::newRow("10 participants 0") << "numAll" << "0" << 10 << "Inserire il N. ALLIEVI PREVISTI" << "txtNumAll"
                                           << 1;
        QTest::newRow("10 participants comma") << "numAll" << "," << 10 << "Inserire il N. ALLIEVI PREVISTI"
                                               << "txtNumAll" << 1;
        // "2,5" rounds to 2 participants, so it passes. Both "0" and a lone comma fail rule 10.
        QTest::newRow("participants 2,5 pass") << "numAll" << "2,5" << 0 << "" << "" << 0;
        QTest::newRow("11 days empty") << "giornate" << "" << 11 << "Inserire il numero di giornate previste."
                                       << "txtGiornate" << 1;
        QTest::newRow("12 days 0") << "giornate" << "0" << 12 << "Inserire il numero di giornate previste."
                                   << "txtGiornate" << 1;
        QTest::newRow("12 days beyond range") << "giornate" << "99999" << 12
                                              << "Inserire il numero di giornate previste." << "txtGiornate" << 1;
        QTest::newRow("13 hours empty") << "ore" << "" << 13 << "Inserire il numero di ore per giornata previsto."
                                        << "txtOreGiorno" << 1;
        // "0,4" reads as 0 hours and fails rule 14, while an empty value fails rule 13.
        QTest::newRow("14 hours 0,4") << "ore" << "0,4" << 14 << "Inserire il numero di ore per giornata previsto."
                                      << "txtOreGiorno" << 1;
        QTest::newRow("14 hours ,,") << "ore" << ",," << 14 << "Inserire il numero di ore per giornata previsto."
                                     << "txtOreGiorno" << 1;
        QTest::newRow("15 no parameter") << "parametro" << "0" << 15
                                         << "Non è stato possibile individuare il valore del parametro di spesa, "
                                            "verificare di avere inserito un numero di ore giornaliere corretto "
                                            "(previsto dal Bando per l'azione selezionata)."
                                         << "txtOreGiorno" << 1;
        QTest::newRow("16 odd hours 6,6") << "ore" << "6,6" << 16
                                          << "Il numero di ore per giornata non puo' essere dispari." << "txtOreGiorno"
                                          << 1;
        // 7,5 is read as 8 hours, so it passes like the baseline.
        QTest::newRow("hours 7,5 read 8") << "ore" << "7,5" << 0 << "" << "" << 0;
        QTest::newRow("hours 9 pass") << "ore" << "9" << 0 << "" << "" << 0;
    }
    void verifica()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valore);
        QFETCH(int, regola);
        QFETCH(QString, messaggio);
        QFETCH(QString, focus);
        QFETCH(int, scheda);
        CampiCorso c = corsoValido();
        if (campo == QLatin1String("sede"))
            c.sede = valore;
        else if (campo == QLatin1String("quali"))
            c.quali = valore;
        else if (campo == QLatin1String("asse"))
            c.asse = valore;
        else if (campo == QLatin1String("misura"))
            c.misura = valore;
        else if (campo == QLatin1String("azione"))
            c.azione = valore;
        else if (campo == QLatin1String("tipologia"))
            c.tipologia = valore;
        else if (campo == QLatin1String("gg"))
            c.gg = valore;
        else if (campo == QLatin1String("gg+mm")) {
            // "31/04" is split into day "31" and month "04", giving 31 April. That date does not
            // exist, so rule 7 fails even though each part has two digits.
            c.gg = valore.left(2);
            c.mm = valore.mid(3);
        } else if (campo == QLatin1String("dest"))
            c.dest = valore;
        else if (campo == QLatin1String("ora"))
            c.ora = valore;
        else if (campo == QLatin1String("numAll"))
            c.numAll = valore;
        else if (campo == QLatin1String("giornate"))
            c.giornate = valore;
        else if (campo == QLatin1String("ore"))
            c.ore = valore;
        else if (campo == QLatin1String("parametro"))
            c.parametro = valore.toDouble();
        // The second argument is false here. verificaPrimaRegolaSoltanto shows that true lets even
        // an empty record pass.
        const EsitoVerifica e = VerificaCorso(c, false);
        QCOMPARE(e.regola, regola);
        QCOMPARE(e.messaggio, messaggio);
        QCOMPARE(e.campo, focus);
        QCOMPARE(e.scheda, scheda);
    }

    void verificaPrimaRegolaSoltanto()
    {
        CampiCorso c = corsoValido();
        c.quali.clear();
        c.asse.clear();
        // Only the first failing rule is reported. With both the name and the axis empty, rule 2
        // is reported, not rule 3.
        QCOMPARE(VerificaCorso(c, false).regola, 2);
        // A printed application passes at once, every field empty.
        QVERIFY(VerificaCorso(CampiCorso(), true).valido());
        // An occasional site with its component passes rule 1.
        c = corsoValido();
        c.sede = QStringLiteral("1001");
        // Rule 1 reads the component entry, in the same format VoceCompoResp builds.
        c.compoResp = QStringLiteral("2   - SEDE - SO - VIA");
        QVERIFY(VerificaCorso(c, false).valido());
    }

    // Written and read back: Null and set responsible component, hours 2,5, date 01/02/2018.
    void andataERitorno_data()
    {
        // Site 1 leaves the component empty, which is stored as Null and reads back invalid. The
        // occasional site 1001 stores component 2, read from the entry text.
        QTest::addColumn<int>("sede");
        QTest::addColumn<QString>("compo");
        QTest::addColumn<QVariant>("compoAtteso");
        QTest::newRow("component site, Null") << 1 << QString() << QVariant();
        QTest::newRow("occasional site, 2") << 1001 << QStringLiteral("2   - SEDE - SO - VIA") << QVariant(2);
    }
    void andataERitorno()
    {
        QFETCH(int, sede);
        QFETCH(QString, compo);
        QFETCH(QVariant, compoAtteso);
        CampiCorso c = corsoValido();
        c.sede = QString::number(sede);
        c.compoResp = compo;
        c.ore = QStringLiteral("2,5");
        c.numAll = QStringLiteral("1");
        // init emptied the table, so each data row gets code 0001.
        const QString codice = InserisciNuovoCorso(CorsiDB, 100, sede, ValoriDaCampi(c, gGrupOpe, gOperatore));
        QCOMPARE(codice, QStringLiteral("0001"));
        const RigaCorso r = rigaLetta(100, sede, codice);
        QCOMPARE(r.compoResp.isValid(), compoAtteso.isValid());
        if (compoAtteso.isValid())
            QCOMPARE(r.compoResp.toInt(), compoAtteso.toInt());
        // "2,5" must survive as 2.5, not be rounded, and must print back with a comma.
        QCOMPARE(r.ore.toDouble(), 2.5);
        QCOMPARE(Convert::toText(r.ore), QStringLiteral("2,5"));
        QCOMPARE(r.dataAvvio.toString(), QStringLiteral("01/02/2018"));
        // The axis description is the text after the code and double blank of "E  Asse E".
        QCOMPARE(r.desAsse.toString(), QStringLiteral("Asse E"));
        // CodPerc and CodCert are not set from the fields of corsoValido, yet both must store 1.
        // TotaleSpesa must store the 3000 from totale.
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT CodPerc FROM CorsiProp WHERE Corso = ?"), {codice}).toInt(), 1);
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT CodCert FROM CorsiProp WHERE Corso = ?"), {codice}).toInt(), 1);
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT TotaleSpesa FROM CorsiProp WHERE Corso = ?"), {codice}).toDouble(),
                 3000.0);
        // What was written reads back as unchanged.
        QVERIFY(CorsoInvariato(r, c.tipologia, c));
    }

    // CorsoInvariato compares a stored row with the screen fields. "12,4" reads as 12
    // participants, so it counts as unchanged. Day "1" differs from the stored "01". A letter
    // timetable code is compared ignoring case.
    void invariato_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valore");
        QTest::addColumn<bool>("invariato");
        QTest::newRow("same") << "" << "" << true;
        QTest::newRow("axis") << "asse" << "F  Asse F" << false;
        QTest::newRow("type") << "tipologia" << "Altro" << false;
        QTest::newRow("days") << "giornate" << "21" << false;
        QTest::newRow("hours") << "ore" << "6" << false;
        QTest::newRow("parameter") << "parametro" << "120" << false;
        QTest::newRow("day 1 for 01") << "gg" << "1" << false;
        QTest::newRow("name") << "quali" << "ALTRO" << false;
        QTest::newRow("recipient") << "dest" << "2  Occupati" << false;
        QTest::newRow("participants") << "numAll" << "13" << false;
        QTest::newRow("participants 12,4 reads 12") << "numAll" << "12,4" << true;
        QTest::newRow("training type") << "formazione" << "EL" << false;
        QTest::newRow("timetable") << "ora" << "2  Serale" << false;
        QTest::newRow("timetable code in another case") << "ora in lettere" << "S  Serale" << true;
    }
    void invariato()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valore);
        QFETCH(bool, invariato);
        const CampiCorso base = corsoValido();
        // The baseline is stored first, and only the in-memory copy is changed afterwards. The
        // stored row therefore always holds the baseline.
        const QString codice = InserisciNuovoCorso(CorsiDB, 100, 1, ValoriDaCampi(base, gGrupOpe, gOperatore));
        CampiCorso c = base;
        if (campo == QLatin1String("asse"))
            c.asse = valore;
        else if (campo == QLatin1String("tipologia"))
            c.tipologia = valore;
        else if (campo == QLatin1String("giornate"))
            c.giornate = valore;
        else if (campo == QLatin1String("ore"))
            c.ore = valore;
        else if (campo == QLatin1String("parametro"))
            c.parametro = valore.toDouble();
        else if (campo == QLatin1String("gg"))
            c.gg = valore;
        else if (campo == QLatin1String("quali"))
            c.quali = valore;
        else if (campo == QLatin1String("dest"))
            c.dest = valore;
        else if (campo == QLatin1String("numAll"))
            c.numAll = valore;
        else if (campo == QLatin1String("formazione"))
            c.codiceTipoFormazione = valore;
        else if (campo == QLatin1String("ora"))
            c.ora = valore;
        RigaCorso r = rigaLetta(100, 1, codice);
        if (campo == QLatin1String("ora in lettere")) {
            // A timetable code with letters, stored in lower case.
            c.ora = valore;
            // The stored timetable code is replaced with a lower-case letter, while the field
            // keeps "S  Serale". A case-insensitive comparison is the only way these can match.
            r.codOra = valore.left(1).toLower();
        }
        QCOMPARE(CorsoInvariato(r, base.tipologia, c), invariato);
    }

    void scrittureSuRigaCancellata()
    {
        const ValoriCorso v = ValoriDaCampi(corsoValido(), gGrupOpe, gOperatore);
        const QString codice = InserisciNuovoCorso(CorsiDB, 100, 1, v);
        // Deleting every course behind the logic's back leaves the code pointing at no row.
        CorsiDB.execute(QStringLiteral("DELETE FROM CorsiProp"));
        int numero = 0;
        try {
            AggiornaCorso(CorsiDB, {100, 1, codice}, v);
        } catch (const DbError &e) {
            // Both the update and the delete must fail with DbErr::RowDeleted rather than do
            // nothing silently. numero is reset in between so that each check sees its own error.
            numero = e.number();
        }
        QCOMPARE(numero, DbErr::RowDeleted);
        numero = 0;
        try {
            EliminaCorso(CorsiDB, {100, 1, codice});
        } catch (const DbError &e) {
            numero = e.number();
        }
        QCOMPARE(numero, DbErr::RowDeleted);
        // ReinserisciCorso puts the row back under the same code. It is then the site's only
        // course, which ContaCorsiSede confirms before and after the final delete.
        ReinserisciCorso(CorsiDB, {100, 1, codice}, v);
        QCOMPARE(codiciSede(100, 1), QStringList{codice});
        QCOMPARE(ContaCorsiSede(CorsiDB, 100, 1), 1);
        EliminaCorso(CorsiDB, {100, 1, codice});
        QCOMPARE(ContaCorsiSede(CorsiDB, 100, 1), 0);
    }
};

// QTEST_MAIN runs every private slot, with each _data function feeding the slot of the same name.
// The moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestCorsiLogica)
#include "tst_corsilogica.moc"
