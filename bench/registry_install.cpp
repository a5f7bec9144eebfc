// Installs a generated operator registry (1,500 operators, 8,000 components, 3,000 occasional sites,
// 6,000 uses) through the first-installation loaders, in one transaction, beside the sqlcipher shell's
// .import of the same rows into the same empty encrypted schema; then merges a registry of the same size
// with changed values over it, as the database update does, and carries it into 600 applications (one
// in ten printed in final form).
#include "BenchSupport.h"

#include "ground/CorsiDB.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "import/Anagrafiche.h"
#include "import/mdAggiornaDB.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {
const int operatori = 1500;
const int componenti = 8000;
const int sediOcc = 3000;
const int usi = 6000;
const int domande = 600;

// Wraps each value in # and joins with commas: {"A", "1"} → "#A#,#1#".
QString riga(const QStringList &valori)
{
    QStringList avvolti;
    for (const QString &v : valori)
        avvolti.append(QLatin1Char('#') + v + QLatin1Char('#'));
    return avvolti.join(QLatin1Char(','));
}

// Groups cycle A, B, C: i = 4 → "B".
QString gruppo(int i)
{
    return QString(QChar(u'A' + i % 3));
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ApplicazioneKarvelos app(argc, argv);
    QTemporaryDir cartella;
    qputenv("KARVELOS_HOME", cartella.path().toLocal8Bit());
    // Boxes are recorded; the last one's text is printed when a step fails.
    UiScript::enable(true);

    QStringList oper, compo, occ, util;
    // Operator numbers 1..1500 are unique; groups follow gruppo(i).
    for (int i = 0; i < operatori; ++i)
        oper.append(riga({gruppo(i), QString::number(i + 1), QStringLiteral("OPERATORE DI PROVA %1").arg(i),
                          QStringLiteral("EF"), QStringLiteral("800%1").arg(i, 8, 10, QLatin1Char('0')),
                          QStringLiteral("0%1").arg(i, 10, 10, QLatin1Char('0')), QStringLiteral("ROSSI MARIO"),
                          QStringLiteral("TRENTO"), QStringLiteral("TN"), QStringLiteral("15031965"),
                          QStringLiteral("TN"), QStringLiteral("123456"), QStringLiteral("1990"),
                          QStringLiteral("8041")}));
    // Every operator has its legal seat first, then its other sites.
    for (int k = 0; k < componenti; ++k) {
        // Round robin over operators: k 0..1499 get component 1 (SL), k 1500..2999 get 2, and so
        // on; k = 7999 gives 7999 / 1500 + 1 = 6, so operators 0..499 have six components and the
        // rest have five.
        const int i = k % operatori;
        const int numero = k / operatori + 1;
        compo.append(riga({gruppo(i), QString::number(i + 1), QString::number(numero),
                           numero == 1 ? QStringLiteral("SL") : QStringLiteral("SO"),
                           QStringLiteral("SEDE %1 DELL'OPERATORE %2").arg(numero).arg(i), QStringLiteral("022205"),
                           QStringLiteral("38122"), QStringLiteral("VIA ROMA %1").arg(k), QStringLiteral("0461"),
                           QStringLiteral("123456"), QStringLiteral("0461"), QStringLiteral("123457"), QString(),
                           QString()}));
    }
    // Occasional sites are numbered 1000..3999.
    for (int s = 0; s < sediOcc; ++s)
        occ.append(riga({QString::number(1000 + s), QStringLiteral("SEDE OCCASIONALE %1").arg(s),
                         QStringLiteral("VIA GIUSTI %1").arg(s), QStringLiteral("022205"), QStringLiteral("38122"),
                         QStringLiteral("0461"), QStringLiteral("223344"), QString(), QString()}));
    for (int u = 0; u < usi; ++u) {
        const int i = u % operatori;
        // Four uses per operator, all from component 1, each pointing at 1000 + (u / 1500) × 700 +
        // i % 700: u = 1501 → 1701. The highest is 1000 + 2100 + 699 = 3799, inside the occasional
        // sites.
        util.append(riga({gruppo(i), QString::number(i + 1), QStringLiteral("1"),
                          QString::number(1000 + (u / operatori) * 700 + i % 700)}));
    }
    // Windows-1252, CR LF; a file that cannot be written ends the run.
    Bench::writeLines(cartella.filePath(QStringLiteral("oper.tx1")), oper);
    Bench::writeLines(cartella.filePath(QStringLiteral("compo.tx1")), compo);
    Bench::writeLines(cartella.filePath(QStringLiteral("sediocc.tx1")), occ);
    Bench::writeLines(cartella.filePath(QStringLiteral("sediutil.tx1")), util);

    // Every repetition starts from a copy of one empty database, untimed.
    const QString password = QStringLiteral("banco-prova");
    const QString vuoto = cartella.filePath(QStringLiteral("vuoto.mdb"));
    Schema::createDatabase(vuoto, password);
    const QString percorso = cartella.filePath(QStringLiteral("KARVELOS.mdb"));
    // The target is removed first because QFile::copy does not overwrite.
    auto copiaVuota = [&vuoto](const QString &destinazione) {
        QFile::remove(destinazione);
        if (!QFile::copy(vuoto, destinazione)) {
            std::fprintf(stderr, "cannot copy the empty database\n");
            std::exit(1);
        }
    };
    // Set by any repetition that throws FineProgramma and checked only after all of them.
    bool fallita = false;
    const double ms = Bench::medianMs(
        [&] {
            try {
                CaricaAnagrafiche(nullptr);
            } catch (const FineProgramma &) {
                fallita = true;
            }
        },
        [&] {
            // CorsiDB is closed before its file is replaced, reopened on the fresh copy, and
            // RicollegaComandi runs after each reopen.
            CorsiDB.close();
            copiaVuota(percorso);
            CorsiDB.open(percorso, password);
            RicollegaComandi();
        });
    if (fallita) {
        std::fprintf(stderr, "installation failed: %s\n", qPrintable(UiScript::lastBox().text));
        return 1;
    }
    // One sum over the four registry tables, used for our count, as the shell's last output and
    // after the update.
    const QString conteggio = QStringLiteral("SELECT (SELECT COUNT(*) FROM CorsiOper) + (SELECT COUNT(*) FROM "
                                             "CorsiCompo) + (SELECT COUNT(*) FROM CorsiSediOcc) + (SELECT "
                                             "COUNT(*) FROM CorsiSediOccUtil)");
    // Counts the rows left by the last repetition.
    const int righe = CorsiDB.scalar(conteggio).toInt();

    // The shell imports the rows as they stand in our tables, into the same empty schema.
    QString script = QStringLiteral(".mode csv\nBEGIN;\n");
    // The CSVs come from our loaded tables, so the shell imports the very rows we stored.
    for (const char *tabella : {"CorsiOper", "CorsiCompo", "CorsiSediOcc", "CorsiSediOccUtil"}) {
        const QString csv = cartella.filePath(QLatin1String(tabella) + QStringLiteral(".csv"));
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        Recordset rs;
        rs.open(CorsiDB, QStringLiteral("SELECT * FROM ") + QLatin1String(tabella));
        QByteArray testo;
        for (; !rs.eof(); rs.MoveNext()) {
            QStringList campi;
            for (int c = 0; c < rs.fieldCount(); ++c) {
                const QVariant v = rs.Field(c);
                // A bool is written as 1 or 0, since toString would give "true" or "false".
                QString t = v.typeId() == QMetaType::Bool ? QString::number(v.toBool() ? 1 : 0) : v.toString();
                // A null value becomes a bare empty field; others are quoted with inner quotes
                // doubled: O"K → "O""K".
                campi.append(v.isValid() ? QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\""))
                                               + QLatin1Char('"')
                                         : QString());
            }
            testo += campi.join(QLatin1Char(',')).toUtf8() + '\n';
        }
        f.write(testo);
        script += QStringLiteral(".import %1 %2\n").arg(csv, QLatin1String(tabella));
    }
    // All four imports share one transaction, like the timed install; the count follows as output.
    script += QStringLiteral("COMMIT;\n") + conteggio + QStringLiteral(";\n");
    const QString shellDb = cartella.filePath(QStringLiteral("shell.mdb"));
    QString righeShell;
    const double shell =
        Bench::shellWorkMedianMs(shellDb, password, script, [&] { copiaVuota(shellDb); }, &righeShell);
    // Negative only when at least three of the five runs printed no clock.
    if (shell < 0) {
        std::fprintf(stderr, "the sqlcipher shell gave no time\n");
        return 1;
    }
    std::printf("registry install: %d operators, %d components, %d occasional sites, %d uses (%d rows, shell %s); "
                "the shell's time by its own clock, its start and key left out\n",
                operatori, componenti, sediOcc, usi, righe, qPrintable(righeShell));
    Bench::Report report;
    report.add("registry-install", ms, shell);

    // The update: every record found again, with new names, plus the applications to carry them into.
    Transaction inserimento(CorsiDB);
    for (int d = 0; d < domande; ++d) {
        // 1500 / 600 is 2 in integer division, so applications use operators 0, 2, ..., 1198; d %
        // 10 == 0 marks 60 of the 600 as printed.
        const int i = d * (operatori / domande);
        CorsiDB.execute(QStringLiteral("INSERT INTO Domande (NumDoma, GrupOpe, Operatore, DenominazioneOP, LegNome, "
                                       "DomandaStampata) VALUES (?, ?, ?, ?, ?, ?)"),
                        {d + 1, gruppo(i), i + 1, QStringLiteral("VECCHIO NOME"), QStringLiteral("BIANCHI"), d % 10 == 0});
    }
    inserimento.commit();
    // The leading # anchors each match to the start of a field, so names become "NUOVA SEDE ..."
    // and "ENTE DI ...", while "DELL'OPERATORE" inside component names stays as it is. The uses
    // file is left unchanged.
    for (QStringList *file : {&oper, &compo, &occ})
        for (QString &r : *file)
            r.replace(QStringLiteral("#SEDE "), QStringLiteral("#NUOVA SEDE ")).replace(QStringLiteral("#OPERATORE DI"),
                                                                                      QStringLiteral("#ENTE DI"));
    Bench::writeLines(cartella.filePath(QStringLiteral("oper.tx1")), oper);
    Bench::writeLines(cartella.filePath(QStringLiteral("compo.tx1")), compo);
    Bench::writeLines(cartella.filePath(QStringLiteral("sediocc.tx1")), occ);
    const QString log = cartella.filePath(QStringLiteral("AggiornaDB.LOG"));
    auto file = [&cartella](const char *nome) { return cartella.filePath(QLatin1String(nome)); };
    // A single untimed-by-median run; the figure includes the commit, since it is read after the
    // transaction's scope.
    QElapsedTimer tempo;
    tempo.start();
    bool riuscito = false;
    {
        Transaction transazione(CorsiDB);
        // The steps run in this order and && stops at the first one that fails; the commit happens
        // only when every step succeeded. oper.tx1 is read twice, by AggCorsiOper and by
        // AggCorsiOperCorrisp.
        riuscito = AggCorsiOper(file("oper.tx1"), QStringLiteral("CorsiOper"), log)
                   && AggCorsiCompo(file("compo.tx1"), QStringLiteral("CorsiCompo"), log)
                   && AggCorsiOperCorrisp(file("oper.tx1"), QStringLiteral("CorsiOper"), log)
                   && AggCorsiSediOcc(file("sediocc.tx1"), QStringLiteral("CorsiSediOcc"), log)
                   && AggCorsiSediOccUtil(file("sediutil.tx1"), QStringLiteral("CorsiSediOccUtil"), log)
                   && AggDomandeOper(log) && AggiornaSediInteressate();
        if (riuscito)
            transazione.commit();
    }
    if (!riuscito) {
        std::fprintf(stderr, "update failed: %s\n", qPrintable(UiScript::lastBox().text));
        return 1;
    }
    const qint64 msAgg = tempo.elapsed();
    // Site rows after AggiornaSediInteressate has carried the registry into the applications.
    const int sedi = CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM CorsiSediInteressate")).toInt();
    std::printf("registry update (one run, no engine counterpart): %d rows merged, %d applications (%d site rows) "
                "in %lld ms\n",
                CorsiDB.scalar(conteggio).toInt(), domande, sedi, static_cast<long long>(msAgg));
    CorsiDB.close();
    // Printed last, after the update line, so the ratios line ends the output.
    report.finish();
    return 0;
}
