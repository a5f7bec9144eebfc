#pragma once
// Small database routines shared by the windows, and the upkeep of the database's structure: the start
// and a restore bring a database made by an earlier version up to date. The 1.0.1 upgrade
// (VerificaAggiornaStrutturaDB, with AddField and AggQryCorsi) and SpostaCorsi are kept, though nothing
// calls them.
// Every statement takes its values as bound parameters; names of tables and columns are checked
// against the database's catalogue before use.
#include <QString>
#include <QVariant>
#include <QVariantList>

class Connection;

// The first column of the first row of a SELECT (with "?" parameters) as text. Any failure, no row and
// a Null value included, shows the error's description in a plain box and gives "" (in DEBUG mode the
// failing step is repeated after the box, at most a few times).
QString ValoreQuery(const QString &sql, const QVariantList &params = {});

// True when the table (or stored query) has the column; false on any failure, without a box.
bool EsisteCampo(const QString &tabella, const QString &campo);

// True when the component of the current operator (gGrupOpe, gOperatore) may use the occasional site.
// The site code is a number written as text. Throws DbError on failure (a code that is not a number
// gives DbErr::ParameterMissing).
bool SedeOccUtilizzata(qint16 componente, const QString &sedeOcc);

// Adds a missing column (type "boolean", "double", "text", "byte", "integer", "long", "single", "date")
// and writes the default into the existing rows. True only when the column was added.
bool AddField(const QString &campo, const QString &tipo, const QString &dimensione, bool nonNullo,
              const QString &tabella, const QString &predefinito);
// Upgrade to structure 1.0.1 (CorsiProp.a1_ParamA2 and a1_ParamA3), when needed.
void VerificaAggiornaStrutturaDB();
// Gives the occasional sites that an older first installation left without a type their type "UO":
// in CorsiSediOcc, and in the sites concerned of the applications not printed in final form. Run at
// every start; it changes nothing once every occasional site has its type. A failure changes nothing
// and is left to the next start.
void AggiornaTipoSediOccasionali();
// Rebuilds the stored query QryCorsi with the program's definition.
void AggQryCorsi();
// Brings the stored queries of a database made by an earlier version to this program's definitions
// (text codes compared ignoring case): when any differs or is missing, all are made again in one
// transaction. Run at every start; it changes nothing once they agree. A failure changes nothing and
// is left to the next start; so does a database whose structure they cannot read (the older structure
// lacks columns that QryCorsi names).
void AggiornaQueryMemorizzate();

// Gives the decoding tables of a database made by an earlier version this program's definitions, whose
// text codes are keys ignoring letter case: every table of the schema that declares such a key and
// whose definition there differs is made again with its rows, in one transaction. Columns the database
// added to such a table are kept with their data, declared as they were, and so are the table constraints
// it added (UNIQUE, CHECK, FOREIGN KEY). Codes that only the letter case told apart become one row, with
// the values of the later one. Run at every start; it changes nothing once the definitions agree. A
// failure changes nothing: its reason is said in Italian, and the program ends unless a retry succeeds,
// for the stored queries would join each code once for every row it has.
// The tables are made again with foreign-key enforcement off, so that no other table's rows are deleted
// or changed by their actions; the indexes and triggers the database holds on them are made again after
// the rows (one that cannot be, a unique index over codes now alike, refuses the change naming it).
// Before and after, every foreign key of every table into them is checked row by row with a query of its
// own (not the engine's check, which stops at any foreign key of the table it cannot use): a row that
// finds no parent after the change and found one before, or a foreign key the engine can no longer use,
// refuses the whole change naming the table. Rows without their parent, and foreign keys the engine
// cannot use, that were there before block nothing.
void AggiornaChiaviDecodifica();

// The same upgrade for a database open on a connection of its own (one being restored), without boxes.
// StrutturaPrecedente: CorsiProp lacks both columns of structure 1.0.1, the older structure that the
// upgrade brings forward. AggiornaStruttura adds them with their default and rebuilds QryCorsi (makes it,
// when the database lacks it), in one transaction; throws DbError.
bool StrutturaPrecedente(Connection &db);
void AggiornaStruttura(Connection &db);
// AggiornaQueryMemorizzate's and AggiornaChiaviDecodifica's work on such a database; each throws
// DbError, having changed nothing.
void AggiornaQueryMemorizzate(Connection &db);
void AggiornaChiaviDecodifica(Connection &db);
// Warns about the applications whose courses belong to a component outside the application's province.
void SpostaCorsi();
