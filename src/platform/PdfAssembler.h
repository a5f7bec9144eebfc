#pragma once
// Stand-in for the PDF control: draws page files (PageDocument) one after another into one A4 PDF
// with QPdfWriter. The text stays text (searchable, copyable). The file is written under a temporary
// name and renamed when complete, so a failed run never leaves a half-written PDF.
//
// Arial and Times New Roman resolve to the metric-compatible Liberation fonts.
#include <QDateTime>
#include <QString>
#include <QStringList>

struct PdfInfo {
    QString title;
    QString author;
    QDateTime date;
};

class PdfAssembler
{
public:
    // Writes pageFiles in order into pdfPath. Throws RuntimeError (53 a page file missing, 75 the PDF
    // cannot be written); the existing file of that name stays as it was.
    static void write(const QStringList &pageFiles, const QString &pdfPath, const PdfInfo &info);

    // The font substitutions of the print (idempotent).
    static void registerFontSubstitutions();
};
