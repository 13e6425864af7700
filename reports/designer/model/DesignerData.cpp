/*
 * Reads the print menus of DicPrint and builds the provider that hands each print ID its datasets.
 * SharedData opens the company and operator record sets and publishes both under the shared
 * dataset names. For each call, accountSetPrintData builds a PrintData for a print ID that has
 * sources, and a SharedData for -1 or any ID without them.
 */
#include "reports/designer/model/DesignerData.h"

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "reports/engine/PrintSources.h"
#include "reports/engine/ReportDataSources.h"

namespace lumeno::reports {

namespace {

// The two datasets every report may read, with the record sets behind them.
struct SharedData {
    // Both record sets are opened at once and read-only. The operator query binds the name and the
    // type 操作员, so a name with no such row gives an empty operator dataset.
    SharedData(db::Database& db, const QString& operatorName) : company(db), user(db)
    {
        company.setQuery(QStringLiteral("SELECT * FROM DicComp ORDER BY CompID"));
        company.setReadOnly(true);
        company.open();
        user.setQuery(
            QStringLiteral("SELECT OperatorCode, OperatorName, OperatorRole, OperatorDept, OperatorTel, OperatorFax, "
                           "OperatorMail, OperatorIM, OperatorMP, OperatorRemark FROM DicOperator WHERE OperatorName = ? "
                           "AND OperatorType = ?"),
            {operatorName, QStringLiteral("操作员")});
        user.setReadOnly(true);
        user.open();
        // Publishing happens after both sets are open, so consumers always see loaded rows.
        sources.publish(PrintData::companyDataset(), company);
        sources.publish(PrintData::operatorDataset(), user);
    }
    db::RecordSet company;
    db::RecordSet user;
    ReportDataSources sources;
};

} // namespace

QList<QPair<int, QString>> readPrintMenus(db::Database& db)
{
    db::RecordSet rs(db);
    rs.setQuery(QStringLiteral("SELECT PrintID, PrintName FROM DicPrint ORDER BY PrintID"));
    rs.setReadOnly(true);
    rs.setPacketRecords(0);
    rs.open();
    QList<QPair<int, QString>> menus;
    for (int row = 0; row < rs.recordCount(); ++row)
        menus.append({rs.value(row, 0).toInt(), rs.value(row, 1).toString()});
    return menus;
}

PrintDataProvider accountSetPrintData(db::Database& db, const QString& operatorName)
{
    // The database is captured by reference and operatorName by value. Each call builds its data
    // anew.
    return [&db, operatorName](int printId) -> std::shared_ptr<const ReportDataSources> {
        if (printId >= 0 && !printSources(printId).isEmpty()) {
            auto data = std::make_shared<PrintData>(db, printId, QList<PrintFilter>{}, operatorName);
            // The aliasing shared_ptr points at the sources but owns the whole PrintData. The
            // PrintData therefore lives as long as any holder of the returned pointer.
            return {data, &data->sources()};
        }
        auto shared = std::make_shared<SharedData>(db, operatorName);
        return {shared, &shared->sources};
    };
}

} // namespace lumeno::reports
