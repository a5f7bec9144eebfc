#include "../courses/CorsiDatiProva.h"
#include "TestDatabase.h"

#include "ground/ComandiPrincipali.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/KeystrokeFilters.h"
#include "ground/Terminazione.h"
#include "ground/WindowKit.h"
#include "import/frmInstOper.h"
#include "platform/MessageBox.h"
#include "shell/Frm_Impostazioni.h"
#include "shell/Main.h"
#include "shell/RegistraFinestre.h"
#include "shell/frmBackup.h"
#include "shell/frmOpzioni.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// This test runs on a screen of 1366x768 with fonts at 1.5 times (as QT_FONT_DPI=144 gives), or with
// KARVELOS_PROVA_SCHERMO=scala on the same screen at 150 % (as QT_SCALE_FACTOR=1.5 gives): the offscreen
// screen's own settings.
bool SchermoInScala()
{
    return qgetenv("KARVELOS_PROVA_SCHERMO") == "scala";
}

// The texts of a window cut by the room they are given, by name: a label narrower than its longest line
// (or, wrapped, than its longest word, or shorter than its lines), a button or a frame narrower than its
// caption.
QStringList TestiTagliati(const QWidget *finestra)
{
    QStringList tagliati;
    for (const QWidget *w : finestra->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(finestra))
            continue;
        QString testo;
        bool tagliato = false;
        if (const auto *l = qobject_cast<const QLabel *>(w)) {
            testo = l->text();
            const QSize minimo = l->minimumSizeHint();
            tagliato = l->width() < minimo.width()
                       || (l->wordWrap() ? l->heightForWidth(l->width()) > l->height() : l->height() < minimo.height());
        } else if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
            testo = b->text();
            // A check box or an option button asks exactly for its box and caption; a push button asks for more
            // air than a narrow one ("...") is given, but its caption must fit.
            if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b))
                tagliato = b->width() < b->minimumSizeHint().width();
            else
                tagliato = b->width() < b->fontMetrics().horizontalAdvance(testo) + 4;
        } else if (const auto *g = qobject_cast<const QGroupBox *>(w)) {
            testo = g->title();
            tagliato = g->width() < g->minimumSizeHint().width();
        }
        if (!testo.isEmpty() && tagliato)
            tagliati.append(QStringLiteral("%1 \"%2\" %3x%4, asks %5x%6")
                                .arg(w->objectName(), testo)
                                .arg(w->width())
                                .arg(w->height())
                                .arg(w->minimumSizeHint().width())
                                .arg(w->minimumSizeHint().height()));
    }
    return tagliati;
}

// The main window of an installation with one current application, its header filled by the activation.
struct FinestraPrincipale
{
    TestProgramFolder cartella;
    Main *finestra = nullptr;

    explicit FinestraPrincipale(const QString &nomeOperatore)
    {
        TestDatabase::createAndOpen(cartella, TestDatabase::sampleOperator()
                                                  + QStringLiteral("INSERT INTO Domande (NumDoma, GrupOpe, Operatore, "
                                                                   "PROV, Domanda) VALUES (100, 'A', 12, '888', 1);\n"));
        TestDatabase::useSettingsFile(cartella);
        gFileIni().setSezione(QStringLiteral("Installazione"));
        gFileIni().Scrivi(QStringLiteral("Versione"), QStringLiteral("SERVER"));
        TestDatabase::setApplication(100);
        gDenominazioneOP = nomeOperatore;
        finestra = Main::Carica();
        finestra->show();
        if (QTest::qWaitForWindowExposed(finestra))
            finestra->Attivazione();
    }
    ~FinestraPrincipale()
    {
        Main::Distruggi();
        CorsiDB.close();
        RilasciaFileIni();
    }
};

// What is wrong with a window as shown, on each page of its tabs: its frame past the screen's area, its
// texts cut. Empty when it is whole.
QStringList DifettiFinestra(QWidget *finestra)
{
    QStringList difetti;
    const QRect area = Kit::AreaSchermo(finestra);
    if (!area.contains(finestra->frameGeometry()))
        difetti.append(QStringLiteral("off the screen: %1,%2 %3x%4")
                           .arg(finestra->frameGeometry().x())
                           .arg(finestra->frameGeometry().y())
                           .arg(finestra->frameGeometry().width())
                           .arg(finestra->frameGeometry().height()));
    const auto tagliati = [&] {
        // A text filled as the window showed is laid out a level of the window at a time.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        for (const QString &t : TestiTagliati(finestra))
            if (!difetti.contains(QStringLiteral("cut: ") + t))
                difetti.append(QStringLiteral("cut: ") + t);
    };
    tagliati();
    for (QTabWidget *schede : finestra->findChildren<QTabWidget *>()) {
        const int prima = schede->currentIndex();
        for (int i = 0; i < schede->count(); ++i) {
            if (!schede->isTabEnabled(i))
                continue;
            QSignalBlocker silenzio(schede);
            schede->setCurrentIndex(i);
            tagliati();
        }
        QSignalBlocker silenzio(schede);
        schede->setCurrentIndex(prima);
    }
    return difetti;
}

// Every window of the program that shows while it lives is looked at once it stands on the screen, then
// closed; the site choice is confirmed first, so the course editor it opens is looked at too.
class Ispettore : public QObject
{
public:
    QStringList viste;   // class names, in the order they showed
    QStringList difetti; // "class: what is wrong"

    Ispettore() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        if (evento->type() != QEvent::Show || !oggetto->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(oggetto);
        const QByteArray classe = w->metaObject()->className();
        if (!w->isWindow() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog)
            || (classe.startsWith('Q') && classe != "QDialog" && classe != "QWidget") || m_aperte.contains(w))
            return false;
        m_aperte.append(w);
        // Sized by the kit as it shows: looked at from the event loop it runs in.
        QTimer::singleShot(0, w, [this, w] { Esamina(w); });
        return false;
    }

private:
    void Esamina(QWidget *w)
    {
        QPointer<QWidget> finestra(w);
        const QString classe = QString::fromLatin1(w->metaObject()->className());
        viste.append(classe);
        if (!QTest::qWaitForWindowExposed(w))
            difetti.append(classe + QStringLiteral(": not shown"));
        else
            for (const QString &d : DifettiFinestra(w))
                difetti.append(classe + QStringLiteral(": ") + d);
        if (classe == QLatin1String("SelComp")) {
            if (auto *sede = w->findChild<QComboBox *>(QStringLiteral("cmbCompo")); sede && sede->currentIndex() < 0)
                sede->setCurrentIndex(0);
            if (auto *conferma = w->findChild<QToolButton *>(QStringLiteral("cmdConfer")))
                conferma->click();
        }
        if (!finestra)
            return;
        if (auto *dialogo = qobject_cast<QDialog *>(finestra.data()); dialogo && dialogo->isModal())
            dialogo->done(QDialog::Rejected);
        else
            finestra->hide();
    }

    QList<QPointer<QWidget>> m_aperte;
};

}

