/*
 * Drives one print run. Esegui publishes the page document in gAppWord, then chooses the
 * whole-application print or the single-course draft by gTipoStampa. Each page goes through
 * costruisciPagina, which checks for cancellation, opens the page's template, writes the header
 * and footer, lets a page lambda fill it from the DE recordsets and saves it under the number in
 * m_pagina. StampaDomanda opens the application, site and course recordsets in turn, filtered on
 * gNumDoma, and a guard closes them on every exit. Only a run that built every page reaches
 * creaPDF; otherwise Esegui deletes the pages written.
 */
#include "printing/EsecuzioneStampa.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/PageDocument.h"
#include "platform/ProgramFolder.h"
#include "printing/PagineStampa.h"
#include "printing/StatoStampa.h"
#include "printing/mdStampa_Word.h"

#include <QCoreApplication>

namespace {
// The four page templates: front page, applicant page, site page and course page. Each is looked
// up in the program folder ignoring case.
const QString Frontespizio = QStringLiteral("_MUSKELTA-01.dat");
const QString PaginaOperatore = QStringLiteral("_MUSKELTA-03.dat");
const QString PaginaSede = QStringLiteral("_MUSKELTA-04.dat");
const QString PaginaCorso = QStringLiteral("_MUSKELTA-05.dat");
// Under the DEBUG command line a failing page step is shown and tried again, this many times at most.
constexpr int MaxTentativiDebug = 5;

// Runs from destructors and catch handlers, so a database error here must not escape and replace
// the error being handled.
void chiudiRecordset(Recordset &rs)
{
    try {
        if (rs.isOpen())
            rs.clearFilter();
        rs.close();
    } catch (const DbError &) {
        // A recordset left over by a failed run is closed by its next user.
    }
}
}

QString TestoVersioneStampa()
{
    return QStringLiteral("(ver. ") + VersioneProgramma() + QStringLiteral(")");
}

EsecuzioneStampa::EsecuzioneStampa(const QString &dataStampa, Avanzamento avanzamento)
    : m_dataStampa(dataStampa)
    , m_avanzamento(std::move(avanzamento))
{
}

EsecuzioneStampa::~EsecuzioneStampa()
{
    // Clears the global only while it still points at this run's document, because a cancel may
    // already have emptied it.
    if (gAppWord == m_word.get())
        gAppWord = nullptr;
}

QString EsecuzioneStampa::Esegui()
{
    clsCreaPDF::CancellaPagineRimaste();
    m_word = std::make_unique<PageDocument>();
    // A non-null gAppWord is the signal that continua() reads between pages. The window's cancel
    // empties it.
    gAppWord = m_word.get();
    try {
        // Any other value of gTipoStampa builds no page, so m_pdfCreato stays empty and the run
        // returns "".
        if (gTipoStampa == QLatin1String("BOZZA") || gTipoStampa == QLatin1String("ORIGINALE")
            || gTipoStampa == QLatin1String("COPIA"))
            StampaDomanda();
        else if (gTipoStampa == QLatin1String("BOZZA CORSO"))
            StampaBozzaCorso();
    } catch (...) {
        // An exception leaving a page step removes the pages saved so far and resets the global
        // before it is rethrown to the window.
        gAppWord = nullptr;
        m_pdf.CancellaPagine();
        throw;
    }
    gAppWord = nullptr;
    // Cancelled, failed or refused: nothing of this run stays behind.
    if (m_pdfCreato.isEmpty())
        m_pdf.CancellaPagine();
    return m_pdfCreato;
}

bool EsecuzioneStampa::continua() const
{
    // A cancel from outside or a page marked failed stops every page loop at its next check.
    return gAppWord != nullptr && !m_fallita;
}

void EsecuzioneStampa::erroreStampa(qint32 numero, const QString &descrizione)
{
    m_fallita = true;
    MessageBox::show(QString::number(numero) + crlf + descrizione, MsgButtons::Ok, MsgIcon::Critical,
                     QStringLiteral("Errore in fase di stampa"));
}

