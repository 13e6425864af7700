/*
 * Keeps a list of report functions, each built from a declaration text that is parsed into a name
 * and argument bounds and stored with a category, description and handler. Lookups compare names
 * without regard to letter case. addFunction replaces an entry of the same name where it stands,
 * so list order stays that of first registration. call checks the handler and the argument count
 * before passing the registered name and the arguments to the handler. standard() builds the
 * default set, and registerCnWordFunctions adds four functions that share one dispatcher choosing
 * by name.
 */
#include "reports/engine/FunctionRegistry.h"

#include "reports/engine/ReportError.h"
#include "reports/engine/ReportValue.h"
#include "reports/words/CnWords.h"

#include <QRegularExpression>

#include <cmath>

namespace lumeno::reports {

namespace {

// minArgs counts the parameters without a default value; maxArgs counts all of them.
struct ParsedDeclaration {
    QString name;
    int minArgs = 0;
    int maxArgs = 0;
};

// "function Name(A: Double; B, C: string = ''): string" -> Name, 3 parameters, the last optional.
ParsedDeclaration parseDeclaration(const QString& declaration)
{
    // Group 1 is the name and group 3 is everything between the first '(' and the last ')'. Text
    // after the parentheses, such as the return type, is ignored. A declaration without
    // parentheses has zero parameters.
    static const QRegularExpression head(QStringLiteral(R"(^\s*(?:function\s+)?([\p{L}_][\p{L}\p{N}_]*)\s*(\((.*)\))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(declaration);
    // Fails only when the text, after leading spaces and an optional "function", does not begin
    // with a letter or underscore.
    if (!m.hasMatch())
        throw ReportError(QStringLiteral("函数声明“%1”没有函数名").arg(declaration));
    ParsedDeclaration d;
    d.name = m.captured(1);
    const QString params = m.captured(3).trimmed();
    if (params.isEmpty())
        return d;
    // Each group has the form "names: type [= default]". For "A: Double; B, C: string = ''", the
    // first group adds 1 to both bounds and the second adds 2 to maxArgs only. That gives minArgs
    // 1 and maxArgs 3.
    for (const QString& group : params.split(u';', Qt::SkipEmptyParts)) {
        const int colon = group.indexOf(u':');
        const QString names = colon >= 0 ? group.left(colon) : group;
        // A group counts as optional only if it has a colon and an '=' after it. A group without a
        // colon is all names and is always required.
        const bool optional = group.indexOf(u'=') > colon && colon >= 0;
        const int count = int(names.split(u',', Qt::SkipEmptyParts).size());
        d.maxArgs += count;
        if (!optional)
            d.minArgs += count;
    }
    return d;
}

// Throws with the argument's 1-based position, so the error matches what the template author
// wrote.
double numberArg(const QString& function, const QVariantList& args, int i)
{
    const auto n = value::toNumber(args.value(i));
    if (!n)
        throw ReportError(QStringLiteral("%1 的第 %2 个参数“%3”不是数字").arg(function).arg(i + 1).arg(args.value(i).toString()));
    return *n;
}

// A null value yields an invalid QDate instead of an error, so callers receive an empty date to
// handle themselves.
QDate dateArg(const QString& function, const QVariantList& args, int i)
{
    const QVariant& v = args.value(i);
    if (value::isNull(v))
        return {};
    const QDateTime dt = value::toDateTime(v);
    if (!dt.isValid())
        throw ReportError(QStringLiteral("%1 的第 %2 个参数“%3”不是日期").arg(function).arg(i + 1).arg(v.toString()));
    return dt.date();
}

QString textArg(const QVariantList& args, int i)
{
    return value::toText(args.value(i));
}

} // namespace

FunctionRegistry::FunctionRegistry() = default;
FunctionRegistry::~FunctionRegistry() = default;

// Copies through operator=, so each entry becomes a new ReportFunction. Pointers from find() or
// functions() on one registry never point into another.
FunctionRegistry::FunctionRegistry(const FunctionRegistry& other)
{
    *this = other;
}

FunctionRegistry& FunctionRegistry::operator=(const FunctionRegistry& other)
{
    // Without this test, clear() would empty the source list before it is copied.
    if (this != &other) {
        m_functions.clear();
        for (const auto& f : other.m_functions)
            m_functions << std::make_shared<ReportFunction>(*f);
    }
    return *this;
}

void FunctionRegistry::addFunction(
    const QString& declaration, const QString& category, const QString& description, FunctionHandler handler)
{
    const ParsedDeclaration d = parseDeclaration(declaration);
    auto f = std::make_shared<ReportFunction>();
    f->name = d.name;
    f->declaration = declaration;
    f->category = category;
    f->description = description;
    f->minArgs = d.minArgs;
    f->maxArgs = d.maxArgs;
    f->handler = std::move(handler);
    // The match ignores case, so registering "round" replaces "Round" in its old slot, and the
    // stored name takes the new spelling.
    for (auto& existing : m_functions) {
        if (existing->name.compare(d.name, Qt::CaseInsensitive) == 0) {
            existing = f;
            return;
        }
    }
    m_functions << f;
}

void FunctionRegistry::remove(const QString& name)
{
    // Matches by name regardless of case. Pointers handed out for the removed entry become
    // dangling once it is dropped.
    m_functions.removeIf([&](const auto& f) { return f->name.compare(name, Qt::CaseInsensitive) == 0; });
}

// Linear scan. The pointer stays valid until the entry is replaced or removed, or the registry is
// assigned to or destroyed.
const ReportFunction* FunctionRegistry::find(const QString& name) const
{
    for (const auto& f : m_functions) {
        if (f->name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

QList<const ReportFunction*> FunctionRegistry::functions() const
{
    QList<const ReportFunction*> all;
    for (const auto& f : m_functions)
        all << f.get();
    return all;
}

// Lists each category once, in the order of its first registered function.
QStringList FunctionRegistry::categories() const
{
    QStringList names;
    for (const auto& f : m_functions) {
        if (!names.contains(f->category))
            names << f->category;
    }
    return names;
}

// Compares categories exactly, with case, unlike name lookups.
QList<const ReportFunction*> FunctionRegistry::inCategory(const QString& category) const
{
    QList<const ReportFunction*> list;
    for (const auto& f : m_functions) {
        if (f->category == category)
            list << f.get();
    }
    return list;
}

QVariant FunctionRegistry::call(const QString& name, const QVariantList& args) const
{
    const ReportFunction* f = find(name);
    if (!f || !f->handler)
        throw ReportError(QStringLiteral("未知的函数 %1").arg(name));
    // Uses the bounds from the declaration. Round accepts 1 or 2 arguments; Copy needs exactly 3.
    if (args.size() < f->minArgs || args.size() > f->maxArgs)
        throw ReportError(QStringLiteral("函数 %1 的参数个数不对：%2").arg(f->name, f->declaration));
    // The handler gets the registered spelling of the name, not the one written in the template.
    // CnWordsFunction dispatches on this name.
    return f->handler(f->name, args);
}

FunctionRegistry FunctionRegistry::standard()
{
    FunctionRegistry r;
    const QString logic = QStringLiteral("逻辑函数");
    const QString aggregate = QStringLiteral("聚合函数");
    const QString text = QStringLiteral("字符串函数");
    const QString math = QStringLiteral("数学函数");
    const QString formats = QStringLiteral("格式函数");

    // Evaluated by the expression evaluator itself (lazy branches, running totals).
    r.addFunction(QStringLiteral("function IIF(Condition: Boolean; TrueValue, FalseValue: Variant): Variant"), logic,
        QStringLiteral("条件成立时取第二个参数，否则取第三个参数"), {});
    r.addFunction(QStringLiteral("function SUM(Expr: Variant; Band: TBand = nil; Scope: TScope = nil): Variant"), aggregate,
        QStringLiteral("数据栏各行的合计"), {});
    r.addFunction(QStringLiteral("function COUNT(Expr: Variant; Band: TBand = nil; Scope: TScope = nil): Integer"), aggregate,
        QStringLiteral("数据栏的行数（给出表达式时只数非空值）"), {});
    r.addFunction(QStringLiteral("function AVG(Expr: Variant; Band: TBand = nil; Scope: TScope = nil): Variant"), aggregate,
        QStringLiteral("数据栏各行的平均值"), {});
    r.addFunction(QStringLiteral("function MIN(Expr: Variant; Band: TBand = nil; Scope: TScope = nil): Variant"), aggregate,
        QStringLiteral("数据栏各行的最小值"), {});
    r.addFunction(QStringLiteral("function MAX(Expr: Variant; Band: TBand = nil; Scope: TScope = nil): Variant"), aggregate,
        QStringLiteral("数据栏各行的最大值"), {});

    r.addFunction(QStringLiteral("function UpperCase(S: string): string"), text, QStringLiteral("转换为大写字母"),
        [](const QString&, const QVariantList& a) { return QVariant(textArg(a, 0).toUpper()); });
    r.addFunction(QStringLiteral("function LowerCase(S: string): string"), text, QStringLiteral("转换为小写字母"),
        [](const QString&, const QVariantList& a) { return QVariant(textArg(a, 0).toLower()); });
    r.addFunction(QStringLiteral("function Trim(S: string): string"), text, QStringLiteral("去掉首尾空白"),
        [](const QString&, const QVariantList& a) { return QVariant(textArg(a, 0).trimmed()); });
    r.addFunction(QStringLiteral("function Length(S: string): Integer"), text, QStringLiteral("字符个数"),
        [](const QString&, const QVariantList& a) { return QVariant(qlonglong(textArg(a, 0).size())); });
    // Index is 1-based, and fractions are truncated by the cast. Copy('abcdef', 2, 3) takes mid(1,
    // 3), giving "bcd". A start past the end, or a count of 0 or less, gives an empty text.
    r.addFunction(QStringLiteral("function Copy(S: string; Index, Count: Integer): string"), text,
        QStringLiteral("从第 Index 个字符起取 Count 个字符"), [](const QString& n, const QVariantList& a) {
            const QString s = textArg(a, 0);
            const qlonglong from = qlonglong(numberArg(n, a, 1));
            const qlonglong count = qlonglong(numberArg(n, a, 2));
            if (from < 1 || count <= 0 || from > s.size())
                return QVariant(QString());
            return QVariant(s.mid(from - 1, count));
        });
    // indexOf returns -1 when the text is absent, so the result is 0. Pos('c', 'abc') gives 2 + 1
    // = 3.
    r.addFunction(QStringLiteral("function Pos(SubStr, S: string): Integer"), text,
        QStringLiteral("子串的位置（从 1 起，0 表示没有）"),
        [](const QString&, const QVariantList& a) { return QVariant(qlonglong(textArg(a, 1).indexOf(textArg(a, 0)) + 1)); });

    // Digits are clamped to 0..15, so Round(x, -2) rounds to whole numbers and Round(x, 20) uses
    // 15 digits.
    r.addFunction(QStringLiteral("function Round(X: Double; Digits: Integer = 0): Double"), math,
        QStringLiteral("四舍五入到 Digits 位小数"), [](const QString& n, const QVariantList& a) {
            const double x = numberArg(n, a, 0);
            const int digits = a.size() > 1 ? int(numberArg(n, a, 1)) : 0;
            return QVariant(value::roundHalfAway(x, qBound(0, digits, 15)));
        });
    r.addFunction(QStringLiteral("function Abs(X: Double): Double"), math, QStringLiteral("绝对值"),
        [](const QString& n, const QVariantList& a) { return QVariant(std::fabs(numberArg(n, a, 0))); });
    // std::trunc cuts toward zero: Int(-2.7) is -2.
    r.addFunction(QStringLiteral("function Int(X: Double): Double"), math, QStringLiteral("整数部分"),
        [](const QString& n, const QVariantList& a) { return QVariant(std::trunc(numberArg(n, a, 0))); });

    // The format comes first and the number second, so numberArg reads index 1.
    r.addFunction(QStringLiteral("function FormatFloat(Format: string; Value: Double): string"), formats,
        QStringLiteral("按格式显示数字，如 #,##0.00"),
        [](const QString& n, const QVariantList& a) { return QVariant(value::formatFloat(numberArg(n, a, 1), textArg(a, 0))); });
    // A null value prints as an empty text. Any other value must convert to a valid date-time, and
    // the format uses Qt's date-time format syntax.
    r.addFunction(QStringLiteral("function FormatDateTime(Format: string; Value: TDateTime): string"), formats,
        QStringLiteral("按格式显示日期时间，如 yyyy年M月d日"), [](const QString& n, const QVariantList& a) {
            if (value::isNull(a.value(1)))
                return QVariant(QString());
            const QDateTime dt = value::toDateTime(a.value(1));
            if (!dt.isValid())
                throw ReportError(QStringLiteral("%1 的第 2 个参数“%2”不是日期").arg(n, a.value(1).toString()));
            return QVariant(dt.toString(textArg(a, 0)));
        });
    return r;
}

// Serves all four Cn word functions, choosing by the name call() passes. Any other name is
// reported as unknown.
QVariant CnWordsFunction(const QString& name, const QVariantList& args)
{
    auto is = [&name](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("FloatToCnMoney")) {
        // An empty amount prints nothing rather than 零元整.
        if (value::isNull(args.value(0)))
            return QString();
        // The null check comes first because numberArg throws for an argument that is not a
        // number.
        return FloatToCnMoney(numberArg(name, args, 0));
    }
    if (is("DateToCnYear"))
        return DateToCnYear(dateArg(name, args, 0));
    if (is("DateToCnMonth"))
        return DateToCnMonth(dateArg(name, args, 0));
    if (is("DateToCnDate"))
        return DateToCnDate(dateArg(name, args, 0));
    throw ReportError(QStringLiteral("未知的函数 %1").arg(name));
}

// All four go into one category. Calling this again replaces the entries in place and adds no
// duplicates.
void registerCnWordFunctions(FunctionRegistry& registry)
{
    const QString category = QString::fromUtf16(kCnWordsCategory);
    registry.addFunction(QStringLiteral("function FloatToCnMoney(AFloat: Double): string"), category,
        QStringLiteral("人民币大写金额转换函数"), CnWordsFunction);
    registry.addFunction(QStringLiteral("function DateToCnYear(ADate: TDateTime): string"), category,
        QStringLiteral("中国大写年份转换函数"), CnWordsFunction);
    registry.addFunction(QStringLiteral("function DateToCnMonth(ADate: TDateTime): string"), category,
        QStringLiteral("中国大写月份转换函数"), CnWordsFunction);
    registry.addFunction(QStringLiteral("function DateToCnDate(ADate: TDateTime): string"), category,
        QStringLiteral("中国大写日数转换函数"), CnWordsFunction);
}

} // namespace lumeno::reports
