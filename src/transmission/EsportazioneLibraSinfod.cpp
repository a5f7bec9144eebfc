/*
 * Sends the courses of one application to the SINFOD register. InviaCorsiSinfod selects the
 * CorsiProp rows matching the group, operator and application number held in the globals. For each
 * row, CreaXMLCorso builds a dsLibra document whose records corsoLibra, destinatari and
 * sedeOccasionale write through a Documento. That document is posted with ClientSoap as the
 * argument of AggiornaPercorsiSinfod. Field values written with campo or seNonVuoto pass through
 * CodificaXML first. Missing mandatory data, unencodable characters, database and transport
 * failures end the run as a numbered error shown to the user, and MessaggioEsitoSinfod turns that
 * number into a follow-up message.
 */
#include "transmission/EsportazioneLibraSinfod.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/clsFileINI.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"
#include "transmission/ClientSoap.h"

#include <QCoreApplication>

namespace {
const QString operazione = QStringLiteral("AggiornaPercorsiSinfod");
const QString radice = QStringLiteral("<dsLibra xmlns=\"http://tempuri.org/dsLibra.xsd\">");
const int usoNonValidoNull = 94;
const int nessunaRiga = 3021;

// False for a null value and for one whose text is empty, so optional fields holding either are
// left out of the document.
bool nonVuoto(const QVariant &valore)
{
    return !Convert::isNull(valore) && !Convert::toText(valore).isEmpty();
}

// How a course is named in messages: its code and its site.
QString nomeCorso(const Recordset &corso)
{
    return QStringLiteral("Il corso ") + Convert::toText(corso.Field(QStringLiteral("Corso"))) + QStringLiteral(" della sede ")
           + Convert::toText(corso.Field(QStringLiteral("SedeInteressata")));
}

// Collects the XML records of one course and carries the course's name for its error messages.
// Failures from codifica and obbligatorio name both the course and the column.
class Documento
{
public:
    explicit Documento(const QString &corso) : m_corso(corso) {}

