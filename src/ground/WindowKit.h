#pragma once
// The pieces every window builds the same way. A window takes them from here rather than growing helpers
// of its own, so that boxes, buttons and the header of the current application look and behave alike in
// every window:
//
//   txtCap = Kit::Casella(fra, "txtCap", 5);
//   Kit::Riga(griglia, riga, QStringLiteral("C.A.P."), txtCap, 1);
//   cmdSalva = Kit::Pulsante(this, "cmdSalva", QStringLiteral("Salva"), QStringLiteral("imgSalva"));
//   m_testata = Kit::FrameDomanda(this);   // then m_testata.Riempi() when the window loads
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <Qt>

class QAbstractItemView;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLayout;
class QLineEdit;
class QTableWidget;
class QToolButton;
class QWidget;

namespace Kit {

// A label that shows a value the window fills (a code, a number, a name), never typed into. Boxed where
// the window shows the value in a box of its own; plain where it reads as part of the text around it.
QLabel *Etichetta(QWidget *padre, const char *nome, bool riquadro = true);
// The frames such a label takes: none, a box, or sunk into the window like a text box.
enum class Cornice { Nessuna, Riquadro, Incasso };
QLabel *Etichetta(QWidget *padre, const char *nome, Cornice cornice);

// A named label with a caption or a starting value of its own, plain (no box).
QLabel *Didascalia(QWidget *padre, const char *nome, const QString &testo);

// A stored text (a name) as the tool tip of w, shown as typed and on one line where the screen holds it, as a
// plain tip is: a tip that looks like markup would be read as markup.
void SuggerimentoComeScritto(QWidget *w, const QString &testo);

// A one-line text box for a field of a record: the most characters it takes (the column's width; 0 leaves
// it unbounded) and the alignment of its text (numbers to the right, day and month centred). A value the
// window puts in it shows from its start; a disabled box keeps its value readable (Leggibile). It takes only
// characters of the code page (SoloCodicePagina).
QLineEdit *Casella(QWidget *padre, const char *nome, int massimo = 0, Qt::Alignment allineamento = Qt::AlignLeft);

// A drop-down list the user picks from, never types into, at least caratteri characters wide. Its open
// list stays within the list's window: a longer item is cut with "..." and shows whole as a tool tip.
QComboBox *Lista(QWidget *padre, const char *nome, int caratteri);

// The locked look of a box the user may not change now but that keeps its value and its focus (a value
// taken from a picker, a province filled from the town): grey like the window, no typing. Unlocking gives
// the box back the look of its window.
void Blocca(QLineEdit *casella, bool bloccata = true);

// Makes a one-line box wide enough to show piuLungo whole (the longest value it is meant to show), so a
// layout squeezed by the captions beside it does not cut a long name.
void Allarga(QLineEdit *casella, const QString &piuLungo);

// A box (one line or several) that only ever shows what the window fills: read-only, disabled, on a
// light grey background, its text readable.
void Spegni(QWidget *casella);

// The look of a box or list while it is disabled (a value the user cannot change now: a printed
// application, a registry value): dark text on grey instead of the faint grey text of a disabled control,
// so it reads as well as an editable one. Disabled, it still takes no input and no focus.
void Leggibile(QWidget *casella);

// The sunk frame of the kit, around a list or a value shown in the window.
void Incassa(QFrame *cornice);

// A picture button of a command row: square 32-pixel picture, the tool tip that names the command. Its
// disabled look is the picture's disabled mode (the "...D" picture where one exists). Without a picture
// name the window sets the icon itself, when its pictures are loaded.
QToolButton *Pulsante(QWidget *padre, const char *nome, const QString &suggerimento,
                      const QString &immagine = QString());

// The row that ends a choice window: the Conferma and Annulla picture buttons, on the right.
QHBoxLayout *RigaConferma(QWidget *padre, QToolButton *&conferma, const char *nomeConferma, QToolButton *&annulla,
                          const char *nomeAnnulla);

// A grid of rows to choose from, its columns captioned intestazioni: read-only, one whole row highlighted at a
// time, with the keys of TastiElenco.
QTableWidget *Griglia(QWidget *padre, const char *nome, const QStringList &intestazioni);

// The keys of a grid or list of choices, so that it is one control among the others: Tab and Shift+Tab leave
// it for the next and the previous control (the arrows move between its rows), and Return or keypad Enter
// on the highlighted row does what a double click on that row does, and nothing more: the key never goes on
// to a button of the window. A held key chooses once.
void TastiElenco(QAbstractItemView *elenco);

// The header frame that tells which application (or which operator) a window works on: group, operator
// code and name, and the application number after its caption. Build it with one of the two models below
// (or one of them changed where a window's header differs), then call Riempi() when the window loads.
struct ModelloTestata
{
    QString titolo;
    const char *nomeFrame; // objectName of the frame (nullptr: none)
    const char *nomi[4];   // objectNames: group, operator, name, application number (nullptr: no number)
    QString didascaliaNumero; // the caption before the number, named lblDomanda
    Cornice cornice;          // of the four labels
    int staccoNumero = 0;     // room before the number's caption
    bool titoloEvidenziato = false; // the title in dark blue italics
};

// frmOperPres " Domanda selezionata" with four boxed labels lblGrOpePres, lblOpePres, lblDenOpePres and,
// after "Domanda", lblProposta: the header of the windows that work on the current application.
ModelloTestata ModelloDomanda();
// " Operatore selezionato" with lblGrOpe, lblOpe and lblDenOpe, plain: windows about the operator only.
ModelloTestata ModelloOperatore();

struct Testata
{
    QGroupBox *frame = nullptr;
    QLabel *grupOpe = nullptr, *operatore = nullptr, *denominazione = nullptr, *proposta = nullptr;

