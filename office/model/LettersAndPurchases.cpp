/*
 * Builds two registers directly: the contact letters over TContactLetter, and the purchase
 * requests over TStockList with their lines in TStockLists. Each builder sets the table and form
 * names, the rights, the editors, the base data lists, the required and copied columns and the
 * search settings. The accessors keep each result in a function-local static that is built on
 * first use.
 */
#include "office/model/OfficeEditors.h"
#include "office/model/OfficeRegisters.h"

namespace lumeno::office {

using forms::RegisterDescriptor;
using namespace detail;

namespace {

RegisterDescriptor buildLetters()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TContactLetter");
    d.prefix = QStringLiteral("CL");
    d.formName = QStringLiteral("TfrmContactLetter");
    d.pageCaption = QStringLiteral("联络函件");
    d.pageName = QStringLiteral("TsContactLetter");
    d.moduleCode = QStringLiteral("O02Y02A5");
    d.gridId = 19;
    d.printId = 8;
    d.reportDataset = QStringLiteral("联络函");
    d.exportFileName = QStringLiteral("联络函明细表");
    d.managementTitle = QStringLiteral("联络涵资料管理");
    d.newCode = QStringLiteral("O02Y02A5B01");
    d.editCode = QStringLiteral("O02Y02A5B02");
    // Copy has no right of its own: it makes New's check.
    d.deleteCode = QStringLiteral("O02Y02A5B03");
    d.auditCode = QStringLiteral("O02Y02A5B04");
    d.exportCode = QStringLiteral("O02Y02A5B05");
    d.printCode = QStringLiteral("O02Y02A5B06");
    // Adds CLCode, CLDate, CLMaker, CLAuditor and CLAuditDate with the default date caption, ahead
    // of the letter's own fields.
    d.editors = standardEditors(d.prefix, "单据编码：");
    d.editors << other("CLType", "联络类别：", "联络类别") << other("CLfhDepart", "发涵部门：", "部门资料")
              << other("CLshDepart", "受涵部门：", "部门资料") << other("CLResult", "处理结果：", "处理结果")
              << editor("CLTheme", "主　　题：", K::Memo) << editor("CLSubject", "事　　由：", K::Memo)
              << editor("CLMeasure", "措　　施：", K::Memo);
    // The type strings here match the list types of the CLType and CLResult editors above.
    d.baseData = {base("联络类别", "O02Y02A5B07", "联络类别", "联络涵资料管理 - [联络类别]"),
        base("处理结果", "O02Y02A5B08", "处理结果", "联络涵资料管理 - [处理结果]")};
    // The same three fields are named, in another order, by requiredMessage; keep the two in step.
    d.required = columns({"CLTheme", "CLSubject", "CLType"});
    d.requiredMessage = QStringLiteral("联络类型、主题、事由为必填项目！");
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    // Only the type, the two departments, the theme and the subject go into a copy. The result,
    // the measures and the standard columns are not in the list.
    d.copied = columns({"CLType", "CLfhDepart", "CLshDepart", "CLTheme", "CLSubject"});
    d.navigationInEdit = true;