    QString codifica(const QVariant &valore, const QString &campo) const
    {
        // Example: "Sì & no" becomes "S&#236; &amp; no". A control character or a lone surrogate
        // throws instead, naming the column.
        const std::optional<QString> testo = CodificaXML(Convert::toText(valore));
        if (!testo)
            throw RuntimeError(RuntimeError::InvalidArgument, m_corso + QStringLiteral(" contiene un carattere non ammesso nel campo ")
                                                                  + campo + QStringLiteral(": correggere il dato e ripetere la trasmissione."));
        return *testo;
    }
    // A value the document always carries.
    QVariant obbligatorio(const QVariant &valore, const QString &campo) const
    {
        // Only a null is refused; an empty text passes and is written as an empty element.
        if (Convert::isNull(valore))
            throw RuntimeError(usoNonValidoNull, m_corso + QStringLiteral(" non ha un valore nel campo ") + campo + QLatin1Char('.'));
        return valore;
    }
    void apri(const QString &record) { m_testo += QStringLiteral("  <") + record + QLatin1Char('>') + crlf; }
    void chiudi(const QString &record) { m_testo += QStringLiteral("  </") + record + QLatin1Char('>') + crlf; }
    // Takes valore exactly as given, while campo encodes it first; database values go through
    // campo.
    void grezzo(const QString &tag, const QString &valore)
    {
        m_testo += QStringLiteral("    <") + tag + QLatin1Char('>') + valore + QStringLiteral("</") + tag + QLatin1Char('>') + crlf;
    }
    void campo(const QString &tag, const QVariant &valore, const QString &colonna) { grezzo(tag, codifica(valore, colonna)); }
    void seNonVuoto(const QString &tag, const Recordset &rs, const QString &colonna)
    {
        const QVariant valore = rs.Field(colonna);
        if (nonVuoto(valore))
            campo(tag, valore, colonna);
    }
    QString &testo() { return m_testo; }
    QString corso() const { return m_corso; }

private:
    QString m_corso;
    QString m_testo;
};

// Example: 42 with 5 digits gives "00042". A longer number is not cut, and text that is not a
// whole number gives all zeros.
QString zeri(const QVariant &valore, int cifre)
{
    return QString::number(valore.toLongLong()).rightJustified(cifre, QLatin1Char('0'));
}

void destinatari(Documento &doc, Connection &db, const QString &guid, const QVariant &codice)
{
    // Called for both CodDest and CodDest2. A null code, or a code with no Destin row, writes
    // nothing; a row without DesDest stops the whole course.
    if (Convert::isNull(codice))
        return;
    Recordset destin;
    destin.open(db, QStringLiteral("SELECT * FROM Destin WHERE CodDest=?"), {codice});
    if (!destin.eof()) {
        doc.apri(QStringLiteral("DestinatariLibra"));
        doc.grezzo(QStringLiteral("Guid"), guid);
        doc.campo(QStringLiteral("CodiceDestinatario"), destin.Field(QStringLiteral("CodDest")), QStringLiteral("CodDest"));
        doc.campo(QStringLiteral("DescrDestinatario"),
                  doc.obbligatorio(destin.Field(QStringLiteral("DesDest")), QStringLiteral("DesDest")), QStringLiteral("DesDest"));
        doc.chiudi(QStringLiteral("DestinatariLibra"));
    }
    destin.close();
}

void sedeOccasionale(Documento &doc, Connection &db, const QVariant &sede)
{
    Recordset occ;
    // The LEFT JOIN keeps the site when its town has no Comuni row; CodiceConversione is then null
    // and left out.
    occ.open(db, QStringLiteral("SELECT CorsiSediOcc.SedeOcc, CorsiSediOcc.Denominazione, CorsiSediOcc.Cap, "
                                "CorsiSediOcc.Indirizzo, CorsiSediOcc.Pref, CorsiSediOcc.Tel, CorsiSediOcc.PrefFax, "
                                "CorsiSediOcc.Fax, Comuni.CodiceConversione FROM CorsiSediOcc LEFT JOIN Comuni "
                                "ON Comuni.CodComune = CorsiSediOcc.CodComune COLLATE NOCASE "
                                "WHERE CorsiSediOcc.SedeOcc=?"),
             {sede});
    if (!occ.eof()) {
        doc.apri(QStringLiteral("SediOccasionaliLibra"));
        doc.campo(QStringLiteral("CodiceSedeOccasionale"), occ.Field(QStringLiteral("SedeOcc")), QStringLiteral("SedeOcc"));
        doc.seNonVuoto(QStringLiteral("Denominazione"), occ, QStringLiteral("Denominazione"));
        doc.seNonVuoto(QStringLiteral("CodiceConversione"), occ, QStringLiteral("CodiceConversione"));
        doc.seNonVuoto(QStringLiteral("Cap"), occ, QStringLiteral("Cap"));
        doc.seNonVuoto(QStringLiteral("Indirizzo"), occ, QStringLiteral("Indirizzo"));
        // Writes a phone or fax as prefix, dash, number, and only when the number is present; the
        // prefix is then required. Example: Pref 011 and Tel 123456 give 011-123456.
        const auto numero = [&](const QString &tag, const QString &prefisso, const QString &colonna) {
            const QVariant valore = occ.Field(colonna);
            if (!nonVuoto(valore))
                return;
            doc.grezzo(tag, doc.codifica(doc.obbligatorio(occ.Field(prefisso), prefisso), prefisso) + QLatin1Char('-')
                                + doc.codifica(valore, colonna));
        };
        numero(QStringLiteral("Telefono"), QStringLiteral("Pref"), QStringLiteral("Tel"));
        numero(QStringLiteral("Fax"), QStringLiteral("PrefFax"), QStringLiteral("Fax"));
        doc.chiudi(QStringLiteral("SediOccasionaliLibra"));
    }
    occ.close();
}

void corsoLibra(Documento &doc, Connection &db, const Recordset &corso)
{
    const auto f = [&](const char *nome) { return corso.Field(QLatin1String(nome)); };
    const QString guid = Convert::toText(f("Guid"));
    const QVariant compoResp = f("CompoResp");
    // With a CompoResp, SedeInteressata is written as an occasional site code further on;
    // otherwise SedeInteressata itself is the component.
    const QVariant componente = Convert::isNull(compoResp) ? f("SedeInteressata") : compoResp;

    doc.apri(QStringLiteral("CorsoLibra"));
    doc.grezzo(QStringLiteral("Guid"), guid);
    const QVariant gruppo = doc.obbligatorio(f("GrupOpe"), QStringLiteral("GrupOpe"));
    const QVariant operatore = doc.obbligatorio(f("Operatore"), QStringLiteral("Operatore"));
    doc.campo(QStringLiteral("GruppoOperatore"), gruppo, QStringLiteral("GrupOpe"));
    doc.campo(QStringLiteral("CodiceOperatore"), operatore, QStringLiteral("Operatore"));
    doc.campo(QStringLiteral("ProgrComponente"), componente, Convert::isNull(compoResp) ? QStringLiteral("SedeInteressata")
                                                                                       : QStringLiteral("CompoResp"));
    // Example: group A, operator 123 and component 7 give A00123007.
    doc.grezzo(QStringLiteral("CodiceLibraCentro"), Convert::toText(gruppo) + zeri(operatore, 5) + zeri(componente, 3));
    doc.seNonVuoto(QStringLiteral("ProvvProgrAttivita"), corso, QStringLiteral("Corso"));
    if (nonVuoto(f("CodQualif"))) {
        doc.campo(QStringLiteral("CodiceQualifica"), f("CodQualif"), QStringLiteral("CodQualif"));
        Recordset qualifica;
        // A qualification code must exist in Qualifi; otherwise the course fails with an error
        // naming the code.
        qualifica.open(db, QStringLiteral("SELECT * FROM Qualifi WHERE CodQualif=? COLLATE NOCASE"), {f("CodQualif")});
        if (qualifica.eof())
            throw RuntimeError(nessunaRiga, QStringLiteral("%1 ha la qualifica %2, che non è presente nella tabella Qualifi.")
                                                .arg(doc.corso(), Convert::toText(f("CodQualif"))));
        doc.seNonVuoto(QStringLiteral("Denominazione"), qualifica, QStringLiteral("DesQualif"));
        qualifica.close();
    }
    doc.seNonVuoto(QStringLiteral("Settore"), corso, QStringLiteral("CodSetto"));
    doc.seNonVuoto(QStringLiteral("Comparto"), corso, QStringLiteral("CodComp"));
    doc.seNonVuoto(QStringLiteral("RipartizioneIter"), corso, QStringLiteral("DurataTotIter"));
    doc.seNonVuoto(QStringLiteral("Certificazione"), corso, QStringLiteral("CodCert"));
    doc.seNonVuoto(QStringLiteral("OreStage"), corso, QStringLiteral("OreStage"));
    doc.seNonVuoto(QStringLiteral("TotaleOreIter"), corso, QStringLiteral("TotOreIter"));
    doc.seNonVuoto(QStringLiteral("Asse"), corso, QStringLiteral("CodAsse"));
    doc.seNonVuoto(QStringLiteral("Misura"), corso, QStringLiteral("CodMisura"));
    doc.seNonVuoto(QStringLiteral("Azione"), corso, QStringLiteral("CodAzione"));
    // The SedeOccasionale element and the SediOccasionaliLibra record below are both written only
    // when CompoResp is set.
    if (!Convert::isNull(compoResp))
        doc.campo(QStringLiteral("SedeOccasionale"), f("SedeInteressata"), QStringLiteral("SedeInteressata"));
    // ATI, when set and true, is sent as association type ATS; otherwise the element is omitted.
    if (!Convert::isNull(f("ATI")) && f("ATI").toBool())
        doc.grezzo(QStringLiteral("TipoAssociazione"), QStringLiteral("ATS"));
    doc.chiudi(QStringLiteral("CorsoLibra"));

    // After the course record come its recipients, then up to six addresses, then the occasional
    // site. The recipient and address records carry the course Guid.
    destinatari(doc, db, guid, f("CodDest"));
    destinatari(doc, db, guid, f("CodDest2"));
    for (int i = 1; i <= 6; ++i) {
        const QString descrizione = QStringLiteral("DesInd") + QString::number(i);
        const QString codice = QStringLiteral("CodInd") + QString::number(i);
        // An address is written only when its description is present, and its code is optional.
        // Example: an empty DesInd3 skips slot 3 even if CodInd3 is set.
        if (!nonVuoto(corso.Field(descrizione)))
            continue;
        doc.apri(QStringLiteral("IndirizzoLibra"));
        doc.grezzo(QStringLiteral("Guid"), guid);
        if (!Convert::isNull(corso.Field(codice)))
            doc.campo(QStringLiteral("CodiceIndirizzo"), corso.Field(codice), codice);
        doc.campo(QStringLiteral("DescrIndirizzo"), corso.Field(descrizione), descrizione);
        doc.chiudi(QStringLiteral("IndirizzoLibra"));
    }
    if (!Convert::isNull(compoResp))
        sedeOccasionale(doc, db, f("SedeInteressata"));
}
}

