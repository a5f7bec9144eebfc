/*
 * Options window for the installation, the support e-mail and the hover display. The constructor
 * builds and wires the widgets, then Caricamento fills them: the installation type and database
 * path come from the program folder's settings file, and the rest comes from the user settings.
 * Two flags record edits. m_modificato covers any change, and m_installazione covers the type or
 * the path. SalvaOpzioni checks the fields and writes in stages, and a changed installation ends
 * the program. Annulla offers to save only when something changed.
 */
#include "shell/frmOpzioni.h"

#include "ground/ComandiPrincipali.h"
#include "ground/General.h"
#include "ground/KeystrokeFilters.h"
#include "ground/Terminazione.h"
#include "ground/UserSettings.h"
#include "ground/WindowKit.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "shell/Main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// The button text and the stored ServerMail value are built from these same strings, so
// ServerPostaDaValore recognises on loading exactly what SalvaOpzioni wrote.
const QString HostPostaConsigliato = QStringLiteral("smtp.vuq.it");
const QString HostPostaAlternativo = QStringLiteral("smtp-int.vuq.it");

namespace {
const int ContestoAiuto = 18700;
const QString TitoloSalvataggio = QStringLiteral("Salvataggio dati");
}

// The comparison is exact and case-sensitive. An empty value means no button is chosen. Any other
// text, for example one differing only in case from a listed host, counts as the user's own server
// and is shown in txtMioServ.
ServerPosta ServerPostaDaValore(const QString &serverMail)
{
    if (serverMail.isEmpty())
        return ServerPosta::Nessuno;
    if (serverMail == HostPostaConsigliato)
        return ServerPosta::Consigliato;
    if (serverMail == HostPostaAlternativo)
        return ServerPosta::Alternativo;
    return ServerPosta::Proprio;
}

// Text that does not read as a number gives false. For example, "1" gives true, "0.5" gives false,
// "-0.6" gives true and "abc" gives false.
bool CasellaDaValore(const QString &valore)
{
    double numero = 0;
    if (!Convert::readNumber(valore.trimmed(), numero))
        return false;
    // Rounded half to even, as the conversion to a whole number does: only |x| <= 0.5 gives 0.
    return std::abs(numero) > 0.5;
}

