#include "ground/ContestoServer.h"

#include "ground/clsFileINI.h"
#include "platform/ProgramFolder.h"

#include <QUrl>

QString gServer;
QString gCredenziali;
QString gServizio;
QString gUrlRichiesta;

QString ServizioDaIndirizzo(const QString &indirizzo)
{
    // The path begins after the host: the search starts past "scheme://" (so "https" works as "http" does).
    const int schema = indirizzo.indexOf(QStringLiteral("://"));
    const int barra = indirizzo.indexOf(QLatin1Char('/'), schema >= 0 ? schema + 3 : 7);
    return barra < 0 ? indirizzo : indirizzo.mid(barra + 1);
}

QString InserisciCredenziali(const QString &indirizzo, const QString &credenziali)
{
    const int barra = indirizzo.indexOf(QLatin1Char('/'));
    if (barra < 0)
        return indirizzo;
    return indirizzo.left(barra + 2) + credenziali + indirizzo.mid(barra + 2);
}

QString IndirizzoPaginaCertificato()
{
    // The page stands on the region's own server, under plain http.
    const QString host = QUrl(gServer).host();
    return QStringLiteral("http://%1/fpl/procedure-sw/certificato.html").arg(host.isEmpty() ? QStringLiteral("localhost") : host);
}

HttpTransfer::Settings ImpostazioniConnessione()
{
    clsFileINI ini;
    ini.setNomeFile(ProgramFolder::findIgnoringCase(ProgramFolder::path(), QStringLiteral("KARVELOS.INI")));
    ini.setSezione(QStringLiteral("CONNESSIONE"));
    HttpTransfer::Settings impostazioni;
    bool ok = false;
    const int secondi = ini.Leggi(QStringLiteral("TIMEOUT"), QString()).trimmed().toInt(&ok);
    if (ok && secondi > 0)
        impostazioni.timeoutSeconds = secondi;
    const QString nome = ini.Leggi(QStringLiteral("CAFILE"), QString()).trimmed();
    // Only a file of the program folder: a name with a folder in it is not taken.
    if (!nome.isEmpty() && !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\'))
        && nome != QLatin1String("..") && nome != QLatin1String("."))
        impostazioni.caFile = ProgramFolder::findIgnoringCase(ProgramFolder::path(), nome);
    return impostazioni;
}
