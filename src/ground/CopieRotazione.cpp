#include "ground/CopieRotazione.h"

#include "platform/Connection.h"
#include "platform/FileWrite.h"
#include "platform/LineEnds.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>


namespace {

FileWrite::Result scriviMarker(const QString &percorso)
{
    return FileWrite::replace(percorso, (QStringLiteral("\"ultimo backup\"") + crlf).toLatin1());
}

// The error number of a failed database step; db, when given, tells a write refused for want of room.
int numeroDaSqlite(int rc, bool lettura, sqlite3 *db = nullptr)
{
    if (isDiskFull(rc, db))
        return RuntimeError::DiskFull;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return 70;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
        return lettura ? 70 : 75;
    default:
        return 57;
    }
}

}

SceltaCopia ScegliCopiaDiRiserva(const QString &primoMarker)
{
    const QString m = primoMarker.toUpper();
    if (m == QLatin1String("001.LST"))
        return {primoMarker, QStringLiteral("backup.002"), QStringLiteral("002.lst")};
    if (m == QLatin1String("002.LST"))
        return {primoMarker, QStringLiteral("backup.003"), QStringLiteral("003.lst")};
    if (m == QLatin1String("003.LST"))
        return {primoMarker, QStringLiteral("backup.001"), QStringLiteral("001.lst")};
    return {QString(), QStringLiteral("backup.001"), QStringLiteral("001.lst")};
}

QString PrimoMarker(const QString &cartella)
{
    QDir dir(cartella);
    dir.setNameFilters({QStringLiteral("00?.lst")});
    // Without QDir::CaseSensitive the pattern is matched ignoring case, like every name of the program folder.
    const QStringList nomi = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    return nomi.isEmpty() ? QString() : nomi.first();
}

QString TestoErrore(int numero)
{
    const QString testo = RuntimeError::descriptionOf(numero);
    return testo.isEmpty() ? QStringLiteral("Errore definito dall'applicazione o dall'oggetto") : testo;
}

namespace {

// The error number of a copy, with its text (the standard one when none is given) into *descrizione.
int esitoCopia(int numero, const QString &testo, QString *descrizione)
{
    if (descrizione)
        *descrizione = testo.isEmpty() ? TestoErrore(numero) : testo;
    return numero;
}

// Copies the whole of src into dst through the database's own backup; 0 or the error number.
int copiaConBackup(sqlite3 *src, sqlite3 *dst)
{
    sqlite3_backup *bk = sqlite3_backup_init(dst, "main", src, "main");
    if (!bk)
        return numeroDaSqlite(sqlite3_extended_errcode(dst), false, dst);
    int rc;
    do {
        rc = sqlite3_backup_step(bk, -1);
    } while (rc == SQLITE_OK);
    const bool sorgenteOccupata = (rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int fine = sqlite3_backup_finish(bk);
    if (rc != SQLITE_DONE)
        return sorgenteOccupata ? 70 : numeroDaSqlite(rc, false, dst);
    return fine == SQLITE_OK ? 0 : numeroDaSqlite(fine, false, dst);
}

}

int CopiaConsistenteDB(const QString &sorgente, const QString &destinazione, const QByteArray &chiave,
                       QString *descrizione)
{
    auto esito = [descrizione](int numero, const QString &testo) { return esitoCopia(numero, testo, descrizione); };
    if (!QFileInfo(sorgente).isFile())
        return esito(53, QString());

    sqlite3 *src = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(sorgente).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(src);
        return esito(numeroDaSqlite(rc, true), QString());
    }
    sqlite3_key(src, chiave.constData(), chiave.size());
    sqlite3_busy_timeout(src, 2000);
    // Reading the schema proves the key before anything is written.
    rc = sqlite3_exec(src, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(src));
        sqlite3_close(src);
        return esito(numeroDaSqlite(rc, true), (rc & 0xff) == SQLITE_NOTADB ? msg : QString());
    }

    QFile::remove(destinazione);
    sqlite3 *dst = nullptr;
    rc = sqlite3_open_v2(QFile::encodeName(destinazione).constData(), &dst,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(dst);
        sqlite3_close(src);
        QFile::remove(destinazione);
        return esito(numeroDaSqlite(rc, false), QString());
    }
    sqlite3_key(dst, chiave.constData(), chiave.size());

    const int numero = copiaConBackup(src, dst);
    sqlite3_close(dst);
    sqlite3_close(src);
    if (numero != 0) {
        QFile::remove(destinazione);
        QFile::remove(destinazione + QStringLiteral("-journal"));
        return esito(numero, QString());
    }
    return 0;
}

