/*
 * Keeps the result of a SQLite query in memory as a set of rows that can be navigated, filtered,
 * sorted and edited, with a current position. Open runs the query once and packs every row's
 * values, each behind a type tag, into one shared byte store; a Row records only its offset and
 * size there, and an edit appends new bytes and leaves the old ones as garbage that compactStore
 * reclaims. A view of row indexes, rebuilt by filter and sort, is what positions, moves, find and
 * bookmarks walk. Edits collect in a pending copy of the current row until Update writes the
 * changed columns to their base tables by key or rowid and reads the row back. RowAppender inserts
 * many rows into the recordset's main table through one reused prepared statement, without adding
 * them to the rows in memory.
 */
#include "platform/Recordset.h"
#include "platform/Convert.h"
#include "platform/Encoding.h"
#include "platform/Filter.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC
#endif
#include <sqlite3.h>

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Alias of the rowid that open adds as the last selected column of a table; readRows recognises it
// by this name and hides it from the fields.
const QString RowidName = QStringLiteral("__rowid__");

// Quotes an identifier for SQL by doubling each inner double quote and wrapping the whole: a"b
// becomes "a""b".
QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString utf8(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

bool isSelectText(const QString &source)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(SELECT|WITH|VALUES|PRAGMA)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(source).hasMatch();
}

[[noreturn]] void noCurrentRow()
{
    throw DbError(DbErr::NoCurrentRow,
                  QStringLiteral("BOF o EOF è True, oppure il record corrente è stato eliminato. "
                                 "L'operazione richiesta richiede un record corrente."));
}

// Equality where invalid and null QVariants are one value: two nulls are equal, a null and a
// non-null never are, and the rest compare with QVariant's operator==.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && bn;
    return a == b;
}

// The encoding of a row's values: one type byte, then the value.
// TagPlain marks a text of printable ASCII only, known once when stored: filters and sorts take it as it is.
enum Tag : unsigned char { TagNull, TagFalse, TagTrue, TagInt, TagInt64, TagDouble, TagText, TagPlain, TagBlob, TagExtra };

// Writes v seven bits at a time, low bits first, with the high bit set on every byte but the last:
// 300 becomes 0xAC 0x02.
void putVarint(std::string &out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Reads a value written by putVarint and leaves p just past its last byte, which skipValue and the
// decoders rely on to reach the next datum.
quint64 getVarint(const char *&p)
{
    quint64 v = 0;
    int shift = 0;
    for (;;) {
        const unsigned char b = static_cast<unsigned char>(*p++);
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

// Maps signed to unsigned so small magnitudes of either sign stay short: 1 becomes 2, -1 becomes
// 1, -3 becomes 5.
void putInteger(std::string &out, Tag tag, qint64 v)
{
    out.push_back(char(tag));
    putVarint(out, (quint64(v) << 1) ^ quint64(v >> 63)); // small magnitudes take few bytes
}

// Undoes putInteger: z = 5 gives 5 >> 1 = 2, and since its low bit is set, 2 xor all ones gives
// -3.
qint64 getInteger(const char *&p)
{
    const quint64 z = getVarint(p);
    return qint64(z >> 1) ^ -qint64(z & 1);
}

// A tag, the byte count as a varint, then the bytes themselves; texts and blobs share this layout,
// so skipValue and decodeValue read them alike.
void putBytes(std::string &out, Tag tag, const char *data, qsizetype size)
{
    out.push_back(char(tag));
    putVarint(out, quint64(size));
    out.append(data, size_t(size));
}

// Past the value at p.
const char *skipValue(const char *p)
{
    // Steps over one encoded value without building it; cellData calls this once per earlier
    // column, so reaching column k costs k skips.
    switch (static_cast<unsigned char>(*p++)) {
    case TagInt:
    case TagInt64:
    case TagExtra:
        getVarint(p);
        return p;
    case TagDouble:
        return p + sizeof(double);
    case TagText:
    case TagPlain:
    case TagBlob: {
        const quint64 n = getVarint(p);
        return p + n;
    }
    // Null and the two booleans carry nothing after their tag, so p already points past them.
    default:
        return p;
    }
}

// Encodes a value as rows store it; a null or invalid variant becomes TagNull, and a type with no
// tag of its own, such as a date, is kept whole in extra while the bytes hold only its index
// there.
void encodeVariant(std::string &out, const QVariant &v, QVector<QVariant> &extra)
{
    if (!v.isValid() || v.isNull()) {
        out.push_back(char(TagNull));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.push_back(char(v.toBool() ? TagTrue : TagFalse));
        return;
    case QMetaType::Int:
        putInteger(out, TagInt, v.toInt());
        return;
    case QMetaType::LongLong:
        putInteger(out, TagInt64, v.toLongLong());
        return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        out.push_back(char(TagDouble));
        out.append(reinterpret_cast<const char *>(&d), sizeof d);
        return;
    }
    case QMetaType::QString: {
        const QByteArray t = v.toString().toUtf8();
        putBytes(out, ItalianText::isPlain(t.constData(), t.size()) ? TagPlain : TagText, t.constData(), t.size());
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        putBytes(out, TagBlob, b.constData(), b.size());
        return;
    }
    default:
        out.push_back(char(TagExtra));
        putVarint(out, quint64(extra.size()));
        // extra only grows: its entries stay until load or close clear it, even after the row that
        // used them is written again or compacted.
        extra.append(v);
    }
}

// Turns the value at p back into a QVariant of the type it was stored with: TagInt gives int,
// TagInt64 qlonglong, and TagPlain reads exactly like TagText.
QVariant decodeValue(const char *p, const QVector<QVariant> &extra)
{
    switch (static_cast<unsigned char>(*p++)) {
    case TagFalse:
        return QVariant(false);
    case TagTrue:
        return QVariant(true);
    case TagInt:
        return QVariant(int(getInteger(p)));
    case TagInt64:
        return QVariant(qlonglong(getInteger(p)));
    case TagDouble: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return QVariant(d);
    }
    case TagText:
    case TagPlain: {
        const quint64 n = getVarint(p);
        return QVariant(QString::fromUtf8(p, qsizetype(n)));
    }
    case TagBlob: {
        const quint64 n = getVarint(p);
        return QVariant(QByteArray(p, qsizetype(n)));
    }
    case TagExtra:
        // extra must be the vector the value was encoded with, since the bytes hold only the index
        // into it.
        return extra.at(int(getVarint(p)));
    default:
        return QVariant();
    }
}

// A hash of a name ignoring case, made without copying it.
size_t foldedHash(QStringView name)
{
    // Mixes in each case-folded UTF-16 unit by xor then multiply, so NOME and nome hash alike;
    // resolveField still compares the names, as different names can share a hash.
    size_t h = 1469598103934665603ULL;
    for (QChar ch : name) {
        h ^= QChar::toCaseFolded(ch.unicode());
        h *= 1099511628211ULL;
    }
    return h;
}

} // namespace

// A value read from a statement, typed by the column's declared type.
QVariant karvelosColumnValue(sqlite3_stmt *st, int i)
{
    // Reads one value the way storeFromStatement stores it: an INTEGER of a BOOL column becomes a
    // bool, of a DOUB, REAL or FLOA column a double, otherwise an int when it fits in 32 bits and
    // a qlonglong when not.
    const QString decl = utf8(sqlite3_column_decltype(st, i)).toUpper();
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER: {
        const qlonglong v = sqlite3_column_int64(st, i);
        if (decl.contains(QLatin1String("BOOL")))
            return QVariant(v != 0);
        if (decl.contains(QLatin1String("DOUB")) || decl.contains(QLatin1String("REAL"))
            || decl.contains(QLatin1String("FLOA")))
            return QVariant(double(v));
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return QVariant(int(v));
        return QVariant(v);
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)),
                                   sqlite3_column_bytes(st, i)));
    // Text, and any other storage class, is read as UTF-8 with its byte length, so embedded zero
    // bytes are kept.
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    }
}

// Only keeps the source; nothing is read until open.
Recordset::Recordset(const QString &source) : m_source(source)
{
}

// The connection keeps a list of open recordsets; an open one takes itself off it so the
// connection is not left holding it.
Recordset::~Recordset()
{
    if (m_open && m_connection)
        m_connection->unregisterRecordset(this);
}