// Without a close button in the title bar, the only ways out are Salva and Annulla (see closeEvent
// and keyPressEvent).
frmOpzioni::frmOpzioni(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmOpzioni"));
    setWindowTitle(QStringLiteral("Opzioni"));
    setModal(true);

    // Each widget gets an object name equal to its member name.
    auto nome = [](QWidget *w, const char *n) { w->setObjectName(QLatin1String(n)); };

    fInstallazione = new QGroupBox(QStringLiteral("Installazione"), this);
    nome(fInstallazione, "fInstallazione");
    optMultiutenza = new QRadioButton(QStringLiteral("Multiutenza"), fInstallazione);
    nome(optMultiutenza, "optMultiutenza");
    optLocale = new QRadioButton(QStringLiteral("Locale"), fInstallazione);
    nome(optLocale, "optLocale");
    lblDatabase = new QLabel(QStringLiteral("Percorso database"), fInstallazione);
    nome(lblDatabase, "lblDatabase");
    txtDatabase = new QLineEdit(fInstallazione);
    nome(txtDatabase, "txtDatabase");
    txtDatabase->setReadOnly(true);
    cmdSfoglia = new QToolButton(fInstallazione);
    nome(cmdSfoglia, "cmdSfoglia");
    cmdSfoglia->setText(QStringLiteral("..."));
    cmdSfoglia->setToolTip(QStringLiteral("Scegli il database"));
    auto *gInst = new QGridLayout(fInstallazione);
    auto *tipi = new QHBoxLayout;
    tipi->addWidget(optMultiutenza);
    tipi->addWidget(optLocale);
    tipi->addStretch();
    gInst->addLayout(tipi, 0, 0, 1, 2);
    gInst->addWidget(lblDatabase, 1, 0, 1, 2);
    gInst->addWidget(txtDatabase, 2, 0);
    gInst->addWidget(cmdSfoglia, 2, 1);

    fRete = new QGroupBox(QStringLiteral("Rete"), this);
    nome(fRete, "fRete");
    lblEMail = new QLabel(QStringLiteral("E-mail"), fRete);
    nome(lblEMail, "lblEMail");
    txtEMail = new QLineEdit(fRete);
    nome(txtEMail, "txtEMail");
    // The address and the server are stored and sent in the code page.
    SoloCodicePagina(txtEMail);
    lblServer = new QLabel(QStringLiteral("Server di posta elettronica per le comunicazioni con l'assistenza"), fRete);
    nome(lblServer, "lblServer");
    lblServer->setAlignment(Qt::AlignCenter);
    lblServer->setWordWrap(true);
    // Graphical option buttons: they stay pressed while chosen, one at a time, none at first.
    auto opzioneGrafica = [this](const QString &testo, const char *n) {
        auto *b = new QPushButton(testo, fRete);
        b->setObjectName(QLatin1String(n));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setAutoDefault(false);
        return b;
    };
    optServVUQ = opzioneGrafica(HostPostaConsigliato + QStringLiteral(" (consigliato)"), "optServVUQ");
    optServVUQINT = opzioneGrafica(HostPostaAlternativo, "optServVUQINT");
    optMioServ = opzioneGrafica(QStringLiteral("Il proprio server"), "optMioServ");
    txtMioServ = new QLineEdit(fRete);
    nome(txtMioServ, "txtMioServ");
    SoloCodicePagina(txtMioServ);
    // The text box shows only while the user's own server is the chosen option. It is shown by the
    // optMioServ click below or by Caricamento for a Proprio value.
    txtMioServ->setVisible(false);
    auto *gRete = new QGridLayout(fRete);
    gRete->addWidget(lblEMail, 0, 0);
    gRete->addWidget(txtEMail, 0, 1);
    gRete->addWidget(lblServer, 1, 0, 1, 2);
    gRete->addWidget(optServVUQ, 2, 0, 1, 2);
    gRete->addWidget(optServVUQINT, 3, 0, 1, 2);
    auto *mio = new QHBoxLayout;
    mio->addWidget(optMioServ, 1);
    mio->addWidget(txtMioServ, 1);
    gRete->addLayout(mio, 4, 0, 1, 2);
    gRete->setColumnStretch(1, 1);

    Frame1 = new QGroupBox(QStringLiteral("Visualizzazione testo al passaggio del mouse"), this);
    nome(Frame1, "Frame1");
    ckSottolinea = new QCheckBox(QStringLiteral("Sottolinea"), Frame1);
    nome(ckSottolinea, "ckSottolinea");
    ckAumenta = new QCheckBox(QStringLiteral("Aumenta dimensione"), Frame1);
    nome(ckAumenta, "ckAumenta");
    ckCambia = new QCheckBox(QStringLiteral("Cambia colore"), Frame1);
    nome(ckCambia, "ckCambia");
    auto *gVis = new QHBoxLayout(Frame1);
    gVis->addWidget(ckSottolinea);
    gVis->addWidget(ckAumenta);
    gVis->addWidget(ckCambia);
    gVis->addStretch();

    lblUltimoAgg = new QLabel(QStringLiteral("Data ultimo aggiornamento:"), this);
    nome(lblUltimoAgg, "lblUltimoAgg");
    cmdSalva = new QPushButton(QStringLiteral("Salva"), this);
    nome(cmdSalva, "cmdSalva");
    cmdSalva->setAutoDefault(false);
    cmdAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    nome(cmdAnnulla, "cmdAnnulla");
    cmdAnnulla->setAutoDefault(false);

    auto *comandi = new QHBoxLayout;
    comandi->addWidget(lblUltimoAgg);
    comandi->addStretch();
    comandi->addWidget(cmdSalva);
    comandi->addWidget(cmdAnnulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fInstallazione);
    layout->addWidget(fRete);
    layout->addWidget(Frame1);
    layout->addLayout(comandi);

    // Changed flag: any click on a check box or an option button, any change of the three texts.
    // Installation flag: the two type buttons and the database path.
    const auto modifica = [this] { m_modificato = true; };
    const auto installazione = [this] {
        m_modificato = true;
        m_installazione = true;
    };
    connect(optMultiutenza, &QRadioButton::clicked, this, installazione);
    connect(optLocale, &QRadioButton::clicked, this, installazione);
    // A path picked through cmdSfoglia arrives here too, since that button only sets this box's
    // text.
    connect(txtDatabase, &QLineEdit::textChanged, this, installazione);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(optServVUQ), static_cast<QAbstractButton *>(optServVUQINT),
                               static_cast<QAbstractButton *>(optMioServ), static_cast<QAbstractButton *>(ckSottolinea),
                               static_cast<QAbstractButton *>(ckAumenta), static_cast<QAbstractButton *>(ckCambia)})
        connect(b, &QAbstractButton::clicked, this, modifica);
    connect(txtEMail, &QLineEdit::textChanged, this, modifica);
    connect(txtMioServ, &QLineEdit::textChanged, this, modifica);
    connect(optMioServ, &QPushButton::clicked, this, [this] { txtMioServ->setVisible(true); });
    connect(optServVUQ, &QPushButton::clicked, this, [this] { txtMioServ->setVisible(false); });
    connect(optServVUQINT, &QPushButton::clicked, this, [this] { txtMioServ->setVisible(false); });

    connect(cmdSfoglia, &QToolButton::clicked, this, &frmOpzioni::cmdSfoglia_Click);
    connect(cmdSalva, &QPushButton::clicked, this, &frmOpzioni::SalvaOpzioni);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmOpzioni::cmdAnnulla_Click);

    // Loading runs after the connections, so its own setText calls raise the flags, and it resets
    // them at its end.
    Caricamento();
    // The size is taken once the load has written the date of the last update.
    Kit::Adatta(this, QSize(480, 0));
}

