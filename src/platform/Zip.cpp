#include "platform/Zip.h"

#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zip {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Why an archive could not be written, in Italian: the system's reason where libzip passes one on (a full
// disk above all), else libzip's number.
QString motivoScrittura(const QString &archive, zip_error_t *e)
{
    const int sistema = zip_error_system_type(e) == ZIP_ET_SYS ? zip_error_code_system(e) : 0;
    const QString perche = sistema != 0 ? FileWrite::Result::fromErrno(sistema).description()
                                        : QStringLiteral("errore zip %1").arg(zip_error_code_zip(e));
    return QStringLiteral("Impossibile scrivere l'archivio '%1': %2.").arg(archive, perche);
}

QString motivoScrittura(const QString &archive, int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = motivoScrittura(archive, &e);
    zip_error_fini(&e);
    return text;
}

// What the entry is, by the file type the archive records: "" for a plain file (all that is taken), else
// what it is instead, for the reason of the refusal.
QString tipoVoce(zip_t *za, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0)
        return QStringLiteral("una voce illeggibile");
    if (system != ZIP_OPSYS_UNIX)
        return (attributes & 0x10) == 0 ? QString() : QStringLiteral("una cartella"); // the DOS folder bit
    switch ((attributes >> 16) & 0170000) {
    case 0:
    case 0100000:
        return QString();
    case 0120000:
        return QStringLiteral("un collegamento simbolico");
    case 0040000:
        return QStringLiteral("una cartella");
    default:
        return QStringLiteral("un file speciale");
    }
}

struct ZipCloser {
    void operator()(zip_t *za) const { zip_discard(za); }
};

QString nomeFile(const QString &percorso)
{
    return QFileInfo(percorso).fileName();
}

// Why an archive cannot be opened, in words the user can act on: libzip's own text is English, and "not a
// zip archive" is all it says of an empty file or of one cut short.
QString motivoApertura(const QString &archive, int code)
{
    const QString nome = nomeFile(archive);
    QFile file(archive);
    const bool letto = file.open(QIODevice::ReadOnly);
    if (letto && file.size() == 0)
        return QStringLiteral("Il file '%1' è vuoto: non è un archivio zip.").arg(nome);
    if (code == ZIP_ER_NOZIP) {
        // Its first entry's header is there, the index that closes an archive is not.
        if (letto && file.read(4) == QByteArrayLiteral("PK\x03\x04"))
            return QStringLiteral("L'archivio '%1' è troncato: ne manca la parte finale.").arg(nome);
        return QStringLiteral("Il file '%1' non è un archivio zip.").arg(nome);
    }
    if (code == ZIP_ER_NOENT)
        return QStringLiteral("Impossibile trovare il file '%1'.").arg(archive);
    return QStringLiteral("L'archivio '%1' è danneggiato o non può essere letto (errore zip %2).").arg(nome).arg(code);
}

// Why an entry cannot be read whole.
QString motivoVoce(const QString &voce, int code)
{
    if (code == ZIP_ER_CRC)
        return QStringLiteral("La voce '%1' dell'archivio è danneggiata: il suo controllo (CRC) non corrisponde.")
            .arg(voce);
    return QStringLiteral("La voce '%1' dell'archivio è danneggiata o troncata (errore zip %2).").arg(voce).arg(code);
}

// An entry that the folder does not take (a full disk above all: an archive that unpacks to more than it holds).
QString nonEstratta(const QString &voce, const FileWrite::Result &esito)
{
    return QStringLiteral("La voce '%1' dell'archivio non può essere estratta: %2.").arg(voce, esito.description());
}

// A name that, taken as a path, leaves the folder it is unpacked into: absolute, on a drive, or through "..".
bool esceDallaCartella(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return true;
    const QStringList parti = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return parti.contains(QStringLiteral(".."));
}

