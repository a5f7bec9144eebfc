#pragma once
// Rules of the Sez. 1 windows (operator data and legal seat) that need no widget: list items,
// field completion, cleaning of free texts, validation, unchanged-checks and the values a save writes.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A stored row: column name -> value (an invalid QVariant is Null). Names are matched ignoring case.
using RigaSez1 = QVariantMap;
QVariant ValoreColonna(const RigaSez1 &riga, const QString &colonna);
// Null counts as "": the unchanged-checks compare this way.
QString TestoColonna(const RigaSez1 &riga, const QString &colonna);

// Day and month boxes: one character gets a "0" in front.
QString ZeroIniziale(const QString &testo);

// Free texts travel in '#'-delimited record lines: '#' becomes "SHARP", CR and LF one blank each.
QString PulisciTestoRecord(const QString &testo);
bool ContieneCaratteriRecord(const QString &testo);

// List items: code, " - ", description.
QString VoceTipoOper(const QString &tipoOper, const QString &descrizione);
QString VoceCorrispondenza(const QVariant &componente, const QString &denominazione, const QString &tipoCompo,
                           const QString &indirizzo);
QString VoceAttEcono(const QVariant &attEcono, const QString &descrizione);
// The code of an item: its text before the first " - ", trimmed ("" for the blank item).
QString CodiceVoce(const QString &voce);
extern const QString VoceRegioneDomProv; // "REGIONE BRISALDO"

// What the operator window shows (texts of its controls).
struct DatiSez1
{
    QString grupOpe, operatore; // lblGrOpe, lblOpe
    QString denomi;
    QString tipoOper;       // item text of cmbTOper
    QString corrispondenza; // item text of cmbCorrispondenza
    QString legNome, comLeg, provLeg;
    bool provLegAbilitata = true;
    QString ggLeg, mmLeg, aaaaLeg;
    QString iban, desBanca, contAge, indirAge, numCC, intCC;
    QString provCC, codCC, annCC;
    QString aEco; // item text of cmbAEco
    QString domPrece, ggPrece, mmPrece, aaaaPrece;
    QString domProv; // item text of cmbDomProv
    QString direttiva, annoDirettiva;
    // The previous-application frame is kept hidden: its rules cannot be mended by the user then.
    bool precedenteVisibile = false;
};

// The first failing rule of a validation.
struct EsitoControllo
{
    bool valido = true;
    int regola = 0;
    QString messaggio; // empty: fail without a box
    QString titolo;
    QString campo;     // objectName of the control that gets the focus ("" = none)
    int scheda = -1;   // tab to bring to the front (-1 = unchanged)
    bool obbligatorio = false; // the rule is a required-field check
};

// Sez. 1 validation, in its fixed order.
EsitoControllo ControllaDatiSez1(const DatiSez1 &d);
// Day-first date from three boxes; "" everywhere is "not given".
bool DataValidaGMA(const QString &gg, const QString &mm, const QString &aaaa);
// A year box read as a whole number; a text that is no number gives 0.
int AnnoNumerico(const QString &testo);

// True when every shown field equals the stored application row.
bool NessunaModificaSez1(const DatiSez1 &d, const RigaSez1 &riga);

// The values of a Sez. 1 save, in write order, for the application row and the operator row.
using ValoriRiga = QList<QPair<QString, QVariant>>;
ValoriRiga ValoriDomande(const DatiSez1 &d);
ValoriRiga ValoriCorsiOper(const DatiSez1 &d);

// Legal seat.
struct DatiSedeLeg
{
    QString componente; // lblComponente
    QString denominazione, codComune, comDes, cap, indirizzo, tel, fax, statoEstero, cittaEstero, riferimento, email;
};
bool VerificaFormatoEmail(const QString &testo);
EsitoControllo ControllaDatiSedeLeg(const DatiSedeLeg &d, bool componenteNonNullo);
bool NessunaModificaSedeLeg(const DatiSedeLeg &d, const RigaSez1 &riga);
// The values written into CorsiSediInteressate (with GrupOpe/Operatore) and into CorsiCompo.
ValoriRiga ValoriSedeInteressata(const DatiSedeLeg &d, const QString &grupOpe, const QString &operatore);
ValoriRiga ValoriCompoSedeLeg(const DatiSedeLeg &d);
