/*
 * Keeps the current application's context in globals, loaded from the Domande row whose number the
 * settings file stores. CaricaVarIni reads that number at start-up and falls back to the only
 * application or to none. It then hands over to SalvaVarIni, which reloads every application
 * global from that row and writes the number back, each step under a retry trap that rebinds a
 * closed connection. The province, municipality and legal-seat look-ups filter shared recordsets
 * of DE, and on their normal path they clear the filter and close before returning. The counts and
 * the total cost always follow the current gNumDoma.
 */
#include "ground/ContestoDomanda.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"

#include <cmath>
#include <functional>
#include <limits>

// Within this file it is set by CaricaVarIni and stored back by SalvaVarIni; 0 stands for no
// application.
qint32 gNumDoma = 0;
bool gDomandaStampata = false;
QString gGrupOpe;
QString gOperatore;
QString gDenominazioneOP;
QString gProv;
QString gDesProv;
QString gWhereDomanda;

QString gSedeInteressata;
QString gDenSedeInteressata;
QString gWhereSede;

QString gRichiestaStampa;

namespace {

// A reopened connection is met at most this many times in a row before it counts as an error.
const int MaxRicollegamenti = 3;

// One step of SalvaVarIni under its error trap: 3709 rebinds rsDomande and repeats the step;
// other errors ask Retry (repeat) or Cancel (end of the program).
void passoSalvaVarIni(const std::function<void()> &passo)
{
    // Rebinds counted in a row for this step; it starts again after each Retry, so every Retry
    // gets three fresh rebinds.
    int ricollegamenti = 0;
    // Runs until the step completes or the user chooses something other than Retry.
    for (;;) {
        int numero = 0;
        QString descrizione;
        try {
            passo();
            return;
        } catch (const DbError &e) {
            // Example: a connection found closed three times running is rebound and retried three
            // times; the fourth time it falls through to the message box like any other error.
            if (e.number() == DbErr::ConnectionClosed && ricollegamenti < MaxRicollegamenti) {
                ++ricollegamenti;
                // After the rebind, continue repeats only this step, so the earlier steps of
                // SalvaVarIni are not done again.
                DE.rsDomande.setActiveConnection(&CorsiDB);
                continue;
            }
            numero = e.number();
            descrizione = e.description();
        } catch (const RuntimeError &e) {
            numero = e.number();
            descrizione = e.description();
        }
        const QString testo = QStringLiteral("Errore ") + QString::number(numero) + QLatin1Char('\n') + descrizione
                              + QStringLiteral("\n\nSi è verificato un errore imprevisto,"
                                               "scegliere riprova per ritentare l'operazione.");
        // Any answer other than Retry calls TerminaProgramma.
        if (MessageBox::show(testo, MsgButtons::RetryCancel, MsgIcon::Exclamation, QStringLiteral("SalvaVarIni"))
            != MsgResult::Retry)
            TerminaProgramma();
        ricollegamenti = 0;
    }
}

// Builds a quoted text filter, for example colonna "Prov" gives "Prov='…'". The value passes
// through RaddoppiaApici before it goes between the quotes.
QString filtroTesto(const QString &colonna, const QString &valore)
{
    return colonna + QStringLiteral("='") + RaddoppiaApici(valore) + QLatin1Char('\'');
}

// RecuperaDesProv and RecuperaSigProv: one pattern, errors shown under the routine's name.
QString campoProvincia(const QString &prov, const QString &campo, const QString &routine)
{
    // Stays "" when no row matches the code, or when an error is shown.
    QString risultato;
    try {
        Recordset &rs = DE.rsProvince;
        rs.close();
        rs.open();
        rs.setFilter(filtroTesto(QStringLiteral("Prov"), prov));
        // After the filter, eof means the code has no row, so the result stays empty.
        if (!rs.eof())
            risultato = NonNull_Str(rs.Field(campo));
        rs.clearFilter();
        rs.close();
    } catch (const DbError &e) {
        MessageBox::show(routine + QStringLiteral(" - ") + QString::number(e.number()) + QStringLiteral(" - ")
                             + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore"));
    } catch (const RuntimeError &e) {
        MessageBox::show(routine + QStringLiteral(" - ") + QString::number(e.number()) + QStringLiteral(" - ")
                             + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore"));
    }
    return risultato;
}

}

// Scans blanks, an optional sign, digits, and an optional dot followed by digits, then parses only
// that span. Examples: " 12.5abc" gives 12.5, rounded half to even to 12; "13.5" gives 14; "12,5"
// stops at the comma and gives 12; "1e3" gives 1. "abc", "-" or "." fail to parse and give 0, as
// does "3000000000", which is past the qint32 range.
qint32 NumeroDaTestoIni(const QString &testo)
{
    // The leading numeric part: blanks, a sign, digits, a decimal point and digits.
    int i = 0;
    const int n = testo.size();
    while (i < n && testo.at(i).isSpace())
        ++i;
    // The span starts after the blanks, so it begins with the sign if there is one.
    const int inizio = i;
    if (i < n && (testo.at(i) == QLatin1Char('+') || testo.at(i) == QLatin1Char('-')))
        ++i;
    while (i < n && testo.at(i).isDigit())
        ++i;
    if (i < n && testo.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && testo.at(i).isDigit())
            ++i;
    }
    bool ok = false;
    const double valore = testo.mid(inizio, i - inizio).toDouble(&ok);
    if (!ok)
        return 0;
    const double arrotondato = Convert::roundHalfEven(valore);
    if (arrotondato < std::numeric_limits<qint32>::min() || arrotondato > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(arrotondato);
}

// Errors before SalvaVarIni are not caught here and reach the caller.
void CaricaVarIni()
{
    // The section is set first because the settings object keeps whichever section was set last.
    gFileIni().setSezione(QStringLiteral("BaseDati"));
    // When the key is missing, the default "0" gives application 0.
    gNumDoma = NumeroDaTestoIni(gFileIni().Leggi(QStringLiteral("numDoma"), QStringLiteral("0")));

    Recordset &rs = DE.rsDomande;
    rs.close();
    rs.open();
    rs.setFilter(QStringLiteral("NumDoma = ") + QString::number(gNumDoma));
    if (rs.eof()) {
        rs.clearFilter();
        // With the filter cleared, RecordCount covers every application. For example, a stored 7
        // with only application 12 in the table gives 12; with applications 12 and 15 it gives 0.
        if (rs.RecordCount() == 1) {
            rs.MoveFirst();
            gNumDoma = Convert::toLong(Convert::toDouble(rs.Field(QStringLiteral("NumDoma"))));
        } else {
            gNumDoma = 0;
        }
    }
    // Loads the context and writes the chosen number back, so a fallback choice lasts into the
    // next start.
    SalvaVarIni();
}

void SalvaVarIni()
{
    Recordset &rs = DE.rsDomande;
    // Five separate trapped steps, so a retry repeats only the step that failed.
    passoSalvaVarIni([&] {
        rs.close();
        rs.open();
    });
    passoSalvaVarIni([&] { rs.setFilter(QStringLiteral("NumDoma = ") + QString::number(gNumDoma)); });
    passoSalvaVarIni([&] {
        if (!rs.eof()) {
            gGrupOpe = NonNull_Str(rs.Field(QStringLiteral("GrupOpe")));
            // Operatore is read as a number and truncated to an integer before it becomes text, so
            // 12.0 gives "12".
            gOperatore = QString::number(qint64(NonNull_Dbl(rs.Field(QStringLiteral("Operatore")))));
            gDenominazioneOP = NonNull_Str(rs.Field(QStringLiteral("DenominazioneOP")));
            gProv = NonNull_Str(rs.Field(QStringLiteral("Prov")));
            // RecuperaDesProv shows its own errors and returns "", so a province failure never
            // reaches the trap.
            gDesProv = RecuperaDesProv(gProv);
            gDomandaStampata = rs.Field(QStringLiteral("DomandaStampata")).toBool();
            // Example: group A, operator 12, application 345 gives "GrupOpe='A' AND Operatore=12
            // AND NumDoma=345".
            gWhereDomanda = QStringLiteral("GrupOpe='") + gGrupOpe + QStringLiteral("' AND Operatore=") + gOperatore
                            + QStringLiteral(" AND NumDoma=") + QString::number(gNumDoma);
        } else {
            gGrupOpe.clear();
            gOperatore = QStringLiteral("0");
            gDenominazioneOP.clear();
            gProv.clear();
            gDesProv.clear();
            gDomandaStampata = false;
            gWhereDomanda.clear();
        }
    });
    passoSalvaVarIni([&] {
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        gFileIni().Scrivi(QStringLiteral("NumDoma"), QString::number(gNumDoma).trimmed());
    });
    passoSalvaVarIni([&] {
        // Filter cleared before closing, in the same order as the other users of shared recordsets
        // here.
        rs.clearFilter();
        rs.close();
    });
}

QString RecuperaDesProv(const QString &prov)
{
    return campoProvincia(prov, QStringLiteral("DesProv"), QStringLiteral("RecuperaDesProv"));
}

QString RecuperaSigProv(const QString &prov)
{
    return campoProvincia(prov, QStringLiteral("SigProv"), QStringLiteral("RecuperaSigProv"));
}

// No error trap here: database errors go to the caller.
QString RecuperaProv(const QString &codComune)
{
    QString risultato;
    Recordset &rs = DE.rsComuni;
    rs.close();
    rs.open();
    rs.setFilter(filtroTesto(QStringLiteral("CodComune"), codComune));
    if (!rs.eof()) {
        risultato = NonNull_Str(rs.Field(QStringLiteral("PROV")));
    } else {
        MessageBox::show(QStringLiteral("ANOMALIA: codice comune ") + codComune
                             + QStringLiteral(" non trovato in tabella dei comuni. Contattare il servizio di "
                                              "assistenza VUQ riportando questo messaggio"),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("RecuperaProv"));
        // Returned in place of a province after the ANOMALIA box.
        risultato = QStringLiteral("998");
    }
    // The filter is cleared and the recordset closed on both paths.
    rs.clearFilter();
    rs.close();
    return risultato;
}

// Answers with the Componente of the first row that matches.
QString RecuperaSedeLegale(const QString &grupOpe, qint32 operatore, const QString &contesto)
{
    Recordset &rs = DE.rsCorsiCompo;
    // A closed recordset keeps no filter of its own here: clear it while open.
    if (rs.isOpen()) {
        rs.clearFilter();
        rs.close();
    }
    rs.open();
    // Example: grupOpe "A", operatore 12 gives "GrupOpe='A' And Operatore=12 AND TipoCompo='SL'".
    rs.setFilter(filtroTesto(QStringLiteral("GrupOpe"), grupOpe) + QStringLiteral(" And Operatore=")
                 + QString::number(operatore) + QStringLiteral(" AND TipoCompo='SL'"));
    QString risultato;
    if (!rs.eof()) {
        risultato = NonNull_Str(rs.Field(QStringLiteral("Componente")));
        rs.clearFilter();
        rs.close();
    } else {
        // The recordset is released before SedeLegaleMancante, which may end the program.
        rs.clearFilter();
        rs.close();
        risultato = SedeLegaleMancante(grupOpe, operatore, contesto);
    }
    return risultato;
}

QString SedeLegaleMancante(const QString &grupOpe, qint32 operatore, const QString &contesto)
{
    // Only the exact context "Installazione" is fatal; any other context just gives "0".
    if (contesto == QLatin1String("Installazione")) {
        MessageBox::show(QStringLiteral("Manca la sede legale dell'Operatore ") + grupOpe + QStringLiteral(" - ")
                             + QString::number(operatore) + QStringLiteral(". Impossibile utilizzare il programma."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Installazione/Aggiornamento Base Dati"));
        // Without operators the next start runs the first installation again.
        CorsiDB.execute(QStringLiteral("DELETE FROM CorsiOper"));
        TerminaProgramma();
    }
    return QStringLiteral("0");
}

namespace {
// Shared by both counts: it opens the given recordset, filters it on the current gNumDoma and
// counts the rows.
qint16 contaRighe(Recordset &rs)
{
    rs.open();
    rs.setFilter(QStringLiteral("NumDoma=") + QString::number(gNumDoma));
    const int righe = rs.RecordCount();
    // Cleared before closing, so that the next user of the recordset does not inherit it.
    rs.clearFilter();
    rs.close();
    return Convert::toInteger(righe);
}
}

qint16 ContaSediDomanda()
{
    return contaRighe(DE.rsQrySediIntCorsi);
}

qint16 ContaCorsiDomanda()
{
    return contaRighe(DE.rsQryCorsi);
}

double TotaleSpesaDomanda()
{
    // TOTAL() skips Null and gives 0 for no course.
    return CorsiDB.scalar(QStringLiteral("SELECT TOTAL(TotaleSpesa) FROM QryCorsi WHERE NumDoma = ?"), {gNumDoma})
        .toDouble();
}