QString motivoNome(const QString &name)
{
    if (esceDallaCartella(name))
        return QStringLiteral("La voce '%1' dell'archivio porta fuori dalla cartella in cui si estrae.").arg(name);
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
        return QStringLiteral("La voce '%1' dell'archivio è una cartella.").arg(name);
    return QStringLiteral("La voce '%1' dell'archivio non è un semplice nome di file.").arg(name);
}

}

bool isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20)
            return false;
    return true;
}

bool zipFiles(const QStringList &files, const QString &archive, qint64 maxSize, QString *error)
{
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    return zipFilesAs(files, names, archive, maxSize, error);
}

bool zipFilesAs(const QStringList &files, const QStringList &entryNames, const QString &archive, qint64 maxSize,
                QString *error)
{
    if (files.isEmpty() || entryNames.size() != files.size()) {
        setError(error, QStringLiteral("Nessun file da archiviare."));
        return false;
    }
    QStringList names;
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo info(files.at(i));
        if (!info.isFile()) {
            setError(error, QStringLiteral("Impossibile trovare il file '%1'.").arg(files.at(i)));
            return false;
        }
        if (!isSafeEntryName(entryNames.at(i)) || names.contains(entryNames.at(i), Qt::CaseInsensitive)) {
            setError(error, QStringLiteral("Nome non ammesso o ripetuto: '%1'.").arg(entryNames.at(i)));
            return false;
        }
        names << entryNames.at(i);
    }
    const QString folder = QFileInfo(archive).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        setError(error, QStringLiteral("Impossibile trovare il percorso '%1'.").arg(folder));
        return false;
    }
    // The archive under way, and the file libzip writes it to, are named after a locked work file, so
    // that the clean-up of another backup into this folder leaves them alone.
    const FileWrite::WorkFile work(folder);
    if (!work.isValid()) {
        setError(error, QStringLiteral("Impossibile scrivere nella cartella '%1': %2.").arg(folder, work.result().description()));
        return false;
    }
    const QString temporary = work.companion(QStringLiteral(".zip"));

    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        setError(error, motivoScrittura(archive, code));
        return false;
    }
    for (int i = 0; i < files.size(); ++i) {
        zip_source_t *source = zip_source_file(za, QFile::encodeName(files.at(i)).constData(), 0, -1);
        if (!source || zip_file_add(za, names.at(i).toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            setError(error, QStringLiteral("Impossibile leggere il file '%1'.").arg(files.at(i)));
            if (source)
                zip_source_free(source);
            zip_discard(za);
            return false;
        }
    }
    if (zip_close(za) != 0) {
        setError(error, motivoScrittura(archive, zip_get_error(za)));
        zip_discard(za);
        return false;
    }
    if (maxSize > 0 && QFileInfo(temporary).size() > maxSize) {
        setError(error, QStringLiteral("L'archivio supera la dimensione massima di %1 byte.").arg(maxSize));
        return false;
    }
    // libzip does not sync: the archive must be on the disk before it takes the old one's place.
    if (const FileWrite::Result synced = FileWrite::sync(temporary); !synced) {
        setError(error, QStringLiteral("%1: %2").arg(archive, synced.description()));
        return false;
    }
    if (!FileWrite::renameOver(temporary, archive)) {
        setError(error, QStringLiteral("Impossibile scrivere '%1'.").arg(archive));
        return false;
    }
    return true;
}

bool entryNames(const QString &archive, QStringList *names, QString *error)
{
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za) {
        setError(error, motivoApertura(archive, code));
        return false;
    }
    names->clear();
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name) {
            setError(error, motivoApertura(archive, zip_error_code_zip(zip_get_error(za.get()))));
            return false;
        }
        names->append(QString::fromUtf8(name));
    }
    return true;
}

