/*
 * A modal window that shows the sites of the current application one at a time from the shared set
 * DE.rsQrySediInteressate and lets five of their boxes be edited and written back. The constructor
 * builds the widgets, then Form_Load opens the set filtered by gWhereDomanda and sorted by
 * OrdineSedi, shows the current row and sets the buttons. Navigating, "Vai al Modulo" and exit all
 * first pass through SalvaDati, which returns false once it has closed the window, so the caller
 * stops. m_riga and m_mostrati keep the row as last read and shown and are the baseline for
 * spotting edits. m_controlloAttivo decides whether ControllaDati checks anything, and
 * m_nessunaSede makes the window close itself as soon as it is shown.
 */
#include "application/Componen.h"

#include "application/FrmEleSedi.h"
#include "application/Sez1Campi.h"
#include "ground/ComandiPrincipali.h"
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
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Help context given both to the base window and to MostraAiuto.
constexpr int ContestoAiuto = 4000;
const QString TitoloFinestra = QStringLiteral("Anagrafica Componenti");
const QString TitoloConcorrente = QStringLiteral("Accesso concorrente");
// Sort that ApriSet applies when asked for an ordered set.
const QString OrdineSedi = QStringLiteral("GrupOpe, operatore, sedeinteressata");

// Reads a value as text, trims it and parses an integer, giving -1 when that fails: " 12 " gives
// 12, while "" and "A3" both give -1. Two unreadable codes therefore compare equal in the site
// search of cmdVai_Click.
qint32 Numero(const QVariant &valore)
{
    bool ok = false;
    const qint32 n = Convert::toText(valore).trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Only informs the user. Each caller closes the set, and in most cases the window, afterwards.
void MessaggioNessunaSede()
{
    MessageBox::show(QStringLiteral("Nessun Componente per l'Operatore selezionato.\r\nImpossibile gestire la proposta "
                                    "corsi"),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Componenti"));
}

}

Componen::Componen(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, ContestoAiuto)
{
    // The widgets must exist before Form_Load fills them, hence this order.
    CostruisciFinestra();
    Form_Load();
}

Componen::~Componen() = default;

void Componen::CostruisciFinestra()
{
    setObjectName(QStringLiteral("Componen"));
    setWindowTitle(QStringLiteral("Sez. 2 - Sedi Interessate"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    fraDomanda = Kit::FrameDomanda(this);
    layout->addWidget(fraDomanda.frame);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto *scheda = new QWidget(SSTab1);
    auto *vs = new QVBoxLayout(scheda);
    auto *fra = new QGroupBox(QStringLiteral(" 2.1 Dati anagrafici riferiti alla sede interessata "), scheda);
    vs->addWidget(fra);
    SSTab1->addTab(scheda, QStringLiteral("Sez. 2.1"));
    layout->addWidget(SSTab1);

    auto *g = new QGridLayout(fra);
    int riga = 0;
    lblComponente = Kit::Etichetta(fra, "lblComponente");
    // Kit::Riga places the label and the widget in the grid at row riga.
    Kit::Riga(g, riga, QStringLiteral("Progressivo  anagrafico regionale della sede interessata"), lblComponente, 1)
        ->setWordWrap(true);
    cmbTipoCompo = new QComboBox(fra);
    cmbTipoCompo->setObjectName(QStringLiteral("cmbTipoCompo"));
    cmbTipoCompo->setEditable(false);
    Kit::Spegni(cmbTipoCompo);
    Kit::Riga(g, riga, QStringLiteral("Tipo Componente"), cmbTipoCompo);
    txtDenominazione = new QPlainTextEdit(fra);
    txtDenominazione->setObjectName(QStringLiteral("txtDenominazione"));
    txtDenominazione->setMaximumHeight(48);
    Kit::Spegni(txtDenominazione);
    Kit::Riga(g, riga, QStringLiteral("Denominazione"), txtDenominazione);
    txtComDes = Kit::Casella(fra, "txtComDes", 30);
    Kit::Spegni(txtComDes);
    Kit::Allarga(txtComDes, QString::fromLatin1(ComunePiuLungo));
    lblCodComune = Kit::Etichetta(fra, "lblCodComune");
    lblProv = Kit::Etichetta(fra, "lblProv");
    // The Comune row is built by hand so that it can carry the ISTAT code and the province, and
    // the row counter is advanced here with riga++.
    g->addWidget(new QLabel(QStringLiteral("Comune"), fra), riga, 0);
    g->addWidget(txtComDes, riga, 1);
    auto *codici = new QHBoxLayout;
    codici->addWidget(new QLabel(QStringLiteral("codice istat"), fra));
    codici->addWidget(lblCodComune);
    codici->addWidget(new QLabel(QStringLiteral("Prov."), fra));
    codici->addWidget(lblProv);
    g->addLayout(codici, riga++, 2, 1, 2);
    txtCap = Kit::Casella(fra, "txtCap", 5);
    TxtBacino = Kit::Casella(fra, "TxtBacino");
    Kit::Spegni(TxtBacino);
    Kit::RigaDoppia(g, riga, QStringLiteral("C.A.P."), txtCap, QStringLiteral("Bacino di cui alla L.R. 41/98"), TxtBacino);
    txtIndirizzo = Kit::Casella(fra, "txtIndirizzo", 50);
    Kit::Spegni(txtIndirizzo);
    Kit::Riga(g, riga, QStringLiteral("Indirizzo"), txtIndirizzo);
    txtStatoEstero = Kit::Casella(fra, "txtStatoEstero", 30);
    Kit::Spegni(txtStatoEstero);
    txtCittaEstero = Kit::Casella(fra, "txtCittaEstero", 30);
    Kit::Spegni(txtCittaEstero);
    // The foreign state and city boxes get the same width hint as the municipality box.
    for (QLineEdit *estero : {txtStatoEstero, txtCittaEstero})
        Kit::Allarga(estero, QString::fromLatin1(ComunePiuLungo));
    Kit::RigaDoppia(g, riga, QStringLiteral("Stato Estero"), txtStatoEstero, QStringLiteral("Città Estera"),
                    txtCittaEstero);
    txtTel = Kit::Casella(fra, "txtTel", 20, Qt::AlignRight);
    txtFax = Kit::Casella(fra, "txtFax", 20, Qt::AlignRight);
    Kit::RigaDoppia(g, riga, QStringLiteral("Telefono"), txtTel, QStringLiteral("Fax"), txtFax);
    txtRiferimento = Kit::Casella(fra, "txtRiferimento", 30);
    Kit::Riga(g, riga, QStringLiteral("Persone di riferimento"), txtRiferimento);
    txtPostaElettronica = Kit::Casella(fra, "txtPostaElettronica", 80);
    Kit::Riga(g, riga, QStringLiteral("Indirizzo di posta elettronica"), txtPostaElettronica);
    // The boxes share the width; spare height stays below the fields instead of stretching the labels.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(riga, 1);

    auto *pulsanti = new QHBoxLayout;
    cmdFirst = Kit::Pulsante(this, "cmdFirst", QString(), QStringLiteral("imgPrimo"));
    cmdPrevious = Kit::Pulsante(this, "cmdPrevious", QString(), QStringLiteral("imgDietro"));
    cmdNext = Kit::Pulsante(this, "cmdNext", QString(), QStringLiteral("imgAvanti"));
    cmdLast = Kit::Pulsante(this, "cmdLast", QString(), QStringLiteral("imgUltimo"));
    cmdVai = Kit::Pulsante(this, "cmdVai", QStringLiteral("Vai al Modulo"), QStringLiteral("imgVai"));
    cmdAiuto = Kit::Pulsante(this, "cmdAiuto", QStringLiteral("Aiuto"), QStringLiteral("imgHelp"));
    cmdSalva = Kit::Pulsante(this, "cmdSalva", QStringLiteral("Salva"), QStringLiteral("imgSalva"));
    cmdEsci = Kit::Pulsante(this, "cmdEsci", QStringLiteral("Esci"), QStringLiteral("imgExit"));
    // The order of these five buttons matches the array in Pulsanti, which pairs them with the
    // five flags of StatoPulsanti.
    for (QToolButton *b : {cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdVai})
        pulsanti->addWidget(b);
    pulsanti->addStretch(1);
    for (QToolButton *b : {cmdAiuto, cmdSalva, cmdEsci})
        pulsanti->addWidget(b);
    layout->addLayout(pulsanti);

    // Only digits are let into CAP, phone and fax.
    InstallaFiltroTasti(txtCap, SoloNumeriDecimali);
    InstallaFiltroTasti(txtTel, SoloNumeriDecimali);
    InstallaFiltroTasti(txtFax, SoloNumeriDecimali);
    // The casts give the initializer list a single element type, since it mixes a QPlainTextEdit
    // with QLineEdits.
    for (QWidget *w : {static_cast<QWidget *>(txtRiferimento), static_cast<QWidget *>(txtDenominazione),
                       static_cast<QWidget *>(txtComDes), static_cast<QWidget *>(txtIndirizzo),
                       static_cast<QWidget *>(txtStatoEstero), static_cast<QWidget *>(txtCittaEstero)})
        InstallaFiltroTasti(w, SoloMaiuscole);

    // Each direction word goes through Naviga to CalcolaNavigazione.
    connect(cmdFirst, &QToolButton::clicked, this, [this] { Naviga(QStringLiteral("Primo")); });
    connect(cmdPrevious, &QToolButton::clicked, this, [this] { Naviga(QStringLiteral("Precedente")); });
    connect(cmdNext, &QToolButton::clicked, this, [this] { Naviga(QStringLiteral("Successivo")); });
    connect(cmdLast, &QToolButton::clicked, this, [this] { Naviga(QStringLiteral("Ultimo")); });
    connect(cmdVai, &QToolButton::clicked, this, &Componen::cmdVai_Click);
    connect(cmdAiuto, &QToolButton::clicked, this, &Componen::cmdAiuto_Click);
    connect(cmdSalva, &QToolButton::clicked, this, &Componen::cmdSalva_Click);
    connect(cmdEsci, &QToolButton::clicked, this, &Componen::cmdEsci_Click);
    resize(760, 560);
}

// Each step of the load is guarded: a closed or reopened connection rebinds the site set and runs the
// step again; any other error is shown and the load goes on.
void Componen::PassoLoad(const std::function<void()> &passo)
{
    // tentativo limits the retry to one: a second ConnectionClosed, or one on the first try after
    // a retry, is shown like any other error. Runtime errors are never retried.
    for (int tentativo = 0;; ++tentativo) {
        try {
            passo();
            return;
        } catch (const DbError &e) {
            if (e.number() == DbErr::ConnectionClosed && tentativo == 0) {
                DE.rsQrySediInteressate.setActiveConnection(&CorsiDB);
                continue;
            }
            MessageBox::show(QStringLiteral("Errore in Componen.Load - ") + QString::number(e.number())
                                 + QStringLiteral(" - ") + e.description(),
                             MsgButtons::Ok, MsgIcon::Critical);
            return;
        } catch (const RuntimeError &e) {
            MessageBox::show(QStringLiteral("Errore in Componen.Load - ") + QString::number(e.number())
                                 + QStringLiteral(" - ") + e.description(),
                             MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
    }
}

void Componen::Form_Load()
{
    PassoLoad([this] { Immagini::ImpostaSfondo(this); });
    // Not wrapped in PassoLoad, so an exception here leaves the constructor.
    fraDomanda.Riempi();
    CaricaTipoCompo();
    // Cleared before the empty check, which is the only place that sets it.
    m_nessunaSede = false;
    SSTab1->setCurrentIndex(0);

    PassoLoad([this] { ApriSet(true); });
    bool vuoto = false;
    // If the count itself fails, vuoto stays false and the load goes on to show data.
    PassoLoad([&vuoto] { vuoto = DE.rsQrySediInteressate.RecordCount() == 0; });
    // With no site the window is only marked. showEvent closes it, and RegistraComponen does not
    // run it at all.
    if (vuoto) {
        MessaggioNessunaSede();
        ChiudiSet();
        Hourglass::set(false);
        m_nessunaSede = true;
        return;
    }
    PassoLoad([this] { MostraDati(); });
    PulsantiModifica();
    int righe = 0;
    // righe stays 0 when the count fails.
    PassoLoad([&righe] { righe = DE.rsQrySediInteressate.RecordCount(); });
    Pulsanti(PulsantiIniziali(righe));
    Hourglass::set(false);

    // For a printed application, saving is disabled and so are the five editable boxes. The
    // buttons are set again from the same row count.
    if (gDomandaStampata) {
        MessageBox::show(QStringLiteral("Domanda già inviata alla Provincia\r\nNon sarà possibile modificare i dati dei "
                                        "Componenti"),
                         MsgButtons::Ok, MsgIcon::Exclamation, TitoloFinestra);
        PulsantiSolaLettura();
        Pulsanti(PulsantiIniziali(righe));
        AbilitaCampi(false);
    }
}

// Fills the type combo with a blank first item, so index 0 stands for "no type". The last lambda,
// which rebinds rsTipoCompo to CorsiDB, is passed to PassoProtetto together with the loading step.
void Componen::CaricaTipoCompo()
{
    PassoProtetto(
        [this] {
            Recordset &rs = DE.rsTipoCompo;
            rs.close();
            rs.open();
            cmbTipoCompo->clear();
            cmbTipoCompo->addItem(QString());
            while (!rs.eof()) {
                cmbTipoCompo->addItem(VoceTipoCompo(Convert::toText(rs.Field(QStringLiteral("TipoCompo"))),
                                                    Convert::toText(rs.Field(QStringLiteral("Descrizione")))));
                rs.MoveNext();
            }
            rs.close();
        },
        QString(), [] { DE.rsTipoCompo.setActiveConnection(&CorsiDB); });
}

// Closing first makes the open read the rows again. The connection is set only when none is bound,
// and the filter applied after the open limits the rows to the current application.
void Componen::ApriSet(bool ordinato)
{
    Recordset &rs = DE.rsQrySediInteressate;
    rs.close();
    if (rs.activeConnection() == nullptr)
        rs.setActiveConnection(&CorsiDB);
    rs.open();
    rs.setFilter(gWhereDomanda);
    if (ordinato)
        rs.setSort(OrdineSedi);
}

// Does nothing when the set is closed or off a row, so the boxes keep the previous site. m_riga
// and m_mostrati are replaced before the boxes are filled, and m_mostrati.campi becomes the
// baseline for NessunaModifica.
void Componen::MostraDati()
{
    SSTab1->setCurrentIndex(0);
    const Recordset &rs = DE.rsQrySediInteressate;
    if (!rs.isOpen() || rs.bof() || rs.eof())
        return;
    m_riga = LeggiRigaSede(rs);
    m_mostrati = DatiDaMostrare(m_riga, gDomandaStampata);
    const DatiMostratiSede &d = m_mostrati;

    // The shown site also becomes the global current site.
    gSedeInteressata = d.componente;
    lblComponente->setText(d.componente);
    txtDenominazione->setPlainText(d.denominazione);
    QStringList tipi;
    for (int i = 0; i < cmbTipoCompo->count(); ++i)
        tipi << cmbTipoCompo->itemText(i);
    // An empty type, or one not found (negative index), selects the blank first item.
    const int voce = d.voceTipo.isEmpty() ? 0 : IndiceVoceCodice(tipi, d.voceTipo, u"  ");
    cmbTipoCompo->setCurrentIndex(voce < 0 ? 0 : voce);
    m_sedeOccasionale = d.sedeOccasionale;
    lblCodComune->setText(d.codComune);
    lblProv->setText(d.prov);
    txtComDes->setText(d.comDes);
    txtCap->setText(d.campi.cap);
    TxtBacino->setText(d.bacino);
    txtIndirizzo->setText(d.indirizzo);
    txtTel->setText(d.campi.tel);
    txtFax->setText(d.campi.fax);
    txtStatoEstero->setText(d.statoEstero);
    txtCittaEstero->setText(d.cittaEstero);
    txtRiferimento->setText(d.campi.riferimento);
    txtPostaElettronica->setText(d.campi.email);
}

// Touches only the five boxes that were not passed to Kit::Spegni in CostruisciFinestra.
void Componen::AbilitaCampi(bool abilita)
{
    for (QLineEdit *c : {txtCap, txtTel, txtFax, txtRiferimento, txtPostaElettronica})
        c->setEnabled(abilita);
}

CampiSede Componen::CampiCaselle() const
{
    CampiSede c;
    c.cap = txtCap->text();
    c.tel = txtTel->text();
    c.fax = txtFax->text();
    c.riferimento = txtRiferimento->text();
    c.email = txtPostaElettronica->text();
    return c;
}

// When checks are off, the method returns true at once. Naviga and cmdVai_Click turn them off
// before calling it, so there it has no effect.
bool Componen::ControllaDati()
{
    if (!m_controlloAttivo)
        return true;
    const CampiSede campi = CampiCaselle();
    if (!campi.email.trimmed().isEmpty()) {
        // Reset first, so that only ControllaEmail can make it true for this check.
        gEmailValida = false;
        ControllaEmail(txtPostaElettronica);
        if (!gEmailValida)
            return false;
    }
    const EsitoControlloSede esito = ControllaDatiSede(campi);
    // Only rule 2 shows a message here. Any other failing rule returns false in silence.
    if (esito.regola == 2)
        MessageBox::show(esito.messaggio, MsgButtons::Ok, MsgIcon::Critical, esito.titolo);
    return esito.valido();
}

// Compares the five boxes with the values last shown or saved.
bool Componen::NessunaModifica() const
{
    return NessunaModificaSede(CampiCaselle(), m_mostrati.campi);
}

bool Componen::SalvaSeValido()
{
    if (!ControllaDati())
        return false;
    return SalvaDati();
}

// Reads the site set again and stands on the same site, or on the first row when it is gone.
bool Componen::RileggiSet()
{
    Recordset &rs = DE.rsQrySediInteressate;
    Bookmark segno;
    if (rs.isOpen() && !rs.bof() && !rs.eof())
        segno = rs.bookmark();
    try {
        rs.Requery();
    } catch (const DbError &e) {
        // Only a closed connection or closed object is recovered by rebinding and reopening. Every
        // other error goes to the caller.
        if (e.number() != DbErr::ConnectionClosed && e.number() != DbErr::ObjectClosed)
            throw;
        rs.setActiveConnection(&CorsiDB);
        ApriSet(true);
    }
    if (rs.RecordCount() == 0)
        return false;
    try {
        if (segno.isValid())
            rs.setBookmark(segno);
    } catch (const DbError &) {
        // If the old row cannot be reached, the set goes to its first row.
        rs.MoveFirst();
    }
    return true;
}

// Saves the shown site. False when the window has closed (the command that asked stops there).
bool Componen::SalvaDati()
{
    // A printed application is never written, nor a site whose boxes are as shown.
    if (gDomandaStampata || NessunaModifica())
        return true;
    // Off a row there is nothing to write, and the caller goes on.
    const Recordset &set = DE.rsQrySediInteressate;
    if (!set.isOpen() || set.bof() || set.eof())
        return true;

    const CampiSede campi = CampiCaselle();
    // The row and the boxes are copied once, so that every retry writes the same values.
    const RigaSedeInteressata riga = m_riga;
    bool reinserisci = false;
    // Success returns true. A first RowDeleted asks whether to reinsert, and a Yes loops with a
    // reinsertion step put first in the plan. Any other error, or RowDeleted during a reinsertion,
    // offers Retry or Cancel. Cancel closes the window and returns false.
    for (;;) {
        qint64 numero = 0;
        QString descrizione;
        try {
            QList<ScritturaSede> piano = PianoSalvataggioSede(riga, campi);
            if (reinserisci)
                piano.prepend(ReinserimentoSede(riga, campi));
            // A non-empty result names where the site is missing. The message is shown only when
            // the boxes differ from those shown.
            const QStringList mancanti = EseguiSalvataggioSede(CorsiDB, piano);
            // A change that the registry could not take is said, never dropped in silence.
            if (!mancanti.isEmpty() && !NessunaModificaSede(campi, m_mostrati.campi))
                MessageBox::show(QStringLiteral("Le modifiche sono state salvate nella domanda, ma non nell'anagrafica "
                                                "dell'operatore: la sede ")
                                     + m_mostrati.componente + QStringLiteral(" non è presente in ")
                                     + mancanti.join(QStringLiteral(", ")) + QLatin1Char('.'),
                                 MsgButtons::Ok, MsgIcon::Exclamation, TitoloFinestra);
            // The return value is ignored here. The reread refreshes m_riga from the stored row
            // when the set is on one.
            RileggiSet();
            if (!DE.rsQrySediInteressate.eof())
                m_riga = LeggiRigaSede(DE.rsQrySediInteressate);
            // After a save the boxes become the baseline, so NessunaModifica holds until the next
            // edit.
            m_mostrati.campi = campi;
            if (reinserisci)
                MessageBox::show(QStringLiteral("Componente reinserito."), MsgButtons::Ok, MsgIcon::Information,
                                 TitoloConcorrente);
            return true;
        } catch (const DbError &e) {
            numero = e.number();
            descrizione = e.description();
        } catch (const RuntimeError &e) {
            numero = e.number();
            descrizione = e.description();
        }

        // The reinserisci guard sends a RowDeleted during reinsertion to the Retry/Cancel prompt
        // instead of asking again.
        if (numero == DbErr::RowDeleted && !reinserisci) {
            const MsgResult r = MessageBox::show(
                QStringLiteral("Il record che si sta cercando di aggiornare è stato cancellato da un altro operatore.\r\n"
                               "Reinserire il record?"),
                MsgButtons::YesNo, MsgIcon::Exclamation, TitoloConcorrente);
            if (r == MsgResult::Yes) {
                reinserisci = true;
                continue;
            }
            // A failed reread counts as no site left.
            bool restano = false;
            try {
                restano = RileggiSet();
            } catch (const DbError &) {
                restano = false;
            }
            // With no site left, the window closes and false stops the caller.
            if (!restano) {
                MessaggioNessunaSede();
                ChiudiSet();
                Chiudi();
                return false;
            }
            MostraDati();
            return true;
        }

        const QString testo = QStringLiteral("Errore ") + QString::number(numero) + crlf + descrizione
                              + QStringLiteral("\r\n\r\nSi è verificato un errore inaspettato durante l'aggiornamento del "
                                               "record.\r\nScegliere riprova per cercare di ripetere l'operazione, "
                                               "altrimenti annullare.");
        if (MessageBox::show(testo, MsgButtons::RetryCancel, MsgIcon::Exclamation, TitoloConcorrente)
            == MsgResult::Retry) {
            // A retry starts from the plain plan, even after a reinsertion.
            reinserisci = false;
            continue;
        }
        ChiudiSet();
        Chiudi();
        return false;
    }
}

// First site number of the current group, operator and application, which ControllaPuls compares
// with the chosen site.
qint32 Componen::PrimaSede()
{
    return PrimaUltimaSede(CorsiDB, gGrupOpe, gOperatore, gNumDoma, false);
}

// Same lookup as PrimaSede with the last flag set.
qint32 Componen::UltimaSede()
{
    return PrimaUltimaSede(CorsiDB, gGrupOpe, gOperatore, gNumDoma, true);
}

// StatoPulsanti turns the set into five flags, paired in order with the navigation buttons and
// cmdVai.
void Componen::Pulsanti(InsiemePulsanti insieme)
{
    const std::array<bool, 5> stato = StatoPulsanti(insieme);
    const std::array<QToolButton *, 5> pulsanti{cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdVai};
    for (size_t i = 0; i < pulsanti.size(); ++i)
        pulsanti[i]->setEnabled(stato[i]);
}

void Componen::PulsantiModifica()
{
    cmdAiuto->setEnabled(true);
    cmdEsci->setEnabled(true);
    cmdSalva->setEnabled(true);
}

void Componen::PulsantiSolaLettura()
{
    cmdSalva->setEnabled(false);
    cmdAiuto->setEnabled(true);
    cmdEsci->setEnabled(true);
}

void Componen::Naviga(const QString &direzione)
{
    // With checks off, ControllaDati below returns true and never blocks the move. SalvaDati still
    // writes any edits.
    m_controlloAttivo = false;
    ControllaDati();
    if (!SalvaDati())
        return;
    Recordset &rs = DE.rsQrySediInteressate;
    if (!rs.isOpen() || rs.RecordCount() == 0)
        return;
    // Off a row the move is computed from position 1.
    const int posizione = rs.bof() || rs.eof() ? 1 : rs.AbsolutePosition();
    const PassoNavigazione passo = CalcolaNavigazione(direzione, posizione, rs.RecordCount());
    rs.setAbsolutePosition(passo.posizione);
    Pulsanti(passo.insieme);
    MostraDati();
    update();
}

void Componen::cmdVai_Click()
{
    // Same order as Naviga: no check, save, and stop if the save closed the window.
    m_controlloAttivo = false;
    ControllaDati();
    if (!SalvaDati())
        return;

    Hourglass::set(true);
    // The chosen site travels to FrmEleSedi through globals.
    gSedeScelta = Convert::toText(m_riga.sedeInteressata);
    gSedeSceltaOk = true;
    {
        // Block scope destroys the list window before the hourglass goes off and the set is
        // reopened.
        FrmEleSedi elenco(this);
        EseguiModale(elenco);
    }
    Hourglass::set(false);

    Recordset &rs = DE.rsQrySediInteressate;
    QString codice;
    try {
        try {
            // The set is reopened because the list window may have changed the sites. Only
            // ConnectionClosed gets one rebind and one retry.
            ApriSet(true);
        } catch (const DbError &e) {
            if (e.number() != DbErr::ConnectionClosed)
                throw;
            rs.setActiveConnection(&CorsiDB);
            ApriSet(true);
        }
        // An empty set after the list closes this window.
        if (rs.RecordCount() == 0) {
            MessaggioNessunaSede();
            ChiudiSet();
            Chiudi();
            return;
        }
        // The search stops at the end of the sites: a code no longer there shows the first site.
        const qint32 scelta = Numero(gSedeScelta);
        rs.MoveFirst();
        while (!rs.eof() && Numero(rs.Field(QStringLiteral("SedeInteressata"))) != scelta)
            rs.MoveNext();
        if (rs.eof())
            rs.MoveFirst();
        codice = Convert::toText(rs.Field(QStringLiteral("SedeInteressata")));
    } catch (const DbError &e) {
        // Without the site set the window cannot go on.
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + crlf
                             + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical);
        ChiudiSet();
        Chiudi();
        return;
    }
    ControllaPuls(codice);
}

// Button states come from where the chosen number sits between the first and the last site.
void Componen::ControllaPuls(const QString &codice)
{
    const qint32 numero = Numero(codice);
    Pulsanti(PulsantiPerSede(numero, PrimaSede(), UltimaSede()));
    MostraDati();
    update();
}

void Componen::cmdSalva_Click()
{
    // An explicit save runs the checks.
    m_controlloAttivo = true;
    SalvaSeValido();
}

// With edits, the user chooses. Cancel keeps the window, Yes saves with checks, and No closes
// without saving.
void Componen::cmdEsci_Click()
{
    if (!NessunaModifica()) {
        const MsgResult r = MessageBox::show(
            QStringLiteral("Sono stati modificati uno o più dati della Sede Interessata\r\nSalvare le modifiche ?"),
            MsgButtons::YesNoCancel, MsgIcon::Information, TitoloFinestra);
        if (r == MsgResult::Cancel)
            return;
        if (r == MsgResult::Yes) {
            m_controlloAttivo = true;
            // Stops when the checks fail, and also when SalvaDati has already closed the window.
            if (!SalvaSeValido() || m_chiusa)
                return;
        }
    }
    ChiudiSet();
    Chiudi();
}

void Componen::cmdAiuto_Click()
{
    MostraAiuto(ContestoAiuto);
}

// The filter and sort are cleared before closing, so the shared set is left without this window's
// filter or sort.
void Componen::ChiudiSet()
{
    Recordset &rs = DE.rsQrySediInteressate;
    if (rs.isOpen()) {
        rs.clearFilter();
        rs.setSort(QString());
    }
    rs.close();
}

// Closing is put off with a zero timer until the show has finished. m_chiusa keeps it from closing
// twice.
void Componen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_nessunaSede && !m_chiusa)
        QTimer::singleShot(0, this, [this] { Chiudi(); });
}

// Installs the Componen command: the window is built on the stack over the active window. It runs
// modally only when it has sites and is still open; otherwise it is destroyed at the end of the
// lambda.
void RegistraComponen()
{
    FinestreComandi().Componen = [] {
        Componen finestra(QApplication::activeWindow());
        if (!finestra.NessunaSede() && !finestra.Chiusa())
            EseguiModale(finestra);
    };
}

