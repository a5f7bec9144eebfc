#include "transmission/mdCreaFileTrasm.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/RecordTrasmissione.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

QString gNomeFileTrasm;
QString gEmailMittente;

namespace {

const QString titoloBase = QStringLiteral("Creazione file di trasmissione - ");

// What every record of one creation shares.
struct StatoCreazione {
    DatiFileTrasmissione dati; // the values every record shares; the date once per creation
    QString grupOpe;          // as read by NomeFile, for record Z
    qint32 operatore = 0;
    bool stampata = false;    // printed in final form: its data can no longer be corrected in the editors
    qint32 numDoma = 0;       // the application being written
    QStringList righe;        // the lines written so far
};
StatoCreazione stato;

std::function<QDate()> &orologio()
{
    static std::function<QDate()> o;
    return o;
}

// A failure with the number and text the module's error box shows.
struct Errore {
    int numero;
    QString descrizione;
};

Errore errore(const DbError &e) { return {e.number(), e.description()}; }
Errore errore(const RuntimeError &e) { return {e.number(), e.description()}; }

void boxErrore(const Errore &e, const QString &procedura)
{
    const QString numero = (e.numero >= 0 ? QStringLiteral(" ") : QString()) + QString::number(e.numero);
    MessageBox::show(QStringLiteral("Errore ") + numero + QStringLiteral(" --> ") + e.descrizione + lfcr
                         + QStringLiteral("durante la creazione del file di trasmissione con i dati della domanda"),
                     MsgButtons::Ok, MsgIcon::Critical, titoloBase + procedura);
}

void anomalia(const QString &testo, const QString &procedura)
{
    MessageBox::show(testo, MsgButtons::Ok, MsgIcon::Critical, titoloBase + procedura);
}

// Runs one writer's body; an unexpected failure shows the module's error box under the writer's name.
template <class Corpo>
bool protetto(const QString &procedura, Corpo corpo)
{
    try {
        return corpo();
    } catch (const DbError &e) {
        boxErrore(errore(e), procedura);
    } catch (const RuntimeError &e) {
        boxErrore(errore(e), procedura);
    }
    return false;
}

// The record's line, or false after telling which value cannot travel and where the user finds it. Before
// the final print the checks have refused such a value already; one found here was stored afterwards, or
// the application was printed by an earlier version, and is no longer corrected in the editors.
bool aggiungiRiga(const QList<ValoreTrasmissione> &valori, const QString &procedura, const QString &dove)
{
    QStringList testi;
    for (const ValoreTrasmissione &v : valori) {
        if (const QString caratteri = CaratteriNonTrasmissibili(v.testo); !caratteri.isEmpty()) {
            const QString cosaFare =
                stato.stampata
                    ? QStringLiteral("Il file di trasmissione non è stato creato. La domanda è già stampata in forma "
                                     "definitiva: per correggere il dato contattare il servizio di assistenza VUQ "
                                     "riportando questo messaggio.")
                    : QStringLiteral("Impossibile creare il file di trasmissione: correggere il dato e ripetere "
                                     "l'operazione.");
            anomalia(DescriviValoreNonTrasmissibile({v.nome, dove, caratteri}, stato.numDoma) + QStringLiteral("\r\n")
                         + cosaFare,
                     procedura);
            return false;
        }
        testi.append(v.testo);
    }
    stato.righe.append(RecordDelimitato(testi));
    return true;
}

VisitaRecord scrivi(const QString &procedura)
{
    return [procedura](const QList<ValoreTrasmissione> &valori, const QString &dove) {
        return aggiungiRiga(valori, procedura, dove);
    };
}

QString versioneCompatta()
{
    return VersioneProgramma().remove(QLatin1Char('.'));
}

bool ScriviRec_Z(qint32 numDoma)
{
    const DatiFileTrasmissione &dati = stato.dati;
    return protetto(QStringLiteral("ScriviRec_Z"), [&] {
        return aggiungiRiga({{QStringLiteral("Tipo record"), QStringLiteral("Z")},
                             {QStringLiteral("Allegato"), QStringLiteral("VUQ_ALLEGATO_PROPOSTA_CORSI_TOLM_2018")},
                             {QStringLiteral("Tipo"), dati.tipo},
                             {QStringLiteral("Anno"), dati.anno},
                             {QStringLiteral("Gruppo operatore"), stato.grupOpe},
                             {QStringLiteral("Codice operatore"), QString::number(stato.operatore)},
                             {QStringLiteral("Provincia"), QStringLiteral("888")},
                             {QStringLiteral("RB"), QStringLiteral("RB")},
                             {QStringLiteral("Numero domanda"), QString::number(numDoma)},
                             {QStringLiteral("Versione"), versioneCompatta()},
                             {QStringLiteral("Data"), dati.data}},
                            QStringLiteral("ScriviRec_Z"), QString());
    });
}

bool ScriviRec_A(qint32 numDoma)
{
    const QString procedura = QStringLiteral("ScriviRec_A");
    return protetto(procedura, [&] {
        const EsitoRecord esito = RecordA(numDoma, stato.dati, scrivi(procedura));
        if (esito == EsitoRecord::NessunaRiga)
            anomalia(QStringLiteral("ANOMALIA: Operatore Presentatore della Domanda non trovato. Impossibile continuare"),
                     procedura);
        return esito == EsitoRecord::Fatto;
    });
}

bool ScriviRec_B(qint32 numDoma)
{
    const QString procedura = QStringLiteral("ScriviRec_B");
    return protetto(procedura, [&] {
        const EsitoRecord esito = RecordB(numDoma, stato.dati, scrivi(procedura));
        if (esito == EsitoRecord::NessunaRiga)
            anomalia(QStringLiteral("ANOMALIA: Sede Legale dell'Operatore Presentatore non trovata. Impossibile continuare"),
                     procedura);
        return esito == EsitoRecord::Fatto;
    });
}

bool ScriviRec_C(qint32 numDoma)
{
    const QString procedura = QStringLiteral("ScriviRec_C");
    return protetto(procedura, [&] {
        const EsitoRecord esito = RecordC(numDoma, stato.dati, scrivi(procedura));
        if (esito == EsitoRecord::NessunaRiga)
            anomalia(QStringLiteral("ANOMALIA: nessuna sede interessata trovata. Impossibile continuare"), procedura);
        return esito == EsitoRecord::Fatto;
    });
}

// Records E and F run the same loop over the course rows; both report under the title of ScriviRec_E.
bool scriviCorsi(qint32 numDoma, EsitoRecord (*record)(qint32, const DatiFileTrasmissione &, const VisitaRecord &))
{
    const QString procedura = QStringLiteral("ScriviRec_E");
    // Under DEBUG a failing line is shown ("Resume") and tried again, a few times at most. A try starts
    // the block afresh: the lines of an earlier try go, or they would be written twice.
    const qsizetype righePrima = stato.righe.size();
    int tentativi = 0;
    for (;;) {
        stato.righe.resize(righePrima);
        try {
            const EsitoRecord esito = record(numDoma, stato.dati, scrivi(procedura));
            if (esito == EsitoRecord::NessunaRiga)
                anomalia(QStringLiteral("ANOMALIA: nessun corso trovato. Impossibile continuare"), procedura);
            return esito == EsitoRecord::Fatto;
        } catch (const DbError &e) {
            if (ModoDebug() && ++tentativi < 3) {
                MessageBox::show(QStringLiteral("Resume"));
                continue;
            }
            boxErrore(errore(e), procedura);
        } catch (const RuntimeError &e) {
            if (ModoDebug() && ++tentativi < 3) {
                MessageBox::show(QStringLiteral("Resume"));
                continue;
            }
            boxErrore(errore(e), procedura);
        }
        return false;
    }
}

bool ScriviRec_E(qint32 numDoma)
{
    return scriviCorsi(numDoma, &RecordE);
}

bool ScriviRec_F(qint32 numDoma)
{
    return scriviCorsi(numDoma, &RecordF);
}

}

