/*
 * Describes the invoice sign-in register (发票签收) over TSignInvoice, and its invoice lines in
 * TSignInvoices, as data. build() sets the rights codes, editors, three base-data lists, the
 * required columns with a minimum invoice count and the copied columns. It also sets dated
 * defaults for a new record and a new line, and a search that shows the lines.
 * signInvoiceRegister() returns the one descriptor built on the first call.
 */
#include "registers/model/RegisterCatalogue.h"

#include "registers/model/DescriptorParts.h"

namespace lumeno::registers {

using forms::CriterionMatch;
using forms::EditorSpec;
using forms::RegisterDescriptor;

namespace {

using parts::editor;

RegisterDescriptor build()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TSignInvoice");
    d.prefix = QStringLiteral("Si");
    d.billRuleId = 7;
    d.formName = QStringLiteral("TfrmSignInvoice");
    d.pageCaption = QStringLiteral("发票签收");
    d.pageName = QStringLiteral("TsSignInvoice");
    d.moduleCode = QStringLiteral("O03Y03A3");
    d.gridId = 21;
    d.printId = 10;
    d.reportDataset = QStringLiteral("发票签收列表");
    d.exportFileName = QStringLiteral("发票签收明细表");
    d.managementTitle = QStringLiteral("发票登记管理");
    d.newCode = QStringLiteral("O03Y03A3B01");
    // Copy checks New's right and then runs New, which checks (and logs) it again.
    d.copyCode = d.newCode;
    d.copyBeforeEdit = true;
    // the records are looked through while one is edited
    d.navigationInEdit = true;
    d.editCode = QStringLiteral("O03Y03A3B02");
    d.deleteCode = QStringLiteral("O03Y03A3B03");
    d.auditCode = QStringLiteral("O03Y03A3B04"); // audit and unaudit alike
    d.exportCode = QStringLiteral("O03Y03A3B05");
    d.printCode = QStringLiteral("O03Y03A3B06");

