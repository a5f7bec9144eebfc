#include "transmission/mdCreaFileTrasm.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/KeystrokeFilters.h"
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
    QString tipo = QStringLiteral("96");
    QString anno = QStringLiteral("2018");
    QString data;             // yyyymmdd, once per creation
    QString grupOpe;          // as read by NomeFile, for record Z
    qint32 operatore = 0;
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

// Every shared recordset is taken fresh: closed if another window left it open, opened, filtered.
void apri(Recordset &rs, const QString &filtro, const QString &ordine = QString())
{
    if (rs.isOpen()) {
        rs.clearFilter();
        rs.setSort(QString());
        rs.close();
    }
    rs.open();
    rs.setSort(ordine);
    rs.setFilter(filtro);
}

void chiudi(Recordset &rs)
{
    if (!rs.isOpen())
        return;
    rs.clearFilter();
    rs.setSort(QString());
    rs.close();
}

QString filtroDomanda(qint32 numDoma)
{
    return QStringLiteral("NumDoma=") + QString::number(numDoma);
}

QString testo(const QVariant &valore)
{
    return Convert::toText(valore);
}

QString campo(const Recordset &rs, const QString &nome)
{
    return testo(rs.Field(nome));
}

// One value of a record with the name the user knows it by.
struct Valore {
    QString nome;
    QString testo;
};

// The record's line, or false after telling which value cannot travel, and where the user finds it: '#'
// would shift every following value, CR or LF would split the record in two, and a character outside the
// code page would reach the region changed (a database written before the boxes refused such text, or
// restored from elsewhere, may hold one).
bool aggiungiRiga(const QList<Valore> &valori, const QString &procedura, const QString &dove)
{
    QStringList testi;
    for (const Valore &v : valori) {
        QString motivo;
        if (v.testo.contains(QLatin1Char('#')) || v.testo.contains(QLatin1Char('\r')) || v.testo.contains(QLatin1Char('\n'))) {
            motivo = QStringLiteral("un carattere non consentito ('#' o ritorno a capo)");
        } else if (const QString fuori = Encoding::outsideWin1252(v.testo); !fuori.isEmpty()) {
            const bool uno = fuori.size() == 1 || (fuori.size() == 2 && fuori.at(0).isHighSurrogate());
            motivo = (uno ? QStringLiteral("il carattere ") : QStringLiteral("i caratteri ")) + NomiCaratteri(fuori)
                   + QStringLiteral(", che il file di trasmissione non può riportare così come è scritto");
        }
        if (!motivo.isEmpty()) {
            anomalia(QStringLiteral("Il dato \"") + v.nome + QStringLiteral("\"") + dove + QStringLiteral(" della domanda ")
                         + QString::number(stato.numDoma) + QStringLiteral(" contiene ") + motivo
                         + QStringLiteral(".\r\nImpossibile creare il file di trasmissione: correggere il dato "
                                          "e ripetere l'operazione."),
                     procedura);
            return false;
        }
        testi.append(v.testo);
    }
    stato.righe.append(RecordDelimitato(testi));
    return true;
}

// Values 1 to 5 of records A to F.
QList<Valore> testa(const QString &lettera, qint32 numDoma)
{
    return {{QStringLiteral("Tipo record"), lettera},
            {QStringLiteral("Numero domanda"), QString::number(numDoma)},
            {QStringLiteral("Tipo"), stato.tipo},
            {QStringLiteral("Anno"), stato.anno},
            {QStringLiteral("RB"), QStringLiteral("RB")}};
}

QString versioneCompatta()
{
    return VersioneProgramma().remove(QLatin1Char('.'));
}

bool ScriviRec_Z(qint32 numDoma)
{
    return protetto(QStringLiteral("ScriviRec_Z"), [&] {
        return aggiungiRiga({{QStringLiteral("Tipo record"), QStringLiteral("Z")},
                             {QStringLiteral("Allegato"), QStringLiteral("VUQ_ALLEGATO_PROPOSTA_CORSI_TOLM_2018")},
                             {QStringLiteral("Tipo"), stato.tipo},
                             {QStringLiteral("Anno"), stato.anno},
                             {QStringLiteral("Gruppo operatore"), stato.grupOpe},
                             {QStringLiteral("Codice operatore"), QString::number(stato.operatore)},
                             {QStringLiteral("Provincia"), QStringLiteral("888")},
                             {QStringLiteral("RB"), QStringLiteral("RB")},
                             {QStringLiteral("Numero domanda"), QString::number(numDoma)},
                             {QStringLiteral("Versione"), versioneCompatta()},
                             {QStringLiteral("Data"), stato.data}},
                            QStringLiteral("ScriviRec_Z"), QString());
    });
}

