#include "shell/frmBackup.h"
#include "ground/WindowKit.h"

#include "ground/ComandiPrincipali.h"
#include "ground/CopieRotazione.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/QueryHelpers.h"
#include "ground/Schema.h"
#include "ground/Terminazione.h"
#include "platform/Convert.h"
#include "platform/Encoding.h"
#include "platform/EngineFiles.h"
#include "platform/FileWrite.h"
#include "platform/HeldFolder.h"
#include "platform/MessageBox.h"
#include "platform/Zip.h"
#include "shell/Avvio.h"
#include "shell/Main.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <sys/stat.h>

#include <functional>

namespace {

const int ContestoAiuto = 11000;
const QString NomeProposto = QStringLiteral("KARVELOS.zip");
const QString Filtro = QStringLiteral("Backup Predefinito (KARVELOS.zip);;WinZip File (*.zip)");
const QString TitoloDialogo = QStringLiteral("File di Archivio");

QString PercorsoDatabase()
{
    gFileIni().setSezione(QStringLiteral("BaseDati"));
    return gFileIni().Leggi(QStringLiteral("Database"), QString());
}

QString CartellaProgramma()
{
    QString cartella = gPathApp;
    while (cartella.endsWith(QLatin1Char('/')))
        cartella.chop(1);
    return cartella;
}

void Elimina(const QString &file)
{
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw RuntimeError(RuntimeError::PermissionDenied,
                           RuntimeError::descriptionOf(RuntimeError::PermissionDenied) + QStringLiteral(" '%1'").arg(file));
}

// The key of the database: the one the connection was opened with, which the window has closed.
QByteArray ChiaveBaseDati()
{
    return (CorsiDB.hasSettings() ? CorsiDB.password() : PasswordBaseDati()).toUtf8();
}

QString MessaggioInUso(const QString &operazione)
{
    return QStringLiteral("Impossibile eseguire ") + operazione
           + QStringLiteral(": la base dati è in uso da un'altra postazione o da un altro programma (errore %1).")
                 .arg(DbErr::FileInUse)
           + crlf
           + QStringLiteral("Chiudere l'applicativo sulle altre postazioni, e ogni altro programma che usa la base "
                            "dati, poi ritentare l'operazione.");
}

// The first few names of a list, for a message.
QString Elenco(const QStringList &nomi)
{
    const int mostrati = 5;
    QString elenco = nomi.mid(0, mostrati).join(QStringLiteral(", "));
    if (nomi.size() > mostrati)
        elenco += QStringLiteral(" e altri %1").arg(nomi.size() - mostrati);
    return elenco;
}

// A restored database is taken only with the program's tables and columns, and without anything that
// would act on its own under the program; the older structure that the structure maintenance brings
// forward, and older or missing stored queries, are brought forward here, before it replaces anything.
bool StrutturaDelProgramma(const QString &percorso, const QByteArray &chiave, QString *motivo)
{
    const QString nome = QFileInfo(percorso).fileName();
    const QString rifiuto = QStringLiteral("'%1' non è una base dati del programma: ").arg(nome);
    const QString blocco = lockFileOf(percorso);
    bool ok = false;
    {
        Connection db;
        try {
            db.open(percorso, QString::fromUtf8(chiave), ShareMode::Exclusive);
            // Looked at before anything is written: a trigger would already fire on the bringing forward.
            const QStringList estranei = Schema::estranei(db);
            if (!estranei.isEmpty()) {
                *motivo = rifiuto + QStringLiteral("contiene oggetti estranei (%1).").arg(Elenco(estranei));
            } else {
                if (StrutturaPrecedente(db))
                    AggiornaStruttura(db);
                const QStringList mancano = Schema::mancanti(db);
                if (mancano.isEmpty()) {
                    // Its stored queries as this program defines them from the first moment it is used, not
                    // only from the next start; one an older version did not have is made here. Its
                    // decoding tables likewise take this version's keys.
                    AggiornaChiaviDecodifica(db);
                    AggiornaQueryMemorizzate(db);
                    ok = true;
                } else {
                    *motivo = rifiuto
                              + QStringLiteral("%1 %2.").arg(mancano.size() == 1 ? QStringLiteral("manca")
                                                                                 : QStringLiteral("mancano"),
                                                             Elenco(mancano));
                }
            }
        } catch (const DbError &e) {
            // The database's own text is English: only the error's number goes into the reason.
            *motivo = rifiuto
                      + (e.number() == DbErr::DiskFull
                             ? e.description()
                             : QStringLiteral("la sua struttura non può essere letta né aggiornata (errore %1).")
                                   .arg(e.number()));
            // A file in use is no fault of its structure.
            if (e.number() == DbErr::FileInUse)
                *motivo = QStringLiteral("'%1' è in uso da un'altra postazione o da un altro programma (errore %2).")
                              .arg(nome)
                              .arg(e.number());
        }
    }
    QFile::remove(blocco);
    return ok;
}

// A database not held: in use, or a lock that its folder refuses to anyone, which is no one's use of it.
EsitoArchivio NonTenuta(const ExclusiveHold &esclusiva, QString *motivo)
{
    if (esclusiva.refusal().isEmpty())
        return EsitoArchivio::InUso;
    if (motivo)
        *motivo = esclusiva.refusal();
    return EsitoArchivio::Fallito;
}

const QString NonModificata = QStringLiteral("La base dati corrente non è stata modificata.");

// What tells that a file was written, replaced or removed: its identity, size and times.
struct Impronta {
    bool esiste = false;
    struct stat st {};
    bool operator==(const Impronta &o) const
    {
        return esiste == o.esiste
               && (!esiste
                   || (st.st_dev == o.st.st_dev && st.st_ino == o.st.st_ino && st.st_size == o.st.st_size
                       && st.st_mtim.tv_sec == o.st.st_mtim.tv_sec && st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec
                       && st.st_ctim.tv_sec == o.st.st_ctim.tv_sec && st.st_ctim.tv_nsec == o.st.st_ctim.tv_nsec));
    }
};

// The database and the files that carry its last writes, as they stand.
QList<Impronta> ImprontaBaseDati(const QString &percorso)
{
    QList<Impronta> impronte;
    for (const char *suffisso : {"", "-journal", "-wal"}) {
        Impronta i;
        i.esiste = ::lstat(QFile::encodeName(percorso + QLatin1String(suffisso)).constData(), &i.st) == 0;
        impronte << i;
    }
    return impronte;
}

// A failure of the restore for the window's error path; one that left the database as it was says so.
[[noreturn]] void Fallimento(int numero, const QString &descrizione, bool nonModificata)
{
    const QString testo = descrizione.isEmpty() ? RuntimeError::descriptionOf(numero) : descrizione;
    throw RuntimeError(numero, nonModificata ? testo + crlf + NonModificata : testo);
}

void CreaCartella(const QString &cartella)
{
    if (!QFileInfo(cartella).isDir() && !QDir().mkpath(cartella))
        throw RuntimeError(RuntimeError::PathNotFound,
                           RuntimeError::descriptionOf(RuntimeError::PathNotFound) + QStringLiteral(" '%1'").arg(cartella));
}

}