// Moves the registration from the old connection to the new one, only while open, and records the
// new connection's generation, against which checkConnection later tests.
void Recordset::setActiveConnection(Connection *connection)
{
    if (m_open && m_connection)
        m_connection->unregisterRecordset(this);
    m_connection = connection;
    m_generation = connection ? connection->generation() : 0;
    if (m_open && m_connection)
        m_connection->registerRecordset(this);
}

void Recordset::setSource(const QString &tableViewOrSelect)
{
    m_source = tableViewOrSelect;
}

// Throws ConnectionClosed when there is no connection, it is not open, or its generation differs
// from the one recorded when it was attached.
void Recordset::checkConnection() const
{
    if (!m_connection || !m_connection->isOpen() || m_connection->generation() != m_generation)
        throw DbError(DbErr::ConnectionClosed,
                      QStringLiteral("Operazione non consentita se l'oggetto è chiuso. "
                                     "La connessione non è aperta o non è valida."));
}

void Recordset::checkOpen() const
{
    if (!m_open)
        throw DbError(DbErr::ObjectClosed, QStringLiteral("Operazione non consentita se l'oggetto è chiuso."));
}

// Opens m_source on the connection already set, with no parameters.
void Recordset::open()
{
    open(m_source, {});
}

// Refuses before switching connection, so an open recordset keeps its own.
void Recordset::open(Connection &connection, const QString &tableViewOrSelect, const QVariantList &params)
{
    if (m_open)
        throw DbError(DbErr::ObjectOpen, QStringLiteral("Operazione non consentita se l'oggetto è aperto."));
    setActiveConnection(&connection);
    open(tableViewOrSelect, params);
}

void Recordset::open(const QString &tableViewOrSelect, const QVariantList &params)
{
    if (m_open)
        throw DbError(DbErr::ObjectOpen, QStringLiteral("Operazione non consentita se l'oggetto è aperto."));
    checkConnection();
    if (tableViewOrSelect.trimmed().isEmpty())
        throw DbError(DbErr::WrongArguments, QStringLiteral("Nessuna origine specificata per il recordset."));
    // The source as given is kept for readRows, which takes the rowid column's table from it when
    // SQLite reports none.
    m_openedSource = tableViewOrSelect;
    m_params = params;
    m_isTable = false;
    // Query text runs as given; anything else is taken as a table or view name, resolved by the
    // connection, and read whole.
    if (isSelectText(tableViewOrSelect)) {
        m_selectSql = tableViewOrSelect;
    } else {
        const QString name = m_connection->canonicalName(tableViewOrSelect.trimmed());
        if (name.isEmpty())
            throw DbError(DbErr::TableNotFound,
                          QStringLiteral("Il motore di database non è in grado di trovare la tabella o la query "
                                         "di input '%1'.")
                              .arg(tableViewOrSelect));
        // sqlite_master tells a table from a view: only a table gets the rowid alias, which
        // refreshRow later uses to find a row again.
        const QVariant type = m_connection->scalar(
            QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?"), {name});
        m_isTable = type.toString() == QLatin1String("table");
        // For a table Clienti this reads SELECT *, rowid AS "__rowid__" FROM "Clienti".
        m_selectSql = m_isTable ? QStringLiteral("SELECT *, rowid AS %1 FROM %2").arg(quoted(RowidName), quoted(name))
                                : QStringLiteral("SELECT * FROM %1").arg(quoted(name));
    }
    // Rows are read before m_open is set: a failed read throws with the recordset still closed and
    // unregistered.
    load();
    m_open = true;
    m_connection->registerRecordset(this);
    m_editMode = EditMode::None;
    // Applies any filter and sort kept from before and puts the position on the first row.
    rebuildView(true);
}

void Recordset::load()
{
    // A failed read leaves the rows as they were.
    std::string savedStore = std::move(m_store);
    QVector<QVariant> savedExtra = std::move(m_extra);
    // m_rows and m_tables need no copy: readRows replaces them only at its very end.
    const QVector<Column> savedColumns = m_columns;
    const int savedRowid = m_rowidColumn;
    const size_t savedGarbage = m_garbage;
    m_store.clear();
    m_extra.clear();
    try {
        readRows();
    } catch (...) {
        m_store = std::move(savedStore);
        m_extra = std::move(savedExtra);
        m_columns = savedColumns;
        m_rowidColumn = savedRowid;
        m_garbage = savedGarbage;
        throw;
    }
}

// Prepares the select, works out each column's kind, width and encoding from its declared type,
// reads all rows into the fresh store, then finds which base tables can be written through the
// columns.
void Recordset::readRows()
{
    PreparedStatement statement(*m_connection, m_selectSql, m_params);
    sqlite3_stmt *st = statement.get();
    const int n = sqlite3_column_count(st);
    QVector<Column> columns(n);
    m_rowidColumn = -1;
    for (int i = 0; i < n; ++i) {
        Column &c = columns[i];
        c.name = utf8(sqlite3_column_name(st, i));
        c.table = utf8(sqlite3_column_table_name(st, i));
        c.origin = utf8(sqlite3_column_origin_name(st, i));
        const QString decl = utf8(sqlite3_column_decltype(st, i)).toUpper();
        // The order of the tests matters: BOOL first, then INT, so BIGINT is an Integer; a column
        // with no declared type, as an expression has, gets none of these kinds here.
        if (decl.contains(QLatin1String("BOOL")))
            c.kind = Kind::Boolean;
        else if (decl.contains(QLatin1String("INT")))
            c.kind = Kind::Integer;
        else if (decl.contains(QLatin1String("DOUB")) || decl.contains(QLatin1String("REAL"))
                 || decl.contains(QLatin1String("FLOA")))
            c.kind = Kind::Double;
        else if (decl.contains(QLatin1String("TEXT")) || decl.contains(QLatin1String("CHAR")))
            c.kind = Kind::Text;
        // The width is a Text column's size in parentheses: VARCHAR(40) gives 40, which
        // checkTextWidth then enforces on writes.
        static const QRegularExpression widthRe(QStringLiteral("\\((\\d+)\\)"));
        const auto m = widthRe.match(decl);
        if (c.kind == Kind::Text && m.hasMatch())
            c.width = m.captured(1).toInt();
        // As karvelosColumnValue reads an INTEGER value.
        if (decl.contains(QLatin1String("BOOL")))
            c.integerAs = IntegerAs::Boolean;
        else if (decl.contains(QLatin1String("DOUB")) || decl.contains(QLatin1String("REAL"))
                 || decl.contains(QLatin1String("FLOA")))
            c.integerAs = IntegerAs::Double;
        // Only the last column of a table source, under the alias name, is the rowid; a column of
        // that name elsewhere stays visible.
        if (m_isTable && i == n - 1 && c.name == RowidName) {
            c.hidden = true;
            c.kind = Kind::Integer;
            // The rowid column takes the table of the first column, or the source's canonical name
            // when SQLite reports none for it.
            c.table = columns.first().table;
            if (c.table.isEmpty())
                c.table = m_connection->canonicalName(m_openedSource.trimmed());
            c.origin = QStringLiteral("rowid");
            m_rowidColumn = i;
        }
        // rowid is written bare in generated SQL; every other origin is quoted.
        c.quotedOrigin = c.origin == QLatin1String("rowid") ? c.origin : quoted(c.origin);
    }

    // The columns are known before the rows are read: storeFromStatement types values by them.
    m_columns = columns;
    std::vector<Row> rows;
    m_garbage = 0;
    int rc;
    // Each row gets the next serial; load does not reset m_nextSerial, so a serial from before a
    // reload matches no row after it.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row row;
        storeFromStatement(row, st);
        row.serial = m_nextSerial++;
        rows.push_back(row);
    }
    // Any end other than SQLITE_DONE is raised as an error by the connection, after which load
    // puts the old rows back.
    if (rc != SQLITE_DONE)
        m_connection->raise(rc);
    m_store.shrink_to_fit();
    rows.shrink_to_fit();

    // Which base tables can be written: those whose whole key is among the columns.
    QVector<BaseTable> tables;
    // A base table is writable when its whole primary key is among the visible columns, or, with
    // no declared key, when the hidden rowid belongs to it: in a join of orders and customers
    // showing only orders' key, only the orders columns get a baseTable.
    for (int i = 0; i < n; ++i) {
        Column &c = columns[i];
        if (c.table.isEmpty() || c.origin.isEmpty())
            continue;
        int t = -1;
        for (int k = 0; k < tables.size(); ++k) {
            if (tables[k].name.compare(c.table, Qt::CaseInsensitive) == 0)
                t = k;
        }
        if (t < 0) {
            BaseTable bt;
            bt.name = c.table;
            const QStringList key = m_connection->primaryKeyOf(c.table);
            bool complete = true;
            if (key.isEmpty()) {
                bt.usesRowid = true;
                if (m_rowidColumn >= 0 && columns[m_rowidColumn].table.compare(c.table, Qt::CaseInsensitive) == 0)
                    bt.keyColumns << m_rowidColumn;
                else
                    complete = false;
            } else {
                for (const QString &k : key) {
                    int found = -1;
                    for (int j = 0; j < n && found < 0; ++j) {
                        if (!columns[j].hidden && columns[j].table.compare(c.table, Qt::CaseInsensitive) == 0
                            && columns[j].origin.compare(k, Qt::CaseInsensitive) == 0)
                            found = j;
                    }
                    // A missing key column makes the table unwritable: keyColumns is cleared, so
                    // none of its columns gets a baseTable below.
                    if (found < 0)
                        complete = false;
                    bt.keyColumns << found;
                }
            }
            if (!complete)
                bt.keyColumns.clear();
            tables.append(bt);
            t = tables.size() - 1;
        }
        if (!tables[t].keyColumns.isEmpty() && !c.hidden)
            c.baseTable = t;
    }
    // The main table is that of the first visible writable column; AddNew, Delete, RowAppender and
    // refreshRow work on it alone, and -1 leaves them refusing or doing nothing.
    m_primaryTable = -1;
    for (int i = 0; i < n && m_primaryTable < 0; ++i) {
        if (!columns[i].hidden && columns[i].baseTable >= 0)
            m_primaryTable = columns[i].baseTable;
    }
    // Twins are other columns over the same base column, as in SELECT id, id AS code: setValue
    // copies a value to them and RowAppender binds only one of them.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (j != i && columns[i].baseTable >= 0 && columns[j].baseTable == columns[i].baseTable
                && columns[j].origin.compare(columns[i].origin, Qt::CaseInsensitive) == 0)
                columns[i].twins.append(j);
        }
    }
    // Cached statements depend on the columns and tables, so each read drops them.
    m_fieldLookup.clear();
    m_writeSql.clear();
    m_refreshSql.clear();
    // Filled from the last column back: QHash::insert replaces, so the first visible column with a
    // given hash is the one kept.
    for (int i = n - 1; i >= 0; --i) {
        if (!columns[i].hidden)
            m_fieldLookup.insert(foldedHash(columns[i].name), i);
    }
    // Assigned again because baseTable and twins were set on the local copy after the rows were
    // read.
    m_columns = columns;
    m_tables = tables;
    m_rows = std::move(rows);
}

