/*
 * Describes the cheque-printing register over TCheck as data. build() fills one RegisterDescriptor
 * with its table, rights codes, editors, base-data lists, required and copied columns and search
 * settings, and chequeRegister() hands out the single instance built on first use. The only
 * behaviour is the changed hook, which rewrites the amount in words through chequeAmountWords
 * whenever PjMoney changes, so the two fields stay in step without the form handling either.
 */
#include "registers/model/RegisterCatalogue.h"

#include "registers/model/DescriptorParts.h"

#include "reports/words/CnWords.h"

namespace lumeno::registers {

using forms::CriterionMatch;
using forms::EditorSpec;
using forms::RegisterDescriptor;

namespace {

using parts::editor;

// Builds the descriptor from literals alone and reads nothing at run time, so every call gives the
// same result.
RegisterDescriptor build()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TCheck");
    d.prefix = QStringLiteral("Pj");
    d.codeName = QStringLiteral("PjACode");
    d.billRuleId = 6;
    d.formName = QStringLiteral("TfrmCheck");
    d.pageCaption = QStringLiteral("票据打印");
    d.pageName = QStringLiteral("TsCheck");
    d.moduleCode = QStringLiteral("O03Y03A1");
    d.gridId = 20;
    d.printId = 9;
    d.reportDataset = QStringLiteral("票据列表");
    d.exportFileName = QStringLiteral("票据明细表");
    d.managementTitle = QStringLiteral("票据打印资料管理");
    d.newCode = QStringLiteral("O03Y03A1B01");
    // Copy has no code of its own: it runs New, which makes its check.
    d.copyBeforeEdit = true;
    // the papers are looked through while one is edited
    d.navigationInEdit = true;
    d.editCode = QStringLiteral("O03Y03A1B02");
    d.deleteCode = QStringLiteral("O03Y03A1B03");
    d.auditCode = QStringLiteral("O03Y03A1B04");
    d.exportCode = QStringLiteral("O03Y03A1B05");
    d.printCode = QStringLiteral("O03Y03A1B06");

    using K = EditorSpec;
    // The password editor is built separately so its secret flag can be set before it takes its
    // place in the list, between the currency and the subjects.
    EditorSpec password = editor("PjPassword", "票据密码：");
    password.secret = true;
    d.editors = {
        editor("PjACode", "单据编码："),
        editor("PjDate", "制单日期：", K::Date),
        editor("PjMaker", "制单人："),
        editor("PjAuditor", "审核人："),
        editor("PjAuditDate", "审核日期：", K::Date),
        editor("PjSCode", "原始编码："),
        editor("PjType", "票据类别：", K::Combo, K::OtherWithKeys, "票据类别"),
        editor("PjEntrustDate", "委托日期：", K::Date),
        editor("PjAcceptedDate", "受理日期：", K::Date),
        editor("PjMoney", "小写金额：", K::Number, K::NoList, "", ",0.00;(,0.00)"),
        editor("PjCnMoney", "大写金额："),
        editor("PjUse", "款项用途："),
        editor("PjAccessMethods", "存取方式：", K::Combo, K::OtherWithKeys, "存取方式"),
        editor("PjCurrency", "币　　别：", K::Combo, K::OtherWithKeys, "交易货币"),
        password,
        editor("PjWFSubjects", "会计科目：", K::Combo, K::OtherWithKeys, "会计科目"),
        editor("PjDFSubjects", "对方科目：", K::Combo, K::OtherWithKeys, "会计科目"),
        editor("PjResult", "处理结果：", K::Combo, K::OtherWithKeys, "票据结果"),
        editor("PjRemark", "备　　注："),
        editor("PjFkComp", "付款单位：", K::Combo, K::Partners),
        editor("PjFkZh", "付款账号："),
        editor("PjFkBank", "付款银行："),
        editor("PjFkCountry", "付款国籍："),
        editor("PjFkProvince", "省籍："),
        editor("PjFkCity", "市籍："),
        editor("PjSkComp", "收款单位：", K::Combo, K::Partners),
        editor("PjSkZh", "收款账号："),
        editor("PjSkBank", "收款银行："),
        editor("PjSkCountry", "收款国籍："),
        editor("PjSkProvince", "省籍："),
        editor("PjSkCity", "市籍："),
        editor("PjMemo", "", K::Memo),
    };
    // Each base-data entry pairs a caption and its own rights code with the list type it edits.
    // The window title is built from the type, not the caption, so 对方科目 opens the same 会计科目 list,
    // under the same title, as the 会计科目 entry.
    auto item = [](const char* caption, const char* code, const char* type) {
        return forms::BaseDataItem{QString::fromUtf8(caption), QString::fromLatin1(code), QString::fromUtf8(type),
            QStringLiteral("票据打印资料管理 - [%1]").arg(QString::fromUtf8(type))};
    };
    d.baseData = {
        item("票据类别", "O03Y03A1B07", "票据类别"),
        item("存取方式", "O03Y03A1B08", "存取方式"),
        item("会计科目", "O03Y03A1B09", "会计科目"),
        item("对方科目", "O03Y03A1B10", "会计科目"),
        item("处理结果", "O03Y03A1B11", "票据结果"),
    };
    // These are the four columns that requiredMessage below names; keep the list and the message
    // in step when either changes.
    d.required = {QStringLiteral("PjSCode"), QStringLiteral("PjType"), QStringLiteral("PjFkComp"), QStringLiteral("PjSkComp")};
    d.requiredMessage = QStringLiteral("原始编号、票据类型、付款及收款单位为必填项目！");
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    // Both bank panels, the purpose, the subjects and the password; never the source number,
    // the dates, the amount, its words or the memo.
    d.copied = {QStringLiteral("PjType"), QStringLiteral("PjUse"), QStringLiteral("PjAccessMethods"), QStringLiteral("PjRemark"),
        QStringLiteral("PjWFSubjects"), QStringLiteral("PjCurrency"), QStringLiteral("PjDFSubjects"),
        QStringLiteral("PjPassword"), QStringLiteral("PjResult"), QStringLiteral("PjFkComp"), QStringLiteral("PjFkZh"),
        QStringLiteral("PjFkBank"), QStringLiteral("PjFkCountry"), QStringLiteral("PjFkProvince"), QStringLiteral("PjFkCity"),
        QStringLiteral("PjSkComp"), QStringLiteral("PjSkZh"), QStringLiteral("PjSkBank"), QStringLiteral("PjSkCountry"),
        QStringLiteral("PjSkProvince"), QStringLiteral("PjSkCity")};
    // The column name is compared case-insensitively, so a change reported as pjmoney still
    // updates the words. An amount set to 0, or to text that is not a number, writes empty words
    // and clears any typed by hand.
    d.changed = [](db::RecordSet& records, int row, const QString& column) {
        if (column.compare(QStringLiteral("PjMoney"), Qt::CaseInsensitive) == 0)
            records.setValue(row, QStringLiteral("PjCnMoney"), chequeAmountWords(records.value(row, column)));
    };

