/*
 * Fills the print rows of the build-up lines with how each line's amount came about, and reads one
 * quote's lines into a read-only record set that carries those texts. Each build-up row (PcID) is
 * evaluated once through the calculator and rolled back. The result is shared by all of its line
 * rows, and a failure is kept as its message. Registration hooks the filling into every print of
 * the build-up lines dataset.
 */
#include "quotes/buildup/model/BuildUpPrint.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "quotes/buildup/model/BuildUpCalculator.h"
#include "reports/engine/PrintSources.h"

#include <QHash>

#include <cmath>

namespace lumeno::quotes::buildup {

void explainBuildUpLines(db::Database& db, db::RecordSet& rows)
{
    const int pcField = rows.fieldIndex(QStringLiteral("PcID"));
    const int lineField = rows.fieldIndex(QStringLiteral("LineNo"));
    // A dataset without PcID, LineNo or LineExplanation is left as it is, with nothing to fill.
    if (pcField < 0 || lineField < 0 || rows.fieldIndex(QStringLiteral("LineExplanation")) < 0)
        return;
    rows.fetchAll();
    Calculator calculator(db);
    QHash<QString, Evaluation> evaluations;
    QHash<QString, QString> failures;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QVariant pcId = rows.value(r, pcField);
        const QString key = pcId.toString();
        // Several print rows share one PcID, one per line, so each PcID is evaluated at most once.
        // A failure is remembered too, so it is not retried for every line.
        if (!evaluations.contains(key) && !failures.contains(key)) {
            try {
                evaluations.insert(key, calculator.whatIf(pcId, {}));
            } catch (const db::DbError& e) {
                failures.insert(key, QStringLiteral("无法计算：") + e.message());
            }
        }
        // This starts as the failure text. It stays empty when the evaluation has no step for this
        // line.
        QString text = failures.value(key);
        const int line = rows.value(r, lineField).toInt();
        if (const auto it = evaluations.constFind(key); it != evaluations.cend())
            for (const LineStep& step : it->steps)
                if (step.line == line) {
                    text = step.text();
                    // A row not worked out since its formulas or values changed says so.
                    const QVariant stored = rows.value(r, QStringLiteral("LineAmount"));
                    // Half a cent at two decimals: a stored 1600.00 against a step result of
                    // 1600.004 adds no note, but a stored 1599.99 against 1600.00 (difference
                    // 0.01) does.
                    if (std::abs(stored.toDouble() - step.result) >= 0.005)
                        text += QStringLiteral("（保存的金额为 %1，尚未按当前公式重新汇算）")
                                    .arg(QString::number(stored.toDouble(), 'f', 2));
                }
        rows.setStoredValue(r, QStringLiteral("LineExplanation"), text);
    }
}

void readBuildUpLines(db::Database& db, db::RecordSet& rows, const QString& quoteCode)
{
    rows.close();
    rows.setQuery(QStringLiteral("SELECT * FROM (") + reports::buildUpLinesSelect()
            + QStringLiteral(") b WHERE b.QuosACode = ? ORDER BY b.ItemID, b.LineNo"),
        {quoteCode});
    rows.setPacketRecords(0);
    rows.setReadOnly(true);
    rows.open();
    explainBuildUpLines(db, rows);
}

void registerBuildUpPrinting()
{
    reports::setPrintCompletion(QString::fromUtf8(reports::kBuildUpLinesDataset), &explainBuildUpLines);
}

} // namespace lumeno::quotes::buildup
