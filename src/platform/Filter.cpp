/*
 * Parses record criteria in a small SQL-like language (comparisons, LIKE, IN, IS NULL, joined by
 * AND, OR, NOT) and tests rows against them, with Italian rules for text. RecordFilter::parse has
 * the Parser tokenize the text and build a tree of Node by recursive descent, then prepare turns
 * each literal into a CellRef once and compiles each literal LIKE pattern ahead of time. matches
 * walks the tree with three-valued logic, and a row passes only when the whole criterion is True,
 * never when it is Unknown. Texts compare either with an Italian collator on accent-stripped text
 * (a find) or, as NOCASE, by folding A-Z only (a filter). Cells of printable ASCII take byte-level
 * fast paths.
 */
#include "platform/Filter.h"
#include "platform/Connection.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace ItalianText {

// Built on first use, one per thread: an Italian, case-insensitive collator, so no two threads
// share one object.
static QCollator &collator()
{
    thread_local QCollator c = [] {
        QCollator col{QLocale(QLocale::Italian, QLocale::Italy)};
        col.setCaseSensitivity(Qt::CaseInsensitive);
        return col;
    }();
    return c;
}

// Text whose every unit is below 0x80 comes back unchanged without normalizing. Otherwise it is
// decomposed (NFD) and the non-spacing marks are dropped, so "è" becomes "e".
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

QString withoutAccents(const QString &text)
{
    return stripAccents(text);
}

// Accents go first, then case, so "Città" and "CITTA" both fold to "citta".
QString fold(const QString &text)
{
    return stripAccents(text).toCaseFolded();
}