QString CartellaDelPercorso(const QString &percorso)
{
    const int barra = percorso.lastIndexOf(QLatin1Char('/'));
    if (barra < 0)
        throw RuntimeError(RuntimeError::InvalidArgument);
    return percorso.left(barra);
}

QString NomeArchivioBackup(const QString &fileBak)
{
    const QString nome = fileBak.mid(fileBak.lastIndexOf(QLatin1Char('/')) + 1);
    const int punto = nome.lastIndexOf(QLatin1Char('.'));
    if (punto < 0)
        throw RuntimeError(RuntimeError::InvalidArgument);
    return nome.left(punto) + QStringLiteral(".zip");
}

qint64 GrandezzaZip(const QString &cartella)
{
    return cartella.left(2).compare(QLatin1String("A:"), Qt::CaseInsensitive) == 0 ? 1400000 : 0;
}

bool GiornaleDiRollback(const QString &percorso, const QByteArray &chiave, QString *motivo)
{
    const QFileInfo info(percorso);
    if (info.isSymLink() || !info.isFile())
        return true;
    const QString blocco = lockFileOf(percorso);
    bool ok = true;
    {
        Connection db;
        try {
            db.open(percorso, QString::fromUtf8(chiave), ShareMode::Exclusive);
            const QString modo = db.scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString();
            ok = modo.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
        } catch (const DbError &) {
            // Only a database that opened and kept its mode is refused here.
            ok = !db.isOpen();
        }
    }
    QFile::remove(blocco);
    ok = ok && !QFileInfo::exists(percorso + QStringLiteral("-wal"))
         && !QFileInfo::exists(percorso + QStringLiteral("-shm"));
    if (!ok)
        *motivo = QStringLiteral("'%1' non può essere riportata dalla modalità WAL al giornale di rollback.")
                      .arg(info.fileName());
    return ok;
}