bool ScriviRec_A(qint32 numDoma)
{
    const QString procedura = QStringLiteral("ScriviRec_A");
    Recordset &rs = DE.rsDomande;
    return protetto(procedura, [&] {
        apri(rs, filtroDomanda(numDoma));
        if (rs.RecordCount() == 0) {
            anomalia(QStringLiteral("ANOMALIA: Operatore Presentatore della Domanda non trovato. Impossibile continuare"),
                     procedura);
            chiudi(rs);
            return false;
        }
        QString nascita = campo(rs, QStringLiteral("LegGGNasc")) + QLatin1Char('-') + campo(rs, QStringLiteral("LegMMNasc"))
                        + QLatin1Char('-') + campo(rs, QStringLiteral("LegAAAANasc"));
        if (nascita == QLatin1String("--"))
            nascita.clear();
        const qint16 corrispondenza = Convert::toInteger(Convert::toDouble(rs.Field(QStringLiteral("Corrispondenza"))));
        QList<Valore> valori = testa(QStringLiteral("A"), numDoma);
        valori << Valore{QStringLiteral("Gruppo operatore"), campo(rs, QStringLiteral("GrupOpe"))}
               << Valore{QStringLiteral("Codice operatore"), campo(rs, QStringLiteral("Operatore"))}
               << Valore{QStringLiteral("Tipo operatore"), campo(rs, QStringLiteral("TipoOper"))}
               << Valore{QStringLiteral("Codice fiscale"), campo(rs, QStringLiteral("CodFisc"))}
               << Valore{QStringLiteral("Indirizzo e-mail del mittente"), gEmailMittente}
               << Valore{QStringLiteral("Sede per la corrispondenza"), QString::number(corrispondenza)}
               << Valore{QStringLiteral("Legale rappresentante"), campo(rs, QStringLiteral("LegNome"))}
               << Valore{QStringLiteral("Comune di nascita del legale rappresentante"), campo(rs, QStringLiteral("LegComNasc"))}
               << Valore{QStringLiteral("Provincia di nascita del legale rappresentante"), campo(rs, QStringLiteral("LegProvNasc"))}
               << Valore{QStringLiteral("Data di nascita del legale rappresentante"), nascita}
               << Valore{QStringLiteral("Banca"), campo(rs, QStringLiteral("ContDesBanca"))}
               << Valore{QStringLiteral("IBAN"), NonNull_Str(rs.Field(QStringLiteral("ContIBAN")))}
               << Valore{QStringLiteral("Agenzia"), campo(rs, QStringLiteral("ContAge"))}
               << Valore{QStringLiteral("Indirizzo dell'agenzia"), campo(rs, QStringLiteral("ContIndirAge"))}
               << Valore{QStringLiteral("Numero di conto corrente"), campo(rs, QStringLiteral("ContNumCC"))}
               << Valore{QStringLiteral("Intestatario del conto"), campo(rs, QStringLiteral("ContIntCC"))}
               << Valore{QStringLiteral("Data"), stato.data};
        const bool scritto = aggiungiRiga(valori, procedura, QString());
        chiudi(rs);
        return scritto;
    });
}

