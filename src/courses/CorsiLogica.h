#pragma once
// Rules of the course editor (Sez. 3) that need no widget: the item texts of its lists and the codes
// taken back from them, the training-type rule of an action, the whole-number reading of the number
// boxes, the cost estimate, the validation, the unchanged-check, the course code and the writes of a
// course, each in one transaction.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

class Connection;
class Recordset;

// Items of the axis, measure, action, recipient and timetable lists: code, two blanks, description.
QString VoceCodice(const QVariant &codice, const QVariant &descrizione);
// The code of an axis, measure, action or training-type item: its first blank-separated word.
QString CodiceVoceCorso(const QString &voce);
// The code of a recipient or timetable item: the text before the first two blanks (trimmed or not).
QString CodicePrimaDueSpazi(const QString &voce, bool taglia);
// Item of the responsible-component list: code left-aligned in 3, " - ", the first 35 characters of
// the name, " - ", type, " - ", address.
QString VoceCompoResp(const QVariant &codice, const QVariant &denominazione, const QVariant &tipo,
                      const QVariant &indirizzo);
// The index in voci of the responsible component's item: the same text, or the same but for the case of
// its type ("SO", "so"), which the registry and the application's sites may spell apart. -1 when the
// list no longer offers it.
int IndiceVoceCompoResp(const QStringList &voci, const QVariant &codice, const QVariant &denominazione,
                        const QVariant &tipo, const QVariant &indirizzo);
// The component of an item: Null for the empty item, else its first three characters as a number.
QVariant CompoRespDaVoce(const QString &voce);

// The training-type items and the item of a stored code, in either case ("" for any other code).
QString VoceTipoFormazione(const QString &codice);

// Action key: the three codes joined by ".".
QString ChiaveAzione(const QString &asse, const QString &misura, const QString &azione);
// The two actions whose duration list offers "1" and whose reference-course controls are enabled
// (codes in either case).
bool AzioneSpeciale(const QString &chiave);

// What the training-type list holds for an action key, the item selected (-1 none) and the code left.
struct RegolaFormazione
{
    QStringList voci;
    int selezione = -1;
    QString codice;
};
RegolaFormazione RegolaTipoFormazione(const QString &chiave);

// A participants, days or hours text read as a 16-bit whole number (decimal comma, halves to the even
// neighbour). None for an empty text, a text that is no number (",", ",,", "1e3") and a value out of range.
std::optional<qint16> LeggiIntero(const QString &testo);

// Free texts that travel in the '#'-delimited records: "#" becomes "SHARP", line breaks blanks.
QString PulisciTestoLibero(const QString &testo);
// Width of the stored course name.
constexpr int LunghezzaMassimaDenominazione = 200;

// ---- lists read from the decoding tables (every code a bound value) ----
struct VoceTabella
{
    QVariant codice;
    QVariant descrizione;
};
QList<VoceTabella> ElencoAssi(Connection &db);
QList<VoceTabella> ElencoMisure(Connection &db, const QString &asse);
QList<VoceTabella> ElencoAzioni(Connection &db, const QString &asse, const QString &misura);
QList<VoceTabella> ElencoDestinatari(Connection &db, const QString &asse, const QString &misura,
                                     const QString &azione);
// Activity types: code (a long integer) and description.
QList<VoceTabella> ElencoTipologie(Connection &db, const QString &asse, const QString &misura,
                                   const QString &azione);
// The timetables offered (code 1 only).
QList<VoceTabella> ElencoOrari(Connection &db);
// The responsible-component items of a site of an application: the application's non-occasional
// sites that the current operator's registry lets use the site.
QStringList ElencoCompoResp(Connection &db, qint32 numDoma, const QString &sede);

// ---- cost estimate ----
struct IngressoPreventivo
{
    QString asse, misura, azione; // codes of the three lists
    QString tipoFormazione;       // "FF", "EL", "LA", "??" or ""
    QString tipologia;            // activity-type code, "0" when none, "" until one is chosen
    QString ore, giornate;        // texts of the boxes
};
struct Preventivo
{
    // Interrotto: an input is missing, only the parameter becomes 0. NonTrovato: every label 0.
    enum Esito { Interrotto, Trovato, NonTrovato } esito = Interrotto;
    double parametro = 0;
    QString giornate;                // the days label
    std::optional<double> totale;    // as the label shows it (TotaleMostrato); none: the label is empty
    QString codCentro, codSpesa;
};
Preventivo CalcolaPreventivo(Connection &db, const IngressoPreventivo &ingresso);
// The parameter as the label shows it ("150", "70,5").
QString TestoParametro(double parametro);
// The total with thousands grouped and two decimals, nothing before the comma below 1 ("3.000,00", ",50").
QString TestoTotale(double totale);
// The amount that TestoTotale shows, read back: the total a course stores is the one on screen
// (7 x 10,125 shows 70,88 and stores 70.88, not 70.875).
double TotaleMostrato(double totale);
// The total label of an estimate: "0" when no row applies, empty without days.
QString TestoTotalePreventivo(const Preventivo &preventivo);

