/*
 * Builds the sample request register over TSample and its goods chooser. The chooser opens on
 * TGoods and writes the chosen goods' code, name, spec, model and units into the five matching Sp
 * columns. The register holds one chooser in its choosers list, and sampleGoodsChooser exposes a
 * separate one built by the same function. Both are kept in function-local statics built on the
 * first call.
 */
#include "office/model/OfficeEditors.h"
#include "office/model/OfficeRegisters.h"

namespace lumeno::office {

using forms::RegisterDescriptor;
using namespace detail;

namespace {

forms::ChooserSpec buildChooser()
{
    forms::ChooserSpec c;
    c.column = QStringLiteral("SpGoodsCode");
    c.title = QStringLiteral("选择商品");
    c.table = QStringLiteral("TGoods");
    // Five source columns. The assign loop below pairs them by index with the five target columns,
    // so both lists must stay the same length and in the same order.
    c.columns = columns({"GoodsCode", "GoodsName", "GoodsSpec", "GoodsModel", "GoodsUnits"});
    c.captions = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品规格"), QStringLiteral("商品型号"),
        QStringLiteral("单位")};
    // laid out by the goods grid configuration, with the goods type's name
    c.gridId = 4;
    c.typeColumn = QStringLiteral("GoodsType");
    c.typeGroup = QStringLiteral("商品");
    const QStringList to = columns({"SpGoodsCode", "SpGoodsName", "SpGoodsSpec", "SpGoodsModel", "SpGoodsUnits"});
    // Pairs by position: GoodsCode goes to SpGoodsCode, GoodsName to SpGoodsName, and so on up to
    // GoodsUnits and SpGoodsUnits.
    for (int i = 0; i < to.size(); ++i)
        c.assign << qMakePair(c.columns.at(i), to.at(i));
    return c;
}

RegisterDescriptor build()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TSample");
    d.prefix = QStringLiteral("Sp");
    d.formName = QStringLiteral("TfrmSample");
    d.pageCaption = QStringLiteral("样品管理");
    d.pageName = QStringLiteral("TsSample");
    d.moduleCode = QStringLiteral("O01Y01A1");
    d.gridId = 31;
    d.printId = 20;
    d.reportDataset = QStringLiteral("样品需求列表");
    d.exportFileName = QStringLiteral("样品需求列表");
    d.managementTitle = QStringLiteral("样品需求管理");
    d.newCode = QStringLiteral("O01Y01A1B01");
    d.editCode = QStringLiteral("O01Y01A1B02");
    d.copyCode = QStringLiteral("O01Y01A1B02"); // Copy shares Edit's right
    d.deleteCode = QStringLiteral("O01Y01A1B03");
    d.auditCode = QStringLiteral("O01Y01A1B04");
    d.exportCode = QStringLiteral("O01Y01A1B05");
    d.printCode = QStringLiteral("O01Y01A1B06");
    // This editor is built separately so that refillWhileTyping can be set before it is added to
    // the list.
    forms::EditorSpec comp = editor("SpComp", "对方公司：", K::Combo, K::Partners);
    comp.refillWhileTyping = true;
    d.editors = standardEditors(d.prefix, "需求编号：", "制单日期：");
    d.editors << other("SpType", "需求类别：", "需求类别") << comp << editor("SpGoodsCode", "商品编号：")
              << editor("SpGoodsName", "商品名称：") << editor("SpGoodsSpec", "商品规格：")
              << editor("SpGoodsModel", "商品型号：") << editor("SpGoodsUnits", "单位：")
              << editor("SpRequiredDate", "需求日期：", K::Date) << editor("SpCreationDate", "制作日期：", K::Date)
              << number("SpAmount", "需求数量：", ",0;(,0)") << number("SpPrice", "产品单价：", ",0;(,0)")
              << number("SpMoney", "合计金额：", ",0.00;(,0.00)") << other("SpApplicantDept", "申请部门：", "部门资料")
              << other("SpProductionDept", "制作部门：", "部门资料") << other("SpApplicant", "申请人员：", "雇员资料")
              << other("SpProducer", "制作人员：", "雇员资料") << other("FollowUpMan", "跟进人员：", "雇员资料");
    // The column names are padded to two digits and the captions are not: i = 1 gives SpText01
    // with 文本参数1：. Each one is a combo filled from the Distinct list.
    for (int i = 1; i <= 9; ++i)
        d.editors << forms::EditorSpec{
            QStringLiteral("SpText%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("文本参数%1：").arg(i), K::Combo, K::Distinct};
    d.editors << number("SpNumber01", "数字参数1：", ",0.00;(,0.00)") << number("SpNumber02", "数字参数3：", ",0.00;(,0.00)")
              << number("SpNumber03", "数字参数4：", ",0.00;(,0.00)") << editor("SpDirections", "", K::Memo)
              << editor("SpDemand", "", K::Memo);
    // A fresh spec from buildChooser, separate from the static object that sampleGoodsChooser
    // returns.
    d.choosers = {buildChooser()};
    d.baseData = {base("需求类别", "O01Y01A1B07", "需求类别", "样品需求管理 - [需求类别]")};
    // The same four fields are named by requiredMessage.
    d.required = columns({"SpComp", "SpGoodsName", "SpRequiredDate", "SpType"});
    d.requiredMessage = QStringLiteral("需求类别、对方公司、商品名称、需求日期为必填项目！");
    // Copy: the partner, the goods and the descriptive columns
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    // A copy takes the type, the partner, the goods block, the departments, the people and the two
    // memos. The quantities, prices, totals and dates are not in the list.
    d.copied = columns({"SpType", "SpComp", "SpGoodsCode", "SpGoodsName", "SpGoodsSpec", "SpGoodsModel", "SpGoodsUnits",
        "SpApplicantDept", "SpProductionDept", "SpApplicant", "SpProducer", "FollowUpMan", "SpDirections", "SpDemand"});
    d.hasFind = false; // the search is opened from the main window

    d.searchFormName = QStringLiteral("TfrmSeachSample");
    d.searchCaption = QStringLiteral("样品查询");
    d.searchPageName = QStringLiteral("TsSeachSimple");
    d.viewCode = QStringLiteral("O01Y02A1B01");
    d.searchExportCode = QStringLiteral("O01Y02A1B02");
    d.searchPrintCode = QStringLiteral("O01Y02A1B03");
    d.deptRecordsCode = QStringLiteral("O01Y02A1B04");
    d.allRecordsCode = QStringLiteral("O01Y02A1B05");
    d.searchExportFileName = QStringLiteral("样品需求查询结果");
    d.searchReportDataset = QStringLiteral("样品需求查询结果");
    d.searchCriteria = columns({"SpComp", "SpGoodsName", "SpGoodsCode", "SpGoodsSpec", "SpType", "SpGoodsModel", "SpMaker"});
    // the partner criterion is captioned as the search shows it, with the partner chooser
    d.criterionEditors.insert(QStringLiteral("SpComp"), editor("SpComp", "对方单位：", K::Combo, K::Partners));
    d.enterCriterion = QStringLiteral("SpComp");
    d.searchDateClearButtons = true;
    d.enterCriteria = columns({"SpType", "SpMaker", "SpGoodsName", "SpGoodsCode", "SpGoodsSpec", "SpGoodsModel"});
    return d;
}

} // namespace

const forms::ChooserSpec& sampleGoodsChooser()
{
    // Built on the first call, and separate from the chooser held in the register's choosers list.
    static const forms::ChooserSpec chooser = buildChooser();
    return chooser;
}

const RegisterDescriptor& sampleRegister()
{
    static const RegisterDescriptor descriptor = build();
    return descriptor;
}

} // namespace lumeno::office
