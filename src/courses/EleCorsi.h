#pragma once
// Elenco Corsi inseriti: the courses of the current site, from which the course editor goes to one.
// The caller puts the code of the course it shows into gCorsoScelto; "Conferma" (or a double click)
// puts the chosen course's code there, "Annulla" leaves it as it was.
#include <QDialog>

class QListWidget;
class QToolButton;

class EleCorsi : public QDialog
{
    Q_OBJECT
public:
    explicit EleCorsi(QWidget *parent = nullptr);
    ~EleCorsi() override;

    void cmdSele2_Click(); // Conferma
    void cmdEsci2_Click(); // Annulla

public slots:
    void reject() override; // no control box: only the two buttons close it

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override; // F1: help topic 22000

private:
    void Form_Load();
    void Chiudi();

    QListWidget *lstAllCorsi = nullptr;
    QToolButton *cmdSele2 = nullptr;
    QToolButton *cmdEsci2 = nullptr;
    bool m_chiusa = false;
};