    // Shows the current application: gGrupOpe, gOperatore without blanks, gDenominazioneOP, gNumDoma.
    void Riempi() const;
};

Testata FrameDomanda(QWidget *padre, const ModelloTestata &modello = ModelloDomanda());

// A row of a form in a grid: the caption in column 0, the field from column 1 across colonne columns;
// riga moves to the next row. Returns the caption, for windows that hide or rename it.
QLabel *Riga(QGridLayout *griglia, int &riga, const QString &didascalia, QWidget *campo, int colonne = 3);
QLabel *Riga(QGridLayout *griglia, int &riga, const QString &didascalia, QLayout *campo, int colonne = 3);
// Two captioned fields side by side on one row (columns 0-1 and 2-3), as Telefono and Fax.
void RigaDoppia(QGridLayout *griglia, int &riga, const QString &didascalia1, QWidget *campo1,
                const QString &didascalia2, QWidget *campo2);

// The part of the screen a window may take: the available area of its screen, or the stand-in that
// SostituisciSchermo set (tests: a smaller screen than the machine's). An empty rectangle goes back to the
// screen.
QRect AreaSchermo(const QWidget *finestra = nullptr);
void SostituisciSchermo(const QRect &area);

// How a window's border takes Adatta's size: fixed, or the user may resize the window from there.
enum class Bordo { Fisso, Ridimensionabile };

// Gives a window the size its text needs at the user's font, at least minima, and no more than the screen's
// area leaves beside the window's frame. Where the content cannot shrink that far (its free space taken
// first), the window shows it in a scroll area rather than leave the screen; a row of buttons that ends
// the window stays below that area. A window need not call it: the first showing fits every window (see
// AdattaAlMostrare), again with what it asked here. With centra the window stands in the middle of the area,
// its frame on the screen. A window laid out by hand (no layout) is only kept within the area.
void Adatta(QWidget *finestra, QSize minima = QSize(), Bordo bordo = Bordo::Fisso, bool centra = false);

// Every window of the program goes through this the first time it shows (installed once for the whole
// program when the application object is made), its texts then in place: a window sized with Adatta is
// fitted again as it asked; any other is fitted as Adatta does, at least as large as its design made it,
// fixed where its design fixed its size. A window placed already (a dialog over its parent) keeps its
// centre there, its frame on the screen.
void AdattaAlMostrare(QWidget *finestra);

// Moves the window so that its frame stands centred on centro, as far as the screen's area lets it.
void Colloca(QWidget *finestra, QPoint centro);

// Return and keypad Enter press the push button or tool button that holds the focus (reached with Tab), in
// every window, as Space does: once while the key is held, and not with Ctrl, Shift or Alt. Installed once
// for the whole program when the application object is made.
void InstallaInvioSuiPulsanti();

// F1 shows the window's help topic. Returns true when the key was F1, so keyPressEvent passes the others on.
bool TastoAiuto(QKeyEvent *evento, int contestoAiuto);

// The keys of a window without a control box: F1 shows its help topic and Esc does nothing. Returns true
// when the key was handled, so keyPressEvent passes the others on.
bool TastoSenzaChiusura(QKeyEvent *evento, int contestoAiuto);

// A modal window without a control box: only its own commands close it, through Chiudi(); Esc and the
// window manager's close do nothing; F1 shows the help topic in m_contestoAiuto. Without flags of its own
// it is a fixed-size window with a title bar and nothing else.
class FinestraSenzaChiusura : public QDialog
{
    Q_OBJECT
public:
    FinestraSenzaChiusura(QWidget *parent, int contestoAiuto, Qt::WindowFlags flags = {});

    // True once the window has closed itself.
    bool Chiusa() const { return m_chiusa; }

public slots:
    void reject() override;

protected:
    void Chiudi(int risultato = QDialog::Rejected);
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    bool m_chiusa = false;
    int m_contestoAiuto;
};

} // namespace Kit
