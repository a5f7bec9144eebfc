#pragma once
// Foreign-state picker: a grid over StatiEsteri with a search by the start of the name. The choice
// goes back only through gStatoScelto, written on a confirmed choice.
#include <QDialog>
#include <QString>

class QLineEdit;
class QTableWidget;
class QToolButton;
class Recordset;

struct StatoScelto
{
    QString CodStato;
    QString DenomStato;
};
extern StatoScelto gStatoScelto;

class TabNaz : public QDialog
{
    Q_OBJECT
public:
    explicit TabNaz(QWidget *parent = nullptr);
    ~TabNaz() override;

    void CercaStato();

private:
    void Carica();
    void RiempiGriglia();
    void cmdSele2_Click();

    Recordset &m_rs;
    QLineEdit *txtRicNaz;
    QTableWidget *GrdNaz;
    QToolButton *cmdCerca2;
    QToolButton *cmdSele2;
    QToolButton *cmdEsci2;
};
