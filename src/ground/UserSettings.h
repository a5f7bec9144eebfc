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

// Values of the settings file and of the store saved by one action: the store is written first, then the
// file in one replace; when the file cannot be written the store is put back as it was, so that neither
// is saved without the other.
FileWrite::Result SalvaImpostazioniEIni(const clsFileINI &ini, const QList<ValoreIni> &valoriIni,
                                        const QList<QPair<QString, QString>> &valoriStore);
