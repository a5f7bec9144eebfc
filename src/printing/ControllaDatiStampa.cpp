/*
 * Checks, before the application numbered gNumDoma is printed, that the operator data, the legal
 * seat, the interested sites and the values for transmission are complete and consistent, and
 * refuses the print with an Italian message when they are not. ControllaDatiStampa counts the
 * courses to size the progress bar, shows the waiting panel, then runs each check in its own
 * PassoProtetto step, in a fixed order, and stops at the first one that returns a message. Each
 * Controllo function returns an empty string when its data pass, and otherwise the text for a
 * critical box. After the panel is shown, every exit goes through fineAttesa, directly or through
 * rifiuta, so the panel and hourglass never stay up. A print already made (gDomandaStampata) skips
 * every check.
 */
#include "printing/ControllaDatiStampa.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/ModDomande.h"
#include "ground/RecordTrasmissione.h"
#include "ground/ShellWindows.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QCoreApplication>
#include <QDate>
#include <QFrame>
#include <QProgressBar>
#include <QRegularExpression>

namespace {
// Starts with a space so it can follow a sentence that already ends with its own period.
const QString Correggere = QStringLiteral(" Correggere la situazione, e ritentare la stampa.");

// A null value becomes an empty string, so callers need only test isEmpty.
QString testo(const QVariant &v)
{
    return Convert::isNull(v) ? QString() : Convert::toText(v);
}

QString campo(const Recordset &rs, const char *nome)
{
    return testo(rs.Field(QString::fromLatin1(nome)));
}

bool vuoto(const Recordset &rs, const char *nome)
{
    return CampoVuoto(rs.Field(QString::fromLatin1(nome)));
}

// Some of the fields filled and some not.
bool gruppoIncompleto(const Recordset &rs, std::initializer_list<const char *> nomi)
{
    // Example: for {"ProvCCIAA", "CodCCIAA", "AnnoCCIAA"} with one field empty, vuoti is 1, which
    // is between 0 and 3, so the group is incomplete; with all three empty, vuoti is 3 and the
    // group passes.
    int vuoti = 0;
    for (const char *n : nomi)
        vuoti += vuoto(rs, n) ? 1 : 0;
    return vuoti > 0 && vuoti < int(nomi.size());
}
}

// Null, or a value whose text is empty.
bool CampoVuoto(const QVariant &valore)
{
    return Convert::isNull(valore) || testo(valore).isEmpty();
}

bool DataDomandaAccettabile(const QVariant &giorno, const QVariant &mese, const QVariant &anno)
{
    const QString g = testo(giorno), m = testo(mese), a = testo(anno);
    // No date at all is accepted, since the date is optional. A date given only in part fails
    // below, because each pattern needs at least one digit.
    if (g.isEmpty() && m.isEmpty() && a.isEmpty())
        return true;
    static const QRegularExpression cifre(QStringLiteral("^[0-9]{1,2}$"));
    static const QRegularExpression cifreAnno(QStringLiteral("^[0-9]{1,4}$"));
    if (!cifre.match(g).hasMatch() || !cifre.match(m).hasMatch() || !cifreAnno.match(a).hasMatch())
        return false;
    // A one- or two-digit year is pivoted: "29" gives 2029 and "30" gives 1930. Three or four
    // digits are taken as written, so "999" is the year 999.
    int y = a.toInt();
    if (a.size() <= 2)
        y += y < 30 ? 2000 : 1900;
    // QDate rejects days that do not exist, such as 31/02 or 29/02 of a non-leap year.
    return QDate(y, m.toInt(), g.toInt()).isValid();
}

bool CapValido(const QString &cap)
{
    // Exactly five digits, so "0012" and "1234a" both fail.
    static const QRegularExpression cinqueCifre(QStringLiteral("^[0-9]{5}$"));
    return cinqueCifre.match(cap).hasMatch();
}

