#pragma once
// "Salvataggio/Recupero Dati": the database file saved into a zip archive and put back from one.
// While the window is open the main window is disabled and CorsiDB is closed, so that the file can
// be read and replaced; closing the window opens CorsiDB again with the settings it had.
#include "platform/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

// The folder of a path: the text before its last '/'. Throws RuntimeError 5 when there is none.
QString CartellaDelPercorso(const QString &percorso);
// The archive's name from the chosen file: its name with everything from the last '.' on replaced
// by ".zip" (dati.bak -> dati.zip). Throws RuntimeError 5 for a name without '.'.
QString NomeArchivioBackup(const QString &fileBak);
// The largest archive a destination takes: 1400000 bytes for the diskette drive ("A:" in any case),
// otherwise 0 (no limit).
qint64 GrandezzaZip(const QString &cartella);

// How a backup or a restore ended.
enum class EsitoArchivio {
    Riuscito,
    Fallito,  // "Backup fallito" / "Recupero fallito": the database is untouched
    InUso     // refused: another workstation or program holds the database (3045)
};

// A database in WAL mode leaves -wal and -shm files beside whoever reads it, and would carry the mode into
// the live file, which a shared network folder does not support: an unpacked database goes back to the
// rollback journal, and is closed, before anything else reads it. False, with the reason in *motivo, when
// it keeps the mode or leaves such a file beside it. A file that does not open is left to the checks that
// follow, which say why.
bool GiornaleDiRollback(const QString &percorso, const QByteArray &chiave, QString *motivo);

// Writes into archivio, under the database's own file name, a copy of the database made through its
// own backup (never its bytes while someone writes) that passes the integrity check. Work files that
// an earlier backup cut short left in the archive's folder are cleared first. False with the reason
// in *errore.
bool ArchiviaBaseDati(const QString &percorsoDB, const QByteArray &chiave, const QString &archivio, qint64 grandezzaMax,
                      QString *errore = nullptr);

// The backup for the chosen file fileBak. The database is held exclusively meanwhile: InUso while any
// other connection has it open; Fallito, with the reason, when its folder refuses the lock itself. Fallito when the archive could not be written (an archive already
// there is then left as it was), with the reason in *motivo. Throws RuntimeError for the window's error
// path (a name without '.', a file that cannot be replaced).
EsitoArchivio EseguiBackup(const QString &percorsoDB, const QByteArray &chiave, const QString &fileBak,
                           QString *motivo = nullptr);

// Puts the database back from archivio through the sub-folder DBUnzip of cartellaProgramma;
// conservaCopia keeps a copy of the replaced database in BackupDB (the file as it is, with its journals,
// when it cannot be read to the end or with the key). DBUnzip is made new for this user alone and reached
// only through its descriptor (HeldFolder), so that another user of the folder who puts a link under its
// name, before or during the restore, never has a file removed or written through it; it goes, with
// everything in it, whatever the outcome. BackupDB may be a link the user made, since the restore only
// writes into it, but not one to the database's own folder. Every refusal that left the database as it was
// says so (Fallito and InUso always do; a thrown error says it in its description). The database is
// held exclusively from the first check until the new content stands in it (InUso while another connection
// has it open; Fallito, with the reason, when its folder refuses the lock itself), so that a writer elsewhere
// waits, or is refused as busy, and never commits work that the restore then drops. Only an entry of the
// database's name that
// is a plain file, opens with the key, passes the integrity check, holds every table and column of the
// program's schema and nothing of its own that acts or refuses the program's writes (Schema::estranei)
// is taken (the older structure that the structure maintenance brings forward is brought forward first,
// and its stored queries made this program's); otherwise Fallito, nothing changes, and *motivo says in
// Italian why the database was refused. A database in WAL mode is put back in the rollback journal
// first. The content goes into the database through its own backup, so the file is never swapped under
// anyone. Throws RuntimeError for the window's error path (a folder, copy or deletion refused).
EsitoArchivio EseguiRecupero(const QString &archivio, const QString &percorsoDB, const QByteArray &chiave,
                             const QString &cartellaProgramma, bool conservaCopia, QString *motivo = nullptr);

class frmBackup : public QDialog
{
    Q_OBJECT
public:
    explicit frmBackup(QWidget *parent = nullptr);
    ~frmBackup() override;

    // The opening: disables Main, closes CorsiDB, fills the boxes from [BaseDati]FileBackup. False
    // when the user cancelled a failing step: the window has then closed itself.
    bool Carica();

    QTabWidget *SSTab1;
    QLabel *Label1_0;
    QLineEdit *txtFileBak;
    QPushButton *cmdSfogliaBak;
    QToolButton *cmdConfermaBak;
    QToolButton *cmdEsci_0;
    QLabel *Label1_2;
    QLineEdit *txtFileZip;
    QPushButton *cmdSfogliaZip;
    QRadioButton *optSost;
    QRadioButton *optAll;
    QToolButton *cmdConfermaZip;
    QToolButton *cmdEsci_1;

    // The file dialog's settings as they stand (tests and the browse buttons).
    QString CartellaIniziale() const { return m_cartellaIniziale; }
    QString FileProposto() const { return m_fileProposto; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void SSTab1_Click(int scheda);
    void cmdSfogliaBak_Click();
    void cmdSfogliaZip_Click();
    void cmdConfermaBak_Click();
    void cmdConfermaZip_Click();
    void Chiusura();

    QString m_cartellaIniziale;
    QString m_fileProposto;
    bool m_dialogoSalva = true;
    // The connection's settings at the opening, put back at the closing.
    bool m_salvata = false;
    ShareMode m_modo = ShareMode::Shared;
    bool m_chiusa = false;
};

// Puts the window into the main window's command table (shown not modally).
void RegistraFrmBackup();
