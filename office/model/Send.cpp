/*
 * Builds the goods dispatch register over TSend. The sender and receiver blocks are two lists of
 * nine columns in the same field order, and several parts rely on that shared order: the copy
 * list, the search criteria, the swap action that exchanges each sender field with the receiver
 * field at the same index, and the partner criteria that fill fields by position. A new row is
 * filled from the first company in DicComp. The descriptor is built once into a function-local
 * static.
 */
#include "kernel/db/Database.h"
#include "kernel/db/Query.h"
#include "office/model/OfficeEditors.h"
#include "office/model/OfficeRegisters.h"

namespace lumeno::office {

using forms::RegisterDescriptor;
using namespace detail;

namespace {

// The sender and receiver blocks, field by field in the same order.
const QStringList& senderBlock()
{
    // The order matters: 0 company, 1 person, 2 telephone, 3 mobile, 4 address, 5 zip, 6 country,
    // 7 province, 8 city. receiverBlock must keep exactly the same order.
    static const QStringList block = columns({"SendJjComp", "SendJjPerson", "SendJjTel", "SendJjMobile", "SendJjAddress",
        "SendJjZip", "SendJjCountry", "SendJjProvince", "SendJjCity"});
    return block;
}

const QStringList& receiverBlock()
{
    static const QStringList block = columns({"SendSjComp", "SendSjPerson", "SendSjTel", "SendSjMobile", "SendSjAddress",
        "SendSjZip", "SendSjCountry", "SendSjProvince", "SendSjCity"});
    return block;
}

RegisterDescriptor build()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TSend");
    d.prefix = QStringLiteral("Send");
    d.formName = QStringLiteral("TfrmSend");
    d.pageCaption = QStringLiteral("货物寄送");
    d.pageName = QStringLiteral("TsSend");
    d.moduleCode = QStringLiteral("O02Y02A1");
    d.gridId = 6;
    d.printId = 2;
    d.reportDataset = QStringLiteral("货物寄送单明细表");
    d.exportFileName = QStringLiteral("货物寄送明细表");
    d.managementTitle = QStringLiteral("货物寄送管理");
    d.newCode = QStringLiteral("O02Y02A1B01");
    d.editCode = QStringLiteral("O02Y02A1B02");
    d.copyCode = QStringLiteral("O02Y02A1B03");
    d.deleteCode = QStringLiteral("O02Y02A1B04");
    d.auditCode = QStringLiteral("O02Y02A1B05");
    d.exportCode = QStringLiteral("O02Y02A1B06");
    d.printCode = QStringLiteral("O02Y02A1B07");