// The checks run in this order and the first failure is the only one reported. Corrispondenza is
// tested only for null, not for empty text as the other fields are.
QString ControlloDatiOperatore(const Recordset &d)
{
    const QString sceda = QStringLiteral("Nella Scheda Operatore deve essere ");
    const QString legale = QStringLiteral("LEGALE RAPPRESENTANTE O PROCURATORE FIRMATARIO DELLA CONVENZIONE.");
    if (vuoto(d, "DenominazioneOp"))
        return sceda + QStringLiteral("inserita la DENOMINAZIONE DELL'OPERATORE .") + Correggere;
    if (Convert::isNull(d.Field(QStringLiteral("Corrispondenza"))))
        return sceda + QStringLiteral("indicato il COMPONENTE RESPONSABILE DELLA CORRISPONDENZA.") + Correggere;
    if (vuoto(d, "LegNome"))
        return sceda + QStringLiteral("inserito il ") + legale + Correggere;
    if (vuoto(d, "LegComNasc"))
        return sceda + QStringLiteral("inserito il LUOGO DI NASCITA DEL ") + legale + Correggere;
    if (!DataDomandaAccettabile(d.Field(QStringLiteral("LegGGNasc")), d.Field(QStringLiteral("LegMMNasc")),
                                d.Field(QStringLiteral("LegAAAANasc"))))
        return sceda + QStringLiteral("inserita una data valida come DATA DI NASCITA DEL ") + legale + Correggere;
    if (gruppoIncompleto(d, {"ProvCCIAA", "CodCCIAA", "AnnoCCIAA"}))
        return QStringLiteral("Nella Scheda Operatore il gruppo di dati CCIAA va lasciato completamente vuoto o "
                              "compilato per intero.")
               + Correggere;
    if (!DataDomandaAccettabile(d.Field(QStringLiteral("GGPrece")), d.Field(QStringLiteral("MMPrece")),
                                d.Field(QStringLiteral("AAAAPrece"))))
        return QStringLiteral("Nella Scheda Operatore la data della eventuale domanda precedente, se indicata, deve "
                              "essere valida.")
               + Correggere;
    // All seven fields of the earlier application go together. This message carries its own
    // closing text instead of Correggere.
    if (gruppoIncompleto(d, {"DomPrece", "GGPrece", "MMPrece", "AAAAPrece", "DomProv", "Direttiva", "AnnoDirettiva"}))
        return QStringLiteral("Nella Scheda Operatore, per i dati riguardanti l'eventuale domanda precedente è "
                              "obbligatorio compilare tutti i campi o non compilarne nessuno. Correggere la "
                              "situazione, e ritentare la stampa");
    return QString();
}

bool IbanMancante(const QVariant &contIban)
{
    return NonNull_Str(contIban).isEmpty();
}

// The CAP is optional, but when it is given it must be five digits and the comune must be set too.
// An email is verified only when it is present, and VerificaEmail's message is returned as it
// stands.
QString ControlloSedeLegale(const Recordset &s)
{
    const QString sceda = QStringLiteral("Nella Scheda Sede Legale ");
    if (vuoto(s, "Denominazione"))
        return sceda + QStringLiteral("deve essere inserita la DENOMINAZIONE DELLA SEDE LEGALE.") + Correggere;
    const QString cap = campo(s, "Cap");
    if (!cap.isEmpty()) {
        if (!CapValido(cap))
            return sceda + QStringLiteral("il CAP se specificato deve essere di 5 cifre.") + Correggere;
        if (vuoto(s, "CodComune"))
            return sceda + QStringLiteral("se il CAP è specificato deve esserlo anche il COMUNE di ubicazione della sede.")
                   + Correggere;
    }
    const QString email = campo(s, "Email");
    if (!email.isEmpty()) {
        const QString errore = VerificaEmail(email);
        if (!errore.isEmpty())
            return errore;
    }
    if (vuoto(s, "Riferimento"))
        return QStringLiteral("Nella Sede Legale deve essere indicata la PERSONA DI RIFERIMENTO.") + Correggere;
    if (vuoto(s, "Tel"))
        return QStringLiteral("Nella Sede Legale deve essere indicato il NUMERO DI TELEFONO.") + Correggere;
    return QString();
}