QString RecordDelimitato(const QStringList &valori)
{
    return QLatin1Char('#') + valori.join(QStringLiteral("#,#")) + QLatin1Char('#');
}




void ImpostaOrologioTrasmissione(std::function<QDate()> nuovo)
{
    orologio() = std::move(nuovo);
}

QString NomeFile(qint32 numDoma)
{
    const QString procedura = QStringLiteral("NomeFile");
    Recordset &rs = DE.rsDomande;
    QString grupOpe;
    qint32 operatore = 0;
    bool stampata = false;
    try {
        ApriCondiviso(rs, QStringLiteral("NumDoma=") + QString::number(numDoma));
        if (rs.RecordCount() > 0) {
            const QVariant gruppo = rs.Field(QStringLiteral("GrupOpe"));
            const QVariant codice = rs.Field(QStringLiteral("Operatore"));
            if (Convert::isNull(gruppo) || Convert::isNull(codice))
                throw RuntimeError(RuntimeError::TypeMismatch);
            grupOpe = gruppo.toString();
            operatore = Convert::toLong(Convert::toDouble(codice));
            stampata = rs.Field(QStringLiteral("DomandaStampata")).toBool();
        }
        ChiudiCondiviso(rs);
    } catch (const DbError &e) {
        boxErrore(errore(e), procedura);
        return QString();
    } catch (const RuntimeError &e) {
        boxErrore(errore(e), procedura);
        return QString();
    }
    if (grupOpe.isEmpty()) {
        anomalia(QStringLiteral("ANOMALIA: domanda non trovata nella tavola delle domande. Impossibile continuare"),
                 procedura);
        return QString();
    }
    stato.grupOpe = grupOpe;
    stato.operatore = operatore;
    stato.stampata = stampata;
    QString nome = QStringLiteral("KARVELOS_888_") + QString::number(numDoma) + QLatin1Char('.') + grupOpe
                 + QString::number(operatore);
    if (ModoDebug()) {
        MessageBox::show(QStringLiteral("Modifico il nome dell'allegato per evitare che venga erroneamente acquisito."));
        nome.prepend(QStringLiteral("DEBUG_"));
    }
    return nome;
}