QString IndirizzoSinfod()
{
    // Reads the SINFOD key of section CONNESSIONE in the shared settings file. A missing key gives
    // an empty text, which MSSoapInit rejects with 5407.
    gFileIni().setSezione(QStringLiteral("CONNESSIONE"));
    return gFileIni().Leggi(QStringLiteral("SINFOD"), QString()).trimmed();
}

std::optional<QString> CodificaXML(const QString &testo)
{
    QString r;
    r.reserve(testo.size());
    for (int i = 0; i < testo.size(); ++i) {
        const QChar c = testo.at(i);
        char32_t n = c.unicode();
        // A valid surrogate pair is joined into one code point and written as one reference; a
        // lone surrogate makes the whole text unencodable.
        if (c.isHighSurrogate() && i + 1 < testo.size() && testo.at(i + 1).isLowSurrogate()) {
            n = QChar::surrogateToUcs4(c, testo.at(i + 1));
            ++i;
        } else if (c.isSurrogate()) {
            return std::nullopt;
        }
        switch (n) {
        case '"': r += QStringLiteral("&quot;"); continue;
        case '&': r += QStringLiteral("&amp;"); continue;
        case '<': r += QStringLiteral("&lt;"); continue;
        case '>': r += QStringLiteral("&gt;"); continue;
        // Tab, line feed and carriage return leave the switch and are written as references; a
        // line feed, for example, becomes &#10;.
        case '\t':
        case '\n':
        case '\r': break;
        default:
            // Other control characters and the noncharacters U+FFFE and U+FFFF are not allowed in
            // XML 1.0, even as references, so the whole value is refused.
            if (n < 32 || n == 0xFFFE || n == 0xFFFF)
                return std::nullopt;
            if (n <= 127) {
                r += QChar(char16_t(n));
                continue;
            }
        }
        // Every code point above 127 becomes a decimal reference, so è gives &#232; and U+1F600
        // gives &#128512;. The result is therefore pure ASCII.
        r += QStringLiteral("&#") + QString::number(quint32(n)) + QLatin1Char(';');
    }
    return r;
}

