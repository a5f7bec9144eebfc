#pragma once
// The record splitter, the bundle splitter and the small file and process routines.
// Failures are RuntimeError exceptions (see General.h).
#include "platform/Convert.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>

// The fields of the last line split by ScomponiRecord, slots 0 to 50.
extern std::array<QString, 51> gCampiRecord;

// Splits a line of '#'-wrapped fields (#A#,#B#,...) into gCampiRecord, after emptying every slot.
// Throws SubscriptOutOfRange (9) for a 52nd field that is not empty, and Overflow (6) for a field
// not closed before the line's end or a line longer than 32767 characters; the slots filled so far
// are kept.
void ScomponiRecord(const QString &riga);
// The same split into views of riga, for loaders that split many lines without copying them.
using CampiRecord = std::array<QStringView, 51>;
void ScomponiRecord(QStringView riga, CampiRecord &campi);

// A key of a file of the region (an operator, component or site code, a decoding table's numeric
// code): a whole number in digits, a sign and blanks around allowed. Anything else ("2,5", "2.5",
// "2,0", "1e0", "") throws TypeMismatch (13), beyond 32 bits Overflow (6): a rounded key would name
// another row.
qint32 LeggiChiave(QStringView valore);

// A file of the region whose bytes are not Windows-1252 text (a NUL, a control character other than
// tab, a byte the code page leaves undefined, or plain UTF-8): error 321, with where and why.
class TestoNonValido : public RuntimeError
{
public:
    TestoNonValido(int riga, const QString &motivo);
    int riga() const { return m_riga; }        // from 1
    QString motivo() const { return m_motivo; }

private:
    int m_riga;
    QString m_motivo;
};
// Throws TestoNonValido when the bytes of a file of the region are not Windows-1252 text; otherwise
// returns the bytes of its lines, without an end-of-file mark (Encoding::textBody).
QByteArrayView ControllaTestoRegione(QByteArrayView bytes);
// The lines of a file of the region (CR LF or bare LF), its bytes checked first. Throws FileNotFound
// (53), PermissionDenied (70) or TestoNonValido.
QStringList RigheFileRegione(const QString &percorso);
// Where a loader's failure lies, for its message: "File oper.tx1, riga 3." and, with a reason,
// "File oper.tx1, riga 3: <reason>.".
QString PosizioneNelFile(const QString &percorso, int riga, const QString &motivo = QString());
// The same for error numero met while line riga (from 1) was loaded, and "" when no line was being
// loaded or the error is the machine's (a full disk, a file or database that cannot be reached): no
// line of the file caused it, and naming one would send the user to look for a fault in the file.
QString PosizioneErrore(const QString &percorso, int riga, qint32 numero);

// Splits the bundle file pacchetto (in the program folder) into the files it names, in the program
// folder: a name line opens a file (closing the previous one), '#' lines are its lines, an empty or
// "EOF" line closes it. The bundle is an answer followed by a line end; the answer's end is read as the
// loaders read a file's end (a closing Ctrl-Z, a CR ending the last line). A name holding '/', '\' or
// "..", or not in nomiAmmessi when that list is not empty (compared ignoring case), refuses the whole
// bundle and nothing is written.
// Returns false, with the reason in *errore, when the bundle was refused or a file could not be
// read or written.
bool SeparaFileScaricato(const QString &pacchetto, const QStringList &nomiAmmessi = QStringList(),
                         QString *errore = nullptr);

// The file name, LF, then every line of that file of the program folder followed by LF.
QString LeggiFileTesto(const QString &nomeFile);
// True when no file exists at percorso or it has no line.
bool FileVuoto(const QString &percorso);
// True when the file has at least one line; throws FileNotFound (53) when it does not exist.
bool FileConRighe(const QString &percorso);
// Moves a file, creating the target's folder (one level) and replacing the target. Nothing happens
// when the source does not exist.
void SpostaFile(const QString &origine, const QString &destinazione);
// Occurrences of cerca in testo, left to right without overlap. Without maiuscoleMinuscole both
// of the caller's texts are turned into capitals of the code page first (Encoding::toUpperWin1252).
// An empty cerca counts 0.
qint16 ContaOccorrenze(QString &testo, QString &cerca, bool maiuscoleMinuscole);

// Runs programma with its arguments (never through a shell) and waits for its end, keeping the
// windows responsive. Throws FileNotFound (53) when it cannot be started.
void EseguiEAttendi(const QString &programma, const QStringList &argomenti = QStringList());
// Shows a log file in the program's plain-text viewer and waits until it is closed.
void VisLog(const QString &percorso);
