/*
 * Checks expressions and texts with embedded expressions for the report designer against a
 * function registry and, optionally, a list of known datasets and their fields. Parse failures and
 * unknown dataset or field references become an ExpressionCheck carrying the reason and a 0-based
 * position, while a default-constructed check means success. The dataset list can be replaced
 * wholesale or extended from ReportDataSources, and name lookups ignore case. printIdForTemplate
 * picks the print ID whose sources best cover the datasets a template's bands read.
 */
#include "reports/designer/model/ExpressionCatalog.h"

#include "reports/engine/Expression.h"
#include "reports/engine/PrintSources.h"
#include "reports/engine/ReportDataSources.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportTemplate.h"

namespace lumeno::reports {

namespace {

// The stored position stays 0-based but the message shows it 1-based, so a fault at offset 4 reads
// as character 5.
ExpressionCheck fault(const QString& reason, int position)
{
    ExpressionCheck c;
    c.ok = false;
    c.reason = reason;
    c.position = position;
    c.message = QStringLiteral("%1（第 %2 个字符）").arg(reason).arg(position + 1);
    return c;
}

} // namespace

ExpressionCatalog::ExpressionCatalog() : m_functions(FunctionRegistry::standard())
{
    // Adds what registerCnWordFunctions registers on top of the standard set, so expressions may
    // call those functions too.
    registerCnWordFunctions(m_functions);
}

ExpressionCatalog::ExpressionCatalog(FunctionRegistry functions) : m_functions(std::move(functions)) { }

void ExpressionCatalog::addDatasets(const ReportDataSources& sources)
{
    // A name already in the catalog, compared without case, is skipped, so the first list that
    // supplied it keeps its fields; a name for which find returns null is skipped too.
    for (const QString& name : sources.names()) {
        if (dataset(name))
            continue;
        if (const std::shared_ptr<ReportDataset> d = sources.find(name))
            m_datasets << CatalogDataset{name, d->fieldNames()};
    }
}

// Linear case-insensitive search. The returned pointer points into m_datasets and may not outlive
// a later setDatasets or addDatasets.
const CatalogDataset* ExpressionCatalog::dataset(const QString& name) const
{
    for (const CatalogDataset& d : m_datasets) {
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

QList<CatalogVariable> ExpressionCatalog::variables()
{
    return {{QStringLiteral("Page#"), QStringLiteral("当前页号")}, {QStringLiteral("TotalPages#"), QStringLiteral("总页数")},
        {QStringLiteral("Line#"), QStringLiteral("数据行号")}, {QStringLiteral("Date"), QStringLiteral("当前日期")},
        {QStringLiteral("Time"), QStringLiteral("当前时间")}};
}

ExpressionCheck ExpressionCatalog::checkFields(const QList<const ExprNode*>& fields) const
{
    // With no datasets known nothing can be checked, so every reference passes.
    if (m_datasets.isEmpty())
        return {};
    // Stops at the first bad reference, so only one fault is reported even when several exist.
    for (const ExprNode* f : fields) {
        const CatalogDataset* d = dataset(f->dataset);
        if (!d)
            return fault(QStringLiteral("未知的数据集“%1”").arg(f->dataset), f->position);
        if (!d->fields.contains(f->field, Qt::CaseInsensitive))
            return fault(QStringLiteral("数据集“%1”中没有字段“%2”").arg(f->dataset, f->field), f->position);
    }
    return {};
}

ExpressionCheck ExpressionCatalog::checkExpression(const QString& expression) const
{
    // Whitespace-only input is a fault at offset 0 rather than something the parser has to handle.
    if (expression.trimmed().isEmpty())
        return fault(QStringLiteral("表达式是空的"), 0);
    try {
        const Expression e = Expression::parse(expression, &m_functions);
        return checkFields(e.fields());
    } catch (const ExpressionError& e) {
        return fault(e.reason(), e.position());
    } catch (const ReportError& e) {
        return fault(e.message(), 0);
    }
}

ExpressionCheck ExpressionCatalog::checkText(const QString& text) const
{
    try {
        const TextTemplate t = TextTemplate::parse(text, &m_functions);
        for (const TextTemplate::Part& part : t.parts()) {
            // A part with a null expression is literal text and has no fields to check.
            if (part.expression.isNull())
                continue;
            const ExpressionCheck c = checkFields(part.expression.fields());
            if (!c.ok)
                return c;
        }
        return {};
    } catch (const ExpressionError& e) {
        return fault(e.reason(), e.position());
    } catch (const ReportError& e) {
        return fault(e.message(), 0);
    }
}

// Counts, for each print ID, how many of its sources are datasets named by a band. Only a strictly
// larger count replaces the best, so on a tie the ID met earlier in printIds() wins; with no match
// at all, -1 is kept.
int printIdForTemplate(const ReportTemplate& reportTemplate)
{
    QStringList used;
    for (const Band& b : reportTemplate.bands) {
        if (!b.dataset.isEmpty() && !used.contains(b.dataset, Qt::CaseInsensitive))
            used << b.dataset;
    }
    int best = -1;
    int bestCount = 0;
    for (int id : printIds()) {
        int count = 0;
        for (const PrintSource& s : printSources(id)) {
            if (used.contains(s.name, Qt::CaseInsensitive))
                ++count;
        }
        if (count > bestCount) {
            best = id;
            bestCount = count;
        }
    }
    return best;
}

QString ExpressionCatalog::fieldReference(const QString& dataset, const QString& field)
{
    // For dataset A and field b the result is A."b".
    return dataset + QStringLiteral(".\"") + field + u'"';
}

} // namespace lumeno::reports
