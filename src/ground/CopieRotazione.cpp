#include "ground/CopieRotazione.h"

#include "platform/Connection.h"
#include "platform/EngineFiles.h"
#include "platform/FileWrite.h"
#include "platform/LineEnds.h"
#include "platform/MessageBox.h"

#include <QDeadlineTimer>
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
    return QStringLiteral("'%1' non è una base dati del programma, o ha un'altra password, o è danneggiata.").arg(nome);
}

QString Illeggibile(const QString &nome)
{
    return QStringLiteral("'%1' è danneggiata: alcune sue pagine non possono essere lette.").arg(nome);
}

// How long a copy waits for another connection's write to end.
constexpr int AttesaMs = 2000;

// The side files of a database: -journal and -wal carry its last writes, -shm is only their index.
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

// Puts a database file written a moment ago in the rollback journal mode: a copy of a database in WAL
// mode keeps it, and a shared network folder needs the rollback journal.
bool giornaleDiRollback(const QString &percorso, const QByteArray &chiave)
{
    sqlite3 *db = nullptr;
    bool ok = EngineFiles::open(percorso, &db, SQLITE_OPEN_READWRITE) == SQLITE_OK;
    sqlite3_stmt *st = nullptr;
    if (ok) {
        sqlite3_key(db, chiave.constData(), chiave.size());
        ok = sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &st, nullptr) == SQLITE_OK
             && sqlite3_step(st) == SQLITE_ROW
             && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "delete") == 0;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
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

// Writes the database sorgente into the held database db (at percorso) through its own backup, and
// leaves it in the rollback journal mode: a -wal and its -shm, even a dead workstation's, go with WAL
// mode. illeggibile when a page of db could not be read: the write was rolled back.
Esito scriviNellaTenuta(const QString &sorgente, sqlite3 *db, const QString &percorso, const QByteArray &chiave)
{
    sqlite3 *src = nullptr;
    int rc = apriConChiave(sorgente, SQLITE_OPEN_READONLY, chiave, &src);
    if (rc != SQLITE_OK)
        return esitoDaSqlite(rc, nullptr, sorgente, EngineUse::Reading);
    rc = backupIntero(src, db);
    sqlite3_close(src);
    if (rc != SQLITE_OK)
        return letturaFallita(rc) ? Esito{RuntimeError::DeviceIoError, Illeggibile(QFileInfo(percorso).fileName()), true}
                                  : esitoDaSqlite(rc, db, percorso, EngineUse::Writing);
    // A file in WAL mode keeps it through the backup; a shared network folder needs the rollback journal.
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(db);
    const bool rollback = rc == SQLITE_OK && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "delete") == 0;
    sqlite3_finalize(st);
    if (!rollback)
        return rc != SQLITE_OK ? esitoDaSqlite(rc, db, percorso, EngineUse::Writing) : Esito{RuntimeError::DeviceIoError, {}, false};
    return {};
}

} // namespace

// How a database is held for its replacement: by the engine's connection that read it with the key, or,
// for a file the key does not open, by the engine's lock taken through its file layer.
struct BaseDatiTenuta::Presa {
    sqlite3 *db = nullptr;
    std::unique_ptr<EngineFiles::ExclusiveLock> lock;
    ~Presa() { sqlite3_close(db); }
};

