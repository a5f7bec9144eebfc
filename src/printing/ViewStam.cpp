/*
 * Runs one print and shows its progress. The constructor fixes the status text, the print date and
 * gTestoVersione. The first show schedules Attivazione, which runs EsecuzioneStampa with page and
 * PDF callbacks, closes the window and reports the written PDF. Closing is refused until chiudi
 * allows it. Cancelling clears gAppWord, which the run checks at its next page. MostraViewStam
 * returns the PDF name once the modal loop ends.
 */
#include "printing/ViewStam.h"

#include "ground/Immagini.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"
#include "printing/EsecuzioneStampa.h"
#include "printing/StatoStampa.h"
#include "printing/mdStampa_Word.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

ViewStam::ViewStam(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ViewStam"));
    setWindowTitle(QStringLiteral("Stampa"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    QFont grande = Label4->font();
    grande.setBold(true);
    Label4->setFont(grande);
    auto *caption = new QLabel(QStringLiteral("Pagina"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    lblPag = new QLabel(this);
    lblPag->setObjectName(QStringLiteral("lblPag"));
    lblPag->setMinimumWidth(260);
    cmAnnStamp = new QPushButton(Immagini::Icona(QStringLiteral("imgAnnulla")), QStringLiteral("Annulla"), this);
    cmAnnStamp->setObjectName(QStringLiteral("cmAnnStamp"));
    cmAnnStamp->setToolTip(QStringLiteral("Annulla la stampa"));
    cmAnnStamp->setAutoDefault(false);

    auto *griglia = new QGridLayout(this);
    griglia->setContentsMargins(18, 14, 18, 14);
    griglia->setVerticalSpacing(12);
    griglia->addWidget(Label4, 0, 0, 1, 3);
    griglia->addWidget(caption, 1, 0, Qt::AlignRight);
    griglia->addWidget(lblPag, 1, 1);
    griglia->addWidget(cmAnnStamp, 2, 0, 1, 3, Qt::AlignHCenter);
    griglia->setColumnStretch(1, 1);

    connect(cmAnnStamp, &QPushButton::clicked, this, &ViewStam::cmAnnStamp_Click);

    // Loading: the status line, the print date and the version text.
    Label4->setText(QStringLiteral("Stampa ") + gTipoStampa + QStringLiteral(" in corso ..."));
    // The date is taken once, when the window is built, with a two-digit day and month and a
    // four-digit year, and every page of the run uses it.
    m_dataStampa = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Set here so that the version placeholder of this run gets the current version text.
    gTestoVersione = TestoVersioneStampa();
    setFixedSize(sizeHint().expandedTo(QSize(420, 150)));
}

ViewStam::~ViewStam() = default;

void ViewStam::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Guard: a second show never starts a second run.
    if (!m_avviata) {
        m_avviata = true;
        // The zero delay defers the run until the show event has returned, so the window can
        // appear before the long run starts.
        QTimer::singleShot(0, this, &ViewStam::Attivazione);
    }
}

void ViewStam::closeEvent(QCloseEvent *evento)
{
    // No close box: the run closes the window, the cancel command stops the run.
    if (m_chiusuraConsentita)
        evento->accept();
    else
        evento->ignore();
}

void ViewStam::reject()
{
    // Escape calls reject; like the close box, it is ignored until chiudi sets the flag.
    if (m_chiusuraConsentita)
        QDialog::reject();
}

void ViewStam::chiudi()
{
    // Lets the close through and ends the modal loop with accept.
    m_chiusuraConsentita = true;
    accept();
}

void ViewStam::cmAnnStamp_Click()
{
    // The run sees the empty word processor at its next page and stops without a PDF.
    gAppWord = nullptr;
    // Disabled so the cancel is given only once; the run stops at its next page check.
    cmAnnStamp->setEnabled(false);
}

void ViewStam::Attivazione()
{
    EsecuzioneStampa::Avanzamento avanzamento;
    avanzamento.pagina = [this](int pagina) {
        lblPag->setText(QString::number(pagina));
        // repaint draws at once instead of waiting for the event loop, because Esegui is still
        // running inside this slot.
        lblPag->repaint();
    };
    avanzamento.creazionePdf = [this] {
        lblPag->setAlignment(Qt::AlignCenter);
        lblPag->setText(QStringLiteral("Creazione del file PDF in corso..."));
        lblPag->repaint();
    };
    EsecuzioneStampa esecuzione(m_dataStampa, avanzamento);
    m_pdfCreato = esecuzione.Esegui();
    // The run is over: its window goes before the box, which would otherwise cover a window still saying
    // "in corso".
    chiudi();
    // The success box appears only for a written PDF; a cancelled or failed run shows nothing
    // here.
    if (!m_pdfCreato.isEmpty())
        MessageBox::show(QStringLiteral("E' stato creato il file ") + m_pdfCreato + QStringLiteral("."), MsgButtons::Ok,
                         MsgIcon::Information, QStringLiteral("Compilazione File di stampa"));
}

QString MostraViewStam()
{
    // Kept on the stack, so the PDF name can still be read after the modal loop has ended.
    ViewStam finestra(QApplication::activeWindow());
    EseguiModale(finestra);
    return finestra.FilePDFCreato();
}
