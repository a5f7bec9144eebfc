// The registry files and their first loading: operators, components, legal seats, occasional sites.
#include "TestDatabase.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "import/Anagrafiche.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Sample registry files sit in the region server's data folder beside the resources directory;
// copiaCampioni copies them into the test folder, and archivesIntoCar compares its archived copy
// with them.
QString datiCampione(const QString &nome)
{
    return resourcesDir() + QStringLiteral("/../tools/region-server/data/") + nome;
}

// Wraps each value in '#' and joins them with commas, so {"A", "12"} becomes "#A#,#12#" and an
// empty value becomes "##". This is the line format every registry file in these tests is written
// in.
QString avvolgi(const QStringList &valori)
{
    QStringList v;
    for (const QString &s : valori)
        v.append(QLatin1Char('#') + s + QLatin1Char('#'));
    return v.join(QLatin1Char(','));
}

// Builds one 14-field oper.tx1 line. The fiscal code and VAT fields are derived from the operator
// code, so "1" gives "CF1" and "PI1". The tenth field is the birth date as ddmmyyyy, which
// textAndDateRules varies.
QString operatore(const QString &g, const QString &c, const QString &nome = QStringLiteral("ENTE"))
{
    return avvolgi({g, c, nome, QStringLiteral("EF"), QStringLiteral("CF") + c, QStringLiteral("PI") + c,
                    QStringLiteral("ROSSI"), QStringLiteral("TRENTO"), QStringLiteral("TN"), QStringLiteral("01021970"),
                    QStringLiteral("TN"), QStringLiteral("1234"), QStringLiteral("1990"), QStringLiteral("8041")});
}

// Builds one 14-field compo.tx1 line for operator g/c, component n and type tipo. The failure and
// legal-seat tests key on tipo: an "SL" component gives the operator its legal seat.
QString componente(const QString &g, const QString &c, const QString &n, const QString &tipo)
{
    return avvolgi({g, c, n, tipo, QStringLiteral("SEDE ") + n, QStringLiteral("022205"), QStringLiteral("38122"),
                    QStringLiteral("VIA ROMA"), QStringLiteral("x"), QStringLiteral("0461"), QStringLiteral("y"),
                    QStringLiteral("0462"), QString(), QString()});
}

// The table name is concatenated into the SQL, so only literal table names from these tests are
// passed.
int conta(const QString &tabella)
{
    return CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabella).toInt();
}

// An invalid QVariant, for a missing row or a NULL result, becomes "<null>". This keeps it
// distinct from a stored empty string, which toString() returns as "".
QString valore(const QString &sql, const QVariantList &parametri = {})
{
    const QVariant v = CorsiDB.scalar(sql, parametri);
    return v.isValid() ? v.toString() : QStringLiteral("<null>");
}

// True when azione ended the program.
bool termina(const std::function<void()> &azione)
{
    // Only FineProgramma is caught; any other exception escapes to QtTest and fails the test
    // instead of counting as "not ended".
    try {
        azione();
    } catch (const FineProgramma &) {
        return true;
    }
    return false;
}

}

// Each slot runs against a fresh program folder and database made in init and torn down in
// cleanup, so files and rows never carry over between tests.
class TestRegistry : public QObject
{
    Q_OBJECT

private:
    // Folder the registry files are written to and loaded from; released in cleanup after the
    // database is closed.
    std::unique_ptr<TestProgramFolder> m_cartella;
    // Identifier returned by createAndOpen, kept so that riapri can reopen the same database after
    // a load ended the program.
    QString m_db;

    // QVERIFY inside a helper only returns from the helper: a failed write is recorded, but the
    // calling test keeps running.
    void scrivi(const QString &nome, const QStringList &righe)
    {
        QVERIFY(Encoding::writeLines(m_cartella->file(nome), righe));
    }
    // QFile::copy does not overwrite an existing target, so this is meant for a folder that does
    // not yet hold the registry files.
    void copiaCampioni()
    {
        for (const QString &nome : NomiFileAnagrafiche())
            QVERIFY(QFile::copy(datiCampione(nome), m_cartella->file(nome)));
    }
    // Reopens the same database only when it is closed, so that counts made after a failed load
    // read what the database really kept.
    void riapri()
    {
        if (!CorsiDB.isOpen())
            TestDatabase::open(m_db);
    }

private slots:
    // Termination state and recorded message boxes are reset first, so termina and
    // UiScript::boxes() reflect only this test.
    void init()
    {
        AzzeraTerminazione();
        UiScript::clear();
        m_cartella = std::make_unique<TestProgramFolder>();
        m_db = TestDatabase::createAndOpen(*m_cartella);
    }