bool VerificaBaseDati(const QString &percorso, const QByteArray &chiave, QString *descrizione)
{
    auto esito = [descrizione](const QString &testo) {
        if (descrizione)
            *descrizione = testo;
        return false;
    };
    const QFileInfo info(percorso);
    if (info.isSymLink() || !info.isFile())
        return esito(QStringLiteral("'%1' non è un file ordinario.").arg(info.fileName()));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return esito(QStringLiteral("Impossibile aprire '%1'.").arg(info.fileName()));
    }
    sqlite3_key(db, chiave.constData(), chiave.size());
    QString motivo;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) != SQLITE_OK
        || sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int(st, 0) == 0)
        motivo = QStringLiteral("'%1' non è una base dati del programma, o ha un'altra password.").arg(info.fileName());
    sqlite3_finalize(st);
    st = nullptr;
    if (motivo.isEmpty()) {
        // A sound database answers one row, "ok".
        QStringList righe;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                righe << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        if (righe != QStringList{QStringLiteral("ok")})
            motivo = QStringLiteral("'%1' è danneggiata: non supera il controllo di integrità.").arg(info.fileName());
    }
    sqlite3_close(db);
    if (!motivo.isEmpty())
        return esito(motivo);
    return true;
}

int RipristinaConsistenteDB(const QString &sorgente, const QString &destinazione, const QByteArray &chiave,
                            QString *descrizione)
{
    auto esito = [descrizione](int numero, const QString &testo) { return esitoCopia(numero, testo, descrizione); };
    if (!QFileInfo(sorgente).isFile())
        return esito(53, QString());

    sqlite3 *dst = nullptr;
    bool apribile = false;
    if (QFileInfo(destinazione).isFile()
        && sqlite3_open_v2(QFile::encodeName(destinazione).constData(), &dst, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_key(dst, chiave.constData(), chiave.size());
        sqlite3_busy_timeout(dst, 2000);
        apribile = sqlite3_exec(dst, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!apribile) {
        sqlite3_close(dst);
        // Nothing to write into: a whole copy takes the file's place, and the old file's journal,
        // which would be played back into the new one, goes too.
        const QString provvisoria = destinazione + QStringLiteral(".ripristino");
        const int numero = CopiaConsistenteDB(sorgente, provvisoria, chiave, descrizione);
        if (numero != 0)
            return numero;
        QFile::remove(destinazione + QStringLiteral("-journal"));
        if (!FileWrite::renameOver(provvisoria, destinazione)) {
            QFile::remove(provvisoria);
            return esito(75, QString());
        }
        return 0;
    }

    sqlite3 *src = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(sorgente).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_key(src, chiave.constData(), chiave.size());
        rc = sqlite3_exec(src, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    int numero = rc != SQLITE_OK ? numeroDaSqlite(rc, true) : copiaConBackup(src, dst);
    sqlite3_close(src);
    // A file in WAL mode keeps it through the copy; a shared network folder needs the rollback journal.
    if (numero == 0) {
        rc = sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            numero = numeroDaSqlite(rc, false, dst);
    }
    sqlite3_close(dst);
    return numero == 0 ? 0 : esito(numero, QString());
}

bool CopiaDiRiserva(const QString &cartella, const QString &fileDB, const QByteArray &chiave)
{
    Hourglass::set(true);
    const QDir dir(cartella);
    // The temporary copies of exits cut short, each as large as the database.
    for (const QString &nome : dir.entryList({QStringLiteral("backup.00?.tmp"), QStringLiteral("backup.00?.tmp-journal")},
                                             QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(nome));
    const SceltaCopia scelta = ScegliCopiaDiRiserva(PrimoMarker(cartella));
    const QString copia = dir.filePath(scelta.copia);
    const QString provvisoria = copia + QStringLiteral(".tmp");

    QString descrizione;
    int numero = CopiaConsistenteDB(fileDB, provvisoria, chiave, &descrizione);
    if (numero == 0 && !FileWrite::renameOver(provvisoria, copia)) {
        QFile::remove(provvisoria);
        numero = 75;
        descrizione = TestoErrore(numero);
    }
    if (numero == 0) {
        // The old marker becomes the new one in one rename, so one marker stands at every moment.
        const QString nuovo = dir.filePath(scelta.nuovoMarker);
        const bool ok = scelta.markerVecchio.isEmpty() || FileWrite::renameOver(dir.filePath(scelta.markerVecchio), nuovo);
        const FileWrite::Result marcato = ok ? scriviMarker(nuovo) : FileWrite::Result();
        // 70 is kept for a database in use, which ends quietly: any other failure here is told.
        numero = !ok || (!marcato && !marcato.diskFull()) ? 75 : marcato.number();
        if (numero == 0) {
            // Markers left over by an earlier crash would make the newest copy ambiguous.
            const QStringList tutti = dir.entryList({QStringLiteral("00?.lst")}, QDir::Files | QDir::Hidden);
            for (const QString &nome : tutti) {
                const QString n = nome.toUpper();
                if (nome != scelta.nuovoMarker
                    && (n == QLatin1String("001.LST") || n == QLatin1String("002.LST") || n == QLatin1String("003.LST")))
                    QFile::remove(dir.filePath(nome));
            }
        } else {
            descrizione = TestoErrore(numero);
        }
    }
    Hourglass::set(false);
    // A database held by another process is no fault of this exit: it ends quietly.
    if (numero != 0 && numero != 70)
        MessageBox::show(QStringLiteral("Errore  ") + QString::number(numero) + QStringLiteral(" -> ") + descrizione,
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Errore nella copia di riserva"));
    return numero == 0;
}
