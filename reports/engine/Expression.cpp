/*
 * Parses report expressions and evaluates the resulting trees. A Lexer splits the text into
 * tokens, and a recursive-descent Parser builds a tree of shared ExprNode objects. The parser
 * bounds length, nesting and depth, and reports syntax errors as ExpressionError with a position
 * in the enclosing text. evaluate() walks a tree against an EvalContext that supplies fields,
 * variables, aggregates and function calls, throwing ReportError on unusable values.
 * foldExceptTotalPages() evaluates ahead of time every part that does not need TotalPages#.
 * TextTemplate splits text into literal parts and bracketed expressions, parsed with an offset.
 */
#include "reports/engine/Expression.h"

#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/ReportValue.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

#include <cmath>
#include <limits>

namespace lumeno::reports {

namespace {

using Node = ExprNode;
using NodePtr = std::shared_ptr<ExprNode>;

// position and end are absolute: the lexer adds its offset, so they index the enclosing text
// rather than the expression alone.
struct Token {
    enum Type { End, Number, String, Name, QuotedName, Symbol };
    Type type = End;
    QString text; // the name, the string's value, the symbol
    QVariant number;
    int position = 0;
    int end = 0; // one past the last character
};

// QChar::isLetter accepts any Unicode letter, so names need not be ASCII.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Holds a reference to the text, which must outlive the lexer; the offset is added to every
// position it reports.
class Lexer {
public:
    Lexer(const QString& text, int offset) : m_text(text), m_offset(offset) { }

    QList<Token> tokens()
    {
        // The list always ends with exactly one End token, which peek() in the parser relies on
        // when it looks past the end.
        QList<Token> list;
        for (;;) {
            Token t = next();
            list << t;
            if (t.type == Token::End)
                return list;
        }
    }

private:
    [[noreturn]] void fail(const QString& reason, int at) const { throw ExpressionError(reason, m_offset + at, m_text); }

    Token next()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        Token t;
        t.position = m_offset + m_pos;
        if (m_pos >= m_text.size()) {
            t.end = t.position;
            return t;
        }
        const int start = m_pos;
        const QChar c = m_text.at(m_pos);
        if (c.isDigit()) {
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                ++m_pos;
            bool decimal = false;
            // A point starts a fraction only when a digit follows it.
            if (m_pos + 1 < m_text.size() && m_text.at(m_pos) == u'.' && m_text.at(m_pos + 1).isDigit()) {
                decimal = true;
                ++m_pos;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                    ++m_pos;
            }
            // A number may not run straight into a name character or a point, so 12abc, 3.x and
            // 1.2.3 are all rejected at the number's start.
            if (m_pos < m_text.size() && (isNameChar(m_text.at(m_pos)) || m_text.at(m_pos) == u'.'))
                fail(QStringLiteral("数字写法不对"), start);
            const QString digits = m_text.mid(start, m_pos - start);
            t.type = Token::Number;
            bool ok = false;
            // Whole numbers are tried as qlonglong. A value too large for it, such as one with 20
            // digits, falls back to a double, as does any fraction. The C locale keeps the point
            // as the decimal separator whatever the system locale is.
            if (!decimal) {
                const qlonglong n = digits.toLongLong(&ok);
                if (ok)
                    t.number = n;
            }
            if (!ok)
                t.number = QLocale::c().toDouble(digits);
            t.text = digits;
        } else if (c == u'\'' || c == u'"') {
            // 'text' is a value, "name" a dataset or field name; a doubled quote stands for one.
            QString value;
            ++m_pos;
            for (;;) {
                // An unterminated quote is reported at the opening quote.
                if (m_pos >= m_text.size())
                    fail(c == u'\'' ? QStringLiteral("字符串缺少结尾的单引号") : QStringLiteral("名称缺少结尾的双引号"), start);
                if (m_text.at(m_pos) == c) {
                    // For example, 'it''s' lexes to it's.
                    if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == c) {
                        value += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += m_text.at(m_pos++);
            }
            t.type = c == u'\'' ? Token::String : Token::QuotedName;
            t.text = value;
        } else if (isNameStart(c)) {
            while (m_pos < m_text.size() && isNameChar(m_text.at(m_pos)))
                ++m_pos;
            // One trailing # becomes part of the name, as in Page#.
            if (m_pos < m_text.size() && m_text.at(m_pos) == u'#')
                ++m_pos;
            t.type = Token::Name;
            t.text = m_text.mid(start, m_pos - start);
        } else {
            // Two-character operators are tried first, so <= is not split into < and =.
            static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
            const QString two = m_text.mid(m_pos, 2);
            if (twoChar.contains(two)) {
                t.text = two;
                m_pos += 2;
            } else if (QStringLiteral("+-*/=<>(),.").contains(c)) {
                t.text = c;
                ++m_pos;
            } else {
                fail(QStringLiteral("无法识别的字符“%1”").arg(c), start);
            }
            t.type = Token::Symbol;
        }
        t.end = m_offset + m_pos;
        return t;
    }

