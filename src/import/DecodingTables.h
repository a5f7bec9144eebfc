#pragma once
// The decoding tables (axes, measures, actions, municipalities, provinces ...): their text files and
// the runs that install or update them, at start-up (start window Avvio) and in the database update
// (module mdAggiornaDB).
//
// A table file is "<table>.txt" in the program folder, Windows-1252, CR LF (a bare LF is accepted):
// line 1 is the mode word "INSTALLAZIONE" or "AGGIORNAMENTO", every further line one row of '#'-wrapped
// values written to the table's columns by position. Each file loads in one transaction: a file that
// fails leaves its table as it was.
#include <QList>
#include <QString>
#include <QStringList>

class Connection;
class QLabel;
class QWidget;

// True: install mode (the table is emptied and refilled); false: update mode (rows added or
// overwritten by key). Set by the run from its flag file; each file's mode line may change it, and
// the value carries over to the next table of the run.
extern bool gModoInstalla;

// Which run: the start-up one (24 tables, MassimaliPar with 12 fields, progress on the start window)
// or the one of the database update (25 tables with Istituti, MassimaliPar with 14 fields, progress
// on the main window's LblCont).
enum class VarianteTabelle { Avvio, Aggiornamento };

struct TabellaDecodifica
{
    QString nome;
    int campi = 0;                 // values written per row (columns 0 .. campi-1)
    QStringList prefissiChiave;    // "CodAsse='", "CodPerc=" ...: the key columns, in key order
};

// The tables of a run, in load order.
QList<TabellaDecodifica> ElencoTabelleDecodifica(VarianteTabelle variante);

// Where a run shows what it is doing. Every call repaints at once: the run does not yield to the
// event loop.
class DecodingTableProgress
{
public:
    virtual ~DecodingTableProgress() = default;
    // The run is about to load (one flag file found and deleted).
    virtual void runStarted(bool installMode) { (void)installMode; }
    // rows: rows written so far by the file being loaded (0 when its load starts).
    virtual void progress(const QString &path, const QString &table, int rows) = 0;
};

// The start window: shows it (modeless), sets lblTitolo ("INSTALLAZIONE TABELLE" or
// "AGGIORNAMENTO TABELLE") and Label4 when the run starts, then lblFile, lblTabe and lblNRec.
// Labels are found in the window by objectName; a missing one is skipped.
class StartWindowProgress : public DecodingTableProgress
{
public:
    explicit StartWindowProgress(QWidget *avvio);
    void runStarted(bool installMode) override;
    void progress(const QString &path, const QString &table, int rows) override;

private:
    QWidget *m_avvio;
};

// The main window's LblCont (found by objectName in the window given, or the label itself):
// "Caricamento: " & table & " - " & rows. Nothing clears it afterwards.
class LblContProgress : public DecodingTableProgress
{
public:
    explicit LblContProgress(QWidget *mainOrLabel);
    void progress(const QString &path, const QString &table, int rows) override;

private:
    QLabel *m_label = nullptr;
};

// "Caricamento: " + table + " - " + rows.
QString TestoCaricamento(const QString &table, int rows);

// Loads one table file into its table (see the file's comment). Returns normally when the file is
// missing, loaded, or empty and the user chose to go on; otherwise ends the program
// (TerminaProgramma) after its message. progress may be null.
void CaricaTabella(Connection &db, const QString &path, const QString &table, int fields,
                   const QStringList &keyPrefixes, VarianteTabelle variante,
                   DecodingTableProgress *progress);

// The decoding-table run. Looks for installa.tab / aggiorna.tab in the program folder (ignoring
// case): neither, nothing happens; both, a warning and nothing happens; one, every table file present
// is loaded in the variant's order and moved to the sub-folder "Car", and the flag is deleted after
// the last one. The mark "tabelle.incorso" stands in the program folder while a run is under way: a
// run cut short leaves it with the flag and the files not yet loaded, and the next run says so and
// loads those files.
// A failure inside a table's load ends the program; a failure while deleting the flag or moving a
// file throws RuntimeError to the caller.
void InstallaAggiornaTabelle(Connection &db, VarianteTabelle variante, DecodingTableProgress *progress);
