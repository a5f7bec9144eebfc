/*
 * The window-free logic of the proposed-courses section. It builds and parses list entries (code,
 * two spaces, description; the three-character component entry), reads the classification and
 * component lists, works out the cost estimate from MassimaliParEuro, checks a course rule by rule
 * and compares the screen with the stored row. Writing goes from ValoriDaCampi, which turns screen
 * fields into ValoriCorso, to InserisciNuovoCorso, AggiornaCorso, ReinserisciCorso or
 * EliminaCorso, each inside its own Transaction. Insert and update share the column list
 * ColonneScrittura and the value order of valoriScrittura, so the two must change together.
 */
#include "courses/CorsiLogica.h"

#include "ground/General.h"
#include "ground/QueryHelpers.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/Recordset.h"

#include <cmath>

namespace {

// Separator between code and description in list entries; VoceCodice writes it and
// CodicePrimaDueSpazi splits at it.
const QString DueSpazi = QStringLiteral("  ");

QString testo(const QVariant &v)
{
    return Convert::toText(v);
}

// The value of the leading digits of a text ("0099" -> 99, "12a" -> 12, "x" -> 0); -1 when too large.
qint64 valoreCifreIniziali(const QString &t)
{
    const QString s = t.trimmed();
    qint64 n = 0;
    for (const QChar c : s) {
        // isDigit also accepts non-ASCII digits; the code point test keeps only '0' to '9', so any
        // other character ends the scan.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        n = n * 10 + c.digitValue();
        // Checked after every digit, so n stays far below the qint64 limit before -1 is returned;
        // ProssimoCodiceCorso treats -1 as no code left.
        if (n > 1000000000)
            return -1;
    }
    return n;
}

// Tolerance relative to |a| but never below 1e-9 absolute: for 1000 the tolerance is 1e-6, so 1000
// and 1000.0000005 count as equal.
bool uguali(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
}

// Runs a read-only query and turns the first two columns of each row, in row order, into
// code/description pairs; no rows give an empty list.
QList<VoceTabella> leggiElenco(Connection &db, const QString &sql, const QVariantList &parametri)
{
    QList<VoceTabella> voci;
    Recordset rs;
    rs.setReadOnly(true);
    rs.open(db, sql, parametri);
    while (!rs.eof()) {
        voci.append({rs.Field(0), rs.Field(1)});
        rs.MoveNext();
    }
    rs.close();
    return voci;
}

// A whole number after trimming, or a null QVariant when the text is empty or no integer: "12 "
// gives 12, "1a" gives null.
QVariant numeroOppureNull(const QString &t)
{
    bool ok = false;
    const qint64 n = t.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

// The order here must match valoriScrittura value for value. AggiornaCorso splits this text on ",
// " to build its SET list, so the separator must stay exactly that.
const QString ColonneScrittura = QStringLiteral(
    "GrupOpe, Operatore, CompoResp, DenCorso, CodAsse, CodMisura, CodAzione, Tipologia, TipoFormazione, CodQualif, "
    "DataAvvio, CodDest, CodCert, CodPerc, NumAll, NumeroGiornate, NumeroOrePerGiorn, CodOra, CodGruppo, CodSpesa, "
    "ParametroSpesa, Parametro, TotaleSpesa");

QVariantList valoriScrittura(const ValoriCorso &v)
{
    // 23 values for the 23 columns: CodQualif is always an empty string, CodCert always 1, and the
    // one parametro fills both ParametroSpesa and Parametro.
    return {v.grupOpe, v.operatore, v.compoResp, v.denCorso, v.codAsse, v.codMisura, v.codAzione, v.tipologia,
            v.tipoFormazione, QString(), v.dataAvvio, v.codDest, 1, int(v.codPerc), int(v.numAll), int(v.giornate),
            v.ore, v.codOra, v.codGruppo, v.codSpesa, v.parametro, v.parametro, v.totale};
}

void inserisci(Connection &db, const ChiaveCorso &chiave, const ValoriCorso &valori)
{
    // The three key values come first, then the 23 written values. One placeholder per parameter:
    // with 26 parameters the loop adds 23 ", ?" after the first three. No transaction is opened
    // here; the callers open it.
    QVariantList parametri{chiave.numDoma, chiave.sede, chiave.corso};
    parametri += valoriScrittura(valori);
    QString segnaposto = QStringLiteral("?, ?, ?");
    for (int i = 3; i < parametri.size(); ++i)
        segnaposto += QStringLiteral(", ?");
    db.execute(QStringLiteral("INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, ") + ColonneScrittura
                   + QStringLiteral(") VALUES (") + segnaposto + QStringLiteral(")"),
               parametri);
}

// Only a unique-constraint failure counts; InserisciNuovoCorso retries in that case alone.
bool chiaveDuplicata(const DbError &e)
{
    return e.constraint() == DbError::Constraint::Unique;
}

} // namespace

// Code 3 with description "X" gives "3  X".
QString VoceCodice(const QVariant &codice, const QVariant &descrizione)
{
    return testo(codice) + DueSpazi + testo(descrizione);
}

// Takes element 0 of the entry split at single spaces, so the code is read correctly only when it
// contains no space.
QString CodiceVoceCorso(const QString &voce)
{
    return EstraiElemento(voce, QStringLiteral(" "), 0);
}

// The text before the first double space, or the whole entry when there is none; taglia trims it.
// "12  X" gives "12".
QString CodicePrimaDueSpazi(const QString &voce, bool taglia)
{
    const int p = voce.indexOf(DueSpazi);
    const QString codice = p < 0 ? voce : voce.left(p);
    return taglia ? codice.trimmed() : codice;
}

// The trimmed code is aligned to three characters and the name is cut to 35, all joined by " - ".
// CompoRespDaVoce reads the code back from the first three characters, so a code must fit in
// three.
QString VoceCompoResp(const QVariant &codice, const QVariant &denominazione, const QVariant &tipo,
                      const QVariant &indirizzo)
{
    return AllineaDxSx(testo(codice).trimmed(), 3, QStringLiteral("sx")) + QStringLiteral(" - ")
           + testo(denominazione).left(35) + QStringLiteral(" - ") + testo(tipo) + QStringLiteral(" - ")
           + testo(indirizzo);
}

// An exact match wins. Otherwise the search takes the first entry of the same length with the same
// code-and-name prefix and address suffix, whose type segment matches by StessoCodice, so a type
// stored in another case still finds its entry. No match gives -1.
int IndiceVoceCompoResp(const QStringList &voci, const QVariant &codice, const QVariant &denominazione,
                        const QVariant &tipo, const QVariant &indirizzo)
{
    const QString voce = VoceCompoResp(codice, denominazione, tipo, indirizzo);
    const int esatta = int(voci.indexOf(voce));
    if (esatta >= 0)
        return esatta;
    // Built with empty type and address, the entry ends in " - " + " - "; cutting the last three
    // characters leaves the prefix up to the " - " before the type, and the type segment starts at
    // prima.size().
    const QString prima = VoceCompoResp(codice, denominazione, QString(), QString()).chopped(3);
    const QString dopo = QStringLiteral(" - ") + testo(indirizzo);
    const QString codiceTipo = testo(tipo);
    for (int i = 0; i < voci.size(); ++i) {
        const QString &v = voci.at(i);
        if (v.size() == voce.size() && v.startsWith(prima) && v.endsWith(dopo)
            && StessoCodice(QStringView(v).mid(prima.size(), codiceTipo.size()), codiceTipo))
            return i;
    }
    return -1;
}

// An empty entry gives null. Otherwise the first three characters, trimmed, must read as a number,
// else TypeMismatch is thrown: "12 - Name - ..." gives 12.
QVariant CompoRespDaVoce(const QString &voce)
{
    if (voce.isEmpty())
        return QVariant();
    const QString codice = voce.left(3).trimmed();
    double n = 0;
    if (!Convert::readNumber(codice, n))
        throw RuntimeError(RuntimeError::TypeMismatch);
    return QVariant(int(Convert::toInteger(n)));
}

// Only FF, EL and LA have entries, matched through StessoCodice; any other code gives an empty
// string.
QString VoceTipoFormazione(const QString &codice)
{
    if (StessoCodice(codice, u"FF"))
        return QStringLiteral("FF - Formazione Frontale");
    if (StessoCodice(codice, u"EL"))
        return QStringLiteral("EL - E-Learning");
    if (StessoCodice(codice, u"LA"))
        return QStringLiteral("LA - LABORATORIO");
    return QString();
}

// The dotted key asse.misura.azione that AzioneSpeciale and RegolaTipoFormazione read.
QString ChiaveAzione(const QString &asse, const QString &misura, const QString &azione)
{
    return asse + QLatin1Char('.') + misura + QLatin1Char('.') + azione;
}

// True only for the two keys listed, compared through StessoCodice.
bool AzioneSpeciale(const QString &chiave)
{
    return StessoCodice(chiave, u"1.8II.2.04.07") || StessoCodice(chiave, u"2.9I.7.01.01");
}

RegolaFormazione RegolaTipoFormazione(const QString &chiave)
{
    RegolaFormazione r;
    const QString fine = chiave.right(2);
    static const QStringList sceltaAula{"01", "03", "05", "07"};
    static const QStringList laboratorio{"02", "04", "06", "08"};
    if (sceltaAula.contains(fine)) {
        r.voci = {QString(), VoceTipoFormazione(QStringLiteral("FF")), VoceTipoFormazione(QStringLiteral("EL"))};
        r.selezione = 0;
        r.codice = QStringLiteral("??");
    } else if (laboratorio.contains(fine)) {
        r.voci = {VoceTipoFormazione(QStringLiteral("LA"))};
        r.selezione = 0;
        r.codice = QStringLiteral("LA");
    }
    return r;
}

// Gives nullopt when the text reads as no number, or when the conversion to qint16 throws
// RuntimeError.
std::optional<qint16> LeggiIntero(const QString &t)
{
    double n = 0;
    if (!Convert::readTypedNumber(t, n))
        return std::nullopt;
    try {
        return Convert::toInteger(n);
    } catch (const RuntimeError &) {
        return std::nullopt;
    }
}

// Every "#" becomes "SHARP" before TogliACapo runs: "C#" becomes "CSHARP". ValoriDaCampi stores
// this cleaned text, and VerificaCorso measures its length.
QString PulisciTestoLibero(const QString &t)
{
    return TogliACapo(SostituisciTesto(t, QStringLiteral("#"), QStringLiteral("SHARP")));
}

// Every axis, ordered by code.
QList<VoceTabella> ElencoAssi(Connection &db)
{
    return leggiElenco(db, QStringLiteral("SELECT CodAsse, DesAsse FROM Asse ORDER BY CodAsse"), {});
}

// The measures of one axis in table row order, the axis compared case-insensitively; the action
// and typology lists below filter the same way.
QList<VoceTabella> ElencoMisure(Connection &db, const QString &asse)
{
    return leggiElenco(db, QStringLiteral("SELECT CodMisura, DesMisura FROM Misura WHERE CodAsse = ? COLLATE NOCASE "
                                          "ORDER BY rowid"),
                       {asse});
}

QList<VoceTabella> ElencoAzioni(Connection &db, const QString &asse, const QString &misura)
{
    return leggiElenco(db,
                       QStringLiteral("SELECT CodAzione, DesAzione FROM Azione WHERE CodAsse = ? COLLATE NOCASE "
                                      "AND CodMisura = ? COLLATE NOCASE ORDER BY rowid"),
                       {asse, misura});
}

// Recipients linked to the action through AzioneDestin, described from Destin and ordered by code.
QList<VoceTabella> ElencoDestinatari(Connection &db, const QString &asse, const QString &misura,
                                     const QString &azione)
{
    return leggiElenco(db,
                       QStringLiteral("SELECT A.CodDest, B.DesDest FROM AzioneDestin A, Destin B "
                                      "WHERE A.CodAsse = ? COLLATE NOCASE AND A.CodMisura = ? COLLATE NOCASE "
                                      "AND A.CodAzione = ? COLLATE NOCASE AND A.CodDest = B.CodDest "
                                      "ORDER BY A.CodDest"),
                       {asse, misura, azione});
}

QList<VoceTabella> ElencoTipologie(Connection &db, const QString &asse, const QString &misura,
                                   const QString &azione)
{
    QList<VoceTabella> voci = leggiElenco(
        db,
        QStringLiteral("SELECT CodTipologia, DesTipologia FROM AzioneTipologia "
                       "WHERE CodAsse = ? COLLATE NOCASE AND CodMisura = ? COLLATE NOCASE "
                       "AND CodAzione = ? COLLATE NOCASE ORDER BY rowid"),
        {asse, misura, azione});
    // Each typology code is turned into a qint64 number; one code that does not read as a number
    // throws TypeMismatch and loses the whole list.
    for (VoceTabella &v : voci) {
        double n = 0;
        if (!Convert::readNumber(testo(v.codice), n))
            throw RuntimeError(RuntimeError::TypeMismatch);
        v.codice = QVariant(qint64(Convert::toLong(n)));
    }
    return voci;
}

QList<VoceTabella> ElencoOrari(Connection &db)
{
    // The query reads only CodOra 1, so the list has at most one entry.
    return leggiElenco(db, QStringLiteral("SELECT CodOra, DesOra FROM Orari WHERE CodOra = 1 ORDER BY CodOra"), {});
}

// Components of the application whose TipoCompo is not 'UO'; a row is kept only when
// SedeOccUtilizzata accepts its code for the given site. Entries are built by VoceCompoResp, so
// IndiceVoceCompoResp can find them again.
QStringList ElencoCompoResp(Connection &db, qint32 numDoma, const QString &sede)
{
    QStringList voci;
    Recordset rs;
    rs.setReadOnly(true);
    rs.open(db,
            QStringLiteral("SELECT SedeInteressata, \"CorsiSediInteressate.Denominazione\", TipoCompo, Indirizzo "
                           "FROM QrySediInteressate WHERE NumDoma = ? AND TipoCompo <> 'UO' COLLATE NOCASE "
                           "ORDER BY SedeInteressata"),
            {numDoma});
    while (!rs.eof()) {
        const QVariant codice = rs.Field(0);
        const double n = Convert::toDouble(codice);
        if (SedeOccUtilizzata(Convert::toInteger(n), sede))
            voci.append(VoceCompoResp(codice, rs.Field(1), rs.Field(2), rs.Field(3)));
        rs.MoveNext();
    }
    rs.close();
    return voci;
}

// Three outcomes. Missing input, or hours that are unreadable or 0, give the default Preventivo.
// No matching row, or an unreadable days text, give NonTrovato with "0" texts and total 0.
// Otherwise the result is Trovato. With parameter 40 and days "5", the total is 5 × 40 = 200,
// passed through TotaleMostrato.
Preventivo CalcolaPreventivo(Connection &db, const IngressoPreventivo &in)
{
    Preventivo p;
    if (in.tipoFormazione.isEmpty())
        return p;
    if (in.asse.isEmpty() || in.misura.isEmpty() || in.azione.isEmpty() || in.tipologia.isEmpty()
        || in.ore.isEmpty())
        return p;
    // An hours text that is no whole number in range counts as missing: the estimate shows 0.
    const std::optional<qint16> ore = LeggiIntero(in.ore);
    if (!ore || *ore == 0)
        return p;

    Recordset rs;
    rs.setReadOnly(true);
    // Several rows may cover the same hours: the narrowest range from the lowest bound wins.
    rs.open(db,
            QStringLiteral("SELECT Parametro, codCentro, codSpesa FROM MassimaliParEuro "
                           "WHERE CodAsse = ? COLLATE NOCASE AND CodMisura = ? COLLATE NOCASE "
                           "AND CodAzione = ? COLLATE NOCASE AND ? >= MinOreGior AND ? <= MaxOreGior "
                           "AND TipoFormazione = ? COLLATE NOCASE ORDER BY MinOreGior, MaxOreGior, Parametro LIMIT 1"),
            {in.asse, in.misura, in.azione, int(*ore), int(*ore), in.tipoFormazione});
    // The NonTrovato result, shared by the no-row case and the unreadable-days case.
    Preventivo trovato;
    trovato.esito = Preventivo::NonTrovato;
    trovato.giornate = QStringLiteral("0");
    trovato.totale = 0.0;
    trovato.codCentro = QStringLiteral("0");
    trovato.codSpesa = QStringLiteral("0");
    if (rs.eof()) {
        rs.close();
        return trovato;
    }
    const QVariant parametro = rs.Field(0);
    // A null Parametro gives 0.
    const double valore = Convert::isNull(parametro) ? 0.0 : Convert::toDouble(parametro);
    const QString centro = testo(rs.Field(1));
    const QString spesa = testo(rs.Field(2));
    rs.close();

    // The total stays empty when the days text is empty, so TestoTotalePreventivo shows an empty
    // total, not 0.
    std::optional<double> totale;
    if (!in.giornate.isEmpty()) {
        const std::optional<qint16> giorni = LeggiIntero(in.giornate);
        if (!giorni)
            return trovato; // days that are no whole number in range: 0 everywhere until mended
        totale = TotaleMostrato(double(*giorni) * valore);
    }
    p.esito = Preventivo::Trovato;
    p.parametro = valore;
    p.giornate = in.giornate;
    p.totale = totale;
    p.codCentro = centro;
    p.codSpesa = spesa;
    return p;
}

QString TestoParametro(double parametro)
{
    return Convert::numberText(parametro);
}

// Two decimals with a comma: "0,50" becomes ",50" and "-0,50" becomes "-,50".
QString TestoTotale(double totale)
{
    QString t = Convert::formatNumber(totale, 2);
    // The pattern shows no digit before the comma below 1.
    if (t.startsWith(QLatin1String("0,")))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0,")))
        t.remove(1, 1);
    return t;
}

// Rounds the total to what the label shows by reading TestoTotale back, so the stored total equals
// the shown text; a text that cannot be read back keeps the unrounded value.
double TotaleMostrato(double totale)
{
    double mostrato = 0;
    return Convert::readNumber(TestoTotale(totale), mostrato) ? mostrato : totale;
}

// "0" for NonTrovato, empty when there is no total, otherwise the formatted total.
QString TestoTotalePreventivo(const Preventivo &p)
{
    if (p.esito == Preventivo::NonTrovato)
        return QStringLiteral("0");
    return p.totale ? TestoTotale(*p.totale) : QString();
}

// Returns the first failed rule in fixed order, with the widget name, its tab (0 or 1) and whether
// the field is mandatory. A printed application, or a course that passes every rule, gets the
// default EsitoVerifica.
EsitoVerifica VerificaCorso(const CampiCorso &c, bool domandaStampata)
{
    EsitoVerifica e;
    if (domandaStampata)
        return e;
    // Fills e and returns a copy, so each check can return in one line.
    auto fallisce = [&e](int regola, const QString &messaggio, const char *campo, int scheda, bool obbligatorio) {
        e.regola = regola;
        e.messaggio = messaggio;
        e.campo = QLatin1String(campo);
        e.scheda = scheda;
        e.obbligatorio = obbligatorio;
        return e;
    };
    // A site code longer than three characters requires a responsible component.
    if (c.sede.size() > 3 && c.compoResp.isEmpty())
        return fallisce(1,
                        QStringLiteral("Per i corsi svolti da una Sede Occasionale è obbligatorio specificare il "
                                       "Componente Responsabile"),
                        "cmbCompoResp", 0, true);
    if (c.quali.isEmpty())
        return fallisce(2, QStringLiteral("Inserire la Denominazione del Corso"), "txtQuali", 0, true);
    // Measured after cleaning, so each "#" counts as five characters.
    if (PulisciTestoLibero(c.quali).size() > LunghezzaMassimaDenominazione)
        return fallisce(RegolaDenominazioneLunga,
                        QStringLiteral("La Denominazione del Corso non può superare %1 caratteri.")
                            .arg(LunghezzaMassimaDenominazione),
                        "txtQuali", 0, false);
    if (c.asse.isEmpty())
        return fallisce(3, QStringLiteral("Inserire un ASSE-MISURA"), "cmbAsse", 0, true);
    if (c.misura.isEmpty())
        return fallisce(4, QStringLiteral("Inserire una LINEA D'INTERVENTO"), "cmbMisura", 0, true);
    if (c.azione.isEmpty())
        return fallisce(5, QStringLiteral("Inserire un'AZIONE"), "cmbAzione", 0, true);
    if (c.tipologia.isEmpty())
        return fallisce(6, QStringLiteral("Inserire una tipologia"), "CmbTipologia", 0, true);
    // The three date parts are joined as gg/mm/aaaa and checked by ControllaDataS with "/" as
    // separator.
    if (!ControllaDataS(c.gg + QLatin1Char('/') + c.mm + QLatin1Char('/') + c.aaaa, QStringLiteral("/")))
        return fallisce(7, QStringLiteral("La DATA AVVIO PRESUNTA deve essere una data valida"), "txtGGDataAvvio", 0,
                        false);
    if (c.dest.isEmpty())
        return fallisce(8, QStringLiteral("Inserire i DESTINATARI prevalenti"), "cmbDest", 0, true);
    if (c.ora.isEmpty())
        return fallisce(9, QStringLiteral("Inserire l'orario."), "cmbOra", 1, true);
    // Read through LeggiIntero, so a non-numeric or out-of-range count fails just like zero or a
    // negative count.
    const std::optional<qint16> allievi = LeggiIntero(c.numAll);
    if (!allievi || *allievi <= 0)
        return fallisce(10, QStringLiteral("Inserire il N. ALLIEVI PREVISTI"), "txtNumAll", 1, false);
    const QString giornate = QStringLiteral("Inserire il numero di giornate previste.");
    // An empty field and an unreadable one share the message but get different rules (11 and 12,
    // and 13 and 14 for hours).
    if (c.giornate.isEmpty())
        return fallisce(11, giornate, "txtGiornate", 1, false);
    const std::optional<qint16> giorni = LeggiIntero(c.giornate);
    if (!giorni || *giorni <= 0)
        return fallisce(12, giornate, "txtGiornate", 1, false);
    const QString oreMsg = QStringLiteral("Inserire il numero di ore per giornata previsto.");
    if (c.ore.isEmpty())
        return fallisce(13, oreMsg, "txtOreGiorno", 1, false);
    const std::optional<qint16> ore = LeggiIntero(c.ore);
    if (!ore || *ore <= 0)
        return fallisce(14, oreMsg, "txtOreGiorno", 1, false);
    // Checked before the odd-hours rule, so hours without a rate report rule 15 first.
    if (c.parametro == 0)
        return fallisce(15,
                        QStringLiteral("Non è stato possibile individuare il valore del parametro di spesa, verificare "
                                       "di avere inserito un numero di ore giornaliere corretto (previsto dal Bando "
                                       "per l'azione selezionata)."),
                        "txtOreGiorno", 1, false);
    // Only the values 1, 3, 5 and 7 are refused here.
    if (*ore == 1 || *ore == 3 || *ore == 5 || *ore == 7)
        return fallisce(16, QStringLiteral("Il numero di ore per giornata non puo' essere dispari."), "txtOreGiorno",
                        1, false);
    return e;
}

// Fields are read by name, some qualified by table (CorsiProp.DenCorso, CorsiCompo.Denominazione,
// QryCompo.TipoCompo), so the query behind rs must expose these names.
RigaCorso LeggiRigaCorso(const Recordset &rs)
{
    RigaCorso r;
    auto f = [&rs](const char *nome) { return rs.Field(QLatin1String(nome)); };
    r.numDoma = f("NumDoma");
    r.sedeInteressata = f("SedeInteressata");
    r.corso = f("Corso");
    r.compoResp = f("CompoResp");
    r.denCorso = f("CorsiProp.DenCorso");
    r.compoDenominazione = f("CorsiCompo.Denominazione");
    r.compoTipo = f("QryCompo.TipoCompo");
    r.compoIndirizzo = f("Indirizzo");
    r.codAsse = f("CodAsse");
    r.desAsse = f("DesAsse");
    r.codMisura = f("CodMisura");
    r.desMisura = f("DesMisura");
    r.codAzione = f("CodAzione");
    r.desAzione = f("DesAzione");
    r.tipologia = f("Tipologia");
    r.tipoFormazione = f("TipoFormazione");
    r.dataAvvio = f("DataAvvio");
    r.codDest = f("CodDest");
    r.desDest = f("DesDest");
    r.numAll = f("NumAll");
    r.giornate = f("NumeroGiornate");
    r.ore = f("NumeroOrePerGiorn");
    r.codOra = f("CodOra");
    r.parametro = f("Parametro");
    r.totale = f("TotaleSpesa");
    return r;
}

// True only when every compared field matches; any difference counts as a change.
bool CorsoInvariato(const RigaCorso &r, const QString &desTipologia, const CampiCorso &c)
{
    // The stored component code, trimmed, is compared with the first three characters of the
    // entry; null equals an empty entry.
    const QString compo = Convert::isNull(r.compoResp) ? QString() : testo(r.compoResp).trimmed();
    if (compo != c.compoResp.left(3).trimmed())
        return false;
    // Codes as the database compares them: the list may spell a stored code in another case.
    if (!StessoCodice(testo(r.codAsse), CodiceVoceCorso(c.asse)) || !StessoCodice(testo(r.codMisura), CodiceVoceCorso(c.misura))
        || !StessoCodice(testo(r.codAzione), CodiceVoceCorso(c.azione)))
        return false;
    // The typology is compared through its description, which the caller passes, not through the
    // code.
    if (desTipologia != c.tipologia)
        return false;
    // Compared as text, so "05" on screen differs from a stored 5.
    if (testo(r.giornate) != c.giornate || testo(r.ore) != c.ore)
        return false;
    const double parametro = Convert::isNull(r.parametro) ? 0.0 : Convert::toDouble(r.parametro);
    if (!uguali(parametro, c.parametro))
        return false;
    // An empty total on screen, or a null stored total, always counts as changed.
    if (c.totaleVuoto || Convert::isNull(r.totale) || !uguali(Convert::toDouble(r.totale), c.totale))
        return false;
    if (testo(r.dataAvvio) != c.gg + QLatin1Char('/') + c.mm + QLatin1Char('/') + c.aaaa)
        return false;
    if (testo(r.denCorso) != c.quali)
        return false;
    // The stored destination as a number against the leading digits of the entry's first three
    // characters: "12  X" gives 12.
    const qint64 dest = Convert::isNull(r.codDest) ? 0 : qint64(Convert::toDouble(r.codDest));
    if (dest != valoreCifreIniziali(c.dest.left(3)))
        return false;
    // An unreadable student count on screen, or a null stored one, counts as changed.
    const std::optional<qint16> allievi = LeggiIntero(c.numAll);
    if (!allievi || Convert::isNull(r.numAll) || qint64(Convert::toDouble(r.numAll)) != *allievi)
        return false;
    // Beyond the thirteen: the training type and the timetable are stored too.
    if (!StessoCodice(testo(r.tipoFormazione), c.codiceTipoFormazione))
        return false;
    return StessoCodice(testo(r.codOra), CodicePrimaDueSpazi(c.ora, true));
}

// "0001" when the site has no course; otherwise the leading digits plus one, padded to four:
// "0099" gives "0100". Returns nullopt past 9999. The padding keeps text order equal to number
// order, which the DESC text query in InserisciNuovoCorso relies on.
std::optional<QString> ProssimoCodiceCorso(const QString &codiceMassimo)
{
    if (codiceMassimo.isEmpty())
        return QStringLiteral("0001");
    const qint64 ultimo = valoreCifreIniziali(codiceMassimo);
    if (ultimo < 0 || ultimo + 1 > 9999)
        return std::nullopt;
    return QString::number(ultimo + 1).rightJustified(4, QLatin1Char('0'));
}

ValoriCorso ValoriDaCampi(const CampiCorso &c, const QString &grupOpe, const QString &operatore)
{
    ValoriCorso v;
    v.grupOpe = grupOpe;
    v.operatore = numeroOppureNull(operatore);
    // Can throw TypeMismatch when the entry's first three characters are no number.
    v.compoResp = CompoRespDaVoce(c.compoResp);
    v.denCorso = PulisciTestoLibero(c.quali);
    v.codAsse = CodiceVoceCorso(c.asse);
    v.codMisura = CodiceVoceCorso(c.misura);
    v.codAzione = CodiceVoceCorso(c.azione);
    v.tipologia = c.codiceTipologia;
    v.tipoFormazione = c.codiceTipoFormazione;
    v.dataAvvio = c.gg + QLatin1Char('/') + c.mm + QLatin1Char('/') + c.aaaa;
    v.codDest = numeroOppureNull(CodicePrimaDueSpazi(c.dest, false));
    v.codOra = numeroOppureNull(CodicePrimaDueSpazi(c.ora, true));
    // Unreadable counts are stored as 0.
    v.numAll = LeggiIntero(c.numAll).value_or(0);
    // CodPerc is 2 for more than one student and 1 otherwise.
    v.codPerc = v.numAll > 1 ? 2 : 1;
    v.giornate = LeggiIntero(c.giornate).value_or(0);
    double ore = 0;
    // Hours are read as a double, not through LeggiIntero, so a value such as 3.5 keeps its
    // fraction.
    v.ore = Convert::readTypedNumber(c.ore, ore) ? ore : 0.0;
    v.codGruppo = c.codGruppo;
    v.codSpesa = c.codSpesa;
    v.parametro = c.parametro;
    // An empty total is stored as 0.
    v.totale = c.totaleVuoto ? 0.0 : c.totale;
    return v;
}

// Inside one transaction it reads the site's highest code, computes the next one and inserts it,
// returning the new code. A unique-key failure retries the whole step, up to five attempts in all;
// any other error, or a failure on the fifth attempt, is rethrown. CodiciCorsoEsauriti is thrown
// once 9999 is taken.
QString InserisciNuovoCorso(Connection &db, qint32 numDoma, qint32 sede, const ValoriCorso &valori)
{
    constexpr int Tentativi = 5;
    for (int tentativo = 1;; ++tentativo) {
        try {
            Transaction t(db);
            QString massimo;
            try {
                massimo = testo(db.scalar(QStringLiteral("SELECT Corso FROM CorsiProp WHERE NumDoma = ? AND "
                                                         "SedeInteressata = ? ORDER BY Corso DESC LIMIT 1"),
                                          {numDoma, sede}));
            } catch (const DbError &e) {
                // A site without courses surfaces as NoCurrentRow; it leaves massimo empty, so the
                // first code is "0001".
                if (e.number() != DbErr::NoCurrentRow)
                    throw;
            }
            const std::optional<QString> codice = ProssimoCodiceCorso(massimo);
            if (!codice)
                throw CodiciCorsoEsauriti{};
            inserisci(db, {numDoma, sede, *codice}, valori);
            t.commit();
            return *codice;
        } catch (const DbError &e) {
            if (!chiaveDuplicata(e) || tentativo >= Tentativi)
                throw;
        }
    }
}

// The SET list is built from ColonneScrittura. The key values are appended after the written
// values, in the order of the WHERE placeholders.
void AggiornaCorso(Connection &db, const ChiaveCorso &chiave, const ValoriCorso &valori)
{
    QString assegnazioni;
    for (const QString &colonna : ColonneScrittura.split(QStringLiteral(", "))) {
        if (!assegnazioni.isEmpty())
            assegnazioni += QStringLiteral(", ");
        assegnazioni += colonna + QStringLiteral(" = ?");
    }
    QVariantList parametri = valoriScrittura(valori);
    parametri << chiave.numDoma << chiave.sede << chiave.corso;
    Transaction t(db);
    const int righe = db.execute(QStringLiteral("UPDATE CorsiProp SET ") + assegnazioni
                                     + QStringLiteral(" WHERE NumDoma = ? AND SedeInteressata = ? "
                                                     "AND Corso = ? COLLATE NOCASE"),
                                 parametri);
    // No row updated means the key no longer exists: RowDeleted is thrown before the commit.
    if (righe == 0)
        throw DbError(DbErr::RowDeleted, QStringLiteral("Impossibile trovare la riga da aggiornare. Alcuni valori "
                                                        "potrebbero essere stati modificati dall'ultima lettura."));
    t.commit();
}

// Inserts under a key the caller already holds, with no new code; a duplicate key error reaches
// the caller.
void ReinserisciCorso(Connection &db, const ChiaveCorso &chiave, const ValoriCorso &valori)
{
    Transaction t(db);
    inserisci(db, chiave, valori);
    t.commit();
}

// Deletes by key, the course code compared without case; no row deleted throws RowDeleted before
// the commit.
void EliminaCorso(Connection &db, const ChiaveCorso &chiave)
{
    Transaction t(db);
    const int righe =
        db.execute(QStringLiteral("DELETE FROM CorsiProp WHERE NumDoma = ? AND SedeInteressata = ? "
                              "AND Corso = ? COLLATE NOCASE"),
                   {chiave.numDoma, chiave.sede, chiave.corso});
    if (righe == 0)
        throw DbError(DbErr::RowDeleted, QStringLiteral("Impossibile trovare la riga da eliminare: è stata "
                                                        "cancellata da un altro operatore."));
    t.commit();
}

int ContaCorsiSede(Connection &db, qint32 numDoma, qint32 sede)
{
    // The number of courses of one site in the application.
    return db.scalar(QStringLiteral("SELECT COUNT(Corso) AS NumCorsi FROM CorsiProp WHERE NumDoma = ? AND "
                                    "SedeInteressata = ?"),
                     {numDoma, sede})
        .toInt();
}

// Seven enabled flags for each command set.
std::array<bool, 7> StatoComandiCorsi(ComandiCorsi insieme, bool nessunCorso)
{
    switch (insieme) {
    case ComandiCorsi::Normali:
        return {true, true, true, true, true, true, true};
    case ComandiCorsi::Inserimento:
        return {true, false, false, false, false, true, true};
    case ComandiCorsi::Vuoto:
        return {true, true, false, false, false, false, true};
    case ComandiCorsi::SolaLettura:
        break;
    }
    // SolaLettura, and any value the switch does not list, end here; the fourth flag is on only
    // when the site has courses.
    return {true, false, false, !nessunCorso, false, false, true};
}
