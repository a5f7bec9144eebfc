/*
 * Confirmation window shown after a registry download. Carica reads oper.tx1 with the registry
 * reader and lists each operator as a fixed-width line. The user must then give a valid e-mail
 * address to go on. Confirming checks the address, checks it against the code page and stores it
 * under "E-Mail" before closing as Accepted. Cancelling, or an unreadable oper.tx1, deletes every
 * .tx1 file of the program folder; Carica must be called, and return true, before the window is
 * shown.
 */
#include "import/frmConferma.h"

#include "ground/ControlloVersione.h"
#include "ground/FileRoutines.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/WindowKit.h"
#include "import/Anagrafiche.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Help context passed to the base window.
const int contestoAiuto = 15000;
// Longest name shown in full; a longer name is cut to this many characters followed by "...".
const int larghezzaDenominazione = 42;
}

// Fields 2, 4, 6 and 10 of the '#'-separated line are taken as group, code, name and tax code.
// Example: code "123" gets three blanks to reach six characters, then three more before the tax
// code. A 50-character name shows its first 42 characters and "...".
QString RigaConferma(const QString &rigaOperatore)
{
    const QString sep = QStringLiteral("#");
    const QString gruppo = CampoRiga(rigaOperatore, sep, 2);
    const QString codice = CampoRiga(rigaOperatore, sep, 4);
    QString denominazione = CampoRiga(rigaOperatore, sep, 6);
    const QString codFisc = CampoRiga(rigaOperatore, sep, 10);
    if (denominazione.size() > larghezzaDenominazione)
        denominazione = denominazione.left(larghezzaDenominazione) + QStringLiteral("...");
    // Codes longer than 6 characters get no alignment blanks.
    return gruppo + codice + QString(qMax(0, 6 - int(codice.size())), QLatin1Char(' ')) + QStringLiteral("   ") + codFisc
           + QStringLiteral("   ") + denominazione;
}

void EliminaFileTx1()
{
    const QDir cartella(ProgramFolder::path());
    // Hidden files are listed too, and the suffix test ignores case, so OPER.TX1 and oper.tx1 both
    // go. A failed removal is not reported.
    const QStringList nomi = cartella.entryList(QDir::Files | QDir::Hidden);
    for (const QString &nome : nomi)
        if (nome.endsWith(QLatin1String(".tx1"), Qt::CaseInsensitive))
            QFile::remove(cartella.filePath(nome));
}

