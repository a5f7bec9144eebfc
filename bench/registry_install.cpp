// Installs a generated operator registry (1,500 operators, 8,000 components, 3,000 occasional sites,
// 6,000 uses) through the first-installation loaders, in one transaction, and prints the time.
#include "import/Anagrafiche.h"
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
    const int righe = CorsiDB.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM CorsiOper) + (SELECT COUNT(*) FROM "
                                                    "CorsiCompo) + (SELECT COUNT(*) FROM CorsiSediOcc) + (SELECT "
                                                    "COUNT(*) FROM CorsiSediOccUtil)"))
                          .toInt();
    std::printf("registry install: %d operators, %d components, %d occasional sites, %d uses (%d rows) in %lld ms\n",
                operatori, componenti, sediOcc, usi, righe, static_cast<long long>(ms));
    CorsiDB.close();
    return 0;
}