// Appends the statement's current row at the end of the store and points row at it, leaving the
// bytes the row had before as garbage; integers are encoded by each column's integerAs.
void Recordset::storeFromStatement(Row &row, sqlite3_stmt *st)
{
    const size_t start = m_store.size();
    const int n = m_columns.size();
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
            m_store.push_back(char(TagNull));
            break;
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, i);
            switch (m_columns[i].integerAs) {
            case IntegerAs::Boolean:
                m_store.push_back(char(v != 0 ? TagTrue : TagFalse));
                break;
            case IntegerAs::Double: {
                const double d = double(v);
                m_store.push_back(char(TagDouble));
                m_store.append(reinterpret_cast<const char *>(&d), sizeof d);
                break;
            }
            case IntegerAs::Number:
                // An integer that fits in 32 bits is tagged TagInt, so it decodes as int, as
                // karvelosColumnValue returns it.
                putInteger(m_store, v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()
                                        ? TagInt
                                        : TagInt64,
                           v);
            }
            break;
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(st, i);
            m_store.push_back(char(TagDouble));
            m_store.append(reinterpret_cast<const char *>(&d), sizeof d);
            break;
        }
        case SQLITE_BLOB: {
            const char *data = static_cast<const char *>(sqlite3_column_blob(st, i));
            putBytes(m_store, TagBlob, data, sqlite3_column_bytes(st, i));
            break;
        }
        default: {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            const int size = sqlite3_column_bytes(st, i);
            putBytes(m_store, ItalianText::isPlain(text, size) ? TagPlain : TagText, text, size);
        }
        }
    }
    // The row's old size is added to the garbage before size is overwritten; compactStore decides
    // on that total.
    m_garbage += row.size;
    row.offset = quint32(start);
    row.size = quint32(m_store.size() - start);
}

// Stores a row from QVariants, as AddNew and writeRow hold them, then lets compactStore run, since
// the old bytes just became garbage.
void Recordset::storeValues(Row &row, const QVector<QVariant> &values)
{
    const size_t start = m_store.size();
    for (const QVariant &v : values)
        encodeVariant(m_store, v, m_extra);
    m_garbage += row.size;
    row.offset = quint32(start);
    row.size = quint32(m_store.size() - start);
    compactStore();
}

// Rows written again leave their old values behind: copy the live ones out once they are the lesser part.
void Recordset::compactStore()
{
    // Both thresholds must be passed: with a store of 200000 bytes, 120000 of garbage compacts it,
    // but 50000 does not, being under 65536.
    if (m_garbage < 65536 || m_garbage < m_store.size() / 2)
        return;
    std::string store;
    store.reserve(m_store.size() - m_garbage);
    // Deleted rows are not copied and keep offsets into the old store, so nothing may read them
    // afterwards.
    for (Row &row : m_rows) {
        if (row.deleted)
            continue;
        const size_t start = store.size();
        store.append(m_store, row.offset, row.size);
        row.offset = quint32(start);
    }
    // The swap leaves the old buffer in the local string, which frees it on return.
    m_store.swap(store);
    m_garbage = 0;
}

// Reaching column k walks the k values before it, since values have no fixed size.
const char *Recordset::cellData(const Row &row, int column) const
{
    const char *p = m_store.data() + row.offset;
    for (int i = 0; i < column; ++i)
        p = skipValue(p);
    return p;
}

QVariant Recordset::valueAt(const Row &row, int column) const
{
    return decodeValue(cellData(row, column), m_extra);
}

// Decodes the whole row in one pass, instead of a walk from the row's start for every column as
// valueAt would take.
QVector<QVariant> Recordset::valuesOf(const Row &row) const
{
    QVector<QVariant> values(m_columns.size());
    const char *p = m_store.data() + row.offset;
    for (int i = 0; i < values.size(); ++i) {
        values[i] = decodeValue(p, m_extra);
        p = skipValue(p);
    }
    return values;
}

// Closing a closed recordset does nothing. Pending edits are dropped unwritten; filter, sort and
// connection stay for the next open.
void Recordset::close()
{
    if (!m_open)
        return;
    if (m_connection)
        m_connection->unregisterRecordset(this);
    m_open = false;
    m_editMode = EditMode::None;
    // Assigning empty containers, and swapping the store with an empty string, gives their memory
    // back instead of only clearing the contents.
    m_rows = std::vector<Row>();
    m_view.clear();
    std::string().swap(m_store);
    m_extra.clear();
    m_garbage = 0;
    m_pending.clear();
    m_changed.clear();
    m_pos = -1;
}

// Reads the source again with the same parameters: an edit or added row not yet updated is
// cancelled, not written, then filter and sort apply again and the first row becomes current.
void Recordset::Requery()
{
    checkOpen();
    checkConnection();
    if (m_editMode != EditMode::None)
        CancelUpdate();
    load();
    rebuildView(true);
}

// ---- view, filter, sort ----

// A stored row as the filter reads it.
class StoredRow : public RowAccess
{
public:
    // Lets RecordFilter read a row straight from the store; setRow points it at each row in turn,
    // so one object serves a whole scan.
    explicit StoredRow(const Recordset &rs) : m_rs(rs) {}
    void setRow(const Recordset::Row *row) { m_row = row; }
    CellRef cell(int field) const override { return cellOf(m_rs.cellData(*m_row, field)); }
    QVariant value(int field) const override { return m_rs.valueAt(*m_row, field); }