class TestWindowKit : public QObject
{
    Q_OBJECT

private slots:
    void testataMostraLaDomandaCorrente();
    void testataDellOperatoreSenzaNumero();
    void nomeSimileAMarcaturaComeScritto_data();
    void nomeSimileAMarcaturaComeScritto();
    void bloccaESblocca();
    void valoriBloccatiLeggibili_data();
    void valoriBloccatiLeggibili();
    void valoreCaricatoDallInizio();
    void tastiSenzaChiusura_data();
    void tastiSenzaChiusura();
    void soloCodicePagina_data();
    void soloCodicePagina();
    void valoreDellaFinestraNonGiudicato();
    void controllaCodicePagina_data();
    void controllaCodicePagina();
    void invioSuiPulsanti_data();
    void invioSuiPulsanti();
    void tastiDellaGriglia_data();
    void tastiDellaGriglia();
    void suggerimentoSuUnaRiga_data();
    void suggerimentoSuUnaRiga();
    void testiInteriAlCarattereGrande_data();
    void testiInteriAlCarattereGrande();
    void principaleNelloSchermoAl150();
    void ogniFinestraRegistrataIntera_data();
    void ogniFinestraRegistrataIntera();
    void ogniFinestraRegistrataAl150();
    void finestraPiuGrandeDelloSchermoScorre_data();
    void finestraPiuGrandeDelloSchermoScorre();
};

void TestWindowKit::testataMostraLaDomandaCorrente()
{
    QWidget finestra;
    const Kit::Testata t = Kit::FrameDomanda(&finestra);
    gGrupOpe = QStringLiteral("A");
    gOperatore = QStringLiteral(" 12 ");
    gDenominazioneOP = QStringLiteral("FORMAZIONE ROSSI SRL");
    gNumDoma = 100;
    t.Riempi();
    QCOMPARE(t.frame->title(), QStringLiteral(" Domanda selezionata"));
    QCOMPARE(finestra.findChild<QLabel *>("lblGrOpePres")->text(), QStringLiteral("A"));
    QCOMPARE(finestra.findChild<QLabel *>("lblOpePres")->text(), QStringLiteral("12"));
    QCOMPARE(finestra.findChild<QLabel *>("lblDenOpePres")->text(), QStringLiteral("FORMAZIONE ROSSI SRL"));
    QCOMPARE(finestra.findChild<QLabel *>("lblProposta")->text(), QStringLiteral("100"));
    QCOMPARE(t.operatore->frameShape(), QFrame::Box);
}

void TestWindowKit::testataDellOperatoreSenzaNumero()
{
    QWidget finestra;
    const Kit::Testata t = Kit::FrameDomanda(&finestra, Kit::ModelloOperatore());
    gNumDoma = 7;
    t.Riempi();
    QCOMPARE(t.frame->title(), QStringLiteral(" Operatore selezionato"));
    QVERIFY(!t.proposta);
    QVERIFY(finestra.findChild<QLabel *>("lblDenOpe"));
    // Only the three labels: no caption or number of an application.
    QCOMPARE(t.frame->findChildren<QLabel *>().size(), 3);
}

// A stored name that looks like markup is shown as written, tags and all: the label asks room for every
// character, as it does for any plain name.
void TestWindowKit::nomeSimileAMarcaturaComeScritto_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("bold and italic") << "<b>GRASSETTO</b> & <i>CORSIVO</i>";
    QTest::newRow("entity") << "<p>ROSSI &amp; BIANCHI</p>";
    QTest::newRow("plain") << "FORMAZIONE ROSSI & C. SRL";
}

void TestWindowKit::nomeSimileAMarcaturaComeScritto()
{
    QFETCH(QString, nome);
    QWidget finestra;
    const Kit::Testata t = Kit::FrameDomanda(&finestra);
    gDenominazioneOP = nome;
    t.Riempi();
    QCOMPARE(t.denominazione->text(), nome);
    QVERIFY2(t.denominazione->sizeHint().width() >= t.denominazione->fontMetrics().horizontalAdvance(nome),
             qPrintable(QString::number(t.denominazione->sizeHint().width())));
    // A caption or starting value of the window's own, as plain.
    QLabel *didascalia = Kit::Didascalia(&finestra, "lblValore", nome);
    QVERIFY2(didascalia->sizeHint().width() >= didascalia->fontMetrics().horizontalAdvance(nome),
             qPrintable(QString::number(didascalia->sizeHint().width())));
}

// Unlocking gives the box back its window's look, so a box locked and unlocked again looks untouched.
void TestWindowKit::bloccaESblocca()
{
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, "txtCap", 5, Qt::AlignRight);
    const QColor base = c->palette().color(QPalette::Base);
    QCOMPARE(c->maxLength(), 5);
    QCOMPARE(c->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    Kit::Blocca(c);
    QVERIFY(c->isReadOnly());
    QCOMPARE(c->palette().color(QPalette::Base), finestra.palette().color(QPalette::Window));
    Kit::Blocca(c, false);
    QVERIFY(!c->isReadOnly());
    QCOMPARE(c->palette().color(QPalette::Base), base);
    QCOMPARE(Kit::Casella(&finestra, "TxtBacino")->maxLength(), QLineEdit().maxLength());
}

// A value the user cannot change now (disabled, or shown only) reads as well as an editable one, and the
// box takes no input.
void TestWindowKit::valoriBloccatiLeggibili_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::newRow("box disabled") << "casella";
    QTest::newRow("box shown only") << "casella spenta";
    QTest::newRow("box of several lines shown only") << "testo spento";
    QTest::newRow("list disabled") << "lista";
    QTest::newRow("list shown only") << "lista spenta";
    QTest::newRow("locked box disabled") << "casella bloccata";
    QTest::newRow("box locked and unlocked, disabled") << "casella sbloccata";
}

void TestWindowKit::valoriBloccatiLeggibili()
{
    QFETCH(QString, tipo);
    QWidget finestra;
    QWidget *casella = nullptr;
    if (tipo.startsWith(QLatin1String("casella"))) {
        auto *riga = Kit::Casella(&finestra, "txtValore");
        riga->setText(QStringLiteral("VIA ROMA 1"));
        if (tipo == QLatin1String("casella bloccata"))
            Kit::Blocca(riga);
        if (tipo == QLatin1String("casella sbloccata")) {
            Kit::Blocca(riga);
            Kit::Blocca(riga, false);
        }
        casella = riga;
    } else if (tipo == QLatin1String("testo spento")) {
        auto *testo = new QPlainTextEdit(QStringLiteral("SEDE LEGALE ROSSI"), &finestra);
        casella = testo;
    } else if (tipo == QLatin1String("lista spenta")) {
        casella = new QComboBox(&finestra);
    } else {
        casella = Kit::Lista(&finestra, "cmbValore", 10);
    }
    if (auto *lista = qobject_cast<QComboBox *>(casella))
        lista->addItem(QStringLiteral("SO  SEDE OPERATIVA"));
    if (tipo.endsWith(QLatin1String("spenta")) || tipo.endsWith(QLatin1String("spento")))
        Kit::Spegni(casella);
    else
        casella->setEnabled(false);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    casella->setFocus();
    QVERIFY(!casella->hasFocus());
    QVERIFY2(ContrastoTesto(casella) >= 4.5, qPrintable(QString::number(ContrastoTesto(casella))));
}

