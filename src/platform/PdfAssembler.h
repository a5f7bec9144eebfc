#pragma once
// Stand-in for the PDF control: draws pages (PageDocument) one after another into one A4 PDF with
// QPdfWriter. The text stays text (searchable, copyable). QPdfWriter cannot write an author into the
// document information, so libqpdf sets the information dictionary before the file is written. The
// file is written under a temporary name and renamed when complete, so a failed run never leaves a
// half-written PDF.
//
// Arial and Times New Roman resolve to the metric-compatible Liberation fonts.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class PageDocument;

// The document information, the same in the information dictionary and in the XMP metadata. The
// creator is also given as the producer: the program writes the file.
struct PdfInfo {
    QString title;
    QString author;
    QDateTime date;
    QString creator;
};

class PdfAssembler
{
public:
    // Writes the pages in order into pdfPath (each is laid out again for the PDF). Throws RuntimeError
    // 75 when the PDF cannot be written (61 when the disk is full); the existing file of that name then
    // stays as it was.
    static void write(const QList<PageDocument *> &pages, const QString &pdfPath, const PdfInfo &info);

    // The font substitutions of the print (idempotent).
    static void registerFontSubstitutions();
};
