#pragma once
// Export of the current application's courses to the training-register web service SINFOD: one
// dsLibra document per course, sent with the service's AggiornaPercorsiSinfod.
#include <QString>
#include <optional>

class Connection;

// The service's WSDL address: [CONNESSIONE]SINFOD.
QString IndirizzoSinfod();

// XML escaping by Unicode code point: '"', '&', '<', '>' as entities, tab, line feed, carriage return
// and every code point above 127 as "&#n;", anything else unchanged. Other control characters (and
// unpaired surrogates) cannot stand in an XML document: no result.
std::optional<QString> CodificaXML(const QString &testo);

// The dsLibra document (lines ended by CR LF) of the course rows whose Guid is guid. Throws
// RuntimeError for data it cannot send (naming course and field), DbError from the database.
QString CreaXMLCorso(Connection &db, const QString &guid);

// Sends every course of the current application through the given proxy ("" = none), stopping at the
// first failure; shows its own closing message and returns 0 or the failure's number.
qint32 InviaCorsiSinfod(const QString &proxy, const QString &porta);

// The register-resend command's own report of InviaCorsiSinfod's result (R1, R2 or R3).
void MessaggioEsitoSinfod(qint32 esito);