namespace {

// Opens the archive for unpacking. An archive that holds one name twice is refused by that name: which of
// the two is the file meant is anybody's guess.
zip_t *apriPerEstrarre(const QString &archive, QString *error)
{
    const QByteArray nome = QFile::encodeName(archive);
    int code = 0;
    if (zip_t *za = zip_open(nome.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code))
        return za;
    if (code == ZIP_ER_EXISTS) {
        // Opened again without the checks only to find the name.
        std::unique_ptr<zip_t, ZipCloser> za(zip_open(nome.constData(), ZIP_RDONLY, &code));
        QStringList visti;
        const zip_int64_t count = za ? zip_get_num_entries(za.get(), 0) : 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *raw = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            const QString voce = raw ? QString::fromUtf8(raw) : QString();
            if (raw && visti.contains(voce)) {
                setError(error, QStringLiteral("L'archivio '%1' contiene due volte la voce '%2'.")
                                    .arg(nomeFile(archive), voce));
                return nullptr;
            }
            visti << voce;
        }
        code = ZIP_ER_EXISTS;
    }
    setError(error, motivoApertura(archive, code));
    return nullptr;
}

struct Voce {
    QString nome;       // the expected spelling, under which it is written
    zip_uint64_t indice;
};

// The entries to unpack, in the archive's order. One unsafe name, one expected name found twice (in any
// letter case), or an expected entry that is not a plain file refuses the archive before anything is written.
bool vociAttese(zip_t *za, const QString &archive, const QStringList &expected, std::vector<Voce> *voci, QString *error)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw) {
            setError(error, motivoApertura(archive, zip_error_code_zip(zip_get_error(za))));
            return false;
        }
        const QString name = QString::fromUtf8(raw);
        if (!isSafeEntryName(name)) {
            setError(error, motivoNome(name));
            return false;
        }
        for (const QString &e : expected) {
            if (name.compare(e, Qt::CaseInsensitive) != 0 || !isSafeEntryName(e))
                continue;
            if (std::any_of(voci->cbegin(), voci->cend(), [&e](const Voce &v) { return v.nome == e; })) {
                setError(error, QStringLiteral("L'archivio '%1' contiene due volte la voce '%2'.")
                                    .arg(nomeFile(archive), name));
                return false;
            }
            if (const QString tipo = tipoVoce(za, zip_uint64_t(i)); !tipo.isEmpty()) {
                setError(error, QStringLiteral("La voce '%1' dell'archivio è %2, non un file.").arg(name, tipo));
                return false;
            }
            voci->push_back({e, zip_uint64_t(i)});
        }
    }
    return true;
}

// Writes one entry whole as a new file of the folder open as folderFd, and puts it on the disk. The file is
// made there, never opened through a name that stood before: a name already taken refuses the entry. On
// failure nothing of it stays; on success *fatto is what was made, for the removal should a later entry fail.
bool estraiVoce(zip_t *za, const Voce &voce, int folderFd, struct stat *fatto, QString *error)
{
    const QByteArray nome = QFile::encodeName(voce.nome);
    const int fd = ::openat(folderFd, nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        setError(error, errno == EEXIST ? QStringLiteral("La voce '%1' dell'archivio non può essere estratta: un file "
                                                         "con quel nome esiste già.")
                                              .arg(voce.nome)
                                        : nonEstratta(voce.nome, FileWrite::Result::fromErrno(errno)));
        return false;
    }
    QFile out;
    // What was made is noted by its identity, for the removal should a later entry fail.
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) || ::fstat(fd, fatto) != 0) {
        setError(error, nonEstratta(voce.nome, FileWrite::Result::fromErrno(errno != 0 ? errno : EIO)));
        if (!out.isOpen())
            ::close(fd);
        out.close();
        ::unlinkat(folderFd, nome.constData(), 0);
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    zip_file_t *entry = zip_fopen_index(za, voce.indice, 0);
    bool ok = entry && zip_stat_index(za, voce.indice, 0, &st) == 0;
    if (!ok)
        setError(error, motivoVoce(voce.nome, zip_error_code_zip(zip_get_error(za))));
    qint64 total = 0;
    char buffer[64 * 1024];
    while (ok) {
        const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            setError(error, motivoVoce(voce.nome, zip_error_code_zip(zip_file_get_error(entry))));
        } else if (n == 0) {
            break;
        } else if (const FileWrite::Result scritto = FileWrite::writeAll(out, QByteArrayView(buffer, n)); !scritto) {
            ok = false;
            setError(error, nonEstratta(voce.nome, scritto));
        }
        total += n;
    }
    if (entry)
        zip_fclose(entry);
    if (ok && (st.valid & ZIP_STAT_SIZE) != 0 && zip_uint64_t(total) != st.size) {
        ok = false;
        setError(error, motivoVoce(voce.nome, ZIP_ER_EOF));
    }
    if (ok) {
        if (const FileWrite::Result synced = FileWrite::sync(out); !synced) {
            ok = false;
            setError(error, nonEstratta(voce.nome, synced));
        }
    }
    out.close();
    if (!ok)
        ::unlinkat(folderFd, nome.constData(), 0);
    return ok;
}

