/*
 * Turns the row on which a print recordset stands into a list of placeholder substitutions for a
 * page template, and applies such a list to a page. Each builder reads named fields and converts
 * them to text with TestoNonNullo or ComeTesto. It pairs each value with a template placeholder
 * and, where needed, with a font, a size and bold. Checkboxes are entries of their own.
 * ApplicaSostituzioni walks the list in order. Smaller helpers settle the printed forms of the
 * tax-code label, the birth date, the action code and the course-type description, and build the
 * PDF's file name.
 */
#include "printing/PagineStampa.h"

#include "ground/General.h"
#include "ground/QueryHelpers.h"
#include "platform/Convert.h"
#include "platform/Recordset.h"
#include "printing/mdStampa_Word.h"

namespace {
// The font used for the tax-code label and value and for the applicant page's fax.
const QString StileCodiceFiscale = QStringLiteral("arial");

// A text entry. An empty font and a size of 0 are passed to SostituisciSegnaposto as they are.
Sostituzione testo(const QString &segnaposto, const QString &valore, const QString &font = QString(),
                   int dimensione = 0, bool grassetto = false)
{
    Sostituzione s;
    s.segnaposto = segnaposto;
    s.valore = valore;
    s.font = font;
    s.dimensione = dimensione;
    s.grassetto = grassetto;
    return s;
}

// A checkbox entry. Only the placeholder and the tick are set, and ApplicaSostituzioni sends it to
// ImpostaCasella.
Sostituzione casella(const QString &segnaposto, bool spunta)
{
    Sostituzione s;
    s.segnaposto = segnaposto;
    s.casella = true;
    s.spunta = spunta;
    return s;
}

QString nonNullo(const Recordset &rs, const QString &campo)
{
    return TestoNonNullo(rs.Field(campo));
}

QString comeTesto(const Recordset &rs, const QString &campo)
{
    return ComeTesto(rs.Field(campo));
}
}

QString ComeTesto(const QVariant &valore)
{
    return Convert::toText(valore);
}

// The header uses size 10 throughout. The number and the print type are bold Arial, the date is
// plain Arial and the version is Times New Roman.
Sostituzioni SostituzioniIntestazione(qint32 numDoma, const QString &dataStampa, const QString &versione,
                                      const QString &tipoStampa)
{
    const QString arial = QStringLiteral("Arial");
    return {testo(QStringLiteral("<NumDoma>"), QString::number(numDoma), arial, 10, true),
            testo(QStringLiteral("<Data>"), dataStampa, arial, 10),
            testo(QStringLiteral("<ver>"), versione, QStringLiteral("Times New Roman"), 10),
            testo(QStringLiteral("<TIPOSTAMPA>"), tipoStampa, arial, 10, true)};
}

// The total is written with two decimals by Convert::formatNumber.
Sostituzioni SostituzioniFrontespizio(int sedi, int corsi, double totale)
{
    return {testo(QStringLiteral("<n3>"), QString::number(sedi)),
            testo(QStringLiteral("<n4>"), QString::number(corsi)),
            testo(QStringLiteral("<n5>"), Convert::formatNumber(totale, 2))};
}

Sostituzioni SostituzioniPaginaSede(const Recordset &sede)
{
    const QVariant tipo = sede.Field(QStringLiteral("TipoCompo"));
    // A null TipoCompo is compared as empty text.
    const QString t = Convert::isNull(tipo) ? QString() : tipo.toString();
    return {testo(QStringLiteral("<n1>"), comeTesto(sede, QStringLiteral("SedeInteressata"))),
            casella(QStringLiteral("<ck1>"), StessoCodice(t, u"SL")),
            casella(QStringLiteral("<ck2>"), StessoCodice(t, u"UL")),
            casella(QStringLiteral("<ck3>"), StessoCodice(t, u"UO")),
            testo(QStringLiteral("<n2>"), nonNullo(sede, QStringLiteral("CorsiSediInteressate.Denominazione"))),
            testo(QStringLiteral("<n3>"), nonNullo(sede, QStringLiteral("QryComuniProv.Denominazione"))),
            testo(QStringLiteral("<n4>"), comeTesto(sede, QStringLiteral("CodComune"))),
            testo(QStringLiteral("<n5>"), nonNullo(sede, QStringLiteral("Cap"))),
            testo(QStringLiteral("<n6>"), nonNullo(sede, QStringLiteral("Descrizione"))),
            testo(QStringLiteral("<n7>"), nonNullo(sede, QStringLiteral("Indirizzo"))),
            testo(QStringLiteral("<n8>"), nonNullo(sede, QStringLiteral("Tel"))),
            testo(QStringLiteral("<n9>"), nonNullo(sede, QStringLiteral("Fax"))),
            testo(QStringLiteral("<n10>"), nonNullo(sede, QStringLiteral("Email"))),
            testo(QStringLiteral("<n11>"), nonNullo(sede, QStringLiteral("Riferimento")))};
}

