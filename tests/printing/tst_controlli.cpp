/*
 * Tests the pre-print check ControllaDatiStampa together with the date and postcode predicates it
 * relies on. Each test builds a fresh AmbienteStampa, breaks one value through SQL, runs the
 * check, and compares the message boxes UiScript recorded. Other tests drive the final print from
 * the Trasmis window and file creation through CreaFile on data that cannot be transmitted, and
 * follow the check's progress bar in the main window. An answer scripted with answerNext decides
 * the outcome of the IBAN question.
 */
#include "DatiStampa.h"

#include "ground/clsFileINI.h"
#include "printing/ControllaDatiStampa.h"
#include "printing/SelBozza.h"
#include "shell/Main.h"
#include "transmission/Trasmis.h"
#include "transmission/mdCreaFileTrasm.h"

#include <QFrame>
#include <QProgressBar>
#include <QToolButton>

#include <QtTest>

class TestControlli : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void printedApplicationIsNotChecked();
    void missingIbanAnsweredNoGoesOn();
    void progressInTheMainWindow();
    void dateAndPostcodeRules_data();
    void dateAndPostcodeRules();
    void finalPrintRefusedWhileTheDataCanBeCorrected();
};

namespace {
// Suffix shared by most refusals; B5, C4, C5, C6 and A8 carry their own ending instead.
const QString Correggere = QStringLiteral(" Correggere la situazione, e ritentare la stampa.");
const QString Legale = QStringLiteral("LEGALE RAPPRESENTANTE O PROCURATORE FIRMATARIO DELLA CONVENZIONE.");
// Each %1 is filled with a SET clause; the WHERE part pins the row to application 45 and, for the
// sites, to the seat numbers seeded in DatiStampa.h.
const QString UpdDomanda = QStringLiteral("UPDATE Domande SET %1 WHERE NumDoma=45");
const QString UpdSedeLegale = QStringLiteral("UPDATE CorsiSediInteressate SET %1 WHERE NumDoma=45 AND SedeInteressata=1");
const QString UpdSedi = QStringLiteral("UPDATE CorsiSediInteressate SET %1 WHERE NumDoma=45 AND SedeInteressata IN (1, 1001)");
const QString UpdSedeOcc = QStringLiteral("UPDATE CorsiSediInteressate SET %1 WHERE NumDoma=45 AND SedeInteressata=1001");
// Site-list messages end with a blank line, followed by one "\r\n"-terminated line per offending
// site.
const QString CapCinque = QStringLiteral("Nella Scheda Sede Interessata, per le sedi qui elencate, il CAP se specificato "
                                         "deve essere di 5 cifre. Correggere la situazione, e ritentare la stampa: \r\n\r\n");
const QString Riga1 = QStringLiteral("- A 12 - 1 - SEDE CENTRALE ROSSI\r\n");
const QString Riga1001 = QStringLiteral("- A 12 - 1 - AULA MAGNA PARROCCHIA\r\n");
}

