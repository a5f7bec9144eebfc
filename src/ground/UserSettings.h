#pragma once
// The user's own preferences: the per-user store of application "FP", section "KARVELOS".
#include "ground/clsFileINI.h"
#include "platform/FileWrite.h"

#include <QList>
#include <QPair>
#include <QString>

// The stored text of chiave, or predefinito when it was never saved.
QString LeggiImpostazione(const QString &chiave, const QString &predefinito = QString());
// Every value in one write of the store. On failure (a full disk ...) the store keeps its old values and
// the result says why.
FileWrite::Result SalvaImpostazioni(const QList<QPair<QString, QString>> &valori);
// Tells the user that the settings they asked to save were not written, and why ("Disco pieno" ...).
void AvvisaImpostazioniNonSalvate(const FileWrite::Result &esito);

// Values of the settings file and of the store saved by one action, both or neither: the new contents of
// both are made and put whole on the disk under temporary names first, and only then do two renames,
// which need no room, give them their names. A full disk, a value the settings file cannot hold or a
// store that cannot be replaced leaves both as they were. The store stays locked from its reading to
// its rename.
FileWrite::Result SalvaImpostazioniEIni(const clsFileINI &ini, const QList<ValoreIni> &valoriIni,
                                        const QList<QPair<QString, QString>> &valoriStore);