bool EsecuzioneStampa::costruisciPagina(const QString &modello, const std::function<void(PageDocument &)> &riempi, Recordset *daRicollegare)
{
    // Letting events run is what gives the window's cancel command a chance to empty gAppWord,
    // which is why continua() is checked right after.
    QCoreApplication::processEvents();
    if (!continua())
        return false;
    if (m_avanzamento.pagina)
        m_avanzamento.pagina(m_pagina);
    // Reconnecting is tried once per page. A closed connection on the first try reattaches the
    // recordset to CorsiDB and retries, and a second closed connection is reported as a failure.
    bool ricollegato = false;
    // Each continue advances tentativo, a reconnect included. Under DEBUG, tries 1 to 4 show the
    // error and retry, and a failure on try 5 goes to erroreStampa.
    for (int tentativo = 1;; ++tentativo) {
        qint32 numero = 0;
        QString descrizione;
        try {
            // The page in hand is finished even when the cancel command comes during it.
            m_word->openTemplate(ProgramFolder::findIgnoringCase(ProgramFolder::path(), modello));
            // Each page's header carries the application number, the print date, the version text
            // and the print type. The footer carries m_pagina.
            ApplicaSostituzioni(*m_word, SostituzioniIntestazione(gNumDoma, m_dataStampa, gTestoVersione, gTipoStampa));
            ScriviPiePagina(*m_word, VistaPiePagina, Convert::strNumber(m_pagina), AllineaCentro, QString());
            riempi(*m_word);
            // The page file is keyed by m_pagina, which the callers set before each page, so file
            // order is print order.
            m_pdf.SaveTmpRTF(*m_word, m_pagina);
            return true;
        } catch (const DbError &e) {
            if (e.number() == DbErr::ConnectionClosed && daRicollegare && !ricollegato) {
                ricollegato = true;
                daRicollegare->setActiveConnection(&CorsiDB);
                continue;
            }
            numero = e.number();
            descrizione = e.description();
        } catch (const RuntimeError &e) {
            numero = e.number();
            descrizione = e.description();
        }
        if (ModoDebug() && tentativo < MaxTentativiDebug) {
            MessageBox::show(descrizione, MsgButtons::Ok, MsgIcon::None);
            continue;
        }
        // A page that cannot be filled ends the run: no PDF with a page missing or half filled.
        erroreStampa(numero, descrizione);
        return false;
    }
}

bool EsecuzioneStampa::StampaFrontespizio()
{
    return costruisciPagina(Frontespizio, [](PageDocument &pagina) {
        const int sedi = ContaSediDomanda();
        const int corsi = ContaCorsiDomanda();
        ApplicaSostituzioni(pagina, SostituzioniFrontespizio(sedi, corsi, TotaleSpesaDomanda()));
    }, &DE.rsQryDomande);
}

bool EsecuzioneStampa::StampaPaginaOperatore()
{
    return costruisciPagina(PaginaOperatore, [](PageDocument &pagina) {
        // The legal-seat row is opened fresh and filtered to this application. It is closed on
        // both the normal and the failing path, and the rethrow lets costruisciPagina report or
        // retry the page.
        Recordset &sedeLegale = DE.rsQryDomandeSedLeg;
        if (sedeLegale.isOpen())
            sedeLegale.close();
        sedeLegale.open();
        sedeLegale.setFilter(QStringLiteral("NumDoma=") + QString::number(gNumDoma));
        Sostituzioni valori;
        try {
            valori = SostituzioniPaginaOperatore(DE.rsQryDomande, sedeLegale);
        } catch (...) {
            chiudiRecordset(sedeLegale);
            throw;
        }
        chiudiRecordset(sedeLegale);
        ApplicaSostituzioni(pagina, valori);
    }, &DE.rsQryDomande);
}

bool EsecuzioneStampa::StampaPaginaSede()
{
    return costruisciPagina(PaginaSede, [](PageDocument &pagina) { ApplicaSostituzioni(pagina, SostituzioniPaginaSede(DE.rsQrySediIntCorsi)); },
                            &DE.rsQrySediIntCorsi);
}

bool EsecuzioneStampa::StampaPaginaCorso()
{
    return costruisciPagina(PaginaCorso, [](PageDocument &pagina) {
        const Recordset &corso = DE.rsQryCorsi;
        ApplicaSostituzioni(pagina, SostituzioniPaginaCorso(corso, DesTipologiaCorso(corso)));
    }, &DE.rsQryCorsi);
}

// Prints one course page per row of rsQryCorsi under the filter the caller has set, sorted by
// Corso. m_pagina goes on from the last page printed.
void EsecuzioneStampa::StampaCorsiSede()
{
    Recordset &corsi = DE.rsQryCorsi;
    PassoProtetto([&] { corsi.setSort(QStringLiteral("Corso")); }, QString(),
                  [&] { corsi.setActiveConnection(&CorsiDB); });
    // A page that fails returns at once. The pages already saved are then dropped by Esegui
    // because no PDF name was set.
    while (continua() && !corsi.eof()) {
        ++m_pagina;
        if (!StampaPaginaCorso())
            return;
        PassoProtetto([&] { corsi.MoveNext(); });
    }
}

