// Report expressions: what parses into what, errors with the position of the fault, values
// computed from fields and variables, functions by name without regard to case, the text of
// text objects, folding for the page total, and display formats.

#include "reports/engine/Expression.h"
#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/ReportValue.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace lumeno::reports;

namespace {

// Fields of one row, the page variables, and the registry's functions.
class RowContext : public EvalContext {
public:
    // The registry is held by reference, so it must outlive this context; each test declares the
    // registry first and the context after it.
    explicit RowContext(const FunctionRegistry& functions) : m_functions(functions) { }

    // A key mapped to an invalid QVariant reads as a null value, while a key that is absent makes
    // fieldValue throw.
    QVariantMap fields; // "dataset.field" -> value
    // With these defaults the "variables" row gives 2 * 100 + 5 * 10 + 3 = 253.
    int page = 2;
    int totalPages = 5;
    int line = 3;
    // Every call to fieldValue adds one, even a call that then throws, so
    // branchesNotTakenAreNotEvaluated can prove that a skipped operand was never read.
    int fieldReads = 0;

    QVariant fieldValue(const ExprNode& node) override
    {
        ++fieldReads;
        const QString key = node.dataset + u'.' + node.field;
        // A missing key fails the evaluation with a ReportError instead of yielding null, so
        // reading an absent field cannot pass unnoticed.
        if (!fields.contains(key))
            throw ReportError(QStringLiteral("no field ") + key);
        return fields.value(key);
    }
    QVariant variableValue(const ExprNode& node) override
    {
        switch (node.variable) {
        case ReportVariable::Page:
            return page;
        case ReportVariable::TotalPages:
            return totalPages;
        case ReportVariable::Line:
            return line;
        // Any variable other than Page, TotalPages and Line gets one fixed date.
        default:
            return QDate(2026, 1, 2);
        }
    }
    // Every aggregate evaluates to 100, whatever its node says.
    QVariant aggregateValue(const ExprNode&) override { return 100; }
    // Dispatch goes by the node's name. The registry's call matches names without regard to case,
    // as the registry test shows with "twice" and "TWICE".
    QVariant callFunction(const ExprNode& node, const QVariantList& args) override { return m_functions.call(node.name, args); }

private:
    const FunctionRegistry& m_functions;
};

// The standard functions plus the word functions; without registerCnWordFunctions, FloatToCnMoney
// does not parse.
FunctionRegistry fullRegistry()
{
    FunctionRegistry r = FunctionRegistry::standard();
    registerCnWordFunctions(r);
    return r;
}

} // namespace

