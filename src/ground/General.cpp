/*
 * Shared helpers for the windows: the command-line text and debug mode, reading a control's text
 * and checking required fields, opening help, padding, trimming and splitting text, comparing
 * decoding-table codes without regard to A-Z case, turning database values that may be Null into
 * text or numbers, and day-first date checks. The command line is kept in one static slot: text
 * set by ImpostaRigaComando wins over the application's arguments. The first MostraAiuto that
 * finds its help file installs an application-wide event filter, once per run, that keeps the help
 * viewer usable above modal windows.
 */
#include "ground/General.h"

#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace {

// The help viewer stands for the system's help program, which no window of ours could block. A modal
// window opened while the viewer is shown (the selection right after the first-installation topic, a box)
// would leave it unreadable and unclosable: the viewer follows the top modal window as its transient child.
class AiutoNonBloccato : public QObject
{
public:
    using QObject::QObject;

protected:
    // A modal window, other than the viewer, being shown or hidden schedules a re-link through a
    // zero-delay timer, so it runs after the event has been handled. Returning false lets every
    // event go on as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
            const auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && w->windowModality() != Qt::NonModal && w->objectName() != QLatin1String("HelpViewer"))
                QTimer::singleShot(0, this, &AiutoNonBloccato::seguiFinestraModale);
        }
        return false;
    }

private:
    // Each visible, non-modal top-level widget named HelpViewer that has a native window becomes
    // the transient child of the active modal window's handle, or of none when no modal widget is
    // active.
    static void seguiFinestraModale()
    {
        for (QWidget *viewer : QApplication::topLevelWidgets()) {
            if (viewer->objectName() != QLatin1String("HelpViewer") || !viewer->isVisible()
                || viewer->windowModality() != Qt::NonModal || !viewer->windowHandle())
                continue;
            QWindow *aiuto = viewer->windowHandle();
            QWidget *modale = QApplication::activeModalWidget();
            QWindow *padre = modale && modale != viewer ? modale->windowHandle() : nullptr;
            // A window opened while the viewer was active has the viewer as its transient parent: that link is
            // moved to the viewer's own parent, or the chain of transient parents would loop.
            int passi = 0;
            // Walks up from the new parent, at most 64 steps, so a chain that already loops cannot
            // hang. Example: box B opened while viewer V was active has V as its parent; making V
            // follow B would give V→B→V, so B first takes V's old parent, or none when that old
            // parent is B itself.
            for (QWindow *w = padre; w && passi < 64; w = w->transientParent(), ++passi) {
                if (w->transientParent() == aiuto)
                    w->setTransientParent(aiuto->transientParent() != w ? aiuto->transientParent() : nullptr);
            }
            aiuto->setTransientParent(padre);
            if (padre)
                viewer->raise();
        }
    }
};

