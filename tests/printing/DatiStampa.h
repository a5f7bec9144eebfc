/*
 * Shared fixture for the print tests. It seeds application 45 through SQL, and AmbienteStampa
 * builds a fresh program folder around that data. The constructor points the settings at the
 * folder, copies the print templates, creates and opens the database, selects application 45 and
 * resets the site globals; the destructor closes the database. The free helpers run the pdftotext
 * and pdfinfo command-line tools on the produced PDFs and return their output as text.
 */
#pragma once
// Application 45 of operator A/12 ready to print: two sites with courses (legal seat 1 with two
// courses, occasional site 1001 with one) and a site without courses; every pre-print check passes.
#include "TestDatabase.h"
#include "ground/ContestoDomanda.h"
#include "ground/CorsiDB.h"
#include "ground/Terminazione.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QProcess>

// Site 2 has no address, telephone or contact and no courses. At site 1, course 0002 is inserted
// before course 0001, so nothing here hands the courses over in code order. Only the course of
// site 1001 names a responsible component (CompoResp 1). The three courses give the progress test
// its 2 * 3 + 2 = 8 steps.
inline const char *DatiDomanda45 = R"SQL(
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione) VALUES ('A', 12, 1, 'SL', 'SEDE CENTRALE ROSSI');
INSERT INTO Bacino (CodBacino, Descrizione, Prov) VALUES (1, 'BACINO ROMA CENTRO', '888');
INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap, CodBacino) VALUES ('058091', 'ROMA', '888', '00100', 1);
INSERT INTO AttEcono (AttEcono, Descrizione) VALUES (8542, 'Formazione professionale');
INSERT INTO Destin (CodDest, DesDest) VALUES (3, 'Disoccupati');
INSERT INTO AzioneTipologia (CodAsse, CodMisura, CodAzione, CodTipologia, DesTipologia) VALUES ('C', '2', '1', 'A', 'Formazione iniziale');
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP, CodFisc, PIva, Corrispondenza,
  LegNome, LegComNasc, LegProvNasc, LegGGNasc, LegMMNasc, LegAAAANasc, ProvCCIAA, CodCCIAA, AnnoCCIAA, AttEcono,
  ContIntCC, ContDesBanca, ContIBAN, ContAge, ContIndirAge, ContNumCC)
VALUES (45, 'A', 12, '888', 1, 'FORMAZIONE ROSSI SRL', 'RSSMRA70A01H501U', '01234567890', 1,
  'ROSSI MARIO', 'ROMA', 'RM', '1', '2', '1970', 'RM', '123456', '1998', 8542,
  'FORMAZIONE ROSSI SRL', 'BANCA DI ROMA', 'IT60X0542811101000000123456', '00012', 'VIA NAZIONALE 1', '000000123456');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, CodComune,
  Cap, Indirizzo, Tel, Fax, Riferimento, Email)
VALUES (45, 1, 'A', 12, 'SL', 'SEDE CENTRALE ROSSI', '058091', '00184', 'VIA CAVOUR 10', '06 1234567', '06 7654321',
  'BIANCHI LUCA', 'info@rossi.it');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, CodComune,
  Cap, Indirizzo, Tel, Fax, Riferimento, Email)
VALUES (45, 1001, 'A', 12, 'UO', 'AULA MAGNA PARROCCHIA', '058091', '00185', 'PIAZZA VITTORIO 5', '06 5555555', NULL,
  'VERDI ANNA', 'aula@parrocchia.it');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione)
VALUES (45, 2, 'A', 12, 'SO', 'SEDE SENZA CORSI');
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CodAsse, CodMisura, CodAzione,
  Tipologia, CodDest, CompoResp, DataAvvio, NumAll, NumeroGiornate, NumeroOrePerGiorn, Parametro, TotaleSpesa)
VALUES (45, 1, '0002', 'A', 12, 'TECNICO DELLA CONTABILITA', 'C', '2', '1', 'A', 3, NULL, '15/9/2010', 15, 60, 7.5,
  100.5, 6030);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CodAsse, CodMisura, CodAzione,
  Tipologia, CodDest, CompoResp, DataAvvio, NumAll, NumeroGiornate, NumeroOrePerGiorn, Parametro, TotaleSpesa)