bool ArchiviaBaseDati(const QString &percorsoDB, const QByteArray &chiave, const QString &archivio, qint64 grandezzaMax,
                      QString *errore)
{
    const QString cartella = QFileInfo(archivio).absolutePath();
    const QString nome = QFileInfo(percorsoDB).fileName();
    // The copy keeps the database as it is: a copy that fails the check tells of the database, by its name.
    const EsitoCopiaDB fatta = CopiaDBInLavoro(cartella, CopiaDi(percorsoDB, chiave), [&](const QString &copia, QString *d) {
        if (!VerificaBaseDati(copia, chiave, d, nome) || !Zip::zipFilesAs({copia}, {nome}, archivio, grandezzaMax, d))
            return int(RuntimeError::DeviceIoError);
        return 0;
    });
    if (fatta.numero != 0 && errore)
        *errore = fatta.fase == EsitoCopiaDB::Fase::Cartella
                      ? QStringLiteral("Impossibile scrivere nella cartella '%1': %2.").arg(cartella, fatta.descrizione)
                      : fatta.descrizione;
    return fatta.numero == 0;
}

EsitoArchivio EseguiBackup(const QString &percorsoDB, const QByteArray &chiave, const QString &fileBak, QString *motivo)
{
    const QString nome = NomeArchivioBackup(fileBak);
    const QString cartella = CartellaDelPercorso(fileBak);
    const QString archivio = cartella + QLatin1Char('/') + nome;
    if (!QFileInfo(percorsoDB).isFile()) {
        if (motivo)
            *motivo = QStringLiteral("Impossibile trovare la base dati '%1'.").arg(percorsoDB);
        return EsitoArchivio::Fallito;
    }
    const ExclusiveHold esclusiva(percorsoDB);
    if (!esclusiva.held())
        return NonTenuta(esclusiva, motivo);
    // The archive replaces an older one only once complete, so a failed backup keeps the last good one.
    if (!ArchiviaBaseDati(percorsoDB, chiave, archivio, GrandezzaZip(cartella), motivo)) {
        // Held by a connection that does not take the program's lock (another program, a share that does
        // not carry it): the copy found the database busy.
        return EngineFiles::ExclusiveLock(percorsoDB, 0).busy() ? EsitoArchivio::InUso : EsitoArchivio::Fallito;
    }
    // A chosen file of another name (dati.bak for dati.zip): the user agreed to replace it.
    if (QFileInfo(fileBak).absoluteFilePath() != QFileInfo(archivio).absoluteFilePath())
        Elimina(fileBak);
    return EsitoArchivio::Riuscito;
}

