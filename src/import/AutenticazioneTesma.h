#pragma once
// The user's identity at the authentication service TESMA, which the approved-courses download sends.
//
// The service's page ([CONNESSIONE]TESMA) is read with a plain HTTPS GET and its text taken from the
// HTML. An OK answer holds "RISPOSTA: OK" (any letter case) and the identity as its second ';' item.
// When the page cannot be reached the user is led through the manual alternative: he opens the login
// page in a browser of his own and pastes the answer into frmMailAggTesma2; that identity is kept in
// gTesmaId for the rest of the run. The identity is never stored, logged or shown.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;

// The identity of the manual alternative; empty until a pasted answer was an OK one.
extern QString gTesmaId;

// The identity of a service answer: item 1 of the text cut at ';', trimmed, when the upper-cased text
// holds "RISPOSTA: OK"; "" otherwise, also when there is no item 1 or the item is no plausible
// identity (letters, digits, '-', '_' and '.', at most 100 characters).
QString IdentitaDaRisposta(const QString &testo);
// The text of an HTML page as a reader sees it (tags dropped, entities decoded).
QString TestoPagina(const QString &html);

// Reads the service page and returns the identity, or "" (a refusal: no message here). A page that
// cannot be reached leads to the two boxes of the manual alternative and to frmMailAggTesma2; the
// result is then gTesmaId. An address that is not https is refused with the transport message, and
// gives "" without asking anything. The wait is bounded by the transfer's time-out.
QString Tesma2();

// The window of the manual alternative: borderless, confirm only.
class frmMailAggTesma2 : public QDialog
{
    Q_OBJECT

public:
    explicit frmMailAggTesma2(QWidget *parent = nullptr);

    // The login page the user opens in his own browser (shown in txtEMail).
    static QString IndirizzoLogin();

    QLineEdit *txtEMail;
    QLineEdit *TxtRisposta;
    QToolButton *imgConferma;

public slots:
    void imgConferma_Click();

protected:
    void keyPressEvent(QKeyEvent *evento) override;
    void reject() override;

private:
    bool m_chiusuraConsentita = false;
};
