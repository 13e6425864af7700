#include "tests/fuzz/FuzzTargets.h"

#include "kernel/exchange/ExchangeError.h"
#include "kernel/exchange/Workbook.h"
#include "reports/engine/Expression.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportTemplate.h"

#include <QDir>
#include <QTemporaryFile>

namespace lumeno::fuzz {

namespace {

void xlsx(const QByteArray& data)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX.xlsx"));
    if (!file.open())
        return;
    file.write(data);
    file.close();
    try {
        const auto reader = exchange::WorkbookReader::open(file.fileName());
        const int sheets = int(reader->sheetNames().size());
        for (int s = 0; s < sheets; ++s) {
            reader->selectSheet(s);
            reader->lastRow();
            int row = 0;
            QVariantList values;
            for (int n = 0; n < 100000 && reader->nextRow(row, values); ++n)
                for (const QVariant& v : std::as_const(values))
                    exchange::WorkbookReader::cellText(v);
        }
    } catch (const exchange::ExchangeError&) {
    }
}

// Fields read as a huge number, so that arithmetic meets the edges of its range.
class Context : public reports::EvalContext {
public:
    QVariant fieldValue(const reports::ExprNode&) override { return 1e22; }
    QVariant variableValue(const reports::ExprNode&) override { return 1; }
    QVariant aggregateValue(const reports::ExprNode&) override { return -1; }
    QVariant callFunction(const reports::ExprNode&, const QVariantList& args) override { return args.value(0); }
};

void expression(const QByteArray& data)
{
    try {
        const reports::Expression e = reports::Expression::parse(QString::fromUtf8(data));
        if (!e.isNull()) {
            Context context;
            reports::evaluate(*e.root(), context);
        }
    } catch (const reports::ReportError&) {
    }
}

void templ(const QByteArray& data)
{
    try {
        reports::ReportTemplate::fromXml(data);
    } catch (const reports::ReportError&) {
    }
}

} // namespace

QStringList targets()
{
    return {QStringLiteral("xlsx"), QStringLiteral("expression"), QStringLiteral("template")};
}

bool runOne(const QString& target, const QByteArray& data)
{
    if (target == u"xlsx")
        xlsx(data);
    else if (target == u"expression")
        expression(data);
    else if (target == u"template")
        templ(data);
    else
        return false;
    return true;
}

} // namespace lumeno::fuzz
