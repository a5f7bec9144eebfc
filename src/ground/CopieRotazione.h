#pragma once
// Rotating copies of the database kept by a SERVER installation at exit: backup.001 .. backup.003,
// and one marker file 001.lst .. 003.lst that names the copy written last.
#include "platform/EngineFiles.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;

// Which copy the next exit writes, given the first marker found ("" when none).
struct SceltaCopia
{
    QString markerVecchio; // the marker found, to be replaced ("" when none of the three)
    QString copia;         // backup.00N
    QString nuovoMarker;   // 00N.lst
};
SceltaCopia ScegliCopiaDiRiserva(const QString &primoMarker);

// The first file of the folder matching "00?.lst" (ignoring case, in name order), or "".
QString PrimoMarker(const QString &cartella);

// Consistent copy of an encrypted database into a new file with the same key, through the
// database's own backup, so that a write in progress elsewhere never leaves a torn copy. The copy is
// the database as last committed: a journal left by a connection killed inside a transaction is rolled
// back first. Returns 0, or the error number: 53 source missing, 3045 source in use (busy or locked),
// 70 source not readable, 75 target not writable, 61 disk full, 57 any other failure (a source that the
// key does not open, or that cannot be read to the end, is named in *descrizione as such). descrizione
// gets the error's text.
int CopiaConsistenteDB(const QString &sorgente, const QString &destinazione, const QByteArray &chiave,
                       QString *descrizione = nullptr);

// True when the file is a plain file (not a link) that opens with the key as a database holding
// tables and passes PRAGMA integrity_check; otherwise false with the reason in *descrizione, which names
// the file as nome ("" for its own file name: a work file is named as the file the user knows).
bool VerificaBaseDati(const QString &percorso, const QByteArray &chiave, QString *descrizione = nullptr,
                      const QString &nome = QString());

// A database held for its replacement, from the first check until the new content stands in it: while the
// object lives no connection of any process reads or writes it. A database that opens with the key is held
// by the engine's own connection, which keeps its exclusive lock (its journal, should a workstation have
// died in a transaction, rolled back first); one that does not is held through the engine's file layer,
// without reading it. Either way the file is read only through the descriptor that holds it: closing a
// second one would drop the hold, since POSIX locks belong to the process and the file.
class BaseDatiTenuta
{
public:
    BaseDatiTenuta(const QString &percorso, const QByteArray &chiave);
    ~BaseDatiTenuta();
    BaseDatiTenuta(const BaseDatiTenuta &) = delete;
    BaseDatiTenuta &operator=(const BaseDatiTenuta &) = delete;
    // 0 held, or no file there; 3045 another connection holds it (waited for up to two seconds).
    int esito() const { return m_esito; }
    QString percorso() const { return m_percorso; }

private:
    friend int RipristinaConsistenteDB(const QString &, BaseDatiTenuta &, QString *, const QString &);
    QString m_percorso;
    QByteArray m_chiave;
    sqlite3 *m_db = nullptr; // opened with the key
    std::unique_ptr<EngineFiles::ExclusiveLock> m_presa; // a file the key does not open
    int m_esito = 0;
};

// Puts the content of the database sorgente (same key) into the held database destinazione; a hold that
// is not held (3045) gives 3045 and nothing is touched. A database that opens with the key takes the new
// content through its own backup, so the file stays in place and only its own journal is used; otherwise
// (missing, or not readable with the key) the copy replaces it in one rename, and the journal left beside
// the old file goes with it. destinazione ends in the rollback journal, whatever mode it or sorgente was
// in. When copia is given, destinazione is kept there first, under a work file renamed over an earlier
// copy only once whole: as last committed, the copy passing the integrity check (unless the database
// itself fails it, 57 otherwise); a database that cannot be read to the end, as its file stands (a journal
// of a workstation that died in a transaction rolled back by the key's open); a database that does not open
// with the key, as it stands, with its journals. An earlier copy held by another process gives 3045, and
// neither it nor the database is touched.
// Returns 0 or an error number as CopiaConsistenteDB.
int RipristinaConsistenteDB(const QString &sorgente, BaseDatiTenuta &destinazione, QString *descrizione = nullptr,
                            const QString &copia = QString());

// Standard text of the error numbers that the copy gives.
QString TestoErrore(int numero);

// Writes the next rotating copy of the database into the folder and moves the marker to it.
// The copy is made under a work file's name and renamed before the marker changes, so a failed
// copy leaves the previous copies and their marker as they were; work files of exits cut short go first. Reports its own failures
// (none while the database is in use elsewhere: 70 or 3045). A folder whose files cannot be listed, where the
// marker cannot be found, is reported by its name, and nothing is written into it. Returns true when the
// copy was written.
bool CopiaDiRiserva(const QString &cartella, const QString &fileDB, const QByteArray &chiave);
