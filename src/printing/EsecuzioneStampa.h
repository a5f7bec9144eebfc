#pragma once
// One print run of the kind gTipoStampa, without its window: the pages in the order of the print,
// each filled from its template and saved as a page file, then joined into the PDF in the program
// folder. "BOZZA", "ORIGINALE", "COPIA": the whole application (front page, applicant page, one page
// per site with courses, one page per course). "BOZZA CORSO": the course on which DE.rsQryCorsi stands.
//
// The print window (ViewStam) drives it and shows its progress; the cancel command empties gAppWord,
// which the run sees at the start of its next page.
#include <QString>
#include <functional>
#include <memory>

#include "printing/clsCreaPDF.h"

class PageDocument;
class Recordset;

// "(ver. 2.0.3)": the version text of the pages, from the program's version.
QString TestoVersioneStampa();

class EsecuzioneStampa
{
public:
    // What the run tells its window: the page being built, then the PDF being written.
    struct Avanzamento {
        std::function<void(int pagina)> pagina;
        std::function<void()> creazionePdf;
    };

    // dataStampa: the print date of the pages, "dd/mm/yyyy".
    EsecuzioneStampa(const QString &dataStampa, Avanzamento avanzamento = {});
    ~EsecuzioneStampa();
    EsecuzioneStampa(const EsecuzioneStampa &) = delete;
    EsecuzioneStampa &operator=(const EsecuzioneStampa &) = delete;

    // Runs the print of gTipoStampa. Gives the PDF written, "" when none was (cancelled, failed or
    // refused: then no page file of the run is left behind).
    QString Esegui();

private:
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

    QString m_dataStampa;
    Avanzamento m_avanzamento;
    std::unique_ptr<PageDocument> m_word;
    clsCreaPDF m_pdf;
    int m_pagina = 0;
    QString m_pdfCreato;
    bool m_fallita = false;
};
