// The default quote template on a quote of 1,000 items: preparing the pages and writing the
// PDF, against a bare loop that draws the same text lines with QPainter into a QPdfWriter.
// Usage: bench_report [items]   (default 1,000)

#include "bench/BenchSupport.h"
#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportPainter.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace lumeno::reports;
using namespace lumeno::bench;

namespace {

// kGoods and kSpecs are both indexed by i % 6, so each goods name always comes with the same spec.
const char* const kGoods[] = {"低压配电柜", "电流互感器", "槽式桥架", "塑壳断路器", "交流接触器", "高压开关柜"};
const char* const kSpecs[] = {"800x600x2200", "0.5级 600/5", "200x100", "3P 250A", "3P 95A", "1000x800x2200"};

// A dataset of one row: the fields and their values in pairs.
std::shared_ptr<MemoryDataset> record(const QList<std::pair<const char*, QVariant>>& fields)
{
    // Names and values are collected in the given order, so position n of the row belongs to field
    // n.
    QStringList names;
    QVariantList values;
    for (const auto& [name, value] : fields) {
        names << QString::fromLatin1(name);
        values << value;
    }
    // A dataset with exactly one row.
    return std::make_shared<MemoryDataset>(names, QList<QVariantList>{values});
}

void bindQuote(ReportEngine& engine, int items)
{
    // The quote header: one row, with the later paragraphs and the memo left empty.
    engine.bindDataset(QStringLiteral("报价列表"),
        record({{"QuoACode", QStringLiteral("DBJ0000001")}, {"QuoDate", QDate(2026, 3, 2)}, {"QuoVDate", QDate(2026, 4, 1)},
            {"QuoTitle", QStringLiteral("配电工程")}, {"ClientName", QStringLiteral("杭州电力工程有限公司")},
            {"ClientContact", QStringLiteral("刘洋")}, {"ClientContactMP", QStringLiteral("13900000000")},
            {"ClientTel", QStringLiteral("0571-88000000")}, {"ClientFax", QStringLiteral("0571-88000001")},
            {"ClientAddress", QStringLiteral("杭州市西湖区文三路 100 号")}, {"Quoter", QStringLiteral("陈静")},
            {"QuoOperation", QStringLiteral("王芳")}, {"QuoCoin", QStringLiteral("人民币")},
            {"QuoCoinSign", QStringLiteral("￥")}, {"QuoDeliverMode", QStringLiteral("送货上门")},
            {"QuoDeliverPlace", QStringLiteral("需方仓库")}, {"QuoPayMode", QStringLiteral("银行转账")},
            {"QuoPayPlace", QStringLiteral("苏州")}, {"QuoParagraph01", QStringLiteral("4. 以上价格含税及运费。")},
            {"QuoParagraph02", QString()}, {"QuoParagraph03", QString()}, {"QuoMemo", QString()}}));
    // One row per item, with its values in the column order named in the dataset below.
    QList<QVariantList> rows;
    for (int i = 0; i < items; ++i) {
        // The % is taken before the division: (i * 7919) % 20000 lies between 0 and 19999, so
        // prices run from 100 to 2099.9. For i = 3: 23757 % 20000 = 3757, and 375.7 + 100 gives
        // 475.7.
        const double price = 100 + (i * 7919) % 20000 / 10.0;
        // Quantities cycle from 1 to 20; the money column is price times quantity.
        const int number = 1 + i % 20;
        rows << QVariantList{QStringLiteral("DBJ0000001"), i + 1, QString::fromUtf8(kGoods[i % 6]),
            QStringLiteral("项目%1").arg(i + 1), QString::fromUtf8(kSpecs[i % 6]), QStringLiteral("M%1").arg(i % 90),
            i % 3 ? QStringLiteral("只") : QStringLiteral("台"), price, number, price * number};
    }
    // Ten column names, matching the ten values of each row built above.
    engine.bindDataset(QStringLiteral("报价项目"),
        std::make_shared<MemoryDataset>(
            QStringList{QStringLiteral("QuosACode"), QStringLiteral("QuosItemID"), QStringLiteral("GoodsName"),
                QStringLiteral("QuosGoodsName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel"),
                QStringLiteral("GoodsUnits"), QStringLiteral("QuosPrice"), QStringLiteral("QuosNumber"),
                QStringLiteral("QuosMoney")},
            rows));
    // The company record; the logo is a null QVariant.
    engine.bindDataset(QStringLiteral("企业资料"),
        record({{"CoCnName", QStringLiteral("青岚机电设备有限公司")},
            {"CoEnName", QStringLiteral("Qinglan Electromechanical Equipment Co., Ltd.")},
            {"CoCnAddress", QStringLiteral("江苏省苏州市高新区青岚路88号")}, {"CoTel", QStringLiteral("0512-60000000")},
            {"CoFax", QStringLiteral("0512-60000001")}, {"CoEmail", QStringLiteral("sales@example.com")},
            {"CnCnLogo", QVariant()}}));
    // The operator record: a name and an empty mobile number.
    engine.bindDataset(
        QStringLiteral("操作员资料"), record({{"OperatorName", QStringLiteral("Admin")}, {"OperatorMP", QString()}}));
}

// The baseline: every text line of the prepared pages drawn at its place, one font per text,
// into a PDF of the same pages; no layout, no frames, no expressions.
void bareLoop(const PreparedReport& prepared, const QString& path)
{
    QPdfWriter writer(path);
    // 1200 dots per inch, so a millimetre is 1200 / 25.4, about 47.24 device units.
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    const double pxPerMm = 1200 / 25.4;
    // This reduces to 1200 / logicalDpiY; point sizes are scaled by this factor before drawing.
    const double zoom = pxPerMm * 25.4 / writer.logicalDpiY();
    for (int p = 0; p < prepared.pageCount(); ++p) {
        // A new page only before the second page and each one after it, since the writer already
        // starts with a first page.
        if (p > 0)
            writer.newPage();
        for (const PagePrimitive& item : prepared.pages[p].items) {
            // Only text primitives are drawn; every other kind is skipped.
            if (item.kind != PagePrimitive::Kind::Text)
                continue;
            QFont f = item.font;
            f.setPointSizeF(item.font.pointSizeF() * zoom);
            painter.setFont(f);
            for (const TextLine& l : item.lines)
                painter.drawText(l.origin * pxPerMm, l.text);
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Defaults to the offscreen platform so the bench runs without a display; a platform set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 1000;
    // The template is read from the compiled-in resources; without it the bench exits with 1.
    QFile file(QStringLiteral(":/lumeno/reports/报价单.lrx"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the default quote template is not compiled in\n");
        return 1;
    }
    ReportEngine engine;
    // Registered on the engine's function table, where the template's expressions can find them.
    registerCnWordFunctions(engine.functions());
    engine.setTemplate(ReportTemplate::fromXml(file.readAll()));
    bindQuote(engine, items);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("quote.pdf"));
    const QString bare = dir.filePath(QStringLiteral("bare.pdf"));

    // This first round of prepare, write and bare drawing is untimed. Its pages are also the ones
    // counted below.
    PreparedReport prepared = engine.prepare(); // warm the fonts and the caches
    writePdf(prepared, pdf);
    bareLoop(prepared, bare);
    int lines = 0;
    // Counts the text lines of all pages, which is the work the baseline draws.
    for (const PreparedPage& page : prepared.pages) {
        for (const PagePrimitive& item : page.items)
            lines += item.kind == PagePrimitive::Kind::Text ? int(item.lines.size()) : 0;
    }
    std::printf("quote of %d items: %d pages, %d text lines, %d warnings\n", items, prepared.pageCount(), lines,
        int(prepared.warnings.size()));

    constexpr int kRuns = 5;
    // Each run replaces prepared, so the write timing below uses pages from the latest prepare.
    const double prepare = medianMicros(kRuns, [&] { prepared = engine.prepare(); });
    const double write = medianMicros(kRuns, [&] { writePdf(prepared, pdf); });
    // Prepares and writes in one go, without keeping the pages.
    const double both = medianMicros(kRuns, [&] { writePdf(engine.prepare(), pdf); });
    const double baseline = medianMicros(kRuns, [&] { bareLoop(prepared, bare); });
    report(QStringLiteral("prepare the pages"), prepare / 1000, QStringLiteral("ms"));
    report(QStringLiteral("write the PDF"), write / 1000, QStringLiteral("ms"));
    report(QStringLiteral("prepare and write the PDF"), both / 1000, QStringLiteral("ms"));
    report(QStringLiteral("baseline: the same text lines drawn into a PDF"), baseline / 1000, QStringLiteral("ms"));
    // The size of quote.pdf as last written by the combined runs.
    report(QStringLiteral("PDF size"), QFile(pdf).size() / 1024.0, QStringLiteral("KiB"));
    report(QStringLiteral("peak resident memory"), peakResidentMiB(), QStringLiteral("MiB"));
    ratio(QStringLiteral("prepare and write / baseline"), both, baseline, 3.0);
    return 0;
}