namespace {

int rinomina(const QString &da, const QString &a, QString *descrizione)
{
    const FileWrite::Result r = FileWrite::renameOver(da, a);
    return r ? 0 : esitoCopia(r.number(), r.description(), descrizione);
}

// The held database read with the key, kept as last committed through its own backup; the copy must
// pass the integrity check unless the database itself fails it. *illeggibile when a page of it cannot be
// read: nothing is kept then.
int conservaLetta(sqlite3 *db, const QString &percorso, const QString &copia, const QByteArray &chiave,
                  bool *illeggibile, QString *descrizione)
{
    const auto scrivi = [&](const QString &provvisoria, QString *d) {
        const Esito fatta = copiaInNuovoFile(db, percorso, provvisoria, chiave);
        *illeggibile = fatta.illeggibile;
        return fatta.numero == 0 ? 0 : esitoCopia(fatta.numero, fatta.testo, d);
    };
    const auto consegna = [&](const QString &provvisoria, QString *d) {
        // Written with the key a moment ago: a copy that does not read back as the database does is damaged.
        if (!VerificaBaseDati(provvisoria, chiave) && integra(db))
            return esitoCopia(RuntimeError::DeviceIoError,
                              QStringLiteral("La nuova copia di '%1' per la cartella '%2' è danneggiata: la copia "
                                             "precedente resta com'era.")
                                  .arg(QFileInfo(percorso).fileName(), QFileInfo(QFileInfo(copia).path()).fileName()),
                              d);
        if (const int numero = rimuoviFileAccanto(copia, d))
            return numero;
        return rinomina(provvisoria, copia, d);
    };
    const EsitoCopiaDB e = CopiaDBInLavoro(QFileInfo(copia).absolutePath(), scrivi, consegna);
    if (e.numero != 0 && descrizione)
        *descrizione = e.descrizione;
    return e.numero;
}

// The held file kept as it stands, read through the descriptor that holds it, with the side files named
// (those that carry its last writes), so that whoever opens the copy finds it as the live database would
// be found. The side files take their names before the file they belong to; should it not follow, they go.
int conservaComeSta(sqlite3_file *file, const QString &percorso, const QString &copia,
                    std::initializer_list<const char *> laterali, QString *descrizione)
{
    auto esito = [descrizione](int numero, const QString &testo) { return esitoCopia(numero, testo, descrizione); };
    if (!file)
        return esito(RuntimeError::PermissionDenied, QStringLiteral("%1 '%2'").arg(TestoErrore(70), percorso));
    FileWrite::Replacement principale(copia);
    std::vector<std::unique_ptr<FileWrite::Replacement>> giornali;
    if (const int numero = preparaCopiaTenuta(file, principale))
        return esito(numero, QStringLiteral("%1 '%2'").arg(TestoErrore(numero), numero == 57 ? percorso : copia));
    for (const char *lato : laterali) {
        const QString giornale = percorso + QLatin1String(lato);
        if (!QFileInfo(giornale).isFile())
            continue;
        giornali.push_back(std::make_unique<FileWrite::Replacement>(copia + QLatin1String(lato)));
        if (const int numero = preparaCopiaByte(giornale, *giornali.back()))
            return esito(numero, QStringLiteral("%1 '%2'").arg(TestoErrore(numero), copia + QLatin1String(lato)));
    }
    if (const int numero = rimuoviFileAccanto(copia, descrizione))
        return numero;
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

// Keeps the held database at copia before it is replaced: as last committed when the key reads it to the
// end, else as it stands with the side files that carry its last writes (its -wal; both journals for a
// file the key does not open, whose journal nobody rolled back). 0 or the error number.
int conservaCopia(const BaseDatiTenuta &tenuta, const BaseDatiTenuta::Presa &presa, const QString &copia,
                  const QByteArray &chiave, QString *descrizione)
{
    // An earlier copy's journal would be played into the new one: it goes as the new copy takes the name,
    // while nobody holds that copy.
    std::optional<EngineFiles::ExclusiveLock> precedente;
    if (QFileInfo::exists(copia)) {
        precedente.emplace(copia);
        if (precedente->busy())
            return esitoCopia(DbErr::FileInUse, fileInUseError(copia).description(), descrizione);
    }
    if (!presa.db)
        return conservaComeSta(presa.lock ? presa.lock->file() : nullptr, tenuta.percorso(), copia,
                               {"-journal", "-wal"}, descrizione);
    bool illeggibile = false;
    const int numero = conservaLetta(presa.db, tenuta.percorso(), copia, chiave, &illeggibile, descrizione);
    if (numero == 0 || !illeggibile)
        return numero;
    // A page that cannot be read: the file itself, read through the connection that holds it.
    sqlite3_file *file = nullptr;
    sqlite3_file_control(presa.db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    return conservaComeSta(file, tenuta.percorso(), copia, {"-wal"}, descrizione);
}

// Waits for another connection's transaction by trying again every millisecond, up to AttesaMs in all: a
// writer elsewhere that leaves the database free only for a moment between its transactions would keep
// out a wait in longer steps.
int attesaFitta(void *scadenza, int)
{
    if (static_cast<const QDeadlineTimer *>(scadenza)->hasExpired())
        return 0;
    QThread::msleep(1);
    return 1;
}

} // namespace

EsitoCopiaDB CopiaDBInLavoro(const QString &cartella, const PassoCopia &scrivi, const PassoCopia &consegna)
{
    using Fase = EsitoCopiaDB::Fase;
    FileWrite::removeLeftovers(cartella);
    const FileWrite::WorkFile lavoro(cartella);
    if (!lavoro.isValid())
        return {lavoro.result().number(), lavoro.result().description(), Fase::Cartella};
    const QString provvisoria = lavoro.companion(QStringLiteral(".db"));
    EsitoCopiaDB esito;
    esito.numero = scrivi(provvisoria, &esito.descrizione);
    if (esito.numero != 0) {
        esito.fase = Fase::Copia;
        return esito;
    }
    esito.numero = consegna(provvisoria, &esito.descrizione);
    esito.fase = esito.numero != 0 ? Fase::Consegna : Fase::Fatta;
    return esito;
}

PassoCopia CopiaDi(const QString &sorgente, const QByteArray &chiave)
{
    return [sorgente, chiave](const QString &copia, QString *descrizione) {
        return CopiaConsistenteDB(sorgente, copia, chiave, descrizione);
    };
}

PassoCopia RinominaSopra(const QString &destinazione)
{
    return [destinazione](const QString &copia, QString *descrizione) { return rinomina(copia, destinazione, descrizione); };
}

BaseDatiTenuta::BaseDatiTenuta(const QString &percorso, const QByteArray &chiave)
    : m_percorso(percorso), m_chiave(chiave), m_presa(std::make_unique<Presa>())
{
    if (!QFileInfo(percorso).isFile())
        return;
    auto rifiuta = [this](int numero, const QString &testo) {
        m_esito = numero;
        m_descrizione = testo;
    };
    const QDeadlineTimer scadenza(AttesaMs);
    sqlite3 *db = nullptr;
    int rc = EngineFiles::open(percorso, &db, SQLITE_OPEN_READWRITE);
    if (rc == SQLITE_OK) {
        sqlite3_key(db, chiave.constData(), chiave.size());
        sqlite3_busy_handler(db, &attesaFitta, const_cast<QDeadlineTimer *>(&scadenza));
        // Taken in the normal locking mode, a try that finds the database busy leaves no lock behind. Once
        // taken, the exclusive locking mode keeps it until the connection closes; a file in WAL mode is held
        // by the second transaction, which takes the file's own exclusive lock.
        rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM sqlite_master; COMMIT; "
                                  "BEGIN EXCLUSIVE; COMMIT",
                              nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1)
            rc = SQLITE_READONLY;
    }
    if (rc == SQLITE_OK) {
        // Held: nothing waits on it any more (the deadline goes with this call).
        sqlite3_busy_handler(db, nullptr, nullptr);
        m_presa->db = db;
        return;
    }
    sqlite3_close(db);
    if (engineBusy(rc)) {
        rifiuta(DbErr::FileInUse, fileInUseError(percorso).description());
        return;
    }
    // It is held to be replaced: a file this user may only read is not theirs to replace.
    if ((rc & 0xff) == SQLITE_READONLY) {
        rifiuta(RuntimeError::PermissionDenied, QStringLiteral("%1 '%2'").arg(TestoErrore(70), percorso));
        return;
    }
    // Not read with the key: held without reading it, for what is left of the wait.
    m_presa->lock = std::make_unique<EngineFiles::ExclusiveLock>(percorso, int(qMax<qint64>(0, scadenza.remainingTime())));
    if (m_presa->lock->busy())
        rifiuta(DbErr::FileInUse, fileInUseError(percorso).description());
}

BaseDatiTenuta::~BaseDatiTenuta() = default;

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
        return esito(tenuta.esito(), tenuta.descrizione());
    if (!QFileInfo(sorgente).isFile())
        return esito(RuntimeError::FileNotFound, QString());