QString CreaXMLCorso(Connection &db, const QString &guid)
{
    QString testo = radice + crlf;
    Recordset corsi;
    // Each row with this Guid becomes its own set of records under the one dsLibra root; with no
    // row, the root element is empty.
    corsi.setReadOnly(true);
    corsi.open(db, QStringLiteral("SELECT * FROM CorsiProp WHERE Guid=?"), {guid});
    for (; !corsi.eof(); corsi.MoveNext()) {
        Documento doc(nomeCorso(corsi));
        corsoLibra(doc, db, corsi);
        testo += doc.testo();
    }
    corsi.close();
    return testo + QStringLiteral("</dsLibra>") + crlf;
}

qint32 InviaCorsiSinfod(const QString &proxy, const QString &porta)
{
    qint32 esito = 0;
    QString descrizione;
    try {
        // The client is created inside the try, so address and proxy errors are reported like any
        // other failure.
        ClientSoap client;
        client.MSSoapInit(IndirizzoSinfod());
        if (!proxy.isEmpty())
            client.ImpostaProxy(proxy, porta);
        Recordset corsi;
        corsi.setReadOnly(true);
        corsi.open(CorsiDB, QStringLiteral("SELECT * FROM CorsiProp WHERE GrupOpe=? COLLATE NOCASE AND Operatore=? "
                                           "AND NumDoma=?"),
                   {gGrupOpe, gOperatore.trimmed().toLongLong(), gNumDoma});
        for (; !corsi.eof(); corsi.MoveNext()) {
            const QString guid = Convert::toText(corsi.Field(QStringLiteral("Guid")));
            // An empty Guid would select every course without one, of any application.
            if (guid.isEmpty())
                throw RuntimeError(usoNonValidoNull, nomeCorso(corsi) + QStringLiteral(" non ha un identificativo (Guid) "
                                                                                       "e non è stato inviato."));
            // One call per course, and the result text is not used. A failure stops the loop,
            // after the earlier courses have already been posted.
            client.Chiama(operazione, CreaXMLCorso(CorsiDB, guid));
            // Lets the interface handle pending events between calls.
            QCoreApplication::processEvents();
        }
        corsi.close();
    } catch (const RuntimeError &e) {
        esito = e.number();
        descrizione = e.description();
    } catch (const DbError &e) {
        esito = e.number();
        descrizione = e.description();
    }
    if (esito != 0)
        MessageBox::show(descrizione, MsgButtons::Ok, MsgIcon::Critical);
    else
        MessageBox::show(QStringLiteral("Operazione eseguita correttamente."), MsgButtons::Ok, MsgIcon::Information);
    // 0 on success, otherwise the number of the error just shown, which MessaggioEsitoSinfod can
    // follow with its own message.
    return esito;
}

