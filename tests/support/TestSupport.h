#pragma once
// A fresh program folder per test, the per-user store pointed inside it, and the UI seam scripted.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class TestProgramFolder
{
public:
    TestProgramFolder();
    ~TestProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Writes a file (Windows-1252, lines joined with CR LF).
    void write(const QString &name, const QString &text) const;
    // Writes the bytes as they are.
    void writeBytes(const QString &name, const QByteArray &bytes) const;
    QString read(const QString &name) const;
    // Copies a file of resources/ into the folder.
    bool copyResource(const QString &resource, const QString &name = QString()) const;

private:
    QTemporaryDir m_dir;
};

// While it lives, no file of this process may grow beyond bytes: a write past it fails with EFBIG, as on a
// full disk, instead of the signal ending the process. Keep it around the write alone: the test's own log
// is a file too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    quint64 m_before;
    void (*m_handler)(int);
};

// Source resources folder and build folder, for tests that need them.
QString resourcesDir();
QString binaryDir();


// Sets one value of the per-user store, as a test's starting point; a failed write stops the test run.
void ImpostaPerProva(const QString &chiave, const QString &valore);

// Runs action as an ordinary user, for whom read-only files are read-only, and returns its result (0 to
// 254), or -1 when it could not be run so. Root, under whom CI runs the tests, may write any file: for
// root the action runs in a child process that first hands folder and what it holds to the user nobody
// and then gives up root. Anyone else runs it here.
int runAsOrdinaryUser(const QString &folder, const std::function<int()> &action);
