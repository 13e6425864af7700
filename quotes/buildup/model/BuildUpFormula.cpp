/*
 * Builds, checks and rewrites the formulas of the build-up sheet's lines, and maps each line
 * number to its column names and default caption, formula and source. A line formula is lexed and
 * parsed into a tree of shared, immutable nodes. A failed parse is refused with a position and a
 * reason. A good tree is written out as SQL for the chosen engine and can list the row names it
 * uses. Other formulas get a looser path: a tokenizer that keeps every character, used to check
 * quotes, parentheses and statement breaks, to find row names, and to substitute text for them.
 * Number formatting for amounts and rates and the error type for a formula that cannot be computed
 * close the file.
 */
#include "quotes/buildup/model/BuildUpFormula.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace lumeno::quotes::buildup {

namespace {

// Zero-pads to a minimum width of two, giving the shared suffix of the Fj columns: 7 gives "07",
// 11 gives "11".
QString two(int line)
{
    return QStringLiteral("%1").arg(line, 2, 10, QChar(u'0'));
}

// Only ASCII letters and the underscore start a name; any non-ASCII character fails here and
// becomes a one-character symbol in tokenize.
bool identifierStart(QChar c)
{
    return c == u'_' || (c.unicode() < 128 ? c.isLetter() : false);
}

// Adds ASCII digits and '$', so "pp2$x" is one identifier, which rowName then rejects.
bool identifierPart(QChar c)
{
    return identifierStart(c) || (c.unicode() < 128 && c.isDigit()) || c == u'$';
}

// Full-width forms and the ideographic space: what an input method slips into a formula.
bool fullWidth(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0xFF01 && u <= 0xFF5E) || u == 0x3000 || u == 0x3001 || u == 0x3002 || u == 0x00D7 || u == 0x00F7;
}

} // namespace

QString amountColumn(int line)
{
    return line == 1 ? QStringLiteral("QuosCost") : QStringLiteral("PP%1Money").arg(line);
}

QString rateColumn(int line)
{
    return line < 2 ? QString() : QStringLiteral("PP%1").arg(line);
}

// Same lower bound as rateColumn: 5 gives "IsCalc5".
QString flagColumn(int line)
{
    return line < 2 ? QString() : QStringLiteral("IsCalc%1").arg(line);
}

QString captionColumn(int line)
{
    return QStringLiteral("FjXM") + two(line);
}

QString formulaColumn(int line)
{
    return QStringLiteral("FjGS") + two(line);
}

QString sourceColumn(int line)
{
    return QStringLiteral("FjLY") + two(line);
}

QString defaultCaption(int line)
{
    // Index 0 is a placeholder so a line number indexes the table directly. Out-of-range lines
    // return an empty string before any indexing happens. Captions are UTF-8, hence fromUtf8; the
    // formula and source tables are ASCII.
    static const char* const captions[] = {"", "(1).元件费合计", "(2).辅助材料费", "(3).制造费", "(4).壳体", "(5).直接费",
        "(6).包装费计", "(7).运输费", "(8).小计", "(9).管理费", "(10).税费", "造      价"};
    return line >= 1 && line <= kLines ? QString::fromUtf8(captions[line]) : QString();
}

QString defaultFormula(int line)
{
    static const char* const formulas[] = {"", "", "pc1*pp2", "pc1*pp3", "", "pc1+pc2+pc3+pc4", "pc5*pp6", "pc5*pp7",
        "pc5+pc6+pc7", "pc8*pp9", "pc8*pp10", "pc8+pc9+pc10"};
    return line >= 1 && line <= kLines ? QString::fromLatin1(formulas[line]) : QString();
}

QString defaultSource(int line)
{
    // Parallel to the formula table: each entry is the written-out derivation of the same line,
    // empty where the formula is empty.
    static const char* const sources[] = {"", "", "(1) X", "(1) X", "", "(1) +(2) +(3) +(4)", "(5) X", "(5) X", "(5) +(6) +(7)",
        "(8) X", "(8) X", "(8) +(9) +(10)"};
    return line >= 1 && line <= kLines ? QString::fromLatin1(sources[line]) : QString();
}

