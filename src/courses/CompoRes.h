#pragma once
// Componente Responsabile: the choice of the component that answers for the courses moved to an
// occasional site. Reads gSedeOccDestinazione; on "Conferma" sets gCompoRespScelto and
// gCompoRespConfermato; any other way out leaves them as the caller set them (a cancellation).
#include <QDialog>

class QComboBox;
class QPushButton;

class CompoRes : public QDialog
{
    Q_OBJECT
public:
    // Fills the list at once; a database error is thrown to the caller.
    explicit CompoRes(QWidget *parent = nullptr);
    ~CompoRes() override;

    void cmdConfer_Click();
    void cmdAnnul_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override; // F1: help topic 23000

private:
    void Form_Load();

    QComboBox *cmbCompo = nullptr;
    QPushButton *cmdConfer = nullptr;
    QPushButton *cmdAnnul = nullptr;
};