    // Describes the value at p without copying: numbers as doubles, with True as -1 and False as
    // 0, and texts as a pointer and byte length into the store, valid only until the store next
    // changes.
    static CellRef cellOf(const char *p)
    {
        CellRef c;
        switch (static_cast<unsigned char>(*p++)) {
        case TagNull:
            c.type = CellRef::Null;
            break;
        case TagFalse:
        case TagTrue:
            c.type = CellRef::Number;
            c.number = static_cast<unsigned char>(p[-1]) == TagTrue ? -1.0 : 0.0;
            break;
        case TagInt:
        case TagInt64:
            c.type = CellRef::Number;
            c.number = double(getInteger(p));
            break;
        case TagDouble:
            c.type = CellRef::Number;
            std::memcpy(&c.number, p, sizeof c.number);
            break;
        case TagText:
        case TagPlain:
            // p has already moved past the tag, so p[-1] is the tag byte.
            c.type = static_cast<unsigned char>(p[-1]) == TagPlain ? CellRef::Plain : CellRef::Text;
            c.size = qsizetype(getVarint(p));
            c.text = p;
            break;
        default:
            c.type = CellRef::Other;
        }
        return c;
    }

private:
    const Recordset &m_rs;
    const Recordset::Row *m_row = nullptr;
};

// Rebuilds the view from the non-deleted rows that pass the filter, in stored order, then sorts it
// by m_sortText if set; a bad sort throws after the unsorted view is built.
void Recordset::rebuildView(bool toFirst)
{
    m_view.clear();
    m_view.reserve(int(m_rows.size()));
    StoredRow access(*this);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row &row = m_rows[i];
        if (row.deleted)
            continue;
        access.setRow(&row);
        if (!m_filter || m_filter->matches(access))
            m_view.append(i);
    }
    if (!m_sortText.trimmed().isEmpty()) {
        struct Key {
            int column;
            bool descending;
        };
        QVector<Key> keys;
        // The sort is a comma list of field names, each optionally followed by ASC or DESC in any
        // case, as in Cognome DESC, Nome.
        for (const QString &part : m_sortText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList words = part.simplified().split(QLatin1Char(' '));
            // Names resolve as fields do, brackets and qualifiers included; an unknown name, or a
            // second word other than ASC or DESC, throws.
            const int idx = resolveField(words.first());
            if (idx < 0)
                throw DbError(DbErr::ItemNotFound,
                              QStringLiteral("Impossibile trovare l'elemento '%1' nell'insieme.").arg(words.first()));
            bool desc = false;
            if (words.size() > 1) {
                if (words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                    desc = true;
                else if (words.at(1).compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
                    throw DbError(DbErr::WrongArguments,
                                  QStringLiteral("Ordinamento non valido: \"%1\".").arg(m_sortText));
            }
            keys.append({idx, desc});
        }
        // Sort keys made once per row: numbers, plain texts as their collation ranks; anything else
        // compares as compareValues does, on its QVariant.
        enum class Type : quint8 { Null, Number, Plain, Other };
        struct Cell {
            Type type = Type::Null;
            quint32 size = 0;      // Plain: length of its ranks
            quint32 offset = 0;    // Plain: where its ranks start in `ranks`; Other: index in `others`
            double number = 0;     // Number
        };
        const int rows = m_view.size();
        // One Cell per row and key, row by row: the cell of view position r and key k is at r
        // times the key count plus k.
        std::vector<Cell> cells(size_t(rows) * size_t(keys.size()));
        std::vector<QVariant> others;
        std::string ranks;
        ranks.reserve(m_store.size() / 2);
        // plainRanks maps each byte of a plain text to a rank, so a byte comparison of the ranks
        // gives the collation order.
        const unsigned char *rankOf = ItalianText::plainRanks();
        auto addPlain = [&](Cell &cell, const char *text, qsizetype size) {
            cell.type = Type::Plain;
            cell.offset = quint32(ranks.size());
            cell.size = quint32(size);
            for (qsizetype k = 0; k < size; ++k)
                ranks.push_back(char(rankOf[static_cast<unsigned char>(text[k])]));
        };
        for (int r = 0; r < rows; ++r) {
            const Row &row = m_rows[m_view[r]];
            for (int k = 0; k < keys.size(); ++k) {
                Cell &cell = cells[size_t(r) * size_t(keys.size()) + size_t(k)];
                const char *p = cellData(row, keys[k].column);
                const CellRef c = StoredRow::cellOf(p);
                if (c.type == CellRef::Null) {
                    cell.type = Type::Null;
                } else if (c.type == CellRef::Number) {
                    cell.type = Type::Number;
                    cell.number = c.number;
                } else if (c.type == CellRef::Plain) {
                    addPlain(cell, c.text, c.size);
                } else {
                    QVariant v = decodeValue(p, m_extra);
                    // A text with accents that becomes plain once they are dropped sorts by ranks
                    // too; what stays non-plain, and any other value, keeps its decoded QVariant.
                    if (c.type == CellRef::Text) {
                        const QByteArray plain = ItalianText::withoutAccents(v.toString()).toUtf8();
                        if (ItalianText::isPlain(plain.constData(), plain.size())) {
                            addPlain(cell, plain.constData(), plain.size());
                            continue;
                        }
                    }
                    cell.type = Type::Other;
                    cell.offset = quint32(others.size());
                    others.push_back(std::move(v));
                }
            }
        }
        // Nulls come before everything; two numbers compare numerically; two plain texts compare
        // by ranks, a shorter prefix first, so ab before abc; any mixed pair goes to compareValues
        // on the decoded values, through valueAt for a side with no stored QVariant.
        auto compareCells = [&](const Cell &x, const Cell &y, const Row &a, const Row &b, int column) {
            if (x.type == Type::Null || y.type == Type::Null)
                return x.type == y.type ? 0 : (x.type == Type::Null ? -1 : 1); // Null first
            if (x.type == Type::Number && y.type == Type::Number)
                return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
            if (x.type == Type::Plain && y.type == Type::Plain) {
                const int n = int(std::min(x.size, y.size));
                const int c = n ? std::memcmp(ranks.data() + x.offset, ranks.data() + y.offset, size_t(n)) : 0;
                if (c != 0)
                    return c < 0 ? -1 : 1;
                return x.size == y.size ? 0 : (x.size < y.size ? -1 : 1);
            }
            bool ok;
            return ItalianText::compareValues(x.type == Type::Other ? others[x.offset] : valueAt(a, column),
                                              y.type == Type::Other ? others[y.offset] : valueAt(b, column), &ok);
        };
        // Sorts positions in the view, then maps them back to rows.
        QVector<int> order(rows);
        for (int r = 0; r < rows; ++r)
            order[r] = r;
        const int width = keys.size();
        // stable_sort keeps rows that tie on every key in stored order; DESC reverses a key's
        // comparison, so nulls then come last.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (int k = 0; k < width; ++k) {
                const int c = compareCells(cells[size_t(a) * size_t(width) + size_t(k)],
                                           cells[size_t(b) * size_t(width) + size_t(k)], m_rows[m_view[a]],
                                           m_rows[m_view[b]], keys[k].column);
                if (c != 0)
                    return keys[k].descending ? c > 0 : c < 0;
            }
            return false;
        });
        // order holds view positions; translating them gives the row indexes of the new view.
        QVector<int> sorted(rows);
        for (int r = 0; r < rows; ++r)
            sorted[r] = m_view[order[r]];
        m_view = sorted;
    }
    // With toFirst the position is 0 even on an empty view, where bof and eof are both true.
    if (toFirst)
        m_pos = 0;
}

// Commits pending edits first, as the view and position change; a criterion that fails to parse
// throws before the old filter is replaced, and an empty one removes the filter.
void Recordset::setFilter(const QString &criteria)
{
    checkOpen();
    commitPendingBeforeMove();
    if (criteria.trimmed().isEmpty()) {
        m_filter.reset();
        m_filterText.clear();
    } else {
        // Field names in the criteria resolve through resolveField to column indexes, which the
        // filter then reads from the stored rows.
        m_filter = RecordFilter::parse(criteria, [this](const QString &n) { return resolveField(n); });
        m_filterText = criteria;
    }
    rebuildView(true);
}

