// Exporting a large list to an Excel workbook: 100,000 label rows with the 20 columns of
// their grid (texts, dates, amounts with two decimals and footer sums), against a bare
// libxlsxwriter loop writing the same cells from plain C data, and against openpyxl writing
// the same rows (write-only mode with lxml, the fastest it has, and its ordinary mode).
// Usage: bench_export [rows]   (default 100,000)

#include "bench/BenchSupport.h"
#include "bench/exchange/LabelData.h"
#include "kernel/db/RecordSet.h"
#include "kernel/exchange/ExportGrid.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace lumeno;
using namespace lumeno::bench;
using lumeno::exchange::ExportColumn;

namespace {

// The cells as plain C data, so that the bare loop measures the library alone.
struct PlainTable {
    int rows = 0;
    int columns = 0;
    std::vector<std::string> captions;
    std::vector<int> decimals;
    std::vector<char> kinds; // 's' text, 'n' number, 'd' date, '0' empty
    std::vector<double> numbers;
    std::vector<lxw_datetime> dates;
    std::vector<size_t> textAt; // offset into the pool
    std::string pool;
    std::vector<double> sums;
};

PlainTable plainCopy(db::RecordSet& rs, const QList<ExportColumn>& columns)
{
    PlainTable t;
    t.rows = rs.recordCount();
    t.columns = int(columns.size());
    QList<int> fields;
    for (const ExportColumn& c : columns) {
        t.captions.push_back(c.caption.toStdString());
        t.decimals.push_back(c.decimals);
        fields << rs.fieldIndex(c.field);
    }
    const size_t cells = size_t(t.rows) * size_t(t.columns);
    t.kinds.resize(cells);
    t.numbers.resize(cells);
    t.dates.resize(cells);
    t.textAt.resize(cells);
    t.sums.assign(t.columns, 0);
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns; ++c) {
            const size_t i = size_t(r) * size_t(t.columns) + size_t(c);
            const QVariant v = rs.value(r, fields[c]);
            if (v.isNull()) {
                t.kinds[i] = '0';
            } else if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                t.kinds[i] = 'd';
                t.dates[i] = lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0};
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
                t.kinds[i] = 'n';
                t.numbers[i] = v.toDouble();
                t.sums[c] += v.toDouble();
            } else {
                t.kinds[i] = 's';
                t.textAt[i] = t.pool.size();
                t.pool += v.toString().toStdString();
                t.pool.push_back('\0');
            }
        }
    }
    return t;
}

void bareWrite(const PlainTable& t, const char* path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path, &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "标签打印");
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    for (int c = 0; c < t.columns; ++c) {
        worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), 80, nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), t.captions[size_t(c)].c_str(), header);
    }
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns; ++c) {
            const size_t i = size_t(r) * size_t(t.columns) + size_t(c);
            switch (t.kinds[i]) {
            case 's':
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), t.pool.c_str() + t.textAt[i], nullptr);
                break;
            case 'n':
                worksheet_write_number(
                    ws, lxw_row_t(r + 1), lxw_col_t(c), t.numbers[i], t.decimals[size_t(c)] > 0 ? money : nullptr);
                break;
            case 'd': {
                lxw_datetime d = t.dates[i];
                worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c), &d, date);
                break;
            }
            default:
                break;
            }
        }
    }
    char formula[64];
    for (int c = 0; c < t.columns; ++c) {
        if (t.decimals[size_t(c)] > 0) {
            char col[8] = {0};
            lxw_col_to_name(col, lxw_col_t(c), LXW_FALSE);
            std::snprintf(formula, sizeof formula, "=SUM(%s2:%s%d)", col, col, t.rows + 1);
            worksheet_write_formula_num(ws, lxw_row_t(t.rows + 1), lxw_col_t(c), formula, money, t.sums[size_t(c)]);
        }
    }
    workbook_close(wb);
}

// The same loop taking its values straight from the record set: what reading the rows
// costs any exporter, before any formatting of its own.
void bareWriteFromRows(db::RecordSet& rs, const QList<ExportColumn>& columns, const char* path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path, &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "标签打印");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    QList<int> fields;
    for (int c = 0; c < columns.size(); ++c) {
        fields << rs.fieldIndex(columns[c].field);
        worksheet_write_string(ws, 0, lxw_col_t(c), columns[c].caption.toUtf8().constData(), nullptr);
    }
    for (int r = 0; r < rs.recordCount(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = rs.value(r, fields[c]);
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c), &dt, date);
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) {
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), columns[c].decimals ? money : nullptr);
            } else {
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
            }
        }
    }
    workbook_close(wb);
}

const char* kOpenpyxlWrite = R"PY(
import sys, json, time, datetime
from openpyxl import Workbook
data = json.load(open(sys.argv[1], encoding="utf-8"))
rows = [[datetime.date.fromisoformat(v["d"]) if isinstance(v, dict) else v for v in r] for r in data["rows"]]
write_only = sys.argv[3] == "write-only"
t0 = time.perf_counter()
c0 = time.process_time()
wb = Workbook(write_only=write_only)
ws = wb.create_sheet("标签打印") if write_only else wb.active
ws.append(data["header"])
for r in rows:
    ws.append(r)
