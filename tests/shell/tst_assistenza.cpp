#include "TestDatabase.h"
#include "TestSupport.h"

#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/Zip.h"
#include "shell/Avvio.h"
#include "shell/Browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

namespace {

// A program folder with its settings file and its database open as CorsiDB; application 57 of A/12.
struct Installazione {
    TestProgramFolder pf;
    QString db;
    Installazione()
    {
        TestDatabase::useSettingsFile(pf);
        db = TestDatabase::createAndOpen(pf, TestDatabase::sampleOperator());
        gPathApp = pf.path() + QLatin1Char('/');
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        gFileIni().Scrivi(QStringLiteral("Database"), db);
        TestDatabase::setApplication(57);
        gServer = QStringLiteral("https://127.0.0.1:8443");
        gCredenziali = QStringLiteral("karvelos:Prova2018@");
        FissaGiornoRichiesta(QDate::currentDate());
    }
    ~Installazione()
    {
        FissaGiornoRichiesta(QDate());
        CorsiDB.close();
    }
    QString archivioDiOggi() const
    {
        return pf.file(NomeArchivioAssistenza(GiornoRichiesta(), gGrupOpe, gOperatore, gNumDoma));
    }
};

QString etichetta(Browser *b)
{
    return b->findChild<QLabel *>(QStringLiteral("Label1"))->text();
}

void premi(Browser *b, const char *nome)
{
    QPushButton *p = b->findChild<QPushButton *>(QString::fromLatin1(nome));
    QVERIFY2(p, nome);
    p->click();
}

} // namespace

class tst_Assistenza : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UiScript::enable();
        UiScript::clear();
        AzzeraTerminazione();
    }
    void cleanup() { AzzeraTerminazione(); }

    void nomeArchivio_data();
    void nomeArchivio();
    void memoria_data();
    void memoria();
    void memoriaDaMeminfo();
    void sistemaOperativo();
    void parametri();
    void indirizzoSenzaCredenziali();
    void richiesta();
    void paginaNonApribile_data();
    void paginaNonApribile();
    void esciSenzaRichiesta();
    void archivioNonCreabile();
    void senzaFileIni();
    void comandoPrincipale();
};

void tst_Assistenza::nomeArchivio_data()
{
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QString>("grupOpe");
    QTest::addColumn<QString>("operatore");
    QTest::addColumn<int>("numDoma");
    QTest::addColumn<QString>("nome");
    QTest::newRow("example") << QDate(2018, 3, 9) << "B" << "1234" << 57 << "KARVELOS_09-03-2018_B1234-0057.zip";
    QTest::newRow("one digit") << QDate(2018, 12, 31) << "A" << "12" << 7 << "KARVELOS_31-12-2018_A12-0007.zip";
    QTest::newRow("four digits") << QDate(2020, 1, 1) << "B" << "1234" << 1234 << "KARVELOS_01-01-2020_B1234-1234.zip";
    QTest::newRow("five digits") << QDate(2020, 1, 1) << "B" << "1" << 12345 << "KARVELOS_01-01-2020_B1-12345.zip";
}

void tst_Assistenza::nomeArchivio()
{
    QFETCH(QDate, data);
    QFETCH(QString, grupOpe);
    QFETCH(QString, operatore);
    QFETCH(int, numDoma);
    QFETCH(QString, nome);
    QCOMPARE(NomeArchivioAssistenza(data, grupOpe, operatore, numDoma), nome);
}

void tst_Assistenza::memoria_data()
{
    const quint64 mb = 1048576;
    QTest::addColumn<quint64>("byte");
    QTest::addColumn<QString>("megabyte");
    QTest::newRow("512 MB") << 512 * mb << "512";
    QTest::newRow("zero") << quint64(0) << "0";
    QTest::newRow("half to even down") << (mb / 2) << "0";
    QTest::newRow("half to even up") << (mb + mb / 2) << "2";
    QTest::newRow("half to even 2.5") << (2 * mb + mb / 2) << "2";
    QTest::newRow("just above half") << (2 * mb + mb / 2 + 1) << "3";
    QTest::newRow("beyond 32 bits") << (8192 * mb) << "8192";
}

