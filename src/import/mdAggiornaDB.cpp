#include "import/mdAggiornaDB.h"

#include "ground/ComandiPrincipali.h"
#include "ground/CorsiDB.h"
#include "ground/FileRoutines.h"
#include "ground/General.h"
#include "ground/ShellWindows.h"
#include "ground/Terminazione.h"
#include "import/Anagrafiche.h"
#include "import/DecodingTables.h"
#include "platform/Convert.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QWidget>

#include <algorithm>

namespace {

const QString titoloAggiornamento = QStringLiteral("Aggiornamento Base Dati");
const int righeMassime = 32767;

// When an existing row takes the file's value (a new row takes every value).
enum class Scrittura {
    Sempre,            // also on an existing row
    SeNonVuoto,        // on an existing row only when the file's value is not empty
    SeVuotoInArchivio, // on an existing row only when the stored value is Null or ""
    SoloNuova          // never on an existing row
};

// One column of a merge: where its value comes from in the record and when it is written.
struct Colonna {
    enum Forma { Testo, Caratteri, Numero, Chiave };
    const char *nome;
    int slot;
    Forma forma;
    int da;  // Caratteri: first character (from 1)
    int a;   // Testo: the width; Caratteri: last character
    Scrittura esistente;

    static Colonna testo(const char *nome, int slot, int larghezza, Scrittura s)
    {
        return {nome, slot, Testo, 0, larghezza, s};
    }
    static Colonna caratteri(const char *nome, int slot, int da, int a, Scrittura s)
    {
        return {nome, slot, Caratteri, da, a, s};
    }
    static Colonna numero(const char *nome, int slot, Scrittura s) { return {nome, slot, Numero, 0, 0, s}; }
    // A key column: a whole number only, always written.
    static Colonna chiave(const char *nome, int slot) { return {nome, slot, Chiave, 0, 0, Scrittura::Sempre}; }

