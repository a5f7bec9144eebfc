// Installs a generated operator registry (1,500 operators, 8,000 components, 3,000 occasional sites,
// 6,000 uses) through the first-installation loaders, in one transaction, and prints the time; then
// merges a registry of the same size with changed values over it, as the database update does, and
// carries it into 600 applications (one in ten printed in final form).
#include "import/Anagrafiche.h"
#include "import/mdAggiornaDB.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"
#include "shell/CorsiDB.h"
#include "shell/Schema.h"
#include "shell/Terminazione.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {
const int operatori = 1500;
const int componenti = 8000;
const int sediOcc = 3000;
const int usi = 6000;
const int domande = 600;

QString riga(const QStringList &valori)
{
    QStringList avvolti;
    for (const QString &v : valori)
        avvolti.append(QLatin1Char('#') + v + QLatin1Char('#'));
    return avvolti.join(QLatin1Char(','));
}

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
    UiScript::enable(true);

    QStringList oper, compo, occ, util;
    for (int i = 0; i < operatori; ++i)
        oper.append(riga({gruppo(i), QString::number(i + 1), QStringLiteral("OPERATORE DI PROVA %1").arg(i),
                          QStringLiteral("EF"), QStringLiteral("800%1").arg(i, 8, 10, QLatin1Char('0')),
                          QStringLiteral("0%1").arg(i, 10, 10, QLatin1Char('0')), QStringLiteral("ROSSI MARIO"),
                          QStringLiteral("TRENTO"), QStringLiteral("TN"), QStringLiteral("15031965"),
                          QStringLiteral("TN"), QStringLiteral("123456"), QStringLiteral("1990"),
                          QStringLiteral("8041")}));
    // Every operator has its legal seat first, then its other sites.
    for (int k = 0; k < componenti; ++k) {
        const int i = k % operatori;
        const int numero = k / operatori + 1;
        compo.append(riga({gruppo(i), QString::number(i + 1), QString::number(numero),
                           numero == 1 ? QStringLiteral("SL") : QStringLiteral("SO"),
                           QStringLiteral("SEDE %1 DELL'OPERATORE %2").arg(numero).arg(i), QStringLiteral("022205"),
                           QStringLiteral("38122"), QStringLiteral("VIA ROMA %1").arg(k), QStringLiteral("0461"),
                           QStringLiteral("123456"), QStringLiteral("0461"), QStringLiteral("123457"), QString(),
                           QString()}));
    }
    for (int s = 0; s < sediOcc; ++s)
        occ.append(riga({QString::number(1000 + s), QStringLiteral("SEDE OCCASIONALE %1").arg(s),
                         QStringLiteral("VIA GIUSTI %1").arg(s), QStringLiteral("022205"), QStringLiteral("38122"),
                         QStringLiteral("0461"), QStringLiteral("223344"), QString(), QString()}));
    for (int u = 0; u < usi; ++u) {
        const int i = u % operatori;
        util.append(riga({gruppo(i), QString::number(i + 1), QStringLiteral("1"),
                          QString::number(1000 + (u / operatori) * 700 + i % 700)}));
    }
    Encoding::writeLines(cartella.filePath(QStringLiteral("oper.tx1")), oper);
    Encoding::writeLines(cartella.filePath(QStringLiteral("compo.tx1")), compo);
    Encoding::writeLines(cartella.filePath(QStringLiteral("sediocc.tx1")), occ);
    Encoding::writeLines(cartella.filePath(QStringLiteral("sediutil.tx1")), util);

    const QString percorso = cartella.filePath(QStringLiteral("KARVELOS.mdb"));
    Schema::createDatabase(percorso, QStringLiteral("banco-prova"));
    CorsiDB.open(percorso, QStringLiteral("banco-prova"));
    RicollegaComandi();

    QElapsedTimer tempo;
    tempo.start();
    try {
        CaricaAnagrafiche(nullptr);
    } catch (const FineProgramma &) {
        std::fprintf(stderr, "installation failed: %s\n", qPrintable(UiScript::lastBox().text));
        return 1;
    }
    const qint64 ms = tempo.elapsed();
    const QString conteggio = QStringLiteral("SELECT (SELECT COUNT(*) FROM CorsiOper) + (SELECT COUNT(*) FROM "
                                             "CorsiCompo) + (SELECT COUNT(*) FROM CorsiSediOcc) + (SELECT "
                                             "COUNT(*) FROM CorsiSediOccUtil)");
    const int righe = CorsiDB.scalar(conteggio).toInt();
    std::printf("registry install: %d operators, %d components, %d occasional sites, %d uses (%d rows) in %lld ms\n",
                operatori, componenti, sediOcc, usi, righe, static_cast<long long>(ms));

    // The update: every record found again, with new names, plus the applications to carry them into.
    Transaction inserimento(CorsiDB);
    for (int d = 0; d < domande; ++d) {
        const int i = d * (operatori / domande);
        CorsiDB.execute(QStringLiteral("INSERT INTO Domande (NumDoma, GrupOpe, Operatore, DenominazioneOP, LegNome, "
                                       "DomandaStampata) VALUES (?, ?, ?, ?, ?, ?)"),
                        {d + 1, gruppo(i), i + 1, QStringLiteral("VECCHIO NOME"), QStringLiteral("BIANCHI"), d % 10 == 0});
    }
    inserimento.commit();
    for (QStringList *file : {&oper, &compo, &occ})
        for (QString &r : *file)
            r.replace(QStringLiteral("#SEDE "), QStringLiteral("#NUOVA SEDE ")).replace(QStringLiteral("#OPERATORE DI"),
                                                                                      QStringLiteral("#ENTE DI"));
    Encoding::writeLines(cartella.filePath(QStringLiteral("oper.tx1")), oper);
    Encoding::writeLines(cartella.filePath(QStringLiteral("compo.tx1")), compo);
    Encoding::writeLines(cartella.filePath(QStringLiteral("sediocc.tx1")), occ);
    const QString log = cartella.filePath(QStringLiteral("AggiornaDB.LOG"));
    auto file = [&cartella](const char *nome) { return cartella.filePath(QLatin1String(nome)); };
    tempo.restart();
    bool riuscito = false;
    {
        Transaction transazione(CorsiDB);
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
    const int sedi = CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM CorsiSediInteressate")).toInt();
    std::printf("registry update: %d rows merged, %d applications (%d site rows) in %lld ms\n",
                CorsiDB.scalar(conteggio).toInt(), domande, sedi, static_cast<long long>(msAgg));
    CorsiDB.close();
    return 0;
}
