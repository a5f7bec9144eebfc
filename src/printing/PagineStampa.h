#pragma once
// What each printed page puts in place of its placeholders, read from the rows the run gives it.
// Reads that fail throw DbError (no row, a missing column); a Null prints as the empty text.
#include <QList>
#include <QString>

class PageDocument;
class Recordset;

struct Sostituzione {
    QString segnaposto;
    QString valore;
    QString font;           // "" keeps the template's font
    int dimensione = 0;     // 0 keeps the template's size
    bool grassetto = false;
    bool casella = false;   // a check box instead of a text
    bool spunta = false;    // the check box is crossed
};
using Sostituzioni = QList<Sostituzione>;

// The value "as text" of a page: the Italian form of a number without grouping, a text unchanged,
// the empty text for Null.
QString ComeTesto(const QVariant &valore);

// The common placeholders of every page, in their order.
Sostituzioni SostituzioniIntestazione(qint32 numDoma, const QString &dataStampa, const QString &versione,
                                      const QString &tipoStampa);
// Front page: sites with courses, courses, total cost ("1.234.567,50").
Sostituzioni SostituzioniFrontespizio(int sedi, int corsi, double totale);
// Site page, from the current row of QrySediIntCorsi.
Sostituzioni SostituzioniPaginaSede(const Recordset &sede);
// Applicant page, from the current rows of QryDomande and QryDomandeSedLeg.
Sostituzioni SostituzioniPaginaOperatore(const Recordset &domanda, const Recordset &sedeLegale);
// Course page, from the current row of QryCorsi and the training type's description.
Sostituzioni SostituzioniPaginaCorso(const Recordset &corso, const QString &desTipologia);

// The training type's description of the course (AzioneTipologia) through ValoreQuery: "" with its box
// when there is none.
QString DesTipologiaCorso(const Recordset &corso);

// Applicant page rules.
struct CodiceFiscaleStampa {
    QString etichetta;
    QString valore;
};
CodiceFiscaleStampa RegolaCodiceFiscale(const QVariant &pIva, const QVariant &codFisc);
QString DataNascitaStampa(const QVariant &giorno, const QVariant &mese, const QVariant &anno);
// Course page: CodAsse " ,  " CodMisura " ,  " CodAzione, a Null part dropping itself and its separator.
QString CodiceAzioneStampa(const QVariant &asse, const QVariant &misura, const QVariant &azione);

// "KARVELOS-A123-XX-Domanda45-BOZZA.pdf": the PDF's name (without folder).
QString NomeFilePDF(const QString &grupOpe, const QString &operatore, const QString &sigProv, qint32 numDoma,
                    const QString &tipoStampa);

// Puts the values into the open page, in order.
void ApplicaSostituzioni(PageDocument &documento, const Sostituzioni &elenco);
