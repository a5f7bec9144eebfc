/*
 * Builds the values of the transmission file's records A, B, C, E and F for one application as
 * lists of named texts, and hands each record line to a visitor that may stop the walk. Each
 * record opens the shared recordsets it reads with ApriCondiviso, filtered on the application
 * number, then reads the current row or every row. On every return it closes them with
 * ChiudiCondiviso, whatever the visitor said, so the next user finds them with no filter or sort.
 * A record gives Fatto, Fermato when the visitor returned false, or NessunaRiga when there was
 * nothing to send; RecordB throws DbError when the application itself is missing.
 * CercaValoreNonTrasmissibile uses the same walk to find the first value the file cannot carry,
 * and the number helpers give the point-decimal texts the file expects.
 */
#include "ground/RecordTrasmissione.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/Encoding.h"

namespace {

// The filter text for one application: 42 gives "NumDoma=42". The number needs no quoting.
QString filtroDomanda(qint32 numDoma)
{
    return QStringLiteral("NumDoma=") + QString::number(numDoma);
}

// Every plain value of the records is read this way, as the field's text through Convert::toText.
QString campo(const Recordset &rs, const QString &nome)
{
    return Convert::toText(rs.Field(nome));
}

// Values 1 to 5 of records A to F.
QList<ValoreTrasmissione> testa(const QString &lettera, qint32 numDoma, const DatiFileTrasmissione &dati)
{
    // The fifth value is the fixed text "RB", the same in every record and not read from the row.
    return {{QStringLiteral("Tipo record"), lettera},
            {QStringLiteral("Numero domanda"), QString::number(numDoma)},
            {QStringLiteral("Tipo"), dati.tipo},
            {QStringLiteral("Anno"), dati.anno},
            {QStringLiteral("RB"), QStringLiteral("RB")}};
}

// Values 1 to 12 of records E and F: the course row they both start from.
QList<ValoreTrasmissione> testaCorso(const QString &lettera, const Recordset &rs, qint32 numDoma,
                                     const DatiFileTrasmissione &dati)
{
    // The pair named "0" at the end carries a fixed 0 as the twelfth value, after the seven values
    // taken from the course row.
    QList<ValoreTrasmissione> valori = testa(lettera, numDoma, dati);
    valori << ValoreTrasmissione{QStringLiteral("Gruppo operatore"), campo(rs, QStringLiteral("GrupOpe"))}
           << ValoreTrasmissione{QStringLiteral("Codice operatore"), campo(rs, QStringLiteral("Operatore"))}
           << ValoreTrasmissione{QStringLiteral("Sede"), campo(rs, QStringLiteral("SedeInteressata"))}
           << ValoreTrasmissione{QStringLiteral("Componente responsabile"), campo(rs, QStringLiteral("CompoResp"))}
           << ValoreTrasmissione{QStringLiteral("Denominazione del corso"), campo(rs, QStringLiteral("DenCorso"))}
           << ValoreTrasmissione{QStringLiteral("Codice corso"), campo(rs, QStringLiteral("Corso"))}
           << ValoreTrasmissione{QStringLiteral("0"), QStringLiteral("0")};
    return valori;
}

// One visit of a single-row record, with the recordset closed whatever the visit says.
EsitoRecord visitaUna(Recordset &rs, const QList<ValoreTrasmissione> &valori, const VisitaRecord &visita)
{
    // A single-row record has no place to name, so the visitor gets an empty location. Its answer
    // decides whether the caller's walk goes on.
    const bool avanti = visita(valori, QString());
    ChiudiCondiviso(rs);
    return avanti ? EsitoRecord::Fatto : EsitoRecord::Fermato;
}

// One visit per row, the recordset closed whatever the visits say. The row gives its values and where they are.
using RigaRecord = std::function<QList<ValoreTrasmissione>(const Recordset &rs, QString &dove)>;
EsitoRecord visitaRighe(Recordset &rs, const VisitaRecord &visita, const RigaRecord &riga)
{
    // Stays false when the filtered set is empty, so a record with no rows gives NessunaRiga
    // instead of Fatto.
    bool righe = false;
    for (; !rs.eof(); rs.MoveNext()) {
        // The location is fresh for each row, and riga fills it before the visit so that a stop
        // can name the row.
        QString dove;
        const QList<ValoreTrasmissione> valori = riga(rs, dove);
        if (!visita(valori, dove)) {
            // Closed before the early return too, so the shared recordset is not left open and
            // filtered for the next record.
            ChiudiCondiviso(rs);
            return EsitoRecord::Fermato;
        }
        righe = true;
    }
    ChiudiCondiviso(rs);
    return righe ? EsitoRecord::Fatto : EsitoRecord::NessunaRiga;
}

QList<ValoreTrasmissione> valoriE(const Recordset &rs, qint32 numDoma, const DatiFileTrasmissione &dati)
{
    // Read as variants so that a Null can be told apart from zero before any conversion.
    const QVariant ore = rs.Field(QStringLiteral("NumeroOrePerGiorn"));
    const QVariant giornate = rs.Field(QStringLiteral("NumeroGiornate"));
    const QVariant totale = rs.Field(QStringLiteral("TotaleSpesa"));
    // The course editor stores all three; a value missing anyway travels empty.
    const QString oreTotali = Convert::isNull(ore) || Convert::isNull(giornate)
                                  ? QString()
                                  : QString::number(OreTotaliCorso(Convert::toDouble(ore), Convert::toDouble(giornate)));
    // The first comma, if any, becomes a point, so a parameter whose text is "12,5" travels as
    // "12.5".
    const QString parametro = VirgolaInPunto(Convert::numberText(Convert::toDouble(rs.Field(QStringLiteral("Parametro")))));
    // A missing total travels empty, otherwise as ImportoTrasmissione formats it.
    const QString spesa = Convert::isNull(totale) ? QString() : ImportoTrasmissione(Convert::toDouble(totale));
    // The three pairs named "1" carry a fixed 1 each. Days and hours per day travel as their
    // stored text, while total hours is their product (6 hours × 10 days gives "60").
    QList<ValoreTrasmissione> valori = testaCorso(QStringLiteral("E"), rs, numDoma, dati);
    valori << ValoreTrasmissione{QStringLiteral("Destinatari"), campo(rs, QStringLiteral("CodDest"))}
           << ValoreTrasmissione{QStringLiteral("Asse"), campo(rs, QStringLiteral("CodAsse"))}
           << ValoreTrasmissione{QStringLiteral("Misura"), campo(rs, QStringLiteral("CodMisura"))}
           << ValoreTrasmissione{QStringLiteral("Azione"), campo(rs, QStringLiteral("CodAzione"))}
           << ValoreTrasmissione{QStringLiteral("Tipologia"), campo(rs, QStringLiteral("Tipologia"))}
           << ValoreTrasmissione{QStringLiteral("1"), QStringLiteral("1")}
           << ValoreTrasmissione{QStringLiteral("1"), QStringLiteral("1")}
           << ValoreTrasmissione{QStringLiteral("1"), QStringLiteral("1")}
           << ValoreTrasmissione{QStringLiteral("Numero allievi"), campo(rs, QStringLiteral("NumAll"))}
           << ValoreTrasmissione{QStringLiteral("Ore totali"), oreTotali}
           << ValoreTrasmissione{QStringLiteral("Numero giornate"), Convert::toText(giornate)}
           << ValoreTrasmissione{QStringLiteral("Ore per giornata"), Convert::toText(ore)}
           << ValoreTrasmissione{QStringLiteral("Parametro"), parametro}
           << ValoreTrasmissione{QStringLiteral("Totale spesa"), spesa}
           << ValoreTrasmissione{QStringLiteral("Data di avvio"), campo(rs, QStringLiteral("DataAvvio"))}
           << ValoreTrasmissione{QStringLiteral("Gruppo di spesa"), campo(rs, QStringLiteral("CodGruppo"))}
           << ValoreTrasmissione{QStringLiteral("Voce di spesa"), campo(rs, QStringLiteral("CodSpesa"))}
           << ValoreTrasmissione{QStringLiteral("Data"), dati.data};
    return valori;
}

QList<ValoreTrasmissione> valoriF(const Recordset &rs, qint32 numDoma, const DatiFileTrasmissione &dati)
{
    // Record F is the twelve course values, then the course's training type read by its
    // table-qualified name, then the date: fourteen values in all.
    QList<ValoreTrasmissione> valori = testaCorso(QStringLiteral("F"), rs, numDoma, dati);
    valori << ValoreTrasmissione{QStringLiteral("Tipo di formazione"), campo(rs, QStringLiteral("CorsiProp.TipoFormazione"))}
           << ValoreTrasmissione{QStringLiteral("Data"), dati.data};
    return valori;
}

// Records E and F are one line per course cost row, in the same order.
EsitoRecord righeCorsi(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita,
                       QList<ValoreTrasmissione> (*valori)(const Recordset &, qint32, const DatiFileTrasmissione &))
{
    // E and F read this recordset with the same filter and order, so the n-th line of E and the
    // n-th line of F come from the same course cost row.
    Recordset &rs = DE.rsQryCorsiPropSpese;
    ApriCondiviso(rs, filtroDomanda(numDoma), QStringLiteral("NumDoma, SedeInteressata, Corso, ProgrAnno"));
    // The location names the row in messages: course 3 at site 12 gives " del corso 3 della sede
    // 12".
    return visitaRighe(rs, visita, [&](const Recordset &riga, QString &dove) {
        dove = QStringLiteral(" del corso ") + campo(riga, QStringLiteral("Corso")) + QStringLiteral(" della sede ")
             + campo(riga, QStringLiteral("SedeInteressata"));
        // The function pointer chooses between the E and the F values; everything else about the
        // walk is shared.
        return valori(riga, numDoma, dati);
    });
}

}

