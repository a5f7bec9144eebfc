#pragma once
// "Selezione Domanda": the user picks the presenting operator, sees its applications of province "888"
// and makes one current; the same window inserts a new application and deletes one.
#include "ground/WindowKit.h"

#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

class Seldoma : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT

public:
    explicit Seldoma(QWidget *parent = nullptr);
    ~Seldoma() override;

    // Refilters the applications of the chosen operator and shows them, the current one highlighted.
    void AggiornaGriglia();

    QLabel *Label1;
    QComboBox *cmbOpe;
    QLabel *lblProvincia;
    QComboBox *cmbProv;
    QTableWidget *grdDomande;
    QPushButton *cmdInserisci;
    QPushButton *cmdElimina;
    QToolButton *cmdConfer;
    QToolButton *cmdAnnul;
    QFrame *panel_Attesa;

    // Window state: the operator chosen in the list.
    QString gruppoScelto() const { return m_gruppo; }
    qint32 operatoreScelto() const { return m_operatore; }
    QString filtroOperatore() const { return m_filtroOperatore; }

public slots:
    void cmdConfer_Click();
    void cmdAnnul_Click();
    void cmdInserisci_Click();
    void cmdElimina_Click();

protected:
    bool event(QEvent *evento) override;

private:
    void Carica();
    void cmbOpe_Click();
    void cmbProv_Click();
    // Text of the first column in the grid's current row ("" when no row is current).
    QString numeroRigaCorrente() const;
    void mostraAttesa(bool attesa);

    QString m_gruppo;
    qint32 m_operatore = 0;
    QString m_nome;
    QString m_filtroOperatore;
    QString m_provincia;
    QString m_desProvincia;
    bool m_caricamento = false;
};

// Shows the selection window modally (the main window's "Inserisci / Seleziona Domanda").
void MostraSeldoma();
// Puts the application windows into the main window's command table.
void RegistraFinestreDomande();
