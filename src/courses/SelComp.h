#pragma once
// Selezione Sede Interessata: the user chooses the site of the current application whose courses the
// course editor then shows; the window stays open when the editor closes, so that another site can
// be chosen.
#include "ground/WindowKit.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QLabel;
class QToolButton;

// Item of a site: code, " - ", the first 35 characters of the name, " - ", type, " - ", address.
QString VoceSedeCorsi(const QVariant &sede, const QVariant &denominazione, const QVariant &tipoCompo,
                      const QVariant &indirizzo);
// Sets the current-site context (gSedeInteressata, gDenSedeInteressata, gWhereSede) from an item: the
// code is the text before its first " - ". False, and nothing set, for an empty item.
bool ImpostaSedeCorrente(const QString &voce);

class SelComp : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT
public:
    explicit SelComp(QWidget *parent = nullptr);
    ~SelComp() override;

    void cmdConfer_Click();
    void cmdAnnul_Click();

private:
    void Form_Load();

    QLabel *lblDescri = nullptr;
    QComboBox *cmbCompo = nullptr;
    QToolButton *cmdConfer = nullptr;
    QToolButton *cmdAnnul = nullptr;
};

// Puts the window behind the main window's Sez. 3 command.
void RegistraSelComp();