EsitoRecord RecordA(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita)
{
    Recordset &rs = DE.rsDomande;
    ApriCondiviso(rs, filtroDomanda(numDoma));
    // An application with no row sends no record A, and that is not an error here.
    if (rs.RecordCount() == 0) {
        ChiudiCondiviso(rs);
        return EsitoRecord::NessunaRiga;
    }
    // Day, month and year are joined with dashes. All three empty gives "--", which is cleared so
    // the date travels empty; a partial date such as "5--1970" is kept as it is.
    QString nascita = campo(rs, QStringLiteral("LegGGNasc")) + QLatin1Char('-') + campo(rs, QStringLiteral("LegMMNasc"))
                    + QLatin1Char('-') + campo(rs, QStringLiteral("LegAAAANasc"));
    if (nascita == QLatin1String("--"))
        nascita.clear();
    // Read through a double and then an integer, so a stored 2 travels as "2".
    const qint16 corrispondenza = Convert::toInteger(Convert::toDouble(rs.Field(QStringLiteral("Corrispondenza"))));
    QList<ValoreTrasmissione> valori = testa(QStringLiteral("A"), numDoma, dati);
    // The sender's e-mail address comes from dati, not from the application's row.
    valori << ValoreTrasmissione{QStringLiteral("Gruppo operatore"), campo(rs, QStringLiteral("GrupOpe"))}
           << ValoreTrasmissione{QStringLiteral("Codice operatore"), campo(rs, QStringLiteral("Operatore"))}
           << ValoreTrasmissione{QStringLiteral("Tipo operatore"), campo(rs, QStringLiteral("TipoOper"))}
           << ValoreTrasmissione{QStringLiteral("Codice fiscale"), campo(rs, QStringLiteral("CodFisc"))}
           << ValoreTrasmissione{QStringLiteral("Indirizzo e-mail del mittente"), dati.emailMittente}
           << ValoreTrasmissione{QStringLiteral("Sede per la corrispondenza"), QString::number(corrispondenza)}
           << ValoreTrasmissione{QStringLiteral("Legale rappresentante"), campo(rs, QStringLiteral("LegNome"))}
           << ValoreTrasmissione{QStringLiteral("Comune di nascita del legale rappresentante"),
                                 campo(rs, QStringLiteral("LegComNasc"))}
           << ValoreTrasmissione{QStringLiteral("Provincia di nascita del legale rappresentante"),
                                 campo(rs, QStringLiteral("LegProvNasc"))}
           << ValoreTrasmissione{QStringLiteral("Data di nascita del legale rappresentante"), nascita}
           << ValoreTrasmissione{QStringLiteral("Banca"), campo(rs, QStringLiteral("ContDesBanca"))}
           << ValoreTrasmissione{QStringLiteral("IBAN"), NonNull_Str(rs.Field(QStringLiteral("ContIBAN")))}
           << ValoreTrasmissione{QStringLiteral("Agenzia"), campo(rs, QStringLiteral("ContAge"))}
           << ValoreTrasmissione{QStringLiteral("Indirizzo dell'agenzia"), campo(rs, QStringLiteral("ContIndirAge"))}
           << ValoreTrasmissione{QStringLiteral("Numero di conto corrente"), campo(rs, QStringLiteral("ContNumCC"))}
           << ValoreTrasmissione{QStringLiteral("Intestatario del conto"), campo(rs, QStringLiteral("ContIntCC"))}
           << ValoreTrasmissione{QStringLiteral("Data"), dati.data};
    return visitaUna(rs, valori, visita);
}