wb.save(sys.argv[2])
print(time.perf_counter() - t0, time.process_time() - c0)
)PY";

void dumpForPython(db::RecordSet& rs, const QList<ExportColumn>& columns, const QString& file)
{
    QJsonArray header;
    for (const ExportColumn& c : columns)
        header.append(c.caption);
    QJsonArray rows;
    for (int r = 0; r < rs.recordCount(); ++r) {
        QJsonArray row;
        for (const ExportColumn& c : columns) {
            const QVariant v = rs.value(r, c.field);
            if (v.isNull())
                row.append(QJsonValue());
            else if (v.typeId() == QMetaType::QDate)
                row.append(QJsonObject{{"d", v.toDate().toString(Qt::ISODate)}});
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                row.append(v.toDouble());
            else
                row.append(v.toString());
        }
        rows.append(row);
    }
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(QJsonObject{{"header", header}, {"rows", rows}}).toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    createAccountSet(file);
    fillLabels(file, rows);

    db::Database db(db::ConnectionInfo::sqlite(file), &db::Schema::account());
    db.open();
    QList<ExportColumn> columns = exchange::exportColumnsOfGrid(db, kLabelGrid);
    for (ExportColumn& c : columns)
        if (c.field.startsWith(QStringLiteral("LbNumber"))) {
            c.decimals = 2;
            c.sum = true;
        }
    db::RecordSet rs(db);
    rs.setQuery(QStringLiteral("SELECT * FROM TLabel ORDER BY LbID"));
    rs.setPacketRecords(0);
    rs.open();
    std::printf("rows: %d, columns: %lld (%lld cells)\n", rs.recordCount(), qlonglong(columns.size()),
        qlonglong(rs.recordCount()) * columns.size());

    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    exchange::ExportOptions options;
    options.title = QStringLiteral("标签打印");
    options.footText = QStringLiteral("合计");
    options.footColumn = 0;
    const PlainTable plain = plainCopy(rs, columns);
    const QByteArray barePath = QFile::encodeName(dir.filePath(QStringLiteral("bare.xlsx")));
    const std::vector<Timing> times = alternate(5,
        {[&] { exchange::writeExport(rs, columns, exchange::ExportFormat::Excel, ours, options); },
            [&] { bareWrite(plain, barePath.constData()); }, [&] { bareWriteFromRows(rs, columns, barePath.constData()); }});
    const Timing oursTime = times[0];
    const Timing bareTime = times[1];
    const Timing rowsTime = times[2];

    const QString json = dir.filePath(QStringLiteral("rows.json"));
    dumpForPython(rs, columns, json);
    // openpyxl's fastest mode (write-only, with lxml), and the ordinary one most scripts use.
    auto openpyxl = [&](const QString& mode) {
        const QStringList py
            = runPython(QString::fromUtf8(kOpenpyxlWrite), {json, dir.filePath(QStringLiteral("openpyxl.xlsx")), mode})
                  .split(u' ');
        return Timing{py.value(0).toDouble() * 1e6, py.value(1).toDouble() * 1e6};
    };
    const Timing pyTime = openpyxl(QStringLiteral("write-only"));
    const Timing pyPlainTime = openpyxl(QStringLiteral("ordinary"));

    auto both = [](const char* name, const Timing& t) {
        std::printf("%-55s %9.1f ms wall %9.1f ms processor\n", name, t.wall / 1000, t.cpu / 1000);
    };
    both("ExportGrid to .xlsx (median of 5)", oursTime);
    both("bare libxlsxwriter loop, same cells (median of 5)", bareTime);
    both("bare loop reading the record set (median of 5)", rowsTime);
    both("openpyxl write-only mode, same rows (1 run)", pyTime);
    both("openpyxl ordinary mode, same rows (1 run)", pyPlainTime);
    report(QStringLiteral("rows per second (ExportGrid, wall)"), rows / (oursTime.wall / 1e6), QStringLiteral("rows/s"));
    report(QStringLiteral("workbook size"), QFileInfo(ours).size() / 1048576.0, QStringLiteral("MiB"));
    // Ratios on processor time: the machine is shared, and the wall clock moves with its load.
    ratio(QStringLiteral("ExportGrid / bare libxlsxwriter (processor)"), oursTime.cpu, bareTime.cpu, 1.5);
    ratio(QStringLiteral("ExportGrid / bare libxlsxwriter (wall)"), oursTime.wall, bareTime.wall, 1.5);
    if (pyTime.cpu > 0) {
        for (const auto& [name, speedup] : {std::pair{"speed-up over openpyxl write-only (processor)", pyTime.cpu / oursTime.cpu},
                 std::pair{"speed-up over openpyxl write-only (wall)", pyTime.wall / oursTime.wall},
                 std::pair{"speed-up over openpyxl ordinary (processor)", pyPlainTime.cpu / oursTime.cpu}})
            std::printf("%-55s %12.2fx  (target >= 5.0x: %s)\n", name, speedup, speedup >= 5 ? "met" : "NOT met");
    } else {
        std::printf("openpyxl run failed (is python3-openpyxl installed for /usr/bin/python3?)\n");
    }
    report(QStringLiteral("peak resident"), peakResidentMiB(), QStringLiteral("MiB"));
    return 0;
}
