/*
 * Fills a modal list with the sites of the current application, one fixed-pitch line per site
 * built by RigaElencoSedi, and highlights the line whose code matches gSedeScelta. Confirming, by
 * button or double-click, parses the code back out of the chosen line into gSedeScelta, sets
 * gSedeSceltaOk and closes. Cancelling closes and leaves both globals as they were, so the caller
 * reads them after the window is gone.
 */
#include "application/FrmEleSedi.h"

#include "application/Sez2Logica.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/ModDomande.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

QString gSedeScelta;
bool gSedeSceltaOk = false;

FrmEleSedi::FrmEleSedi(QWidget *parent)
    : Kit::FinestraSenzaChiusura(parent, 4000)
{
    setObjectName(QStringLiteral("FrmEleSedi"));
    setWindowTitle(QStringLiteral("Elenco Sedi Interessate"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selezionare la sede interessata"), this));
    lstSedi = new QListWidget(this);
    lstSedi->setObjectName(QStringLiteral("lstSedi"));
    QFont carattere(QStringLiteral("Courier New"));
    carattere.setPointSizeF(8.25);
    carattere.setStyleHint(QFont::TypeWriter);
    carattere.setFixedPitch(true);
    lstSedi->setFont(carattere);
    Kit::TastiElenco(lstSedi);
    layout->addWidget(lstSedi, 1);
    layout->addLayout(Kit::RigaConferma(this, cmdSele2, "cmdSele2", cmdEsci2, "cmdEsci2"));
    Kit::Adatta(this, QSize(640, 320), Kit::Bordo::Ridimensionabile);

    connect(cmdSele2, &QToolButton::clicked, this, &FrmEleSedi::cmdSele2_Click);
    connect(cmdEsci2, &QToolButton::clicked, this, &FrmEleSedi::cmdEsci2_Click);
    // A double-click goes through the Conferma button, so it passes the same selection check as a
    // click.
    connect(lstSedi, &QListWidget::itemDoubleClicked, this, [this] { cmdSele2->click(); });

    Form_Load();
}

FrmEleSedi::~FrmEleSedi() = default;

QString FrmEleSedi::Allinea(const QString &riga, int lungh, const QString &all)
{
    return AllineaDxSx(riga, lungh, all);
}

void FrmEleSedi::Form_Load()
{
    lstSedi->clear();
    Hourglass::set(false);

    const QString sql = QStringLiteral(
        "SELECT SedeInteressata, \"CorsiSediInteressate.Denominazione\", TipoCompo, Indirizzo FROM QrySediInteressate "
        "WHERE GrupOpe = ? COLLATE NOCASE AND Operatore = ? AND NumDoma = ? "
        "ORDER BY GrupOpe, Operatore, SedeInteressata");
    // The operator code is trimmed and bound as a number; QString::toLongLong gives 0 for text
    // that is not a number.
    const QVariantList parametri{gGrupOpe, gOperatore.trimmed().toLongLong(), gNumDoma};

    PassoProtetto(
        [&] {
            lstSedi->clear();
            // rigaScelta holds the list count just after the matching line is added, so it is
            // one-based, and 0 means no match.
            int rigaScelta = 0;
            auto rs = std::make_unique<Recordset>();
            rs->setActiveConnection(&CorsiDB);
            try {
                // On a closed connection the query is retried once on a fresh recordset; other
                // errors, and a second failure, go up to PassoProtetto.
                rs->open(sql, parametri);
            } catch (const DbError &e) {
                if (e.number() != DbErr::ConnectionClosed)
                    throw;
                rs = std::make_unique<Recordset>();
                rs->setActiveConnection(&CorsiDB);
                rs->open(sql, parametri);
            }
            const QString scelta = gSedeScelta.trimmed();
            while (!rs->eof()) {
                const QVariant sede = rs->Field(0);
                lstSedi->addItem(RigaElencoSedi(sede, rs->Field(1), rs->Field(2), rs->Field(3)));
                if (!scelta.isEmpty() && Convert::toText(sede).trimmed() == scelta)
                    rigaScelta = lstSedi->count();
                rs->MoveNext();
            }
            rs->close();
            // Example: a match on the third line leaves rigaScelta at 3, so row 2 becomes current;
            // with no match the row is -1 and nothing is current.
            lstSedi->setCurrentRow(rigaScelta - 1);
        },
        QStringLiteral("FrmEleSedi_Load"));
}

void FrmEleSedi::cmdSele2_Click()
{
    // Without a chosen line the caller keeps its site.
    QListWidgetItem *voce = lstSedi->currentItem();
    // A current item can exist without being selected, and that counts as no choice.
    if (!voce || !voce->isSelected())
        return;
    gSedeScelta = CodiceRigaElenco(voce->text());
    gSedeSceltaOk = true;
    Chiudi();
}

void FrmEleSedi::cmdEsci2_Click()
{
    Chiudi();
}
