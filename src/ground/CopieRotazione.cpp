#include "ground/CopieRotazione.h"

#include "platform/Connection.h"
#include "platform/EngineFiles.h"
#include "platform/FileWrite.h"
#include "platform/LineEnds.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <optional>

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
        return DbErr::FileInUse;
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

QString NonBaseDatiDelProgramma(const QString &percorso)
{
    return QStringLiteral("'%1' non è una base dati del programma, o ha un'altra password.").arg(QFileInfo(percorso).fileName());
}

// How long a copy waits for another connection's write to end.
constexpr int AttesaMs = 2000;

// The side files that carry a database's last writes; -shm is only their index.
const char *const Giornali[] = {"-journal", "-wal"};
const char *const FileAccanto[] = {"-journal", "-wal", "-shm"};

bool occupato(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// The error number of a copy, with its text (the standard one when none is given) into *descrizione.
int esitoCopia(int numero, const QString &testo, QString *descrizione)
{
    if (descrizione)
        *descrizione = testo.isEmpty() ? TestoErrore(numero) : testo;
    return numero;
}

// Opens a database with the key and reads its catalogue: that proves the key and, on a connection that may
// write, rolls back the journal of a connection that died inside a transaction, so that what is read is
// the database as last committed. The SQLite result; *db is null unless it is SQLITE_OK.
int apriConChiave(const QString &percorso, int flags, const QByteArray &chiave, sqlite3 **db)
{
    *db = nullptr;
    int rc = EngineFiles::open(percorso, db, flags);
    if (rc == SQLITE_OK) {
        sqlite3_key(*db, chiave.constData(), chiave.size());
        sqlite3_busy_timeout(*db, AttesaMs);
        rc = sqlite3_exec(*db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(*db);
        *db = nullptr;
    }
    return rc;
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
    const int fine = sqlite3_backup_finish(bk);
    if (rc != SQLITE_DONE)
        return numeroDaSqlite(rc, false, dst);
    return fine == SQLITE_OK ? 0 : numeroDaSqlite(fine, false, dst);
}

// A new database file at destinazione holding what src holds, with the same key; 0 or the error number.
// Nothing is left at destinazione on failure.
int copiaInNuovoFile(sqlite3 *src, const QString &destinazione, const QByteArray &chiave)
{
    QFile::remove(destinazione);
    sqlite3 *dst = nullptr;
    int numero = 0;
    const int rc = EngineFiles::open(destinazione, &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (rc != SQLITE_OK) {
        numero = numeroDaSqlite(rc, false);
    } else {
        sqlite3_key(dst, chiave.constData(), chiave.size());
        numero = copiaConBackup(src, dst);
    }
    sqlite3_close(dst);
    if (numero != 0) {
        QFile::remove(destinazione);
        QFile::remove(destinazione + QStringLiteral("-journal"));
    }
    return numero;
}

// The bytes of sorgente over destinazione, which stands whole until the copy is complete; 0 or the
// error number.
int copiaByte(const QString &sorgente, const QString &destinazione)
{
    QFile in(sorgente);
    if (!in.open(QIODevice::ReadOnly))
        return 53;
    FileWrite::Replacement out(destinazione);
    FileWrite::Result scritto = out.open();
    while (scritto && !in.atEnd()) {
        const QByteArray blocco = in.read(1 << 20);
        scritto = blocco.isEmpty() ? FileWrite::Result::fromErrno(EIO) : out.write(blocco);
    }
    if (scritto)
        scritto = out.commit();
    return scritto.number();
}

// True when the open database passes the integrity check.
bool integra(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    QStringList righe;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            righe << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return righe == QStringList{QStringLiteral("ok")};
}

// Keeps the database percorsoDB at copia before it is replaced. Open with the key (db), it is kept as last
// committed, through its own backup, and the copy must pass the integrity check unless the database
// itself fails it. Not open (a database the key does not read), it is kept as it stands, with the
// journal that carries its last writes, so that whoever opens the copy finds it as the original would
// be found. The caller holds percorsoDB. 0 or the error number.
int conservaCopia(sqlite3 *db, const QString &percorsoDB, const QString &copia, const QByteArray &chiave,
                  QString *descrizione)
{
    auto esito = [descrizione](int numero, const QString &testo) { return esitoCopia(numero, testo, descrizione); };
    // An earlier copy's journal would be played into the new one: it goes, while nobody holds that copy.
    std::optional<EngineFiles::ExclusiveLock> precedente;
    if (QFileInfo::exists(copia)) {
        precedente.emplace(copia);
        if (precedente->busy())
            return esito(DbErr::FileInUse, fileInUseError(copia).description());
    }
    for (const char *lato : FileAccanto) {
        const QString file = copia + QLatin1String(lato);
        if (QFileInfo(file).isSymLink() || QFileInfo::exists(file)) {
            if (!QFile::remove(file))
                return esito(75, QStringLiteral("Impossibile rimuovere '%1'.").arg(file));
        }
    }
    if (!db) {
        // The journal is in place before the file it belongs to.
        for (const char *lato : Giornali) {
            const QString giornale = percorsoDB + QLatin1String(lato);
            if (QFileInfo(giornale).isFile()) {
                if (const int numero = copiaByte(giornale, copia + QLatin1String(lato)))
                    return esito(numero, QString());
            }
        }
        const int numero = copiaByte(percorsoDB, copia);
        return numero == 0 ? 0 : esito(numero, QString());
    }
    const QString provvisoria = copia + QStringLiteral(".tmp");
    int numero = copiaInNuovoFile(db, provvisoria, chiave);
    QString motivo;
    if (numero == 0 && !VerificaBaseDati(provvisoria, chiave, &motivo) && integra(db))
        numero = 57;
    if (numero == 0 && !FileWrite::renameOver(provvisoria, copia))
        numero = 75;
    if (numero != 0) {
        QFile::remove(provvisoria);
        QFile::remove(provvisoria + QStringLiteral("-journal"));
        return esito(numero, motivo);
    }
    return 0;
}

}

int CopiaConsistenteDB(const QString &sorgente, const QString &destinazione, const QByteArray &chiave,
                       QString *descrizione)
{
    auto esito = [descrizione](int numero, const QString &testo) { return esitoCopia(numero, testo, descrizione); };
    if (!QFileInfo(sorgente).isFile())
        return esito(53, QString());

    // Opened for writing, so that a journal left by a workstation killed in a transaction is rolled back
    // before the copy: a read-only connection cannot, and would copy nothing.
    sqlite3 *src = nullptr;
    const int rc = apriConChiave(sorgente, SQLITE_OPEN_READWRITE, chiave, &src);
    if (rc != SQLITE_OK) {
        if (occupato(rc))
            return esito(DbErr::FileInUse, fileInUseError(sorgente).description());
        // The engine's own text is English: the user reads what the refusal means for them.
        return esito(numeroDaSqlite(rc, true),
                     (rc & 0xff) == SQLITE_NOTADB ? NonBaseDatiDelProgramma(sorgente) : QString());
    }
    const int numero = copiaInNuovoFile(src, destinazione, chiave);
    sqlite3_close(src);
    if (numero == DbErr::FileInUse)
        return esito(numero, fileInUseError(sorgente).description());
    return numero == 0 ? 0 : esito(numero, QString());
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
    if (EngineFiles::open(percorso, &db, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        sqlite3_close(db);
        return esito(QStringLiteral("Impossibile aprire '%1'.").arg(info.fileName()));
    }
    sqlite3_key(db, chiave.constData(), chiave.size());
    sqlite3_busy_timeout(db, AttesaMs);
    QString motivo;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    if (occupato(rc))
        motivo = QStringLiteral("'%1' è in uso da un'altra postazione o da un altro programma (errore %2).")
                     .arg(info.fileName())
                     .arg(DbErr::FileInUse);
    else if (rc != SQLITE_ROW || sqlite3_column_int(st, 0) == 0)
        motivo = NonBaseDatiDelProgramma(percorso);
    sqlite3_finalize(st);
    if (motivo.isEmpty() && !integra(db))
        motivo = QStringLiteral("'%1' è danneggiata: non supera il controllo di integrità.").arg(info.fileName());
    sqlite3_close(db);
    if (!motivo.isEmpty())
        return esito(motivo);
    return true;
}

int RipristinaConsistenteDB(const QString &sorgente, const QString &destinazione, const QByteArray &chiave,
                            QString *descrizione, const QString &copia)
{
    auto esito = [descrizione](int numero, const QString &testo) { return esitoCopia(numero, testo, descrizione); };
    if (!QFileInfo(sorgente).isFile())
        return esito(53, QString());

    sqlite3 *dst = nullptr;
    const int rc = QFileInfo(destinazione).isFile() ? apriConChiave(destinazione, SQLITE_OPEN_READWRITE, chiave, &dst)
                                                    : SQLITE_CANTOPEN;
    // Held by a connection that is not the program's (another program, a share that does not carry the
    // program's lock): nothing of it is touched.
    if (occupato(rc))
        return esito(DbErr::FileInUse, fileInUseError(destinazione).description());
    if (rc != SQLITE_OK) {
        // Nothing to write into: a whole copy takes the file's place. The old file's journal, which would be
        // played back into the new one, goes with the old file, and only while nobody holds it.
        std::optional<EngineFiles::ExclusiveLock> presa;
        if (QFileInfo(destinazione).isFile()) {
            presa.emplace(destinazione);
            if (presa->busy())
                return esito(DbErr::FileInUse, fileInUseError(destinazione).description());
        }
        const QString provvisoria = destinazione + QStringLiteral(".ripristino");
        int numero = CopiaConsistenteDB(sorgente, provvisoria, chiave, descrizione);
        if (numero == 0 && !copia.isEmpty() && QFileInfo(destinazione).isFile())
            numero = conservaCopia(nullptr, destinazione, copia, chiave, descrizione);
        for (const char *lato : FileAccanto) {
            const QString file = destinazione + QLatin1String(lato);
            if (numero == 0 && (QFileInfo(file).isSymLink() || QFileInfo::exists(file)) && !QFile::remove(file))
                numero = esito(75, QStringLiteral("Impossibile rimuovere '%1'.").arg(file));
        }
        if (numero == 0 && !FileWrite::renameOver(provvisoria, destinazione))
            numero = esito(75, QString());
        if (numero != 0)
            QFile::remove(provvisoria);
        return numero;
    }

    int numero = copia.isEmpty() ? 0 : conservaCopia(dst, destinazione, copia, chiave, descrizione);
    if (numero != 0) {
        sqlite3_close(dst);
        return numero;
    }
    sqlite3 *src = nullptr;
    const int aperta = apriConChiave(sorgente, SQLITE_OPEN_READONLY, chiave, &src);
    numero = aperta != SQLITE_OK ? numeroDaSqlite(aperta, true) : copiaConBackup(src, dst);
    sqlite3_close(src);
    // A file in WAL mode keeps it through the copy; a shared network folder needs the rollback journal.
    if (numero == 0) {
        const int modo = sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (modo != SQLITE_OK)
            numero = numeroDaSqlite(modo, false, dst);
    }
    sqlite3_close(dst);
    if (numero == DbErr::FileInUse)
        return esito(numero, fileInUseError(destinazione).description());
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
        // A marker refused is told (as 75): only a database in use (70, 3045) ends quietly.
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
    if (numero != 0 && numero != 70 && numero != DbErr::FileInUse)
        MessageBox::show(QStringLiteral("Errore  ") + QString::number(numero) + QStringLiteral(" -> ") + descrizione,
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Errore nella copia di riserva"));
    return numero == 0;
}