frmConferma::frmConferma(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, contestoAiuto)
{
    setObjectName(QStringLiteral("frmConferma"));
    setWindowTitle(QStringLiteral("Verifica dati immessi"));
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Decoration of the band, not commands: the signs alone, unlike the buttons below.
    Image1->setPixmap(Immagini::SegnoDecorativo(QStringLiteral("imgConferma")));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(Immagini::SegnoDecorativo(QStringLiteral("imgHelp")));
    // The heading's spacing matches the columns RigaConferma builds, which line up only because
    // the list uses a fixed-pitch font.
    Label3 = new QLabel(QStringLiteral(" Operatore    Codice Fiscale      Denominazione"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: white; background: #008b8b; }"));
    Lista = new QListWidget(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    QFont fisso(QStringLiteral("Courier New"));
    fisso.setStyleHint(QFont::Monospace);
    Lista->setFont(fisso);
    Lista->setStyleSheet(QStringLiteral("QListWidget { background: #ffffe1; }"));
    Label2 = new QLabel(QStringLiteral("Importante! Se i dati che avete inserito sono corretti e intendete proseguire con lo "
                                       "scarico, inserite il vostro indirizzo di E-mail nell'area di testo sottostante. "
                                       "Eventuali comunicazioni di servizio rivolte agli utenti saranno inviate "
                                       "all'indirizzo indicato."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label1 = new QLabel(QStringLiteral("Indirizzo di E-mail:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtEMail = new QLineEdit(this);
    txtEMail->setObjectName(QStringLiteral("txtEMail"));
    // The address is sent to the server in the code page.
    SoloCodicePagina(txtEMail);
    CmdConferma = new QPushButton(QStringLiteral("CONFERMA"), this);
    CmdConferma->setObjectName(QStringLiteral("CmdConferma"));
    // Return confirms, as the address box invites; on a button the user moved to, it presses that one.
    CmdConferma->setDefault(true);
    cmdAnnulla = new QPushButton(QStringLiteral("ANNULLA"), this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));

    auto *layout = new QVBoxLayout(this);
    auto *banda = new QHBoxLayout;
    banda->addWidget(Image1);
    banda->addStretch(1);
    banda->addWidget(Image2);
    layout->addLayout(banda);
    layout->addWidget(Label3);
    layout->addWidget(Lista, 1);
    layout->addWidget(Label2);
    auto *indirizzo = new QHBoxLayout;
    indirizzo->addWidget(Label1);
    indirizzo->addWidget(txtEMail, 1);
    layout->addLayout(indirizzo);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch(1);
    comandi->addWidget(CmdConferma);
    comandi->addWidget(cmdAnnulla);
    layout->addLayout(comandi);
    resize(640, 440);
    setFixedSize(size());
    Immagini::ImpostaSfondo(this);

    // Without a stored address the box shows a prompt text, which activation selects so that
    // typing replaces it.
    txtEMail->setText(LeggiImpostazione(QStringLiteral("E-Mail"), QStringLiteral("Indirizzo e-mail...")));

    connect(CmdConferma, &QPushButton::clicked, this, &frmConferma::CmdConferma_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmConferma::cmdAnnulla_Click);
}

bool frmConferma::Carica()
{
    const QString percorso = PercorsoAnagrafica(QStringLiteral("oper.tx1"));
    QStringList righe;
    QString problema;
    // The same reader as the registry loaders: a list of bytes they would refuse is no confirmation.
    try {
        // TestoNonValido carries the line and reason that go into the message. Any other
        // RuntimeError from the reader is reported as the file being absent.
        righe = RigheAnagrafica(percorso);
    } catch (const TestoNonValido &e) {
        problema = QStringLiteral("Il file OPER.TX1 scaricato non è un testo valido: impossibile verificare gli "
                                  "operatori. ")
                 + PosizioneNelFile(percorso, e.riga(), e.motivo());
    } catch (const RuntimeError &) {
        problema = QStringLiteral("Il file OPER.TX1 non è presente fra i file scaricati: impossibile verificare gli "
                                  "operatori.");
    }
    if (!problema.isEmpty()) {
        MessageBox::show(problema + QStringLiteral(" Ripetere lo scarico."), MsgButtons::Ok, MsgIcon::Critical,
                         windowTitle());
        // Deleting every .tx1 file means the next attempt starts from a fresh download.
        EliminaFileTx1();
        return false;
    }
    // One list line per line of the file, in file order.
    for (const QString &riga : righe)
        Lista->addItem(RigaConferma(riga));
    return true;
}

void frmConferma::CmdConferma_Click()
{
    // Cleared first, so that a true left over from an earlier check cannot pass a bad address; the
    // flag is read back after ControllaEmail.
    gEmailValida = false;
    ControllaEmail(txtEMail);
    if (!gEmailValida)
        return;
    // The stored address may come from an earlier version: the server would receive it changed.
    if (!ControllaCodicePagina(txtEMail)) {
        gEmailValida = false;
        return;
    }
    // The address is stored before closing. If saving fails, the user is told, the flag is cleared
    // and the window stays open.
    if (const FileWrite::Result salvato = SalvaImpostazioni({{QStringLiteral("E-Mail"), txtEMail->text()}}); !salvato) {
        AvvisaImpostazioniNonSalvate(salvato);
        gEmailValida = false;
        return;
    }
    // This is the only path that closes with Accepted, which is the result frmInstOper waits for.
    Chiudi(QDialog::Accepted);
}

void frmConferma::cmdAnnulla_Click()
{
    // Cancelling discards the download: the files are deleted and the list is emptied.
    EliminaFileTx1();
    Lista->clear();
    Chiudi();
}

bool frmConferma::event(QEvent *evento)
{
    if (evento->type() == QEvent::WindowActivate) {
        // The hourglass left on by the download goes off once this window is active, and the
        // address is selected so that typing replaces it.
        Hourglass::set(false);
        txtEMail->selectAll();
        txtEMail->setFocus();
    }
    return QDialog::event(evento);
}

