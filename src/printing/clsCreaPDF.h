#pragma once
// The page files of one print run and their assembly into the PDF.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

class PageDocument;

// Title and author of every PDF of the program.
QString TitoloPDF();
QString AutorePDF();

class clsCreaPDF
{
public:
    clsCreaPDF() = default;
    ~clsCreaPDF();
    clsCreaPDF(const clsCreaPDF &) = delete;
    clsCreaPDF &operator=(const clsCreaPDF &) = delete;

    // The page file of page n in the program folder: Pagina<n>.tmp.
    static QString FilePagina(int numPagina);

    // Saves the open page as page file NumPagina of this run and keeps the page: ObjDocument is left
    // empty, ready for the next template. Throws RuntimeError on failure.
    void SaveTmpRTF(PageDocument &ObjDocument, int NumPagina);

    QString FilePDF;
    qint16 TotPagine = 0;

    // Writes FilePDF from the page files 1 .. TotPagine of this run, then deletes them. Refusals
    // (no name, no pages, a page this run did not write) are told to the user and give false; a
    // missing page file or a failure to write the PDF throws RuntimeError and leaves any earlier file of
    // that name as it was.
    bool CreatePDF();

    // Deletes every page file this run wrote (also done when the object goes).
    void CancellaPagine();
    // Deletes every page file of the program folder, which runs killed or cut short leave behind.
    static void CancellaPagineRimaste();

private:
    // A page file as this run wrote it, and the page it was written from: drawn as it stands while the
    // file still holds those bytes, read back from the file otherwise.
    struct PaginaScritta {
        QByteArray impronta;
        std::unique_ptr<PageDocument> pagina;
    };
    std::map<int, PaginaScritta> m_pagineScritte;
};