// Runs once per run, and never when UiScript::enabled() is true or the application is not a
// QApplication. The filter is a child of qApp, which owns it.
void installaAiutoNonBloccato()
{
    static bool installato = false;
    if (installato || UiScript::enabled() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    installato = true;
    qApp->installEventFilter(new AiutoNonBloccato(qApp));
}

// An optional, so text that was set but empty still wins over the arguments.
std::optional<QString> &commandLine()
{
    static std::optional<QString> text;
    return text;
}

// Negative counts throw 5; AllineaTesto and AllineaDxSx reach this when the text is longer than
// the width.
QString blanks(int count)
{
    if (count < 0)
        throw RuntimeError(RuntimeError::InvalidArgument);
    return QString(count, QLatin1Char(' '));
}

// Only ASCII 0-9 count, so signs and blanks fail; an empty text is false.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

// Month names the date recognition accepts besides numbers, full or in three letters.
int monthByName(const QString &text)
{
    // Comparison is in lower case, and any three-letter prefix matches: "MAG" gives 5.
    static const char *const names[] = {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno",
                                        "luglio", "agosto", "settembre", "ottobre", "novembre", "dicembre"};
    const QString t = text.toLower();
    for (int i = 0; i < 12; ++i) {
        const QString name = QLatin1String(names[i]);
        if (t == name || (t.size() == 3 && name.startsWith(t)))
            return i + 1;
    }
    return 0;
}

// The runtime's day-first date recognition of "d/m/y": day and month are swapped when only the
// swapped reading is a date, and month names count.
bool isDate(const QString &dayText, const QString &monthText, const QString &yearText)
{
    const QString d = dayText.trimmed();
    const QString m = monthText.trimmed();
    const QString y = yearText.trimmed();
    // Day of up to 2 digits, year of up to 4; a two-digit year below 30 goes to the 2000s ("29" →
    // 2029), otherwise to the 1900s ("30" → 1930). A three-digit year such as "099" stays 99 and
    // is refused.
    if (!allDigits(d) || !allDigits(y) || y.size() > 4 || d.size() > 2)
        return false;
    int year = y.toInt();
    if (y.size() <= 2)
        year += year < 30 ? 2000 : 1900;
    if (year < 100)
        return false;
    const int day = d.toInt();
    // A numeric month passes when either the day-month or the month-day reading is a valid date;
    // any other month text must be a month name.
    if (allDigits(m) && m.size() <= 2) {
        const int month = m.toInt();
        return QDate(year, month, day).isValid() || QDate(year, day, month).isValid();
    }
    const int month = monthByName(m);
    return month > 0 && QDate(year, month, day).isValid();
}

double asNumber(const QString &text)
{
    double value = 0;
    if (!Convert::readNumber(text, value))
        throw RuntimeError(RuntimeError::TypeMismatch);
    return value;
}

bool checkDate(const QString &testo, const QString &separatore)
{
    QString day, month, year;
    if (separatore.isEmpty()) {
        // The compact form must be exactly 8 characters and the separated one exactly 10. A
        // separated text that splits into fewer than three pieces makes EstraiElemento throw 9.
        if (testo.size() != 8)
            return false;
        day = testo.mid(0, 2);
        month = testo.mid(2, 2);
        year = testo.mid(4, 4);
    } else {
        if (testo.size() != 10)
            return false;
        day = EstraiElemento(testo, separatore, 0);
        month = EstraiElemento(testo, separatore, 1);
        year = EstraiElemento(testo, separatore, 2);
    }
    if (!isDate(day, month, year))
        return false;
    // Rejects readings that passed only when swapped: "12/31/2020" passes isDate through
    // QDate(2020,12,31), but month 31 > 12 gives false. asNumber throws 13 for a piece that is not
    // a number.
    if (asNumber(month) > 12)
        return false;
    const double dayNumber = asNumber(day);
    int maxDay = 31;
    // The month is matched as two-digit text; a 29th of February in a year that is not a leap year
    // has already been refused by isDate's QDate check.
    if (month == QLatin1String("02"))
        maxDay = 29;
    else if (month == QLatin1String("04") || month == QLatin1String("06") || month == QLatin1String("09")
             || month == QLatin1String("11"))
        maxDay = 30;
    if (dayNumber > maxDay)
        return false;
    // Four-digit years before 1900, such as "1850", pass isDate and are refused here.
    return asNumber(year) >= 1900;
}

void nonNumericBox()
{
    MessageBox::show(QStringLiteral("ANOMALIA: parametro non numerico"), MsgButtons::Ok, MsgIcon::Critical,
                     QStringLiteral("NonNull_Num (debug)"));
}

}

QString gTipoInstallazione;
bool gInstallazioneInCorso = false;
bool gPrimaInstallazione = false;

// Arguments are joined with one blank, so an argument holding blanks cannot be told apart later.
void ImpostaRigaComando(const QStringList &argomenti)
{
    commandLine() = argomenti.join(QLatin1Char(' '));
}

// Without an application instance the text is empty; otherwise the arguments without the program's
// own path.
QString RigaComando()
{
    if (commandLine())
        return *commandLine();
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}

bool ModoDebug()
{
    // Exact comparison: "debug" or "DEBUG X" is not debug mode.
    return RigaComando() == QLatin1String("DEBUG");
}

QString VersioneProgramma()
{
#ifdef KARVELOS_VERSION
    return QStringLiteral(KARVELOS_VERSION);
#else
    return QStringLiteral("1.0.0");
#endif
}

// A null control gives "". A widget none of these types match falls back to its "text" property,
// which gives "" when the widget has none.
QString TestoControllo(const QWidget *controllo)
{
    if (!controllo)
        return QString();
    if (auto *w = qobject_cast<const QLineEdit *>(controllo))
        return w->text();
    if (auto *w = qobject_cast<const QComboBox *>(controllo))
        return w->currentText();
    if (auto *w = qobject_cast<const QPlainTextEdit *>(controllo))
        return w->toPlainText();
    if (auto *w = qobject_cast<const QTextEdit *>(controllo))
        return w->toPlainText();
    if (auto *w = qobject_cast<const QAbstractSpinBox *>(controllo))
        return w->text();
    if (auto *w = qobject_cast<const QLabel *>(controllo))
        return w->text();
    if (auto *w = qobject_cast<const QAbstractButton *>(controllo))
        return w->text();
    return controllo->property("text").toString();
}

