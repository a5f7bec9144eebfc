#pragma once
// Rotating copies of the database kept by a SERVER installation at exit: backup.001 .. backup.003,
// and one marker file 001.lst .. 003.lst that names the copy written last.
#include <QByteArray>
#include <QString>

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
// 70 source not readable, 75 target not writable, 61 disk full, 57 any other failure. descrizione gets
// the error's text.
int CopiaConsistenteDB(const QString &sorgente, const QString &destinazione, const QByteArray &chiave,
                       QString *descrizione = nullptr);

// True when the file is a plain file (not a link) that opens with the key as a database holding
// tables and passes PRAGMA integrity_check; otherwise false with the reason in *descrizione.
bool VerificaBaseDati(const QString &percorso, const QByteArray &chiave, QString *descrizione = nullptr);

// Puts the content of the database sorgente (same key) into the database destinazione. The caller
// holds destinazione with the program's lock; a connection of another program that holds it gives 3045
// and nothing is touched. When destinazione opens with the key, its content is replaced through the
// database's own backup, so the file stays in place and only its own journal is used; otherwise
// (missing, or not readable with the key) the copy replaces it in one rename, and the journal left
// beside the old file goes with it. destinazione ends in the rollback journal, whatever mode it or
// sorgente was in. When copia is given, destinazione is kept there first: as last committed, the copy
// passing the integrity check (unless the database itself fails it); a database that does not open with
// the key as it stands, with its journal. Returns 0 or an error number as CopiaConsistenteDB.
int RipristinaConsistenteDB(const QString &sorgente, const QString &destinazione, const QByteArray &chiave,
                            QString *descrizione = nullptr, const QString &copia = QString());

// Standard text of the error numbers that the copy gives.
QString TestoErrore(int numero);

// Writes the next rotating copy of the database into the folder and moves the marker to it.
// The copy is made under a temporary name and renamed before the marker changes, so a failed
// copy leaves the previous copies and their marker as they were. Reports its own failures
// (none while the database is in use elsewhere: 70 or 3045). Returns true when the copy was written.
bool CopiaDiRiserva(const QString &cartella, const QString &fileDB, const QByteArray &chiave);
