/*
 * Builds a help-desk request from the "Richiesta Assistenza" window. Pressing Command2 closes the
 * database, zips it into the program folder under a name built from the day, group, operator and
 * application number, and then reopens the database. It then gathers descriptions of the system,
 * browser and memory, percent-encodes them with the other request data into a query, and opens the
 * upload page on gServer's host in the system's browser. The steps share gFileZipAssistenza and
 * gParametriAssistenza, and giornoFissato can replace today's date in the archive name.
 * RegistraBrowser installs a factory that keeps at most one window alive.
 */
#include "shell/Browser.h"

#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/Terminazione.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Zip.h"
#include "shell/Avvio.h"
#include "shell/Main.h"
#include "shell/frmBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QUrlQuery>

QString gFileZipAssistenza;
QString gParametriAssistenza;

namespace {

// Prefix for every line of the system and memory descriptions.
const QString cinqueSpazi = QStringLiteral("     ");
const QString PercorsoPagina = QStringLiteral("/cgi-bin/fp/upload/form_allegato_bin_upload.cgi");
// The help desk's own mailbox, carried by key "h".
const QString EmailAssistenza = QStringLiteral("assistenza.vuq@karvelos.invalid");

// The layout's sizes in twips, as pixels (15 twips each).
constexpr int AltezzaFascia = 1785 / 15;
// Whole-pixel results of twips divided by 15: 1170/15 = 78 for the image height, 10380/15 = 692 by
// 8505/15 = 567 for the window.
constexpr int AltezzaImmagine = 1170 / 15;
constexpr int Larghezza = 10380 / 15;
constexpr int Altezza = 8505 / 15;
// How many times a page that cannot be opened is tried.
constexpr int TentativiApertura = 3;

// Uses ProgramFolder::path() until start-up has set gPathApp. It strips every trailing "/" so that
// callers can append exactly one.
QString CartellaProgramma()
{
    QString cartella = gPathApp.isEmpty() ? ProgramFolder::path() : gPathApp;
    while (cartella.endsWith(QLatin1Char('/')))
        cartella.chop(1);
    return cartella;
}

// The section is set before the key is read, so Database comes from [BaseDati]. An empty value is
// returned as it is, an absolute one unchanged, and a relative one is joined to the program
// folder.
QString PercorsoDatabase()
{
    gFileIni().setSezione(QStringLiteral("BaseDati"));
    const QString db = gFileIni().Leggi(QStringLiteral("Database"), QString());
    if (db.isEmpty() || QFileInfo(db).isAbsolute())
        return db;
    return CartellaProgramma() + QLatin1Char('/') + db;
}

// Bytes to whole MB, halves to the even number.
quint64 Megabyte(quint64 byte)
{
    // Worked example: 1572864 bytes gives q = 1 and r = 524288, exactly half with q odd, so 2 MB.
    // 2621440 bytes gives q = 2 with the same half, even, so it stays 2.
    constexpr quint64 mb = 1048576;
    quint64 q = byte / mb;
    const quint64 r = byte % mb;
    if (r > mb / 2 || (r == mb / 2 && (q & 1)))
        ++q;
    return q;
}

// Without the page the request goes by e-mail, with the archive just made attached when there is one.
QString RichiestaPerEmail()
{
    // The archive is missing when none was built or its zip was not written; in that case the
    // message only asks the user to write.
    if (!QFileInfo::exists(gFileZipAssistenza))
        return QStringLiteral("Per richiedere assistenza scrivere per e-mail al servizio di assistenza (")
               + EmailAssistenza + QStringLiteral(").");
    return QStringLiteral("Per richiedere assistenza inviare per e-mail al servizio di assistenza (") + EmailAssistenza
           + QStringLiteral(") l'archivio appena creato:") + crlf + QDir::toNativeSeparators(gFileZipAssistenza);
}

void MostraErrore(int numero, const QString &descrizione, const QString &titolo)
{
    MessageBox::show(QStringLiteral("Errore ") + QString::number(numero) + crlf + descrizione, MsgButtons::Ok,
                     MsgIcon::Critical, titolo);
}

} // namespace

QString NomeArchivioAssistenza(const QDate &data, const QString &grupOpe, const QString &operatore,
                               qint32 numDoma)
{
    // The application number is trimmed and filled with "0" to four places, so 7 becomes "0007".
    return QStringLiteral("KARVELOS_") + data.toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char('_') + grupOpe
           + operatore + QLatin1Char('-') + RiempiCon(QString::number(numDoma).trimmed(), 4, QStringLiteral("0"))
           + QStringLiteral(".zip");
}

namespace {
// Invalid by default, so GiornoRichiesta falls back to today until FissaGiornoRichiesta is given a
// valid date.
QDate giornoFissato;
}

