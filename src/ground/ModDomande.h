#pragma once
// Applications: the operator items of the selection window, the number the region's server hands out,
// and the database work of inserting and deleting an application.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

// Operator item of the selection list: group, code and name joined by two blanks.
QString ElementoOperatore(const QString &grupOpe, qint32 operatore, const QString &denominazione);

// "GrupOpe='A' AND Operatore=12": the operator part of the application filter.
QString FiltroOperatore(const QString &grupOpe, qint32 operatore);

// The server's answer to a number request: accepted only without "ERRORE" and, once trimmed, as 1 to 10
// decimal digits with a value from 1 to 2147483647. Signs, separators and exponents are refused.
std::optional<qint32> NumeroDaRisposta(const QString &risposta);

// Operator columns copied into a new application: (column of CorsiOper, column of Domande).
const QList<QPair<QString, QString>> &ColonneCopiaOperatore();

// The operator's next progressive: its highest Domanda + 1, or 1. Beyond 32767 there is none.
std::optional<qint16> ProssimaDomanda(std::optional<qint32> ultimaDomanda);


// The text of the unexpected-error box: "Errore n", the description, then the advice to retry.
QString TestoErroreImprevisto(qint32 numero, const QString &descrizione);
// Runs one step under the unexpected-error box (exclamation, Retry/Cancel, titolo or the program's
// title): Retry repeats the step, Cancel ends the program. A closed or reopened connection (3709) runs
// ricollega and repeats the step without a message, once in a row.
void PassoProtetto(const std::function<void()> &passo, const QString &titolo = QString(),
                   const std::function<void()> &ricollega = {});

// Adds to application gNumDoma one site concerned per component of the operator gGrupOpe/gOperatore and
// one per occasional site its components use. A statement that fails with the database's general failure
// is skipped; any other failure asks Retry (the statement again) or Cancel (the program ends).
void CompilaU_SediInteressate();

// Completes the new application gNumDoma for the operator of gWhereDomanda: its Domande row (rsDomande)
// takes the operator's registry data column by column, and its sites concerned are added. Meant to run
// inside the transaction that stored the row; database errors are thrown.
void CompletaNuovaDomanda();

// The printed-in-final-form flag of an application as the database holds it now; none when its row no
// longer exists.
std::optional<bool> DomandaStampataNelDB(qint32 numDoma);

enum class EsitoEliminazione { Eliminata, Stampata, NonTrovata };
// Deletes an application with its sites, courses and cost rows, in one transaction, unless the
// database says it is printed in final form.
EsitoEliminazione EliminaDomanda(qint32 numDoma);