    const QString& m_text;
    int m_offset;
    int m_pos = 0;
};

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Recursive descent over the token list, from lowest precedence to highest: or, and, not,
// comparison, + and -, then * / div mod, then a unary sign, then primary.
class Parser {
public:
    Parser(const QString& text, int offset, const FunctionRegistry* functions)
        : m_text(text)
        , m_offset(offset)
        , m_functions(functions)
    {
        // The length is checked before lexing, so an overlong text is refused without being
        // scanned.
        if (text.size() > kMaxExpressionLength)
            fail(QStringLiteral("表达式太长（%1 个字符，最多 %2 个）").arg(text.size()).arg(kMaxExpressionLength), offset);
        // Tokens are produced up front, so a lexical error throws from the constructor.
        m_tokens = Lexer(text, offset).tokens();
    }

    NodePtr parseAll()
    {
        // An empty or all-blank text has only the End token.
        if (peek().type == Token::End)
            fail(QStringLiteral("表达式为空"), peek().position);
        NodePtr n = parseNested();
        // Leftover tokens mean the expression ended before the text did, as in 1 2 or a < b < c.
        if (peek().type != Token::End)
            unexpected(peek());
        return n;
    }

private:
    // Both clamp to the last token, which is End, so reading past the end keeps returning End
    // while m_index grows.
    const Token& peek(int ahead = 0) const { return m_tokens.at(qMin(m_index + ahead, int(m_tokens.size()) - 1)); }
    Token take() { return m_tokens.at(qMin(m_index++, int(m_tokens.size()) - 1)); }
    bool isSymbol(const Token& t, const char* s) const { return t.type == Token::Symbol && t.text == QLatin1String(s); }
    bool isWord(const Token& t, const char* w) const { return t.type == Token::Name && sameName(t.text, w); }

    // Unlike the lexer's fail, this adds no offset, because token positions are already absolute.
    [[noreturn]] void fail(const QString& reason, int at) const { throw ExpressionError(reason, at, m_text); }
    [[noreturn]] void unexpected(const Token& t) const
    {
        if (t.type == Token::End)
            fail(QStringLiteral("表达式不完整"), t.position);
        const QString shown = t.type == Token::String ? u'\'' + t.text + u'\''
            : t.type == Token::QuotedName             ? u'"' + t.text + u'"'
                                                      : t.text;
        fail(QStringLiteral("此处不应出现“%1”").arg(shown), t.position);
    }
    void expectSymbol(const char* s)
    {
        if (!isSymbol(peek(), s)) {
            // A missing ) at the end gets its own message; other mismatches name the token that
            // was found.
            if (QLatin1String(s) == QLatin1String(")") && peek().type == Token::End)
                fail(QStringLiteral("缺少右括号“)”"), peek().position);
            unexpected(peek());
        }
        take();
    }

