#include "import/mdAggiornaCorsiApprovati.h"

#include "ground/CorsiDB.h"
#include "ground/FileRoutines.h"
#include "ground/General.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString titoloAggiornamento = QStringLiteral("Aggiornamento Base Dati");
const int righeMassime = 32767;

enum class Tipo { Testo, Lungo, Intero, Byte };

struct Campo {
    const char *colonna;
    Tipo tipo;
    int larghezza;     // text fields
    bool obbligatorio; // numeric fields
    // A key, of the row itself or of the row it points at (main course, operator, component, site):
    // a whole number, as every key of the region's files.
    bool chiave = false;
};

// Fields 0 to 41 of a record, in order.
const Campo campi[] = {
    {"IdAttivita", Tipo::Lungo, 0, true, true},
    {"IdCorsoPrincipale", Tipo::Lungo, 0, false, true},
    {"GrupOpe", Tipo::Testo, 1, false},
    {"Operatore", Tipo::Lungo, 0, true, true},
    {"ProgrAttivita", Tipo::Testo, 11, false},
    {"AnnoInizio", Tipo::Testo, 4, false},
    {"ProgrAccorp", Tipo::Byte, 0, false},
    {"CodDiret", Tipo::Byte, 0, false},
    {"AnnGest", Tipo::Testo, 4, false},
    {"Componente", Tipo::Intero, 0, true, true},
    {"SedeOcca", Tipo::Intero, 0, false, true},
    {"CodQualif", Tipo::Testo, 6, false},
    {"DenCorso", Tipo::Testo, 200, false},
    {"CodObiettiv_Rif", Tipo::Testo, 2, false},
    {"CodObiet", Tipo::Testo, 2, false},
    {"CodAsse", Tipo::Testo, 2, false},
    {"CodSubAsse", Tipo::Testo, 2, false},
    {"LineaIntervento", Tipo::Intero, 0, false},
    {"CodScol", Tipo::Byte, 0, false},
    {"CodSetto", Tipo::Byte, 0, false},
    {"AnnoSetto", Tipo::Testo, 4, false},
    {"CodComp", Tipo::Byte, 0, false},
    {"AnnoComp", Tipo::Testo, 4, false},
    {"CodPerc", Tipo::Byte, 0, false},
    {"CodOra", Tipo::Byte, 0, false},
    {"CodCert", Tipo::Byte, 0, false},
    {"DurataAnnOre", Tipo::Lungo, 0, false},
    {"NumAll", Tipo::Intero, 0, false},
    {"TotIter", Tipo::Lungo, 0, false},
    {"Durata", Tipo::Intero, 0, false},
    {"Stato", Tipo::Intero, 0, false},
    {"TipoConv", Tipo::Testo, 2, false},
    {"NumConv", Tipo::Intero, 0, false},
    {"Conv_PT_IpAddress", Tipo::Testo, 20, false},
    {"Conv_NumPratica", Tipo::Lungo, 0, false},
    {"NumPratica", Tipo::Testo, 20, false},
    {"ProvviProgAtt", Tipo::Testo, 4, false},
    {"ProvviProgAcc", Tipo::Testo, 2, false},
    {"Dom_NumPratica", Tipo::Testo, 50, false},
    {"Dom_ChiaveUtente", Tipo::Testo, 50, false},
    {"StatoAvanzamento", Tipo::Byte, 0, false},
    {"PROV", Tipo::Testo, 3, false},
};
static_assert(sizeof(campi) / sizeof(campi[0]) == 42, "a record carries 42 fields");

QVariant numero(const QString &campo, Tipo tipo, bool chiave)
{
    // A rounded key ("13,5", "50101,5") would tie the course to another operator or course.
    const double valore = chiave ? double(LeggiChiave(campo)) : Convert::toDouble(QVariant(campo));
    switch (tipo) {
    case Tipo::Lungo:
        return Convert::toLong(valore);
    case Tipo::Intero:
        return int(Convert::toInteger(valore));
    case Tipo::Byte: {
        const qint32 n = Convert::toLong(valore);
        if (n < 0 || n > 255)
            throw RuntimeError(RuntimeError::Overflow);
        return n;
    }
    case Tipo::Testo:
        break;
    }
    return QVariant();
}