void MessaggioEsitoSinfod(qint32 esito)
{
    // 5406 gets proxy advice because ClientSoap gives that number to connection, name-resolution
    // and time-out failures.
    if (esito == 0)
        MessageBox::show(QStringLiteral("Trasmissione al sistema SINFOD completata con successo"), MsgButtons::Ok,
                         MsgIcon::Information, QStringLiteral("TRASMISSIONE TERMINATA"));
    else if (esito == ClientSoap::ServizioNonRaggiungibile)
        MessageBox::show(QStringLiteral("E' probabile che la connessione ad internet avvenga tramite un server proxy. In questo "
                                        "caso occorre indicare l'indirizzo del server proxy e la porta di connessione.\r\n"
                                        "Utilizzare il tasto 'Imposta Proxy' in basso a destra. Una volta effettuata "
                                        "l'impostazione, ritentare l'operazione di invio con il tasto 'Trsmissione SINFOD'."),
                         MsgButtons::Ok, MsgIcon::Information, QStringLiteral("TRASMISSIONE SINFOD FALLITA"));
    else
        MessageBox::show(QStringLiteral("La trasmissione al sistema SINFOD non è stata completata. Verificare l'errore e "
                                        "riprovare con il tasto apposito (Trasmissione SINFOD).\r\n"
                                        "Se l'errore non viene risolto, contattare il servizio di assistenza V.U.Q. "
                                        "riportando il messaggio che compare a video."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TRASMISSIONE SINFOD FALLITA"));
}
