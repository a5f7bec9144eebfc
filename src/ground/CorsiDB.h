#pragma once
// The application database: the one connection CorsiDB inside the data environment DE, with one
// recordset per table or stored query ("rs" + name), the normal and the exclusive open, the rebinding
// of the recordsets after a reopen, the connection's information event and the safety copy "_BAK".
//
// Errors of the database layer are DbError exceptions (platform/Connection.h) carrying the numbers
// the messages show: catch (const DbError &e) { if (e.number() == DbErr::ConnectionClosed) ... }.
#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Every command of the data environment, in its order (Query is the text command with no source).
#define KARVELOS_DE_COMMANDS(X)                                                                       \
    X(Query) X(Asse) X(AttEcono) X(Azione) X(AzioneDestin) X(Bacino) X(Certif) X(Comuni)              \
    X(Comuni_Quartieri) X(CorsiCompo) X(CorsiOper) X(CorsiProp) X(CorsiSediOcc) X(CorsiSediOccUtil)  \
    X(Destin) X(Domande) X(Misura) X(Province) X(ProvinceLoghiIndir) X(Regioni) X(StatiEsteri)        \
    X(TipoCompo) X(TipoOper) X(CorsiSediInteressate) X(QryCompo) X(QryComuniProv) X(QryCorsi)         \
    X(QryOper) X(QrySediIntCorsi) X(QrySediInteressate) X(QrySediOccUtil) X(QryDomandeSedLeg)         \
    X(QryDomande) X(AzioneDenomCorso) X(AzionePercorsi) X(CentroCosto) X(CentroCostoSpesa)            \
    X(CorsiApprovati) X(MassimaliPar) X(Percorsi) X(Prov_Asse) X(Prov_Misura) X(Prov_Azione)          \
    X(QryCorsiApprovati) X(CorsiPropSpese) X(QryCorsiPropSpese)

class DataEnvironment
{
public:
    DataEnvironment();

    Connection CorsiDB;

#define KARVELOS_DE_MEMBER(name) Recordset rs##name;
    KARVELOS_DE_COMMANDS(KARVELOS_DE_MEMBER)
#undef KARVELOS_DE_MEMBER

    // The recordset of a command, by the command's (table's) name or by "rs" + name, ignoring case;
    // nullptr when there is none.
    Recordset *recordset(const QString &name);
    // Every recordset, in the data environment's order.
    QList<Recordset *> recordsets();
    // The command names, in order.
    static QStringList commandNames();
};

// The process's one data environment and its connection.
extern DataEnvironment DE;
extern Connection &CorsiDB;

// The database path ([BaseDati]Database), set by the start-up before the first open.
extern QString gPathDB;

// The database password: [BaseDati]PWDDB of the settings file, unscrambled with XorStringa and 128.
QString PasswordBaseDati();
// The share mode of the normal open: [Installazione]Tipo "StandAlone" gives Exclusive (no other
// process may open the file), anything else ("Multiutenza") Shared.
ShareMode ModoCondivisione();

// Normal open: closes CorsiDB when open, opens gPathDB with the password and the mode by Tipo, then
// RicollegaComandi. Throws DbError on failure (the start-up turns it into "Errore di inizializzazione").
void ApriBaseDati();

// Binds every command's recordset to CorsiDB.
void RicollegaComandi();

// Reopens CorsiDB exclusively. On failure: the critical box "Errore <n>..." titled
// "Proposta Corsi Direttiva PERVOLANZA 2002", the connection left closed, false.
bool ApriBaseDatiEsclusiva();
// Back to the installation's own share mode after an exclusive reopen (ApriBaseDati). When that fails:
// the critical box "Errore <n>..." with the advice to restart, then the program ends.
void RiapriBaseDatiNormale();

// Handler of the connection's information event: one box per reported error ("Errore di connessione"),
// then the program ends (TerminaProgramma).
void CorsiDB_InfoMessage(const QList<DbError> &errori);

// The safety copy around the imports: P + "_BAK", taken through the database's own backup. It reopens
// the connection through the start-up initialisation (see ImpostaInizializzazione). Box titled
// "Installazione/Aggiornamento Base Dati" on failure, false.
bool Crea_DB_Backup(const QString &percorsoDB);
// The same copy for a caller that keeps the connection open (and so holds off other writers) while it
// is taken. On failure the same box as Crea_DB_Backup, naming the file at fault, and false.
bool CopiaSicurezzaDB(const QString &percorsoDB, const QByteArray &chiave);

// A copy left by an earlier run whose restore failed may be the only sound database: a run that is
// about to replace it asks first (Yes/No, No the default, title "Aggiornamento Base Dati"). True when
// there is no copy or the user agrees; on false the caller leaves the copy and its own files alone.
bool CopiaSicurezzaSostituibile(const QString &percorsoDB);

// Tells the user that a run that failed was rolled back: "Le modifiche sono state annullate: la base dati
// è com'era prima dell'aggiornamento." (information, title "Aggiornamento Base Dati").
void SegnalaModificheAnnullate();

// The start-up initialisation that the safety copy runs to reopen the database
// (Inizializza of the start-up). Until set, ApriBaseDati() is used. The function throws on failure.
void ImpostaInizializzazione(std::function<void()> inizializza);
