#pragma once
// The shell's own windows as a subsystem may use them without including the shell: the main window
// (parent of the windows its commands open, holder of the wait panels) and the start window while the
// start-up runs (the progress window of the imports). Each window is put here by the shell as it is
// created, and is forgotten here when it goes.
class QWidget;

namespace ShellWindows {
// The main window once loaded, nullptr otherwise.
QWidget *main();
void setMain(QWidget *window);
// The start window while the start-up runs, nullptr otherwise.
QWidget *start();
void setStart(QWidget *window);
}