bool ControllaRighe(const QString &nomeFile)
{
    QFile file(ProgramFolder::file(nomeFile));
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeError(RuntimeError::FileNotFound);
    const QByteArray dati = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw RuntimeError(RuntimeError::PermissionDenied);
    // A line ends at CR (CR LF counts once); a bare LF stays inside its line.
    static const QList<QByteArray> teste = {"#Z#", "#A#", "#B#", "#C#", "#E#", "#F#"};
    qsizetype inizio = 0;
    while (inizio < dati.size()) {
        qsizetype fine = dati.indexOf('\r', inizio);
        if (fine < 0)
            fine = dati.size();
        if (!teste.contains(dati.mid(inizio, 3)))
            return false;
        inizio = fine + 1;
        if (inizio < dati.size() && dati.at(inizio) == '\n')
            ++inizio;
    }
    return true;
}

QString Nomina_e_Crea(qint32 numDoma, const QStringList &cartelleCopie)
{
    const QString procedura = QStringLiteral("Nomina_e_Crea");
    const QString nome = NomeFile(numDoma);
    if (nome.isEmpty())
        return QString();
    // The file of an earlier creation goes first, and its copies with it: were this one to fail, that
    // complete file with its old data would stand under the name of the application as if it were the new one.
    const QString percorso = ProgramFolder::file(nome);
    QStringList precedenti{percorso};
    for (const QString &cartella : cartelleCopie)
        precedenti.append(cartella + QLatin1Char('/') + nome);
    for (const QString &precedente : std::as_const(precedenti))
        if (!QFile::remove(precedente) && QFileInfo::exists(precedente)) {
            boxErrore(errore(RuntimeError(RuntimeError::PermissionDenied)), procedura);
            return QString();
        }
    const QDate oggi = orologio() ? orologio()() : QDate::currentDate();
    stato.dati = DatiFileTrasmissione{};
    stato.dati.data = oggi.toString(QStringLiteral("yyyyMMdd"));
    stato.dati.emailMittente = gEmailMittente;
    stato.numDoma = numDoma;
    stato.righe.clear();

    for (bool (*scrittore)(qint32) : {&ScriviRec_Z, &ScriviRec_A, &ScriviRec_B, &ScriviRec_C, &ScriviRec_E, &ScriviRec_F})
        if (!scrittore(numDoma)) {
            stato.righe.clear();
            boxErrore({0, QString()}, procedura);
            return QString();
        }
    stato.righe.append(QStringLiteral("#Z#,#EOF#"));

    try {
        // Written whole under a temporary name and then renamed: a failure (a full disk) leaves no
        // half-written file.
        const FileWrite::Result scritto = Encoding::writeLines(percorso, stato.righe);
        stato.righe.clear();
        if (!scritto)
            throw scritto.error();
        if (!ControllaRighe(nome)) {
            anomalia(QStringLiteral("E' stata rilevata la presenza di un carattere non consentito ('ritorno a capo') \r\n"
                                    "durante la creazione del file di trasmissione con i dati della Proposta"),
                     procedura);
            return QString();
        }
    } catch (const RuntimeError &e) {
        boxErrore(errore(e), procedura);
        return QString();
    }
    return nome;
}

bool CreaFile(qint32 numDoma, const QStringList &cartelleCopie)
{
    gNomeFileTrasm.clear();
    gNomeFileTrasm = Nomina_e_Crea(numDoma, cartelleCopie);
    if (ModoDebug())
        MessageBox::show(QStringLiteral("Il nome dell'allegato è: ") + gNomeFileTrasm);
    return !gNomeFileTrasm.isEmpty();
}
