/*
 * Builds the two identifier sets that let one search page and one locate dialog serve either
 * quotes or contracts. Both sets take their criteria from criteriaOf, which differs between the
 * two documents only in the title, quoter and type captions and in the type and state lists. Both
 * also share the same locate column list. Looking up a criterion by column walks the criteria list
 * in order.
 */
#include "quotes/search/DocumentSearchIds.h"

namespace lumeno::quotes {

using forms::EditorSpec;

namespace {

// The criteria of both documents: the same columns, captions and lists but for the title,
// the quoter, the type and the state.
QList<SearchCriterion> criteriaOf(const QString& titleCaption, const QString& quoterCaption, const QString& typeCaption,
    const QString& typeList, const QString& estateList)
{
    // The employee list backs both the QuoOperation and the Quoter criteria.
    const QString employees = QStringLiteral("雇员资料");
    // A free-text criterion: the column, its caption and the fixed statement expression that its
    // condition tests.
    auto text = [](const char* column, const QString& caption, const char* expression) {
        return SearchCriterion{{QLatin1String(column), caption, EditorSpec::Text}, QLatin1String(expression)};
    };
    // A combo criterion filled from the named list with OtherWithKeys. It is used for every
    // list-backed column except ClientName and QuoMaker, which are built inline with other editor
    // kinds.
    auto other = [](const char* column, const QString& caption, const QString& list, const char* expression) {
        return SearchCriterion{
            {QLatin1String(column), caption, EditorSpec::Combo, EditorSpec::OtherWithKeys, list}, QLatin1String(expression)};
    };
    // There are nineteen criteria, listed in statement order. Their editor columns are the names
    // that locateCriteria and criterion() match against.
    return {
        // the partner chooser drops down from its button; the box itself lists nothing
        {{QStringLiteral("ClientName"), QStringLiteral("对方单位："), EditorSpec::Combo}, QStringLiteral("TClient.ClientName")},
        text("QuoTitle", titleCaption, "TQuo.QuoTitle"),
        other("QuoOperation", QStringLiteral("业务员："), employees, "TQuo.QuoOperation"),
        other("Quoter", quoterCaption, employees, "TQuo.Quoter"),
        {{QStringLiteral("QuoMaker"), QStringLiteral("制单员："), EditorSpec::Combo, EditorSpec::Operators},
            QStringLiteral("TQuo.QuoMaker")},
        other("QuoType", typeCaption, typeList, "TQuo.QuoType"),
        other("QuoEstate", QStringLiteral("业务状态："), estateList, "TQuo.QuoEstate"),
        text("QuoACode", QStringLiteral("系统编号："), "TQuo.QuoACode"),
        text("QuoSCode", QStringLiteral("原始编号："), "TQuo.QuoSCode"),
        other("QuoDeliverMode", QStringLiteral("交货方式："), QStringLiteral("交货方式"), "TQuo.QuoDeliverMode"),
        other("QuoDeliverPlace", QStringLiteral("交货地点："), QStringLiteral("交货地点"), "TQuo.QuoDeliverPlace"),
        other("QuoPayMode", QStringLiteral("付款方式："), QStringLiteral("付款方式"), "TQuo.QuoPayMode"),
        other("QuoPayPlace", QStringLiteral("付款地点："), QStringLiteral("付款地点"), "TQuo.QuoPayPlace"),
        text("GoodsCode", QStringLiteral("商品编号："), "TGoods.GoodsCode"),
        text("GoodsName", QStringLiteral("商品名称："), "TGoods.GoodsName"),
        text("GoodsSpec", QStringLiteral("商品规格："), "TGoods.GoodsSpec"),
        text("GoodsModel", QStringLiteral("商品型号："), "TGoods.GoodsModel"),
        text("GoodsSupplier", QStringLiteral("供应商："), "TGoods.GoodsSupplier"),
        text("GoodsProduct", QStringLiteral("生产厂家："), "TGoods.GoodsProduct"),
    };
}

// The locate dialog's columns: eight of the criteria in the same relative order, leaving out
// QuoMaker and every column from QuoDeliverMode on. A name here that matched no criterion would
// get nullptr from criterion().
const QStringList kLocateCriteria
    = {QStringLiteral("ClientName"), QStringLiteral("QuoTitle"), QStringLiteral("QuoOperation"), QStringLiteral("Quoter"),
        QStringLiteral("QuoType"), QStringLiteral("QuoEstate"), QStringLiteral("QuoACode"), QStringLiteral("QuoSCode")};

} // namespace

// A linear search that returns the first criterion whose editor column equals `column` exactly
// (case-sensitive), or nullptr if none does. The pointer refers into `criteria`, so it stays valid
// only while that list is neither changed nor destroyed.
const SearchCriterion* DocumentSearchIds::criterion(const QString& column) const
{
    for (const SearchCriterion& c : criteria)
        if (c.editor.column == column)
            return &c;
    return nullptr;
}

// The quote identifiers. The criteria get the quote's own title, quoter and type captions and its
// type and state lists through criteriaOf.
DocumentSearchIds quoteSearchIds()
{
    DocumentSearchIds ids;
    ids.flag = QStringLiteral("报价单");
    ids.formName = QStringLiteral("TfrmSeachQuote");
    ids.caption = QStringLiteral("报价查询");
    ids.pageName = QStringLiteral("TsSeachQuote");
    ids.gridId = 12;
    ids.printId = 7;
    ids.reportDataset = QStringLiteral("报价查询结果");
    ids.exportFileName = QStringLiteral("报价查询结果");
    ids.viewCode = QStringLiteral("Y02Y01A4B01");
    ids.exportCode = QStringLiteral("Y02Y01A4B02");
    ids.printCode = QStringLiteral("Y02Y01A4B03");
    ids.deptCode = QStringLiteral("Y02Y01A4B04");
    ids.allCode = QStringLiteral("Y02Y01A4B05");
    ids.criteria = criteriaOf(QStringLiteral("报价主题："), QStringLiteral("报价员："), QStringLiteral("报价类别："),
        QStringLiteral("报价类别"), QStringLiteral("报价状态"));
    ids.locateFormName = QStringLiteral("TfrmFilterQuote");
    ids.locateCaption = QStringLiteral("定位报价单");
    ids.locateGridId = 11;
    ids.locateCriteria = kLocateCriteria;
    ids.listAllCode = QStringLiteral("Y02Y01A4B05");
    return ids;
}

// The contract identifiers, the same shape as the quote's, with the contract flag, form names,
// grid and print IDs and codes. The locate columns are the same shared list.
DocumentSearchIds contractSearchIds()
{
    DocumentSearchIds ids;
    ids.flag = QStringLiteral("合同");
    ids.formName = QStringLiteral("TfrmSeachPact");
    ids.caption = QStringLiteral("合同查询");
    ids.pageName = QStringLiteral("TsSeachPact");
    ids.gridId = 14;
    ids.printId = 19;
    ids.reportDataset = QStringLiteral("合同查询结果");
    ids.exportFileName = QStringLiteral("报价查询结果"); // the contract search exports under this name too
    ids.viewCode = QStringLiteral("Y02Y02A4B01");
    ids.exportCode = QStringLiteral("Y02Y02A4B02");
    ids.printCode = QStringLiteral("Y02Y02A4B03");
    ids.deptCode = QStringLiteral("Y02Y02A4B04");
    ids.allCode = QStringLiteral("Y02Y02A4B05");
    ids.criteria = criteriaOf(QStringLiteral("合同主题："), QStringLiteral("经办人："), QStringLiteral("合同类别："),
        QStringLiteral("合同类别"), QStringLiteral("合同状态"));
    ids.locateFormName = QStringLiteral("TfrmFilterPact");
    ids.locateCaption = QStringLiteral("定位合同");
    ids.locateGridId = 13;
    ids.locateCriteria = kLocateCriteria;
    ids.listAllCode = QStringLiteral("Y02Y02A4B05");
    return ids;
}

} // namespace lumeno::quotes
