#include "ground/frmMailAggInst.h"

#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModEmail.h"
#include "ground/UserSettings.h"
#include "ground/WindowKit.h"

#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const int contestoAiuto = 18000;

void ombra(QWidget *w)
{
    auto *effetto = new QGraphicsDropShadowEffect(w);
    effetto->setColor(Qt::gray);
    effetto->setOffset(2, 2);
    effetto->setBlurRadius(0);
    w->setGraphicsEffect(effetto);
}
}

frmMailAggInst::frmMailAggInst(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, contestoAiuto, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMailAggInst"));
    setModal(true);
    Immagini::ImpostaSfondo(this);
    setStyleSheet(QStringLiteral("frmMailAggInst { border: 1px solid #404040; }"));

    Label1 = new QLabel(QStringLiteral("Inserire l'indirizzo e-mail"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont corsivo = Label1->font();
    corsivo.setItalic(true);
    Label1->setFont(corsivo);

    txtEMail = new QLineEdit(this);
    txtEMail->setObjectName(QStringLiteral("txtEMail"));
    QFont grassetto = txtEMail->font();
    grassetto.setBold(true);
    txtEMail->setFont(grassetto);
    txtEMail->setMinimumWidth(320);
    SoloCodicePagina(txtEMail);
    ombra(txtEMail);
    txtEMail->installEventFilter(this);

    imgConferma = Kit::Pulsante(this, "imgConferma", QStringLiteral("Conferma"), QStringLiteral("imgConferma"));
    imgAnnulla = Kit::Pulsante(this, "imgAnnulla", QStringLiteral("Annulla"), QStringLiteral("imgAnnulla"));
    for (QToolButton *b : {imgConferma, imgAnnulla}) {
        b->setAutoRaise(true);
        // Tab reaches the buttons, so the prompt can be left from the keyboard; a click leaves the focus
        // in the box.
        b->setFocusPolicy(Qt::TabFocus);
        ombra(b);
    }
    connect(imgConferma, &QToolButton::clicked, this, &frmMailAggInst::conferma);
    // Conferma is the default button: Return in the box presses it (a picture button is no dialog default).
    connect(txtEMail, &QLineEdit::returnPressed, imgConferma, &QToolButton::click);
    connect(imgAnnulla, &QToolButton::clicked, this, &frmMailAggInst::annulla);

    auto *comandi = new QHBoxLayout;
    comandi->addStretch();
    comandi->addWidget(imgConferma);
    comandi->addWidget(imgAnnulla);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(Label1);
    layout->addWidget(txtEMail);
    layout->addLayout(comandi);
}

void frmMailAggInst::riempiDaImpostazione()
{
    txtEMail->setText(LeggiImpostazione(QStringLiteral("E-Mail"), QStringLiteral("Indirizzo e-mail...")));
    txtEMail->selectAll();
}

void frmMailAggInst::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Opening gives the box the focus: it shows the stored address, selected.
    riempiDaImpostazione();
    txtEMail->setFocus(Qt::OtherFocusReason);
}

bool frmMailAggInst::eventFilter(QObject *oggetto, QEvent *evento)
{
    if (oggetto == txtEMail && evento->type() == QEvent::FocusIn) {
        // Coming back from a message box keeps what the user typed.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(evento)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && motivo != Qt::OtherFocusReason)
            riempiDaImpostazione();
    }
    return QDialog::eventFilter(oggetto, evento);
}

void frmMailAggInst::keyPressEvent(QKeyEvent *evento)
{
    // Esc is Annulla: nothing stored. (Return on a button reached with Tab is the window kit's.)
    if (evento->key() == Qt::Key_Escape)
        annulla();
    else
        Kit::FinestraSenzaChiusura::keyPressEvent(evento);
}

void frmMailAggInst::conferma()
{
    ControllaEmail(txtEMail);
    if (!gEmailValida)
        return;
    // The stored address may come from an earlier version: the server would receive it changed.
    if (!ControllaCodicePagina(txtEMail)) {
        gEmailValida = false;
        return;
    }
    if (const FileWrite::Result salvato = SalvaImpostazioni({{QStringLiteral("E-Mail"), txtEMail->text()}}); !salvato) {
        // The callers read the address back from the store: without it they may not go on.
        gEmailValida = false;
        AvvisaImpostazioniNonSalvate(salvato);
        return;
    }
    Chiudi(QDialog::Accepted);
}

void frmMailAggInst::annulla()
{
    Chiudi();
}

