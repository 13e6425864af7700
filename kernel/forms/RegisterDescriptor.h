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
    enum Kind { Text, Memo, Date, DateTime, Number, Combo, Check, Radio };
    enum List { NoList, OtherWithKeys, OtherWithoutKeys, Operators, Distinct, Partners };
    QString column;
    QString caption;
    Kind kind = Text;
    List list = NoList;
    QString listType; // the DicOther type of OtherWithKeys / OtherWithoutKeys
    bool plusButton = false; // date-time editors set to now by their button
    QString format; // numbers: "0.##"
    bool secret = false; // text shown as dots; never in grids or exports (a paper's password)
    QStringList items; // radio: the values stored, in button order
    QStringList itemCaptions; // radio: the buttons' captions (empty: the values)
    QString page; // the header page the editor is on (empty: "基本信息")
    bool refillWhileTyping = false; // combo: its list filled again on every change of its text
};

// A chooser beside an editor: rows of a table, the chosen one filling several fields of the
// record being edited (the bank accounts filling bank, account and number).
struct ChooserSpec {
    QString column; // the editor the button is attached to
    QString title; // "选择银行账户"
    QString table; // "TBankAccount"
    QStringList columns; // listed, in order
    QStringList captions;
    QList<QPair<QString, QString>> assign; // chooser column -> record column
    // Set: the grid configuration lays the list out (its columns, captions and widths) in
    // place of `columns` and `captions`, and every column of the table is read.
    int gridId = 0;
    // Set: the names of the types (DicType of that group) joined on this column, listed as
    // TypeName beside the type code.
    QString typeColumn;
    QString typeGroup;
};

// How a search criterion is matched: contained in the column, the whole value, or an exact
// number (typed with either decimal separator, spaces and thousands separators).
// Presence: "1" the column holds a value, "0" it is empty.
enum class CriterionMatch { Contains, Whole, Number, Presence };

// A criterion offered as a choice of buttons: their captions and the criterion text of each
// ("" for no condition).
// A partner criterion whose name, when it names exactly one client or supplier, fills that
// partner's bank and account criteria (and otherwise empties them).
// Further criteria filled the same way from the partner's own columns (`fills`: criterion <-
// TClient column, `constants`: criterion <- a fixed text), and emptied with them.
struct PartnerCriterion {
    QString column, bankColumn, accountColumn;
    QList<QPair<QString, QString>> fills;
    QList<QPair<QString, QString>> constants;
};

// A register's own command on its toolbar, offered in edit only: `record` changes fields of
// the record being edited (the form shows what it changed); `criteria`, when set, offers the
// same command on the search form over its criteria.
struct OwnAction {
    QString caption; // "交换 &O"
    QString name; // "btnExchange"
    QString icon;
    std::function<void(db::RecordSet& records, int row)> record;
    std::function<void(QHash<QString, QString>& criteria)> criteria;
};

struct CriterionChoice {
    QStringList captions;
    QStringList values;
};

