#pragma once
// "Elenco Corsi Approvati e Finanziati": the course editor's picker of an approved course of the
// current application's operator, with a search by course name.
#include <QDialog>
#include <QString>

class QLineEdit;
class QTableWidget;
class QToolButton;

// The approved course chosen in the picker. The course editor presets every number to -1 and every
// text to "" before it shows the picker; IdAttivita still -1 afterwards means no choice.
struct CorsoApprovatoScelto {
    qint32 IdAttivita = -1;
    qint16 ProgrAttivita = -1;
    QString DenCorso;
    qint16 Componente = -1;
    qint32 TotIter = -1;
    qint32 DurataAnnOre = -1;
    qint16 Durata = -1;
    QString TipoConv;
    qint16 ProgrAccorp = -1;
};
extern CorsoApprovatoScelto gCorsoApprovatoScelto;

// The picker's filter for an operator (courses of province "TO" never appear).
QString FiltroCorsiPicker(const QString &gruppo, const QString &operatore);
// The downloaded list's filter for the operator of the last download.
QString FiltroCorsiScaricati(const QString &gruppo, qint32 operatore);

// The nine values of a row as the grid shows it (57 texts in the picker's column order). False when a
// value that must be a number is empty, not a number or outside its size.
bool CorsoDaRiga(const QStringList &celle, CorsoApprovatoScelto &corso);

class TabCorsiApprovati : public QDialog
{
    Q_OBJECT

public:
    explicit TabCorsiApprovati(QWidget *parent = nullptr);
    ~TabCorsiApprovati() override;

    QLineEdit *txtRicDenom;
    QToolButton *cmdCerca2;
    QTableWidget *GrdCorsi;
    QToolButton *cmdSele2;
    QToolButton *cmdEsci2;

public slots:
    // Finds, from the first row, the first course whose name holds the search text, taken literally.
    void CercaCorso();
    void cmdCerca2_Click();
    void cmdSele2_Click();

protected:
    bool event(QEvent *evento) override;
    void done(int esito) override;

private:
    void Carica();
    bool m_avvisato = false;
};

// Shows the picker modally.
void MostraTabCorsiApprovati();