// On a bad sort the old one is put back and the view rebuilt with it before the error goes on to
// the caller.
void Recordset::setSort(const QString &sort)
{
    checkOpen();
    commitPendingBeforeMove();
    const QString old = m_sortText;
    m_sortText = sort;
    try {
        rebuildView(true);
    } catch (...) {
        m_sortText = old;
        rebuildView(true);
        throw;
    }
}

// ---- position ----

bool Recordset::bof() const
{
    // Closed or empty counts as both BOF and EOF; otherwise positions run from -1 (BOF) to the
    // view size (EOF).
    return !m_open || m_view.isEmpty() || m_pos < 0;
}

bool Recordset::eof() const
{
    return !m_open || m_view.isEmpty() || m_pos >= m_view.size();
}

// Moves write pending edits first; if Update throws, the move does not happen and the edit stays
// pending.
void Recordset::commitPendingBeforeMove()
{
    if (m_editMode != EditMode::None)
        Update();
}

void Recordset::MoveFirst()
{
    checkOpen();
    commitPendingBeforeMove();
    m_pos = 0;
}

void Recordset::MoveLast()
{
    checkOpen();
    commitPendingBeforeMove();
    // On an empty view the position is 0, which eof reports as true.
    m_pos = m_view.isEmpty() ? 0 : m_view.size() - 1;
}

// Stepping is refused only from EOF itself; from the last row it moves on to EOF.
void Recordset::MoveNext()
{
    checkOpen();
    if (eof())
        noCurrentRow();
    commitPendingBeforeMove();
    ++m_pos;
}

void Recordset::MovePrevious()
{
    checkOpen();
    if (bof())
        noCurrentRow();
    commitPendingBeforeMove();
    --m_pos;
}

// Refused only when already at the end it moves towards, otherwise clamped to the edges: with 5
// rows at position 3, Move(10) gives 5 (EOF) and Move(-10) gives -1 (BOF).
void Recordset::Move(int rows)
{
    checkOpen();
    if (rows == 0)
        return;
    if ((rows > 0 && eof()) || (rows < 0 && bof()))
        noCurrentRow();
    commitPendingBeforeMove();
    m_pos = std::clamp(m_pos + rows, -1, int(m_view.size()));
}

int Recordset::RecordCount() const
{
    checkOpen();
    return m_view.size();
}

// One-based; -1 when closed or empty, -2 at BOF, -3 at EOF.
int Recordset::AbsolutePosition() const
{
    if (!m_open || m_view.isEmpty())
        return -1;
    if (m_pos < 0)
        return -2;
    if (m_pos >= m_view.size())
        return -3;
    return m_pos + 1;
}

// Takes a one-based position from 1 to the row count; anything else throws before pending edits
// are written.
void Recordset::setAbsolutePosition(int position)
{
    checkOpen();
    if (position < 1 || position > m_view.size())
        throw DbError(DbErr::WrongArguments, QStringLiteral("Posizione %1 non valida.").arg(position));
    commitPendingBeforeMove();
    m_pos = position - 1;
}

void Recordset::requireCurrent() const
{
    checkOpen();
    if (bof() || eof())
        noCurrentRow();
}

// ---- fields ----

int Recordset::resolveField(const QString &requested) const
{
    QString name = requested.trimmed();
    // Brackets are dropped wherever they stand, so [Ordini].[Numero] becomes Ordini.Numero.
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // The hash finds an exact name quickly; a hit is confirmed by comparing names, since other
    // names can share a hash, and a miss falls to the scan below.
    const auto exact = m_fieldLookup.constFind(foldedHash(name));
    if (exact != m_fieldLookup.constEnd() && m_columns[exact.value()].name.compare(name, Qt::CaseInsensitive) == 0)
        return exact.value();
    // Exact name, then the name without its leading qualifiers, one at a time.
    QString candidate = name;
    // For db.Ordini.Numero: a column named so, or ending in .db.Ordini.Numero; then the same for
    // Ordini.Numero; then for Numero. Hidden columns never match.
    for (;;) {
        for (int i = 0; i < m_columns.size(); ++i) {
            if (!m_columns[i].hidden && m_columns[i].name.compare(candidate, Qt::CaseInsensitive) == 0)
                return i;
        }
        // A column whose own qualified name ends with the candidate.
        const QString suffix = QLatin1Char('.') + candidate;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (!m_columns[i].hidden && m_columns[i].name.endsWith(suffix, Qt::CaseInsensitive))
                return i;
        }
        const int dot = candidate.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return -1;
        candidate = candidate.mid(dot + 1);
    }
}

int Recordset::fieldCount() const
{
    checkOpen();
    // The hidden rowid, when present, is the last column, so field indexes 0 to count - 1 are
    // exactly the visible columns.
    return m_rowidColumn >= 0 ? m_columns.size() - 1 : m_columns.size();
}

QString Recordset::fieldName(int index) const
{
    checkOpen();
    if (index < 0 || index >= fieldCount())
        throw DbError(DbErr::ItemNotFound, QStringLiteral("Impossibile trovare l'elemento %1 nell'insieme.").arg(index));
    return m_columns[index].name;
}

bool Recordset::hasField(const QString &name) const
{
    return m_open && resolveField(name) >= 0;
}

int Recordset::fieldIndex(const QString &name) const
{
    return m_open ? resolveField(name) : -1;
}

QVariant Recordset::Field(const QString &name) const
{
    checkOpen();
    const int idx = resolveField(name);
    if (idx < 0)
        throw DbError(DbErr::ItemNotFound,
                      QStringLiteral("Impossibile trovare l'elemento '%1' nell'insieme corrispondente al nome "
                                     "o al numero ordinale richiesto.")
                          .arg(name));
    return Field(idx);
}

QVariant Recordset::Field(int index) const
{
    checkOpen();
    if (index < 0 || index >= fieldCount())
        throw DbError(DbErr::ItemNotFound, QStringLiteral("Impossibile trovare l'elemento %1 nell'insieme.").arg(index));
    requireCurrent();
    // During an edit the pending value is returned, so a value set but not yet updated reads back
    // at once.
    if (m_editMode != EditMode::None)
        return m_pending.at(index);
    return valueAt(rowAt(m_pos), index);
}

int Recordset::fieldWidth(const QString &name) const
{
    checkOpen();
    const int idx = resolveField(name);
    // 0 when the field is unknown or has no declared width.
    return idx < 0 ? 0 : m_columns[idx].width;
}

bool Recordset::isFieldUpdatable(const QString &name) const
{
    checkOpen();
    const int idx = resolveField(name);
    // An unknown field is reported as not updatable rather than throwing.
    return idx >= 0 && !m_readOnly && m_columns[idx].baseTable >= 0;
}

// ---- editing ----

void Recordset::checkTextWidth(int index, qsizetype length) const
{
    // length counts UTF-16 units, as QString::size does: with width 5, Milano (6) is refused.
    const Column &c = m_columns[index];
    if (c.width > 0 && length > c.width)
        throw DbError(DbErr::TextTooLong,
                      QStringLiteral("Il testo per il campo '%1' è troppo lungo (%2 caratteri, al massimo %3).")
                          .arg(c.name)
                          .arg(length)
                          .arg(c.width));
}

