#include "import/DecodingTables.h"

#include "ground/FileRoutines.h"
#include "ground/General.h"
#include "ground/Terminazione.h"
#include "platform/Connection.h"
#include "platform/Convert.h"
#include "platform/Encoding.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

bool gModoInstalla = false;

namespace {

const QString kTitoloErrore = QStringLiteral("Installazione/Aggiornamento tabelle di decodifica");
constexpr int kMaxLines = 32767;   // the loaders count lines in 16 bits
constexpr int kMaxValueLength = 500;
constexpr int kMaxPrefixes = 50;
constexpr int kDebugAttempts = 5;  // "Resume" under DEBUG: bounded
constexpr int kFirstDataLine = 2; // line 1 of a table file is the mode word

// Walks the lines of a table file's bytes by the rule of every text (Encoding::nextLine). One byte is
// one character of the code page, so the line ends are found on the bytes.
class LineReader
{
public:
    explicit LineReader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool next(QByteArrayView &line) { return Encoding::nextLine(m_bytes, m_pos, line); }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// The bytes of a table file's lines; the count of its lines is checked before anything else is done.
// The bytes stay in one buffer, reused from file to file: freeing a large block each time makes the
// allocator sweep its free lists (the database leaves many small blocks there).
// line: the line of the file refused, 0 when the failure lies in no line.
QByteArrayView readTableFile(const QString &path, int &line)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw RuntimeError(f.exists() ? RuntimeError::PermissionDenied : RuntimeError::FileNotFound);
    thread_local QByteArray buffer;
    buffer.resize(f.size());
    const qint64 read = f.read(buffer.data(), buffer.size());
    if (read < 0 || f.error() != QFileDevice::NoError)
        throw RuntimeError(RuntimeError::PermissionDenied);
    const QByteArrayView bytes = ControllaTestoRegione(QByteArrayView(buffer.constData(), read));
    LineReader reader(bytes);
    QByteArrayView text;
    for (int count = 0; reader.next(text);) {
        if (++count > kMaxLines) {
            line = count;
            throw RuntimeError(RuntimeError::Overflow);
        }
    }
    return bytes;
}

enum class Kind { Text, Integer, Double, Boolean, Any };

struct ColumnInfo
{
    QString name;
    Kind kind = Kind::Any;
    int width = 0;  // text: declared width, 0 = none
    qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 maximum = std::numeric_limits<qint64>::max();
};

ColumnInfo describeColumn(const QString &name, const QString &declared)
{
    ColumnInfo c;
    c.name = name;
    const QString t = declared.toUpper();
    const int paren = t.indexOf(QLatin1Char('('));
    const QString base = (paren >= 0 ? t.left(paren) : t).trimmed();
    if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL") || base == QLatin1String("BIT")
        || base == QLatin1String("YESNO")) {
        c.kind = Kind::Boolean;
    } else if (base.contains(QLatin1String("INT"))) {
        c.kind = Kind::Integer;
        if (base == QLatin1String("TINYINT") || base == QLatin1String("BYTE")) {
            c.minimum = 0;
            c.maximum = 255;
        } else if (base == QLatin1String("SMALLINT") || base == QLatin1String("INT2")) {
            c.minimum = -32768;
            c.maximum = 32767;
        } else if (base != QLatin1String("BIGINT") && base != QLatin1String("INT8")) {
            c.minimum = std::numeric_limits<qint32>::min();
            c.maximum = std::numeric_limits<qint32>::max();
        }
    } else if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("TEXT"))
               || base.contains(QLatin1String("CLOB")) || base == QLatin1String("MEMO")) {
        c.kind = Kind::Text;
        if (paren >= 0) {
            const int close = t.indexOf(QLatin1Char(')'), paren);
            c.width = t.mid(paren + 1, close - paren - 1).trimmed().toInt();
        }
    } else if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA"))
               || base.contains(QLatin1String("DOUB")) || base.contains(QLatin1String("NUM"))
               || base.contains(QLatin1String("DEC")) || base.contains(QLatin1String("CURRENCY"))) {
        c.kind = Kind::Double;
    }
    return c;
}

QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A value of a line as it is bound. Its UTF-8 buffer is reused from line to line.
struct Value
{
    enum class Type { Null, Integer, Real, Text };
    Type type = Type::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray utf8;

    void setNull() { type = Type::Null; }
    void setInteger(qint64 v)
    {
        type = Type::Integer;
        integer = v;
    }
    void setReal(double v)
    {
        type = Type::Real;
        real = v;
    }
    void setText(QStringView text)
    {
        type = Type::Text;
        Encoding::toUtf8(text, utf8);
    }
};

// A prepared statement of the connection, reused for every row of a file.
class Statement
{
public:
    Statement(Connection &db, const QString &sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), text.size(), &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            db.raise(rc, sql);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Text is bound without a copy: value must stay as it is until reset().
    void bind(int index, const Value &value)
    {
        int rc = SQLITE_OK;
        switch (value.type) {
        case Value::Type::Null:
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        case Value::Type::Integer:
            rc = sqlite3_bind_int64(m_stmt, index, value.integer);
            break;
        case Value::Type::Real:
            rc = sqlite3_bind_double(m_stmt, index, value.real);
            break;
        case Value::Type::Text:
            rc = sqlite3_bind_text(m_stmt, index, value.utf8.constData(), int(value.utf8.size()), SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            m_db.raise(rc);
    }
    void bind(int index, qint64 integer)
    {
        const int rc = sqlite3_bind_int64(m_stmt, index, integer);
        if (rc != SQLITE_OK)
            m_db.raise(rc);
    }
    // True when a row came back.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            // Reset once the error is read: a key repeated in another case reads "Valore duplicato nella
            // tabella Asse, colonna CodAsse ...".
            const auto reset = qScopeGuard([this] { sqlite3_reset(m_stmt); });
            m_db.raise(rc, m_stmt);
        }
        return false;
    }
    qint64 int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    // Every parameter is bound again before the next step, so the bindings are left as they are.
    void reset() { sqlite3_reset(m_stmt); }

private:
    Connection &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

QList<ColumnInfo> tableColumns(Connection &db, const QString &table)
{
    QList<ColumnInfo> columns;
    // table_info: cid, name, type, notnull, dflt_value, pk
    const QByteArray sql = (QStringLiteral("PRAGMA table_info(") + quoted(table) + QLatin1Char(')')).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), sql.constData(), sql.size(), &stmt, nullptr);
    if (rc != SQLITE_OK)
        db.raise(rc);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
        columns.append(describeColumn(name, type));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        db.raise(rc);
    if (columns.isEmpty())
        throw DbError(DbErr::TableNotFound, QStringLiteral("La tabella %1 non esiste nella base dati.").arg(table));
    return columns;
}

