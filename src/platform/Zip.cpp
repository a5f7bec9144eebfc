#include "platform/Zip.h"

#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <zip.h>

#include <memory>
#include <vector>

namespace Zip {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString libzipError(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

QString libzipError(zip_t *za)
{
    return QString::fromUtf8(zip_error_strerror(zip_get_error(za)));
}

// The entry's Unix file type, when the archive records one: only a plain file is taken.
bool isPlainFileEntry(zip_t *za, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return (attributes & 0x10) == 0; // the DOS folder bit
    const zip_uint32_t type = (attributes >> 16) & 0170000;
    return type == 0 || type == 0100000;
}

struct ZipCloser {
    void operator()(zip_t *za) const { zip_discard(za); }
};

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
        setError(error, libzipError(code));
        return false;
    }
    for (int i = 0; i < files.size(); ++i) {
        zip_source_t *source = zip_source_file(za, QFile::encodeName(files.at(i)).constData(), 0, -1);
        if (!source || zip_file_add(za, names.at(i).toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            setError(error, QStringLiteral("%1: %2").arg(files.at(i), libzipError(za)));
            if (source)
                zip_source_free(source);
            zip_discard(za);
            return false;
        }
    }
    if (zip_close(za) != 0) {
        setError(error, libzipError(za));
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
        setError(error, libzipError(code));
        return false;
    }
    names->clear();
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name) {
            setError(error, libzipError(za.get()));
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
        setError(error, libzipError(code));
        return false;
    }

    // First the names: one unsafe entry refuses the archive before anything is written.
    QHash<QString, zip_uint64_t> wanted; // expected spelling -> entry index
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw) {
            setError(error, libzipError(za.get()));
            return false;
        }
        const QString name = QString::fromUtf8(raw);
        if (!isSafeEntryName(name)) {
            setError(error, QStringLiteral("Voce dell'archivio non ammessa: '%1'.").arg(name));
            return false;
        }
        for (const QString &e : expected) {
            if (name.compare(e, Qt::CaseInsensitive) != 0 || !isSafeEntryName(e))
                continue;
            if (wanted.contains(e)) {
                setError(error, QStringLiteral("Voce dell'archivio ripetuta: '%1'.").arg(name));
                return false;
            }
            if (!isPlainFileEntry(za.get(), zip_uint64_t(i))) {
                setError(error, QStringLiteral("Voce dell'archivio che non è un file: '%1'.").arg(name));
                return false;
            }
            wanted.insert(e, zip_uint64_t(i));
        }
    }

    // Each file is written whole into a work file, and all of them take their names only at the end.
    std::vector<std::unique_ptr<FileWrite::Replacement>> written;
    QStringList targets;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QString target = folder + QLatin1Char('/') + it.key();
        auto out = std::make_unique<FileWrite::Replacement>(target);
        if (const FileWrite::Result opened = out->open(); !opened) {
            setError(error, QStringLiteral("%1: %2").arg(it.key(), opened.description()));
            return false;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        zip_file_t *entry = zip_fopen_index(za.get(), it.value(), 0);
        if (!entry || zip_stat_index(za.get(), it.value(), 0, &st) != 0) {
            if (entry)
                zip_fclose(entry);
            setError(error, QStringLiteral("%1: %2").arg(it.key(), libzipError(za.get())));
            return false;
        }
        bool ok = true;
        qint64 total = 0;
        char buffer[64 * 1024];
        while (ok) {
            const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
            if (n < 0) {
                ok = false;
                setError(error, QStringLiteral("%1: %2").arg(it.key(), QString::fromUtf8(zip_error_strerror(zip_file_get_error(entry)))));
                break;
            }
            if (n == 0)
                break;
            if (const FileWrite::Result scritto = out->write(QByteArrayView(buffer, n)); !scritto) {
                ok = false;
                setError(error, QStringLiteral("%1: %2").arg(it.key(), scritto.description()));
            }
            total += n;
        }
        zip_fclose(entry);
        if (ok && (st.valid & ZIP_STAT_SIZE) != 0 && zip_uint64_t(total) != st.size) {
            ok = false;
            setError(error, QStringLiteral("Impossibile estrarre '%1'.").arg(it.key()));
        }
        if (ok) {
            if (const FileWrite::Result synced = out->prepare(); !synced) {
                ok = false;
                setError(error, QStringLiteral("%1: %2").arg(it.key(), synced.description()));
            }
        }
        if (!ok)
            return false;
        written.push_back(std::move(out));
        targets << target;
    }
    for (size_t i = 0; i < written.size(); ++i) {
        if (!written[i]->commit()) {
            setError(error, QStringLiteral("Impossibile scrivere '%1'.").arg(targets.at(int(i))));
            return false;
        }
        if (extracted)
            extracted->append(targets.at(int(i)));
    }
    return true;
}

}
