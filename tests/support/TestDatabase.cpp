#include "TestDatabase.h"

#include "shell/ContestoDomanda.h"
#include "shell/CorsiDB.h"
#include "shell/General.h"
#include "shell/Schema.h"

namespace TestDatabase {

QString password()
{
    return QStringLiteral("prova");
}

QString create(const TestProgramFolder &folder, const QString &rows)
{
    const QString path = folder.file(QStringLiteral("KARVELOS.mdb"));
    Schema::createDatabase(path, password());
    if (!rows.isEmpty()) {
        Connection db;
        db.open(path, password());
        db.executeScript(rows);
        db.close();
    }
    return path;
}

void open(const QString &path)
{
    CorsiDB.open(path, password());
    RicollegaComandi();
}

QString createAndOpen(const TestProgramFolder &folder, const QString &rows)
{
    const QString path = create(folder, rows);
    open(path);
    return path;
}

void useSettingsFile(const TestProgramFolder &folder)
{
    folder.copyResource(QStringLiteral("KARVELOS.INI"));
    gFileIni().setNomeFile(folder.file(QStringLiteral("KARVELOS.INI")));
}

QString sampleOperator()
{
    return QStringLiteral(
        "INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('A', 12, 'FORMAZIONE ROSSI SRL');\n");
}

void setApplication(qint32 numDoma, bool printed)
{
    gNumDoma = numDoma;
    gGrupOpe = QStringLiteral("A");
    gOperatore = QStringLiteral("12");
    gDenominazioneOP = QStringLiteral("FORMAZIONE ROSSI SRL");
    gWhereDomanda = QStringLiteral("GrupOpe='A' AND Operatore=12 AND NumDoma=%1").arg(numDoma);
    gDomandaStampata = printed;
}

} // namespace TestDatabase