// A value of the file as the column takes it; a value that does not fit is an error naming the column.
// A key column of whole numbers takes only a whole number: a rounded key would overwrite another
// code's row.
void columnValue(QStringView raw, const ColumnInfo &c, bool key, Value &out)
{
    if (raw.size() == 4 && raw.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        out.setNull();
        return;
    }
    const QStringView v = TogliSpazi(raw.left(kMaxValueLength));
    auto refuse = [&](const QString &what) -> DbError {
        return DbError(DbErr::CantConvertValue, QStringLiteral("Il valore '%1' non è valido per la colonna %2 (%3).")
                                                    .arg(v.toString(), c.name, what));
    };
    // Plain numbers are read the quick way, with the same result; the rest by the full reader.
    auto readNumber = [&v](double &d) { return Convert::readPlainNumber(v, d) || Convert::readNumber(v.toString(), d); };
    switch (c.kind) {
    case Kind::Text:
        if (c.width > 0 && v.size() > c.width)
            throw DbError(DbErr::TextTooLong,
                          QStringLiteral("Il valore '%1' supera la larghezza della colonna %2 (%3 caratteri).")
                              .arg(v.toString(), c.name)
                              .arg(c.width));
        out.setText(v);
        return;
    case Kind::Integer: {
        if (key) {
            qint32 k = 0;
            try {
                k = LeggiChiave(v);
            } catch (const RuntimeError &e) {
                throw refuse(e.number() == RuntimeError::Overflow
                                 ? QStringLiteral("numero fuori dall'intervallo della colonna")
                                 : QStringLiteral("numero intero"));
            }
            if (k < c.minimum || k > c.maximum)
                throw refuse(QStringLiteral("numero fuori dall'intervallo della colonna"));
            out.setInteger(k);
            return;
        }
        double d = 0;
        if (!readNumber(d))
            throw refuse(QStringLiteral("numero intero"));
        const double r = Convert::roundHalfEven(d);
        if (!(r >= double(c.minimum) && r <= double(c.maximum)))
            throw refuse(QStringLiteral("numero fuori dall'intervallo della colonna"));
        out.setInteger(qint64(r));
        return;
    }
    case Kind::Double: {
        double d = 0;
        if (!readNumber(d))
            throw refuse(QStringLiteral("numero"));
        out.setReal(d);
        return;
    }
    case Kind::Boolean: {
        const QString u = v.toString().toUpper();
        if (u == QLatin1String("TRUE") || u == QLatin1String("VERO") || u == QLatin1String("YES")
            || u == QLatin1String("SI") || u == u"SÌ") {
            out.setInteger(1);
            return;
        }
        if (u == QLatin1String("FALSE") || u == QLatin1String("FALSO") || u == QLatin1String("NO")) {
            out.setInteger(0);
            return;
        }
        double d = 0;
        if (!readNumber(d))
            throw refuse(QStringLiteral("sì/no"));
        out.setInteger(d != 0 ? 1 : 0);
        return;
    }
    case Kind::Any:
        break;
    }
    out.setText(v);
}

struct KeyPart
{
    int column;  // position of the key column in the table
    int value;   // position of its value in the line
    bool written = false; // the value is one of the row's written values
};

// position: where in the file the load failed ("" when in no line).
QString errorText(qint64 number, const QString &description, const QString &table, int record,
                  const QString &position)
{
    const QString n = number >= 0 ? QStringLiteral(" ") + QString::number(number) : QString::number(number);
    return QStringLiteral("Errore ") + n + QStringLiteral(" --> ") + description + crlf
           + QStringLiteral("durante l'aggiornamento della tabella ") + table + QStringLiteral(", record ")
           + QString::number(record) + QStringLiteral(".")
           + (position.isEmpty() ? QString() : lfcr + position) + lfcr
           + QStringLiteral("Impossibile continuare.");
}