    static NodePtr makeNode(Node::Kind kind, int position)
    {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->position = position;
        return n;
    }
    NodePtr makeOp(Node::Op op, int position, std::initializer_list<NodePtr> args) const
    {
        auto n = makeNode(args.size() == 1 ? Node::Kind::Unary : Node::Kind::Binary, position);
        n->op = op;
        for (const auto& a : args)
            adopt(*n, a);
        return n;
    }
    // Every walk over the tree (evaluation, folding, freeing) recurses once per level, and a long
    // chain like 1+1+1+... is as deep as it is long: the depth is bounded here, once.
    void adopt(Node& parent, const NodePtr& child) const
    {
        // usesTotalPages is passed up from any child, so every ancestor of a TotalPages# leaf has
        // it set. depth is one more than the deepest child.
        parent.usesTotalPages = parent.usesTotalPages || child->usesTotalPages;
        parent.depth = std::max(parent.depth, child->depth + 1);
        if (parent.depth > kMaxExpressionDepth)
            fail(QStringLiteral("表达式嵌套太深（超过 %1 层）").arg(kMaxExpressionDepth), parent.position);
        parent.args.push_back(child);
    }

    // A sub-expression in parentheses or as an argument: the parser recurses through every level
    // of precedence for each, so the nesting is counted before the stack is.
    NodePtr parseNested()
    {
        // m_nesting counts the parentheses and arguments open at this moment. It is lowered only
        // on a normal return, since a failure ends the whole parse.
        if (++m_nesting > kMaxExpressionDepth)
            fail(QStringLiteral("表达式嵌套太深（超过 %1 层）").arg(kMaxExpressionDepth), peek().position);
        NodePtr n = parseOr();
        --m_nesting;
        return n;
    }

    // Chains of not, - and + recurse before any node is adopted, so they share this counter. The
    // depth check in adopt() would only run after the whole chain had already been descended.
    template <typename Parse> NodePtr parseNestedUnary(Parse parse)
    {
        if (++m_nesting > kMaxExpressionDepth)
            fail(QStringLiteral("表达式嵌套太深（超过 %1 层）").arg(kMaxExpressionDepth), peek().position);
        NodePtr n = parse();
        --m_nesting;
        return n;
    }

    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        // Left-associative: a or b or c groups as (a or b) or c.
        while (isWord(peek(), "or")) {
            const int at = take().position;
            left = makeOp(Node::Op::Or, at, {left, parseAnd()});
        }
        return left;
    }
    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (isWord(peek(), "and")) {
            const int at = take().position;
            left = makeOp(Node::Op::And, at, {left, parseNot()});
        }
        return left;
    }
    NodePtr parseNot()
    {
        if (isWord(peek(), "not")) {
            const int at = take().position;
            // not takes a whole comparison, so not a = b means not (a = b).
            return makeOp(Node::Op::Not, at, {parseNestedUnary([this] { return parseNot(); })});
        }
        return parseComparison();
    }
    NodePtr parseComparison()
    {
        NodePtr left = parseAdditive();
        static const QList<QPair<QString, Node::Op>> ops
            = {{QStringLiteral("="), Node::Op::Eq}, {QStringLiteral("<>"), Node::Op::Ne}, {QStringLiteral("<"), Node::Op::Lt},
                {QStringLiteral(">"), Node::Op::Gt}, {QStringLiteral("<="), Node::Op::Le}, {QStringLiteral(">="), Node::Op::Ge}};
        // At most one comparison is taken, so comparisons do not chain; a second one is left over
        // and rejected.
        for (const auto& [symbol, op] : ops) {
            if (peek().type == Token::Symbol && peek().text == symbol) {
                const int at = take().position;
                return makeOp(op, at, {left, parseAdditive()});
            }
        }
        return left;
    }
    NodePtr parseAdditive()
    {
        NodePtr left = parseMultiplicative();
        for (;;) {
            if (isSymbol(peek(), "+")) {
                const int at = take().position;
                // Left-associative, so 10 - 3 - 2 is (10 - 3) - 2 = 5.
                left = makeOp(Node::Op::Add, at, {left, parseMultiplicative()});
            } else if (isSymbol(peek(), "-")) {
                const int at = take().position;
                left = makeOp(Node::Op::Sub, at, {left, parseMultiplicative()});
            } else {
                return left;
            }
        }
    }
    NodePtr parseMultiplicative()
    {
        NodePtr left = parseUnary();
        for (;;) {
            Node::Op op = Node::Op::None;
            if (isSymbol(peek(), "*"))
                op = Node::Op::Mul;
            else if (isSymbol(peek(), "/"))
                op = Node::Op::Div;
            else if (isWord(peek(), "div"))
                op = Node::Op::IntDiv;
            else if (isWord(peek(), "mod"))
                op = Node::Op::Mod;
            else
                return left;
            const int at = take().position;
            left = makeOp(op, at, {left, parseUnary()});
        }
    }
    NodePtr parseUnary()
    {
        // A sign binds tighter than * and /, and the right operand of a binary operator may carry
        // one, as in 2 * -3.
        if (isSymbol(peek(), "-")) {
            const int at = take().position;
            return makeOp(Node::Op::Neg, at, {parseNestedUnary([this] { return parseUnary(); })});
        }
        if (isSymbol(peek(), "+")) {
            const int at = take().position;
            return makeOp(Node::Op::Plus, at, {parseNestedUnary([this] { return parseUnary(); })});
        }
        return parsePrimary();
    }