// Every row holds one or more statements joined by ';' and the exact text of the single critical
// box the check must show. Rows A break the operator data, B the legal seat, and C the sites with
// courses.
void TestControlli::rules_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("A1 operator name") << UpdDomanda.arg("DenominazioneOP=''")
        << "Nella Scheda Operatore deve essere inserita la DENOMINAZIONE DELL'OPERATORE ." + Correggere;
    QTest::newRow("A2 correspondence") << UpdDomanda.arg("Corrispondenza=NULL")
        << "Nella Scheda Operatore deve essere indicato il COMPONENTE RESPONSABILE DELLA CORRISPONDENZA." + Correggere;
    QTest::newRow("A3 representative") << UpdDomanda.arg("LegNome=NULL")
        << "Nella Scheda Operatore deve essere inserito il " + Legale + Correggere;
    QTest::newRow("A4 birth place") << UpdDomanda.arg("LegComNasc=''")
        << "Nella Scheda Operatore deve essere inserito il LUOGO DI NASCITA DEL " + Legale + Correggere;
    // The 31st of February is no calendar date, so it fails even though each part is in range.
    QTest::newRow("A5 birth date") << UpdDomanda.arg("LegGGNasc='31', LegMMNasc='02'")
        << "Nella Scheda Operatore deve essere inserita una data valida come DATA DI NASCITA DEL " + Legale + Correggere;
    QTest::newRow("A6 chamber of commerce") << UpdDomanda.arg("CodCCIAA=NULL")
        << "Nella Scheda Operatore il gruppo di dati CCIAA va lasciato completamente vuoto o compilato per intero." + Correggere;
    // Every field of the previous application is filled, so the all-or-nothing rule of A8 passes
    // and only the date, 30 February 2009, is refused.
    QTest::newRow("A7 previous date") << UpdDomanda.arg("DomPrece='7', GGPrece='30', MMPrece='02', AAAAPrece='2009', "
                                                        "DomProv='RM', Direttiva='D1', AnnoDirettiva='2008'")
        << "Nella Scheda Operatore la data della eventuale domanda precedente, se indicata, deve essere valida." + Correggere;
    // Only one field of the group is set, which makes it partly filled. The expected text has no
    // final full stop.
    QTest::newRow("A8 previous group") << UpdDomanda.arg("DomPrece='7'")
        << QStringLiteral("Nella Scheda Operatore, per i dati riguardanti l'eventuale domanda precedente è obbligatorio "
                          "compilare tutti i campi o non compilarne nessuno. Correggere la situazione, e ritentare la stampa");
    QTest::newRow("B1 seat name") << UpdSedeLegale.arg("Denominazione=NULL")
        << "Nella Scheda Sede Legale deve essere inserita la DENOMINAZIONE DELLA SEDE LEGALE." + Correggere;
    const QString b2 = "Nella Scheda Sede Legale il CAP se specificato deve essere di 5 cifre." + Correggere;
    QTest::newRow("B2 four digits") << UpdSedeLegale.arg("Cap='0018'") << b2;
    QTest::newRow("B3 a letter") << UpdSedeLegale.arg("Cap='0018A'") << b2;
    // SQLite's || joins the pieces into '1e345', five characters that are not all digits.
    QTest::newRow("B3 a number that is no postcode") << UpdSedeLegale.arg("Cap='1e3'||'45'") << b2;
    QTest::newRow("B4 no municipality") << UpdSedeLegale.arg("CodComune=NULL")
        << "Nella Scheda Sede Legale se il CAP è specificato deve esserlo anche il COMUNE di ubicazione della sede." + Correggere;
    // This refusal carries no correction suffix.
    QTest::newRow("B5 e-mail") << UpdSedeLegale.arg("Email='info@rossi'")
        << "L'indirizzo di e-mail deve contenere almeno 1 '.' dopo il carattere '@', e non nella forma '@.'";
    QTest::newRow("B6 contact") << UpdSedeLegale.arg("Riferimento=''")
        << "Nella Sede Legale deve essere indicata la PERSONA DI RIFERIMENTO." + Correggere;
    QTest::newRow("B7 telephone") << UpdSedeLegale.arg("Tel=NULL")
        << "Nella Sede Legale deve essere indicato il NUMERO DI TELEFONO." + Correggere;
    // The site type is a code: "sl" is the legal seat, checked like "SL".
    QTest::newRow("B7 telephone, seat type in lower case") << UpdSedeLegale.arg("TipoCompo='sl', Tel=NULL")
        << "Nella Sede Legale deve essere indicato il NUMERO DI TELEFONO." + Correggere;
    // Removes only the legal seat, leaving sites 2 and 1001 in place.
    QTest::newRow("no legal seat") << QStringLiteral("DELETE FROM CorsiSediInteressate WHERE NumDoma=45 AND TipoCompo='SL'")
        << "Sede Legale dell'Operatore presentatore non trovata! Impossibile stampare la domanda.";
    // The site passes run once the legal seat is clean: site 1 is both the legal seat and a site with
    // courses, so the site rows below break only the site pass.
    QTest::newRow("C1 two sites, four digits") << UpdSedi.arg("Cap='0018'") + QStringLiteral(";") + UpdSedeLegale.arg("Cap=NULL")
        << CapCinque + Riga1001;
    // Site 1001 has both a three-digit code and no municipality, yet the postcode message wins, so
    // length is checked before the municipality.
    QTest::newRow("C1 length before municipality") << UpdSedeOcc.arg("Cap='123', CodComune=NULL") << CapCinque + Riga1001;
    // C2 and C3 name the component as the operator registry holds it.
    QTest::newRow("C2 not digits") << UpdSedeOcc.arg("Cap='00A85'") << CapCinque + Riga1;
    QTest::newRow("C3 no municipality") << UpdSedeOcc.arg("CodComune=''")
        << QStringLiteral("Nella Scheda Sede Interessata, per le sedi qui elencate, se il CAP è specificato deve esserlo "
                          "anche il COMUNE di ubicazione della sede. Correggere la situazione, e ritentare la stampa: \r\n\r\n")
               + Riga1;
    // The e-mail message uses its own "- Sede Int." line format and no header.
    QTest::newRow("C4 e-mail") << UpdSedeOcc.arg("Email='aula parrocchia.it'")
        << QStringLiteral("- Sede Int. A 12 - 1: L'indirizzo e-mail non può contenere spazi all'inizio, alla fine o internamente.\r\n");
    // Both values are missing, but only the contact is reported, so the telephone is checked
    // later.
    QTest::newRow("C5 contact before telephone") << UpdSedeOcc.arg("Riferimento=NULL, Tel=NULL")
        << QStringLiteral("Nella Scheda Sede Interessata, per le sedi elencate di seguito, deve essere indicata la PERSONA DI "
                          "RIFERIMENTO. Correggere la situazione, e ritentare la stampa: \r\n\r\n- A 12 - 1001 - AULA MAGNA PARROCCHIA\r\n");
    QTest::newRow("C6 telephone") << UpdSedeOcc.arg("Tel=''")
        << QStringLiteral("Nella Scheda Sede Interessata, per le sedi elencate di seguito, deve essere indicato il NUMERO DI "
                          "TELEFONO. Correggere la situazione, e ritentare la stampa: \r\n\r\n- A 12 - 1001 - AULA MAGNA PARROCCHIA\r\n");
    // What the transmission file could not carry is refused here, while the editors still take a correction.
    const QString nonRiportabile = QStringLiteral(", che il file di trasmissione non può riportare così come è scritto.")
                                 + Correggere;
    // Only Ł and Ź are listed, in text order; the Ó between them is not reported.
    QTest::newRow("course name outside the code page")
        << QStringLiteral("UPDATE CorsiProp SET DenCorso='CORSO ŁÓDŹ' WHERE NumDoma=45 AND Corso='0002'")
        << "Il dato \"Denominazione del corso\" del corso 0002 della sede 1 della domanda 45 contiene i caratteri \"Ł\", "
           "\"Ź\"" + nonRiportabile;
    // Control characters appear as U+ codes rather than quoted: char(9) gives U+0009 and char(26)
    // gives U+001A.
    QTest::newRow("tab and Ctrl-Z in the bank")
        << UpdDomanda.arg("ContDesBanca='BANCA' || char(9) || 'DI TRENTO' || char(26)")
        << "Il dato \"Banca\" della domanda 45 contiene i caratteri U+0009, U+001A" + nonRiportabile;
    QTest::newRow("# in an occasional site's name") << UpdSedeOcc.arg("Denominazione='AULA #2'")
        << "Il dato \"Denominazione\" della sede 1001 della domanda 45 contiene il carattere \"#\"" + nonRiportabile;
    QTest::newRow("line feed in the legal seat's address") << UpdSedeLegale.arg("Indirizzo='VIA CAVOUR' || char(10) || '10'")
        << "Il dato \"Indirizzo della sede legale\" della domanda 45 contiene il carattere U+000A" + nonRiportabile;
    QTest::newRow("training type outside the code page")
        << QStringLiteral("UPDATE CorsiProp SET TipoFormazione='FŁ' WHERE NumDoma=45 AND SedeInteressata=1001")
        << "Il dato \"Tipo di formazione\" del corso 0001 della sede 1001 della domanda 45 contiene il carattere \"Ł\""
               + nonRiportabile;
}

