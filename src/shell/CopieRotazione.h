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
// database's own backup, so that a write in progress elsewhere never leaves a torn copy.
// Returns 0, or the error number: 53 source missing, 70 source in use, 75 target not writable,
// 61 disk full, 57 any other failure. descrizione gets the error's text.
int CopiaConsistenteDB(const QString &sorgente, const QString &destinazione, const QByteArray &chiave,
                       QString *descrizione = nullptr);

// Standard text of the error numbers that the copy gives.
QString TestoErrore(int numero);

// Writes the next rotating copy of the database into the folder and moves the marker to it.
// The copy is made under a temporary name and renamed before the marker changes, so a failed
// copy leaves the previous copies and their marker as they were. Reports its own failures
// (none while the database is in use elsewhere). Returns true when the copy was written.
bool CopiaDiRiserva(const QString &cartella, const QString &fileDB, const QByteArray &chiave);
