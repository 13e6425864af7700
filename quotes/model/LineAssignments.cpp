#include "quotes/model/LineAssignments.h"

#include "kernel/db/Schema.h"

namespace lumeno::quotes {

using buildup::LineFormula;

namespace {

const QString kTable = QStringLiteral("TQuos");

// Kept by the program: the row's identity, its document, its parent item and its position.
const QStringList kKept
    = {QStringLiteral("QuosItemID"), QStringLiteral("QuosACode"), QStringLiteral("ItemID"), QStringLiteral("QuosShowID")};

struct Refusal {
    qsizetype at;
    QString reason;
};

const db::Table& table()
{
    const db::Table* t = db::Schema::account().table(kTable);
    Q_ASSERT(t);
    return *t;
}

bool isNumber(const db::Column& c)
{
    switch (c.type) {
    case db::ColumnType::Id:
    case db::ColumnType::Int:
    case db::ColumnType::BigInt:
    case db::ColumnType::Number:
    case db::ColumnType::Float:
        return true;
    default:
        return false;
    }
}

// The blanks and the name characters of the expression grammar.
bool blank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool nameCharacter(QChar c, bool first)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || (!first && u >= u'0' && u <= u'9');
}

// A number column of the row as the statement reads it: a decimal on both engines (SQLite
// keeps a whole value of a number column as an integer and would divide it as one: 5 / 4 = 1
// where the server says 1.25).
std::optional<QString> numberColumn(const QString& identifier)
{
    const db::Column* c = table().column(identifier);
    if (!c || !isNumber(*c))
        return std::nullopt;
    return QStringLiteral("(%1 * 1.0)").arg(c->name);
}

} // namespace

const LineFormula::Names& LineAssignments::names()
{
    static const LineFormula::Names names{numberColumn,
        QStringLiteral("表体计算公式只能使用本行的数值列（如 QuosPrice、QuosNumber、QuosNumber01…QuosNumber20）、数字、"
                       "+ - * /、比较、CASE WHEN、IIF 和函数 ROUND、ABS、MIN、MAX、COALESCE、CAST"),
        QStringLiteral("本行的数值列"), QStringLiteral("QuosNumber")};
    return names;
}

LineAssignments LineAssignments::parse(const QString& text)
{
    LineAssignments out;
    out.m_text = text;
    const qsizetype n = text.size();
    auto skipBlanks = [&](qsizetype i) {
        while (i < n && blank(text[i]))
            ++i;
        return i;
    };
    try {
        qsizetype i = skipBlanks(0);
        while (i < n) {
            const qsizetype targetAt = i;
            while (i < n && nameCharacter(text[i], i == targetAt))
                ++i;
            if (i == targetAt)
                throw Refusal{targetAt, QStringLiteral("此处应为要赋值的列名（例如 QuosMoney = QuosPrice * QuosNumber）")};
            const QString target = text.mid(targetAt, i - targetAt);
            const db::Column* column = table().column(target);
            if (!column)
                throw Refusal{targetAt, QStringLiteral("表 %1 中没有列“%2”").arg(kTable, target)};
            if (kKept.contains(column->name, Qt::CaseInsensitive) || column->key || column->type == db::ColumnType::Id)
                throw Refusal{targetAt,
                    QStringLiteral("列“%1”由程序维护（项目的标识、单据编号、所属项目或显示顺序），计算公式不能给它赋值")
                        .arg(column->name)};
            if (!isNumber(*column))
                throw Refusal{targetAt, QStringLiteral("列“%1”不是数值列，计算公式只能给数值列赋值").arg(column->name)};
            if (out.columns().contains(column->name))
                throw Refusal{targetAt, QStringLiteral("列“%1”已经赋过值，每列只能赋值一次").arg(column->name)};
            i = skipBlanks(i);
            if (i >= n || text[i] != u'=' || (i + 1 < n && text[i + 1] == u'='))
                throw Refusal{i, QStringLiteral("列名“%1”之后应为“=”").arg(target)};
            ++i;
            // The expression runs to the next comma outside brackets. Every character but
            // those commas goes through the grammar, which refuses quotes and comments: a
            // comma hidden in one cannot make a piece pass that should not.
            const qsizetype expressionAt = i;
            int depth = 0;
            while (i < n && !(depth == 0 && text[i] == u',')) {
                if (text[i] == u'(')
                    ++depth;
                else if (text[i] == u')')
                    --depth;
                ++i;
            }
            const LineFormula expression = LineFormula::parse(text.mid(expressionAt, i - expressionAt), names());
            if (!expression.isValid())
                throw Refusal{expressionAt + expression.position(), expression.reason()};
            out.m_assignments.append({column->name, expression});
            if (i < n) {
                const qsizetype comma = i;
                i = skipBlanks(i + 1);
                if (i == n)
                    throw Refusal{comma, QStringLiteral("“,”之后缺少赋值")};
            }
        }
    } catch (const Refusal& r) {
        out.m_assignments.clear();
        out.m_position = r.at;
        out.m_problem = QStringLiteral("第%1个字符起：%2").arg(r.at + 1).arg(r.reason);
    }
    return out;
}

QStringList LineAssignments::columns() const
{
    QStringList out;
    for (const auto& assignment : m_assignments)
        out << assignment.first;
    return out;
}

QString LineAssignments::setClause(db::Engine engine) const
{
    QStringList out;
    for (const auto& [column, expression] : m_assignments)
        out << column + QStringLiteral(" = ") + expression.sql(engine);
    return out.join(QStringLiteral(", "));
}

} // namespace lumeno::quotes
