/*
 * Installs the operator registry on the first start, when CorsiOper has no rows. It shows the
 * start window and lets the user pick operators and download their files. It then checks those
 * files, imports the decoding tables again, and loads and archives the registry. Database and
 * runtime errors anywhere on that path end the program after a message, with the connection
 * closed, as missing files do.
 */
#include "import/InstallaBaseDati.h"

#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/ShellWindows.h"
#include "ground/Terminazione.h"
#include "import/Anagrafiche.h"
#include "import/DecodingTables.h"
#include "import/frmInstOper.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QLabel>

namespace {
// Marked noreturn: after the message it closes CorsiDB and relies on TerminaProgramma never
// returning.
[[noreturn]] void erroreInstallazione(qint32 numero, const QString &descrizione)
{
    MessageBox::show(QStringLiteral("Errore ") + QString::number(numero) + crlf + descrizione
                         + QStringLiteral("\r\n\r\nSi è verificato un errore imprevisto.\r\n"
                                          "Riavviare l'applicativo. Se il problema dovesse persistere, contattare "
                                          "l'assistenza tecnica."),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di installazione/aggiornameto"));
    CorsiDB.close();
    TerminaProgramma();
}

// verbo is inserted into the message just before "da tale cartella", so each caller picks the
// wording for its case.
[[noreturn]] void baseDatiIncompleta(const QString &verbo)
{
    // Nothing is being installed any more: the start window's progress would stand behind the box until
    // the program ends.
    if (QWidget *avvio = ShellWindows::start())
        avvio->hide();
    MessageBox::show(QStringLiteral("ATTENZIONE: la base dati è incompleta. Mancano uno o più files di testo necessari (è "
                                    "possibile che si trovino ancora nella cartella temporanea dove è stato scaricato il "
                                    "pacchetto di installazione da Internet. In tal caso, ")
                         + verbo + QStringLiteral(" da tale cartella tutti i files .TX1 nella cartella ")
                         + QDir::toNativeSeparators(QDir::cleanPath(ProgramFolder::path())) + QStringLiteral(")."),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Installazione Base Dati"));
    CorsiDB.close();
    TerminaProgramma();
}

// Without a start window there is nothing to show. The two findChild results are used unchecked,
// so the start window must have direct child labels named lblTitolo and Label4.
void mostraAvvio()
{
    QWidget *avvio = ShellWindows::start();
    if (!avvio)
        return;
    avvio->show();
    avvio->findChild<QLabel *>(QStringLiteral("lblTitolo"), Qt::FindDirectChildrenOnly)
        ->setText(QStringLiteral("INSTALLAZIONE"));
    avvio->findChild<QLabel *>(QStringLiteral("Label4"), Qt::FindDirectChildrenOnly)
        ->setText(QStringLiteral("Attendere..."));
    // repaint paints at once, so the new texts show before the long installation keeps the event
    // loop busy.
    avvio->repaint();
}

void installa()
{
    // Set before frmInstOper is built, because its constructor reads this flag to pick help
    // context 15000.
    gInstallazioneInCorso = true;
    mostraAvvio();
    gPrimaInstallazione = true;
    {
        // Whether the user confirmed a download or cancelled, the files in the folder decide.
        frmInstOper selezione;
        // The dialog's result is ignored. The dialog is destroyed at the end of this block, before
        // the files are checked.
        EseguiModale(selezione);
    }

    // Both failing cases call a noreturn function, so no case falls through into the next one.
    switch (ControllaFileAnagrafiche()) {
    case FileAnagrafiche::MancanoObbligatori:
        baseDatiIncompleta(QStringLiteral("spostare"));
    case FileAnagrafiche::SediSpaiate:
        baseDatiIncompleta(QStringLiteral("spostate"));
    case FileAnagrafiche::Completi:
        break;
    }

    Hourglass::set(true);
    // One progress object is shared by the table import and the registry load, and both report on
    // the start window.
    StartWindowProgress progresso(ShellWindows::start());
    InstallaAggiornaTabelle(CorsiDB, VarianteTabelle::Avvio, &progresso);
    CaricaAnagrafiche(&progresso);
    ArchiviaAnagrafiche();
    Hourglass::set(false);
}
}

void InstallaBaseDati()
{
    try {
        const qint64 operatori = CorsiDB.scalar(QStringLiteral("SELECT COUNT(*) FROM CorsiOper")).toLongLong();
        // Any operator means the registry is already installed, so both flags are cleared and
        // nothing else runs.
        if (operatori > 0) {
            gPrimaInstallazione = false;
            gInstallazioneInCorso = false;
            return;
        }
        installa();
    } catch (const DbError &e) {
        // Both error kinds end the same way: the number and description in the box, then the end
        // of the program.
        erroreInstallazione(e.number(), e.description());
    } catch (const RuntimeError &e) {
        erroreInstallazione(e.number(), e.description());
    }
}
