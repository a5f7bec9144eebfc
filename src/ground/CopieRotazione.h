#pragma once
// Rotating copies of the database kept by a SERVER installation at exit: backup.001 .. backup.003,
// and one marker file 001.lst .. 003.lst that names the copy written last.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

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

// How every copy of a database is made beside the place where it goes: the work files of runs cut short
// in cartella go first; a new work file, locked, names the copy (its companion ".db"); scrivi writes the
// copy there and consegna, once it is whole, checks it and puts it in place (a rename over the file it
// replaces, an archive). The copy goes with the work file unless consegna renamed it. Each step gives 0 or
// an error number with its text in *descrizione.
struct EsitoCopiaDB {
    enum class Fase { Fatta, Cartella, Copia, Consegna }; // where it failed (Cartella: no work file there)
    int numero = 0;
    QString descrizione;
    Fase fase = Fase::Fatta;
};
using PassoCopia = std::function<int(const QString &copia, QString *descrizione)>;
EsitoCopiaDB CopiaDBInLavoro(const QString &cartella, const PassoCopia &scrivi, const PassoCopia &consegna);
// The steps most copies take: CopiaConsistenteDB of sorgente; the rename over destinazione.
PassoCopia CopiaDi(const QString &sorgente, const QByteArray &chiave);
PassoCopia RinominaSopra(const QString &destinazione);

// True when the file is a plain file (not a link) that opens with the key as a database holding
// tables and passes PRAGMA integrity_check; otherwise false with the reason in *descrizione, which names
// the file as nome ("" for its own file name: a work file is named as the file the user knows).
bool VerificaBaseDati(const QString &percorso, const QByteArray &chiave, QString *descrizione = nullptr,
                      const QString &nome = QString());

// A database held for its replacement, from the first check until the new content stands in its place:
// while the object lives no connection of any process reads or writes it. A database that opens with the
// key is held by the engine's own connection (its journal, should a workstation have died in a
// transaction, rolled back first; one in WAL mode held with its -wal); one that does not is held through
// the engine's file layer, without reading it. Another connection's transaction is waited for up to two
// seconds, and a try that finds the database busy keeps no lock, so that a writer elsewhere can end its
// transaction meanwhile. Either way the file is read only through the descriptor that holds it: closing a
// second one would drop the hold, since POSIX locks belong to the process and the file.
class BaseDatiTenuta
{
public:
    BaseDatiTenuta(const QString &percorso, const QByteArray &chiave);
    ~BaseDatiTenuta();
    BaseDatiTenuta(const BaseDatiTenuta &) = delete;
    BaseDatiTenuta &operator=(const BaseDatiTenuta &) = delete;
    // 0 held, or no file there; 3045 another connection holds it past the wait; 70 this user may not
    // write it. descrizione() gives the error's text, naming the file.
    int esito() const { return m_esito; }
    QString descrizione() const { return m_descrizione; }
    QString percorso() const { return m_percorso; }

    struct Presa; // how it is held

private:
    friend int RipristinaConsistenteDB(const QString &, BaseDatiTenuta &, QString *, const QString &);
    QString m_percorso;
    QByteArray m_chiave;
    std::unique_ptr<Presa> m_presa;
    int m_esito = 0;
    QString m_descrizione;
};

// Puts the database sorgente (same key) in the place of the held database destinazione; a hold that is
// not held gives its error (3045, 70) and nothing is touched. A whole copy of sorgente is made beside
// destinazione first. A database that the key reads takes it through the connection that holds it, so
// that the file stays where others may have it open; one with a page the engine cannot read (which it
// would read to overwrite it) or that the key does not open is replaced by the copy in one rename, its side
// files (-journal, -wal, -shm) going with it so that none is played into the new one. destinazione ends in
// the rollback journal, with no -wal or -shm beside it. When copia is given, destinazione is kept there
// first, under a work file renamed over an earlier copy only once whole: as last committed, the copy
// passing the integrity check (unless the database itself fails it, 57 otherwise); a database that cannot
// be read to the end, as its file stands (a journal of a workstation that died in a transaction rolled back
// by the key's open), with its -wal; a database that does not open with the key, as it stands, with its
// journals. An earlier copy held by another process gives 3045, and neither it nor the database is touched.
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
