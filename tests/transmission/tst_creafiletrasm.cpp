#include "TestDatabase.h"
#include "TestSupport.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "platform/MessageBox.h"
#include "transmission/mdCreaFileTrasm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Application 1234 of operator A/12: the legal seat (site 1) with courses 0001 and 0002, an occasional
// site (1000) with one course; course 0001 of site 1 has two cost years.
const char *const domanda = R"SQL(
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP, TipoOper, CodFisc, LegNome,
  LegComNasc, LegProvNasc, LegGGNasc, LegMMNasc, LegAAAANasc, ProvCCIAA, CodCCIAA, AnnoCCIAA, AttEcono,
  Corrispondenza, ContDesBanca, ContAge, ContIndirAge, ContNumCC, ContIntCC, ContIBAN, DomandaStampata)
VALUES (1234, 'A', 12, '888', 1, 'FORMAZIONE ROSSI SRL', 'SR', '01234567890', 'Bianchi Mario', 'Forlì', 'FC',
  '05', '03', '1960', 'BO', '123456', '1990', 85321, 1, 'Banca Popolare', '00123', 'Via Roma 1', '000012345678',
  'FORMAZIONE ROSSI SRL', 'IT60X0542811101000000123456', 1);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione,
  CodComune, Cap, Indirizzo, Tel, Fax, Riferimento, Email)
VALUES (1234, 1, 'A', 12, 'SL', 'Sede di Bologna', '037006', '40121', 'Via Indipendenza 10', '051123456',
  '051654321', 'Rossi', 'info@rossi.it');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione,
  CodComune, Cap, Indirizzo, Tel)
VALUES (1234, 1000, 'A', 12, 'UO', 'Aula Comune di Imola', '037032', '40026', 'Piazza Matteotti 1', '0542111');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CodAsse, CodMisura,
  CodAzione, Tipologia, TipoFormazione, CodDest, CompoResp, DataAvvio, NumAll, NumeroGiornate,
  NumeroOrePerGiorn, Parametro, TotaleSpesa, CodGruppo, CodSpesa)
VALUES (1234, 1, '0001', 'A', 12, 'Cuoco di città', 'A', '1', '01', '10', 'FF', 3, NULL, '15/9/2018', 12, 3, 7.5,
  12.5, 1234.5, 'G1', 'S1'),
       (1234, 1, '0002', 'A', 12, 'Pasticcere', 'A', '1', '01', '10', '??', 3, NULL, '1/10/2018', 10, 5, 7.5,
  40, 0, 'G1', 'S2'),
       (1234, 1000, '0001', 'A', 12, 'Aiuto cuoco', 'B', '2', '03', '20', 'EL', 4, 1, '2/2/2019', 8, 2, 8,
  10.25, 1600, 'G2', 'S1');
INSERT INTO CorsiPropSpese (NumDoma, SedeInteressata, Corso, ProgrAnno) VALUES (1234, 1, '0001', 2), (1234, 1, '0001', 1);
)SQL";

