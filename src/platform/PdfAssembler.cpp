#include "platform/PdfAssembler.h"

#include "platform/Convert.h"
#include "platform/FileWrite.h"
#include "platform/PageDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

// New code of libqpdf uses std::shared_ptr only, without its older PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <exception>
#include <memory>

namespace {
// Device pixels per inch of the page layout: the templates' pixel lengths (borders, padding) are
// measured in these.
constexpr int Risoluzione = 144;
// Margins in millimetres: the body between them, header and footer lines inside the top and bottom ones.
constexpr double MargineLato = 15;
constexpr double MargineAlto = 14;
constexpr double MargineBasso = 16;

double mmInPixel(double mm)
{
    return mm / 25.4 * Risoluzione;
}

QString escapeXml(const QString &s)
{
    return s.toHtmlEscaped();
}

QByteArray metadatiXmp(const PdfInfo &info)
{
    const QString data = info.date.toOffsetFromUtc(info.date.offsetFromUtc()).toString(Qt::ISODate);
    const QString xmp = QStringLiteral(
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
        " xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
        "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
        "<xmp:CreateDate>%3</xmp:CreateDate>\n"
        "<xmp:ModifyDate>%3</xmp:ModifyDate>\n"
        "<xmp:CreatorTool>%4</xmp:CreatorTool>\n"
        "<pdf:Producer>%4</pdf:Producer>\n"
        "</rdf:Description>\n"
        "</rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end='w'?>")
                            .arg(escapeXml(info.title), escapeXml(info.author), data, escapeXml(info.creator));
    return xmp.toUtf8();
}

// A date as the document information writes it: "D:yyyymmddhhmmss" and the offset from UTC.
std::string dataPdf(const QDateTime &data)
{
    const QDate giorno = data.date();
    const QTime ora = data.time();
    // QPDFTime counts the minutes before UTC: west of Greenwich is positive.
    return QUtil::qpdf_time_to_pdf_time(QUtil::QPDFTime(giorno.year(), giorno.month(), giorno.day(), ora.hour(),
                                                        ora.minute(), ora.second(), -data.offsetFromUtc() / 60));
}

// The PDF that QPdfWriter drew, with the document information set: QPdfWriter writes a title and a
// creator of its own, but neither the author nor our producer. Throws std::exception on failure.
QByteArray conInformazioni(const QByteArray &pdf, const PdfInfo &info)
{
    QPDF documento;
    documento.processMemoryFile("KARVELOS.pdf", pdf.constData(), size_t(pdf.size()));
    QPDFObjectHandle trailer = documento.getTrailer();
    QPDFObjectHandle dizionario = trailer.getKey("/Info");
    if (!dizionario.isDictionary()) {
        dizionario = documento.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", dizionario);
    }
    const auto testo = [](const QString &valore) { return QPDFObjectHandle::newUnicodeString(valore.toStdString()); };
    dizionario.replaceKey("/Title", testo(info.title));
    dizionario.replaceKey("/Author", testo(info.author));
    dizionario.replaceKey("/Creator", testo(info.creator));
    dizionario.replaceKey("/Producer", testo(info.creator));
    dizionario.replaceKey("/CreationDate", QPDFObjectHandle::newString(dataPdf(info.date)));
    dizionario.replaceKey("/ModDate", QPDFObjectHandle::newString(dataPdf(info.date)));

    QPDFWriter scrittura(documento);
    scrittura.setOutputMemory();
    // The streams go through as QPdfWriter compressed them.
    scrittura.setDecodeLevel(qpdf_dl_none);
    scrittura.write();
    const std::shared_ptr<Buffer> uscita = scrittura.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(uscita->getBuffer()), qsizetype(uscita->getSize()));
}

void disegnaRiga(QPainter &p, const QRectF &area, const QString &testo, Qt::Alignment allineamento,
                 const QFont &font)
{
    if (testo.isEmpty())
        return;
    p.save();
    p.setFont(font);
    p.drawText(area, int(allineamento | Qt::AlignVCenter) | Qt::TextSingleLine, testo);
    p.restore();
}

