/*
 * Operator-selection window, used in the first installation and, through RegistraFrmInstOper, as a
 * command window. The user builds a list of group/code items, which is posted to the registry
 * service. A reply that passes RispostaAnagraficheValida is saved, split into the four registry
 * files and shown for confirmation in frmConferma. The window closes as Accepted only after that
 * confirmation or on cancel, and gEsitoInstOper tells the two apart. Items have the fixed form
 * VoceOperatore builds, which LstElenco_Click and ScaricoAnagrafiche parse back through the dash.
 */
#include "import/frmInstOper.h"

#include "ground/ComandiPrincipali.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/KeystrokeFilters.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "import/Anagrafiche.h"
#include "import/InstallaBaseDati.h"
#include "import/frmConferma.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/HttpTransfer.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

// Cleared by each constructor and set to "annulla" only by cancel; MostraSelezioneOperatori
// returns it.
QString gEsitoInstOper;

namespace {
// The whole reply is written to this file in the program folder before it is split, and the file
// is removed right after.
const QString fileTemporaneo = QStringLiteral("$tmpDenOp.tx1");
// The window's size at the usual font; a larger font makes it larger.
const QSize DimensioneProgetto(560, 420);

// Shared by insertion and by the check before posting.
void avvisoOperatoreNonValido()
{
    MessageBox::show(QStringLiteral("Indicare il gruppo con una lettera e il codice dell'operatore con un numero da 1 a 5 "
                                    "cifre."),
                     MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Attenzione"));
}
}

// Group, six blanks, the dash and a blank make the first nine characters, so the five-character
// code column starts at the 10th. For example, group A and code 123 give "A      -   123".
QString VoceOperatore(const QString &gruppo, const QString &codice)
{
    return gruppo + QStringLiteral("      - ") + AllineaTesto(codice, 5);
}

bool OperatoreValido(const QString &gruppo, const QString &codice)
{
    // After trimming, the group must be exactly one letter A to Z and the code one to five digits.
    // Example: " 0042 " passes as "0042", while "a" and "123456" fail.
    static const QRegularExpression lettera(QStringLiteral("^[A-Z]$"));
    static const QRegularExpression cifre(QStringLiteral("^[0-9]{1,5}$"));
    return lettera.match(gruppo.trimmed()).hasMatch() && cifre.match(codice.trimmed()).hasMatch();
}

QString CorpoAnagrafiche(const QStringList &voci)
{
    QList<QPair<QString, QString>> campi;
    for (const QString &voce : voci) {
        // Each item adds a g pair with its first character and a c pair with its text after the
        // dash, in list order, so two items give four pairs.
        campi.append({QStringLiteral("g"), voce.left(1)});
        campi.append({QStringLiteral("c"), TestoDopoTrattino(voce)});
    }
    return CorpoForm(campi);
}

bool RispostaAnagraficheValida(QString &risposta, int statoHttp)
{
    // The test for "ERRORE" is case-sensitive and looks anywhere in the reply.
    const bool senzaErrore = !risposta.contains(QLatin1String("ERRORE"));
    QString estensione = QStringLiteral(".tx1");
    // The reply must name exactly four .tx1 files, so three or five means the package is refused.
    const bool quattroFile = ContaOccorrenze(risposta, estensione, false) == 4;
    // An error page with status 4xx/5xx is never a registry, whatever it holds.
    const bool statoBuono = statoHttp >= 200 && statoHttp < 300;
    return senzaErrore && statoBuono && quattroFile;
}

frmInstOper::frmInstOper(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, 15000)
{
    setObjectName(QStringLiteral("frmInstOper"));
    setWindowTitle(QStringLiteral("Selezione Operatori"));
    setModal(true);
    gEsitoInstOper.clear();
    // The help context depends on whether the first installation is running.
    m_contestoAiuto = gInstallazioneInCorso ? 15000 : 18000;

    auto etichetta = [this](const char *nome, const QString &testo) {
        auto *l = new QLabel(testo, this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };
    auto pulsante = [this](const char *nome, const QString &testo) {
        auto *b = new QPushButton(testo, this);
        b->setObjectName(QLatin1String(nome));
        // No button becomes a default, so Return in TxtOper reaches only CmdIns_Click and presses
        // no button.
        b->setAutoDefault(false);
        return b;
    };

    Label2 = etichetta("Label2", QStringLiteral("ATTENZIONE:\nSono abilitati allo scarico della base dati tutti gli operatori "
                                                "appartenenti ai gruppi A, B, C"));
    Label1 = etichetta("Label1", QStringLiteral("Selezionare gli operatori per i quali si vuole installare l'applicativo"));
    Label1->setWordWrap(true);
    Label3 = etichetta("Label3", QStringLiteral("Gruppo"));
    Label4 = etichetta("Label4", QStringLiteral("Cod. Operatore"));
    LstElenco = new QListWidget(this);
    LstElenco->setObjectName(QStringLiteral("LstElenco"));
    // Codes are right-aligned to one width, so text order sorts the codes of one group by value: "
    // 9" comes before "   10".
    LstElenco->setSortingEnabled(true);
    // Fixed pitch, so that the group and the right-aligned code form columns under their headings.
    LstElenco->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Label6 = etichetta("Label6", QStringLiteral("Gruppo: "));
    TxtGrup = new QLineEdit(this);
    TxtGrup->setObjectName(QStringLiteral("TxtGrup"));
    // One character here and five for the code, the sizes OperatoreValido accepts.
    TxtGrup->setMaxLength(1);
    TxtGrup->setAlignment(Qt::AlignCenter);
    InstallaFiltroTasti(TxtGrup, SoloMaiuscole);
    Label5 = etichetta("Label5", QStringLiteral("Operatore:"));
    TxtOper = new QLineEdit(this);
    TxtOper->setObjectName(QStringLiteral("TxtOper"));
    TxtOper->setMaxLength(5);
    TxtOper->setAlignment(Qt::AlignCenter);
    CmdIns = pulsante("CmdIns", QStringLiteral("Inserisci"));
    CmdCanc = pulsante("CmdCanc", QStringLiteral("Cancella"));
    CmdConferma = pulsante("CmdConferma", QStringLiteral("CONFERMA"));
    cmdAnnulla = pulsante("cmdAnnulla", QStringLiteral("ANNULLA"));
    Inet = new HttpTransfer(this);
    Inet->setObjectName(QStringLiteral("Inet"));
    // Links Inet's outcome to m_stato, which ScaricoAnagrafiche reads after the post.
    CollegaGestioneStato(*Inet, m_stato, FormaMessaggio::Breve);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    auto *griglia = new QGridLayout;
    // The headings start where the item text and its code column start ("A      -   123": code from the 10th character).
    const QFontMetrics misura(LstElenco->font());
    // The item text's offset from the list's left edge: the frame, the focus margin and one pixel.
    const int margineTesto = LstElenco->frameWidth()
                             + LstElenco->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, LstElenco) + 1;
    const int colonnaCodice = misura.horizontalAdvance(VoceOperatore(QStringLiteral("A"), QStringLiteral("12345")).left(9));
    // Label3 is at least as wide as the first nine item characters, so Label4 starts over the code
    // column; a wider heading text keeps its own width.
    Label3->setFixedWidth(qMax(colonnaCodice, Label3->sizeHint().width()));
    auto *intestazioni = new QHBoxLayout;
    intestazioni->setSpacing(0);
    intestazioni->addSpacing(margineTesto);
    intestazioni->addWidget(Label3);
    intestazioni->addWidget(Label4);
    intestazioni->addStretch(1);
    griglia->addLayout(intestazioni, 0, 0, 1, 2);
    griglia->addWidget(LstElenco, 1, 0, 1, 2);
    auto *caselle = new QGridLayout;
    caselle->addWidget(Label6, 0, 0);
    caselle->addWidget(TxtGrup, 0, 1);
    caselle->addWidget(Label5, 1, 0);
    caselle->addWidget(TxtOper, 1, 1);
    caselle->addWidget(CmdIns, 2, 0, 1, 2);
    caselle->addWidget(CmdCanc, 3, 0, 1, 2);
    caselle->setRowStretch(4, 1);
    griglia->addLayout(caselle, 1, 2);
    layout->addLayout(griglia);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch(1);
    comandi->addWidget(CmdConferma);
    comandi->addWidget(cmdAnnulla);
    layout->addLayout(comandi);
    // Sizes the window from the design size, so it grows with a larger font.
    Kit::Adatta(this, DimensioneProgetto);
    Immagini::ImpostaSfondo(this);

    connect(CmdIns, &QPushButton::clicked, this, &frmInstOper::CmdIns_Click);
    connect(TxtOper, &QLineEdit::returnPressed, this, &frmInstOper::CmdIns_Click);
    connect(CmdCanc, &QPushButton::clicked, this, &frmInstOper::CmdCanc_Click);
    connect(LstElenco, &QListWidget::itemClicked, this, &frmInstOper::LstElenco_Click);
    connect(CmdConferma, &QPushButton::clicked, this, &frmInstOper::ScaricoAnagrafiche);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmInstOper::cmdAnnulla_Click);
}