// A date range of a search: "…始于："/"…止于：" over a date column of the record.
struct SearchDateRange {
    QString column;
    QString fromCaption, toCaption;
    bool lastThirtyDays = false; // set at the start: 30 days back to now; otherwise both empty
};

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
    QString listOrder; // the register list's order (empty: the date, newest first)
    bool listAllMakers = false; // the register lists every maker's records, not only the operator's
    int billRuleId = 0; // set: numbers of that DicBill rule; otherwise the first rule of the table
    QString exportFileName;
    QString managementTitle; // "用车登记管理"

    // authority codes of the toolbar
    QString newCode, editCode, copyCode, deleteCode, auditCode, exportCode, printCode;
    QString unauditCode; // set: unaudit has a code of its own (otherwise auditCode)
    // Audit under another name (a write-off: "核销 &A" / "反销 &A").
    QString auditCaption = QStringLiteral("审核 &A"), unauditCaption = QStringLiteral("反审 &A");
    QString auditWord = QStringLiteral("审核"); // in the message about a record changed meanwhile
    QString auditedEditMessage; // Edit of an audited record (empty: "单据已经被审核，不能进行编辑！")
    // set: Delete refuses an audited (or closed) record with this message
    QString auditedDeleteMessage;

    // A second state beside the audit: closing ("结案 &O" / "反结 &O"), the time of closing in
    // `column`. A closed record keeps its audit state.
    struct Closing {
        QString column;
        QString closeCode, reopenCode;
        QString auditRefused; // shown when Audit meets a closed record
        QString personColumn; // set: who closed it
        QString notAudited; // set: only an audited record is closed; shown otherwise
        bool locksRecord = false; // a closed record is neither edited nor deleted
    } closing;
    bool hasClosing() const { return !closing.column.isEmpty(); }
    QStringList readOnly; // editors read-only in both states beside the standard columns
    QList<ChooserSpec> choosers;
    QList<OwnAction> ownActions;
    // set: the captions of editors whose column the grid configuration of that grid names
    // are that caption followed by "：" (others keep theirs)
    int captionGridId = -1;

    QList<EditorSpec> editors;
    QList<BaseDataItem> baseData;
    QStringList required; // checked in this order
    QString requiredMessage;
    // Required numbers with their least value (a count of at least 1); refused with requiredMessage.
    QHash<QString, double> requiredMinimum;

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
        QHash<QString, QString> pickLists; // line column -> the DicOther type its list offers
        QString copyRowCaption; // set: the line grid's menu item appending a copy of the current line
    } lines;
    bool hasLines() const { return !lines.table.isEmpty(); }

    // Import in place of Audit and Export (card and label registers): the Excel import of
    // the register's grid, behind this authority code
    bool hasImport = false;
    QString importCode;

    // differences from the common behaviour
    bool navigationInEdit = false;
    bool auditInEdit = false;
    // false: a record with an empty code is deleted like any other (with no record at all
    // Delete still says there is nothing to delete)
    bool deleteChecksEmptyCode = true;
    bool copyBeforeEdit = false; // the toolbar reads New, Copy, Edit (otherwise New, Edit, Copy)
    bool hasFind = true;
    bool findInGrid = false; // Find goes to the record grid's search box (no search form)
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
    QHash<QString, CriterionChoice> criterionChoices; // criteria offered as buttons
    QList<PartnerCriterion> partnerCriteria;
    int searchGridId = -1, searchPrintId = -1; // the search's own (otherwise the register's)
    // The search lists a row per line of each record (a record without lines: one row).
    bool searchJoinsLines = false;
    // set: the department visibility compares this column of the record with the operator's
    // department (otherwise the maker's department)
    QString visibilityDeptColumn;
    QString enterCriterion; // the criterion whose Enter runs the search
    // Criteria whose editor differs from the register's (caption, list).
    QHash<QString, EditorSpec> criterionEditors;
    // The date ranges in statement order (empty: the register's date, the last 30 days).
    QList<SearchDateRange> searchDates;
    // set: a "+" button beside each date of the search empties it (no condition on that side)
    bool searchDateClearButtons = false;
    QString searchOrder; // the result's order (empty: the register's date, newest first)
    // set: an item of the group bar opening the search (beside the toolbar's Find)
    QString searchItemCaption;
    QList<SearchDateRange> dateRanges() const;
    QStringList enterCriteria; // further criteria whose Enter runs it
    // false: without the all-records right the operator sees only his own records (there is
    // no department level between)
    bool departmentLevel = true;
    bool searchShowsLines = false; // a grid of the selected result's lines below the result
    bool searchRowCommands = false; // "删行 &I" (off the result only) and navigation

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
    // The editors' captions as the grid configuration of captionGridId names their columns for
    // the default user (with "："); an editor without one keeps its own, and so do the memos
    // (the grid's caption of a memo heads a narrow column, not a block of text).
    void takeGridCaptions(db::Database& db);

private:
    QString named(const QString& name, const char* suffix) const
    {
        return name.isEmpty() ? prefix + QLatin1String(suffix) : name;
    }
};

} // namespace lumeno::forms
