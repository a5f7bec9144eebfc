/*
 * Asks the version service whether this program version may still transmit, and reads the
 * '#'-closed fields of its answer. ControlloVersione posts fixed form fields and turns down a
 * failed exchange, an answer containing ERRORE, an HTML-looking answer in the full form, or an
 * answer whose first two fields are not versions. Each of these goes through GestioneErroreServer,
 * cancels the transfer and restores the pointer. An accepted answer goes to
 * ValutaRispostaVersione, which reads field 3 as a state and compares the program version with the
 * minimum and the most recent versions.
 */
#include "ground/ControlloVersione.h"

#include "ground/EseguiPost.h"
#include "ground/General.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"

#include <QRegularExpression>
#include <QStringList>

// Characters gather into a piece until it ends with the separator or the text ends. Example:
// "1.0#2.1#S#" with n=2 gives "2.1". With n=9 the last piece "S#" is reached at the final
// character and gives "S". "ab" with n=1 gives "a".
QString CampoRiga(const QString &testo, const QString &separatore, int n)
{
    QString pezzo;
    int conta = 0;
    for (int i = 0; i < testo.size(); ++i) {
        pezzo += testo.at(i);
        const bool ultimo = i == testo.size() - 1;
        if (ultimo || (!separatore.isEmpty() && pezzo.endsWith(separatore))) {
            ++conta;
            if (ultimo || conta == n)
                return pezzo.left(pezzo.size() - 1);
            pezzo.clear();
        }
    }
    // Reached only by an empty text, since the last character always returns.
    return QString();
}

bool VersioneValida(const QString &versione)
{
    // One to nine digits per number keeps each of them within toLongLong. "2.0.3" passes; "2..3",
    // "2.0." and "v2" do not.
    static const QRegularExpression forma(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})*$"));
    return forma.match(versione).hasMatch();
}

int ConfrontaVersioni(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // Runs to the longer list. value(i) gives "" past the end, which toLongLong reads as 0. So
    // "2.0" equals "2.0.0", and "2.0.10" beats "2.0.3" because 10 > 3.
    for (int i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qint64 na = pa.value(i).toLongLong();
        const qint64 nb = pb.value(i).toLongLong();
        if (na != nb)
            return na < nb ? -1 : 1;
    }
    return 0;
}

namespace {

const QString titolo = QStringLiteral("Controllo Versione");

// Three '#'-closed fields, the first two versions: anything else is not an answer of the service.
bool rispostaCompleta(const QString &risposta)
{
    // Field 3 is not checked here. For example, "1.2#1.5#N#" passes.
    return risposta.count(QLatin1Char('#')) >= 3 && VersioneValida(CampoRiga(risposta, QStringLiteral("#"), 1))
        && VersioneValida(CampoRiga(risposta, QStringLiteral("#"), 2));
}

}

bool ValutaRispostaVersione(const QString &risposta, const QString &versioneProgramma)
{
    const QString sep = QStringLiteral("#");
    const QString minima = CampoRiga(risposta, sep, 1);
    const QString recente = CampoRiga(risposta, sep, 2);
    const QString stato = CampoRiga(risposta, sep, 3);
    // S: this version is no longer handled and is refused, whatever the numbers say.
    if (stato == QLatin1String("S")) {
        Hourglass::set(false);
        MessageBox::show(QStringLiteral("La presente versione dell'applicativo ( ") + versioneProgramma
                             + QStringLiteral(" ) non è più gestita dalla Provincia.\r\n"
                                              "Impossibile effettuare la trasmissione, per ulteriori informazioni contattare "
                                              "il servizio di assistenza VUQ."),
                         MsgButtons::Ok, MsgIcon::Exclamation, titolo);
        return false;
    }
    // A: field 4 is shown as an error and transmission is refused.
    if (stato == QLatin1String("A")) {
        MessageBox::show(CampoRiga(risposta, sep, 4), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Trasmissione"));
        Hourglass::set(false);
        return false;
    }
    // M: field 4 is shown for information, then the version checks go on. Any other state goes
    // straight to those checks.
    if (stato == QLatin1String("M")) {
        MessageBox::show(CampoRiga(risposta, sep, 4), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Trasmissione"));
        Hourglass::set(false);
    }
    // Below the minimum, transmission is refused and the most recent version is named for
    // download.
    if (ConfrontaVersioni(versioneProgramma, minima) < 0) {
        Hourglass::set(false);
        MessageBox::show(QStringLiteral("La presente versione dell'applicativo ( ") + versioneProgramma
                             + QStringLiteral(" ) non è autorizzata a trasmettere.\r\nScaricare da Internet la nuova versione: ")
                             + recente,
                         MsgButtons::Ok, MsgIcon::Critical, titolo);
        return false;
    }
    // Below the most recent but not the minimum: a warning only, and the result is still true.
    if (ConfrontaVersioni(versioneProgramma, recente) < 0)
        MessageBox::show(QStringLiteral("La presente versione dell'applicativo ( ") + versioneProgramma
                             + QStringLiteral(" ) non è la più recente.\r\nSi consiglia di scaricare da Internet la nuova "
                                              "versione: ")
                             + recente + QStringLiteral("\r\nLa trasmissione avverrà comunque."),
                         MsgButtons::Ok, MsgIcon::Exclamation, titolo);
    return true;
}

bool ControlloVersione(HttpTransfer &inet, StatoRichiesta &stato, FormaRapporto forma)
{
    // The full form uses the VersioneTrasmis post settings; the short form uses VersioneInet.
    const bool completa = forma == FormaRapporto::Completa;
    EseguiPost(inet, stato,
               completa ? ImpostazioniPost::VersioneTrasmis() : ImpostazioniPost::VersioneInet(),
               CorpoForm({{QStringLiteral("applicativo"), QStringLiteral("KARVELOS")},
                          {QStringLiteral("anno"), QStringLiteral("2018")}}));
    // The text is upper-cased first, so "errore" in any case rejects the answer.
    bool accettata = stato.riuscita() && !stato.risposta.toUpper().contains(QLatin1String("ERRORE"));
    // In the full form, any "<H" or "<h", as in an HTML page, means the text is not a service
    // answer.
    if (completa && (stato.risposta.contains(QLatin1String("<H")) || stato.risposta.contains(QLatin1String("<h"))))
        accettata = false;
    // An answer without its fields is not a permission to transmit.
    if (accettata && !rispostaCompleta(stato.risposta))
        accettata = false;
    // The report follows forma, and the transfer is cancelled so no further reply is processed.
    if (!accettata) {
        GestioneErroreServer(stato, forma);
        inet.cancel();
        Hourglass::set(false);
        return false;
    }
    return ValutaRispostaVersione(stato.risposta, VersioneProgramma());
}
