#pragma once
// The user's own preferences: the per-user store of application "FP", section "KARVELOS".
#include "platform/FileWrite.h"

#include <QList>
#include <QPair>
#include <QString>

// The stored text of chiave, or predefinito when it was never saved.
QString LeggiImpostazione(const QString &chiave, const QString &predefinito = QString());
// For the program's own writes, which stay quiet when the store cannot be written.
void SalvaImpostazione(const QString &chiave, const QString &valore);

// For a save the user asked for: every value in one write of the store. On failure (a full disk ...)
// the store keeps its old values, for the rest of this run too, and the result says why.
FileWrite::Result SalvaImpostazioni(const QList<QPair<QString, QString>> &valori);
// Tells the user that the settings they asked to save were not written, and why ("Disco pieno" ...).
void AvvisaImpostazioniNonSalvate(const FileWrite::Result &esito);
