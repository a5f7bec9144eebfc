#include "application/TabNaz.h"

#include "application/Sez1Griglia.h"
#include "platform/MessageBox.h"
#include "shell/CorsiDB.h"
#include "shell/Immagini.h"
#include "shell/KeystrokeFilters.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

StatoScelto gStatoScelto;

namespace {
QToolButton *pulsante(QWidget *padre, const char *nome, const QString &suggerimento)
{
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nome));
    b->setToolTip(suggerimento);
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(false);
    return b;
}
}

TabNaz::TabNaz(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_rs(DE.rsStatiEsteri)
{
    setObjectName(QStringLiteral("TabNaz"));
    setWindowTitle(QStringLiteral("Tabella Stati esteri"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *ricerca = new QHBoxLayout;
    ricerca->addWidget(new QLabel(QStringLiteral("Nome Stato"), this));
    txtRicNaz = new QLineEdit(this);
    txtRicNaz->setObjectName(QStringLiteral("txtRicNaz"));
    ricerca->addWidget(txtRicNaz, 1);
    cmdCerca2 = pulsante(this, "cmdCerca2", QStringLiteral("Cerca"));
    cmdCerca2->setIcon(Immagini::Icona(QStringLiteral("imgVai")));
    ricerca->addWidget(cmdCerca2);
    layout->addLayout(ricerca);

    auto *titolo = new QLabel(QStringLiteral("STATI ESTERI"), this);
    titolo->setAlignment(Qt::AlignCenter);
    layout->addWidget(titolo);
    GrdNaz = new QTableWidget(0, 2, this);
    GrdNaz->setObjectName(QStringLiteral("GrdNaz"));
    GrdNaz->setHorizontalHeaderLabels({QStringLiteral("Codice"), QStringLiteral("Deniminazione")});
    GrdNaz->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdNaz->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdNaz->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdNaz->horizontalHeader()->setStretchLastSection(true);
    GrdNaz->verticalHeader()->setVisible(false);
    layout->addWidget(GrdNaz, 1);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    cmdSele2 = pulsante(this, "cmdSele2", QStringLiteral("Conferma"));
    cmdEsci2 = pulsante(this, "cmdEsci2", QStringLiteral("Annulla"));
    pulsanti->addWidget(cmdSele2);
    pulsanti->addWidget(cmdEsci2);
    layout->addLayout(pulsanti);
    resize(480, 420);

    InstallaFiltroTasti(txtRicNaz, SoloMaiuscole);
    connect(txtRicNaz, &QLineEdit::returnPressed, this, &TabNaz::CercaStato);
    connect(cmdCerca2, &QToolButton::clicked, this, &TabNaz::CercaStato);
    connect(cmdSele2, &QToolButton::clicked, this, &TabNaz::cmdSele2_Click);
    connect(cmdEsci2, &QToolButton::clicked, this, &QDialog::reject);

    Carica();
}

TabNaz::~TabNaz()
{
    // The grid was bound to the shared recordset: leave it closed for the next user.
    m_rs.close();
}

void TabNaz::Carica()
{
    PassoCaricamentoPicker([this] { Immagini::ImpostaSfondo(this); });
    PassoCaricamentoPicker([this] {
        cmdSele2->setIcon(Immagini::Icona(QStringLiteral("imgConferma")));
        cmdEsci2->setIcon(Immagini::Icona(QStringLiteral("imgAnnulla")));
    });
    PassoCaricamentoPicker([this] {
        if (!m_rs.isOpen())
            m_rs.open();
        RiempiGriglia();
    });
}

void TabNaz::RiempiGriglia()
{
    RiempiGrigliaDa(GrdNaz, m_rs, {QStringLiteral("CodStato"), QStringLiteral("DenomStato")});
}

void TabNaz::CercaStato()
{
    Hourglass::set(true);
    const int precedente = RigaCorrenteGriglia(GrdNaz);
    const QString testo = txtRicNaz->text();
    int trovata = -1;
    if (m_rs.isOpen() && m_rs.RecordCount() > 0) {
        m_rs.MoveFirst();
        for (int riga = 0; !m_rs.eof(); ++riga, m_rs.MoveNext()) {
            if (IniziaCon(m_rs.Field(QStringLiteral("DenomStato")).toString(), testo)) {
                trovata = riga;
                break;
            }
        }
    }
    if (trovata >= 0) {
        SelezionaRigaGriglia(GrdNaz, trovata);
    } else {
        MessageBox::show(QStringLiteral("Nessuno Stato trovato"), MsgButtons::Ok, MsgIcon::Exclamation,
                         QStringLiteral("Ricerca stato"));
        if (precedente >= 0) {
            m_rs.setAbsolutePosition(precedente + 1);
            SelezionaRigaGriglia(GrdNaz, precedente);
        }
    }
    Hourglass::set(false);
}

void TabNaz::cmdSele2_Click()
{
    const QString codice = TestoCellaCorrente(GrdNaz, 0);
    if (codice.isEmpty()) {
        MessageBox::show(QStringLiteral("Selezionare uno Stato Estero oppure Uscire"), MsgButtons::Ok,
                         MsgIcon::Exclamation, QStringLiteral("Stati esteri"));
        return;
    }
    gStatoScelto.CodStato = codice;
    gStatoScelto.DenomStato = TestoCellaCorrente(GrdNaz, 1);
    accept();
}
