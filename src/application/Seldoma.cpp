/*
 * Runs the modal window that picks the current application. The constructor builds the widgets and
 * calls Carica, which fills the operator list from DE.rsCorsiOper and the hidden province list
 * from DE.rsProvince. Carica then calls the click handlers, and these refresh the grid from
 * DE.rsQryDomande, filtered by operator and by the fixed ProvinciaFinestra. Confirming stores the
 * chosen number in gNumDoma and calls SalvaVarIni. Inserting sets the globals gGrupOpe,
 * gOperatore, gDenominazioneOP and gWhereDomanda to the chosen operator and runs FrmnReg,
 * restoring the globals if no number came back. Deleting rechecks the printed flag in the database
 * and retries failed steps through passoEliminazione.
 */
#include "application/Seldoma.h"

#include "application/FrmnReg.h"
#include "application/frmRiepDomanda.h"
#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/ContestoServer.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString TitoloSelezione = QStringLiteral("Selezione Domanda");
const QString TitoloElimina = QStringLiteral("Elimina Domanda");
// The grid filter always uses this value, whatever cmbProv shows, and Carica also stores it in
// gProv.
const QString ProvinciaFinestra = QStringLiteral("888");

// Called after each visible change so pending repaints are shown, followed by the
// ControllaTerminazione check.
void lasciaCorrereEventi()
{
    QCoreApplication::processEvents();
    ControllaTerminazione();
}

// A null field gives an empty cell; numeroRigaCorrente then returns an empty string, so such a row
// cannot be confirmed or deleted.
QString testoNumero(const QVariant &valore)
{
    return Convert::isNull(valore) ? QString() : QString::number(valore.toLongLong());
}

// Any value that converts to false, null included, shows "No".
QString testoSiNo(const QVariant &valore)
{
    return valore.toBool() ? QStringLiteral("Sì") : QStringLiteral("No");
}

// A step of the deletion: a row already deleted elsewhere is reported and the deletion goes on; any
// other error asks Retry (the step again) or Cancel (the program ends).
void passoEliminazione(const std::function<void()> &passo)
{
    // Retry runs the whole step again from its start, so each step passed in must be repeatable;
    // Cancel calls TerminaProgramma.
    for (;;) {
        qint32 numero = 0;
        QString descrizione;
        try {
            passo();
            return;
        } catch (const DbError &e) {
            // A missing row counts as done: the step returns normally. Callers throw NoCurrentRow
            // themselves to report an application that no longer exists.
            if (e.number() == DbErr::NoCurrentRow) {
                MessageBox::show(QStringLiteral("Il record che si è deciso di eliminare è già stato cancellato da "
                                                "un'altra postazione. "),
                                 MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Accesso concorrente"));
                return;
            }
            numero = e.number();
            descrizione = e.description();
        } catch (const RuntimeError &e) {
            numero = e.number();
            descrizione = e.description();
        }
        if (MessageBox::show(TestoErroreImprevisto(numero, descrizione), MsgButtons::RetryCancel,
                             MsgIcon::Exclamation, QStringLiteral("cmdCancIter_Click"))
            != MsgResult::Retry)
            TerminaProgramma();
    }
}
}

