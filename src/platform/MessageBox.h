#pragma once
// The one seam for message boxes, file dialogs, opening web addresses, the help viewer and the
// hourglass pointer. Tests switch on scripting: boxes then answer from a queue and are recorded.
#include <QList>
#include <functional>
#include <initializer_list>
#include <QString>
#include <QStringList>

class QWidget;

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore, CancelTryContinue };
enum class MsgResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore, TryAgain, Continue };

struct ShownBox {
    QString title;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult answer = MsgResult::Ok;
};

namespace MessageBox {
// The title of boxes that give none of their own.
QString programTitle();

// defaultButton: 1-based index of the button that Enter presses (the platform's vbDefaultButtonN).
MsgResult show(const QString &text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
               const QString &title = QString(), int defaultButton = 1);

// Shorthands.
void info(const QString &text, const QString &title = QString());
void critical(const QString &text, const QString &title = QString());
void exclamation(const QString &text, const QString &title = QString());
bool askYesNo(const QString &text, const QString &title = QString(), MsgIcon icon = MsgIcon::Question,
              int defaultButton = 1);

// The plain-text viewer of the program (server error pages, logs): modal, never a browser.
void showPlainText(const QString &title, const QString &text);
// Shows an HTML page a server sent as formatted text in the program's own viewer: Qt rich text with its
// scripts dropped, no resource loaded (pictures, style sheets, remote or local) and links never followed.
void showHtmlPage(const QString &title, const QString &html);
// The text of such a page as the viewer shows it.
QString htmlPageText(const QString &html);
}

namespace UiLanguage {
// Qt's own texts and formats (standard buttons and dialogs, the file lists of the file dialogs) in Italian
// whatever the machine's locale: loads Qt's Italian translations and makes Italian the default locale.
// Call once the application object exists. False when Qt's Italian translations are not installed.
bool useItalian();
}

namespace FileDialog {
// Qt's own file dialog, in Italian whatever the machine's locale (see UiLanguage): dates read "13 dic 2023".
// An empty result means the user cancelled.
QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter);
QString getSaveFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter);
QString getExistingDirectory(QWidget *parent, const QString &title, const QString &dir);
}

namespace Desktop {
// Opens a web address or a local file with the system's viewer.
bool openUrl(const QString &url);
}

namespace Help {
// Shows topic `context` of the HTML help file (anchor name "<context>").
void show(const QString &helpFile, int context);
}

// The hourglass pointer: one value, not a stack.
namespace Hourglass {
void set(bool busy);
bool isBusy();
}

// Test scripting of the seam.
namespace UiScript {
void enable(bool on = true);
bool enabled();
// Answers the next message boxes in order. With the queue empty a box answers its default button.
void answerNext(MsgResult answer);
void answerNext(std::initializer_list<MsgResult> answers);
// Answers of the next file dialogs ("" = cancelled).
void fileNext(const QString &path);
void clear();

const QList<ShownBox> &boxes();
ShownBox lastBox();
int pendingAnswers();
QStringList openedUrls();
// From now on (until clear()) opening a web address fails, as on a machine without a browser.
void failOpeningUrls(bool fail = true);
QList<int> helpShown();
QStringList plainTextsShown();
// The HTML pages shown through showHtmlPage, as received.
QStringList htmlPagesShown();
// Called when a box is shown while scripting: lets a test act (e.g. close a window) at that moment.
void setBoxObserver(std::function<void(const ShownBox &)> observer);
}
