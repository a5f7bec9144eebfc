/*
 * Opens the draft and final print requests. MostraSelBozza first counts the application's sites
 * with courses and refuses when there are none. Otherwise it clears the chosen site and runs the
 * modal StBozza, whose constructor snapshots that all-sites context. Each confirmation restores
 * the snapshot, sets gTipoStampa and runs one ViewStam print per kind. StampaDefinitiva sets
 * gRichiestaStampa, which the dialog reads to choose between draft and final, and reports through
 * gOriginaleScritto whether an ORIGINALE PDF came out.
 */
#include "printing/SelBozza.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/MessageBox.h"
#include "printing/ControllaDatiStampa.h"
#include "printing/ViewStam.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

// Set only by cmdSt_Click after an ORIGINALE PDF is written; StampaDefinitiva resets it before
// each request and returns it.
bool gOriginaleScritto = false;

bool DomandaConSediCorsi()
{
    // The recordset is shared: it is closed and reopened so the count sees current rows, and it is
    // left closed afterwards whatever state it came in.
    Recordset &rs = DE.rsQrySediIntCorsi;
    // Stays false unless the count inside the step ran, so a step that returns without counting
    // leads to the refusal below.
    bool conSedi = false;
    PassoProtetto([&] {
        if (rs.isOpen())
            rs.close();
        rs.open();
        // Filters on the current application: for gNumDoma 45 the filter is NumDoma=45, and any
        // matching row means at least one site with courses.
        rs.setFilter(QStringLiteral("NumDoma=") + QString::number(gNumDoma));
        conSedi = rs.RecordCount() > 0;
        rs.clearFilter();
        rs.close();
    }, QString(), [&] { rs.setActiveConnection(&CorsiDB); });
    if (!conSedi)
        MessageBox::show(QStringLiteral("Nessun corso sulla domanda selezionata: impossibile stampare la bozza!"),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Stampa Bozza"));
    return conSedi;
}

void MostraSelBozza()
{
    if (!DomandaConSediCorsi())
        return;
    // Empty site fields mean every site; the StBozza constructor copies them, so they must be
    // cleared before it is built.
    gSedeInteressata.clear();
    gDenSedeInteressata.clear();
    StBozza dialogo(QApplication::activeWindow());
    EseguiModale(dialogo);
}

bool StampaDefinitiva()
{
    // The send command checked the values; another workstation may have changed one since, and after the
    // ORIGINALE it could no longer be corrected.
    if (!gDomandaStampata) {
        QString messaggio;
        PassoProtetto([&] { messaggio = ControlloValoriTrasmissione(gNumDoma); }, QStringLiteral("IniMisura"));
        // A non-empty message from the transmission check stops the request before any dialog
        // opens.
        if (!messaggio.isEmpty()) {
            MessageBox::show(messaggio, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Stampa non disponibile"));
            return false;
        }
    }
    // Selects the final mode for StBozza, which reads gRichiestaStampa in its constructor and on
    // every confirmation.
    gRichiestaStampa = QStringLiteral("Stampa Definitivo");
    // Starts as already done when the application was printed before; cmdSt_Click sets it true
    // after an ORIGINALE PDF is written.
    gStampaDefinitivaEseguita = gDomandaStampata;
    gOriginaleScritto = false;
    MostraSelBozza();
    // False when the request was refused, cancelled, or its ORIGINALE produced no PDF.
    return gOriginaleScritto;
}

StBozza::StBozza(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, 8000, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("StBozza"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    const bool finale = definitiva();
    // Help topic 9000 for the final print and 8000 for the draft; the base class is always given
    // 8000.
    m_contestoAiuto = finale ? 9000 : 8000;
    setWindowTitle(finale ? QStringLiteral("Stampa Originale, Copia") : QStringLiteral("Stampa Bozza"));

    lblTipoStampa = new QLabel(finale ? QStringLiteral("STAMPA DEL MODULO DI DOMANDA ORIGINALE E IN COPIA.")
                                      : QStringLiteral("STAMPA DELLA BOZZA DELLA DOMANDA."),
                               this);
    lblTipoStampa->setObjectName(QStringLiteral("lblTipoStampa"));
    lblTipoStampa->setAlignment(Qt::AlignCenter);
    QFont titolo = lblTipoStampa->font();
    titolo.setBold(true);
    titolo.setPointSizeF(titolo.pointSizeF() + 1);
    lblTipoStampa->setFont(titolo);

    Kit::ModelloTestata modello = Kit::ModelloDomanda();
    modello.titolo = QStringLiteral("Domanda selezionata");
    modello.cornice = Kit::Cornice::Incasso;
    modello.staccoNumero = 8;
    modello.titoloEvidenziato = true;
    const Kit::Testata testata = Kit::FrameDomanda(this, modello);
    testata.Riempi();
    frmOperPres = testata.frame;
    lblGrOpePres = testata.grupOpe;
    lblOpePres = testata.operatore;
    lblDenOpePres = testata.denominazione;
    lblProposta = testata.proposta;
    lblDenOpePres->setMinimumWidth(260);

    cmdSt = Kit::Pulsante(this, "cmdSt", QStringLiteral("Conferma"), QStringLiteral("imgConferma"));
    cmdAnnSt = Kit::Pulsante(this, "cmdAnnSt", QStringLiteral("Annulla"), QStringLiteral("imgAnnulla"));
    CmdImpStamp = Kit::Pulsante(this, "CmdImpStamp", QStringLiteral("Imposta la stampante predefinita"),
                                QStringLiteral("ImgImpSt"));
    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QStringLiteral("Aiuto"), QStringLiteral("imgHelp"));
    cmdAiuto->setEnabled(true);

    auto *comandi = new QHBoxLayout;
    comandi->addWidget(cmdAiuto);
    comandi->addStretch(1);
    comandi->addWidget(CmdImpStamp);
    comandi->addWidget(cmdSt);
    comandi->addWidget(cmdAnnSt);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(lblTipoStampa);
    layout->addWidget(frmOperPres);
    layout->addLayout(comandi);
    // Fixed size: the layout's preferred size, widened to at least 560 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));

    connect(cmdSt, &QToolButton::clicked, this, &StBozza::cmdSt_Click);
    connect(cmdAnnSt, &QToolButton::clicked, this, &StBozza::cmdAnnSt_Click);
    connect(CmdImpStamp, &QToolButton::clicked, this, &StBozza::CmdImpStamp_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, &StBozza::cmdAiuto_Click);

    // Snapshot of the context as MostraSelBozza left it, with the site fields cleared; every
    // confirmation puts it back.
    m_sedeInteressata = gSedeInteressata;
    m_denSedeInteressata = gDenSedeInteressata;
    m_whereSede = gWhereSede;
}

StBozza::~StBozza() = default;

bool StBozza::definitiva() const
{
    // Exact match on the request text; any other value, empty included, means a draft.
    return gRichiestaStampa == QLatin1String("Stampa Definitivo");
}

void StBozza::cmdSt_Click()
{
    // A run leaves the last printed site in the context: each confirmation starts again from all sites.
    auto tutteLeSedi = [this] {
        gSedeInteressata = m_sedeInteressata;
        gDenSedeInteressata = m_denSedeInteressata;
        gWhereSede = m_whereSede;
    };
    // Draft: one BOZZA run, and the dialog stays open, so the user may confirm again.
    if (!definitiva()) {
        gTipoStampa = QStringLiteral("BOZZA");
        tutteLeSedi();
        MostraViewStam();
        return;
    }
    // Asked before the ORIGINALE runs, so the answer does not depend on how that run ends; a COPIA
    // is printed when asked even if the ORIGINALE wrote no PDF.
    const bool copia = MessageBox::show(QStringLiteral("Effettuare anche la stampa della COPIA?"), MsgButtons::YesNo,
                                        MsgIcon::Information, QStringLiteral("Info"))
                       == MsgResult::Yes;
    gTipoStampa = QStringLiteral("ORIGINALE");
    tutteLeSedi();
    // MostraViewStam returns the written PDF's name, or an empty one when the run was cancelled or
    // failed.
    const bool originale = !MostraViewStam().isEmpty();
    if (copia) {
        gTipoStampa = QStringLiteral("COPIA");
        // Restored again because the ORIGINALE run may have left its last site in the context.
        tutteLeSedi();
        MostraViewStam();
    }
    // A cancelled or failed ORIGINALE is no final print: the application must not be marked printed.
    if (originale) {
        gOriginaleScritto = true;
        gStampaDefinitivaEseguita = true;
    }
}

void StBozza::cmdAnnSt_Click()
{
    // Closes without printing; flags set by earlier confirmations stay as they are.
    Chiudi();
}

void StBozza::CmdImpStamp_Click()
{
    // The printer set-up of the system; nothing is read back and no run uses it.
    QPrinter stampante;
    QPageSetupDialog impostazione(&stampante, this);
    impostazione.exec();
    ControllaTerminazione();
}

void StBozza::cmdAiuto_Click()
{
    MostraAiuto(m_contestoAiuto);
}