void frmOpzioni::Caricamento()
{
    // Any Tipo other than "Multiutenza", including a missing key, shows Locale. Saving writes
    // "StandAlone" for it.
    m_ini.setNomeFile(ProgramFolder::file(QStringLiteral("KARVELOS.INI")));
    m_ini.setSezione(QStringLiteral("Installazione"));
    if (m_ini.Leggi(QStringLiteral("Tipo"), QString()) == QLatin1String("Multiutenza"))
        optMultiutenza->setChecked(true);
    else
        optLocale->setChecked(true);
    m_ini.setSezione(QStringLiteral("BaseDati"));
    txtDatabase->setText(m_ini.Leggi(QStringLiteral("Database"), QString()));

    // An address never stored shows the placeholder text. ControllaEmail decides on saving whether
    // it is acceptable.
    txtEMail->setText(LeggiImpostazione(QStringLiteral("E-Mail"), QStringLiteral("Indirizzo e-mail...")));

    const QString serverMail = LeggiImpostazione(QStringLiteral("ServerMail"), QString());
    switch (ServerPostaDaValore(serverMail)) {
    case ServerPosta::Nessuno:
        break;
    case ServerPosta::Consigliato:
        optServVUQ->setChecked(true);
        break;
    case ServerPosta::Alternativo:
        optServVUQINT->setChecked(true);
        break;
    case ServerPosta::Proprio:
        optMioServ->setChecked(true);
        txtMioServ->setVisible(true);
        txtMioServ->setText(serverMail);
        break;
    }

    // The date is appended to the label's designed text, which the constructor reads before sizing
    // the window.
    lblUltimoAgg->setText(lblUltimoAgg->text() + QStringLiteral("  ")
                          + LeggiImpostazione(QStringLiteral("LastUpdate"), QStringLiteral("__/__/____")));

    ckSottolinea->setChecked(CasellaDaValore(LeggiImpostazione(QStringLiteral("OptSottolinea"), QStringLiteral("0"))));
    ckAumenta->setChecked(CasellaDaValore(LeggiImpostazione(QStringLiteral("OptAumenta"), QStringLiteral("0"))));
    // OptCambia defaults to "1", so a user who never saved sees that box ticked and the other two
    // clear.
    ckCambia->setChecked(CasellaDaValore(LeggiImpostazione(QStringLiteral("OptCambia"), QStringLiteral("1"))));

    // Cleared last, after every setText above has fired its textChanged.
    m_modificato = false;
    m_installazione = false;
}

// A cancelled dialog returns an empty string and leaves the path as it was. A chosen file sets the
// text, and through textChanged both flags.
void frmOpzioni::cmdSfoglia_Click()
{
    const QString scelto = FileDialog::getOpenFileName(this, QStringLiteral("Scegli il database"), ProgramFolder::path(),
                                                       QStringLiteral("Database Microsoft Access (*.mdb)"));
    if (!scelto.isEmpty())
        txtDatabase->setText(scelto);
}