bool ControllaObbligatorio(QWidget *controllo, const QString &prompt)
{
    if (!TestoControllo(controllo).isEmpty())
        return true;
    // The hourglass is set off before the box appears. A null control also shows the box and
    // returns false, with no focus set.
    Hourglass::set(false);
    MessageBox::show(prompt, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Verifica dati"));
    if (controllo && controllo->isEnabled())
        controllo->setFocus();
    return false;
}

void MostraAiuto(int contesto)
{
    clsFileINI &ini = gFileIni();
    // The shared settings object's current section is saved and put back, so callers that rely on
    // it are undisturbed.
    const QString section = ini.Sezione();
    ini.setSezione(QStringLiteral("Help"));
    QString name = ini.Leggi(QStringLiteral("FILEHELP"), QString());
    ini.setSezione(section);
    // Backslashes become slashes so a name written with Windows separators resolves under the
    // program folder.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = name.isEmpty() ? QString() : ProgramFolder::file(name);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        MessageBox::show(QStringLiteral("File di Aiuto non presente"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("Aiuto"));
        return;
    }
    installaAiutoNonBloccato();
    Help::show(path, contesto);
}

void MsgDebug(const QString &testo)
{
    if (ModoDebug())
        MessageBox::show(testo, MsgButtons::Ok, MsgIcon::None);
}

QString RiempiSpazi(const QVariant &valore, int larghezza)
{
    // Widths outside 0-255 throw 6; a text already longer than the width comes back unchanged.
    // RiempiSpazi(42, 5) gives "   42".
    if (larghezza < 0 || larghezza > 255)
        throw RuntimeError(RuntimeError::Overflow);
    QString text = Convert::toText(valore);
    while (text.size() < larghezza)
        text.prepend(QLatin1Char(' '));
    return text;
}

QString RiempiCon(const QString &testo, int larghezza, const QString &riempimento)
{
    // An empty fill would never reach the width: the text comes back as it is.
    if (riempimento.isEmpty())
        return testo;
    QString text = testo;
    // A fill longer than one character can overshoot: RiempiCon("7", 4, "ab") gives "ab7" (3),
    // then "abab7" (5).
    while (text.size() < larghezza)
        text.prepend(riempimento);
    return text;
}

QString AllineaTesto(const QString &testo, int larghezza)
{
    // The blanks count uses the trimmed length but the untrimmed text is kept: AllineaTesto("
    // ab", 4) gives two blanks plus "  ab".
    return blanks(larghezza - TogliSpazi(QStringView(testo)).size()) + testo;
}

QString AllineaDxSx(const QString &testo, int larghezza, const QString &modo)
{
    // The width check comes first, so a text longer than the width throws 5 even with an unknown
    // mode.
    const QString fill = blanks(larghezza - testo.size());
    if (modo == QLatin1String("dx"))
        return fill + testo;
    if (modo == QLatin1String("sx"))
        return testo + fill;
    return QString();
}

QString TroncaTesto(const QString &testo, int massimo)
{
    if (massimo < 0)
        throw RuntimeError(RuntimeError::InvalidArgument);
    if (testo.size() <= massimo)
        return testo;
    // The result can be massimo + 3 characters long.
    return testo.left(massimo) + QStringLiteral("...");
}

bool StessoCodice(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    // Only ASCII letters are folded: 'à' and 'À' stay different.
    auto piccola = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (piccola(a[i].unicode()) != piccola(b[i].unicode()))
            return false;
    return true;
}

QString ChiaveCodice(QStringView codice)
{
    QString chiave = codice.toString();
    for (QChar &c : chiave)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    return chiave;
}