// Runs the passes in order. Each pass walks every row and collects one line for each row that
// fails; the first pass with any line returns its heading, a blank line and that list, so faults
// of later passes are not reported.
QString ControlloSediConCorsi(Recordset &sedi)
{
    // A row line naming group, operator, component and the field given.
    auto forma1 = [&](const char *nome) {
        return QStringLiteral("- ") + campo(sedi, "GrupOpe") + QStringLiteral(" ") + campo(sedi, "Operatore")
               + QStringLiteral(" - ") + campo(sedi, "componente") + QStringLiteral(" - ") + campo(sedi, nome) + crlf;
    };
    auto forma3 = [&] {
        return QStringLiteral("- ") + campo(sedi, "GrupOpe") + QStringLiteral(" ") + campo(sedi, "Operatore")
               + QStringLiteral(" - ") + campo(sedi, "SedeInteressata") + QStringLiteral(" - ")
               + campo(sedi, "CorsiSediInteressate.Denominazione") + crlf;
    };
    const QString capCinque = QStringLiteral("Nella Scheda Sede Interessata, per le sedi qui elencate, il CAP se "
                                             "specificato deve essere di 5 cifre. Correggere la situazione, e "
                                             "ritentare la stampa: ");
    // A check over all rows: the heading leads the list, and riga gives the row's line.
    struct Passo {
        QString intestazione;
        std::function<QString()> riga; // "" when the row passes
    };
    const QList<Passo> passi = {
        // A postcode must be five digits: the length pass and the digits pass share the heading.
        {capCinque, [&] {
             const QString cap = campo(sedi, "Cap");
             return !cap.isEmpty() && cap.size() != 5 ? forma1("CorsiSediInteressate.Denominazione") : QString();
         }},
        {capCinque, [&] {
             const QString cap = campo(sedi, "Cap");
             return !cap.isEmpty() && !CapValido(cap) ? forma1("CorsiCompo.Denominazione") : QString();
         }},
        {QStringLiteral("Nella Scheda Sede Interessata, per le sedi qui elencate, se il CAP è specificato deve "
                        "esserlo anche il COMUNE di ubicazione della sede. Correggere la situazione, e ritentare la "
                        "stampa: "),
         [&] {
             return !campo(sedi, "Cap").isEmpty() && vuoto(sedi, "CodComune") ? forma1("CorsiCompo.Denominazione")
                                                                              : QString();
         }},
        {QString(), [&] {
             const QString email = campo(sedi, "Email");
             const QString errore = email.isEmpty() ? QString() : VerificaEmail(email);
             if (errore.isEmpty())
                 return QString();
             return QStringLiteral("- Sede Int. ") + campo(sedi, "GrupOpe") + QStringLiteral(" ")
                    + campo(sedi, "Operatore") + QStringLiteral(" - ") + campo(sedi, "componente")
                    + QStringLiteral(": ") + errore + crlf;
         }},
        {QStringLiteral("Nella Scheda Sede Interessata, per le sedi elencate di seguito, deve essere indicata la "
                        "PERSONA DI RIFERIMENTO. Correggere la situazione, e ritentare la stampa: "),
         [&] { return vuoto(sedi, "Riferimento") ? forma3() : QString(); }},
        {QStringLiteral("Nella Scheda Sede Interessata, per le sedi elencate di seguito, deve essere indicato il "
                        "NUMERO DI TELEFONO. Correggere la situazione, e ritentare la stampa: "),
         [&] { return vuoto(sedi, "Tel") ? forma3() : QString(); }},
    };
    for (const Passo &passo : passi) {
        QString elenco;
        // The cursor is rewound before a pass, so that every pass sees every row, and after it, so
        // that the next pass and the caller start from the first row. MoveFirst is called only
        // when there are rows.
        if (sedi.RecordCount() > 0)
            sedi.MoveFirst();
        for (; !sedi.eof(); sedi.MoveNext())
            elenco += passo.riga();
        if (sedi.RecordCount() > 0)
            sedi.MoveFirst();
        if (!elenco.isEmpty())
            return passo.intestazione.isEmpty() ? elenco : passo.intestazione + crlf + crlf + elenco;
    }
    return QString();
}

// Returns an empty string when no untransmissible value is found, and also when the search throws
// RuntimeError.
QString ControlloValoriTrasmissione(qint32 numDoma)
{
    // The sender's address of record A is checked where it is typed, before each copy and upload.
    DatiFileTrasmissione dati;
    std::optional<ValoreNonTrasmissibile> trovato;
    try {
        trovato = CercaValoreNonTrasmissibile(numDoma, dati);
    } catch (const RuntimeError &) {
        // A value the file takes as a number and cannot read is the file's own refusal, with its own box.
    }
    if (!trovato)
        return QString();
    return DescriviValoreNonTrasmissibile(*trovato, numDoma)
         + QStringLiteral(" Correggere la situazione, e ritentare la stampa.");
}

qint16 ContaCorsi(const QString &filtro)
{
    // The shared DE.rsCorsiProp is reopened from scratch, so a filter or position left by earlier
    // use does not carry over. It is left closed afterwards.
    Recordset &rs = DE.rsCorsiProp;
    if (rs.isOpen())
        rs.close();
    rs.open();
    rs.setFilter(filtro);
    // Moves to the last row before RecordCount is read. The count is then narrowed to qint16.
    if (!rs.eof())
        rs.MoveLast();
    const qint16 n = qint16(rs.RecordCount());
    rs.clearFilter();
    rs.close();
    return n;
}

