/*
 * Builds the leave and travel registers from one template. A Shape holds the few words and codes
 * that differ between them, and build turns it into a full descriptor: the standard editors, the
 * employee and approval fields, the required and copied columns, a default start time and the
 * search settings. buildLeave and buildTravel then add what build leaves unset, such as report
 * names, base data lists and search rights. The accessors keep each result in a function-local
 * static.
 */
#include "office/model/OfficeEditors.h"
#include "office/model/OfficeRegisters.h"

namespace lumeno::office {

using forms::RegisterDescriptor;
using namespace detail;

namespace {

// Leave and travel have the same shape: prefix "L" or "T", their own types and words.
struct Shape {
    // buildLeave and buildTravel fill these fields by aggregate initialisation, so the order of
    // the fields here must match the order of the values there.
    const char* prefix;
    const char* table;
    const char* form;
    const char* caption;
    const char* module; // "O02Y02A3"
    int gridId, printId;
    const char* codeCaption;
    const char* typeCaption;
    const char* typeList;
    const char* documentsList;
    const char* beginCaption;
    const char* endCaption;
};

// Joins the prefix to a column suffix: prefix "L" and "CardID" give LCardID.
QString col(const Shape& s, const char* name)
{
    return QString::fromLatin1(s.prefix) + QLatin1String(name);
}

forms::EditorSpec shaped(const Shape& s, const char* name, const char* caption, K::Kind kind = K::Text, K::List list = K::NoList,
    const char* listType = "", bool plus = false)
{
    // The byte array returned by toLatin1 lives until the end of this full expression. editor
    // copies the text into its own QString before it returns, so the pointer is only used while it
    // is valid.
    return editor(col(s, name).toLatin1().constData(), caption, kind, list, listType, plus);
}

RegisterDescriptor build(const Shape& s)
{
    RegisterDescriptor d;
    d.table = QString::fromLatin1(s.table);
    d.prefix = QString::fromLatin1(s.prefix);
    d.formName = QString::fromLatin1(s.form);
    d.pageCaption = QString::fromUtf8(s.caption);
    // mid(4) drops the first four characters of the form name: "TfrmLeave" becomes "Leave", so the
    // page is TsLeave. The search form and page names below are built the same way, giving
    // TfrmSearchLeave and TsSearchLeave.
    d.pageName = QStringLiteral("Ts") + d.formName.mid(4);
    d.moduleCode = QString::fromLatin1(s.module);
    d.gridId = s.gridId;
    d.printId = s.printId;
    const QString m = d.moduleCode;
    // Each right is the module code plus a fixed suffix. For leave this runs from O02Y02A3B01 for
    // New to O02Y02A3B07 for Print, and the base data codes in buildLeave continue from B08.
    d.newCode = m + QStringLiteral("B01");
    d.editCode = m + QStringLiteral("B02");
    d.copyCode = m + QStringLiteral("B03");
    d.deleteCode = m + QStringLiteral("B04");
    d.auditCode = m + QStringLiteral("B05");
    d.exportCode = m + QStringLiteral("B06");
    d.printCode = m + QStringLiteral("B07");

    // Starts with the prefixed Code, Date, Maker, Auditor and AuditDate columns; the shape's own
    // columns are appended after them.
    d.editors = standardEditors(d.prefix, s.codeCaption);
    d.editors << shaped(s, "Type", s.typeCaption, K::Combo, K::OtherWithKeys, s.typeList) << shaped(s, "CardID", "职工编号：")
              << shaped(s, "Name", "职工姓名：") << shaped(s, "Dept", "所属部门：", K::Combo, K::OtherWithKeys, "部门资料")
              << shaped(s, "Position", "职　　务：", K::Combo, K::OtherWithKeys, "职务资料")
              << shaped(s, "JoinDate", "入职日期：", K::Date) << shaped(s, "Age", "年　　龄：", K::Number)
              << shaped(s, "Applicant", "申  请  人：", K::Combo, K::Distinct)
              << shaped(s, "BeginTime", s.beginCaption, K::DateTime, K::NoList, "", true)
              << shaped(s, "EndTime", s.endCaption, K::DateTime, K::NoList, "", true)
              << shaped(s, "DayAmount", "天　数：", K::Number) << shaped(s, "HourAmount", "小时数：", K::Number)
              << shaped(s, "Documents", "证明文件：", K::Combo, K::OtherWithKeys, s.documentsList)
              << shaped(s, "DeptHead", "部门主管：", K::Combo, K::OtherWithKeys, "雇员资料")
              << shaped(s, "DeptManager", "部门经理：", K::Combo, K::OtherWithKeys, "雇员资料")
              << shaped(s, "HRManager", "人事经理：", K::Combo, K::OtherWithKeys, "雇员资料")
              << shaped(s, "GeneralManager", "总  经  理：", K::Combo, K::OtherWithKeys, "雇员资料")
              << shaped(s, "Subject", "事　　由：", K::Memo) << shaped(s, "Handover", "交　　接：", K::Memo);
    // Uses the same col helper so that the names carry the prefix, for example LSubject or
    // TSubject.
    d.required = {col(s, "CardID"), col(s, "Name"), col(s, "Subject"), col(s, "Type")};
    // Copy: the descriptive columns, never the number, dates of the request, maker or audit.
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    d.copied = {col(s, "Type"), col(s, "CardID"), col(s, "Name"), col(s, "Dept"), col(s, "Position"), col(s, "JoinDate"),
        col(s, "Age"), col(s, "Applicant"), col(s, "Documents"), col(s, "DeptHead"), col(s, "DeptManager"), col(s, "HRManager"),
        col(s, "GeneralManager"), col(s, "Subject"), col(s, "Handover")};
    // The lambda captures the full column name by value. Each new row gets BeginTime set from the
    // session's YeWuDate; EndTime is not set here.
    d.defaults = [begin = col(s, "BeginTime")](
                     db::RecordSet& records, int row, const Session& session) { records.setValue(row, begin, session.YeWuDate); };
    // The search starts with the number and the maker. buildLeave and buildTravel append to this
    // list with <<, so these two criteria stay first.
    d.searchCriteria = {col(s, "Code"), col(s, "Maker")};
    // Only the maker criterion is given the Whole match here.
    d.criterionMatch = {{col(s, "Maker"), forms::CriterionMatch::Whole}};
    d.searchFormName = QStringLiteral("TfrmSearch") + d.formName.mid(4);
    d.searchPageName = QStringLiteral("TsSearch") + d.formName.mid(4);
    return d;
}

RegisterDescriptor buildLeave()
{
    // The values follow the order of the Shape fields: prefix, table, form, caption, module, grid
    // and print ids, then the code, type and list captions, then the begin and end captions.
    RegisterDescriptor d = build({"L", "TLeave", "TfrmLeave", "请假登记", "O02Y02A3", 27, 14, "请假单号：", "假期类别：",
        "假期类别", "证明文件", "请假起于：", "请假止于："});
    d.reportDataset = QStringLiteral("请假登记表");
    d.exportFileName = QStringLiteral("请假登记表");
    d.managementTitle = QStringLiteral("请假登记管理");
    d.requiredMessage = QStringLiteral("请假类型、职工编号、职工名称、事由为必填项目！");
    // A request without a number (brought in from elsewhere) can be neither edited nor found
    // by its number: Delete takes it away like any other.
    d.deleteChecksEmptyCode = false;
    d.baseData = {base("假期类别", "O02Y02A3B08", "假期类别", "请假登记管理 - [假期类别]"),
        base("职务资料", "O02Y02A3B09", "职务资料", "工卡打印管理 - [职务资料]"),
        base("证明文件", "O02Y02A3B10", "证明文件", "请假登记管理 - [证明文件]"),
        base("部门资料", "S02M05A01", "部门资料", "企业资料管理 - [部门资料]")};
    d.searchCaption = QStringLiteral("查询请假记录");
    d.viewCode = QStringLiteral("O02Y02A3B11B1");
    d.searchExportCode = QStringLiteral("O02Y02A3B11B2");
    d.searchPrintCode = QStringLiteral("O02Y02A3B11B3");
    d.allRecordsCode = QStringLiteral("O02Y02A3B11B4");
    // Leave has no department level, so it sets no deptRecordsCode, unlike travel.
    d.departmentLevel = false; // own records, or with the right all of them
    d.searchExportFileName = QStringLiteral("请假记录查询结果");
    d.searchReportDataset = QStringLiteral("请假记录查询结果");
    d.searchReportAliases = {QStringLiteral("货物寄送查询结果")};
    // The full column names are written out here because columns takes names exactly as given.
    // They are appended after Code and Maker from build.
    d.searchCriteria << columns({"LCardID", "LName", "LDept", "LType"});
    d.enterCriterion = QStringLiteral("LCode");
    return d;
}

RegisterDescriptor buildTravel()
{
    // Same layout as buildLeave with prefix T, so the columns come out as TCardID, TBeginTime and
    // so on. Travel sets no enterCriterion and keeps its default.
    RegisterDescriptor d = build({"T", "TTravel", "TfrmTravel", "出差申请", "O02Y02A4", 28, 15, "出差单号：", "出差类别：",
        "出差类别", "出差证明", "出差起于：", "出差止于："});
    d.reportDataset = QStringLiteral("出差申请列表");
    d.exportFileName = QStringLiteral("出差申请登记表");
    d.managementTitle = QStringLiteral("出差申请管理");
    d.requiredMessage = QStringLiteral("出差类型、职工编号及姓名、事由为必填项目！");
    d.baseData = {base("出差类别", "O02Y02A4B08", "出差类别", "出差申请管理 - [出差类别]"),
        base("职务资料", "O02Y02A4B09", "职务资料", "工卡打印管理 - [职务资料]"),
        base("证明文件", "O02Y02A4B10", "出差证明", "出差申请管理 - [出差证明]"),
        base("部门资料", "S02M05A01", "部门资料", "企业资料管理 - [部门资料]")};
    d.searchCaption = QStringLiteral("查询出差申请记录");
    d.viewCode = QStringLiteral("O02Y02A4B11B1");
    d.searchExportCode = QStringLiteral("O02Y02A4B11B2");
    d.searchPrintCode = QStringLiteral("O02Y02A4B11B3");
    d.deptRecordsCode = QStringLiteral("O02Y02A4B11B4");
    d.allRecordsCode = QStringLiteral("O02Y02A4B11B5");
    d.searchExportFileName = QStringLiteral("出差申请记录查询结果");
    d.searchReportDataset = QStringLiteral("出差申请记录查询结果");
    d.searchReportAliases = {QStringLiteral("货物寄送查询结果")};
    // Travel searches on more fields than leave, adding the position and the applicant.
    d.searchCriteria << columns({"TCardID", "TPosition", "TName", "TDept", "TApplicant", "TType"});
    return d;
}

} // namespace

const RegisterDescriptor& leaveRegister()
{
    static const RegisterDescriptor descriptor = buildLeave();
    return descriptor;
}

const RegisterDescriptor& travelRegister()
{
    static const RegisterDescriptor descriptor = buildTravel();
    return descriptor;
}

} // namespace lumeno::office
