#include "ground/UserSettings.h"

#include <QSettings>

namespace {
QString fullKey(const QString &chiave)
{
    return QStringLiteral("KARVELOS/") + chiave;
}
}

QString LeggiImpostazione(const QString &chiave, const QString &predefinito)
{
    QSettings store(QStringLiteral("FP"), QStringLiteral("KARVELOS"));
    const QVariant value = store.value(fullKey(chiave));
    return value.isValid() ? value.toString() : predefinito;
}

void SalvaImpostazione(const QString &chiave, const QString &valore)
{
    QSettings store(QStringLiteral("FP"), QStringLiteral("KARVELOS"));
    store.setValue(fullKey(chiave), valore);
    store.sync();
}
