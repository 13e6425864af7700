/*
 * Describes the write-off register, kept in table TWriteOffsBill, as a single RegisterDescriptor.
 * It holds the table and column names, the right codes of each action, the captions and messages,
 * the editors of the edit form, the required and copied columns, the defaults of a new row, and
 * the search form's criteria and date ranges. build fills every field in one pass.
 * writeOffsBillRegister keeps the result in a function-local static, so it is built on first use
 * and every caller then shares that one instance.
 */
#include "registers/model/RegisterCatalogue.h"

namespace lumeno::registers {

using forms::CriterionMatch;
using forms::EditorSpec;
using forms::RegisterDescriptor;

namespace {

// Turns C literals into an EditorSpec. The column name is read as Latin-1, while the caption and
// list type are read as UTF-8 because they carry Chinese text. When only a column and caption are
// given, the result is a plain text editor with no pick list and an empty list type.
EditorSpec editor(const char* column, const char* caption, EditorSpec::Kind kind = EditorSpec::Text,
    EditorSpec::List list = EditorSpec::NoList, const char* listType = "")
{
    return EditorSpec{QString::fromLatin1(column), QString::fromUtf8(caption), kind, list, QString::fromUtf8(listType)};
}

RegisterDescriptor build()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TWriteOffsBill");
    d.prefix = QStringLiteral("Wob");
    // The registration's own number and its write-off in place of the usual five columns.
    d.codeName = QStringLiteral("WobACode");
    d.auditorName = QStringLiteral("WobWriteOffs");
    d.auditDateName = QStringLiteral("WobWriteOffsDate");
    d.billRuleId = 15;
    d.formName = QStringLiteral("TfrmWriteOffsBill");
    d.pageCaption = QStringLiteral("单据核销");
    d.pageName = QStringLiteral("TsWriteOffsBill");
    d.moduleCode = QStringLiteral("O03Y03A4");
    d.gridId = 38;
    // The register's print button has no entries; the search prints with menu 24.
    d.printId = -1;
    d.reportDataset = QStringLiteral("单据核销列表");
    d.exportFileName = QStringLiteral("单据核销明细表");
    d.managementTitle = QStringLiteral("单据核销管理");
    // Every maker's registrations, the highest document number first.
    d.listAllMakers = true;
    // Rows with the same document number are ordered by WobID descending, so the listing order
    // stays fixed.
    d.listOrder = QStringLiteral("WobSCode DESC, WobID DESC");
    d.newCode = QStringLiteral("O03Y03A4B01");
    // Copy checks New's right and then runs New, which checks (and logs) it again.
    d.copyCode = d.newCode;
    d.copyBeforeEdit = true;
    // the records are looked through while one is edited
    d.navigationInEdit = true;
    d.editCode = QStringLiteral("O03Y03A4B02");
    d.deleteCode = QStringLiteral("O03Y03A4B03");
    d.auditCode = QStringLiteral("O03Y03A4B04");
    d.unauditCode = QStringLiteral("O03Y03A4B04B");
    d.exportCode = QStringLiteral("O03Y03A4B05");
    // This is the same code that searchPrintCode holds below.
    d.printCode = QStringLiteral("O03Y03A4B13B3");
    d.auditCaption = QStringLiteral("核销 &A");
    d.unauditCaption = QStringLiteral("反销 &A");
    d.auditWord = QStringLiteral("核销");
    d.auditedEditMessage = QStringLiteral("单据已经被核销或已结案，不能进行编辑！");
    d.auditedDeleteMessage = QStringLiteral("单据已经被核销或已结案，不能删除！");
    // Closing writes into WobCloseDate and WobCloseMen. Both columns are also listed in readOnly
    // below.
    d.closing.column = QStringLiteral("WobCloseDate");
    d.closing.personColumn = QStringLiteral("WobCloseMen");
    d.closing.closeCode = QStringLiteral("O03Y03A4B12");
    d.closing.reopenCode = QStringLiteral("O03Y03A4B12B");
    d.closing.auditRefused = QStringLiteral("已经结案的单据不允许核销或反核销的操作！");
    d.closing.notAudited = QStringLiteral("单据还未核销，不能结案！");
    d.closing.locksRecord = true;

