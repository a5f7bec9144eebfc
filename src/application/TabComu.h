#pragma once
// "Tabella Comuni": the Italian municipalities in a grid, a jump by the beginning of the name, and the
// chosen one handed back in gComuneScelto.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

// The municipality chosen in the lookup. The caller empties it before showing the lookup; a non-empty
// CodComune afterwards means that one was chosen.
struct ComuneScelto
{
    QString CodComune;
    QString Denominazione;
    QString SigProv;
    QString Cap;
};
extern ComuneScelto gComuneScelto;

class TabComu : public QDialog
{
    Q_OBJECT

public:
    explicit TabComu(QWidget *parent = nullptr);
    ~TabComu() override;

    QLabel *lblNomeComune;
    QLineEdit *txtRicComu;
    QTableWidget *GrdComu;
    QToolButton *cmdCerca2;
    QToolButton *cmdSele2;
    QToolButton *cmdEsci2;

public slots:
    void cmdCerca2_Click();
    void cmdSele2_Click();
    void cmdEsci2_Click();
    void done(int risultato) override;

protected:
    void keyPressEvent(QKeyEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void reject() override;

private:
    void Carica();
    void CercaComune();
    void chiudi();

    bool m_chiusuraConsentita = false;
};
