/*
 * Builds the two presets of DocumentKind, the quote and the contract, each a plain value filled
 * field by field, with any field not set here keeping the default declared in the struct. Each
 * preset points at the other: flag and otherFlag, billRule and otherBillRule, and otherNewCode
 * against the other's newCode appear swapped, so Copy from either kind finds the settings of its
 * target. Apart from texts and IDs, the two kinds differ in which sheets and panes they show,
 * their extra base-data entries, their dependent tables and how many documents their list holds.
 */
#include "quotes/model/DocumentKind.h"

namespace lumeno::quotes {

// Leaves several struct defaults in place: deliveryCaptionGridId stays 12, the same grid as
// captionGridId. All four sheet flags stay on and hasContacts stays off. extraSheets and
// dependentTables stay empty, and listLimit stays 0, so the quote list holds every document.
DocumentKind DocumentKind::quote()
{
    DocumentKind k;
    k.flag = QStringLiteral("报价单");
    k.otherFlag = QStringLiteral("合同");
    k.billRule = 2;
    k.otherBillRule = 3;
    k.formName = QStringLiteral("TfrmQuote");
    k.pageCaption = QStringLiteral("报价管理");
    k.pageName = QStringLiteral("TsQuote");
    k.managementTitle = QStringLiteral("报价资料管理");
    k.itemGridId = 15;
    k.componentGridId = 16;
    k.captionGridId = 12;
    k.printId = 5;
    k.componentPrintId = 6;
    k.headerDataset = QStringLiteral("报价列表");
    k.itemDataset = QStringLiteral("报价项目");
    k.componentDataset = QStringLiteral("报价项目构件");
    k.itemExportFile = QStringLiteral("报价项目明细表");
    k.componentExportFile = QStringLiteral("报价项目构件明细表");

    // The editor's authority codes share this prefix plus a two-digit suffix, e.g. newCode is
    // "Y01Y01A1B" + "01" = "Y01Y01A1B01".
    const QString b = QStringLiteral("Y01Y01A1B");
    k.moduleCode = QStringLiteral("Y01Y01A1");
    k.newCode = b + QStringLiteral("01");
    k.editCode = b + QStringLiteral("02");
    k.deleteCode = b + QStringLiteral("04");
    k.moveUpCode = b + QStringLiteral("05");
    k.moveDownCode = b + QStringLiteral("06");
    k.auditCode = b + QStringLiteral("07");
    k.locateCode = b + QStringLiteral("08");
    k.exportCode = b + QStringLiteral("09");
    k.refreshCode = b + QStringLiteral("10");
    k.printCode = b + QStringLiteral("11");
    k.seeAllCode = QStringLiteral("Y02Y01A4B05");
    // Equals contract()'s newCode, so copying a quote into a contract needs the contract editor's
    // New right.
    k.otherNewCode = QStringLiteral("Y02Y02A1B01");
    k.componentNewCode = QStringLiteral("Y02Y01A5B02");
    k.componentEditCode = QStringLiteral("Y02Y01A5B03");
    k.componentDeleteCode = QStringLiteral("Y02Y01A5B04");

    k.requiredMessage = QStringLiteral("对方单位、报价类别为必填项目！");
    k.typeCaption = QStringLiteral("报价类别：");
    k.quoterCaption = QStringLiteral("报价员：");
    k.titleCaption = QStringLiteral("报价主题：");
    k.paragraphCaption = QStringLiteral("报价条款");
    k.typeList = QStringLiteral("报价类别");
    k.stateList = QStringLiteral("报价状态");
    k.copiedToOther = QStringLiteral("当前单据已经复制为合同，请转到合同模块查看！");
    k.itemFormulaMissing = QStringLiteral("注意：报价单表头计算公式为空！可能导致保存报价失败。");
    k.lineFormulaMissing = QStringLiteral("注意：报价单表体计算公式为空！可能导致保存报价失败。");
    k.baseDataCodePrefix = QStringLiteral("Y01Y01A2B");
    k.employeeTitle = QStringLiteral("企业资料管理 - [雇员资料]");
    k.itemDetailSetting = QStringLiteral("Y01QP001");
    k.componentSetting = QStringLiteral("Y01QP002");
    return k;
}

// Sets more than quote() does: captions of the delivery fields come from their own grid (14), and
// the component codes reuse the editor's codes. It also adds base-data entries, turns off the
// item-detail sheet, turns on contacts, adds two hosted sheets and two dependent tables, and caps
// the list at 20.
DocumentKind DocumentKind::contract()
{
    DocumentKind k;
    k.flag = QStringLiteral("合同");
    k.otherFlag = QStringLiteral("报价单");
    k.billRule = 3;
    k.otherBillRule = 2;
    k.formName = QStringLiteral("TfrmPact");
    k.pageCaption = QStringLiteral("合同管理");
    k.pageName = QStringLiteral("TsPact");
    k.managementTitle = QStringLiteral("合同资料管理");
    k.itemGridId = 17;
    k.componentGridId = 18;
    k.captionGridId = 12;
    k.deliveryCaptionGridId = 14;
    k.printId = 17;
    k.componentPrintId = 18;
    k.headerDataset = QStringLiteral("合同列表");
    k.itemDataset = QStringLiteral("合同项目");
    k.componentDataset = QStringLiteral("合同项目构件");
    k.itemExportFile = QStringLiteral("合同项目明细表");
    k.componentExportFile = QStringLiteral("合同项目构件明细表");

    const QString b = QStringLiteral("Y02Y02A1B");
    k.moduleCode = QStringLiteral("Y02Y02A1");
    k.newCode = b + QStringLiteral("01");
    k.editCode = b + QStringLiteral("02");
    k.deleteCode = b + QStringLiteral("04");
    k.moveUpCode = b + QStringLiteral("05");
    k.moveDownCode = b + QStringLiteral("06");
    k.auditCode = b + QStringLiteral("07");
    k.locateCode = b + QStringLiteral("08");
    k.exportCode = b + QStringLiteral("09");
    k.refreshCode = b + QStringLiteral("10");
    k.printCode = b + QStringLiteral("11");
    k.seeAllCode = QStringLiteral("Y02Y02A4B05");
    // Equals quote()'s newCode, the mirror of quote()'s otherNewCode.
    k.otherNewCode = QStringLiteral("Y01Y01A1B01");
    // the component toolbar shares the editor's codes
    k.componentNewCode = k.newCode;
    k.componentEditCode = k.editCode;
    k.componentDeleteCode = k.deleteCode;

    k.requiredMessage = QStringLiteral("对方单位、合同类别为必填项目！");
    k.typeCaption = QStringLiteral("合同类别：");
    k.quoterCaption = QStringLiteral("经办人：");
    k.titleCaption = QStringLiteral("合同主题：");
    k.paragraphCaption = QStringLiteral("合同条款");
    k.typeList = QStringLiteral("合同类别");
    k.stateList = QStringLiteral("合同状态");
    k.copiedToOther = QStringLiteral("当前单据已经复制为报价单，请转到报价模块查看！");
    k.itemFormulaMissing = QStringLiteral("注意：合同表头计算公式为空！可能导致保存合同失败。");
    k.lineFormulaMissing = QStringLiteral("注意：合同表体计算公式为空！可能导致保存合同失败。");
    k.baseDataCodePrefix = QStringLiteral("Y02Y02A2B");
    k.employeeTitle = QStringLiteral("合同资料管理 - [雇员资料]");
    // Each entry is caption, authority code and DicOther type, in the order they appear on the
    // group bar.
    k.extraBaseData = {{QStringLiteral("收付类别"), QStringLiteral("S01M05E01"), QStringLiteral("收付类别")},
        {QStringLiteral("预警类别"), QStringLiteral("Y02Y02A5B04"), QStringLiteral("预警类别")},
        {QStringLiteral("处理进程"), QStringLiteral("Y02Y02A5B05"), QStringLiteral("处理进程")}};

    // Build-up and pictures sit on the item-detail sheet, so they are switched off together with
    // it.
    k.hasItemDetail = false;
    k.hasBuildUp = false;
    k.hasPictures = false;
    k.itemDetailSetting = QStringLiteral("Y02QP001");
    k.componentSetting = QStringLiteral("Y02QP002");
    k.hasContacts = true;
    // Order matters: these sheets follow "基本信息" in the order listed.
    k.extraSheets = {QStringLiteral("收付记录"), QStringLiteral("预警")};
    k.dependentTables = {QStringLiteral("TPactPAndRs"), QStringLiteral("TPactWarning")};
    // Only the 20 most recent contracts are listed; quote() keeps 0, which means all.
    k.listLimit = 20;
    return k;
}

} // namespace lumeno::quotes
