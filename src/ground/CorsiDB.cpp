/*
 * Holds the program's single data environment and its connection, opens the database with the
 * password and share mode read from the INI file, and makes the "_BAK" safety copy of the
 * database. ApriBaseDati closes the connection, opens it again and points every recordset at it.
 * reinizializza runs the hook given to ImpostaInizializzazione in its place when one was set.
 * Crea_DB_Backup reads the key from the open connection, closes it for the copy and opens it again
 * afterwards, falling back to a plain reopen when the copy or the reopening fails.
 */
#include "ground/CorsiDB.h"

#include "ground/CopieRotazione.h"
#include "ground/Terminazione.h"
#include "ground/clsFileINI.h"
#include "platform/FileWrite.h"
#include "platform/LineEnds.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QFileInfo>

DataEnvironment DE;
// DE is defined just above in this same translation unit, so it is constructed before this
// reference to its member is used.
Connection &CorsiDB = DE.CorsiDB;
QString gPathDB;

namespace {

std::function<void()> &inizializzazione()
{
    // A function-local static is built on first use, so ImpostaInizializzazione may be called from
    // another file's static initializer without depending on initialization order.
    static std::function<void()> f;
    return f;
}

void chiudiConnessione()
{
    CorsiDB.close();
}

// The end-of-program sequence closes the connection through this hook.
const bool chiusuraRegistrata = [] {
    ImpostaChiusuraConnessione(&chiudiConnessione);
    return true;
}();

QString letturaIni(const QString &sezione, const QString &chiave)
{
    // The INI object is shared, so the current section is saved and set back once the value is
    // read; other readers keep the section they chose.
    clsFileINI &ini = gFileIni();
    const QString precedente = ini.Sezione();
    ini.setSezione(sezione);
    const QString valore = ini.Leggi(chiave, QString());
    ini.setSezione(precedente);
    return valore;
}

void reinizializza()
{
    // An empty hook falls back to the plain open with the settings from the INI file.
    if (inizializzazione())
        inizializzazione()();
    else
        ApriBaseDati();
}

} // namespace

