#pragma once
// First start of an installation: installation mode (local or network) and database file.
// Leaves its choices in gModalitaFunzionamento, gPathDB and gNFileDB; the settings check writes them.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// How the chosen path shows in the box: whole below 56 characters, otherwise its first 55 and "...".
QString TestoPercorsoBreve(const QString &percorso);

class Frm_Impostazioni : public QDialog
{
    Q_OBJECT
public:
    explicit Frm_Impostazioni(QWidget *parent = nullptr);

    QLabel *Label1;
    QRadioButton *opt_Locale;
    QRadioButton *opt_InRete;
    QLabel *Label2;
    QLineEdit *txtDatabase;
    QPushButton *cmdSfoglia;
    QToolButton *Cmd_Ok;
    QToolButton *cmdHelp;
    QToolButton *cmdEsci;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Attivazione();
    void cmdSfoglia_Click();
    void Cmd_Ok_Click();
    void cmdHelp_Click();
    void cmdEsci_Click();

    QString m_percorsoScelto; // the file dialog's last result
    bool m_inAttivazione = false;
};
