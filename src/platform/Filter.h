#pragma once
// The criteria of recordset filters and finds, evaluated on the client, and the Italian text order
// that filters, finds and sorts share (ignoring case and accents).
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
}

class RecordFilter
{
public:
    // Gives the field index of a name, or -1.
    using Resolver = std::function<int(const QString &name)>;
    // Throws DbError 3001 for a criterion it cannot read or a field it cannot find.
    static std::shared_ptr<RecordFilter> parse(const QString &criteria, const Resolver &resolve);
    bool matches(const QVector<QVariant> &row) const;

    struct Node;

private:
    std::shared_ptr<Node> m_root;
};