DataEnvironment::DataEnvironment()
{
// Every command gets a source named after itself, except "Query", which is left without one.
#define KARVELOS_DE_SOURCE(name)                                                                       \
    if (QStringLiteral(#name) != QLatin1String("Query"))                                               \
        rs##name.setSource(QStringLiteral(#name));
    KARVELOS_DE_COMMANDS(KARVELOS_DE_SOURCE)
#undef KARVELOS_DE_SOURCE
}

QStringList DataEnvironment::commandNames()
{
    QStringList names;
#define KARVELOS_DE_NAME(name) names << QStringLiteral(#name);
    KARVELOS_DE_COMMANDS(KARVELOS_DE_NAME)
#undef KARVELOS_DE_NAME
    return names;
}

QList<Recordset *> DataEnvironment::recordsets()
{
    QList<Recordset *> list;
#define KARVELOS_DE_PTR(name) list << &rs##name;
    KARVELOS_DE_COMMANDS(KARVELOS_DE_PTR)
#undef KARVELOS_DE_PTR
    return list;
}

Recordset *DataEnvironment::recordset(const QString &name)
{
    // Both lists come from the same command macro in the same order, so index i of the names pairs
    // with index i of the recordsets. For a command X, both "x" and "RSX" find rsX, because the
    // comparison ignores case; an unknown name gives nullptr.
    const QStringList names = commandNames();
    const QList<Recordset *> all = recordsets();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0
            || (QStringLiteral("rs") + names.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return all.at(i);
    }
    return nullptr;
}

QString PasswordBaseDati()
{
    // The password is stored scrambled under BaseDati/PWDDB and is unscrambled by XorStringa; a
    // missing key gives whatever XorStringa makes of an empty string.
    QString scrambled = letturaIni(QStringLiteral("BaseDati"), QStringLiteral("PWDDB"));
    return XorStringa(scrambled, 128);
}

ShareMode ModoCondivisione()
{
    // Only "StandAlone", after trimming and in any case, gives an exclusive open; any other value,
    // including a missing key, gives a shared one.
    const QString tipo = letturaIni(QStringLiteral("Installazione"), QStringLiteral("Tipo")).trimmed();
    return tipo.compare(QLatin1String("StandAlone"), Qt::CaseInsensitive) == 0 ? ShareMode::Exclusive
                                                                               : ShareMode::Shared;
}

void ApriBaseDati()
{
    // Closing first replaces any open connection. A DbError from open reaches the caller, and in
    // that case the recordsets are not rebound.
    CorsiDB.close();
    CorsiDB.open(gPathDB, PasswordBaseDati(), ModoCondivisione());
    RicollegaComandi();
}

void RicollegaComandi()
{
    // Each recordset must point at the connection again after every open, or it would keep using
    // the closed one.
    for (Recordset *rs : DE.recordsets())
        rs->setActiveConnection(&CorsiDB);
}

bool ApriBaseDatiEsclusiva()
{
    try {
        CorsiDB.close();
        CorsiDB.open(gPathDB, PasswordBaseDati(), ShareMode::Exclusive);
        RicollegaComandi();
        return true;
    } catch (const DbError &e) {
        // Closing after a failed exclusive open leaves no half-open connection. The caller gets
        // false once the user has seen the error.
        CorsiDB.close();
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + QLatin1Char('\n')
                             + e.description() + QStringLiteral("\n\n")
                             + QStringLiteral("Qualche client potrebbe ancora essere connesso alla base dati. ")
                             + QStringLiteral("\n\n") + QStringLiteral("Il programma uscira a Windows.")
                             + QLatin1Char('\n')
                             + QStringLiteral("Chiudere tutti i client, riavviare l'applicativo SERVER e ritentare "
                                              "l'Operazione."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Proposta Corsi Direttiva PERVOLANZA 2002"));
        return false;
    }
}

void RiapriBaseDatiNormale()
{
    try {
        ApriBaseDati();
    } catch (const DbError &e) {
        CorsiDB.close();
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + QLatin1Char('\n') + e.description()
                             + QStringLiteral("\n\nNon è stato possibile riaprire la base dati in modalità condivisa.")
                             + QStringLiteral("\n\nIl programma verrà chiuso: riavviare l'applicativo."),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Proposta Corsi Direttiva PERVOLANZA 2002"));
        // A failed shared reopen leaves no usable connection, so the program ends once the message
        // has been shown.
        TerminaProgramma();
    }
}

void CorsiDB_InfoMessage(const QList<DbError> &errori)
{
    for (const DbError &e : errori)
        MessageBox::show(QStringLiteral("Errore ") + QString::number(e.number()) + QLatin1Char('\n') + e.description(),
                         MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Errore di connessione"));
    // The program ends even when the list is empty, after showing one box for each error.
    TerminaProgramma();
}

void ImpostaInizializzazione(std::function<void()> inizializza)
{
    inizializzazione() = std::move(inizializza);
}

namespace {

const QString TitoloCopia = QStringLiteral("Installazione/Aggiornamento Base Dati");

void segnalaErroreCopia(const QString &procedura, qint32 numero, const QString &descrizione)
{
    MessageBox::show(procedura + QStringLiteral(" - ") + QString::number(numero) + QStringLiteral(" - ") + descrizione,
                     MsgButtons::Ok, MsgIcon::Critical, TitoloCopia);
}

// Opens the connection again with its current settings after a failure; a failure here is left to
// the next use of the connection, which reports it.
void riapriDopoErrore()
{
    try {
        // Reopens only a closed connection that already has settings; any DbError is ignored, as
        // the comment above says.
        if (!CorsiDB.isOpen() && CorsiDB.hasSettings()) {
            CorsiDB.reopen();
            RicollegaComandi();
        }
    } catch (const DbError &) {
    }
}

} // namespace

bool CopiaSicurezzaSostituibile(const QString &percorsoDB)
{
    const QString copia = percorsoDB + QStringLiteral("_BAK");
    // With no earlier copy there is nothing to lose, so no question is asked.
    if (!QFileInfo::exists(copia))
        return true;
    // The path stands on a line of its own, so the box shows it whole.
    return MessageBox::show(QStringLiteral("ATTENZIONE: esiste già una copia di sicurezza della base dati, rimasta da "
                                           "un aggiornamento o da un ripristino non riuscito:")
                                + crlf + copia + crlf
                                + QStringLiteral("Prima di sostituirla, verificare quale delle due copie è integra.")
                                + crlf + crlf + QStringLiteral("Sostituire la copia di sicurezza esistente?"),
                            MsgButtons::YesNo, MsgIcon::Exclamation, QStringLiteral("Aggiornamento Base Dati"), 2)
           == MsgResult::Yes;
}

void SegnalaModificheAnnullate()
{
    MessageBox::show(QStringLiteral("Le modifiche sono state annullate: la base dati è com'era prima "
                                    "dell'aggiornamento."),
                     MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Aggiornamento Base Dati"));
}

namespace {

// Throws DbError naming the file at fault: the database when it cannot be read, the copy otherwise.
void copiaSicurezza(const QString &percorsoDB, const QByteArray &chiave)
{
    const QString copia = percorsoDB + QStringLiteral("_BAK");
    // Through the database's own backup, so that another workstation writing meanwhile never leaves a
    // torn copy; under a work file renamed over the earlier copy, so that the earlier copy stands whole
    // until the new one is whole too.
    const EsitoCopiaDB fatta =
        CopiaDBInLavoro(QFileInfo(copia).absolutePath(), CopiaDi(percorsoDB, chiave), RinominaSopra(copia));
    if (fatta.numero == 0)
        return;
    // In use, the text already names the database.
    if (fatta.fase == EsitoCopiaDB::Fase::Copia && fatta.numero == DbErr::FileInUse)
        throw DbError(fatta.numero, fatta.descrizione);
    // Only a missing source (53) at the copy step is the database's fault; every other failure
    // names the copy.
    const bool colpaDellaBase = fatta.fase == EsitoCopiaDB::Fase::Copia && fatta.numero == 53;
    throw DbError(fatta.numero, fatta.descrizione + QStringLiteral(" '%1'.").arg(colpaDellaBase ? percorsoDB : copia));
}

} // namespace

bool CopiaSicurezzaDB(const QString &percorsoDB, const QByteArray &chiave)
{
    try {
        copiaSicurezza(percorsoDB, chiave);
        return true;
    } catch (const DbError &e) {
        segnalaErroreCopia(QStringLiteral("Crea_DB_Backup"), e.number(), e.description());
        return false;
    }
}

bool Crea_DB_Backup(const QString &percorsoDB)
{
    // Tracks whether the connection was closed, so that after a failure the program tries to
    // reopen it only in that case.
    bool chiusa = false;
    try {
        // The key has to be read before closing, because it comes from the open connection.
        const QByteArray chiave = CorsiDB.password().toUtf8();
        CorsiDB.close();
        chiusa = true;
        copiaSicurezza(percorsoDB, chiave);
        // A DbError raised by the reopening is caught below like a copy failure, and is followed
        // by a plain reopen.
        reinizializza();
        return true;
    } catch (const DbError &e) {
        segnalaErroreCopia(QStringLiteral("Crea_DB_Backup"), e.number(), e.description());
        if (chiusa)
            riapriDopoErrore();
        return false;
    }
}
