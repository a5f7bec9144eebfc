#include "TestDatabase.h"
#include "TestSupport.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

namespace {
// A real box as the user sees it: the text of its label laid out as the label lays it out, at the label's width.
struct BoxMostrata
{
    QString mostrato;         // the label's text, with the characters that bind a path
    QString letto;            // the text as read: those characters dropped, bound blanks as blanks
    QList<int> posizione;     // where each character of letto stands in mostrato
    QList<int> inizi;         // where each line of the label starts in mostrato
    QFont carattere;          // the label's
    QRect area;               // inside the label's frame
    QSizeF testo;             // the text laid out: its widest line and its height
    bool entro = false;       // the label lies within the box
    int larghezzaBox = 0;

    // The lines of the label, as read.
    QStringList righe() const
    {
        QStringList r;
        for (int i = 0; i < inizi.size(); ++i) {
            const int fine = i + 1 < inizi.size() ? inizi.at(i + 1) : mostrato.size();
            r.append(QString(mostrato.mid(inizi.at(i), fine - inizi.at(i)))
                         .remove(QChar(0x2060))
                         .remove(QChar(0x200B))
                         .replace(QChar(0x00A0), QLatin1Char(' '))
                         .trimmed());
        }
        return r;
    }

    // Each line that starts inside the text read from da to a: the two characters read before its start.
    QStringList rottureTra(int da, int a) const
    {
        const auto legato = [](QChar c) { return c == QChar(0x2060) || c == QChar(0x200B); };
        QStringList rotture;
        for (const int inizio : inizi) {
            if (inizio <= posizione.at(da) || inizio > posizione.at(a))
                continue;
            QString prima;
            for (int i = inizio - 1; i >= 0 && prima.size() < 2; --i)
                if (!legato(mostrato.at(i)))
                    prima.prepend(mostrato.at(i) == QChar(0x00A0) ? QChar(QLatin1Char(' ')) : mostrato.at(i));
            rotture.append(prima);
        }
        return rotture;
    }

    QString misure() const
    {
        return QStringLiteral("box %1, label %2x%3, text %4x%5, lines:\n%6")
            .arg(larghezzaBox)
            .arg(area.width())
            .arg(area.height())
            .arg(testo.width())
            .arg(testo.height())
            .arg(righe().join(QLatin1Char('\n')));
    }
};

// Shows text in a real box (the script off) at scala percent of the program's font, measures it and leaves
// it with its last button.
BoxMostrata mostraBox(const QString &text, MsgButtons buttons, int defaultButton, int scala = 100)
{
    const QFont programma = QApplication::font();
    if (scala != 100) {
        QFont grande = programma;
        grande.setPixelSize(QFontInfo(programma).pixelSize() * scala / 100);
        QApplication::setFont(grande);
    }
    UiScript::enable(false);
    BoxMostrata m;
    allApertura<QMessageBox>([&](QMessageBox *box) {
        auto *etichetta = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        m.mostrato = etichetta->text();
        for (int i = 0; i < m.mostrato.size(); ++i) {
            const QChar c = m.mostrato.at(i);
            if (c == QChar(0x2060) || c == QChar(0x200B))
                continue;
            m.letto += c == QChar(0x00A0) ? QChar(QLatin1Char(' ')) : c;
            m.posizione.append(i);
        }
        m.carattere = etichetta->font();
        m.area = etichetta->contentsRect();
        m.entro = box->rect().contains(QRect(etichetta->mapTo(box, QPoint(0, 0)), etichetta->size()));
        m.larghezzaBox = box->width();
        QTextDocument documento;
        documento.setDefaultFont(m.carattere);
        documento.setDocumentMargin(0);
        QTextOption opzione = documento.defaultTextOption();
        opzione.setWrapMode(etichetta->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
        documento.setDefaultTextOption(opzione);
        documento.setPlainText(m.mostrato);
        documento.setTextWidth(m.area.width());
        m.testo = QSizeF(documento.idealWidth(), documento.size().height());
        for (QTextBlock b = documento.begin(); b.isValid(); b = b.next())
            for (int r = 0; r < b.layout()->lineCount(); ++r)
                m.inizi.append(b.position() + b.layout()->lineAt(r).textStart());
        box->buttons().constLast()->click();
    });
    MessageBox::show(text, buttons, MsgIcon::Exclamation, QStringLiteral("Titolo"), defaultButton);
    UiScript::enable(true);
    QApplication::setFont(programma);
    return m;
}
}

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void scriptAnswersInOrderAndRecords()
    {
        TestProgramFolder folder;
        UiScript::answerNext({MsgResult::No, MsgResult::Retry});
        QCOMPARE(MessageBox::show("a", MsgButtons::YesNo, MsgIcon::Question, "T1"), MsgResult::No);
        QCOMPARE(MessageBox::show("b", MsgButtons::RetryCancel, MsgIcon::Exclamation), MsgResult::Retry);
        // Empty queue: the default button.
        QCOMPARE(MessageBox::show("c", MsgButtons::YesNo, MsgIcon::Question, "T", 2), MsgResult::No);
        QCOMPARE(UiScript::boxes().size(), 3);
        QCOMPARE(UiScript::boxes().at(0).title, QString("T1"));
        QCOMPARE(UiScript::boxes().at(1).title, MessageBox::programTitle());
        QCOMPARE(UiScript::boxes().at(1).icon, MsgIcon::Exclamation);
    }

