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
        UiScript::enable(false);
        int larghezza = 0, serve = 0;
        allApertura<QMessageBox>([&](QMessageBox *box) {
            auto *testo = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            larghezza = testo->contentsRect().width();
            serve = testo->fontMetrics().horizontalAdvance(percorso);
            box->button(QMessageBox::No)->click();
        });
        MessageBox::show(QStringLiteral("Esiste già una copia:\r\n") + percorso + QStringLiteral("\r\nSostituirla?"),
                         MsgButtons::YesNo, MsgIcon::Exclamation, QStringLiteral("Titolo"), 2);
        UiScript::enable(true);
        QVERIFY2(serve > 0 && larghezza >= serve, qPrintable(QStringLiteral("%1 < %2").arg(larghezza).arg(serve)));
    }

    // The safety-copy question with the path on a line of its own: the path stands whole on one line when
    // the box can grow to it, and every other line wraps within the box, none cut at its right edge.
    void realBoxWrapsTheLinesAroundAPath_data()
    {
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<bool>("suUnaRiga");
        QTest::addColumn<int>("pixel"); // the font's size, 0: the program's own
        const QString sessanta = QStringLiteral("/home/utente/Documenti/KARVELOS 2026/dati/KARVELOS.mdb_BAK");
        const QString percorso = sessanta + QString(60 - sessanta.size(), QLatin1Char('X'));
        QTest::newRow("path of 60 characters") << percorso << true << 0;
        // A box narrower than the width at which the message box starts to wrap its text.
        QTest::newRow("path of 60 characters, small font") << percorso << true << 9;
        QString lungo = QStringLiteral("/mnt/server/Formazione professionale/Bandi regionali");
        while (lungo.size() < 133)
            lungo += QStringLiteral("/Domande presentate");
        lungo = lungo.left(133) + QStringLiteral("/KARVELOS.mdb_BAK");
        QTest::newRow("path of 150 characters") << lungo << false << 0;
    }
    void realBoxWrapsTheLinesAroundAPath()
    {
        QFETCH(QString, percorso);
        QFETCH(bool, suUnaRiga);
        QFETCH(int, pixel);
        QVERIFY(percorso.size() == 60 || percorso.size() == 150);
        TestProgramFolder folder;
        const QFont carattere = QApplication::font();
        if (pixel > 0) {
            QFont piccolo = carattere;
            piccolo.setPixelSize(pixel);
            QApplication::setFont(piccolo);
        }
        UiScript::enable(false);
        QString misure;
        bool entro = false, righeIntere = false, tutteVisibili = false, percorsoIntero = false;
        allApertura<QMessageBox>([&](QMessageBox *box) {
            auto *testo = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            const QRect area = testo->contentsRect();
            entro = box->rect().contains(QRect(testo->mapTo(box, QPoint(0, 0)), testo->size()));
            // The label's text laid out as the label lays it out, at the label's width.
            QTextDocument documento;
            documento.setDefaultFont(testo->font());
            documento.setDocumentMargin(0);
            QTextOption opzione = documento.defaultTextOption();
            opzione.setWrapMode(testo->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
            documento.setDefaultTextOption(opzione);
            documento.setPlainText(testo->text());
            documento.setTextWidth(area.width());
            righeIntere = documento.idealWidth() <= area.width();
            tutteVisibili = documento.size().height() <= area.height() + 1;
            for (QTextBlock b = documento.begin(); b.isValid(); b = b.next())
                if (b.text().remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' ')) == percorso)
                    percorsoIntero = b.layout()->lineCount() == 1;
            misure = QStringLiteral("box %1, label %2x%3, text %4x%5")
                         .arg(box->width())
                         .arg(area.width())
                         .arg(area.height())
                         .arg(documento.idealWidth())
                         .arg(documento.size().height());
            box->button(QMessageBox::No)->click();
        });
        MessageBox::show(QStringLiteral("ATTENZIONE: esiste già una copia di sicurezza della base dati, rimasta da un "
                                        "aggiornamento o da un ripristino non riuscito:\r\n")
                             + percorso
                             + QStringLiteral("\r\nPrima di sostituirla, verificare quale delle due copie è integra."
                                              "\r\n\r\nSostituire la copia di sicurezza esistente?"),
                         MsgButtons::YesNo, MsgIcon::Exclamation, QStringLiteral("Aggiornamento Base Dati"), 2);
        UiScript::enable(true);
        QApplication::setFont(carattere);
        QVERIFY2(entro, qPrintable(misure));
        QVERIFY2(righeIntere, qPrintable(misure));
        QVERIFY2(tutteVisibili, qPrintable(misure));
        if (suUnaRiga)
            QVERIFY2(percorsoIntero, qPrintable(misure));
    }

    // Every box that shows a path or a web address, inside a sentence or on a line of its own: the path
    // stands whole on one line of the box; one too long for any box breaks only after a slash, never at a
    // blank inside a folder's name or at a hyphen.
    void realBoxKeepsPathsAndAddressesWhole_data()
    {
        QTest::addColumn<QString>("prima");
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<QString>("dopo");
        QTest::addColumn<bool>("intero");
        const QString cartella = QStringLiteral("/home/utente/Documenti/KARVELOS 2026/");
        QTest::newRow("draft PDF") << "E' stato creato il file " << cartella + "KARVELOS-A123-XX-Domanda1001-BOZZA.pdf"
                                   << "." << true;
        QTest::newRow("server address")
            << "Ritiro del numero di registrazione nuova domanda dal server " << "https://127.0.0.1:8443"
            << " non riuscito.\r\nE' pertanto impossibile inserire la domanda." << true;
        QTest::newRow("long server address")
            << "Si è verificato un errore in fase di connessione con il server "
            << "https://servizi-formazione.regione.brisaldo.it:8443/domande/numerazione"
            << " (servizio: numerazione).\r\nRiprovare?" << true;
        // Two paths in one sentence are two: the first does not run on into the second.
        QTest::newRow("two paths") << "Copiato file " << cartella + "KARVELOS_888_1001.A.123"
                                   << " nella cartella /mnt/server/Formazione professionale/Bandi regionali 2026/"
                                      "Domande presentate/Trasmissioni."
                                   << true;
        QTest::newRow("log file") << "E' stato creato un file di log con nome: " << cartella + "AggiornaDB.LOG"
                                  << ", contenente alcune note all'aggiornamento. E' possibile leggerlo usando il Blocco "
                                     "Note di Windows.\r\n\r\nVisualizzare subito il file di log?"
                                  << true;
        QTest::newRow("copy on a line of its own") << "Copia dei dati effettuata.\r\nCopiato file \r\n"
                                                   << cartella + "Trasmissioni/KARVELOS_888_1001.A.123" << "" << true;
        // Alone on its line, the path may end in a name with blanks.
        QTest::newRow("name with a blank, on its line") << "Esiste già una copia:\r\n"
                                                        << cartella + "Base dati del centro KARVELOS.mdb_BAK"
                                                        << "\r\nSostituirla?" << true;
        QString lungo = QStringLiteral("/mnt/server/Formazione professionale/Bandi regionali 2026");
        while (lungo.size() < 150)
            lungo += QStringLiteral("/Domande presentate 2026");
        QTest::newRow("path too long, in a sentence") << "E' stato creato il file " << lungo + "/Domanda1001-BOZZA.pdf"
                                                      << "." << false;
        QTest::newRow("path too long, on its line") << "Esiste già una copia:\r\n" << lungo + "/KARVELOS.mdb_BAK"
                                                    << "\r\nSostituirla?" << false;
    }
    void realBoxKeepsPathsAndAddressesWhole()
    {
        QFETCH(QString, prima);
        QFETCH(QString, percorso);
        QFETCH(QString, dopo);
        QFETCH(bool, intero);
        TestProgramFolder folder;
        UiScript::enable(false);
        QString misure;
        QStringList rotture; // where a line of the box starts inside the path
        bool trovato = false;
        allApertura<QMessageBox>([&](QMessageBox *box) {
            auto *testo = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            const QString mostrato = testo->text();
            // The text as read, and where each of its characters stands in the text shown.
            QString letto;
            QList<int> posizione;
            for (int i = 0; i < mostrato.size(); ++i) {
                const QChar c = mostrato.at(i);
                if (c == QChar(0x2060) || c == QChar(0x200B))
                    continue;
                letto += c == QChar(0x00A0) ? QChar(QLatin1Char(' ')) : c;
                posizione.append(i);
            }
            const int inizio = letto.indexOf(percorso);
            trovato = inizio >= 0;
            QTextDocument documento;
            documento.setDefaultFont(testo->font());
            documento.setDocumentMargin(0);
            QTextOption opzione = documento.defaultTextOption();
            opzione.setWrapMode(testo->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
            documento.setDefaultTextOption(opzione);
            documento.setPlainText(mostrato);
            documento.setTextWidth(testo->contentsRect().width());
            // Laid out now: the lines are there to be read.
            const qreal altezza = documento.size().height();
            misure = QStringLiteral("box %1, label %2x%3, text height %4")
                         .arg(box->width())
                         .arg(testo->contentsRect().width())
                         .arg(testo->contentsRect().height())
                         .arg(altezza);
            if (trovato) {
                const int da = posizione.at(inizio), a = posizione.at(inizio + percorso.size() - 1);
                for (QTextBlock b = documento.begin(); b.isValid(); b = b.next())
                    for (int r = 0; r < b.layout()->lineCount(); ++r) {
                        const int riga = b.position() + b.layout()->lineAt(r).textStart();
                        if (riga > da && riga <= a) {
                            int prec = riga - 1;
                            while (prec > da && (mostrato.at(prec) == QChar(0x200B) || mostrato.at(prec) == QChar(0x2060)))
                                --prec;
                            rotture.append(mostrato.at(prec));
                        }
                    }
            }
            box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->button(QMessageBox::Ok)->click();
        });
        const bool domanda = dopo.endsWith(QLatin1Char('?'));
        MessageBox::show(prima + percorso + dopo, domanda ? MsgButtons::YesNo : MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("Titolo"), domanda ? 2 : 1);
        UiScript::enable(true);
        QVERIFY2(trovato, qPrintable(misure));
        if (intero)
            QVERIFY2(rotture.isEmpty(), qPrintable(misure + QStringLiteral(", breaks after ") + rotture.join(QLatin1Char(' '))));
        else
            QVERIFY2(!rotture.isEmpty() && rotture.count(QStringLiteral("/")) == rotture.size(),
                     qPrintable(misure + QStringLiteral(", breaks after ") + rotture.join(QLatin1Char(' '))));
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
