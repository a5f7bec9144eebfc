#pragma once
// The values of records A to F of an application's transmission file, read from the database as the file
// carries them. The file's writer makes its lines of them; the checks before the final print walk the same
// values, so that a value the file cannot carry is found while the application can still be corrected.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Recordset;

// One value, with the name the user knows it by.
struct ValoreTrasmissione {
    QString nome;
    QString testo;
};

// What every record of one file shares.
struct DatiFileTrasmissione {
    QString tipo = QStringLiteral("96");
    QString anno = QStringLiteral("2018");
    QString data;          // yyyymmdd
    QString emailMittente; // record A
};

// One line's values, and where the user finds them: "" (the application's own data), " della sede 1000",
// " del corso 0002 della sede 1". Returning false stops the walk.
using VisitaRecord = std::function<bool(const QList<ValoreTrasmissione> &valori, const QString &dove)>;

enum class EsitoRecord {
    Fatto,
    NessunaRiga, // the record has no row to be written from (the writer refuses)
    Fermato,     // the visit returned false
};

// A shared recordset of DE taken fresh, whatever another window left of it: closed, opened, sorted and
// filtered.
void ApriCondiviso(Recordset &rs, const QString &filtro, const QString &ordine = QString());
// Left closed with no filter and no sort, as the next window expects it; nothing to do when already closed.
void ChiudiCondiviso(Recordset &rs);

// Each walks the rows of its record through the shared recordsets of DE, one visit per line, and leaves
// them closed and unfiltered. A database failure, or a value that must be a number and is not, is thrown.
EsitoRecord RecordA(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita);
EsitoRecord RecordB(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita);
EsitoRecord RecordC(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita);
EsitoRecord RecordE(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita);
EsitoRecord RecordF(qint32 numDoma, const DatiFileTrasmissione &dati, const VisitaRecord &visita);

// The characters of a value, each once, that the file cannot carry as they are: '#' would end the value
// early, and the rest are those no value may hold (Encoding::notAllowed): a line break would split the
// record. Empty when the value can travel.
QString CaratteriNonTrasmissibili(const QString &valore);

struct ValoreNonTrasmissibile {
    QString nome;
    QString dove;
    QString caratteri;
};
// The first value of records A to F, in the file's order, that the file cannot carry; none when all can.
std::optional<ValoreNonTrasmissibile> CercaValoreNonTrasmissibile(qint32 numDoma, const DatiFileTrasmissione &dati);
// "Il dato "Indirizzo" della sede 1000 della domanda 1234 contiene il carattere "Ł", che il file di
// trasmissione non può riportare così come è scritto."
QString DescriviValoreNonTrasmissibile(const ValoreNonTrasmissibile &valore, qint32 numDoma);

// The text with its first ',' replaced by '.'.
QString VirgolaInPunto(const QString &testo);
// Total hours of a course: hours per day times days, rounded half to even.
qint32 OreTotaliCorso(double orePerGiorno, double giornate);
// The total cost as "#########0.00" with the decimal point (1234,5 -> "1234.50").
QString ImportoTrasmissione(double importo);