frmInstOper::~frmInstOper() = default;

// Compares exact text, so a duplicate is found only in the VoceOperatore form.
bool frmInstOper::TrovaDoppi(const QString &ExtElemento) const
{
    for (int i = 0; i < LstElenco->count(); ++i)
        if (LstElenco->item(i)->text() == ExtElemento)
            return true;
    return false;
}

void frmInstOper::CmdIns_Click()
{
    if (TxtGrup->text().isEmpty())
        return;
    // The limit is checked before validation and before the duplicate test, so a full list refuses
    // even an operator it already holds.
    if (LstElenco->count() + 1 > MassimoOperatoriScaricabili) {
        MessageBox::show(QStringLiteral("E' stato raggiunto il limite massimo di aziende scaricabili da Internet"),
                         MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Attenzione"));
        return;
    }
    // Blanks copied back from an item do not make a second item for the same operator.
    const QString gruppo = TxtGrup->text().trimmed();
    const QString codice = TxtOper->text().trimmed();
    if (!OperatoreValido(gruppo, codice)) {
        avvisoOperatoreNonValido();
        return;
    }
    const QString voce = VoceOperatore(gruppo, codice);
    // A duplicate is not added, but the boxes are cleared all the same.
    if (!TrovaDoppi(voce))
        LstElenco->addItem(voce);
    TxtGrup->clear();
    TxtOper->clear();
}

void frmInstOper::CmdCanc_Click()
{
    QListWidgetItem *voce = LstElenco->currentItem();
    // Only a current item that is also selected is removed. The boxes are cleared because they may
    // hold that item's values.
    if (!voce || !voce->isSelected())
        return;
    TxtGrup->clear();
    TxtOper->clear();
    // takeItem hands the item over, so it is deleted here.
    delete LstElenco->takeItem(LstElenco->row(voce));
}

void frmInstOper::LstElenco_Click(QListWidgetItem *voce)
{
    if (!voce)
        return;
    const QString testo = voce->text();
    const int trattino = testo.indexOf(QLatin1Char('-'));
    if (trattino < 0)
        return;
    // Reverses VoceOperatore. In "A      -   123" the dash is at index 7, so the group is the
    // first six characters "A     ", cut to "A" by the one-character limit. The code is "  123"
    // from index 9, and CmdIns_Click trims those blanks.
    TxtGrup->setText(testo.left(qMax(0, trattino - 1)));
    TxtOper->setText(testo.mid(trattino + 2));
}

void frmInstOper::ScaricoAnagrafiche()
{
    QStringList voci;
    for (int i = 0; i < LstElenco->count(); ++i)
        voci.append(LstElenco->item(i)->text());
    if (voci.isEmpty()) {
        MessageBox::show(QStringLiteral("E' necessario imputare almeno un Operatore."), MsgButtons::Ok, MsgIcon::Critical,
                         MessageBox::programTitle());
        return;
    }
    // Items may come from MostraSelezioneOperatori's list, not only from insertion, so each one is
    // checked again. Its first character is taken as the group and its text after the dash as the
    // code, whose blanks OperatoreValido trims.
    for (const QString &voce : voci) {
        const int trattino = voce.indexOf(QLatin1Char('-'));
        if (trattino < 0 || !OperatoreValido(voce.left(1), voce.mid(trattino + 1))) {
            avvisoOperatoreNonValido();
            return;
        }
    }

    Hourglass::set(true);
    {
        // The two closing buttons are blocked only while the post runs.
        ComandiBloccati bloccati({CmdConferma, cmdAnnulla}, this);
        EseguiPost(*Inet, m_stato, ImpostazioniPost::Anagrafiche(), CorpoAnagrafiche(voci));
    }
    ControllaTerminazione();

    // Goes on only with a reply, either a success or a server error response, and with no error
    // code.
    if ((!m_stato.riuscita() && !m_stato.erroreServer()) || m_stato.codiceErrore != 0) {
        // The transport box has said it all: nothing is written.
        m_stato.risposta.clear();
        Hourglass::set(false);
        return;
    }

    QString risposta = m_stato.risposta;
    m_stato.risposta.clear();
    if (!RispostaAnagraficheValida(risposta, m_stato.statoHttp)) {
        // A refused reply goes to the server-error report as a completed request that carries the
        // text, so the full report shows what the server sent.
        StatoRichiesta rifiutata;
        rifiutata.risposta = risposta;
        rifiutata.successo = true;
        GestioneErroreServer(rifiutata, FormaRapporto::Completa);
        Hourglass::set(false);
        QCoreApplication::processEvents();
        return;
    }

    const bool salvato = SalvaPacchetto(risposta);
    // The hourglass goes off whether or not saving succeeded; SalvaPacchetto has already shown its
    // own message on failure.
    Hourglass::set(false);
    if (!salvato)
        return;

    frmConferma conferma(this);
    // Without a readable oper.tx1, frmConferma has already deleted the files and said why, and
    // this window stays open for another try.
    if (!conferma.Carica())
        return;
    // Only a confirmed address closes this window; otherwise it stays open.
    if (EseguiModale(conferma) == QDialog::Accepted)
        Chiudi(QDialog::Accepted);
}

bool frmInstOper::SalvaPacchetto(const QString &risposta)
{
    const QString temporaneo = ProgramFolder::file(fileTemporaneo);
    // The reply is written as received with a final CRLF, replacing any earlier temporary file.
    if (const FileWrite::Result scritto = FileWrite::replace(temporaneo, Encoding::asReceived(risposta + crlf)); !scritto) {
        MessageBox::show(QStringLiteral("Impossibile scrivere il file ") + fileTemporaneo
                             + QStringLiteral(" nella cartella del programma: ") + scritto.description()
                             + QLatin1Char('.'),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Selezione Operatori"));
        return false;
    }
    QString errore;
    // Only the four registry names are written, whatever case the server used.
    const bool separato = SeparaFileScaricato(fileTemporaneo, NomiFileAnagrafiche(), &errore);
    // The temporary file is removed whether or not splitting succeeded.
    QFile::remove(temporaneo);
    if (!separato) {
        MessageBox::show(QStringLiteral("Il pacchetto ricevuto dal server non è stato accettato (") + errore
                             + QStringLiteral(")."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore restituito dal Server"));
        return false;
    }
    return true;
}

void frmInstOper::cmdAnnulla_Click()
{
    gEsitoInstOper = QStringLiteral("annulla");
    // Closes with Accepted even on cancel; gEsitoInstOper carries the difference.
    Chiudi(QDialog::Accepted);
}

bool frmInstOper::event(QEvent *evento)
{
    // Any activation turns the hourglass off, including the return to this window after the post's
    // messages.
    if (evento->type() == QEvent::WindowActivate)
        Hourglass::set(false);
    return QDialog::event(evento);
}

QString MostraSelezioneOperatori(const QStringList &elenco, const QString &intestazione)
{
    frmInstOper finestra;
    // The given items are added without exact duplicates, and the sorted list orders them.
    finestra.LstElenco->clear();
    for (const QString &voce : elenco)
        if (!finestra.TrovaDoppi(voce))
            finestra.LstElenco->addItem(voce);
    finestra.Label1->setText(intestazione);
    // The heading may take more lines than the design's.
    Kit::Adatta(&finestra, DimensioneProgetto);
    EseguiModale(finestra);
    // "annulla" if the user cancelled, otherwise empty, since the constructor cleared it.
    return gEsitoInstOper;
}

void RegistraFrmInstOper()
{
    // Must run before the command table's frmInstOper entry is used.
    FinestreComandi().frmInstOper = MostraSelezioneOperatori;
}
