#include "platform/MessageBox.h"
#include "platform/LineEnds.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QQueue>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace {
struct Script {
    bool enabled = false;
    QQueue<MsgResult> answers;
    QQueue<QString> files;
    QList<ShownBox> boxes;
    QStringList urls;
    bool urlsFail = false;
    QList<int> help;
    QStringList plainTexts;
    QStringList htmlPages;
    std::function<void(const ShownBox &)> observer;
};
Script &script()
{
    static Script s;
    return s;
}
bool busy = false;

QList<MsgResult> buttonsOf(MsgButtons b)
{
    switch (b) {
    case MsgButtons::Ok: return {MsgResult::Ok};
    case MsgButtons::OkCancel: return {MsgResult::Ok, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::CancelTryContinue: return {MsgResult::Cancel, MsgResult::TryAgain, MsgResult::Continue};
    }
    return {MsgResult::Ok};
}

QMessageBox::StandardButton toStandard(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok: return QMessageBox::Ok;
    case MsgResult::Cancel: return QMessageBox::Cancel;
    case MsgResult::Yes: return QMessageBox::Yes;
    case MsgResult::No: return QMessageBox::No;
    case MsgResult::Retry: return QMessageBox::Retry;
    case MsgResult::Abort: return QMessageBox::Abort;
    case MsgResult::Ignore: return QMessageBox::Ignore;
    // No standard buttons of their own: the nearest roles, never twice in one box.
    case MsgResult::TryAgain: return QMessageBox::Retry;
    case MsgResult::Continue: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// Paths and web addresses are read whole, on a line of their own or inside a sentence: their characters are
// bound together (blanks that do not break, a word joiner after each sign a line may break at), so the box
// grows to show each on one line while the words around it wrap at the box's width as usual. One wider than
// the box may ever grow breaks only after a slash that ends a folder's name, never inside a name.
bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QChar(0x00AB) || c == QChar(0x00BB);
}

// Where the quote at line[open] closes: at the first closing quote followed by a blank, a sign or the end of
// the line (an apostrophe inside a name is followed by a letter). -1 when it is no opening quote or none
// closes it.
qsizetype closingQuote(const QString &line, qsizetype open)
{
    const QChar c = line.at(open);
    if (!isQuote(c) || c == QChar(0x00BB))
        return -1;
    const QChar closing = c == QChar(0x00AB) ? QChar(0x00BB) : c;
    for (qsizetype k = open + 1; k < line.size(); ++k)
        if (line.at(k) == closing && (k + 1 == line.size() || !line.at(k + 1).isLetterOrNumber()))
            return k;
    return -1;
}

struct PathSpan {
    qsizetype from;
    qsizetype to;
};

// Where the paths of a line stand. A path starts a word with a slash, a drive or an address's scheme
// ("https://"). A quoted one runs from its opening quote to its closing one, blanks and all. Any other runs
// to the end of the last word holding a slash before the next path or the end of the line; alone on its
// line it is the whole line. Either takes the signs that end its sentence.
QList<PathSpan> pathsIn(const QString &line)
{
    static const QRegularExpression start(
        QStringLiteral("(?<![^\\s\"'(\\[\u00AB])(?:[A-Za-z][A-Za-z0-9+.-]*://|[A-Za-z]:[\\\\/]|[\\\\/](?=\\S))"));
    static const QRegularExpression separator(QStringLiteral("[\\\\/]"));
    static const QRegularExpression blank(QStringLiteral("\\s"));
    QList<qsizetype> starts;
    for (auto it = start.globalMatch(line); it.hasNext();)
        starts.append(it.next().capturedStart());
    QList<PathSpan> spans;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        qsizetype from = starts.at(i);
        if (!spans.isEmpty() && from < spans.last().to)
            continue; // a slash after a blank inside a quoted path
        const qsizetype next = i + 1 < starts.size() ? starts.at(i + 1) : line.size();
        const qsizetype closing = from > 0 ? closingQuote(line, from - 1) : -1;
        qsizetype to;
        if (closing >= 0) {
            --from;
            const qsizetype end = line.indexOf(blank, closing);
            to = end < 0 ? line.size() : end;
        } else if (line.left(from).trimmed().isEmpty() && next == line.size()) {
            to = line.size();
        } else {
            const qsizetype end = line.indexOf(blank, line.lastIndexOf(separator, next - 1));
            to = end < 0 ? next : qMin(end, next);
        }
        while (to > from && line.at(to - 1).isSpace())
            --to;
        spans.append({from, to});
    }
    return spans;
}