    NodePtr parsePrimary()
    {
        const Token t = peek();
        switch (t.type) {
        case Token::End:
            unexpected(t);
        case Token::Number: {
            take();
            auto n = makeNode(Node::Kind::Constant, t.position);
            n->constant = t.number;
            return n;
        }
        case Token::String: {
            take();
            auto n = makeNode(Node::Kind::Constant, t.position);
            n->constant = t.text;
            return n;
        }
        // A quoted name must be followed by a point and a field name, as in "Order lines".Amount.
        case Token::QuotedName:
            take();
            return parseField(t);
        case Token::Symbol:
            if (isSymbol(t, "(")) {
                take();
                // Parentheses leave no node of their own; the inner tree is returned directly.
                NodePtr inner = parseNested();
                expectSymbol(")");
                return inner;
            }
            unexpected(t);
        case Token::Name:
            break;
        }
        take();
        // A following point or parenthesis takes precedence, so Date.x is a field of a dataset
        // named Date. Only a name standing alone is tried as a variable.
        if (isSymbol(peek(), "."))
            return parseField(t);
        if (isSymbol(peek(), "("))
            return parseCall(t);
        if (NodePtr v = variable(t))
            return v;
        fail(QStringLiteral("未知的名称“%1”").arg(t.text), t.position);
    }

    NodePtr variable(const Token& t) const
    {
        struct Known {
            const char* name;
            ReportVariable variable;
        };
        // Matched without regard to case; Date and Time take no #.
        static const Known known[] = {{"Page#", ReportVariable::Page}, {"TotalPages#", ReportVariable::TotalPages},
            {"Line#", ReportVariable::Line}, {"Date", ReportVariable::Date}, {"Time", ReportVariable::Time}};
        for (const Known& k : known) {
            if (sameName(t.text, k.name)) {
                auto n = makeNode(Node::Kind::Variable, t.position);
                n->variable = k.variable;
                n->usesTotalPages = k.variable == ReportVariable::TotalPages;
                return n;
            }
        }
        if (sameName(t.text, "True") || sameName(t.text, "False")) {
            auto n = makeNode(Node::Kind::Constant, t.position);
            n->constant = sameName(t.text, "True");
            return n;
        }
        // A null result tells the caller the name is neither a variable nor True or False.
        return {};
    }

    NodePtr parseField(const Token& datasetToken)
    {
        if (!isSymbol(peek(), ".")) {
            if (peek().type == Token::End)
                fail(QStringLiteral("缺少字段名"), peek().position);
            unexpected(peek());
        }
        take();
        const Token f = peek();
        if (f.type != Token::Name && f.type != Token::QuotedName) {
            if (f.type == Token::End)
                fail(QStringLiteral("缺少字段名"), f.position);
            unexpected(f);
        }
        take();
        // The node's position is that of the dataset token, not of the field.
        auto n = makeNode(Node::Kind::Field, datasetToken.position);
        n->dataset = datasetToken.text;
        n->field = f.text;
        return n;
    }

    // A bare name standing alone as an argument: a band or a scope.
    bool isBareName(int ahead) const
    {
        const Token& t = peek(ahead);
        const Token& after = peek(ahead + 1);
        return t.type == Token::Name && (isSymbol(after, ",") || isSymbol(after, ")")) && !variable(t);
    }