// The flags give a title bar without a close button, so the window is left only through its own
// commands.
Seldoma::Seldoma(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, 1500, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Seldoma"));
    setWindowTitle(TitoloSelezione);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Operatore Presentatore della Domanda"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmbOpe = new QComboBox(this);
    cmbOpe->setObjectName(QStringLiteral("cmbOpe"));
    cmbOpe->setMinimumWidth(420);
    lblProvincia = new QLabel(QStringLiteral("Provincia"), this);
    lblProvincia->setObjectName(QStringLiteral("lblProvincia"));
    cmbProv = new QComboBox(this);
    cmbProv->setObjectName(QStringLiteral("cmbProv"));

    // Return on a row confirms it, as a double click does.
    grdDomande = Kit::Griglia(this, "grdDomande", {QStringLiteral("n. domada"), QStringLiteral("progr. domanda"),
                                                   QStringLiteral("stampata"), QStringLiteral("trasmessa")});
    grdDomande->verticalHeader()->setVisible(false);
    grdDomande->horizontalHeader()->setStretchLastSection(true);
    // A selected row would otherwise turn every heading bold: the headings keep one look.
    grdDomande->horizontalHeader()->setHighlightSections(false);
    // The first three columns fit their contents and the last one takes the remaining width.
    for (int c = 0; c < 3; ++c)
        grdDomande->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    cmdInserisci = new QPushButton(QStringLiteral("Inserisci Nuova Domanda"), this);
    cmdInserisci->setObjectName(QStringLiteral("cmdInserisci"));
    cmdElimina = new QPushButton(QStringLiteral("Elimina Domanda"), this);
    cmdElimina->setObjectName(QStringLiteral("cmdElimina"));
    // Pressed only when chosen: Return in the operator list must not ask the server for a number.
    for (QPushButton *b : {cmdInserisci, cmdElimina})
        b->setAutoDefault(false);
    cmdConfer = Kit::Pulsante(this, "cmdConfer", QStringLiteral("Seleziona la Domanda evidenziata nella griglia"));
    cmdAnnul = Kit::Pulsante(this, "cmdAnnul", QStringLiteral("Annulla"));

    // Hidden by Carica and shown only through mostraAttesa during insertion and deletion.
    panel_Attesa = new QFrame(this);
    panel_Attesa->setObjectName(QStringLiteral("panel_Attesa"));
    panel_Attesa->setFrameShape(QFrame::Panel);
    auto *attesa = new QLabel(QStringLiteral("Operazione in corso. Attendere..."), panel_Attesa);
    (new QHBoxLayout(panel_Attesa))->addWidget(attesa);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(cmbOpe);
    auto *provincia = new QHBoxLayout;
    provincia->addWidget(lblProvincia);
    provincia->addWidget(cmbProv, 1);
    layout->addLayout(provincia);
    layout->addWidget(grdDomande, 1);
    layout->addWidget(panel_Attesa);
    auto *comandi = new QHBoxLayout;
    comandi->addWidget(cmdInserisci);
    comandi->addWidget(cmdElimina);
    comandi->addStretch(1);
    comandi->addWidget(cmdConfer);
    comandi->addWidget(cmdAnnul);
    layout->addLayout(comandi);
    resize(560, 420);

    // activated fires only on a user choice, not on setCurrentIndex, so Carica calls the two click
    // handlers itself.
    connect(cmbOpe, QOverload<int>::of(&QComboBox::activated), this, [this] {
        cmbOpe_Click();
    });
    connect(cmbProv, QOverload<int>::of(&QComboBox::activated), this, [this] {
        cmbProv_Click();
    });
    connect(grdDomande, &QTableWidget::cellDoubleClicked, this, [this] { cmdConfer_Click(); });
    connect(cmdConfer, &QToolButton::clicked, this, &Seldoma::cmdConfer_Click);
    connect(cmdAnnul, &QToolButton::clicked, this, &Seldoma::cmdAnnul_Click);
    connect(cmdInserisci, &QPushButton::clicked, this, &Seldoma::cmdInserisci_Click);
    connect(cmdElimina, &QPushButton::clicked, this, &Seldoma::cmdElimina_Click);

    // Set before Carica so the filter has a value even when there are no operators and
    // cmbOpe_Click never runs.
    m_filtroOperatore = FiltroOperatore(QString(), 0);
    Carica();
}

Seldoma::~Seldoma() = default;