bool ScriviRec_B(qint32 numDoma)
{
    const QString procedura = QStringLiteral("ScriviRec_B");
    return protetto(procedura, [&] {
        Recordset &domande = DE.rsDomande;
        apri(domande, filtroDomanda(numDoma));
        if (domande.RecordCount() == 0)
            throw DbError(DbErr::NoCurrentRow, QStringLiteral("Domanda non trovata."));
        const QString provCCIAA = campo(domande, QStringLiteral("ProvCCIAA"));
        const QString codCCIAA = campo(domande, QStringLiteral("CodCCIAA"));
        const QString annoCCIAA = campo(domande, QStringLiteral("AnnoCCIAA"));
        // The activity code is optional everywhere else: an application without one still travels.
        const QVariant attEcono = domande.Field(QStringLiteral("AttEcono"));
        const QString attivita = Convert::isNull(attEcono) ? QString()
                                                          : QString::number(Convert::toLong(Convert::toDouble(attEcono)));
        const QString denominazione = campo(domande, QStringLiteral("DenominazioneOP"));
        chiudi(domande);

        Recordset &rs = DE.rsQrySediInteressate;
        apri(rs, filtroDomanda(numDoma) + QStringLiteral(" AND TipoCompo='SL'"));
        if (rs.RecordCount() == 0) {
            anomalia(QStringLiteral("ANOMALIA: Sede Legale dell'Operatore Presentatore non trovata. Impossibile continuare"),
                     procedura);
            chiudi(rs);
            return false;
        }
        QList<Valore> valori = testa(QStringLiteral("B"), numDoma);
        valori << Valore{QStringLiteral("Gruppo operatore"), campo(rs, QStringLiteral("GrupOpe"))}
               << Valore{QStringLiteral("Codice operatore"), campo(rs, QStringLiteral("Operatore"))}
               << Valore{QStringLiteral("Sede legale"), campo(rs, QStringLiteral("SedeInteressata"))}
               << Valore{QStringLiteral("Denominazione operatore"), denominazione}
               << Valore{QStringLiteral("Comune della sede legale"), campo(rs, QStringLiteral("CodComune"))}
               << Valore{QStringLiteral("CAP della sede legale"), campo(rs, QStringLiteral("CorsiSediInteressate.Cap"))}
               << Valore{QStringLiteral("Indirizzo della sede legale"), campo(rs, QStringLiteral("Indirizzo"))}
               << Valore{QStringLiteral("Stato estero"), campo(rs, QStringLiteral("StatoEstero"))}
               << Valore{QStringLiteral("Città estera"), campo(rs, QStringLiteral("CittaEstero"))}
               << Valore{QStringLiteral("Provincia CCIAA"), provCCIAA}
               << Valore{QStringLiteral("Numero CCIAA"), codCCIAA}
               << Valore{QStringLiteral("Anno CCIAA"), annoCCIAA}
               << Valore{QStringLiteral("Attività economica"), attivita}
               << Valore{QStringLiteral("Telefono della sede legale"), campo(rs, QStringLiteral("Tel"))}
               << Valore{QStringLiteral("Fax della sede legale"), campo(rs, QStringLiteral("Fax"))}
               << Valore{QStringLiteral("E-mail della sede legale"), campo(rs, QStringLiteral("Email"))}
               << Valore{QStringLiteral("Referenti della sede legale"), campo(rs, QStringLiteral("Riferimento"))}
               << Valore{QStringLiteral("Data"), stato.data};
        const bool scritto = aggiungiRiga(valori, procedura, QString());
        chiudi(rs);
        return scritto;
    });
}

bool ScriviRec_C(qint32 numDoma)
{
    const QString procedura = QStringLiteral("ScriviRec_C");
    return protetto(procedura, [&] {
        Recordset &rs = DE.rsQrySediIntCorsi;
        apri(rs, filtroDomanda(numDoma));
        int conta = 0;
        for (; !rs.eof(); rs.MoveNext()) {
            const QString sede = campo(rs, QStringLiteral("SedeInteressata"));
            QList<Valore> valori = testa(QStringLiteral("C"), numDoma);
            valori << Valore{QStringLiteral("Gruppo operatore"), campo(rs, QStringLiteral("GrupOpe"))}
                   << Valore{QStringLiteral("Codice operatore"), campo(rs, QStringLiteral("Operatore"))}
                   << Valore{QStringLiteral("Sede"), sede}
                   << Valore{QStringLiteral("Componente responsabile"), campo(rs, QStringLiteral("CompoResp"))}
                   << Valore{QStringLiteral("Tipo componente"), campo(rs, QStringLiteral("TipoCompo"))}
                   << Valore{QStringLiteral("Denominazione"), campo(rs, QStringLiteral("CorsiSediInteressate.Denominazione"))}
                   << Valore{QStringLiteral("Comune"), campo(rs, QStringLiteral("CodComune"))}
                   << Valore{QStringLiteral("CAP"), campo(rs, QStringLiteral("Cap"))}
                   << Valore{QStringLiteral("Indirizzo"), campo(rs, QStringLiteral("Indirizzo"))}
                   << Valore{QStringLiteral("Telefono"), campo(rs, QStringLiteral("Tel"))}
                   << Valore{QStringLiteral("Fax"), campo(rs, QStringLiteral("Fax"))}
                   << Valore{QStringLiteral("E-mail"), campo(rs, QStringLiteral("Email"))}
                   << Valore{QStringLiteral("Referenti"), campo(rs, QStringLiteral("Riferimento"))}
                   << Valore{QStringLiteral("Data"), stato.data};
            if (!aggiungiRiga(valori, procedura, QStringLiteral(" della sede ") + sede)) {
                chiudi(rs);
                return false;
            }
            ++conta;
        }
        chiudi(rs);
        if (conta == 0) {
            anomalia(QStringLiteral("ANOMALIA: nessuna sede interessata trovata. Impossibile continuare"), procedura);
            return false;
        }
        return true;
    });
}

