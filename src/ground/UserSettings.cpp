#include "ground/UserSettings.h"

#include "platform/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <cerrno>

namespace {
QString fullKey(const QString &chiave)
{
    return QStringLiteral("KARVELOS/") + chiave;
}

// QSettings tells only that its write failed, and errno is gone by then: a file of the size the store
// needed, written beside it, finds out why.
FileWrite::Result motivoFallimento(const QString &fileStore, qint64 byte)
{
    const QString prova = fileStore + QStringLiteral(".prova");
    const FileWrite::Result esito = FileWrite::scratch(prova, QByteArray(byte, ' '));
    QFile::remove(prova);
    return esito.ok() ? FileWrite::Result::fromErrno(EIO) : esito;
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

FileWrite::Result SalvaImpostazioni(const QList<QPair<QString, QString>> &valori)
{
    QSettings store(QStringLiteral("FP"), QStringLiteral("KARVELOS"));
    QList<QVariant> prima;
    qint64 byte = QFileInfo(store.fileName()).size();
    for (const auto &[chiave, valore] : valori) {
        prima.append(store.value(fullKey(chiave)));
        store.setValue(fullKey(chiave), valore);
        byte += fullKey(chiave).toUtf8().size() + valore.toUtf8().size() + 2;
    }
    store.sync();
    if (store.status() == QSettings::NoError)
        return {};
    const FileWrite::Result esito = motivoFallimento(store.fileName(), byte);
    // The store keeps the values it failed to write and would give them back until the program ends.
    for (qsizetype i = 0; i < valori.size(); ++i) {
        if (prima.at(i).isValid())
            store.setValue(fullKey(valori.at(i).first), prima.at(i));
        else
            store.remove(fullKey(valori.at(i).first));
    }
    return esito;
}

void AvvisaImpostazioniNonSalvate(const FileWrite::Result &esito)
{
    MessageBox::show(QStringLiteral("Impostazioni non salvate: ") + esito.description(), MsgButtons::Ok, MsgIcon::Critical,
                     QStringLiteral("Salvataggio dati"));
}
