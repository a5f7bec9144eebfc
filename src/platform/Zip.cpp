#include "platform/Zip.h"

#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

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

bool unzip(const QString &archive, const QString &folder, const QStringList &expected, QStringList *extracted,
           QString *error)
{
    if (extracted)
        extracted->clear();
    if (error)
        error->clear();
    if (!QFileInfo(folder).isDir()) {
        setError(error, QStringLiteral("Impossibile trovare il percorso '%1'.").arg(folder));
        return false;
    }
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za) {
        setError(error, motivoApertura(archive, code));
        return false;
    }

    // First the names: one unsafe entry refuses the archive before anything is written.
    QList<QPair<QString, zip_uint64_t>> wanted; // expected spelling, entry index; in the archive's order
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw) {
            setError(error, motivoApertura(archive, zip_error_code_zip(zip_get_error(za.get()))));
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
            if (std::any_of(wanted.cbegin(), wanted.cend(), [&e](const auto &w) { return w.first == e; })) {
                setError(error, QStringLiteral("L'archivio contiene due volte la voce '%1'.").arg(name));
                return false;
            }
            if (const QString tipo = tipoVoce(za.get(), zip_uint64_t(i)); !tipo.isEmpty()) {
                setError(error, QStringLiteral("La voce '%1' dell'archivio è %2, non un file.").arg(name, tipo));
                return false;
            }
            wanted.append({e, zip_uint64_t(i)});
        }
    }

    // Each file is written whole into a work file, and all of them take their names only at the end.
    std::vector<std::unique_ptr<FileWrite::Replacement>> written;
    QStringList targets;
    for (const auto &[nome, indice] : wanted) {
        const QString target = folder + QLatin1Char('/') + nome;
        auto out = std::make_unique<FileWrite::Replacement>(target);
        if (const FileWrite::Result opened = out->open(); !opened) {
            setError(error, nonEstratta(nome, opened));
            return false;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        zip_file_t *entry = zip_fopen_index(za.get(), indice, 0);
        if (!entry || zip_stat_index(za.get(), indice, 0, &st) != 0) {
            if (entry)
                zip_fclose(entry);
            setError(error, motivoVoce(nome, zip_error_code_zip(zip_get_error(za.get()))));
            return false;
        }
        bool ok = true;
        qint64 total = 0;
        char buffer[64 * 1024];
        while (ok) {
            const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
            if (n < 0) {
                ok = false;
                setError(error, motivoVoce(nome, zip_error_code_zip(zip_file_get_error(entry))));
                break;
            }
            if (n == 0)
                break;
            if (const FileWrite::Result scritto = out->write(QByteArrayView(buffer, n)); !scritto) {
                ok = false;
                setError(error, nonEstratta(nome, scritto));
            }
            total += n;
        }
        zip_fclose(entry);
        if (ok && (st.valid & ZIP_STAT_SIZE) != 0 && zip_uint64_t(total) != st.size) {
            ok = false;
            setError(error, motivoVoce(nome, ZIP_ER_EOF));
        }
        if (ok) {
            if (const FileWrite::Result synced = out->prepare(); !synced) {
                ok = false;
                setError(error, nonEstratta(nome, synced));
            }
        }
        if (!ok)
            return false;
        written.push_back(std::move(out));
        targets << target;
    }

    // A file about to be replaced keeps a second name meanwhile (a hard link, which needs no room), so that
    // a rename refused halfway can put back those already replaced.
    std::unique_ptr<FileWrite::WorkFile> conservati;
    QStringList vecchi; // per target: its old file's second name, "" when there was none
    for (const QString &target : std::as_const(targets)) {
        struct stat st;
        if (::lstat(QFile::encodeName(target).constData(), &st) != 0) {
            vecchi << QString();
            continue;
        }
        if (!conservati)
            conservati = std::make_unique<FileWrite::WorkFile>(folder, FileWrite::WorkFile::Locking::WherePossible);
        FileWrite::Result rifiuto = conservati->result();
        const QString vecchio = conservati->companion(QStringLiteral(".%1").arg(vecchi.size()));
        if (rifiuto && ::link(QFile::encodeName(target).constData(), QFile::encodeName(vecchio).constData()) != 0)
            rifiuto = FileWrite::Result::fromErrno(errno);
        if (!rifiuto) {
            setError(error, nonEstratta(nomeFile(target), rifiuto));
            return false;
        }
        vecchi << vecchio;
    }
    for (int i = 0; i < targets.size(); ++i) {
        if (const FileWrite::Result fatto = written[size_t(i)]->commit(); !fatto) {
            setError(error, nonEstratta(nomeFile(targets.at(i)), fatto));
            // This one too: its rename may have been done before the folder's sync failed.
            for (int j = i; j >= 0; --j) {
                const QByteArray target = QFile::encodeName(targets.at(j));
                if (vecchi.at(j).isEmpty())
                    ::unlink(target.constData());
                else
                    std::rename(QFile::encodeName(vecchi.at(j)).constData(), target.constData());
            }
            (void)FileWrite::sync(folder);
            return false;
        }
    }
    if (extracted)
        *extracted = targets;
    return true;
}

}