// A value put in a box shows its start however long it is; typing leaves the cursor where the user is.
void TestWindowKit::valoreCaricatoDallInizio()
{
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, "txtQuali", 200);
    c->setFixedWidth(120);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    c->setFocus();
    const QString lungo = QStringLiteral("TECNICO SUPERIORE PER L'AMMINISTRAZIONE CON MODULI DI LINGUA");
    c->setText(lungo);
    QCOMPARE(c->cursorPosition(), 0);
    c->setText(QStringLiteral("AGGIORNAMENTO ") + lungo);
    QCOMPARE(c->cursorPosition(), 0);
    c->end(false);
    QTest::keyClicks(c, QStringLiteral(" X"));
    QCOMPARE(c->text(), QStringLiteral("AGGIORNAMENTO ") + lungo + QStringLiteral(" X"));
    QCOMPARE(c->cursorPosition(), c->text().size());
}

void TestWindowKit::tastiSenzaChiusura_data()
{
    QTest::addColumn<int>("tasto");
    QTest::addColumn<bool>("gestito");
    QTest::addColumn<bool>("aiuto");
    QTest::newRow("F1 shows the topic") << int(Qt::Key_F1) << true << true;
    QTest::newRow("Esc does nothing") << int(Qt::Key_Escape) << true << false;
    QTest::newRow("Enter goes on") << int(Qt::Key_Return) << false << false;
}

void TestWindowKit::tastiSenzaChiusura()
{
    QFETCH(int, tasto);
    QFETCH(bool, gestito);
    QFETCH(bool, aiuto);
    TestProgramFolder cartella;
    cartella.write(QStringLiteral("KARVELOS.INI"), QStringLiteral("[Help]\r\nFILEHELP=KARVELOS.html\r\n"));
    cartella.write(QStringLiteral("KARVELOS.html"), QStringLiteral("<html></html>"));
    gFileIni().setNomeFile(cartella.file(QStringLiteral("KARVELOS.INI")));
    QKeyEvent evento(QEvent::KeyPress, tasto, Qt::NoModifier);
    QCOMPARE(Kit::TastoSenzaChiusura(&evento, 4000), gestito);
    QCOMPARE(UiScript::helpShown(), aiuto ? QList<int>{4000} : QList<int>{});
    RilasciaFileIni();
}

