// Prints an application of 100 sites and 500 courses (602 pages) to one PDF through the draft print's own
// run, beside LibreOffice converting the same filled pages, saved as one HTML file with a page break
// after each page, to PDF (libreoffice --headless --convert-to pdf). Ours is the median of 5 runs;
// LibreOffice, being slow, is run 3 times after one untimed run that builds its profile. Its start-up
// (the conversion of a one-line page) is reported and left in: starting is part of what it costs to
// print with it. The ratio is ours / LibreOffice's (lower is better).
#include "BenchSupport.h"
#include "BuildPaths.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"
#include "platform/PageDocument.h"
#include "platform/ProgramFolder.h"
#include "printing/EsecuzioneStampa.h"
#include "printing/StatoStampa.h"
#include "printing/clsCreaPDF.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {
const int sedi = 100;
const int corsiPerSede = 5;
const int numDoma = 4512;

void esegui(const QString &sql, const QVariantList &valori = {})
{
    CorsiDB.execute(sql, valori);
}

// Operator A/123 with its legal seat and 99 further sites (components 2..50, occasional sites from 1001),
// five courses at each; values of ordinary length.
void inserisciDomanda()
{
    Transaction t(CorsiDB);
    esegui(QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('A', 123, "
                          "'CENTRO DI FORMAZIONE PROFESSIONALE SAN GIUSEPPE SOCIETA COOPERATIVA')"));
    esegui(QStringLiteral("INSERT INTO Bacino (CodBacino, Descrizione, Prov) VALUES (1, 'BACINO DEL CAPOLUOGO', '888')"));
    esegui(QStringLiteral("INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap, CodBacino) VALUES "
                          "('022205', 'TRENTO', '888', '38122', 1)"));
    esegui(QStringLiteral("INSERT INTO AttEcono (AttEcono, Descrizione) VALUES (8559, 'Altri servizi di istruzione')"));
    esegui(QStringLiteral("INSERT INTO Destin (CodDest, DesDest) VALUES (3, 'Giovani in cerca di prima occupazione')"));
    esegui(QStringLiteral("INSERT INTO AzioneTipologia (CodAsse, CodMisura, CodAzione, CodTipologia, DesTipologia) "
                          "VALUES ('C', '2', '1', 'A', 'Formazione iniziale per il conseguimento della qualifica')"));
    esegui(QStringLiteral(
        "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP, CodFisc, PIva, Corrispondenza, "
        "LegNome, LegComNasc, LegProvNasc, LegGGNasc, LegMMNasc, LegAAAANasc, ProvCCIAA, CodCCIAA, AnnoCCIAA, AttEcono, "
        "ContIntCC, ContDesBanca, ContIBAN, ContAge, ContIndirAge, ContNumCC) VALUES (?, 'A', 123, '888', 1, "
        "'CENTRO DI FORMAZIONE SAN GIUSEPPE', 'RSSMRA70A01L378U', '01234567890', 1, 'ROSSI MARIO', 'TRENTO', 'TN', "
        "'01', '02', '1970', 'TN', '123456', '1998', 8559, 'CENTRO SAN GIUSEPPE', 'CASSA RURALE DI TRENTO', "
        "'IT60X0542811101000000123456', '00012', 'VIA BELENZANI 12', '000000123456')"),
           {numDoma});
    for (int s = 0; s < sedi; ++s) {
        const int codice = s < 50 ? s + 1 : 1001 + s;
        esegui(QStringLiteral("INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione) "
                              "VALUES ('A', 123, ?, ?, ?)"),
               {s + 1, s == 0 ? QStringLiteral("SL") : QStringLiteral("UL"), QStringLiteral("SEDE OPERATIVA %1").arg(s + 1)});
        esegui(QStringLiteral("INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, "
                              "Denominazione, CodComune, Cap, Indirizzo, Tel, Fax, Riferimento, Email) VALUES "
                              "(?, ?, 'A', 123, ?, ?, '022205', '38122', ?, '0461 123456', '0461 654321', "
                              "'BIANCHI LUCA', 'segreteria@sangiuseppe.it')"),
               {numDoma, codice, s == 0 ? QStringLiteral("SL") : (codice > 1000 ? QStringLiteral("UO") : QStringLiteral("UL")),
                QStringLiteral("SEDE DI FORMAZIONE NUMERO %1 DEL CENTRO SAN GIUSEPPE").arg(s + 1),
                QStringLiteral("VIA DEL LAVORO %1").arg(s + 1)});
        for (int c = 0; c < corsiPerSede; ++c)
            esegui(QStringLiteral("INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, "
                                  "CodAsse, CodMisura, CodAzione, Tipologia, CodDest, CompoResp, DataAvvio, NumAll, "
                                  "NumeroGiornate, NumeroOrePerGiorn, Parametro, TotaleSpesa) VALUES (?, ?, ?, 'A', 123, ?, "
                                  "'C', '2', '1', 'A', 3, ?, '15/09/2010', 15, 60, 7.5, 100.5, 6030)"),
                   {numDoma, codice, QStringLiteral("%1").arg(c + 1, 4, 10, QLatin1Char('0')),
                    QStringLiteral("TECNICO DEI SERVIZI DI CONTABILITA E AMMINISTRAZIONE, CORSO %1").arg(c + 1),
                    codice > 1000 ? QVariant(1) : QVariant()});
    }
    t.commit();
}

