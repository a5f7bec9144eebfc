#include "printing/clsCreaPDF.h"

#include "platform/MessageBox.h"
#include "platform/PageDocument.h"
#include "platform/PdfAssembler.h"
#include "platform/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

namespace {
QByteArray impronta(const QByteArray &dati)
{
    return QCryptographicHash::hash(dati, QCryptographicHash::Sha256);
}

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
    // A name the program gives its own scratch files: no look-up ignoring case, which would list the
    // folder for every new page.
    return ProgramFolder::path() + QStringLiteral("/Pagina") + QString::number(numPagina) + QStringLiteral(".tmp");
}

void clsCreaPDF::SaveTmpRTF(PageDocument &ObjDocument, int NumPagina)
{
    const QByteArray dati = ObjDocument.save(FilePagina(NumPagina));
    m_pagineScritte[NumPagina] = {impronta(dati), ObjDocument.takePage()};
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
    // Every page file is read before the PDF is touched: a missing one means no PDF at all.
    QList<PageDocument *> pagine;
    std::vector<std::unique_ptr<PageDocument>> rilette;
    for (int n = 1; n <= TotPagine; ++n) {
        const auto scritta = m_pagineScritte.find(n);
        if (scritta == m_pagineScritte.end()) {
            rifiuta(QStringLiteral("La pagina ") + QString::number(n) + QStringLiteral(" non è stata creata."));
            CancellaPagine();
            return false;
        }
        if (impronta(PageDocument::readFile(FilePagina(n))) == scritta->second.impronta) {
            pagine << scritta->second.pagina.get();
        } else {
            rilette.push_back(std::make_unique<PageDocument>());
            rilette.back()->load(FilePagina(n));
            pagine << rilette.back().get();
        }
    }
    PdfAssembler::write(pagine, FilePDF, {TitoloPDF(), AutorePDF(), QDateTime::currentDateTime(), QStringLiteral("KARVELOS")});
    CancellaPagine();
    return true;
}

void clsCreaPDF::CancellaPagine()
{
    for (const auto &pagina : m_pagineScritte)
        QFile::remove(FilePagina(pagina.first));
    m_pagineScritte.clear();
}

void clsCreaPDF::CancellaPagineRimaste()
{
    const QDir cartella(ProgramFolder::path());
    static const QRegularExpression nomePagina(QStringLiteral("^Pagina[0-9]+\\.tmp$"), QRegularExpression::CaseInsensitiveOption);
    // A link under a page's name goes too, dangling or not: the link itself, never what it points to.
    const auto filtro = QDir::AllEntries | QDir::Hidden | QDir::System;
    for (const QString &nome : cartella.entryList({QStringLiteral("Pagina*.tmp")}, filtro)) {
        const QFileInfo voce(cartella.filePath(nome));
        if (nomePagina.match(nome).hasMatch() && (voce.isSymLink() || voce.isFile()))
            QFile::remove(voce.filePath());
    }
}
