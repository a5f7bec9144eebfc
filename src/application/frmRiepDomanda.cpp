/*
 * Shows a read-only summary of the current application: a header filled by Kit::Testata, the
 * number of site sheets and course sheets, and the total contribution. Each figure is computed by
 * a helper and written into a disabled box. Carica runs every load step under PassoProtetto
 * together with a step that rebinds DE.rsQryDomande to CorsiDB, opens that recordset filtered to
 * gNumDoma, and fills the figures last. Esci clears the filter and closes the recordset before
 * closing the window. The ATS box and the Conferma button are built but stay hidden;
 * MostraRiepDomanda creates the window on the stack and runs it modally.
 */
#include "application/frmRiepDomanda.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

QString ImportoRiepilogo(double importo)
{
    return Convert::formatNumber(importo, 2);
}

namespace {
// The counts and the total are shown, never typed.
QLineEdit *casellaValore(QWidget *parent, const char *nome)
{
    QLineEdit *casella = Kit::Casella(parent, nome);
    // Read only and at most 140 pixels wide; the two count boxes are narrowed further to 70 below.
    casella->setReadOnly(true);
    casella->setMaximumWidth(140);
    return casella;
}
}

frmRiepDomanda::frmRiepDomanda(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, 3000, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmRiepDomanda"));
    setWindowTitle(QStringLiteral("Riepilogo dati della domanda (schede allegate e totale finanziato)"));
    setModal(true);

    // Starts from the kit's application header and overrides the title, the widgets' object names,
    // the number caption, the frame and the title highlight.
    Kit::ModelloTestata modello = Kit::ModelloDomanda();
    modello.titolo = QStringLiteral("Domanda selezionata");
    modello.nomi[0] = "lblGrOpe";
    modello.nomi[1] = "lblOpe";
    modello.nomi[2] = "lblDenOpe";
    modello.didascaliaNumero = QStringLiteral("Dom.");
    modello.cornice = Kit::Cornice::Nessuna;
    modello.titoloEvidenziato = true;
    m_testata = Kit::FrameDomanda(this, modello);
    // The header's widgets are exposed under these member names; m_testata.Riempi fills them in
    // Carica.
    frmOperPres = m_testata.frame;
    lblGrOpe = m_testata.grupOpe;
    lblOpe = m_testata.operatore;
    lblDenOpe = m_testata.denominazione;
    lblProposta = m_testata.proposta;
    // A province in the header is never filled: its caption and label stay hidden.
    auto *prov = new QLabel(QStringLiteral("Prov."), frmOperPres);
    prov->setObjectName(QStringLiteral("Label7"));
    QLabel *lblProv = Kit::Etichetta(frmOperPres, "lblProv", false);
    prov->hide();
    lblProv->hide();
    // Hidden widgets take no room in a layout, so the header looks as if the province were absent.
    frmOperPres->layout()->addWidget(prov);
    frmOperPres->layout()->addWidget(lblProv);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    txtNumIdSEDE = casellaValore(Frame1, "txtNumIdSEDE");
    txtNumCarCORSI = casellaValore(Frame1, "txtNumCarCORSI");
    txtTotCOMPL = casellaValore(Frame1, "txtTotCOMPL");
    txtTotCOMPL->setAlignment(Qt::AlignRight);
    txtNumIdSEDE->setMaximumWidth(70);
    txtNumCarCORSI->setMaximumWidth(70);
    txtNumATIATS = Kit::Casella(Frame1, "txtNumATIATS");
    auto *righe = new QGridLayout(Frame1);
    righe->addWidget(new QLabel(QStringLiteral("N."), Frame1), 0, 0);
    righe->addWidget(txtNumIdSEDE, 0, 1);
    righe->addWidget(new QLabel(QStringLiteral("schede di IDENTIFICAZIONE DELLA SEDE INTERESSATA"), Frame1), 0, 2);
    righe->addWidget(new QLabel(QStringLiteral("N."), Frame1), 1, 0);
    righe->addWidget(txtNumCarCORSI, 1, 1);
    righe->addWidget(new QLabel(QStringLiteral("schede di CARATTERISTICHE DEGLI INTERVENTI"), Frame1), 1, 2);
    auto *totale = new QHBoxLayout;
    totale->addWidget(new QLabel(QStringLiteral("Il totale complessivo del contributo richiesto è di €"), Frame1));
    totale->addWidget(txtTotCOMPL);
    totale->addStretch(1);
    // The total line spans the three grid columns, under the two count rows.
    righe->addLayout(totale, 2, 0, 1, 3);
    righe->setColumnStretch(2, 1);
    // The ATS input stays hidden: nothing shows, fills or stores it.
    auto *atsN = new QLabel(QStringLiteral("N."), Frame1);
    auto *atsTesto = new QLabel(QStringLiteral("atti costitutivi o lettere di impegno, a firma congiunta, per "
                                               "costituire ATS, con specifica dei corsi interessati"),
                                Frame1);
    righe->addWidget(atsN, 3, 0);
    righe->addWidget(txtNumATIATS, 3, 1);
    righe->addWidget(atsTesto, 3, 2);
    for (QWidget *w : {static_cast<QWidget *>(atsN), static_cast<QWidget *>(txtNumATIATS),
                       static_cast<QWidget *>(atsTesto)})
        w->hide();
    // Focus entering and leaving the ATS box is handled in eventFilter.
    txtNumATIATS->installEventFilter(this);
    InstallaFiltroTasti(txtNumATIATS, SoloNumeriDecimali);

    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QStringLiteral("Aiuto"));
    cmdEsci = Kit::Pulsante(this, "cmdEsci", QStringLiteral("Esci dalla Scheda Riepilogo"));
    cmdConferma = Kit::Pulsante(this, "cmdConferma", QStringLiteral("Conferma dati"));
    // Hidden, so Esci is the only visible way out, although the button's connection would also
    // close with Accepted.
    cmdConferma->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frmOperPres);
    layout->addWidget(Frame1);
    auto *comandi = new QHBoxLayout;
    comandi->addWidget(cmdAiuto);
    comandi->addStretch(1);
    comandi->addWidget(cmdConferma);
    comandi->addWidget(cmdEsci);
    layout->addLayout(comandi);
    Kit::Adatta(this, QSize(600, 260));

    connect(cmdEsci, &QToolButton::clicked, this, &frmRiepDomanda::cmdEsci_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, &frmRiepDomanda::cmdAiuto_Click);
    connect(cmdConferma, &QToolButton::clicked, this, [this] { Chiudi(QDialog::Accepted); });

    Carica();
}

