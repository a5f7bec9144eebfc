/*
 * Fills rich-text page templates and stores the result as page files. openTemplate reads a
 * template's bytes, parses them once per path and content, and clones that parse into the working
 * document. replaceOnce then swaps placeholders for values, searching onward from an insertion
 * cursor and remembering the ranges it inserted so they are never matched again. save writes a
 * marker line, the header and footer lines and the HTML; load reads the same layout back. takePage
 * moves the filled document out so that this object, with its template cache, can start the next
 * page.
 */
#include "platform/PageDocument.h"

#include "platform/Convert.h"
#include "platform/FileWrite.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

namespace {
// load rejects any file that does not start with these exact bytes, newline included.
const QByteArray IntestazioneFile = "KARVELOS-PAGINA 1\n";

// save ends the header and footer lines at a '\n', and load reads up to the next one, so breaks
// become spaces: "A\r\nB" is stored as "A  B".
QString unaRiga(QString testo)
{
    testo.replace(QLatin1Char('\r'), QLatin1Char(' '));
    testo.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return testo;
}
}

QByteArray PageDocument::readFile(const QString &path)
{
    QFile f(path);
    // Checked before opening so that a missing file reports FileNotFound rather than an access
    // error.
    if (!f.exists())
        throw RuntimeError(RuntimeError::FileNotFound, RuntimeError::descriptionOf(RuntimeError::FileNotFound)
                                                           + QStringLiteral(": ") + path);
    if (!f.open(QIODevice::ReadOnly))
        throw RuntimeError(RuntimeError::PathFileAccessError, QStringLiteral("Errore di accesso al file: ") + path);
    return f.readAll();
}

// The cursor is bound to an empty document, so a replaceOnce before any openTemplate finds
// nothing.
PageDocument::PageDocument()
    : m_document(std::make_unique<QTextDocument>())
    , m_cursor(m_document.get())
{
}

PageDocument::~PageDocument() = default;

void PageDocument::openTemplate(const QString &path)
{
    // Parsing the HTML is the dear part of a page: a template read again with the same bytes is copied
    // from the one parsed before.
    const QByteArray html = readFile(path);
    // operator[] inserts a null entry for a new path, so the test below parses it; the same path
    // with different bytes is parsed again.
    std::shared_ptr<Modello> &modello = m_modelli[path];
    if (!modello || modello->html != html) {
        modello = std::make_shared<Modello>();
        modello->html = html;
        modello->documento = std::make_unique<QTextDocument>();
        modello->documento->setHtml(QString::fromUtf8(html));
    }
    // These ranges point into the document about to be replaced.
    m_inserted.clear();
    // A clone, so the cached parse stays untouched for later pages.
    m_document.reset(modello->documento->clone());
    m_document->setUndoRedoEnabled(false);
    m_cursor = QTextCursor(m_document.get());
    m_header.clear();
    m_footer.clear();
}

// Half-open overlap test: with an inserted range [10,15), a match at [14,20) is rejected and one
// at [15,20) is accepted.
bool PageDocument::insideInsertedText(const QTextCursor &match) const
{
    for (const QTextCursor &v : m_inserted)
        if (match.selectionStart() < v.selectionEnd() && v.selectionStart() < match.selectionEnd())
            return true;
    return false;
}

bool PageDocument::replaceOnce(const QString &placeholder, const QString &value, const QString &fontName,
                               int fontSize, bool bold)
{
    if (placeholder.isEmpty())
        return false;
    // Forward from the insertion point, then from the start, skipping what earlier values put in.
    QTextCursor match;
    // Round 0 searches from the insertion point and round 1 from the start; round 1 runs only when
    // round 0 found nothing.
    for (int giro = 0; giro < 2 && match.isNull(); ++giro) {
        QTextCursor da = giro == 0 ? m_cursor : QTextCursor(m_document.get());
        for (;;) {
            QTextCursor c = m_document->find(placeholder, da);
            if (c.isNull())
                break;
            if (!insideInsertedText(c)) {
                match = c;
                break;
            }
            // Goes on from the end of the rejected hit, so the same range is not found again.
            da = c;
            da.setPosition(c.selectionEnd());
        }
    }
    if (match.isNull())
        return false;

    // The character format of the placeholder's first character.
    QTextCursor primo(m_document.get());
    primo.setPosition(match.selectionStart());
    primo.setPosition(match.selectionStart() + 1, QTextCursor::KeepAnchor);
    QTextCharFormat formato = primo.charFormat();
    if (!fontName.isEmpty())
        formato.setFontFamilies({fontName});
    if (fontSize > 0)
        formato.setFontPointSize(fontSize);
    if (bold)
        formato.setFontWeight(QFont::Bold);

    // Kept before the edit, because removing and inserting text replaces the match's selection.
    const int inizio = match.selectionStart();
    match.beginEditBlock();
    match.removeSelectedText();
    match.insertText(value, formato);
    match.endEditBlock();
    // The document's own count: a CR LF of the value became one paragraph break.
    const int fine = match.position();

    QTextCursor inserito(m_document.get());
    inserito.setPosition(inizio);
    inserito.setPosition(fine, QTextCursor::KeepAnchor);
    // An empty value records no range.
    if (fine > inizio)
        m_inserted.append(inserito);
    // The next replaceOnce searches forward from the end of this value.
    m_cursor = QTextCursor(m_document.get());
    m_cursor.setPosition(fine);
    return true;
}

