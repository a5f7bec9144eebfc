/*
 * Moves courses between the sites of the current application. Three lists each begin with an empty
 * item meaning nothing chosen: cmbSedeDa for source sites, cmbCorso for the courses of that
 * source, and cmbSedeA for the other sites. Choosing a source refills the course and destination
 * lists. Sposta validates the choices and calls RiassegnaCorsi. For an occasional destination,
 * RiassegnaCorsi first runs CompoRes through the globals gCompoRespScelto and
 * gCompoRespConfermato, then hands the course codes to SpostaCorsiTraSedi. After a successful move
 * every list is reloaded and the window returns to its starting state.
 */
#include "courses/Riass.h"

#include "courses/CompoRes.h"
#include "courses/ContestoCorso.h"
#include "courses/Riassegnazione.h"
#include "ground/ComandiPrincipali.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int ContestoAiuto = 23000;
// Used both as the window title and as the caption of every message box this window shows.
const QString Titolo = QStringLiteral("Riassegnazione Corsi");

// Refills a list: the empty item first, then the items, the empty item chosen.
void Riempi(QComboBox *elenco, const QStringList &voci)
{
    // Blocks the box's signals while it is rebuilt, so anything connected to its change signals
    // does not see the emptied and partly filled states.
    const QSignalBlocker blocco(elenco);
    elenco->clear();
    elenco->addItem(QString());
    elenco->addItems(voci);
    // Index 0 is the empty item; cmdConfer_Click treats any index of 0 or below as nothing chosen.
    elenco->setCurrentIndex(0);
}

QString TestoErrore(int numero, const QString &descrizione)
{
    // For example, number 5 with description "x" gives "Errore 5", a line with "x", a blank line,
    // and the sentence saying no course was moved.
    return QStringLiteral("Errore ") + QString::number(numero) + QLatin1Char('\n') + descrizione
           + QStringLiteral("\n\nLa riassegnazione non è stata effettuata: nessun corso è stato spostato.");
}

} // namespace

Riass::Riass(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Riass"));
    setWindowTitle(Titolo);
    setModal(true);
    Immagini::ImpostaSfondo(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(6);
    layout->addWidget(Kit::Didascalia(this, "lblDescri", QStringLiteral("Selezionare la sede dalla quale spostare il/i corsi")));
    cmbSedeDa = Kit::Lista(this, "cmbSedeDa", 60);
    layout->addWidget(cmbSedeDa);
    layout->addSpacing(10);

    layout->addWidget(Kit::Didascalia(this, "Label1", QStringLiteral("Selezionare il/i corsi da spostare")));
    OpzTuttiCorsi = new QRadioButton(QStringLiteral(" Tutti i corsi della sede selezionata"), this);
    OpzTuttiCorsi->setObjectName(QStringLiteral("OpzTuttiCorsi"));
    layout->addWidget(OpzTuttiCorsi);
    auto *rigaCorso = new QHBoxLayout;
    OpzCorso = new QRadioButton(QStringLiteral(" Corso"), this);
    OpzCorso->setObjectName(QStringLiteral("OpzCorso"));
    rigaCorso->addWidget(OpzCorso);
    cmbCorso = Kit::Lista(this, "cmbCorso", 52);
    rigaCorso->addWidget(cmbCorso, 1);
    layout->addLayout(rigaCorso);
    layout->addSpacing(10);

    layout->addWidget(Kit::Didascalia(this, "Label2", QStringLiteral("Selezionare la sede su cui spostare il/i corsi")));
    cmbSedeA = Kit::Lista(this, "cmbSedeA", 60);
    layout->addWidget(cmbSedeA);
    layout->addSpacing(12);

    auto *pulsanti = new QHBoxLayout;
    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QString(), QStringLiteral("imgHelp"));
    pulsanti->addWidget(cmdAiuto);
    pulsanti->addStretch(1);
    cmdConfer = new QPushButton(QStringLiteral("Sposta"), this);
    cmdConfer->setObjectName(QStringLiteral("cmdConfer"));
    cmdAnnul = new QPushButton(QStringLiteral("Esci"), this);
    cmdAnnul->setObjectName(QStringLiteral("cmdAnnul"));
    for (QPushButton *b : {cmdConfer, cmdAnnul}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        pulsanti->addWidget(b);
    }
    layout->addLayout(pulsanti);

    // Qt emits activated only when the user picks an item, not on setCurrentIndex, so
    // ScegliSedeDaVuota calls cmbSedeDa_Click itself.
    connect(cmbSedeDa, QOverload<int>::of(&QComboBox::activated), this, [this] { cmbSedeDa_Click(); });
    connect(OpzTuttiCorsi, &QRadioButton::clicked, this, &Riass::OpzTuttiCorsi_Click);
    connect(OpzCorso, &QRadioButton::clicked, this, &Riass::OpzCorso_Click);
    connect(cmdConfer, &QPushButton::clicked, this, &Riass::cmdConfer_Click);
    connect(cmdAnnul, &QPushButton::clicked, this, &Riass::cmdAnnul_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, &Riass::cmdAiuto_Click);

    // Load, then what the first activation does: no source chosen, every course.
    IniSedeDa();
    ScegliSedeDaVuota();
}

