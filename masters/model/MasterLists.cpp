/*
 * Describes the client, supplier and goods list windows as `ListDescriptor` values, which list and
 * edit controllers consume. The descriptor fields cover table and key columns, right codes, editor
 * sheets, required and unique checks, written and copied columns, and callbacks that read
 * configuration. Client and supplier share one builder that differs only in names, codes and the
 * flag value separating the two kinds in TClient. The file also provides the partner chooser
 * query, the merge of two partners across every table that refers to them, and the conversion of
 * picture paths between stored and shown form.
 */
#include "masters/model/MasterLists.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/TextSearch.h"
#include "kernel/forms/ListController.h"
#include "kernel/numbering/BillNumbering.h"
#include "kernel/session/Session.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace lumeno::masters {

using forms::EditorSpec;
using forms::ListDescriptor;
using forms::ListSheet;

namespace {

// The column comes in as a `const char*` read as Latin-1, so only ASCII column names can be passed
// this way.
EditorSpec text(const char* column, const QString& caption)
{
    return EditorSpec{QString::fromLatin1(column), caption, EditorSpec::Text};
}

EditorSpec number(const QString& column, const QString& caption)
{
    // Every numeric editor gets the display format "0.##".
    EditorSpec e{column, caption, EditorSpec::Number};
    e.format = QStringLiteral("0.##");
    return e;
}

// `type` names the lookup list for `OtherWithKeys` combos; it stays empty for lists such as
// `Operators` that need none.
EditorSpec combo(const char* column, const QString& caption, EditorSpec::List list, const QString& type = {})
{
    EditorSpec e{QString::fromLatin1(column), caption, EditorSpec::Combo, list};
    e.listType = type;
    return e;
}

// The sheet of free fields: texts "文本01".. and numbers "数量01".. over <prefix>Text01.., <prefix>Number01..
ListSheet customSheet(const QString& prefix, int texts, int numbers)
{
    ListSheet custom{QStringLiteral("自定义字段"), {}, {}};
    for (int i = 1; i <= texts; ++i) {
        // Zero-padded to two digits: i = 3 gives "03", hence the column "ClientText03" and the
        // caption "文本03：" for the prefix Client. Ten or more fields still work, since 12 gives
        // "12".
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        custom.editors << EditorSpec{prefix + QStringLiteral("Text") + n, QStringLiteral("文本") + n + u'：', EditorSpec::Text};
    }
    for (int i = 1; i <= numbers; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        custom.editors << number(prefix + QStringLiteral("Number") + n, QStringLiteral("数量") + n + u'：');
    }
    return custom;
}

// An entry with a title and a list type but no type group.
forms::BaseDataItem other(const QString& caption, const QString& code, const QString& type, const QString& title)
{
    return forms::BaseDataItem{caption, code, type, title, {}};
}

// An entry for a type tree: only the group is set, with no list type or title.
forms::BaseDataItem types(const QString& caption, const QString& code, const QString& group)
{
    return forms::BaseDataItem{caption, code, {}, {}, group};
}

ListDescriptor partnerList(bool client)
{
    // `b` is the prefix of this kind's right codes. Each action code below is `b` plus a two-digit
    // suffix from 01 to 08.
    const QString who = client ? QStringLiteral("客户") : QStringLiteral("供应");
    const QString b = client ? QStringLiteral("S03B02B") : QStringLiteral("S03B03B");
    ListDescriptor d;
    d.table = QStringLiteral("TClient");
    d.keyColumn = QStringLiteral("ClientCode");
    d.nameColumn = QStringLiteral("ClientName");
    d.orderColumn = QStringLiteral("ClientCode");
    d.flagColumn = QStringLiteral("ClientFlag");
    d.flagValue = QString::fromUtf8(client ? kClientFlag : kSupplierFlag);
    // The type group equals the flag value, so client and supplier types are kept apart by the
    // same value that splits the rows of TClient.
    d.typeGroup = d.flagValue;
    d.typeColumn = QStringLiteral("ClientType");
    d.formName = client ? QStringLiteral("TfrmClient") : QStringLiteral("TfrmSupplier");
    d.pageCaption = client ? QStringLiteral("客户管理") : QStringLiteral("供应商管理");
    d.pageName = client ? QStringLiteral("TsClient") : QStringLiteral("TsSupplier");
    d.title = client ? QStringLiteral("【客户明细表】") : QStringLiteral("【供应商明细】");
    d.dialogName = client ? QStringLiteral("TfrmClientEdit") : QStringLiteral("TfrmSupplierEdit");
    const QString noun = client ? QStringLiteral("客户资料") : QStringLiteral("供应商资料");
    d.viewCaption = QStringLiteral("查看") + noun;
    d.newCaption = QStringLiteral("新建") + noun;
    d.editCaption = QStringLiteral("编辑") + noun;
    d.typeCaption = who + QStringLiteral("类别⊕：");
    // Client and supplier differ in grid and print ids, but both use dialog print id 3.
    d.gridId = client ? 9 : 10;
    d.printId = client ? 3 : 4;
    d.dialogPrintId = 3;
    d.reportDataset = client ? QStringLiteral("客户明细表") : QStringLiteral("供应商明细表");
    d.exportFileName = client ? QStringLiteral("客户明细表") : QStringLiteral("供应明细表");
    d.listTips = QStringLiteral("Client");
    d.dialogTips = QStringLiteral("ClientEdit");
    d.viewCode = b + QStringLiteral("01");
    d.newCode = b + QStringLiteral("02");
    d.editCode = b + QStringLiteral("03");
    d.deleteCode = b + QStringLiteral("04");
    d.printCode = b + QStringLiteral("05");
    d.findCode = b + QStringLiteral("06");
    d.exportCode = b + QStringLiteral("07");
    d.ownCode = b + QStringLiteral("08");
    d.ownColumn = QStringLiteral("ClientSalesman");
    d.findColumns = {QStringLiteral("ClientName")};
    const QString grade = client ? QStringLiteral("客户等级") : QStringLiteral("供应等级");
    // The first entry is the type tree for this kind; the rest open the grade list and the shared
    // department, employee and currency lists.
    d.baseData = {
        types(client ? QStringLiteral("客户类别") : QStringLiteral("供应类别"),
            client ? QStringLiteral("S02M02A01") : QStringLiteral("S02M03A01"), d.flagValue),
        other(grade, client ? QStringLiteral("S02M02A02") : QStringLiteral("S02M03A02"), grade,
            (client ? QStringLiteral("客户资料管理 - [") : QStringLiteral("供应资料管理 - [")) + grade + u']'),
        other(QStringLiteral("部门资料"), QStringLiteral("S02M05A01"), QStringLiteral("部门资料"),
            QStringLiteral("企业资料管理 - [部门资料]")),
        other(QStringLiteral("雇员资料"), QStringLiteral("S02M05A02"), QStringLiteral("雇员资料"),
            QStringLiteral("企业资料管理 - [雇员资料]")),
        other(QStringLiteral("交易货币"), QStringLiteral("S02M01A03"), QStringLiteral("交易货币"),
            QStringLiteral("商品资料管理 - [交易货币]")),
    };

    ListSheet basic{QStringLiteral("基本信息"), {}, QStringLiteral("ClientMemo")};
    basic.editors = {
        text("ClientCode", who + QStringLiteral("编号⊕：")),
        text("ClientName", who + QStringLiteral("名称⊕：")),
        EditorSpec{QStringLiteral("TypeName"), d.typeCaption, EditorSpec::Text},
        combo("ClientGrade", who + QStringLiteral("等级："), EditorSpec::OtherWithKeys, grade),
        text("ClientAbbr", who + QStringLiteral("简称：")),
        text("ClientLegal", QStringLiteral("企业法人：")),
        text("ClientContact", QStringLiteral("主要联系人：")),
        text("ClientContactMP", QStringLiteral("联系人电话：")),
        text("ClientTel", QStringLiteral("企业电话：")),
        text("ClientFax", QStringLiteral("传真号码：")),
        text("ClientEmail", QStringLiteral("电子邮箱：")),
        text("ClientCFO", QStringLiteral("财务首席：")),
        text("ClientCFOTel", QStringLiteral("财务电话：")),
        text("ClientCFOMP", QStringLiteral("财务手机：")),
        text("ClientAddress", QStringLiteral("联系地址：")),
        text("ClientZip", QStringLiteral("邮政编码：")),
        text("ClientBank", QStringLiteral("开户银行：")),
        text("ClientZh", QStringLiteral("银行账号：")),
        text("ClientTax", QStringLiteral("税务编号：")),
        combo("ClientAdminDept", QStringLiteral("分管部门："), EditorSpec::OtherWithKeys, QStringLiteral("部门资料")),
        combo("ClientSalesman", QStringLiteral("专管操作员："), EditorSpec::Operators),
        combo("ClientCurrency", QStringLiteral("交易货币："), EditorSpec::OtherWithKeys, QStringLiteral("交易货币")),
    };
    // 12 text and 6 number fields, matching the ClientText01–12 and ClientNumber01–06 columns
    // appended to `written` below.
    const ListSheet custom = customSheet(QStringLiteral("Client"), 12, 6);
    d.sheets = {basic, custom};
    // These three must be filled before saving. A blank one gives `requiredMessage`.
    d.required = {QStringLiteral("ClientCode"), QStringLiteral("ClientName"), QStringLiteral("TypeName")};
    d.requiredMessage = QStringLiteral("编号、名称、类别为必填项目！");
    d.unique = {
        {QStringLiteral("ClientCode"),
            QStringLiteral("客户编号或供应商编号不能重复：\r\n\r\n　1、请重新编辑客户编号或供应商编号，并重试；\r\n"
                           "　2、建议客户编号及供应商编号前分别增加不同的前缀。")},
        {QStringLiteral("ClientName"), QStringLiteral("客户名称或供应商名称不能重复！")},
    };
    // Deleting a partner is checked only against TQuo.BillClientCode. The wider list used for
    // merging is in `partnerReferences`.
    d.references = {{QStringLiteral("TQuo"), QStringLiteral("BillClientCode"),
        QStringLiteral("该记录在报价单或合同中已经被引用，不允许删除。")}};
    // ClientFlag is written with the other columns, so a saved row keeps the kind this
    // descriptor's `flagValue` gives it.
    d.written = {QStringLiteral("ClientFlag"), QStringLiteral("ClientCode"), QStringLiteral("ClientName"),
        QStringLiteral("ClientType"), QStringLiteral("ClientGrade"), QStringLiteral("ClientAbbr"), QStringLiteral("ClientLegal"),
        QStringLiteral("ClientContact"), QStringLiteral("ClientContactMP"), QStringLiteral("ClientTel"),
        QStringLiteral("ClientFax"), QStringLiteral("ClientEmail"), QStringLiteral("ClientCFO"), QStringLiteral("ClientCFOTel"),
        QStringLiteral("ClientCFOMP"), QStringLiteral("ClientAddress"), QStringLiteral("ClientZip"), QStringLiteral("ClientBank"),
        QStringLiteral("ClientZh"), QStringLiteral("ClientTax"), QStringLiteral("ClientAdminDept"),
        QStringLiteral("ClientSalesman"), QStringLiteral("ClientCurrency"), QStringLiteral("ClientMemo")};
    for (int i = 1; i <= 12; ++i)
        d.written << QStringLiteral("ClientText%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 6; ++i)
        d.written << QStringLiteral("ClientNumber%1").arg(i, 2, 10, QLatin1Char('0'));
    // Runs at save time. An empty string lets the save go on; any other string is the reason it is
    // refused. Here the save is refused when configuration value C01QP002 is on and ClientSalesman
    // is blank or only spaces.
    d.saveCheck = [](db::Database& db, const forms::ListEditController& edit) -> QString {
        if (config::GetConfigValue(db, QStringLiteral("C01QP002"))
            && edit.value(QStringLiteral("ClientSalesman")).toString().trimmed().isEmpty())
            return QStringLiteral("系统已经启动专管检测，请为当前往来分配专管操作员！");
        return {};
    };
    return d;
}

} // namespace

ListDescriptor clientList()
{
    return partnerList(true);
}

ListDescriptor supplierList()
{
    return partnerList(false);
}

QStringList clientCaptionsFromGrid()
{
    // Seven column names of the basic sheet, from ClientGrade to ClientFax, in the order their
    // editors appear there.
    return {QStringLiteral("ClientGrade"), QStringLiteral("ClientAbbr"), QStringLiteral("ClientLegal"),
        QStringLiteral("ClientContact"), QStringLiteral("ClientContactMP"), QStringLiteral("ClientTel"),
        QStringLiteral("ClientFax")};
}

ListDescriptor goodsList()
{
    ListDescriptor d;
    d.table = QStringLiteral("TGoods");
    d.keyColumn = QStringLiteral("GoodsCode");
    d.nameColumn = QStringLiteral("GoodsName");
    // Rows are ordered by GoodsID, while GoodsCode is the key.
    d.orderColumn = QStringLiteral("GoodsID");
    d.typeGroup = QStringLiteral("商品");
    d.typeColumn = QStringLiteral("GoodsType");
    d.formName = QStringLiteral("TfrmGoods");
    d.pageCaption = QStringLiteral("商品管理");
    d.pageName = QStringLiteral("TsGoods");
    d.title = QStringLiteral("【商品明细表】");
    d.dialogName = QStringLiteral("TfrmGoodsEdit");
    d.viewCaption = QStringLiteral("查看商品资料");
    d.newCaption = QStringLiteral("新建商品资料");
    d.editCaption = QStringLiteral("编辑商品资料");
    d.typeCaption = QStringLiteral("商品类别⊕");
    d.gridId = 4;
    d.printId = 0;
    d.dialogPrintId = 0;
    d.reportDataset = QStringLiteral("商品明细表");
    d.exportFileName = QStringLiteral("商品明细表");
    d.listTips = QStringLiteral("Goods");
    d.dialogTips = QStringLiteral("GoodsEdit");
    d.dialogTipsSeconds = 8;
    d.viewCode = QStringLiteral("S03B01B01");
    d.newCode = QStringLiteral("S03B01B02");
    d.editCode = QStringLiteral("S03B01B03");
    // Goods has a copy right as 04, so delete through export sit one suffix later than in the
    // partner lists.
    d.copyCode = QStringLiteral("S03B01B04");
    d.deleteCode = QStringLiteral("S03B01B05");
    d.printCode = QStringLiteral("S03B01B06");
    d.findCode = QStringLiteral("S03B01B07");
    d.exportCode = QStringLiteral("S03B01B08");
    d.findColumns
        = {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel")};
    // The goods list is marked as paged; the partner lists leave this unset.
    d.paged = true;
    d.baseData = {
        types(QStringLiteral("商品类别"), QStringLiteral("S02M01A01"), QStringLiteral("商品")),
        other(QStringLiteral("商品单位"), QStringLiteral("S02M01A02"), QStringLiteral("商品单位"),
            QStringLiteral("商品资料管理 - [商品单位]")),
        other(QStringLiteral("交易货币"), QStringLiteral("S02M01A03"), QStringLiteral("交易货币"),
            QStringLiteral("商品资料管理 - [交易货币]")),
        other(QStringLiteral("安全规范"), QStringLiteral("S02M01A04"), QStringLiteral("安全规范"),
            QStringLiteral("商品资料管理 - [安全规范]")),
        other(QStringLiteral("商品属性"), QStringLiteral("S02M01A05"), QStringLiteral("商品属性"),
            QStringLiteral("商品资料管理 - [商品属性]")),
        forms::BaseDataItem{QStringLiteral("-"), {}, {}, {}, {}},
        other(QStringLiteral("仓库资料"), QStringLiteral("S02M05A03"), QStringLiteral("仓库资料"),
            QStringLiteral("企业资料管理 - [仓库资料]")),
    };

    ListSheet basic{QStringLiteral("基本信息"), {}, QStringLiteral("GoodsMemo")};
    basic.editors = {
        text("GoodsCode", QStringLiteral("商品编号⊕")),
        text("GoodsName", QStringLiteral("商品名称⊕")),
        EditorSpec{QStringLiteral("TypeName"), d.typeCaption, EditorSpec::Text},
        text("GoodsSpec", QStringLiteral("商品规格：")),
        text("GoodsModel", QStringLiteral("商品型号：")),
        combo("GoodsUnits", QStringLiteral("商品单位："), EditorSpec::OtherWithKeys, QStringLiteral("商品单位")),
        text("GoodsBarcode", QStringLiteral("条形码：")),
        combo("GoodsSafety", QStringLiteral("安全规范："), EditorSpec::OtherWithKeys, QStringLiteral("安全规范")),
        combo("DefaultDepot", QStringLiteral("默认仓库："), EditorSpec::OtherWithKeys, QStringLiteral("仓库资料")),
        text("GoodsWeight", QStringLiteral("商品重量：")),
        text("GoodsPacking", QStringLiteral("包装尺寸：")),
        combo("GoodsProperty", QStringLiteral("商品属性："), EditorSpec::OtherWithKeys, QStringLiteral("商品属性")),
        number(QStringLiteral("GoodsQLPrice"), QStringLiteral("最低报价：")),
        number(QStringLiteral("GoodsQDPrice"), QStringLiteral("默认报价：")),
        number(QStringLiteral("GoodsQHPrice"), QStringLiteral("最高报价：")),
        number(QStringLiteral("GoodsInPrice"), QStringLiteral("入库价：")),
        number(QStringLiteral("GoodsOutPrice"), QStringLiteral("出库价：")),
        number(QStringLiteral("GoodsAvePrice"), QStringLiteral("平均价：")),
        number(QStringLiteral("GoodsUpLimit"), QStringLiteral("库存上限：")),
        number(QStringLiteral("GoodsLowLimit"), QStringLiteral("库存下限：")),
        number(QStringLiteral("GoodsTax"), QStringLiteral("税率：")),
        text("GoodsClientCode", QStringLiteral("客方编号：")),
        text("GoodsSupplier", QStringLiteral("供应商：")),
        text("GoodsProduct", QStringLiteral("生产厂家：")),
    };
    // 18 text and 9 number fields, matching the 18 text and 9 number columns appended to
    // `written`.
    const ListSheet custom = customSheet(QStringLiteral("Goods"), 18, 9);
    // The detail sheet has no editors; its whole content is the GRichView column.
    ListSheet detail{QStringLiteral("详细说明"), {}, QStringLiteral("GRichView")};
    ListSheet pictures{QStringLiteral("图片"),
        {text("GImagePath01", QStringLiteral("本地图片1：")), text("GImagePath02", QStringLiteral("本地图片2："))}, {}};
    ListSheet files{QStringLiteral("附件"),
        {text("GFileName01", QStringLiteral("数据附件1：")), text("GFilePath01", QStringLiteral("本地附件1：")),
            text("GFileName02", QStringLiteral("数据附件2：")), text("GFilePath02", QStringLiteral("本地附件2："))},
        {}};
    // Five sheets, in the order of the dialog's tabs: basic, custom, detail, pictures and
    // attachments.
    d.sheets = {basic, custom, detail, pictures, files};
    d.required = {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("TypeName")};
    d.requiredMessage = QStringLiteral("编号、名称、类别为必填项目！");
    d.unique = {{QStringLiteral("GoodsCode"), QStringLiteral("商品编号不能重复！")}};
    d.references = {{QStringLiteral("TQuos"), QStringLiteral("BillGoodsCode"),
        QStringLiteral("该商品在报价项目或项目构件中已经被引用，不允许删除。")}};
    d.written = {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("GoodsType"),
        QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel"), QStringLiteral("GoodsUnits"), QStringLiteral("GoodsBarcode"),
        QStringLiteral("GoodsSafety"), QStringLiteral("DefaultDepot"), QStringLiteral("GoodsWeight"),
        QStringLiteral("GoodsPacking"), QStringLiteral("GoodsProperty"), QStringLiteral("GoodsQLPrice"),
        QStringLiteral("GoodsQDPrice"), QStringLiteral("GoodsQHPrice"), QStringLiteral("GoodsInPrice"),
        QStringLiteral("GoodsOutPrice"), QStringLiteral("GoodsAvePrice"), QStringLiteral("GoodsUpLimit"),
        QStringLiteral("GoodsLowLimit"), QStringLiteral("GoodsTax"), QStringLiteral("GoodsClientCode"),
        QStringLiteral("GoodsSupplier"), QStringLiteral("GoodsProduct"), QStringLiteral("GoodsMemo")};
    for (int i = 1; i <= 18; ++i)
        d.written << QStringLiteral("GoodsText%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 9; ++i)
        d.written << QStringLiteral("GoodsNumber%1").arg(i, 2, 10, QLatin1Char('0'));
    // The path, file-name and rich-text columns of the last three sheets are written too. The
    // GImage blob columns are listed apart in `blobColumns`.
    d.written << QStringLiteral("GImagePath01") << QStringLiteral("GImagePath02") << QStringLiteral("GFilePath01")
              << QStringLiteral("GFilePath02") << QStringLiteral("GFileName01") << QStringLiteral("GFileName02")
              << QStringLiteral("GRichView");
    // GoodsCode is not copied, so a copy starts without the source's code. Only texts 01–12 and
    // numbers 01–09 are carried over.
    d.copied = {QStringLiteral("GoodsName"), QStringLiteral("GoodsType"), QStringLiteral("GoodsSpec"),
        QStringLiteral("GoodsModel"), QStringLiteral("GoodsUnits"), QStringLiteral("GoodsSafety"), QStringLiteral("DefaultDepot"),
        QStringLiteral("GoodsPacking"), QStringLiteral("GoodsProperty"), QStringLiteral("GoodsClientCode"),
        QStringLiteral("GoodsSupplier"), QStringLiteral("GoodsProduct"), QStringLiteral("GoodsMemo"),
        QStringLiteral("GoodsWeight"), QStringLiteral("GoodsQLPrice"), QStringLiteral("GoodsQDPrice"),
        QStringLiteral("GoodsQHPrice"), QStringLiteral("GoodsInPrice"), QStringLiteral("GoodsOutPrice"),
        QStringLiteral("GoodsAvePrice"), QStringLiteral("GoodsUpLimit"), QStringLiteral("GoodsLowLimit"),
        QStringLiteral("GoodsTax")};
    for (int i = 1; i <= 12; ++i)
        d.copied << QStringLiteral("GoodsText%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 9; ++i)
        d.copied << QStringLiteral("GoodsNumber%1").arg(i, 2, 10, QLatin1Char('0'));
    // Whether the picture bytes are stored in these two columns depends on configuration value
    // G01QP002, read on each call.
    d.blobColumns = {QStringLiteral("GImage01"), QStringLiteral("GImage02")};
    d.blobsStored = [](db::Database& db) { return config::GetConfigValue(db, QStringLiteral("G01QP002")); };
    // The next code is derived from the chosen goods type through `MakeGoodsCode` over
    // TGoods.GoodsCode.
    d.nextCode = [](db::Database& db, const QString& type) {
        return numbering::MakeGoodsCode(db, type, QStringLiteral("TGoods"), QStringLiteral("GoodsCode"));
    };
    // Configuration value G01QP001 decides whether the goods name can be edited, read anew on each
    // call.
    d.nameEditable = [](db::Database& db) { return config::GetConfigValue(db, QStringLiteral("G01QP001")); };
    return d;
}

QString partnerChooserSql(db::Database& db, QVariantList* values, const QString& text)
{
    // One search text is matched against the name, legal person and contact columns of TClient.
    const db::TextCondition c = db::TextSearch::contains(db, QStringLiteral("TClient"), QStringLiteral("TClient"),
        {QStringLiteral("ClientName"), QStringLiteral("ClientLegal"), QStringLiteral("ClientContact")}, text);
    *values = c.values;
    return QStringLiteral("SELECT * FROM TClient WHERE ") + c.sql + QStringLiteral(" ORDER BY ClientCode");
}

QList<PartnerReference> partnerReferences()
{
    return {
        {QStringLiteral("TQuo"), QStringLiteral("BillClientCode"), true},
        {QStringLiteral("TPayAndRec"), QStringLiteral("PrComp"), false},
        {QStringLiteral("TWriteOffsBill"), QStringLiteral("WobComp"), false},
        {QStringLiteral("TSignInvoice"), QStringLiteral("SiComp"), false},
        {QStringLiteral("TSignInvoices"), QStringLiteral("SisInvComp"), false},
        {QStringLiteral("TCheck"), QStringLiteral("PjFkComp"), false},
        {QStringLiteral("TCheck"), QStringLiteral("PjSkComp"), false},
        {QStringLiteral("TSend"), QStringLiteral("SendJjComp"), false},
        {QStringLiteral("TSend"), QStringLiteral("SendSjComp"), false},
        {QStringLiteral("TSample"), QStringLiteral("SpComp"), false},
        {QStringLiteral("TGoods"), QStringLiteral("GoodsSupplier"), false},
    };
}

MergeResult mergePartners(db::Database& db, const Session& session, const QString& survivorCode, const QString& goneCode)
{
    // Empty codes, or the same code twice, are refused before the transaction is opened or any row
    // is read.
    if (survivorCode.isEmpty() || goneCode.isEmpty() || survivorCode == goneCode)
        throw db::DbError(QStringLiteral("合并往来需要两个不同的往来单位。"));
    db::Transaction transaction(db);
    // Looks up a partner's name and flag and throws when the code is missing. Both lookups run
    // before any UPDATE.
    auto partner = [&db](const QString& code) {
        db::Query q(db, QStringLiteral("SELECT ClientName, ClientFlag FROM TClient WHERE ClientCode = ?"));
        q.bind(code).exec();
        if (!q.next())
            throw db::DbError(QStringLiteral("往来单位“%1”不存在。").arg(code));
        return std::make_pair(q.value(0).toString(), q.value(1).toString());
    };
    const auto [survivorName, survivorFlag] = partner(survivorCode);
    const auto [goneName, goneFlag] = partner(goneCode);
    MergeResult result;
    result.survivorName = survivorName;
    result.goneName = goneName;
    for (const PartnerReference& r : partnerReferences()) {
        // TQuo refers to partners by code, every other table by name. So each UPDATE replaces
        // either the gone code with the survivor's code, or the gone name with the survivor's
        // name.
        if (r.byCode)
            result.rowsMoved += db.exec(QStringLiteral("UPDATE ") + r.table + QStringLiteral(" SET ") + r.column
                    + QStringLiteral(" = ? WHERE ") + r.column + QStringLiteral(" = ?"),
                {survivorCode, goneCode});
        else
            result.rowsMoved += db.exec(QStringLiteral("UPDATE ") + r.table + QStringLiteral(" SET ") + r.column
                    + QStringLiteral(" = ? WHERE ") + r.column + QStringLiteral(" = ?"),
                {survivorName, goneName});
    }
    // The gone partner's row is deleted only after every reference has been moved to the survivor.
    db.exec(QStringLiteral("DELETE FROM TClient WHERE ClientCode = ?"), {goneCode});
    // The log keeps who merged, when, under the edit right of the survivor's kind.
    const QString code
        = survivorFlag == QString::fromUtf8(kSupplierFlag) ? QStringLiteral("S03B03B03") : QStringLiteral("S03B02B03");
    db.exec(QStringLiteral("INSERT INTO SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) VALUES (?, ?, ?, ?, ?)"),
        {QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()), session.CurOperatorCode, session.CurOperatorName,
            session.CurOperatorDept, code});
    // Until this commit, nothing counts as written. An exception at any earlier step leaves the
    // transaction uncommitted.
    transaction.commit();
    Q_UNUSED(goneFlag);
    return result;
}

QString storedPicturePath(const QString& chosen, const QString& programDir, bool keepAsChosen)
{
    if (keepAsChosen)
        return chosen;
    // Relative to the program's folder (with its separator, as older rows hold them); a file
    // outside that folder keeps its full path, as cutting it would point nowhere.
    const QString dir = QDir::cleanPath(programDir);
    const QString path = QDir::cleanPath(chosen);
    // Requiring the trailing '/' keeps a sibling folder out. With programDir "C:/App", a file in
    // "C:/App2" does not match.
    if (!path.startsWith(dir + u'/'))
        return chosen;
    // The cut keeps the leading separator. With dir "C:/App" and chosen "C:/App/pics/a.png", this
    // returns "/pics/a.png".
    return path.mid(dir.size());
}

QString shownPicturePath(const QString& stored, const QString& programDir)
{
    if (stored.isEmpty())
        return {};
    const QString dir = QDir::cleanPath(programDir);
    const QString path = QDir::cleanPath(stored);
    // A path already under the program folder, or an absolute path that exists, is shown cleaned
    // as it is.
    if (path.startsWith(dir + u'/') || (QDir::isAbsolutePath(stored) && QFileInfo::exists(stored)))
        return path;
    // Otherwise the stored path is joined to the program folder. With "C:/App" and "/pics/a.png",
    // cleanPath collapses the doubled separator into "C:/App/pics/a.png".
    return QDir::cleanPath(programDir + u'/' + stored);
}

} // namespace lumeno::masters