QDate GiornoRichiesta()
{
    return giornoFissato.isValid() ? giornoFissato : QDate::currentDate();
}

void FissaGiornoRichiesta(const QDate &giorno)
{
    giornoFissato = giorno;
}

QString CreaArchivioAssistenza(const QString &cartella, const QString &percorsoDB, const QDate &data)
{
    const QString archivio =
        cartella + QLatin1Char('/') + NomeArchivioAssistenza(data, gGrupOpe, gOperatore, gNumDoma);
    // Set before any removal or zipping, so a later throw or a failed zip still leaves the path
    // named for the e-mail message.
    gFileZipAssistenza = archivio;
    // QFileInfo::exists follows links, so a dangling symbolic link is caught only by isSymLink. It
    // is removed too, so the new archive is not written through it.
    if (QFileInfo::exists(archivio) || QFileInfo(archivio).isSymLink()) {
        QFile vecchio(archivio);
        if (!vecchio.remove())
            throw RuntimeError(RuntimeError::PermissionDenied);
    }
    // The hourglass stays on while the zip is written. Command2_Click also switches it off in its
    // catch, in case a throw leaves it on.
    Hourglass::set(true);
    // Whether the zip was written does not stop the request (the page names the path all the same).
    // The copy goes through the database's own backup: another workstation may be writing.
    ArchiviaBaseDati(percorsoDB, (CorsiDB.hasSettings() ? CorsiDB.password() : PasswordBaseDati()).toUtf8(), archivio,
                     GrandezzaZip(cartella));
    Hourglass::set(false);
    return archivio;
}

QString DescrizioneSistema(const QString &nomeSistema, const QString &versione)
{
    // A blank or whitespace-only name counts as unknown and also discards the version: ("", "6.1")
    // gives "?" and "0.0.0".
    const bool noto = !nomeSistema.trimmed().isEmpty();
    return cinqueSpazi + (noto ? nomeSistema : QStringLiteral("?")) + crlf + cinqueSpazi + QStringLiteral("Versione: ")
           + (noto && !versione.isEmpty() ? versione : QStringLiteral("0.0.0"));
}

QString LeggiSistemaOperativo()
{
    // An empty name and "Unknown" both become empty so that DescrizioneSistema shows "?".
    // Otherwise the upper-cased kernel type comes first, for example "LINUX " followed by the
    // product name.
    QString nome = QSysInfo::prettyProductName().trimmed();
    if (nome.isEmpty() || nome == QLatin1String("Unknown"))
        nome.clear();
    else
        nome = QSysInfo::kernelType().toUpper() + QLatin1Char(' ') + nome;
    return DescrizioneSistema(nome, QSysInfo::kernelVersion());
}

QString DescrizioneMemoria(quint64 ramTotale, quint64 ramDisponibile, quint64 virtualeTotale,
                           quint64 virtualeDisponibile)
{
    const auto riga = [](const char *etichetta, quint64 byte) {
        // Each line is the label, then whole megabytes from Megabyte, then "MB".
        return cinqueSpazi + QLatin1String(etichetta) + QString::number(Megabyte(byte)) + QStringLiteral("MB");
    };
    return riga("Total RAM = ", ramTotale) + crlf + riga("Available RAM = ", ramDisponibile) + crlf
           + riga("Total Virtual Memory = ", virtualeTotale) + crlf
           + riga("Available Virtual Memory = ", virtualeDisponibile);
}

QString LeggiMemoria(const QString &fileMeminfo)
{
    quint64 totale = 0, disponibile = 0, limite = 0, impegnata = 0;
    QFile f(fileMeminfo);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // "MemTotal:  16314116 kB"
        const QList<QByteArray> righe = f.readAll().split('\n');
        for (const QByteArray &riga : righe) {
            // simplified() collapses runs of blanks, so "MemTotal:  16314116 kB" splits into three
            // parts. 16314116 × 1024 = 16705654784 bytes, which becomes 15932 MB because the
            // remainder of 0.75 rounds up.
            const QList<QByteArray> parti = riga.simplified().split(' ');
            // Lines with no value field are skipped. A value that is not a number converts to 0.
            if (parti.size() < 2)
                continue;
            const quint64 byte = parti.at(1).toULongLong() * (parti.value(2) == "kB" ? 1024 : 1);
            if (parti.at(0) == "MemTotal:")
                totale = byte;
            else if (parti.at(0) == "MemAvailable:")
                disponibile = byte;
            else if (parti.at(0) == "CommitLimit:")
                limite = byte;
            else if (parti.at(0) == "Committed_AS:")
                impegnata = byte;
        }
    }
    // The value available is the limit minus what is committed, clamped to 0 when the committed
    // amount reaches the limit, because the unsigned subtraction would otherwise wrap.
    return DescrizioneMemoria(totale, disponibile, limite, impegnata < limite ? limite - impegnata : 0);
}

