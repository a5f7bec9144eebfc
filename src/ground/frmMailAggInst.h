#pragma once
// The e-mail prompt: asks for the user's address, has it checked and stores it in the per-user
// setting "E-Mail". Callers clear gEmailValida, show it modally and read gEmailValida afterwards.
#include "ground/WindowKit.h"

class QLabel;
class QLineEdit;
class QToolButton;

class frmMailAggInst : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit frmMailAggInst(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *txtEMail;
    QToolButton *imgConferma;
    QToolButton *imgAnnulla;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void riempiDaImpostazione();
    void conferma();
    void annulla();
};