void tst_Assistenza::memoria()
{
    QFETCH(quint64, byte);
    QFETCH(QString, megabyte);
    const QString testo = DescrizioneMemoria(byte, byte, byte, byte);
    const QString m = megabyte + QStringLiteral("MB");
    QCOMPARE(testo, QStringLiteral("     Total RAM = ") + m + QStringLiteral("\r\n     Available RAM = ") + m
                        + QStringLiteral("\r\n     Total Virtual Memory = ") + m
                        + QStringLiteral("\r\n     Available Virtual Memory = ") + m);
}

void tst_Assistenza::memoriaDaMeminfo()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("meminfo"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MemTotal:         524288 kB\nMemFree:  1000 kB\nMemAvailable:     262144 kB\n"
            "CommitLimit:     1048576 kB\nCommitted_AS:     786432 kB\n");
    f.close();
    QCOMPARE(LeggiMemoria(file), DescrizioneMemoria(512ull << 20, 256ull << 20, 1024ull << 20, 256ull << 20));
    // More committed than the limit: nothing is left, not a wrapped-around number.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("CommitLimit: 1024 kB\nCommitted_AS: 4096 kB\n");
    f.close();
    QCOMPARE(LeggiMemoria(file), DescrizioneMemoria(0, 0, 1 << 20, 0));
    QCOMPARE(LeggiMemoria(dir.filePath(QStringLiteral("manca"))), DescrizioneMemoria(0, 0, 0, 0));
}

void tst_Assistenza::sistemaOperativo()
{
    QCOMPARE(DescrizioneSistema(QStringLiteral("LINUX Debian GNU/Linux 12"), QStringLiteral("6.1.0-18-amd64")),
             QStringLiteral("     LINUX Debian GNU/Linux 12\r\n     Versione: 6.1.0-18-amd64"));
    QCOMPARE(DescrizioneSistema(QString(), QStringLiteral("6.1.0")), QStringLiteral("     ?\r\n     Versione: 0.0.0"));
    const QStringList righe = LeggiSistemaOperativo().split(QStringLiteral("\r\n"));
    QCOMPARE(righe.size(), 2);
    QVERIFY(righe.at(0).startsWith(QStringLiteral("     ")));
    QVERIFY(righe.at(1).startsWith(QStringLiteral("     Versione: ")));
}

