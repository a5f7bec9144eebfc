/*
 * Page helpers over PageDocument: header and footer text, one-shot placeholder replacement, check
 * boxes, and Null-aware value text. gAppWord holds the run's page document.
 */
#include "printing/mdStampa_Word.h"

#include "platform/Convert.h"
#include "platform/PageDocument.h"

PageDocument *gAppWord = nullptr;

namespace {
Qt::Alignment allineamentoQt(int allineamento)
{
    // Any value other than centre or right, 0 included, aligns left.
    switch (allineamento) {
    case AllineaCentro: return Qt::AlignHCenter;
    case AllineaDestra: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}
}

void ScriviPiePagina(PageDocument &documento, int vista, const QString &numero, int allineamento, const QString &extra)
{
    if (vista != VistaIntestazione && vista != VistaPiePagina)
        return;
    // numero "3" with extra "A" gives "(3).A"; with an empty extra it gives just "(3)".
    QString testo = QStringLiteral("(") + numero + QStringLiteral(")");
    if (!extra.isEmpty())
        testo += QStringLiteral(".") + extra;
    if (vista == VistaIntestazione)
        documento.setHeader(testo, allineamentoQt(allineamento));
    else
        documento.setFooter(testo, allineamentoQt(allineamento));
}

void SostituisciSegnaposto(PageDocument &documento, const QString &valore, const QString &segnaposto, const QString &font, int dimensione,
                           bool grassetto, bool bordo)
{
    Q_UNUSED(bordo)
    documento.replaceOnce(segnaposto, valore, font, dimensione, grassetto);
}

void ImpostaCasella(PageDocument &documento, const QString &segnaposto, bool croce)
{
    documento.replaceOnce(segnaposto, PageDocument::checkBoxGlyph(croce));
}

QString TestoNonNullo(const QVariant &valore)
{
    if (Convert::isNull(valore))
        return QString();
    // Checked before the numeric test, so any QString comes back as it is.
    if (valore.typeId() == QMetaType::QString)
        return valore.toString();
    if (Convert::isNumeric(valore))
        return Convert::strNumber(valore.toDouble());
    return Convert::toText(valore);
}
