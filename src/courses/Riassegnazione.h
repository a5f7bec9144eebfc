#pragma once
// Reassignment of courses between the sites of the current application: the items of its lists, the
// next course code of a site, the responsible component of a moved course, and the move itself.
// Every query binds its values; the context (gNumDoma, gGrupOpe, gOperatore) is read at each call.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;

// Highest course code a site can hold.
constexpr int UltimoCodiceCorso = 9999;

// The next free course code of a site of an application (ProssimoCodiceCorso after its highest code), read
// from CorsiProp now, inside the caller's transaction when there is one. None when the site has used up
// its codes. Errors are thrown.
std::optional<QString> ProssimoCodiceSede(Connection &db, qint32 numDoma, qint32 sede);

// One site as the reassignment lists show it.
struct SedeRiass
{
    qint32 codice = 0;
    bool occasionale = false; // codes from 1000 up
};
// Site item: a component's code right-aligned in 3 characters, " - ", the first 35 characters of the name,
// " - ", the type, " - ", the address; an occasional site's code in 5 characters, " - ", name, " - ",
// address, "   (SEDE OCCASIONALE)". A Null piece adds nothing.
QString VoceSedeRiass(const QVariant &sede, const QVariant &denominazione, const QVariant &tipoCompo,
                      const QVariant &indirizzo);
// The site of an item: the code before its first " - "; none for the empty item.
std::optional<SedeRiass> SedeDaVoce(const QString &voce);
// Course item: the code, three blanks, the name; the code is its first four characters.
QString VoceCorsoRiass(const QVariant &corso, const QVariant &denCorso);
QString CodiceDaVoceCorso(const QString &voce);

// The lists of the window, as item texts in order (without their leading empty item).
// Sources: the sites that hold courses of the application and stand among its sites concerned.
QStringList VociSediConCorsi();
// The courses of a source site, in ascending order of code.
QStringList VociCorsiSede(qint32 sede);
// Destinations: every other site concerned of the application, courses or not.
QStringList VociSediDestinazione(qint32 sedeDa);

// Component item of the responsible-component choice: code right-aligned in 3, " - ", first 35 characters
// of the name, " - ", type, " - ", address.
QString VoceComponenteResp(const QVariant &componente, const QVariant &denominazione, const QVariant &tipoCompo,
                           const QVariant &indirizzo);
// The components of the application (occasional sites excluded) that the operator's registry lets use the
// occasional site, as items in order of code.
QStringList VociComponentiResponsabili(const QString &sedeOcc);

// The responsible component of a moved course: unchanged between components; the chosen one towards an
// occasional site; Null from an occasional site to a component.
struct CompoRespSpostato
{
    bool cambia = false;
    QVariant valore; // when cambia: the new value (Null or the chosen code)
};
CompoRespSpostato CompoRespDopoSpostamento(const SedeRiass &da, const SedeRiass &a, const QString &compoRespScelto);

enum class EsitoRiassegnazione { Effettuata, CodiciEsauriti };
// Moves the courses (codes in the order given) from one site to another in one transaction: each takes
// the next free code of the destination, computed as it is written, and its responsible component by
// CompoRespDopoSpostamento. CodiciEsauriti when the destination cannot take them all within 9999: nothing
// is written. A database or conversion error is thrown after the rollback: nothing moves.
EsitoRiassegnazione SpostaCorsiTraSedi(const SedeRiass &da, const SedeRiass &a, const QStringList &codici,
                                       const QString &compoRespScelto);