    // The new content is made whole beside the database first, in the rollback journal mode.
    const auto scrivi = [&](const QString &provvisoria, QString *d) {
        int numero = CopiaConsistenteDB(sorgente, provvisoria, tenuta.m_chiave, d);
        if (numero == 0 && !giornaleDiRollback(provvisoria, tenuta.m_chiave))
            numero = esitoCopia(RuntimeError::DeviceIoError, QString(), d);
        return numero;
    };
    const auto consegna = [&](const QString &provvisoria, QString *d) {
        if (!copia.isEmpty() && QFileInfo(destinazione).isFile()) {
            if (const int numero = conservaCopia(tenuta, *tenuta.m_presa, copia, tenuta.m_chiave, d))
                return numero;
        }
        // Read with the key, it takes the new content through its own connection, so that the file stays
        // where others may have it open. The engine reads each page it overwrites, though: one it cannot read
        // ends that (rolled back), and the file is replaced as one the key does not open.
        if (tenuta.m_presa->db) {
            const Esito scritto = scriviNellaTenuta(provvisoria, tenuta.m_presa->db, destinazione, tenuta.m_chiave);
            if (!scritto.illeggibile)
                return scritto.numero == 0 ? 0 : esitoCopia(scritto.numero, scritto.testo, d);
        }
        // A whole copy takes the file's place, and the old file's side files, which would be played back
        // into the new one, go with it.
        if (const int numero = rimuoviFileAccanto(destinazione, d))
            return numero;
        const int numero = rinomina(provvisoria, destinazione, d);
        // The old file is gone from its name: the hold on it has done its work.
        if (numero == 0)
            tenuta.m_presa = std::make_unique<BaseDatiTenuta::Presa>();
        return numero;
    };
    const EsitoCopiaDB fatto = CopiaDBInLavoro(QFileInfo(destinazione).absolutePath(), scrivi, consegna);
    if (fatto.fase == EsitoCopiaDB::Fase::Cartella)
        return esito(fatto.numero, QStringLiteral("Impossibile scrivere nella cartella '%1': %2.")
                                       .arg(QFileInfo(destinazione).absolutePath(), fatto.descrizione));
    return fatto.numero == 0 ? 0 : esito(fatto.numero, fatto.descrizione);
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
    const SceltaCopia scelta = ScegliCopiaDiRiserva(PrimoMarker(cartella));
    const QString copia = dir.filePath(scelta.copia);

    // The copy not written is told (as 75, or 61): only a database in use (70, 3045) ends quietly.
    const EsitoCopiaDB fatta = CopiaDBInLavoro(cartella, CopiaDi(fileDB, chiave), RinominaSopra(copia));
    int numero = fatta.numero;
    QString descrizione = fatta.descrizione;
    if (numero != 0 && fatta.fase != EsitoCopiaDB::Fase::Copia) {
        numero = numero == RuntimeError::DiskFull ? RuntimeError::DiskFull : RuntimeError::PathFileAccessError;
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
