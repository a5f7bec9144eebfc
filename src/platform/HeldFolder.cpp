#include "platform/HeldFolder.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// How often a name that changes under us is looked at again before giving up.
constexpr int Tentativi = 8;
// How deep folders inside the work folder are followed: no run of the program makes any.
constexpr int Profondita = 32;

int erroreDopo(int fallback)
{
    return errno != 0 ? errno : fallback;
}

bool stessoFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int rimuoviNome(int cartella, const char *nome, int profondita);

// Removes everything the folder open as fd holds; 0 or errno.
int svuota(int fd, int profondita)
{
    if (profondita > Profondita)
        return ELOOP;
    const int copia = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copia < 0)
        return erroreDopo(EMFILE);
    DIR *d = ::fdopendir(copia);
    if (!d) {
        const int e = erroreDopo(EIO);
        ::close(copia);
        return e;
    }
    // The copy shares the descriptor's position, which an earlier reading left at the end.
    ::rewinddir(d);
    // The names first: removing while reading may skip some.
    std::vector<QByteArray> nomi;
    errno = 0;
    while (const dirent *voce = ::readdir(d)) {
        const QByteArray nome(voce->d_name);
        if (nome != "." && nome != "..")
            nomi.push_back(nome);
        errno = 0;
    }
    const int letto = errno;
    ::closedir(d);
    if (letto != 0)
        return letto;
    for (const QByteArray &nome : nomi)
        if (const int e = rimuoviNome(fd, nome.constData(), profondita + 1))
            return e;
    return 0;
}

// Removes what stands under nome in the folder open as cartella, a link as a link, a folder with what it
// holds; 0 (also when nothing stands there) or errno.
int rimuoviNome(int cartella, const char *nome, int profondita)
{
    for (int tentativo = 0; tentativo < Tentativi; ++tentativo) {
        struct stat st;
        if (::fstatat(cartella, nome, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : erroreDopo(EIO);
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(cartella, nome, 0) == 0 || errno == ENOENT)
                return 0;
            if (errno == EISDIR || errno == EPERM) // a folder put there meanwhile
                continue;
            return erroreDopo(EIO);
        }
        const int fd = ::openat(cartella, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                return 0;
            if (errno == ELOOP || errno == ENOTDIR) // a link or a file put there meanwhile: it goes as one
                continue;
            return erroreDopo(EIO);
        }
        const int svuotata = svuota(fd, profondita);
        ::close(fd);
        if (svuotata != 0)
            return svuotata;
        if (::unlinkat(cartella, nome, AT_REMOVEDIR) == 0 || errno == ENOENT)
            return 0;
        if (errno != ENOTDIR && errno != ENOTEMPTY && errno != EEXIST)
            return erroreDopo(EIO);
    }
    return EBUSY;
}

bool vuota(int fd)
{
    const int copia = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *d = copia >= 0 ? ::fdopendir(copia) : nullptr;
    if (!d) {
        if (copia >= 0)
            ::close(copia);
        return false;
    }
    ::rewinddir(d);
    int voci = 0;
    while (const dirent *voce = ::readdir(d))
        voci += QByteArray(voce->d_name) != "." && QByteArray(voce->d_name) != ".." ? 1 : 0;
    ::closedir(d);
    return voci == 0;
}

} // namespace

HeldFolder::HeldFolder(const QString &parent, const QString &name)
    : m_display(parent + QLatin1Char('/') + name), m_name(QFile::encodeName(name))
{
    // Only to name what is in it by: a folder that may be written but not read is enough.
    m_parentFd = ::open(QFile::encodeName(parent).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_parentFd < 0) {
        m_result = FileWrite::Result::fromErrno(erroreDopo(EIO));
        return;
    }
    int errore = EBUSY;
    for (int tentativo = 0; tentativo < Tentativi; ++tentativo) {
        if (const int e = rimuoviNome(m_parentFd, m_name.constData(), 0)) {
            errore = e;
            break;
        }
        if (::mkdirat(m_parentFd, m_name.constData(), 0700) != 0) {
            errore = erroreDopo(EIO);
            if (errore == EEXIST)
                continue;
            break;
        }
        const int fd = ::openat(m_parentFd, m_name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            errore = erroreDopo(EIO);
            if (errore == ELOOP || errore == ENOTDIR || errore == ENOENT)
                continue;
            break;
        }
        // Made a moment ago: anything in it was put there by someone else, in a folder swapped for ours.
        if (vuota(fd)) {
            m_fd = fd;
            m_result = {};
            return;
        }
        ::close(fd);
        errore = ENOTEMPTY;
    }
    m_result = FileWrite::Result::fromErrno(errore);
}

HeldFolder::~HeldFolder()
{
    [[maybe_unused]] const FileWrite::Result rimossa = remove();
    if (m_parentFd >= 0)
        ::close(m_parentFd);
}

QString HeldFolder::filePath(const QString &name) const
{
    // Without /proc there is no path through a descriptor: the name is all there is.
    static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    if (!proc || m_fd < 0)
        return m_display + QLatin1Char('/') + name;
    return QStringLiteral("/proc/self/fd/%1/").arg(m_fd) + name;
}

FileWrite::Result HeldFolder::remove()
{
    if (m_fd < 0)
        return {};
    int errore = svuota(m_fd, 0);
    struct stat tenuta, nome;
    const auto nostra = [&] {
        return ::fstat(m_fd, &tenuta) == 0
               && ::fstatat(m_parentFd, m_name.constData(), &nome, AT_SYMLINK_NOFOLLOW) == 0
               && stessoFile(tenuta, nome);
    };
    if (errore == 0 && nostra() && ::unlinkat(m_parentFd, m_name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        errore = erroreDopo(EIO);
        // Swapped between the look and the removal: not ours to remove.
        if (!nostra())
            errore = 0;
    }
    ::close(m_fd);
    m_fd = -1;
    return FileWrite::Result::fromErrno(errore);
}
