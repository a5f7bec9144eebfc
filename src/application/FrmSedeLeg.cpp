/*
 * Shows and edits the legal seat of the presenting operator for the current application. Form_Load
 * filters DE.rsQryDomandeSedLeg to this application, calls TerminaProgramma when it finds zero or
 * several rows, and shows the row. It also keeps complete copies of the matching
 * CorsiSediInteressate and CorsiCompo rows so that SalvaDati can put them back if another user
 * deletes them. Saving checks the shown fields with ControllaDatiSedeLeg and writes both tables
 * through ScriviSedeLegale, then loops on concurrent deletions and unexpected errors according to
 * the user's answers. The window closes only through Chiudi. Once the application is printed it is
 * read-only.
 */
#include "application/FrmSedeLeg.h"

#include "application/Sez1Campi.h"
#include "application/Sez1Salvataggio.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString TitoloConcorrente = QStringLiteral("Accesso concorrente");

// These are the recordset columns that RigaCaricata copies. The fields are shown by the same names
// through Testo, and NessunaModifica compares against this same row.
const QStringList &ColonneSedeLeg()
{
    static const QStringList colonne{"SEDEINTERESSATA", "Componente", "CorsiOper.Denominazione", "CodComune",
                                     "QryComuniProv.Denominazione", "SigProv", "Cap", "Indirizzo", "Tel", "Fax",
                                     "StatoEstero", "CittaEstero", "Riferimento", "Email"};
    return colonne;
}

QString Testo(const RigaSez1 &r, const char *colonna)
{
    return TestoColonna(r, QLatin1String(colonna));
}

}

FrmSedeLeg::FrmSedeLeg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    CostruisciFinestra();
    // The widgets must exist before Form_Load fills them.
    Form_Load();
}

FrmSedeLeg::~FrmSedeLeg() = default;