    using K = EditorSpec;
    d.editors = {
        editor("SiCode", "登记编码："),
        editor("SiDate", "制单日期：", K::Date),
        editor("SiMaker", "制单人："),
        editor("SiAuditor", "审核人："),
        editor("SiAuditDate", "审核日期：", K::Date),
        editor("SiComp", "客户名称：", K::Combo, K::Partners),
        editor("SiType", "登记类别：", K::Combo, K::OtherWithKeys, "发票登记类别"),
        editor("SiInvoiceAmount", "发票份数：", K::Number, K::NoList, "", ",0;(,0)"),
        editor("SiDeliveryDate", "寄送日期：", K::Date),
        editor("SiFeedbackDate", "回传日期：", K::Date),
        editor("SiCouriers", "递送人：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("SiRecipient", "签收人："),
        editor("SiSalesman", "责任业务：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("SiPeriod", "会计期间：", K::Combo, K::OtherWithKeys, "会计期间"),
        editor("SiResult", "递送结果：", K::Combo, K::OtherWithKeys, "递送结果"),
        editor("SiRemark", "备　　注："),
    };
    // Every base-data window is titled 发票登记管理 - [type], built from the type rather than the
    // caption, so the 登记类别 entry shows [发票登记类别].
    auto item = [](const char* caption, const char* code, const char* type) {
        return forms::BaseDataItem{QString::fromUtf8(caption), QString::fromLatin1(code), QString::fromUtf8(type),
            QStringLiteral("发票登记管理 - [%1]").arg(QString::fromUtf8(type))};
    };
    d.baseData = {
        item("登记类别", "O03Y03A3B07", "发票登记类别"),
        item("会计期间", "O03Y03A3B08", "会计期间"),
        item("递送结果", "O03Y03A3B09", "递送结果"),
    };
    // All three must be filled, and the invoice count must also reach 1: a count of 0 fails the
    // minimum and 1 passes. The message states both rules.
    d.required = {QStringLiteral("SiComp"), QStringLiteral("SiType"), QStringLiteral("SiInvoiceAmount")};
    d.requiredMinimum = {{QStringLiteral("SiInvoiceAmount"), 1.0}};
    d.requiredMessage = QStringLiteral("登记类型、客户名称、发票数量(不能小于1)为必填项目！");
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    d.copied = {QStringLiteral("SiComp"), QStringLiteral("SiType"), QStringLiteral("SiCouriers"), QStringLiteral("SiRecipient"),
        QStringLiteral("SiSalesman"), QStringLiteral("SiPeriod"), QStringLiteral("SiRemark"), QStringLiteral("SiResult")};
    // The delivery date takes the date part of the session's business date, or today when that is
    // not valid, so a new record always starts with a date.
    d.defaults = [](db::RecordSet& records, int row, const Session& session) {
        records.setValue(
            row, QStringLiteral("SiDeliveryDate"), session.YeWuDate.isValid() ? session.YeWuDate.date() : QDate::currentDate());
    };

    // Invoices are tied to the record by SiCode and kept in SisID order; 增号复制 is the caption given
    // to the line-copy command.
    d.lines.table = QStringLiteral("TSignInvoices");
    d.lines.linkColumn = QStringLiteral("SiCode");
    d.lines.orderColumn = QStringLiteral("SisID");
    d.lines.gridId = 22;
    d.lines.reportDataset = QStringLiteral("发票签收明细表");
    d.lines.copyRowCaption = QStringLiteral("增号复制");
    // A new invoice line is dated the same way as the record's delivery date: the business date if
    // valid, otherwise today.
    d.lines.defaults = [](db::RecordSet& lines, int row, const Session& session) {
        lines.setValue(
            row, QStringLiteral("SisInvDate"), session.YeWuDate.isValid() ? session.YeWuDate.date() : QDate::currentDate());
    };

    d.searchFormName = QStringLiteral("TfrmSearchSignInvoice");
    d.searchCaption = QStringLiteral("查询发票签收记录");
    d.searchPageName = QStringLiteral("TsSearchSignInvoice");
    d.viewCode = QStringLiteral("O03Y03A3B10B1");
    d.searchExportCode = QStringLiteral("O03Y03A3B10B2");
    d.searchPrintCode = QStringLiteral("O03Y03A3B10B3");
    d.deptRecordsCode = QStringLiteral("O03Y03A3B10B4");
    d.allRecordsCode = QStringLiteral("O03Y03A3B10B5");
    d.searchExportFileName = QStringLiteral("票据打印记录查询结果");
    d.searchShowsLines = true;
    d.searchCriteria = {QStringLiteral("SiCode"), QStringLiteral("SiMaker"), QStringLiteral("SiComp"),
        QStringLiteral("SiCouriers"), QStringLiteral("SiSalesman"), QStringLiteral("SiPeriod"), QStringLiteral("SiType"),
        QStringLiteral("SiRecipient"), QStringLiteral("SiInvoiceAmount"), QStringLiteral("SiResult")};
    // The maker's name is matched whole; the number of invoices as a number.
    d.criterionMatch
        = {{QStringLiteral("SiMaker"), CriterionMatch::Whole}, {QStringLiteral("SiInvoiceAmount"), CriterionMatch::Number}};
    // In the search the courier is a plain combo with no 雇员资料 list, and the invoice count is a
    // plain text editor without the number format the register uses.
    d.criterionEditors = {
        {QStringLiteral("SiCouriers"), editor("SiCouriers", "递送人：", K::Combo)},
        {QStringLiteral("SiInvoiceAmount"), editor("SiInvoiceAmount", "发票份数：")},
    };
    d.searchOrder = QStringLiteral("b.SiID");
    d.enterCriterion = QStringLiteral("SiMaker");
    return d;
}

} // namespace

// Built once as a function-local static and shared by every caller.
const RegisterDescriptor& signInvoiceRegister()
{
    static const RegisterDescriptor descriptor = build();
    return descriptor;
}

} // namespace lumeno::registers
