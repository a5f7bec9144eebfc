/*
 * Reads and writes the user's preferences in the UserStore section "KARVELOS". It also saves store
 * values together with settings-file values. Both new contents are composed first, each is written
 * to its replacement and prepared, and only then are the replacements committed, the store before
 * the settings file.
 */
#include "ground/UserSettings.h"

#include "platform/MessageBox.h"
#include "platform/UserStore.h"

namespace {
const QString Sezione = QStringLiteral("KARVELOS");
}

QString LeggiImpostazione(const QString &chiave, const QString &predefinito)
{
    const QString valore = UserStore::read(Sezione, chiave);
    // Only a null result means "never saved". A stored empty string is returned as it is, not
    // replaced by predefinito.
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
    // The lock lives until the function returns, covering the compose and the commit. Its failure
    // matters only when there are store values to write.
    const UserStore::Lock blocco;
    if (!valoriStore.isEmpty() && !blocco.result())
        return blocco.result();
    // Both new contents are made and put whole on the disk under temporary names first; only then do the
    // two renames, which need no room, take the names.
    QByteArray store;
    QString percorsoIni;
    QByteArray contenutoIni;
    // Composing fails before any file is opened, so a value the settings file cannot hold leaves
    // both files untouched.
    if (!valoriStore.isEmpty())
        if (const FileWrite::Result composto = UserStore::compose(Sezione, valoriStore, store); !composto)
            return composto;
    if (!valoriIni.isEmpty())
        if (const FileWrite::Result composto = ini.ComponiValori(valoriIni, percorsoIni, contenutoIni); !composto)
            return composto;
    FileWrite::Replacement nuovoStore(UserStore::path());
    // percorsoIni stays empty when there are no settings-file values. nuovoIni is then never
    // opened or committed.
    FileWrite::Replacement nuovoIni(percorsoIni);
    const auto prepara = [](FileWrite::Replacement &file, const QByteArray &contenuto) {
        FileWrite::Result esito = file.open();
        if (esito)
            esito = file.write(contenuto);
        if (esito)
            esito = file.prepare();
        return esito;
    };
    // Any failure in open, write or prepare returns before either commit, so neither name gets its
    // new content.
    if (!valoriStore.isEmpty())
        if (const FileWrite::Result pronto = prepara(nuovoStore, store); !pronto)
            return pronto;
    if (!valoriIni.isEmpty())
        if (const FileWrite::Result pronto = prepara(nuovoIni, contenutoIni); !pronto)
            return pronto;
    // The store is committed first. The settings file is committed only if that succeeded.
    if (!valoriStore.isEmpty())
        if (const FileWrite::Result fatto = nuovoStore.commit(); !fatto)
            return fatto;
    return valoriIni.isEmpty() ? FileWrite::Result() : nuovoIni.commit();
}
