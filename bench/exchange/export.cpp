// Exporting a large list: 1,000,000 label rows with the 20 columns of their grid (texts,
// dates, amounts with two decimals and footer sums) from a list the grid has read one packet
// of, as the Export button finds it. The workbook against a bare libxlsxwriter loop in
// constant-memory mode writing the same cells straight from sqlite3_step (the least any
// exporter has to do), time and peak memory; then the other formats. Each export runs in a
// child process of its own, so that its peak memory is its own. Up to 100,000 rows also
// against openpyxl (write-only mode with lxml, the fastest it has, and its ordinary mode).
// Usage: bench_export [rows [runs]]   (default 1,000,000 rows, 3 runs of each workbook export)
//        bench_export --make FILE ROWS, then bench_export --child ours|bare FORMAT FILE OUT: one export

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
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace lumeno;
using namespace lumeno::bench;
using lumeno::exchange::ExportColumn;

namespace {

constexpr double kPeakTargetMiB = 100;

QList<ExportColumn> labelColumns(db::Database& db)
{
    QList<ExportColumn> columns = exchange::exportColumnsOfGrid(db, kLabelGrid);
    for (ExportColumn& c : columns)
        if (c.field.startsWith(QStringLiteral("LbNumber"))) {
            c.decimals = 2;
            c.sum = true;
        }
    return columns;
}

// The bare loop: the same cells read with sqlite3_step and handed to the library as they are.
void bareWrite(const QString& dbFile, const QList<ExportColumn>& columns, const QByteArray& path)
{
    const db::Table* table = db::Schema::account().table(QStringLiteral("TLabel"));
    std::vector<char> kinds; // 'd' date, 'n' number, 's' text
    std::string select = "SELECT ";
    for (int c = 0; c < columns.size(); ++c) {
        const db::Column* column = table->column(columns[c].field);
        const db::ColumnType type = column ? column->type : db::ColumnType::Text;
        kinds.push_back(type == db::ColumnType::Date                                                               ? 'd'
                : (type == db::ColumnType::Number || type == db::ColumnType::Int || type == db::ColumnType::Float) ? 'n'
                                                                                                                   : 's');
        select += (c ? ", " : "") + columns[c].field.toStdString();
    }
    select += " FROM TLabel ORDER BY LbID";
    sqlite3* sq = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &sq, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(sq, select.c_str(), -1, &st, nullptr);

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "标签打印");
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    const int n = int(columns.size());
    for (int c = 0; c < n; ++c) {
        worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), 80, nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), columns[c].caption.toUtf8().constData(), header);
    }
    std::vector<double> sums(size_t(n), 0);
    lxw_row_t row = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++row;
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_NULL)
                continue;
            switch (kinds[size_t(c)]) {
            case 'd': {
                lxw_datetime d{};
                std::sscanf(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), "%d-%d-%d", &d.year, &d.month, &d.day);
                worksheet_write_datetime(ws, row, lxw_col_t(c), &d, date);
                break;
            }
            case 'n': {
                const double v = sqlite3_column_double(st, c);
                sums[size_t(c)] += v;
                worksheet_write_number(ws, row, lxw_col_t(c), v, columns[c].decimals > 0 ? money : nullptr);
                break;
            }
            default:
                worksheet_write_string(ws, row, lxw_col_t(c), reinterpret_cast<const char*>(sqlite3_column_text(st, c)), nullptr);
                break;
            }
        }
    }
    char formula[64];
    for (int c = 0; c < n; ++c) {
        if (!columns[c].sum)
            continue;
        char col[8] = {0};
        lxw_col_to_name(col, lxw_col_t(c), LXW_FALSE);
        std::snprintf(formula, sizeof formula, "=SUM(%s2:%s%u)", col, col, unsigned(row + 1));
        worksheet_write_formula_num(ws, row + 1, lxw_col_t(c), formula, money, sums[size_t(c)]);
    }
    workbook_close(wb);
    sqlite3_finalize(st);
    sqlite3_close(sq);
}

// One export in this process: "ours" (the list as the Export button finds it) in a format,
// or "bare". Prints wall and processor microseconds and the peak resident KiB.
int child(const QString& mode, const QString& format, const QString& dbFile, const QString& out)
{
    db::Database db(db::ConnectionInfo::sqlite(dbFile), &db::Schema::account());
    db.open();
    const QList<ExportColumn> columns = labelColumns(db);
    const double c0 = cpuMicros();
    const auto t0 = std::chrono::steady_clock::now();
    if (mode == u"bare") {
        bareWrite(dbFile, columns, QFile::encodeName(out));
    } else {
        db::RecordSet rs(db);
        rs.setQuery(QStringLiteral("SELECT * FROM TLabel ORDER BY LbID"));
        rs.open(); // the first packet, as a list shows it
        if (rs.isFullyFetched())
            std::fprintf(stderr, "the list read all its %d rows at open: not what this benchmark measures\n", rs.recordCount());
        exchange::ExportOptions options;
        options.title = QStringLiteral("标签打印");
        options.footText = QStringLiteral("合计");
        options.footColumn = 0;
        exchange::writeExport(rs, columns, exchange::exportFormatOfFile(QStringLiteral("x.") + format), out, options);
    }
    const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuMicros() - c0;
    // The peak of this program image (VmHWM): getrusage's ru_maxrss would also count the
    // parent's resident memory at the fork that started this process.
    std::printf("%.0f %.0f %.0f\n", wall, cpu, peakResidentMiB() * 1024);
    return 0;
}

struct Run {
    double wall = 0; // microseconds
    double cpu = 0;
    double peakMiB = 0;
};