    NodePtr parseCall(const Token& nameToken)
    {
        take(); // (
        static const QList<QPair<const char*, Node::AggregateKind>> aggregates
            = {{"SUM", Node::AggregateKind::Sum}, {"COUNT", Node::AggregateKind::Count}, {"AVG", Node::AggregateKind::Avg},
                {"MIN", Node::AggregateKind::Min}, {"MAX", Node::AggregateKind::Max}};
        // Aggregate names are checked before the function registry, so a registered SUM or COUNT
        // is never reached. parseAggregate consumes its own closing parenthesis.
        for (const auto& [name, kind] : aggregates) {
            if (sameName(nameToken.text, name))
                return parseAggregate(nameToken, kind);
        }

        std::vector<NodePtr> args;
        if (!isSymbol(peek(), ")")) {
            for (;;) {
                args.push_back(parseNested());
                if (isSymbol(peek(), ",")) {
                    take();
                    continue;
                }
                break;
            }
        }
        expectSymbol(")");

        // IIF is built in and needs exactly three arguments; evaluate() computes only the branch
        // it picks.
        if (sameName(nameToken.text, "IIF")) {
            if (args.size() != 3)
                fail(QStringLiteral("IIF 需要 3 个参数"), nameToken.position);
            auto n = makeNode(Node::Kind::Iif, nameToken.position);
            n->name = QStringLiteral("IIF");
            for (const auto& a : args)
                adopt(*n, a);
            return n;
        }

        auto n = makeNode(Node::Kind::Call, nameToken.position);
        n->name = nameToken.text;
        // Without a registry, any name and any argument count pass. With one, unknown or
        // handler-less names fail, the count must lie between minArgs and maxArgs, and the node
        // takes the registry's spelling of the name.
        if (m_functions) {
            const ReportFunction* f = m_functions->find(nameToken.text);
            if (!f || !f->handler)
                fail(QStringLiteral("未知的函数“%1”").arg(nameToken.text), nameToken.position);
            if (int(args.size()) < f->minArgs || int(args.size()) > f->maxArgs) {
                const QString count = f->minArgs == f->maxArgs ? QString::number(f->minArgs)
                                                               : QStringLiteral("%1 到 %2").arg(f->minArgs).arg(f->maxArgs);
                fail(QStringLiteral("函数 %1 需要 %2 个参数").arg(f->name, count), nameToken.position);
            }
            n->name = f->name;
        }
        for (const auto& a : args)
            adopt(*n, a);
        return n;
    }

    NodePtr parseAggregate(const Token& nameToken, Node::AggregateKind kind)
    {
        auto n = makeNode(Node::Kind::Aggregate, nameToken.position);
        n->aggregate = kind;
        n->name = nameToken.text.toUpper();
        // The accepted forms are COUNT(band), AGG(expr), AGG(expr, band) and AGG(expr, band,
        // scope), where band and scope are bare names.
        if (kind == Node::AggregateKind::Count && isBareName(0) && isSymbol(peek(1), ")")) {
            n->band = take().text;
            take();
            return n;
        }
        if (isSymbol(peek(), ")"))
            fail(QStringLiteral("%1 需要一个表达式").arg(n->name), peek().position);
        NodePtr expr = parseNested();
        if (expr->usesTotalPages)
            fail(QStringLiteral("汇总中不能使用 TotalPages#"), expr->position);
        adopt(*n, expr);
        if (isSymbol(peek(), ",")) {
            take();
            if (!isBareName(0))
                fail(QStringLiteral("此处需要数据栏的名称"), peek().position);
            n->band = take().text;
            if (isSymbol(peek(), ",")) {
                take();
                const Token s = peek();
                // The scope must also be a bare name, and the final ) check below rejects anything
                // after it.
                if (!isBareName(0))
                    fail(QStringLiteral("此处需要汇总范围（Report、Page 或 Group）"), s.position);
                take();
                if (sameName(s.text, "Report"))
                    n->scope = AggregateScope::Report;
                else if (sameName(s.text, "Page"))
                    n->scope = AggregateScope::Page;
                else if (sameName(s.text, "Group"))
                    n->scope = AggregateScope::Group;
                else
                    fail(QStringLiteral("未知的汇总范围“%1”（可用 Report、Page、Group）").arg(s.text), s.position);
            }
        }
        expectSymbol(")");
        return n;
    }