// Turns a value into what the column's kind holds, throwing CantConvertValue when it cannot; null
// and invalid values pass as null.
QVariant Recordset::convertForColumn(int index, const QVariant &value) const
{
    const Column &c = m_columns[index];
    if (!value.isValid() || value.isNull())
        return QVariant();
    auto refuse = [&c, &value]() -> DbError {
        return DbError(DbErr::CantConvertValue,
                       QStringLiteral("Il valore \"%1\" non è valido per il campo '%2'.").arg(value.toString(), c.name));
    };
    static const QLocale italian(QLocale::Italian);
    switch (c.kind) {
    case Kind::Text: {
        // Any value becomes its string form, whose length is then checked against the declared
        // width.
        const QString text = value.toString();
        checkTextWidth(index, text.size());
        return text;
    }
    case Kind::Integer: {
        double d = 0;
        bool ok = false;
        if (value.typeId() == QMetaType::Bool) {
            // True counts as -1 and False as 0, the same numbers StoredRow gives filters.
            d = value.toBool() ? -1 : 0;
            ok = true;
        } else if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            // A string is tried as a whole integer first, keeping large values exact, then as a
            // number in Italian form (1,5) and last in C form (1.5).
            const qlonglong l = t.toLongLong(&ok);
            if (ok)
                return l;
            d = italian.toDouble(t, &ok);
            if (!ok)
                d = t.toDouble(&ok);
        } else {
            d = value.toDouble(&ok);
        }
        if (!ok || !std::isfinite(d))
            throw refuse();
        // The number is made whole by Convert::roundHalfEven; infinities and NaN are refused
        // before it.
        return qlonglong(Convert::roundHalfEven(d));
    }
    case Kind::Double: {
        bool ok = false;
        double d = 0;
        if (value.typeId() == QMetaType::Bool) {
            d = value.toBool() ? -1 : 0;
            ok = true;
        } else if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            d = italian.toDouble(t, &ok);
            if (!ok)
                d = t.toDouble(&ok);
        } else {
            d = value.toDouble(&ok);
        }
        if (!ok)
            throw refuse();
        return d;
    }
    case Kind::Boolean: {
        // The strings True, Vero, False and Falso in any case give the boolean; any other string
        // must read as an Italian number, true when nonzero.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                || t.compare(QLatin1String("Vero"), Qt::CaseInsensitive) == 0)
                return true;
            if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0
                || t.compare(QLatin1String("Falso"), Qt::CaseInsensitive) == 0)
                return false;
            bool ok = false;
            const double d = italian.toDouble(t, &ok);
            if (!ok)
                throw refuse();
            return d != 0;
        }
        bool ok = true;
        if (value.typeId() != QMetaType::Bool) {
            const double d = value.toDouble(&ok);
            if (!ok)
                throw refuse();
            return d != 0;
        }
        return value.toBool();
    }
    // A column of no recognised kind keeps the value as given.
    case Kind::Other:
        break;
    }
    return value;
}

// Adds an empty row at the end of the rows and of the view, whatever the sort or filter, and makes
// it current in Add mode; the database sees it only at Update.
void Recordset::AddNew()
{
    checkOpen();
    checkConnection();
    if (m_readOnly || m_primaryTable < 0)
        throw DbError(DbErr::NotUpdatable, QStringLiteral("Il recordset corrente non supporta l'aggiornamento."));
    commitPendingBeforeMove();
    Row row;
    row.serial = m_nextSerial++;
    row.stored = false;
    const QVector<QVariant> empty(m_columns.size());
    storeValues(row, empty);
    // Kept so that CancelUpdate can go back to where the position was.
    m_posBeforeAdd = m_pos;
    m_rows.push_back(row);
    m_view.append(int(m_rows.size()) - 1);
    m_pos = m_view.size() - 1;
    // All pending values start null and no column is marked changed, so an Update with nothing set
    // inserts default values.
    m_pending = empty;
    m_changed = QVector<bool>(m_columns.size(), false);
    m_editMode = EditMode::Add;
}

void Recordset::setValue(const QString &name, const QVariant &value)
{
    checkOpen();
    const int idx = resolveField(name);
    if (idx < 0)
        throw DbError(DbErr::ItemNotFound,
                      QStringLiteral("Impossibile trovare l'elemento '%1' nell'insieme corrispondente al nome "
                                     "o al numero ordinale richiesto.")
                          .arg(name));
    setValue(idx, value);
}

void Recordset::setValue(int index, const QVariant &value)
{
    checkOpen();
    if (index < 0 || index >= fieldCount())
        throw DbError(DbErr::ItemNotFound, QStringLiteral("Impossibile trovare l'elemento %1 nell'insieme.").arg(index));
    requireCurrent();
    // A column outside any writable base table, or a read-only recordset, is refused before any
    // conversion.
    if (m_readOnly || m_columns[index].baseTable < 0)
        throw DbError(DbErr::NotUpdatable,
                      QStringLiteral("Impossibile aggiornare il campo '%1': il campo non è aggiornabile.")
                          .arg(m_columns[index].name));
    const QVariant converted = convertForColumn(index, value);
    // The first change of an edit copies the whole current row into m_pending; later changes only
    // overwrite it.
    if (m_editMode == EditMode::None) {
        m_pending = valuesOf(rowAt(m_pos));
        m_changed = QVector<bool>(m_columns.size(), false);
        m_editMode = EditMode::InProgress;
    }
    m_pending[index] = converted;
    // Only this column is marked changed; writeRow writes one value per base column, so its twins
    // need no mark.
    m_changed[index] = true;
    // A second column over the same base column carries the same datum.
    for (int twin : m_columns[index].twins)
        m_pending[twin] = converted;
}

void Recordset::CancelUpdate()
{
    checkOpen();
    // The new row is taken out again: dropped when it is the last stored row, else marked deleted,
    // its bytes counted as garbage either way; the position goes back to where it was before
    // AddNew, or to 0 when that is now out of range.
    if (m_editMode == EditMode::Add) {
        const int index = m_view.at(m_pos);
        m_view.removeAt(m_pos);
        m_garbage += m_rows[index].size;
        if (index == int(m_rows.size()) - 1)
            m_rows.pop_back();
        else
            m_rows[index].deleted = true;
        m_pos = (m_posBeforeAdd >= 0 && m_posBeforeAdd <= m_view.size()) ? m_posBeforeAdd : 0;
    }
    m_editMode = EditMode::None;
    m_pending.clear();
    m_changed.clear();
}

QVariantList Recordset::keyOf(const Row &row) const
{
    QVariantList key;
    // Values of the main table's key columns, in key order; empty without a main table.
    if (m_primaryTable >= 0) {
        for (int col : m_tables[m_primaryTable].keyColumns)
            key << valueAt(row, col);
    }
    return key;
}

void Recordset::Update()
{
    checkOpen();
    if (m_editMode == EditMode::None)
        return;
    checkConnection();
    // Edit mode and pending values are cleared only after writeRow succeeds, so after an error the
    // edit is still pending and can be retried or cancelled.
    writeRow(rowAt(m_pos), m_editMode == EditMode::Add);
    m_editMode = EditMode::None;
    m_pending.clear();
    m_changed.clear();
}

