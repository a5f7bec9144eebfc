#pragma once
// The criteria of recordset filters and finds, evaluated on the client, and the Italian text order
// that filters, finds and sorts share (ignoring case and accents).
//
// A filter compares texts for equality (=, <>, IN) and LIKE as the database's COLLATE NOCASE does, for
// its criteria hold codes that the database's own look-ups compare that way: only the letters A-Z are
// alike in either case, "à" and "À" are two codes. A find, which looks up names a user typed, and the
// order (<, >, sorts) follow the Italian rules.
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace ItalianText {
// Text without accents and case, for equality and LIKE.
QString fold(const QString &text);
// <0, 0, >0 in Italian order ignoring case and accents.
int compare(const QString &a, const QString &b);
// LIKE with * or % for any text and ? or _ for one character; ignoring case and accents.
bool like(const QString &text, const QString &pattern);
// Compares two database values: numbers as numbers (Booleans as -1/0), texts in Italian order, a text
// against a number as a number when it reads as one. ok is false when either side is Null.
int compareValues(const QVariant &a, const QVariant &b, bool *ok);

// Equality and LIKE as COLLATE NOCASE: the letters A-Z alike in either case, every other character as
// it is.
QString foldNoCase(const QString &text);
bool sameNoCase(const char *a, qsizetype aSize, const char *b, qsizetype bSize); // UTF-8
bool likeNoCase(const QString &text, const QString &pattern);
// compareValues, with two texts compared only for equality under NOCASE (0 or 1).
int compareValuesNoCase(const QVariant &a, const QVariant &b, bool *ok);

// Fast forms over UTF-8 bytes, for plain texts only (printable ASCII, which is what most stored values
// are): there they give what compare and like give, without a collator or a regular expression.
bool isPlain(const char *utf8, qsizetype size);
int comparePlain(const char *a, qsizetype aSize, const char *b, qsizetype bSize);
// pattern already folded (fold() or foldNoCase(), which agree on plain texts) and plain.
bool likePlain(const char *text, qsizetype size, const QByteArray &pattern);
// The byte of each plain character in Italian order (equal for characters that compare equal): plain
// texts compare as their rank strings do.
const unsigned char *plainRanks();
// The text without its accents, for a sort key: "Àrcole" sorts as "Arcole".
QString withoutAccents(const QString &text);
}

// A value as a row holds it, read without making a QVariant: numbers (Booleans as -1/0) and UTF-8 texts
// take the filter's fast paths; Other goes through the row's QVariant. Text may be plain or not.
struct CellRef {
    enum Type : quint8 { Null, Number, Text, Plain, Other }; // Plain: a text known to be plain
    Type type = Other;
    double number = 0;
    const char *text = nullptr;
    qsizetype size = 0;
};

class RowAccess
{
public:
    virtual ~RowAccess() = default;
    virtual CellRef cell(int field) const = 0;
    virtual QVariant value(int field) const = 0;
};

class RecordFilter
{
public:
    // Gives the field index of a name, or -1.
    using Resolver = std::function<int(const QString &name)>;
    // How texts compare for equality and LIKE: as the database's NOCASE (filters), or by the Italian
    // rules ignoring case and accents (finds).
    enum class Texts { NoCase, Italian };
    // Throws DbError 3001 for a criterion it cannot read or a field it cannot find.
    static std::shared_ptr<RecordFilter> parse(const QString &criteria, const Resolver &resolve,
                                               Texts texts = Texts::NoCase);
    bool matches(const QVector<QVariant> &row) const;
    bool matches(const RowAccess &row) const;

    struct Node;

private:
    std::shared_ptr<Node> m_root;
};