    const QString& m_text;
    int m_offset;
    const FunctionRegistry* m_functions;
    QList<Token> m_tokens;
    int m_index = 0;
    int m_nesting = 0;
};

// Pre-order: each node is listed before its descendants, and children are visited left to right.
void collect(const ExprNode* n, ExprNode::Kind kind, QList<const ExprNode*>& out)
{
    if (!n)
        return;
    if (n->kind == kind)
        out << n;
    for (const auto& a : n->args)
        collect(a.get(), kind, out);
}

[[noreturn]] void valueError(const QString& reason)
{
    throw ReportError(reason);
}

// Converts with value::toNumber and throws ReportError naming the value when that yields nothing.
double number(const QVariant& v)
{
    const auto n = value::toNumber(v);
    if (!n)
        valueError(QStringLiteral("“%1”不是数字").arg(v.toString()));
    return *n;
}

// Whether a whole double converts to a 64-bit integer without leaving its range (2^63 itself
// does not).
bool fitsInteger(double v)
{
    // -2^63 is exactly representable and included; 2^63 is excluded because it already overflows
    // qlonglong.
    return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
}

// Integers stay integers through + - * so that 3 prints as 3 and large counts stay exact.
bool bothIntegers(const QVariant& a, const QVariant& b)
{
    auto isInt = [](const QVariant& v) {
        const int t = v.metaType().id();
        // Only Int, LongLong, UInt and Short count as integers; any other type goes through the
        // double path.
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::Short;
    };
    return isInt(a) && isInt(b);
}

QVariant arithmetic(ExprNode::Op op, const QVariant& a, const QVariant& b)
{
    using Op = ExprNode::Op;
    if (op == Op::Add) {
        // Text on either side turns + into concatenation, and this is checked before any date or
        // number rule.
        if (value::isText(a) || value::isText(b))
            return QString(value::toText(a) + value::toText(b));
        if (value::isDateLike(a) && value::isNumber(b))
            return value::toDateTime(a).addSecs(qint64(std::llround(b.toDouble() * 86400)));
    }
    if (op == Op::Sub && value::isDateLike(a)) {
        if (value::isDateLike(b))
            return double(value::toDateTime(b).msecsTo(value::toDateTime(a))) / 86400000.0;
        if (value::isNumber(b))
            return value::toDateTime(a).addSecs(-qint64(std::llround(b.toDouble() * 86400)));
    }
    if (bothIntegers(a, b) && (op == Op::Add || op == Op::Sub || op == Op::Mul)) {
        const qlonglong x = a.toLongLong();
        const qlonglong y = b.toLongLong();
        qlonglong r = 0;
        // __builtin_*_overflow reports wrap-around. On overflow the result is recomputed as a
        // double below, so 2^62 * 4 gives about 1.8e19 instead of wrapping.
        const bool overflow = op == Op::Add ? __builtin_add_overflow(x, y, &r)
            : op == Op::Sub                 ? __builtin_sub_overflow(x, y, &r)
                                            : __builtin_mul_overflow(x, y, &r);
        if (!overflow)
            return r;
    }
    // Both operands must convert to numbers here, so 'abc' * 2 throws.
    const double x = number(a);
    const double y = number(b);
    switch (op) {
    case Op::Add:
        return x + y;
    case Op::Sub:
        return x - y;
    case Op::Mul:
        return x * y;
    case Op::Div:
        if (y == 0)
            valueError(QStringLiteral("除数为零"));
        // / always gives a double: 7 / 2 is 3.5.
        return x / y;
    case Op::IntDiv:
    case Op::Mod: {
        // div and mod first truncate toward zero. For example, 7.9 div 2.1 is 7 div 2 = 3, and -7
        // mod 2 is -1 as in C++.
        const double xt = std::trunc(x);
        const double yt = std::trunc(y);
        if (yt == 0)
            valueError(QStringLiteral("除数为零"));
        // Whole numbers within the 64-bit range divide exactly; the one quotient outside it
        // (the smallest value by -1) and values beyond the range are divided as doubles, since
        // the conversion and the division would otherwise be undefined (and trap on x86).
        const bool integers = bothIntegers(a, b);
        if (integers || (fitsInteger(xt) && fitsInteger(yt))) {
            const qlonglong xi = integers ? a.toLongLong() : qlonglong(xt);
            const qlonglong yi = integers ? b.toLongLong() : qlonglong(yt);
            // For x div -1 the result is -x, except that the smallest qlonglong gives the double
            // 9.22e18. x mod -1 is always 0.
            if (yi == -1)
                return op == Op::IntDiv ? (xi == std::numeric_limits<qlonglong>::min() ? QVariant(-xt) : QVariant(-xi))
                                        : QVariant(qlonglong(0));
            return op == Op::IntDiv ? xi / yi : xi % yi;
        }
        if (!std::isfinite(xt) || !std::isfinite(yt))
            valueError(QStringLiteral("“%1 %2 %3”超出数值范围").arg(x).arg(op == Op::IntDiv ? "div" : "mod").arg(y));
        // Finite values beyond the qlonglong range are divided as doubles and truncated.
        return op == Op::IntDiv ? std::trunc(xt / yt) : std::fmod(xt, yt);
    }
    default:
        return {};
    }
}

} // namespace