bool ControllaDatiStampa()
{
    if (gDomandaStampata)
        return true;
    QWidget *main = ShellWindows::main();
    QFrame *pannello = main ? main->findChild<QFrame *>(QStringLiteral("panel_Attesa"), Qt::FindDirectChildrenOnly)
                            : nullptr;
    QProgressBar *barra =
        pannello ? pannello->findChild<QProgressBar *>(QStringLiteral("PB1"), Qt::FindDirectChildrenOnly) : nullptr;
    const QVariantList n = {gNumDoma};
    const QString filtro = QStringLiteral("NumDoma=") + QString::number(gNumDoma);
    const QString titoloErrore = QStringLiteral("IniMisura");

    auto fineAttesa = [&] {
        if (pannello)
            pannello->hide();
        if (barra)
            barra->hide();
        Hourglass::set(false);
        QCoreApplication::processEvents();
    };
    auto rifiuta = [&](const QString &messaggio) {
        MessageBox::show(messaggio, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Stampa non disponibile"));
        fineAttesa();
        return false;
    };

    // corsi stays 0 unless the count step sets it.
    qint16 corsi = 0;
    PassoProtetto([&] { corsi = ContaCorsi(filtro); }, titoloErrore);
    if (barra) {
        barra->setMinimum(1);
        // Example: 3 courses give a maximum of 2*3+2 = 8; no courses give 100.
        barra->setMaximum(corsi > 0 ? 2 * corsi + 2 : 100);
        barra->setValue(1);
    }
    if (pannello) {
        pannello->show();
        pannello->raise();
    }
    if (barra)
        barra->show();
    Hourglass::set(true);
    QCoreApplication::processEvents();

    QString messaggio;
    bool senzaIban = false;
    // The Domande row is read here for the operator checks and again below for the IBAN, each in
    // its own step.
    PassoProtetto([&] {
        Recordset domanda;
        domanda.open(CorsiDB, QStringLiteral("SELECT * FROM Domande WHERE NumDoma=?"), n);
        messaggio = ControlloDatiOperatore(domanda);
        domanda.close();
    }, titoloErrore);
    if (!messaggio.isEmpty())
        return rifiuta(messaggio);
    PassoProtetto([&] {
        Recordset domanda;
        domanda.open(CorsiDB, QStringLiteral("SELECT * FROM Domande WHERE NumDoma=?"), n);
        senzaIban = IbanMancante(domanda.Field(QStringLiteral("ContIBAN")));
        domanda.close();
    }, titoloErrore);
    // A missing IBAN is only a warning: Yes blocks the print with its own refusal, and No lets the
    // checks go on.
    if (senzaIban
        && MessageBox::show(QStringLiteral("Nella sezione 1.3 della scheda Operatore non è stato indicato il codice IBAN.")
                                + crlf
                                + QStringLiteral("Il il dato non è obbligatorio ma se si desidera specificarlo deve "
                                                 "essere fatto prima di effettuare la stampa definitiva.")
                                + crlf + QStringLiteral("Bloccare la stampa?"),
                            MsgButtons::YesNo, MsgIcon::None, QStringLiteral("Avviso assenza codice IBAN"))
               == MsgResult::Yes)
        return rifiuta(QStringLiteral("Stampa annullata per consentire la compilazione del codice IBAN nella sezione "
                                      "1.3 - Dati Operatore."));

    bool senzaSedeLegale = false;
    // The legal seat is looked up before any of its fields are checked, so a missing seat gets its
    // own refusal instead of a list of empty fields.
    PassoProtetto([&] {
        Recordset sede;
        // The site type is a code: "sl" is the legal seat too, as the draft command's filter finds it.
        sede.open(CorsiDB,
                  QStringLiteral("SELECT * FROM CorsiSediInteressate WHERE TipoCompo='SL' COLLATE NOCASE AND NumDoma=?"),
                  n);
        // Without a legal seat there is nothing to check: the print is refused with its own message.
        senzaSedeLegale = sede.eof();
        messaggio = senzaSedeLegale ? QString() : ControlloSedeLegale(sede);
        sede.close();
    }, titoloErrore);
    if (senzaSedeLegale)
        return rifiuta(QStringLiteral("Sede Legale dell'Operatore presentatore non trovata! Impossibile stampare la "
                                      "domanda."));
    if (!messaggio.isEmpty())
        return rifiuta(messaggio);
    // The bar moves on once, after the legal seat has passed.
    if (barra)
        barra->setValue(barra->value() + 1);

    // The interested sites are checked only after the operator and the legal seat have passed.
    PassoProtetto([&] {
        Recordset sedi;
        sedi.open(CorsiDB, QStringLiteral("SELECT * FROM QrySediIntCorsi WHERE NumDoma=?"), n);
        messaggio = ControlloSediConCorsi(sedi);
        sedi.close();
    }, titoloErrore);
    if (!messaggio.isEmpty())
        return rifiuta(messaggio);
    // Found now, the value is corrected in its editor; after the final print no editor takes it.
    PassoProtetto([&] { messaggio = ControlloValoriTrasmissione(gNumDoma); }, titoloErrore);
    if (!messaggio.isEmpty())
        return rifiuta(messaggio);
    // On success the panel and hourglass are cleared too, before the print goes on.
    fineAttesa();
    return true;
}