// Compares accent-stripped texts with the case-insensitive collator and clamps the answer to -1, 0
// or 1, so "Perché" and "PERCHE" give 0.
int compare(const QString &a, const QString &b)
{
    const int c = collator().compare(stripAccents(a), stripAccents(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The expression of a folded LIKE pattern: * and % any text, ? and _ one character.
static QRegularExpression likeExpression(const QString &foldedPattern)
{
    // The expression is anchored at both ends, so the whole text must match. Every other character
    // is escaped and stays literal. Example: "a*b?" gives "^a.*b.$". DotMatchesEverything lets '*'
    // span line breaks.
    QString rx;
    rx.reserve(foldedPattern.size() * 2 + 2);
    rx += QLatin1Char('^');
    for (QChar ch : foldedPattern) {
        if (ch == QLatin1Char('*') || ch == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (ch == QLatin1Char('?') || ch == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(ch));
    }
    rx += QLatin1Char('$');
    return QRegularExpression(rx, QRegularExpression::DotMatchesEverythingOption);
}

// Both sides are folded, so case and accents are ignored: like("Perché", "PERCHE*") is true.
bool like(const QString &text, const QString &pattern)
{
    return likeExpression(fold(pattern)).match(fold(text)).hasMatch();
}

// Bool counts as a number here. Strings, dates and every type not listed do not.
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

// True reads as -1 and false as 0, so TRUE compares equal to the number -1.
static double toNumber(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    return v.toDouble();
}

// The trimmed text is read first as "3.5", then in Italian form, which also takes "3,5" or
// "1.234,5". On failure *out is left untouched.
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

// A null on either side gives ok false. Two numbers compare as numbers. A number and a text
// compare as numbers when the text reads as one: 10 against "9,5" gives 1. Otherwise both compare
// as Italian text, so 10 against "abc" compares "10" with "abc".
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

// Lowers A-Z only. Accented capitals such as 'È' stay as they are, so under NOCASE "È" and "è"
// differ.
QString foldNoCase(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    return out;
}

// Answers equality only, never order. Lengths are checked first, and only A-Z bytes are lowered
// before each byte is compared.
bool sameNoCase(const char *a, qsizetype aSize, const char *b, qsizetype bSize)
{
    if (aSize != bSize)
        return false;
    // The bytes of a character beyond ASCII are all 0x80 and over: folding bytes folds A-Z only.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (qsizetype i = 0; i < aSize; ++i)
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The same match as like, but with NOCASE folding: accents count and only A-Z case is ignored.
bool likeNoCase(const QString &text, const QString &pattern)
{
    return likeExpression(foldNoCase(pattern)).match(foldNoCase(text)).hasMatch();
}

int compareValuesNoCase(const QVariant &a, const QVariant &b, bool *ok)
{
    // The answer keeps compareValues' order whenever either side is a number or a null stopped it.
    // For two texts it gives only 0 or 1, so callers may use it for equality only.
    const int c = compareValues(a, b, ok);
    if (!*ok || isNumber(a) || isNumber(b))
        return c;
    // Two texts (a number that does not read as one compares as text too).
    const QByteArray x = a.toString().toUtf8(), y = b.toString().toUtf8();
    return sameNoCase(x.constData(), x.size(), y.constData(), y.size()) ? 0 : 1;
}

// True only when every byte is printable ASCII (0x20 to 0x7e). Tabs, control bytes and every byte
// of a multibyte UTF-8 character make it false. Empty text counts as plain.
bool isPlain(const char *utf8, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// The table is built once and has 128 entries. Bytes outside 0x20 to 0x7e keep rank 0, and isPlain
// keeps them out of every lookup.
const unsigned char *plainRanks()
{
    // Printable ASCII characters hold one collation element each, so plain texts compare as the
    // strings of their ranks do; the collator itself gives the ranks.
    static const std::array<unsigned char, 128> ranks = [] {
        std::array<unsigned char, 128> r{};
        QVector<QChar> chars;
        for (int c = 0x20; c <= 0x7e; ++c)
            chars.append(QChar(c));
        // The sort is stable, so characters that the collator holds equal stay in code order
        // beside each other.
        std::stable_sort(chars.begin(), chars.end(), [](QChar a, QChar b) {
            return collator().compare(QString(a), QString(b)) < 0;
        });
        // The rank starts at 1 and goes up only where a character differs from the one before, so
        // characters the collator holds equal share one rank.
        unsigned char rank = 1;
        for (int i = 0; i < chars.size(); ++i) {
            if (i > 0 && collator().compare(QString(chars[i - 1]), QString(chars[i])) != 0)
                ++rank;
            r[chars[i].unicode()] = rank;
        }
        return r;
    }();
    return ranks.data();
}

// The first position whose ranks differ decides. When one text is a prefix of the other, the
// shorter one comes first: "ab" before "abc".
int comparePlain(const char *a, qsizetype aSize, const char *b, qsizetype bSize)
{
    const unsigned char *rank = plainRanks();
    const qsizetype n = std::min(aSize, bSize);
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = rank[static_cast<unsigned char>(a[i])];
        const unsigned char y = rank[static_cast<unsigned char>(b[i])];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aSize == bSize ? 0 : (aSize < bSize ? -1 : 1);
}

// pattern is already folded, so only the text's bytes are lowered here. Since both sides are
// plain, '?' and '_' take exactly one byte.
bool likePlain(const char *text, qsizetype size, const QByteArray &pattern)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    // Glob matching with backtracking to the last "any text".
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    const qsizetype pn = pattern.size();
    // A mismatch after a '*' goes back to just after that star and restarts one byte further into
    // the text. Example: "a*c" on "abc" matches 'a', sets the star with mark 1, fails 'c' against
    // 'b', retries at text 2, and 'c' matches.
    while (t < size) {
        const char pc = p < pn ? pattern[p] : '\0';
        if (p < pn && (pc == '*' || pc == '%')) {
            star = p++;
            mark = t;
        } else if (p < pn && (pc == '?' || pc == '_' || pc == lower(text[t]))) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match empty text, so "ab*" matches "ab".
    while (p < pn && (pattern[p] == '*' || pattern[p] == '%'))
        ++p;
    return p == pn;
}

} // namespace ItalianText

// ---- criteria ----

struct RecordFilter::Node {
    // Const is the node of an empty criterion and is always True. And and Or use left and right;
    // Not uses left only.
    enum Type { And, Or, Not, Compare, Like, IsNull, In, Const };
    enum Op { Eq, Ne, Lt, Le, Gt, Ge };
    Type type = Const;
    Op op = Eq;
    // Set for NOT LIKE, NOT IN and IS NOT NULL.
    bool negate = false;
    bool constant = true;
    std::shared_ptr<Node> left, right;
    // operands of comparisons: field index >= 0, else the literal
    int leftField = -1, rightField = -1;
    QVariant leftValue, rightValue;
    // The values of IN, which are always literals because the parser rejects fields there.
    QVector<QVariant> list;
    // Literals as the fast paths take them, made once when the criterion is read.
    CellRef leftCell, rightCell;
    QByteArray leftText, rightText;
    QVector<CellRef> listCells;
    QVector<QByteArray> listTexts;
    bool noCase = true;              // equality and LIKE as NOCASE (a filter), else Italian (a find)
    bool plainPattern = false;       // LIKE with a literal pattern that folds to plain text
    // UTF-8 of the literal LIKE pattern, folded as the node's texts are, for likePlain.
    QByteArray foldedPattern;
    std::shared_ptr<QRegularExpression> patternRe; // the same pattern for texts that are not plain
};

namespace {

// Every parse error ends here. It throws DbError WrongArguments with the criterion and an Italian
// reason, and never returns.
[[noreturn]] void bad(const QString &criteria, const QString &why)
{
    throw DbError(DbErr::WrongArguments,
                  QStringLiteral("Argomenti di tipo non corretto, non compresi nell'intervallo consentito o "
                                 "in conflitto: criterio \"%1\" (%2).")
                      .arg(criteria, why));
}

// value holds the read string or number. text holds the name, the operator or the raw characters,
// for error messages.
struct Token {
    enum Kind { End, Ident, String, Number, Op, LParen, RParen, Comma } kind = End;
    QString text;
    QVariant value;
};

// Precedence runs from OR (lowest) through AND and NOT to single comparisons, with parentheses
// grouping. Tokenizing happens in the constructor, so a lexical error throws before any parsing.
class Parser
{
public:
    Parser(const QString &text, const RecordFilter::Resolver &resolve) : m_text(text), m_resolve(resolve)
    {
        tokenize();
    }

    // Tokens left over are an error: "a = 1 b" throws at "b".
    std::shared_ptr<RecordFilter::Node> parseAll()
    {
        auto n = parseOr();
        if (peek().kind != Token::End)
            bad(m_text, QStringLiteral("testo inatteso \"%1\"").arg(peek().text));
        return n;
    }

private:
    using Node = RecordFilter::Node;

    // Keywords such as AND, OR and LIKE come out as identifiers and are recognized later by
    // isWord.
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
            // Either quote may delimit a string, and a doubled quote inside stands for one:
            // 'l''ora' reads as l'ora.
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
                // '-' before a digit is a negative number only at the start or after an operator,
                // '(' or ','. Elsewhere '-' is not an operator and is rejected as an invalid
                // character.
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
                // Two-character operators are tried first, so "<=" is not read as "<" and then
                // "=".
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
        // The closing End token lets peek look past the last real token.
        m_tokens.append(Token{});
    }

    const Token &peek() const { return m_tokens.at(m_pos); }
    Token take() { return m_tokens.at(m_pos++); }
    bool isWord(const Token &t, const char *w) const
    {
        return t.kind == Token::Ident && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    // The result is left-associative: "a OR b OR c" builds Or(Or(a, b), c).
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

    // NOT binds tighter than AND: "NOT a = 1 AND b = 2" is And(Not(a = 1), b = 2). A parenthesized
    // group returns its inner node, without a node of its own.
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
        // TRUE, FALSE and NULL are matched in any case before a field is looked up. Any other
        // token kind means no operand. For a field, *value is not touched.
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

    // The forms read are: x LIKE y, x [NOT] IN (...), x IS [NOT] NULL, and x op y. Either side may
    // be a literal, so "1 = 1" parses.
    std::shared_ptr<Node> parseComparison()
    {
        auto n = std::make_shared<Node>();
        operand(&n->leftField, &n->leftValue);
        bool negate = false;
        // NOT after the left operand is allowed only before LIKE or IN, as in "a NOT IN (1, 2)".
        // Before anything else it throws "NOT fuori posto".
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
                // IN items must be literals: "a IN (b)" with b a field is rejected.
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
        // The tokenizer yields only these seven operators, so whatever is left after the others is
        // ">=".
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
    // A reference only: the resolver must outlive the parser. parse keeps both within one call.
    const RecordFilter::Resolver &m_resolve;
    QVector<Token> m_tokens;
    int m_pos = 0;
};

// A literal as a cell: numbers and Booleans as numbers, texts as UTF-8 (kept in text).
CellRef literalCell(const QVariant &v, QByteArray *text)
{
    // The tokenizer gives only Bool, LongLong, Double and QString. A null becomes Null and a Bool
    // becomes -1 or 0, the same numbers as toNumber gives. Any other type becomes Other, which
    // sends comparisons to the QVariant path.
    CellRef c;
    if (!v.isValid() || v.isNull()) {
        c.type = CellRef::Null;
        return c;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        c.type = CellRef::Number;
        c.number = v.toBool() ? -1.0 : 0.0;
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        c.type = CellRef::Number;
        c.number = v.toDouble();
        break;
    case QMetaType::QString:
        *text = v.toString().toUtf8();
        c.type = CellRef::Text;
        break;
    default:
        c.type = CellRef::Other;
    }
    return c;
}

// Text cells point into the node's own QByteArray. A cell is marked Plain only when every byte is
// printable ASCII, which opens the byte-level fast paths.
void pointAt(CellRef &c, const QByteArray &text)
{
    if (c.type == CellRef::Text) {
        c.text = text.constData();
        c.size = text.size();
        if (ItalianText::isPlain(c.text, c.size))
            c.type = CellRef::Plain;
    }
}

// Sets noCase on every node, recursing through And, Or and Not. Only leaf comparisons get cells.
void prepare(RecordFilter::Node &n, bool noCase)
{
    using Node = RecordFilter::Node;
    n.noCase = noCase;
    if (n.left)
        prepare(*n.left, noCase);
    if (n.right)
        prepare(*n.right, noCase);
    if (n.type != Node::Compare && n.type != Node::Like && n.type != Node::In && n.type != Node::IsNull)
        return;
    n.leftCell = literalCell(n.leftValue, &n.leftText);
    n.rightCell = literalCell(n.rightValue, &n.rightText);
    pointAt(n.leftCell, n.leftText);
    pointAt(n.rightCell, n.rightText);
    // listTexts is sized before any text goes in. The pointers that the second loop takes into it
    // are never moved by later growth.
    n.listTexts.resize(n.list.size());
    for (int i = 0; i < n.list.size(); ++i)
        n.listCells.append(literalCell(n.list.at(i), &n.listTexts[i]));
    for (int i = 0; i < n.list.size(); ++i)
        pointAt(n.listCells[i], n.listTexts[i]);
    // Applies only to a literal text pattern. A field or a number pattern goes through the
    // QVariant path in eval each time.
    if (n.type == Node::Like && n.rightField < 0
        && (n.rightCell.type == CellRef::Text || n.rightCell.type == CellRef::Plain)) {
        // The pattern is folded by the same rule as the texts it meets. Example: a find folds
        // "CITTÀ*" to the plain "citta*", so plain cells go to likePlain. The regex is built as
        // well, for cells that are not plain.
        const QString folded = noCase ? ItalianText::foldNoCase(n.rightValue.toString())
                                      : ItalianText::fold(n.rightValue.toString());
        n.foldedPattern = folded.toUtf8();
        n.plainPattern = ItalianText::isPlain(n.foldedPattern.constData(), n.foldedPattern.size());
        n.patternRe = std::make_shared<QRegularExpression>(ItalianText::likeExpression(folded));
    }
}

// Three-valued, as SQL: a comparison with Null is unknown, and so is NOT of unknown.
enum class Tri { False, True, Unknown };

Tri tri(bool b)
{
    return b ? Tri::True : Tri::False;
}

// compareValues of two operands, on their cells where that gives the same answer.
// With equalityOnly, any non-zero answer only means "different"; with noCase too, two texts are equal
// as NOCASE has them.
int compareOperands(const RowAccess &row, int leftField, const CellRef &left, const QVariant &leftValue,
                    int rightField, const CellRef &right, const QVariant &rightValue, bool *ok,
                    bool equalityOnly = false, bool noCase = false)
{
    // NOCASE is used for equality only, because sameNoCase gives no order.
    noCase = noCase && equalityOnly;
    // A field reads its cell from the row, and a literal uses the cell prepare made.
    const CellRef a = leftField >= 0 ? row.cell(leftField) : left;
    const CellRef b = rightField >= 0 ? row.cell(rightField) : right;
    if (a.type == CellRef::Null || b.type == CellRef::Null) {
        *ok = false;
        return 0;
    }
    *ok = true;
    if (a.type == CellRef::Number && b.type == CellRef::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    const bool aText = a.type == CellRef::Text || a.type == CellRef::Plain;
    const bool bText = b.type == CellRef::Text || b.type == CellRef::Plain;
    if (aText && bText) {
        // NOCASE equality of two texts compares bytes with only A-Z lowered.
        if (noCase)
            return ItalianText::sameNoCase(a.text, a.size, b.text, b.size) ? 0 : 1;
        if (a.type == CellRef::Plain && b.type == CellRef::Plain) {
            // Each plain character is one collation element: texts of other lengths are never equal.
            if (equalityOnly && a.size != b.size)
                return 1;
            return ItalianText::comparePlain(a.text, a.size, b.text, b.size);
        }
        // Texts that are not both plain are decoded and compared with the Italian collator.
        return ItalianText::compare(QString::fromUtf8(a.text, a.size), QString::fromUtf8(b.text, b.size));
    }
    // Mixed or Other cells fall back to the QVariant values. For example, a number cell against
    // the literal "9,5" compares as numbers in compareValues.
    const QVariant &x = leftField >= 0 ? row.value(leftField) : leftValue;
    const QVariant &y = rightField >= 0 ? row.value(rightField) : rightValue;
    return noCase ? ItalianText::compareValuesNoCase(x, y, ok) : ItalianText::compareValues(x, y, ok);
}

// And returns False as soon as its left side is False, without evaluating the right; True AND
// Unknown is Unknown. Or mirrors this. Not keeps Unknown.
Tri eval(const RecordFilter::Node &n, const RowAccess &row)
{
    using Node = RecordFilter::Node;
    auto value = [&row](int field, const QVariant &literal) -> QVariant {
        return field >= 0 ? row.value(field) : literal;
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
        const CellRef c = n.leftField >= 0 ? row.cell(n.leftField) : n.leftCell;
        // Only an Other cell needs its QVariant checked for null. IsNull is never Unknown.
        const bool null = c.type == CellRef::Other ? isNull(value(n.leftField, n.leftValue)) : c.type == CellRef::Null;
        return tri(n.negate ? !null : null);
    }
    case Node::Like: {
        // The fast path needs a precompiled pattern and a field on the left. A number cell falls
        // through to the QVariant path, which turns both sides into strings and builds the
        // expression again.
        if (n.patternRe && n.leftField >= 0) {
            const CellRef c = row.cell(n.leftField);
            if (c.type == CellRef::Null)
                return Tri::Unknown;
            if (c.type == CellRef::Text || c.type == CellRef::Plain) {
                // A plain cell with a plain pattern uses the byte glob. Any other text is folded
                // as the pattern was and tested against the regex.
                const bool m = n.plainPattern && c.type == CellRef::Plain
                                   ? ItalianText::likePlain(c.text, c.size, n.foldedPattern)
                                   : n.patternRe->match(n.noCase ? ItalianText::foldNoCase(QString::fromUtf8(c.text, c.size))
                                                                 : ItalianText::fold(QString::fromUtf8(c.text, c.size)))
                                         .hasMatch();
                return tri(n.negate ? !m : m);
            }
        }
        const QVariant a = value(n.leftField, n.leftValue);
        const QVariant p = value(n.rightField, n.rightValue);
        if (isNull(a) || isNull(p))
            return Tri::Unknown;
        const bool m = n.noCase ? ItalianText::likeNoCase(a.toString(), p.toString())
                                : ItalianText::like(a.toString(), p.toString());
        return tri(n.negate ? !m : m);
    }
    case Node::In: {
        const CellRef c = n.leftField >= 0 ? row.cell(n.leftField) : n.leftCell;
        // A null left side makes IN Unknown. After that the answer is True or False only, and a
        // null list item never matches.
        if (c.type == CellRef::Null || (c.type == CellRef::Other && isNull(value(n.leftField, n.leftValue))))
            return Tri::Unknown;
        bool found = false;
        for (int i = 0; i < n.list.size() && !found; ++i) {
            bool ok = false;
            // Each item is compared as equality, so NOCASE applies. ok must be true for a match to
            // count.
            found = compareOperands(row, n.leftField, n.leftCell, n.leftValue, -1, n.listCells.at(i), n.list.at(i),
                                    &ok, true, n.noCase) == 0
                    && ok;
        }
        return tri(n.negate ? !found : found);
    }
    case Node::Compare: {
        bool ok = false;
        // Passes equalityOnly for = and <>, so plain texts of different lengths are unequal at
        // once. Either side null makes the result Unknown.
        const int c = compareOperands(row, n.leftField, n.leftCell, n.leftValue, n.rightField, n.rightCell,
                                      n.rightValue, &ok, n.op == Node::Eq || n.op == Node::Ne, n.noCase);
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
        // An empty criterion matches every row.
        return Tri::True;
    }
    return Tri::False;
}

// A row of QVariants: every value goes through compareValues, as it always did.
class VariantRow : public RowAccess
{
public:
    // Keeps a reference to the row. matches builds it as a temporary within the call.
    explicit VariantRow(const QVector<QVariant> &values) : m_values(values) {}
    // Marks only null values. Every other cell is left as a default CellRef, and its value comes
    // through value().
    CellRef cell(int field) const override
    {
        CellRef c;
        const QVariant &v = m_values.at(field);
        if (!v.isValid() || v.isNull())
            c.type = CellRef::Null;
        return c;
    }
    QVariant value(int field) const override { return m_values.at(field); }

private:
    const QVector<QVariant> &m_values;
};

} // namespace

// Empty or blank criteria give one Const node, which matches all rows and needs no prepare.
// Texts::NoCase selects NOCASE rules; anything else selects Italian. Parse errors throw DbError.
std::shared_ptr<RecordFilter> RecordFilter::parse(const QString &criteria, const Resolver &resolve, Texts texts)
{
    auto f = std::make_shared<RecordFilter>();
    if (criteria.trimmed().isEmpty()) {
        f->m_root = std::make_shared<Node>();
        return f;
    }
    Parser p(criteria, resolve);
    f->m_root = p.parseAll();
    prepare(*f->m_root, texts == Texts::NoCase);
    return f;
}

// Only True passes: Unknown, as from a null in a comparison, excludes the row, as in an SQL WHERE.
bool RecordFilter::matches(const QVector<QVariant> &row) const
{
    return eval(*m_root, VariantRow(row)) == Tri::True;
}

// Rows that give real cells let the fast paths skip building QVariants.
bool RecordFilter::matches(const RowAccess &row) const
{
    return eval(*m_root, row) == Tri::True;
}