// What the box takes is what the transmission file, the settings file and the printed page can hold: a
// character outside the code page, typed or pasted, is refused with a box that names it, and the box keeps
// what it had.
void TestWindowKit::soloCodicePagina_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("incolla");
    QTest::addColumn<QString>("rifiutati"); // "" when the text is taken
    for (const char *nome : {"txtQuali", "txFrom"}) {
        for (const bool incolla : {false, true}) {
            const QString modo = incolla ? QStringLiteral(" pasted in ") : QStringLiteral(" typed in ");
            // A name that lives until newRow has copied it.
            const auto riga = [&](const char *caso) { return (QLatin1String(caso) + modo + QLatin1String(nome)).toLocal8Bit(); };
            QTest::newRow(riga("l with stroke").constData()) << nome << QStringLiteral("ł") << incolla << QStringLiteral("\"ł\"");
            QTest::newRow(riga("S with comma").constData()) << nome << QStringLiteral("Ș") << incolla << QStringLiteral("\"Ș\"");
            QTest::newRow(riga("emoji").constData()) << nome << QStringLiteral("😀") << incolla << QStringLiteral("\"😀\"");
            for (const QString &ammesso : {QStringLiteral("à"), QStringLiteral("è"), QStringLiteral("€"), QStringLiteral("’")})
                QTest::newRow(riga(qPrintable(QStringLiteral("code page ") + ammesso)).constData()) << nome << ammesso << incolla << QString();
        }
        QTest::newRow(qPrintable(QLatin1String("address pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("łukasz@rossi.it") << true << QStringLiteral("\"ł\"");
        QTest::newRow(qPrintable(QLatin1String("two pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("Ș😀") << true << QStringLiteral("\"Ș\", \"😀\"");
        // The controls read for the five bytes the code page leaves undefined: the transmission file would
        // write them as '?'. Named by their code, as they show nothing.
        for (const char16_t indefinito : {u'\u0081', u'\u008D', u'\u008F', u'\u0090', u'\u009D'}) {
            const QString codice = QStringLiteral("U+%1").arg(uint(indefinito), 4, 16, QLatin1Char('0')).toUpper();
            QTest::newRow(qPrintable(codice + QLatin1String(" pasted in ") + QLatin1String(nome)))
                << nome << QStringLiteral(" A") + QChar(indefinito) + QStringLiteral("B") << true << codice;
        }
        // A control character of a one-line box would go into the files as it is.
        QTest::newRow(qPrintable(QLatin1String("tab pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("A\tB") << true << QStringLiteral("U+0009");
        QTest::newRow(qPrintable(QLatin1String("Ctrl-Z pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("AB\x1a") << true << QStringLiteral("U+001A");
        QTest::newRow(qPrintable(QLatin1String("tab and a letter pasted in ") + QLatin1String(nome)))
            << nome << QStringLiteral("ł\t") << true << QStringLiteral("I caratteri \"ł\", U+0009 non sono ammessi");
    }
}

void TestWindowKit::soloCodicePagina()
{
    QFETCH(QString, nome);
    QFETCH(QString, testo);
    QFETCH(bool, incolla);
    QFETCH(QString, rifiutati);
    TestProgramFolder cartella;
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, qPrintable(nome), 200);
    int modifiche = 0;
    connect(c, &QLineEdit::textEdited, c, [&] { ++modifiche; });
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    c->setFocus();
    QTest::keyClicks(c, QStringLiteral("CORSO "));
    const int segnali = ContaSegnaliAcustici();
    const int modificheFatte = modifiche;
    if (incolla) {
        QApplication::clipboard()->setText(testo);
        QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::sendKeyEvent(QTest::Press, c, Qt::Key_unknown, testo, Qt::NoModifier);
    }
    QCoreApplication::processEvents();
    if (rifiutati.isEmpty()) {
        QCOMPARE(c->text(), QStringLiteral("CORSO ") + testo);
        QVERIFY(UiScript::boxes().isEmpty());
        return;
    }
    QCOMPARE(c->text(), QStringLiteral("CORSO "));
    QCOMPARE(c->cursorPosition(), 6);
    // The window never heard of the refused text.
    QCOMPARE(modifiche, modificheFatte);
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Carattere non ammesso"));
    QVERIFY2(UiScript::lastBox().text.contains(rifiutati), qPrintable(UiScript::lastBox().text));
    QVERIFY2(!UiScript::lastBox().text.contains(QStringLiteral("\"\"")), qPrintable(UiScript::lastBox().text));
    QCOMPARE(UiScript::lastBox().icon, MsgIcon::Information);
    QCOMPARE(ContaSegnaliAcustici(), segnali + 1);
    // Refused once: the box goes on taking what the code page holds.
    QTest::keyClicks(c, QStringLiteral("ROMA"));
    QCOMPARE(c->text(), QStringLiteral("CORSO ROMA"));
    QCOMPARE(UiScript::boxes().size(), 1);
}

// A value the window puts in the box (an address stored by an earlier version) is not judged where it is
// shown, and does not stop the user from correcting the rest of it.
void TestWindowKit::valoreDellaFinestraNonGiudicato()
{
    TestProgramFolder cartella;
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, "txFrom", 100);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    c->setFocus();
    c->setText(QStringLiteral("łukasz@rossi.it"));
    c->end(false);
    QTest::keyClick(c, Qt::Key_Backspace);
    QTest::keyClicks(c, QStringLiteral("t"));
    QCoreApplication::processEvents();
    QCOMPARE(c->text(), QStringLiteral("łukasz@rossi.it"));
    QVERIFY(UiScript::boxes().isEmpty());
    QVERIFY(c->hasAcceptableInput());
    // A second one typed is refused all the same.
    QTest::sendKeyEvent(QTest::Press, c, Qt::Key_unknown, QStringLiteral("ł"), Qt::NoModifier);
    QCoreApplication::processEvents();
    QCOMPARE(c->text(), QStringLiteral("łukasz@rossi.it"));
    QCOMPARE(UiScript::boxes().size(), 1);
}

// What the window put in the box is judged when it is confirmed, by the same rule as what is typed.
void TestWindowKit::controllaCodicePagina_data()
{
    QTest::addColumn<QString>("valore");
    QTest::addColumn<QString>("rifiutati"); // "" when the value is taken
    QTest::newRow("code page") << QStringLiteral("città € D’Alò") << QString();
    QTest::newRow("letter outside") << QStringLiteral("łukasz@rossi.it") << QStringLiteral("Il carattere \"ł\" non è ammesso");
    QTest::newRow("undefined byte's control") << QStringLiteral("A\u0090B") << QStringLiteral("Il carattere U+0090 non è ammesso");
    QTest::newRow("tab") << QStringLiteral("mario\t@rossi.it") << QStringLiteral("Il carattere U+0009 non è ammesso");
    QTest::newRow("DEL") << QStringLiteral("mario\x7f") << QStringLiteral("Il carattere U+007F non è ammesso");
    QTest::newRow("a space the code page lacks") << QStringLiteral("12\u2009000") << QStringLiteral("Il carattere U+2009 non è ammesso");
}

void TestWindowKit::controllaCodicePagina()
{
    QFETCH(QString, valore);
    QFETCH(QString, rifiutati);
    TestProgramFolder cartella;
    QWidget finestra;
    QLineEdit *c = Kit::Casella(&finestra, "txtEMail", 100);
    auto *altra = new QLineEdit(&finestra);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    c->setText(valore);
    altra->setFocus();
    QCOMPARE(ControllaCodicePagina(c), rifiutati.isEmpty());
    if (rifiutati.isEmpty()) {
        QVERIFY(UiScript::boxes().isEmpty());
        return;
    }
    QCOMPARE(UiScript::boxes().size(), 1);
    QCOMPARE(UiScript::lastBox().title, QStringLiteral("Carattere non ammesso"));
    QVERIFY2(UiScript::lastBox().text.contains(rifiutati), qPrintable(UiScript::lastBox().text));
    QCOMPARE(finestra.focusWidget(), c);
    QCOMPARE(c->text(), valore);
}

// Return and Enter press the button that Tab reached, a tool button as a push button, in a dialog and in a
// plain window; a check box keeps its own keys. A held key presses once, and Return with Ctrl or Shift presses
// nothing, also a push button of a dialog that Qt lets take any Return ("automatico").
void TestWindowKit::invioSuiPulsanti_data()
{
    QTest::addColumn<QString>("pulsante");
    QTest::addColumn<bool>("dialogo");
    QTest::addColumn<int>("tasto");
    QTest::addColumn<int>("modificatori");
    QTest::addColumn<bool>("tenuto");
    QTest::addColumn<int>("premuto");
    const int nessuno = Qt::NoModifier;
    for (const bool dialogo : {true, false}) {
        const char *dove = dialogo ? " in a dialog" : " in a window";
        QTest::addRow("%s%s", "Return on a tool button", dove) << "strumento" << dialogo << int(Qt::Key_Return) << nessuno << false << 1;
        QTest::addRow("%s%s", "keypad Enter on a tool button", dove) << "strumento" << dialogo << int(Qt::Key_Enter) << nessuno << false << 1;
        QTest::addRow("%s%s", "Return on a push button", dove) << "pulsante" << dialogo << int(Qt::Key_Return) << nessuno << false << 1;
        QTest::addRow("%s%s", "Return on a check box", dove) << "casella" << dialogo << int(Qt::Key_Return) << nessuno << false << 0;
        QTest::addRow("%s%s", "held Return on a tool button", dove) << "strumento" << dialogo << int(Qt::Key_Return) << nessuno << true << 1;
        QTest::addRow("%s%s", "held keypad Enter on a push button", dove) << "automatico" << dialogo << int(Qt::Key_Enter) << nessuno << true << 1;
        QTest::addRow("%s%s", "Ctrl+Return on a tool button", dove) << "strumento" << dialogo << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0;
        QTest::addRow("%s%s", "Shift+Return on a tool button", dove) << "strumento" << dialogo << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << 0;
        QTest::addRow("%s%s", "Ctrl+Return on a push button", dove) << "automatico" << dialogo << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0;
        QTest::addRow("%s%s", "Shift+keypad Enter on a push button", dove) << "automatico" << dialogo << int(Qt::Key_Enter) << int(Qt::ShiftModifier) << false << 0;
        QTest::addRow("%s%s", "Alt+Return on a push button", dove) << "pulsante" << dialogo << int(Qt::Key_Return) << int(Qt::AltModifier) << false << 0;
    }
}

void TestWindowKit::invioSuiPulsanti()
{
    QFETCH(QString, pulsante);
    QFETCH(bool, dialogo);
    QFETCH(int, tasto);
    QFETCH(int, modificatori);
    QFETCH(bool, tenuto);
    QFETCH(int, premuto);
    std::unique_ptr<QWidget> finestra(dialogo ? new Kit::FinestraSenzaChiusura(nullptr, 4000) : new QWidget);
    auto *layout = new QVBoxLayout(finestra.get());
    auto *casella = Kit::Casella(finestra.get(), "txtSede");
    layout->addWidget(casella);
    QAbstractButton *bersaglio = nullptr;
    if (pulsante == QLatin1String("strumento")) {
        QToolButton *conferma = nullptr, *annulla = nullptr;
        layout->addLayout(Kit::RigaConferma(finestra.get(), conferma, "cmdConfer", annulla, "cmdAnnul"));
        bersaglio = conferma;
    } else if (pulsante == QLatin1String("pulsante") || pulsante == QLatin1String("automatico")) {
        auto *b = new QPushButton(QStringLiteral("Conferma"), finestra.get());
        if (pulsante == QLatin1String("pulsante"))
            b->setAutoDefault(false);
        bersaglio = b;
    } else {
        bersaglio = new QCheckBox(QStringLiteral("Sottolinea"), finestra.get());
    }
    if (pulsante != QLatin1String("strumento"))
        layout->addWidget(bersaglio);
    // A default button elsewhere in the dialog must not take the key.
    int altri = 0;
    auto *predefinito = new QPushButton(QStringLiteral("Altro"), finestra.get());
    predefinito->setDefault(true);
    layout->addWidget(predefinito);
    connect(predefinito, &QPushButton::clicked, predefinito, [&] { ++altri; });
    int premute = 0;
    connect(bersaglio, &QAbstractButton::clicked, bersaglio, [&] { ++premute; });
    finestra->show();
    QVERIFY(QTest::qWaitForWindowExposed(finestra.get()));
    finestra->activateWindow();
    casella->setFocus();
    QTest::keyClick(casella, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), bersaglio);
    PremiTasto(bersaglio, Qt::Key(tasto),
               Qt::KeyboardModifiers(modificatori) | (tasto == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier),
               tenuto);
    QCOMPARE(premute, premuto);
    // A check box lets Return go on to the dialog's default button, as Qt does.
    if (pulsante != QLatin1String("casella"))
        QCOMPARE(altri, 0);
}

// A grid or a list of choices is one control among the others: Tab and Shift+Tab leave it, Return on its
// highlighted row is a double click on the row and never presses the dialog's default button (here a
// push button Qt makes the default, as "Inserisci Nuova Domanda" was).
void TestWindowKit::tastiDellaGriglia_data()
{
    QTest::addColumn<bool>("griglia");
    QTest::addColumn<int>("tasto");
    QTest::addColumn<int>("modificatori");
    QTest::addColumn<bool>("tenuto");
    QTest::addColumn<int>("rigaCorrente"); // -1: no highlighted row
    QTest::addColumn<QString>("fuoco");     // where the focus ends
    QTest::addColumn<int>("scelta");        // the row chosen as by a double click, -1: none
    const int nessuno = Qt::NoModifier;
    for (const bool griglia : {true, false}) {
        const char *dove = griglia ? "grid: " : "list: ";
        QTest::addRow("%s%s", dove, "Tab leaves for the next control") << griglia << int(Qt::Key_Tab) << nessuno << false << 0 << "cmdInserisci" << -1;
        QTest::addRow("%s%s", dove, "Tab from the last row") << griglia << int(Qt::Key_Tab) << nessuno << false << 1 << "cmdInserisci" << -1;
        QTest::addRow("%s%s", dove, "Shift+Tab leaves for the previous") << griglia << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false << 0 << "txtRicerca" << -1;
        QTest::addRow("%s%s", dove, "Return chooses the row") << griglia << int(Qt::Key_Return) << nessuno << false << 1 << "elenco" << 1;
        QTest::addRow("%s%s", dove, "keypad Enter chooses the row") << griglia << int(Qt::Key_Enter) << nessuno << false << 0 << "elenco" << 0;
        QTest::addRow("%s%s", dove, "held Return chooses once") << griglia << int(Qt::Key_Return) << nessuno << true << 1 << "elenco" << 1;
        QTest::addRow("%s%s", dove, "Return without a row") << griglia << int(Qt::Key_Return) << nessuno << false << -1 << "elenco" << -1;
        QTest::addRow("%s%s", dove, "Ctrl+Return") << griglia << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 1 << "elenco" << -1;
    }
}

void TestWindowKit::tastiDellaGriglia()
{
    QFETCH(bool, griglia);
    QFETCH(int, tasto);
    QFETCH(int, modificatori);
    QFETCH(bool, tenuto);
    QFETCH(int, rigaCorrente);
    QFETCH(QString, fuoco);
    QFETCH(int, scelta);
    Kit::FinestraSenzaChiusura finestra(nullptr, 4000);
    auto *layout = new QVBoxLayout(&finestra);
    auto *ricerca = Kit::Casella(&finestra, "txtRicerca");
    layout->addWidget(ricerca);
    QList<int> scelte;
    QAbstractItemView *elenco = nullptr;
    if (griglia) {
        QTableWidget *g = Kit::Griglia(&finestra, "elenco", {QStringLiteral("n. domanda"), QStringLiteral("stampata")});
        g->setRowCount(2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                g->setItem(r, c, new QTableWidgetItem(QString::number(1001 + r)));
        connect(g, &QTableWidget::cellDoubleClicked, g, [&](int r) { scelte.append(r); });
        elenco = g;
    } else {
        auto *l = new QListWidget(&finestra);
        l->setObjectName(QStringLiteral("elenco"));
        l->addItems({QStringLiteral("A  12  FORMAZIONE ROSSI SRL"), QStringLiteral("B  7  ALTRO ENTE")});
        Kit::TastiElenco(l);
        connect(l, &QListWidget::itemDoubleClicked, l, [&scelte, l](QListWidgetItem *voce) { scelte.append(l->row(voce)); });
        elenco = l;
    }
    layout->addWidget(elenco);
    auto *inserisci = new QPushButton(QStringLiteral("Inserisci Nuova Domanda"), &finestra);
    inserisci->setObjectName(QStringLiteral("cmdInserisci"));
    layout->addWidget(inserisci);
    int inserite = 0;
    connect(inserisci, &QPushButton::clicked, inserisci, [&] { ++inserite; });
    QToolButton *conferma = nullptr, *annulla = nullptr;
    layout->addLayout(Kit::RigaConferma(&finestra, conferma, "cmdConfer", annulla, "cmdAnnul"));
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    finestra.activateWindow();
    QVERIFY(inserisci->isDefault());
    if (rigaCorrente >= 0)
        elenco->setCurrentIndex(elenco->model()->index(rigaCorrente, 0));
    else
        elenco->setCurrentIndex(QModelIndex());
    elenco->setFocus();
    PremiTasto(elenco, Qt::Key(tasto),
               Qt::KeyboardModifiers(modificatori) | (tasto == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier),
               tenuto);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), fuoco);
    QCOMPARE(scelte, scelta >= 0 ? QList<int>{scelta} : QList<int>{});
    QCOMPARE(inserite, 0);
    // Tab does not move the highlighted row.
    QCOMPARE(elenco->currentIndex().row(), rigaCorrente);
}

// A name as the tip of a label: shown as typed, on one line, also when it holds what looks like markup.
void TestWindowKit::suggerimentoSuUnaRiga_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("plain") << "ISTITUTO MEDITERRANEO DI FORMAZIONE MANAGERIALE SRL";
    QTest::newRow("tag") << "ISTITUTO <MEDITERRANEO> DI FORMAZIONE MANAGERIALE SRL";
    QTest::newRow("bold tag") << "<b>ISTITUTO MEDITERRANEO</b> DI FORMAZIONE MANAGERIALE";
    QTest::newRow("entity") << "ROSSI &lt; BIANCHI &amp; C. FORMAZIONE PROFESSIONALE";
}

void TestWindowKit::suggerimentoSuUnaRiga()
{
    QFETCH(QString, nome);
    QLabel etichetta(QStringLiteral("-  ") + nome.left(24) + QStringLiteral("..."));
    Kit::SuggerimentoComeScritto(&etichetta, nome);
    etichetta.show();
    QVERIFY(QTest::qWaitForWindowExposed(&etichetta));
    QToolTip::showText(etichetta.mapToGlobal(QPoint(2, 2)), etichetta.toolTip(), &etichetta);
    const auto suggerimento = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                return qobject_cast<QLabel *>(w);
        return static_cast<QLabel *>(nullptr);
    };
    QTRY_VERIFY(suggerimento());
    QLabel *tip = suggerimento();
    // What shows is the name, character for character.
    QTextDocument documento;
    if (Qt::mightBeRichText(tip->text()))
        documento.setHtml(tip->text());
    else
        documento.setPlainText(tip->text());
    QCOMPARE(documento.toPlainText().remove(QChar(0x2060)), nome);
    const QFontMetrics fm(tip->font());
    QVERIFY2(tip->height() < 2 * fm.height(), qPrintable(QStringLiteral("%1x%2").arg(tip->width()).arg(tip->height())));
    QVERIFY2(tip->width() >= fm.horizontalAdvance(nome), qPrintable(QString::number(tip->width())));
    QToolTip::hideText();
}

// Fonts at 1.5 times: each window takes the room its texts need, none is cut, and the banner of the main
// window spans the whole window.
void TestWindowKit::testiInteriAlCarattereGrande_data()
{
    QTest::addColumn<QString>("finestra");
    QTest::newRow("Selezione Operatori") << "frmInstOper";
    QTest::newRow("Selezione Operatori from the update") << "frmInstOper aggiornamento";
    QTest::newRow("Opzioni") << "frmOpzioni";
    QTest::newRow("Opzioni, own server and last update") << "frmOpzioni compilata";
    QTest::newRow("backup and restore") << "frmBackup";
    QTest::newRow("main window") << "Main";
}

void TestWindowKit::testiInteriAlCarattereGrande()
{
    QFETCH(QString, finestra);
    QVERIFY(SchermoInScala() || QGuiApplication::primaryScreen()->logicalDotsPerInch() >= 144);
    TestProgramFolder cartella;
    std::unique_ptr<QWidget> aperta;
    std::unique_ptr<FinestraPrincipale> principale;
    if (finestra.startsWith(QLatin1String("frmInstOper"))) {
        auto *f = new frmInstOper;
        if (finestra.endsWith(QLatin1String("aggiornamento"))) {
            f->Label1->setText(QStringLiteral("Impostare la lista in modo che contenga gli Operatori da aggiornare, e quelli da inserire"));
            Kit::Adatta(f, QSize(560, 420));
        }
        aperta.reset(f);
    } else if (finestra.startsWith(QLatin1String("frmOpzioni"))) {
        TestDatabase::useSettingsFile(cartella);
        if (finestra.endsWith(QLatin1String("compilata"))) {
            ImpostaPerProva(QStringLiteral("ServerMail"), QStringLiteral("posta.formazione-professionale.esempio.it"));
            ImpostaPerProva(QStringLiteral("LastUpdate"), QStringLiteral("13/12/2023"));
        }
        aperta.reset(new frmOpzioni);
    } else if (finestra == QLatin1String("frmBackup")) {
        TestDatabase::useSettingsFile(cartella);
        aperta.reset(new frmBackup);
    } else {
        principale = std::make_unique<FinestraPrincipale>(QStringLiteral("ISTITUTO MEDITERRANEO DI FORMAZIONE MANAGERIALE"));
    }
    QWidget *w = aperta ? aperta.get() : principale->finestra;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QStringList tagliati = TestiTagliati(w);
    QVERIFY2(tagliati.isEmpty(), qPrintable(tagliati.join(QStringLiteral("; "))));
    QVERIFY2(Kit::AreaSchermo(w).contains(w->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())));
    if (principale) {
        auto *banner = w->findChild<QLabel *>(QStringLiteral("imgBanner"));
        QCOMPARE(banner->width(), banner->parentWidget()->width());
        QCOMPARE(banner->pixmap().width(), banner->width());
        // The name stands whole in the header: 24 characters and "...".
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblDenOpe"))->text(), QStringLiteral("-  ISTITUTO MEDITERRANEO DI..."));
    }
    if (aperta)
        aperta->close();
    RilasciaFileIni();
}

// A laptop of 1366x768 at 150 %: the main window stands whole on the screen, its title bar too, and what
// does not fit scrolls. The test runs itself again on that screen.
void TestWindowKit::principaleNelloSchermoAl150()
{
    if (!SchermoInScala()) {
        QProcess prova;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("KARVELOS_PROVA_SCHERMO"), QStringLiteral("scala"));
        prova.setProcessEnvironment(ambiente);
        prova.setProcessChannelMode(QProcess::MergedChannels);
        prova.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("principaleNelloSchermoAl150"), QStringLiteral("testiInteriAlCarattereGrande:main window")});
        QVERIFY(prova.waitForFinished(120000));
        QVERIFY2(prova.exitStatus() == QProcess::NormalExit && prova.exitCode() == 0, prova.readAll().constData());
        return;
    }
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(911, 512));
    FinestraPrincipale principale(QStringLiteral("FORMAZIONE ROSSI SRL"));
    Main *m = principale.finestra;
    const QRect area = Kit::AreaSchermo(m);
    QVERIFY2(area.contains(m->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(m->x()).arg(m->y()).arg(m->width()).arg(m->height())));
    // Every command can still be reached: the content scrolls.
    auto *scorrimento = m->findChild<QScrollArea *>(QStringLiteral("scorrimento"));
    QVERIFY(scorrimento);
    QVERIFY(scorrimento->verticalScrollBar()->maximum() > 0);
    QVERIFY(m->findChild<QStatusBar *>(QStringLiteral("StBar"))->isVisibleTo(m));
}

