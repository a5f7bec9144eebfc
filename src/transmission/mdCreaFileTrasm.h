#pragma once
// The transmission file of one application: records Z, A, B, C, E, F and the closing line, one
// '#'-delimited record per line, Windows-1252 with CR LF, in the program folder.
#include "ground/RecordTrasmissione.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// Name (without folder) of the file the last creation produced; "" during a creation and after a failed one.
extern QString gNomeFileTrasm;
// The sender's address that record A carries.
extern QString gEmailMittente;

// Creates the file of application numDoma and sets gNomeFileTrasm; true when it was written and passed
// the line check. Failures have been reported to the user. A value the file cannot carry as it is
// (CaratteriNonTrasmissibili: '#', a character outside the code page, or a control character such as a
// tab, Ctrl-Z or a line break) is named with its field, site or course and characters, and nothing is
// written. The file of an earlier creation is removed before anything is written, and with it its copy
// in each folder of cartelleCopie.
bool CreaFile(qint32 numDoma, const QStringList &cartelleCopie = {});
// The file name, or "" on any failure (reported).
QString Nomina_e_Crea(qint32 numDoma, const QStringList &cartelleCopie = {});
// "KARVELOS_888_<n>.<group><code>" from the application's Domande row ("DEBUG_" in front under DEBUG),
// or "" when the application has no row (reported).
QString NomeFile(qint32 numDoma);
// The read-back check: every line (ended by CR or CR LF) begins with a record head. An empty file passes.
// Throws RuntimeError when the file cannot be read.
bool ControllaRighe(const QString &nomeFile);

// One record line: "#v1#,#v2#,...#vn#".
QString RecordDelimitato(const QStringList &valori);

// The date the records carry; tests set a fixed one (an empty function restores today's date).
void ImpostaOrologioTrasmissione(std::function<QDate()> orologio);
