#include "ground/UserSettings.h"

#include "platform/MessageBox.h"
#include "platform/UserStore.h"

namespace {
const QString Sezione = QStringLiteral("KARVELOS");
}

QString LeggiImpostazione(const QString &chiave, const QString &predefinito)
{
    const QString valore = UserStore::read(Sezione, chiave);
    return valore.isNull() ? predefinito : valore;
}

FileWrite::Result SalvaImpostazioni(const QList<QPair<QString, QString>> &valori)
{
    return UserStore::write(Sezione, valori);
}

void AvvisaImpostazioniNonSalvate(const FileWrite::Result &esito)
{
    MessageBox::show(QStringLiteral("Impostazioni non salvate: ") + esito.description(), MsgButtons::Ok, MsgIcon::Critical,
                     QStringLiteral("Salvataggio dati"));
}

FileWrite::Result SalvaImpostazioniEIni(const clsFileINI &ini, const QList<ValoreIni> &valoriIni,
                                        const QList<QPair<QString, QString>> &valoriStore)
{
    const UserStore::Snapshot prima = UserStore::snapshot();
    if (!valoriStore.isEmpty())
        if (const FileWrite::Result esito = SalvaImpostazioni(valoriStore); !esito)
            return esito;
    if (valoriIni.isEmpty())
        return {};
    const FileWrite::Result esito = ini.ScriviValori(valoriIni);
    if (!esito && !valoriStore.isEmpty()) {
        // Should the store refuse its old bytes too, the file's failure is still the one to tell.
        [[maybe_unused]] const FileWrite::Result rimesso = UserStore::restore(prima);
    }
    return esito;
}