VALUES (45, 1, '0001', 'A', 12, 'OPERATORE INFORMATICO', 'C', '2', '1', 'A', 3, NULL, '01/10/2010', 12, 80, 6, 150,
  12000);
INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CodAsse, CodMisura, CodAzione,
  Tipologia, CodDest, CompoResp, DataAvvio, NumAll, NumeroGiornate, NumeroOrePerGiorn, Parametro, TotaleSpesa)
VALUES (45, 1001, '0001', 'A', 12, 'ADDETTO ALLA SEGRETERIA', 'C', '2', '1', 'A', 3, 1, '10/10/2010', 10, 40, 5,
  1500.5, 1234567.5);
)SQL";

// A fresh program folder with the templates and the database of application 45, made current.
struct AmbienteStampa {
    // Holds the folder for the lifetime of the environment; every path the tests inspect is built
    // from it.
    TestProgramFolder cartella;
    // Any SQL in altreRighe is appended after the seed in the same script, so it can update or
    // reference the seeded rows.
    explicit AmbienteStampa(const QString &altreRighe = QString())
    {
        // Message boxes are scripted and recorded rather than shown. The record is emptied here
        // because tests count the boxes from zero.
        AzzeraTerminazione();
        UiScript::enable();
        UiScript::clear();
        // Runs before createAndOpen, so that the database is created under the settings of this
        // folder.
        TestDatabase::useSettingsFile(cartella);
        // The four templates are copied from the "stampa/" resources under the same file names.
        for (const char *modello : {"_MUSKELTA-01.dat", "_MUSKELTA-03.dat", "_MUSKELTA-04.dat", "_MUSKELTA-05.dat"})
            cartella.copyResource(QStringLiteral("stampa/") + QLatin1String(modello), QLatin1String(modello));
        TestDatabase::createAndOpen(cartella, TestDatabase::sampleOperator() + QString::fromUtf8(DatiDomanda45)
                                                  + altreRighe);
        TestDatabase::setApplication(45);
        // These globals outlive a single test in the same process, so each environment resets
        // them. Otherwise a site chosen by an earlier test would leak into the next one.
        gProv = QStringLiteral("888");
        gSedeInteressata.clear();
        gDenSedeInteressata.clear();
        gWhereSede.clear();
    }
    ~AmbienteStampa()
    {
        // Closed before the folder member is destroyed, since members are destroyed after the
        // destructor body runs.
        CorsiDB.close();
        UiScript::clear();
    }
    // Runs a single statement, so callers split multi-statement text themselves, as rules() does
    // on ';'.
    void esegui(const QString &sql) const { CorsiDB.execute(sql); }
    QStringList fileCartella(const QString &filtro) const
    {
        // Links too, dangling ones included.
        return QDir(cartella.path()).entryList({filtro}, QDir::Files | QDir::System, QDir::Name);
    }
};

// Output of a tool run on a file; fails the test when the tool fails.
inline QString eseguiStrumento(const QString &programma, const QStringList &argomenti, int *codice = nullptr)
{
    // Waits at most 60 seconds. The exit code is written only when the caller passes somewhere to
    // put it, and standard output is decoded as UTF-8.
    QProcess p;
    p.start(programma, argomenti);
    p.waitForFinished(60000);
    if (codice)
        *codice = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of one page (1-based) of a PDF, as pdftotext reads it.
inline QString testoPagina(const QString &pdf, int pagina)
{
    // The -f and -l flags both take the same page number, so exactly one page is extracted, and
    // "-" sends the text to standard output.
    return eseguiStrumento(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                         QString::number(pagina), QStringLiteral("-l"),
                                                         QString::number(pagina), pdf, QStringLiteral("-")});
}

// One field of pdfinfo's report ("Title", "Pages" ...).
inline QString infoPdf(const QString &pdf, const QString &campo)
{
    // Matches the field name followed by its colon, so "Page" does not match a "Pages:" line. For
    // example, "Pages:    3" yields "3". An absent field yields an empty string.
    const QStringList righe = eseguiStrumento(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'));
    for (const QString &r : righe)
        if (r.startsWith(campo + QLatin1Char(':')))
            return r.mid(campo.size() + 1).trimmed();
    return QString();
}