// Fills both lists and then the grid once. While m_caricamento is true, cmbOpe_Click skips
// AggiornaGriglia, and the final cmbProv_Click does the refresh.
void Seldoma::Carica()
{
    // Passed as the third argument of each PassoProtetto step; it sets the active connection of
    // both recordsets those steps open.
    const auto ricollega = [] {
        DE.rsProvince.setActiveConnection(&CorsiDB);
        DE.rsCorsiOper.setActiveConnection(&CorsiDB);
    };
    m_caricamento = true;
    // The grid starts from the applications as they are now, whoever left the recordset open.
    DE.rsQryDomande.close();
    panel_Attesa->hide();
    Immagini::ImpostaSfondo(this);
    cmdConfer->setIcon(Immagini::Icona(QStringLiteral("imgConferma")));
    cmdAnnul->setIcon(Immagini::Icona(QStringLiteral("imgAnnulla")));

    // Operators in group and code order; the current application's operator is found by group and code.
    int posizione = 0;
    PassoProtetto(
        [&] {
            Recordset &rs = DE.rsCorsiOper;
            if (!rs.isOpen())
                rs.open();
            rs.clearFilter();
            rs.setSort(QStringLiteral("GrupOpe, Operatore"));
            cmbOpe->clear();
            posizione = 0;
            const qint64 operatoreCorrente = gOperatore.trimmed().toLongLong();
            for (; !rs.eof(); rs.MoveNext()) {
                const QString gruppo = NonNull_Str(rs.Field(QStringLiteral("GrupOpe")));
                const qint32 codice = qint32(rs.Field(QStringLiteral("Operatore")).toLongLong());
                const QString nome = NonNull_Str(rs.Field(QStringLiteral("Denominazione")));
                cmbOpe->addItem(ElementoOperatore(gruppo, codice, nome), QVariantList{gruppo, codice, nome});
                // An empty gGrupOpe means there is no current operator, so no entry is matched.
                if (!gGrupOpe.isEmpty() && gruppo == gGrupOpe.trimmed() && codice == operatoreCorrente)
                    posizione = cmbOpe->count() - 1;
            }
            // Closed so the next Carica opens it again and reads current data.
            rs.close();
        },
        QString(), ricollega);

    // With no operators, m_gruppo, m_operatore and m_nome keep their earlier values.
    if (cmbOpe->count() > 0) {
        cmbOpe->setCurrentIndex(posizione);
        cmbOpe_Click();
    }

    PassoProtetto(
        [&] {
            cmbProv->clear();
            // The list stays hidden but is still filled, because cmbOpe_Click and cmbProv_Click
            // read the province from its text.
            cmbProv->hide();
            lblProvincia->hide();
            gProv = ProvinciaFinestra;
            Recordset &rs = DE.rsProvince;
            if (!rs.isOpen())
                rs.open();
            rs.setFilter(QStringLiteral("REGIONE=00 AND Prov='000'"));
            rs.setSort(QStringLiteral("SIGPROV, DESPROV"));
            for (; !rs.eof(); rs.MoveNext())
                cmbProv->addItem(NonNull_Str(rs.Field(QStringLiteral("Prov"))) + QStringLiteral(" - ")
                                 + NonNull_Str(rs.Field(QStringLiteral("SigProv"))) + QStringLiteral(" - ")
                                 + NonNull_Str(rs.Field(QStringLiteral("DesProv"))));
            rs.close();
            gDesProv = QStringLiteral("SUPER-PROVINCIA");
            // Entries are built as "Prov - SigProv - DesProv", so this exact text must come from
            // one row. If it is missing, a RuntimeError is raised inside the protected step.
            const int voce = cmbProv->findText(QStringLiteral("000 - XX - SUPER-PROVINCIA"), Qt::MatchExactly);
            if (voce < 0)
                throw RuntimeError(RuntimeError::InvalidArgument, RuntimeError::descriptionOf(RuntimeError::InvalidArgument));
            cmbProv->setCurrentIndex(voce);
            cmbProv_Click();
        },
        QString(), ricollega);
    m_caricamento = false;
}

// Item data is the three-element list built in Carica; any other shape keeps the previous
// operator. The group is cut to its first character.
void Seldoma::cmbOpe_Click()
{
    const QVariantList dati = cmbOpe->currentData().toList();
    if (dati.size() == 3) {
        m_gruppo = dati.at(0).toString().left(1);
        m_operatore = dati.at(1).toInt();
        m_nome = dati.at(2).toString();
    }
    m_filtroOperatore = FiltroOperatore(m_gruppo, m_operatore);
    // The province is the text before the first "-" of cmbProv. Its description is looked up only
    // when that text is not empty, as on the first call in Carica, when cmbProv is still empty.
    m_provincia = EstraiElemento(cmbProv->currentText(), QStringLiteral("-"), 0).trimmed();
    m_desProvincia = m_provincia.isEmpty() ? QString() : RecuperaDesProv(m_provincia);
    if (!m_caricamento)
        AggiornaGriglia();
}

