/*
 * Loads the four registry text files into their tables and checks that they agree.
 * CaricaAnagrafiche clears the dependent tables, then runs the loaders in order inside one
 * transaction. Each loader goes through carica, which opens the table's recordset. caricaRighe
 * then splits each line into the shared campi views and hands them to a row function that fills
 * one appended row. Any error reaches fallito, which shows the message, deletes the tables listed
 * for that load and ends the program. ImpostaCorrispondenza runs between the components and the
 * sites because it reads CorsiCompo, and the *Campo functions apply the same slot rules to
 * gCampiRecord for callers outside this file.
 */
#include "import/Anagrafiche.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/FileRoutines.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "import/DecodingTables.h"
#include "platform/Convert.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QHash>
#include <QPair>

#include <sqlite3.h>

#include <cstring>

namespace {

const QString titolo = QStringLiteral("Installazione Base Dati");
// Lines allowed per file: caricaRighe throws Overflow once its count passes this value, so 32767
// lines load and a 32768th fails.
const int righeMassime = 32767;

// Text slot: cut to the width first, then trimmed.
QStringView testo(QStringView campo, int larghezza)
{
    // Cutting before trimming counts the width on the raw field: with width 2, " AB" gives " A"
    // and then "A", not "AB".
    return TogliSpazi(campo.left(larghezza));
}

// Number slot: an empty or non-numeric text is a type mismatch.
qint32 numero(QStringView campo)
{
    // The plain reading is tried first and the general one only when it fails; either success
    // gives a double, which toLong turns into the 32-bit result.
    double valore = 0;
    if (!Convert::readPlainNumber(campo, valore) && !Convert::readNumber(campo, valore))
        throw RuntimeError(RuntimeError::TypeMismatch);
    return Convert::toLong(valore);
}

// The fields of the line being loaded, as views into it.
std::array<QStringView, 51> campi;

// Slot readers over campi: the views point into the line list of caricaRighe, so they hold only
// while a row function runs inside it.
QStringView testo(int slot, int larghezza)
{
    return testo(campi[slot], larghezza);
}

qint32 numero(int slot)
{
    return numero(campi[slot]);
}

qint32 chiave(int slot)
{
    return LeggiChiave(campi[slot]);
}

Recordset &recordsetDi(const QString &tabella)
{
    // A table without a recordset in the data environment becomes a DbError, which carica turns
    // into the failure message like any other.
    Recordset *rs = DE.recordset(tabella);
    if (!rs)
        throw DbError(DbErr::TableNotFound, QStringLiteral("Tabella non trovata: ") + tabella);
    return *rs;
}

// Closes the recordset however the load ends (a pending row is discarded).
class Chiusura
{
public:
    explicit Chiusura(Recordset &rs) : m_rs(rs) {}
    ~Chiusura()
    {
        // Closing here also drops a row that was started but not appended when an exception leaves
        // carica.
        if (m_rs.isOpen())
            m_rs.close();
    }
    Chiusura(const Chiusura &) = delete;
    Chiusura &operator=(const Chiusura &) = delete;

private:
    Recordset &m_rs;
};

struct Caricamento {
    QString percorso;
    QString tabella;
    // Fills one RowAppender from campi; it may throw, and caricaRighe either retries that throw or
    // passes it on.
    void (*riga)(RowAppender &);
    QString resume; // box of the DEBUG command line before a retry ("" = no retry)
};

// Reads the file and writes one row per line; returns the rows written. rigaCorrente: the line being
// loaded (from 1), for the failure message.
int caricaRighe(const Caricamento &c, Recordset &rs, DecodingTableProgress *progresso, int &rigaCorrente)
{
    // The whole file is read first, so a missing or undecodable file fails before any row is
    // written, with rigaCorrente still 0.
    const QStringList righe = RigheAnagrafica(c.percorso);
    if (progresso)
        progresso->progress(c.percorso, c.tabella, 0);
    int conta = 0;
    // The rows go to the table through the recordset's checks without being kept in it.
    RowAppender nuove(rs);
    for (const QString &riga : righe) {
        // Set before the attempt, so a failure in this line reports its number: the third line
        // reports 3.
        rigaCorrente = conta + 1;
        // Under DEBUG the failing line is tried again after the box, a few times at most.
        for (int tentativo = 1;; ++tentativo) {
            try {
                // Blanks around the whole line are removed first; ScomponiRecord then fills the
                // slots of campi from the record.
                ScomponiRecord(TogliSpazi(QStringView(riga)), campi);
                c.riga(nuove);
                nuove.append();
                break;
            } catch (const std::exception &) {
                // Drops the values set before the throw, so a retry or the next line starts from
                // an empty row.
                nuove.clear();
                // The error is passed on when there is no retry text, when DEBUG is off, or on the
                // third attempt. Under DEBUG, the box therefore shows after attempts 1 and 2, and
                // a failure on attempt 3 propagates.
                if (c.resume.isEmpty() || !ModoDebug() || tentativo >= 3)
                    throw;
                MessageBox::show(c.resume, MsgButtons::Ok, MsgIcon::None);
            }
        }
        // Counted after the append, so the row that passes the limit has already been written when
        // Overflow is thrown.
        if (++conta > righeMassime)
            throw RuntimeError(RuntimeError::Overflow);
        if (progresso)
            progresso->progress(c.percorso, c.tabella, conta);
    }
    return conta;
}

void eseguiIgnorando(const QString &sql)
{
    try {
        // A closed database is left alone, with nothing deleted through it.
        if (CorsiDB.isOpen())
            CorsiDB.execute(sql);
    } catch (const DbError &) {
        // Already on the way out: the transaction of the installation undoes the rest.
    }
}

// posizione: where in the file the load failed ("" when no line was being read).
[[noreturn]] void fallito(qint32 numero, const QString &descrizione, const QString &frase,
                          std::initializer_list<const char *> tabelle, const QString &posizione = QString())
{
    // The box reads "Errore 13 --> <description>", followed by the load's phrase and, when known,
    // the position, each on a line of its own.
    MessageBox::show(QStringLiteral("Errore ") + Convert::strNumber(numero) + QStringLiteral(" --> ") + descrizione
                         + lfcr + frase + (posizione.isEmpty() ? QString() : lfcr + posizione),
                     MsgButtons::Ok, MsgIcon::Critical, titolo);
    // The listed tables are emptied before the program ends, so a failed load leaves none of their
    // rows.
    for (const char *t : tabelle)
        eseguiIgnorando(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    TerminaProgramma();
}

// Runs the load; any run-time or database error ends the program through fallito().
int carica(const Caricamento &c, DecodingTableProgress *progresso, const QString &frase,
           std::initializer_list<const char *> tabelle)
{
    // Stays 0 until caricaRighe sets the line being loaded; a failure before the first line
    // reports position 0 to PosizioneErrore.
    int riga = 0;
    try {
        Recordset &rs = recordsetDi(c.tabella);
        Chiusura chiusura(rs);
        // An already open recordset is closed and opened again, so the load starts from a freshly
        // opened recordset.
        if (rs.isOpen())
            rs.close();
        rs.open();
        return caricaRighe(c, rs, progresso, riga);
    } catch (const TestoNonValido &e) {
        fallito(e.number(), RuntimeError::descriptionOf(e.number()), frase, tabelle,
                PosizioneNelFile(c.percorso, e.riga(), e.motivo()));
    } catch (const RuntimeError &e) {
        const QString standard = RuntimeError::descriptionOf(e.number());
        // An error number without a standard description falls back to the error's own text.
        fallito(e.number(), standard.isEmpty() ? e.description() : standard, frase, tabelle,
                PosizioneErrore(c.percorso, riga, e.number()));
    } catch (const DbError &e) {
        // Only these three kinds become the failure message, and fallito never returns; any other
        // exception leaves carica unchanged.
        fallito(e.number(), e.description(), frase, tabelle, PosizioneErrore(c.percorso, riga, e.number()));
    }
}

void rigaOperatore(RowAppender &nuova)
{
    // Slot order and widths follow the file's layout: slot 0 is the group cut to 1 character, slot
    // 1 the operator key.
    nuova.setValue("GrupOpe", testo(0, 1));
    nuova.setValue("Operatore", chiave(1));
    nuova.setValue("Denominazione", testo(2, 100));
    nuova.setValue("TipoOper", testo(3, 2));
    nuova.setValue("CodFisc", testo(4, 16));
    nuova.setValue("PIva", testo(5, 11));
    nuova.setValue("LegNome", testo(6, 35));
    nuova.setValue("LegComNasc", testo(7, 30));
    nuova.setValue("LegProvNasc", testo(8, 2));
    // ggmmaaaa, split by position and not validated.
    const QStringView nascita = campi[9];
    // A date such as "15031980" gives "15", "03" and "1980"; a shorter slot gives shorter or empty
    // parts, never an error.
    nuova.setValue("LegGGNasc", TogliSpazi(nascita.mid(0, 2)));
    nuova.setValue("LegMMNasc", TogliSpazi(nascita.mid(2, 2)));
    nuova.setValue("LegAAAANasc", TogliSpazi(nascita.mid(4, 4)));
    nuova.setValue("ProvCCIAA", testo(10, 2));
    nuova.setValue("CodCCIAA", testo(11, 7));
    nuova.setValue("AnnoCCIAA", testo(12, 4));
    nuova.setValue("AttEcono", numero(13));
    // Corrispondenza starts at 0; ImpostaCorrispondenza fills it in once the components are
    // loaded.
    nuova.setValue("Corrispondenza", 0);
    // The bank columns get empty strings rather than staying unset.
    for (const char *banca : {"ContABI", "ContDesBanca", "ContCAB", "ContAge", "ContIndirAge", "ContNumCC",
                              "ContIntCC", "ContCIN"})
        nuova.setValue(banca, QString(QLatin1String("")));
}

void rigaComponente(RowAppender &nuova)
{
    nuova.setValue("GrupOpe", testo(0, 1));
    nuova.setValue("Operatore", chiave(1));
    nuova.setValue("Componente", chiave(2));
    nuova.setValue("TipoCompo", testo(3, 2));
    nuova.setValue("Denominazione", testo(4, 100));
    nuova.setValue("CodComune", testo(5, 6));
    nuova.setValue("Cap", testo(6, 5));
    nuova.setValue("Indirizzo", testo(7, 50));
    // Slots 8 and 10 go to no column.
    nuova.setValue("Tel", testo(9, 10));
    nuova.setValue("Fax", testo(11, 10));
    nuova.setValue("StatoEstero", testo(12, 30));
    nuova.setValue("CittaEstero", testo(13, 30));
    nuova.setValue("Email", QString(QLatin1String("")));
    nuova.setValue("Riferimento", QString(QLatin1String("")));
}

void rigaSedeOcc(RowAppender &nuova)
{
    nuova.setValue("SedeOcc", chiave(0));
    nuova.setValue("Denominazione", testo(1, 100));
    nuova.setValue("Indirizzo", testo(2, 50));
    nuova.setValue("CodComune", testo(3, 6));
    nuova.setValue("Cap", testo(4, 5));
    nuova.setValue("Tel", testo(6, 10));
    // Slots 5 and 7 are not stored.
    nuova.setValue("Fax", testo(8, 10));
    // The sites editor and a new application know an occasional site by this type.
    nuova.setValue("TipoCompo", QStringLiteral("UO"));
}

void rigaSedeOccUtil(RowAppender &nuova)
{
    nuova.setValue("GrupOpe", testo(0, 1));
    nuova.setValue("Operatore", chiave(1));
    nuova.setValue("Componente", chiave(2));
    nuova.setValue("SedeOcc", chiave(3));
    nuova.setValue("Email", QString(QLatin1String("")));
    nuova.setValue("Riferimento", QString(QLatin1String("")));
}

bool esiste(const QString &percorso)
{
    // The name is matched ignoring case, so a file saved as SEDIOCC.TX1 counts as present.
    return QFileInfo(ProgramFolder::resolveIgnoringCase(percorso)).isFile();
}

}

QStringList NomiFileAnagrafiche()
{
    return {QStringLiteral("oper.tx1"), QStringLiteral("compo.tx1"), QStringLiteral("sediocc.tx1"),
            QStringLiteral("sediutil.tx1")};
}

QString PercorsoAnagrafica(const QString &nome)
{
    return ProgramFolder::findIgnoringCase(ProgramFolder::path(), nome);
}

void CaricaOperatori(const QString &percorso, const QString &tabella, DecodingTableProgress *progresso)
{
    // There is no retry text here, so a bad operator line ends the program at once, with or
    // without DEBUG.
    const int righe = carica({percorso, tabella, rigaOperatore, QString()}, progresso,
                             QStringLiteral("durante il caricamento dei dati anagrafici dell' OPERATORE/I"),
                             {"CorsiOper"});
    // An empty file is no error for carica, but without operators the program cannot run, so it
    // stops here as well.
    if (righe == 0) {
        MessageBox::show(QStringLiteral("ATTENZIONE: non è presente alcun OPERATORE da caricare nella base dati.") + lfcr
                             + QStringLiteral("Impossibile utilizzare il programma."),
                         MsgButtons::Ok, MsgIcon::Critical, titolo);
        CorsiDB.close();
        TerminaProgramma();
    }
}

void CaricaComponenti(const QString &percorso, const QString &tabella, DecodingTableProgress *progresso)
{
    // The components of the failed load go with the operators, so that a new attempt starts clean.
    const int righe = carica({percorso, tabella, rigaComponente, QString()}, progresso,
                             QStringLiteral("durante il caricamento dei dati anagrafici dei COMPONENTI"),
                             {"CorsiOper", "CorsiCompo"});
    if (righe == 0) {
        MessageBox::show(QStringLiteral("ATTENZIONE: non è presente alcun COMPONENTE da caricare nella base dati.")
                             + lfcr + QStringLiteral("Impossibile utilizzare il programma."),
                         MsgButtons::Ok, MsgIcon::Critical, titolo);
        // The operators already loaded are deleted before the database is closed, because
        // eseguiIgnorando does nothing once it is closed.
        eseguiIgnorando(QStringLiteral("DELETE FROM CorsiOper"));
        CorsiDB.close();
        TerminaProgramma();
    }
}

void CaricaSediOcc(const QString &percorso, const QString &tabella, DecodingTableProgress *progresso)
{
    // An optional file: when it is absent, nothing is loaded and nothing is checked.
    if (!esiste(percorso))
        return;
    const QString frase = QStringLiteral("durante il caricamento dei dati anagrafici delle SEDI OCCASIONALI");
    // Under DEBUG, a failing line shows the box "Resume" and is tried again, up to three attempts
    // in all.
    const int righe = carica({percorso, tabella, rigaSedeOcc, QStringLiteral("Resume")}, progresso, frase,
                             {"CorsiOper", "CorsiSediOcc"});

    bool usiConRighe = false;
    try {
        // Only whether the uses file has lines matters here; it is looked up beside the sites file
        // under an upper-case name.
        usiConRighe = FileConRighe(QFileInfo(percorso).path() + QStringLiteral("/SEDIUTIL.TX1"));
    } catch (const RuntimeError &e) {
        fallito(e.number(), RuntimeError::descriptionOf(e.number()), frase, {"CorsiOper", "CorsiSediOcc"});
    }
    // Both files empty, or both with lines, let the load go on. Sites without uses, or uses
    // without sites, end the installation: 5 sites with an empty uses file take this first branch.
    if (righe > 0 && !usiConRighe) {
        MessageBox::show(QStringLiteral("ATTENZIONE: il file con i dati di utilizzo delle sedi occasionali è vuoto. La base "
                                        "dati è incompleta.")
                             + lfcr + QStringLiteral("Impossibile continuare l'installazione."),
                         MsgButtons::Ok, MsgIcon::Critical, titolo);
        eseguiIgnorando(QStringLiteral("DELETE FROM CorsiOper"));
        eseguiIgnorando(QStringLiteral("DELETE FROM CorsiSediOcc"));
        TerminaProgramma();
    }
    if (righe == 0 && usiConRighe) {
        MessageBox::show(QStringLiteral("ATTENZIONE: il file con i dati anagrafici delle sedi occasionali è vuoto, ")
                             + QStringLiteral("ma non lo è quello con i dati di utilizzo delle sedi stesse. La base dati è "
                                              "incompleta.")
                             + lfcr + QStringLiteral("Impossibile continuare l'installazione."),
                         MsgButtons::Ok, MsgIcon::Critical, titolo);
        eseguiIgnorando(QStringLiteral("DELETE FROM CorsiOper"));
        TerminaProgramma();
    }
}

void CaricaSediOccUtil(const QString &percorso, const QString &tabella, DecodingTableProgress *progresso)
{
    if (!esiste(percorso))
        return;
    // A failure here deletes the operators and the sites already loaded.
    carica({percorso, tabella, rigaSedeOccUtil, QStringLiteral("RESUME")}, progresso,
           QStringLiteral("durante il caricamento dei dati di utilizzo delle SEDI OCCASIONALI"),
           {"CorsiOper", "CorsiSediOcc"});
}

void ImpostaCorrispondenza(const QString &contesto)
{
    // The first legal seat of each operator, in the components' stored order: one pass over the
    // components instead of one filtered reading per operator.
    QHash<QPair<QString, qint64>, QVariant> sediLegali;
    // The column text is read as UTF-8 with its byte length; a NULL column gives an empty string.
    auto testoColonna = [](sqlite3_stmt *st, int colonna) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, colonna)),
                                 sqlite3_column_bytes(st, colonna));
    };
    {
        PreparedStatement componenti(CorsiDB, QStringLiteral("SELECT GrupOpe, Operatore, Componente, TipoCompo "
                                                             "FROM CorsiCompo ORDER BY rowid"));
        sqlite3_stmt *st = componenti.get();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const char *tipo = reinterpret_cast<const char *>(sqlite3_column_text(st, 3));
            // The exact "SL" is the fast check; other spellings such as "sl" go through
            // StessoCodice, the database's rule for codes.
            if (!(tipo && std::strcmp(tipo, "SL") == 0) && !StessoCodice(testoColonna(st, 3), u"SL"))
                continue;
            // The group is keyed as ChiaveCodice gives it, so groups that differ only in case
            // meet; the operator is the integer column.
            const QPair<QString, qint64> chiave{ChiaveCodice(testoColonna(st, 0)), sqlite3_column_int64(st, 1)};
            // Rows arrive in rowid order, so an operator's first legal seat stays and later ones
            // are ignored: components 7 and then 9, both of type SL, keep 7.
            if (!sediLegali.contains(chiave))
                sediLegali.insert(chiave, karvelosColumnValue(st, 2));
        }
        // Any end other than SQLITE_DONE is a database error raised to the caller.
        if (rc != SQLITE_DONE)
            CorsiDB.raise(rc);
    }

    // The operators' recordset of the data environment would show the old values: it goes.
    if (DE.rsCorsiOper.isOpen())
        DE.rsCorsiOper.close();
    // All operators are read before the first UPDATE, so no SELECT over CorsiOper is still
    // stepping while its rows change.
    QVector<QPair<qint64, QPair<QString, qint32>>> operatori;
    {
        PreparedStatement lettura(CorsiDB, QStringLiteral("SELECT rowid, GrupOpe, Operatore FROM CorsiOper ORDER BY rowid"));
        sqlite3_stmt *st = lettura.get();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            operatori.append({sqlite3_column_int64(st, 0), {testoColonna(st, 1), qint32(sqlite3_column_int64(st, 2))}});
        if (rc != SQLITE_DONE)
            CorsiDB.raise(rc);
    }
    // Prepared once, then bound and run once per operator.
    PreparedStatement scrivi(CorsiDB, QStringLiteral("UPDATE CorsiOper SET Corrispondenza = ? WHERE rowid = ?"),
                             PreparedStatement::BindLater{});
    for (const auto &operatore : std::as_const(operatori)) {
        const QString &grupOpe = operatore.second.first;
        const qint32 codice = operatore.second.second;
        // The pass above is the legal-seat look-up, with the same rule for codes (NOCASE on both sides):
        // an operator it misses has no legal seat, which the shared routine reports.
        const auto trovata = sediLegali.constFind({ChiaveCodice(grupOpe), codice});
        QVariant sede;
        // A seat that was found is stored as read; otherwise SedeLegaleMancante reports the
        // missing seat in the given context, and its result, read as a number, is stored.
        if (trovata != sediLegali.constEnd())
            sede = trovata.value();
        else
            sede = Convert::toLong(Convert::toDouble(SedeLegaleMancante(grupOpe, codice, contesto)));
        scrivi.bind(1, sede);
        scrivi.bind(2, operatore.first);
        scrivi.run();
    }
}