Riass::~Riass() = default;

void Riass::IniSedeDa()
{
    QStringList voci;
    PassoProtetto([&] { voci = VociSediConCorsi(); }, QStringLiteral("IniSedeDa"));
    Riempi(cmbSedeDa, voci);
}

void Riass::IniCorsiDa()
{
    // The reader is passed as a function pointer so that the course list and the destination list
    // share one fill routine.
    RiempiPerSorgente(cmbCorso, &VociCorsiSede, QStringLiteral("IniCorsiDa"));
}

void Riass::IniSedeA()
{
    RiempiPerSorgente(cmbSedeA, &VociSediDestinazione, QStringLiteral("IniSedeA"));
}

void Riass::RiempiPerSorgente(QComboBox *elenco, QStringList (*lettura)(qint32), const QString &procedura)
{
    // Without a source the list holds only its empty item.
    QStringList voci;
    // The empty item holds no number, so SedeDaVoce gives none for it and no query runs.
    if (const std::optional<SedeRiass> da = SedeDaVoce(cmbSedeDa->currentText()))
        PassoProtetto([&] { voci = lettura(da->codice); }, procedura);
    Riempi(elenco, voci);
}

void Riass::ScegliSedeDaVuota()
{
    // setCurrentIndex does not emit activated, hence the explicit call that empties the course and
    // destination lists.
    cmbSedeDa->setCurrentIndex(0);
    cmbSedeDa_Click();
    // setChecked does not emit clicked, so OpzTuttiCorsi_Click is called to reset and disable
    // cmbCorso.
    OpzTuttiCorsi->setChecked(true);
    OpzTuttiCorsi_Click();
}

void Riass::cmbSedeDa_Click()
{
    // Another source always clears the course and destination choices.
    IniCorsiDa();
    IniSedeA();
}

void Riass::OpzTuttiCorsi_Click()
{
    // With every course chosen, the course box goes back to its empty item and is locked;
    // RiassegnaCorsi then reads all its items instead.
    cmbCorso->setCurrentIndex(0);
    cmbCorso->setEnabled(false);
}

void Riass::OpzCorso_Click()
{
    // Only enables the box; Sposta still refuses the empty item.
    cmbCorso->setEnabled(true);
}

void Riass::cmdConfer_Click()
{
    // Shows the error, then moves focus to the box that must be corrected.
    const auto avviso = [](const QString &testo, QWidget *fuoco) {
        MessageBox::show(testo, MsgButtons::Ok, MsgIcon::Critical, Titolo);
        fuoco->setFocus();
    };
    // The checks run in order (source, destination, course) and the first failing one stops
    // Sposta.
    if (cmbSedeDa->currentIndex() <= 0)
        return avviso(QStringLiteral("Selezionare la sede da cui spostare il/i corsi"), cmbSedeDa);
    if (cmbSedeA->currentIndex() <= 0)
        return avviso(QStringLiteral("Selezionare la sede su cui spostare il/i corsi"), cmbSedeA);
    if (OpzCorso->isChecked() && cmbCorso->currentIndex() <= 0)
        return avviso(QStringLiteral("Selezionare il corso o i corsi da spostare"), cmbCorso);
    RiassegnaCorsi(OpzTuttiCorsi->isChecked() ? QStringLiteral("Tutti") : QStringLiteral("Uno"));
}