// Every window the main window's commands open, and those they open in turn, stands whole on the screen
// at the larger font, on every page of its tabs: the command table as the program registers it. The
// first-run window, which opens before the table is used, and the main window too.
void TestWindowKit::ogniFinestraRegistrataIntera_data()
{
    // One entry more in the table and this test stops building until the entry has its row below.
    static_assert(sizeof(ComandiPrincipali) == 17 * sizeof(std::function<void()>), "a command without a row here");
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QStringList>("finestre"); // each must show
    const auto riga = [](const char *comando, const QStringList &finestre) { QTest::newRow(comando) << comando << finestre; };
    riga("Seldoma", {"Seldoma"});
    riga("frmRiepDomanda", {"frmRiepDomanda"});
    riga("Operator", {"Operator"});
    riga("Componen", {"Componen"});
    riga("SelComp", {"SelComp", "Corsi"});
    riga("Riass", {"Riass"});
    riga("SelBozza", {"StBozza"});
    riga("Invia", {"Invia"});
    riga("frmInstOper", {"frmInstOper"});
    riga("FrmScaricoDB", {"FrmScaricoDB"});
    riga("FrmCorsiApprovatiScaricati", {"FrmCorsiApprovatiScaricati"});
    riga("frmOpzioni", {"frmOpzioni"});
    riga("frmBackup", {"frmBackup"});
    riga("Browser", {"Browser"});
    // ControllaDatiStampa, AggiornaBaseDati and CaricaCorsiApprovati are runs: what they show are message
    // boxes, measured with the boxes, and the windows above.
    riga("first-run window", {"Frm_Impostazioni"});
    riga("main window", {"Main"});
}