QString LeggiVersioneBrowser()
{
    // No browser of the system reports its version here.
    return QStringLiteral("     Internet Explorer non trovato");
}

QString ComponiParametriAssistenza(const DatiAssistenza &dati)
{
    // A list rather than a map, so the query items keep this order.
    const QList<QPair<QString, QString>> voci = {
        {QStringLiteral("fr"), LeggiImpostazione(QStringLiteral("E-Mail"), QStringLiteral("Indirizzo e-mail..."))},
        {QStringLiteral("su"), QStringLiteral("KARVELOS (ver. ") + VersioneProgramma() + QLatin1Char(')')},
        {QStringLiteral("g"), dati.grupOpe},
        {QStringLiteral("c"), dati.operatore},
        {QStringLiteral("d"), dati.denominazione},
        {QStringLiteral("cp"), QString()},
        {QStringLiteral("so"), dati.sistemaOperativo},
        {QStringLiteral("h"), EmailAssistenza},
        {QStringLiteral("ie"), dati.versioneBrowser},
        {QStringLiteral("mem"), dati.memoria},
        {QStringLiteral("tel"), QString()},
        {QStringLiteral("rif"), QString()},
        {QStringLiteral("prb"), QString()},
        {QStringLiteral("ap"), QStringLiteral("KARVELOS")},
        {QStringLiteral("file"), dati.fileZip},
    };
    // Encoded here, so that "&", "=", "+", blanks and line breaks of the values reach the page as data.
    QUrlQuery query;
    for (const auto &voce : voci) {
        // An empty, non-null value keeps its "=" ("cp=").
        QString valore = QString::fromLatin1(QUrl::toPercentEncoding(voce.second));
        if (valore.isNull())
            valore = QLatin1String("");
        query.addQueryItem(voce.first, valore);
    }
    // Returns the query text with no leading "?", ready for IndirizzoPaginaAssistenza.
    return query.query(QUrl::FullyEncoded);
}

QUrl IndirizzoPaginaAssistenza(const QString &server, const QString &parametri)
{
    // Only scheme, host and port are copied from gServer. Any path, user or password in it is
    // dropped, and a missing port stays at -1, which means the scheme's default.
    const QUrl origine(server);
    QUrl indirizzo;
    indirizzo.setScheme(origine.scheme());
    indirizzo.setHost(origine.host());
    indirizzo.setPort(origine.port());
    indirizzo.setPath(PercorsoPagina);
    // StrictMode because the parameters are already encoded.
    indirizzo.setQuery(parametri, QUrl::StrictMode);
    return indirizzo;
}

// ---------------------------------------------------------------------------------------------
// The window

