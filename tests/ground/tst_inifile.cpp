/*
 * Tests clsFileINI, the INI reader and writer, together with XorStringa, the per-user settings
 * store and SalvaImpostazioniEIni, which saves both at once. Each test builds a TestProgramFolder
 * as a scratch program folder, writes raw INI bytes into it, and then sets the file with
 * setNomeFile and the section with setSezione before calling Leggi or Scrivi. Most checks compare
 * the file's exact bytes afterwards, so line endings, comments, blank lines and the single-byte
 * code page all count. Scrivi reports success with a nonzero return, and EsitoScrittura holds the
 * error number of a refused write. The global gFileIni instance rereads the file on every Leggi,
 * and RilasciaFileIni resets it.
 */
#include "TestSupport.h"
#include "ground/General.h"
#include "ground/UserSettings.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

#include <optional>

class TestIniFile : public QObject
{
    Q_OBJECT
private:
    // Reads the whole file as bytes with no text decoding, so CR LF pairs and code-page bytes are
    // compared exactly. An unopenable or missing file yields an empty array.
    static QByteArray rawBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Cases for how setNomeFile resolves a value. A value with no slash or backslash is placed in
    // the program folder. ".ini" is appended only when the value has no dot at all:
    // "/tmp/a.b/file" stays as given because its folder holds a dot.
    void nomeFileRules_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // "@" stands for the program folder
        QTest::newRow("bare name") << "KARVELOS" << "@/KARVELOS.ini";
        QTest::newRow("name with extension") << "KARVELOS.INI" << "@/KARVELOS.INI";
        QTest::newRow("full path without dot") << "/etc/conf/settings" << "/etc/conf/settings.ini";
        QTest::newRow("full path with extension") << "/tmp/x.cfg" << "/tmp/x.cfg";
        QTest::newRow("backslash counts as slash") << "C:\\dati\\prova" << "C:/dati/prova.ini";
        QTest::newRow("dot in a folder only") << "/tmp/a.b/file" << "/tmp/a.b/file";
    }
    void nomeFileRules()
    {
        TestProgramFolder folder;
        QFETCH(QString, value);
        QFETCH(QString, expected);
        clsFileINI ini;
        // A fresh object starts with no file and no section, so every name checked below comes
        // from setNomeFile alone.
        QVERIFY(ini.NomeFile().isEmpty());
        QVERIFY(ini.Sezione().isEmpty());
        ini.setNomeFile(value);
        // The "@" placeholder becomes the program folder's path, so "KARVELOS" is expected as that
        // folder plus "/KARVELOS.ini".
        QCOMPARE(ini.NomeFile(), expected.replace("@", ProgramFolder::path()));
    }

    // Section and key lookups ignore letter case. A missing key or section gives back the default
    // exactly as passed, spaces included. Scrivi changes only the target line, keeps the key's
    // spelling already in the file, and leaves comments and blank lines in place.
    void readsIgnoringCaseAndKeepsOtherLines()
    {
        TestProgramFolder folder;
        folder.write("KARVELOS.INI",
                     "; settings of the trial\r\n[Installazione]\r\nTipo=StandAlone\r\n\r\n"
                     "[BaseDati]\r\nNumDoma=12\r\n; a comment in the section\r\nFileBackup=\r\n\r\n"
                     "[Help]\r\nFILEHELP=KARVELOS.html\r\n");
        clsFileINI ini;
        ini.setNomeFile("KARVELOS.INI");
        ini.setSezione("basedati");
        QCOMPARE(ini.Leggi("numDoma", "0"), QString("12"));
        QCOMPARE(ini.Leggi("Missing", "0"), QString("0"));
        QCOMPARE(ini.Leggi("Missing", "  x "), QString("  x "));
        ini.setSezione("Assente");
        // A missing section with an empty default gives an empty string, not an error.
        QCOMPARE(ini.Leggi("NumDoma", ""), QString());

        ini.setSezione("BaseDati");
        // The key is written in lower case, yet the expected bytes below keep the file's own
        // "NumDoma", so only the value part of the line is replaced.
        QVERIFY(ini.Scrivi("numdoma", "7") != 0);
        QVERIFY(ini.Scrivi("Database", "/dati/KARVELOS.mdb") != 0);
        ini.setSezione("Nuova");
        QVERIFY(ini.Scrivi("Chiave", "v") != 0);

        // The new key "Database" goes after the section's last non-blank line and before the blank
        // line that ends [BaseDati]. The new section [Nuova] is appended after the file's last
        // line with no blank line in between, and every line ends in CR LF.
        const QByteArray expected =
            "; settings of the trial\r\n[Installazione]\r\nTipo=StandAlone\r\n\r\n"
            "[BaseDati]\r\nNumDoma=7\r\n; a comment in the section\r\nFileBackup=\r\n"
            "Database=/dati/KARVELOS.mdb\r\n\r\n"
            "[Help]\r\nFILEHELP=KARVELOS.html\r\n[Nuova]\r\nChiave=v\r\n";
        QCOMPARE(rawBytes(folder.file("KARVELOS.INI")), expected);
        ini.setSezione("BASEDATI");
        // The rewritten file reads back the same way whatever the case of the section and key.
        QCOMPARE(ini.Leggi("NUMDOMA", "0"), QString("7"));
    }

    // A file that does not exist reads as the default. The first Scrivi creates it with a section
    // header and the key, storing each character as one code-page byte, and Leggi turns those
    // bytes back into the same Unicode text.
    void writeCreatesFileAndKeepsCodePage()
    {
        TestProgramFolder folder;
        clsFileINI ini;
        ini.setNomeFile("nuovo");
        ini.setSezione("Prova");
        QCOMPARE(ini.Leggi("Citta", "def"), QString("def"));
        QVERIFY(ini.Scrivi("Citta", QString::fromUtf8("città €")) != 0);
        QCOMPARE(ini.Leggi("citta", ""), QString::fromUtf8("città €"));
        // Each of the two non-ASCII characters is stored as a single byte, not as UTF-8, and the
        // file ends with CR LF.
        QCOMPARE(rawBytes(folder.file("nuovo.ini")), QByteArray("[Prova]\r\nCitta=citt\xe0 \x80\r\n"));
    }

    // Saving one key rewrites the file: every other line keeps its bytes, a scrambled value whose bytes
    // the code page leaves undefined included, or its secret would no longer unscramble.
    void writeKeepsTheBytesOfOtherLines()
    {
        TestProgramFolder folder;
        // The value's bytes include ones the code page leaves undefined, and the write of another
        // key must copy them unchanged.
        const QByteArray altre("[CONNESSIONE]\r\nPWD=\x81\x8d\x8f\x90\x9d\xe0\r\n");
        folder.writeBytes("KARVELOS.INI", altre);
        clsFileINI ini;
        ini.setNomeFile("KARVELOS.INI");
        ini.setSezione("CONNESSIONE");
        // Read before the write, so the unscramble check below runs on what Leggi made of the
        // undefined bytes.
        QString pwd = ini.Leggi("PWD", "");
        QVERIFY(ini.Scrivi("NREG", "x") != 0);
        // The new key is appended to the end of the only section, and every earlier byte is
        // unchanged.
        QCOMPARE(rawBytes(folder.file("KARVELOS.INI")), altre + "NREG=x\r\n");
        // Leggi must return the undefined bytes as characters that XorStringa with key 128 turns
        // into exactly the expected control characters, so the read and the scramble agree byte
        // for byte.
        QCOMPARE(XorStringa(pwd, 128), QString::fromLatin1("\x01\x0d\x0f\x10\x1d`"));
    }

    void longValueIsCut()
    {
        TestProgramFolder folder;
        clsFileINI ini;
        ini.setNomeFile("KARVELOS.INI");
        ini.setSezione("BaseDati");
        // A 300-character value whose first ten characters are digits, so the comparison also
        // proves that the start is kept and the end is dropped.
        const QString value = QString(300, 'x').replace(0, 10, "0123456789");
        ini.Scrivi("Lungo", value);
        // Reads back only the first 254 characters. Scrivi's return value is not checked here;
        // only the stored length is.
        QCOMPARE(ini.Leggi("Lungo", ""), value.left(254));
    }

    void failedWriteReturnsZero()
    {
        TestProgramFolder folder;
        clsFileINI ini;
        // The folder named in the path does not exist, so the write must fail without creating it.
        ini.setNomeFile(folder.path() + "/cartella-assente/x.ini");
        ini.setSezione("S");
        QCOMPARE(ini.Scrivi("k", "v"), 0);
        // After the failed write, no file exists and Leggi falls back on the default.
        QCOMPARE(ini.Leggi("k", "d"), QString("d"));
        folder.write("sola-lettura.ini", "[S]\r\nk=1\r\n");
        // The owner may read the file but not write it.
        QVERIFY(QFile::setPermissions(folder.file("sola-lettura.ini"), QFileDevice::ReadOwner));
        // A bare name with a dot resolves into the program folder with no ".ini" added, which is
        // the same path that folder.file builds.
        ini.setNomeFile("sola-lettura.ini");
        // Refused for want of permission (70), even when the tests run as root.
        QCOMPARE(runAsOrdinaryUser(folder.path(), [&] { return ini.Scrivi("k", "2") == 0 ? ini.EsitoScrittura().number() : 0; }),
                 70);
        // The refused write left the stored value in place.
        QCOMPARE(ini.Leggi("k", "d"), QString("1"));
    }

    // A save of several keys replaces the file once: all of them, or none when one may not be written.
    void scriviValoriAllOrNothing()
    {
        TestProgramFolder folder;
        // The second key can take a value that the code page cannot hold, which makes the first
        // call fail as a whole.
        const QByteArray before = "[Installazione]\r\nTipo=StandAlone\r\n[BaseDati]\r\nDatabase=/dati/K.mdb\r\n";
        folder.writeBytes("KARVELOS.INI", before);
        clsFileINI ini;
        ini.setNomeFile("KARVELOS.INI");
        // ScriviValori takes (section, key, value) triples and returns false when any of them
        // cannot be written.
        QVERIFY(!ini.ScriviValori({{"Installazione", "Tipo", "Multiutenza"},
                                   {"BaseDati", "Database", QString::fromUtf8("/home/łukasz/K.mdb")}}));
        // The first triple could have been written, yet the file is byte-identical to before, so
        // nothing was applied piecemeal.
        QCOMPARE(rawBytes(folder.file("KARVELOS.INI")), before);
        QVERIFY(ini.ScriviValori({{"Installazione", "Tipo", "Multiutenza"}, {"BaseDati", "Database", "/rete/N.mdb"},
                                  {"Nuova", "Chiave", "1"}}));
        // All three were applied in one rewrite: two values replaced in place and the new section
        // appended at the end.
        QCOMPARE(rawBytes(folder.file("KARVELOS.INI")),
                 QByteArray("[Installazione]\r\nTipo=Multiutenza\r\n[BaseDati]\r\nDatabase=/rete/N.mdb\r\n[Nuova]\r\nChiave=1\r\n"));
    }

    // The settings file and the store saved by one action: both or neither, whichever of the two fails.
    void saveWithTheStoreAllOrNothing_data()
    {
        // "caso" picks which part of the save fails. An empty value means nothing fails and both
        // parts are saved.
        QTest::addColumn<QString>("caso");
        QTest::newRow("both written") << "";
        QTest::newRow("settings file full after the store fits") << "disco";
        QTest::newRow("store full after the settings file fits") << "storePieno";
        QTest::newRow("value the settings file cannot hold") << "valore";
        QTest::newRow("store that cannot be replaced") << "store";
    }
    void saveWithTheStoreAllOrNothing()
    {
        QFETCH(QString, caso);
        TestProgramFolder folder;
        // One of the two large enough to need more room than the disk has left, the other small.
        const bool storeGrande = caso == QLatin1String("storePieno");
        const QByteArray iniPrima = "[BaseDati]\r\nDatabase=/dati/K.mdb\r\n"
                                    + (storeGrande ? QByteArray() : ";" + QByteArray(4000, 'x') + "\r\n");
        folder.writeBytes("KARVELOS.INI", iniPrima);
        ImpostaPerProva("E-Mail", "vecchio@ente.it");
        if (storeGrande)
            ImpostaPerProva("Proxy", QString(4000, 'p'));
        // The QSettings store for organisation FP and application KARVELOS lives under the scratch
        // folder's ".user/FP", not in the real user profile.
        const QString store = folder.file(".user/FP/KARVELOS.conf");
        const QByteArray storePrima = rawBytes(store);
        // Replacing the store file with a directory of the same name makes it impossible to
        // replace, which is the "store" case.
        if (caso == QLatin1String("store")) {
            QVERIFY(QFile::remove(store));
            QVERIFY(QDir().mkdir(store));
        }
        clsFileINI ini;
        ini.setNomeFile("KARVELOS.INI");
        const QString percorso = caso == QLatin1String("valore") ? QString::fromUtf8("/home/łukasz/K.mdb") : QString("/rete/N.mdb");
        FileWrite::Result esito;
        {
            // The size limit exists only inside this block, so the reads and listings below run
            // without it. It is set in the two cases where one of the files outgrows 1024 bytes.
            std::optional<FileSizeLimit> limit;
            if (caso == QLatin1String("disco") || storeGrande)
                limit.emplace(1024);
            // One INI entry and one user setting are saved in a single call, which returns a
            // FileWrite::Result.
            esito = SalvaImpostazioniEIni(ini, {{"BaseDati", "Database", percorso}}, {{"E-Mail", "nuovo@ente.it"}});
        }
        if (caso.isEmpty()) {
            QVERIFY(esito.ok());
            ini.setSezione("BaseDati");
            QCOMPARE(ini.Leggi("Database", ""), QString("/rete/N.mdb"));
            QCOMPARE(LeggiImpostazione("E-Mail"), QString("nuovo@ente.it"));
            return;
        }
        QVERIFY(!esito.ok());
        QCOMPARE(rawBytes(folder.file("KARVELOS.INI")), iniPrima);
        // In the "store" case the store is now a directory, so there are no earlier bytes to
        // compare with.
        if (caso != QLatin1String("store"))
            QCOMPARE(rawBytes(store), storePrima);
        // No temporary file stays behind.
        QCOMPARE(QDir(folder.path()).entryList({"KARVELOS.INI*"}, QDir::Files | QDir::Hidden), QStringList{"KARVELOS.INI"});
        // Apart from the store itself, no file is left in the store's folder. In the "store" case
        // not even that one is there, because its name is taken by the directory.
        QCOMPARE(QDir(folder.file(".user/FP")).entryList(QDir::Files | QDir::Hidden),
                 caso == QLatin1String("store") ? QStringList() : QStringList{"KARVELOS.conf"});
    }

    void lineBreaksAreNeverWritten_data()
    {
        // Each row puts the harmful text in the section, the key or the value. Every one must make
        // Scrivi return 0 and leave the file byte-identical.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // If written, this value would close the line and add a [CONNESSIONE] section with its own
        // NREG and CAFILE keys, which later reads would take as real settings.
        const QString injected = "C:/x.zip\r\n[CONNESSIONE]\r\nNREG=https://altrove.example/n\r\nCAFILE=mio.pem";
        QTest::newRow("CR LF in a backup path") << "BaseDati" << "FileBackup" << injected;
        QTest::newRow("bare LF") << "BaseDati" << "FileBackup" << "a.zip\nNumDoma=99";
        QTest::newRow("bare CR") << "BaseDati" << "FileBackup" << "a.zip\r[Help]";
        QTest::newRow("line break at the end") << "BaseDati" << "NumDoma" << "7\n";
        QTest::newRow("in the key") << "BaseDati" << "NumDoma\r\nNREG" << "x";
        QTest::newRow("in the section") << "BaseDati]\r\n[CONNESSIONE" << "NREG" << "x";
        // Read back as '?', the value would name another file.
        QTest::newRow("outside the code page") << "BaseDati" << "Database" << QString::fromUtf8("/home/łukasz/Città/KARVELOS.mdb");
        // A character above U+FFFF, which QString holds as a surrogate pair. It has no single byte
        // in the code page.
        QTest::newRow("beyond 16 bits") << "BaseDati" << "Database" << QString::fromUtf8("/dati/😀.mdb");
    }
    void lineBreaksAreNeverWritten()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        TestProgramFolder folder;
        // The file is written directly with QFile, so its exact bytes are known apart from
        // anything clsFileINI does.
        const QByteArray before = "[BaseDati]\r\nNumDoma=7\r\nFileBackup=\r\n[CONNESSIONE]\r\nNREG=https://127.0.0.1/n\r\n";
        QFile f(folder.file("KARVELOS.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
        clsFileINI ini;
        ini.setNomeFile("KARVELOS.INI");
        ini.setSezione(section);
        QCOMPARE(ini.Scrivi(key, value), 0);
        QCOMPARE(rawBytes(folder.file("KARVELOS.INI")), before);
        ini.setSezione("CONNESSIONE");
        // The earlier NREG still wins and no CAFILE key exists, so none of the injected text
        // reached the file.
        QCOMPARE(ini.Leggi("NREG", ""), QString("https://127.0.0.1/n"));
        QCOMPARE(ini.Leggi("CAFILE", "none"), QString("none"));
        // A file that does not exist yet is not created for such a value either.
        ini.setNomeFile("nuovo.ini");
        ini.setSezione(section);
        QCOMPARE(ini.Scrivi(key, value), 0);
        QVERIFY(!QFile::exists(folder.file("nuovo.ini")));
    }

    void noCacheBetweenCalls()
    {
        TestProgramFolder folder;
        folder.write("KARVELOS.INI", "[Help]\r\nFILEHELP=a.html\r\n");
        // gFileIni is the program-wide instance. Its name and section stay set between calls until
        // RilasciaFileIni.
        gFileIni().setNomeFile("KARVELOS.INI");
        gFileIni().setSezione("Help");
        QCOMPARE(gFileIni().Leggi("FILEHELP", ""), QString("a.html"));
        folder.write("KARVELOS.INI", "[Help]\r\nFILEHELP=b.html\r\n");
        // The file is changed under the same object and the next Leggi sees the new value, so
        // nothing is kept from the earlier read.
        QCOMPARE(gFileIni().Leggi("FILEHELP", ""), QString("b.html"));
        RilasciaFileIni();
        // After RilasciaFileIni, the next gFileIni starts with no file name. A second release in a
        // row is accepted.
        QVERIFY(gFileIni().NomeFile().isEmpty());
        RilasciaFileIni();
    }

    void xorStringa_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        // Cases for the scramble: ASCII, accented and euro characters, a different key, and
        // control characters. Every case must come out different from the input.
        QTest::newRow("ascii") << "karvelos:Prova2018@" << 128;
        QTest::newRow("accents and euro") << QString::fromUtf8("città € ù") << 128;
        QTest::newRow("other key") << "TRAMOZ57" << 0x5A;
        // These scramble to the controls that stand for the code page's undefined bytes.
        QTest::newRow("controls") << QString::fromLatin1("\x01\x0D\x0F\x10\x1D") << 128;
    }
    void xorStringa()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QString input = text;
        // XorStringa empties the string passed to it and returns the scrambled copy, which has the
        // same length.
        QString scrambled = XorStringa(input, quint8(key));
        QVERIFY(input.isEmpty());
        QVERIFY(scrambled != text);
        QCOMPARE(scrambled.size(), text.size());
        // Scrambling again with the same key restores the text, and it empties the scrambled
        // string in turn.
        QCOMPARE(XorStringa(scrambled, quint8(key)), text);
        QVERIFY(scrambled.isEmpty());
    }

    void xorStringaEmpty()
    {
        QString empty;
        // An empty input gives an empty result and stays empty.
        QCOMPARE(XorStringa(empty, 128), QString());
        QVERIFY(empty.isEmpty());
    }

    void shippedSettingsUnscramble()
    {
        TestProgramFolder folder;
        // Copies the INI bundled with the tests into the scratch folder. The absolute path
        // contains a dot, so it is used as given.
        QVERIFY(folder.copyResource("KARVELOS.INI"));
        gFileIni().setNomeFile(folder.path() + "/KARVELOS.INI");
        gFileIni().setSezione("CONNESSIONE");
        QString pwd = gFileIni().Leggi("PWD", "");
        // The shipped PWD value, read through the code page, must unscramble with key 128 to the
        // expected text.
        QCOMPARE(XorStringa(pwd, 128), QString("karvelos:Prova2018@"));
        RilasciaFileIni();
    }

    void userSettings()
    {
        TestProgramFolder folder;
        // With nothing stored yet, LeggiImpostazione returns the default passed to it.
        QCOMPARE(LeggiImpostazione("E-Mail", "Indirizzo e-mail..."), QString("Indirizzo e-mail..."));
        ImpostaPerProva("E-Mail", "mario.rossi@example.it");
        ImpostaPerProva("OptCambia", "0");
        QCOMPARE(LeggiImpostazione("E-Mail", "Indirizzo e-mail..."), QString("mario.rossi@example.it"));
        QCOMPARE(LeggiImpostazione("OptCambia", "1"), QString("0"));
        QSettings store("FP", "KARVELOS");
        // ImpostaPerProva stores each setting under the "KARVELOS" group of the FP/KARVELOS
        // QSettings store, and LeggiImpostazione reads from there.
        QCOMPARE(store.value("KARVELOS/E-Mail").toString(), QString("mario.rossi@example.it"));
        // The store's file lies inside the scratch folder, so the tests never write to the user's
        // real settings.
        QVERIFY(store.fileName().startsWith(folder.path()));
    }
};

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