// Splitting on ';' means no row may carry a semicolon inside a string literal.
void TestControlli::rules()
{
    QFETCH(QString, sql);
    QFETCH(QString, messaggio);
    AmbienteStampa amb;
    for (const QString &istruzione : sql.split(QLatin1Char(';')))
        amb.esegui(istruzione);
    QVERIFY(!ControllaDatiStampa());
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().text, messaggio);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Stampa non disponibile"));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Critical);
    // The wait cursor must also be released on the refusal path.
    QVERIFY(!Hourglass::isBusy());
}

// The road of a value stored by an earlier version: the final print refuses it and leaves the application
// unprinted, so its editors still take the correction; the file refuses the same value, naming it alike.
void TestControlli::finalPrintRefusedWhileTheDataCanBeCorrected()
{
    AmbienteStampa amb;
    amb.esegui(QStringLiteral("UPDATE CorsiProp SET DenCorso='CORSO ŁÓDŹ' WHERE NumDoma=45 AND Corso='0002'"));
    // The second argument marks the application as not yet printed, which
    // printedApplicationIsNotChecked shows to be what makes the check run.
    TestDatabase::setApplication(45, false);
    const QString dato = QStringLiteral("Il dato \"Denominazione del corso\" del corso 0002 della sede 1 della domanda 45 "
                                        "contiene i caratteri \"Ł\", \"Ź\"");
    ImpostaStampaDefinitiva(StampaDefinitiva);
    // The final-print mode is reset even when a failing QCOMPARE returns early.
    auto ripristina = qScopeGuard([] { ImpostaStampaDefinitiva({}); });
    {
        Trasmis finestra;
        // A print dialog opened by mistake is closed at once, and the test tells it.
        QStringList aperte;
        // Polls every 50 ms while click() runs the window's nested event loops, recording and
        // rejecting any modal dialog so the test cannot hang on it.
        QTimer chiudi;
        QObject::connect(&chiudi, &QTimer::timeout, [&aperte] {
            if (auto *dialogo = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                aperte.append(dialogo->objectName());
                dialogo->done(QDialog::Rejected);
            }
        });
        chiudi.start(50);
        finestra.cmdStampa->click();
        chiudi.stop();
        // An empty list means the refusal came before any print dialog opened.
        QCOMPARE(aperte, QStringList());
        QCOMPARE(UiScript::boxes().size(), 1);
        QCOMPARE(UiScript::lastBox().title, QStringLiteral("Stampa non disponibile"));
        QVERIFY2(UiScript::lastBox().text.startsWith(dato), qPrintable(UiScript::lastBox().text));
        // Sending and saving stay disabled because the refused print never completed.
        QVERIFY(!finestra.cmdSend->isEnabled());
        QVERIFY(!finestra.cmdSalva->isEnabled());
    }
    // The printed state is checked both in the global and in the stored column, and no PDF may
    // have been written.
    QVERIFY(!gDomandaStampata);
    QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT DomandaStampata FROM Domande WHERE NumDoma=45")).toBool(), false);
    QVERIFY(amb.fileCartella(QStringLiteral("*.pdf")).isEmpty());

    UiScript::clear();
    // File creation refuses the same value. Its first box starts with the same naming text, and no
    // KARVELOS_ file is left behind.
    QVERIFY(!CreaFile(45));
    QVERIFY(!UiScript::boxes().isEmpty());
    QVERIFY2(UiScript::boxes().at(0).text.startsWith(dato), qPrintable(UiScript::boxes().at(0).text));
    QVERIFY(amb.fileCartella(QStringLiteral("KARVELOS_*")).isEmpty());

    // Corrected, the application passes the checks again.
    amb.esegui(QStringLiteral("UPDATE CorsiProp SET DenCorso='CORSO LODZ' WHERE NumDoma=45 AND Corso='0002'"));
    UiScript::clear();
    QVERIFY(ControllaDatiStampa());
    QVERIFY(UiScript::boxes().isEmpty());
}

