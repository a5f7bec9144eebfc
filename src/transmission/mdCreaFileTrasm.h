#pragma once
// The transmission file of one application: records Z, A, B, C, E, F and the closing line, one
// '#'-delimited record per line, Windows-1252 with CR LF, in the program folder.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// Name (without folder) of the file the last creation produced; "" during a creation and after a failed one.
extern QString gNomeFileTrasm;
// The sender's address that record A carries.
extern QString gEmailMittente;

// Creates the file of application numDoma and sets gNomeFileTrasm; true when it was written and passed
// the line check. Failures have been reported to the user; a value the file cannot carry as it is ('#', a
// line break, a character outside the code page) is named, and nothing is written. The file of an earlier
// creation is removed before anything is written, and with it its copy in each folder of cartelleCopie.
bool CreaFile(qint32 numDoma, const QStringList &cartelleCopie = {});
// The file name, or "" on any failure (reported).
QString Nomina_e_Crea(qint32 numDoma, const QStringList &cartelleCopie = {});
// "KARVELOS_888_<n>.<group><code>" from the application's Domande row ("DEBUG_" in front under DEBUG),
// or "" when the application has no row (reported).
QString NomeFile(qint32 numDoma);
// The read-back check: every line (ended by CR or CR LF) begins with a record head. An empty file passes.
// Throws RuntimeError when the file cannot be read.
bool ControllaRighe(const QString &nomeFile);

// The text with its first ',' replaced by '.'.
QString VirgolaInPunto(const QString &testo);
// One record line: "#v1#,#v2#,...#vn#".
QString RecordDelimitato(const QStringList &valori);
// Total hours of a course: hours per day times days, rounded half to even.
qint32 OreTotaliCorso(double orePerGiorno, double giornate);
// The total cost as "#########0.00" with the decimal point (1234,5 -> "1234.50").
QString ImportoTrasmissione(double importo);

// The date the records carry; tests set a fixed one (an empty function restores today's date).
void ImpostaOrologioTrasmissione(std::function<QDate()> orologio);
