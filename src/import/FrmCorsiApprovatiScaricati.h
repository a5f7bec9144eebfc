#pragma once
// "Corsi scaricati e acquisiti": the read-only list of the approved courses of the operator just
// downloaded, shown after a successful import.
#include <QDialog>

class QTableWidget;
class QToolButton;

class FrmCorsiApprovatiScaricati : public QDialog
{
    Q_OBJECT

public:
    explicit FrmCorsiApprovatiScaricati(QWidget *parent = nullptr);

    QTableWidget *GrdCorsi;
    QToolButton *cmdEsci2;

protected:
    void keyPressEvent(QKeyEvent *evento) override;

private:
    void Carica();
};

// Shows the list modally.
void MostraCorsiApprovatiScaricati();