void TestWindowKit::ogniFinestraRegistrataIntera()
{
    QFETCH(QString, comando);
    QFETCH(QStringList, finestre);
    QVERIFY(SchermoInScala() || QGuiApplication::primaryScreen()->logicalDotsPerInch() >= 144);
    static const bool registrate = (RegistraFinestre(), true);
    Q_UNUSED(registrate);
    TestProgramFolder cartella;
    TestDatabase::createAndOpen(cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiCorsiProva)
                                              + QStringLiteral(
                                                  "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, "
                                                  "DenCorso, CodAsse, CodMisura, CodAzione, Tipologia, TipoFormazione, CodQualif, "
                                                  "DataAvvio, CodDest, CodCert, CodPerc, NumAll, NumeroGiornate, NumeroOrePerGiorn, "
                                                  "CodOra, CodGruppo, CodSpesa, ParametroSpesa, Parametro, TotaleSpesa) VALUES (100, 2, "
                                                  "'0001', 'A', 12, 'TECNICO SUPERIORE PER L''AMMINISTRAZIONE E IL CONTROLLO DI "
                                                  "GESTIONE', 'E', '1', '01', '1', 'FF', '', '01/02/2018', 1, 1, 2, 12, 20, 8, 1, "
                                                  "'1', '11', 150, 150, 3000);\n"));
    TestDatabase::useSettingsFile(cartella);
    gFileIni().setSezione(QStringLiteral("Installazione"));
    gFileIni().Scrivi(QStringLiteral("Versione"), QStringLiteral("SERVER"));
    TestDatabase::setApplication(100);
    // A long name, as an operator may have.
    gDenominazioneOP = QStringLiteral("ISTITUTO MEDITERRANEO DI FORMAZIONE MANAGERIALE E PROFESSIONALE SRL");
    Ispettore ispettore;
    const ComandiPrincipali &c = FinestreComandi();
    const QHash<QString, std::function<void()>> apri{
        {QStringLiteral("Seldoma"), c.Seldoma},
        {QStringLiteral("frmRiepDomanda"), c.frmRiepDomanda},
        {QStringLiteral("Operator"), c.Operator},
        {QStringLiteral("Componen"), c.Componen},
        {QStringLiteral("SelComp"), c.SelComp},
        {QStringLiteral("Riass"), c.Riass},
        {QStringLiteral("SelBozza"), c.SelBozza},
        {QStringLiteral("Invia"), c.Invia},
        {QStringLiteral("frmInstOper"),
         [&c] {
             c.frmInstOper({QStringLiteral("A - 12 - FORMAZIONE ROSSI SRL")},
                           QStringLiteral("Impostare la lista in modo che contenga gli Operatori da aggiornare, e quelli da inserire"));
         }},
        {QStringLiteral("FrmScaricoDB"), c.FrmScaricoDB},
        {QStringLiteral("FrmCorsiApprovatiScaricati"), c.FrmCorsiApprovatiScaricati},
        {QStringLiteral("frmOpzioni"), c.frmOpzioni},
        {QStringLiteral("frmBackup"), c.frmBackup},
        {QStringLiteral("Browser"), c.Browser},
    };
    std::unique_ptr<QWidget> propria;
    try {
        if (comando == QLatin1String("first-run window")) {
            propria = std::make_unique<Frm_Impostazioni>();
            propria->show();
        } else if (comando == QLatin1String("main window")) {
            Main::Carica()->show();
        } else {
            QVERIFY(apri.contains(comando));
            apri.value(comando)();
        }
        // A window that stays open (not modal) is looked at from the event loop.
        QTRY_VERIFY2(ispettore.viste.size() >= finestre.size(), qPrintable(ispettore.viste.join(QLatin1Char(' '))));
    } catch (const FineProgramma &) {
        AzzeraTerminazione();
        QStringList riquadri;
        for (const ShownBox &b : UiScript::boxes())
            riquadri.append(b.title + QStringLiteral(": ") + b.text);
        QFAIL(qPrintable(QStringLiteral("the program ended: ") + riquadri.join(QStringLiteral("; "))));
    }
    propria.reset();
    Main::Distruggi();
    CorsiDB.close();
    RilasciaFileIni();
    for (const QString &f : finestre)
        QVERIFY2(ispettore.viste.contains(f), qPrintable(ispettore.viste.join(QLatin1Char(' '))));
    QVERIFY2(ispettore.difetti.isEmpty(), qPrintable(ispettore.difetti.join(QStringLiteral("\n"))));
}