    // The database is closed before the folder it was created in is released. The command line is
    // cleared because debugResumesTheSiteLine sets DEBUG.
    void cleanup()
    {
        CorsiDB.close();
        ImpostaRigaComando({});
        m_cartella.reset();
        AzzeraTerminazione();
    }

    // A clean load of the sample files must show no message box and fill the four tables with 4
    // operators, 7 components, 3 occasional sites and 4 site uses.
    void loadsTheSampleRegistry()
    {
        copiaCampioni();
        QVERIFY(!termina([] { CaricaAnagrafiche(); }));
        QVERIFY(UiScript::boxes().isEmpty());
        QCOMPARE(conta(QStringLiteral("CorsiOper")), 4);
        QCOMPARE(conta(QStringLiteral("CorsiCompo")), 7);
        QCOMPARE(conta(QStringLiteral("CorsiSediOcc")), 3);
        QCOMPARE(conta(QStringLiteral("CorsiSediOccUtil")), 4);

        // In SQL, concatenating a NULL with || yields NULL, so any NULL column would turn the
        // whole row into "<null>". The expected text therefore also proves that every listed
        // column was stored.
        QCOMPARE(valore(QStringLiteral("SELECT Denominazione || '|' || TipoOper || '|' || CodFisc || '|' || PIva || '|' "
                                       "|| LegNome || '|' || LegComNasc || '|' || LegProvNasc || '|' || LegGGNasc || '|' "
                                       "|| LegMMNasc || '|' || LegAAAANasc || '|' || ProvCCIAA || '|' || CodCCIAA || '|' "
                                       "|| AnnoCCIAA || '|' || AttEcono || '|' || Corrispondenza FROM CorsiOper WHERE "
                                       "GrupOpe = 'B' AND Operatore = 12345")),
                 QStringLiteral("Istituto Beta Società Cooperativa|CO|01234567890|01234567890|Verdi Luca|Bolzano|BZ|30|"
                                "06|1972|BZ|345678|2001|21|1"));
        // Sez. 1 stores the activity as a byte: every sample operator's code must fit and be in the shipped table.
        QFile attivita(resourcesDir() + QStringLiteral("/tabelle/AttEcono.txt"));
        // The table is read as Latin-1 and searched as plain text; each code must appear at the
        // start of a line as "#code#,".
        QVERIFY(attivita.open(QIODevice::ReadOnly));
        const QString codiciNoti = QString::fromLatin1(attivita.readAll());
        // GROUP_CONCAT with a space separator, split back into a list, gives one code per
        // operator, hence the check for exactly 4.
        const QStringList codiciOperatori =
            valore(QStringLiteral("SELECT GROUP_CONCAT(AttEcono, ' ') FROM CorsiOper")).split(QLatin1Char(' '));
        QCOMPARE(codiciOperatori.size(), 4);
        for (const QString &codice : codiciOperatori) {
            QVERIFY2(codice.toInt() >= 0 && codice.toInt() <= 255, qPrintable(codice));
            QVERIFY2(codiciNoti.contains(QStringLiteral("\n#") + codice + QStringLiteral("#,")), qPrintable(codice));
        }
        // An empty string rather than "<null>" shows that every bank column of operator 7 is
        // stored as an empty string, not as NULL.
        QCOMPARE(valore(QStringLiteral("SELECT ContABI || ContDesBanca || ContCAB || ContAge || ContIndirAge || ContNumCC "
                                       "|| ContIntCC || ContCIN FROM CorsiOper WHERE Operatore = 7")),
                 QString());
        // The foreign seat keeps its country and city while its phone, fax, e-mail and reference
        // stay empty.
        QCOMPARE(valore(QStringLiteral("SELECT TipoCompo || '|' || Denominazione || '|' || Tel || '|' || Fax || '|' || "
                                       "StatoEstero || '|' || CittaEstero || '|' || Email || '|' || Riferimento FROM "
                                       "CorsiCompo WHERE GrupOpe = 'B' AND Operatore = 12345 AND Componente = 3")),
                 QStringLiteral("SE|Istituto Beta - sede estera|||Austria|Innsbruck||"));
        QCOMPARE(valore(QStringLiteral("SELECT Denominazione || '|' || Indirizzo || '|' || CodComune || '|' || Cap || '|' "
                                       "|| Tel || '|' || Fax FROM CorsiSediOcc WHERE SedeOcc = 1002")),
                 QStringLiteral("Sala convegni Bolzano|Via Museo 15|021008|39100|445566|445567"));
        QCOMPARE(valore(QStringLiteral("SELECT TipoCompo FROM CorsiSediOcc WHERE SedeOcc = 1002")), QStringLiteral("UO"));
        // All 4 site uses must have an empty e-mail and reference, stored as empty strings rather
        // than NULL.
        QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM CorsiSediOccUtil WHERE Email = '' AND Riferimento = ''")),
                 QStringLiteral("4"));
    }

    // slot2 is the operator name, the third field, and slot9 is the birth date, the tenth field.
    // The expectations show how each is cut, sliced and trimmed.
    void textAndDateRules_data()
    {
        QTest::addColumn<QString>("slot2");
        QTest::addColumn<QString>("slot9");
        QTest::addColumn<QString>("denominazione");
        QTest::addColumn<QString>("nascita"); // gg|mm|aaaa

        QTest::newRow("date with leading zeros") << "ENTE" << "05021970" << "ENTE" << "05|02|1970";
        // A 4-character date fills day and month only; the year slice is empty.
        QTest::newRow("short date") << "ENTE" << "0502" << "ENTE" << "05|02|";
        QTest::newRow("empty date") << "ENTE" << "" << "ENTE" << "||";
        // The date is sliced 2/2/4 before trimming: " 5 21970" gives " 5", " 2" and "1970", which
        // are stored as "5", "2" and "1970".
        QTest::newRow("blanks inside the date") << "ENTE" << " 5 21970" << "ENTE" << "5|2|1970";
        QTest::newRow("name cut to 100") << QString(120, QLatin1Char('N')) << "01011970" << QString(100, QLatin1Char('N'))
                                         << "01|01|1970";
        // Two spaces, 99 N and XYZ make 104 characters. Cutting to 100 leaves two spaces and 98 N,
        // and trimming then leaves 98 N. Trimming first would have kept 99 N and an X.
        QTest::newRow("cut before trim") << QStringLiteral("  ") + QString(99, QLatin1Char('N')) + QStringLiteral("XYZ")
                                         << "01011970" << QString(98, QLatin1Char('N')) << "01|01|1970";
    }

    void textAndDateRules()
    {
        QFETCH(QString, slot2);
        QFETCH(QString, slot9);
        QFETCH(QString, denominazione);
        QFETCH(QString, nascita);
        // Operator A with code " 12 " and type "EFX". The query below finds it as Operatore = 12,
        // and TipoOper is expected as "EF", so the code's blanks and the type's third character do
        // not reach the table.
        scrivi(QStringLiteral("oper.tx1"),
               {avvolgi({QStringLiteral("A"), QStringLiteral(" 12 "), slot2, QStringLiteral("EFX"), QString(), QString(),
                         QString(), QString(), QString(), slot9, QString(), QString(), QString(), QStringLiteral("8041")})});
        // A single SL component for A/12 gives the operator its legal seat, so the load succeeds
        // and only the text rules are under test.
        scrivi(QStringLiteral("compo.tx1"), {componente(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("1"),
                                                        QStringLiteral("SL"))});
        QVERIFY(!termina([] { CaricaAnagrafiche(); }));
        QCOMPARE(valore(QStringLiteral("SELECT Denominazione FROM CorsiOper WHERE Operatore = 12")), denominazione);
        QCOMPARE(valore(QStringLiteral("SELECT LegGGNasc || '|' || LegMMNasc || '|' || LegAAAANasc FROM CorsiOper")),
                 nascita);
        QCOMPARE(valore(QStringLiteral("SELECT TipoOper FROM CorsiOper")), QStringLiteral("EF"));
    }

    // Every failure ends the program with its message and leaves the four tables empty.
    void failuresLeaveTablesEmpty_data()
    {
        QTest::addColumn<QStringList>("oper");
        QTest::addColumn<QStringList>("compo");
        QTest::addColumn<QStringList>("sediocc"); // "-" alone: no file
        QTest::addColumn<QStringList>("sediutil");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("testo");

        const QString a1 = operatore(QStringLiteral("A"), QStringLiteral("1"));
        const QString b2 = operatore(QStringLiteral("B"), QStringLiteral("2"));
        const QString sl1 = componente(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("SL"));
        const QString sl2 = componente(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("SL"));
        // A list holding only "-" tells failuresLeaveTablesEmpty not to write that file at all.
        const QStringList nessuno{QStringLiteral("-")};
        const QString occ = avvolgi({QStringLiteral("1001"), QStringLiteral("AULA")});
        const QString uso = avvolgi({QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1001")});
        const QString titolo = QStringLiteral("Installazione Base Dati");
        // Message lines are joined by LF followed by CR, and the expected texts are compared
        // exactly, so this order matters.
        const QString lfcr = QStringLiteral("\n\r");

        // With no site files, an empty operator file alone ends the load with the "no OPERATORE"
        // warning.
        QTest::newRow("empty oper.tx1")
            << QStringList() << QStringList{sl1} << nessuno << nessuno << titolo
            << QStringLiteral("ATTENZIONE: non è presente alcun OPERATORE da caricare nella base dati.") + lfcr
                   + QStringLiteral("Impossibile utilizzare il programma.");
        QTest::newRow("empty compo.tx1")
            << QStringList{a1} << QStringList() << nessuno << nessuno << titolo
            << QStringLiteral("ATTENZIONE: non è presente alcun COMPONENTE da caricare nella base dati.") + lfcr
                   + QStringLiteral("Impossibile utilizzare il programma.");
        // Operator code "X2" on the second line is not a number. The error names the file and
        // line, counting from 1.
        QTest::newRow("non-numeric operator code")
            << QStringList{a1, operatore(QStringLiteral("B"), QStringLiteral("X2"))} << QStringList{sl1} << nessuno
            << nessuno << titolo
            << QStringLiteral("Errore  13 --> Tipo non corrispondente") + lfcr
                   + QStringLiteral("durante il caricamento dei dati anagrafici dell' OPERATORE/I") + lfcr
                   + QStringLiteral("File oper.tx1, riga 2.");
        // "1,5" is rejected as well: the operator code must be a whole number.
        QTest::newRow("fractional operator code")
            << QStringList{a1, operatore(QStringLiteral("A"), QStringLiteral("1,5"))} << QStringList{sl1} << nessuno
            << nessuno << titolo
            << QStringLiteral("Errore  13 --> Tipo non corrispondente") + lfcr
                   + QStringLiteral("durante il caricamento dei dati anagrafici dell' OPERATORE/I") + lfcr
                   + QStringLiteral("File oper.tx1, riga 2.");
        // Ã¨ written in Windows-1252 are the UTF-8 bytes of è.
        QTest::newRow("UTF-8 oper.tx1")
            << QStringList{a1, operatore(QStringLiteral("B"), QStringLiteral("2"), QString::fromUtf8("CAFFÃ¨"))}
            << QStringList{sl1} << nessuno << nessuno << titolo
            << QStringLiteral("Errore  321 --> Formato di file non valido") + lfcr
                   + QStringLiteral("durante il caricamento dei dati anagrafici dell' OPERATORE/I") + lfcr
                   + QString::fromUtf8("File oper.tx1, riga 2: testo in UTF-8 anziché Windows-1252.");
        // The NUL is placed at the end of the component type field of the only line.
        QTest::newRow("NUL in compo.tx1")
            << QStringList{a1} << QStringList{componente(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"),
                                                         QStringLiteral("SL") + QChar(0))}
            << nessuno << nessuno << titolo
            << QStringLiteral("Errore  321 --> Formato di file non valido") + lfcr
                   + QStringLiteral("durante il caricamento dei dati anagrafici dei COMPONENTI") + lfcr
                   + QStringLiteral("File compo.tx1, riga 1: carattere nullo (NUL).");
        QTest::newRow("empty line in oper.tx1")
            << QStringList{a1, QString()} << QStringList{sl1} << nessuno << nessuno << titolo
            << QStringLiteral("Errore  13 --> Tipo non corrispondente") + lfcr
                   + QStringLiteral("durante il caricamento dei dati anagrafici dell' OPERATORE/I") + lfcr
                   + QStringLiteral("File oper.tx1, riga 2.");
        QTest::newRow("component without code")
            << QStringList{a1} << QStringList{sl1, avvolgi({QStringLiteral("A"), QStringLiteral("1"), QString()})}
            << nessuno << nessuno << titolo
            << QStringLiteral("Errore  13 --> Tipo non corrispondente") + lfcr
                   + QStringLiteral("durante il caricamento dei dati anagrafici dei COMPONENTI") + lfcr
                   + QStringLiteral("File compo.tx1, riga 2.");
        // B/2 has only an SO component. This check uses its own title, unlike the file errors
        // above.
        QTest::newRow("operator without legal seat")
            << QStringList{a1, b2}
            << QStringList{sl1, componente(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("SO"))}
            << nessuno << nessuno << QStringLiteral("Installazione/Aggiornamento Base Dati")
            << QStringLiteral("Manca la sede legale dell'Operatore B - 2. Impossibile utilizzare il programma.");
        // Group letters compare as the database compares them: "à" is not "À", "z" is "Z".
        QTest::newRow("lower-case accented group without legal seat")
            << QStringList{operatore(QStringLiteral("À"), QStringLiteral("7")), operatore(QStringLiteral("à"), QStringLiteral("7"))}
            << QStringList{componente(QStringLiteral("À"), QStringLiteral("7"), QStringLiteral("4"), QStringLiteral("SO")),
                           componente(QStringLiteral("À"), QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("SL")),
                           componente(QStringLiteral("à"), QStringLiteral("7"), QStringLiteral("4"), QStringLiteral("SO"))}
            << nessuno << nessuno << QStringLiteral("Installazione/Aggiornamento Base Dati")
            << QStringLiteral("Manca la sede legale dell'Operatore à - 7. Impossibile utilizzare il programma.");
        // Z/1 takes its legal seat from the "z"/"sl" component, because case is folded for group
        // and type. z/2 has only an SO component, and the message spells the group as the operator
        // file does.
        QTest::newRow("z in either case")
            << QStringList{operatore(QStringLiteral("Z"), QStringLiteral("1")), operatore(QStringLiteral("z"), QStringLiteral("2"))}
            << QStringList{componente(QStringLiteral("z"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("sl")),
                           componente(QStringLiteral("Z"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("SO"))}
            << nessuno << nessuno << QStringLiteral("Installazione/Aggiornamento Base Dati")
            << QStringLiteral("Manca la sede legale dell'Operatore z - 2. Impossibile utilizzare il programma.");
        // Site files must come in pairs: sites with an empty use file fail.
        QTest::newRow("sites without uses")
            << QStringList{a1} << QStringList{sl1} << QStringList{occ} << QStringList() << titolo
            << QStringLiteral("ATTENZIONE: il file con i dati di utilizzo delle sedi occasionali è vuoto. La base dati è "
                              "incompleta.")
                   + lfcr + QStringLiteral("Impossibile continuare l'installazione.");
        // A use file with an empty site file fails with its own message.
        QTest::newRow("uses without sites")
            << QStringList{a1} << QStringList{sl1} << QStringList() << QStringList{uso} << titolo
            << QStringLiteral("ATTENZIONE: il file con i dati anagrafici delle sedi occasionali è vuoto, ma non lo è quello "
                              "con i dati di utilizzo delle sedi stesse. La base dati è incompleta.")
                   + lfcr + QStringLiteral("Impossibile continuare l'installazione.");
        QTest::newRow("non-numeric site code")
            << QStringList{a1} << QStringList{sl1} << QStringList{avvolgi({QStringLiteral("AULA")})} << QStringList{uso}
            << titolo
            << QStringLiteral("Errore  13 --> Tipo non corrispondente") + lfcr
                   + QStringLiteral("durante il caricamento dei dati anagrafici delle SEDI OCCASIONALI") + lfcr
                   + QStringLiteral("File sediocc.tx1, riga 1.");
        QTest::newRow("use with empty site")
            << QStringList{a1, b2} << QStringList{sl1, sl2} << QStringList{occ}
            << QStringList{uso, avvolgi({QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("1")})} << titolo
            << QStringLiteral("Errore  13 --> Tipo non corrispondente") + lfcr
                   + QStringLiteral("durante il caricamento dei dati di utilizzo delle SEDI OCCASIONALI") + lfcr
                   + QStringLiteral("File sediutil.tx1, riga 2.");
        // ESC (0x1b) appended to the use line is reported as control character code 27.
        QTest::newRow("control character in sediutil.tx1")
            << QStringList{a1} << QStringList{sl1} << QStringList{occ} << QStringList{uso + QChar(0x1b)} << titolo
            << QStringLiteral("Errore  321 --> Formato di file non valido") + lfcr
                   + QStringLiteral("durante il caricamento dei dati di utilizzo delle SEDI OCCASIONALI") + lfcr
                   + QStringLiteral("File sediutil.tx1, riga 1: carattere di controllo (codice 27).");
    }

    // Writes the row's files, expects the load to end with exactly one critical box, then reopens
    // the database and checks that all four tables are empty.
    void failuresLeaveTablesEmpty()
    {
        QFETCH(QStringList, oper);
        QFETCH(QStringList, compo);
        QFETCH(QStringList, sediocc);
        QFETCH(QStringList, sediutil);
        QFETCH(QString, titolo);
        QFETCH(QString, testo);
        scrivi(QStringLiteral("oper.tx1"), oper);
        scrivi(QStringLiteral("compo.tx1"), compo);
        // The "-" sentinel leaves the file out entirely, which differs from an empty list that
        // writes an empty file.
        if (sediocc != QStringList{QStringLiteral("-")})
            scrivi(QStringLiteral("sediocc.tx1"), sediocc);
        if (sediutil != QStringList{QStringLiteral("-")})
            scrivi(QStringLiteral("sediutil.tx1"), sediutil);

        QVERIFY(termina([] { CaricaAnagrafiche(); }));
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, titolo);
        QCOMPARE(UiScript::lastBox().text, testo);
        QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);

        // Termination is reset and the database reopened before counting, since the failed load
        // may have left it closed.
        AzzeraTerminazione();
        riapri();
        for (const char *tabella : {"CorsiOper", "CorsiCompo", "CorsiSediOcc", "CorsiSediOccUtil"})
            QCOMPARE(conta(QLatin1String(tabella)), 0);
        // The files stay for the next attempt.
        QVERIFY(QFile::exists(m_cartella->file(QStringLiteral("oper.tx1"))));
    }

    void loadersAloneDeleteTheOperators()
    {
        // Outside the installation's transaction a failing component load still removes what it wrote.
        scrivi(QStringLiteral("oper.tx1"), {operatore(QStringLiteral("A"), QStringLiteral("1"))});
        scrivi(QStringLiteral("compo.tx1"),
               {componente(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("SL")),
                avvolgi({QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("zz")})});
        // Called directly, outside CaricaAnagrafiche: the operator load commits one row on its
        // own, as the next check shows.
        CaricaOperatori(m_cartella->file(QStringLiteral("oper.tx1")), QStringLiteral("CorsiOper"));
        QCOMPARE(conta(QStringLiteral("CorsiOper")), 1);
        // The second component line has "zz" as its component code, so the component load ends the
        // program. The counts after reopening show that the operator row is gone as well.
        QVERIFY(termina([this] {
            CaricaComponenti(m_cartella->file(QStringLiteral("compo.tx1")), QStringLiteral("CorsiCompo"));
        }));
        AzzeraTerminazione();
        riapri();
        QCOMPARE(conta(QStringLiteral("CorsiOper")), 0);
        QCOMPARE(conta(QStringLiteral("CorsiCompo")), 0);
    }

    // The legal seat recorded in Corrispondenza is the first SL in file order. For A, SL 3 comes
    // before SL 2, so 3 wins, not the lower number.
    void legalSeatIsTheFirstSl()
    {
        scrivi(QStringLiteral("oper.tx1"), {operatore(QStringLiteral("A"), QStringLiteral("1")),
                                           operatore(QStringLiteral("B"), QStringLiteral("1")),
                                           operatore(QStringLiteral("À"), QStringLiteral("1")),
                                           // The operator's side folds as the components' side does.
                                           operatore(QStringLiteral("c"), QStringLiteral("1")),
                                           operatore(QStringLiteral("z"), QStringLiteral("1"))});
        scrivi(QStringLiteral("compo.tx1"),
               {componente(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("SO")),
                componente(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("SL")),
                componente(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("SL")),
                // Group and type are matched ignoring case.
                componente(QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("sl")),
                componente(QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("SL")),
                // Only the letters A-Z: "à" is another group than "À", as the database compares them.
                componente(QStringLiteral("à"), QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("SL")),
                componente(QStringLiteral("À"), QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("Sl")),
                componente(QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("SL")),
                componente(QStringLiteral("Z"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("SL"))});
        // For B, "b"/"sl" 6 comes before "B"/"SL" 7, so 6 wins. À skips "à" 8 and takes 9 from
        // type "Sl". Operator "c" takes C's 4 and "z" takes Z's 5.
        QVERIFY(!termina([] { CaricaAnagrafiche(); }));
        QCOMPARE(valore(QStringLiteral("SELECT Corrispondenza FROM CorsiOper WHERE GrupOpe = 'A'")), QStringLiteral("3"));
        QCOMPARE(valore(QStringLiteral("SELECT Corrispondenza FROM CorsiOper WHERE GrupOpe = 'B'")), QStringLiteral("6"));
        QCOMPARE(valore(QStringLiteral("SELECT Corrispondenza FROM CorsiOper WHERE GrupOpe = 'À'")), QStringLiteral("9"));
        QCOMPARE(valore(QStringLiteral("SELECT Corrispondenza FROM CorsiOper WHERE GrupOpe = 'c'")), QStringLiteral("4"));
        QCOMPARE(valore(QStringLiteral("SELECT Corrispondenza FROM CorsiOper WHERE GrupOpe = 'z'")), QStringLiteral("5"));
    }

    void leftoverRowsDoNotBlockTheInstallation()
    {
        // Leftover rows placed before the load must not cause a duplicate or a failure when the
        // sample files are loaded.
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo) "
                                       "VALUES ('A', 123, 1, 'SO')"));
        // A leftover site row using code 1001, the same code used for a site in the failure tests.
        CorsiDB.execute(QStringLiteral("INSERT INTO CorsiSediOcc (SedeOcc, Denominazione) VALUES (1001, 'VECCHIA')"));
        copiaCampioni();
        QVERIFY(!termina([] { CaricaAnagrafiche(); }));
        // Seven components, as in a clean load, so the leftover component row is not kept
        // alongside the sample ones.
        QCOMPARE(conta(QStringLiteral("CorsiCompo")), 7);
        QCOMPARE(valore(QStringLiteral("SELECT Corrispondenza FROM CorsiOper WHERE Operatore = 123")), QStringLiteral("1"));
    }

    // File names match in any case. The two site files are optional but must both be present or
    // both absent.
    void fileCheck_data()
    {
        QTest::addColumn<QStringList>("presenti");
        QTest::addColumn<int>("esito");
        QTest::newRow("all four") << QStringList{"oper.tx1", "compo.tx1", "sediocc.tx1", "sediutil.tx1"}
                                  << int(FileAnagrafiche::Completi);
        QTest::newRow("capitals") << QStringList{"OPER.TX1", "COMPO.TX1"} << int(FileAnagrafiche::Completi);
        QTest::newRow("no sites") << QStringList{"oper.tx1", "compo.tx1"} << int(FileAnagrafiche::Completi);
        QTest::newRow("none") << QStringList() << int(FileAnagrafiche::MancanoObbligatori);
        QTest::newRow("no compo") << QStringList{"oper.tx1", "sediocc.tx1", "sediutil.tx1"}
                                  << int(FileAnagrafiche::MancanoObbligatori);
        QTest::newRow("only sediocc") << QStringList{"oper.tx1", "compo.tx1", "sediocc.tx1"}
                                      << int(FileAnagrafiche::SediSpaiate);
        QTest::newRow("only sediutil") << QStringList{"oper.tx1", "compo.tx1", "SEDIUTIL.TX1"}
                                       << int(FileAnagrafiche::SediSpaiate);
    }

    // Each present file holds a placeholder line; only which files exist decides the result.
    void fileCheck()
    {
        QFETCH(QStringList, presenti);
        QFETCH(int, esito);
        for (const QString &nome : presenti)
            scrivi(nome, {QStringLiteral("#x#")});
        QCOMPARE(int(ControllaFileAnagrafiche()), esito);
    }

    void archivesIntoCar()
    {
        // The sample files are archived into a "Car" folder that already holds an OPER.CAR, which
        // must be replaced.
        copiaCampioni();
        // The decoding tables' "Car" is the same folder; an older copy is replaced.
        QVERIFY(QDir(m_cartella->path()).mkdir(QStringLiteral("Car")));
        scrivi(QStringLiteral("Car/OPER.CAR"), {QStringLiteral("vecchio")});
        // compo.tx1 is renamed to capitals to show the source is found in any case. The expected
        // archive is still named "compo.car".
        QFile::rename(m_cartella->file(QStringLiteral("compo.tx1")), m_cartella->file(QStringLiteral("COMPO.TX1")));
        ArchiviaAnagrafiche();
        // Exactly four archived files, one per registry file. The older OPER.CAR keeps its name
        // but takes the new content.
        const QStringList archiviati = QDir(m_cartella->file(QStringLiteral("Car"))).entryList(QDir::Files, QDir::Name);
        QCOMPARE(archiviati, (QStringList{"OPER.CAR", "compo.car", "sediocc.car", "sediutil.car"}));
        // The archived operator file must equal the sample file byte for byte, with both sides
        // read as Latin-1.
        QCOMPARE(m_cartella->read(QStringLiteral("Car/OPER.CAR")),
                 QString::fromLatin1([] {
                     QFile f(datiCampione(QStringLiteral("oper.tx1")));
                     f.open(QIODevice::ReadOnly);
                     return f.readAll();
                 }()));
        // After archiving, no registry file remains at its load path.
        for (const QString &nome : NomiFileAnagrafiche())
            QVERIFY(!QFileInfo::exists(PercorsoAnagrafica(nome)));
    }

    void archivesOnlyThePresentFiles()
    {
        // Only the two required files are written, so archiving must not create .car files for the
        // absent site files.
        scrivi(QStringLiteral("oper.tx1"), {operatore(QStringLiteral("A"), QStringLiteral("1"))});
        scrivi(QStringLiteral("compo.tx1"),
               {componente(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("SL"))});
        QVERIFY(!termina([] { CaricaAnagrafiche(); }));
        ArchiviaAnagrafiche();
        // The archive folder is looked up here as "CAR".
        QCOMPARE(QDir(m_cartella->file(QStringLiteral("CAR"))).entryList(QDir::Files, QDir::Name),
                 (QStringList{"compo.car", "oper.car"}));
        // With no site files, the load leaves the site table empty rather than failing.
        QCOMPARE(conta(QStringLiteral("CorsiSediOcc")), 0);
    }

    void tooManyLinesFail()
    {
        QStringList righe;
        for (int i = 1; i <= 32768; ++i)
            righe.append(avvolgi({QStringLiteral("A"), QString::number(i), QStringLiteral("E"), QString(), QString(),
                                  QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                                  QStringLiteral("1")}));
        scrivi(QStringLiteral("oper.tx1"), righe);
        // A valid component file, so the only failure comes from the operator file's length.
        scrivi(QStringLiteral("compo.tx1"), {componente(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"),
                                                        QStringLiteral("SL"))});
        QVERIFY(termina([] { CaricaAnagrafiche(); }));
        QVERIFY(UiScript::lastBox().text.startsWith(QStringLiteral("Errore  6 --> Overflow")));
        QVERIFY2(UiScript::lastBox().text.endsWith(QStringLiteral("\n\rFile oper.tx1, riga 32768.")),
                 qPrintable(UiScript::lastBox().text));
    }

    void debugResumesTheSiteLine()
    {
        // With DEBUG on the command line, a failing site line shows a "Resume" box before the
        // final error.
        ImpostaRigaComando({QStringLiteral("DEBUG")});
        // Site code "ZZ" is not numeric. Only CaricaSediOcc is called, so the use file is never
        // read here.
        scrivi(QStringLiteral("sediocc.tx1"), {avvolgi({QStringLiteral("ZZ")})});
        scrivi(QStringLiteral("sediutil.tx1"), {QStringLiteral("#A#")});
        QVERIFY(termina([this] {
            CaricaSediOcc(m_cartella->file(QStringLiteral("sediocc.tx1")), QStringLiteral("CorsiSediOcc"));
        }));
        // The line is tried again after each "Resume" box, a bounded number of times.
        QStringList testi;
        // Texts are cut to 12 characters, so each box is compared only by its start.
        for (const ShownBox &b : UiScript::boxes())
            testi.append(b.text.left(12));
        QCOMPARE(testi, (QStringList{"Resume", "Resume", "Errore  13 -"}));
    }
};

int main(int argc, char **argv)
{
    // The application object is built before QExec runs the slots, each wrapped by init and
    // cleanup.
    ApplicazioneKarvelos app(argc, argv);
    TestRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registry.moc"
