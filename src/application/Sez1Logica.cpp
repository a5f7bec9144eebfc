/*
 * Logic behind the Sez1 form and the legal-seat component, in three parts. Checks return an
 * EsitoControllo with the first failing rule, its message, the widget to focus and the tab to
 * show. Comparisons tell whether the form differs from a stored RigaSez1. Builders produce the
 * ordered column/value lists (ValoriRiga) a save writes. Numbers are read as typed numbers and
 * rounded half to even. Free texts are cleaned by PulisciTestoRecord and cut to their column
 * width, so saved values hold no '#' or line break.
 */
#include "application/Sez1Logica.h"

#include "ground/General.h"
#include "platform/Convert.h"

#include <QDate>
#include <cmath>

const QString VoceRegioneDomProv = QStringLiteral("REGIONE BRISALDO");

namespace {

// Separator between an item's code and its text; CodiceVoce splits on it, so every item built here
// keeps the code first.
const QString Separatore = QStringLiteral(" - ");

QString testoNumero(const QVariant &v)
{
    // A Null value reads as an empty text, so a Null column compares equal to an empty box.
    return Convert::isNull(v) ? QString() : Convert::toText(v);
}

// A whole number read from a text the way the runtime converts it; false when it is no number
// (an exponent form typed or pasted in a year box included).
bool leggiIntero(const QString &testo, qint64 &valore)
{
    double d = 0;
    if (!Convert::readTypedNumber(testo, d))
        return false;
    // Half-even rounding: "2.5" gives 2, "3.5" gives 4, "-1.5" gives -2.
    valore = static_cast<qint64>(Convert::roundHalfEven(d));
    return true;
}

EsitoControllo fallisce(int regola, const QString &messaggio, const QString &titolo, const QString &campo,
                        int scheda, bool obbligatorio = false)
{
    // A default-built EsitoControllo is what the checks return on success, so a failure must set
    // valido to false itself.
    EsitoControllo e;
    e.valido = false;
    e.regola = regola;
    e.messaggio = messaggio;
    e.titolo = titolo;
    e.campo = campo;
    e.scheda = scheda;
    e.obbligatorio = obbligatorio;
    return e;
}

bool soloCifre(const QString &t, int minimo, int massimo)
{
    // The length is tested first, so an empty text fails whenever minimo is 1. Only ASCII digits
    // pass: a sign or a blank is refused.
    if (t.length() < minimo || t.length() > massimo)
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Stored code of an item, read as a whole number; `nullo` when the column has no usable value.
qint64 codiceRiga(const QVariant &v, bool &nullo)
{
    nullo = Convert::isNull(v);
    if (nullo)
        return 0;
    qint64 n = 0;
    // A text that does not read as a number is treated as Null, so callers handle a single "no
    // usable value" case.
    if (!leggiIntero(Convert::toText(v), n)) {
        nullo = true;
        return 0;
    }
    return n;
}

// A free text as the save writes it: cleaned, and never longer than its column.
QString testoLibero(const QString &t, int larghezza)
{
    // Cleaning comes before cutting, so "SHARP" counts toward the width: "A#B" with width 5 gives
    // "ASHAR".
    return PulisciTestoRecord(t).left(larghezza);
}

}

QVariant ValoreColonna(const RigaSez1 &riga, const QString &colonna)
{
    // An exact key match is tried first. Otherwise the first key met that matches ignoring case
    // wins. A missing column gives an invalid QVariant, which reads as an empty text.
    auto it = riga.constFind(colonna);
    if (it != riga.constEnd())
        return it.value();
    for (it = riga.constBegin(); it != riga.constEnd(); ++it)
        if (it.key().compare(colonna, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

QString TestoColonna(const RigaSez1 &riga, const QString &colonna)
{
    return testoNumero(ValoreColonna(riga, colonna));
}

QString ZeroIniziale(const QString &testo)
{
    // Only a one-character text is padded: "7" gives "07", while "" and "123" come back unchanged.
    return testo.length() == 1 ? QLatin1Char('0') + testo : testo;
}

QString PulisciTestoRecord(const QString &testo)
{
    return TogliACapo(SostituisciTesto(testo, QStringLiteral("#"), QStringLiteral("SHARP")));
}

bool ContieneCaratteriRecord(const QString &testo)
{
    return testo.contains(QLatin1Char('#')) || testo.contains(QLatin1Char('\r')) || testo.contains(QLatin1Char('\n'));
}

QString VoceTipoOper(const QString &tipoOper, const QString &descrizione)
{
    return tipoOper + Separatore + descrizione;
}

QString VoceCorrispondenza(const QVariant &componente, const QString &denominazione, const QString &tipoCompo,
                           const QString &indirizzo)
{
    // The code goes through RiempiSpazi with width 5 and the name is cut to 35 characters before
    // the other parts are joined.
    return RiempiSpazi(testoNumero(componente), 5) + Separatore + denominazione.left(35) + Separatore + tipoCompo
           + Separatore + indirizzo;
}

QString VoceAttEcono(const QVariant &attEcono, const QString &descrizione)
{
    return RiempiSpazi(testoNumero(attEcono), 3) + Separatore + descrizione;
}

QString CodiceVoce(const QString &voce)
{
    // Only element 0 is taken, so a description that itself contains " - " does not disturb the
    // code.
    return EstraiElemento(voce, Separatore, 0);
}

int AnnoNumerico(const QString &testo)
{
    qint64 n = 0;
    // A text that is no number, or that lies outside -32768..32767, gives 0. Every caller's "<=
    // 1900" test then refuses it, so "40000" fails like "abc".
    if (!leggiIntero(testo, n) || n > 32767 || n < -32768)
        return 0;
    return static_cast<int>(n);
}

bool DataValidaGMA(const QString &gg, const QString &mm, const QString &aaaa)
{
    if (!soloCifre(gg, 1, 2) || !soloCifre(mm, 1, 2) || !soloCifre(aaaa, 1, 4))
        return false;
    // aaaa holds one to four digits here, so toInt cannot fail.
    int anno = aaaa.toInt();
    // For example, "29" gives 2029 and "30" gives 1930, while "999" stays 999.
    if (aaaa.length() <= 2)
        anno += anno < 30 ? 2000 : 1900; // a two-digit year is read in the window 1930-2029
    // Only a zero year of three or four digits reaches here; QDate then refuses impossible days
    // such as 31/04, or 29/02 outside a leap year.
    if (anno < 1)
        return false;
    return QDate(anno, mm.toInt(), gg.toInt()).isValid();
}

EsitoControllo ControllaDatiSez1(const DatiSez1 &d)
{
    const QString verifica = QStringLiteral("Verifica dati");
    const QString verificaD = QStringLiteral("Verifica Dati");

    // Rules run in order and only the first failure is returned, so the user fixes one field at a
    // time. Rules 1 to 3 are the only ones flagged obbligatorio.
    if (d.denomi.isEmpty())
        return fallisce(1, QStringLiteral("Inserire denominazione operatore"), verifica, QStringLiteral("txtDenomi"), 0, true);
    if (d.corrispondenza.isEmpty())
        return fallisce(2, QStringLiteral("Inserire il componente responsabile della corrispondenza"), verifica,
                        QStringLiteral("cmbCorrispondenza"), 0, true);
    if (d.legNome.isEmpty())
        return fallisce(3, QStringLiteral("Inserire il legale rappresentante"), verifica, QStringLiteral("txtLegNome"), 0, true);
    // The birth province is needed only when a municipality is given and the province box is
    // enabled; a province without a municipality is rule 5.
    if (!d.comLeg.isEmpty() && d.provLegAbilitata && d.provLeg.isEmpty())
        return fallisce(4, QStringLiteral("Inserire la provincia di nascita del legale rappresentante"), verificaD,
                        QStringLiteral("txtProvLeg"), 0);
    if (!d.provLeg.isEmpty() && d.comLeg.isEmpty())
        return fallisce(5, QStringLiteral("Inserire il comune di nascita del legale rappresentante"), verificaD,
                        QStringLiteral("txtcomleg"), 0);

    // The three CCIAA fields go together: one or two filled fails, none or all three pass.
    const int pieniCC = int(!d.provCC.isEmpty()) + int(!d.codCC.isEmpty()) + int(!d.annCC.isEmpty());
    if (pieniCC != 0 && pieniCC != 3)
        return fallisce(6, QStringLiteral("Inserire tutti i dati relativi alla CCIAA"), verifica, QStringLiteral("txtProvCC"), 1);
    if (!d.annCC.isEmpty() && AnnoNumerico(d.annCC) <= 1900)
        return fallisce(7, QStringLiteral("Anno di iscrizione CCIAA non valido: deve essere maggiore di 1900"), verifica,
                        QStringLiteral("txtAnnCC"), 1);

    // The date is checked only when some part is filled. A partial date fails in DataValidaGMA,
    // because an empty part is not one digit.
    if (!(d.ggLeg.isEmpty() && d.mmLeg.isEmpty() && d.aaaaLeg.isEmpty())) {
        if (!DataValidaGMA(d.ggLeg, d.mmLeg, d.aaaaLeg))
            return fallisce(8, QStringLiteral("Data di nascita del legale") + crlf + QStringLiteral("rappresentante non valida"),
                            verifica, QStringLiteral("txtGGLeg"), 0);
        // This also refuses every two-digit year. "99" passes DataValidaGMA as 1999, but
        // AnnoNumerico reads it as 99.
        if (AnnoNumerico(d.aaaaLeg) <= 1900)
            return fallisce(8, QStringLiteral("Data di nascita del legale") + crlf
                                   + QStringLiteral("rappresentante non valida: l'anno di nascita deve essere maggiore di 1900"),
                            verifica, QStringLiteral("txtGGLeg"), 0);
    }

    // While the previous-application block is hidden, none of its fields are checked.
    if (!d.precedenteVisibile)
        return EsitoControllo();

    if (!(d.ggPrece.isEmpty() && d.mmPrece.isEmpty() && d.aaaaPrece.isEmpty())) {
        if (!DataValidaGMA(d.ggPrece, d.mmPrece, d.aaaaPrece))
            return fallisce(9, QStringLiteral("Data domanda precedente non valida "), verifica, QStringLiteral("txtGGPrece"), 1);
        if (AnnoNumerico(d.aaaaPrece) <= 1900)
            return fallisce(9, QStringLiteral("Data domanda precedente non valida: l'anno deve essere maggiore di 1900"),
                            verifica, QStringLiteral("txtAAAAPrece"), 1);
    }
    const QStringList precedente{d.domPrece, d.ggPrece, d.mmPrece, d.aaaaPrece, d.domProv, d.direttiva, d.annoDirettiva};
    int pieni = 0;
    for (const QString &t : precedente)
        pieni += t.isEmpty() ? 0 : 1;
    // All seven fields or none: a full date with the other four empty counts 3 filled and fails.
    // No field or tab is named, so nothing gets focus.
    if (pieni != 0 && pieni != precedente.size())
        return fallisce(10,
                        QStringLiteral("Per i dati riguardanti l'eventuale domanda precedente è obbligatorio") + crlf
                            + QStringLiteral("compilare tutti i campi o non compilarne nessuno."),
                        verifica, QString(), -1);
    if (!d.annoDirettiva.isEmpty() && AnnoNumerico(d.annoDirettiva) <= 1900)
        return fallisce(11,
                        QStringLiteral("Anno Gestione della Direttiva su cui è stata presentata la domanda precedente non "
                                       "valido: deve essere maggiore di 1900"),
                        verifica, QStringLiteral("txtAnnoDirettiva"), 1);
    return EsitoControllo();
}

// Free texts must match the stored text exactly, while the correspondent and the activity are
// compared as numeric codes.
bool NessunaModificaSez1(const DatiSez1 &d, const RigaSez1 &r)
{
    auto uguale = [&r](const QString &campo, const char *colonna) {
        return campo == TestoColonna(r, QLatin1String(colonna));
    };
    if (!uguale(d.denomi, "DenominazioneOp"))
        return false;
    // Only the code part of the type item is compared; its description is ignored.
    if (!StessoCodice(CodiceVoce(d.tipoOper), TestoColonna(r, QStringLiteral("TipoOper"))))
        return false;

    // The blank item stands for a code that has no item: Null or not above 0.
    bool nullo = false;
    const qint64 corr = codiceRiga(ValoreColonna(r, QStringLiteral("Corrispondenza")), nullo);
    const QString codCorr = CodiceVoce(d.corrispondenza);
    // A stored Null, 0 or negative code matches the blank item. A stored 12 matches only an item
    // whose code reads as 12, and a chosen item never matches Null.
    if (codCorr.isEmpty()) {
        if (!nullo && corr > 0)
            return false;
    } else {
        qint64 scelto = 0;
        if (nullo || !leggiIntero(codCorr, scelto) || scelto != corr)
            return false;
    }

    if (!uguale(d.legNome, "LegNome") || !uguale(d.comLeg, "LegComNasc") || !uguale(d.provLeg, "LegProvNasc")
        || !uguale(d.ggLeg, "LegGGNasc") || !uguale(d.mmLeg, "LegMMNasc") || !uguale(d.aaaaLeg, "LegAAAANasc")
        || !uguale(d.iban, "ContIBAN") || !uguale(d.desBanca, "ContDesBanca") || !uguale(d.contAge, "ContAge")
        || !uguale(d.indirAge, "ContIndirAge") || !uguale(d.numCC, "ContNumCC") || !uguale(d.intCC, "ContIntCC")
        || !uguale(d.provCC, "ProvCCIAA") || !uguale(d.codCC, "CodCCIAA") || !uguale(d.annCC, "AnnoCCIAA"))
        return false;

    const qint64 att = codiceRiga(ValoreColonna(r, QStringLiteral("AttEcono")), nullo);
    const QString codAtt = CodiceVoce(d.aEco);
    // Unlike the correspondent, a negative stored code does not match the blank item, and a stored
    // 0 never matches a chosen item.
    if (codAtt.isEmpty()) {
        if (!nullo && att != 0)
            return false;
    } else {
        qint64 scelto = 0;
        if (nullo || att == 0 || !leggiIntero(codAtt, scelto) || scelto != att)
            return false;
    }

    if (!uguale(d.ggPrece, "GGPrece") || !uguale(d.mmPrece, "MMPrece") || !uguale(d.aaaaPrece, "AAAAPrece"))
        return false;
    if (d.domProv.isEmpty()) {
        if (!TestoColonna(r, QStringLiteral("DomProv")).isEmpty())
            return false;
    } else if (!uguale(d.domProv, "DomProv")) {
        return false;
    }
    return uguale(d.domPrece, "DomPrece") && uguale(d.direttiva, "Direttiva") && uguale(d.annoDirettiva, "AnnoDirettiva");
}

namespace {
// `domande` chooses the name column, DenominazioneOp or Denominazione, and adds the seven
// previous-application columns. Number reads that fail are not reported: they store 0.
ValoriRiga valoriOperatore(const DatiSez1 &d, bool domande)
{
    ValoriRiga v;
    qint64 operatore = 0;
    leggiIntero(d.operatore, operatore);
    qint64 corr = 0;
    leggiIntero(CodiceVoce(d.corrispondenza), corr);
    qint64 att = 0;
    // An empty activity item stores 0, which NessunaModificaSez1 takes as "no activity", so saving
    // and comparing agree.
    if (!d.aEco.isEmpty())
        leggiIntero(CodiceVoce(d.aEco), att);

    v.append({QStringLiteral("GrupOpe"), d.grupOpe});
    v.append({QStringLiteral("Operatore"), QVariant(qint64(Convert::toLong(double(operatore))))});
    v.append({domande ? QStringLiteral("DenominazioneOp") : QStringLiteral("Denominazione"), testoLibero(d.denomi, 100)});
    v.append({QStringLiteral("TipoOper"), CodiceVoce(d.tipoOper)});
    v.append({QStringLiteral("Corrispondenza"), QVariant(int(Convert::toInteger(double(corr))))});
    v.append({QStringLiteral("LegNome"), testoLibero(d.legNome, 35)});
    v.append({QStringLiteral("LegComNasc"), testoLibero(d.comLeg, 30)});
    v.append({QStringLiteral("LegProvNasc"), testoLibero(d.provLeg, 2)});
    v.append({QStringLiteral("LegGGNasc"), d.ggLeg});
    v.append({QStringLiteral("LegMMNasc"), d.mmLeg});
    v.append({QStringLiteral("LegAAAANasc"), d.aaaaLeg});
    v.append({QStringLiteral("ContIBAN"), testoLibero(d.iban, 27)});
    v.append({QStringLiteral("ContDesBanca"), testoLibero(d.desBanca, 30)});
    v.append({QStringLiteral("ContAge"), testoLibero(d.contAge, 5)});
    v.append({QStringLiteral("ContIndirAge"), testoLibero(d.indirAge, 30)});
    v.append({QStringLiteral("ContNumCC"), testoLibero(d.numCC, 15)});
    v.append({QStringLiteral("ContIntCC"), testoLibero(d.intCC, 30)});
    v.append({QStringLiteral("ProvCCIAA"), testoLibero(d.provCC, 2)});
    v.append({QStringLiteral("CodCCIAA"), testoLibero(d.codCC, 7)});
    v.append({QStringLiteral("AnnoCCIAA"), d.annCC});
    // The activity code must lie in 0..255. Anything else throws before the list is returned, so
    // nothing is saved.
    if (att < 0 || att > 255)
        throw RuntimeError(RuntimeError::Overflow);
    v.append({QStringLiteral("AttEcono"), QVariant(int(att))});
    if (domande) {
        v.append({QStringLiteral("GGPrece"), d.ggPrece});
        v.append({QStringLiteral("MMPrece"), d.mmPrece});
        v.append({QStringLiteral("AAAAPrece"), d.aaaaPrece});
        v.append({QStringLiteral("DomProv"), d.domProv});
        v.append({QStringLiteral("DomPrece"), testoLibero(d.domPrece, 20)});
        v.append({QStringLiteral("Direttiva"), testoLibero(d.direttiva, 80)});
        v.append({QStringLiteral("AnnoDirettiva"), d.annoDirettiva});
    }
    return v;
}
}

ValoriRiga ValoriDomande(const DatiSez1 &d)
{
    return valoriOperatore(d, true);
}

ValoriRiga ValoriCorsiOper(const DatiSez1 &d)
{
    return valoriOperatore(d, false);
}

bool VerificaFormatoEmail(const QString &testo)
{
    int chiocciole = 0, posChiocciola = 0, posPunto = 0;
    for (int i = 0; i < testo.length(); ++i) {
        if (testo.at(i) == QLatin1Char('@')) {
            ++chiocciole;
            posChiocciola = i + 1;
        }
        if (testo.at(i) == QLatin1Char('.'))
            posPunto = i + 1;
    }
    return chiocciole == 1 && posPunto > 0 && posChiocciola != 1 && posPunto > posChiocciola
           && posPunto != testo.length();
}

EsitoControllo ControllaDatiSedeLeg(const DatiSedeLeg &d, bool componenteNonNullo)
{
    const QString titolo = QStringLiteral("Verifica Dati");
    // A missing component also fails rule 1. Without componenteNonNullo the failure carries an
    // empty message.
    if (d.denominazione.isEmpty() || d.componente.isEmpty())
        return fallisce(1, componenteNonNullo ? QStringLiteral("Inserire denominazione della Sede Legale") : QString(),
                        titolo, QStringLiteral("txtDenominazione"), -1);
    // The C.A.P. must be 5 characters once blanks are trimmed. Its characters are not checked, so
    // any five pass.
    if (!d.cap.isEmpty() && d.cap.trimmed().length() != 5)
        return fallisce(2, QStringLiteral("C.A.P. non valido"), titolo, QStringLiteral("txtCap"), -1);
    if (!d.cap.isEmpty() && d.comDes.isEmpty())
        return fallisce(3, QStringLiteral("Indicare, oltre al C.A.P., anche il comune, oppure cancellare il C.A.P."), titolo,
                        QStringLiteral("txtComDes"), -1);
    if (!d.email.isEmpty() && !VerificaFormatoEmail(d.email))
        return fallisce(4, QStringLiteral("Il formato dell'indirizzo di posta elettronica non è corretto."), titolo,
                        QStringLiteral("txtPostaElettronica"), -1);
    return EsitoControllo();
}

bool NessunaModificaSedeLeg(const DatiSedeLeg &d, const RigaSez1 &r)
{
    // Each value must equal the stored text exactly. The qualified column name is found by
    // ValoreColonna's exact or case-blind match.
    const QList<QPair<QString, const char *>> confronti{
        {d.denominazione, "CorsiOper.Denominazione"}, {d.codComune, "CodComune"}, {d.cap, "Cap"},
        {d.indirizzo, "Indirizzo"}, {d.tel, "Tel"}, {d.fax, "Fax"}, {d.statoEstero, "StatoEstero"},
        {d.cittaEstero, "CittaEstero"}, {d.riferimento, "Riferimento"}, {d.email, "Email"}};
    for (const auto &c : confronti)
        if (c.first != TestoColonna(r, QLatin1String(c.second)))
            return false;
    return true;
}

namespace {
void valoriSede(ValoriRiga &v, const DatiSedeLeg &d)
{
    v.append({QStringLiteral("Denominazione"), testoLibero(d.denominazione, 100)});
    // Every row built here is written with component type "SL".
    v.append({QStringLiteral("TipoCompo"), QStringLiteral("SL")});
    v.append({QStringLiteral("CodComune"), d.codComune});
    v.append({QStringLiteral("Cap"), testoLibero(d.cap, 5)});
    v.append({QStringLiteral("Indirizzo"), testoLibero(d.indirizzo, 50)});
    v.append({QStringLiteral("Tel"), testoLibero(d.tel, 20)});
    v.append({QStringLiteral("Fax"), testoLibero(d.fax, 20)});
    v.append({QStringLiteral("StatoEstero"), testoLibero(d.statoEstero, 30)});
    v.append({QStringLiteral("CittaEstero"), testoLibero(d.cittaEstero, 30)});
    v.append({QStringLiteral("Riferimento"), testoLibero(d.riferimento, 30)});
    v.append({QStringLiteral("Email"), testoLibero(d.email, 80)});
}
}

ValoriRiga ValoriSedeInteressata(const DatiSedeLeg &d, const QString &grupOpe, const QString &operatore)
{
    ValoriRiga v;
    qint64 op = 0;
    // An operator text that does not read as a number is stored as 0.
    leggiIntero(operatore, op);
    v.append({QStringLiteral("GrupOpe"), grupOpe});
    v.append({QStringLiteral("Operatore"), QVariant(op)});
    valoriSede(v, d);
    return v;
}

ValoriRiga ValoriCompoSedeLeg(const DatiSedeLeg &d)
{
    ValoriRiga v;
    // Unlike ValoriSedeInteressata, no GrupOpe or Operatore key columns are written, only the
    // seat's own columns.
    valoriSede(v, d);
    return v;
}
