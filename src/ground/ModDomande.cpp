/*
 * Helpers for a domanda record: the text and filter for an operator, checking a numeric answer,
 * the next question number, and PassoProtetto, a loop that offers Retry or Cancel on database or
 * runtime errors and calls TerminaProgramma on Cancel. CompletaNuovaDomanda copies the operator's
 * registry columns into the new Domande row, fills CorsiSediInteressate through
 * CompilaU_SediInteressate, and then updates the row. It relies on gNumDoma, gGrupOpe, gOperatore,
 * gWhereDomanda and the DE recordsets having been set first. EliminaDomanda removes the child rows
 * and the Domande row in one transaction, unless the row is missing or already printed.
 */
#include "ground/ModDomande.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/Terminazione.h"
#include "platform/Convert.h"
#include "platform/LineEnds.h"
#include "platform/MessageBox.h"

// Two spaces separate the parts: ("AB", 12, "Alfa") gives "AB  12  Alfa".
QString ElementoOperatore(const QString &grupOpe, qint32 operatore, const QString &denominazione)
{
    return grupOpe + QStringLiteral("  ") + QString::number(operatore) + QStringLiteral("  ") + denominazione;
}

// ("AB", 12) gives "GrupOpe='AB' AND Operatore=12".
QString FiltroOperatore(const QString &grupOpe, qint32 operatore)
{
    return QStringLiteral("GrupOpe='") + grupOpe + QStringLiteral("' AND Operatore=") + QString::number(operatore);
}

// Any answer containing "ERRORE" is refused. After trimming, only 1 to 10 ASCII digits in the
// range 1 to 2147483647 are taken. " 42 " gives 42, while "0" and "2147483648" give nothing; ten
// digits always fit in the qint64 before the range check.
std::optional<qint32> NumeroDaRisposta(const QString &risposta)
{
    if (risposta.contains(QLatin1String("ERRORE")))
        return std::nullopt;
    const QString testo = risposta.trimmed();
    if (testo.isEmpty() || testo.size() > 10)
        return std::nullopt;
    for (const QChar c : testo) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 valore = testo.toLongLong();
    if (valore < 1 || valore > 2147483647)
        return std::nullopt;
    return static_cast<qint32>(valore);
}

// Each pair is a source column of rsCorsiOper and its destination column in rsDomande.
const QList<QPair<QString, QString>> &ColonneCopiaOperatore()
{
    // The registry's data of the operator, named column by column: Denominazione lands in DenominazioneOP.
    static const QList<QPair<QString, QString>> colonne = {
        {QStringLiteral("Denominazione"), QStringLiteral("DenominazioneOP")},
        {QStringLiteral("TipoOper"), QStringLiteral("TipoOper")},
        {QStringLiteral("CodFisc"), QStringLiteral("CodFisc")},
        {QStringLiteral("PIva"), QStringLiteral("PIva")},
        {QStringLiteral("LegNome"), QStringLiteral("LegNome")},
        {QStringLiteral("LegComNasc"), QStringLiteral("LegComNasc")},
        {QStringLiteral("LegProvNasc"), QStringLiteral("LegProvNasc")},
        {QStringLiteral("LegGGNasc"), QStringLiteral("LegGGNasc")},
        {QStringLiteral("LegMMNasc"), QStringLiteral("LegMMNasc")},
        {QStringLiteral("LegAAAANasc"), QStringLiteral("LegAAAANasc")},
        {QStringLiteral("ProvCCIAA"), QStringLiteral("ProvCCIAA")},
        {QStringLiteral("CodCCIAA"), QStringLiteral("CodCCIAA")},
        {QStringLiteral("AnnoCCIAA"), QStringLiteral("AnnoCCIAA")},
        {QStringLiteral("AttEcono"), QStringLiteral("AttEcono")},
        {QStringLiteral("Corrispondenza"), QStringLiteral("Corrispondenza")},
        {QStringLiteral("ContABI"), QStringLiteral("ContABI")},
        {QStringLiteral("ContDesBanca"), QStringLiteral("ContDesBanca")},
        {QStringLiteral("ContCAB"), QStringLiteral("ContCAB")},
        {QStringLiteral("ContAge"), QStringLiteral("ContAge")},
        {QStringLiteral("ContIndirAge"), QStringLiteral("ContIndirAge")},
        {QStringLiteral("ContNumCC"), QStringLiteral("ContNumCC")},
        {QStringLiteral("ContIntCC"), QStringLiteral("ContIntCC")},
        {QStringLiteral("ContCIN"), QStringLiteral("ContCIN")},
        {QStringLiteral("ContIBAN"), QStringLiteral("ContIBAN")},
    };
    return colonne;
}

