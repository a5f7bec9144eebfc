#pragma once
// "Richiesta Assistenza": the database packed into an archive of the program folder and the
// help desk's upload page opened in the system's browser, with the request's data in its address.
// The user attaches the archive and sends the form there; the program reads nothing back.
#include <QDate>
#include <QString>
#include <QUrl>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

// The full path of the last archive built, and the parameter part of the last page address.
extern QString gFileZipAssistenza;
extern QString gParametriAssistenza;

// The day a request's archive is named after: today, unless a test fixed it (an invalid date = today again),
// so that a request made across midnight is checked against the name it really got.
QDate GiornoRichiesta();
void FissaGiornoRichiesta(const QDate &giorno);

// KARVELOS_<dd-mm-yyyy>_<group><operator>-<application, at least four digits>.zip
QString NomeArchivioAssistenza(const QDate &data, const QString &grupOpe, const QString &operatore,
                               qint32 numDoma);

// Builds the day's archive in cartella holding the file percorsoDB (an earlier one of the same name is
// replaced), sets gFileZipAssistenza and returns it. A zip that could not be written is not a failure:
// the request goes on naming the path all the same. Throws RuntimeError when the earlier archive
// cannot be removed.
QString CreaArchivioAssistenza(const QString &cartella, const QString &percorsoDB, const QDate &data);

// Operating-system description: two lines, each after five blanks; "?" and 0.0.0 when unknown.
QString DescrizioneSistema(const QString &nomeSistema, const QString &versione);
// The description of this machine (QSysInfo).
QString LeggiSistemaOperativo();

// Memory description from byte counts: four lines "     <label><MB>MB", MB rounded half to even.
QString DescrizioneMemoria(quint64 ramTotale, quint64 ramDisponibile, quint64 virtualeTotale,
                           quint64 virtualeDisponibile);
// The same read from a meminfo file (virtual memory = the commit limit and what is left of it);
// a file that cannot be read gives zeros.
QString LeggiMemoria(const QString &fileMeminfo = QStringLiteral("/proc/meminfo"));

// Web-browser description: there is no registry to ask on this system, so it is always empty.
QString LeggiVersioneBrowser();

// The data the parameter part carries (besides the per-user e-mail address and the program version).
struct DatiAssistenza
{
    QString grupOpe;
    QString operatore;
    QString denominazione;
    QString sistemaOperativo;
    QString versioneBrowser;
    QString memoria;
    QString fileZip;
};

// The parameter part, keys in the page's order, every value percent-encoded (UTF-8).
QString ComponiParametriAssistenza(const DatiAssistenza &dati);
// The page address: scheme, host and port of server (never its user or password), the upload path
// and the parameters.
QUrl IndirizzoPaginaAssistenza(const QString &server, const QString &parametri);

class Browser : public QWidget
{
    Q_OBJECT
public:
    // The opening: ends the program when KARVELOS.INI is not in the program folder.
    explicit Browser(QWidget *parent = nullptr);

    QFrame *Shape1;
    QLabel *Image1;
    QLabel *Label1;
    QLabel *lblPagina;
    QPushButton *Command2;
    QPushButton *Command1;

    QString TestoSistemaOperativo() const { return m_testoSistemaOperativo; }
    QString TestoVersioneBrowser() const { return m_testoVersioneBrowser; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Command2_Click();
    void RiapriBaseDati();

    QString m_testoSistemaOperativo;
    QString m_testoVersioneBrowser;
};

// Puts the window into the main window's command table (shown not modally, brought forward when open).
void RegistraBrowser();
