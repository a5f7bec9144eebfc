#pragma once
// The print progress window: runs one print of the kind gTipoStampa into one PDF in the program
// folder. "BOZZA", "ORIGINALE", "COPIA": the whole application (front page, applicant page, one page
// per site with courses, one page per course). "BOZZA CORSO": the course on which DE.rsQryCorsi stands.
#include <QDialog>
#include <memory>

#include "printing/clsCreaPDF.h"

class QLabel;
class QPushButton;
class PageDocument;
class Recordset;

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
    void StampaDomanda();
    void StampaBozzaCorso();
    void StampaCorsiSede();
    bool StampaFrontespizio();
    bool StampaPaginaOperatore();
    bool StampaPaginaSede();
    bool StampaPaginaCorso();
    // One page by the page contract; false when the run must stop (cancelled or failed).
    bool costruisciPagina(const QString &modello, const std::function<void(PageDocument &)> &riempi, Recordset *daRicollegare);
    void erroreStampa(qint32 numero, const QString &descrizione);
    bool continua() const;
    void creaPDF(const QString &tipo);
    void chiudi();

    std::unique_ptr<PageDocument> m_word;
    clsCreaPDF m_pdf;
    int m_pagina = 0;
    QString m_dataStampa;
    QString m_pdfCreato;
    bool m_avviata = false;
    bool m_fallita = false;
    bool m_chiusuraConsentita = false;
};

// Shows the print window modally for gTipoStampa; returns the PDF written ("" when none).
QString MostraViewStam();
