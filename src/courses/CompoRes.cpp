/*
 * Asks which component answers for courses being moved to an occasional site. The list is filled
 * in the constructor from the destination site gSedeOccDestinazione. Conferma stores the chosen
 * component's code in gCompoRespScelto, sets gCompoRespConfermato and accepts; Annulla, after a
 * confirmation, clears the flag and rejects. F1 opens help topic 23000 through keyPressEvent.
 */
#include "courses/CompoRes.h"

#include "courses/ContestoCorso.h"
#include "courses/Riassegnazione.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/WindowKit.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int ContestoAiuto = 23000;
const QString TitoloVerifica = QStringLiteral("Verifica Dati");
}

CompoRes::CompoRes(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("CompoRes"));
    setWindowTitle(QStringLiteral("Componente Responsabile"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);
    auto *lblDescri = new QLabel(QStringLiteral("Si sta eseguendo uno spostamento di corsi da un componente ad una sede "
                                                "occasionale. E' necessario specificare un componente responsabile per i "
                                                "corsi che saranno spostati."),
                                 this);
    lblDescri->setObjectName(QStringLiteral("lblDescri"));
    lblDescri->setWordWrap(true);
    QFont grassetto = lblDescri->font();
    grassetto.setBold(true);
    lblDescri->setFont(grassetto);
    layout->addWidget(lblDescri);

    auto *Label1 = new QLabel(QStringLiteral("Selezionare il Componente Responsabile dall'elenco sottostante"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont corsivo = Label1->font();
    corsivo.setItalic(true);
    Label1->setFont(corsivo);
    layout->addWidget(Label1);

    cmbCompo = new QComboBox(this);
    cmbCompo->setObjectName(QStringLiteral("cmbCompo"));
    cmbCompo->setEditable(false);
    cmbCompo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(cmbCompo);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    cmdConfer = new QPushButton(QStringLiteral("Conferma"), this);
    cmdConfer->setObjectName(QStringLiteral("cmdConfer"));
    cmdAnnul = new QPushButton(QStringLiteral("Annulla"), this);
    cmdAnnul->setObjectName(QStringLiteral("cmdAnnul"));
    // Neither button becomes the dialog's default, so Enter does not confirm or cancel on its own.
    cmdConfer->setAutoDefault(false);
    cmdAnnul->setAutoDefault(false);
    pulsanti->addWidget(cmdConfer);
    pulsanti->addWidget(cmdAnnul);
    pulsanti->addStretch(1);
    layout->addLayout(pulsanti);
    setMinimumWidth(560);

    connect(cmdConfer, &QPushButton::clicked, this, &CompoRes::cmdConfer_Click);
    connect(cmdAnnul, &QPushButton::clicked, this, &CompoRes::cmdAnnul_Click);

    Form_Load();
}

CompoRes::~CompoRes() = default;

void CompoRes::Form_Load()
{
    cmbCompo->clear();
    cmbCompo->addItems(VociComponentiResponsabili(gSedeOccDestinazione));
    // The first component is preselected; an empty list leaves no selection, which Conferma
    // refuses.
    cmbCompo->setCurrentIndex(cmbCompo->count() > 0 ? 0 : -1);
}

void CompoRes::cmdConfer_Click()
{
    if (cmbCompo->currentIndex() < 0) {
        MessageBox::show(QStringLiteral("Selezionare un componente dalla lista."), MsgButtons::Ok, MsgIcon::Critical,
                         TitoloVerifica);
        return;
    }
    // The code is the item's first three characters with blanks removed: an item starting "7  "
    // gives "7", and one starting "123 " gives "123".
    gCompoRespScelto = cmbCompo->currentText().left(3).remove(QLatin1Char(' '));
    gCompoRespConfermato = true;
    accept();
}

void CompoRes::cmdAnnul_Click()
{
    // Answering No leaves the dialog open with the choice still pending.
    if (MessageBox::show(QStringLiteral("Annulla l'operazione di spostamento ?"), MsgButtons::YesNo, MsgIcon::None,
                         TitoloVerifica)
        != MsgResult::Yes)
        return;
    // Only this path clears the flag; the title bar's close button rejects without writing either
    // global.
    gCompoRespConfermato = false;
    reject();
}

void CompoRes::keyPressEvent(QKeyEvent *event)
{
    // Keys that Kit::TastoAiuto does not take go on to QDialog, where Escape rejects.
    if (!Kit::TastoAiuto(event, ContestoAiuto))
        QDialog::keyPressEvent(event);
}
