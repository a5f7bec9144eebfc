#pragma once
// Riassegnazione Corsi: moves one course, or every course, of a site of the current application to
// another of its sites, renumbering them there. Opened by the main window with the database held
// exclusively.
#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;
class QToolButton;

class Riass : public QDialog
{
    Q_OBJECT
public:
    explicit Riass(QWidget *parent = nullptr);
    ~Riass() override;

    void cmbSedeDa_Click();
    void OpzTuttiCorsi_Click();
    void OpzCorso_Click();
    void cmdConfer_Click(); // Sposta
    void cmdAnnul_Click();  // Esci
    void cmdAiuto_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override; // F1: help topic 23000

private:
    void IniSedeDa();
    void IniCorsiDa();
    void IniSedeA();
    void RiempiPerSorgente(QComboBox *elenco, QStringList (*lettura)(qint32), const QString &procedura);
    void RiassegnaCorsi(const QString &modo); // "Uno" or "Tutti"
    void ScegliSedeDaVuota();

    QComboBox *cmbSedeDa = nullptr;
    QComboBox *cmbCorso = nullptr;
    QComboBox *cmbSedeA = nullptr;
    QRadioButton *OpzTuttiCorsi = nullptr;
    QRadioButton *OpzCorso = nullptr;
    QPushButton *cmdConfer = nullptr;
    QPushButton *cmdAnnul = nullptr;
    QToolButton *cmdAiuto = nullptr;
};

// Puts the window into the main window's command table.
void RegistraRiass();