void Seldoma::cmbProv_Click()
{
    m_provincia = EstraiElemento(cmbProv->currentText(), QStringLiteral("-"), 0).trimmed();
    m_desProvincia = RecuperaDesProv(m_provincia);
    AggiornaGriglia();
}

// Rebuilds the grid for the current operator. It selects the row whose NumDoma equals gNumDoma, or
// no row at all, in which case confirming asks for a selection.
void Seldoma::AggiornaGriglia()
{
    // Overrides whatever the click handlers took from cmbProv.
    m_provincia = ProvinciaFinestra;
    Recordset &rs = DE.rsQryDomande;
    if (!rs.isOpen())
        rs.open();
    rs.setFilter(m_filtroOperatore + QStringLiteral(" AND PROV = '") + ProvinciaFinestra + QStringLiteral("'"));
    const bool trovata = rs.find(QStringLiteral("NumDoma = ") + QString::number(gNumDoma));
    // The position of the current application is saved, because the loop below walks the recordset
    // to eof.
    const Bookmark corrente = trovata ? rs.bookmark() : Bookmark();

    grdDomande->clearContents();
    grdDomande->setRowCount(0);
    int rigaCorrente = -1;
    // MoveFirst is only called when there are rows.
    if (rs.RecordCount() > 0) {
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext()) {
            const int riga = grdDomande->rowCount();
            grdDomande->insertRow(riga);
            const QVariant numero = rs.Field(QStringLiteral("NumDoma"));
            grdDomande->setItem(riga, 0, new QTableWidgetItem(testoNumero(numero)));
            grdDomande->setItem(riga, 1, new QTableWidgetItem(testoNumero(rs.Field(QStringLiteral("Domanda")))));
            grdDomande->setItem(riga, 2, new QTableWidgetItem(testoSiNo(rs.Field(QStringLiteral("DomandaStampata")))));
            grdDomande->setItem(riga, 3, new QTableWidgetItem(testoSiNo(rs.Field(QStringLiteral("DomandaTrasmessa")))));
            if (trovata && numero.toLongLong() == gNumDoma)
                rigaCorrente = riga;
        }
        // Puts the recordset back on the current application found above.
        if (trovata)
            rs.setBookmark(corrente);
    }
    if (rigaCorrente >= 0) {
        grdDomande->setCurrentCell(rigaCorrente, 0);
        grdDomande->selectRow(rigaCorrente);
    } else {
        grdDomande->clearSelection();
        grdDomande->setCurrentCell(-1, -1);
    }
}

// Reads column 0 of the current row; returns empty when no row is current or the cell is missing.
QString Seldoma::numeroRigaCorrente() const
{
    const int riga = grdDomande->currentRow();
    if (riga < 0)
        return QString();
    const QTableWidgetItem *cella = grdDomande->item(riga, 0);
    return cella ? cella->text() : QString();
}

void Seldoma::cmdConfer_Click()
{
    Recordset &rs = DE.rsQryDomande;
    // A closed recordset counts as empty, for example after an earlier confirmation closed it.
    if (!rs.isOpen() || rs.RecordCount() == 0) {
        MessageBox::show(QStringLiteral("E' necessario inserire una domanda"), MsgButtons::Ok, MsgIcon::Critical,
                         TitoloSelezione);
        return;
    }
    const QString numero = numeroRigaCorrente();
    if (numero.isEmpty()) {
        MessageBox::show(QStringLiteral("E' necessario selezionare una domanda"), MsgButtons::Ok, MsgIcon::Critical,
                         TitoloSelezione);
        return;
    }
    gNumDoma = numero.toInt();
    // Closed so the next AggiornaGriglia reopens it with fresh data.
    rs.close();
    SalvaVarIni();
    Chiudi(QDialog::Accepted);
}