void tst_Assistenza::parametri()
{
    TestProgramFolder pf;
    DatiAssistenza dati;
    dati.grupOpe = QStringLiteral("A");
    dati.operatore = QStringLiteral("12");
    dati.denominazione = QStringLiteral("ROSSI & FIGLI = S.R.L.+ C%20");
    dati.sistemaOperativo = QStringLiteral("     LINUX X\r\n     Versione: 6.1");
    dati.versioneBrowser = QString();
    dati.memoria = DescrizioneMemoria(512ull << 20, 0, 0, 0);
    dati.fileZip = pf.file(QStringLiteral("KARVELOS_09-03-2018_A12-0057.zip"));

    // No e-mail address stored yet.
    QString query = ComponiParametriAssistenza(dati);
    QStringList chiavi;
    for (const QString &coppia : query.split(QLatin1Char('&')))
        chiavi << coppia.section(QLatin1Char('='), 0, 0);
    QCOMPARE(chiavi, QStringList({"fr", "su", "g", "c", "d", "cp", "so", "h", "ie", "mem", "tel", "rif", "prb", "ap",
                                  "file"}));
    QVERIFY2(query.contains(QStringLiteral("&d=ROSSI%20%26%20FIGLI%20%3D%20S.R.L.%2B%20C%2520&")), qPrintable(query));
    QVERIFY(query.contains(QStringLiteral("&so=%20%20%20%20%20LINUX%20X%0D%0A%20%20%20%20%20Versione%3A%206.1&")));
    QVERIFY(query.startsWith(QStringLiteral("fr=Indirizzo%20e-mail...&")));
    QVERIFY(query.contains(QStringLiteral("&cp=&")));
    QVERIFY(query.contains(QStringLiteral("&ie=&")));

    const QUrlQuery letta(query);
    QCOMPARE(letta.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded), dati.denominazione);
    QCOMPARE(letta.queryItemValue(QStringLiteral("so"), QUrl::FullyDecoded), dati.sistemaOperativo);
    QCOMPARE(letta.queryItemValue(QStringLiteral("mem"), QUrl::FullyDecoded), dati.memoria);
    QCOMPARE(letta.queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded), dati.fileZip);
    QCOMPARE(letta.queryItemValue(QStringLiteral("su"), QUrl::FullyDecoded),
             QStringLiteral("KARVELOS (ver. ") + VersioneProgramma() + QLatin1Char(')'));
    QCOMPARE(letta.queryItemValue(QStringLiteral("ap"), QUrl::FullyDecoded), QStringLiteral("KARVELOS"));
    QVERIFY(letta.queryItemValue(QStringLiteral("h"), QUrl::FullyDecoded).contains(QLatin1Char('@')));

    ImpostaPerProva(QStringLiteral("E-Mail"), QStringLiteral("mario+rossi@esempio.it"));
    query = ComponiParametriAssistenza(dati);
    QVERIFY(query.startsWith(QStringLiteral("fr=mario%2Brossi%40esempio.it&")));
}

void tst_Assistenza::indirizzoSenzaCredenziali()
{
    const QUrl u = IndirizzoPaginaAssistenza(QStringLiteral("https://karvelos:Prova2018@127.0.0.1:8443"),
                                             QStringLiteral("fr=a%20b&g=A"));
    QCOMPARE(u.toString(QUrl::FullyEncoded),
             QStringLiteral("https://127.0.0.1:8443/cgi-bin/fp/upload/form_allegato_bin_upload.cgi?fr=a%20b&g=A"));
    QVERIFY(u.userInfo().isEmpty());
}