frmRiepDomanda::~frmRiepDomanda() = default;

void frmRiepDomanda::Carica()
{
    // Each load step is given ricollega, which binds DE.rsQryDomande back to CorsiDB.
    const auto ricollega = [] { DE.rsQryDomande.setActiveConnection(&CorsiDB); };
    PassoProtetto([&] {
        m_testata.Riempi();
    }, QString(), ricollega);
    PassoProtetto([&] {
        cmdAiuto->setIcon(Immagini::Icona(QStringLiteral("imgHelp")));
        cmdConferma->setIcon(Immagini::Icona(QStringLiteral("imgConferma")));
        cmdEsci->setIcon(Immagini::Icona(QStringLiteral("imgExit")));
    }, QString(), ricollega);
    PassoProtetto([&] {
        Recordset &rs = DE.rsQryDomande;
        // Closed first when open so that open reads the rows afresh. The filter then keeps only
        // the current application: gNumDoma 57 gives "NumDoma=57".
        if (rs.isOpen())
            rs.close();
        rs.open();
        rs.setFilter(QStringLiteral("NumDoma=") + QString::number(gNumDoma));
    }, QString(), ricollega);
    // The figures come last, after the recordset has been opened and filtered.
    PassoProtetto([&] { CaricaRiepilogo(); }, QString(), ricollega);
    // Only the ATS box follows this flag; the three value boxes are disabled either way.
    AbilitaCampi(true);
    // An application already sent to the province is shown with a warning, and its ATS box is then
    // disabled.
    if (gDomandaStampata) {
        MessageBox::show(QStringLiteral("Domanda già inviata alla Provincia\r\nNon sarà possibile effettuare modifiche"),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Riepilogo Domanda"));
        AbilitaCampi(false);
    }
}

void frmRiepDomanda::CaricaRiepilogo()
{
    txtNumIdSEDE->setText(QString::number(ContaSediDomanda()));
    txtNumCarCORSI->setText(QString::number(ContaCorsiDomanda()));
    txtTotCOMPL->setText(ImportoRiepilogo(TotaleSpesaDomanda()));
}

void frmRiepDomanda::AbilitaCampi(bool abilita)
{
    txtNumATIATS->setEnabled(abilita);
    // The counts and the total are never editable, whatever abilita says.
    for (QLineEdit *casella : {txtNumIdSEDE, txtNumCarCORSI, txtTotCOMPL})
        casella->setEnabled(false);
}

void frmRiepDomanda::cmdEsci_Click()
{
    Recordset &rs = DE.rsQryDomande;
    // The filter is cleared only on an open recordset, but the recordset is closed in both cases,
    // so the next window finds it closed.
    if (rs.isOpen())
        rs.clearFilter();
    rs.close();
    Chiudi(QDialog::Accepted);
}

void frmRiepDomanda::cmdAiuto_Click()
{
    MostraAiuto(3000);
}

bool frmRiepDomanda::event(QEvent *evento)
{
    // On every activation the window repaints, drops the busy pointer and puts the focus on Esci.
    if (evento->type() == QEvent::WindowActivate) {
        repaint();
        Hourglass::set(false);
        cmdEsci->setFocus();
    }
    return QDialog::event(evento);
}

bool frmRiepDomanda::eventFilter(QObject *oggetto, QEvent *evento)
{
    if (oggetto == txtNumATIATS) {
        if (evento->type() == QEvent::FocusIn) {
            double valore = 0;
            // On entry, a text that reads as the number 0 is cleared so the user types over
            // nothing; a text that is not a number stays.
            if (Convert::readNumber(txtNumATIATS->text(), valore) && valore == 0)
                txtNumATIATS->clear();
        } else if (evento->type() == QEvent::FocusOut && txtNumATIATS->text().isEmpty()) {
            // Leaving the box empty puts "0" back, so the box never stays blank.
            txtNumATIATS->setText(QStringLiteral("0"));
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}

void MostraRiepDomanda()
{
    // The window lives on the stack with the active window as parent, and it is destroyed once
    // EseguiModale returns.
    frmRiepDomanda finestra(QApplication::activeWindow());
    EseguiModale(finestra);
}
