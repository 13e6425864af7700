#pragma once
// A register (and its search form) described as data: table, prefix, grid and print IDs,
// authority codes, editors with their lists, required and copied fields, defaults, search
// criteria, and the ways a register differs from the common behaviour.

#include "kernel/db/RecordSet.h"
#include "kernel/session/Session.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumeno::forms {

struct EditorSpec {
    enum Kind { Text, Memo, Date, DateTime, Number, Combo, Check };
    enum List { NoList, OtherWithKeys, OtherWithoutKeys, Operators, Distinct, Partners };
    QString column;
    QString caption;
    Kind kind = Text;
    List list = NoList;
    QString listType; // the DicOther type of OtherWithKeys / OtherWithoutKeys
    bool plusButton = false; // date-time editors set to now by their button
    QString format; // numbers: "0.##"
    bool secret = false; // text shown as dots; never in grids or exports (a paper's password)
};

// How a search criterion is matched: contained in the column, the whole value, or an exact
// number (typed with either decimal separator, spaces and thousands separators).
enum class CriterionMatch { Contains, Whole, Number };

struct BaseDataItem {
    QString caption; // "用车类型"
    QString authority; // "O02Y02A2B08"
    QString otherType; // the DicOther type it edits
    QString title; // "用车登记管理 - [用车类型]"
    QString typeGroup; // set: the item opens the type tree editor of this DicType group instead
};

struct RegisterDescriptor {
    // identity
    QString table; // "TPrivateCar"
    QString prefix; // "PCar"
    QString formName; // "TfrmPrivateCar"
    QString pageCaption; // "用车登记"
    QString pageName; // "TsPrivateCar"
    QString moduleCode; // "O02Y02A2"
    int gridId = -1;
    int printId = -1;
    QString reportDataset; // "用车登记表"
    int billRuleId = 0; // set: numbers of that DicBill rule; otherwise the first rule of the table
    QString exportFileName;
    QString managementTitle; // "用车登记管理"

    // authority codes of the toolbar
    QString newCode, editCode, copyCode, deleteCode, auditCode, exportCode, printCode;

    QList<EditorSpec> editors;
    QList<BaseDataItem> baseData;
    QStringList required; // checked in this order
    QString requiredMessage;

    enum class CopyMode { Full, CheckOnly, CheckAndFlag, None };
    CopyMode copyMode = CopyMode::Full;
    QStringList copied;
    // register-specific defaults of a new record (after the standard ones)
    std::function<void(db::RecordSet& records, int row, const Session& session)> defaults;
    // The register's own behaviour when a field of the record being edited changes (the
    // cheque's amount in words): it may set other fields of the row, which the form then shows.
    std::function<void(db::RecordSet& records, int row, const QString& column)> changed;

    // detail lines, edited in a second grid below the record grid (empty table: none)
    struct Lines {
        QString table; // "TStockLists"
        QString linkColumn; // "SlCode": holds the header's code
        QString orderColumn; // "SlsID"
        int gridId = -1;
        QString reportDataset;
        // defaults of a line added in edit (after the link column)
        std::function<void(db::RecordSet& lines, int row, const Session& session)> defaults;
    } lines;
    bool hasLines() const { return !lines.table.isEmpty(); }

    // Import in place of Audit and Export (card and label registers): the Excel import of
    // the register's grid, behind this authority code
    bool hasImport = false;
    QString importCode;

    // differences from the common behaviour
    bool navigationInEdit = false;
    bool auditInEdit = false;
    bool deleteChecksEmptyCode = true;
    bool hasFind = true;
    bool hasAudit = true;
    bool hasExport = true;
    bool standardColumns = true;
    // The standard columns where they are not the prefix and the usual suffix (empty: prefix +
    // "Code", "Date", "Maker", "Auditor", "AuditDate").
    QString codeName, dateName, makerName, auditorName, auditDateName;

    // the companion search form
    QString searchFormName; // "TfrmSearchPrivateCar"
    QString searchCaption; // "查询用车登记记录"
    QString searchPageName; // "TsSearchPrivateCar"
    QString viewCode, searchExportCode, searchPrintCode, deptRecordsCode, allRecordsCode;
    QString searchExportFileName;
    QString searchReportDataset; // the result as its reports know it ("…查询结果"); empty: reportDataset
    // further names templates stored earlier read the result under
    QStringList searchReportAliases;
    QStringList searchCriteria; // in statement order, each matched as criterionMatch says
    QHash<QString, CriterionMatch> criterionMatch; // a criterion not named here: Contains
    QString enterCriterion; // the criterion whose Enter runs the search

    QString codeColumn() const { return named(codeName, "Code"); }
    QString dateColumn() const { return named(dateName, "Date"); }
    QString makerColumn() const { return named(makerName, "Maker"); }
    QString auditorColumn() const { return named(auditorName, "Auditor"); }
    QString auditDateColumn() const { return named(auditDateName, "AuditDate"); }
    CriterionMatch match(const QString& criterion) const { return criterionMatch.value(criterion, CriterionMatch::Contains); }
    QStringList secretColumns() const;
    QStringList standardColumnNames() const
    {
        return {codeColumn(), dateColumn(), makerColumn(), auditorColumn(), auditDateColumn()};
    }
    const EditorSpec* editor(const QString& column) const;

    // Throws DbError when the table or a named column is not in the schema description.
    void validate() const;

private:
    QString named(const QString& name, const char* suffix) const
    {
        return name.isEmpty() ? prefix + QLatin1String(suffix) : name;
    }
};

} // namespace lumeno::forms