// The same windows on a laptop of 1366x768 at 150 %: the test runs itself again on that screen.
void TestWindowKit::ogniFinestraRegistrataAl150()
{
    if (SchermoInScala())
        return;
    QProcess prova;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("KARVELOS_PROVA_SCHERMO"), QStringLiteral("scala"));
    prova.setProcessEnvironment(ambiente);
    prova.setProcessChannelMode(QProcess::MergedChannels);
    prova.start(QCoreApplication::applicationFilePath(), {QStringLiteral("ogniFinestraRegistrataIntera")});
    QVERIFY(prova.waitForFinished(240000));
    QVERIFY2(prova.exitStatus() == QProcess::NormalExit && prova.exitCode() == 0, prova.readAll().constData());
}

// A window larger than the (stand-in) screen: its free space goes first, then its content scrolls, the
// window within the screen; a window that fits keeps its size and has no scroll area. Wrapped text takes
// the height it needs at the width the window gets.
void TestWindowKit::finestraPiuGrandeDelloSchermoScorre_data()
{
    QTest::addColumn<int>("righe");
    QTest::addColumn<int>("larghezzaRiga"); // of each row's box, in pixels
    QTest::addColumn<QString>("testoACapo");
    QTest::addColumn<QSize>("minima");
    QTest::addColumn<bool>("scorre");
    QTest::addColumn<bool>("comandi"); // the window ends with a row of buttons
    const QString lungo = QStringLiteral("Progressivo anagrafico regionale della sede interessata ").repeated(12);
    for (const bool comandi : {false, true}) {
        const auto riga = [comandi](const char *nome) -> QTestData & {
            return QTest::newRow(qPrintable(QLatin1String(nome) + (comandi ? QLatin1String(", a command row") : QLatin1String(""))));
        };
        riga("fits") << 3 << 0 << QString() << QSize(300, 300) << false << comandi;
        riga("taller") << 40 << 0 << QString() << QSize() << true << comandi;
        riga("wider") << 3 << 1400 << QString() << QSize() << true << comandi;
        riga("taller and wider") << 40 << 1400 << QString() << QSize() << true << comandi;
        riga("design larger than the screen") << 3 << 0 << QString() << QSize(1200, 700) << false << comandi;
        riga("wrapped text wider than the screen") << 3 << 0 << lungo << QSize() << false << comandi;
        riga("wrapped text beside a wide row") << 3 << 1400 << lungo << QSize() << true << comandi;
        riga("wrapped text in a tall window") << 30 << 0 << lungo.repeated(4) << QSize() << true << comandi;
    }
}