// Writes the changed columns of row, one statement per base table touched, INSERT for a new row
// and UPDATE by key otherwise, then stores the row again from the database or from the values
// written.
void Recordset::writeRow(Row &row, bool isNew)
{
    // Changed columns grouped by base table, one value per base column.
    struct Write {
        QStringList columns;
        QStringList quotedColumns;
        QVariantList values;
    };
    QVector<Write> writes(m_tables.size());
    QVector<int> order;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_changed.value(i))
            continue;
        const Column &c = m_columns[i];
        Write &w = writes[c.baseTable];
        // Twin columns share an origin, so a later one overwrites the earlier value instead of
        // naming the column twice.
        const int existing = w.columns.indexOf(c.origin);
        if (existing >= 0) {
            w.values[existing] = m_pending[i];
        } else {
            w.columns << c.origin;
            w.quotedColumns << c.quotedOrigin;
            w.values << m_pending[i];
        }
        // Tables are written in the order in which their first changed column appears.
        if (!order.contains(c.baseTable))
            order << c.baseTable;
    }
    if (isNew && order.isEmpty() && m_primaryTable >= 0)
        order << m_primaryTable; // a row of defaults only

    Connection &conn = *m_connection;
    // One statement is atomic by itself: only a write to several tables needs a transaction.
    std::optional<Transaction> tr;
    if (order.size() > 1)
        tr.emplace(conn);
    qlonglong insertedRowid = -1;
    for (int t : order) {
        const BaseTable &bt = m_tables[t];
        const Write &w = writes[t];
        // The statement's text depends only on the table and the columns written: made once.
        QByteArray sqlKey(m_columns.size() + 2, '\0');
        sqlKey[0] = isNew ? 'I' : 'U';
        sqlKey[1] = char(t);
        for (int i = 0; i < m_columns.size(); ++i)
            sqlKey[i + 2] = char(m_changed.value(i) && m_columns[i].baseTable == t);
        // operator[] adds an empty entry on a miss, which the code below fills on first use.
        QString &sql = m_writeSql[sqlKey];
        if (isNew) {
            if (sql.isEmpty()) {
                const QStringList &cols = w.quotedColumns;
                const QStringList marks(cols.size(), QStringLiteral("?"));
                sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(bt.name))
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(quoted(bt.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            }
            conn.execute(sql, w.values);
            // Only the main table's insert gives the rowid used to read the new row back.
            if (t == m_primaryTable)
                insertedRowid = sqlite3_last_insert_rowid(conn.handle());
        } else {
            QVariantList params = w.values;
            // Key values come from the row as stored, before this edit, so a key column changed
            // now is found by its old value; IS lets a null key match.
            for (int k : bt.keyColumns)
                params << valueAt(row, k);
            if (sql.isEmpty()) {
                QStringList sets, where;
                for (const QString &c : w.quotedColumns)
                    sets << c + QStringLiteral(" = ?");
                for (int k : bt.keyColumns)
                    where << m_columns[k].quotedOrigin + QStringLiteral(" IS ?");
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(quoted(bt.name), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
            }
            const int changed = conn.execute(sql, params);
            // No row changed means the row is gone, or its key in the database differs from what
            // was read.
            if (changed == 0)
                throw DbError(DbErr::RowDeleted,
                              QStringLiteral("Impossibile trovare la riga per l'aggiornamento. Alcuni valori "
                                             "potrebbero essere stati modificati dall'ultima lettura."));
        }
    }
    if (tr)
        tr->commit();

    QVector<QVariant> written = m_pending;
    // The new row's rowid comes from the insert, so refreshRow can find the row.
    if (isNew && m_rowidColumn >= 0 && insertedRowid >= 0)
        written[m_rowidColumn] = insertedRowid;
    row.stored = true;
    bool refreshed = false;
    try {
        refreshed = refreshRow(row, written);
    } catch (const DbError &) {
        // The write is done; the row keeps the values written. Unless the error took the transaction
        // with it: then the write is undone, and the caller must know.
        if (conn.transactionLost())
            throw;
    }
    // A row that could not be read back keeps the values written, without defaults or values the
    // query computes.
    if (!refreshed)
        storeValues(row, written);
}

// Reads the row back, so that defaults and joined descriptions show; values are those just written.
// False when the row could not be read.
bool Recordset::refreshRow(Row &row, const QVector<QVariant> &values)
{
    // Without a main table there is no key to find the row by.
    if (m_primaryTable < 0)
        return false;
    const BaseTable &bt = m_tables[m_primaryTable];
    QStringList where;
    QVariantList params = m_params;
    QString sql;
    // A table source finds the row by rowid alone, appending WHERE rowid = ? to the select; that
    // statement is built once and kept until the next read.
    if (m_isTable) {
        const QVariant rowid = m_rowidColumn < 0 ? QVariant() : values.at(m_rowidColumn);
        if (!rowid.isValid())
            return false;
        if (m_refreshSql.isEmpty())
            m_refreshSql = m_selectSql + QStringLiteral(" WHERE rowid = ?");
        sql = m_refreshSql;
        params = {rowid};
    } else {
        // Any other source is wrapped as a subquery filtered on the key columns by their result
        // names, its own parameters bound first: SELECT * FROM (query) WHERE "Numero" IS ?.
        for (int k : bt.keyColumns)
            where << quoted(m_columns[k].name) + QStringLiteral(" IS ?");
        for (int k : bt.keyColumns)
            params << values.at(k);
        sql = QStringLiteral("SELECT * FROM (%1) WHERE %2").arg(m_selectSql, where.join(QStringLiteral(" AND ")));
    }
    PreparedStatement statement(*m_connection, sql, params);
    sqlite3_stmt *st = statement.get();
    const int rc = sqlite3_step(st);
    // The row is stored only when it has as many columns as the recordset; otherwise, or with no
    // row, writeRow keeps the written values.
    if (rc == SQLITE_ROW && sqlite3_column_count(st) == m_columns.size()) {
        storeFromStatement(row, st);
        compactStore();
        return true;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        m_connection->raise(rc);
    return false;
}

void Recordset::Delete()
{
    checkOpen();
    // Deleting a row still being added just cancels it.
    if (m_editMode == EditMode::Add) {
        CancelUpdate();
        return;
    }
    requireCurrent();
    checkConnection();
    if (m_readOnly || m_primaryTable < 0)
        throw DbError(DbErr::NotUpdatable, QStringLiteral("Il recordset corrente non supporta l'eliminazione."));
    // A pending edit of the current row is dropped unwritten.
    m_editMode = EditMode::None;
    Row &row = rowAt(m_pos);
    const BaseTable &bt = m_tables[m_primaryTable];
    QStringList where;
    QVariantList params;
    // Deletes from the main table only, by its key as read; IS lets a null key value match.
    for (int k : bt.keyColumns) {
        const QString keyName = m_columns[k].origin;
        where << (keyName == QLatin1String("rowid") ? QStringLiteral("rowid") : quoted(keyName))
                     + QStringLiteral(" IS ?");
        params << valueAt(row, k);
    }
    const int changed = m_connection->execute(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(bt.name), where.join(QStringLiteral(" AND "))), params);
    if (changed == 0)
        throw DbError(DbErr::RowDeleted,
                      QStringLiteral("Impossibile trovare la riga da eliminare. Alcuni valori potrebbero essere "
                                     "stati modificati dall'ultima lettura."));
    // The position stays, so the next row becomes current, or EOF when the last one was deleted.
    m_view.removeAt(m_pos);
    row.deleted = true;
    m_garbage += row.size;
}

// ---- find and bookmarks ----

bool Recordset::find(const QString &criterion, int skipRows, bool backward)
{
    // Searches the view from the current position, skipRows away from it, forward or backward; a
    // match becomes current, otherwise the position goes to EOF forward or BOF backward.
    checkOpen();
    // A find looks up names the user typed: the Italian rules, accented capitals included.
    const auto f = RecordFilter::parse(criterion, [this](const QString &n) { return resolveField(n); },
                                       RecordFilter::Texts::Italian);
    // The criterion is parsed before pending edits are written, so a bad one throws with nothing
    // changed.
    commitPendingBeforeMove();
    if (m_view.isEmpty()) {
        m_pos = backward ? -1 : 0;
        return false;
    }
    // From BOF a forward search starts at 0 and a backward one finds nothing; from EOF a backward
    // search starts at the last row.
    int start = m_pos;
    if (start < 0)
        start = backward ? -1 : 0;
    if (start >= m_view.size())
        start = backward ? m_view.size() - 1 : m_view.size();
    // With 10 rows at position 4, skipRows 1 forward tests 5 to 9; skipRows 0 tests the current
    // row too.
    int i = start + (backward ? -skipRows : skipRows);
    StoredRow access(*this);
    for (; i >= 0 && i < m_view.size(); i += backward ? -1 : 1) {
        access.setRow(&rowAt(i));
        if (f->matches(access)) {
            m_pos = i;
            return true;
        }
    }
    m_pos = backward ? -1 : m_view.size();
    return false;
}

Bookmark Recordset::bookmark() const
{
    // A bookmark always carries the row's serial; a row already stored also carries its key, which
    // still finds the row after a reload, when serials are new.
    requireCurrent();
    const Row &row = rowAt(m_pos);
    Bookmark b;
    b.serial = row.serial;
    if (row.stored)
        b.key = keyOf(row);
    return b;
}

void Recordset::setBookmark(const Bookmark &bookmark)
{
    // Finds the row by key when the bookmark has one, otherwise by serial, in the current view
    // only; when none matches it throws NoCurrentRow with the position unchanged.
    checkOpen();
    commitPendingBeforeMove();
    // The bookmark's key encoded as the rows hold it: a key cell of the same kind matches when its
    // bytes do; cells of other kinds, doubles and other values compare as values.
    QVector<int> keyColumns;
    if (m_primaryTable >= 0)
        keyColumns = m_tables[m_primaryTable].keyColumns;
    const bool byKey = !bookmark.key.isEmpty();
    QVector<std::string> encoded;
    QVector<QVariant> scratch;
    // Key values are encoded only when their count equals the main table's key; otherwise
    // keyMatches returns false before reading encoded.
    if (byKey && keyColumns.size() == bookmark.key.size()) {
        for (const QVariant &v : bookmark.key) {
            std::string e;
            encodeVariant(e, v, scratch);
            encoded.append(e);
        }
    }
    auto keyMatches = [&](const Row &row) {
        if (keyColumns.size() != bookmark.key.size())
            return false;
        for (int k = 0; k < keyColumns.size(); ++k) {
            const char *p = cellData(row, keyColumns[k]);
            const std::string &e = encoded.at(k);
            const unsigned char tag = static_cast<unsigned char>(*p);
            // Same tag means same encoding, so equal bytes mean equal values: an int 7 key matches
            // a TagInt 7 cell by its bytes, while an int against a qlonglong, doubles and extra
            // values compare as QVariants.
            if (tag == static_cast<unsigned char>(e[0]) && tag != TagDouble && tag != TagExtra) {
                const size_t size = size_t(skipValue(p) - p);
                if (size != e.size() || std::memcmp(p, e.data(), size) != 0)
                    return false;
            } else if (!sameValue(decodeValue(p, m_extra), bookmark.key.at(k))) {
                return false;
            }
        }
        return true;
    };
    for (int i = 0; i < m_view.size(); ++i) {
        const Row &row = rowAt(i);
        if (byKey ? keyMatches(row) : row.serial == bookmark.serial) {
            m_pos = i;
            return;
        }
    }
    noCurrentRow();
}

// ---- appending many rows ----

RowAppender::RowAppender(Recordset &recordset) : m_rs(recordset)
{
    // Prepares one buffer of each kind per column; the recordset must be open, connected and
    // writable, and the connection's generation is kept so append can refuse once it changes.
    m_rs.checkOpen();
    m_rs.checkConnection();
    if (m_rs.m_readOnly || m_rs.m_primaryTable < 0)
        throw DbError(DbErr::NotUpdatable, QStringLiteral("Il recordset corrente non supporta l'aggiornamento."));
    m_generation = m_rs.m_connection->generation();
    const size_t columns = size_t(m_rs.m_columns.size());
    m_held.assign(columns, Held::Variant);
    m_values.resize(int(columns));
    m_texts.resize(columns);
    m_integers.assign(columns, 0);
    m_set.assign(columns, false);
}

RowAppender::~RowAppender() = default;

// Caches up to 64 names with their column, searched from just after the last hit, so a caller
// naming columns in the same order for each row finds each at the first probe. A name hits only by
// the same pointer and the same text, so the strings passed must stay alive, as literals do.
int RowAppender::column(const char *name)
{
    const size_t known = m_names.size();
    for (size_t k = 0; k < known; ++k) {
        const size_t at = (m_nextName + k) % known;
        if (m_names[at].first == name && std::strcmp(name, m_names[at].first) == 0) {
            m_nextName = at + 1;
            return m_names[at].second;
        }
    }
    const QString text = QString::fromLatin1(name);
    const int index = m_rs.resolveField(text);
    if (index < 0)
        throw DbError(DbErr::ItemNotFound,
                      QStringLiteral("Impossibile trovare l'elemento '%1' nell'insieme corrispondente al nome "
                                     "o al numero ordinale richiesto.")
                          .arg(text));
    const Recordset::Column &c = m_rs.m_columns[index];
    // Only the table the rows belong to: a new row of a view is written to one table.
    if (c.baseTable != m_rs.m_primaryTable || c.hidden)
        throw DbError(DbErr::NotUpdatable,
                      QStringLiteral("Impossibile aggiornare il campo '%1': il campo non è aggiornabile.").arg(c.name));
    // When the cache is full the oldest name is dropped.
    if (m_names.size() >= 64)
        m_names.erase(m_names.begin());
    m_names.emplace_back(name, index);
    // The next search starts after this new entry, which wraps it to the front.
    m_nextName = m_names.size();
    return index;
}

void RowAppender::markSet(int index)
{
    // Clearing the twins' flags leaves one set column per base column for append to bind.
    m_set[index] = true;
    // As with setValue, the last value given for a base column is the one written.
    for (int twin : m_rs.m_columns[index].twins)
        m_set[twin] = false;
}

void RowAppender::holdText(int index, QStringView text)
{
    // The UTF-8 bytes live in the column's own buffer until the next value replaces them, which
    // lets append bind them without a copy.
    Encoding::toUtf8(text, m_texts[index]);
    m_held[index] = Held::Text;
}

void RowAppender::setValue(const char *name, const QVariant &value)
{
    // Converts as Recordset::setValue does, then holds strings as UTF-8, Integer results as
    // qlonglong and the rest as QVariant.
    const int index = column(name);
    const QVariant converted = m_rs.convertForColumn(index, value);
    switch (converted.typeId()) {
    case QMetaType::QString:
        holdText(index, *static_cast<const QString *>(converted.constData()));
        break;
    case QMetaType::LongLong:
        m_integers[index] = converted.toLongLong();
        m_held[index] = Held::Integer;
        break;
    default:
        m_values[index] = converted;
        m_held[index] = Held::Variant;
        break;
    }
    markSet(index);
}

void RowAppender::setValue(const char *name, const QString &text)
{
    setValue(name, QStringView(text));
}

void RowAppender::setValue(const char *name, QStringView text)
{
    const int index = column(name);
    // Text columns take the view directly with only the width check; other kinds go through the
    // QVariant path.
    if (m_rs.m_columns[index].kind != Recordset::Kind::Text) {
        setValue(name, QVariant(text.toString()));
        return;
    }
    m_rs.checkTextWidth(index, text.size());
    holdText(index, text);
    markSet(index);
}

void RowAppender::setValue(const char *name, qint32 number)
{
    const int index = column(name);
    // Integer columns take the number directly; other kinds convert it through the QVariant path.
    if (m_rs.m_columns[index].kind != Recordset::Kind::Integer) {
        setValue(name, QVariant(number));
        return;
    }
    m_integers[index] = number;
    m_held[index] = Held::Integer;
    markSet(index);
}

void RowAppender::clear()
{
    // Only the set flags are cleared: held values stay but are not bound, and unset columns take
    // the table's defaults.
    std::fill(m_set.begin(), m_set.end(), false);
}

void RowAppender::append()
{
    Connection *connection = m_rs.m_connection;
    // The connection is checked again for each row, since it may close or change between rows.
    if (!m_rs.m_open || !connection || !connection->isOpen() || connection->generation() != m_generation)
        throw DbError(DbErr::ConnectionClosed,
                      QStringLiteral("Operazione non consentita se l'oggetto è chiuso. "
                                     "La connessione non è aperta o non è valida."));
    // The INSERT is prepared again only when the set of columns differs from the previous row's,
    // so a run of rows setting the same columns reuses one statement.
    if (!m_statement || m_set != m_lastSet) {
        // One value per base column: a second column over the same one carries the same datum.
        QStringList names;
        m_bound.clear();
        for (int i = 0; i < int(m_set.size()); ++i) {
            if (!m_set[i])
                continue;
            const QString &origin = m_rs.m_columns[i].quotedOrigin;
            // Column names compare ignoring case, keeping the first set column for each base
            // column.
            if (!names.contains(origin, Qt::CaseInsensitive)) {
                names << origin;
                m_bound.push_back(i);
            }
        }
        const QString table = quoted(m_rs.m_tables[m_rs.m_primaryTable].name);
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, names.join(QLatin1Char(',')),
                                           QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        // The old statement is released before the new one is prepared.
        m_statement.reset();
        m_statement = std::make_unique<PreparedStatement>(*connection, sql, PreparedStatement::BindLater{});
        m_lastSet = m_set;
    }
    // Texts are bound from the appender's buffers, which stay until the next row: SQLite takes them
    // without a copy of its own.
    sqlite3_stmt *st = m_statement->get();
    for (int p = 0; p < int(m_bound.size()); ++p) {
        const int index = m_bound[p];
        switch (m_held[index]) {
        case Held::Text:
            sqlite3_bind_text(st, p + 1, m_texts[index].constData(), int(m_texts[index].size()), SQLITE_STATIC);
            break;
        case Held::Integer:
            sqlite3_bind_int64(st, p + 1, m_integers[index]);
            break;
        case Held::Variant:
            m_statement->bind(p + 1, m_values[index]);
            break;
        }
    }
    try {
        m_statement->run();
    } catch (...) {
        // The statement is reset after a failure so it can run again; the values stay set, since
        // clear is reached only after success.
        m_statement->reset();
        throw;
    }
    clear();
}