    using K = EditorSpec;
    // The editors appear in form order, one per column. The three captions ending in ⊕ are exactly
    // the columns listed in required below (WobSCode, WobType, WobComp); every other caption ends
    // in a colon. Each Combo with OtherWithKeys names the list type it draws from, and WobComp
    // draws from the partner list instead.
    d.editors = {
        editor("WobACode", "登记编码："),
        editor("WobDate", "登记日期：", K::Date),
        editor("WobMaker", "登记人员："),
        editor("WobSCode", "单据号码⊕"),
        editor("WobType", "登记类别⊕", K::Combo, K::OtherWithKeys, "单据核销登记类别"),
        editor("WobComp", "往来单位⊕", K::Combo, K::Partners),
        editor("WobBillDate", "单据日期：", K::Date),
        editor("WobBillMaker", "制单制作：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("WobBillOperation", "业  务  员：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("WobBillType", "单据类别：", K::Combo, K::OtherWithKeys, "单据核销单据类别"),
        editor("WobBillMerchandiser", "跟  单  员：", K::Combo, K::OtherWithKeys, "雇员资料"),
        editor("WobBillDeliveryDate", "送货日期：", K::Date),
        editor("WobBillAWB", "货运单号："),
        editor("WobBillDepot", "单据仓库：", K::Combo, K::OtherWithKeys, "仓库资料"),
        editor("WobBillPayMode", "付款方式：", K::Combo, K::OtherWithKeys, "付款方式"),
        editor("WobBillEstate", "单据状态：", K::Combo, K::OtherWithKeys, "单据核销单据状态"),
        editor("WobWriteOffs", "核销人员："),
        editor("WobWriteOffsDate", "核销日期：", K::Date),
        editor("WobCloseMen", "结案人员："),
        editor("WobCloseDate", "结案日期：", K::DateTime),
        editor("WobTrack", "是否需要跟进，说明：", K::Check),
        editor("WobProgress", "是否具有进展，说明：", K::Check),
        editor("WobTrackNote", "跟进说明：", K::Memo),
        editor("WobProgressNote", "进展说明：", K::Memo),
        editor("WobBillMerchandiserNote", "跟单解释：", K::Memo),
        editor("WobMemo", "登记备注：", K::Memo),
    };
    // The two closing columns are filled by the closing action (see closing above), not typed in.
    d.readOnly = {QStringLiteral("WobCloseMen"), QStringLiteral("WobCloseDate")};

    // Builds a base-data entry whose title puts the caption in brackets after the management
    // title. For example, the caption 登记类别 gives "单据核销管理 - [登记类别]".
    auto item = [](const char* caption, const char* code, const char* type) {
        return forms::BaseDataItem{QString::fromUtf8(caption), QString::fromLatin1(code), QString::fromUtf8(type),
            QStringLiteral("单据核销管理 - [%1]").arg(QString::fromUtf8(caption))};
    };
    // The three list types here match the ones the WobType, WobBillType and WobBillEstate editors
    // draw from.
    d.baseData = {
        item("登记类别", "O03Y03A4B07", "单据核销登记类别"),
        item("单据类别", "O03Y03A4B08", "单据核销单据类别"),
        item("单据状态", "O03Y03A4B09", "单据核销单据状态"),
    };
    // These are the same three columns whose editor captions end in ⊕. requiredMessage below names
    // all three in one message.
    d.required = {QStringLiteral("WobSCode"), QStringLiteral("WobType"), QStringLiteral("WobComp")};
    d.requiredMessage = QStringLiteral("单据号码、登记类别、往来单位为必填项目！");
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    // Eight columns are carried into a copy: the partner, the two type lists, the depot, the
    // payment mode and the three employee columns. The registration's own number, dates and note
    // columns are left out.
    d.copied = {QStringLiteral("WobType"), QStringLiteral("WobComp"), QStringLiteral("WobBillType"),
        QStringLiteral("WobBillPayMode"), QStringLiteral("WobBillDepot"), QStringLiteral("WobBillOperation"),
        QStringLiteral("WobBillMerchandiser"), QStringLiteral("WobBillMaker")};
    // A new registration (and a copy) waits for its document: "单据未回", all dates the
    // business date.
    d.defaults = [](db::RecordSet& records, int row, const Session& session) {
        // Falls back to today's date when the session holds no valid business date. Only the date
        // part of YeWuDate is used.
        const QDate date = session.YeWuDate.isValid() ? session.YeWuDate.date() : QDate::currentDate();
        records.setValue(row, QStringLiteral("WobBillDate"), date);
        records.setValue(row, QStringLiteral("WobBillDeliveryDate"), date);
        records.setValue(row, QStringLiteral("WobBillEstate"), QStringLiteral("单据未回"));
    };

    d.searchFormName = QStringLiteral("TfrmSearchWriteOffsBill");
    d.searchCaption = QStringLiteral("查询单据核销记录");
    d.searchPageName = QStringLiteral("TsSearchWriteOffsBill");
    d.searchItemCaption = QStringLiteral("查询单据");
    d.searchPrintId = 24;
    d.viewCode = QStringLiteral("O03Y03A4B13B1");
    d.searchExportCode = QStringLiteral("O03Y03A4B13B2");
    d.searchPrintCode = QStringLiteral("O03Y03A4B13B3");
    d.searchExportFileName = QStringLiteral("单据核销记录查询结果");
    // Every registration is visible to the search: no codes of visibility.
    d.searchCriteria
        = {QStringLiteral("WobACode"), QStringLiteral("WobSCode"), QStringLiteral("WobMaker"), QStringLiteral("WobComp"),
            QStringLiteral("WobType"), QStringLiteral("WobBillEstate"), QStringLiteral("WobBillMerchandiser"),
            QStringLiteral("WobBillOperation"), QStringLiteral("WobCloseMen"), QStringLiteral("WobBillType")};
    // Only WobMaker has an entry in this map; the other criteria are absent from it.
    d.criterionMatch = {{QStringLiteral("WobMaker"), CriterionMatch::Whole}};
    // Each criterion has its own search editor, with search captions that differ from the edit
    // form's. WobMaker picks from the operator list here, whereas the edit form shows it as plain
    // text.
    d.criterionEditors = {
        {QStringLiteral("WobACode"), editor("WobACode", "登记编码：")},
        {QStringLiteral("WobSCode"), editor("WobSCode", "单据号码：")},
        {QStringLiteral("WobMaker"), editor("WobMaker", "登记人：", K::Combo, K::Operators)},
        {QStringLiteral("WobComp"), editor("WobComp", "客户名称：", K::Combo, K::Partners)},
        {QStringLiteral("WobType"), editor("WobType", "登记类别：", K::Combo, K::OtherWithKeys, "单据核销登记类别")},
        {QStringLiteral("WobBillEstate"), editor("WobBillEstate", "单据状态：", K::Combo, K::OtherWithKeys, "单据核销单据状态")},
        {QStringLiteral("WobBillMerchandiser"),
            editor("WobBillMerchandiser", "跟单员：", K::Combo, K::OtherWithKeys, "雇员资料")},
        {QStringLiteral("WobBillOperation"), editor("WobBillOperation", "责任业务员：", K::Combo, K::OtherWithKeys, "雇员资料")},
        {QStringLiteral("WobCloseMen"), editor("WobCloseMen", "结案人：", K::Combo, K::OtherWithKeys, "雇员资料")},
        {QStringLiteral("WobBillType"), editor("WobBillType", "单据类型：", K::Combo, K::OtherWithKeys, "单据核销单据类别")},
    };
    // Each entry gives the column, the captions of the from and to fields, and a flag. The flag is
    // set only on WobDate.
    d.searchDates = {
        {QStringLiteral("WobDate"), QStringLiteral("登记日期始于："), QStringLiteral("登记日期止于："), true},
        {QStringLiteral("WobBillDate"), QStringLiteral("单据日期始于："), QStringLiteral("单据日期止于："), false},
        {QStringLiteral("WobBillDeliveryDate"), QStringLiteral("送货日期始于："), QStringLiteral("送货日期止于："), false},
    };
    // The column is qualified with the alias b.
    d.searchOrder = QStringLiteral("b.WobID");
    d.enterCriterion = QStringLiteral("WobSCode");
    return d;
}

} // namespace

const RegisterDescriptor& writeOffsBillRegister()
{
    // A function-local static is initialised once, even with concurrent first calls, and then
    // lives until program exit. The returned reference therefore stays valid.
    static const RegisterDescriptor descriptor = build();
    return descriptor;
}

} // namespace lumeno::registers