// No previous question gives 1, and 41 gives 42. The sum is done in 64 bits, so a result outside
// qint16, such as 32767 + 1, gives nothing instead of wrapping.
std::optional<qint16> ProssimaDomanda(std::optional<qint32> ultimaDomanda)
{
    const qint64 prossima = ultimaDomanda ? qint64(*ultimaDomanda) + 1 : 1;
    if (prossima < -32768 || prossima > 32767)
        return std::nullopt;
    return static_cast<qint16>(prossima);
}

QString TestoErroreImprevisto(qint32 numero, const QString &descrizione)
{
    return QStringLiteral("Errore ") + QString::number(numero) + crlf + descrizione
           + QStringLiteral("\r\n\r\nSi è verificato un errore imprevisto,scegliere riprova per ritentare l'operazione.");
}

// The step is retried until it succeeds. A closed connection is reconnected and retried once
// without a box. After the box's Retry the flag is cleared, so a later closed connection may
// reconnect again. Exceptions of other types pass through to the caller.
void PassoProtetto(const std::function<void()> &passo, const QString &titolo, const std::function<void()> &ricollega)
{
    bool ricollegato = false;
    for (;;) {
        qint32 numero = 0;
        QString descrizione;
        try {
            passo();
            return;
        } catch (const DbError &e) {
            // A second closed connection in a row, or one with no ricollega, falls through to the
            // box like any other error.
            if (e.number() == DbErr::ConnectionClosed && ricollega && !ricollegato) {
                ricollegato = true;
                ricollega();
                continue;
            }
            numero = e.number();
            descrizione = e.description();
        } catch (const RuntimeError &e) {
            numero = e.number();
            descrizione = e.description();
        }
        // Resetting here lets the next attempt reconnect once more after the user chooses Retry.
        ricollegato = false;
        if (MessageBox::show(TestoErroreImprevisto(numero, descrizione), MsgButtons::RetryCancel,
                             MsgIcon::Exclamation, titolo)
            != MsgResult::Retry)
            TerminaProgramma();
    }
}

namespace {

// gOperatore is parsed after trimming; text that is not a number gives 0.
qint64 operatoreCorrente()
{
    return gOperatore.trimmed().toLongLong();
}

// One statement of CompilaU_SediInteressate, in a savepoint of its own so that a skipped statement
// leaves nothing behind.
void eseguiInserimentoSedi(const QString &sql)
{
    // Bound in order to the three placeholders of both statements: NumDoma in the select list,
    // then GrupOpe, then Operatore.
    const QVariantList parametri = {gNumDoma, gGrupOpe, operatoreCorrente()};
    for (;;) {
        try {
            Transaction passo(CorsiDB);
            CorsiDB.execute(sql, parametri);
            passo.commit();
            return;
        } catch (const DbError &e) {
            // A GeneralFailure skips this statement with no message, and the caller goes on to the
            // next one.
            if (e.number() == DbErr::GeneralFailure)
                return;
            const QString testo = QStringLiteral("Errore in CompilaU_SediInteressate ") + QString::number(e.number())
                                  + crlf + e.description()
                                  + QStringLiteral("\r\n\r\nSi è verificato un errore imprevisto,"
                                                   "scegliere riprova per ritentare l'operazione.");
            // Retry loops back and runs the same statement again with the same parameters.
            if (MessageBox::show(testo, MsgButtons::RetryCancel, MsgIcon::Exclamation) != MsgResult::Retry)
                TerminaProgramma();
        }
    }
}

}