EsitoArchivio EseguiRecupero(const QString &archivio, const QString &percorsoDB, const QByteArray &chiave,
                             const QString &cartellaProgramma, bool conservaCopia, QString *motivo)
{
    // Nobody may have the database open while its content is replaced.
    const ExclusiveHold esclusiva(percorsoDB);
    if (!esclusiva.held())
        return NonTenuta(esclusiva, motivo);
    // Nor may a connection that does not take the program's lock (another program, a share that does not
    // carry it) be working on it, from this check until the new database stands in its place.
    BaseDatiTenuta tenuta(percorsoDB, chiave);
    if (tenuta.esito() == DbErr::FileInUse)
        return EsitoArchivio::InUso;
    if (tenuta.esito() != 0)
        throw RuntimeError(tenuta.esito(), tenuta.descrizione());

    // Leftovers of an earlier run must never be taken for this archive's content. The folder is held by its
    // descriptor, never reached through its name again, and goes whatever the outcome.
    HeldFolder dbUnzip(cartellaProgramma, QStringLiteral("DBUnzip"));
    if (!dbUnzip.isValid())
        Fallimento(dbUnzip.result().number(),
                   dbUnzip.result().description() + QStringLiteral(" '%1'").arg(dbUnzip.displayPath()), true);

    // Only the database's own file is taken from the archive, and only a sound database of ours.
    const QString nome = QFileInfo(percorsoDB).fileName();
    QStringList estratti;
    QString errore;
    if (nome.isEmpty() || !Zip::unzipAt(archivio, dbUnzip.handle(), {nome}, &estratti, &errore) || estratti.isEmpty()) {
        if (motivo)
            *motivo = !errore.isEmpty() ? errore
                                        : QStringLiteral("L'archivio '%1' non contiene il file '%2'.")
                                              .arg(QFileInfo(archivio).fileName(), nome);
        return EsitoArchivio::Fallito;
    }
    const QString estratto = dbUnzip.filePath(estratti.first());
    QString rifiuto;
    if (!GiornaleDiRollback(estratto, chiave, &rifiuto) || !VerificaBaseDati(estratto, chiave, &rifiuto)
        || !StrutturaDelProgramma(estratto, chiave, &rifiuto)) {
        if (motivo)
            *motivo = rifiuto;
        return EsitoArchivio::Fallito;
    }

    QString copia;
    if (conservaCopia && QFileInfo(percorsoDB).isFile()) {
        const QString backupDB = cartellaProgramma + QStringLiteral("/BackupDB");
        try {
            CreaCartella(backupDB);
        } catch (const RuntimeError &e) {
            Fallimento(e.number(), e.description(), true);
        }
        copia = backupDB + QLatin1Char('/') + nome;
        // A BackupDB that leads to the database's own folder would have the copy take the database's place (and
        // the restore's own hold found on it be taken for another workstation's).
        const QFileInfo cartellaCopia(backupDB);
        if (cartellaCopia.canonicalFilePath() == QFileInfo(QFileInfo(percorsoDB).absolutePath()).canonicalFilePath())
            Fallimento(RuntimeError::PathFileAccessError,
                       QStringLiteral("La cartella '%1' è quella della base dati: la copia ne prenderebbe il posto.")
                           .arg(backupDB),
                       true);
    }
    const QList<Impronta> prima = ImprontaBaseDati(percorsoDB);
    QString descrizione;
    const int numero = RipristinaConsistenteDB(estratto, tenuta, &descrizione, copia);
    if (numero != 0) {
        const bool nonModificata = ImprontaBaseDati(percorsoDB) == prima;
        if (numero == DbErr::FileInUse && nonModificata)
            return EsitoArchivio::InUso;
        Fallimento(numero, descrizione, nonModificata);
    }
    if (const FileWrite::Result rimossa = dbUnzip.remove(); !rimossa)
        throw RuntimeError(rimossa.number(), rimossa.description() + QStringLiteral(" '%1'").arg(dbUnzip.displayPath()));
    return EsitoArchivio::Riuscito;
}