    d.searchFormName = QStringLiteral("TfrmSearchContactLetter");
    d.searchCaption = QStringLiteral("查询联络函件记录");
    d.searchPageName = QStringLiteral("TsSearchContactLetter");
    d.viewCode = QStringLiteral("O02Y02A5B09B1");
    d.searchExportCode = QStringLiteral("O02Y02A5B09B2");
    d.searchPrintCode = QStringLiteral("O02Y02A5B09B3");
    d.deptRecordsCode = QStringLiteral("O02Y02A5B09B4");
    d.allRecordsCode = QStringLiteral("O02Y02A5B09B5");
    d.searchExportFileName = QStringLiteral("联络函件记录查询结果");
    d.searchReportDataset = QStringLiteral("联络函件记录查询结果");
    d.searchReportAliases = {QStringLiteral("货物寄送查询结果")};
    // CLCode is also the enter criterion set below, and only CLMaker uses the Whole match.
    d.searchCriteria = columns({"CLCode", "CLMaker", "CLType", "CLshDepart", "CLfhDepart", "CLTheme", "CLResult"});
    d.criterionMatch = {{QStringLiteral("CLMaker"), forms::CriterionMatch::Whole}};
    d.enterCriterion = QStringLiteral("CLCode");
    return d;
}

RegisterDescriptor buildPurchases()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TStockList");
    d.prefix = QStringLiteral("Sl");
    d.formName = QStringLiteral("TfrmStockList");
    d.pageCaption = QStringLiteral("物料申购");
    d.pageName = QStringLiteral("TsStockList");
    d.moduleCode = QStringLiteral("O04Y04A1");
    // Of the two registers in this file, only this one sets a bill rule; the letters keep the
    // default billRuleId.
    d.billRuleId = 11;
    d.gridId = 29;
    d.printId = 16;
    d.reportDataset = QStringLiteral("物料申购列表");
    d.exportFileName = QStringLiteral("物料申购明细表");
    d.managementTitle = QStringLiteral("物料申购管理");
    d.newCode = QStringLiteral("O04Y04A1B01");
    d.editCode = QStringLiteral("O04Y04A1B02");
    d.deleteCode = QStringLiteral("O04Y04A1B03");
    d.auditCode = QStringLiteral("O04Y04A1B04");
    d.exportCode = QStringLiteral("O04Y04A1B05");
    d.printCode = QStringLiteral("O04Y04A1B06");
    // The third argument replaces the default date caption, so SlDate is shown as 制单日期：.
    d.editors = standardEditors(d.prefix, "申购编码：", "制单日期：");
    d.editors << other("SlType", "申购类别：", "申购类别") << other("SlDept", "申购部门：", "部门资料")
              << editor("SlPurchaseDate", "申购日期：", K::Date) << editor("SlRequiredDate", "需求日期：", K::Date)
              << other("SlPeriod", "会计期间：", "会计期间") << other("SlResult", "申购结果：", "申购结果")
              << other("SlDeptHead", "部门主管：", "雇员资料") << other("SlDeptManager", "部门经理：", "雇员资料")
              << other("SlHRManager", "人事经理：", "雇员资料") << other("SlGeneralManager", "总  经  理：", "雇员资料")
              << editor("SlRemark", "备　　注：");
    d.baseData = {base("申购类别", "O04Y04A1B07", "申购类别", "物料申购管理 - [申购类别]"),
        base("会计期间", "O04Y04A1B08", "会计期间", "物料申购管理 - [会计期间]"),
        base("申购结果", "O04Y04A1B09", "申购结果", "物料申购管理 - [申购结果]")};
    d.required = columns({"SlDept", "SlRequiredDate", "SlType"});
    d.requiredMessage = QStringLiteral("申购类别、申购部门、需求日期为必填项目！");
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    // A copy leaves out the purchase and required dates, the result and the standard columns.
    d.copied
        = columns({"SlType", "SlDept", "SlPeriod", "SlDeptHead", "SlDeptManager", "SlHRManager", "SlGeneralManager", "SlRemark"});
    d.navigationInEdit = true;
    // Line rows are linked to their request through SlCode and ordered by SlsID. They have their
    // own grid, 30, and their own report dataset, which differ from the header's.
    d.lines.table = QStringLiteral("TStockLists");
    d.lines.linkColumn = QStringLiteral("SlCode");
    d.lines.orderColumn = QStringLiteral("SlsID");
    d.lines.gridId = 30;
    d.lines.reportDataset = QStringLiteral("物料申购明细表");

    d.searchFormName = QStringLiteral("TfrmSearchStockList");
    d.searchCaption = QStringLiteral("查询物料申购记录");
    d.searchPageName = QStringLiteral("TsSearchStockList");
    d.viewCode = QStringLiteral("O03Y04A1B10B1");
    d.searchExportCode = QStringLiteral("O03Y04A1B10B2");
    d.searchPrintCode = QStringLiteral("O03Y04A1B10B3");
    d.deptRecordsCode = QStringLiteral("O03Y04A1B10B4");
    d.allRecordsCode = QStringLiteral("O03Y04A1B10B5");
    d.searchExportFileName = QStringLiteral("物料申购记录查询结果");
    d.searchCriteria = columns({"SlCode", "SlMaker", "SlDept", "SlDeptHead", "SlDeptManager", "SlPeriod", "SlType", "SlHRManager",
        "SlGeneralManager", "SlResult"});
    // Only SlMaker uses the Whole match. Unlike the letters, this register sets no enterCriterion.
    d.criterionMatch = {{QStringLiteral("SlMaker"), forms::CriterionMatch::Whole}};
    d.searchShowsLines = true;
    return d;
}

} // namespace

const RegisterDescriptor& contactLetterRegister()
{
    // Built on the first call and kept for the program's life, like the other accessors.
    static const RegisterDescriptor descriptor = buildLetters();
    return descriptor;
}

const RegisterDescriptor& stockListRegister()
{
    static const RegisterDescriptor descriptor = buildPurchases();
    return descriptor;
}

} // namespace lumeno::office
