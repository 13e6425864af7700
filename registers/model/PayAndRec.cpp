/*
 * Describes the income-and-payment register (收支登记) over TPayAndRec, and its lines in TPayAndRecs,
 * as data for the shared register machinery. build() sets the table, rights codes and closing, and
 * the editors with a pay-or-receive radio. It also sets a chooser that copies a bank account's
 * three fields into the record, the base-data lists, the copy and default rules, the line table
 * and a search that joins the lines. payAndRecRegister() builds the descriptor once, on the first
 * call, and returns the same one afterwards.
 */
#include "registers/model/RegisterCatalogue.h"

#include "registers/model/DescriptorParts.h"

namespace lumeno::registers {

using forms::ChooserSpec;
using forms::CriterionMatch;
using forms::EditorSpec;
using forms::RegisterDescriptor;

namespace {

using parts::editor;

RegisterDescriptor build()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TPayAndRec");
    d.prefix = QStringLiteral("Pr");
    d.billRuleId = 8;
    d.formName = QStringLiteral("TfrmPayAndRec");
    d.pageCaption = QStringLiteral("收支登记");
    d.pageName = QStringLiteral("TsPayAndRec");
    d.moduleCode = QStringLiteral("O03Y03A2");
    d.gridId = 23;
    d.printId = 11;
    d.reportDataset = QStringLiteral("收支登记列表");
    d.exportFileName = QStringLiteral("收支登记明细表");
    d.managementTitle = QStringLiteral("收支登记管理");
    d.listOrder = QStringLiteral("PrCode DESC"); // newest code first
    d.newCode = QStringLiteral("O03Y03A2B01");
    // Copy checks New's right and then runs New, which checks (and logs) it again.
    d.copyCode = d.newCode;
    d.editCode = QStringLiteral("O03Y03A2B02");
    d.deleteCode = QStringLiteral("O03Y03A2B03");
    d.auditCode = QStringLiteral("O03Y03A2B04");
    // Unaudit has a code of its own here, the audit code with a trailing B, in the same way reopen
    // pairs with close below.
    d.unauditCode = QStringLiteral("O03Y03A2B04B");
    d.exportCode = QStringLiteral("O03Y03A2B05");
    d.printCode = QStringLiteral("O03Y03A2B06");
    // Closing is recorded in PrClosedDate, with close and reopen checked against their own codes.
    // auditRefused is the text given when audit or unaudit is attempted on a closed record.
    d.closing.column = QStringLiteral("PrClosedDate");
    d.closing.closeCode = QStringLiteral("O03Y03A2B12");
    d.closing.reopenCode = QStringLiteral("O03Y03A2B12B");
    d.closing.auditRefused = QStringLiteral("已经结案的单据不允许审核或反审核的操作！");

