/*
 * Describes the vehicle-use register (用车登记) over TPrivateCar as data. build() fills one
 * RegisterDescriptor with its rights codes, editors, two base-data lists, required and copied
 * columns, a default departure time and its search settings, and privateCarRegister() returns the
 * one instance built on first use. Unlike the other registers here, it sets no billRuleId and uses
 * a local editor helper instead of parts::editor.
 */
#include "registers/model/RegisterCatalogue.h"

namespace lumeno::registers {

using forms::EditorSpec;
using forms::RegisterDescriptor;

namespace {

// Differs from parts::editor by taking the plus flag before the format, a flag that parts::editor
// always passes as false. The four planned and actual departure and return times below are the
// only editors here that set it.
EditorSpec editor(const char* column, const char* caption, EditorSpec::Kind kind = EditorSpec::Text,
    EditorSpec::List list = EditorSpec::NoList, const char* listType = "", bool plus = false, const char* format = "")
{
    return EditorSpec{QString::fromLatin1(column), QString::fromUtf8(caption), kind, list, QString::fromUtf8(listType), plus,
        QString::fromLatin1(format)};
}

RegisterDescriptor build()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TPrivateCar");
    d.prefix = QStringLiteral("PCar");
    d.formName = QStringLiteral("TfrmPrivateCar");
    d.pageCaption = QStringLiteral("用车登记");
    d.pageName = QStringLiteral("TsPrivateCar");
    d.moduleCode = QStringLiteral("O02Y02A2");
    d.gridId = 5;
    d.printId = 1;
    d.reportDataset = QStringLiteral("用车登记表");
    d.exportFileName = QStringLiteral("私车公用明细表");
    d.managementTitle = QStringLiteral("用车登记管理");
    d.newCode = QStringLiteral("O02Y02A2B01");
    d.editCode = QStringLiteral("O02Y02A2B02");
    d.copyCode = QStringLiteral("O02Y02A2B03");
    d.deleteCode = QStringLiteral("O02Y02A2B04");
    d.auditCode = QStringLiteral("O02Y02A2B05");
    d.exportCode = QStringLiteral("O02Y02A2B06");
    d.printCode = QStringLiteral("O02Y02A2B07");

    using K = EditorSpec;
    d.editors = {
        editor("PCarCode", "单据编号："),
        editor("PCarDate", "单据日期：", K::Date),
        editor("PCarMaker", "制单人："),
        editor("PCarAuditor", "审核人："),
        editor("PCarAuditDate", "审核日期：", K::Date),
        editor("PCarType", "用车类型：", K::Combo, K::OtherWithKeys, "用车类型"),
        editor("PCarDept", "用车部门：", K::Combo, K::OtherWithKeys, "部门资料"),
        editor("PCarDestination", "目  的  地：", K::Combo, K::OtherWithoutKeys, "目的地"),
        editor("PCarPlate", "车牌号码：", K::Combo, K::Distinct),
        editor("PCarHrHead", "人事部：", K::Combo, K::Distinct),
        editor("PCarSecurityGuard", "保  安  员：", K::Combo, K::Distinct),
        editor("PCarOtherPersonnel", "其他人员：", K::Combo, K::Distinct),
        editor("PCarDeptManager", "部门经理：", K::Combo, K::Distinct),
        editor("PCarBeginFTime", "预出车时：", K::DateTime, K::NoList, "", true),
        editor("PCarEndFTime", "预回程时：", K::DateTime, K::NoList, "", true),
        editor("PCarBeginTime", "出车时间：", K::DateTime, K::NoList, "", true),
        editor("PCarEndTime", "回程时间：", K::DateTime, K::NoList, "", true),
        editor("PCarBeginMileage", "开始里程：", K::Number, K::NoList, "", false, "0.##"),
        editor("PCarEndMileage", "回程里程：", K::Number, K::NoList, "", false, "0.##"),
        editor("PCarFuelCosts", "加油费：", K::Number, K::NoList, "", false, "0.##"),
        editor("PCarRoadToll", "路桥费：", K::Number, K::NoList, "", false, "0.##"),
        editor("PCarSubject", "事　　由：", K::Memo),
        editor("PCarStroke", "行　　程：", K::Memo),
    };
    // Written as literal BaseDataItem initialisers rather than through a helper. Each window title
    // is therefore spelled out and must be kept in step with its type by hand.
    d.baseData = {
        {QStringLiteral("用车类型"), QStringLiteral("O02Y02A2B08"), QStringLiteral("用车类型"),
            QStringLiteral("用车登记管理 - [用车类型]")},
        {QStringLiteral("目的地"), QStringLiteral("O02Y02A2B09"), QStringLiteral("目的地"),
            QStringLiteral("用车登记管理 - [目的地]")},
    };
    // Only the use type and the plate must be filled, and the message names both.
    d.required = {QStringLiteral("PCarType"), QStringLiteral("PCarPlate")};
    d.requiredMessage = QStringLiteral("用车类型、车牌号码为必填项目！");
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    d.copied = {QStringLiteral("PCarType"), QStringLiteral("PCarDept"), QStringLiteral("PCarPlate"), QStringLiteral("PCarHrHead"),
        QStringLiteral("PCarSecurityGuard"), QStringLiteral("PCarOtherPersonnel"), QStringLiteral("PCarSubject"),
        QStringLiteral("PCarStroke"), QStringLiteral("PCarDestination"), QStringLiteral("PCarDeptManager")};
    // New records take the session's business date as their departure time. The whole value is
    // stored, time of day included, since that editor is a DateTime.
    d.defaults = [](db::RecordSet& records, int row, const Session& session) {
        records.setValue(row, QStringLiteral("PCarBeginTime"), session.YeWuDate);
    };
    d.navigationInEdit = true;
    d.auditInEdit = true;

    d.searchFormName = QStringLiteral("TfrmSearchPrivateCar");
    d.searchCaption = QStringLiteral("查询用车登记记录");
    d.searchPageName = QStringLiteral("TsSearchPrivateCar");
    d.viewCode = QStringLiteral("O02Y02A2B10B1");
    d.searchExportCode = QStringLiteral("O02Y02A2B10B2");
    d.searchPrintCode = QStringLiteral("O02Y02A2B10B3");
    d.deptRecordsCode = QStringLiteral("O02Y02A2B10B4");
    d.allRecordsCode = QStringLiteral("O02Y02A2B10B5");
    d.searchExportFileName = QStringLiteral("用车登记查询结果");
    // The search criteria include the itinerary memo. None of them has a match of its own, since
    // this descriptor sets no criterionMatch.
    d.searchCriteria = {QStringLiteral("PCarCode"), QStringLiteral("PCarType"), QStringLiteral("PCarPlate"),
        QStringLiteral("PCarHrHead"), QStringLiteral("PCarSecurityGuard"), QStringLiteral("PCarOtherPersonnel"),
        QStringLiteral("PCarMaker"), QStringLiteral("PCarDestination"), QStringLiteral("PCarStroke"), QStringLiteral("PCarDept"),
        QStringLiteral("PCarDeptManager")};
    d.enterCriterion = QStringLiteral("PCarMaker");
    return d;
}

} // namespace

// A function-local static: built on the first call, then the same descriptor for every caller.
const RegisterDescriptor& privateCarRegister()
{
    static const RegisterDescriptor descriptor = build();
    return descriptor;
}

} // namespace lumeno::registers
