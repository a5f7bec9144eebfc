#pragma once
// The settings file (KARVELOS.INI) with the rules of the Windows profile functions: sections and keys
// matched ignoring case, every other line and comment kept on write, values cut to 254 characters,
// Windows-1252 text with CR LF ends. No cache: every call reads or writes the file.
#include "platform/FileWrite.h"

#include <QList>
#include <QString>

// One value of a settings file, for a save of several at once.
struct ValoreIni
{
    QString sezione;
    QString chiave;
    QString valore;
};

class clsFileINI
{
public:
    QString NomeFile() const { return m_nomeFile; }
    // A value without "." gets ".ini"; then a value without "/" (a "\" counts as "/") gets the
    // program folder and "/" in front.
    void setNomeFile(const QString &strValore);
    QString Sezione() const { return m_sezione; }
    void setSezione(const QString &strValore) { m_sezione = strValore; }

    // Writes strChiave=strValore in the current section, creating the file, the section or the key.
    // Non-zero on success, 0 on failure (a full disk included), the file then left as it was; a
    // section, key or value holding CR or LF, or a character outside the code page, is refused (0)
    // in the same way.
    qint32 Scrivi(const QString &strChiave, const QString &strValore);
    // Why the last Scrivi failed ("Disco pieno" ...), for a caller that tells the user; ok after a write.
    FileWrite::Result EsitoScrittura() const { return m_esito; }
    // The value of strChiave in the current section (at most 254 characters), or strDefault when the
    // file, the section or the key is missing.
    QString Leggi(const QString &strChiave, const QString &strDefault) const;
    // Writes every value, each in its own section, in one replace of the file: all of them or, on a
    // failure or a refused value (as for Scrivi), none.
    FileWrite::Result ScriviValori(const QList<ValoreIni> &valori) const;
    // The same, up to the file's new content, for a caller that writes it together with another file.
    FileWrite::Result ComponiValori(const QList<ValoreIni> &valori, QString &percorso, QByteArray &contenuto) const;

private:

    QString m_nomeFile;
    QString m_sezione;
    FileWrite::Result m_esito;
};

// The program's shared settings object, created on first use; its file is set by the start-up.
clsFileINI &gFileIni();
// Releases the shared object; the next gFileIni() creates a fresh one with no file.
void RilasciaFileIni();

// The one fixed key byte of the scrambled settings ([CONNESSIONE]PWD, [BaseDati]PWDDB).
constexpr quint8 ChiaveIni = 128;

// Scrambles text with the key byte, character by character, on the Windows-1252 codes. Applying it
// twice with the same key gives the text back. The caller's text is consumed (empty on return).
QString XorStringa(QString &testo, quint8 chiave);