QVariant valore(const Campo &c, const QString &campo)
{
    if (c.tipo == Tipo::Testo)
        return TogliSpazi(campo.left(c.larghezza));
    // An optional number tests its raw field: only an empty one is Null, blanks are a conversion error.
    if (!c.obbligatorio && campo.isEmpty())
        return QVariant();
    return numero(campo, c.tipo, c.chiave);
}

// posizione: where in the file the import failed ("" when no line was being read).
void mostraErrore(qint32 numeroErrore, const QString &testo, const QString &posizione = QString())
{
    MessageBox::show(QStringLiteral("Errore ") + Convert::strNumber(numeroErrore) + QStringLiteral(" --> ") + testo + lfcr
                         + QStringLiteral("durante il caricamento dei CORSI FINANZIATI SULLA DIRETTIVA")
                         + (posizione.isEmpty() ? QString() : lfcr + posizione),
                     MsgButtons::Ok, MsgIcon::Critical,
                     QStringLiteral("Aggiornamento Base Dati - Acquisizione Corsi Finanziati"));
}

// Overwrites the row of a record's IdAttivita, or adds it. Statements with bound values: the column
// names are the program's own, the table name a checked identifier.
class ScritturaCorsi
{
public:
    explicit ScritturaCorsi(const QString &tabella)
    {
        QStringList assegnazioni;
        QStringList colonne;
        QStringList segnaposto;
        for (const Campo &c : campi) {
            const QString nome = QLatin1String(c.colonna);
            if (!colonne.isEmpty())
                assegnazioni << nome + QStringLiteral(" = ?");
            colonne << nome;
            segnaposto << QStringLiteral("?");
        }
        m_aggiorna = QStringLiteral("UPDATE %1 SET %2 WHERE IdAttivita = ?").arg(tabella, assegnazioni.join(QStringLiteral(", ")));
        m_aggiungi = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(tabella, colonne.join(QStringLiteral(", ")), segnaposto.join(QStringLiteral(", ")));
    }

    void scrivi(const QVector<QPair<QString, QVariant>> &valori)
    {
        QVariantList parametri;
        parametri.reserve(valori.size());
        for (int i = 1; i < valori.size(); ++i)
            parametri << valori.at(i).second;
        parametri << valori.first().second;
        if (CorsiDB.execute(m_aggiorna, parametri) > 0)
            return;
        parametri.prepend(parametri.takeLast());
        CorsiDB.execute(m_aggiungi, parametri);
    }

private:
    QString m_aggiorna;
    QString m_aggiungi;
};

}

QString NomeFileCorsiApprovati()
{
    return QStringLiteral("CorsiApprovati.tx1");
}

QVector<QPair<QString, QVariant>> ValoriCorsoApprovato()
{
    QVector<QPair<QString, QVariant>> valori;
    valori.reserve(42);
    for (int i = 0; i < 42; ++i)
        valori.append({QLatin1String(campi[i].colonna), valore(campi[i], gCampiRecord[size_t(i)])});
    return valori;
}