    // The real boxes and viewers, with the script off.
    void realBoxesSpeakItalian_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes/No/Cancel") << int(MsgButtons::YesNoCancel) << QStringList{"Sì", "No", "Annulla"} << "No"
                                       << int(MsgResult::No);
        QTest::newRow("Retry/Cancel") << int(MsgButtons::RetryCancel) << QStringList{"Riprova", "Annulla"} << "Riprova"
                                      << int(MsgResult::Retry);
        QTest::newRow("OK/Cancel") << int(MsgButtons::OkCancel) << QStringList{"OK", "Annulla"} << "Annulla"
                                   << int(MsgResult::Cancel);
    }
    void realBoxesSpeakItalian()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, captions);
        QFETCH(QString, click);
        QFETCH(int, answer);
        TestProgramFolder folder;
        UiScript::enable(false);
        QStringList seen;
        allApertura<QMessageBox>([&](QMessageBox *box) {
            for (QAbstractButton *b : box->buttons())
                seen.append(b->text());
            for (QAbstractButton *b : box->buttons())
                if (b->text() == click)
                    b->click();
        });
        const MsgResult r = MessageBox::show("testo", MsgButtons(buttons), MsgIcon::Question, "Titolo");
        UiScript::enable(true);
        QCOMPARE(int(r), answer);
        std::sort(seen.begin(), seen.end());
        std::sort(captions.begin(), captions.end());
        QCOMPARE(seen, captions);
    }

    // Qt's file dialog on a machine whose locale is not Italian (the tests run under C): Italian headings,
    // sizes and dates, each heading whole.
    void fileDialogSpeaksItalian()
    {
        QVERIFY(UiLanguage::useItalian());
        TestProgramFolder folder;
        QFile file(folder.file(QStringLiteral("backup.001")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(123456, 'x'));
        QVERIFY(file.setFileTime(QDateTime(QDate(2023, 12, 13), QTime(10, 15)), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("copie")));
        // Types longer than their heading: "Archivio zip", "Database JET".
        folder.writeBytes(QStringLiteral("KARVELOS.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        folder.writeBytes(QStringLiteral("KARVELOS.mdb"), QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0'));
        UiScript::enable(false);
        QStringList headings, row;
        QString folderType;
        bool headingsWhole = true;
        bool typesAndNamesWhole = false;
        QString types;
        bool listed = false;
        allApertura<QFileDialog>([&](QFileDialog *dialog) {
            auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            QAbstractItemModel *model = details->model();
            // The list is filled in the background.
            QModelIndex found;
            listed = QTest::qWaitFor([&] {
                for (int r = 0; r < model->rowCount(details->rootIndex()); ++r) {
                    const QModelIndex i = model->index(r, 0, details->rootIndex());
                    if (i.data().toString() == QLatin1String("backup.001"))
                        found = i;
                    else if (i.data().toString() == QLatin1String("copie"))
                        folderType = i.siblingAtColumn(2).data().toString();
                }
                return found.isValid() && !found.siblingAtColumn(3).data().toString().isEmpty();
            });
            for (int c = 0; c < model->columnCount(details->rootIndex()); ++c) {
                headings << model->headerData(c, Qt::Horizontal).toString();
                row << found.siblingAtColumn(c).data().toString();
                headingsWhole = headingsWhole && details->header()->sectionSize(c) >= details->header()->sectionSizeHint(c);
            }
            // Every type is shown whole once the types of the folder are known, and the names keep their room.
            const QAbstractItemView *view = details;
            typesAndNamesWhole = QTest::qWaitFor([&] {
                return details->header()->sectionSize(2) >= view->sizeHintForColumn(2)
                       && details->header()->sectionSize(0) >= view->sizeHintForColumn(0);
            });
            for (int r = 0; r < model->rowCount(details->rootIndex()); ++r)
                types += model->index(r, 2, details->rootIndex()).data().toString() + QLatin1Char('|');
            types += QString::number(details->header()->sectionSize(0)) + QLatin1Char('|')
                     + QString::number(details->header()->sectionSize(2));
            dialog->reject();
        });
        const QString chosen = FileDialog::getOpenFileName(nullptr, QStringLiteral("Ripristino"), folder.path(),
                                                           QStringLiteral("Tutti i file (*.*)"));
        UiScript::enable(true);
        QVERIFY(chosen.isEmpty());
        QVERIFY(listed);
        QCOMPARE(headings.value(1), QStringLiteral("Dimensione"));
        QCOMPARE(row.value(1), QStringLiteral("120,56 KiB"));
        QCOMPARE(row.value(3), QStringLiteral("13 dic 2023 10:15"));
        QCOMPARE(folderType, QStringLiteral("Cartella"));
        QVERIFY2(headingsWhole, qPrintable(headings.join(QLatin1Char('|'))));
        QVERIFY2(typesAndNamesWhole, qPrintable(types));
    }

    // Switching to the filter that shows the long names grows the dialog until they fit, as the first
    // listing does.
    void fileDialogFitsNamesAfterAFilterChange()
    {
        QVERIFY(UiLanguage::useItalian());
        TestProgramFolder folder;
        const QByteArray zip = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        folder.writeBytes(QStringLiteral("KARVELOS.zip"), zip);
        const QString lungo = QStringLiteral("KARVELOS_100_copia_del_13-12-2026_3-1001.zip");
        folder.writeBytes(lungo, zip);
        const QString perTutti = QStringLiteral("WinZip File (*.zip)");
        UiScript::enable(false);
        bool primoElenco = false, nomiInteri = false;
        QString misure;
        allApertura<QFileDialog>([&](QFileDialog *dialog) {
            auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            const QAbstractItemView *view = details;
            auto elencato = [&](const QString &nome) {
                QAbstractItemModel *model = details->model();
                for (int r = 0; r < model->rowCount(details->rootIndex()); ++r)
                    if (model->index(r, 0, details->rootIndex()).data().toString() == nome)
                        return true;
                return false;
            };
            primoElenco = QTest::qWaitFor([&] { return elencato(QStringLiteral("KARVELOS.zip")); });
            QTest::qWait(200);
            dialog->selectNameFilter(perTutti);
            nomiInteri = QTest::qWaitFor([&] {
                return elencato(lungo) && details->header()->sectionSize(0) >= view->sizeHintForColumn(0);
            });
            misure = QString::number(details->header()->sectionSize(0)) + QLatin1Char('<')
                     + QString::number(view->sizeHintForColumn(0));
            dialog->reject();
        });
        FileDialog::getOpenFileName(nullptr, QStringLiteral("File di Archivio"), folder.path(),
                                    QStringLiteral("Backup Predefinito (KARVELOS.zip);;") + perTutti);
        UiScript::enable(true);
        QVERIFY(primoElenco);
        QVERIFY2(nomiInteri, qPrintable(misure));
    }

    // A path on a line of its own stands whole on one line of the box, not cut at a slash.
    void realBoxKeepsAPathWhole()
    {
        TestProgramFolder folder;
        const QString percorso = QStringLiteral("/home/utente/Documenti/Formazione professionale/KARVELOS/dati/"
                                                "KARVELOS.mdb_BAK");
        const BoxMostrata box = mostraBox(QStringLiteral("Esiste già una copia:\r\n") + percorso
                                              + QStringLiteral("\r\nSostituirla?"),
                                          MsgButtons::YesNo, 2);
        const int serve = QFontMetrics(box.carattere).horizontalAdvance(percorso);
        QVERIFY2(serve > 0 && box.area.width() >= serve, qPrintable(box.misure()));
        QVERIFY2(box.righe().contains(percorso), qPrintable(box.misure()));
    }

    // The safety-copy question with the path on a line of its own: the path stands whole on one line when
    // the box can grow to it, and every other line wraps within the box, none cut at its right edge.
    void realBoxWrapsTheLinesAroundAPath_data()
    {
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<bool>("suUnaRiga");
        QTest::addColumn<int>("scala"); // percent of the program's font
        const QString sessanta = QStringLiteral("/home/utente/Documenti/KARVELOS 2026/dati/KARVELOS.mdb_BAK");
        const QString percorso = sessanta + QString(60 - sessanta.size(), QLatin1Char('X'));
        QTest::newRow("path of 60 characters") << percorso << true << 100;
        // A box narrower than the width at which the message box starts to wrap its text.
        QTest::newRow("path of 60 characters, small font") << percorso << true << 75;
        QString lungo = QStringLiteral("/mnt/server/Formazione professionale/Bandi regionali");
        while (lungo.size() < 133)
            lungo += QStringLiteral("/Domande presentate");
        lungo = lungo.left(133) + QStringLiteral("/KARVELOS.mdb_BAK");
        QTest::newRow("path of 150 characters") << lungo << false << 100;
    }
    void realBoxWrapsTheLinesAroundAPath()
    {
        QFETCH(QString, percorso);
        QFETCH(bool, suUnaRiga);
        QFETCH(int, scala);
        QVERIFY(percorso.size() == 60 || percorso.size() == 150);
        TestProgramFolder folder;
        const BoxMostrata box = mostraBox(
            QStringLiteral("ATTENZIONE: esiste già una copia di sicurezza della base dati, rimasta da un "
                           "aggiornamento o da un ripristino non riuscito:\r\n")
                + percorso
                + QStringLiteral("\r\nPrima di sostituirla, verificare quale delle due copie è integra."
                                 "\r\n\r\nSostituire la copia di sicurezza esistente?"),
            MsgButtons::YesNo, 2, scala);
        QVERIFY2(box.entro, qPrintable(box.misure()));
        QVERIFY2(box.testo.width() <= box.area.width(), qPrintable(box.misure()));
        QVERIFY2(box.testo.height() <= box.area.height() + 1, qPrintable(box.misure()));
        if (suUnaRiga)
            QVERIFY2(box.righe().contains(percorso), qPrintable(box.misure()));
    }

    // Every box that shows a path or a web address, inside a sentence or on a line of its own: the path
    // stands whole on one line of the box, a quoted one from its opening quote to its closing one; one too
    // long for any box breaks only after a slash or backslash that ends a folder's name, never at a blank
    // inside a name, at a hyphen, after its leading slash or before its closing quote.
    void realBoxKeepsPathsAndAddressesWhole_data()
    {
        QTest::addColumn<QString>("prima");
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<QString>("dopo");
        QTest::addColumn<int>("scala"); // percent of the program's font
        QTest::addColumn<bool>("intero");
        const QString cartella = QStringLiteral("/home/utente/Documenti/KARVELOS 2026/");
        QTest::newRow("draft PDF") << "E' stato creato il file " << cartella + "KARVELOS-A123-XX-Domanda1001-BOZZA.pdf"
                                   << "." << 100 << true;
        QTest::newRow("server address")
            << "Ritiro del numero di registrazione nuova domanda dal server " << "https://127.0.0.1:8443"
            << " non riuscito.\r\nE' pertanto impossibile inserire la domanda." << 100 << true;
        QTest::newRow("long server address")
            << "Si è verificato un errore in fase di connessione con il server "
            << "https://servizi-formazione.regione.brisaldo.it:8443/domande/numerazione"
            << " (servizio: numerazione).\r\nRiprovare?" << 100 << true;
        // Two paths in one sentence are two: the first does not run on into the second.
        QTest::newRow("two paths") << "Copiato file " << cartella + "KARVELOS_888_1001.A.123"
                                   << " nella cartella /mnt/server/Formazione professionale/Bandi regionali 2026/"
                                      "Domande presentate/Trasmissioni."
                                   << 100 << true;
        QTest::newRow("log file") << "E' stato creato un file di log con nome: " << cartella + "AggiornaDB.LOG"
                                  << ", contenente alcune note all'aggiornamento. E' possibile leggerlo usando il Blocco "
                                     "Note di Windows.\r\n\r\nVisualizzare subito il file di log?"
                                  << 100 << true;
        QTest::newRow("copy on a line of its own") << "Copia dei dati effettuata.\r\nCopiato file \r\n"
                                                   << cartella + "Trasmissioni/KARVELOS_888_1001.A.123" << "" << 100
                                                   << true;
        // Alone on its line, the path may end in a name with blanks.
        QTest::newRow("name with a blank, on its line") << "Esiste già una copia:\r\n"
                                                        << cartella + "Base dati del centro KARVELOS.mdb_BAK"
                                                        << "\r\nSostituirla?" << 100 << true;
        // Quoted inside a sentence, the last name may hold blanks, and an apostrophe.
        const QString negata = QStringLiteral("'/home/utente/Documenti/Archivio copie/cartella non scrivibile'");
        for (const int scala : {100, 150})
            QTest::newRow(qPrintable(QStringLiteral("quoted name with blanks, font at %1 %").arg(scala)))
                << "Impossibile creare la copia in " << negata << ": Autorizzazione negata." << scala << true;
        QTest::newRow("quoted name with an apostrophe")
            << "Impossibile aprire " << "'/home/utente/Documenti dell'ente/copie 2026/Base dati del centro.mdb'"
            << ": la base dati è in uso da un'altra postazione." << 100 << true;
        QTest::newRow("two quoted paths")
            << "La nuova copia di '/home/utente/Base dati/KARVELOS.mdb' per la cartella "
            << "'/mnt/server/Copie di sicurezza/settimana 2'" << " è danneggiata." << 100 << true;
        QTest::newRow("quoted in double quotes") << "Impossibile leggere " << "\"C:\\Programmi\\KARVELOS 2026\\dati\\Base dati.mdb\""
                                                 << "." << 100 << true;
        QString lungo = QStringLiteral("/mnt/server/Formazione professionale/Bandi regionali 2026");
        while (lungo.size() < 150)
            lungo += QStringLiteral("/Domande presentate 2026");
        QTest::newRow("path too long, in a sentence") << "E' stato creato il file " << lungo + "/Domanda1001-BOZZA.pdf"
                                                      << "." << 100 << false;
        QTest::newRow("path too long, on its line") << "Esiste già una copia:\r\n" << lungo + "/KARVELOS.mdb_BAK"
                                                    << "\r\nSostituirla?" << 100 << false;
        // A long first name: a line could end after the leading slash and leave it alone there.
        QString archivio = QStringLiteral("/Archivio della formazione professionale/Bandi regionali 2026");
        while (archivio.size() < 150)
            archivio += QStringLiteral("/Domande presentate 2026");
        for (const int scala : {100, 150})
            QTest::newRow(qPrintable(QStringLiteral("quoted path too long, font at %1 %").arg(scala)))
                << "Impossibile scrivere nella cartella " << "'" + archivio + "/cartella non scrivibile'"
                << ": Autorizzazione negata." << scala << false;
        QTest::newRow("path too long, a long first name") << "E' stato creato il file " << archivio + "/Domanda1001.pdf"
                                                          << "." << 100 << false;
        QString windows = QStringLiteral("C:\\Archivio della formazione professionale\\Bandi regionali 2026");
        while (windows.size() < 150)
            windows += QStringLiteral("\\Domande presentate 2026");
        QTest::newRow("backslashes too long, in a sentence") << "E' stato creato il file " << windows + "\\Domanda1001.pdf"
                                                             << "." << 100 << false;
        QTest::newRow("backslashes too long, quoted") << "Impossibile aprire " << "'" + windows + "\\Base dati.mdb'"
                                                      << ": errore." << 100 << false;
    }
    void realBoxKeepsPathsAndAddressesWhole()
    {
        QFETCH(QString, prima);
        QFETCH(QString, percorso);
        QFETCH(QString, dopo);
        QFETCH(int, scala);
        QFETCH(bool, intero);
        TestProgramFolder folder;
        const bool domanda = dopo.endsWith(QLatin1Char('?'));
        const BoxMostrata box = mostraBox(prima + percorso + dopo, domanda ? MsgButtons::YesNo : MsgButtons::Ok,
                                          domanda ? 2 : 1, scala);
        const int inizio = box.letto.indexOf(percorso);
        QVERIFY2(inizio >= 0, qPrintable(box.misure()));
        const QStringList rotture = box.rottureTra(inizio, inizio + percorso.size() - 1);
        const QString messaggio = box.misure() + QStringLiteral("\nbreaks after ") + rotture.join(QLatin1Char(' '));
        if (intero) {
            QVERIFY2(rotture.isEmpty(), qPrintable(messaggio));
            return;
        }
        QVERIFY2(!rotture.isEmpty(), qPrintable(messaggio));
        const auto separatore = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
        for (const QString &dopoNome : rotture)
            QVERIFY2(dopoNome.size() == 2 && separatore(dopoNome.at(1)) && !separatore(dopoNome.at(0))
                         && !dopoNome.at(0).isSpace() && dopoNome.at(0) != QLatin1Char('\'')
                         && dopoNome.at(0) != QLatin1Char(':'),
                     qPrintable(messaggio));
    }

    // A machine without a browser: the system's opener ends with an error, and the caller must hear of it.
    // One that opens a browser ends with 0 or stays with the browser.
    void openingAnAddressTellsWhetherABrowserTookIt_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("aperto");
        QTest::newRow("no browser") << "echo 'no method available' >&2; exit 3" << false;
        QTest::newRow("browser started") << "exit 0" << true;
        QTest::newRow("opener stays with the browser") << "exec sleep 30 2>/dev/null" << true;
    }
    void openingAnAddressTellsWhetherABrowserTookIt()
    {
        QFETCH(QString, opener);
        QFETCH(bool, aperto);
        TestProgramFolder folder;
        const QString bin = folder.file("bin");
        QVERIFY(QDir().mkpath(bin));
        folder.write("bin/xdg-open", ("#!/bin/sh\necho \"$1\" > '" + folder.file("aperto.txt") + "'\n" + opener + "\n")
                                         .toUtf8());
        QVERIFY(QFile::setPermissions(folder.file("bin/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ":" + path);
        UiScript::enable(false);
        QElapsedTimer tempo;
        tempo.start();
        const bool r = Desktop::openUrl("https://127.0.0.1:1/pagina?a=1&b=2");
        UiScript::enable(true);
        qputenv("PATH", path);
        QCOMPARE(r, aperto);
        QVERIFY(tempo.elapsed() < 10000);
        QFile visto(folder.file("aperto.txt"));
        QVERIFY(visto.open(QIODevice::ReadOnly));
        QCOMPARE(visto.readAll().trimmed(), QByteArray("https://127.0.0.1:1/pagina?a=1&b=2"));
    }

    void helpFromAModalWindowCanBeUsed()
    {
        TestProgramFolder folder;
        folder.write("KARVELOS.html", "<html><body><a name=\"18000\"></a>Aiuto</body></html>");
        UiScript::enable(false);
        QDialog modale;
        bool chiusoDallUtente = false;
        QTimer::singleShot(100, [&] {
            Help::show(folder.file("KARVELOS.html"), 18000);
            QTimer::singleShot(200, [&] {
                QWidget *viewer = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == "HelpViewer" && w->isVisible())
                        viewer = w;
                if (viewer) {
                    // Through the window system, as a user's key: a blocked window would not get it.
                    QTest::keyClick(viewer->windowHandle(), Qt::Key_Escape);
                    QTest::qWait(100);
                    chiusoDallUtente = !viewer->isVisible();
                }
                modale.reject();
            });
        });
        modale.exec();
        UiScript::enable(true);
        QVERIFY(chiusoDallUtente);
    }

    void serverPageShownAsFormattedText()
    {
        const QString pagina = QStringLiteral(
            "<html><head><title>Errore</title><script>document.write('ESEGUITO')</script>"
            "<link rel=\"stylesheet\" href=\"https://server.invalid/s.css\"></head>"
            "<body><h1>Errore 500</h1><p>Servizio <b>non</b> disponibile</p>"
            "<img src=\"https://server.invalid/logo.png\" alt=\"logo\">"
            "<iframe src=\"https://server.invalid/x\">CORNICE</iframe>"
            "<a href=\"https://server.invalid/aiuto\">Aiuto</a></body></html>");
        const QString testo = MessageBox::htmlPageText(pagina);
        QVERIFY2(testo.contains(QStringLiteral("Errore 500")), qPrintable(testo));
        QVERIFY(testo.contains(QStringLiteral("Servizio non disponibile")));
        QVERIFY(testo.contains(QStringLiteral("Aiuto")));
        for (const char *assente : {"<", "ESEGUITO", "document.write", "CORNICE", "server.invalid"})
            QVERIFY2(!testo.contains(QLatin1String(assente)), assente);

        // The real viewer: links are shown, never followed, and nothing is opened outside the program.
        TestProgramFolder folder;
        UiScript::enable(false);
        bool visto = false;
        allApertura<QDialog>([&](QDialog *d) {
            auto *vista = d->findChild<QTextBrowser *>();
            visto = d->objectName() == QLatin1String("HtmlPageViewer") && vista && !vista->openLinks()
                    && !vista->openExternalLinks() && vista->toPlainText().contains(QStringLiteral("Errore 500"));
            d->reject();
        });
        MessageBox::showHtmlPage(QStringLiteral("ErrServer.html"), pagina);
        UiScript::enable(true);
        QVERIFY(visto);
    }

    void findsFilesIgnoringCase()
    {
        TestProgramFolder folder;
        QDir(folder.path()).mkpath("Car");
        folder.write("Car/OPER.TX1", "x");
        QCOMPARE(ProgramFolder::file("CAR/oper.tx1"), folder.file("Car/OPER.TX1"));
        QCOMPARE(ProgramFolder::file("CAR/nuovo.txt"), folder.file("Car/nuovo.txt"));
        QVERIFY(!ProgramFolder::existsIgnoringCase(folder.path(), "missing"));
        // A full path: as written when it is there, else its name found in its folder ignoring case.
        const QString scritto = folder.path() + "/Car/./OPER.TX1";
        QCOMPARE(ProgramFolder::resolveIgnoringCase(scritto), scritto);
        QCOMPARE(ProgramFolder::resolveIgnoringCase(folder.file("Car/Oper.tx1")), folder.file("Car/OPER.TX1"));
        QCOMPARE(ProgramFolder::resolveIgnoringCase(folder.file("Car/nuovo.txt")), folder.file("Car/nuovo.txt"));
        QCOMPARE(ProgramFolder::resolveIgnoringCase(QString()), QString());
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