// The file the application gives on 15 March 2026 with the sender mario@rossi.it, byte for byte.
const QByteArray atteso = QByteArray(
    "#Z#,#VUQ_ALLEGATO_PROPOSTA_CORSI_TOLM_2018#,#96#,#2018#,#A#,#12#,#888#,#RB#,#1234#,#203#,#20260315#\r\n"
    "#A#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#SR#,#01234567890#,#mario@rossi.it#,#1#,#Bianchi Mario#,#Forl\xEC#,#FC#,"
    "#05-03-1960#,#Banca Popolare#,#IT60X0542811101000000123456#,#00123#,#Via Roma 1#,#000012345678#,"
    "#FORMAZIONE ROSSI SRL#,#20260315#\r\n"
    "#B#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1#,#FORMAZIONE ROSSI SRL#,#037006#,#40121#,#Via Indipendenza 10#,##,##,"
    "#BO#,#123456#,#1990#,#85321#,#051123456#,#051654321#,#info@rossi.it#,#Rossi#,#20260315#\r\n"
    "#C#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1#,##,#SL#,#Sede di Bologna#,#037006#,#40121#,#Via Indipendenza 10#,"
    "#051123456#,#051654321#,#info@rossi.it#,#Rossi#,#20260315#\r\n"
    "#C#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1000#,#1#,#UO#,#Aula Comune di Imola#,#037032#,#40026#,"
    "#Piazza Matteotti 1#,#0542111#,##,##,##,#20260315#\r\n"
    "#E#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1#,##,#Cuoco di citt\xE0#,#0001#,#0#,#3#,#A#,#1#,#01#,#10#,#1#,#1#,#1#,"
    "#12#,#22#,#3#,#7,5#,#12.5#,#1234.50#,#15/9/2018#,#G1#,#S1#,#20260315#\r\n"
    "#E#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1#,##,#Cuoco di citt\xE0#,#0001#,#0#,#3#,#A#,#1#,#01#,#10#,#1#,#1#,#1#,"
    "#12#,#22#,#3#,#7,5#,#12.5#,#1234.50#,#15/9/2018#,#G1#,#S1#,#20260315#\r\n"
    "#E#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1#,##,#Pasticcere#,#0002#,#0#,#3#,#A#,#1#,#01#,#10#,#1#,#1#,#1#,"
    "#10#,#38#,#5#,#7,5#,#40#,#0.00#,#1/10/2018#,#G1#,#S2#,#20260315#\r\n"
    "#E#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1000#,#1#,#Aiuto cuoco#,#0001#,#0#,#4#,#B#,#2#,#03#,#20#,#1#,#1#,#1#,"
    "#8#,#16#,#2#,#8#,#10.25#,#1600.00#,#2/2/2019#,#G2#,#S1#,#20260315#\r\n"
    "#F#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1#,##,#Cuoco di citt\xE0#,#0001#,#0#,#FF#,#20260315#\r\n"
    "#F#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1#,##,#Cuoco di citt\xE0#,#0001#,#0#,#FF#,#20260315#\r\n"
    "#F#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1#,##,#Pasticcere#,#0002#,#0#,#??#,#20260315#\r\n"
    "#F#,#1234#,#96#,#2018#,#RB#,#A#,#12#,#1000#,#1#,#Aiuto cuoco#,#0001#,#0#,#EL#,#20260315#\r\n"
    "#Z#,#EOF#\r\n");

const QString nomeFile = QStringLiteral("KARVELOS_888_1234.A12");