// A line of a long path may end after the separator at path[i] when it closes a folder's name and more of the
// path follows: never after the leading one, those of "//" and "C:\", or one before the closing quote.
bool mayBreakAfter(const QString &path, qsizetype i)
{
    if (!isSeparator(path.at(i)) || i == 0 || i + 1 >= path.size())
        return false;
    const QChar before = path.at(i - 1), after = path.at(i + 1);
    return !isSeparator(before) && before != QLatin1Char(':') && !isQuote(before) && !isSeparator(after)
           && !isQuote(after) && !after.isSpace();
}

QString bindPath(const QString &path, bool breakAtSlashes)
{
    QString bound;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char(' ')) {
            bound += QChar(0x00A0);
            continue;
        }
        bound += c;
        if (breakAtSlashes && mayBreakAfter(path, i))
            bound += QChar(0x200B);
        else if (!c.isLetterOrNumber())
            bound += QChar(0x2060);
    }
    return bound;
}

// The widest a path may be and still stand on one line of a box: QMessageBox's own limit on its width, less
// its icon and margins.
int widestPath()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    return (screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000)) - 120;
}

QString keepPathsWhole(const QString &lines, const QFont &font)
{
    const int widest = widestPath();
    const QFontMetrics fm(font);
    QStringList out;
    for (QString line : lines.split(QLatin1Char('\n'))) {
        const QList<PathSpan> spans = pathsIn(line);
        // From the last to the first, so that the positions before each stay true.
        for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
            const QString path = line.mid(it->from, it->to - it->from);
            line.replace(it->from, path.size(), bindPath(path, fm.horizontalAdvance(path) > widest));
        }
        out.append(line);
    }
    return out.join(QLatin1Char('\n'));
}

QString italianCaption(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok: return QStringLiteral("OK");
    case MsgResult::Cancel: return QStringLiteral("Annulla");
    case MsgResult::Yes: return QStringLiteral("Sì");
    case MsgResult::No: return QStringLiteral("No");
    case MsgResult::Retry: return QStringLiteral("Riprova");
    case MsgResult::Abort: return QStringLiteral("Interrompi");
    case MsgResult::Ignore: return QStringLiteral("Ignora");
    case MsgResult::TryAgain: return QStringLiteral("Riprova");
    case MsgResult::Continue: return QStringLiteral("Continua");
    }
    return QString();
}
}