frmBackup::frmBackup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(QStringLiteral("Salvataggio/Recupero Dati"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto etichetta = [this](const QString &nome, const QString &testo) {
        auto *l = new QLabel(testo, this);
        l->setObjectName(nome);
        return l;
    };
    auto casella = [this](const QString &nome) {
        auto *t = new QLineEdit(this);
        t->setObjectName(nome);
        t->setReadOnly(true);
        return t;
    };
    auto sfoglia = [this](const QString &nome) {
        auto *b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(nome);
        b->setToolTip(QStringLiteral("Scegli il database"));
        b->setAutoDefault(false);
        b->setFixedWidth(32);
        return b;
    };

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto *salvataggio = new QWidget;
    auto *recupero = new QWidget;
    SSTab1->addTab(salvataggio, QStringLiteral(" Salvataggio Dati"));
    SSTab1->addTab(recupero, QStringLiteral("Recupero Dati"));

    Label1_0 = etichetta(QStringLiteral("Label1(0)"), QStringLiteral("File di Backup:"));
    txtFileBak = casella(QStringLiteral("txtFileBak"));
    cmdSfogliaBak = sfoglia(QStringLiteral("cmdSfogliaBak"));
    cmdConfermaBak = Kit::Pulsante(this, "cmdConfermaBak", QString(), QStringLiteral("imgConferma"));
    cmdEsci_0 = Kit::Pulsante(this, "cmdEsci(0)", QString(), QStringLiteral("imgAnnulla"));

    Label1_2 = etichetta(QStringLiteral("Label1(2)"), QStringLiteral("File .zip da ripristinare:"));
    txtFileZip = casella(QStringLiteral("txtFileZip"));
    cmdSfogliaZip = sfoglia(QStringLiteral("cmdSfogliaZip"));
    optSost = new QRadioButton(QStringLiteral("Sostituisci le basi dati recuperate a quelle corrente"), this);
    optSost->setObjectName(QStringLiteral("optSost"));
    optSost->setToolTip(QStringLiteral("La base dati recuperata viene sostituita a quella corrente. Uscendo da questa "
                                       "finestra sarà già possibile lavorare sul recupero appena effettuato."));
    optAll = new QRadioButton(QStringLiteral("Sostituisci le basi dati correnti e conservane una copia nella cartella "
                                             "\"BackupDB\""),
                              this);
    optAll->setObjectName(QStringLiteral("optAll"));
    optAll->setToolTip(QStringLiteral("La base dati recuperata sostituirà quella corrente e ne verrà effettuata "
                                      "un'ulteriore copia nella cartella \"RecuperoDB\""));
    cmdConfermaZip = Kit::Pulsante(this, "cmdConfermaZip", QString(), QStringLiteral("imgConferma"));
    cmdEsci_1 = Kit::Pulsante(this, "cmdEsci(1)", QString(), QStringLiteral("imgAnnulla"));

    auto *s = new QGridLayout(salvataggio);
    s->addWidget(Label1_0, 0, 0, 1, 2);
    s->addWidget(txtFileBak, 1, 0);
    s->addWidget(cmdSfogliaBak, 1, 1);
    s->setRowStretch(2, 1);
    auto *comandiBak = new QHBoxLayout;
    comandiBak->addStretch();
    comandiBak->addWidget(cmdConfermaBak);
    comandiBak->addWidget(cmdEsci_0);
    s->addLayout(comandiBak, 3, 0, 1, 2);

    auto *r = new QGridLayout(recupero);
    r->addWidget(Label1_2, 0, 0, 1, 2);
    r->addWidget(txtFileZip, 1, 0);
    r->addWidget(cmdSfogliaZip, 1, 1);
    r->addWidget(optSost, 2, 0, 1, 2);
    r->addWidget(optAll, 3, 0, 1, 2);
    r->setRowStretch(4, 1);
    auto *comandiZip = new QHBoxLayout;
    comandiZip->addStretch();
    comandiZip->addWidget(cmdConfermaZip);
    comandiZip->addWidget(cmdEsci_1);
    r->addLayout(comandiZip, 5, 0, 1, 2);
    for (QWidget *scheda : {salvataggio, recupero})
        scheda->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(SSTab1);
    // 5190 x 3630 twips; wider, so that the restore options read in full.
    Kit::Adatta(this, QSize(480, 260));

    connect(SSTab1, &QTabWidget::currentChanged, this, &frmBackup::SSTab1_Click);
    connect(cmdSfogliaBak, &QPushButton::clicked, this, &frmBackup::cmdSfogliaBak_Click);
    connect(cmdSfogliaZip, &QPushButton::clicked, this, &frmBackup::cmdSfogliaZip_Click);
    connect(cmdConfermaBak, &QToolButton::clicked, this, &frmBackup::cmdConfermaBak_Click);
    connect(cmdConfermaZip, &QToolButton::clicked, this, &frmBackup::cmdConfermaZip_Click);
    connect(cmdEsci_0, &QToolButton::clicked, this, &QWidget::close);
    connect(cmdEsci_1, &QToolButton::clicked, this, &QWidget::close);
}

frmBackup::~frmBackup()
{
    // A window destroyed without being closed still gives the connection and the main window back.
    try {
        Chiusura();
    } catch (const FineProgramma &) {
    }
}

bool frmBackup::Carica()
{
    // Each step is offered again until it succeeds or the user gives up.
    auto passo = [](const std::function<void()> &azione) {
        for (;;) {
            qint32 numero = 0;
            QString descrizione;
            try {
                azione();
                return true;
            } catch (const RuntimeError &e) {
                numero = e.number();
                descrizione = e.description();
            } catch (const DbError &e) {
                numero = e.number();
                descrizione = e.description();
            }
            Hourglass::set(false);
            if (MessageBox::show(QStringLiteral("Si è verificato il seguente errore: ") + QString::number(numero)
                                     + QStringLiteral(" - ") + descrizione + crlf
                                     + QStringLiteral("Ritentare l'operazione?"),
                                 MsgButtons::RetryCancel, MsgIcon::Critical, QStringLiteral("frmBackup_Load"))
                != MsgResult::Retry)
                return false;
        }
    };

    const bool ok = passo([this] {
                        if (Main *m = Main::Istanza()) {
                            m->setEnabled(false);
                            // A window of its own: it stays usable while its owner is disabled.
                            setEnabled(true);
                        }
                    })
        && passo([this] { Immagini::ImpostaSfondo(this); })
        && passo([this] {
               m_salvata = true;
               m_modo = CorsiDB.mode();
               CorsiDB.close();
           })
        && passo([this] {
               gFileIni().setSezione(QStringLiteral("BaseDati"));
               const QString ultimo = gFileIni().Leggi(QStringLiteral("FileBackup"), QString());
               if (ultimo.isEmpty()) {
                   m_cartellaIniziale = CartellaProgramma();
                   txtFileBak->clear();
                   txtFileZip->clear();
               } else {
                   m_cartellaIniziale = CartellaDelPercorso(ultimo);
                   txtFileBak->setText(ultimo);
                   txtFileZip->setText(ultimo);
               }
           })
        && passo([this] {
               m_dialogoSalva = true;
               m_fileProposto = m_cartellaIniziale + QLatin1Char('/') + NomeProposto;
           });
    SSTab1->setCurrentIndex(0);
    if (!ok) {
        close();
        return false;
    }
    return true;
}

void frmBackup::SSTab1_Click(int scheda)
{
    try {
        if (scheda == 0) {
            m_dialogoSalva = true;
            m_fileProposto = m_cartellaIniziale + QLatin1Char('/') + NomeProposto;
            cmdSfogliaBak->setFocus();
            return;
        }
        m_dialogoSalva = false;
        if (!txtFileBak->text().isEmpty()) {
            m_cartellaIniziale = CartellaDelPercorso(txtFileBak->text());
            txtFileZip->setText(txtFileBak->text());
            m_fileProposto = QFileInfo(txtFileBak->text()).isFile() ? txtFileBak->text() : QString();
        } else {
            m_cartellaIniziale = CartellaProgramma();
            txtFileZip->clear();
            m_fileProposto.clear();
        }
        optSost->setFocus();
        optSost->setChecked(true);
        cmdSfogliaZip->setFocus();
    } catch (const RuntimeError &) {
        // A failing tab change just stops where it is.
    }
}

void frmBackup::cmdSfogliaBak_Click()
{
    const QString scelto = FileDialog::getSaveFileName(
        this, TitoloDialogo, m_fileProposto.isEmpty() ? m_cartellaIniziale : m_fileProposto, Filtro);
    // KARVELOS.INI could not hold the path: the next backup would not find its folder again.
    if (const QString nonAmmessi = Encoding::outsideWin1252(scelto); !nonAmmessi.isEmpty()) {
        MessageBox::show(QStringLiteral("Il percorso contiene caratteri non ammessi: ") + Encoding::characterNames(nonAmmessi),
                         MsgButtons::Ok, MsgIcon::Critical, TitoloDialogo);
        return;
    }
    if (!scelto.isEmpty()) {
        txtFileBak->setText(scelto);
        m_fileProposto = scelto;
    }
}

void frmBackup::cmdSfogliaZip_Click()
{
    const QString scelto = FileDialog::getOpenFileName(
        this, TitoloDialogo, m_fileProposto.isEmpty() ? m_cartellaIniziale : m_fileProposto, Filtro);
    if (!scelto.isEmpty()) {
        txtFileZip->setText(scelto);
        m_fileProposto = scelto;
    }
}

void frmBackup::cmdConfermaBak_Click()
{
    if (txtFileBak->text().isEmpty()) {
        MessageBox::show(QStringLiteral("Selezionare prima un nome per l'Archivio di Backup."), MsgButtons::Ok,
                         MsgIcon::Critical, QStringLiteral("Errore"));
        cmdSfogliaBak->setFocus();
        return;
    }
    try {
        const QString database = PercorsoDatabase();
        Hourglass::set(true);
        cmdConfermaBak->setEnabled(false);
        cmdEsci_0->setEnabled(false);
        QString motivo;
        const EsitoArchivio esito = EseguiBackup(database, ChiaveBaseDati(), txtFileBak->text(), &motivo);
        gFileIni().setSezione(QStringLiteral("BaseDati"));
        if (esito == EsitoArchivio::InUso) {
            Hourglass::set(false);
            MessageBox::show(MessaggioInUso(QStringLiteral("il backup")), MsgButtons::Ok, MsgIcon::Critical);
        } else if (esito == EsitoArchivio::Riuscito) {
            gFileIni().Scrivi(QStringLiteral("FileBackup"), txtFileBak->text());
            Hourglass::set(false);
            MessageBox::show(QStringLiteral("Backup eseguito con successo."), MsgButtons::Ok, MsgIcon::Information);
        } else {
            gFileIni().Scrivi(QStringLiteral("FileBackup"), QString());
            Hourglass::set(false);
            MessageBox::show(motivo.isEmpty() ? QStringLiteral("Backup fallito")
                                              : QStringLiteral("Backup fallito") + crlf + motivo,
                             MsgButtons::Ok, MsgIcon::Critical);
        }
        cmdConfermaBak->setEnabled(true);
        cmdEsci_0->setEnabled(true);
    } catch (const RuntimeError &e) {
        Hourglass::set(false);
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + crlf + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore"));
        close();
    }
}

void frmBackup::cmdConfermaZip_Click()
{
    if (txtFileZip->text().isEmpty()) {
        MessageBox::show(QStringLiteral("Nessun file da ripristinare selezionato."), MsgButtons::Ok,
                         MsgIcon::Critical, QStringLiteral("Errore"));
        cmdSfogliaZip->setFocus();
        return;
    }
    try {
        const QString database = PercorsoDatabase();
        Hourglass::set(true);
        cmdConfermaZip->setEnabled(false);
        cmdEsci_1->setEnabled(false);
        QString motivo;
        const EsitoArchivio esito = EseguiRecupero(txtFileZip->text(), database, ChiaveBaseDati(), CartellaProgramma(),
                                                   optAll->isChecked(), &motivo);
        Hourglass::set(false);
        if (esito == EsitoArchivio::InUso)
            MessageBox::show(MessaggioInUso(QStringLiteral("il recupero")) + crlf + NonModificata, MsgButtons::Ok,
                             MsgIcon::Critical);
        else if (esito == EsitoArchivio::Riuscito)
            MessageBox::show(QStringLiteral("Recupero eseguito con successo"), MsgButtons::Ok, MsgIcon::Information);
        else
            MessageBox::show(QStringLiteral("Recupero fallito") + crlf + (motivo.isEmpty() ? QString() : motivo + crlf)
                                 + NonModificata,
                             MsgButtons::Ok, MsgIcon::Critical);
        cmdConfermaZip->setEnabled(true);
        cmdEsci_1->setEnabled(true);
    } catch (const RuntimeError &e) {
        Hourglass::set(false);
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + crlf + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical);
        close();
    }
}