void tst_Assistenza::richiesta()
{
    Installazione inst;
    // An archive of an earlier request of the same day is replaced.
    {
        QFile vecchio(inst.archivioDiOggi());
        QVERIFY(vecchio.open(QIODevice::WriteOnly));
        vecchio.write("non un archivio");
    }
    gDenominazioneOP = QStringLiteral("FORMAZIONE & ROSSI SRL");
    QPointer<Browser> b = new Browser;
    b->show();
    QCOMPARE(etichetta(b), QStringLiteral("Verifica che la connessione a internet sia attiva e premi il pulsante LogIn"));
    QCOMPARE(b->TestoVersioneBrowser(), QStringLiteral("     Internet Explorer non trovato"));
    QCOMPARE(b->size(), QSize(692, 567));
    const QRect schermo = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(b->frameGeometry().center().x() - schermo.center().x()) <= 4);
    QVERIFY(qAbs(b->frameGeometry().center().y() - schermo.center().y()) <= 4);

    for (int volta = 1; volta <= 2; ++volta) {
        premi(b, "Command2");
        QVERIFY(CorsiDB.isOpen());
        QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM CorsiOper")).toInt(), 1);
        QVERIFY(!Hourglass::isBusy());
        QCOMPARE(etichetta(b), QStringLiteral("Collegamento effettuato"));
        QCOMPARE(gFileZipAssistenza, inst.archivioDiOggi());
        QVERIFY(UiScript::boxes().isEmpty());

        QStringList nomi;
        QVERIFY(Zip::entryNames(gFileZipAssistenza, &nomi));
        QCOMPARE(nomi, QStringList{QFileInfo(inst.db).fileName()});
        QTemporaryDir fuori;
        QStringList estratti;
        QVERIFY(Zip::unzip(gFileZipAssistenza, fuori.path(), nomi, &estratti));
        QCOMPARE(estratti.size(), 1);
        // A copy through the database's own backup: the same rows, sound, though not the same bytes.
        Connection copia;
        copia.open(estratti.at(0), TestDatabase::password());
        QCOMPARE(copia.scalar(QStringLiteral("SELECT count(*) FROM CorsiOper")).toInt(), 1);
        QCOMPARE(copia.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        copia.close();

        QCOMPARE(UiScript::openedUrls().size(), volta);
        const QUrl u(UiScript::openedUrls().constLast());
        QCOMPARE(u.scheme(), QStringLiteral("https"));
        QCOMPARE(u.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(u.port(), 8443);
        QCOMPARE(u.path(), QStringLiteral("/cgi-bin/fp/upload/form_allegato_bin_upload.cgi"));
        QVERIFY(u.userInfo().isEmpty());
        QVERIFY(!UiScript::openedUrls().constLast().contains(QStringLiteral("Prova2018")));
        QCOMPARE(u.query(QUrl::FullyEncoded), gParametriAssistenza);
        const QUrlQuery q(u);
        QCOMPARE(q.queryItemValue(QStringLiteral("g"), QUrl::FullyDecoded), QStringLiteral("A"));
        QCOMPARE(q.queryItemValue(QStringLiteral("c"), QUrl::FullyDecoded), QStringLiteral("12"));
        QCOMPARE(q.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded), gDenominazioneOP);
        QCOMPARE(q.queryItemValue(QStringLiteral("so"), QUrl::FullyDecoded), b->TestoSistemaOperativo());
        QCOMPARE(q.queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded), gFileZipAssistenza);
        QVERIFY(q.queryItemValue(QStringLiteral("mem"), QUrl::FullyDecoded).startsWith(QStringLiteral("     Total RAM = ")));
        QCOMPARE(q.queryItemValue(QStringLiteral("ie"), QUrl::FullyDecoded),
                 QStringLiteral("     Internet Explorer non trovato"));
    }
    premi(b, "Command1");
    QTRY_VERIFY(b.isNull());
    QVERIFY(CorsiDB.isOpen());
    QVERIFY(QFileInfo::exists(inst.archivioDiOggi()));
}

void tst_Assistenza::paginaNonApribile_data()
{
    QTest::addColumn<QList<int>>("risposte");
    QTest::addColumn<int>("tentativi");
    QTest::newRow("Riprova each time: three tries") << QList<int>{} << 3;
    QTest::newRow("Annulla at once") << QList<int>{int(MsgResult::Cancel)} << 1;
    QTest::newRow("Riprova, then Annulla") << QList<int>{int(MsgResult::Retry), int(MsgResult::Cancel)} << 2;
}

void tst_Assistenza::paginaNonApribile()
{
    // No program opens web pages: the user is told each time and chooses to try again, up to three tries.
    QFETCH(QList<int>, risposte);
    QFETCH(int, tentativi);
    Installazione inst;
    UiScript::failOpeningUrls();
    for (int r : risposte)
        UiScript::answerNext(MsgResult(r));
    QPointer<Browser> b = new Browser;
    b->show();
    premi(b, "Command2");
    QCOMPARE(UiScript::openedUrls().size(), tentativi);
    QCOMPARE(UiScript::boxes().size(), tentativi);
    for (int i = 0; i < tentativi; ++i) {
        const ShownBox box = UiScript::boxes().at(i);
        QCOMPARE(box.title, QStringLiteral("Errore durante l'invio della posta"));
        QVERIFY(box.text.startsWith(QStringLiteral("Errore 5\r\n")));
        QCOMPARE(box.icon, MsgIcon::Critical);
        QVERIFY(!box.text.contains(QStringLiteral("Prova2018")));
        // The last try offers nothing more to choose.
        QCOMPARE(box.buttons, i < 2 ? MsgButtons::RetryCancel : MsgButtons::Ok);
    }
    // The box the user is left with says what to do instead: send the archive, named by its full path.
    QVERIFY(QFileInfo::exists(inst.archivioDiOggi()));
    QVERIFY2(UiScript::lastBox().text.endsWith(
                 QStringLiteral("\r\n\r\nPer richiedere assistenza inviare per e-mail al servizio di assistenza (")
                 + QStringLiteral("assistenza.vuq@karvelos.invalid) l'archivio appena creato:\r\n") + inst.archivioDiOggi()),
             qPrintable(UiScript::lastBox().text));
    QCOMPARE(etichetta(b), QStringLiteral("Collegamento non riuscito"));
    QVERIFY(CorsiDB.isOpen());
    premi(b, "Command1");
    QTRY_VERIFY(b.isNull());
}