Browser::Browser(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Browser"));
    setWindowTitle(QStringLiteral("Richiesta Assistenza"));
    // Closing the window destroys it, which nulls the QPointer in RegistraBrowser, so the next
    // opening builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    Shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { background: #FFFFFF; }"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFrameShape(QFrame::Box);
    Image1->setScaledContents(true);
    Image1->setPixmap(Immagini::Immagine(QStringLiteral("imgSfondoForm")));
    Image1->setGeometry(0, 0, Larghezza - 4, AltezzaImmagine);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("background: transparent; color: #800000; font-weight: bold;"));
    Label1->setGeometry(8, AltezzaImmagine - 26, Larghezza - 20, 22);

    Command2 = new QPushButton(QStringLiteral("Accedi"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(8, AltezzaImmagine + 6, 100, 30);
    Command1 = new QPushButton(QStringLiteral("Esci"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(116, AltezzaImmagine + 6, 100, 30);

    // Where the page would be shown inside the window: the system's browser shows it instead.
    lblPagina = new QLabel(QStringLiteral("La pagina della richiesta di assistenza si apre nel browser del sistema."),
                           this);
    lblPagina->setObjectName(QStringLiteral("lblPagina"));
    lblPagina->setAlignment(Qt::AlignCenter);
    lblPagina->setWordWrap(true);

    // Keeps the white band behind the image and the status label, which overlap it.
    Shape1->lower();
    resize(Larghezza, Altezza);
    // Centres the window on the parent's screen, or on the primary screen when there is no parent.
    if (const QScreen *schermo = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(schermo->availableGeometry().center() - rect().center());

    connect(Command2, &QPushButton::clicked, this, &Browser::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    // TerminaProgramma ends the program here, before anything reads settings.
    if (!ProgramFolder::existsIgnoringCase(CartellaProgramma(), QStringLiteral("KARVELOS.INI"))) {
        MessageBox::show(QStringLiteral("Impossibile trovare il file KARVELOS.INI.") + crlf
                             + QStringLiteral("La procedura verrà terminata."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di inizializzazione"));
        TerminaProgramma();
    }
    // Both descriptions are read once, when the window is built.
    m_testoSistemaOperativo = LeggiSistemaOperativo();
    m_testoVersioneBrowser = LeggiVersioneBrowser();
    Label1->setText(QStringLiteral("Verifica che la connessione a internet sia attiva e premi il pulsante LogIn"));
    // The longest of the states it shows fits at the user's font.
    setMinimumWidth(Label1->sizeHint().width() + 20);
}

void Browser::resizeEvent(QResizeEvent *event)
{
    // Sizes follow the window: the status label sits 4 px above the image's bottom edge and is at
    // least 22 px tall, and the page label fills the space below the band.
    Image1->resize(width() - 4, AltezzaImmagine);
    const int altezzaStato = qMax(22, Label1->sizeHint().height());
    Label1->setGeometry(8, AltezzaImmagine - 4 - altezzaStato, width() - 20, altezzaStato);
    Shape1->setGeometry(0, 0, width(), AltezzaFascia);
    lblPagina->setGeometry(0, AltezzaFascia + 3, width(), qMax(0, height() - AltezzaFascia - 3));
    QWidget::resizeEvent(event);
}

void Browser::RiapriBaseDati()
{
    // Nothing to do when the database is already open or there are no settings to reopen it with.
    if (CorsiDB.isOpen() || !CorsiDB.hasSettings())
        return;
    // Without its database the program cannot go on: it ends here rather than fail on every later step.
    try {
        CorsiDB.reopen();
        RicollegaComandi();
    } catch (const DbError &e) {
        MostraErrore(e.number(), e.description(), QStringLiteral("Errore"));
        TerminaProgramma();
    }
}

void Browser::Command2_Click()
{
    // The database is closed before the archive is made and reopened on both paths, after a
    // failure and after success.
    CorsiDB.close();
    Label1->setText(QStringLiteral("Creazione Backup base dati in corso........"));
    try {
        CreaArchivioAssistenza(CartellaProgramma(), PercorsoDatabase(), GiornoRichiesta());
    } catch (const RuntimeError &e) {
        Hourglass::set(false);
        MostraErrore(e.number(), e.description(), QStringLiteral("Errore"));
        // The window closes on failure; the database is reopened afterwards all the same.
        close();
        RiapriBaseDati();
        return;
    }
    RiapriBaseDati();
    Label1->setText(QStringLiteral("Collegamento in corso........"));

    DatiAssistenza dati;
    dati.grupOpe = gGrupOpe;
    dati.operatore = gOperatore;
    dati.denominazione = gDenominazioneOP;
    dati.sistemaOperativo = m_testoSistemaOperativo;
    dati.versioneBrowser = m_testoVersioneBrowser;
    dati.memoria = LeggiMemoria();
    dati.fileZip = gFileZipAssistenza;
    // Kept in the global so that the last request's parameters can be read after the click.
    gParametriAssistenza = ComponiParametriAssistenza(dati);

    const QString pagina = IndirizzoPaginaAssistenza(gServer, gParametriAssistenza).toString(QUrl::FullyEncoded);
    // Example: the first try fails and the user picks Retry, then the second fails and the user
    // picks Cancel. The loop breaks and the label reads "Collegamento non riuscito". The third box
    // offers only Ok.
    for (int tentativo = 1;; ++tentativo) {
        if (Desktop::openUrl(pagina)) {
            Label1->setText(QStringLiteral("Collegamento effettuato"));
            return;
        }
        // The box names no web address: the page's parameters describe the user's machine. Until the last
        // try the user chooses whether to try again; every box says what to do without the page.
        const bool ultimo = tentativo == TentativiApertura;
        const MsgResult scelta =
            MessageBox::show(QStringLiteral("Errore ") + QString::number(RuntimeError::InvalidArgument) + crlf
                                 + QStringLiteral("Impossibile aprire la pagina della richiesta: il sistema non ha un "
                                                  "programma per visualizzare gli indirizzi web.")
                                 + crlf + crlf + RichiestaPerEmail(),
                             ultimo ? MsgButtons::Ok : MsgButtons::RetryCancel, MsgIcon::Critical,
                             QStringLiteral("Errore durante l'invio della posta"));
        if (ultimo || scelta != MsgResult::Retry)
            break;
    }
    Label1->setText(QStringLiteral("Collegamento non riuscito"));
}

void RegistraBrowser()
{
    // The static QPointer keeps one window per program: an open window is only shown and raised,
    // and a new one is made with the main window as parent.
    FinestreComandi().Browser = [] {
        static QPointer<Browser> aperta;
        if (!aperta)
            aperta = new Browser(Main::Istanza());
        aperta->show();
        aperta->raise();
        aperta->activateWindow();
    };
}
