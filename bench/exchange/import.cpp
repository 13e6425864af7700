// Importing a large workbook: the 100,000-row, 20-column label workbook that the exporter
// writes, read and inserted into an empty label table through the grid's mapping (one
// transaction), against openpyxl's read-only load of the same workbook iterating every row.
// Usage: bench_import [rows]   (default 100,000)

#include "bench/BenchSupport.h"
#include "bench/exchange/LabelData.h"
#include "kernel/db/RecordSet.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/exchange/ImportExcel.h"
#include "kernel/exchange/Workbook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumeno;
using namespace lumeno::bench;

namespace {

const char* kOpenpyxlRead = R"PY(
import sys, time, openpyxl
t0 = time.perf_counter()
c0 = time.process_time()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
ws = wb.worksheets[0]
n = 0
for row in ws.iter_rows(values_only=True):
    n += 1
wb.close()
print(n, time.perf_counter() - t0, time.process_time() - c0)
)PY";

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

    // The workbook, as the exporter writes it from the label grid.
    const QString book = dir.filePath(QStringLiteral("labels.xlsx"));
    {
        db::RecordSet rs(db);
        rs.setQuery(QStringLiteral("SELECT * FROM TLabel ORDER BY LbID"));
        rs.setPacketRecords(0);
        rs.open();
        exchange::writeExport(rs, exchange::exportColumnsOfGrid(db, kLabelGrid), exchange::ExportFormat::Excel, book);
    }
    std::printf("workbook: %d rows, %.1f MiB\n", rows, QFileInfo(book).size() / 1048576.0);

    long long cells = 0;
    int imported = 0;
    const std::vector<Timing> times = alternate(3,
        {// Reading alone: open the workbook and walk every row.
            [&] {
                auto reader = exchange::WorkbookReader::open(book);
                reader->selectSheet(0);
                int row = 0;
                QVariantList values;
                cells = 0;
                while (reader->nextRow(row, values))
                    cells += values.size();
            },
            // The import: mapping by the grid's captions, then every row into the emptied table
            // (emptying a whole table is a truncation for SQLite, a few milliseconds).
            [&] {
                db.exec(QStringLiteral("DELETE FROM TLabel"));
                exchange::ImportMapping mapping(db, kLabelGrid);
                mapping.openWorkbook(book);
                mapping.mapByHeaders();
                imported = mapping.run().rows;
            }});
    const Timing readTime = times[0];
    const Timing importTime = times[1];

    const QStringList py = runPython(QString::fromUtf8(kOpenpyxlRead), {book}).split(u' ');
    const Timing pyTime{py.value(1).toDouble() * 1e6, py.value(2).toDouble() * 1e6};

    std::printf("cells read: %lld, rows imported: %d, rows in the table: %d\n", cells, imported,
        db.scalar(QStringLiteral("SELECT count(*) FROM TLabel")).toInt());
    auto both = [](const char* name, const Timing& t) {
        std::printf("%-55s %9.1f ms wall %9.1f ms processor\n", name, t.wall / 1000, t.cpu / 1000);
    };
    both("workbook reader alone, every row (median of 3)", readTime);
    both("ImportExcel into TLabel, one transaction (median of 3)", importTime);
    both("openpyxl read-only load, every row (1 run)", pyTime);
    report(QStringLiteral("rows per second (ImportExcel, wall)"), rows / (importTime.wall / 1e6), QStringLiteral("rows/s"));
    if (pyTime.cpu > 0) {
        // Processor time first: the machine is shared, and the wall clock moves with its load.
        for (const auto& [name, speedup] :
            {std::pair{"import speed-up over openpyxl's load (processor)", pyTime.cpu / importTime.cpu},
                std::pair{"import speed-up over openpyxl's load (wall)", pyTime.wall / importTime.wall}})
            std::printf("%-55s %12.2fx  (target >= 3.0x: %s)\n", name, speedup, speedup >= 3 ? "met" : "NOT met");
        std::printf("%-55s %12.2fx\n", "reader alone over openpyxl's load (processor)", pyTime.cpu / readTime.cpu);
    } else {
        std::printf("openpyxl run failed (is python3-openpyxl installed for /usr/bin/python3?)\n");
    }
    report(QStringLiteral("peak resident"), peakResidentMiB(), QStringLiteral("MiB"));
    return 0;
}