void tst_Assistenza::esciSenzaRichiesta()
{
    Installazione inst;
    const quint64 generazione = CorsiDB.generation();
    QPointer<Browser> b = new Browser;
    b->show();
    premi(b, "Command1");
    QTRY_VERIFY(b.isNull());
    QVERIFY(CorsiDB.isOpen());
    QCOMPARE(CorsiDB.generation(), generazione);
    QVERIFY(!QFileInfo::exists(inst.archivioDiOggi()));
    QVERIFY(UiScript::openedUrls().isEmpty());
}

void tst_Assistenza::archivioNonCreabile()
{
    Installazione inst;
    // Something that cannot be removed stands where the archive goes.
    QVERIFY(QDir().mkpath(inst.archivioDiOggi() + QStringLiteral("/dentro")));
    QPointer<Browser> b = new Browser;
    b->show();
    premi(b, "Command2");
    QCOMPARE(UiScript::boxes().size(), 1);
    const ShownBox box = UiScript::lastBox();
    QCOMPARE(box.title, QStringLiteral("Errore"));
    QCOMPARE(box.icon, MsgIcon::Critical);
    QCOMPARE(box.text, QStringLiteral("Errore 70\r\n") + RuntimeError::descriptionOf(70));
    QVERIFY(!Hourglass::isBusy());
    QTRY_VERIFY(b.isNull());
    QVERIFY(CorsiDB.isOpen());
    QCOMPARE(CorsiDB.scalar(QStringLiteral("SELECT count(*) FROM CorsiOper")).toInt(), 1);
    QVERIFY(UiScript::openedUrls().isEmpty());
    QVERIFY(!TerminazioneRichiesta());
}

void tst_Assistenza::senzaFileIni()
{
    Installazione inst;
    QVERIFY(QFile::remove(inst.pf.file(QStringLiteral("KARVELOS.INI"))));
    bool finito = false;
    try {
        Browser b;
    } catch (const FineProgramma &) {
        finito = true;
    }
    QVERIFY(finito);
    QVERIFY(TerminazioneRichiesta());
    QCOMPARE(UiScript::boxes().size(), 1);
    const ShownBox box = UiScript::lastBox();
    QCOMPARE(box.title, QStringLiteral("Errore di inizializzazione"));
    QCOMPARE(box.icon, MsgIcon::Critical);
    QCOMPARE(box.text, QStringLiteral("Impossibile trovare il file KARVELOS.INI.\r\nLa procedura verrà terminata."));
}

void tst_Assistenza::comandoPrincipale()
{
    Installazione inst;
    RegistraBrowser();
    QVERIFY(FinestreComandi().Browser);
    FinestreComandi().Browser();
    FinestreComandi().Browser();
    QList<Browser *> finestre;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<Browser *>(w); b && b->isVisible())
            finestre << b;
    QCOMPARE(finestre.size(), 1);
    QPointer<Browser> b = finestre.at(0);
    QCOMPARE(b->windowTitle(), QStringLiteral("Richiesta Assistenza"));
    b->close();
    QTRY_VERIFY(b.isNull());
}

int main(int argc, char **argv)
{
    ApplicazioneKarvelos app(argc, argv);
    tst_Assistenza t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_assistenza.moc"
