/*
 * Helpers the tests share for building and opening a test database, setting the program's global
 * state and checking widgets. The TestDatabase functions create a database from the schema with
 * one fixed password and optionally run SQL rows into it. They then open it as the program's
 * CorsiDB and set the globals that the windows read for the current application. The free
 * functions after the namespace measure widgets: whether a line edit's text fits, the contrast of
 * a widget's text against its background, which disabled boxes are hard to read, and where the
 * keyboard focus goes when keys are pressed.
 */
#include "TestDatabase.h"

#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/General.h"
#include "ground/ModDomande.h"
#include "ground/Schema.h"
#include "import/Anagrafiche.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace TestDatabase {

QString password()
{
    return QStringLiteral("prova");
}

QString create(const TestProgramFolder &folder, const QString &rows)
{
    const QString path = folder.file(QStringLiteral("KARVELOS.mdb"));
    // The rows run through a separate Connection that is closed before returning, so the file is
    // left free for open() or the test.
    Schema::createDatabase(path, password());
    // An empty rows string leaves the database as the schema creates it.
    if (!rows.isEmpty()) {
        Connection db;
        db.open(path, password());
        db.executeScript(rows);
        db.close();
    }
    return path;
}

void open(const QString &path)
{
    CorsiDB.open(path, password());
    // RicollegaComandi runs only once CorsiDB has the new database open.
    RicollegaComandi();
}

QString createAndOpen(const TestProgramFolder &folder, const QString &rows)
{
    const QString path = create(folder, rows);
    open(path);
    return path;
}

void useSettingsFile(const TestProgramFolder &folder)
{
    // A fresh copy from resources, then the program's settings object is pointed at it.
    folder.copyResource(QStringLiteral("KARVELOS.INI"));
    gFileIni().setNomeFile(folder.file(QStringLiteral("KARVELOS.INI")));
}

QString sampleOperator()
{
    return QStringLiteral(
        "INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('A', 12, 'FORMAZIONE ROSSI SRL');\n");
}

void setApplication(qint32 numDoma, bool printed)
{
    gNumDoma = numDoma;
    gGrupOpe = QStringLiteral("A");
    gOperatore = QStringLiteral("12");
    gDenominazioneOP = QStringLiteral("FORMAZIONE ROSSI SRL");
    // The filter matches sampleOperator's group A and operator 12; setApplication(100, false)
    // gives "GrupOpe='A' AND Operatore=12 AND NumDoma=100".
    gWhereDomanda = QStringLiteral("GrupOpe='A' AND Operatore=12 AND NumDoma=%1").arg(numDoma);
    gDomandaStampata = printed;
}

QString componentTypes()
{
    return QStringLiteral("INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('SL', 'SEDE LEGALE');\n"
                          "INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('SO', 'SEDE OPERATIVA');\n"
                          "INSERT INTO TipoCompo (TipoCompo, Descrizione) VALUES ('UO', 'SEDE OCCASIONALE');\n");
}

void loadSampleRegistry(const TestProgramFolder &folder)
{
    for (const char *nome : {"oper.tx1", "compo.tx1", "sediocc.tx1", "sediutil.tx1"}) {
        const QString destinazione = folder.file(QLatin1String(nome));
        // Any old copy is removed first, because QFile::copy does not overwrite; a missing source
        // throws DbError before anything is loaded.
        QFile::remove(destinazione);
        if (!QFile::copy(resourcesDir() + QStringLiteral("/../tools/region-server/data/") + QLatin1String(nome),
                         destinazione))
            throw DbError(DbErr::GeneralFailure, QStringLiteral("sample registry file missing: ") + QLatin1String(nome));
    }
    CaricaAnagrafiche(nullptr);
}

void insertApplication(qint32 numDoma, const QString &group, int operatore)
{
    // PROV is always '888', and Domanda takes the same number as NumDoma.
    CorsiDB.execute(QStringLiteral("INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) "
                                   "VALUES (?, ?, ?, '888', ?)"),
                    {numDoma, group, operatore, numDoma});
    gNumDoma = numDoma;
    gGrupOpe = group;
    gOperatore = QString::number(operatore);
    gDomandaStampata = false;
    // As the insertion does: the operator's filter while the application is completed.
    gWhereDomanda = QStringLiteral("GrupOpe='%1' AND Operatore=%2").arg(group).arg(operatore);
    // The record set is closed before CompletaNuovaDomanda and again after it, so it does not stay
    // open under the operator-only filter.
    DE.rsDomande.close();
    CompletaNuovaDomanda();
    DE.rsDomande.close();
    // The denomination comes from the stored application, not from a value passed in.
    gDenominazioneOP = CorsiDB.scalar(QStringLiteral("SELECT DenominazioneOP FROM Domande WHERE NumDoma = ?"),
                                      {numDoma}).toString();
    // The final filter adds the number; group "A", operator 12 and numDoma 5 give "GrupOpe='A' AND
    // Operatore=12 AND NumDoma=5".
    gWhereDomanda = QStringLiteral("GrupOpe='%1' AND Operatore=%2 AND NumDoma=%3").arg(group).arg(operatore).arg(numDoma);
}

} // namespace TestDatabase