EsitoRecord RecordB(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita)
{
    Recordset &domande = DE.rsDomande;
    ApriCondiviso(domande, filtroDomanda(numDoma));
    // Unlike RecordA, a missing application here is an error, because record B draws values from
    // both recordsets.
    if (domande.RecordCount() == 0)
        throw DbError(DbErr::NoCurrentRow, QStringLiteral("Domanda non trovata."));
    // These values are copied into local texts so that the application recordset can be closed
    // before the site query is opened.
    const QString provCCIAA = campo(domande, QStringLiteral("ProvCCIAA"));
    const QString codCCIAA = campo(domande, QStringLiteral("CodCCIAA"));
    const QString annoCCIAA = campo(domande, QStringLiteral("AnnoCCIAA"));
    // The activity code is optional everywhere else: an application without one still travels.
    const QVariant attEcono = domande.Field(QStringLiteral("AttEcono"));
    // The code is sent as a whole number, so a stored 1234 travels as "1234".
    const QString attivita = Convert::isNull(attEcono) ? QString()
                                                      : QString::number(Convert::toLong(Convert::toDouble(attEcono)));
    const QString denominazione = campo(domande, QStringLiteral("DenominazioneOP"));
    ChiudiCondiviso(domande);

    Recordset &rs = DE.rsQrySediInteressate;
    // Only components of type 'SL' are taken. B is a single-row record, so only the row the set
    // stands on after opening is sent.
    ApriCondiviso(rs, filtroDomanda(numDoma) + QStringLiteral(" AND TipoCompo='SL'"));
    // With no such site the record is skipped with NessunaRiga, after its recordset is closed.
    if (rs.RecordCount() == 0) {
        ChiudiCondiviso(rs);
        return EsitoRecord::NessunaRiga;
    }
    QList<ValoreTrasmissione> valori = testa(QStringLiteral("B"), numDoma, dati);
    valori << ValoreTrasmissione{QStringLiteral("Gruppo operatore"), campo(rs, QStringLiteral("GrupOpe"))}
           << ValoreTrasmissione{QStringLiteral("Codice operatore"), campo(rs, QStringLiteral("Operatore"))}
           << ValoreTrasmissione{QStringLiteral("Sede legale"), campo(rs, QStringLiteral("SedeInteressata"))}
           << ValoreTrasmissione{QStringLiteral("Denominazione operatore"), denominazione}
           << ValoreTrasmissione{QStringLiteral("Comune della sede legale"), campo(rs, QStringLiteral("CodComune"))}
           << ValoreTrasmissione{QStringLiteral("CAP della sede legale"), campo(rs, QStringLiteral("CorsiSediInteressate.Cap"))}
           << ValoreTrasmissione{QStringLiteral("Indirizzo della sede legale"), campo(rs, QStringLiteral("Indirizzo"))}
           << ValoreTrasmissione{QStringLiteral("Stato estero"), campo(rs, QStringLiteral("StatoEstero"))}
           << ValoreTrasmissione{QStringLiteral("Città estera"), campo(rs, QStringLiteral("CittaEstero"))}
           << ValoreTrasmissione{QStringLiteral("Provincia CCIAA"), provCCIAA}
           << ValoreTrasmissione{QStringLiteral("Numero CCIAA"), codCCIAA}
           << ValoreTrasmissione{QStringLiteral("Anno CCIAA"), annoCCIAA}
           << ValoreTrasmissione{QStringLiteral("Attività economica"), attivita}
           << ValoreTrasmissione{QStringLiteral("Telefono della sede legale"), campo(rs, QStringLiteral("Tel"))}
           << ValoreTrasmissione{QStringLiteral("Fax della sede legale"), campo(rs, QStringLiteral("Fax"))}
           << ValoreTrasmissione{QStringLiteral("E-mail della sede legale"), campo(rs, QStringLiteral("Email"))}
           << ValoreTrasmissione{QStringLiteral("Referenti della sede legale"), campo(rs, QStringLiteral("Riferimento"))}
           << ValoreTrasmissione{QStringLiteral("Data"), dati.data};
    return visitaUna(rs, valori, visita);
}