// offset shifts every reported position, so an expression cut out of a larger text reports
// positions in that larger text.
Expression Expression::parse(const QString& text, const FunctionRegistry* functions, int offset)
{
    Expression e;
    e.m_text = text;
    e.m_root = Parser(text, offset, functions).parseAll();
    return e;
}

// The pointers point into the tree held by m_root and stay valid while m_root keeps it.
QList<const ExprNode*> Expression::aggregates() const
{
    QList<const ExprNode*> out;
    collect(m_root.get(), ExprNode::Kind::Aggregate, out);
    return out;
}

QList<const ExprNode*> Expression::fields() const
{
    QList<const ExprNode*> out;
    collect(m_root.get(), ExprNode::Kind::Field, out);
    return out;
}

QList<const ExprNode*> Expression::calls() const
{
    QList<const ExprNode*> out;
    collect(m_root.get(), ExprNode::Kind::Call, out);
    return out;
}

// Recursion is one call per tree level, and the parser has already bounded the depth.
QVariant evaluate(const ExprNode& node, EvalContext& context)
{
    using Kind = ExprNode::Kind;
    using Op = ExprNode::Op;
    switch (node.kind) {
    case Kind::Constant:
        return node.constant;
    case Kind::Field:
        return context.fieldValue(node);
    case Kind::Variable:
        return context.variableValue(node);
    case Kind::Aggregate:
        return context.aggregateValue(node);
    case Kind::Iif:
        // Only the chosen branch is evaluated, so the other branch may hold something that would
        // fail, such as a division by zero.
        return value::toBool(evaluate(*node.args[0], context)) ? evaluate(*node.args[1], context)
                                                               : evaluate(*node.args[2], context);
    case Kind::Call: {
        QVariantList args;
        for (const auto& a : node.args)
            args << evaluate(*a, context);
        return context.callFunction(node, args);
    }
    case Kind::Unary: {
        const QVariant v = evaluate(*node.args[0], context);
        if (node.op == Op::Not)
            return !value::toBool(v);
        if (node.op == Op::Neg) {
            // Integer negation keeps the integer type. The smallest qlonglong has no positive
            // counterpart, so it is negated as a double.
            if ((v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int)
                && v.toLongLong() != std::numeric_limits<qlonglong>::min())
                return -v.toLongLong();
            return -number(v);
        }
        // Unary + converts its operand with number(), so a value that is not numeric throws.
        return number(v);
    }
    case Kind::Binary:
        break;
    }
    if (node.op == Op::And) // the right side is not needed when the left decides
        return value::toBool(evaluate(*node.args[0], context)) && value::toBool(evaluate(*node.args[1], context));
    // Or stops after a true left side.
    if (node.op == Op::Or)
        return value::toBool(evaluate(*node.args[0], context)) || value::toBool(evaluate(*node.args[1], context));
    const QVariant a = evaluate(*node.args[0], context);
    const QVariant b = evaluate(*node.args[1], context);
    switch (node.op) {
    case Op::Eq:
        return value::compare(a, b) == 0;
    case Op::Ne:
        return value::compare(a, b) != 0;
    case Op::Lt:
        return value::compare(a, b) < 0;
    case Op::Gt:
        return value::compare(a, b) > 0;
    case Op::Le:
        return value::compare(a, b) <= 0;
    case Op::Ge:
        return value::compare(a, b) >= 0;
    default:
        return arithmetic(node.op, a, b);
    }
}