// With an application already chosen, the window closes without changing gNumDoma.
void Seldoma::cmdAnnul_Click()
{
    if (gNumDoma != 0) {
        DE.rsQryDomande.close();
        Chiudi(QDialog::Accepted);
        return;
    }
    // Yes leaves the window open. No closes it with Accepted, the same result as confirming, while
    // gNumDoma stays 0.
    if (MessageBox::show(QStringLiteral("E' necessario selezionare una domanda. Premere SI' per selezionarla "
                                        "oppure NO per terminare l'applicativo"),
                         MsgButtons::YesNo, MsgIcon::Exclamation, TitoloSelezione)
        == MsgResult::No)
        Chiudi(QDialog::Accepted);
}

// Turns the hourglass and the waiting panel on or off together and lets the screen update at once.
void Seldoma::mostraAttesa(bool attesa)
{
    Hourglass::set(attesa);
    panel_Attesa->setVisible(attesa);
    lasciaCorrereEventi();
}

// The globals are switched to the chosen operator for the length of the FrmnReg dialog. They are
// restored only when no number was obtained; on success they keep the chosen operator, and
// AggiornaGriglia selects the row matching gNumDoma.
void Seldoma::cmdInserisci_Click()
{
    mostraAttesa(true);

    const QString precWhere = gWhereDomanda;
    const QString precGruppo = gGrupOpe;
    const QString precOperatore = gOperatore;
    const QString precNome = gDenominazioneOP;
    const qint32 precNumero = gNumDoma;
    gWhereDomanda = m_filtroOperatore;
    gGrupOpe = m_gruppo;
    gOperatore = QString::number(m_operatore);
    gDenominazioneOP = m_nome;

    Recordset &domande = DE.rsDomande;
    // Reopened so the request starts from the current rows.
    domande.close();
    domande.open();

    gNumeroOttenuto = false;
    {
        // The braces destroy the dialog before the window is repainted.
        FrmnReg richiesta(this);
        // The copy of the operator's data and the sites go into the same transaction as the new row.
        richiesta.ImpostaCompletamento(CompletaNuovaDomanda);
        EseguiModale(richiesta);
    }
    repaint();
    lasciaCorrereEventi();

    if (!gNumeroOttenuto) {
        Hourglass::set(false);
        panel_Attesa->hide();
        // Painted now, not at the next update tick: the box below would otherwise cover a stale window.
        repaint();
        lasciaCorrereEventi();
        gNumDoma = precNumero;
        gWhereDomanda = precWhere;
        gGrupOpe = precGruppo;
        gOperatore = precOperatore;
        gDenominazioneOP = precNome;
        MessageBox::show(QStringLiteral("Ritiro del numero di registrazione nuova domanda dal server ") + gServer
                             + QStringLiteral(" non riuscito.\r\nE' pertanto impossibile inserire la domanda."),
                         MsgButtons::Ok, MsgIcon::Critical);
        return;
    }

    SalvaVarIni();
    Recordset &griglia = DE.rsQryDomande;
    // Requeried only when open; otherwise AggiornaGriglia opens it.
    if (griglia.isOpen())
        griglia.Requery();
    AggiornaGriglia();

    Hourglass::set(false);
    panel_Attesa->hide();
    // The new row is on screen before the box comes up over the grid.
    repaint();
    lasciaCorrereEventi();
    MessageBox::show(QStringLiteral("Domanda inserita correttamente e selezionata."), MsgButtons::Ok,
                     MsgIcon::Information);
}