EsitoRecord RecordC(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita)
{
    // One line per row of the application's site query, in the order the recordset gives, since no
    // order argument is passed here.
    Recordset &rs = DE.rsQrySediIntCorsi;
    ApriCondiviso(rs, filtroDomanda(numDoma));
    return visitaRighe(rs, visita, [&](const Recordset &riga, QString &dove) {
        const QString sede = campo(riga, QStringLiteral("SedeInteressata"));
        dove = QStringLiteral(" della sede ") + sede;
        // Each line holds the five head values followed by fourteen values of the site: nineteen
        // in all.
        QList<ValoreTrasmissione> valori = testa(QStringLiteral("C"), numDoma, dati);
        valori << ValoreTrasmissione{QStringLiteral("Gruppo operatore"), campo(riga, QStringLiteral("GrupOpe"))}
               << ValoreTrasmissione{QStringLiteral("Codice operatore"), campo(riga, QStringLiteral("Operatore"))}
               << ValoreTrasmissione{QStringLiteral("Sede"), sede}
               << ValoreTrasmissione{QStringLiteral("Componente responsabile"), campo(riga, QStringLiteral("CompoResp"))}
               << ValoreTrasmissione{QStringLiteral("Tipo componente"), campo(riga, QStringLiteral("TipoCompo"))}
               << ValoreTrasmissione{QStringLiteral("Denominazione"),
                                     campo(riga, QStringLiteral("CorsiSediInteressate.Denominazione"))}
               << ValoreTrasmissione{QStringLiteral("Comune"), campo(riga, QStringLiteral("CodComune"))}
               << ValoreTrasmissione{QStringLiteral("CAP"), campo(riga, QStringLiteral("Cap"))}
               << ValoreTrasmissione{QStringLiteral("Indirizzo"), campo(riga, QStringLiteral("Indirizzo"))}
               << ValoreTrasmissione{QStringLiteral("Telefono"), campo(riga, QStringLiteral("Tel"))}
               << ValoreTrasmissione{QStringLiteral("Fax"), campo(riga, QStringLiteral("Fax"))}
               << ValoreTrasmissione{QStringLiteral("E-mail"), campo(riga, QStringLiteral("Email"))}
               << ValoreTrasmissione{QStringLiteral("Referenti"), campo(riga, QStringLiteral("Riferimento"))}
               << ValoreTrasmissione{QStringLiteral("Data"), dati.data};
        return valori;
    });
}