void frmOpzioni::SalvaOpzioni()
{
    // A write that fails stops the save with the window open: nothing may be taken for saved. The keys of
    // the settings file and the store's values that each stop leaves written are saved together, all or
    // nothing.
    const auto salvato = [](const FileWrite::Result &esito) {
        if (!esito)
            AvvisaImpostazioniNonSalvate(esito);
        return esito.ok();
    };
    // The addresses go to the server and into the files in the code page, and may have been stored by an
    // earlier version: one they cannot hold stops the save before anything is written.
    if (!ControllaCodicePagina(txtEMail) || (optMioServ->isChecked() && !ControllaCodicePagina(txtMioServ)))
        return;
    // This stays empty when neither the type nor the path changed, so the later combined writes
    // then touch only the user settings.
    QList<ValoreIni> installazione;
    if (m_installazione) {
        // The check runs only when the path changed. The type and the path are stored as a pair,
        // so a refused character stops the save before either is written.
        if (const QString nonAmmessi = Encoding::outsideWin1252(txtDatabase->text()); !nonAmmessi.isEmpty()) {
            MessageBox::show(QStringLiteral("Il percorso contiene caratteri non ammessi: ") + Encoding::characterNames(nonAmmessi),
                             MsgButtons::Ok, MsgIcon::Critical, TitoloSalvataggio);
            return;
        }
        installazione = {{QStringLiteral("Installazione"), QStringLiteral("Tipo"),
                          optMultiutenza->isChecked() ? QStringLiteral("Multiutenza") : QStringLiteral("StandAlone")},
                         {QStringLiteral("BaseDati"), QStringLiteral("Database"), txtDatabase->text()}};
    }

    // The verdict is read back from gEmailValida. An invalid address writes nothing of the user
    // settings and leaves the window open.
    ControllaEmail(txtEMail);
    if (!gEmailValida) {
        // The installation keys are written before the address is checked.
        if (!installazione.isEmpty())
            salvato(SalvaImpostazioniEIni(m_ini, installazione, {}));
        return;
    }
    QList<QPair<QString, QString>> valori{{QStringLiteral("E-Mail"), txtEMail->text()}};

    // With no server button pressed, serverMail stays empty and no ServerMail value is written, so
    // the stored one is left untouched.
    QString serverMail;
    if (optServVUQ->isChecked()) {
        serverMail = HostPostaConsigliato;
    } else if (optServVUQINT->isChecked()) {
        serverMail = HostPostaAlternativo;
    } else if (optMioServ->isChecked()) {
        // A chosen own server with an empty box stops the save after storing the address and any
        // installation change. The user can then fill the box and press Salva again.
        if (txtMioServ->text().isEmpty()) {
            // The address is stored before the server is asked for.
            if (!salvato(SalvaImpostazioniEIni(m_ini, installazione, valori)))
                return;
            MessageBox::show(QStringLiteral("Indicare l'indirizzo del proprio server di posta."), MsgButtons::Ok,
                             MsgIcon::Critical, TitoloSalvataggio);
            return;
        }
        serverMail = txtMioServ->text();
    }
    if (!serverMail.isEmpty())
        valori.append({QStringLiteral("ServerMail"), serverMail});

    // A changed installation is saved together with the address and server. The three display
    // flags are not in this write.
    if (m_installazione) {
        if (!salvato(SalvaImpostazioniEIni(m_ini, installazione, valori)))
            return;
        // Type and path are read only at start-up: end now, without the exit sequence.
        MessageBox::show(QStringLiteral("Sono state modificate delle impostazioni di installazione.\r\n"
                                        "E' necessario riavviare l'applicativo."),
                         MsgButtons::Ok, MsgIcon::Information, TitoloSalvataggio);
        TerminaProgramma();
    }

    // Stored as "1" or "0", which CasellaDaValore reads back as true and false.
    const auto stato = [](QCheckBox *c) { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    valori.append({{QStringLiteral("OptSottolinea"), stato(ckSottolinea)},
                   {QStringLiteral("OptAumenta"), stato(ckAumenta)},
                   {QStringLiteral("OptCambia"), stato(ckCambia)}});
    // The display flags, the address and the server are written together. On failure the globals
    // below keep their old values and the window stays open.
    if (!salvato(SalvaImpostazioni(valori)))
        return;
    // The running program takes the new hover settings only once they are stored.
    gOptSottolinea = ckSottolinea->isChecked();
    gOptAumenta = ckAumenta->isChecked();
    gOptCambia = ckCambia->isChecked();
    // Cleared before accept, so the flags describe only edits not yet saved.
    m_modificato = false;
    m_installazione = false;
    accept();
}

// An unchanged window closes at once. Otherwise, Yes runs the full save, which may still leave the
// window open when a check or a write fails. No discards the edits.
void frmOpzioni::cmdAnnulla_Click()
{
    if (!m_modificato) {
        reject();
        return;
    }
    if (MessageBox::show(QStringLiteral("Salvare le modifiche effettuate?"), MsgButtons::YesNo, MsgIcon::Information,
                         QStringLiteral("Salvataggio"))
        == MsgResult::Yes)
        SalvaOpzioni();
    else
        reject();
}

void frmOpzioni::keyPressEvent(QKeyEvent *event)
{
    // No control box: Esc does not close the window either.
    if (!Kit::TastoSenzaChiusura(event, ContestoAiuto))
        QDialog::keyPressEvent(event);
}

// Closing from the title bar or from the system is refused in every case.
void frmOpzioni::closeEvent(QCloseEvent *event)
{
    // Closes only through Salva and Annulla, which end the dialog without a close event.
    event->ignore();
}

// Each run of the command builds a new window parented to the main window, fills it from the
// stored values and shows it modally. The window is destroyed when the call returns, so no edit
// survives between openings.
void RegistraFrmOpzioni()
{
    FinestreComandi().frmOpzioni = [] {
        frmOpzioni finestra(Main::Istanza());
        EseguiModale(finestra);
    };
}