    d.searchFormName = QStringLiteral("TfrmSearchCheck");
    d.searchCaption = QStringLiteral("查询票据打印记录");
    d.searchPageName = QStringLiteral("TsSearchCheck");
    d.viewCode = QStringLiteral("O03Y03A1B12B1");
    d.searchExportCode = QStringLiteral("O03Y03A1B12B2");
    d.searchPrintCode = QStringLiteral("O03Y03A1B12B3");
    d.deptRecordsCode = QStringLiteral("O03Y03A1B12B4");
    d.allRecordsCode = QStringLiteral("O03Y03A1B12B5");
    d.searchExportFileName = QStringLiteral("票据打印记录查询结果");
    d.searchReportDataset = QStringLiteral("票据打印记录查询结果");
    // the name the shipped search template (and those copied from it) still reads
    d.searchReportAliases = {QStringLiteral("货物寄送查询结果")};
    d.searchCriteria = {QStringLiteral("PjACode"), QStringLiteral("PjMaker"), QStringLiteral("PjSCode"), QStringLiteral("PjType"),
        QStringLiteral("PjResult"), QStringLiteral("PjFkComp"), QStringLiteral("PjFkZh"), QStringLiteral("PjFkBank"),
        QStringLiteral("PjSkComp"), QStringLiteral("PjSkZh"), QStringLiteral("PjSkBank"), QStringLiteral("PjMoney")};
    // Only these two criteria get a match of their own: the maker is compared whole, and the
    // amount as a number.
    d.criterionMatch = {{QStringLiteral("PjMaker"), CriterionMatch::Whole}, {QStringLiteral("PjMoney"), CriterionMatch::Number}};
    // Each triple ties a partner column to its bank and account columns, one triple for the paying
    // side and one for the receiving side.
    d.partnerCriteria = {{QStringLiteral("PjFkComp"), QStringLiteral("PjFkBank"), QStringLiteral("PjFkZh")},
        {QStringLiteral("PjSkComp"), QStringLiteral("PjSkBank"), QStringLiteral("PjSkZh")}};
    d.enterCriterion = QStringLiteral("PjMaker");
    return d;
}

} // namespace

// Reads the amount as a double. A value that is not a number, 0, a negative or NaN gives an empty
// string, because !(value > 0) is also true for NaN. For example, 0 and "abc" both return empty,
// while 1234.5 is passed on to FloatToCnMoney.
QString chequeAmountWords(const QVariant& amount)
{
    bool ok = false;
    const double value = amount.toDouble(&ok);
    // Only an amount above nothing is written out; the words stay editable by hand.
    if (!ok || !(value > 0))
        return {};
    return reports::FloatToCnMoney(value);
}

const RegisterDescriptor& chequeRegister()
{
    // This is a function-local static, so build() runs once, on the first call, and C++ guarantees
    // a single initialisation even across threads. Every caller gets a reference to the same
    // descriptor for the life of the program.
    static const RegisterDescriptor descriptor = build();
    return descriptor;
}

} // namespace lumeno::registers