void frmBackup::Chiusura()
{
    if (m_chiusa)
        return;
    m_chiusa = true;
    if (Main *m = Main::Istanza())
        m->setEnabled(true);
    // Opened again only when the opening had closed it; an open that fails leaves the program
    // without its database, so it ends here rather than fail on every later step.
    if (m_salvata && !CorsiDB.isOpen() && CorsiDB.hasSettings()) {
        try {
            CorsiDB.setMode(m_modo);
            CorsiDB.reopen();
            RicollegaComandi();
        } catch (const DbError &e) {
            MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + crlf + e.description(),
                             MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore"));
            TerminaProgramma();
        }
    }
}

void frmBackup::closeEvent(QCloseEvent *event)
{
    Chiusura();
    // Not QDialog's own: that would go through reject(), which Escape must not reach.
    event->accept();
}

void frmBackup::keyPressEvent(QKeyEvent *event)
{
    if (!Kit::TastoAiuto(event, ContestoAiuto))
        QDialog::keyPressEvent(event);
}

void frmBackup::reject()
{
    // No control box: only the two exit buttons close the window.
}

void RegistraFrmBackup()
{
    FinestreComandi().frmBackup = [] {
        auto *finestra = new frmBackup(Main::Istanza());
        if (!finestra->Carica())
            return;
        finestra->show();
    };
}
