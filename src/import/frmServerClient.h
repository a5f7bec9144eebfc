#pragma once
// First run: is this installation the SERVER (it holds and updates the database) or a CLIENT?
#include <QDialog>

class QLabel;
class QPushButton;

class frmServerClient : public QDialog
{
    Q_OBJECT
public:
    explicit frmServerClient(QWidget *parent = nullptr);

    QLabel *Label2;
    QLabel *Label1;
    QPushButton *optServer;
    QPushButton *optClient;
    QPushButton *cmdOK;
    QPushButton *cmdAnnulla;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void cmdOK_Click();
    void cmdAnnulla_Click();
};

// A CLIENT works on the SERVER's database: the program folder's own database and registry files
// get the extension ".cli". Each rename that fails (missing file, new name taken) is skipped.
void RinominaFileClient(const QString &cartella);
