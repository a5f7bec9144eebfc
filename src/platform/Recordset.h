#pragma once
// A client-side static recordset: the whole result is read when it opens; filter, sort, find and
// bookmarks work on the client. Writes (AddNew / setValue / Update / Delete) go back to the base table
// of each column - also through views - with the update criterion on the base table's key columns only.
//
// Errors: every failing operation throws DbError (see Connection.h) with the numbers the messages show:
//   3021 no current row, 3704 closed, 3705 already open, 3709 connection closed or reopened since binding,
//   3265 unknown field, 3001 bad criterion, 3251 not updatable, DbErr::RowDeleted when an Update or Delete
//   finds no row (deleted by another workstation), DbErr::TextTooLong naming the column, DbErr::CantConvertValue.
//
// Values: Null is an invalid QVariant, distinct from "". Text columns give QString, INTEGER columns int
// (qlonglong when larger), DOUBLE columns double, BOOLEAN columns bool.
// Field names are matched ignoring case; a qualified name ("QryComuniProv.Cap") matches a column of that
// exact name, and a name also matches a column whose name ends with "." + name, or after dropping its own
// leading qualifiers ("QrySediInteressate.CorsiSediInteressate.Denominazione" finds
// "CorsiSediInteressate.Denominazione").
//
// Criteria (setFilter, find): Col = 'x', Col = 5, Col <> .., <, >, <=, >=, LIKE 'ab*' (* and % any text,
// ? and _ one character), IS [NOT] NULL, True/False, AND, OR, NOT, parentheses, '' inside quotes.
// Text orders and sorts in Italian order ignoring case and accents, and compares so in a find; a filter's
// equality and LIKE compare texts as the database's COLLATE NOCASE (A-Z alike in either case only).
//
// Moving to another row while a row is being edited or added saves it first: the windows rely on it.
#include "platform/Connection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <string>
#include <vector>

class RecordFilter;

// A row's identity that survives Requery (its base-table key), or its position when it has no key.
struct Bookmark {
    QVariantList key;
    qint64 serial = -1;
    bool isValid() const { return serial >= 0 || !key.isEmpty(); }
};

enum class EditMode { None, InProgress, Add };

class Recordset
{
public:
    // source: a table or view name (the data environment's commands); empty for the text command.
    explicit Recordset(const QString &source = QString());
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // Binding to a connection (ActiveConnection). Binding does not open anything.
    void setActiveConnection(Connection *connection);
    Connection *activeConnection() const { return m_connection; }
    QString source() const { return m_source; }
    void setSource(const QString &tableViewOrSelect);
    // A read-only recordset refuses AddNew, setValue and Delete with 3251.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // Opens on the source (a table or view name, or a SELECT text with "?" parameters) over the bound
    // connection. Throws 3705 when already open, 3709 when the connection is closed or was reopened.
    void open();
    void open(const QString &tableViewOrSelect, const QVariantList &params = {});
    void open(Connection &connection, const QString &tableViewOrSelect, const QVariantList &params = {});
    void close(); // no-op when closed; discards a pending edit
    bool isOpen() const { return m_open; }
    // Reads the source again; keeps filter and sort; stands on the first row.
    void Requery();

    // Position. bof()/eof(): before the first / after the last row (both when empty).
    bool bof() const;
    bool eof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int rows);
    int RecordCount() const;      // rows under the current filter
    int AbsolutePosition() const; // 1-based; -2 at BOF, -3 at EOF, -1 when empty
    void setAbsolutePosition(int position);

    // Fields of the current row (the pending values while editing).
    int fieldCount() const;
    QString fieldName(int index) const;
    bool hasField(const QString &name) const;
    int fieldIndex(const QString &name) const; // -1 when not found
    QVariant Field(const QString &name) const;
    QVariant Field(int index) const;
    bool isNull(const QString &name) const { return !Field(name).isValid(); }
    // Declared width of a text column (0 when none), and whether the column can be written.
    int fieldWidth(const QString &name) const;
    bool isFieldUpdatable(const QString &name) const;

    // Editing. setValue starts editing the current row when no edit is in progress.
    void AddNew();
    void setValue(const QString &name, const QVariant &value);
    void setValue(int index, const QVariant &value);
    void Update();
    void CancelUpdate();
    EditMode editMode() const { return m_editMode; }
    // Deletes the current row from its base table; the recordset then stands on the next row (or EOF).
    void Delete();

    // Filter and sort, applied on the client. An empty filter removes it. Both stand on the first row.
    void setFilter(const QString &criteria);
    void clearFilter() { setFilter(QString()); }
    QString filter() const { return m_filterText; }
    void setSort(const QString &sort); // "Col ASC, Col2 DESC"; empty: the source's own order
    QString sort() const { return m_sortText; }

    // Searches from the current row (skipRows further on), forward or backward, for the first row that
    // meets one criterion; stands on it and returns true, or stands on EOF (BOF backward) and returns false.
    bool find(const QString &criterion, int skipRows = 0, bool backward = false);

    Bookmark bookmark() const;
    // Stands on the row of the bookmark; throws 3021 when no row of the current view has it.
    void setBookmark(const Bookmark &bookmark);