void Riass::RiassegnaCorsi(const QString &modo)
{
    const std::optional<SedeRiass> da = SedeDaVoce(cmbSedeDa->currentText());
    const std::optional<SedeRiass> a = SedeDaVoce(cmbSedeA->currentText());
    // cmdConfer_Click has already refused index 0, so both parse unless an item's text does not
    // begin with a number; in that case nothing happens.
    if (!da || !a)
        return;

    try {
        // Towards an occasional site (code 1000 up) CompoRes receives the destination code.
        // gCompoRespScelto starts at "0" and gCompoRespConfermato at false, so the move goes ahead
        // only if the dialog leaves gCompoRespConfermato true.
        if (a->occasionale) {
            gCompoRespScelto = QStringLiteral("0");
            gCompoRespConfermato = false;
            gSedeOccDestinazione = QString::number(a->codice);
            CompoRes scelta(this);
            EseguiModale(scelta);
        } else {
            // No component is asked for here: CompoRespDopoSpostamento ignores gCompoRespScelto
            // unless the destination is occasional.
            gCompoRespConfermato = true;
        }
        // A cancelled choice moves nothing and says nothing; this window keeps its choices.
        if (!gCompoRespConfermato)
            return;

        Hourglass::set(true);
        QStringList codici;
        if (modo == QLatin1String("Uno")) {
            codici << CodiceDaVoceCorso(cmbCorso->currentText());
        } else {
            // Starts at index 1 to skip the empty item, so every course of the source is moved, in
            // the list's ascending code order.
            for (int i = 1; i < cmbCorso->count(); ++i)
                codici << CodiceDaVoceCorso(cmbCorso->itemText(i));
        }
        const EsitoRiassegnazione esito = SpostaCorsiTraSedi(*da, *a, codici, gCompoRespScelto);
        // The busy state is cleared on each way out: success, exhausted codes and both error
        // types.
        Hourglass::set(false);
        // CodiciEsauriti is returned before any update, so the message can say that no course was
        // moved.
        if (esito == EsitoRiassegnazione::CodiciEsauriti) {
            MessageBox::show(QStringLiteral("La sede di destinazione non ha abbastanza codici liberi per i corsi da "
                                            "spostare (l'ultimo codice possibile è 9999).\n\nNessun corso è stato spostato."),
                             MsgButtons::Ok, MsgIcon::Critical, Titolo);
            return;
        }
    } catch (const DbError &e) {
        Hourglass::set(false);
        MessageBox::show(TestoErrore(e.number(), e.description()), MsgButtons::Ok, MsgIcon::Critical, Titolo);
        return;
    } catch (const RuntimeError &e) {
        Hourglass::set(false);
        MessageBox::show(TestoErrore(e.number(), e.description()), MsgButtons::Ok, MsgIcon::Critical, Titolo);
        return;
    }

    // The source may no longer hold courses after the move, so the source list is read again and
    // the window is reset.
    MessageBox::show(QStringLiteral("RIASSEGNAZIONE EFFETTUATA."), MsgButtons::Ok, MsgIcon::Information, Titolo);
    IniSedeDa();
    ScegliSedeDaVuota();
}

void Riass::cmdAnnul_Click()
{
    // Esci closes the dialog as accepted; nothing in this window reads the result.
    accept();
}

void Riass::cmdAiuto_Click()
{
    MostraAiuto(ContestoAiuto);
}

void Riass::keyPressEvent(QKeyEvent *event)
{
    // Kit::TastoAiuto is given the event and topic 23000; when it returns false the key gets
    // QDialog's default handling, which includes Escape closing the dialog.
    if (!Kit::TastoAiuto(event, ContestoAiuto))
        QDialog::keyPressEvent(event);
}

void RegistraRiass()
{
    // Each run of the command builds a new window on the stack, parented to the active window, and
    // runs it modally until it closes.
    FinestreComandi().Riass = [] {
        Riass finestra(QApplication::activeWindow());
        EseguiModale(finestra);
    };
}