int IndiceVoceCodice(const QStringList &voci, const QString &voce, QStringView separatore)
{
    const int esatta = int(voci.indexOf(voce));
    if (esatta >= 0)
        return esatta;
    // On no exact match, the code is the part before the first separator (the whole item when
    // there is none). A candidate must have the same length, the same rest, and a code equal to it
    // ignoring case: stored "sl - Sale" finds "SL - Sale".
    const qsizetype fine = voce.indexOf(separatore);
    const QStringView codice = QStringView(voce).left(fine < 0 ? voce.size() : fine);
    const QStringView resto = QStringView(voce).mid(codice.size());
    for (int i = 0; i < voci.size(); ++i) {
        const QStringView v(voci.at(i));
        if (v.size() == voce.size() && v.mid(codice.size()) == resto && StessoCodice(v.left(codice.size()), codice))
            return i;
    }
    return -1;
}

QStringView TogliSpazi(QStringView testo)
{
    qsizetype inizio = 0;
    qsizetype fine = testo.size();
    // Only ' ' is removed; a text of blanks alone gives an empty view.
    while (inizio < fine && testo[inizio] == QLatin1Char(' '))
        ++inizio;
    while (fine > inizio && testo[fine - 1] == QLatin1Char(' '))
        --fine;
    return testo.mid(inizio, fine - inizio);
}

QString TogliSpazi(const QString &testo)
{
    const QStringView senzaSpazi = TogliSpazi(QStringView(testo));
    // Without blanks to drop, the text itself: no copy.
    return senzaSpazi.size() == testo.size() ? testo : senzaSpazi.toString();
}

QString TogliACapo(const QString &testo)
{
    QString text = testo;
    // Each character is replaced on its own, so a CR LF pair becomes two blanks.
    for (QChar &c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

QString SostituisciTesto(const QString &testo, const QString &cerca, const QString &sostituto)
{
    // An empty cerca, or a text that does not contain it, returns the text unchanged.
    if (cerca.isEmpty() || !testo.contains(cerca, Qt::CaseSensitive))
        return testo;
    return testo.split(cerca, Qt::KeepEmptyParts, Qt::CaseSensitive).join(sostituto);
}

QString RaddoppiaApici(const QVariant &valore)
{
    QString text = Convert::toText(valore);
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString EstraiElemento(const QString &testo, const QString &delimitatore, int indice)
{
    // An empty text gives "" for any index, even a negative one, without throwing. An empty
    // delimiter makes the whole text piece 0.
    if (testo.isEmpty())
        return QString();
    const QStringList pieces = delimitatore.isEmpty()
                                   ? QStringList{testo}
                                   : testo.split(delimitatore, Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (indice < 0 || indice >= pieces.size())
        throw RuntimeError(RuntimeError::SubscriptOutOfRange);
    return TogliSpazi(pieces.at(indice));
}

QString TestoDopoTrattino(const QVariant &valore)
{
    const QString text = Convert::toText(valore);
    if (text.isEmpty())
        return QString();
    // p is 0 without a '-'. right(count) skips the '-' and the character after it: "01- Roma"
    // gives p = 3, count = 8 - 3 - 1 = 4, result "Roma". With "AB-", count is -1 and 5 is thrown.
    const int p = text.indexOf(QLatin1Char('-')) + 1;
    const int count = text.size() - p - 1;
    if (count < 0)
        throw RuntimeError(RuntimeError::InvalidArgument);
    return TogliSpazi(text.right(count));
}

QString NonNull_Str(const QVariant &valore)
{
    if (Convert::isNull(valore))
        return QString();
    // Texts keep their blanks; other types are converted and then trimmed.
    if (valore.typeId() == QMetaType::QString)
        return valore.toString();
    return TogliSpazi(Convert::toText(valore));
}

qint16 NonNull_Num(const QVariant &valore)
{
    if (Convert::isNull(valore))
        return 0;
    // A non-numeric value shows the box and gives 0 instead of throwing.
    if (!Convert::isNumeric(valore)) {
        nonNumericBox();
        return 0;
    }
    return Convert::toInteger(Convert::toDouble(valore));
}

double NonNull_Dbl(const QVariant &valore)
{
    if (Convert::isNull(valore))
        return 0;
    if (!Convert::isNumeric(valore)) {
        nonNumericBox();
        return 0;
    }
    return Convert::toDouble(valore);
}

bool ControllaDataS(const QString &testo, const QString &separatore)
{
    try {
        return checkDate(testo, separatore);
    } catch (const RuntimeError &e) {
        MessageBox::show(QStringLiteral("Errore in Modulo.General::ControllaDataS :") + QString::number(e.number())
                             + QStringLiteral(" - ") + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("ERRORE"));
        return false;
    }
}
