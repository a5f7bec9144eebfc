#pragma once
// The approved and financed courses of an operator: the file CorsiApprovati.tx1 that the download
// leaves in the program folder, its import into CorsiApprovati and the run around the import (safety
// copy before, CAR or BAD after).
//
// One '#'-wrapped record per line, 42 fields (0 to 41, later ones ignored): text fields are cut to
// their width and then trimmed; required numbers (IdAttivita, Operatore, Componente) must read as
// numbers; optional numbers store Null when the raw field is empty. Numbers are read the Italian way,
// rounded half to even and checked against their column's size (32, 16 or unsigned 8 bits).
#include "ground/ComandiPrincipali.h"

#include <QString>
#include <QVariant>
#include <QVector>

// The file's name in the program folder and its archives.
QString NomeFileCorsiApprovati();

// The values of one split record (gCampiRecord), by column name in field order 0 to 41.
// Throws RuntimeError TypeMismatch (13) for a required or non-empty field that is no number, and
// Overflow (6) for a number outside its column's range.
QVector<QPair<QString, QVariant>> ValoriCorsoApprovato();

// Imports the file at percorso into tabella (a command of the data environment), every line or none:
// the lines are written in one transaction. True when the file held at least one line and every
// line was stored. Otherwise false, after the empty-file message or the error message.
bool AggiornaCorsiApprovati(const QString &percorso, const QString &tabella);

// The run: safety copy of gPathDB, the import of the program folder's CorsiApprovati.tx1, then the
// file moved to CAR (success) or to BAD. The copy is removed either way: a failed import has rolled
// back, so the database is as it was and no copy is put back over it. A copy left by an earlier run is
// replaced only on the user's word: kept, the run is Rinviata and the user told why. NonRiuscita when
// the copy failed (the file stays where it is) or the import failed.
EsitoCorsiApprovati CaricaCorsiApprovati();
