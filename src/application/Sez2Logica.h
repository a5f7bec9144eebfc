#pragma once
// Rules of the Sez. 2 windows (sites concerned and the site list) that need no widget: what a site row
// shows, the unchanged-check, the validation, the button sets of the site navigation, the save plan and
// its one-transaction write, the first/last site and the lines of the site list.
#include "ground/Navigazione.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

class Connection;
class Recordset;

// A row of the site set, as read (Null is an invalid QVariant).
struct RigaSedeInteressata
{
    QVariant numDoma, sedeInteressata, grupOpe, operatore;
    QVariant tipoCompo, descrizioneTipo;
    QVariant denominazione; // CorsiSediInteressate.Denominazione
    QVariant codComune, comDes, sigProv, bacino;
    QVariant cap; // the site's own postal code (CorsiSediInteressate.Cap)
    QVariant indirizzo, tel, fax, statoEstero, cittaEstero, riferimento, email;
};
// The current row of a recordset over QrySediInteressate.
RigaSedeInteressata LeggiRigaSede(const Recordset &rs);

// The five boxes a user can change.
struct CampiSede
{
    QString cap, tel, fax, riferimento, email;
};

// What the window shows for a row.
struct DatiMostratiSede
{
    QString componente;
    QString denominazione;
    QString voceTipo; // text of the type item; "" = the empty item
    QString codComune, prov, comDes, bacino, indirizzo, statoEstero, cittaEstero;
    CampiSede campi;
    bool sedeOccasionale = false;
};

// Item of the type list: code, two blanks, description.
QString VoceTipoCompo(const QString &tipoCompo, const QString &descrizione);

// The shown values, with the municipality-against-foreign-place rules: a foreign state or city empties
// municipality, code, province and CAP unless the application is printed.
DatiMostratiSede DatiDaMostrare(const RigaSedeInteressata &riga, bool domandaStampata);

// True when every box equals what was shown (e-mail, reference, telephone, fax, CAP).
bool NessunaModificaSede(const CampiSede &caselle, const CampiSede &mostrati);

// Validation on Salva. regola: 0 passed, 1 e-mail (message of the e-mail rules), 2 reference person.
struct EsitoControlloSede
{
    int regola = 0;
    QString messaggio;
    QString titolo;
    bool valido() const { return regola == 0; }
};
EsitoControlloSede ControllaDatiSede(const CampiSede &campi);

// The set for the number of rows of the set at load: one row Unico, more Primo.
InsiemePulsanti PulsantiIniziali(int righe);
// The set that ControllaPuls chooses: Tutti, then Primo when the code is the first site, then Ultimo
// when it is the last (Ultimo wins when both).
InsiemePulsanti PulsantiPerSede(qint32 codice, qint32 primaSede, qint32 ultimaSede);

// One write of a save: an update (or the insert that puts a deleted site row back).
struct ScritturaSede
{
    QString tabella;
    QStringList colonne;
    QVariantList valori;
    QStringList chiave;
    QVariantList valoriChiave;
    bool richiesta = false;  // no row found: DbErr::RowDeleted (only the site row)
    QString primaPer;        // when set, only the first matching row in this column's order
    bool inserimento = false;
};
// The save of a site: the five boxes into the site row, then into the registry: "UO" sites into
// CorsiSediOcc (telephone, fax) and the first CorsiSediOccUtil row of the operator (e-mail, reference),
// every other type into the operator's CorsiCompo row. Read-only columns are never written.
QList<ScritturaSede> PianoSalvataggioSede(const RigaSedeInteressata &riga, const CampiSede &campi);
// The insert that puts a site row deleted by another workstation back: the row as last read, with
// the five boxes.
ScritturaSede ReinserimentoSede(const RigaSedeInteressata &riga, const CampiSede &campi);
// Runs the writes in one transaction (all or none). A registry row that is missing is skipped; a
// missing site row raises DbErr::RowDeleted. Errors reach the caller after the rollback.
// Returns the registry tables whose row was not found (nothing written there), so that the caller can
// tell the user.
QStringList EseguiSalvataggioSede(Connection &connessione, const QList<ScritturaSede> &scritture);

// The lowest (ultima = false) or highest site code of the application outside the province "TO"
// (a site without province does not count either); 0 when none.
qint32 PrimaUltimaSede(Connection &connessione, const QString &grupOpe, const QString &operatore, qint32 numDoma,
                       bool ultima);

// A line of the site list: code left-aligned in 5, " - ", name cut to 27 + "..." and left-aligned in
// 30, " - ", type, " - ", address (Null type or address add nothing).
QString RigaElencoSedi(const QVariant &sede, const QVariant &denominazione, const QVariant &tipoCompo,
                       const QVariant &indirizzo);
// The code of a line: its first six characters, trimmed.
QString CodiceRigaElenco(const QString &riga);
