#pragma once
// The e-mail prompt: asks for the user's address, has it checked and stores it in the per-user
// setting "E-Mail". Callers clear gEmailValida, show it modally and read gEmailValida afterwards.
#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;

class frmMailAggInst : public QDialog
{
    Q_OBJECT

public:
    explicit frmMailAggInst(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *txtEMail;
    QToolButton *imgConferma;
    QToolButton *imgAnnulla;

    // Closing only through the two commands: Escape and the window manager do nothing.
    void reject() override;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

private:
    void riempiDaImpostazione();
    void conferma();
    void annulla();

    bool m_chiusuraAmmessa = false;
};
