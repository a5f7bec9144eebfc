#pragma once
// A test's own database and application context, shared by the window tests:
//
//   TestProgramFolder folder;
//   TestDatabase::createAndOpen(folder, TestDatabase::sampleOperator() + QString::fromUtf8(rows));
//   TestDatabase::setApplication(100);      // operator A/12, application 100
//   ... drive the window, check CorsiDB ...
//   CorsiDB.close();
//
// The database is KARVELOS.mdb in the program folder, built from resources/schema with the test's own
// rows, encrypted with TestDatabase::password().
#include "TestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace TestDatabase {

QString password();

// Builds <folder>/KARVELOS.mdb from the schema and runs rows (an SQL script) on it; returns its path.
// Throws DbError, so a broken schema or row fails the test at once.
QString create(const TestProgramFolder &folder, const QString &rows = QString());
// Opens path as CorsiDB and binds the data environment's recordsets to it.
void open(const QString &path);
QString createAndOpen(const TestProgramFolder &folder, const QString &rows = QString());

// Copies the shipped KARVELOS.INI into the folder and makes it the settings file (gFileIni).
void useSettingsFile(const TestProgramFolder &folder);

// The operator most tests work for: A/12 "FORMAZIONE ROSSI SRL" (one CorsiOper row, as SQL).
QString sampleOperator();
// Makes numDoma of operator A/12 the current application (the globals of ContestoDomanda).
void setApplication(qint32 numDoma, bool printed = false);

// The registry loaded the real way: the stand-in server's sample registry files (operators A/123, A/456,
// B/12345 with their components and occasional sites) copied into the folder and read by the
// first-installation loader. Call it on an open database that holds the component types it needs.
void loadSampleRegistry(const TestProgramFolder &folder);
// A new application numDoma of operator group/operator completed the real way (the insertion's copy of
// the operator's data and sites), made current as the application selection would.
void insertApplication(qint32 numDoma, const QString &group, int operatore);
// The component types the sample registry uses, as SQL rows.
QString componentTypes();

} // namespace TestDatabase

// A key as the keyboard sends it to w: pressed and let go, or held (pressed, repeated three times by the
// keyboard, each repeat marked as one, then let go). Keypad Enter carries Qt::KeypadModifier.
void PremiTasto(QWidget *w, Qt::Key tasto, Qt::KeyboardModifiers modificatori = Qt::NoModifier, bool tenuto = false);

// Tab and then Shift+Tab pressed on the grid or list named griglia of a shown window, its first row highlighted:
// the names of the controls they give the focus to, and "row moved" after them if the highlighted row changed.
QStringList UsciteDallaGriglia(QWidget *finestra, const char *griglia);

class QLineEdit;
// Whether a one-line box shows its whole text: the text fits the area inside its frame and margins.
bool TestoIntero(const QLineEdit *casella);

// The contrast of a box's or list's text against its background as its palette draws them in its present
// state, enabled or not: 21 is black on white, 1 text that cannot be seen. 4.5 is the least that reads well.
double ContrastoTesto(const QWidget *casella);
// The disabled boxes and lists of a window whose text reads below 4.5:1, by name.
QStringList ValoriIlleggibili(const QWidget *finestra);

// Runs action on the next modal window of kind T once it is shown. After 20 s it gives up and closes the
// modal windows that are up, so the caller's modal loop ends and the test fails instead of hanging.
template <class T>
void allApertura(std::function<void(T *)> action)
{
    auto *timer = new QTimer(qApp);
    const QDeadlineTimer deadline(20000);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, deadline, action] {
        T *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) {
            if (deadline.hasExpired()) {
                timer->stop();
                timer->deleteLater();
                qWarning("allApertura: the expected window did not show");
                for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i)
                    QApplication::activeModalWidget()->close();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        action(window);
    });
    timer->start(10);
}