void TestWindowKit::finestraPiuGrandeDelloSchermoScorre()
{
    QFETCH(int, righe);
    QFETCH(int, larghezzaRiga);
    QFETCH(QString, testoACapo);
    QFETCH(QSize, minima);
    QFETCH(bool, scorre);
    QFETCH(bool, comandi);
    QWidget finestra;
    auto *layout = new QVBoxLayout(&finestra);
    if (!testoACapo.isEmpty()) {
        auto *etichetta = new QLabel(testoACapo, &finestra);
        etichetta->setObjectName(QStringLiteral("lblACapo"));
        etichetta->setWordWrap(true);
        layout->addWidget(etichetta);
    }
    for (int i = 0; i < righe; ++i) {
        auto *riga = new QHBoxLayout;
        riga->addWidget(new QLabel(QStringLiteral("Riga %1 della finestra").arg(i), &finestra));
        auto *casella = new QLineEdit(&finestra);
        if (larghezzaRiga > 0)
            casella->setMinimumWidth(larghezzaRiga);
        riga->addWidget(casella);
        layout->addLayout(riga);
    }
    layout->addStretch(1);
    QToolButton *esci = nullptr;
    if (comandi) {
        auto *riga = new QHBoxLayout;
        riga->addWidget(Kit::Pulsante(&finestra, "cmdSalva", QStringLiteral("Salva")));
        riga->addStretch(1);
        esci = Kit::Pulsante(&finestra, "cmdEsci", QStringLiteral("Esci"));
        riga->addWidget(esci);
        layout->addLayout(riga);
    }
    const QRect schermo(0, 0, 600, 500);
    Kit::SostituisciSchermo(schermo);
    Kit::Adatta(&finestra, minima, Kit::Bordo::Fisso, true);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    const QStringList difetti = DifettiFinestra(&finestra);
    Kit::SostituisciSchermo(QRect());
    QVERIFY2(difetti.isEmpty(), qPrintable(difetti.join(QStringLiteral("; "))));
    // The least size asked is kept as far as the screen lets it.
    if (minima.isValid())
        QVERIFY2(finestra.width() >= qMin(minima.width(), 500) && finestra.height() >= qMin(minima.height(), 400),
                 qPrintable(QStringLiteral("%1x%2").arg(finestra.width()).arg(finestra.height())));
    auto *scorrimento = finestra.findChild<QScrollArea *>(QStringLiteral("scorrimento"));
    QCOMPARE(bool(scorrimento), scorre);
    // The commands show whole in the window, whatever is scrolled to.
    if (esci) {
        QVERIFY(!scorrimento || !scorrimento->isAncestorOf(esci));
        QVERIFY(esci->isVisible());
        const QRect dove(esci->mapTo(&finestra, QPoint()), esci->size());
        QVERIFY2(finestra.rect().contains(dove), qPrintable(QStringLiteral("%1,%2 in %3x%4").arg(dove.x()).arg(dove.y())
                                                                .arg(finestra.width()).arg(finestra.height())));
        QVERIFY(esci->height() >= esci->sizeHint().height());
    }
    if (!scorrimento)
        return;
    // What does not show can be scrolled to; a window that must scroll takes the whole screen in that
    // direction, and no more.
    QScrollBar *orizzontale = scorrimento->horizontalScrollBar();
    QScrollBar *verticale = scorrimento->verticalScrollBar();
    QVERIFY(orizzontale->maximum() > 0 || verticale->maximum() > 0);
    const QWidget *contenuto = scorrimento->widget();
    QCOMPARE(contenuto->width() > scorrimento->viewport()->width(), orizzontale->maximum() > 0);
    QCOMPARE(contenuto->height() > scorrimento->viewport()->height(), verticale->maximum() > 0);
    QVERIFY(contenuto->width() >= contenuto->minimumSizeHint().width());
    QVERIFY(contenuto->height() >= contenuto->minimumSizeHint().height());
}

// The windows are measured at a larger font than the machine's: the offscreen screen is configured before
// the application starts.
int main(int argc, char *argv[])
{
    QTemporaryDir cartella;
    const QString configurazione = cartella.filePath(QStringLiteral("schermo.json"));
    QFile file(configurazione);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // logicalDpi over logicalBaseDpi is the scale of the screen; logicalDpi alone the size of the fonts.
    file.write(QStringLiteral("{\"screens\": [{\"name\": \"prova\", \"x\": 0, \"y\": 0, \"width\": 1366, "
                              "\"height\": 768, \"logicalDpi\": 144, \"logicalBaseDpi\": %1, \"dpr\": 1}]}")
                   .arg(SchermoInScala() ? 96 : 144)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configurazione));
    ApplicazioneKarvelos applicazione(argc, argv);
    TestWindowKit prova;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prova, argc, argv);
}

#include "tst_windowkit.moc"