// A VAT number wins when both codes are given. PIva "0123" with any CodFisc gives ("PARTITA IVA",
// "0123"). With neither code, the combined label is printed with an empty value.
CodiceFiscaleStampa RegolaCodiceFiscale(const QVariant &pIva, const QVariant &codFisc)
{
    const QString iva = TestoNonNullo(pIva);
    const QString cf = TestoNonNullo(codFisc);
    if (!iva.isEmpty())
        return {QStringLiteral("PARTITA IVA"), iva};
    if (!cf.isEmpty())
        return {QStringLiteral("CODICE FISCALE"), cf};
    return {QStringLiteral("CODICE FISCALE/P.IVA"), QString()};
}

// If any part is given, all three are joined with "/" and a missing part stays empty. Day 5, no
// month and year 1970 give "5//1970". With nothing given the result is "".
QString DataNascitaStampa(const QVariant &giorno, const QVariant &mese, const QVariant &anno)
{
    const QString g = TestoNonNullo(giorno), m = TestoNonNullo(mese), a = TestoNonNullo(anno);
    if ((g + m + a).isEmpty())
        return QString();
    return g + QLatin1Char('/') + m + QLatin1Char('/') + a;
}

// a is the application row and b is the legal-seat row. The legal-seat row must already be
// filtered to the same application, as StampaPaginaOperatore does.
Sostituzioni SostituzioniPaginaOperatore(const Recordset &domanda, const Recordset &sedeLegale)
{
    const Recordset &a = domanda;
    const Recordset &b = sedeLegale;
    const CodiceFiscaleStampa cf = RegolaCodiceFiscale(a.Field(QStringLiteral("PIva")), a.Field(QStringLiteral("CodFisc")));
    const QString dataNascita = DataNascitaStampa(a.Field(QStringLiteral("LegGGNasc")), a.Field(QStringLiteral("LegMMNasc")),
                                                  a.Field(QStringLiteral("LegAAAANasc")));
    return {
        testo(QStringLiteral("<n1>"), nonNullo(a, QStringLiteral("GrupOpe")) + QStringLiteral("   ")
                                          + comeTesto(a, QStringLiteral("Operatore"))),
        testo(QStringLiteral("<CodFisc_Literal>"), cf.etichetta, StileCodiceFiscale, 10),
        testo(QStringLiteral("<CodFisc>"), cf.valore, StileCodiceFiscale, 10),
        testo(QStringLiteral("<n3>"), nonNullo(a, QStringLiteral("Corrispondenza"))),
        testo(QStringLiteral("<n4>"), nonNullo(a, QStringLiteral("LegNome"))),
        testo(QStringLiteral("<n5>"), nonNullo(a, QStringLiteral("LegComNasc"))),
        testo(QStringLiteral("<n6>"), nonNullo(a, QStringLiteral("LegProvNasc"))),
        testo(QStringLiteral("<n7>"), dataNascita),
        testo(QStringLiteral("<n8>"), nonNullo(a, QStringLiteral("ContIntCC"))),
        testo(QStringLiteral("<n9>"), nonNullo(a, QStringLiteral("ContDesBanca"))),
        testo(QStringLiteral("<n31>"), nonNullo(a, QStringLiteral("ContIBAN"))),
        testo(QStringLiteral("<n11>"), nonNullo(a, QStringLiteral("ContAge"))),
        testo(QStringLiteral("<n12>"), nonNullo(a, QStringLiteral("ContIndirAge"))),
        testo(QStringLiteral("<n13>"), nonNullo(a, QStringLiteral("ContNumCC"))),
        testo(QStringLiteral("<n14>"), comeTesto(b, QStringLiteral("SedeInteressata"))),
        testo(QStringLiteral("<n15>"), nonNullo(b, QStringLiteral("CorsiOper.Denominazione")).trimmed()),
        testo(QStringLiteral("<n16>"), nonNullo(b, QStringLiteral("QryComuniProv.Denominazione"))),
        testo(QStringLiteral("<n17>"), nonNullo(b, QStringLiteral("CodComune"))),
        testo(QStringLiteral("<n18>"), nonNullo(b, QStringLiteral("Cap"))),
        testo(QStringLiteral("<n19>"), nonNullo(b, QStringLiteral("Indirizzo"))),
        testo(QStringLiteral("<n20>"), nonNullo(b, QStringLiteral("StatoEstero"))),
        testo(QStringLiteral("<n21>"), nonNullo(b, QStringLiteral("CittaEstero"))),
        testo(QStringLiteral("<n22>"), nonNullo(b, QStringLiteral("ProvCCIAA"))),
        testo(QStringLiteral("<n23>"), nonNullo(b, QStringLiteral("CodCCIAA"))),
        testo(QStringLiteral("<n24>"), nonNullo(b, QStringLiteral("AnnoCCIAA"))),
        testo(QStringLiteral("<n25>"), nonNullo(b, QStringLiteral("QryDomandeSedLeg.AttEcono.Descrizione")).trimmed()),
        testo(QStringLiteral("<n26>"), nonNullo(b, QStringLiteral("AttEcono")).trimmed()),
        testo(QStringLiteral("<n27>"), nonNullo(b, QStringLiteral("Tel"))),
        testo(QStringLiteral("<n28>"), nonNullo(b, QStringLiteral("Fax")), StileCodiceFiscale, 10),
        testo(QStringLiteral("<n29>"), nonNullo(b, QStringLiteral("Email"))),
        testo(QStringLiteral("<n30>"), nonNullo(b, QStringLiteral("Riferimento"))),
    };
}

