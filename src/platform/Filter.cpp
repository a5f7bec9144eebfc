#include "platform/Filter.h"
#include "platform/Connection.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace ItalianText {

static QCollator &collator()
{
    thread_local QCollator c = [] {
        QCollator col{QLocale(QLocale::Italian, QLocale::Italy)};
        col.setCaseSensitivity(Qt::CaseInsensitive);
        return col;
    }();
    return c;
}

static QString stripAccents(const QString &text)
{
    bool plain = true;
    for (QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    const QString d = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar ch : d) {
        if (ch.category() != QChar::Mark_NonSpacing)
            out.append(ch);
    }
    return out;
}

QString fold(const QString &text)
{
    return stripAccents(text).toCaseFolded();
}

int compare(const QString &a, const QString &b)
{
    const int c = collator().compare(stripAccents(a), stripAccents(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool like(const QString &text, const QString &pattern)
{
    QString rx;
    rx.reserve(pattern.size() * 2 + 2);
    rx += QLatin1Char('^');
    for (QChar ch : fold(pattern)) {
        if (ch == QLatin1Char('*') || ch == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (ch == QLatin1Char('?') || ch == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(ch));
    }
    rx += QLatin1Char('$');
    const QRegularExpression re(rx, QRegularExpression::DotMatchesEverythingOption);
    return re.match(fold(text)).hasMatch();
}

static bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

static double toNumber(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    return v.toDouble();
}

static bool textToNumber(const QString &text, double *out)
{
    bool ok = false;
    const QString t = text.trimmed();
    double d = t.toDouble(&ok);
    if (!ok)
        d = QLocale(QLocale::Italian).toDouble(t, &ok);
    if (ok)
        *out = d;
    return ok;
}

int compareValues(const QVariant &a, const QVariant &b, bool *ok)
{
    *ok = true;
    if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull()) {
        *ok = false;
        return 0;
    }
    const bool an = isNumber(a), bn = isNumber(b);
    double x = 0, y = 0;
    if (an && bn) {
        x = toNumber(a);
        y = toNumber(b);
    } else if (an || bn) {
        const QVariant &num = an ? a : b;
        const QVariant &txt = an ? b : a;
        double t = 0;
        if (!textToNumber(txt.toString(), &t)) {
            const int c = compare(a.toString(), b.toString());
            return c;
        }
        x = an ? toNumber(num) : t;
        y = an ? t : toNumber(num);
    } else {
        return compare(a.toString(), b.toString());
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace ItalianText

// ---- criteria ----

struct RecordFilter::Node {
    enum Type { And, Or, Not, Compare, Like, IsNull, In, Const };
    enum Op { Eq, Ne, Lt, Le, Gt, Ge };
    Type type = Const;
    Op op = Eq;
    bool negate = false;
    bool constant = true;
    std::shared_ptr<Node> left, right;
    // operands of comparisons: field index >= 0, else the literal
    int leftField = -1, rightField = -1;
    QVariant leftValue, rightValue;
    QVector<QVariant> list;
};

namespace {

[[noreturn]] void bad(const QString &criteria, const QString &why)
{
    throw DbError(DbErr::WrongArguments,
                  QStringLiteral("Argomenti di tipo non corretto, non compresi nell'intervallo consentito o "
                                 "in conflitto: criterio \"%1\" (%2).")
                      .arg(criteria, why));
}

struct Token {
    enum Kind { End, Ident, String, Number, Op, LParen, RParen, Comma } kind = End;
    QString text;
    QVariant value;
};

class Parser
{
public:
    Parser(const QString &text, const RecordFilter::Resolver &resolve) : m_text(text), m_resolve(resolve)
    {
        tokenize();
    }

    std::shared_ptr<RecordFilter::Node> parseAll()
    {
        auto n = parseOr();
        if (peek().kind != Token::End)
            bad(m_text, QStringLiteral("testo inatteso \"%1\"").arg(peek().text));
        return n;
    }

private:
    using Node = RecordFilter::Node;

    void tokenize()
    {
        const QString &s = m_text;
        int i = 0;
        const int n = s.size();
        while (i < n) {
            const QChar c = s.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const QChar q = c;
                QString v;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (s.at(i) == q) {
                        if (i + 1 < n && s.at(i + 1) == q) {
                            v += q;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    v += s.at(i++);
                }
                if (!closed)
                    bad(m_text, QStringLiteral("apice non chiuso"));
                t.kind = Token::String;
                t.value = v;
                t.text = v;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
                int j = i;
                while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                    ++j;
                t.kind = Token::Number;
                t.text = s.mid(i, j - i);
                bool ok = false;
                if (t.text.contains(QLatin1Char('.')))
                    t.value = t.text.toDouble(&ok);
                else
                    t.value = t.text.toLongLong(&ok);
                if (!ok)
                    bad(m_text, QStringLiteral("numero non valido"));
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('[')) {
                QString name;
                while (i < n) {
                    const QChar d = s.at(i);
                    if (d == QLatin1Char('[')) {
                        const int close = s.indexOf(QLatin1Char(']'), i + 1);
                        if (close < 0)
                            bad(m_text, QStringLiteral("parentesi quadra non chiusa"));
                        name += s.mid(i + 1, close - i - 1);
                        i = close + 1;
                    } else if (d.isLetterOrNumber() || d == QLatin1Char('_') || d == QLatin1Char('.')) {
                        name += d;
                        ++i;
                    } else {
                        break;
                    }
                }
                t.kind = Token::Ident;
                t.text = name;
            } else if (c == QLatin1Char('(')) {
                t.kind = Token::LParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char(')')) {
                t.kind = Token::RParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char(',')) {
                t.kind = Token::Comma;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1).isDigit()
                       && (m_tokens.isEmpty() || m_tokens.last().kind == Token::Op
                           || m_tokens.last().kind == Token::LParen || m_tokens.last().kind == Token::Comma)) {
                int j = i + 1;
                while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                    ++j;
                t.kind = Token::Number;
                t.text = s.mid(i, j - i);
                if (t.text.contains(QLatin1Char('.')))
                    t.value = t.text.toDouble();
                else
                    t.value = t.text.toLongLong();
                i = j;
            } else {
                static const char *ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
                bool found = false;
                for (const char *op : ops) {
                    const QLatin1String o(op);
                    if (QStringView(s).mid(i).startsWith(o)) {
                        t.kind = Token::Op;
                        t.text = o;
                        i += o.size();
                        found = true;
                        break;
                    }
                }
                if (!found)
                    bad(m_text, QStringLiteral("carattere non valido '%1'").arg(c));
            }
            m_tokens.append(t);
        }
        m_tokens.append(Token{});
    }

    const Token &peek() const { return m_tokens.at(m_pos); }
    Token take() { return m_tokens.at(m_pos++); }
    bool isWord(const Token &t, const char *w) const
    {
        return t.kind == Token::Ident && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    std::shared_ptr<Node> parseOr()
    {
        auto l = parseAnd();
        while (isWord(peek(), "OR")) {
            take();
            auto n = std::make_shared<Node>();
            n->type = Node::Or;
            n->left = l;
            n->right = parseAnd();
            l = n;
        }
        return l;
    }

    std::shared_ptr<Node> parseAnd()
    {
        auto l = parseNot();
        while (isWord(peek(), "AND")) {
            take();
            auto n = std::make_shared<Node>();
            n->type = Node::And;
            n->left = l;
            n->right = parseNot();
            l = n;
        }
        return l;
    }

    std::shared_ptr<Node> parseNot()
    {
        if (isWord(peek(), "NOT")) {
            take();
            auto n = std::make_shared<Node>();
            n->type = Node::Not;
            n->left = parseNot();
            return n;
        }
        if (peek().kind == Token::LParen) {
            take();
            auto n = parseOr();
            if (take().kind != Token::RParen)
                bad(m_text, QStringLiteral("parentesi non chiusa"));
            return n;
        }
        return parseComparison();
    }

    // Reads an operand: a field gives its index, anything else a literal.
    void operand(int *field, QVariant *value)
    {
        const Token t = take();
        *field = -1;
        if (t.kind == Token::String || t.kind == Token::Number) {
            *value = t.value;
            return;
        }
        if (t.kind == Token::Ident) {
            if (isWord(t, "TRUE")) {
                *value = true;
                return;
            }
            if (isWord(t, "FALSE")) {
                *value = false;
                return;
            }
            if (isWord(t, "NULL")) {
                *value = QVariant();
                return;
            }
            const int idx = m_resolve(t.text);
            if (idx < 0)
                bad(m_text, QStringLiteral("campo \"%1\" sconosciuto").arg(t.text));
            *field = idx;
            return;
        }
        bad(m_text, QStringLiteral("operando mancante"));
    }

    std::shared_ptr<Node> parseComparison()
    {
        auto n = std::make_shared<Node>();
        operand(&n->leftField, &n->leftValue);
        bool negate = false;
        if (isWord(peek(), "NOT")) {
            take();
            negate = true;
        }
        const Token t = peek();
        if (isWord(t, "LIKE")) {
            take();
            n->type = Node::Like;
            n->negate = negate;
            operand(&n->rightField, &n->rightValue);
            return n;
        }
        if (isWord(t, "IN")) {
            take();
            n->type = Node::In;
            n->negate = negate;
            if (take().kind != Token::LParen)
                bad(m_text, QStringLiteral("IN senza elenco"));
            for (;;) {
                int f;
                QVariant v;
                operand(&f, &v);
                if (f >= 0)
                    bad(m_text, QStringLiteral("IN accetta solo valori"));
                n->list.append(v);
                const Token sep = take();
                if (sep.kind == Token::RParen)
                    break;
                if (sep.kind != Token::Comma)
                    bad(m_text, QStringLiteral("elenco IN non valido"));
            }
            return n;
        }
        if (negate)
            bad(m_text, QStringLiteral("NOT fuori posto"));
        if (isWord(t, "IS")) {
            take();
            n->type = Node::IsNull;
            if (isWord(peek(), "NOT")) {
                take();
                n->negate = true;
            }
            if (!isWord(take(), "NULL"))
                bad(m_text, QStringLiteral("IS senza NULL"));
            return n;
        }
        if (t.kind != Token::Op)
            bad(m_text, QStringLiteral("operatore mancante"));
        take();
        n->type = Node::Compare;
        if (t.text == QLatin1String("="))
            n->op = Node::Eq;
        else if (t.text == QLatin1String("<>") || t.text == QLatin1String("!="))
            n->op = Node::Ne;
        else if (t.text == QLatin1String("<"))
            n->op = Node::Lt;
        else if (t.text == QLatin1String("<="))
            n->op = Node::Le;
        else if (t.text == QLatin1String(">"))
            n->op = Node::Gt;
        else
            n->op = Node::Ge;
        operand(&n->rightField, &n->rightValue);
        return n;
    }

    QString m_text;
    const RecordFilter::Resolver &m_resolve;
    QVector<Token> m_tokens;
    int m_pos = 0;
};

// Three-valued, as SQL: a comparison with Null is unknown, and so is NOT of unknown.
enum class Tri { False, True, Unknown };

Tri tri(bool b)
{
    return b ? Tri::True : Tri::False;
}

Tri eval(const RecordFilter::Node &n, const QVector<QVariant> &row)
{
    using Node = RecordFilter::Node;
    auto value = [&row](int field, const QVariant &literal) -> QVariant {
        return field >= 0 ? row.at(field) : literal;
    };
    auto isNull = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    switch (n.type) {
    case Node::And: {
        const Tri a = eval(*n.left, row);
        if (a == Tri::False)
            return Tri::False;
        const Tri b = eval(*n.right, row);
        if (b == Tri::False)
            return Tri::False;
        return (a == Tri::True && b == Tri::True) ? Tri::True : Tri::Unknown;
    }
    case Node::Or: {
        const Tri a = eval(*n.left, row);
        if (a == Tri::True)
            return Tri::True;
        const Tri b = eval(*n.right, row);
        if (b == Tri::True)
            return Tri::True;
        return (a == Tri::False && b == Tri::False) ? Tri::False : Tri::Unknown;
    }
    case Node::Not: {
        const Tri a = eval(*n.left, row);
        return a == Tri::Unknown ? a : tri(a == Tri::False);
    }
    case Node::IsNull: {
        const bool null = isNull(value(n.leftField, n.leftValue));
        return tri(n.negate ? !null : null);
    }
    case Node::Like: {
        const QVariant a = value(n.leftField, n.leftValue);
        const QVariant p = value(n.rightField, n.rightValue);
        if (isNull(a) || isNull(p))
            return Tri::Unknown;
        const bool m = ItalianText::like(a.toString(), p.toString());
        return tri(n.negate ? !m : m);
    }
    case Node::In: {
        const QVariant a = value(n.leftField, n.leftValue);
        if (isNull(a))
            return Tri::Unknown;
        bool found = false;
        for (const QVariant &v : n.list) {
            bool ok = false;
            if (ItalianText::compareValues(a, v, &ok) == 0 && ok) {
                found = true;
                break;
            }
        }
        return tri(n.negate ? !found : found);
    }
    case Node::Compare: {
        bool ok = false;
        const int c = ItalianText::compareValues(value(n.leftField, n.leftValue),
                                                 value(n.rightField, n.rightValue), &ok);
        if (!ok)
            return Tri::Unknown;
        switch (n.op) {
        case Node::Eq: return tri(c == 0);
        case Node::Ne: return tri(c != 0);
        case Node::Lt: return tri(c < 0);
        case Node::Le: return tri(c <= 0);
        case Node::Gt: return tri(c > 0);
        case Node::Ge: return tri(c >= 0);
        }
        return Tri::False;
    }
    case Node::Const:
        return Tri::True;
    }
    return Tri::False;
}

} // namespace

std::shared_ptr<RecordFilter> RecordFilter::parse(const QString &criteria, const Resolver &resolve)
{
    auto f = std::make_shared<RecordFilter>();
    if (criteria.trimmed().isEmpty()) {
        f->m_root = std::make_shared<Node>();
        return f;
    }
    Parser p(criteria, resolve);
    f->m_root = p.parseAll();
    return f;
}

bool RecordFilter::matches(const QVector<QVariant> &row) const
{
    return eval(*m_root, row) == Tri::True;
}
