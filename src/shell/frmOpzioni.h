#pragma once
// Options: installation type and database path (settings file, effective at the next start), the
// user's e-mail address and mail server, and the display options of the main window's menu highlight.
#include "ground/clsFileINI.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The maker's two mail servers: captions of their option buttons and values stored in ServerMail.
extern const QString HostPostaConsigliato;
extern const QString HostPostaAlternativo;

// Which server option a stored ServerMail selects.
enum class ServerPosta { Nessuno, Consigliato, Alternativo, Proprio };
ServerPosta ServerPostaDaValore(const QString &serverMail);
// The state of a display-option check box from its stored text: a whole number other than 0 ticks it.
bool CasellaDaValore(const QString &valore);

class frmOpzioni : public QDialog
{
    Q_OBJECT
public:
    explicit frmOpzioni(QWidget *parent = nullptr);

    QGroupBox *fInstallazione;
    QRadioButton *optMultiutenza;
    QRadioButton *optLocale;
    QLabel *lblDatabase;
    QLineEdit *txtDatabase;
    QToolButton *cmdSfoglia;
    QGroupBox *fRete;
    QLabel *lblEMail;
    QLineEdit *txtEMail;
    QLabel *lblServer;
    QPushButton *optServVUQ;
    QPushButton *optServVUQINT;
    QPushButton *optMioServ;
    QLineEdit *txtMioServ;
    QGroupBox *Frame1;
    QCheckBox *ckSottolinea;
    QCheckBox *ckAumenta;
    QCheckBox *ckCambia;
    QLabel *lblUltimoAgg;
    QPushButton *cmdSalva;
    QPushButton *cmdAnnulla;

    bool Modificato() const { return m_modificato; }
    bool InstallazioneModificata() const { return m_installazione; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Caricamento();
    void SalvaOpzioni();
    // Writes the installation type and the database path, both or neither.
    void cmdAnnulla_Click();
    void cmdSfoglia_Click();

    clsFileINI m_ini; // our own object on the program folder's KARVELOS.INI, not gFileIni
    bool m_modificato = false;
    bool m_installazione = false;
};

// Puts the window into the main window's command table (modal, centred).
void RegistraFrmOpzioni();