EsitoRecord RecordE(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita)
{
    return righeCorsi(numDoma, dati, visita, &valoriE);
}

EsitoRecord RecordF(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita)
{
    return righeCorsi(numDoma, dati, visita, &valoriF);
}

void ApriCondiviso(Recordset &rs, const QString &filtro, const QString &ordine)
{
    // Closing first clears any filter and sort left from an earlier use before the new ones are
    // set.
    ChiudiCondiviso(rs);
    rs.open();
    rs.setSort(ordine);
    rs.setFilter(filtro);
}

void ChiudiCondiviso(Recordset &rs)
{
    // Does nothing on a recordset that is already closed, so the record builders can call it on
    // every path.
    if (!rs.isOpen())
        return;
    // Filter and sort are reset before closing, so the next opening starts with neither.
    rs.clearFilter();
    rs.setSort(QString());
    rs.close();
}

QString CaratteriNonTrasmissibili(const QString &valore)
{
    // '#' is put in front whenever the value contains it, whatever Encoding reports. A value with
    // only allowed characters and one '#' gives "#", and an empty result means the value can
    // travel.
    const QString esclusi = Encoding::notAllowed(valore);
    return valore.contains(QLatin1Char('#')) ? QLatin1Char('#') + esclusi : esclusi;
}

