#pragma once
// Elenco Corsi inseriti: the courses of the current site, from which the course editor goes to one.
// The caller puts the code of the course it shows into gCorsoScelto; "Conferma" (or a double click)
// puts the chosen course's code there, "Annulla" leaves it as it was.
#include "ground/WindowKit.h"

class QListWidget;
class QToolButton;

class EleCorsi : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT
public:
    explicit EleCorsi(QWidget *parent = nullptr);
    ~EleCorsi() override;

    void cmdSele2_Click(); // Conferma
    void cmdEsci2_Click(); // Annulla

private:
    void Form_Load();

    QListWidget *lstAllCorsi = nullptr;
    QToolButton *cmdSele2 = nullptr;
    QToolButton *cmdEsci2 = nullptr;
};