// With the application marked printed, the check passes silently even with the operator name
// missing. Once unmarked, the same data is refused.
void TestControlli::printedApplicationIsNotChecked()
{
    AmbienteStampa amb;
    amb.esegui(UpdDomanda.arg("DenominazioneOP=NULL"));
    TestDatabase::setApplication(45, true);
    QVERIFY(ControllaDatiStampa());
    QVERIFY(UiScript::boxes().isEmpty());
    TestDatabase::setApplication(45, false);
    QVERIFY(ControllaDatiStampa() == false);
}

// A missing IBAN is a question rather than a refusal. Answering No lets the check succeed after
// exactly one box.
void TestControlli::missingIbanAnsweredNoGoesOn()
{
    AmbienteStampa amb;
    amb.esegui(UpdDomanda.arg("ContIBAN=NULL"));
    UiScript::answerNext(MsgResult::No);
    QVERIFY(ControllaDatiStampa());
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Avviso assenza codice IBAN"));
    QVERIFY(UiScript::lastBox().text.endsWith(QStringLiteral("\r\nBloccare la stampa?")));

    UiScript::clear();
    // Answering Yes stops the check, which records the question and then a cancellation notice,
    // hence two boxes.
    UiScript::answerNext(MsgResult::Yes);
    QVERIFY(!ControllaDatiStampa());
    QCOMPARE(UiScript::boxes().size(), 2);
    QCOMPARE(UiScript::lastBox().text, QStringLiteral("Stampa annullata per consentire la compilazione del codice IBAN "
                                                      "nella sezione 1.3 - Dati Operatore."));
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Stampa non disponibile"));
}