// Both inserts take NumDoma from gNumDoma and select the rows of the operator in gGrupOpe and
// gOperatore, matching the group in any case.
void CompilaU_SediInteressate()
{
    // The operator's own seats, its legal seat among them.
    eseguiInserimentoSedi(QStringLiteral(
        "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, "
        "CodComune, Cap, Indirizzo, Tel, Fax, StatoEstero, CittaEstero, Email, Riferimento) "
        "SELECT ?, Componente, GrupOpe, Operatore, TipoCompo, \"CorsiCompo.Denominazione\", CodComune, Cap, "
        "Indirizzo, Tel, Fax, StatoEstero, CittaEstero, Email, Riferimento "
        "FROM QryCompo WHERE GrupOpe = ? COLLATE NOCASE AND Operatore = ?"));
    // Occasional sites, once each although several components may use one.
    eseguiInserimentoSedi(QStringLiteral(
        "INSERT INTO CorsiSediInteressate (NumDoma, GrupOpe, Operatore, SedeInteressata, TipoCompo, Denominazione, "
        "CodComune, Cap, Indirizzo, Tel, Fax, StatoEstero, CittaEstero, Email, Riferimento) "
        "SELECT DISTINCT ?, GrupOpe, Operatore, \"CorsiSediOccUtil.SedeOcc\", TipoCompo, "
        "\"CorsiSediOcc.Denominazione\", CodComune, Cap, Indirizzo, Tel, Fax, '', '', '', '' "
        "FROM QrySediOccUtil WHERE GrupOpe = ? COLLATE NOCASE AND Operatore = ?"));
}

void CompletaNuovaDomanda()
{
    Recordset &domande = DE.rsDomande;
    if (!domande.isOpen())
        domande.open();
    // The row of gNumDoma must already exist; if it does not, a NoCurrentRow error is thrown
    // before anything is written.
    domande.setFilter(QStringLiteral("Numdoma=") + QString::number(gNumDoma));
    if (domande.eof())
        throw DbError(DbErr::NoCurrentRow, QStringLiteral("La nuova domanda non è presente in archivio."));

    Recordset &operatori = DE.rsCorsiOper;
    operatori.close();
    operatori.open();
    operatori.setFilter(gWhereDomanda);
    // The recordset is closed before throwing, so the failure leaves it neither open nor filtered.
    if (operatori.eof()) {
        operatori.close();
        throw DbError(DbErr::NoCurrentRow, QStringLiteral("Operatore non presente in anagrafica."));
    }
    // Copies the fields of the operator's current row into the domanda's current row, pair by
    // pair.
    for (const auto &coppia : ColonneCopiaOperatore())
        domande.setValue(coppia.second, operatori.Field(coppia.first));
    operatori.clearFilter();
    operatori.close();

    // The sites are inserted before the domanda row is updated, each statement in its own
    // savepoint.
    CompilaU_SediInteressate();
    domande.Update();
}

// Returns nothing when no row exists (NoCurrentRow), false when the flag is NULL, and otherwise
// the flag. Any other database error is rethrown.
std::optional<bool> DomandaStampataNelDB(qint32 numDoma)
{
    try {
        const QVariant valore = CorsiDB.scalar(
            QStringLiteral("SELECT DomandaStampata FROM Domande WHERE NumDoma = ?"), {numDoma});
        return Convert::isNull(valore) ? false : valore.toBool();
    } catch (const DbError &e) {
        if (e.number() == DbErr::NoCurrentRow)
            return std::nullopt;
        throw;
    }
}

EsitoEliminazione EliminaDomanda(qint32 numDoma)
{
    // The printed flag is read inside the same transaction as the deletes. Early returns leave
    // without a commit.
    Transaction transazione(CorsiDB);
    const std::optional<bool> stampata = DomandaStampataNelDB(numDoma);
    if (!stampata)
        return EsitoEliminazione::NonTrovata;
    if (*stampata)
        return EsitoEliminazione::Stampata;
    // The cascade of the schema would do it too; the statements keep it independent of that setting.
    for (const char *tabella : {"CorsiPropSpese", "CorsiProp", "CorsiSediInteressate", "Domande"})
        CorsiDB.execute(QStringLiteral("DELETE FROM ") + QLatin1String(tabella) + QStringLiteral(" WHERE NumDoma = ?"),
                        {numDoma});
    transazione.commit();
    return EsitoEliminazione::Eliminata;
}