    QVariant valore() const
    {
        switch (forma) {
        case Testo:
            return TestoCampo(slot, a);
        case Caratteri:
            return CaratteriCampo(slot, da, a);
        case Chiave:
            return ChiaveCampo(slot);
        case Numero:
            break;
        }
        return NumeroCampo(slot);
    }
    // A number counts as empty when its whole slot is blank.
    bool vuotoNelFile() const
    {
        if (forma == Numero || forma == Chiave)
            return gCampiRecord[slot].trimmed().isEmpty();
        return valore().toString().isEmpty();
    }
};

// The key is the leading columns of each table; the rest follows the merge rules of the registry.
const QList<Colonna> &colonneOperatore()
{
    using S = Scrittura;
    static const QList<Colonna> c{
        Colonna::testo("GrupOpe", 0, 1, S::Sempre),
        Colonna::chiave("Operatore", 1),
        Colonna::testo("Denominazione", 2, 100, S::Sempre),
        Colonna::testo("TipoOper", 3, 2, S::Sempre),
        Colonna::testo("CodFisc", 4, 16, S::Sempre),
        Colonna::testo("PIva", 5, 11, S::Sempre),
        Colonna::testo("LegNome", 6, 35, S::SeNonVuoto),
        Colonna::testo("LegComNasc", 7, 30, S::SeNonVuoto),
        Colonna::testo("LegProvNasc", 8, 2, S::SeNonVuoto),
        Colonna::caratteri("LegGGNasc", 9, 1, 2, S::SeNonVuoto),
        Colonna::caratteri("LegMMNasc", 9, 3, 4, S::SeNonVuoto),
        Colonna::caratteri("LegAAAANasc", 9, 5, 8, S::SeNonVuoto),
        Colonna::testo("ProvCCIAA", 10, 2, S::SeNonVuoto),
        Colonna::testo("CodCCIAA", 11, 7, S::SeNonVuoto),
        Colonna::testo("AnnoCCIAA", 12, 4, S::SeNonVuoto),
        Colonna::numero("AttEcono", 13, S::SeNonVuoto),
    };
    return c;
}

const QList<Colonna> &colonneComponente()
{
    using S = Scrittura;
    static const QList<Colonna> c{
        Colonna::testo("GrupOpe", 0, 1, S::Sempre),
        Colonna::chiave("Operatore", 1),
        Colonna::chiave("Componente", 2),
        Colonna::testo("TipoCompo", 3, 2, S::Sempre),
        Colonna::testo("Denominazione", 4, 100, S::Sempre),
        Colonna::testo("CodComune", 5, 6, S::Sempre),
        Colonna::testo("Cap", 6, 5, S::SeNonVuoto),
        Colonna::testo("Indirizzo", 7, 50, S::Sempre),
        Colonna::testo("Tel", 9, 10, S::SeNonVuoto),
        Colonna::testo("Fax", 11, 10, S::SeNonVuoto),
        Colonna::testo("StatoEstero", 12, 30, S::SeNonVuoto),
        Colonna::testo("CittaEstero", 13, 30, S::SeNonVuoto),
    };
    return c;
}

const QList<Colonna> &colonneSedeOcc()
{
    using S = Scrittura;
    static const QList<Colonna> c{
        Colonna::chiave("SedeOcc", 0),
        Colonna::testo("Denominazione", 1, 100, S::Sempre),
        Colonna::testo("Indirizzo", 2, 50, S::SeNonVuoto),
        Colonna::testo("CodComune", 3, 6, S::SeNonVuoto),
        Colonna::testo("Cap", 4, 5, S::SeNonVuoto),
        Colonna::testo("Tel", 6, 10, S::SeVuotoInArchivio),
        Colonna::testo("Fax", 8, 10, S::SeVuotoInArchivio),
    };
    return c;
}

const QList<Colonna> &colonneSedeOccUtil()
{
    using S = Scrittura;
    static const QList<Colonna> c{
        Colonna::testo("GrupOpe", 0, 1, S::Sempre),
        Colonna::chiave("Operatore", 1),
        Colonna::chiave("Componente", 2),
        Colonna::chiave("SedeOcc", 3),
    };
    return c;
}

bool vuotoInArchivio(const QVariant &v)
{
    return !v.isValid() || v.toString().isEmpty();
}

bool letteraAZ(char16_t u)
{
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// Every spelling of a text under COLLATE NOCASE: each letter A-Z in both cases, every other character
// (an accented letter too) as it is.
QStringList grafie(const QString &testo)
{
    QStringList tutte{QString()};
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        QStringList prossime;
        for (const QString &inizio : std::as_const(tutte)) {
            if (letteraAZ(u))
                prossime << inizio + QChar(u & ~char16_t(0x20)) << inizio + QChar(u | char16_t(0x20));
            else
                prossime << inizio + c;
        }
        tutte = prossime;
    }
    return tutte;
}

// The text with its letters A-Z in one case, every other character as it is.
QString inCaso(const QString &testo, bool maiuscole)
{
    QString out = testo;
    for (QChar &c : out)
        if (letteraAZ(c.unicode()))
            c = QChar(maiuscole ? char16_t(c.unicode() & ~char16_t(0x20)) : char16_t(c.unicode() | char16_t(0x20)));
    return out;
}

// The codes of the registry's keys (groups of one letter) are spelled out up to this many letters A-Z:
// at most eight spellings.
const int lettereCompitate = 3;

// Codes and group letters compare as everywhere in the program (COLLATE NOCASE), whatever spelling the
// file or an older table holds, and the look-up stays on the key's index, which compares texts exactly.
// A code of a few letters is looked up by its spellings, which lets the index take the next key column
// too. A longer one (a table written by another program) by the stretch of the index its spellings fill,
// from all capitals to all small letters, each row there checked under NOCASE: the cost follows the rows,
// never the number of spellings.
QString condizione(const QString &colonna, const QVariant &valore, QVariantList &parametri)
{
    if (valore.typeId() == QMetaType::QString) {
        const QString testo = valore.toString();
        const auto lettere = std::count_if(testo.cbegin(), testo.cend(), [](QChar c) { return letteraAZ(c.unicode()); });
        if (lettere > lettereCompitate) {
            parametri << inCaso(testo, true) << inCaso(testo, false) << testo;
            return QLatin1Char('(') + colonna + QStringLiteral(" BETWEEN ? AND ? AND ") + colonna
                   + QStringLiteral(" = ? COLLATE NOCASE)");
        }
        QStringList segnaposti;
        for (const QString &v : grafie(testo)) {
            parametri << v;
            segnaposti << QStringLiteral("?");
        }
        return colonna + QStringLiteral(" IN (") + segnaposti.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    parametri << valore;
    return colonna + QStringLiteral(" = ?");
}

// Opens rs on the rows of tabella whose key columns hold the values given, in key order.
void apriPerChiave(Recordset &rs, const QString &tabella, const QList<QPair<QString, QVariant>> &chiave,
                   const QString &ordine = QString())
{
    const QString nome = CorsiDB.canonicalName(tabella);
    if (nome.isEmpty())
        throw DbError(DbErr::TableNotFound, QStringLiteral("Tabella non trovata: ") + tabella);
    QStringList condizioni;
    QVariantList parametri;
    for (const auto &c : chiave)
        condizioni << condizione(c.first, c.second, parametri);
    QString sql = QStringLiteral("SELECT * FROM \"") + nome + QStringLiteral("\" WHERE ")
                  + condizioni.join(QStringLiteral(" AND "));
    if (!ordine.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + ordine;
    if (rs.isOpen())
        rs.close();
    rs.open(CorsiDB, sql, parametri);
}

// Merges the record just split into tabella: the row of its key is refreshed, or added when missing,
// by the columns' rules; nuova gives the extra values of an added row.
void fondiRecord(Recordset &rs, const QString &tabella, const QList<Colonna> &colonne, int colonneChiave,
                 const QList<QPair<QString, QVariant>> &nuova = {})
{
    QList<QPair<QString, QVariant>> chiave;
    for (int i = 0; i < colonneChiave; ++i)
        chiave.append({QLatin1String(colonne.at(i).nome), colonne.at(i).valore()});
    apriPerChiave(rs, tabella, chiave);
    const bool aggiunta = rs.RecordCount() == 0;
    if (aggiunta)
        rs.AddNew();
    for (const Colonna &c : colonne) {
        const QString nome = QLatin1String(c.nome);
        bool scrivi = aggiunta;
        if (!aggiunta) {
            switch (c.esistente) {
            case Scrittura::Sempre:
                scrivi = true;
                break;
            case Scrittura::SeNonVuoto:
                scrivi = !c.vuotoNelFile();
                break;
            case Scrittura::SeVuotoInArchivio:
                scrivi = vuotoInArchivio(rs.Field(nome));
                break;
            case Scrittura::SoloNuova:
                break;
            }
        }
        if (scrivi)
            rs.setValue(nome, c.valore());
    }
    if (aggiunta)
        for (const auto &v : nuova)
            rs.setValue(v.first, v.second);
    rs.Update();
}

// The standard text of the database's own failure (its number says no more), in place of the engine's
// English words.
const QString erroreNonSpecificato = QStringLiteral("Errore non specificato");

// "Errore  13 --> ..." + LF CR + the loader's phrase, and LF CR + where in the file, when known.
void segnalaErrore(qint32 numero, const QString &descrizione, const QString &frase, const QString &titolo,
                   const QString &posizione = QString())
{
    const QString standard =
        numero == DbErr::GeneralFailure ? erroreNonSpecificato : RuntimeError::descriptionOf(numero);
    MessageBox::show(QStringLiteral("Errore ") + Convert::strNumber(numero) + QStringLiteral(" --> ")
                         + (standard.isEmpty() ? descrizione : standard) + lfcr + frase
                         + (posizione.isEmpty() ? QString() : lfcr + posizione),
                     MsgButtons::Ok, MsgIcon::Critical, titolo);
}

// Reads the file and hands each trimmed, split line to perRiga; returns the records read. Run-time
// and database errors are reported with the loader's phrase and title, and the file and line where
// they arose, and give -1.
int perOgniRecord(const QString &percorso, const QString &frase, const QString &titolo,
                  const std::function<void()> &perRiga)
{
    int riga = 0;
    auto posizione = [&](qint32 numero) { return PosizioneErrore(percorso, riga, numero); };
    try {
        const QStringList righe = RigheAnagrafica(percorso);
        int conta = 0;
        for (const QString &testo : righe) {
            riga = conta + 1;
            ScomponiRecord(testo.trimmed());
            perRiga();
            if (++conta > righeMassime)
                throw RuntimeError(RuntimeError::Overflow);
        }
        return conta;
    } catch (const TestoNonValido &e) {
        segnalaErrore(e.number(), e.description(), frase, titolo, PosizioneNelFile(percorso, e.riga(), e.motivo()));
    } catch (const RuntimeError &e) {
        segnalaErrore(e.number(), e.description(), frase, titolo, posizione(e.number()));
    } catch (const DbError &e) {
        segnalaErrore(e.number(), e.description(), frase, titolo, posizione(e.number()));
    }
    return -1;
}

const QString fraseOperatori = QStringLiteral("durante il caricamento dei dati anagrafici dell' OPERATORE/I");

bool fileVuotoOperatori()
{
    MessageBox::show(QStringLiteral("ATTENZIONE: il file Oper.TX1 contenente le anagrafiche degli Operatori da aggiornare "
                                    "risulta vuoto. Impossibile continuare l'operazione di aggiornamento."),
                     MsgButtons::Ok, MsgIcon::Critical, titoloAggiornamento);
    return false;
}

bool esiste(const QString &percorso)
{
    return QFileInfo(ProgramFolder::resolveIgnoringCase(percorso)).isFile();
}

// Appends one line (CR LF) to the update log; a line that does not fit leaves no part of itself.
void scriviLog(const QString &percorsoLog, const QString &riga)
{
    if (const FileWrite::Result scritto = FileWrite::append(percorsoLog, Encoding::toWin1252(riga + crlf)); !scritto)
        throw scritto.error();
}

// The registry's operator columns as an application holds them. An empty value in the file changes
// nothing, as in the registry itself; a text the application holds as Null stays Null.
void aggiornaDomanda(Recordset &rs)
{
    for (const Colonna &c : colonneOperatore()) {
        const QString nome = qstrcmp(c.nome, "Denominazione") == 0 ? QStringLiteral("DenominazioneOp")
                                                                    : QString(QLatin1String(c.nome));
        const bool scrivi = c.esistente == Scrittura::Sempre
                            || (!c.vuotoNelFile() && (c.forma == Colonna::Numero || rs.Field(nome).isValid()));
        if (scrivi)
            rs.setValue(nome, c.valore());
    }
}

// One site row of an application from a row of QryCompo or of QrySediOccUtil: found by application
// and site, added when missing.
void aggiornaSede(const QVariant &numDoma, const Recordset &registro, bool occasionale)
{
    auto daRegistro = [&registro](const char *colonna) { return registro.Field(QLatin1String(colonna)); };
    Recordset rs;
    const QVariant sede = daRegistro(occasionale ? "CorsiSediOcc.SedeOcc" : "Componente");
    apriPerChiave(rs, QStringLiteral("CorsiSediInteressate"),
                  {{QStringLiteral("NumDoma"), numDoma}, {QStringLiteral("SedeInteressata"), sede}});
    if (rs.RecordCount() == 0) {
        rs.AddNew();
        rs.setValue(QStringLiteral("NumDoma"), numDoma);
        rs.setValue(QStringLiteral("Riferimento"), QString(QLatin1String("")));
        rs.setValue(QStringLiteral("Email"), QString(QLatin1String("")));
    }
    auto seVuoto = [&rs](const char *colonna, const QVariant &valore) {
        if (vuotoInArchivio(rs.Field(QLatin1String(colonna))))
            rs.setValue(QLatin1String(colonna), valore);
    };
    rs.setValue(QStringLiteral("GrupOpe"), daRegistro("GrupOpe"));
    rs.setValue(QStringLiteral("Operatore"), daRegistro("Operatore"));
    rs.setValue(QStringLiteral("SedeInteressata"), sede);
    rs.setValue(QStringLiteral("TipoCompo"), daRegistro("TipoCompo"));
    rs.setValue(QStringLiteral("Denominazione"),
                daRegistro(occasionale ? "CorsiSediOcc.Denominazione" : "CorsiCompo.Denominazione"));
    rs.setValue(QStringLiteral("CodComune"), daRegistro("CodComune"));
    seVuoto("Cap", daRegistro("Cap"));
    rs.setValue(QStringLiteral("Indirizzo"), daRegistro("Indirizzo"));
    seVuoto("Tel", daRegistro("Tel"));
    seVuoto("Fax", daRegistro("Fax"));
    if (occasionale) {
        rs.setValue(QStringLiteral("StatoEstero"), QString(QLatin1String("")));
        rs.setValue(QStringLiteral("CittaEstero"), QString(QLatin1String("")));
    } else {
        seVuoto("StatoEstero", daRegistro("StatoEstero"));
        seVuoto("CittaEstero", daRegistro("CittaEstero"));
    }
    rs.Update();
    rs.close();
}

// The safety copy of the database, taken while the connection stays held: nobody can get in between
// the copy and the update.
bool creaCopiaSicurezza(const QString &percorsoDB)
{
    return CopiaSicurezzaDB(percorsoDB, PasswordBaseDati().toUtf8());
}

// Kept, an earlier safety copy stops the registry update; the user is told so.
bool copiaPrecedenteSostituibile(const QString &percorsoDB)
{
    if (CopiaSicurezzaSostituibile(percorsoDB))
        return true;
    // The path on a line of its own, as in the question, so the box shows it whole.
    MessageBox::show(QStringLiteral("Le anagrafiche degli Operatori e le domande non sono state aggiornate, perché si è "
                                    "scelto di conservare la copia di sicurezza della base dati rimasta da "
                                    "un'operazione precedente:")
                         + crlf + percorsoDB + QStringLiteral("_BAK") + crlf + crlf
                         + QStringLiteral("I file scaricati restano nella cartella del programma per il prossimo "
                                          "aggiornamento."),
                     MsgButtons::Ok, MsgIcon::Exclamation, titoloAggiornamento);
    return false;
}

bool caricaTutto(const QString &percorsoLog)
{
    return AggCorsiOper(PercorsoAnagrafica(QStringLiteral("oper.tx1")), QStringLiteral("CorsiOper"), percorsoLog)
           && AggCorsiCompo(PercorsoAnagrafica(QStringLiteral("compo.tx1")), QStringLiteral("CorsiCompo"), percorsoLog)
           && AggCorsiOperCorrisp(PercorsoAnagrafica(QStringLiteral("oper.tx1")), QStringLiteral("CorsiOper"), percorsoLog)
           && AggCorsiSediOcc(PercorsoAnagrafica(QStringLiteral("sediocc.tx1")), QStringLiteral("CorsiSediOcc"), percorsoLog)
           && AggCorsiSediOccUtil(PercorsoAnagrafica(QStringLiteral("sediutil.tx1")), QStringLiteral("CorsiSediOccUtil"),
                                  percorsoLog)
           && AggDomandeOper(percorsoLog) && AggiornaSediInteressate();
}

// How the registry update ended: Rinviato when the user kept an earlier safety copy, so that nothing
// was tried and the downloaded files wait in the program folder for the next run.
enum class EsitoAnagrafiche { Riuscito, Fallito, Rinviato };

// The registry update proper: checks, safety copy, the loaders and the propagation in one
// transaction, then the log.
EsitoAnagrafiche AggiornaAnagrafiche(const QString &percorsoLog)
{
    const bool oper = esiste(PercorsoAnagrafica(QStringLiteral("oper.tx1")));
    const bool compo = esiste(PercorsoAnagrafica(QStringLiteral("compo.tx1")));
    const QString incompleta =
        QStringLiteral("ATTENZIONE: la base dati è incompleta. Mancano uno o più files di testo necessari.");
    if (!oper || !compo) {
        MessageBox::show(incompleta, MsgButtons::Ok, MsgIcon::Critical, titoloAggiornamento);
        return EsitoAnagrafiche::Fallito;
    }
    if (esiste(PercorsoAnagrafica(QStringLiteral("sediocc.tx1"))) != esiste(PercorsoAnagrafica(QStringLiteral("sediutil.tx1")))) {
        MessageBox::show(incompleta, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Installazione Base Dati"));
        return EsitoAnagrafiche::Fallito;
    }
    if (!copiaPrecedenteSostituibile(gPathDB))
        return EsitoAnagrafiche::Rinviato;
    if (!creaCopiaSicurezza(gPathDB)) {
        MessageBox::show(QStringLiteral("Copia di sicurezza della base dati non riuscita. Impossibile continuare "
                                        "l'operazione di aggiornamento."),
                         MsgButtons::Ok, MsgIcon::Critical, titoloAggiornamento);
        return EsitoAnagrafiche::Fallito;
    }

    bool riuscito = false;
    try {
        Transaction transazione(CorsiDB);
        riuscito = caricaTutto(percorsoLog);
        if (riuscito)
            transazione.commit();
        // Otherwise the guard rolls every loader's rows back.
    } catch (const DbError &e) {
        // The loaders report their own errors: this is the transaction's, a full disk at the commit above all.
        riuscito = false;
        segnalaErrore(e.number(), e.description(),
                      QStringLiteral("durante il salvataggio delle anagrafiche nella base dati"), titoloAggiornamento);
    }
    if (!riuscito) {
        // The rollback has put the database back as it was: the copy is no longer needed.
        QFile::remove(gPathDB + QStringLiteral("_BAK"));
        SegnalaModificheAnnullate();
        QFile::remove(percorsoLog);
        return EsitoAnagrafiche::Fallito;
    }

    QFile::remove(gPathDB + QStringLiteral("_BAK"));
    if (!QFileInfo::exists(percorsoLog))
        return EsitoAnagrafiche::Riuscito;
    if (!FileConRighe(percorsoLog)) {
        QFile::remove(percorsoLog);
        return EsitoAnagrafiche::Riuscito;
    }
    if (MessageBox::show(QStringLiteral("E' stato creato un file di log con nome: ") + percorsoLog
                             + QStringLiteral(", contenente alcune note all'aggiornamento. E' possibile leggerlo usando "
                                              "il Blocco Note di Windows.")
                             + crlf + crlf + QStringLiteral("Visualizzare subito il file di log?"),
                         MsgButtons::YesNo, MsgIcon::None, titoloAggiornamento)
        == MsgResult::Yes)
        VisLog(percorsoLog);
    return EsitoAnagrafiche::Riuscito;
}

void eliminaFileAnagrafiche()
{
    for (const QString &nome : NomiFileAnagrafiche()) {
        const QString percorso = PercorsoAnagrafica(nome);
        if (QFileInfo(percorso).isFile())
            QFile::remove(percorso);
    }
}

} // namespace

bool AggCorsiOper(const QString &percorso, const QString &tabella, const QString &percorsoLog)
{
    Q_UNUSED(percorsoLog);
    Recordset rs;
    const int righe = perOgniRecord(percorso, fraseOperatori, QStringLiteral("Aggiornamento Base Dati - AggCorsiOper"),
                                    [&] { fondiRecord(rs, tabella, colonneOperatore(), 2); });
    if (righe < 0)
        return false;
    return righe > 0 || fileVuotoOperatori();
}

bool AggCorsiCompo(const QString &percorso, const QString &tabella, const QString &percorsoLog)
{
    Q_UNUSED(percorsoLog);
    Recordset rs;
    const int righe = perOgniRecord(percorso,
                                    QStringLiteral("durante il caricamento dei dati anagrafici del COMPONENTE/I"),
                                    QStringLiteral("Aggiornamento Base Dati - AggCorsiCompo"), [&] {
                                        fondiRecord(rs, tabella, colonneComponente(), 3,
                                                    {{QStringLiteral("Email"), QString(QLatin1String(""))},
                                                     {QStringLiteral("Riferimento"), QString(QLatin1String(""))}});
                                    });
    if (righe < 0)
        return false;
    if (righe == 0) {
        MessageBox::show(QStringLiteral("ATTENZIONE: il file Compo.TX1 contenente le anagrafiche dei Componenti da "
                                        "aggiornare risulta vuoto. Impossibile continuare l'operazione di aggiornamento."),
                         MsgButtons::Ok, MsgIcon::Critical, titoloAggiornamento);
        return false;
    }
    return true;
}

bool AggCorsiOperCorrisp(const QString &percorso, const QString &tabella, const QString &percorsoLog)
{
    Q_UNUSED(percorsoLog);
    Recordset rs;
    Recordset sedi;
    const int righe = perOgniRecord(
        percorso, fraseOperatori, QStringLiteral("Aggiornamento Base Dati - AggCorsiOperCorrisp"), [&] {
            const QString grupOpe = TestoCampo(0, 1);
            const qint32 operatore = ChiaveCampo(1);
            apriPerChiave(rs, tabella, {{QStringLiteral("GrupOpe"), grupOpe}, {QStringLiteral("Operatore"), operatore}});
            const QVariant attuale = rs.Field(QStringLiteral("Corrispondenza"));
            if (!attuale.isValid() || attuale.toLongLong() == 0) {
                // The operator's first legal seat in the components' stored order; 0 without one.
                apriPerChiave(sedi, QStringLiteral("CorsiCompo"),
                              {{QStringLiteral("GrupOpe"), grupOpe}, {QStringLiteral("Operatore"), operatore},
                               {QStringLiteral("TipoCompo"), QStringLiteral("SL")}},
                              QStringLiteral("rowid"));
                rs.setValue(QStringLiteral("Corrispondenza"),
                            sedi.eof() ? QVariant(0) : sedi.Field(QStringLiteral("Componente")));
                sedi.close();
            }
            rs.Update();
        });
    if (righe < 0)
        return false;
    return righe > 0 || fileVuotoOperatori();
}

bool AggCorsiSediOcc(const QString &percorso, const QString &tabella, const QString &percorsoLog)
{
    Q_UNUSED(percorsoLog);
    if (!esiste(percorso))
        return true;
    const QString frase = QStringLiteral("durante il caricamento dei dati anagrafici delle SEDI OCCASIONALI");
    const QString titolo = QStringLiteral("Aggiornamento Base Dati - AggCorsiSediOcc");
    bool siti = false;
    bool usi = false;
    try {
        siti = FileConRighe(percorso);
        const QString usiPercorso = ProgramFolder::findIgnoringCase(QFileInfo(percorso).path(),
                                                                    QStringLiteral("SEDIUTIL.TX1"));
        usi = FileConRighe(usiPercorso);
    } catch (const RuntimeError &e) {
        segnalaErrore(e.number(), e.description(), frase, titolo);
        return false;
    }
    const QString impossibile = lfcr + QStringLiteral("Impossibile continuare l'operazione di aggiornamento.");
    if (siti && !usi) {
        MessageBox::show(QStringLiteral("ATTENZIONE: il file con i dati di utilizzo delle sedi occasionali da parte degli "
                                        "operatori è vuoto, mentre non lo è il file con i dati anagrafici delle sedi "
                                        "stesse. Vi è quindi una incongruenza nei dati.")
                             + impossibile,
                         MsgButtons::Ok, MsgIcon::Critical, titoloAggiornamento);
        return false;
    }
    if (!siti && usi) {
        MessageBox::show(QStringLiteral("ATTENZIONE: il file con i dati anagrafici delle sedi occasionali è vuoto, mentre "
                                        "non lo è quello con i dati di utilizzo delle sedi stesse. Vi è quindi una "
                                        "incongruenza nei dati.")
                             + impossibile,
                         MsgButtons::Ok, MsgIcon::Critical, titoloAggiornamento);
        return false;
    }
    if (!siti)
        return true;
    Recordset rs;
    return perOgniRecord(percorso, frase, titolo, [&] {
               fondiRecord(rs, tabella, colonneSedeOcc(), 1, {{QStringLiteral("TipoCompo"), QStringLiteral("UO")}});
           })
           >= 0;
}

bool AggCorsiSediOccUtil(const QString &percorso, const QString &tabella, const QString &percorsoLog)
{
    Q_UNUSED(percorsoLog);
    if (!esiste(percorso))
        return true;
    Recordset rs;
    return perOgniRecord(percorso, QStringLiteral("durante il caricamento dei dati di utilizzo delle SEDI OCCASIONALI"),
                         QStringLiteral("Aggiornamento Base Dati - AggCorsiSediOccUtil"),
                         [&] {
                             fondiRecord(rs, tabella, colonneSedeOccUtil(), 4,
                                         {{QStringLiteral("Email"), QString(QLatin1String(""))},
                                          {QStringLiteral("Riferimento"), QString(QLatin1String(""))}});
                         })
           >= 0;
}

bool AggDomandeOper(const QString &percorsoLog)
{
    Recordset rs;
    return perOgniRecord(PercorsoAnagrafica(QStringLiteral("oper.tx1")), fraseOperatori,
                         QStringLiteral("Aggiornamento Base Dati - AggCorsiOper"),
                         [&] {
                             apriPerChiave(rs, QStringLiteral("Domande"),
                                           {{QStringLiteral("GrupOpe"), TestoCampo(0, 1)},
                                            {QStringLiteral("Operatore"), ChiaveCampo(1)}},
                                           QStringLiteral("NumDoma"));
                             for (; !rs.eof(); rs.MoveNext()) {
                                 if (rs.Field(QStringLiteral("DomandaStampata")).toBool()) {
                                     scriviLog(percorsoLog, QStringLiteral("- Domanda n. ")
                                                                + NonNull_Str(rs.Field(QStringLiteral("NumDoma")))
                                                                + QStringLiteral(" dell'Operatore ") + TestoCampo(0, 1)
                                                                + QLatin1Char('-') + gCampiRecord[1]
                                                                + QStringLiteral(" non aggiornata perchè bloccata "
                                                                                 "(sostituita o stampata in definitivo)"));
                                     continue;
                                 }
                                 aggiornaDomanda(rs);
                                 rs.Update();
                             }
                         })
           >= 0;
}

bool AggiornaSediInteressate()
{
    try {
        Recordset domande;
        domande.open(CorsiDB, QStringLiteral("SELECT NumDoma, GrupOpe, Operatore FROM Domande "
                                             "WHERE DomandaStampata = 0 ORDER BY NumDoma"));
        Recordset righe;
        for (; !domande.eof(); domande.MoveNext()) {
            const QVariant numDoma = domande.Field(QStringLiteral("NumDoma"));
            const QList<QPair<QString, QVariant>> operatore{
                {QStringLiteral("GrupOpe"), NonNull_Str(domande.Field(QStringLiteral("GrupOpe")))},
                {QStringLiteral("Operatore"), domande.Field(QStringLiteral("Operatore"))}};

            apriPerChiave(righe, QStringLiteral("QryCompo"), operatore);
            for (; !righe.eof(); righe.MoveNext())
                aggiornaSede(numDoma, righe, false);
            // A site used by several components comes once per use: the first adds its row.
            apriPerChiave(righe, QStringLiteral("QrySediOccUtil"), operatore);
            for (; !righe.eof(); righe.MoveNext())
                aggiornaSede(numDoma, righe, true);
            righe.close();
        }
        return true;
    } catch (const DbError &e) {
        // A broken constraint reads in Italian; any other failure of the engine has only English words.
        const bool propria = e.number() == DbErr::GeneralFailure && e.constraint() == DbError::Constraint::None;
        MessageBox::show(QStringLiteral("Errore in AggiornaSediInteressate - ") + QString::number(e.number())
                             + QStringLiteral(" - ") + (propria ? erroreNonSpecificato : e.description()),
                         MsgButtons::Ok, MsgIcon::Critical);
    } catch (const RuntimeError &e) {
        MessageBox::show(QStringLiteral("Errore in AggiornaSediInteressate - ") + QString::number(e.number())
                             + QStringLiteral(" - ") + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical);
    }
    return false;
}

QString PercorsoLogAggiornamento()
{
    return ProgramFolder::findIgnoringCase(ProgramFolder::path(), QStringLiteral("AggiornaDB.LOG"));
}

bool AggiornaBaseDati(const QString &didascaliaMain)
{
    if (didascaliaMain.contains(QLatin1String("CLIENT"))) {
        MessageBox::show(QStringLiteral("La funzione di Aggiornamento Base Dati è disponibile solo dalle installazioni di "
                                        "tipo SERVER."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Funzione non disponibile"));
        return false;
    }
    if (!didascaliaMain.contains(QLatin1String("SERVER"))) {
        MessageBox::show(QStringLiteral("ATTENZIONE: impossibile rilevare tipo di installazione in uso (SERVER/CLIENT). ")
                             + crlf + crlf
                             + QStringLiteral("Contattare il servizio di assistenza V.U.Q. riportando questo messaggio."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Anomalia"));
        return false;
    }
    if (!ApriBaseDatiEsclusiva()) {
        // Only the downloaded registry: other text files of the folder (approved courses) stay.
        eliminaFileAnagrafiche();
        TerminaProgramma();
    }

    const QString percorsoLog = PercorsoLogAggiornamento();
    if (QFileInfo::exists(percorsoLog))
        QFile::remove(percorsoLog);
    Hourglass::set(true);

    LblContProgress progresso(ShellWindows::main());
    InstallaAggiornaTabelle(CorsiDB, VarianteTabelle::Aggiornamento, &progresso);

    bool esito = false;
    if (esiste(PercorsoAnagrafica(QStringLiteral("oper.tx1")))) {
        const EsitoAnagrafiche anagrafiche = AggiornaAnagrafiche(percorsoLog);
        esito = anagrafiche == EsitoAnagrafiche::Riuscito;
        if (anagrafiche != EsitoAnagrafiche::Rinviato)
            ArchiviaAnagrafiche(esito ? QStringLiteral("CAR") : QStringLiteral("BAD"));
    } else {
        MessageBox::show(QStringLiteral("ATTENZIONE: non è presente il file Oper.TX1 con le anagrafiche degli Operatori "
                                        "scaricate. Le anagrafiche degli Operatori e le domande non sono state "
                                        "aggiornate."),
                         MsgButtons::Ok, MsgIcon::Exclamation, titoloAggiornamento);
    }
    Hourglass::set(false);
    return esito;
}

void RegistraAggiornaBaseDati()
{
    FinestreComandi().AggiornaBaseDati = [] {
        QWidget *main = ShellWindows::main();
        return AggiornaBaseDati(main ? main->windowTitle() : QString());
    };
}