// The check shows its progress in the main window's wait panel, which it finds among the shell's
// windows: the bar counts two steps a course and two more, and goes with the panel when the check ends.
void TestControlli::progressInTheMainWindow()
{
    AmbienteStampa amb;
    amb.esegui(UpdDomanda.arg("ContIBAN=NULL"));
    // Written to the settings before the main window is loaded.
    gFileIni().setSezione(QStringLiteral("Installazione"));
    gFileIni().Scrivi(QStringLiteral("Versione"), QStringLiteral("SERVER"));
    Main *m = Main::Carica();
    QVERIFY(m);
    bool barraVisibile = false;
    int massimo = 0;
    // Samples the bar when the IBAN question appears, which is while the check is still running.
    UiScript::setBoxObserver([&](const ShownBox &) {
        barraVisibile = !m->PB1()->isHidden();
        massimo = m->PB1()->maximum();
    });
    UiScript::answerNext(MsgResult::No);
    const bool esito = ControllaDatiStampa();
    UiScript::setBoxObserver({});
    QVERIFY(esito);
    QVERIFY(barraVisibile);
    // Three seeded courses at two steps each, plus two: 2 * 3 + 2 = 8.
    QCOMPARE(massimo, 2 * 3 + 2);
    QVERIFY(m->panel_Attesa()->isHidden());
    QVERIFY(m->PB1()->isHidden());
    // Released here so that no main window outlives this test.
    Main::Distruggi();
}

void TestControlli::dateAndPostcodeRules_data()
{
    QTest::addColumn<QString>("giorno");
    QTest::addColumn<QString>("mese");
    QTest::addColumn<QString>("anno");
    QTest::addColumn<bool>("valida");
    // Three empty parts are accepted, so the date counts as valid when left blank.
    QTest::newRow("nothing given") << "" << "" << "" << true;
    QTest::newRow("no leading zeros") << "1" << "2" << "1970" << true;
    QTest::newRow("29 February of a leap year") << "29" << "02" << "2008" << true;
    QTest::newRow("31 February") << "31" << "02" << "1970" << false;
    QTest::newRow("month 13") << "1" << "13" << "1970" << false;
    // A day and month without a year are refused.
    QTest::newRow("year missing") << "1" << "2" << "" << false;
    QTest::newRow("a sign") << "-1" << "2" << "1970" << false;
}

void TestControlli::dateAndPostcodeRules()
{
    QFETCH(QString, giorno);
    QFETCH(QString, mese);
    QFETCH(QString, anno);
    QFETCH(bool, valida);
    QCOMPARE(DataDomandaAccettabile(giorno, mese, anno), valida);
    QVERIFY(CapValido(QStringLiteral("00184")));
    // Rejected shapes: four digits, six digits, an exponent, a sign, a leading space and a comma.
    // QVERIFY2 names the string that passed.
    for (const char *cap : {"0018", "001844", "1e345", "-1234", " 1234", "12,34"})
        QVERIFY2(!CapValido(QLatin1String(cap)), cap);
}

int main(int argc, char **argv)
{
    // Lives for the whole run, around every test and every window the tests create.
    ApplicazioneKarvelos app(argc, argv);
    TestControlli test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controlli.moc"
