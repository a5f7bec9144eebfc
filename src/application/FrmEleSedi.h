#pragma once
// Elenco Sedi Interessate: the sites of the current application, one fixed-pitch line each, from which
// the Sez. 2 window jumps to another site.
#include "ground/WindowKit.h"
#include <QString>

class QListWidget;
class QToolButton;

// On entry the code of the site the caller shows; after a choice the chosen code.
extern QString gSedeScelta;
// Set by a choice; the caller sets it before showing the list, the list never clears it.
extern bool gSedeSceltaOk;

class FrmEleSedi : public Kit::FinestraSenzaChiusura
{
    Q_OBJECT
public:
    explicit FrmEleSedi(QWidget *parent = nullptr);
    ~FrmEleSedi() override;

    // "dx": blanks then riga; "sx": riga then blanks, to lungh characters; any other word: "".
    // Throws RuntimeError 5 when riga is longer than lungh.
    static QString Allinea(const QString &riga, int lungh, const QString &all);

    void cmdSele2_Click(); // Conferma
    void cmdEsci2_Click(); // Annulla

private:
    void Form_Load();

    QListWidget *lstSedi = nullptr;
    QToolButton *cmdSele2 = nullptr;
    QToolButton *cmdEsci2 = nullptr;
};