QString PageDocument::checkBoxGlyph(bool crossed)
{
    return crossed ? QString(QChar(0x2612)) : QString(QChar(0x2610));
}

void PageDocument::setHeader(const QString &text, Qt::Alignment alignment)
{
    m_header = unaRiga(text);
    m_headerAlignment = alignment;
}

void PageDocument::setFooter(const QString &text, Qt::Alignment alignment)
{
    m_footer = unaRiga(text);
    m_footerAlignment = alignment;
}

QString PageDocument::plainText() const
{
    return m_document->toPlainText();
}

// The page file: a first line that names the format, the header and footer lines with their
// alignments, then the page as HTML.
QByteArray PageDocument::save(const QString &path) const
{
    QByteArray dati = IntestazioneFile;
    // The alignment goes out as its integer flags: a centred footer "p. 1" is written as "footer=4
    // p. 1".
    dati += "header=" + QByteArray::number(int(m_headerAlignment)) + ' ' + m_header.toUtf8() + '\n';
    dati += "footer=" + QByteArray::number(int(m_footerAlignment)) + ' ' + m_footer.toUtf8() + '\n';
    dati += m_document->toHtml().toUtf8();
    // A scratch file of the run, so no disk sync; a page written in part is removed.
    if (const FileWrite::Result scritto = FileWrite::scratch(path, dati); !scritto)
        throw RuntimeError(scritto.number(), scritto.description() + QStringLiteral(": ") + path);
    return dati;
}

std::unique_ptr<PageDocument> PageDocument::takePage()
{
    auto pagina = std::make_unique<PageDocument>();
    // The new object gets the filled document and this one gets the new object's empty one;
    // m_modelli stays here for the next openTemplate.
    std::swap(pagina->m_document, m_document);
    pagina->m_header = m_header;
    pagina->m_footer = m_footer;
    pagina->m_headerAlignment = m_headerAlignment;
    pagina->m_footerAlignment = m_footerAlignment;
    // Both cursors are rebuilt, because swapping pointers leaves each cursor on the other
    // document.
    pagina->m_cursor = QTextCursor(pagina->m_document.get());
    m_cursor = QTextCursor(m_document.get());
    m_inserted.clear();
    m_header.clear();
    m_footer.clear();
    return pagina;
}

void PageDocument::load(const QString &path)
{
    const QString testo = QString::fromUtf8(readFile(path));
    const QString intestazione = QString::fromUtf8(IntestazioneFile);
    if (!testo.startsWith(intestazione))
        throw RuntimeError(RuntimeError::PathFileAccessError, QStringLiteral("File di pagina non valido: ") + path);
    int pos = int(intestazione.size());
    auto riga = [&](const QString &chiave, QString &valore, Qt::Alignment &allineamento) {
        const int fine = testo.indexOf(QLatin1Char('\n'), pos);
        const QString r = testo.mid(pos, fine < 0 ? -1 : fine - pos);
        // A line with no '\n' after it, or with a different key, makes the file invalid.
        if (fine < 0 || !r.startsWith(chiave + QLatin1Char('=')))
            throw RuntimeError(RuntimeError::PathFileAccessError, QStringLiteral("File di pagina non valido: ") + path);
        const QString resto = r.mid(chiave.size() + 1);
        // With no space, left(-1) reads the whole rest as the alignment and the text is empty:
        // "header=1" gives alignment 1 and "".
        const int spazio = resto.indexOf(QLatin1Char(' '));
        allineamento = Qt::Alignment(resto.left(spazio).toInt());
        valore = spazio < 0 ? QString() : resto.mid(spazio + 1);
        pos = fine + 1;
    };
    riga(QStringLiteral("header"), m_header, m_headerAlignment);
    riga(QStringLiteral("footer"), m_footer, m_footerAlignment);
    m_inserted.clear();
    // Everything after the two lines is the page's HTML.
    m_document->setHtml(testo.mid(pos));
    m_cursor = QTextCursor(m_document.get());
}