std::optional<ValoreNonTrasmissibile> CercaValoreNonTrasmissibile(qint32 numDoma, const DatiFileTrasmissione &dati)
{
    // Stays empty when every value of every record can travel.
    std::optional<ValoreNonTrasmissibile> trovato;
    const VisitaRecord visita = [&](const QList<ValoreTrasmissione> &valori, const QString &dove) {
        for (const ValoreTrasmissione &v : valori)
            if (const QString caratteri = CaratteriNonTrasmissibili(v.testo); !caratteri.isEmpty()) {
                // Only the first offending value is kept: its name, the location its record gave,
                // and the characters found.
                trovato = ValoreNonTrasmissibile{v.nome, dove, caratteri};
                return false;
            }
        return true;
    };
    // Records are walked in file order. NessunaRiga does not stop the walk, only Fermato does, and
    // a DbError from RecordB passes to the caller.
    for (auto record : {&RecordA, &RecordB, &RecordC, &RecordE, &RecordF})
        if (record(numDoma, dati, visita) == EsitoRecord::Fermato)
            break;
    return trovato;
}

QString DescriviValoreNonTrasmissibile(const ValoreNonTrasmissibile &valore, qint32 numDoma)
{
    // Counted in code points, so a character taking two UTF-16 units still gets the singular
    // wording.
    const bool uno = valore.caratteri.toUcs4().size() == 1;
    return QStringLiteral("Il dato \"") + valore.nome + QLatin1Char('"') + valore.dove + QStringLiteral(" della domanda ")
         + QString::number(numDoma) + QStringLiteral(" contiene ")
         + (uno ? QStringLiteral("il carattere ") : QStringLiteral("i caratteri "))
         + Encoding::characterNames(valore.caratteri)
         + QStringLiteral(", che il file di trasmissione non può riportare così come è scritto.");
}

// Only the first comma is changed: "1,5" gives "1.5" and "1,234,5" gives "1.234,5". A text with no
// comma comes back unchanged.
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
    // The product goes through Convert::toLong: 7.5 hours per day over 4 days gives 30.
    return Convert::toLong(orePerGiorno * giornate);
}

// When formatNumber groups with points and uses a decimal comma, 1234.5 gives "1.234,50", then
// "1234,50", then "1234.50".
QString ImportoTrasmissione(double importo)
{
    // Two decimals, no grouping, then the decimal comma becomes a point.
    return VirgolaInPunto(Convert::formatNumber(importo, 2).remove(QLatin1Char('.')));
}
