#pragma once
// Stand-in for the word processor of the print: a page is a template of Qt rich text (HTML) loaded
// into a QTextDocument, filled by replacing placeholders, given a header and a footer line, and saved
// as a page file that the PDF writer (PdfAssembler) draws later.
//
// Failures throw RuntimeError: 53 when a template or page file is missing, 75 when a file cannot be
// read or written (61 when the disk is full).
#include <QHash>
#include <QList>
#include <QString>
#include <QTextCursor>
#include <Qt>
#include <memory>

class QTextDocument;

class PageDocument
{
public:
    PageDocument();
    ~PageDocument();
    PageDocument(const PageDocument &) = delete;
    PageDocument &operator=(const PageDocument &) = delete;

    // Loads a template; the insertion point stands at its start. A template already read by this object
    // and unchanged since is not parsed again.
    void openTemplate(const QString &path);

    // Replaces the first occurrence of placeholder at or after the insertion point, going on from the
    // start when none follows (case ignored, also inside longer words). Text put in by an earlier
    // replacement is never searched again. The value takes the placeholder's character format; a
    // non-empty font name, a size above 0 and bold override it. The insertion point moves after the
    // value. False when the document holds no such placeholder.
    bool replaceOnce(const QString &placeholder, const QString &value, const QString &fontName = QString(),
                     int fontSize = 0, bool bold = false);

    // The check-box glyph: crossed (U+2612) or empty (U+2610).
    static QString checkBoxGlyph(bool crossed);

    // One line of text at the top (header) or bottom (footer) of the page, with its alignment.
    void setHeader(const QString &text, Qt::Alignment alignment);
    void setFooter(const QString &text, Qt::Alignment alignment);
    QString header() const { return m_header; }
    QString footer() const { return m_footer; }
    Qt::Alignment headerAlignment() const { return m_headerAlignment; }
    Qt::Alignment footerAlignment() const { return m_footerAlignment; }

    // The page's plain text (tests, checks).
    QString plainText() const;
    QTextDocument *document() const { return m_document.get(); }

    // Writes the page file and gives the bytes written; reads one back. A page file is the run's own
    // scratch file: a write that fails throws, and the run then makes no PDF.
    QByteArray save(const QString &path) const;
    void load(const QString &path);
    // The bytes of a file (53 when missing, 75 when unreadable).
    static QByteArray readFile(const QString &path);

    // Hands the filled page over to a new object and leaves this one empty, ready for openTemplate.
    std::unique_ptr<PageDocument> takePage();

private:
    bool insideInsertedText(const QTextCursor &match) const;

    struct Modello {
        QByteArray html;
        std::unique_ptr<QTextDocument> documento;
    };
    std::unique_ptr<QTextDocument> m_document;
    QHash<QString, std::shared_ptr<Modello>> m_modelli;
    QTextCursor m_cursor;
    QList<QTextCursor> m_inserted; // selections over the values put in, kept up to date by the document
    QString m_header;
    QString m_footer;
    Qt::Alignment m_headerAlignment = Qt::AlignLeft;
    Qt::Alignment m_footerAlignment = Qt::AlignHCenter;
};