void FrmSedeLeg::CostruisciFinestra()
{
    setObjectName(QStringLiteral("FrmSedeLeg"));
    setWindowTitle(QStringLiteral("Sez. 1.4 - Sede Legale dell'Operatore Presentatore"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    fraOpe = Kit::FrameDomanda(this, Kit::ModelloOperatore());
    fraOpe.frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(fraOpe.frame);

    auto *fra = new QGroupBox(QStringLiteral(" Dati anagrafici riferiti alla sede legale"), this);
    auto *g = new QGridLayout(fra);
    int riga = 0;
    lblComponente = Kit::Etichetta(fra, "lblComponente", false);
    Kit::Riga(g, riga, QStringLiteral("Progressivo  anagrafico regionale della sede interessata"), lblComponente);
    lblSedeOcc = Kit::Etichetta(fra, "lblSedeOcc", false);
    lblSedeOcc->setText(QStringLiteral("SEDE LEGALE"));
    Kit::Riga(g, riga, QStringLiteral("Tipo di sede interessata"), lblSedeOcc);
    txtDenominazione = Kit::Casella(fra, "txtDenominazione", 100);
    Kit::Blocca(txtDenominazione);
    Kit::Riga(g, riga, QStringLiteral("Denominazione"), txtDenominazione);
    cmdComu = new QPushButton(QStringLiteral("Comune"), fra);
    cmdComu->setObjectName(QStringLiteral("cmdComu"));
    cmdComu->setEnabled(false);
    cmdComu->setAutoDefault(false);
    txtComDes = Kit::Casella(fra, "txtComDes", 30);
    Kit::Blocca(txtComDes);
    lblCodComune = Kit::Etichetta(fra, "lblCodComune", false);
    lblSigProv = Kit::Etichetta(fra, "lblSigProv", false);
    // The button keeps its own size in the caption column; the box beside it has room for a long name.
    g->addWidget(cmdComu, riga, 0, Qt::AlignLeft);
    Kit::Allarga(txtComDes, QString::fromLatin1(ComunePiuLungo));
    auto *comune = new QHBoxLayout;
    comune->addWidget(txtComDes);
    comune->addWidget(new QLabel(QStringLiteral("codice istat"), fra));
    comune->addWidget(lblCodComune);
    comune->addWidget(new QLabel(QStringLiteral("Prov."), fra));
    comune->addWidget(lblSigProv);
    comune->addStretch(1);
    g->addLayout(comune, riga++, 1, 1, 3);
    txtCap = Kit::Casella(fra, "txtCap", 5);
    Kit::Riga(g, riga, QStringLiteral("C.A.P."), txtCap, 1);
    txtIndirizzo = Kit::Casella(fra, "txtIndirizzo", 50);
    Kit::Blocca(txtIndirizzo);
    Kit::Riga(g, riga, QStringLiteral("Indirizzo"), txtIndirizzo);
    txtStatoEstero = Kit::Casella(fra, "txtStatoEstero", 30);
    txtCittaEstero = Kit::Casella(fra, "txtCittaEstero", 30);
    Kit::Blocca(txtStatoEstero);
    Kit::Blocca(txtCittaEstero);
    lblStatoEstero = new QLabel(QStringLiteral("Stato Estero"), fra);
    lblCittaEstero = new QLabel(QStringLiteral("Città Estera"), fra);
    Kit::Allarga(txtStatoEstero, QString::fromLatin1(ComunePiuLungo));
    Kit::Allarga(txtCittaEstero, QString::fromLatin1(ComunePiuLungo));
    auto *estero = new QHBoxLayout;
    estero->addWidget(txtStatoEstero);
    estero->addWidget(lblCittaEstero);
    estero->addWidget(txtCittaEstero);
    g->addWidget(lblStatoEstero, riga, 0);
    g->addLayout(estero, riga++, 1, 1, 3);
    txtTel = Kit::Casella(fra, "txtTel", 20, Qt::AlignRight);
    txtFax = Kit::Casella(fra, "txtFax", 20, Qt::AlignRight);
    Kit::RigaDoppia(g, riga, QStringLiteral("Telefono"), txtTel, QStringLiteral("Fax"), txtFax);
    txtRiferimento = Kit::Casella(fra, "txtRiferimento", 30);
    Kit::Riga(g, riga, QStringLiteral("Persone di riferimento"), txtRiferimento);
    txtPostaElettronica = Kit::Casella(fra, "txtPostaElettronica", 80);
    Kit::Riga(g, riga, QStringLiteral("Indirizzo di posta elettronica"), txtPostaElettronica);
    g->setRowStretch(riga, 1);
    layout->addWidget(fra);

    auto *pulsanti = new QHBoxLayout;
    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QStringLiteral("Aiuto "));
    cmdSalva = Kit::Pulsante(this, "cmdSalva", QStringLiteral("Salva Modifiche "));
    cmdEsci = Kit::Pulsante(this, "cmdEsci", QStringLiteral("Esci "));
    pulsanti->addWidget(cmdAiuto);
    pulsanti->addStretch(1);
    pulsanti->addWidget(cmdSalva);
    pulsanti->addWidget(cmdEsci);
    layout->addLayout(pulsanti);

    // CAP, telephone and fax accept decimal digits only; the reference person is forced to upper
    // case.
    InstallaFiltroTasti(txtCap, SoloNumeriDecimali);
    InstallaFiltroTasti(txtTel, SoloNumeriDecimali);
    InstallaFiltroTasti(txtFax, SoloNumeriDecimali);
    InstallaFiltroTasti(txtRiferimento, SoloMaiuscole);
    InstallaTestoRecord(txtRiferimento);
    InstallaTestoRecord(txtPostaElettronica);

    connect(cmdAiuto, &QToolButton::clicked, this, &FrmSedeLeg::cmdAiuto_Click);
    connect(cmdSalva, &QToolButton::clicked, this, &FrmSedeLeg::cmdSalva_Click);
    connect(cmdEsci, &QToolButton::clicked, this, &FrmSedeLeg::cmdEsci_Click);
    resize(640, 470);
}

void FrmSedeLeg::Form_Load()
{
    // Help context that cmdAiuto_Click passes to MostraAiuto.
    m_contestoAiuto = 2000;
    fraOpe.Riempi();

    Recordset &rs = DE.rsQryDomandeSedLeg;
    rs.close();
    rs.open();
    // The filter keeps this operator's rows, through gWhereDomanda, for the current application
    // number; exactly one row is expected.
    rs.setFilter(gWhereDomanda + QStringLiteral(" AND NumDoma=") + QString::number(gNumDoma));
    if (rs.RecordCount() == 0) {
        MessageBox::show(QStringLiteral("Per l'operatore selezionato non esiste una sede legale. Situazione anomala, "
                                        "contattare l'assistenza VUQ."),
                         MsgButtons::Ok, MsgIcon::Critical);
        TerminaProgramma();
    }
    if (rs.RecordCount() > 1) {
        MessageBox::show(QStringLiteral("Per l'operatore selezionato esistono più sedi legali. Situazione anomala, "
                                        "contattare l'assistenza VUQ."),
                         MsgButtons::Ok, MsgIcon::Critical);
        TerminaProgramma();
    }
    // Whether the row has a component decides which checks ControllaDatiSedeLeg applies.
    m_componenteNonNullo = !rs.isNull(QStringLiteral("Componente"));
    MostraDati();
    PulsantiModifica();
    Hourglass::set(false);

    // The SEDEINTERESSATA value keys both the site row and the component row. These complete rows
    // are what a re-insertion writes back, and an empty result means no re-insertion is offered.
    const QVariant componente = rs.Field(QStringLiteral("SEDEINTERESSATA"));
    m_rigaSede = LeggiRigaCompleta(CorsiDB,
                                   QStringLiteral("SELECT * FROM CorsiSediInteressate WHERE NumDoma = ? AND SedeInteressata = ?"),
                                   {gNumDoma, componente});
    m_rigaCompo = LeggiRigaCompleta(
        CorsiDB, QStringLiteral("SELECT * FROM CorsiCompo WHERE GrupOpe = ? COLLATE NOCASE AND Operatore = ? "
                        "AND Componente = ?"),
        {gGrupOpe, gOperatore.toLongLong(), componente});

    // Printed applications show their data first and then disable the Salva button and every
    // editable field.
    if (gDomandaStampata) {
        MessageBox::show(QStringLiteral("Domanda già stampata in definitivo\r\nNon sarà possibile modificare i dati della "
                                        "Sede Legale"),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Sez.2 - Sede Legale"));
        PulsantiSolaLettura();
        AbilitaCampi(false);
    }
}

RigaSez1 FrmSedeLeg::RigaCaricata() const
{
    return RigaDaRecordset(DE.rsQryDomandeSedLeg, ColonneSedeLeg());
}

void FrmSedeLeg::MostraDati()
{
    const RigaSez1 r = RigaCaricata();
    lblComponente->setText(Testo(r, "SEDEINTERESSATA"));
    txtDenominazione->setText(Testo(r, "CorsiOper.Denominazione"));
    lblCodComune->setText(Testo(r, "CodComune"));
    txtComDes->setText(Testo(r, "QryComuniProv.Denominazione"));
    lblSigProv->setText(Testo(r, "SigProv"));
    txtCap->setText(Testo(r, "Cap"));
    txtIndirizzo->setText(Testo(r, "Indirizzo"));
    txtTel->setText(Testo(r, "Tel"));
    txtFax->setText(Testo(r, "Fax"));
    // The foreign-address fields are enabled here only when not printed. For a printed application
    // AbilitaCampi(false) in Form_Load later disables the two boxes anyway.
    if (!gDomandaStampata) {
        for (QWidget *w : {static_cast<QWidget *>(lblStatoEstero), static_cast<QWidget *>(lblCittaEstero),
                           static_cast<QWidget *>(txtStatoEstero), static_cast<QWidget *>(txtCittaEstero)})
            w->setEnabled(true);
    }
    txtStatoEstero->setText(Testo(r, "StatoEstero"));
    txtCittaEstero->setText(Testo(r, "CittaEstero"));
    txtRiferimento->setText(Testo(r, "Riferimento"));
    txtPostaElettronica->setText(Testo(r, "Email"));
}

void FrmSedeLeg::AbilitaCampi(bool abilitati)
{
    for (QWidget *w : {static_cast<QWidget *>(txtDenominazione), static_cast<QWidget *>(txtComDes),
                       static_cast<QWidget *>(txtCap), static_cast<QWidget *>(txtIndirizzo),
                       static_cast<QWidget *>(txtStatoEstero), static_cast<QWidget *>(txtCittaEstero),
                       static_cast<QWidget *>(txtTel), static_cast<QWidget *>(txtFax),
                       static_cast<QWidget *>(txtRiferimento), static_cast<QWidget *>(txtPostaElettronica),
                       static_cast<QWidget *>(cmdComu)})
        w->setEnabled(abilitati);
}

void FrmSedeLeg::PulsantiModifica()
{
    cmdAiuto->setEnabled(true);
    cmdAiuto->setIcon(Immagini::Icona(QStringLiteral("imgHelp")));
    cmdSalva->setEnabled(true);
    cmdSalva->setIcon(Immagini::Icona(QStringLiteral("imgSalva")));
    cmdEsci->setEnabled(true);
    cmdEsci->setIcon(Immagini::Icona(QStringLiteral("imgExit")));
}

void FrmSedeLeg::PulsantiSolaLettura()
{
    cmdAiuto->setEnabled(true);
    cmdSalva->setEnabled(false);
    cmdSalva->setIcon(Immagini::Icona(QStringLiteral("imgSalvaD")));
    cmdEsci->setEnabled(true);
}

DatiSedeLeg FrmSedeLeg::DatiMostrati() const
{
    DatiSedeLeg d;
    d.componente = lblComponente->text();
    d.denominazione = txtDenominazione->text();
    d.codComune = lblCodComune->text();
    d.comDes = txtComDes->text();
    d.cap = txtCap->text();
    d.indirizzo = txtIndirizzo->text();
    d.tel = txtTel->text();
    d.fax = txtFax->text();
    d.statoEstero = txtStatoEstero->text();
    d.cittaEstero = txtCittaEstero->text();
    d.riferimento = txtRiferimento->text();
    d.email = txtPostaElettronica->text();
    return d;
}

bool FrmSedeLeg::ControllaDati()
{
    const EsitoControllo e = ControllaDatiSedeLeg(DatiMostrati(), m_componenteNonNullo);
    if (e.valido)
        return true;
    if (!e.messaggio.isEmpty()) {
        Hourglass::set(false);
        MessageBox::show(e.messaggio, MsgButtons::Ok, MsgIcon::Critical, e.titolo);
    }
    // The field named by the check gets focus only if it exists and is enabled; a read-only window
    // leaves focus where it is.
    if (QWidget *campo = findChild<QWidget *>(e.campo); campo && campo->isEnabled())
        campo->setFocus();
    return false;
}

bool FrmSedeLeg::NessunaModifica()
{
    // Compares the shown values with the current recordset row, so edits are detected against what
    // was last read or reread.
    return NessunaModificaSedeLeg(DatiMostrati(), RigaCaricata());
}

// The result is returned through valido so that cmdEsci_Click can keep the window open when the
// data fail the check.
void FrmSedeLeg::SalvaSeValido(bool &valido)
{
    valido = ControllaDati();
    if (valido)
        SalvaDati();
}

// Requery moves the position, so the bookmark is restored afterwards. If the bookmarked row no
// longer exists the error is swallowed and the recordset stays where Requery left it.
void FrmSedeLeg::RileggiSede()
{
    Recordset &rs = DE.rsQryDomandeSedLeg;
    const Bookmark segno = rs.bookmark();
    rs.Requery();
    try {
        rs.setBookmark(segno);
    } catch (const DbError &) {
    }
}

void FrmSedeLeg::SalvaDati()
{
    const DatiSedeLeg dati = DatiMostrati();
    ChiaveSedeLeg chiave;
    chiave.numDoma = gNumDoma;
    chiave.grupOpe = gGrupOpe;
    chiave.operatore = gOperatore;
    chiave.whereDomanda = gWhereDomanda;
    chiave.componente = dati.componente;

    // These flags turn on once the user agrees to re-insert a table's row. They then stay on for
    // every later pass of the loop, so each retry passes the kept row again.
    bool reinsSede = false, reinsCompo = false;
    for (;;) {
        // ScriviSedeLegale receives tabella and leaves it naming the table that failed, which
        // picks the kept row and recordset below.
        TabellaSedeLeg tabella = TabellaSedeLeg::CorsiSediInteressate;
        qint64 numero = 0;
        QString descrizione;
        try {
            ScriviSedeLegale(DE.rsCorsiSediInteressate, DE.rsCorsiCompo, dati, chiave, reinsSede ? &m_rigaSede : nullptr,
                             reinsCompo ? &m_rigaCompo : nullptr, tabella);
            RileggiSede();
            // The confirmation appears only when at least one row was put back.
            if (reinsSede || reinsCompo)
                MessageBox::show(QStringLiteral("Sede Legale reinserita."), MsgButtons::Ok, MsgIcon::Information,
                                 TitoloConcorrente);
            return;
        } catch (const DbError &e) {
            numero = e.number();
            descrizione = e.description();
        } catch (const RuntimeError &e) {
            numero = e.number();
            descrizione = e.description();
        }

        const RigaSez1 &tenuta = tabella == TabellaSedeLeg::CorsiSediInteressate ? m_rigaSede : m_rigaCompo;
        // The re-insertion puts back the complete row read at load; without it, it is not offered.
        if (numero == DbErr::RowDeleted && !tenuta.isEmpty()) {
            const MsgResult r = MessageBox::show(
                QStringLiteral("Il record che si sta cercando di aggiornare è stato cancellato da un altro utente.\r\n"
                               "Reinserire il record?"),
                MsgButtons::YesNo, MsgIcon::Exclamation, TitoloConcorrente);
            // Yes marks the failed table for re-insertion and repeats the whole write.
            if (r == MsgResult::Yes) {
                (tabella == TabellaSedeLeg::CorsiSediInteressate ? reinsSede : reinsCompo) = true;
                continue;
            }
            // No: the table is reopened only to count rows still matching this operator. If none
            // are left the session cannot go on; otherwise the window rereads and redisplays,
            // discarding the unsaved edits.
            Recordset &rsTabella =
                tabella == TabellaSedeLeg::CorsiSediInteressate ? DE.rsCorsiSediInteressate : DE.rsCorsiCompo;
            rsTabella.close();
            rsTabella.open();
            rsTabella.setFilter(CriterioSedeLeg(tabella, chiave));
            const bool restano = rsTabella.RecordCount() > 0;
            rsTabella.clearFilter();
            rsTabella.close();
            if (!restano) {
                MessageBox::show(QStringLiteral("ATTENZIONE: non ci sono più Componenti per l'Operatore selezionato. "
                                                "Impossibile continuare la sessione di lavoro. Contattare il servizio di "
                                                "assistenza V.U.Q. riportando questo messaggio."),
                                 MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Nessun Componente!"));
                TerminaProgramma();
            }
            RileggiSede();
            MostraDati();
            return;
        }

        // Any other error, and a deletion with no kept row, ends here. Retry repeats the write;
        // Cancel closes the window without saving.
        const QString testo = QStringLiteral("Errore ") + QString::number(numero) + crlf + descrizione
                              + QStringLiteral("\r\n\r\nSi è verificato un errore inaspettato durante l'aggiornamento del "
                                               "record.\r\nScegliere riprova per cercare di ripetere l'operazione, "
                                               "altrimenti annullare.");
        if (MessageBox::show(testo, MsgButtons::RetryCancel, MsgIcon::Exclamation, TitoloConcorrente) == MsgResult::Retry)
            continue;
        ChiudiRecordset();
        Chiudi();
        return;
    }
}

// Filter and sort are cleared only on an open recordset, then it is closed either way.
void FrmSedeLeg::ChiudiRecordset()
{
    Recordset &rs = DE.rsQryDomandeSedLeg;
    if (rs.isOpen()) {
        rs.clearFilter();
        rs.setSort(QString());
    }
    rs.close();
}

void FrmSedeLeg::Chiudi()
{
    // The flag must be set before done so that closeEvent lets the close through.
    m_chiusa = true;
    done(QDialog::Rejected);
}

// Left empty so that Escape does not close the window.
void FrmSedeLeg::reject()
{
}

void FrmSedeLeg::closeEvent(QCloseEvent *event)
{
    // Every close that does not come from Chiudi is refused.
    if (!m_chiusa)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void FrmSedeLeg::cmdAiuto_Click()
{
    MostraAiuto(m_contestoAiuto);
}

void FrmSedeLeg::cmdSalva_Click()
{
    // The outcome is not needed here; ControllaDati has already shown any message.
    bool valido = false;
    SalvaSeValido(valido);
}

void FrmSedeLeg::cmdEsci_Click()
{
    // With unsaved edits, Cancel keeps the window open and Yes saves first, staying open if the
    // check fails. No closes and loses the edits.
    if (!NessunaModifica()) {
        const MsgResult r = MessageBox::show(
            QStringLiteral("Sono stati modificati uno o più dati della Sede Legale\r\nSalvare le modifiche ?"),
            MsgButtons::YesNoCancel, MsgIcon::Information, QStringLiteral("Sez.2 - Sedi Interessate"));
        if (r == MsgResult::Cancel)
            return;
        if (r == MsgResult::Yes) {
            bool valido = false;
            SalvaSeValido(valido);
            if (!valido)
                return;
        }
    }
    ChiudiRecordset();
    Chiudi();
}