private:
    friend class StoredRow;
    friend class RowAppender;
    enum class Kind { Text, Integer, Double, Boolean, Other };
    // What an INTEGER value read from the database becomes, by the column's declared type.
    enum class IntegerAs : quint8 { Number, Boolean, Double };
    struct Column {
        QString name;
        QString table;      // base table ("" for an expression)
        QString origin;     // base column
        QString quotedOrigin;
        Kind kind = Kind::Other;
        IntegerAs integerAs = IntegerAs::Number;
        int width = 0;      // declared width of a text column
        int baseTable = -1; // index in m_tables, -1 when not writable
        bool hidden = false;
        QVector<int> twins; // other columns over the same base column
    };
    struct BaseTable {
        QString name;
        QVector<int> keyColumns; // result columns holding the key, in key order
        bool usesRowid = false;
    };
    // A row's values live encoded in m_store (one type byte, then the value), as read or as last
    // written: the update criterion uses them. No QVariant per cell.
    struct Row {
        quint32 offset = 0;
        quint32 size = 0;
        qint64 serial = 0;
        bool stored = true;   // false for an added row not yet saved
        bool deleted = false;
    };
    Row &rowAt(int viewIndex) { return m_rows[m_view.at(viewIndex)]; }
    const Row &rowAt(int viewIndex) const { return m_rows[m_view.at(viewIndex)]; }
    const char *cellData(const Row &row, int column) const;
    QVariant valueAt(const Row &row, int column) const;
    QVector<QVariant> valuesOf(const Row &row) const;
    void storeValues(Row &row, const QVector<QVariant> &values);
    void storeFromStatement(Row &row, sqlite3_stmt *st);
    void compactStore();
    void checkOpen() const;
    void checkConnection() const;
    void load();
    void readRows();
    void rebuildView(bool toFirst);
    void requireCurrent() const;
    void commitPendingBeforeMove();
    QVariant convertForColumn(int index, const QVariant &value) const;
    void checkTextWidth(int index, qsizetype length) const; // throws TextTooLong past the declared width
    void writeRow(Row &row, bool isNew);
    bool refreshRow(Row &row, const QVector<QVariant> &values);
    QVariantList keyOf(const Row &row) const;
    int resolveField(const QString &name) const;

    Connection *m_connection = nullptr;
    quint64 m_generation = 0;
    QString m_source;
    QString m_openedSource;
    QString m_selectSql;
    QVariantList m_params;
    bool m_readOnly = false;
    bool m_open = false;
    bool m_isTable = false;
    QVector<Column> m_columns;
    QVector<BaseTable> m_tables;
    std::vector<Row> m_rows;                // every row read or added (deleted ones marked)
    QVector<int> m_view;                    // indexes in m_rows of the rows under filter and sort
    std::string m_store;                    // the rows' encoded values
    size_t m_garbage = 0;                   // bytes of m_store no row uses any more
    QVector<QVariant> m_extra;              // values of types the encoding does not hold
    QHash<size_t, int> m_fieldLookup;       // hash of the case-folded column name -> first column
    QHash<QByteArray, QString> m_writeSql;  // INSERT/UPDATE text by table and columns written
    QString m_refreshSql;
    int m_pos = -1;                         // index in m_view; -1 BOF, m_view.size() EOF
    int m_posBeforeAdd = -1;
    int m_rowidColumn = -1;                 // hidden rowid of a table source
    EditMode m_editMode = EditMode::None;
    QVector<QVariant> m_pending;
    QVector<bool> m_changed;
    std::shared_ptr<RecordFilter> m_filter;
    QString m_filterText;
    QString m_sortText;
    qint64 m_nextSerial = 0;
    int m_primaryTable = -1; // base table whose key identifies rows (bookmarks)
};

// Adds rows to the table of an open, updatable recordset without keeping them in it, for loading
// files of records: every value goes through the same conversion and checks as Recordset::setValue
// (Null apart from "", declared width, type), and one INSERT per set of columns is prepared once and
// reused. Columns not given take their defaults. The recordset shows the new rows after Requery.
// Errors as the recordset's: 3704 closed, 3251 not updatable, 3265 unknown field, 3709 connection
// closed or reopened, DbErr::TextTooLong, DbErr::CantConvertValue, the database's own on append.
class RowAppender
{
public:
    explicit RowAppender(Recordset &recordset);
    ~RowAppender();
    RowAppender(const RowAppender &) = delete;
    RowAppender &operator=(const RowAppender &) = delete;

    // Each name is looked up once; its address is remembered (checked against the text), so string
    // literals are the quickest. Texts and whole numbers for columns of their own kind take a
    // shorter road to the same checks.
    void setValue(const char *name, const QVariant &value);
    void setValue(const char *name, const QString &text);
    void setValue(const char *name, QStringView text);
    void setValue(const char *name, qint32 number);
    // Booleans and wider numbers go as QVariant, so that none is narrowed on the way.
    void setValue(const char *name, bool) = delete;
    void setValue(const char *name, qint64) = delete;
    void setValue(const char *name, double) = delete;
    // Writes the values set since the last append (or clear) as a new row.
    void append();
    void clear();

private:
    int column(const char *name);

    Recordset &m_rs;
    quint64 m_generation = 0;
    std::vector<std::pair<const char *, int>> m_names; // literal -> column
    size_t m_nextName = 0; // where the next look-up starts: rows set their columns in one order
    // A value as it will be bound: texts already in UTF-8 (bound without a copy), whole numbers as
    // such, anything else as the recordset converted it.
    enum class Held : quint8 { Variant, Text, Integer };
    void holdText(int index, QStringView text);
    void markSet(int index);

    std::vector<Held> m_held;
    QVector<QVariant> m_values;
    std::vector<QByteArray> m_texts;
    std::vector<qint64> m_integers;
    std::vector<bool> m_set;
    std::vector<bool> m_lastSet; // the columns of m_statement
    std::unique_ptr<PreparedStatement> m_statement;
    std::vector<int> m_bound;    // columns bound, in order
};