std::optional<RowName> rowName(const QString& identifier)
{
    static const QRegularExpression amount(QStringLiteral("^pc(\\d{1,2})$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression money(QStringLiteral("^pp(\\d{1,2})money$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rate(QStringLiteral("^pp(\\d{1,2})$"), QRegularExpression::CaseInsensitiveOption);
    if (identifier.compare(u"QuosCost", Qt::CaseInsensitive) == 0)
        return RowName{false, 1};
    // Returns 0 when there is no match, and 0 also reads as false in the if-initialisers below;
    // this works because 0 is never a valid line. A leading zero fails, so "pc03" is no name, and
    // "pp1" fails the lower bound of 2.
    auto number = [&](const QRegularExpression& re, int from) -> int {
        const auto m = re.match(identifier);
        if (!m.hasMatch() || m.captured(1).startsWith(u'0'))
            return 0;
        const int n = m.captured(1).toInt();
        return n >= from && n <= kLines ? n : 0;
    };
    if (const int n = number(amount, 1))
        return RowName{false, n};
    if (const int n = number(money, 2))
        return RowName{false, n};
    if (const int n = number(rate, 2))
        return RowName{true, n};
    return std::nullopt;
}

// Keeps every character: each one lands in exactly one token, so joining the token texts gives
// back the input. substitute relies on this. An unclosed quote runs to the end of the text, and
// expressionProblem catches it.
QList<Token> tokenize(const QString& f)
{
    QList<Token> out;
    const qsizetype n = f.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = f[i];
        const qsizetype start = i;
        Token t;
        // Uses Qt's Unicode notion of whitespace, unlike lex, which accepts only four ASCII
        // characters.
        if (c.isSpace()) {
            while (i < n && f[i].isSpace())
                ++i;
            t.kind = Token::Space;
        } else if (c == u'\'' || c == u'"') {
            // a literal or a quoted name; a doubled quote stands for itself
            t.kind = c == u'\'' ? Token::Literal : Token::QuotedIdentifier;
            ++i;
            while (i < n) {
                if (f[i] == c) {
                    // A doubled quote is skipped as a pair, so "'it''s'" is a single literal
                    // token.
                    if (i + 1 < n && f[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (identifierStart(c)) {
            while (i < n && identifierPart(f[i]))
                ++i;
            t.kind = Token::Identifier;
        } else if ((c.unicode() < 128 && c.isDigit())
            || (c == u'.' && i + 1 < n && f[i + 1].unicode() < 128 && f[i + 1].isDigit())) {
            while (i < n && f[i].unicode() < 128 && (f[i].isDigit() || f[i] == u'.'))
                ++i;
            // An exponent is taken only with a digit after its optional sign: "2e5" is one token,
            // while "2e" splits into "2" and the identifier "e".
            if (i < n && (f[i] == u'e' || f[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (f[j] == u'+' || f[j] == u'-'))
                    ++j;
                if (j < n && f[j].unicode() < 128 && f[j].isDigit()) {
                    i = j;
                    while (i < n && f[i].unicode() < 128 && f[i].isDigit())
                        ++i;
                }
            }
            t.kind = Token::Number;
        } else {
            // Every other character is a token of its own, so "--" is two symbol tokens, which is
            // why expressionProblem looks at the following token.
            ++i;
            t.kind = Token::Symbol;
        }
        t.text = f.mid(start, i - start);
        out << t;
    }
    return out;
}

// --- the grammar of a line formula ---------------------------------------------------------

struct LineFormula::Node {
    // The kind decides how writeSql prints the node and how many parts it has: none for Number and
    // Name, one for Negate, Not and Cast, two for Binary, Compare and Logic, one or more for
    // Function, and the when/then layout for Case.
    enum Kind { Number, Name, Negate, Binary, Compare, Logic, Not, Case, Function, Cast };
    Kind kind = Number;
    bool condition = false; // a comparison or a join of them: no number
    QString text; // the number as validated, the name as written in the statement, the operator, the function
    // -1 means ROUND was written with one argument; writeSql then prints 0.
    int digits = -1; // ROUND's second argument
    QList<std::shared_ptr<const Node>> parts; // CASE: when, then, when, then, ..., [else]
    bool hasElse = false;
    // A leaf counts 1 and a parent counts one more than its tallest part; make sets it.
    int height = 1; // of the tree below: what the engines' expression depth counts
};

namespace {

using NodePtr = std::shared_ptr<const LineFormula::Node>;

// kMaxDepth bounds the parser's recursion through Deeper. kMaxHeight bounds the tree that is
// built, which left-to-right chains grow without any recursion. kMaxLength is checked in parse
// before lexing.
constexpr int kMaxDepth = 64;
constexpr int kMaxHeight = 200; // SQLite refuses expressions deeper than 1000
constexpr int kMaxArguments = 20; // SQLite's functions take at most 127
constexpr qsizetype kMaxLength = 4000;

struct Lexeme {
    enum Kind { End, Number, Word, Symbol, Bad }; // Bad: the refusal, told when the parser gets there
    Kind kind = End;
    QString text;
    // A 0-based offset of the lexeme's first character. For End it is the text's length, and for
    // Bad it is where the refusal points.
    qsizetype at = 0;
};

// A refusal at a place of the text.
struct Refusal {
    // A 0-based offset; parse shows it 1-based in the message.
    qsizetype at;
    QString reason;
};

// Unlike QChar::isDigit, accepts only '0' to '9'.
bool asciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Includes the underscore, so a word may start with '_'.
bool asciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

// Stricter than tokenize: whitespace is only space, tab, CR and LF. The result ends in End or, on
// the first refusal, in one Bad lexeme carrying it. The lexemes before the Bad one are kept, so
// the parser reports any earlier syntax error first.
QList<Lexeme> lex(const QString& f)
{
    QList<Lexeme> out;
    const qsizetype n = f.size();
    qsizetype i = 0;
    try {
        while (i < n) {
            const QChar c = f[i];
            const char16_t u = c.unicode();
            if (u == u' ' || u == u'\t' || u == u'\r' || u == u'\n') {
                ++i;
                continue;
            }
            Lexeme l;
            l.at = i;
            // A number is digits, at most one point with digits after it, and an optional
            // exponent.
            if (asciiDigit(c) || (c == u'.' && i + 1 < n && asciiDigit(f[i + 1]))) {
                while (i < n && asciiDigit(f[i]))
                    ++i;
                if (i < n && f[i] == u'.') {
                    ++i;
                    while (i < n && asciiDigit(f[i]))
                        ++i;
                }
                if (i < n && (f[i] == u'e' || f[i] == u'E')) {
                    qsizetype j = i + 1;
                    if (j < n && (f[j] == u'+' || f[j] == u'-'))
                        ++j;
                    if (j < n && asciiDigit(f[j])) {
                        i = j;
                        while (i < n && asciiDigit(f[i]))
                            ++i;
                    }
                }
                // A letter, underscore or second point right after a number is refused, quoting
                // the text through the offending character: "12a" gives "12a", "1.2.3" gives
                // "1.2.", and "2e" gives "2e" because its exponent was not taken.
                if (i < n && (asciiLetter(f[i]) || f[i] == u'.'))
                    throw Refusal{l.at, QStringLiteral("数字“%1”的写法不对").arg(f.mid(l.at, i - l.at + 1))};
                l.kind = Lexeme::Number;
            } else if (asciiLetter(c)) {
                while (i < n && (asciiLetter(f[i]) || asciiDigit(f[i])))
                    ++i;
                l.kind = Lexeme::Word;
            } else if (u == u'\'' || u == u'"' || u == u'`' || u == u'[' || u == u']' || u == u'$') {
                throw Refusal{i, QStringLiteral("公式中不能含有引号或括起的名称（“%1”）：文字不是数值，名称不加引号书写").arg(c)};
            } else if (u == u';') {
                throw Refusal{i, QStringLiteral("公式只能是一个表达式，不能含有“;”")};
            } else if ((u == u'-' && i + 1 < n && f[i + 1] == u'-') || (u == u'/' && i + 1 < n && f[i + 1] == u'*')) {
                throw Refusal{i, QStringLiteral("公式中不能含有注释")};
            } else if (u >= 128) {
                throw Refusal{i, QStringLiteral("公式必须为英文半角字符（“%1”）").arg(c)};
            } else {
                static const QStringList twoChars = {
                    QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("==")};
                // Two-character operators are checked first, so "<=" is not lexed as "<" then "=";
                // a lone "!" is refused.
                const QString two = f.mid(i, 2);
                if (twoChars.contains(two)) {
                    i += 2;
                } else if (QStringLiteral("()+-*/,=<>").contains(c)) {
                    ++i;
                } else {
                    throw Refusal{i, QStringLiteral("公式中不能含有“%1”").arg(c)};
                }
                l.kind = Lexeme::Symbol;
            }
            l.text = f.mid(l.at, i - l.at);
            out << l;
        }
    } catch (const Refusal& r) {
        // No End follows a Bad lexeme, and peek throws on it, so the parser never reads past it.
        Lexeme bad;
        bad.kind = Lexeme::Bad;
        bad.at = r.at;
        bad.text = r.reason;
        out << bad;
        return out;
    }
    Lexeme end;
    end.at = n;
    out << end;
    return out;
}

bool isWord(const Lexeme& l, const char* word)
{
    // Keywords match regardless of case: "When" and "WHEN" both count.
    return l.kind == Lexeme::Word && l.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Recursive descent, from loosest to tightest binding: OR, AND, NOT, one comparison, + and -, *
// and /, unary sign, primary. Each node says whether it is a condition, and number() and
// wantCondition() check this at every join. They report at the offset noted before that operand
// was parsed. All refusals are thrown as Refusal and caught in LineFormula::parse.
class Parser {
public:
    Parser(const QString& text, const LineFormula::Names& names) : m_lexemes(lex(text)), m_names(names) { }

    NodePtr formula()
    {
        // The top is parsed at condition level, so a whole-formula comparison parses and gets the
        // specific refusal below instead of an unexpected-token one.
        NodePtr root = condition();
        if (peek().kind != Lexeme::End) {
            const Lexeme& l = peek();
            if (l.text == u")")
                throw Refusal{l.at, QStringLiteral("括号不配对（多出的“)”）")};
            unexpected(l);
        }
        // Offset 0, because this concerns the whole formula, not one place in it.
        if (root->condition)
            throw Refusal{0, QStringLiteral("公式的结果必须是数值，不能是条件（比较）")};
        return root;
    }

private:
    using Kind = LineFormula::Node::Kind;

    const Lexeme& peek() const
    {
        // The index stays valid because each list ends in End or Bad, and nothing moves past them.
        const Lexeme& l = m_lexemes[m_next];
        if (l.kind == Lexeme::Bad)
            throw Refusal{l.at, l.text};
        return l;
    }
    const Lexeme& take()
    {
        const Lexeme& l = peek();
        ++m_next;
        return l;
    }
    bool takeSymbol(const char* symbol)
    {
        if (peek().kind == Lexeme::Symbol && peek().text == QLatin1String(symbol)) {
            ++m_next;
            return true;
        }
        return false;
    }
    bool takeWord(const char* word)
    {
        if (isWord(peek(), word)) {
            ++m_next;
            return true;
        }
        return false;
    }
    [[noreturn]] void unexpected(const Lexeme& l, const QString& wanted = QString())
    {
        // At End, the text stopped before the grammar was satisfied. Query words get a message
        // that names the allowed scope from the names in use.
        if (l.kind == Lexeme::End)
            throw Refusal{
                l.at, wanted.isEmpty() ? QStringLiteral("公式不完整") : QStringLiteral("公式不完整，缺少%1").arg(wanted)};
        if (l.kind == Lexeme::Word) {
            static const QStringList queries = {QStringLiteral("select"), QStringLiteral("with"), QStringLiteral("from"),
                QStringLiteral("table"), QStringLiteral("values"), QStringLiteral("union")};
            if (queries.contains(l.text.toLower()))
                throw Refusal{l.at, QStringLiteral("公式只能引用%1，不能含有查询（%2）").arg(m_names.scope, l.text)};
        }
        if (wanted.isEmpty())
            throw Refusal{l.at, QStringLiteral("此处不能是“%1”").arg(l.text)};
        throw Refusal{l.at, QStringLiteral("此处应为%1，而不是“%2”").arg(wanted, l.text)};
    }
    void expectSymbol(const char* symbol)
    {
        if (!takeSymbol(symbol)) {
            // A missing ")" at the very end gets the unbalanced-parentheses message instead of the
            // generic one.
            if (QLatin1String(symbol) == QLatin1String(")") && peek().kind == Lexeme::End)
                throw Refusal{peek().at, QStringLiteral("括号不配对（缺少“)”）")};
            unexpected(peek(), QStringLiteral("“%1”").arg(QLatin1String(symbol)));
        }
    }
    void expectWord(const char* word)
    {
        if (!takeWord(word))
            unexpected(peek(), QStringLiteral("“%1”").arg(QLatin1String(word)));
    }
    // the depth of nesting is bounded: a formula is a line of a sheet, not a program
    struct Deeper {
        // Each parenthesis level passes three guards (condition, negation, unary), so a number
        // inside 20 nested parentheses parses and inside 21 is refused at the inner negation's
        // depth of 65.
        explicit Deeper(Parser& p) : parser(p)
        {
            if (++parser.m_depth > kMaxDepth)
                throw Refusal{parser.peek().at, QStringLiteral("公式嵌套过深")};
        }
        ~Deeper() { --parser.m_depth; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
        Parser& parser;
    };
    NodePtr number(NodePtr n, qsizetype at)
    {
        if (n->condition)
            throw Refusal{at, QStringLiteral("此处应为数值，而不是条件（比较）")};
        return n;
    }
    NodePtr wantCondition(NodePtr n, qsizetype at)
    {
        if (!n->condition)
            throw Refusal{at, QStringLiteral("此处应为条件（比较，例如 %1 > 0），而不是数值").arg(m_names.example)};
        return n;
    }
    // Chains grow height without recursion: in "1+1+…", the k-th "+" makes a node of height k+1,
    // so 200 additions reach 201 and are refused.
    NodePtr make(LineFormula::Node n)
    {
        for (const NodePtr& p : std::as_const(n.parts))
            n.height = std::max(n.height, p->height + 1);
        if (n.height > kMaxHeight)
            throw Refusal{peek().at, QStringLiteral("公式过于复杂，请拆分到几行中计算")};
        return std::make_shared<const LineFormula::Node>(std::move(n));
    }

    NodePtr condition()
    {
        Deeper deeper(*this);
        return logic("or", QStringLiteral("OR"), &Parser::conjunction);
    }
    NodePtr conjunction() { return logic("and", QStringLiteral("AND"), &Parser::negation); }
    // One level of logic: conditions of the next level joined, left to right, by its word.
    NodePtr logic(const char* word, const QString& written, NodePtr (Parser::*operand)())
    {
        // The offset of the chain's first operand, used for every left side, since each left is
        // the join built so far.
        const qsizetype at = peek().at;
        NodePtr left = (this->*operand)();
        while (isWord(peek(), word)) {
            const qsizetype rightAt = take().at;
            NodePtr right = (this->*operand)();
            LineFormula::Node n;
            n.kind = Kind::Logic;
            n.condition = true;
            n.text = written;
            n.parts = {wantCondition(left, at), wantCondition(right, rightAt)};
            left = make(std::move(n));
        }
        return left;
    }
    NodePtr negation()
    {
        Deeper deeper(*this);
        // NOT may repeat ("not not pc1 > 0"); each one recurses through this guarded method.
        if (takeWord("not")) {
            const qsizetype at = peek().at;
            LineFormula::Node n;
            n.kind = Kind::Not;
            n.condition = true;
            n.parts = {wantCondition(negation(), at)};
            return make(std::move(n));
        }
        return comparison();
    }
    NodePtr comparison()
    {
        const qsizetype at = peek().at;
        NodePtr left = sum();
        static const QStringList operators = {QStringLiteral("="), QStringLiteral("=="), QStringLiteral("<>"),
            QStringLiteral("!="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">=")};
        if (peek().kind == Lexeme::Symbol && operators.contains(peek().text)) {
            QString op = take().text;
            // Spelled once for both engines: "==" becomes "=" and "!=" becomes "<>".
            if (op == u"==")
                op = QStringLiteral("=");
            else if (op == u"!=")
                op = QStringLiteral("<>");
            const qsizetype rightAt = peek().at;
            NodePtr right = sum();
            LineFormula::Node n;
            n.kind = Kind::Compare;
            n.condition = true;
            n.text = op;
            n.parts = {number(left, at), number(right, rightAt)};
            // Only one comparison per level: "pc1 < pc2 < pc3" is refused here, and AND is asked
            // for instead.
            if (peek().kind == Lexeme::Symbol && operators.contains(peek().text))
                throw Refusal{peek().at, QStringLiteral("比较不能连写（“%1”），请用 AND 连接").arg(peek().text)};
            return make(std::move(n));
        }
        return left;
    }
    NodePtr sum() { return arithmetic(u"+", u"-", &Parser::product); }
    NodePtr product() { return arithmetic(u"*", u"/", &Parser::unary); }
    // One level of arithmetic: operands of the next level joined, left to right, by either of
    // its two operators.
    NodePtr arithmetic(QStringView op1, QStringView op2, NodePtr (Parser::*operand)())
    {
        const qsizetype at = peek().at;
        NodePtr left = (this->*operand)();
        // Joins to the left: "8-2-1" becomes ((8 - 2) - 1).
        while (peek().kind == Lexeme::Symbol && (peek().text == op1 || peek().text == op2)) {
            const QString op = take().text;
            const qsizetype rightAt = peek().at;
            NodePtr right = (this->*operand)();
            LineFormula::Node n;
            n.kind = Kind::Binary;
            n.text = op;
            n.parts = {number(left, at), number(right, rightAt)};
            left = make(std::move(n));
        }
        return left;
    }
    NodePtr unary()
    {
        Deeper deeper(*this);
        if (peek().kind == Lexeme::Symbol && (peek().text == u"-" || peek().text == u"+")) {
            // A plus sign leaves no node, so "+pc1" gives the same tree as "pc1"; a minus wraps
            // its operand in Negate.
            const bool minus = take().text == u"-";
            const qsizetype at = peek().at;
            NodePtr operand = number(unary(), at);
            if (!minus)
                return operand;
            LineFormula::Node n;
            n.kind = Kind::Negate;
            n.parts = {operand};
            return make(std::move(n));
        }
        return primary();
    }
    // Arguments are parsed at condition level and then must be numeric, so a bare comparison gets
    // the number-expected refusal instead of a syntax error.
    QList<NodePtr> arguments(const Lexeme& function, int least, int most)
    {
        expectSymbol("(");
        QList<NodePtr> out;
        // "()" gives an empty list, which the count check below refuses.
        if (peek().text != u")") {
            do {
                const qsizetype at = peek().at;
                out << number(condition(), at);
            } while (takeSymbol(","));
        }
        expectSymbol(")");
        if (out.size() < least || out.size() > most) {
            // The count reads as one number or a range, e.g. ABS gives "1" and MIN gives "2至20".
            const QString count = least == most ? QString::number(least) : QStringLiteral("%1至%2").arg(least).arg(most);
            throw Refusal{function.at, QStringLiteral("函数 %1 需要%2个参数").arg(function.text.toUpper(), count)};
        }
        return out;
    }
    NodePtr primary()
    {
        const Lexeme& l = peek();
        if (l.kind == Lexeme::Number) {
            take();
            LineFormula::Node n;
            n.kind = Kind::Number;
            n.text = l.text;
            return make(std::move(n));
        }
        if (takeSymbol("(")) {
            // No node is made for parentheses, so they add no height; the inside may be a
            // condition, which the caller checks.
            NodePtr inner = condition();
            expectSymbol(")");
            return inner;
        }
        if (l.kind != Lexeme::Word)
            unexpected(l, QStringLiteral("数值"));
        const QString word = l.text.toLower();
        if (word == u"case")
            return caseExpression();
        // Looking one past a Word is in range because a Word is never the last lexeme. A known
        // name followed by "(" counts as a call and is then refused as an unknown function.
        const bool call = m_lexemes[m_next + 1].text == u"(";
        if (!call) {
            // The node keeps the text the names return, not the typed spelling: under
            // buildUpNames, "PP4Money" is stored as "pc4".
            if (auto column = m_names.column(l.text)) {
                take();
                LineFormula::Node n;
                n.kind = Kind::Name;
                n.text = std::move(*column);
                return make(std::move(n));
            }
        } else {
            take();
            LineFormula::Node n;
            n.kind = Kind::Function;
            if (word == u"round") {
                // the digits are a number of ours: ROUND(numeric, integer) on both engines
                expectSymbol("(");
                const qsizetype at = peek().at;
                n.parts << number(condition(), at);
                if (takeSymbol(",")) {
                    const Lexeme& d = take();
                    bool ok = false;
                    // The digits must be a bare Number lexeme: "2.0" fails toInt, "-1" begins with
                    // a symbol, and both are refused; with no second argument, digits stays -1.
                    const int digits = d.kind == Lexeme::Number ? d.text.toInt(&ok) : -1;
                    if (!ok || digits < 0 || digits > 10)
                        throw Refusal{d.at, QStringLiteral("ROUND 的小数位数应为 0 至 10 的整数")};
                    n.digits = digits;
                }
                expectSymbol(")");
                n.text = QStringLiteral("ROUND");
                return make(std::move(n));
            }
            if (word == u"cast") {
                expectSymbol("(");
                const qsizetype at = peek().at;
                n.kind = Kind::Cast;
                n.parts << number(condition(), at);
                expectWord("as");
                const Lexeme& type = take();
                // The type name is only checked; writeSql ignores it and always casts to the
                // engine's own numeric type.
                const QString t = type.kind == Lexeme::Word ? type.text.toLower() : QString();
                if (t == u"double") {
                    expectWord("precision");
                } else if (t != u"real" && t != u"numeric" && t != u"decimal" && t != u"float") {
                    throw Refusal{type.at, QStringLiteral("CAST 只能转换为数值（REAL、NUMERIC、DECIMAL、FLOAT）")};
                }
                expectSymbol(")");
                return make(std::move(n));
            }
            if (word == u"iif") {
                expectSymbol("(");
                const qsizetype at = peek().at;
                // IIF is stored as a Case with one condition, one value and an else, so it prints
                // as CASE WHEN … THEN … ELSE … END.
                n.kind = Kind::Case;
                n.parts << wantCondition(condition(), at);
                for (int k = 0; k < 2; ++k) {
                    expectSymbol(",");
                    const qsizetype valueAt = peek().at;
                    n.parts << number(condition(), valueAt);
                }
                expectSymbol(")");
                n.hasElse = true;
                return make(std::move(n));
            }
            static const QHash<QString, QString> functions{{QStringLiteral("abs"), QStringLiteral("ABS")},
                {QStringLiteral("min"), QStringLiteral("MIN")}, {QStringLiteral("least"), QStringLiteral("MIN")},
                {QStringLiteral("max"), QStringLiteral("MAX")}, {QStringLiteral("greatest"), QStringLiteral("MAX")},
                {QStringLiteral("coalesce"), QStringLiteral("COALESCE")}, {QStringLiteral("ifnull"), QStringLiteral("COALESCE")}};
            if (const auto it = functions.constFind(word); it != functions.constEnd()) {
                n.text = *it;
                // one argument to ABS; MIN and MAX of one argument would be aggregates
                n.parts = *it == u"ABS" ? arguments(l, 1, 1) : arguments(l, 2, kMaxArguments);
                return make(std::move(n));
            }
            // Any other call is refused, with the list of what is allowed.
            throw Refusal{l.at, QStringLiteral("公式中不能使用“%1”：%2").arg(l.text, m_names.allowed)};
        }
        static const QStringList queries = {QStringLiteral("select"), QStringLiteral("with"), QStringLiteral("from"),
            QStringLiteral("table"), QStringLiteral("values"), QStringLiteral("union")};
        if (queries.contains(word))
            unexpected(l);
        throw Refusal{l.at, QStringLiteral("公式中不能使用“%1”：%2").arg(l.text, m_names.allowed)};
    }
    NodePtr caseExpression()
    {
        take(); // CASE
        LineFormula::Node n;
        n.kind = Kind::Case;
        // At least one WHEN is required, so "CASE END" is refused.
        if (!isWord(peek(), "when"))
            unexpected(peek(), QStringLiteral("“WHEN”"));
        while (takeWord("when")) {
            const qsizetype at = peek().at;
            n.parts << wantCondition(condition(), at);
            expectWord("then");
            const qsizetype valueAt = peek().at;
            n.parts << number(condition(), valueAt);
        }
        if (takeWord("else")) {
            const qsizetype at = peek().at;
            n.parts << number(condition(), at);
            n.hasElse = true;
        }
        expectWord("end");
        return make(std::move(n));
    }

    QList<Lexeme> m_lexemes;
    const LineFormula::Names& m_names;
    qsizetype m_next = 0;
    int m_depth = 0;
};

// Each compound node is wrapped in parentheses, so the parsed precedence holds on either engine:
// "pc1+pc2*pp3" is written as (pc1 + (pc2 * pp3)). Any engine other than PostgreSQL gets the
// second spelling.
void writeSql(const LineFormula::Node& n, db::Engine engine, QString& out)
{
    using Kind = LineFormula::Node::Kind;
    const bool pg = engine == db::Engine::PostgreSQL;
    auto list = [&](const QList<NodePtr>& parts) {
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            writeSql(*parts[i], engine, out);
        }
    };
    switch (n.kind) {
    case Kind::Number:
        out += n.text; // digits, a point and an exponent, as the lexer let them through
        return;
    case Kind::Name:
        out += n.text; // as the names gave it, never as typed
        return;
    case Kind::Negate:
        out += QStringLiteral("(-");
        writeSql(*n.parts[0], engine, out);
        out += u')';
        return;
    case Kind::Binary:
    case Kind::Compare:
    case Kind::Logic:
        out += u'(';
        writeSql(*n.parts[0], engine, out);
        out += u' ' + n.text + u' ';
        writeSql(*n.parts[1], engine, out);
        out += u')';
        return;
    case Kind::Not:
        out += QStringLiteral("(NOT ");
        writeSql(*n.parts[0], engine, out);
        out += u')';
        return;
    case Kind::Case: {
        out += QStringLiteral("(CASE");
        // Five parts with an else give two WHEN/THEN pairs, and the last part is the ELSE.
        const qsizetype pairs = (n.parts.size() - (n.hasElse ? 1 : 0)) / 2;
        for (qsizetype i = 0; i < pairs; ++i) {
            out += QStringLiteral(" WHEN ");
            writeSql(*n.parts[2 * i], engine, out);
            out += QStringLiteral(" THEN ");
            writeSql(*n.parts[2 * i + 1], engine, out);
        }
        if (n.hasElse) {
            out += QStringLiteral(" ELSE ");
            writeSql(*n.parts.back(), engine, out);
        }
        out += QStringLiteral(" END)");
        return;
    }
    case Kind::Cast:
        out += QStringLiteral("CAST(");
        writeSql(*n.parts[0], engine, out);
        out += pg ? QStringLiteral(" AS numeric)") : QStringLiteral(" AS REAL)");
        return;
    case Kind::Function:
        if (n.text == u"ROUND") {
            // On PostgreSQL the argument is cast to numeric, the type its two-argument ROUND
            // takes. Digits of -1 print as 0.
            out += pg ? QStringLiteral("ROUND(CAST(") : QStringLiteral("ROUND(");
            writeSql(*n.parts[0], engine, out);
            if (pg)
                out += QStringLiteral(" AS numeric)");
            out += QStringLiteral(", %1)").arg(std::max(n.digits, 0));
            return;
        }
        // On PostgreSQL MIN and MAX are only aggregates, so the many-argument forms become LEAST
        // and GREATEST.
        if (n.text == u"MIN")
            out += pg ? QStringLiteral("LEAST(") : QStringLiteral("MIN(");
        else if (n.text == u"MAX")
            out += pg ? QStringLiteral("GREATEST(") : QStringLiteral("MAX(");
        else
            out += n.text + u'(';
        list(n.parts);
        out += u')';
        return;
    }
}

// Runs rowName on the stored column text, so only names that parse as row names are listed.
// Duplicates are dropped, and order follows first appearance, each node before its parts, left to
// right.
void collectNames(const LineFormula::Node& n, QList<RowName>& out)
{
    if (n.kind == LineFormula::Node::Name) {
        if (const auto name = rowName(n.text); name && !out.contains(*name))
            out << *name;
    }
    for (const NodePtr& p : n.parts)
        collectNames(*p, out);
}

} // namespace

const LineFormula::Names& LineFormula::buildUpNames()
{
    // One static instance is shared by every parse. Any accepted spelling maps to the lower-case
    // short form: "QuosCost" gives "pc1", "PP4MONEY" gives "pc4", "Pp5" gives "pp5". The remaining
    // strings are the allowed-list message, the scope named in query refusals, and the sample
    // operand used in condition hints.
    static const Names names{[](const QString& identifier) -> std::optional<QString> {
                                 const auto name = rowName(identifier);
                                 if (!name)
                                     return std::nullopt;
                                 return (name->rate ? QStringLiteral("pp%1") : QStringLiteral("pc%1")).arg(name->line);
                             },
        QStringLiteral("行公式只能使用本行的金额和费率（pc1…pc11、pp2…pp11）、数字、+ - * /、比较、"
                       "CASE WHEN、IIF 和函数 ROUND、ABS、MIN、MAX、COALESCE、CAST"),
        QStringLiteral("本行的金额和费率"), QStringLiteral("pc1")};
    return names;
}

LineFormula LineFormula::parse(const QString& text)
{
    return parse(text, buildUpNames());
}

LineFormula LineFormula::parse(const QString& text, const Names& names)
{
    LineFormula f;
    f.m_text = text;
    try {
        // Length is checked before any lexing, so an over-long text is refused at once.
        if (text.size() > kMaxLength)
            throw Refusal{kMaxLength, QStringLiteral("公式过长（最多%1个字符）").arg(kMaxLength)};
        if (text.trimmed().isEmpty())
            throw Refusal{0, QStringLiteral("公式为空")};
        Parser parser(text, names);
        f.m_root = parser.formula();
    } catch (const Refusal& r) {
        // A null root marks failure, and sql() and names() then return empty results.
        f.m_root.reset();
        f.m_position = r.at;
        f.m_reason = r.reason;
        // The offset is shown 1-based: a refusal at 4 reads as starting at character 5. Offset 0
        // gets no prefix.
        f.m_problem = r.at > 0 ? QStringLiteral("第%1个字符起：%2").arg(r.at + 1).arg(r.reason) : r.reason;
    }
    return f;
}

QString LineFormula::sql(db::Engine engine) const
{
    QString out;
    if (m_root)
        writeSql(*m_root, engine, out);
    return out;
}

QList<RowName> LineFormula::names() const
{
    QList<RowName> out;
    if (m_root)
        collectNames(*m_root, out);
    return out;
}

// With ownRowOnly, runs the full line-formula parse. Otherwise it only checks tokens: quotes
// closed, no ';', no non-ASCII symbol, no comment markers, and balanced parentheses. An empty
// string means no problem.
QString expressionProblem(const QString& formula, bool ownRowOnly)
{
    if (ownRowOnly)
        return LineFormula::parse(formula).problem();
    // A price formula is free SQL for those who may change the settings; it runs read-only and
    // bounded. What is checked here is only that it stands as one expression in the statement.
    if (formula.trimmed().isEmpty())
        return QStringLiteral("公式为空");
    int depth = 0;
    const QList<Token> tokens = tokenize(formula);
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        switch (t.kind) {
        case Token::Literal:
        case Token::QuotedIdentifier: {
            const QChar q = t.text.front();
            // closed when it ends in an odd run of its quote
            qsizetype run = 0;
            // The trailing run of the quote character is counted without the opening one: "'ab'"
            // has run 1 and is closed, "''" is an empty literal, and "'ab''" ends in a doubled
            // quote with run 2, so it is open.
            for (qsizetype j = t.text.size() - 1; j > 0 && t.text[j] == q; --j)
                ++run;
            if (t.text.size() < 2 || run % 2 == 0)
                return QStringLiteral("引号不配对");
            break;
        }
        case Token::Symbol: {
            const QChar c = t.text.front();
            if (c == u';')
                return QStringLiteral("公式只能是一个表达式，不能含有“;”");
            if (fullWidth(c) || c.unicode() >= 128)
                return QStringLiteral("公式必须为英文半角字符（“%1”）").arg(t.text);
            const QChar next = k + 1 < tokens.size() && !tokens[k + 1].text.isEmpty() ? tokens[k + 1].text.front() : QChar();
            if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*'))
                return QStringLiteral("公式中不能含有注释");
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth < 0)
                return QStringLiteral("括号不配对");
            break;
        }
        case Token::Identifier:
        case Token::Space:
        case Token::Number:
            break;
        }
    }
    if (depth != 0)
        return QStringLiteral("括号不配对");
    return {};
}

// Looks only at identifier tokens, so names inside quotes or literals are not counted. Duplicates
// are dropped and the order is first appearance.
QList<RowName> rowNamesUsed(const QString& formula)
{
    QList<RowName> out;
    for (const Token& t : tokenize(formula)) {
        if (t.kind != Token::Identifier)
            continue;
        if (const auto name = rowName(t.text); name && !out.contains(*name))
            out << *name;
    }
    return out;
}

// Text that is not replaced is copied token by token, which reproduces it exactly. With pc1
// replaced by "100" and pp2 left alone, "pc1*pp2" becomes "100*pp2".
QString substitute(const QString& formula, const std::function<std::optional<QString>(const RowName&)>& replace)
{
    QString out;
    for (const Token& t : tokenize(formula)) {
        if (t.kind == Token::Identifier) {
            if (const auto name = rowName(t.text)) {
                if (const auto text = replace(*name)) {
                    out += *text;
                    continue;
                }
            }
        }
        out += t.text;
    }
    return out;
}

QString amountText(double value)
{
    // Always two decimals: 3.14159 gives "3.14".
    return QString::number(value, 'f', 2);
}

QString rateText(double value)
{
    // Six decimals, then trailing zeros and a bare point are dropped: 0.125 gives "0.125" and 2.0
    // gives "2". A tiny negative such as -0.0000001 becomes "-0" and is returned as "0".
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}

// The full message is built once for the base error, and subject, formula and reason are also kept
// apart for callers.
FormulaError::FormulaError(const QString& subject, const QString& formula, const QString& reason)
    : db::DbError(QStringLiteral("%1的公式“%2”不能计算：%3").arg(subject, formula, reason))
    , m_subject(subject)
    , m_formula(formula)
    , m_reason(reason)
{
}

QString FormulaError::lineSubject(int line)
{
    return QStringLiteral("第(%1)行").arg(line);
}

} // namespace lumeno::quotes::buildup
