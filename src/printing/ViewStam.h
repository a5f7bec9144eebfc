#pragma once
// The print progress window: runs one print of the kind gTipoStampa (EsecuzioneStampa) into one PDF in
// the program folder, showing its page counter, with the cancel command.
#include <QDialog>

class QLabel;
class QPushButton;

class ViewStam : public QDialog
{
    Q_OBJECT

public:
    explicit ViewStam(QWidget *parent = nullptr);
    ~ViewStam() override;

    QLabel *Label4;
    QLabel *lblPag;
    QPushButton *cmAnnStamp;

    // The PDF this window wrote ("" when none was written: cancelled, failed or refused).
    QString FilePDFCreato() const { return m_pdfCreato; }

public slots:
    void cmAnnStamp_Click();

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void reject() override;

private:
    void Attivazione();
    void chiudi();

    QString m_dataStampa;
    QString m_pdfCreato;
    bool m_avviata = false;
    bool m_chiusuraConsentita = false;
};

// Shows the print window modally for gTipoStampa; returns the PDF written ("" when none).
QString MostraViewStam();