// The body of the sheet, between the margins.
QRectF corpoPagina(QPdfWriter &writer)
{
    const QSizeF foglio = writer.pageLayout().fullRectPixels(Risoluzione).size();
    return QRectF(mmInPixel(MargineLato), mmInPixel(MargineAlto), foglio.width() - 2 * mmInPixel(MargineLato),
                  foglio.height() - mmInPixel(MargineAlto) - mmInPixel(MargineBasso));
}

// Lays the page out once for the writer, at the body's width.
void preparaPagina(QTextDocument *doc, QPdfWriter &writer)
{
    doc->setLayoutEnabled(false);
    doc->documentLayout()->setPaintDevice(&writer);
    doc->setDocumentMargin(0);
    doc->setTextWidth(corpoPagina(writer).width());
    doc->setLayoutEnabled(true);
}

// Draws one page: the body inside the margins, shrunk as a whole when it is taller than the page,
// so that nothing is drawn beyond the page or over the footer.
void disegnaPagina(QPainter &p, QPdfWriter &writer, PageDocument &pagina)
{
    const QRectF foglio(QPointF(0, 0), writer.pageLayout().fullRectPixels(Risoluzione).size());
    const QRectF corpo = corpoPagina(writer);

    QTextDocument *doc = pagina.document();
    preparaPagina(doc, writer);
    // Content wider than the body (a table of fixed width) is shrunk too, never cut at the edge.
    double scala = 1.0;
    for (int i = 0; i < 4; ++i) {
        const QSizeF disegnata = doc->size() * scala;
        if (disegnata.width() <= corpo.width() + 0.5 && disegnata.height() <= corpo.height() + 0.5)
            break;
        scala *= std::min(corpo.width() / disegnata.width(), corpo.height() / disegnata.height()) * 0.995;
        doc->setTextWidth(corpo.width() / scala);
    }

    p.save();
    p.translate(corpo.topLeft());
    p.scale(scala, scala);
    doc->drawContents(&p, QRectF(0, 0, corpo.width() / scala, corpo.height() / scala));
    p.restore();

    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    const double riga = mmInPixel(6);
    disegnaRiga(p, QRectF(corpo.left(), mmInPixel(MargineAlto) / 2 - riga / 2, corpo.width(), riga),
                pagina.header(), pagina.headerAlignment(), font);
    disegnaRiga(p, QRectF(corpo.left(), foglio.height() - mmInPixel(MargineBasso) / 2 - riga / 2, corpo.width(), riga),
                pagina.footer(), pagina.footerAlignment(), font);
}
}

void PdfAssembler::registerFontSubstitutions()
{
    static bool fatto = false;
    if (fatto)
        return;
    fatto = true;
    for (const QString &arial : {QStringLiteral("Arial"), QStringLiteral("arial")})
        QFont::insertSubstitution(arial, QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

void PdfAssembler::write(const QList<PageDocument *> &pages, const QString &pdfPath, const PdfInfo &info)
{
    registerFontSubstitutions();
    const auto errore = [&](const QString &motivo) {
        return RuntimeError(RuntimeError::PathFileAccessError,
                            QStringLiteral("Impossibile scrivere il file ") + pdfPath
                                + (motivo.isEmpty() ? QString() : QStringLiteral(": ") + motivo));
    };
    // Drawn in memory and then written whole: the PDF writer passes over a short write to a file.
    QBuffer disegnato;
    disegnato.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&disegnato);
        writer.setResolution(Risoluzione);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        writer.setDocumentXmpMetadata(metadatiXmp(info));
        QPainter p;
        if (!p.begin(&writer))
            throw errore(QString());
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            disegnaPagina(p, writer, *pages[i]);
        }
        p.end();
    }
    QByteArray dati;
    try {
        dati = conInformazioni(disegnato.data(), info);
    } catch (const std::exception &e) {
        throw errore(QString::fromLocal8Bit(e.what()));
    }
    if (const FileWrite::Result scritto = FileWrite::replace(pdfPath, dati); !scritto)
        throw RuntimeError(scritto.number(), QStringLiteral("Impossibile scrivere il file ") + pdfPath
                                                 + QStringLiteral(": ") + scritto.description());
}