Run runChild(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::printf("child %s failed\n", qPrintable(args.join(u' ')));
        return {};
    }
    const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u' ');
    return {f.value(0).toDouble(), f.value(1).toDouble(), f.value(2).toDouble() / 1024.0};
}

Run medianOf(std::vector<Run> runs)
{
    Run m;
    auto median = [&](auto field) {
        std::sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) { return a.*field < b.*field; });
        return runs[runs.size() / 2].*field;
    };
    m.wall = median(&Run::wall);
    m.cpu = median(&Run::cpu);
    m.peakMiB
        = std::max_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.peakMiB < b.peakMiB; })->peakMiB;
    return m;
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

void dumpForPython(const QString& dbFile, const QString& file)
{
    db::Database db(db::ConnectionInfo::sqlite(dbFile), &db::Schema::account());
    db.open();
    const QList<ExportColumn> columns = labelColumns(db);
    db::RecordSet rs(db);
    rs.setQuery(QStringLiteral("SELECT * FROM TLabel ORDER BY LbID"));
    rs.setPacketRecords(0);
    rs.open();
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

void line(const char* name, const Run& r, const QString& file)
{
    std::printf("%-44s %9.1f s wall %9.1f s processor %7.1f MiB peak %8.1f MiB file\n", name, r.wall / 1e6, r.cpu / 1e6,
        r.peakMiB, QFileInfo(file).size() / 1048576.0);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == u"--child")
        return child(args.value(2), args.value(3), args.value(4), args.value(5));
    if (args.value(1) == u"--make") { // an account set of the benchmark's data, to look into one export
        createAccountSet(args.value(2));
        fillLabels(args.value(2), args.value(3).toInt());
        return 0;
    }

    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    createAccountSet(file);
    fillLabels(file, rows);
    std::printf("rows: %d, columns: 20 (%lld cells), each export in a child process\n", rows, qlonglong(rows) * 20);

    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    const QString bare = dir.filePath(QStringLiteral("bare.xlsx"));
    std::vector<Run> oursRuns;
    std::vector<Run> bareRuns;
    // Alternating, so that a change in the machine's load touches both alike.
    for (int r = 0; r < runs; ++r) {
        oursRuns.push_back(runChild({QStringLiteral("ours"), QStringLiteral("xlsx"), file, ours}));
        bareRuns.push_back(runChild({QStringLiteral("bare"), QStringLiteral("xlsx"), file, bare}));
    }
    const Run oursTime = medianOf(oursRuns);
    const Run bareTime = medianOf(bareRuns);
    std::printf("(medians of %d runs; peak: the highest of the runs)\n", runs);
    line("export to .xlsx (list read one packet)", oursTime, ours);
    line("bare libxlsxwriter loop over sqlite3_step", bareTime, bare);
    report(QStringLiteral("rows per second (export to .xlsx, wall)"), rows / (oursTime.wall / 1e6), QStringLiteral("rows/s"));
    // Ratios on processor time too: the machine is shared, and the wall clock moves with its load.
    ratio(QStringLiteral("export / bare libxlsxwriter (processor)"), oursTime.cpu, bareTime.cpu, 1.5);
    ratio(QStringLiteral("export / bare libxlsxwriter (wall)"), oursTime.wall, bareTime.wall, 1.5);
    std::printf("%-55s %12.1f MiB  (target < %.0f MiB: %s)\n", "peak resident of the .xlsx export", oursTime.peakMiB,
        kPeakTargetMiB, oursTime.peakMiB < kPeakTargetMiB ? "met" : "NOT met");
    QFile::remove(bare);

    std::printf("the other formats (1 run each):\n");
    for (const char* format : {"csv", "htm", "rtf", "txt"}) {
        const QString out = dir.filePath(QStringLiteral("ours.") + QLatin1String(format));
        const Run r = runChild({QStringLiteral("ours"), QLatin1String(format), file, out});
        line(qPrintable(QStringLiteral("export to .%1").arg(QLatin1String(format))), r, out);
        QFile::remove(out);
    }

    if (rows > 100000) {
        std::printf("openpyxl comparison skipped above 100,000 rows (its data is loaded whole)\n");
        return 0;
    }
    const QString json = dir.filePath(QStringLiteral("rows.json"));
    dumpForPython(file, json);
    // openpyxl's fastest mode (write-only, with lxml), and the ordinary one most scripts use.
    auto openpyxl = [&](const QString& mode) {
        const QStringList py
            = runPython(QString::fromUtf8(kOpenpyxlWrite), {json, dir.filePath(QStringLiteral("openpyxl.xlsx")), mode})
                  .split(u' ');
        return Timing{py.value(0).toDouble() * 1e6, py.value(1).toDouble() * 1e6};
    };
    const Timing pyTime = openpyxl(QStringLiteral("write-only"));
    const Timing pyPlainTime = openpyxl(QStringLiteral("ordinary"));
    if (pyTime.cpu > 0) {
        for (const auto& [name, speedup] : {std::pair{"speed-up over openpyxl write-only (processor)", pyTime.cpu / oursTime.cpu},
                 std::pair{"speed-up over openpyxl write-only (wall)", pyTime.wall / oursTime.wall},
                 std::pair{"speed-up over openpyxl ordinary (processor)", pyPlainTime.cpu / oursTime.cpu}})
            std::printf("%-55s %12.2fx  (target >= 5.0x: %s)\n", name, speedup, speedup >= 5 ? "met" : "NOT met");
    } else {
        std::printf("openpyxl run failed (is python3-openpyxl installed for /usr/bin/python3?)\n");
    }
    return 0;
}
