#pragma once
// Institute picker over the table Istituti. Nothing opens it yet; its choice goes into gIstitutoScelto.
#include <QDialog>
#include <QString>
#include <memory>

class QLineEdit;
class QTableWidget;
class QToolButton;
class Recordset;

struct IstitutoScelto
{
    qint16 CodIsti = 0;
    QString DesIsti;
};
extern IstitutoScelto gIstitutoScelto;

class TabIsti : public QDialog
{
    Q_OBJECT
public:
    explicit TabIsti(QWidget *parent = nullptr);
    ~TabIsti() override;

    void CercaIstituto();

private:
    void Carica();
    void cmdSele2_Click();

    // The data environment has no member for Istituti: the window keeps its own recordset.
    std::unique_ptr<Recordset> m_rs;
    QLineEdit *txtRicComu;
    QTableWidget *GrdComu;
    QToolButton *cmdCerca2;
    QToolButton *cmdSele2;
    QToolButton *cmdEsci2;
};