// Evaluates now, as a constant, every subtree that does not use TotalPages#, and copies only the
// nodes on the path to TotalPages# leaves. The result can then be evaluated once the page count is
// known. For Page# + ' of ' + TotalPages#, the left addition becomes a constant text and only the
// outer addition with TotalPages# remains.
ExprPtr foldExceptTotalPages(const ExprNode& node, EvalContext& context)
{
    if (!node.usesTotalPages) {
        auto c = std::make_shared<ExprNode>();
        c->kind = ExprNode::Kind::Constant;
        c->position = node.position;
        c->constant = evaluate(node, context);
        return c;
    }
    // An IIF whose condition does not use TotalPages# collapses to the branch the condition picks,
    // which is then folded in turn.
    if (node.kind == ExprNode::Kind::Iif && !node.args[0]->usesTotalPages)
        return foldExceptTotalPages(*(value::toBool(evaluate(*node.args[0], context)) ? node.args[1] : node.args[2]), context);
    auto copy = std::make_shared<ExprNode>(node);
    for (auto& a : copy->args)
        a = std::const_pointer_cast<ExprNode>(foldExceptTotalPages(*a, context));
    return copy;
}

// Splits text into literal parts and [expression] parts. [[ and ]] stand for literal brackets, and
// a ] inside quotes does not close an expression. For example, Total: [SUM(o.amount)] [[x]] gives
// the literal Total: , then one expression part, then the literal  [x].
TextTemplate TextTemplate::parse(const QString& text, const FunctionRegistry* functions)
{
    TextTemplate t;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'[' && i + 1 < text.size() && text.at(i + 1) == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        if (c == u']' && i + 1 < text.size() && text.at(i + 1) == u']') {
            literal += u']';
            i += 2;
            continue;
        }
        // A single ] outside an expression is kept as a literal character.
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // Find the closing bracket, skipping brackets inside quotes.
        const int open = i;
        int j = i + 1;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar d = text.at(j);
            // Inside a quote only the same quote character matters. A doubled quote closes and
            // reopens the quote, which leaves the scan in the right state.
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == u'\'' || d == u'"') {
                quote = d;
            } else if (d == u']') {
                break;
            }
        }
        // An unclosed [ is reported at its own position.
        if (j >= text.size())
            throw ExpressionError(QStringLiteral("表达式缺少结尾的“]”"), open, text);
        if (!literal.isEmpty()) {
            t.m_parts << Part{literal, {}};
            literal.clear();
        }
        const QString inner = text.mid(open + 1, j - open - 1);
        Part p;
        try {
            // The offset open + 1 makes positions count from the start of the template. The
            // rethrow swaps the inner text for the whole template, so the error is shown in
            // context. An empty [] fails as an empty expression.
            p.expression = Expression::parse(inner, functions, open + 1);
        } catch (const ExpressionError& e) {
            throw ExpressionError(e.reason(), e.position(), text);
        }
        t.m_parts << p;
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.m_parts << Part{literal, {}};
    return t;
}

bool TextTemplate::hasExpressions() const
{
    return std::any_of(m_parts.begin(), m_parts.end(), [](const Part& p) { return !p.expression.isNull(); });
}

bool TextTemplate::usesTotalPages() const
{
    return std::any_of(m_parts.begin(), m_parts.end(), [](const Part& p) { return p.expression.usesTotalPages(); });
}

bool TextTemplate::hasAggregates() const
{
    // Each call walks every part's tree through aggregates().
    return std::any_of(m_parts.begin(), m_parts.end(), [](const Part& p) { return !p.expression.aggregates().isEmpty(); });
}

} // namespace lumeno::reports
