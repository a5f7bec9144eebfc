#pragma once
// "Verifica dati immessi": the operators that a registry download brought, and the user's e-mail
// address, kept in the per-user store as "E-Mail".
#include "ground/WindowKit.h"

#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The list line of one oper.tx1 line: group and code together, blanks up to 7 characters, three
// blanks, the tax code, three blanks, the name (its first 42 characters and "..." when longer).
// Values as they stand in the file, untrimmed.
QString RigaConferma(const QString &rigaOperatore);

// Deletes every file of the program folder whose name ends in ".tx1" (any case); errors are ignored.
void EliminaFileTx1();

class frmConferma : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit frmConferma(QWidget *parent = nullptr);

    // Fills the list from oper.tx1 of the program folder. Without that file: a message, the
    // downloaded files deleted and false; the window is then not to be shown.
    bool Carica();

    QLabel *Image1;
    QLabel *Image2;
    QLabel *Label3;
    QListWidget *Lista;
    QLabel *Label2;
    QLabel *Label1;
    QLineEdit *txtEMail;
    QPushButton *CmdConferma;
    QPushButton *cmdAnnulla;

public slots:
    void CmdConferma_Click();
    void cmdAnnulla_Click();

protected:
    bool event(QEvent *evento) override;
};