    using K = EditorSpec;
    // The radio stores the full words 付款 or 收款 in POrR but shows only 付 and 收. items and
    // itemCaptions pair by position, so both lists must keep the same order and length.
    EditorSpec payOrReceive = editor("POrR", "", K::Radio);
    payOrReceive.items = {QStringLiteral("付款"), QStringLiteral("收款")};
    payOrReceive.itemCaptions = {QStringLiteral("付"), QStringLiteral("收")};
    d.editors = {
        editor("PrCode", "登记编码："),
        editor("PrDate", "制单日期：", K::Date),
        editor("PrMaker", "制单人："),
        editor("PrAuditor", "审核人："),
        editor("PrAuditDate", "审核日期：", K::Date),
        editor("PrClosedDate", "结案日期：", K::DateTime),
        payOrReceive,
        editor("PrComp", "往来单位⊕", K::Combo, K::Partners),
        editor("PrType", "登记类别⊕", K::Combo, K::OtherWithKeys, "收支类型"),
        editor("PrResponsiDept", "所属部门⊕", K::Combo, K::OtherWithKeys, "部门资料"),
        editor("PrReason", "事　　由：", K::Combo, K::OtherWithKeys, "收支事由"),
        editor("PrSubmitDate", "递交日期：", K::Date),
        editor("PrSubmitMan", "递交人员：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("PrResponsible", "经办人员：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("PrTransportation", "交通工具：", K::Combo, K::OtherWithKeys, "交通工具"),
        editor("PrProject", "项目名称：", K::Combo, K::OtherWithKeys, "收支项目"),
        editor("PrCoin", "交易货币：", K::Combo, K::OtherWithKeys, "交易货币"),
        editor("PrCoinSign", "货币符号：", K::Combo, K::OtherWithKeys, "货币符号"),
        editor("PrAnnexAmount", "附件份数：", K::Number, K::NoList, "", ",0;(,0)"),
        editor("PrApproveLeader", "批准领导：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("PrDeptHead", "部门主管：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("PrCEO", "财务主管：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("PrBookkeeper", "会计员：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("PrCashier", "出纳员：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("PrBankName", "银行：", K::Combo),
        editor("PrBankAccount", "账户：", K::Combo),
        editor("PrBankNo", "账号：", K::Combo),
        editor("PrRemark", "备　　注：", K::Memo),
    };
    // The closing column is kept read-only so the closing state is not changed as an ordinary
    // field.
    d.readOnly = {QStringLiteral("PrClosedDate")};
    // "选择银行账户": the firm's bank accounts; the one chosen fills the three bank fields.
    ChooserSpec bank;
    // The chooser opens from the PrBankName editor and lists TBankAccount rows, each of the four
    // columns shown under the caption in the same position.
    bank.column = QStringLiteral("PrBankName");
    bank.title = QStringLiteral("选择银行账户");
    bank.table = QStringLiteral("TBankAccount");
    bank.columns
        = {QStringLiteral("BaType"), QStringLiteral("BaBankAccount"), QStringLiteral("BaBankName"), QStringLiteral("BaBankNo")};
    bank.captions = {QStringLiteral("类别"), QStringLiteral("账户"), QStringLiteral("银行"), QStringLiteral("账号")};
    // Each pair maps a TBankAccount column to the register column it fills, so choosing one
    // account sets the bank name, account and number together. BaType is listed but fills nothing.
    bank.assign = {{QStringLiteral("BaBankName"), QStringLiteral("PrBankName")},
        {QStringLiteral("BaBankAccount"), QStringLiteral("PrBankAccount")},
        {QStringLiteral("BaBankNo"), QStringLiteral("PrBankNo")}};
    d.choosers = {bank};

    // The title defaults to this register's management title. The currency and currency-sign
    // entries pass 报价资料管理 instead, giving for example 报价资料管理 - [交易货币].
    auto item = [](const char* caption, const char* code, const char* type, const char* title = "收支登记管理") {
        return forms::BaseDataItem{QString::fromUtf8(caption), QString::fromLatin1(code), QString::fromUtf8(type),
            QStringLiteral("%1 - [%2]").arg(QString::fromUtf8(title), QString::fromUtf8(type))};
    };
    d.baseData = {
        item("登记类别", "O03Y03A2B07", "收支类型"),
        item("交通工具", "O03Y03A2B08", "交通工具"),
        item("收支项目", "O03Y03A2B09", "收支项目"),
        item("收支事由", "O03Y03A2B10", "收支事由"),
        item("收支摘要", "O03Y03A2B11", "收支摘要"),
        item("交易货币", "S02M01A03", "交易货币", "报价资料管理"),
        item("货币符号", "Y01Y01A2B08", "货币符号", "报价资料管理"),
    };
    d.required = {QStringLiteral("PrComp"), QStringLiteral("PrType"), QStringLiteral("PrResponsiDept")};
    d.requiredMessage = QStringLiteral("登记类型、往来单位、所属部门为必填项目！");
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    d.copied = {QStringLiteral("PrComp"), QStringLiteral("PrType"), QStringLiteral("PrReason"), QStringLiteral("PrRemark"),
        QStringLiteral("PrResponsible"), QStringLiteral("PrTransportation"), QStringLiteral("PrResponsiDept"),
        QStringLiteral("PrProject"), QStringLiteral("PrCoin"), QStringLiteral("PrCoinSign"), QStringLiteral("PrBankName"),
        QStringLiteral("PrBankAccount"), QStringLiteral("PrBankNo"), QStringLiteral("PrApproveLeader"),
        QStringLiteral("PrDeptHead"), QStringLiteral("PrCEO"), QStringLiteral("PrBookkeeper"), QStringLiteral("PrCashier")};
    // Every new record starts as a payment. POrR is not among the copied columns above.
    d.defaults = [](db::RecordSet& records, int row, const Session&) {
        records.setValue(row, QStringLiteral("POrR"), QStringLiteral("付款"));
    };
    d.navigationInEdit = true;

    // Lines are tied to the record by PrCode and kept in PrsID order. The summary column picks
    // from the same 收支摘要 list that the 收支摘要 base-data entry edits.
    d.lines.table = QStringLiteral("TPayAndRecs");
    d.lines.linkColumn = QStringLiteral("PrCode");
    d.lines.orderColumn = QStringLiteral("PrsID");
    d.lines.gridId = 24;
    d.lines.reportDataset = QStringLiteral("收支登记明细表");
    d.lines.pickLists = {{QStringLiteral("PrsSummary"), QStringLiteral("收支摘要")}};

    d.searchFormName = QStringLiteral("TfrmSeachPayAndRec");
    d.searchCaption = QStringLiteral("查询收支");
    d.searchPageName = QStringLiteral("TsSeachPayAndRec");
    // The search has its own grid and print layout, separate from the register's gridId 23 and
    // printId 11.
    d.searchGridId = 37;
    d.searchPrintId = 22;
    d.viewCode = QStringLiteral("O03Y03A2B13B1");
    d.searchExportCode = QStringLiteral("O03Y03A2B13B2");
    d.searchPrintCode = QStringLiteral("O03Y03A2B13B3");
    // Without the right to see other departments: the records of the operator's department,
    // by the department they belong to, whoever made them.
    d.allRecordsCode = QStringLiteral("O03Y03A2B13B4");
    d.visibilityDeptColumn = QStringLiteral("PrResponsiDept");
    d.searchExportFileName = QStringLiteral("收支查询结果");
    d.searchReportDataset = QStringLiteral("收支查询结果");
    d.searchJoinsLines = true;
    // a result trimmed before it is printed or exported, and moved in
    d.searchRowCommands = true;
    d.searchCriteria = {QStringLiteral("PrComp"), QStringLiteral("PrType"), QStringLiteral("PrCode"), QStringLiteral("PrReason"),
        QStringLiteral("PrResponsiDept"), QStringLiteral("PrMaker"), QStringLiteral("PrResponsible"),
        QStringLiteral("PrSubmitMan"), QStringLiteral("PrCoin"), QStringLiteral("POrR"), QStringLiteral("PrClosedDate")};
    d.criterionMatch = {{QStringLiteral("PrType"), CriterionMatch::Whole}, {QStringLiteral("POrR"), CriterionMatch::Whole},
        {QStringLiteral("PrClosedDate"), CriterionMatch::Presence}};
    // Each choice pairs a caption with a value by position, and 全部 maps to an empty value. For the
    // closed date, 未结 and 已结 pass "0" and "1" to the Presence match set above.
    d.criterionChoices = {
        {QStringLiteral("POrR"),
            {{QStringLiteral("付款"), QStringLiteral("收款"), QStringLiteral("全部")},
                {QStringLiteral("付款"), QStringLiteral("收款"), QString()}}},
        {QStringLiteral("PrClosedDate"),
            {{QStringLiteral("未结"), QStringLiteral("已结"), QStringLiteral("全部")},
                {QStringLiteral("0"), QStringLiteral("1"), QString()}}},
    };
    // The search's own captions: plain labels (the register's "⊕" marks what Save needs),
    // the number "系统编号：" and the maker "制单人员：".
    d.criterionEditors = {
        {QStringLiteral("PrComp"), editor("PrComp", "往来单位：", K::Combo, K::Partners)},
        {QStringLiteral("PrType"), editor("PrType", "登记类别：", K::Combo, K::OtherWithKeys, "收支类型")},
        {QStringLiteral("PrCode"), editor("PrCode", "系统编号：")},
        {QStringLiteral("PrResponsiDept"), editor("PrResponsiDept", "所属部门：", K::Combo, K::OtherWithKeys, "部门资料")},
        {QStringLiteral("PrMaker"), editor("PrMaker", "制单人员：", K::Combo, K::Operators)},
    };
    d.enterCriterion = QStringLiteral("PrMaker");
    return d;
}

} // namespace

// Built once on the first call as a function-local static and shared by every caller for the life
// of the program.
const RegisterDescriptor& payAndRecRegister()
{
    static const RegisterDescriptor descriptor = build();
    return descriptor;
}

} // namespace lumeno::registers
