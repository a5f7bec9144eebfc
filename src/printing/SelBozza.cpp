#include "printing/SelBozza.h"

#include "application/ModDomande.h"
#include "platform/MessageBox.h"
#include "printing/ViewStam.h"
#include "shell/ContestoDomanda.h"
#include "shell/CorsiDB.h"
#include "shell/General.h"
#include "shell/Immagini.h"
#include "shell/Terminazione.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

bool gOriginaleScritto = false;

bool DomandaConSediCorsi()
{
    Recordset &rs = DE.rsQrySediIntCorsi;
    bool conSedi = false;
    PassoProtetto([&] {
        if (rs.isOpen())
            rs.close();
        rs.open();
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
    gSedeInteressata.clear();
    gDenSedeInteressata.clear();
    StBozza dialogo(QApplication::activeWindow());
    EseguiModale(dialogo);
}

bool StampaDefinitiva()
{
    gRichiestaStampa = QStringLiteral("Stampa Definitivo");
    gStampaDefinitivaEseguita = gDomandaStampata;
    gOriginaleScritto = false;
    MostraSelBozza();
    return gOriginaleScritto;
}

namespace {
QToolButton *pulsante(QWidget *padre, const char *nome, const QString &immagine, const QString &suggerimento)
{
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nome));
    b->setIcon(Immagini::Icona(immagine));
    b->setIconSize(QSize(32, 32));
    b->setToolTip(suggerimento);
    b->setAutoRaise(false);
    return b;
}

QLabel *casella(QWidget *padre, const char *nome, const QString &testo)
{
    auto *l = new QLabel(testo, padre);
    l->setObjectName(QLatin1String(nome));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAutoFillBackground(true);
    l->setBackgroundRole(QPalette::Base);
    l->setMargin(3);
    return l;
}
}

StBozza::StBozza(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("StBozza"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    const bool finale = definitiva();
    m_aiuto = finale ? 9000 : 8000;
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

    frmOperPres = new QGroupBox(QStringLiteral("Domanda selezionata"), this);
    frmOperPres->setObjectName(QStringLiteral("frmOperPres"));
    frmOperPres->setStyleSheet(QStringLiteral("QGroupBox#frmOperPres { color: darkblue; font-style: italic; }"));
    lblGrOpePres = casella(frmOperPres, "lblGrOpePres", gGrupOpe);
    lblOpePres = casella(frmOperPres, "lblOpePres", gOperatore.trimmed());
    lblDenOpePres = casella(frmOperPres, "lblDenOpePres", gDenominazioneOP);
    lblProposta = casella(frmOperPres, "lblProposta", QString::number(gNumDoma));
    lblDenOpePres->setMinimumWidth(260);
    auto *riga = new QHBoxLayout(frmOperPres);
    riga->addWidget(lblGrOpePres);
    riga->addWidget(lblOpePres);
    riga->addWidget(lblDenOpePres, 1);
    riga->addSpacing(8);
    riga->addWidget(new QLabel(QStringLiteral("Domanda"), frmOperPres));
    riga->addWidget(lblProposta);

    cmdSt = pulsante(this, "cmdSt", QStringLiteral("imgConferma"), QStringLiteral("Conferma"));
    cmdAnnSt = pulsante(this, "cmdAnnSt", QStringLiteral("imgAnnulla"), QStringLiteral("Annulla"));
    CmdImpStamp = pulsante(this, "CmdImpStamp", QStringLiteral("ImgImpSt"),
                           QStringLiteral("Imposta la stampante predefinita"));
    cmdAiuto = pulsante(this, "cmdAiuto", QStringLiteral("imgHelp"), QStringLiteral("Aiuto"));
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
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));

    connect(cmdSt, &QToolButton::clicked, this, &StBozza::cmdSt_Click);
    connect(cmdAnnSt, &QToolButton::clicked, this, &StBozza::cmdAnnSt_Click);
    connect(CmdImpStamp, &QToolButton::clicked, this, &StBozza::CmdImpStamp_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, &StBozza::cmdAiuto_Click);

    m_sedeInteressata = gSedeInteressata;
    m_denSedeInteressata = gDenSedeInteressata;
    m_whereSede = gWhereSede;
}

StBozza::~StBozza() = default;

bool StBozza::definitiva() const
{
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
    if (!definitiva()) {
        gTipoStampa = QStringLiteral("BOZZA");
        tutteLeSedi();
        MostraViewStam();
        return;
    }
    const bool copia = MessageBox::show(QStringLiteral("Effettuare anche la stampa della COPIA?"), MsgButtons::YesNo,
                                        MsgIcon::Information, QStringLiteral("Info"))
                       == MsgResult::Yes;
    gTipoStampa = QStringLiteral("ORIGINALE");
    tutteLeSedi();
    const bool originale = !MostraViewStam().isEmpty();
    if (copia) {
        gTipoStampa = QStringLiteral("COPIA");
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
    m_chiusuraConsentita = true;
    reject();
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
    MostraAiuto(m_aiuto);
}

void StBozza::closeEvent(QCloseEvent *evento)
{
    if (m_chiusuraConsentita)
        evento->accept();
    else
        evento->ignore();
}

void StBozza::reject()
{
    if (m_chiusuraConsentita)
        QDialog::reject();
}

void StBozza::keyPressEvent(QKeyEvent *evento)
{
    if (evento->key() == Qt::Key_F1) {
        cmdAiuto_Click();
        return;
    }
    QDialog::keyPressEvent(evento);
}