namespace MessageBox {

QString programTitle()
{
    return QStringLiteral("KARVELOS");
}

MsgResult show(const QString &text, MsgButtons buttons, MsgIcon icon, const QString &title, int defaultButton)
{
    const QList<MsgResult> choices = buttonsOf(buttons);
    const int def = (defaultButton >= 1 && defaultButton <= choices.size()) ? defaultButton - 1 : 0;
    ShownBox box{title.isEmpty() ? programTitle() : title, text, icon, buttons, choices.at(def)};
    Script &s = script();
    if (s.enabled) {
        if (!s.answers.isEmpty()) {
            MsgResult a = s.answers.dequeue();
            // An answer the box does not offer is a fault of the test: keep it visible.
            if (!choices.contains(a))
                qWarning("UiScript: answer not offered by box \"%s\"", qPrintable(text));
            box.answer = a;
        }
        s.boxes.append(box);
        if (s.observer)
            s.observer(box);
        return box.answer;
    }

    const bool wasBusy = busy;
    if (wasBusy)
        Hourglass::set(false);
    QMessageBox mb(QApplication::activeWindow());
    mb.setWindowTitle(box.title);
    // The program's texts break lines with CR LF; the box wants bare LF.
    const QString lines = QString(text).replace(crlf, QStringLiteral("\n"));
    mb.setText(keepPathsWhole(lines, mb.font()));
    switch (icon) {
    case MsgIcon::None: mb.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Critical: mb.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: mb.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: mb.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: mb.setIcon(QMessageBox::Information); break;
    }
    QList<QPair<QAbstractButton *, MsgResult>> made;
    for (MsgResult r : choices) {
        QPushButton *b = mb.addButton(toStandard(r));
        b->setText(italianCaption(r));
        made.append({b, r});
    }
    mb.setDefaultButton(qobject_cast<QPushButton *>(made.at(def).first));
    if (choices.contains(MsgResult::Cancel))
        mb.setEscapeButton(toStandard(MsgResult::Cancel));
    mb.exec();
    MsgResult result = choices.contains(MsgResult::Cancel) ? MsgResult::Cancel : choices.last();
    for (const auto &p : made)
        if (mb.clickedButton() == p.first)
            result = p.second;
    if (wasBusy)
        Hourglass::set(true);
    return result;
}

void info(const QString &text, const QString &title)
{
    show(text, MsgButtons::Ok, MsgIcon::Information, title);
}

void critical(const QString &text, const QString &title)
{
    show(text, MsgButtons::Ok, MsgIcon::Critical, title);
}

void exclamation(const QString &text, const QString &title)
{
    show(text, MsgButtons::Ok, MsgIcon::Exclamation, title);
}

bool askYesNo(const QString &text, const QString &title, MsgIcon icon, int defaultButton)
{
    return show(text, MsgButtons::YesNo, icon, title, defaultButton) == MsgResult::Yes;
}

namespace {
// A server page is data: what it would run or fetch is dropped before Qt lays it out.
QString paginaInnocua(const QString &html)
{
    static const QRegularExpression attivi(
        QStringLiteral("<(script|object|embed|iframe|applet)\\b.*?(</\\1\\s*>|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString pulita = html;
    pulita.remove(attivi);
    return pulita;
}

class DocumentoInnocuo : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

class PaginaInnocua : public QTextBrowser
{
public:
    explicit PaginaInnocua(QWidget *parent) : QTextBrowser(parent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};
}

QString htmlPageText(const QString &html)
{
    DocumentoInnocuo documento;
    documento.setHtml(paginaInnocua(html));
    return documento.toPlainText();
}

namespace {
// The program's own modal viewer: the given view above a "Chiudi" button.
void mostraVisore(const QString &nome, const QString &title, const std::function<QWidget *(QWidget *)> &vista)
{
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(nome);
    dlg.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(vista(&dlg));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Chiudi"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.resize(700, 500);
    dlg.exec();
}
}

void showHtmlPage(const QString &title, const QString &html)
{
    Script &s = script();
    if (s.enabled) {
        s.htmlPages.append(html);
        return;
    }
    mostraVisore(QStringLiteral("HtmlPageViewer"), title, [&html](QWidget *dlg) {
        auto *view = new PaginaInnocua(dlg);
        view->setHtml(paginaInnocua(html));
        return view;
    });
}

void showPlainText(const QString &title, const QString &text)
{
    Script &s = script();
    if (s.enabled) {
        s.plainTexts.append(text);
        return;
    }
    mostraVisore(QStringLiteral("PlainTextViewer"), title, [&text](QWidget *dlg) {
        auto *view = new QPlainTextEdit(dlg);
        view->setReadOnly(true);
        view->setPlainText(text);
        return view;
    });
}

}

namespace UiLanguage {

bool useItalian()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    static bool installed = false;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    installed = translator->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                && QCoreApplication::installTranslator(translator);
    if (!installed)
        delete translator;
    return installed;
}

}

namespace FileDialog {

namespace {

const QLocale italian(QLocale::Italian, QLocale::Italy);
const QString dateFormat = QStringLiteral("d MMM yyyy HH:mm");

// Qt's file list writes sizes and dates in the machine's locale (QLocale::system(), whatever the default
// locale), and a folder's type with a word its Italian translations lack: these are written again in Italian.
class ItalianColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() >= 1 && index.column() <= 3) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 3)
                return italian.toString(files->lastModified(source), dateFormat);
            if (index.column() == 2 && files->isDir(source))
                return QStringLiteral("Cartella");
            if (index.column() == 1 && !files->isDir(source))
                return italian.formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QString chooseFile(QWidget *parent, const QString &title, const QString &dir, const QString &filter,
                   QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    // The platform's own dialog would speak the machine's language.
    QFileDialog dialog(parent, title, dir, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly, mode == QFileDialog::Directory);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setLocale(italian);
    dialog.setProxyModel(new ItalianColumns(&dialog));
    // The columns are sized for English headings and dates: size and date get the room of their Italian
    // heading and of the longest size and date, the type that of its texts; the names take what is left.
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        const QFontMetrics fm = details->fontMetrics();
        const QString longest[] = {QString(), italian.formattedDataSize(1023 * 1024 * 1024), QString(),
                                   italian.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59)), dateFormat)};
        for (int column = 1; column < qMin(header->count(), 4); ++column) {
            int width = header->sectionSizeHint(column);
            if (!longest[column].isEmpty())
                width = qMax(width, fm.horizontalAdvance(longest[column]) + 2 * fm.averageCharWidth());
            header->resizeSection(column, width);
        }
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        // A type is a phrase of the system's file types ("Archivio zip"), known only once the folder is read.
        // Its room comes on top of the names', not out of it: the dialog grows until the names fit, as far
        // as the screen. The widths are compared afresh each time, since the folder may be read before or
        // after the dialog has its size, and again after a change of filter.
        if (header->count() > 2) {
            header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
            auto fit = [&dialog, details, header] {
                int needed = static_cast<const QAbstractItemView *>(details)->sizeHintForColumn(0);
                for (int c = 1; c < header->count(); ++c)
                    if (!header->isSectionHidden(c))
                        needed += header->sectionSize(c);
                const QRect screen = dialog.screen()->availableGeometry();
                const int extra = qMin(needed - details->viewport()->width(),
                                       screen.width() - dialog.frameGeometry().width());
                if (extra <= 0)
                    return;
                dialog.resize(dialog.width() + extra, dialog.height());
                if (dialog.isVisible()) {
                    const QRect frame = dialog.frameGeometry();
                    const int left = qBound(screen.left(), frame.left() - extra / 2, screen.right() + 1 - frame.width());
                    dialog.move(left, frame.top());
                }
            };
            QObject::connect(header, &QHeaderView::sectionResized, &dialog, [&dialog, fit](int section, int, int) {
                if (section != 0)
                    QTimer::singleShot(0, &dialog, fit);
            });
            QObject::connect(details->model(), &QAbstractItemModel::rowsInserted, &dialog,
                             [&dialog, fit] { QTimer::singleShot(0, &dialog, fit); });
            // Another filter shows other names without inserting rows: the list is laid out again.
            QObject::connect(details->model(), &QAbstractItemModel::layoutChanged, &dialog,
                             [&dialog, fit] { QTimer::singleShot(0, &dialog, fit); });
            QTimer::singleShot(0, &dialog, fit);
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

}

