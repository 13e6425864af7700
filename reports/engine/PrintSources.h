#pragma once
// The datasets each printable form publishes, by print ID, written as the statements that read
// them, so that a print-menu entry can be rendered without the form: batch printing and checks
// of the templates from the command line. The first dataset of a print ID is the form's own
// list; the others are its details, read for the rows of that list, the same list under the
// name its search form uses, or the list of another form printing with the same menu.

#include "reports/engine/ReportDataSources.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace lumeno::db {
class Database;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::reports {

struct PrintSource {
    QString name; // the dataset name templates use
    QString select; // SELECT ... FROM ... [WHERE ...], no ORDER BY; values as ? in `params`
    QVariantList params;
    QStringList tables; // the tables whose columns the statement returns
    QString order; // ORDER BY of the result's columns
    // A detail: its rows whose linkColumn is one of the masterColumn values of the list.
    QString linkColumn;
    QString masterColumn;
};

// What a statement cannot give, filled in after a dataset was read (texts the program works out,
// such as how each amount of a cost build-up came about). Registered by the module that knows
// how, by dataset name; PrintData applies it to every dataset of that name it reads.
using PrintCompletion = std::function<void(db::Database& db, db::RecordSet& rows)>;
void setPrintCompletion(const QString& dataset, PrintCompletion completion);
PrintCompletion printCompletion(const QString& dataset);

// The lines of the quotes' cost build-ups, one row per item and line (1 ... 11): PcID,
// QuosACode, ItemID, LineNo, LineCaption, LineSource, LineRate, LineAmount, LineRemark,
// LineHousing, and LineExplanation (empty: filled in by the dataset's completion).
QString buildUpLinesSelect();
inline constexpr const char* kBuildUpLinesDataset = "附加费用明细";

// Every print ID a form uses, ascending.
QList<int> printIds();
// The datasets of a print ID; empty for an ID no form uses.
QList<PrintSource> printSources(int printId);

// A condition on the form's list: a column of one of its tables equal to a value.
struct PrintFilter {
    QString column;
    QString value;
};

// One entry of a print menu as DicPrints holds it.
struct PrintEntry {
    int printId = 0;
    int mniID = 0;
    QString caption; // mniCaption
    QString fileName; // mniFr3Name
    QByteArray templateXml; // mniFr3file
    bool current = false; // mniCurrent: the record the form shows, not its whole list
};

// The entry of the menu; std::nullopt when the menu has none of that number. Throws DbError.
std::optional<PrintEntry> readPrintEntry(db::Database& db, int printId, int mniID);
// What is said when an entry cannot print: "报表“<caption>”（<file>）无法打印：<reason>".
QString cannotPrintText(const PrintEntry& entry, const QString& reason);

// The datasets of a print ID opened on an account set, with the company and operator records
// every report may read. The filter columns are checked against the schema and the values bound
// in the column's type; throws DbError naming a column that the list does not hold.
class PrintData {
public:
    PrintData(db::Database& db, int printId, const QList<PrintFilter>& filters = {}, const QString& operatorName = {});
    ~PrintData();
    PrintData(const PrintData&) = delete;
    PrintData& operator=(const PrintData&) = delete;

    const ReportDataSources& sources() const { return m_sources; }
    // Rows of the form's list after the filter.
    int listRows() const;

    static QString companyDataset() { return QStringLiteral("企业资料"); }
    static QString operatorDataset() { return QStringLiteral("操作员资料"); }

private:
    db::RecordSet& open(db::Database& db, const QString& sql, const QVariantList& params);

    QList<std::shared_ptr<db::RecordSet>> m_recordSets;
    ReportDataSources m_sources;
    db::RecordSet* m_list = nullptr;
};

} // namespace lumeno::reports