void EsecuzioneStampa::StampaDomanda()
{
    Recordset &domande = DE.rsQryDomande;
    Recordset &sedi = DE.rsQrySediIntCorsi;
    Recordset &corsi = DE.rsQryCorsi;
    const QString filtroDomanda = QStringLiteral("NumDoma=") + QString::number(gNumDoma);
    const auto ricollega = [&] { domande.setActiveConnection(&CorsiDB); };
    // This guard closes all four recordsets on every return, the early ones and exceptions
    // included.
    struct Chiusura {
        QList<Recordset *> elenco;
        ~Chiusura()
        {
            for (Recordset *rs : elenco)
                chiudiRecordset(*rs);
        }
    } chiusura{{&domande, &sedi, &corsi, &DE.rsQryDomandeSedLeg}};

    chiudiRecordset(sedi);
    chiudiRecordset(corsi);
    PassoProtetto([&] {
        if (domande.isOpen())
            domande.close();
        domande.open();
        domande.setFilter(filtroDomanda);
    }, QString(), ricollega);

    // The front page is page 1 and the applicant page is page 2, followed by the site pages and
    // then the course pages. With 2 sites and 3 courses, the sites are pages 3-4, the courses
    // pages 5-7, and TotPagine is 7.
    m_pagina = 1;
    if (!StampaFrontespizio())
        return;
    m_pagina = 2;
    if (!StampaPaginaOperatore())
        return;
    // Only the first two pages read the application row.
    chiudiRecordset(domande);

    PassoProtetto([&] {
        if (sedi.isOpen())
            sedi.close();
        sedi.open();
        sedi.setFilter(filtroDomanda);
    }, QString(), ricollega);
    while (continua() && !sedi.eof()) {
        ++m_pagina;
        if (!StampaPaginaSede())
            return;
        PassoProtetto([&] { sedi.MoveNext(); });
    }
    chiudiRecordset(sedi);

    PassoProtetto([&] {
        if (corsi.isOpen())
            corsi.close();
        corsi.open();
    }, QString(), ricollega);
    // A chosen site prints only its courses through gWhereSede. Otherwise each site in turn sets
    // both globals, which stay on the last site visited after the run.
    if (!gSedeInteressata.isEmpty()) {
        PassoProtetto([&] { corsi.setFilter(gWhereSede); });
        StampaCorsiSede();
    } else {
        PassoProtetto([&] {
            sedi.open();
            sedi.setFilter(filtroDomanda);
        }, QString(), ricollega);
        while (continua() && !sedi.eof()) {
            PassoProtetto([&] {
                gSedeInteressata = Convert::toText(sedi.Field(QStringLiteral("SedeInteressata")));
                // With gNumDoma 12 and site 3, the filter is "NumDoma=12 AND SedeInteressata=3".
                gWhereSede = filtroDomanda + QStringLiteral(" AND SedeInteressata=") + gSedeInteressata;
                corsi.setFilter(gWhereSede);
            });
            StampaCorsiSede();
            PassoProtetto([&] { sedi.MoveNext(); });
        }
        chiudiRecordset(sedi);
    }
    chiudiRecordset(corsi);

    // A cancel that came during the last page still leaves that page complete, but it prevents the
    // PDF.
    if (!continua())
        return;
    creaPDF(gTipoStampa);
}

void EsecuzioneStampa::StampaBozzaCorso()
{
    // The draft holds one page, the course on which rsQryCorsi already stands. No filter is set
    // and the recordset is not moved.
    m_pagina = 1;
    if (!StampaPaginaCorso())
        return;
    creaPDF(QStringLiteral("BOZZA CORSO"));
}

void EsecuzioneStampa::creaPDF(const QString &tipo)
{
    if (m_avanzamento.creazionePdf)
        m_avanzamento.creazionePdf();
    m_pdf.FilePDF = ProgramFolder::file(NomeFilePDF(gGrupOpe, gOperatore, RecuperaSigProv(gProv), gNumDoma, tipo));
    // The page count is the last page number, because pages are numbered from 1 with no gaps.
    m_pdf.TotPagine = qint16(m_pagina);
    try {
        // m_pdfCreato is set only when CreatePDF reports success. Otherwise it stays "", and
        // Esegui deletes the pages.
        if (m_pdf.CreatePDF())
            m_pdfCreato = m_pdf.FilePDF;
    } catch (const RuntimeError &e) {
        // A runtime error while joining the pages deletes them and shows the error, and then
        // TerminaProgramma is called.
        m_pdf.CancellaPagine();
        gAppWord = nullptr;
        MessageBox::show(QStringLiteral("Errore ") + Convert::strNumber(e.number()) + QStringLiteral(" --> ")
                             + e.description(),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Errore generico"));
        TerminaProgramma();
    }
}