// Removes the files this unpacking made, each while its name still stands for it.
void rimuoviFatti(int folderFd, const std::vector<Voce> &voci, const std::vector<struct stat> &fatti)
{
    for (size_t i = 0; i < fatti.size(); ++i) {
        const QByteArray nome = QFile::encodeName(voci[i].nome);
        struct stat ora;
        if (::fstatat(folderFd, nome.constData(), &ora, AT_SYMLINK_NOFOLLOW) == 0 && ora.st_dev == fatti[i].st_dev
            && ora.st_ino == fatti[i].st_ino)
            ::unlinkat(folderFd, nome.constData(), 0);
    }
}

} // namespace

bool unzipAt(const QString &archive, int folderFd, const QStringList &expected, QStringList *extracted,
             QString *error)
{
    if (extracted)
        extracted->clear();
    if (error)
        error->clear();
    std::unique_ptr<zip_t, ZipCloser> za(apriPerEstrarre(archive, error));
    if (!za)
        return false;
    std::vector<Voce> voci;
    if (!vociAttese(za.get(), archive, expected, &voci, error))
        return false;
    std::vector<struct stat> fatti;
    for (const Voce &voce : voci) {
        struct stat fatto;
        if (!estraiVoce(za.get(), voce, folderFd, &fatto, error)) {
            rimuoviFatti(folderFd, voci, fatti);
            return false;
        }
        fatti.push_back(fatto);
    }
    // The new names on the disk too. A folder that cannot be synced keeps them all the same.
    if (!voci.empty() && ::fsync(folderFd) != 0 && errno != EINVAL && errno != EBADF) {
        const FileWrite::Result synced = FileWrite::Result::fromErrno(errno);
        rimuoviFatti(folderFd, voci, fatti);
        setError(error, nonEstratta(voci.front().nome, synced));
        return false;
    }
    if (extracted)
        for (const Voce &voce : voci)
            *extracted << voce.nome;
    return true;
}

bool unzip(const QString &archive, const QString &folder, const QStringList &expected, QStringList *extracted,
           QString *error)
{
    if (extracted)
        extracted->clear();
    // A descriptor only to name the folder by: one that may be written but not read takes the files as well.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, errno == ENOENT || errno == ENOTDIR
                            ? QStringLiteral("Impossibile trovare il percorso '%1'.").arg(folder)
                            : QStringLiteral("Impossibile aprire la cartella '%1': %2.")
                                  .arg(folder, FileWrite::Result::fromErrno(errno).description()));
        return false;
    }
    QStringList nomi;
    const bool ok = unzipAt(archive, fd, expected, &nomi, error);
    ::close(fd);
    if (ok && extracted)
        for (const QString &nome : std::as_const(nomi))
            *extracted << folder + QLatin1Char('/') + nome;
    return ok;
}

}