FileAnagrafiche ControllaFileAnagrafiche()
{
    const QString cartella = ProgramFolder::path();
    auto presente = [&cartella](const char *nome) {
        return QFileInfo(ProgramFolder::findIgnoringCase(cartella, QLatin1String(nome))).isFile();
    };
    // The mandatory files are checked first, so a missing oper.tx1 is reported as such even when
    // the site files are also unpaired.
    if (!presente("oper.tx1") || !presente("compo.tx1"))
        return FileAnagrafiche::MancanoObbligatori;
    // Both site files present, or both absent, pass; exactly one present is unpaired.
    if (presente("sediocc.tx1") != presente("sediutil.tx1"))
        return FileAnagrafiche::SediSpaiate;
    return FileAnagrafiche::Completi;
}

void CaricaAnagrafiche(DecodingTableProgress *progresso)
{
    {
        // Committed on its own before the load's transaction, so the cleared tables stay cleared
        // whatever the load does afterwards.
        Transaction pulizia(CorsiDB);
        for (const char *tabella : {"CorsiSediOccUtil", "CorsiSediOcc", "CorsiCompo"})
            CorsiDB.execute(QStringLiteral("DELETE FROM ") + QLatin1String(tabella));
        pulizia.commit();
    }
    // All or nothing: a failure anywhere (the loaders end the program) rolls every table back, so
    // the next start offers the installation again on empty tables.
    Transaction transazione(CorsiDB);
    // The order matters: components after operators, the correspondence after the components it
    // reads, and the uses after the sites.
    CaricaOperatori(PercorsoAnagrafica(QStringLiteral("oper.tx1")), QStringLiteral("CorsiOper"), progresso);
    CaricaComponenti(PercorsoAnagrafica(QStringLiteral("compo.tx1")), QStringLiteral("CorsiCompo"), progresso);
    ImpostaCorrispondenza(QStringLiteral("Installazione"));
    CaricaSediOcc(PercorsoAnagrafica(QStringLiteral("sediocc.tx1")), QStringLiteral("CorsiSediOcc"), progresso);
    CaricaSediOccUtil(PercorsoAnagrafica(QStringLiteral("sediutil.tx1")), QStringLiteral("CorsiSediOccUtil"),
                      progresso);
    transazione.commit();
}

