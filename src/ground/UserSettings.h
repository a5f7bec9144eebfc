#pragma once
// The user's own preferences: the per-user store of application "FP", section "KARVELOS".
#include <QString>

// The stored text of chiave, or predefinito when it was never saved.
QString LeggiImpostazione(const QString &chiave, const QString &predefinito = QString());
void SalvaImpostazione(const QString &chiave, const QString &valore);