// Loads the lines of one file in one transaction. rows counts the rows written and line is the line
// of the file being loaded (0 outside the data lines), for the error box.
void loadLines(Connection &db, const QString &path, const QString &table, int fields,
               const QStringList &keyPrefixes, QByteArrayView bytes, DecodingTableProgress *progress,
               int &rows, int &line)
{
    LineReader reader(bytes);
    QByteArrayView raw;
    reader.next(raw);
    const QString mode = Encoding::fromWin1252(raw.data(), raw.size());
    if (mode == QLatin1String("AGGIORNAMENTO"))
        gModoInstalla = false;
    else if (mode == QLatin1String("INSTALLAZIONE"))
        gModoInstalla = true;

    Transaction transaction(db);
    const QList<ColumnInfo> columns = tableColumns(db, table);
    if (fields > columns.size())
        throw DbError(DbErr::ItemNotFound, QStringLiteral("La tabella %1 ha %2 colonne, non %3.")
                                               .arg(table)
                                               .arg(columns.size())
                                               .arg(fields));

    QList<KeyPart> key;
    for (int i = 0; i < keyPrefixes.size() && i < kMaxPrefixes; ++i) {
        QString name = keyPrefixes.at(i);
        if (name.isEmpty())
            break;
        if (name.endsWith(QLatin1Char('\'')))
            name.chop(1);
        if (name.endsWith(QLatin1Char('=')))
            name.chop(1);
        int found = -1;
        for (int c = 0; c < columns.size(); ++c) {
            if (columns.at(c).name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                found = c;
                break;
            }
        }
        if (found < 0)
            throw DbError(DbErr::ItemNotFound,
                          QStringLiteral("La colonna %1 non esiste nella tabella %2.").arg(name, table));
        key.append({found, i, false});
    }

    // A table without key (MassimaliPar) cannot be updated row by row: an update replaces it.
    const bool replace = gModoInstalla || key.isEmpty();
    if (replace)
        db.execute(QStringLiteral("DELETE FROM ") + quoted(table));

    rows = 0;
    if (progress)
        progress->progress(path, table, rows);

    // The written columns: 0 .. fields-1, never one named LOGO.
    QList<int> written;
    for (int c = 0; c < fields; ++c) {
        if (columns.at(c).name != QLatin1String("LOGO"))
            written.append(c);
    }
    QStringList names;
    QStringList marks;
    QStringList assignments;
    for (int c : written) {
        names.append(quoted(columns.at(c).name));
        marks.append(QStringLiteral("?"));
        assignments.append(quoted(columns.at(c).name) + QStringLiteral(" = ?"));
    }
    // Bound without copies: declared before the statements that point into them.
    QString text;
    CampiRecord campi;
    std::vector<Value> values(static_cast<size_t>(fields));
    std::vector<Value> keyValues(static_cast<size_t>(key.size()));
    std::vector<bool> keyColumn(size_t(columns.size()), false);
    for (KeyPart &k : key) {
        k.written = k.value == k.column && k.value < fields && columns.at(k.column).name != QLatin1String("LOGO");
        keyColumn[size_t(k.column)] = true;
    }
    std::unique_ptr<Statement> insert;
    std::unique_ptr<Statement> update;
    std::unique_ptr<Statement> lookup;
    if (!written.isEmpty()) {
        insert = std::make_unique<Statement>(db, QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (")
                                                     + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                                     + marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
    } else {
        insert = std::make_unique<Statement>(db, QStringLiteral("INSERT INTO ") + quoted(table)
                                                     + QStringLiteral(" DEFAULT VALUES"));
    }
    if (!replace) {
        QStringList criteria;
        // A text code in another letter case is the same row: it is overwritten, never added beside it,
        // whatever collation an older database gave the column.
        for (const KeyPart &k : key)
            criteria.append(quoted(columns.at(k.column).name) + QStringLiteral(" = ?")
                            + (columns.at(k.column).kind == Kind::Text ? QStringLiteral(" COLLATE NOCASE") : QString()));
        lookup = std::make_unique<Statement>(db, QStringLiteral("SELECT rowid FROM ") + quoted(table)
                                                     + QStringLiteral(" WHERE ")
                                                     + criteria.join(QStringLiteral(" AND "))
                                                     + QStringLiteral(" LIMIT 1"));
        if (!written.isEmpty())
            update = std::make_unique<Statement>(db, QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ")
                                                         + assignments.join(QStringLiteral(", "))
                                                         + QStringLiteral(" WHERE rowid = ?"));
    }

    while (reader.next(raw)) {
        line = kFirstDataLine + rows;
        Encoding::fromWin1252(raw, text);
        ScomponiRecord(TogliSpazi(QStringView(text)), campi);
        for (int c : written)
            columnValue(campi.at(size_t(c)), columns.at(c), keyColumn[size_t(c)], values[size_t(c)]);

        qint64 rowid = 0;
        bool found = false;
        if (lookup) {
            int p = 1;
            for (int i = 0; i < key.size(); ++i) {
                // The key is looked up by the values the row will hold.
                const KeyPart &k = key.at(i);
                if (!k.written)
                    columnValue(campi.at(size_t(k.value)), columns.at(k.column), true, keyValues[size_t(i)]);
                lookup->bind(p++, k.written ? values[size_t(k.value)] : keyValues[size_t(i)]);
            }
            found = lookup->step();
            if (found)
                rowid = lookup->int64(0);
            lookup->reset();
        }
        if (found && update) {
            int p = 1;
            for (int c : written)
                update->bind(p++, values[size_t(c)]);
            update->bind(p, rowid);
            update->step();
            update->reset();
        } else if (!found) {
            int p = 1;
            for (int c : written)
                insert->bind(p++, values[size_t(c)]);
            insert->step();
            insert->reset();
        }
        ++rows;
        if (progress)
            progress->progress(path, table, rows);
    }
    line = 0;
    transaction.commit();
}

void moveToCar(const QString &source, const QString &fileName)
{
    const QString folder = ProgramFolder::path();
    const QString car = ProgramFolder::findIgnoringCase(folder, QStringLiteral("Car"));
    if (!QFileInfo(car).isDir() && !QDir(folder).mkdir(QFileInfo(car).fileName()))
        throw RuntimeError(RuntimeError::PathNotFound);
    const QString old = ProgramFolder::findIgnoringCase(car, fileName);
    if (QFileInfo::exists(old) && !QFile::remove(old))
        throw RuntimeError(RuntimeError::PermissionDenied);
    const QString target = car + QLatin1Char('/') + fileName;
    // Within one file system the file moves whole; across them rename copies it and removes the
    // source, and takes the copy back when either fails.
    if (!QFile::rename(source, target))
        throw RuntimeError(RuntimeError::PermissionDenied);
}

void repaintLabel(QWidget *root, const char *name, const QString &text)
{
    if (!root)
        return;
    QLabel *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    if (!label && root->objectName() == QLatin1String(name))
        label = qobject_cast<QLabel *>(root);
    if (!label)
        return;
    label->setText(text);
    label->repaint();
}

}

QList<TabellaDecodifica> ElencoTabelleDecodifica(VarianteTabelle variante)
{
    const QString ca = QStringLiteral("CodAsse='");
    const QString cm = QStringLiteral("CodMisura='");
    const QString cz = QStringLiteral("CodAzione='");
    const QString pr = QStringLiteral("Prov='");
    QList<TabellaDecodifica> t = {
        {QStringLiteral("Asse"), 2, {ca}},
        {QStringLiteral("Misura"), 3, {ca, cm}},
        {QStringLiteral("Azione"), 4, {ca, cm, cz}},
        {QStringLiteral("Percorsi"), 3, {QStringLiteral("CodPerc=")}},
        {QStringLiteral("AzioneDenomCorso"), 5, {ca, cm, cz, QStringLiteral("CodDenom=")}},
        {QStringLiteral("AzionePercorsi"), 4, {ca, cm, cz, QStringLiteral("CodPerc=")}},
        {QStringLiteral("AttEcono"), 2, {QStringLiteral("AttEcono=")}},
        {QStringLiteral("Destin"), 2, {QStringLiteral("CodDest=")}},
        {QStringLiteral("AzioneDestin"), 4, {ca, cm, cz, QStringLiteral("CodDest=")}},
        {QStringLiteral("Bacino"), 4, {QStringLiteral("CodBacino=")}},
        {QStringLiteral("Certif"), 2, {QStringLiteral("CodCert=")}},
        {QStringLiteral("Comuni"), 7, {QStringLiteral("CodComune='")}},
        {QStringLiteral("Comuni_Quartieri"), 3, {QStringLiteral("ComIstat='"), QStringLiteral("Cod_Quartiere=")}},
        {QStringLiteral("Istituti"), 2, {QStringLiteral("CodIsti=")}},
        {QStringLiteral("Regioni"), 2, {QStringLiteral("Regione='")}},
        {QStringLiteral("Province"), 4, {pr}},
        {QStringLiteral("Prov_Asse"), 2, {pr, ca}},
        {QStringLiteral("Prov_Misura"), 3, {pr, ca, cm}},
        {QStringLiteral("Prov_Azione"), 4, {pr, ca, cm, cz}},
        {QStringLiteral("ProvinceLoghiIndir"), 7, {pr}},
        {QStringLiteral("StatiEsteri"), 3, {QStringLiteral("CodStato='")}},
        {QStringLiteral("TipoCompo"), 2, {QStringLiteral("TipoCompo='")}},
        {QStringLiteral("TipoOper"), 3, {QStringLiteral("GrupOpe='"), QStringLiteral("TipoOper='")}},
        {QStringLiteral("MassimaliPar"), variante == VarianteTabelle::Avvio ? 12 : 14, {}},
        {QStringLiteral("CentroCostoSpesa"), 3, {QStringLiteral("CodCentro="), QStringLiteral("CodSpesa=")}},
    };
    if (variante == VarianteTabelle::Avvio) {
        for (int i = 0; i < t.size(); ++i) {
            if (t.at(i).nome == QLatin1String("Istituti")) {
                t.removeAt(i);
                break;
            }
        }
    }
    return t;
}

QString TestoCaricamento(const QString &table, int rows)
{
    return QStringLiteral("Caricamento: ") + table + QStringLiteral(" - ") + QString::number(rows);
}

StartWindowProgress::StartWindowProgress(QWidget *avvio) : m_avvio(avvio) {}

void StartWindowProgress::runStarted(bool installMode)
{
    if (!m_avvio)
        return;
    m_avvio->show();
    // The run never yields to the event loop: wait (briefly) until the window system has mapped the
    // window, or nothing painted below would ever reach the screen.
    QElapsedTimer attesa;
    attesa.start();
    while (m_avvio->windowHandle() && !m_avvio->windowHandle()->isExposed() && attesa.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    repaintLabel(m_avvio, "lblTitolo",
                 installMode ? QStringLiteral("INSTALLAZIONE TABELLE") : QStringLiteral("AGGIORNAMENTO TABELLE"));
    repaintLabel(m_avvio, "Label4", QStringLiteral("Attendere ...."));
    m_avvio->repaint();
}

void StartWindowProgress::progress(const QString &path, const QString &table, int rows)
{
    if (rows == 0) {
        repaintLabel(m_avvio, "lblFile", QDir::toNativeSeparators(path));
        repaintLabel(m_avvio, "lblTabe", table);
    }
    repaintLabel(m_avvio, "lblNRec", QString::number(rows));
}

LblContProgress::LblContProgress(QWidget *mainOrLabel)
{
    if (!mainOrLabel)
        return;
    m_label = qobject_cast<QLabel *>(mainOrLabel);
    if (!m_label || mainOrLabel->objectName() != QLatin1String("LblCont"))
        m_label = mainOrLabel->findChild<QLabel *>(QStringLiteral("LblCont"));
}

void LblContProgress::progress(const QString &, const QString &table, int rows)
{
    if (!m_label)
        return;
    m_label->setText(TestoCaricamento(table, rows));
    m_label->repaint();
}

void CaricaTabella(Connection &db, const QString &path, const QString &table, int fields,
                   const QStringList &keyPrefixes, VarianteTabelle variante, DecodingTableProgress *progress)
{
    if (!QFileInfo(path).isFile())
        return;
    for (int attempt = 1;; ++attempt) {
        int rows = 0;
        int line = 0;
        qint64 number = 0;
        QString description;
        QString position;
        try {
            const QByteArrayView bytes = readTableFile(path, line);
            if (bytes.isEmpty()) {
                const MsgResult answer = MessageBox::show(
                    QStringLiteral("ATTENZIONE: il file ") + QDir::toNativeSeparators(path)
                        + QStringLiteral(" è vuoto. Continuare l'operazione di aggiornamento sulle altre tabelle "
                                         "(scegliendo No il programma uscirà a Windows) ?"),
                    MsgButtons::YesNo, MsgIcon::None, kTitoloErrore);
                if (answer == MsgResult::No) {
                    db.close();
                    TerminaProgramma();
                }
                return;
            }
            loadLines(db, path, table, fields, keyPrefixes, bytes, progress, rows, line);
            return;
        } catch (const DbError &e) {
            number = e.number();
            description = e.description();
            position = PosizioneErrore(path, line, number);
        } catch (const TestoNonValido &e) {
            number = e.number();
            description = e.description();
            position = PosizioneNelFile(path, e.riga(), e.motivo());
            // The record is the data line refused.
            rows = qMax(0, e.riga() - kFirstDataLine);
        } catch (const RuntimeError &e) {
            number = e.number();
            description = e.description();
            position = PosizioneErrore(path, line, number);
        } catch (const std::exception &e) {
            number = DbErr::GeneralFailure;
            description = QString::fromLocal8Bit(e.what());
            position = PosizioneErrore(path, line, number);
        }
        MessageBox::show(errorText(number, description, table, rows + 1, position), MsgButtons::Ok, MsgIcon::Critical,
                         kTitoloErrore);
        if (variante == VarianteTabelle::Avvio && ModoDebug() && attempt < kDebugAttempts) {
            MessageBox::show(QStringLiteral("Resume"));
            continue;
        }
        TerminaProgramma();
    }
}

void InstallaAggiornaTabelle(Connection &db, VarianteTabelle variante, DecodingTableProgress *progress)
{
    const QString folder = ProgramFolder::path();
    const QString installa = ProgramFolder::findIgnoringCase(folder, QStringLiteral("installa.tab"));
    const QString aggiorna = ProgramFolder::findIgnoringCase(folder, QStringLiteral("aggiorna.tab"));
    const bool conInstalla = QFileInfo::exists(installa);
    const bool conAggiorna = QFileInfo::exists(aggiorna);
    if (conInstalla && conAggiorna) {
        MessageBox::show(QStringLiteral("Rilevata presenza di entrambi i files INSTALLA.TAB e AGGIORNA.TAB. ")
                             + crlf
                             + QStringLiteral("Ambiguità nell'operazione da eseguire sulle tabelle di decodifica. ")
                             + crlf
                             + QStringLiteral("Impossibile continuare. Si procederà con il caricamento della "
                                              "procedura senza alcuna modifica delle tabelle di decodifica."),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Installa/Aggiorna tabelle di decodifica"));
        return;
    }
    const QString inCorso = ProgramFolder::findIgnoringCase(folder, QStringLiteral("tabelle.incorso"));
    if (!conInstalla && !conAggiorna) {
        // A mark without its flag belongs to no run any more.
        QFile::remove(inCorso);
        return;
    }

    gModoInstalla = conInstalla;
    const QString flag = conInstalla ? installa : aggiorna;
    // The flag goes only once the last table is in, so that a run cut short is taken up again at the
    // next start; here it is only checked that it can go.
    if (!QFileInfo(flag).isFile() || !QFileInfo(folder).isWritable()) {
        MessageBox::show(QStringLiteral("Impossibile aggiornare le tabelle di decodifica (file flag non cancellabile)"),
                         MsgButtons::Ok, MsgIcon::Critical, MessageBox::programTitle());
        return;
    }
    if (QFileInfo(inCorso).isFile()) {
        MessageBox::show(QStringLiteral("Il caricamento delle tabelle di decodifica non si è concluso. ")
                             + crlf
                             + QStringLiteral("Verranno caricate ora le tabelle rimaste."),
                         MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Installa/Aggiorna tabelle di decodifica"));
    } else {
        // The mark only lets the next start say that a run was cut short: one that cannot be written
        // (never in part) is passed over, and the loading reports a full disk itself.
        [[maybe_unused]] const FileWrite::Result marcato =
            Encoding::writeText(inCorso, QFileInfo(flag).fileName() + crlf);
    }

    if (progress)
        progress->runStarted(gModoInstalla);
    Hourglass::set(true);
    for (const TabellaDecodifica &t : ElencoTabelleDecodifica(variante)) {
        const QString fileName = t.nome + QStringLiteral(".txt");
        const QString path = ProgramFolder::findIgnoringCase(folder, fileName);
        CaricaTabella(db, path, t.nome, t.campi, t.prefissiChiave, variante, progress);
        if (QFileInfo(path).isFile())
            moveToCar(path, fileName);
    }
    Hourglass::set(false);
    if (!QFile::remove(flag) && QFileInfo::exists(flag))
        throw RuntimeError(RuntimeError::PermissionDenied);
    QFile::remove(inCorso);
}