// The inside of a page's <body>, with its own style kept on a block that ends the page.
QString paginaHtml(const PageDocument &pagina)
{
    const QString html = pagina.document()->toHtml();
    static const QRegularExpression corpo(QStringLiteral("<body([^>]*)>(.*)</body>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const auto m = corpo.match(html);
    return QStringLiteral("<div%1>%2<p align=\"center\">%3</p></div>\n<p style=\"page-break-after: always\"></p>\n")
        .arg(m.captured(1), m.captured(2), pagina.footer().toHtmlEscaped());
}

// LibreOffice takes seconds a run: the median of three.
double medianaLibreOffice(const std::function<void()> &run)
{
    std::vector<double> tempi;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        tempi.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(tempi.begin(), tempi.end());
    return tempi[1];
}

int paginePdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ApplicazioneKarvelos app(argc, argv);
    UiScript::enable(true);
    QTemporaryDir cartella;
    qputenv("KARVELOS_HOME", cartella.path().toLocal8Bit());

    const QString password = QStringLiteral("banco-prova");
    const QString database = cartella.filePath(QStringLiteral("KARVELOS.mdb"));
    Schema::createDatabase(database, password);
    CorsiDB.open(database, password);
    RicollegaComandi();
    inserisciDomanda();
    for (const char *modello : {"_MUSKELTA-01.dat", "_MUSKELTA-03.dat", "_MUSKELTA-04.dat", "_MUSKELTA-05.dat"})
        QFile::copy(QStringLiteral(KARVELOS_RESOURCES_DIR "/stampa/") + QLatin1String(modello),
                    cartella.filePath(QLatin1String(modello)));

    gNumDoma = numDoma;
    gGrupOpe = QStringLiteral("A");
    gOperatore = QStringLiteral("123");
    gProv = QStringLiteral("888");
    gTipoStampa = QStringLiteral("BOZZA");
    gTestoVersione = TestoVersioneStampa();
    const QString data = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));

    // Ours: the draft print's run, page files and PDF included. A whole run leaves the last site in the
    // site context; the print request clears it before each run, and so does this.
    const auto tutteLeSedi = [] {
        gSedeInteressata.clear();
        gWhereSede.clear();
    };
    QString pdf;
    const double nostro = Bench::medianMs([&] { pdf = EsecuzioneStampa(data).Esegui(); }, tutteLeSedi);
    const int pagine = paginePdf(pdf);
    if (pdf.isEmpty() || pagine != 2 + sedi + sedi * corsiPerSede) {
        std::fprintf(stderr, "print failed (%d pages): %s\n", pagine, qPrintable(UiScript::lastBox().text));
        return 1;
    }
    std::printf("print: %d sites, %d courses, %d pages, PDF of %lld bytes\n", sedi, sedi * corsiPerSede, pagine,
                static_cast<long long>(QFileInfo(pdf).size()));

    // The same filled pages, taken from the page files of one more run just before they are joined.
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"/></head><body>\n");
    EsecuzioneStampa::Avanzamento raccogli;
    raccogli.creazionePdf = [&] {
        for (int n = 1; n <= pagine; ++n) {
            PageDocument pagina;
            pagina.load(clsCreaPDF::FilePagina(n));
            html += paginaHtml(pagina);
        }
    };
    tutteLeSedi();
    EsecuzioneStampa(data, raccogli).Esegui();
    html += QStringLiteral("</body></html>\n");
    CorsiDB.close();

    const QString libreoffice = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (libreoffice.isEmpty()) {
        std::printf("print: ours %.2f ms; LibreOffice is missing (package libreoffice-writer-nogui), no comparison\n",
                    nostro);
        Bench::Report().finish();
        return 0;
    }
    const QString fileHtml = cartella.filePath(QStringLiteral("domanda.html"));
    const QString vuoto = cartella.filePath(QStringLiteral("vuoto.html"));
    const QString uscita = cartella.filePath(QStringLiteral("lo"));
    QDir().mkpath(uscita);
    for (const auto &[file, testo] : {std::pair{fileHtml, html}, std::pair{vuoto, QStringLiteral("<p>x</p>")}}) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(testo.toUtf8()) < 0)
            return 1;
    }
    const QString profilo = QUrl::fromLocalFile(cartella.filePath(QStringLiteral("profilo-lo"))).toString();
    auto converti = [&](const QString &file) {
        QProcess p;
        p.start(libreoffice, {QStringLiteral("-env:UserInstallation=") + profilo, QStringLiteral("--headless"),
                              QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), uscita, file});
        if (!p.waitForFinished(900000) || p.exitCode() != 0)
            std::fprintf(stderr, "libreoffice: %s\n", p.readAllStandardError().constData());
    };
    converti(vuoto); // builds the profile, untimed
    const double avvio = medianaLibreOffice([&] { converti(vuoto); });
    const double lo = medianaLibreOffice([&] {
        QFile::remove(uscita + QStringLiteral("/domanda.pdf"));
        converti(fileHtml);
    });
    std::printf("print: LibreOffice gave %d pages; its start-up (a one-line page) %.2f ms, left in\n",
                paginePdf(uscita + QStringLiteral("/domanda.pdf")), avvio);
    Bench::Report report;
    report.add("print-application", nostro, lo);
    report.finish();
    return 0;
}
