#include "quotes/buildup/model/BuildUpFormula.h"

#include <QRegularExpression>
#include <QSet>

namespace lumeno::quotes::buildup {

namespace {

QString two(int line)
{
    return QStringLiteral("%1").arg(line, 2, 10, QChar(u'0'));
}

bool identifierStart(QChar c)
{
    return c == u'_' || (c.unicode() < 128 ? c.isLetter() : false);
}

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

QList<Token> tokenize(const QString& f)
{
    QList<Token> out;
    const qsizetype n = f.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = f[i];
        const qsizetype start = i;
        Token t;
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
            ++i;
            t.kind = Token::Symbol;
        }
        t.text = f.mid(start, i - start);
        out << t;
    }
    return out;
}

namespace {
// What a line formula may use besides the row's names: functions that compute a value from their
// arguments on both engines, and the words of conditions, casts and CASE.
const QSet<QString> kFunctions = {QStringLiteral("round"), QStringLiteral("abs"), QStringLiteral("coalesce"),
    QStringLiteral("nullif"), QStringLiteral("ifnull"), QStringLiteral("iif"), QStringLiteral("min"), QStringLiteral("max"),
    QStringLiteral("greatest"), QStringLiteral("least"), QStringLiteral("floor"), QStringLiteral("ceil"),
    QStringLiteral("ceiling"), QStringLiteral("trunc"), QStringLiteral("sign"), QStringLiteral("power"), QStringLiteral("sqrt"),
    QStringLiteral("mod"), QStringLiteral("cast")};
const QSet<QString> kKeywords
    = {QStringLiteral("case"), QStringLiteral("when"), QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("end"),
        QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"), QStringLiteral("null"), QStringLiteral("is"),
        QStringLiteral("between"), QStringLiteral("in"), QStringLiteral("as"), QStringLiteral("real"), QStringLiteral("numeric"),
        QStringLiteral("decimal"), QStringLiteral("integer"), QStringLiteral("int"), QStringLiteral("double"),
        QStringLiteral("precision"), QStringLiteral("float"), QStringLiteral("true"), QStringLiteral("false")};
} // namespace

QString expressionProblem(const QString& formula, bool ownRowOnly)
{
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
            for (qsizetype j = t.text.size() - 1; j > 0 && t.text[j] == q; --j)
                ++run;
            if (t.text.size() < 2 || run % 2 == 0)
                return QStringLiteral("引号不配对");
            // A name in double quotes is a name all the same, to a function call too
            // ("pg_read_file"(...)): a line formula names its row's values plainly.
            if (ownRowOnly && t.kind == Token::QuotedIdentifier)
                return QStringLiteral("公式中不能使用带引号的名称（%1）：行公式只能使用本行的金额、费率和常用计算函数")
                    .arg(t.text);
            break;
        }
        case Token::Identifier: {
            if (!ownRowOnly)
                break;
            // A line formula is evaluated over its own row alone; a sub-query would read other
            // tables (or other rows) behind the user's back.
            if (t.text.compare(u"select", Qt::CaseInsensitive) == 0 || t.text.compare(u"table", Qt::CaseInsensitive) == 0)
                return QStringLiteral("公式只能引用本行的金额和费率，不能含有查询（%1）").arg(t.text);
            // Beyond the row's amounts and rates, only plain arithmetic: a function of the
            // server could run query text or reach files and other databases.
            qsizetype after = k + 1;
            while (after < tokens.size() && tokens[after].kind == Token::Space)
                ++after;
            const bool call = after < tokens.size() && tokens[after].text == u"(";
            const QString word = t.text.toLower();
            if (rowName(t.text) && !call)
                break;
            if (call ? kFunctions.contains(word) : kKeywords.contains(word))
                break;
            return QStringLiteral("公式中不能使用“%1”：行公式只能使用本行的金额、费率和常用计算函数（%2）")
                .arg(t.text, QStringLiteral("ROUND、ABS、COALESCE、CASE WHEN 等"));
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
        case Token::Space:
        case Token::Number:
            break;
        }
    }
    if (depth != 0)
        return QStringLiteral("括号不配对");
    return {};
}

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
    return QString::number(value, 'f', 2);
}

QString rateText(double value)
{
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}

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