    d.editors = standardEditors(d.prefix, "单据编号：");
    d.editors << other("SendType", "寄送类别：", "寄送类别") << other("SendComp", "寄送单位：", "寄送单位")
              << editor("SendNo", "单据号：") << editor("SendGoods", "包裹货物：") << number("SendNumber", "包裹数量：", "0.##")
              << number("SendPrice", "单　价：", "0.##") << number("SendShipping", "运　费：", "0.##")
              << number("SendPremiums", "包裹保费：", "0.##") << editor("SendJjComp", "寄件单位：", K::Combo, K::Partners)
              << editor("SendJjPerson", "寄件人：") << editor("SendJjTel", "联系固话：") << editor("SendJjMobile", "移动电话：")
              << editor("SendJjAddress", "寄件地址：") << editor("SendJjZip", "邮编：") << editor("SendJjCountry", "寄件国籍：")
              << editor("SendJjProvince", "省籍：") << editor("SendJjCity", "市籍：")
              << editor("SendSjComp", "收件单位：", K::Combo, K::Partners) << editor("SendSjPerson", "收件人：")
              << editor("SendSjTel", "联系固话：") << editor("SendSjMobile", "移动电话：")
              << editor("SendSjAddress", "收件地址：") << editor("SendSjZip", "邮编：") << editor("SendSjCountry", "收件国籍：")
              << editor("SendSjProvince", "省籍：") << editor("SendSjCity", "市籍：") << editor("SendRemark", "备注：", K::Memo)
              << editor("SendMemo", "", K::Memo);
    // the free fields on their own page
    for (int i = 1; i <= 12; ++i) {
        // Both the column and the caption are padded to two digits: i = 3 gives SendText03 and
        // 文本03：. The page is set on each editor, so all twelve appear on 自定义字段.
        forms::EditorSpec text{
            QStringLiteral("SendText%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("文本%1：").arg(i, 2, 10, QChar(u'0'))};
        text.page = QStringLiteral("自定义字段");
        d.editors << text;
    }
    for (int i = 1; i <= 6; ++i) {
        forms::EditorSpec n{QStringLiteral("SendNumber%1").arg(i, 2, 10, QChar(u'0')),
            QStringLiteral("数量%1：").arg(i, 2, 10, QChar(u'0')), K::Number};
        // Uses the same "0.##" format as the fixed amount editors above.
        n.format = QStringLiteral("0.##");
        n.page = QStringLiteral("自定义字段");
        d.editors << n;
    }
    d.baseData = {base("寄送类别", "O02Y02A1B08", "寄送类别", "货物寄送管理 - [寄送类别]"),
        base("寄送单位", "O02Y02A1B09", "寄送单位", "货物寄送管理 - [寄送单位]")};
    // The same five fields are named by requiredMessage.
    d.required = columns({"SendGoods", "SendSjComp", "SendComp", "SendNo", "SendType"});
    d.requiredMessage = QStringLiteral("寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！");
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    // The copy list is the receiver block, then the sender block, then SendComp and SendType. The
    // number, goods, amounts and free fields are not copied.
    d.copied = receiverBlock() + senderBlock() + columns({"SendComp", "SendType"});
    // A new dispatch goes out from the own company.
    d.defaults = [](db::RecordSet& records, int row, const Session&) {
        // Reads the own company from DicComp; only the first row in CompID order is used.
        db::Query company(records.database(),
            QStringLiteral("SELECT CoCnName, CoCnContact, CoCnPhone, CoTel, CoCnAddress, CoZip FROM DicComp ORDER BY CompID"));
        company.exec();
        // If DicComp has no row, none of the sender fields are filled, but the country below is
        // still set.
        if (company.next()) {
            const QStringList from = columns({"CoCnName", "CoCnContact", "CoCnPhone", "CoTel", "CoCnAddress", "CoZip"});
            // Paired by index with from, so CoCnPhone goes to SendJjMobile and CoTel to SendJjTel.
            const QStringList to
                = columns({"SendJjComp", "SendJjPerson", "SendJjMobile", "SendJjTel", "SendJjAddress", "SendJjZip"});
            for (int i = 0; i < from.size(); ++i)
                records.setValue(row, to.at(i), company.value(from.at(i)));
        }
        // This runs whether or not a company row was found.
        records.setValue(row, QStringLiteral("SendJjCountry"), QStringLiteral("中国"));
    };
    d.navigationInEdit = true;
    forms::OwnAction exchange;
    exchange.caption = QStringLiteral("交换 &O");
    exchange.name = QStringLiteral("btnExchange");
    exchange.icon = QStringLiteral("exchange-positions");
    // Swaps in place index by index through a temporary. After the loop, SendJjComp holds the old
    // SendSjComp and the reverse, for all nine pairs.
    exchange.record = [](db::RecordSet& records, int row) {
        for (int i = 0; i < senderBlock().size(); ++i) {
            const QVariant sender = records.value(row, senderBlock().at(i));
            records.setValue(row, senderBlock().at(i), records.value(row, receiverBlock().at(i)));
            records.setValue(row, receiverBlock().at(i), sender);
        }
    };
    // The same swap applied to the search criteria. A criterion missing from the hash reads as an
    // empty string and is inserted as empty on the other side.
    exchange.criteria = [](QHash<QString, QString>& criteria) {
        for (int i = 0; i < senderBlock().size(); ++i) {
            const QString sender = criteria.value(senderBlock().at(i));
            criteria.insert(senderBlock().at(i), criteria.value(receiverBlock().at(i)));
            criteria.insert(receiverBlock().at(i), sender);
        }
    };
    d.ownActions = {exchange};

    d.searchFormName = QStringLiteral("TfrmSearchSend");
    d.searchCaption = QStringLiteral("查询货物寄送记录");
    d.searchPageName = QStringLiteral("TsSearchSend");
    d.viewCode = QStringLiteral("O02Y02A1B10B1");
    d.searchExportCode = QStringLiteral("O02Y02A1B10B2");
    d.searchPrintCode = QStringLiteral("O02Y02A1B10B3");
    d.deptRecordsCode = QStringLiteral("O02Y02A1B10B4");
    d.allRecordsCode = QStringLiteral("O02Y02A1B10B5");
    d.searchExportFileName = QStringLiteral("货物寄送记录查询结果");
    d.searchReportDataset = QStringLiteral("货物寄送查询结果");
    d.searchCriteria = columns({"SendCode", "SendMaker", "SendGoods"}) + receiverBlock() + senderBlock()
        + columns({"SendComp", "SendNo", "SendRemark", "SendType"});
    d.criterionMatch = {{QStringLiteral("SendMaker"), forms::CriterionMatch::Whole}};
    auto partner = [](const QStringList& block) {
        forms::PartnerCriterion p;
        p.column = block.at(0);
        const QStringList from = columns({"ClientContact", "ClientContactMP", "ClientTel", "ClientAddress", "ClientZip"});
        // Indices into the block: ClientContact fills index 1 (person), ClientContactMP index 3
        // (mobile), ClientTel index 2 (telephone), ClientAddress index 4 and ClientZip index 5.
        const QList<int> at = {1, 3, 2, 4, 5}; // person, mobile, telephone, address, zip
        for (int i = 0; i < from.size(); ++i)
            p.fills << qMakePair(block.at(at.at(i)), from.at(i));
        // Index 6 is the country column. It is set to 中国, the same value new rows get.
        p.constants << qMakePair(block.at(6), QStringLiteral("中国"));
        return p;
    };
    // One criterion for each block, keyed on SendJjComp and SendSjComp respectively.
    d.partnerCriteria = {partner(senderBlock()), partner(receiverBlock())};
    d.enterCriterion = QStringLiteral("SendSjComp");
    d.searchRowCommands = true;
    return d;
}

} // namespace

const RegisterDescriptor& sendRegister()
{
    // Built on the first call and kept for the program's life.
    static const RegisterDescriptor descriptor = build();
    return descriptor;
}

} // namespace lumeno::office