// ---- the course on screen ----
struct CampiCorso
{
    QString sede;          // lblCompo
    QString compoResp;     // text of cmbCompoResp
    QString quali;         // txtQuali
    QString asse, misura, azione; // item texts
    QString tipologia;     // text of CmbTipologia
    QString codiceTipologia, codiceTipoFormazione;
    QString gg, mm, aaaa;
    QString dest, ora;     // item texts
    QString numAll, giornate, ore;
    double parametro = 0;  // 0: no parameter found
    double totale = 0;
    bool totaleVuoto = false;
    QString codGruppo, codSpesa;
};

// Validation. regola 0: valid. Regole 1-16 in their order, RegolaDenominazioneLunga right after 2.
constexpr int RegolaDenominazioneLunga = 17;
struct EsitoVerifica
{
    int regola = 0;
    QString messaggio;
    QString campo;           // objectName of the control that gets the focus
    int scheda = 0;          // tab brought to the front
    bool obbligatorio = false; // a required-field rule (the box and focus of ControllaObbligatorio)
    bool valido() const { return regola == 0; }
};
EsitoVerifica VerificaCorso(const CampiCorso &campi, bool domandaStampata);

// The stored row of a course, as read from QryCorsi.
struct RigaCorso
{
    QVariant numDoma, sedeInteressata, corso, compoResp, denCorso;
    QVariant compoDenominazione, compoTipo, compoIndirizzo;
    QVariant codAsse, desAsse, codMisura, desMisura, codAzione, desAzione;
    QVariant tipologia, tipoFormazione, dataAvvio, codDest, desDest;
    QVariant numAll, giornate, ore, codOra, parametro, totale;
};
RigaCorso LeggiRigaCorso(const Recordset &rs);

// True when the screen equals the stored row: the thirteen comparisons, then the training type and
// the timetable. desTipologia is the description of the stored activity type ("" when not found).
bool CorsoInvariato(const RigaCorso &riga, const QString &desTipologia, const CampiCorso &campi);

// ---- course code and writes ----
// The code after the highest code of a site ("" when it has none): "0001", "0100", ...; none beyond "9999".
std::optional<QString> ProssimoCodiceCorso(const QString &codiceMassimo);

struct ChiaveCorso
{
    qint32 numDoma = 0;
    qint32 sede = 0;
    QString corso;
};
struct ValoriCorso
{
    QString grupOpe;
    QVariant operatore;
    QVariant compoResp;
    QString denCorso, codAsse, codMisura, codAzione, tipologia, tipoFormazione, dataAvvio;
    QVariant codDest, codOra;
    qint16 numAll = 0, codPerc = 1, giornate = 0;
    double ore = 0;
    QString codGruppo, codSpesa;
    double parametro = 0, totale = 0;
};
// The values written for what the screen shows (the screen has passed the validation).
ValoriCorso ValoriDaCampi(const CampiCorso &campi, const QString &grupOpe, const QString &operatore);

// Thrown by InserisciNuovoCorso when the site already holds the code "9999".
struct CodiciCorsoEsauriti
{
};
// Stores a new course: its code is computed inside the writing transaction, and computed again when
// another workstation stored the same code first. Returns the code. DbError on failure.
QString InserisciNuovoCorso(Connection &db, qint32 numDoma, qint32 sede, const ValoriCorso &valori);
// Writes a stored course over its key; DbErr::RowDeleted when the row is no longer there.
void AggiornaCorso(Connection &db, const ChiaveCorso &chiave, const ValoriCorso &valori);
// Puts back under its own key a course that another workstation deleted.
void ReinserisciCorso(Connection &db, const ChiaveCorso &chiave, const ValoriCorso &valori);
// Deletes a course by its key; DbErr::RowDeleted when it is not there.
void EliminaCorso(Connection &db, const ChiaveCorso &chiave);
// Stored courses of a site.
int ContaCorsiSede(Connection &db, qint32 numDoma, qint32 sede);

// Button sets of the editor: cmdAiuto, cmdInserisci, cmdDuplica, cmdStampa, cmdElimina, cmdSalva, cmdEsci.
enum class ComandiCorsi { Normali, Inserimento, Vuoto, SolaLettura };
std::array<bool, 7> StatoComandiCorsi(ComandiCorsi insieme, bool nessunCorso);
