#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("KARVELOS"),
                             QStringLiteral("KARVELOS: avvio non ancora disponibile."));
    return 0;
}