// Fits when the text's pixel width is at most the content rectangle's width, less the text margins
// and 2 px on each side.
bool TestoIntero(const QLineEdit *casella)
{
    QStyleOptionFrame opzione;
    opzione.initFrom(casella);
    opzione.lineWidth = casella->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opzione, casella);
    const QRect interno = casella->style()->subElementRect(QStyle::SE_LineEditContents, &opzione, casella);
    const QMargins margini = casella->textMargins();
    return casella->fontMetrics().horizontalAdvance(casella->text())
           <= interno.width() - margini.left() - margini.right() - 2 * 2;
}

namespace {
double luminanza(const QColor &colore)
{
    // Converts an sRGB channel to linear light, then weights the channels as the WCAG relative
    // luminance does.
    const auto lineare = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lineare(colore.redF()) + 0.7152 * lineare(colore.greenF()) + 0.0722 * lineare(colore.blueF());
}
}

double ContrastoTesto(const QWidget *casella)
{
    // A closed list draws its text on the button colour; a box on the base colour.
    const auto *lista = qobject_cast<const QComboBox *>(casella);
    const bool pulsante = lista && !lista->isEditable();
    // A disabled widget is measured with the disabled colour group, the colours it is really drawn
    // with.
    const QPalette::ColorGroup gruppo = casella->isEnabled() ? QPalette::Active : QPalette::Disabled;
    const double testo = luminanza(casella->palette().color(gruppo, pulsante ? QPalette::ButtonText : QPalette::Text));
    const double fondo = luminanza(casella->palette().color(gruppo, pulsante ? QPalette::Button : QPalette::Base));
    // The WCAG contrast ratio ranges from 1 to 21; white on black gives (1 + 0.05) / (0 + 0.05) =
    // 21.
    return (qMax(testo, fondo) + 0.05) / (qMin(testo, fondo) + 0.05);
}

QStringList ValoriIlleggibili(const QWidget *finestra)
{
    QStringList nomi;
    for (const QWidget *w : finestra->findChildren<QWidget *>()) {
        const bool casella = qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
                             || qobject_cast<const QPlainTextEdit *>(w);
        // Only disabled line edits, combo boxes and plain text edits are checked, and those below
        // 4.5:1 are listed by object name.
        if (casella && !w->isEnabled() && ContrastoTesto(w) < 4.5)
            nomi << w->objectName();
    }
    return nomi;
}

void PremiTasto(QWidget *w, Qt::Key tasto, Qt::KeyboardModifiers modificatori, bool tenuto)
{
    // A plain press is one click; a held key sends a press, then three auto-repeat release and
    // press pairs, then the final release.
    if (!tenuto) {
        QTest::keyClick(w, tasto, modificatori);
        return;
    }
    QTest::keyPress(w, tasto, modificatori);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent lasciato(QEvent::KeyRelease, tasto, modificatori, QString(), true);
        QApplication::sendEvent(w, &lasciato);
        QKeyEvent ripetuto(QEvent::KeyPress, tasto, modificatori, QString(), true);
        QApplication::sendEvent(w, &ripetuto);
    }
    QTest::keyRelease(w, tasto, modificatori);
}

QStringList UsciteDallaGriglia(QWidget *finestra, const char *griglia)
{
    auto *elenco = finestra->findChild<QAbstractItemView *>(QLatin1String(griglia));
    // A missing grid or a window never exposed gives the one-entry list "no grid shown".
    if (!elenco || !QTest::qWaitForWindowExposed(finestra))
        return {QStringLiteral("no grid shown")};
    finestra->activateWindow();
    const QModelIndex prima = elenco->model()->index(0, 0);
    elenco->setCurrentIndex(prima);
    QStringList uscite;
    // Tab and then Shift+Tab, each starting from the grid on its first row. The name of the widget
    // holding focus is recorded after each key, or an empty string if none has it. Two names in
    // the list mean focus left the grid both ways, and "row moved" is added if the keys moved the
    // current cell instead.
    for (const Qt::Key tasto : {Qt::Key_Tab, Qt::Key_Backtab}) {
        elenco->setFocus();
        QTest::keyClick(elenco, tasto, tasto == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        uscite.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    if (elenco->currentIndex() != prima)
        uscite.append(QStringLiteral("row moved"));
    return uscite;
}