QList<Valore> rigaE(const Recordset &rs, qint32 numDoma)
{
    const QVariant ore = rs.Field(QStringLiteral("NumeroOrePerGiorn"));
    const QVariant giornate = rs.Field(QStringLiteral("NumeroGiornate"));
    const QVariant totale = rs.Field(QStringLiteral("TotaleSpesa"));
    // The course editor stores all three; a value missing anyway travels empty.
    const QString oreTotali = Convert::isNull(ore) || Convert::isNull(giornate)
                                  ? QString()
                                  : QString::number(OreTotaliCorso(Convert::toDouble(ore), Convert::toDouble(giornate)));
    const QString parametro = VirgolaInPunto(Convert::numberText(Convert::toDouble(rs.Field(QStringLiteral("Parametro")))));
    const QString spesa = Convert::isNull(totale) ? QString() : ImportoTrasmissione(Convert::toDouble(totale));
    QList<Valore> valori = testa(QStringLiteral("E"), numDoma);
    valori << Valore{QStringLiteral("Gruppo operatore"), campo(rs, QStringLiteral("GrupOpe"))}
           << Valore{QStringLiteral("Codice operatore"), campo(rs, QStringLiteral("Operatore"))}
           << Valore{QStringLiteral("Sede"), campo(rs, QStringLiteral("SedeInteressata"))}
           << Valore{QStringLiteral("Componente responsabile"), campo(rs, QStringLiteral("CompoResp"))}
           << Valore{QStringLiteral("Denominazione del corso"), campo(rs, QStringLiteral("DenCorso"))}
           << Valore{QStringLiteral("Codice corso"), campo(rs, QStringLiteral("Corso"))}
           << Valore{QStringLiteral("0"), QStringLiteral("0")}
           << Valore{QStringLiteral("Destinatari"), campo(rs, QStringLiteral("CodDest"))}
           << Valore{QStringLiteral("Asse"), campo(rs, QStringLiteral("CodAsse"))}
           << Valore{QStringLiteral("Misura"), campo(rs, QStringLiteral("CodMisura"))}
           << Valore{QStringLiteral("Azione"), campo(rs, QStringLiteral("CodAzione"))}
           << Valore{QStringLiteral("Tipologia"), campo(rs, QStringLiteral("Tipologia"))}
           << Valore{QStringLiteral("1"), QStringLiteral("1")} << Valore{QStringLiteral("1"), QStringLiteral("1")}
           << Valore{QStringLiteral("1"), QStringLiteral("1")}
           << Valore{QStringLiteral("Numero allievi"), campo(rs, QStringLiteral("NumAll"))}
           << Valore{QStringLiteral("Ore totali"), oreTotali}
           << Valore{QStringLiteral("Numero giornate"), testo(giornate)}
           << Valore{QStringLiteral("Ore per giornata"), testo(ore)}
           << Valore{QStringLiteral("Parametro"), parametro}
           << Valore{QStringLiteral("Totale spesa"), spesa}
           << Valore{QStringLiteral("Data di avvio"), campo(rs, QStringLiteral("DataAvvio"))}
           << Valore{QStringLiteral("Gruppo di spesa"), campo(rs, QStringLiteral("CodGruppo"))}
           << Valore{QStringLiteral("Voce di spesa"), campo(rs, QStringLiteral("CodSpesa"))}
           << Valore{QStringLiteral("Data"), stato.data};
    return valori;
}