void ArchiviaAnagrafiche(const QString &sottocartella)
{
    const QString cartella = ProgramFolder::path();
    // "Car" of the decoding tables and "CAR" are one folder.
    const QString archivio = ProgramFolder::findIgnoringCase(cartella, sottocartella);
    for (const QString &nome : NomiFileAnagrafiche()) {
        const QString origine = ProgramFolder::findIgnoringCase(cartella, nome);
        if (!QFileInfo(origine).isFile())
            continue;
        // "oper.tx1" becomes "oper.car": the last four characters are taken as the extension and
        // replaced.
        const QString archiviato = nome.left(nome.size() - 4) + QStringLiteral(".car");
        SpostaFile(origine, ProgramFolder::findIgnoringCase(archivio, archiviato));
    }
}

QString TestoCampo(int slot, int larghezza)
{
    // The same cut-then-trim rule as the loaders, applied to gCampiRecord instead of campi.
    return testo(QStringView(gCampiRecord[slot]), larghezza).toString();
}

QString CaratteriCampo(int slot, int da, int a)
{
    // Positions count from 1 and both ends are included: da 3 and a 5 take mid(2, 3), the third to
    // fifth characters.
    return TogliSpazi(gCampiRecord[slot].mid(da - 1, a - da + 1));
}

qint32 NumeroCampo(int slot)
{
    return numero(QStringView(gCampiRecord[slot]));
}

qint32 ChiaveCampo(int slot)
{
    return LeggiChiave(gCampiRecord[slot]);
}

QStringList RigheAnagrafica(const QString &percorso)
{
    // The path is matched ignoring case before the existence check.
    const QString file = ProgramFolder::resolveIgnoringCase(percorso);
    if (!QFileInfo(file).isFile())
        throw RuntimeError(RuntimeError::FileNotFound);
    return RigheFileRegione(file);
}
