#include "printing/clsCreaPDF.h"

#include "platform/MessageBox.h"
#include "platform/PageDocument.h"
#include "platform/PdfAssembler.h"
#include "platform/ProgramFolder.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

namespace {
void rifiuta(const QString &motivo)
{
    MessageBox::show(motivo + QStringLiteral("\rImpossibile creare il PDF!"), MsgButtons::Ok, MsgIcon::Exclamation,
                     QStringLiteral("Errore"));
}
}

QString TitoloPDF()
{
    return QStringLiteral("Proposta Corsi ORMESANA - 2010 - primi anni");
}

QString AutorePDF()
{
    return QStringLiteral("VUQ Brisaldo");
}

clsCreaPDF::~clsCreaPDF()
{
    CancellaPagine();
}

QString clsCreaPDF::FilePagina(int numPagina)
{
    return ProgramFolder::file(QStringLiteral("Pagina") + QString::number(numPagina) + QStringLiteral(".tmp"));
}

void clsCreaPDF::SaveTmpRTF(PageDocument &ObjDocument, int NumPagina)
{
    ObjDocument.save(FilePagina(NumPagina));
    m_pagineScritte.insert(NumPagina);
}

bool clsCreaPDF::CreatePDF()
{
    if (FilePDF.isEmpty()) {
        rifiuta(QStringLiteral("Il nome del file PDF non è stato impostato."));
        return false;
    }
    if (TotPagine <= 0) {
        rifiuta(QStringLiteral("Il numero delle pagine create non è stato impostato."));
        return false;
    }
    // Only the pages of this run: a page file left by an earlier run never stands in for a missing one.
    QStringList pagine;
    for (int n = 1; n <= TotPagine; ++n) {
        if (!m_pagineScritte.contains(n)) {
            rifiuta(QStringLiteral("La pagina ") + QString::number(n) + QStringLiteral(" non è stata creata."));
            CancellaPagine();
            return false;
        }
        pagine << FilePagina(n);
    }
    PdfAssembler::write(pagine, FilePDF, {TitoloPDF(), AutorePDF(), QDateTime::currentDateTime()});
    CancellaPagine();
    return true;
}

void clsCreaPDF::CancellaPagine()
{
    for (int n : std::as_const(m_pagineScritte))
        QFile::remove(FilePagina(n));
    m_pagineScritte.clear();
}