QByteArray leggi(const TestProgramFolder &cartella, const QString &nome)
{
    QFile f(cartella.file(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestCreaFileTrasm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileCompleto();
    void nomeDebug();
    void carattereFuoriCodice();
    void ripresaDebugSenzaRigheDoppie();
    void numeri_data();
    void numeri();
    void valoreRifiutato_data();
    void valoreRifiutato();
    void rifiutoDiceCosaFare_data();
    void rifiutoDiceCosaFare();
    void precedenteNonRimovibile();
    void attivitaEconomicaAssente();
    void anomalie_data();
    void anomalie();
    void controllaRighe_data();
    void controllaRighe();

private:
    std::unique_ptr<TestProgramFolder> m_cartella;
};

void TestCreaFileTrasm::init()
{
    m_cartella = std::make_unique<TestProgramFolder>();
    TestDatabase::createAndOpen(*m_cartella, TestDatabase::sampleOperator() + QString::fromUtf8(domanda));
    ImpostaOrologioTrasmissione([] { return QDate(2026, 3, 15); });
    ImpostaRigaComando({});
    gEmailMittente = QStringLiteral("mario@rossi.it");
    gNomeFileTrasm = QStringLiteral("vecchio");
}

void TestCreaFileTrasm::cleanup()
{
    CorsiDB.close();
    ImpostaOrologioTrasmissione({});
    ImpostaRigaComando({});
    gEmailMittente.clear();
    m_cartella.reset();
}

void TestCreaFileTrasm::fileCompleto()
{
    // The context names another operator: the file takes the application's own row.
    TestDatabase::setApplication(77);
    gGrupOpe = QStringLiteral("B");
    QVERIFY(CreaFile(1234));
    QCOMPARE(gNomeFileTrasm, nomeFile);
    QCOMPARE(leggi(*m_cartella, nomeFile), atteso);
    QVERIFY(UiScript::boxes().isEmpty());
    // The shared recordsets are left closed and without filter.
    QVERIFY(!DE.rsDomande.isOpen());
    QVERIFY(!DE.rsQryCorsiPropSpese.isOpen());
    QVERIFY(DE.rsQryCorsiPropSpese.filter().isEmpty());

    // A second creation rewrites the same file from scratch.
    QVERIFY(CreaFile(1234));
    QCOMPARE(leggi(*m_cartella, nomeFile), atteso);
}

void TestCreaFileTrasm::nomeDebug()
{
    ImpostaRigaComando({QStringLiteral("DEBUG")});
    QVERIFY(CreaFile(1234));
    QCOMPARE(gNomeFileTrasm, QStringLiteral("DEBUG_") + nomeFile);
    QCOMPARE(leggi(*m_cartella, gNomeFileTrasm), atteso);
    QCOMPARE(UiScript::boxes().size(), 2);
    QCOMPARE(UiScript::boxes().at(0).text,
             QStringLiteral("Modifico il nome dell'allegato per evitare che venga erroneamente acquisito."));
    QCOMPARE(UiScript::boxes().at(1).text, QStringLiteral("Il nome dell'allegato è: DEBUG_") + nomeFile);
    QVERIFY(!QFile::exists(m_cartella->file(nomeFile)));
}

void TestCreaFileTrasm::carattereFuoriCodice()
{
    // The code page's own characters of 0x80-0x9F travel as their bytes, next to the Latin-1 ones.
    CorsiDB.execute(QStringLiteral("UPDATE Domande SET LegNome=?"), {QString::fromUtf8("D’Alò Œdipe € Šimon")});
    QVERIFY(CreaFile(1234));
    QByteArray conIlNome = atteso;
    conIlNome.replace("#Bianchi Mario#", "#D\x92" "Al\xF2 \x8C" "dipe \x80 \x8Aimon#");
    QCOMPARE(leggi(*m_cartella, nomeFile), conIlNome);
    QVERIFY(UiScript::boxes().isEmpty());
}

// Under DEBUG a course line that fails once is tried again: the block starts afresh, so the E lines
// written before the failure are not written twice.
void TestCreaFileTrasm::ripresaDebugSenzaRigheDoppie()
{
    ImpostaRigaComando({QStringLiteral("DEBUG")});
    CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET Parametro = NULL WHERE Corso = '0002'"));
    int riprese = 0;
    UiScript::setBoxObserver([&riprese](const ShownBox &box) {
        if (box.text == QLatin1String("Resume") && ++riprese == 1)
            CorsiDB.execute(QStringLiteral("UPDATE CorsiProp SET Parametro = 40 WHERE Corso = '0002'"));
    });
    const bool creato = CreaFile(1234);
    UiScript::setBoxObserver({});
    QVERIFY(creato);
    QCOMPARE(riprese, 1);
    QCOMPARE(leggi(*m_cartella, gNomeFileTrasm), atteso);
}

void TestCreaFileTrasm::numeri_data()
{
    QTest::addColumn<double>("ore");
    QTest::addColumn<double>("giornate");
    QTest::addColumn<int>("oreTotali");
    QTest::addColumn<double>("importo");
    QTest::addColumn<QString>("testoImporto");

    QTest::newRow("3 x 7,5") << 7.5 << 3.0 << 22 << 1234.5 << "1234.50";
    QTest::newRow("5 x 7,5") << 7.5 << 5.0 << 38 << 0.0 << "0.00";
    QTest::newRow("half to the even neighbour up") << 23.5 << 1.0 << 24 << 1234567.891 << "1234567.89";
    QTest::newRow("whole hours") << 8.0 << 20.0 << 160 << 0.125 << "0.13";
}

void TestCreaFileTrasm::numeri()
{
    QFETCH(double, ore);
    QFETCH(double, giornate);
    QFETCH(int, oreTotali);
    QFETCH(double, importo);
    QFETCH(QString, testoImporto);
    QCOMPARE(OreTotaliCorso(ore, giornate), oreTotali);
    QCOMPARE(ImportoTrasmissione(importo), testoImporto);
    QCOMPARE(VirgolaInPunto(QStringLiteral("1,234,5")), QStringLiteral("1.234,5"));
    QCOMPARE(VirgolaInPunto(QStringLiteral("40")), QStringLiteral("40"));
}

// A value the file cannot carry as it is stops the creation before anything is written, and the message
// says where the user finds it: the application, the site or course, the field and the character.
void TestCreaFileTrasm::valoreRifiutato_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("carattere");
    QTest::addColumn<QString>("titolo");

    QTest::newRow("# in a course name") << "UPDATE CorsiProp SET DenCorso='Corso #2' WHERE Corso='0002'"
                                        << "\"Denominazione del corso\" del corso 0002 della sede 1"
                                        << "il carattere \"#\"," << "Creazione file di trasmissione - ScriviRec_E";
    QTest::newRow("line feed in the legal representative")
        << "UPDATE Domande SET LegNome='Bianchi' || char(10) || 'Mario'" << "\"Legale rappresentante\""
        << "il carattere U+000A," << "Creazione file di trasmissione - ScriviRec_A";
    QTest::newRow("carriage return in a site's address")
        << "UPDATE CorsiSediInteressate SET Indirizzo='Piazza' || char(13) || 'Matteotti' WHERE SedeInteressata=1000"
        << "\"Indirizzo\" della sede 1000" << "il carattere U+000D," << "Creazione file di trasmissione - ScriviRec_C";
    // The control characters the boxes refuse: a tab splits nothing but is no part of a value, and Ctrl-Z
    // ends a text file for many readers.
    QTest::newRow("A: tab and Ctrl-Z in the bank")
        << "UPDATE Domande SET ContDesBanca='BANCA' || char(9) || 'DI TRENTO' || char(26)" << "\"Banca\""
        << "i caratteri U+0009, U+001A," << "Creazione file di trasmissione - ScriviRec_A";
    QTest::newRow("B: NUL in the legal seat's contact")
        << "UPDATE CorsiSediInteressate SET Riferimento='Rossi' || char(0) WHERE SedeInteressata=1"
        << "\"Referenti della sede legale\"" << "il carattere U+0000," << "Creazione file di trasmissione - ScriviRec_B";
    QTest::newRow("E: Ctrl-Z in a course name")
        << "UPDATE CorsiProp SET DenCorso='Aiuto' || char(26) || 'cuoco' WHERE SedeInteressata=1000"
        << "\"Denominazione del corso\" del corso 0001 della sede 1000" << "il carattere U+001A,"
        << "Creazione file di trasmissione - ScriviRec_E";
    QTest::newRow("F: DEL in the training type") << "UPDATE CorsiProp SET TipoFormazione='F' || char(127) WHERE Corso='0002'"
                                               << "\"Tipo di formazione\" del corso 0002 della sede 1"
                                               << "il carattere U+007F," << "Creazione file di trasmissione - ScriviRec_E";
    // Outside the code page, stored by a database written before the boxes refused it.
    QTest::newRow("A: legal representative") << "UPDATE Domande SET LegNome='Łukasz Rossi'"
                                             << "\"Legale rappresentante\"" << "il carattere \"Ł\","
                                             << "Creazione file di trasmissione - ScriviRec_A";
    QTest::newRow("B: the legal seat's address")
        << "UPDATE CorsiSediInteressate SET Indirizzo='Ulica Łódź 5' WHERE SedeInteressata=1"
        << "\"Indirizzo della sede legale\"" << "i caratteri \"Ł\", \"ź\"," << "Creazione file di trasmissione - ScriviRec_B";
    QTest::newRow("C: a site's name")
        << "UPDATE CorsiSediInteressate SET Denominazione='Aula 😀' WHERE SedeInteressata=1000"
        << "\"Denominazione\" della sede 1000" << "il carattere \"😀\"," << "Creazione file di trasmissione - ScriviRec_C";
    QTest::newRow("C: an invisible character in a telephone")
        << "UPDATE CorsiSediInteressate SET Tel='0542' || char(8203) || '111' WHERE SedeInteressata=1000"
        << "\"Telefono\" della sede 1000" << "il carattere U+200B," << "Creazione file di trasmissione - ScriviRec_C";
    QTest::newRow("E: a course name") << "UPDATE CorsiProp SET DenCorso='CORSO ŁÓDŹ BIS' WHERE Corso='0002'"
                                      << "\"Denominazione del corso\" del corso 0002 della sede 1"
                                      << "i caratteri \"Ł\", \"Ź\"," << "Creazione file di trasmissione - ScriviRec_E";
    // The five controls of the bytes the code page leaves undefined are outside it too.
    QTest::newRow("E: U+0081 in a course name")
        << "UPDATE CorsiProp SET DenCorso='A' || char(129) || 'B' WHERE Corso='0001' AND SedeInteressata=1000"
        << "\"Denominazione del corso\" del corso 0001 della sede 1000" << "il carattere U+0081,"
        << "Creazione file di trasmissione - ScriviRec_E";
    QTest::newRow("F: the training type") << "UPDATE CorsiProp SET TipoFormazione='FŁ' WHERE Corso='0002'"
                                          << "\"Tipo di formazione\" del corso 0002 della sede 1"
                                          << "il carattere \"Ł\"," << "Creazione file di trasmissione - ScriviRec_E";
}

void TestCreaFileTrasm::valoreRifiutato()
{
    QFETCH(QString, sql);
    QFETCH(QString, campo);
    QFETCH(QString, carattere);
    QFETCH(QString, titolo);
    // A complete file of an earlier creation stands under the name; the failed one must not leave it.
    QVERIFY(CreaFile(1234));
    CorsiDB.execute(sql);
    UiScript::clear();

    QVERIFY(!CreaFile(1234));
    QCOMPARE(gNomeFileTrasm, QString());
    QVERIFY(!QFileInfo::exists(m_cartella->file(nomeFile)));
    QCOMPARE(UiScript::boxes().size(), 2);
    const QString testo = UiScript::boxes().at(0).text;
    QCOMPARE(UiScript::boxes().at(0).title, titolo);
    QVERIFY2(testo.contains(QStringLiteral("Il dato ") + campo + QStringLiteral(" della domanda 1234 contiene ")),
             qPrintable(testo));
    QVERIFY2(testo.contains(carattere), qPrintable(testo));
    QCOMPARE(UiScript::boxes().at(0).icon, MsgIcon::Critical);
    QCOMPARE(UiScript::boxes().at(1).title, QStringLiteral("Creazione file di trasmissione - Nomina_e_Crea"));
    QCOMPARE(UiScript::boxes().at(1).text,
             QStringLiteral("Errore  0 --> \n\rdurante la creazione del file di trasmissione con i dati della domanda"));
    QVERIFY(QDir(m_cartella->path()).entryList({QStringLiteral("KARVELOS_*")}, QDir::Files).isEmpty());
}

// Before the final print the value is corrected in its editor; after it no editor takes it, and the box
// says what the user can do then.
void TestCreaFileTrasm::rifiutoDiceCosaFare_data()
{
    QTest::addColumn<int>("stampata");
    QTest::addColumn<QString>("cosaFare");
    QTest::newRow("printed") << 1
                             << "La domanda è già stampata in forma definitiva: per correggere il dato contattare il "
                                "servizio di assistenza VUQ riportando questo messaggio.";
    QTest::newRow("not printed") << 0 << "correggere il dato e ripetere l'operazione.";
}

void TestCreaFileTrasm::rifiutoDiceCosaFare()
{
    QFETCH(int, stampata);
    QFETCH(QString, cosaFare);
    CorsiDB.execute(QStringLiteral("UPDATE Domande SET DomandaStampata=?, LegNome='Łukasz'"), {stampata});
    QVERIFY(!CreaFile(1234));
    QVERIFY(!UiScript::boxes().isEmpty());
    const QString testo = UiScript::boxes().at(0).text;
    QVERIFY2(testo.endsWith(cosaFare), qPrintable(testo));
    QCOMPARE(testo.contains(QStringLiteral("correggere il dato e ripetere")), stampata == 0);
}

// What stands under the file's name and cannot be removed (here a folder) stops the creation before
// anything is written, and says why.
void TestCreaFileTrasm::precedenteNonRimovibile()
{
    QVERIFY(QDir(m_cartella->path()).mkpath(nomeFile + QStringLiteral("/dentro")));
    QVERIFY(!CreaFile(1234));
    QCOMPARE(gNomeFileTrasm, QString());
    QVERIFY(!UiScript::boxes().isEmpty());
    QCOMPARE(UiScript::boxes().at(0).title, QStringLiteral("Creazione file di trasmissione - Nomina_e_Crea"));
    QVERIFY2(UiScript::boxes().at(0).text.startsWith(QStringLiteral("Errore  70 --> ")),
             qPrintable(UiScript::boxes().at(0).text));
    QVERIFY(QFileInfo(m_cartella->file(nomeFile + QStringLiteral("/dentro"))).isDir());
}

void TestCreaFileTrasm::attivitaEconomicaAssente()
{
    CorsiDB.execute(QStringLiteral("UPDATE Domande SET AttEcono=NULL, LegGGNasc=NULL, LegMMNasc=NULL"));
    QVERIFY(CreaFile(1234));
    const QList<QByteArray> righe = leggi(*m_cartella, nomeFile).split('\n');
    QVERIFY(righe.at(1).contains(",#--1960#,"));
    QVERIFY(righe.at(2).contains(",#1990#,##,#051123456#,"));
}

void TestCreaFileTrasm::anomalie_data()
{
    QTest::addColumn<qint32>("numero");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("titolo");

    QTest::newRow("no application row") << 999 << QString()
                                        << "ANOMALIA: domanda non trovata nella tavola delle domande. Impossibile continuare"
                                        << "Creazione file di trasmissione - NomeFile";
    QTest::newRow("no legal seat") << 1234 << "UPDATE CorsiSediInteressate SET TipoCompo='UL' WHERE SedeInteressata=1"
                                   << "ANOMALIA: Sede Legale dell'Operatore Presentatore non trovata. Impossibile continuare"
                                   << "Creazione file di trasmissione - ScriviRec_B";
    QTest::newRow("no course") << 1234 << "DELETE FROM CorsiProp"
                               << "ANOMALIA: nessuna sede interessata trovata. Impossibile continuare"
                               << "Creazione file di trasmissione - ScriviRec_C";
}

void TestCreaFileTrasm::anomalie()
{
    QFETCH(qint32, numero);
    QFETCH(QString, sql);
    QFETCH(QString, testo);
    QFETCH(QString, titolo);
    if (!sql.isEmpty())
        CorsiDB.execute(sql);
    QVERIFY(!CreaFile(numero));
    QCOMPARE(gNomeFileTrasm, QString());
    QVERIFY(!UiScript::boxes().isEmpty());
    QCOMPARE(UiScript::boxes().at(0).text, testo);
    QCOMPARE(UiScript::boxes().at(0).title, titolo);
    QVERIFY(QDir(m_cartella->path()).entryList({QStringLiteral("KARVELOS_*")}, QDir::Files).isEmpty());
}

void TestCreaFileTrasm::controllaRighe_data()
{
    QTest::addColumn<QByteArray>("contenuto");
    QTest::addColumn<bool>("esito");

    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("every head") << QByteArray("#Z#,#a#\r\n#A#\r\n#B#\r\n#C#\r\n#E#\r\n#F#\r\n#Z#,#EOF#\r\n") << true;
    QTest::newRow("a bare line feed stays in its line") << QByteArray("#A#,#a\nb#\r\n#Z#,#EOF#\r\n") << true;
    QTest::newRow("a carriage return splits a line") << QByteArray("#A#,#a\rb#\r\n#Z#,#EOF#\r\n") << false;
    QTest::newRow("unknown head") << QByteArray("#Z#\r\n#D#,#x#\r\n") << false;
    QTest::newRow("small letters") << QByteArray("#z#,#EOF#\r\n") << false;
}

void TestCreaFileTrasm::controllaRighe()
{
    QFETCH(QByteArray, contenuto);
    QFETCH(bool, esito);
    QFile f(m_cartella->file(QStringLiteral("prova.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenuto);
    f.close();
    QCOMPARE(ControllaRighe(QStringLiteral("prova.txt")), esito);
}

QTEST_MAIN(TestCreaFileTrasm)
#include "tst_creafiletrasm.moc"
