#pragma once
// The main window: header of the current application, the fifteen commands, the status bar with
// the hint line and the clock, the calendar, the web links and the wait panels other windows use.
#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;

// Display options of the menu highlight (per-user store OptSottolinea, OptAumenta, OptCambia).
extern bool gOptSottolinea;
extern bool gOptAumenta;
extern bool gOptCambia;

// Texts of the header: "-  " and the operator name, cut at 24 characters with "..."; the tooltip
// holds the whole name when it was cut.
struct TestoOperatore
{
    QString testo;
    QString tooltip;
};
TestoOperatore TestoDenominazione(const QString &denominazione);

// The four web links over the banner: control name, target name for the prompt, stored address.
struct Collegamento
{
    QString etichetta;
    QString testo;
    QString indirizzo;
    QString tooltip;
};
const QList<Collegamento> &Collegamenti();
// The stored form "http:\\host/path" as an address the system viewer opens.
QString IndirizzoWeb(const QString &indirizzo);

// One command of the main window: its picture button, its caption label, the hint of panel 2.
struct VoceMenu
{
    QString pulsante;   // cmdSelDoma
    QString etichetta;  // Label8
    QString didascalia; // caption of the label
    QString suggerimento;
    int colonna;        // 0 left, 1 middle, 2 right
    int riga;           // 0 .. 4
};
// The fifteen commands in the window's order (left column top to bottom, then middle, then right).
const QList<VoceMenu> &VociMenu();

// The commands that refuse while no application is current (by button name).
bool RichiedeDomandaCorrente(const QString &comando);

// Hint of a command in panel 2 of the status bar, by the name of its button or of its label ("" if none).
QString SuggerimentoComando(const QString &nome);
// A caption as the menu label shows it: a run of blanks stood for a line break in a fixed-width label.
QString DidascaliaSuRighe(const QString &didascalia);

class Main : public QWidget
{
    Q_OBJECT
public:
    // The one main window. The first call loads it: an installation kind other than SERVER or CLIENT
    // shows its message and ends the program (TerminaProgramma).
    static Main *Carica();
    // The window when loaded, nullptr otherwise.
    static Main *Istanza();
    // Destroys the window without the exit sequence (tests).
    static void Distruggi();

    // Wait panels used by the pre-print check (panel_Attesa, PB1) and the table loader (LblCont).
    QFrame *panel_Attesa() const { return m_panelAttesa; }
    QProgressBar *PB1() const { return m_PB1; }
    QFrame *pnlAttesa() const { return m_pnlAttesa; }
    QLabel *LblCont() const { return m_LblCont; }
    void ImpostaTestoAttesa(const QString &testo);

    // Runs the click of a command button by name (cmdSelDoma ...); the labels run the same.
    void EseguiComando(const QString &pulsante);
    // Highlights the label named Nome by the display options and resets every other; "XX" resets all.
    void EvidenziaVoce(const QString &Nome);
    // Asks for confirmation and opens Indirizzo with the system viewer.
    void ApriCollegamento(const QString &Testo, const QString &Indirizzo);
    // Text of a status-bar panel (1..3).
    QString TestoPannello(int pannello) const;

    // What every activation does (the first one also makes the user choose an application).
    void Attivazione();
    bool PrimaAttivazioneInCorso() const { return m_primaAttivazione; }

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    Main();
    void gestore(const std::function<void()> &azione);
    void costruisci();
    void disponiBanner();
    void caricamento();
    void aggiornaIntestazione();
    void aggiornaComandoAggiorna();
    void puntatoreMano();
    void passaggio(const QString &etichetta, bool conSuggerimento);
    void cliccaCalendario();
    void aggiornaOrologio();
    bool domandaCorrente(const QString &comando);
    void senzaFinestra();
    void dopoFinestra();

    void cmdSelDoma_Click();
    void cmdAllega_Click();
    void cmdOpe_Click();
    void cmdCompo_Click();
    void cmdCorsi_Click();
    void cmdSpostaCorsi_Click();
    void cmdStBozza_Click();
    void cmdInvia1_Click();
    void cmdAggInst_Click();
    void cmdScaricoCorsi_Click();
    void cmdOpzioni_Click();
    void cmdBackup_Click();
    void cmdMailHelp_Click();
    void cmdHelp_Click();
    void cmdEsci_Click();
    void cmdAnnullaAgg_Click();
    void scaricamento();

    QHash<QString, QToolButton *> m_pulsanti;   // by button name
    QHash<QString, QLabel *> m_etichette;       // menu labels by name
    QHash<QString, QString> m_comandoDiEtichetta;
    QList<QLabel *> m_evidenziabili;            // labels the highlight touches, in control order
    QList<QLabel *> m_evidenziabiliLink;        // the four web links
    QLabel *m_banner = nullptr;
    QLabel *m_lblCalendario = nullptr;
    QCalendarWidget *m_calendario = nullptr;
    QFrame *m_panelAttesa = nullptr;
    QLabel *m_testoPanelAttesa = nullptr;
    QProgressBar *m_PB1 = nullptr;
    QFrame *m_pnlAttesa = nullptr;
    QLabel *m_testoPnlAttesa = nullptr;
    QPushButton *m_cmdAnnullaAgg = nullptr;
    QLabel *m_LblCont = nullptr;
    QLabel *m_lblGrOpe = nullptr;
    QLabel *m_lblCodOpe = nullptr;
    QLabel *m_lblDenOpe = nullptr;
    QLabel *m_lblProv = nullptr;
    QLabel *m_lblDenProv = nullptr;
    QLabel *m_LblNumDoma = nullptr;
    QStatusBar *m_StBar = nullptr;
    QLabel *m_pannelli[3] = {nullptr, nullptr, nullptr};
    QTimer *m_Timer = nullptr;
    QList<QWidget *> m_pulizia;                 // surfaces that reset the highlight, keeping the hint
    QString m_rispostaInet;                     // answer text of the (never used) HTTP control
    bool m_primaAttivazione = false;
    bool m_inAttivazione = false;
    bool m_inChiusura = false;
};