QList<Valore> rigaF(const Recordset &rs, qint32 numDoma)
{
    QList<Valore> valori = testa(QStringLiteral("F"), numDoma);
    valori << Valore{QStringLiteral("Gruppo operatore"), campo(rs, QStringLiteral("GrupOpe"))}
           << Valore{QStringLiteral("Codice operatore"), campo(rs, QStringLiteral("Operatore"))}
           << Valore{QStringLiteral("Sede"), campo(rs, QStringLiteral("SedeInteressata"))}
           << Valore{QStringLiteral("Componente responsabile"), campo(rs, QStringLiteral("CompoResp"))}
           << Valore{QStringLiteral("Denominazione del corso"), campo(rs, QStringLiteral("DenCorso"))}
           << Valore{QStringLiteral("Codice corso"), campo(rs, QStringLiteral("Corso"))}
           << Valore{QStringLiteral("0"), QStringLiteral("0")}
           << Valore{QStringLiteral("Tipo di formazione"), campo(rs, QStringLiteral("CorsiProp.TipoFormazione"))}
           << Valore{QStringLiteral("Data"), stato.data};
    return valori;
}

// Records E and F run the same loop over the course rows; both report under the title of ScriviRec_E.
bool scriviCorsi(qint32 numDoma, QList<Valore> (*riga)(const Recordset &, qint32))
{
    const QString procedura = QStringLiteral("ScriviRec_E");
    Recordset &rs = DE.rsQryCorsiPropSpese;
    // Under DEBUG a failing line is shown ("Resume") and tried again, a few times at most. A try starts
    // the block afresh: the lines of an earlier try go, or they would be written twice.
    const qsizetype righePrima = stato.righe.size();
    int tentativi = 0;
    for (;;) {
        stato.righe.resize(righePrima);
        try {
            apri(rs, filtroDomanda(numDoma), QStringLiteral("NumDoma, SedeInteressata, Corso, ProgrAnno"));
            qint16 conta = 0;
            for (; !rs.eof(); rs.MoveNext()) {
                const QString dove = QStringLiteral(" del corso ") + campo(rs, QStringLiteral("Corso"))
                                   + QStringLiteral(" della sede ") + campo(rs, QStringLiteral("SedeInteressata"));
                if (!aggiungiRiga(riga(rs, numDoma), procedura, dove)) {
                    chiudi(rs);
                    return false;
                }
                ++conta;
            }
            chiudi(rs);
            if (conta == 0) {
                anomalia(QStringLiteral("ANOMALIA: nessun corso trovato. Impossibile continuare"), procedura);
                return false;
            }
            return true;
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
    return scriviCorsi(numDoma, &rigaE);
}

bool ScriviRec_F(qint32 numDoma)
{
    return scriviCorsi(numDoma, &rigaF);
}

}

QString RecordDelimitato(const QStringList &valori)
{
    return QLatin1Char('#') + valori.join(QStringLiteral("#,#")) + QLatin1Char('#');
}

QString VirgolaInPunto(const QString &testo)
{
    QString risultato = testo;
    const int virgola = risultato.indexOf(QLatin1Char(','));
    if (virgola >= 0)
        risultato[virgola] = QLatin1Char('.');
    return risultato;
}

qint32 OreTotaliCorso(double orePerGiorno, double giornate)
{
    return Convert::toLong(orePerGiorno * giornate);
}

QString ImportoTrasmissione(double importo)
{
    // Two decimals, no grouping, then the decimal comma becomes a point.
    return VirgolaInPunto(Convert::formatNumber(importo, 2).remove(QLatin1Char('.')));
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
    try {
        apri(rs, filtroDomanda(numDoma));
        if (rs.RecordCount() > 0) {
            const QVariant gruppo = rs.Field(QStringLiteral("GrupOpe"));
            const QVariant codice = rs.Field(QStringLiteral("Operatore"));
            if (Convert::isNull(gruppo) || Convert::isNull(codice))
                throw RuntimeError(RuntimeError::TypeMismatch);
            grupOpe = gruppo.toString();
            operatore = Convert::toLong(Convert::toDouble(codice));
        }
        chiudi(rs);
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
    stato.tipo = QStringLiteral("96");
    stato.anno = QStringLiteral("2018");
    stato.data = oggi.toString(QStringLiteral("yyyyMMdd"));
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