// Checks the rows, the selection and the user's confirmation before touching the database. A row
// already printed is refused both before and during the deletion, since it may have been printed
// in between.
void Seldoma::cmdElimina_Click()
{
    Recordset &rs = DE.rsQryDomande;
    if (!rs.isOpen() || rs.RecordCount() == 0) {
        MessageBox::show(QStringLiteral("Nessuna riga da eliminare."), MsgButtons::Ok, MsgIcon::Information,
                         TitoloElimina);
        return;
    }
    const QString testoNumeroScelto = numeroRigaCorrente();
    if (testoNumeroScelto.isEmpty()) {
        MessageBox::show(QStringLiteral("Selezionare una domanda da eliminare."), MsgButtons::Ok, MsgIcon::Information,
                         TitoloElimina);
        return;
    }
    if (MessageBox::show(QStringLiteral("Confermi la cancellazione della domanda n. ") + testoNumeroScelto
                             + QStringLiteral(" ?"),
                         MsgButtons::OkCancel, MsgIcon::Information)
        != MsgResult::Ok)
        return;
    const qint32 numero = testoNumeroScelto.toInt();

    const auto rifiutaStampata = [] {
        Hourglass::set(false);
        MessageBox::show(QStringLiteral("Domanda già stampata in definitivo. Non è possibile cancellarla"),
                         MsgButtons::Ok, MsgIcon::Critical, TitoloElimina);
    };
    // The printed flag as the database holds it now, not as the grid showed it.
    std::optional<bool> stampataOra;
    // A missing application leaves stampataOra empty; the throw makes passoEliminazione report it
    // as already deleted and return.
    passoEliminazione([&] {
        stampataOra = DomandaStampataNelDB(numero);
        if (!stampataOra)
            throw DbError(DbErr::NoCurrentRow, QString());
    });
    if (stampataOra.value_or(false)) {
        rifiutaStampata();
        return;
    }
    // An application that is already gone is not deleted again, but the grid is still refreshed
    // below.
    const bool giaCancellata = !stampataOra.has_value();
    const bool eraCorrente = numero == gNumDoma;
    if (eraCorrente
        && MessageBox::show(QStringLiteral("Si sta cercando di cancellare la domanda attualmente selezionata.\r\n"
                                           "Se si procede verrà selezionata automaticamente un'altra domanda per "
                                           "lo stesso operatore e stessa provincia.\r\nContinuare?"),
                            MsgButtons::OkCancel, MsgIcon::Exclamation, TitoloElimina)
               != MsgResult::Ok)
        return;

    mostraAttesa(true);
    bool stampata = false;
    if (!giaCancellata) {
        passoEliminazione([&] {
            // NonTrovata is reported the same way as an application missing before the deletion.
            switch (EliminaDomanda(numero)) {
            case EsitoEliminazione::Eliminata: break;
            case EsitoEliminazione::Stampata: stampata = true; break;
            case EsitoEliminazione::NonTrovata: throw DbError(DbErr::NoCurrentRow, QString());
            }
        });
    }
    if (stampata) {
        panel_Attesa->hide();
        rifiutaStampata();
        return;
    }
    // The grid is refreshed even after an earlier step reported a missing row, so it no longer
    // shows that row.
    passoEliminazione([&] {
        Recordset &griglia = DE.rsQryDomande;
        if (griglia.isOpen())
            griglia.Requery();
        AggiornaGriglia();
    });
    if (eraCorrente) {
        passoEliminazione([&] {
            // Another application of the same operator, the first of the grid, or none.
            if (grdDomande->rowCount() > 0) {
                grdDomande->setCurrentCell(0, 0);
                grdDomande->selectRow(0);
                // The replacement is the first grid row. An empty number cell converts to 0, the
                // same value as an empty grid.
                gNumDoma = grdDomande->item(0, 0)->text().toInt();
            } else {
                gNumDoma = 0;
            }
            SalvaVarIni();
        });
    }
    panel_Attesa->hide();
    Hourglass::set(false);
    lasciaCorrereEventi();
}

// Clears the hourglass whenever the window becomes active again, for example after a modal child
// closes.
bool Seldoma::event(QEvent *evento)
{
    if (evento->type() == QEvent::WindowActivate)
        Hourglass::set(false);
    return QDialog::event(evento);
}

void MostraSeldoma()
{
    // Parented to the active window and run modally; the window is destroyed when this function
    // returns.
    Seldoma finestra(QApplication::activeWindow());
    EseguiModale(finestra);
}

// Stores the two open functions in the FinestreComandi table, which the main commands use to open
// these windows.
void RegistraFinestreDomande()
{
    FinestreComandi().Seldoma = MostraSeldoma;
    FinestreComandi().frmRiepDomanda = MostraRiepDomanda;
}