// A null axis or measure is dropped together with its separator, and the action is always
// appended. Axis "1", no measure and action "A" give "1 ,  A".
QString CodiceAzioneStampa(const QVariant &asse, const QVariant &misura, const QVariant &azione)
{
    const QString separatore = QStringLiteral(" ,  ");
    QString codice;
    if (!Convert::isNull(asse))
        codice += ComeTesto(asse) + separatore;
    if (!Convert::isNull(misura))
        codice += ComeTesto(misura) + separatore;
    codice += ComeTesto(azione);
    return codice;
}

// The four codes are bound in the order of the placeholders: axis, measure, action, then the
// course's Tipologia field.
QString DesTipologiaCorso(const Recordset &corso)
{
    // Codes compared ignoring case, as everywhere else: a course's action "00a" is the table's "00A".
    return ValoreQuery(QStringLiteral("SELECT DesTipologia FROM AzioneTipologia WHERE CodAsse=? COLLATE NOCASE "
                                      "AND CodMisura=? COLLATE NOCASE AND CodAzione=? COLLATE NOCASE "
                                      "AND CodTipologia=? COLLATE NOCASE"),
                       {ComeTesto(corso.Field(QStringLiteral("CodAsse"))), ComeTesto(corso.Field(QStringLiteral("CodMisura"))),
                        ComeTesto(corso.Field(QStringLiteral("CodAzione"))),
                        ComeTesto(corso.Field(QStringLiteral("Tipologia")))});
}

Sostituzioni SostituzioniPaginaCorso(const Recordset &corso, const QString &desTipologia)
{
    const Recordset &c = corso;
    // NumeroGiornate is read once and printed in two places, <nGiorni> and <n27>.
    const QString giornate = comeTesto(c, QStringLiteral("NumeroGiornate"));
    return {
        testo(QStringLiteral("<n1>"), comeTesto(c, QStringLiteral("SedeInteressata"))),
        testo(QStringLiteral("<n2>"), nonNullo(c, QStringLiteral("CompoResp"))),
        testo(QStringLiteral("<n3>"), comeTesto(c, QStringLiteral("Corso"))),
        testo(QStringLiteral("<n6>"), CodiceAzioneStampa(c.Field(QStringLiteral("CodAsse")), c.Field(QStringLiteral("CodMisura")),
                                                         c.Field(QStringLiteral("CodAzione")))),
        testo(QStringLiteral("<n4>"), comeTesto(c, QStringLiteral("CorsiProp.DenCorso"))),
        testo(QStringLiteral("<n44>"), desTipologia),
        testo(QStringLiteral("<dataAvvio>"), comeTesto(c, QStringLiteral("DataAvvio"))),
        testo(QStringLiteral("<n9>"), comeTesto(c, QStringLiteral("CodDest")) + QStringLiteral(" - ")
                                          + nonNullo(c, QStringLiteral("DesDest"))),
        testo(QStringLiteral("<n21>"), comeTesto(c, QStringLiteral("NumAll"))),
        testo(QStringLiteral("<nGiorni>"), giornate),
        testo(QStringLiteral("<nOreGiorno>"), comeTesto(c, QStringLiteral("NumeroOrePerGiorn"))),
        testo(QStringLiteral("<n27>"), giornate),
        testo(QStringLiteral("<n28>"), comeTesto(c, QStringLiteral("Parametro"))),
        testo(QStringLiteral("<n29>"), comeTesto(c, QStringLiteral("TotaleSpesa"))),
    };
}

// operatore is trimmed and the other pieces are not. With grupOpe "AB", operatore " 12 ", sigProv
// "MI", numDoma 7 and "COPIA", the name ends in "AB12-MI-Domanda7-COPIA.pdf".
QString NomeFilePDF(const QString &grupOpe, const QString &operatore, const QString &sigProv, qint32 numDoma,
                    const QString &tipoStampa)
{
    QString nome = QStringLiteral("KARVELOS-") + grupOpe + operatore.trimmed() + QStringLiteral("-") + sigProv
                   + QStringLiteral("-Domanda") + QString::number(numDoma) + QStringLiteral("-") + tipoStampa
                   + QStringLiteral(".pdf");
    // The pieces come from the database: none of them may lead the file out of the program folder.
    nome.replace(QLatin1Char('/'), QLatin1Char('_'));
    nome.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return nome;
}

// Entries are applied in list order. costruisciPagina applies the header list before the page's
// own list.
void ApplicaSostituzioni(PageDocument &documento, const Sostituzioni &elenco)
{
    for (const Sostituzione &s : elenco) {
        if (s.casella)
            ImpostaCasella(documento, s.segnaposto, s.spunta);
        else
            SostituisciSegnaposto(documento, s.valore, s.segnaposto, s.font, s.dimensione, s.grassetto, false);
    }
}
