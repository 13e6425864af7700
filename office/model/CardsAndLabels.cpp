/*
 * Builds the descriptors of two registers with no numbering or audit: the employee cards over TEAD
 * and the labels over TLabel. It also lists every office register. Each builder fills in the
 * table, form, rights and editors, then passes the descriptor to simpleRegister, which turns off
 * the standard columns, audit and export and copies every editor column for Copy. The public
 * accessors build their descriptor once, on the first call, into a function-local static and
 * return a reference to it, so officeRegisters can hand out pointers that stay valid.
 */
#include "office/model/OfficeEditors.h"
#include "office/model/OfficeRegisters.h"

namespace lumeno::office {

using forms::RegisterDescriptor;
using namespace detail;

namespace {

// What cards and labels share: no number, maker or audit, no search or export; Import in their
// place; Copy duplicates the row shown into a new one; Find is the grid's search box.
void simpleRegister(RegisterDescriptor& d)
{
    d.standardColumns = false;
    d.hasAudit = false;
    d.hasExport = false;
    d.hasImport = true;
    d.findInGrid = true;
    d.copyMode = RegisterDescriptor::CopyMode::Full;
    // This loop reads the editors that are already set, so callers must fill d.editors before
    // calling simpleRegister; an editor added afterwards would not be copied. For the cards this
    // copies all eighteen columns, and for the labels all twenty.
    for (const forms::EditorSpec& e : std::as_const(d.editors))
        d.copied << e.column;
}

RegisterDescriptor buildCards()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TEAD");
    d.prefix = QStringLiteral("Ead");
    d.formName = QStringLiteral("TfrmEAD");
    d.pageCaption = QStringLiteral("工卡打印");
    d.pageName = QStringLiteral("TsEAD");
    d.moduleCode = QStringLiteral("O02Y02A6");
    d.gridId = 26;
    d.printId = 13;
    d.reportDataset = QStringLiteral("工卡列表");
    d.managementTitle = QStringLiteral("工卡打印管理");
    d.newCode = QStringLiteral("O02Y02A6B01");
    d.editCode = QStringLiteral("O02Y02A6B02");
    d.deleteCode = QStringLiteral("O02Y02A6B03");
    d.importCode = QStringLiteral("O02Y02A6B04");
    // printing is always allowed
    d.editors = {editor("EadCardID", "职工编号："), editor("EadName", "职工姓名："), other("EadSex", "性　　别：", "性别资料"),
        editor("EadBDate", "出生日期：", K::Date), number("EadAge", "年　　龄：", ",0;(,0)"),
        other("EadDept", "所属部门：", "部门资料"), other("EadPosition", "职　　务：", "职务资料"),
        editor("EadJoinDate", "入职日期：", K::Date), editor("EadLDate", "离职日期：", K::Date),
        editor("EadHometown", "籍　　贯："), editor("EadProvince", "省　　籍："), editor("EadCity", "市　　籍："),
        editor("EadTown", "县(镇)籍："), editor("EadAddress", "居住地址："), editor("EadFather", "父　　亲："),
        editor("EadMother", "母　　亲："), editor("EadMobile", "移动电话："), editor("EadHomePhone", "家宅电话：")};
    d.baseData = {base("部门资料", "S02M05A01", "部门资料", "企业资料管理 - [部门资料]"),
        base("职务资料", "O02Y02A6B06", "职务资料", "工卡打印管理 - [职务资料]"),
        base("性别", "O02Y02A6B07", "性别资料", "工卡打印管理 - [性别资料]")};
    simpleRegister(d);
    return d;
}

RegisterDescriptor buildLabels()
{
    RegisterDescriptor d;
    d.table = QStringLiteral("TLabel");
    d.prefix = QStringLiteral("Lb");
    d.formName = QStringLiteral("TfrmLabel");
    d.pageCaption = QStringLiteral("标签打印");
    d.pageName = QStringLiteral("TsLabel");
    d.moduleCode = QStringLiteral("O02Y02A7");
    d.gridId = 25;
    d.printId = 12;
    d.reportDataset = QStringLiteral("标签列表");
    d.managementTitle = QStringLiteral("标签打印管理");
    d.newCode = QStringLiteral("O02Y02A7B01");
    d.editCode = QStringLiteral("O02Y02A7B02");
    d.deleteCode = QStringLiteral("O02Y02A7B03");
    d.importCode = QStringLiteral("O02Y02A7B04");
    d.printCode = QStringLiteral("O02Y02A7B05");
    // Column numbers are zero-padded to two digits: i = 1 gives LbText01 and i = 9 gives LbText09.
    // This matches the fixed names LbMemo01 and LbMemo02 further down.
    for (int i = 1; i <= 9; ++i)
        d.editors << forms::EditorSpec{
            QStringLiteral("LbText%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("文本%1：").arg(i, 4, 10, QChar(u'0'))};
    for (int i = 1; i <= 3; ++i)
        d.editors << forms::EditorSpec{QStringLiteral("LbDate%1").arg(i, 2, 10, QChar(u'0')),
            QStringLiteral("日期%1：").arg(i, 4, 10, QChar(u'0')), K::Date};
    for (int i = 1; i <= 6; ++i)
        d.editors << forms::EditorSpec{QStringLiteral("LbNumber%1").arg(i, 2, 10, QChar(u'0')),
            QStringLiteral("数字%1：").arg(i, 4, 10, QChar(u'0')), K::Number, K::NoList, {}, false, QStringLiteral(",0;(,0)")};
    d.editors << editor("LbMemo01", "备注1：", K::Memo) << editor("LbMemo02", "备注2：", K::Memo);
    // the text, date and number editors are captioned as grid 25 names their columns
    d.captionGridId = 25;
    // This call comes after every editor has been added, so the copy list covers the text, date,
    // number and memo columns alike.
    simpleRegister(d);
    return d;
}

} // namespace

const RegisterDescriptor& cardRegister()
{
    // This is a function-local static, so the descriptor is initialised only once, even if several
    // threads make the first call at the same time, and it lives until the program ends.
    static const RegisterDescriptor descriptor = buildCards();
    return descriptor;
}

const RegisterDescriptor& labelRegister()
{
    static const RegisterDescriptor descriptor = buildLabels();
    return descriptor;
}

QList<const RegisterDescriptor*> officeRegisters()
{
    // Eight entries in a fixed order. Each one is the address of a static, so the pointers never
    // dangle. Calling this builds any descriptor that has not been built yet.
    return {&sendRegister(), &leaveRegister(), &travelRegister(), &contactLetterRegister(), &stockListRegister(),
        &sampleRegister(), &cardRegister(), &labelRegister()};
}

} // namespace lumeno::office