bool AggiornaCorsiApprovati(const QString &percorso, const QString &tabella)
{
    static const QRegularExpression nomeTabella(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    Recordset *trovato = DE.recordset(tabella);
    if (!trovato || !nomeTabella.match(tabella).hasMatch()) {
        mostraErrore(DbErr::TableNotFound, QStringLiteral("Tabella non trovata: ") + tabella);
        return false;
    }
    // The table is written through the connection: its recordset stays closed.
    if (trovato->isOpen())
        trovato->close();
    int conta = 0;
    int rigaCorrente = 0;
    auto posizione = [&](qint32 numero) { return PosizioneErrore(percorso, rigaCorrente, numero); };
    try {
        if (!QFileInfo(percorso).isFile())
            throw RuntimeError(RuntimeError::FileNotFound);
        // A file whose bytes are not the region's Windows-1252 text is refused before a line is stored.
        const QStringList righe = RigheFileRegione(percorso);
        // All lines or none: a file that fails half-way leaves the table as it was.
        Transaction transazione(CorsiDB);
        ScritturaCorsi scrittura(tabella);
        for (const QString &riga : righe) {
            rigaCorrente = conta + 1;
            if (conta >= righeMassime)
                throw RuntimeError(RuntimeError::Overflow);
            ScomponiRecord(TogliSpazi(riga));
            scrittura.scrivi(ValoriCorsoApprovato());
            ++conta;
        }
        // Every line is stored: a failing commit is no line's fault.
        rigaCorrente = 0;
        transazione.commit();
    } catch (const TestoNonValido &e) {
        mostraErrore(e.number(), e.description(), PosizioneNelFile(percorso, e.riga(), e.motivo()));
        return false;
    } catch (const RuntimeError &e) {
        const QString standard = RuntimeError::descriptionOf(e.number());
        mostraErrore(e.number(), standard.isEmpty() ? e.description() : standard, posizione(e.number()));
        return false;
    } catch (const DbError &e) {
        mostraErrore(e.number(), e.description(), posizione(e.number()));
        return false;
    }
    if (conta == 0) {
        MessageBox::show(QStringLiteral("ATTENZIONE: il file CorsiApprovati.tx1 risulta vuoto. Impossibile continuare "
                                        "l'operazione di aggiornamento."),
                         MsgButtons::Ok, MsgIcon::Critical, titoloAggiornamento);
        return false;
    }
    return true;
}

EsitoCorsiApprovati CaricaCorsiApprovati()
{
    const QString cartella = ProgramFolder::path();
    if (!CopiaSicurezzaSostituibile(gPathDB)) {
        // The path on a line of its own, as in the question, so the box shows it whole.
        MessageBox::show(QStringLiteral("I Corsi Finanziati non sono stati acquisiti, perché si è scelto di conservare "
                                        "la copia di sicurezza della base dati rimasta da un'operazione precedente:")
                             + crlf + gPathDB + QStringLiteral("_BAK"),
                         MsgButtons::Ok, MsgIcon::Exclamation, titoloAggiornamento);
        return EsitoCorsiApprovati::Rinviata;
    }
    if (!Crea_DB_Backup(gPathDB)) {
        MessageBox::show(QStringLiteral("Copia di sicurezza della base dati non riuscita. Impossibile continuare "
                                        "l'operazione di aggiornamento."),
                         MsgButtons::Ok, MsgIcon::Critical, titoloAggiornamento);
        return EsitoCorsiApprovati::NonRiuscita;
    }
    const QString file = ProgramFolder::findIgnoringCase(cartella, NomeFileCorsiApprovati());
    if (AggiornaCorsiApprovati(file, QStringLiteral("CorsiApprovati"))) {
        SpostaFile(file, ProgramFolder::findIgnoringCase(ProgramFolder::findIgnoringCase(cartella, QStringLiteral("CAR")),
                                                         QStringLiteral("CorsiApprovati.car")));
        QFile::remove(gPathDB + QStringLiteral("_BAK"));
        return EsitoCorsiApprovati::Acquisiti;
    }
    MessageBox::show(QStringLiteral("L' aggiornamento della base dati non è andato a buon fine. Contattare il servizio "
                                    "di assistenza V.U.Q."),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Corsi Approvati e Finanziati - Scarico/Aggiornamento"));
    // The import's transaction has rolled back already. Putting the copy back would only lose what other
    // workstations saved since it was taken.
    QFile::remove(gPathDB + QStringLiteral("_BAK"));
    SegnalaModificheAnnullate();
    SpostaFile(file, ProgramFolder::findIgnoringCase(ProgramFolder::findIgnoringCase(cartella, QStringLiteral("BAD")),
                                                     QStringLiteral("CorsiApprovati.bad")));
    return EsitoCorsiApprovati::NonRiuscita;
}
