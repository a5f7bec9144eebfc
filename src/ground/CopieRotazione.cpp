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
#include <QThread>

#include <cerrno>
#include <dirent.h>
#include <optional>
#include <vector>

#include <sqlite3.h>


namespace {

FileWrite::Result scriviMarker(const QString &percorso)
{
    return FileWrite::replace(percorso, (QStringLiteral("\"ultimo backup\"") + crlf).toLatin1());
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

QString NonBaseDatiDelProgramma(const QString &nome)
{
    return QStringLiteral("'%1' non è una base dati del programma, o ha un'altra password.").arg(nome);
}

QString Illeggibile(const QString &nome)
{
    return QStringLiteral("'%1' è danneggiata: alcune sue pagine non possono essere lette.").arg(nome);
}

// How long a copy waits for another connection's write to end.
constexpr int AttesaMs = 2000;

// The side files that carry a database's last writes; -shm is only their index.
const char *const Giornali[] = {"-journal", "-wal"};
const char *const FileAccanto[] = {"-journal", "-wal", "-shm"};

// The error number of a copy, with its text (the standard one when none is given) into *descrizione.
int esitoCopia(int numero, const QString &testo, QString *descrizione)
{
    if (descrizione)
        *descrizione = testo.isEmpty() ? TestoErrore(numero) : testo;
    return numero;
}

// A failed read of a database that opened with the key: a page that fails the engine's check (its
// codec's error), or a file cut short.
bool letturaFallita(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_ERROR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    case SQLITE_IOERR:
        return rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ;
    default:
        return false;
    }
}

// A failed copy: its number and text, and whether it was the source that could not be read to the end.
struct Esito {
    int numero = 0;
    QString testo;
    bool illeggibile = false;
};

Esito esitoDaSqlite(int rc, sqlite3 *db, const QString &percorso, EngineUse uso)
{
    const DbError e = engineError(rc, db, percorso, uso);
    return {e.number(), e.number() == DbErr::FileInUse || e.number() == DbErr::DiskFull ? e.description() : QString()};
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

// Copies the whole of src into dst through the database's own backup; the SQLite result.
int backupIntero(sqlite3 *src, sqlite3 *dst)
{
    sqlite3_backup *bk = sqlite3_backup_init(dst, "main", src, "main");
    if (!bk)
        return sqlite3_extended_errcode(dst);
    int rc;
    do {
        rc = sqlite3_backup_step(bk, -1);
    } while (rc == SQLITE_OK);
    const int fine = sqlite3_backup_finish(bk);
    return rc != SQLITE_DONE ? rc : fine;
}

// A new database file at destinazione holding what src (the database sorgente) holds, with the same key.
// Nothing is left at destinazione on failure.
Esito copiaInNuovoFile(sqlite3 *src, const QString &sorgente, const QString &destinazione, const QByteArray &chiave)
{
    // The engine would create a new database through a link standing under the name: its target.
    QFile::remove(destinazione);
    sqlite3 *dst = nullptr;
    Esito esito;
    int rc = EngineFiles::open(destinazione, &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (rc != SQLITE_OK) {
        esito = esitoDaSqlite(rc, dst, destinazione, EngineUse::Writing);
    } else {
        sqlite3_key(dst, chiave.constData(), chiave.size());
        rc = backupIntero(src, dst);
        if (rc == SQLITE_OK)
            esito = {};
        else if (letturaFallita(rc))
            esito = {RuntimeError::DeviceIoError, Illeggibile(QFileInfo(sorgente).fileName()), true};
        else
            esito = esitoDaSqlite(rc, dst, engineBusy(rc) ? sorgente : destinazione, EngineUse::Writing);
    }
    sqlite3_close(dst);
    if (esito.numero != 0) {
        QFile::remove(destinazione);
        QFile::remove(destinazione + QStringLiteral("-journal"));
    }
    return esito;
}

// The bytes of sorgente over destinazione, which stands whole until the copy is complete, prepared in
// out (committed by the caller); 0 or the error number.
int preparaCopiaByte(const QString &sorgente, FileWrite::Replacement &out)
{
    QFile in(sorgente);
    if (!in.open(QIODevice::ReadOnly))
        return RuntimeError::FileNotFound;
    FileWrite::Result scritto = out.open();
    while (scritto && !in.atEnd()) {
        const QByteArray blocco = in.read(1 << 20);
        scritto = blocco.isEmpty() ? FileWrite::Result::fromErrno(EIO) : out.write(blocco);
    }
    if (scritto)
        scritto = out.prepare();
    return scritto.number();
}

// The same for a database file read through the descriptor that holds it.
int preparaCopiaTenuta(sqlite3_file *file, FileWrite::Replacement &out)
{
    sqlite3_int64 dimensione = 0;
    if (file->pMethods->xFileSize(file, &dimensione) != SQLITE_OK)
        return RuntimeError::DeviceIoError;
    FileWrite::Result scritto = out.open();
    QByteArray blocco(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 da = 0; scritto && da < dimensione;) {
        const int n = int(qMin<sqlite3_int64>(blocco.size(), dimensione - da));
        if (file->pMethods->xRead(file, blocco.data(), n, da) != SQLITE_OK)
            return RuntimeError::DeviceIoError;
        scritto = out.write(QByteArrayView(blocco.constData(), n));
        da += n;
    }
    if (scritto)
        scritto = out.prepare();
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

// Removes the side files of a database (or of a copy about to take its name); 0 or 75.
int rimuoviFileAccanto(const QString &percorso, QString *descrizione)
{
    for (const char *lato : FileAccanto) {
        const QString file = percorso + QLatin1String(lato);
        if ((QFileInfo(file).isSymLink() || QFileInfo::exists(file)) && !QFile::remove(file))
            return esitoCopia(RuntimeError::PathFileAccessError,
                              QStringLiteral("Impossibile rimuovere '%1'.").arg(file), descrizione);
    }
    return 0;
}

// Keeps the held database at copia before it is replaced. Read with the key to the end, it is kept as last
// committed, through its own backup, and the copy must pass the integrity check unless the database itself
// fails it. Otherwise (a database the key does not read, or one with a page that cannot be read) it is kept
// as it stands, read through the descriptor that holds it, with the journals that carry its last writes,
// so that whoever opens the copy finds it as the live database would be found. The copy is made under a work
// file beside copia and renamed over an earlier copy only once whole. 0 or the error number.
int conservaCopia(BaseDatiTenuta &tenuta, sqlite3 *db, sqlite3_file *file, const QString &copia,
                  const QByteArray &chiave, QString *descrizione)
{
    auto esito = [descrizione](int numero, const QString &testo) { return esitoCopia(numero, testo, descrizione); };
    const QString nome = QFileInfo(tenuta.percorso()).fileName();
    // An earlier copy's journal would be played into the new one: it goes, while nobody holds that copy.
    std::optional<EngineFiles::ExclusiveLock> precedente;
    if (QFileInfo::exists(copia)) {
        precedente.emplace(copia);
        if (precedente->busy())
            return esito(DbErr::FileInUse, fileInUseError(copia).description());
    }
    const QString cartella = QFileInfo(copia).absolutePath();
    FileWrite::removeLeftovers(cartella);
    const FileWrite::WorkFile lavoro(cartella);
    if (!lavoro.isValid())
        return esito(lavoro.result().number(), lavoro.result().description());
    const QString provvisoria = lavoro.companion(QStringLiteral(".db"));

    if (db) {
        const Esito fatta = copiaInNuovoFile(db, tenuta.percorso(), provvisoria, chiave);
        if (fatta.numero != 0 && !fatta.illeggibile)
            return esito(fatta.numero, fatta.testo);
        if (fatta.numero == 0) {
            // Written with the key a moment ago: a copy that does not read back as the database does is damaged.
            if (!VerificaBaseDati(provvisoria, chiave) && integra(db))
                return esito(RuntimeError::DeviceIoError,
                             QStringLiteral("La nuova copia di '%1' per la cartella '%2' è danneggiata: la copia "
                                            "precedente resta com'era.")
                                 .arg(nome, QFileInfo(QFileInfo(copia).path()).fileName()));
            if (const int numero = rimuoviFileAccanto(copia, descrizione))
                return numero;
            if (const FileWrite::Result r = FileWrite::renameOver(provvisoria, copia); !r)
                return esito(r.number(), r.description());
            return 0;
        }
        // A page that cannot be read: the file itself, read through the connection that holds it; the
        // journal of a workstation that died in a transaction was rolled back when it opened.
        sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    }
    if (!file)
        return esito(RuntimeError::PermissionDenied, QString());
    FileWrite::Replacement principale(copia);
    std::vector<std::unique_ptr<FileWrite::Replacement>> giornali;
    if (const int numero = preparaCopiaTenuta(file, principale))
        return esito(numero, QString());
    if (!db) {
        for (const char *lato : Giornali) {
            const QString giornale = tenuta.percorso() + QLatin1String(lato);
            if (!QFileInfo(giornale).isFile())
                continue;
            giornali.push_back(std::make_unique<FileWrite::Replacement>(copia + QLatin1String(lato)));
            if (const int numero = preparaCopiaByte(giornale, *giornali.back()))
                return esito(numero, QString());
        }
    }
    if (const int numero = rimuoviFileAccanto(copia, descrizione))
        return numero;
    // The journals are in place before the file they belong to; should the file not follow, they go.
    for (const auto &g : giornali) {
        if (const FileWrite::Result r = g->commit(); !r)
            return esito(r.number(), r.description());
    }
    if (const FileWrite::Result r = principale.commit(); !r) {
        rimuoviFileAccanto(copia, nullptr);
        return esito(r.number(), r.description());
    }
    return 0;
}

}

namespace {

// Waits for a lock by trying again every millisecond, up to AttesaMs: a writer elsewhere that leaves the
// database free only for a moment between its transactions would keep out a wait in longer steps.
int attesaFitta(void *, int tentativi)
{
    if (tentativi >= AttesaMs)
        return 0;
    QThread::msleep(1);
    return 1;
}

}

BaseDatiTenuta::BaseDatiTenuta(const QString &percorso, const QByteArray &chiave) : m_percorso(percorso), m_chiave(chiave)
{
    if (!QFileInfo(percorso).isFile())
        return;
    // In the exclusive locking mode the connection keeps every lock it takes until it closes: the exclusive
    // one, taken here, lasts through the copy and the replacement.
    sqlite3 *db = nullptr;
    int rc = EngineFiles::open(percorso, &db, SQLITE_OPEN_READWRITE);
    if (rc == SQLITE_OK) {
        sqlite3_key(db, chiave.constData(), chiave.size());
        sqlite3_busy_handler(db, &attesaFitta, nullptr);
        rc = sqlite3_exec(db,
                          "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master; COMMIT",
                          nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        m_db = db;
        return;
    }
    sqlite3_close(db);
    if (engineBusy(rc)) {
        m_esito = DbErr::FileInUse;
        return;
    }
    // Not read with the key: held without reading it.
    m_presa = std::make_unique<EngineFiles::ExclusiveLock>(percorso);
    if (m_presa->busy())
        m_esito = DbErr::FileInUse;
}

BaseDatiTenuta::~BaseDatiTenuta()
{
    sqlite3_close(m_db);
}

int CopiaConsistenteDB(const QString &sorgente, const QString &destinazione, const QByteArray &chiave,
                       QString *descrizione)
{
    auto esito = [descrizione](int numero, const QString &testo) { return esitoCopia(numero, testo, descrizione); };
    if (!QFileInfo(sorgente).isFile())
        return esito(RuntimeError::FileNotFound, QString());

    // Opened for writing, so that a journal left by a workstation killed in a transaction is rolled back
    // before the copy: a read-only connection cannot, and would copy nothing.
    sqlite3 *src = nullptr;
    const int rc = apriConChiave(sorgente, SQLITE_OPEN_READWRITE, chiave, &src);
    if (rc != SQLITE_OK) {
        // The engine's own text is English: the user reads what the refusal means for them.
        if ((rc & 0xff) == SQLITE_NOTADB)
            return esito(RuntimeError::DeviceIoError, NonBaseDatiDelProgramma(QFileInfo(sorgente).fileName()));
        if (letturaFallita(rc))
            return esito(RuntimeError::DeviceIoError, Illeggibile(QFileInfo(sorgente).fileName()));
        const Esito e = esitoDaSqlite(rc, nullptr, sorgente, EngineUse::Reading);
        return esito(e.numero, e.testo);
    }
    const Esito fatta = copiaInNuovoFile(src, sorgente, destinazione, chiave);
    sqlite3_close(src);
    return fatta.numero == 0 ? 0 : esito(fatta.numero, fatta.testo);
}

bool VerificaBaseDati(const QString &percorso, const QByteArray &chiave, QString *descrizione, const QString &nome)
{
    auto esito = [descrizione](const QString &testo) {
        if (descrizione)
            *descrizione = testo;
        return false;
    };
    const QFileInfo info(percorso);
    const QString mostrato = nome.isEmpty() ? info.fileName() : nome;
    if (info.isSymLink() || !info.isFile())
        return esito(QStringLiteral("'%1' non è un file ordinario.").arg(mostrato));
    sqlite3 *db = nullptr;
    if (EngineFiles::open(percorso, &db, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        sqlite3_close(db);
        return esito(QStringLiteral("Impossibile aprire '%1'.").arg(mostrato));
    }
    sqlite3_key(db, chiave.constData(), chiave.size());
    sqlite3_busy_timeout(db, AttesaMs);
    QString motivo;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    if (engineBusy(rc))
        motivo = QStringLiteral("'%1' è in uso da un'altra postazione o da un altro programma (errore %2).")
                     .arg(mostrato)
                     .arg(DbErr::FileInUse);
    else if (rc != SQLITE_ROW || sqlite3_column_int(st, 0) == 0)
        motivo = NonBaseDatiDelProgramma(mostrato);
    sqlite3_finalize(st);
    if (motivo.isEmpty() && !integra(db))
        motivo = QStringLiteral("'%1' è danneggiata: non supera il controllo di integrità.").arg(mostrato);
    sqlite3_close(db);
    if (!motivo.isEmpty())
        return esito(motivo);
    return true;
}

int RipristinaConsistenteDB(const QString &sorgente, BaseDatiTenuta &tenuta, QString *descrizione, const QString &copia)
{
    auto esito = [descrizione](int numero, const QString &testo) { return esitoCopia(numero, testo, descrizione); };
    const QString destinazione = tenuta.percorso();
    if (tenuta.esito() != 0)
        return esito(tenuta.esito(), fileInUseError(destinazione).description());
    if (!QFileInfo(sorgente).isFile())
        return esito(RuntimeError::FileNotFound, QString());

    if (!tenuta.m_db) {
        // Nothing to write into: a whole copy takes the file's place. The old file's journal, which would be
        // played back into the new one, goes with the old file.
        const QString cartella = QFileInfo(destinazione).absolutePath();
        FileWrite::removeLeftovers(cartella);
        const FileWrite::WorkFile lavoro(cartella);
        if (!lavoro.isValid())
            return esito(lavoro.result().number(), lavoro.result().description());
        const QString provvisoria = lavoro.companion(QStringLiteral(".db"));
        int numero = CopiaConsistenteDB(sorgente, provvisoria, tenuta.m_chiave, descrizione);
        if (numero == 0 && !copia.isEmpty() && QFileInfo(destinazione).isFile())
            numero = conservaCopia(tenuta, nullptr, tenuta.m_presa ? tenuta.m_presa->file() : nullptr, copia,
                                   tenuta.m_chiave, descrizione);
        if (numero == 0)
            numero = rimuoviFileAccanto(destinazione, descrizione);
        if (numero == 0) {
            if (const FileWrite::Result r = FileWrite::renameOver(provvisoria, destinazione); !r)
                numero = esito(r.number(), r.description());
        }
        return numero;
    }

    int numero = copia.isEmpty() ? 0 : conservaCopia(tenuta, tenuta.m_db, nullptr, copia, tenuta.m_chiave, descrizione);
    if (numero != 0)
        return numero;
    sqlite3 *src = nullptr;
    int rc = apriConChiave(sorgente, SQLITE_OPEN_READONLY, tenuta.m_chiave, &src);
    Esito fatto;
    if (rc != SQLITE_OK) {
        fatto = esitoDaSqlite(rc, nullptr, sorgente, EngineUse::Reading);
    } else {
        rc = backupIntero(src, tenuta.m_db);
        // A file in WAL mode keeps it through the copy; a shared network folder needs the rollback journal.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(tenuta.m_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fatto = esitoDaSqlite(rc, tenuta.m_db, destinazione, EngineUse::Writing);
    }
    sqlite3_close(src);
    return fatto.numero == 0 ? 0 : esito(fatto.numero, fatto.testo);
}

namespace {

// Why the folder's files cannot be listed, naming it; "" when they can.
QString NonElencabile(const QString &cartella)
{
    DIR *d = ::opendir(QFile::encodeName(cartella).constData());
    if (d) {
        ::closedir(d);
        return QString();
    }
    return QStringLiteral("Impossibile elencare i file della cartella '%1': %2.")
        .arg(cartella, FileWrite::Result::fromErrno(errno != 0 ? errno : EIO).description());
}

}

bool CopiaDiRiserva(const QString &cartella, const QString &fileDB, const QByteArray &chiave)
{
    // The marker is found by listing the folder: in one that may be written but not read none would be
    // found, and every exit would write backup.001 over the copy of the exit before. Nothing is written.
    if (const QString rifiuto = NonElencabile(cartella); !rifiuto.isEmpty()) {
        MessageBox::show(QStringLiteral("Errore  %1 -> ").arg(RuntimeError::PathFileAccessError) + rifiuto,
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Errore nella copia di riserva"));
        return false;
    }
    Hourglass::set(true);
    const QDir dir(cartella);
    // The work files of exits cut short, each as large as the database.
    FileWrite::removeLeftovers(cartella);
    const SceltaCopia scelta = ScegliCopiaDiRiserva(PrimoMarker(cartella));
    const QString copia = dir.filePath(scelta.copia);

    QString descrizione;
    int numero = 0;
    {
        const FileWrite::WorkFile lavoro(cartella);
        const QString provvisoria = lavoro.companion(QStringLiteral(".db"));
        // The copy not written is told (as 75, or 61): only a database in use (70, 3045) ends quietly.
        FileWrite::Result scritto = lavoro.result();
        if (scritto)
            numero = CopiaConsistenteDB(fileDB, provvisoria, chiave, &descrizione);
        if (scritto && numero == 0)
            scritto = FileWrite::renameOver(provvisoria, copia);
        if (!scritto) {
            numero = scritto.diskFull() ? RuntimeError::DiskFull : RuntimeError::PathFileAccessError;
            descrizione = TestoErrore(numero);
        }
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
