#include "quotes/model/DocumentKind.h"

namespace lumeno::quotes {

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
    k.itemDetailSetting = QStringLiteral("Y01QP001");
    k.componentSetting = QStringLiteral("Y01QP002");
    return k;
}

} // namespace lumeno::quotes
