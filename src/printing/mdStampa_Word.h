#pragma once
// The page operations of the print on the run's word processor gAppWord: the common placeholders,
// the placeholder replacement, the check boxes and the header/footer line.
#include <QString>
#include <QVariant>

class PageDocument;

// The word processor of the running print with its one open page; nullptr outside a run and once
// the run has been cancelled (the run then builds no further page).
extern PageDocument *gAppWord;

// Word's paragraph alignments used by ScriviPiePagina.
enum AllineamentoParagrafo { AllineaSinistra = 0, AllineaCentro = 1, AllineaDestra = 2 };
// Views of ScriviPiePagina: 9 the current page's header, 10 its footer.
enum VistaPagina { VistaIntestazione = 9, VistaPiePagina = 10 };

// "(" + numero + ")", or "(" + numero + ")." + extra, into the header (9) or footer (10) of the page;
// any other view writes nothing.
void ScriviPiePagina(PageDocument &documento, int vista, const QString &numero, int allineamento, const QString &extra);
// Replaces one occurrence of the placeholder by the value (see PageDocument::replaceOnce). No
// placeholder of the print is framed, so the border flag has no effect.
void SostituisciSegnaposto(PageDocument &documento, const QString &valore, const QString &segnaposto, const QString &font = QString(),
                           int dimensione = 0, bool grassetto = false, bool bordo = false);
// Replaces the placeholder by a crossed or an empty check box.
void ImpostaCasella(PageDocument &documento, const QString &segnaposto, bool croce);

// Null gives ""; a text comes back unchanged; a number gets the runtime's Str() form (" 5", " 12.5", "-3").
QString TestoNonNullo(const QVariant &valore);