class TestExpression : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the text, the 0-based position where the fault is reported, and a fragment
    // the reason must contain. A fault at the end is reported past the last character: "1 +"
    // reports 3 and "   " also reports 3.
    void parseErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << "" << 0 << "表达式为空";
        QTest::newRow("blank") << "   " << 3 << "表达式为空";
        QTest::newRow("dangling operator") << "1 +" << 3 << "表达式不完整";
        QTest::newRow("missing close") << "(1 + 2" << 6 << "缺少右括号";
        QTest::newRow("two operators") << "1 + * 2" << 4 << "此处不应出现“*”";
        QTest::newRow("two operands") << "1 2" << 2 << "此处不应出现“2”";
        QTest::newRow("stray close") << "1)" << 1 << "此处不应出现“)”";
        QTest::newRow("open string") << "'abc" << 0 << "单引号";
        // Position 5 is the double quote after the dot, which never closes.
        QTest::newRow("open name") << "报价列表.\"QuoCode" << 5 << "双引号";
        QTest::newRow("bad character") << "1 @ 2" << 2 << "无法识别的字符“@”";
        QTest::newRow("bad number") << "1.2.3" << 0 << "数字写法不对";
        QTest::newRow("unknown name") << "Price * 2" << 0 << "未知的名称“Price”";
        // Position 5 is the end of the text, just after the dot, where the field name should
        // start.
        QTest::newRow("field missing") << "报价列表." << 5 << "缺少字段名";
        // Position 7 is the "+". The fault falls on the operator, not on the quoted name before
        // it.
        QTest::newRow("quoted dataset alone") << "\"报价列表\" + 1" << 7 << "此处不应出现“+”";
        // Position 4 is where the name Foo starts, not the start of the whole text.
        QTest::newRow("unknown function") << "1 + Foo(2)" << 4 << "未知的函数“Foo”";
        // Argument counts are checked while parsing, and the fault points at the start of the
        // call, position 0.
        QTest::newRow("too many arguments") << "FloatToCnMoney(1, 2)" << 0 << "需要 1 个参数";
        QTest::newRow("optional argument range") << "Round()" << 0 << "需要 1 到 2 个参数";
        QTest::newRow("IIF arity") << "IIF(1, 2)" << 0 << "IIF 需要 3 个参数";
        // Position 4 is the closing parenthesis, where the summed expression should have been.
        QTest::newRow("aggregate without expression") << "SUM()" << 4 << "需要一个表达式";
        // Position 7 is the "2": the second argument of an aggregate must be a band name.
        QTest::newRow("aggregate band not a name") << "SUM(1, 2)" << 7 << "数据栏的名称";
        // Counting characters in SUM(d."x", Data1, Week), position 18 is the W of Week.
        QTest::newRow("aggregate unknown scope") << "SUM(d.\"x\", Data1, Week)" << 18 << "未知的汇总范围“Week”";
        // The fault points at TotalPages# inside the SUM, position 4.
        QTest::newRow("total pages in a total") << "SUM(TotalPages#, Data1)" << 4 << "TotalPages#";
    }
    void parseErrors()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, reason);
        const FunctionRegistry functions = fullRegistry();
        try {
            // A parse that returns falls through to QFAIL.
            Expression::parse(text, &functions);
            QFAIL("parsed");
        } catch (const ExpressionError& e) {
            QCOMPARE(e.position(), position);
            QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
            // For "1 +" the position is 3 and the message must show 4.
            QVERIFY(e.message().contains(QString::number(position + 1))); // the user sees a 1-based place
        }
    }

    // Positions count from the start of the whole template, not from the bracket.
    void textErrorsCountInTheWholeText()
    {
        try {
            // Counting characters, the bracket opens at 3 and the inner "1 + " ends at 8, the
            // closing bracket, so the fault is reported there.
            TextTemplate::parse(QStringLiteral("合计：[1 + ] 元"));
            QFAIL("parsed");
        } catch (const ExpressionError& e) {
            QCOMPARE(e.position(), 8);
            // text() is the whole template, not just the bracketed part.
            QCOMPARE(e.text(), QStringLiteral("合计：[1 + ] 元"));
        }
        try {
            TextTemplate::parse(QStringLiteral("编号 [报价列表.\"QuoCode\""));
            QFAIL("parsed");
        } catch (const ExpressionError& e) {
            // The bracket opened at position 3 never closes, so the fault points at the bracket
            // and its reason names "]".
            QCOMPARE(e.position(), 3);
            QVERIFY(e.reason().contains(u']'));
        }
    }

    // The expected QVariant type matters. Integer arithmetic stays qlonglong, and a "/" or a
    // double operand gives a double.
    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        // 1 + 6 - 2.0 = 5.0: the "/" makes a double, so the whole result is a double.
        QTest::newRow("precedence") << "1 + 2 * 3 - 4 / 2" << QVariant(5.0);
        QTest::newRow("parentheses") << "(1 + 2) * 3" << QVariant(qlonglong(9));
        QTest::newRow("unary minus") << "-2 * -3" << QVariant(qlonglong(6));
        // div and mod bind like "*", so this is (17 div 5) * 10 + 17 mod 5 = 3 * 10 + 2 = 32.
        QTest::newRow("div and mod") << "17 div 5 * 10 + 17 mod 5" << QVariant(qlonglong(32));
        // 1234.56 * 2 = 2469.12.
        QTest::newRow("field arithmetic") << "报价列表.\"QuoMoney\" * 2" << QVariant(2469.12);
        // A field name may be written without quotes; QuoQty is 3, so 3 + 1 = 4.
        QTest::newRow("bare field name") << "报价列表.QuoQty + 1" << QVariant(qlonglong(4));
        QTest::newRow("quoted dataset") << "\"报价列表\".\"QuoCode\"" << QVariant(QStringLiteral("BJ001"));
        // "+" joins text with a number, turning Page# 2 into its digits.
        QTest::newRow("text joins") << "'第' + Page# + '页'" << QVariant(QStringLiteral("第2页"));
        // Two single quotes inside a text stand for one quote.
        QTest::newRow("quote in text") << "'it''s'" << QVariant(QStringLiteral("it's"));
        // The null field counts as 0, and the sum comes back as the double 1.0.
        QTest::newRow("null field is 0 in sums") << "报价列表.\"QuoNull\" + 1" << QVariant(1.0);
        // The text "10" is compared with 10 by its numeric value.
        QTest::newRow("numeric text compares by value") << "报价列表.\"QuoText10\" = 10" << QVariant(true);
        QTest::newRow("comparison chain") << "(1 < 2) and (3 >= 3) and not (2 <> 2)" << QVariant(true);
        QTest::newRow("or") << "False or 1 = 1" << QVariant(true);
        QTest::newRow("text comparison") << "'abc' < 'abd'" << QVariant(true);
        QTest::newRow("IIF") << "IIF(Line# > 2, '多', '少')" << QVariant(QStringLiteral("多"));
        QTest::newRow("IIF case") << "iif(Page# = 1, 'a', 'b')" << QVariant(QStringLiteral("b"));
        QTest::newRow("variables") << "Page# * 100 + TotalPages# * 10 + Line#" << QVariant(qlonglong(253));
        QTest::newRow("words as written") << "FloatToCnMoney(报价列表.\"QuoMoney\")"
                                          << QVariant(QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
        QTest::newRow("words any case") << "floattocnmoney(1)" << QVariant(QStringLiteral("壹元整"));
        QTest::newRow("year words") << "DATETOCNYEAR(报价列表.\"QuoDate\")" << QVariant(QStringLiteral("贰零壹捌"));
        QTest::newRow("month words") << "DateToCnMonth(报价列表.\"QuoDate\")" << QVariant(QStringLiteral("零伍"));
        QTest::newRow("day words") << "datetocndate(报价列表.\"QuoDate\")" << QVariant(QStringLiteral("零柒"));
        // A plain number is taken as a day number and gives the same words as the QuoDate field.
        QTest::newRow("day words from a day number") << "DateToCnDate(43227)" << QVariant(QStringLiteral("零柒"));
        QTest::newRow("words of a numeric text") << "FloatToCnMoney('10.5')" << QVariant(QStringLiteral("壹拾元零伍角"));
        // A null argument yields an empty string, not an error.
        QTest::newRow("words of null") << "FloatToCnMoney(报价列表.\"QuoNull\")" << QVariant(QString());
        // Copy counts from 1: starting at character 3 it takes 2 characters, the third and fourth
        // of the four.
        QTest::newRow("copy") << "Copy('报价单号', 3, 2)" << QVariant(QStringLiteral("单号"));
        QTest::newRow("format float") << "FormatFloat('#,##0.00', 1234567.5)" << QVariant(QStringLiteral("1,234,567.50"));
        // 2.345 rounds to 2.35 in the second decimal; the result is checked as a double.
        QTest::newRow("round") << "Round(2.345, 2)" << QVariant(2.35);
        // A date minus a date gives the double 0.0 when both are equal.
        QTest::newRow("date difference") << "报价列表.\"QuoDate\" - 报价列表.\"QuoDate\"" << QVariant(0.0);
    }
    void values()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        const FunctionRegistry functions = fullRegistry();
        RowContext row(functions);
        // Every field key used by the rows is present here. QuoNull is present with a null value,
        // so it reads as null and does not throw.
        row.fields = {{QStringLiteral("报价列表.QuoMoney"), 1234.56}, {QStringLiteral("报价列表.QuoQty"), 3},
            {QStringLiteral("报价列表.QuoCode"), QStringLiteral("BJ001")}, {QStringLiteral("报价列表.QuoNull"), QVariant()},
            {QStringLiteral("报价列表.QuoText10"), QStringLiteral("10")},
            {QStringLiteral("报价列表.QuoDate"), QDate(2018, 5, 7)}};
        // Parsing with the registry is what lets the word functions resolve.
        const Expression e = Expression::parse(text, &functions);
        const QVariant v = evaluate(*e.root(), row);
        if (expected.metaType().id() == QMetaType::Double)
            QCOMPARE(v.toDouble(), expected.toDouble());
        else
            QCOMPARE(v, expected);
    }

    // Each text parses; the fault only appears when it is evaluated.
    void evaluationErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text times number") << "'abc' * 2"
                                           << "不是数字";
        // The zero divisor is computed at run time, so the parser cannot reject it.
        QTest::newRow("division by zero") << "1 / (2 - 2)"
                                          << "除数为零";
        QTest::newRow("mod by zero") << "5 mod 0"
                                     << "除数为零";
        QTest::newRow("words of a word") << "FloatToCnMoney('十元')"
                                         << "不是数字";
        QTest::newRow("date words of a word") << "DateToCnYear('明天')"
                                              << "不是日期";
    }
    void evaluationErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const FunctionRegistry functions = fullRegistry();
        RowContext row(functions);
        // The parse must succeed here; only the evaluate call inside the try is expected to throw.
        const Expression e = Expression::parse(text, &functions);
        try {
            evaluate(*e.root(), row);
            QFAIL("evaluated");
        } catch (const ReportError& error) {
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
    }

    // Integer division at the edges of the 64-bit range: these trapped (SIGFPE) before.
    void integerDivisionAtTheEdges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        // A literal beyond the 64-bit range is held as a double, so div -1 gives -1e22 and not an
        // integer.
        QTest::newRow("beyond the range div -1") << "9999999999999999999999 div -1" << QVariant(-1e22);
        QTest::newRow("beyond the range mod -1") << "9999999999999999999999 mod -1" << QVariant(-0.0);
        QTest::newRow("field beyond the range div -1") << "d.\"big\" div -1" << QVariant(-1e22);
        QTest::newRow("field beyond the range mod 7") << "d.\"big\" mod 7" << QVariant(std::fmod(1e22, 7));
        // The minimum qlonglong div -1 would overflow, so the result moves to the double 2^63 =
        // 9223372036854775808.
        QTest::newRow("smallest integer div -1") << "d.\"min\" div -1" << QVariant(9223372036854775808.0);
        // The minimum div -1 overflows, but mod -1 stays the integer 0.
        QTest::newRow("smallest integer mod -1") << "d.\"min\" mod -1" << QVariant(qlonglong(0));
        // Negating the minimum also overflows qlonglong and moves to the double 2^63.
        QTest::newRow("smallest integer negated") << "-d.\"min\"" << QVariant(9223372036854775808.0);
        // The maximum stays an exact qlonglong; a double would round it up to 2^63.
        QTest::newRow("largest integer stays exact") << "d.\"max\" div 1" << QVariant(qlonglong(9223372036854775807));
        QTest::newRow("by -1") << "17 div -1" << QVariant(qlonglong(-17));
        // div truncates toward zero, so -7 div 2 is -3, not the floor -4.
        QTest::newRow("truncates toward zero") << "-7 div 2" << QVariant(qlonglong(-3));
        // -7 = -2 * 3 - 1, so the remainder is -1.
        QTest::newRow("remainder takes the dividend's sign") << "-7 mod 3" << QVariant(qlonglong(-1));
        // 7.9 becomes 7 and 2.5 becomes 2, then 7 div 2 = 3.
        QTest::newRow("fractions are truncated first") << "7.9 div 2.5" << QVariant(qlonglong(3));
    }
    void integerDivisionAtTheEdges()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        const FunctionRegistry functions = fullRegistry();
        RowContext row(functions);
        row.fields = {{QStringLiteral("d.big"), 1e22}, {QStringLiteral("d.min"), std::numeric_limits<qlonglong>::min()},
            {QStringLiteral("d.max"), std::numeric_limits<qlonglong>::max()}};
        const QVariant v = evaluate(*Expression::parse(text, &functions).root(), row);
        if (expected.metaType().id() == QMetaType::Double)
            QCOMPARE(v.toDouble(), expected.toDouble());
        else
            QCOMPARE(v, expected);
        // Parsing and evaluating 1e400, beyond the double range, must throw a ReportError.
        QVERIFY_THROWS_EXCEPTION(ReportError, evaluate(*Expression::parse(QStringLiteral("1e400"), &functions).root(), row));
    }

    // Depth and length are bounded when the text is parsed, so a template that would exhaust the
    // stack of the parser, the evaluator or the tree's release is refused with a message instead.
    void nestingAndLengthLimits_data()
    {
        // 4500 opening parentheses, a 1, then 4500 closing ones.
        const QString nested = QString(4500, u'(') + u'1' + QString(4500, u')');
        QString sum = QStringLiteral("1");
        // 40000 terms in all: one "1" followed by 39999 "+1". It is refused as too long, not as
        // too deep.
        for (int i = 1; i < 40000; ++i)
            sum += QStringLiteral("+1");
        QString chain = QStringLiteral("d.\"x\"");
        // 300 factors of d."x"; this chain is refused for depth, unlike the flat 40000-term sum.
        for (int i = 1; i < 300; ++i)
            chain += QStringLiteral("*d.\"x\"");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason"); // empty: parses and evaluates
        QTest::newRow("4500 parentheses") << nested << "嵌套太深";
        // Each unary minus nests one level deeper.
        QTest::newRow("6000 minus signs") << QString(6000, u'-') + u'1' << "嵌套太深";
        QTest::newRow("2400 nots") << QString(QStringLiteral("not ")).repeated(2400) + QStringLiteral("True") << "嵌套太深";
        QTest::newRow("nested calls") << QString(QStringLiteral("Trim(")).repeated(1000) + QStringLiteral("'a'")
                + QString(1000, u')') << "嵌套太深";
        QTest::newRow("40000-term sum") << sum << "太长";
        QTest::newRow("300-term product") << chain << "嵌套太深";
        // These last two rows stay within the bounds, so they must parse and evaluate to a valid
        // value.
        QTest::newRow("100 parentheses") << QString(100, u'(') + u'1' + QString(100, u')') << "";
        QTest::newRow("200-term sum") << QStringLiteral("1") + QString(QStringLiteral("+1")).repeated(199) << "";
    }
    void nestingAndLengthLimits()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const FunctionRegistry functions = fullRegistry();
        RowContext row(functions);
        // Only d.x is defined; it is read by the 300-term product.
        row.fields = {{QStringLiteral("d.x"), 1}};
        // Rows with an empty reason only check that evaluation succeeds.
        if (reason.isEmpty()) {
            QVERIFY(evaluate(*Expression::parse(text, &functions).root(), row).isValid());
            return;
        }
        try {
            Expression::parse(text, &functions);
            QFAIL("parsed");
        } catch (const ExpressionError& e) {
            QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
        }
        // Inside a text object the same bound holds and the message stays readable.
        try {
            // The expression is wrapped after a literal prefix, so the bound must also hold when
            // parsing starts mid-text.
            TextTemplate::parse(QStringLiteral("合计：[") + text + u']', &functions);
            QFAIL("parsed");
        } catch (const ExpressionError& e) {
            QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
        }
    }

    void branchesNotTakenAreNotEvaluated()
    {
        const FunctionRegistry functions = fullRegistry();
        RowContext row(functions);
        // The parse gets no registry, yet IIF parses, and its unchosen branch 1 / 0 is never
        // evaluated.
        QCOMPARE(evaluate(*Expression::parse(QStringLiteral("IIF(True, 1, 1 / 0)")).root(), row), QVariant(qlonglong(1)));
        // "and" stops at False, so the absent field, which would throw, is never read; fieldReads
        // stays 0.
        QCOMPARE(evaluate(*Expression::parse(QStringLiteral("False and 缺.\"字段\" = 1")).root(), row), QVariant(false));
        QCOMPARE(row.fieldReads, 0);
    }

    void treeShape()
    {
        const Expression e = Expression::parse(
            QStringLiteral("SUM(报价项目.\"Price\" * 报价项目.\"Qty\", MasterData1, Page) + COUNT(MasterData1)"));
        // Aggregates are listed in the order they appear in the text.
        const auto aggregates = e.aggregates();
        QCOMPARE(aggregates.size(), 2);
        QCOMPARE(aggregates[0]->aggregate, ExprNode::AggregateKind::Sum);
        QCOMPARE(aggregates[0]->band, QStringLiteral("MasterData1"));
        QCOMPARE(aggregates[0]->scope, AggregateScope::Page);
        QCOMPARE(aggregates[1]->aggregate, ExprNode::AggregateKind::Count);
        QCOMPARE(aggregates[1]->band, QStringLiteral("MasterData1"));
        // COUNT takes only a band, so its node has no arguments.
        QVERIFY(aggregates[1]->args.empty());
        // Only the two fields inside the SUM are listed, and Qty comes second.
        QCOMPARE(e.fields().size(), 2);
        QCOMPARE(e.fields()[1]->field, QStringLiteral("Qty"));
        // Page as an aggregate scope does not count as a use of the page total.
        QVERIFY(!e.usesTotalPages());
        // A single TotalPages# anywhere in the tree marks the expression.
        QVERIFY(Expression::parse(QStringLiteral("IIF(Page# = TotalPages#, '完', '')")).usesTotalPages());
    }

    void textTemplateParts()
    {
        const TextTemplate t
            = TextTemplate::parse(QStringLiteral("[[注]] 合计：[SUM(d.\"a\", D1)] 元 [IIF(Page# > 1, ']', '')]"));
        // The parts alternate: a literal, an expression, a literal, an expression.
        QCOMPARE(t.parts().size(), 4);
        QCOMPARE(t.parts()[0].literal, QStringLiteral("[注] 合计："));
        QVERIFY(!t.parts()[1].expression.isNull());
        QCOMPARE(t.parts()[2].literal, QStringLiteral(" 元 "));
        QCOMPARE(t.parts()[3].expression.text(), QStringLiteral("IIF(Page# > 1, ']', '')"));
        QVERIFY(t.hasAggregates());
        QVERIFY(!t.usesTotalPages());
        // A lone "]" outside any expression is plain text, so there are no expressions.
        QVERIFY(!TextTemplate::parse(QStringLiteral("plain ] text")).hasExpressions());
    }

    // What is left after folding depends only on the page total.
    void foldingLeavesOnlyThePageTotal()
    {
        const FunctionRegistry functions = fullRegistry();
        RowContext row(functions);
        row.fields = {{QStringLiteral("d.name"), QStringLiteral("甲")}};
        const Expression e = Expression::parse(
            QStringLiteral("d.\"name\" + ' 第' + Page# + '页/共' + TotalPages# + '页' + IIF(Page# = 2, '!', 1 / 0)"), &functions);
        // Folding evaluates against the current row everything except TotalPages#. That covers the
        // field, Page# as 2, and the IIF, which picks '!' without touching 1 / 0.
        const ExprPtr folded = foldExceptTotalPages(*e.root(), row);
        row.fields.clear(); // the row is gone by the time the total is known
        // The result still shows page 2, proving Page# was folded rather than read again.
        row.page = 99;
        row.totalPages = 7;
        // Only TotalPages# is read late, giving 7.
        QCOMPARE(evaluate(*folded, row).toString(), QStringLiteral("甲 第2页/共7页!"));
    }

    void registry()
    {
        const FunctionRegistry r = fullRegistry();
        // inCategory returns functions in the order they were registered, which the index checks
        // below rely on.
        const auto words = r.inCategory(QStringLiteral("澄屿函数"));
        QCOMPARE(words.size(), 4);
        const QStringList names = {QStringLiteral("FloatToCnMoney"), QStringLiteral("DateToCnYear"),
            QStringLiteral("DateToCnMonth"), QStringLiteral("DateToCnDate")};
        const QStringList descriptions = {QStringLiteral("人民币大写金额转换函数"), QStringLiteral("中国大写年份转换函数"),
            QStringLiteral("中国大写月份转换函数"), QStringLiteral("中国大写日数转换函数")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(words[i]->name, names[i]);
            QCOMPARE(words[i]->description, descriptions[i]);
            // Each of the four word functions takes exactly one argument.
            QCOMPARE(words[i]->minArgs, 1);
            QCOMPARE(words[i]->maxArgs, 1);
        }
        QCOMPARE(words[0]->declaration, QStringLiteral("function FloatToCnMoney(AFloat: Double): string"));
        QCOMPARE(words[1]->declaration, QStringLiteral("function DateToCnYear(ADate: TDateTime): string"));
        // find ignores case and returns the same entry pointer.
        QCOMPARE(r.find(QStringLiteral("DATETOCNMONTH")), words[2]);
        QVERIFY(r.categories().contains(QStringLiteral("澄屿函数")));
        const ReportFunction* copy = r.find(QStringLiteral("copy"));
        QCOMPARE(copy->minArgs, 3);
        QCOMPARE(r.find(QStringLiteral("Round"))->minArgs, 1);
        QCOMPARE(r.find(QStringLiteral("Round"))->maxArgs, 2);

        // Without the word functions their calls do not parse, and registering again replaces.
        FunctionRegistry plain = FunctionRegistry::standard();
        QVERIFY_THROWS_EXCEPTION(ExpressionError, Expression::parse(QStringLiteral("FloatToCnMoney(1)"), &plain));
        plain.addFunction(QStringLiteral("function Twice(X: Double): Double"), QStringLiteral("测试"), QStringLiteral("两倍"),
            [](const QString&, const QVariantList& a) { return a[0].toDouble() * 2; });
        // A second registration whose name differs only in case replaces the first. The category
        // keeps one entry, and call uses the two-argument version: 3 * 4 = 12.
        plain.addFunction(QStringLiteral("function TWICE(X, Y: Double): Double"), QStringLiteral("测试"), QStringLiteral("两倍"),
            [](const QString&, const QVariantList& a) { return a[0].toDouble() * a[1].toDouble(); });
        QCOMPARE(plain.inCategory(QStringLiteral("测试")).size(), 1);
        QCOMPARE(plain.call(QStringLiteral("twice"), {3, 4}).toDouble(), 12.0);
        // After the replacement, one argument breaks the arity, and the call itself throws a
        // ReportError.
        QVERIFY_THROWS_EXCEPTION(ReportError, plain.call(QStringLiteral("twice"), {3}));
    }

    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("shown");
        QTest::newRow("grouping") << QVariant(1234567.891) << "#,##0.00"
                                  << "1,234,567.89";
        QTest::newRow("optional decimals") << QVariant(2.5) << "0.##"
                                           << "2.5";
        QTest::newRow("optional decimals whole") << QVariant(2.0) << "0.##"
                                                 << "2";
        // The minus sign goes before the currency prefix.
        QTest::newRow("prefix") << QVariant(-5) << "¥#,##0.00"
                                << "-¥5.00";
        // The sections are positive;negative;zero. The negative section shows the absolute value,
        // here inside parentheses.
        QTest::newRow("negative section") << QVariant(-3) << "0.00;(0.00);-"
                                          << "(3.00)";
        QTest::newRow("zero section") << QVariant(0) << "0.00;(0.00);-"
                                      << "-";
        // Half rounds up: 2.675 becomes 2.68, although the binary double lies just under 2.675.
        QTest::newRow("half cent up") << QVariant(2.675) << "0.00"
                                      << "2.68";
        // -0.001 rounds to zero and loses its sign.
        QTest::newRow("negative rounding to zero") << QVariant(-0.001) << "0.00"
                                                   << "0.00";
        // "%" multiplies by 100: 25.6 shows as 26.
        QTest::newRow("percent") << QVariant(0.256) << "0%"
                                 << "26%";
        QTest::newRow("date") << QVariant(QDate(2018, 5, 7)) << "yyyy年M月d日"
                              << "2018年5月7日";
        // A value that is not a number ignores a numeric pattern and shows as it is.
        QTest::newRow("text ignores") << QVariant(QStringLiteral("abc")) << "0.00"
                                      << "abc";
        QTest::newRow("null is empty") << QVariant() << "0.00"
                                       << "";
        // With an empty pattern, 0.1 + 0.2, whose double is 0.30000000000000004, shows as 0.3.
        QTest::newRow("default double") << QVariant(0.1 + 0.2) << ""
                                        << "0.3";
        // An empty pattern shows a date as yyyy-MM-dd.
        QTest::newRow("default date") << QVariant(QDate(2018, 5, 7)) << ""
                                      << "2018-05-07";
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, pattern);
        QFETCH(QString, shown);
        QCOMPARE(value::format(value, pattern), shown);
    }
};

QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"