static QString scripted(bool &used)
{
    Script &s = script();
    used = s.enabled;
    if (!s.enabled)
        return QString();
    return s.files.isEmpty() ? QString() : s.files.dequeue();
}

QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    bool used = false;
    QString r = scripted(used);
    if (used)
        return r;
    return chooseFile(parent, title, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

QString getSaveFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    bool used = false;
    QString r = scripted(used);
    if (used)
        return r;
    return chooseFile(parent, title, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

QString getExistingDirectory(QWidget *parent, const QString &title, const QString &dir)
{
    bool used = false;
    QString r = scripted(used);
    if (used)
        return r;
    return chooseFile(parent, title, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen);
}

}

namespace Desktop {

bool openUrl(const QString &url)
{
    Script &s = script();
    if (s.enabled) {
        s.urls.append(url);
        return !s.urlsFail;
    }
    const QUrl u = QFileInfo::exists(url) ? QUrl::fromLocalFile(url) : QUrl(url);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(u);
    // Started detached, the opener would count as success even when it finds no browser. It ends at once
    // with an error when it has nothing to open the address with; when it opens a browser it either ends
    // with 0 or stays with the browser, and is left to run.
    auto *apertura = new QProcess(QCoreApplication::instance());
    apertura->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    apertura->setStandardOutputFile(QProcess::nullDevice());
    apertura->start(opener, {u.toString(QUrl::FullyEncoded)});
    if (!apertura->waitForStarted()) {
        apertura->deleteLater();
        return false;
    }
    if (!apertura->waitForFinished(3000)) {
        QObject::connect(apertura, &QProcess::finished, apertura, &QObject::deleteLater);
        return true;
    }
    apertura->deleteLater();
    return apertura->exitStatus() == QProcess::NormalExit && apertura->exitCode() == 0;
}

}

namespace Help {

void show(const QString &helpFile, int context)
{
    Script &s = script();
    if (s.enabled) {
        s.help.append(context);
        return;
    }
    static QDialog *viewer = nullptr;
    static QTextBrowser *browser = nullptr;
    if (!viewer) {
        viewer = new QDialog(nullptr);
        viewer->setObjectName(QStringLiteral("HelpViewer"));
        viewer->setWindowTitle(QStringLiteral("Guida di KARVELOS"));
        auto *layout = new QVBoxLayout(viewer);
        browser = new QTextBrowser(viewer);
        browser->setOpenExternalLinks(false);
        layout->addWidget(browser);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, viewer);
        buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Chiudi"));
        QObject::connect(buttons, &QDialogButtonBox::rejected, viewer, &QDialog::reject);
        layout->addWidget(buttons);
        viewer->resize(640, 480);
    }
    // F1 in a modal window: a viewer that is not modal itself would be blocked by that window and
    // could be neither read nor closed.
    const Qt::WindowModality modality =
        QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal;
    if (viewer->windowModality() != modality) {
        viewer->hide();
        viewer->setWindowModality(modality);
    }
    browser->setSource(QUrl::fromLocalFile(helpFile));
    browser->scrollToAnchor(QString::number(context));
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

}

namespace Hourglass {

void set(bool on)
{
    if (on == busy)
        return;
    busy = on;
    if (script().enabled || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

bool isBusy()
{
    return busy;
}

}

namespace UiScript {

void enable(bool on)
{
    script().enabled = on;
}
bool enabled()
{
    return script().enabled;
}
void answerNext(MsgResult answer)
{
    script().answers.enqueue(answer);
}
void answerNext(std::initializer_list<MsgResult> answers)
{
    for (MsgResult a : answers)
        script().answers.enqueue(a);
}
void fileNext(const QString &path)
{
    script().files.enqueue(path);
}
void clear()
{
    Script &s = script();
    s.answers.clear();
    s.files.clear();
    s.boxes.clear();
    s.urls.clear();
    s.urlsFail = false;
    s.help.clear();
    s.plainTexts.clear();
    s.htmlPages.clear();
    s.observer = nullptr;
    busy = false;
}
const QList<ShownBox> &boxes()
{
    return script().boxes;
}
ShownBox lastBox()
{
    return script().boxes.isEmpty() ? ShownBox{} : script().boxes.last();
}
int pendingAnswers()
{
    return script().answers.size();
}
QStringList openedUrls()
{
    return script().urls;
}
void failOpeningUrls(bool fail)
{
    script().urlsFail = fail;
}
QStringList htmlPagesShown()
{
    return script().htmlPages;
}
QList<int> helpShown()
{
    return script().help;
}
QStringList plainTextsShown()
{
    return script().plainTexts;
}
void setBoxObserver(std::function<void(const ShownBox &)> observer)
{
    script().observer = std::move(observer);
}

}
