/*
 * Holds the program's table of commands, one per navigation item, toolbar button and menu entry.
 * Each command carries its caption or path, its name, its kind, an authority code, a target, tab
 * caption and tab name, an icon, and hidden and revealable flags. The helpers nav, tool and menu
 * each fill a Command for one place. build lists every entry once, mainCommands keeps that list in
 * a function-local static, and findCommand looks an entry up by its target.
 */
#include "shell/model/Commands.h"

namespace lumeno::shell {

namespace {

using P = CommandPlace;
using K = CommandKind;

// Derives the kind: hidden wins and gives Action, a non-empty tabName gives Tab, otherwise Modal.
// For example, "合同预警" has an empty tabName and becomes Modal opening TfrmPactWarning, while "报价报表"
// is hidden and becomes an Action with an empty target. Navigation entries are never revealable.
Command nav(const char* path, const char* name, const char* authority, const char* target, const char* tabCaption,
    const char* tabName, const char* icon, bool hidden = false)
{
    return Command{P::Navigation, QString::fromUtf8(path), QString::fromLatin1(name),
        hidden ? K::Action : (tabName[0] ? K::Tab : K::Modal), QString::fromLatin1(authority), QString::fromLatin1(target),
        QString::fromUtf8(tabCaption), QString::fromLatin1(tabName), QString::fromLatin1(icon), hidden, false};
}

// The kind is given explicitly, and toolbar entries are never hidden or revealable. The caption is
// the button's text.
Command tool(const char* caption, const char* name, K kind, const char* authority, const char* target, const char* tabCaption,
    const char* tabName, const char* icon)
{
    return Command{P::Toolbar, QString::fromUtf8(caption), QString::fromLatin1(name), kind, QString::fromLatin1(authority),
        QString::fromLatin1(target), QString::fromUtf8(tabCaption), QString::fromLatin1(tabName), QString::fromLatin1(icon),
        false, false};
}

// The defaults let entries that need only path, name, kind, authority and target be written short,
// as the Submenu and plain Modal entries below are. Paths nest with "/", and a last segment of "-"
// is used with Separator entries.
Command menu(const char* path, const char* name, K kind, const char* authority, const char* target, const char* tabCaption = "",
    const char* tabName = "", const char* icon = "", bool hidden = false, bool revealable = false)
{
    return Command{P::Menu, QString::fromUtf8(path), QString::fromLatin1(name), kind, QString::fromLatin1(authority),
        QString::fromLatin1(target), QString::fromUtf8(tabCaption), QString::fromLatin1(tabName), QString::fromLatin1(icon),
        hidden, revealable};
}

QList<Command> build()
{
    QList<Command> c;
    // Navigation: group / item
    c << nav("报价管理/报价业务", "nviQuote", "Y01Y01A1", "TfrmQuote", "报价管理", "TsQuote", "document-edit");
    c << nav("报价管理/报价查询", "nviSeachQuote", "", "TfrmSeachQuote", "报价查询", "TsSeachQuote", "edit-find");
    c << nav("报价管理/报价报表", "nviQuoteReport", "", "", "", "", "office-chart-bar", true);
    c << nav("合同管理/合同业务", "nviPact", "Y02Y02A1", "TfrmPact", "合同管理", "TsPact", "document-sign");
    c << nav("合同管理/合同查询", "nviSeachPact", "", "TfrmSeachPact", "合同查询", "TsSeachPact", "edit-find");
    c << nav("合同管理/合同报表", "nviPactReport", "", "", "", "", "office-chart-bar", true);
    c << nav("合同管理/合同预警", "nviPactWarning", "", "TfrmPactWarning", "", "", "dialog-warning");
    c << nav("样品管理/样品业务", "nviSample", "O01Y01A1", "TfrmSample", "样品管理", "TsSample", "package");
    c << nav("样品管理/样品查询", "nviSeachSample", "", "TfrmSeachSample", "样品查询", "TsSeachSimple", "edit-find");
    c << nav("样品管理/样品报表", "nviSampleReport", "", "", "", "", "office-chart-bar", true);
    c << nav("人事行政/货物寄送", "nviSend", "O02Y02A1", "TfrmSend", "货物寄送", "TsSend", "mail-send");
    c << nav("人事行政/用车登记", "nviPrivateCar", "O02Y02A2", "TfrmPrivateCar", "用车登记", "TsPrivateCar", "car");
    c << nav("人事行政/请假登记", "nviLeave", "O02Y02A3", "TfrmLeave", "请假登记", "TsLeave", "view-calendar");
    c << nav("人事行政/出差申请", "nviTravel", "O02Y02A4", "TfrmTravel", "出差申请", "TsTravel", "go-home");
    c << nav(
        "人事行政/联络函件", "nviContactLetter", "O02Y02A5", "TfrmContactLetter", "联络函件", "TsContactLetter", "mail-message");
    c << nav("人事行政/工卡打印", "nviEAD", "O02Y02A6", "TfrmEAD", "工卡打印", "TsEAD", "contact-new");
    c << nav("人事行政/标签打印", "nviLabel", "O02Y02A7", "TfrmLabel", "标签打印", "TsLabel", "tag");
    c << nav("财务辅助/票据打印", "nviCheck", "O03Y03A1", "TfrmCheck", "票据打印", "TsCheck", "document-print");
    c << nav("财务辅助/收支登记", "nviPayAndRec", "O03Y03A2", "TfrmPayAndRec", "收支登记", "TsPayAndRec", "wallet-open");
    c << nav("财务辅助/发票签收", "nviSignInvoice", "O03Y03A3", "TfrmSignInvoice", "发票签收", "TsSignInvoice", "document-sign");
    c << nav("财务辅助/单据核销", "nviWriteOffsBill", "O03Y03A4", "TfrmWriteOffsBill", "单据核销", "TsWriteOffsBill",
        "edit-select-all");
    c << nav("采购辅助/物料申购", "nviStockList", "O04Y04A1", "TfrmStockList", "物料申购", "TsStockList", "view-list-details");

    // Toolbar, in order (separators are spacers)
    c << tool("隐藏导航", "btnHideNav", K::Action, "", "toggleNavigation", "", "", "view-split-left-right");
    // Separators have empty names and targets, so findCommand never returns them.
    c << tool("", "", K::Separator, "", "", "", "", "");
    // This button repeats the navigation entry's target and tab. findCommand returns the
    // navigation entry, because it comes first.
    c << tool("报价管理", "btnQuote", K::Tab, "Y01Y01A1", "TfrmQuote", "报价管理", "TsQuote", "document-edit");
    c << tool("合同管理", "btnPact", K::Tab, "Y02Y02A1", "TfrmPact", "合同管理", "TsPact", "document-sign");
    c << tool("", "", K::Separator, "", "", "", "", "");
    c << tool("商品管理", "btnGoods", K::Tab, "S03B01", "TfrmGoods", "商品管理", "TsGoods", "package-x-generic");
    c << tool("客户管理", "btnClient", K::Tab, "S03B02", "TfrmClient", "客户管理", "TsClient", "system-users");
    c << tool("供应商管理", "btnSupplier", K::Tab, "S03B03", "TfrmSupplier", "供应商管理", "TsSupplier", "folder-network");
    c << tool("", "", K::Separator, "", "", "", "", "");
    c << tool("退出系统", "btnExit", K::Action, "", "exit", "", "", "application-exit");

    // Main menu
    c << menu("系统配置", "mniSystem", K::Submenu, "", "");
    c << menu("系统配置/修改我的登录密码", "mniChangePassWord", K::Modal, "S01M01", "TfrmPassWord", "", "", "dialog-password");
    c << menu("系统配置/变更操作员", "mniChangeOperator", K::Action, "S01M02", "changeOperator", "", "", "system-switch-user");
    c << menu("系统配置/管理操作员", "mniOperatorMng", K::Tab, "S01M03", "TfrmOperatorMng", "管理操作员", "TsOperatorMng",
        "system-users");
    c << menu("系统配置/数据初始化", "mniClearData", K::Modal, "S01M04", "TfrmClearData", "", "", "edit-clear");
    c << menu("系统配置/系统配置", "mniSystemConfig", K::Submenu, "", "");
    c << menu("系统配置/系统配置/帐套属性", "mniAccount", K::Modal, "S01M05A", "TfrmAccount", "", "", "configure");
    c << menu("系统配置/系统配置/单据设置", "mniBillSet", K::Modal, "S01M05B", "TfrmBillSet", "", "", "document-properties");
    c << menu(
        "系统配置/系统配置/网格风格", "mniGridStyle", K::Tab, "S01M05C", "TfrmGridStyle", "网格风格", "TsGridStyle", "view-grid");
    c << menu("系统配置/系统配置/系统皮肤", "mniSystemSkins", K::Submenu, "", "", "", "", "", true);
    // Generates one hidden Action per skin caption, with an empty name and target. The QByteArray
    // from toUtf8 lives until the end of the statement, after menu has copied the path into a
    // QString.
    for (const char* skin : {"冰封王座", "月神之恋", "宝石蓝目", "银装素裹", "松绿魅影", "璀璨星空"})
        c << menu(QStringLiteral("系统配置/系统配置/系统皮肤/%1").arg(QString::fromUtf8(skin)).toUtf8().constData(), "",
            K::Action, "", "", "", "", "", true);
    c << menu("系统配置/系统配置/操作日志", "mniLog", K::Modal, "S01M05E", "TfrmLog", "", "", "view-history");
    // This separator and "程序设置" are both hidden and revealable, unlike the skin entries, which are
    // hidden only.
    c << menu("系统配置/系统配置/-", "mniSepSqlMng", K::Separator, "", "", "", "", "", true, true);
    c << menu(
        "系统配置/系统配置/后台管理", "mniSqlMng", K::Tab, "S01M05F", "TfrmSqlMng", "后台管理", "TsSqlMng", "utilities-terminal");
    c << menu(
        "系统配置/系统配置/程序设置", "mniAppSet", K::Modal, "S01M05G", "TfrmAppSet", "", "", "preferences-system", true, true);
    c << menu("系统配置/报表管理", "mniReports", K::Submenu, "", "");
    c << menu("系统配置/报表管理/报表设计", "mniRPDesigner", K::Modal, "S01M06A01", "TfrmRPDesigner", "", "", "document-edit");
    c << menu("系统配置/报表管理/报表配置", "mniFr3Mng", K::Tab, "S01M06A02", "TfrmFr3Mng", "报表配置", "TsFr3Mng",
        "document-print-preview");
    c << menu("系统配置/导入数据", "mniImport", K::Submenu, "", "");
    // The target carries an argument after the colon. The three import items differ only in that
    // argument and in their authority code.
    c << menu(
        "系统配置/导入数据/导入商品明细资料", "mniImportGoods", K::Action, "S01M07A01", "import:4", "", "", "document-import");
    c << menu(
        "系统配置/导入数据/导入客户明细资料", "mniImportClient", K::Action, "S01M07A02", "import:9", "", "", "document-import");
    c << menu("系统配置/导入数据/导入供应商明细资料", "mniImportSupplier", K::Action, "S01M07A03", "import:10", "", "",
        "document-import");
    c << menu("系统配置/导入数据/-", "mniSepImportType", K::Separator, "", "", "", "", "", true, true);
    c << menu(
        "系统配置/导入数据/导入类别资料", "mniImportType", K::Action, "", "import:36", "", "", "document-import", true, true);
    c << menu("系统配置/备份与恢复数据库", "mniBackup", K::Modal, "S01M08", "TfrmBackupDataBase", "", "", "document-save-all");
    c << menu("系统配置/压缩和修复数据库", "mniCompact", K::Action, "S01M09", "compactDatabase", "", "", "package-reinstall");
    c << menu("系统配置/-", "", K::Separator, "", "");
    c << menu("系统配置/退出系统", "mniExit", K::Action, "", "exit", "", "", "application-exit");

    c << menu("基础资料", "mniBase", K::Submenu, "", "");
    c << menu("基础资料/商品资料管理", "mniGoodsBase", K::Submenu, "", "");
    c << menu(
        "基础资料/商品资料管理/商品类别", "mniGoodsType", K::Action, "S02M01A01", "typeDict:商品", "", "", "view-list-tree");
    // These targets carry two parts after the colon, split by "|".
    c << menu("基础资料/商品资料管理/商品单位", "mniGoodsUnits", K::Action, "S02M01A02",
        "otherDict:商品单位|商品资料管理 - [商品单位]");
    c << menu(
        "基础资料/商品资料管理/交易货币", "mniCurrency", K::Action, "S02M01A03", "otherDict:交易货币|商品资料管理 - [交易货币]");
    c << menu(
        "基础资料/商品资料管理/安全规范", "mniSafety", K::Action, "S02M01A04", "otherDict:安全规范|商品资料管理 - [安全规范]");
    c << menu(
        "基础资料/商品资料管理/商品属性", "mniGoodsAttr", K::Action, "S02M01A05", "otherDict:商品属性|商品资料管理 - [商品属性]");
    c << menu("基础资料/客户资料管理", "mniClientBase", K::Submenu, "", "");
    c << menu(
        "基础资料/客户资料管理/客户类别", "mniClientType", K::Action, "S02M02A01", "typeDict:客户", "", "", "view-list-tree");
    c << menu("基础资料/客户资料管理/客户等级", "mniClientGrade", K::Action, "S02M02A02",
        "otherDict:客户等级|客户资料管理 - [客户等级]");
    c << menu("基础资料/供应资料管理", "mniSupplierBase", K::Submenu, "", "");
    c << menu("基础资料/供应资料管理/供应商类别", "mniSupplierType", K::Action, "S02M03A01", "typeDict:供应商", "", "",
        "view-list-tree");
    c << menu("基础资料/供应资料管理/供应商等级", "mniSupplierGrade", K::Action, "S02M03A02",
        "otherDict:供应等级|供应资料管理 - [供应等级]");
    c << menu("基础资料/共享资料管理", "mniShared", K::Submenu, "", "");
    // Omitted tab caption, tab name and icon default to empty strings.
    c << menu("基础资料/共享资料管理/邮政区域", "mniPostalArea", K::Modal, "S02M04A01", "TfrmPostalArea");
    c << menu("基础资料/共享资料管理/银行账户", "mniBankAccount", K::Modal, "S02M04A02", "TfrmBankAccount");
    c << menu("基础资料/企业资料管理", "mniCompanyBase", K::Submenu, "", "");
    c << menu(
        "基础资料/企业资料管理/部门资料", "mniDept", K::Action, "S02M05A01", "otherDict:部门资料|企业资料管理 - [部门资料]");
    c << menu(
        "基础资料/企业资料管理/雇员资料", "mniEmployee", K::Action, "S02M05A02", "otherDict:雇员资料|企业资料管理 - [雇员资料]");
    c << menu(
        "基础资料/企业资料管理/仓库资料", "mniDepot", K::Action, "S02M05A03", "otherDict:仓库资料|企业资料管理 - [仓库资料]");
    c << menu("基础资料/企业资料管理/企业资料", "mniCompany", K::Modal, "S02M05A04", "TfrmCompany");

    // The report centre and its four generated items are hidden, with empty targets, so
    // findCommand cannot reach them.
    c << menu("报表中心", "mniReportCenter", K::Submenu, "", "", "", "", "", true);
    for (const char* item : {"客户报价汇总表", "客户报价明细表", "商品报价汇总表", "商品报价明细表"})
        c << menu(QStringLiteral("报表中心/%1").arg(QString::fromUtf8(item)).toUtf8().constData(), "", K::Action, "", "", "", "",
            "", true);

    c << menu("辅助应用", "mniTools", K::Submenu, "", "");
    c << menu("辅助应用/计算器", "mniCalc", K::Action, "", "calculator", "", "", "accessories-calculator");
    c << menu("辅助应用/记事本", "mniNotepad", K::Action, "", "notepad", "", "", "accessories-text-editor");

    c << menu("系统帮助", "mniHelp", K::Submenu, "", "");
    c << menu("系统帮助/帮助文件", "mniHelpFile", K::Action, "", "helpFile", "", "", "help-contents");
    c << menu("系统帮助/意见反馈", "mniFeedback", K::Action, "", "feedback", "", "", "mail-message-new");
    c << menu("系统帮助/访问主页", "mniHomePage", K::Action, "", "homePage", "", "", "go-home");
    c << menu("系统帮助/关于我们", "mniAboutUs", K::Modal, "", "TfrmAboutUs", "", "", "help-about");

    // The hidden, non-revealable skin entry opens TfrmFormStyle, which Shell registers as the
    // SkinChooser dialog.
    c << menu("皮肤", "mniSkin", K::Modal, "", "TfrmFormStyle", "", "", "preferences-desktop-theme", true, false);
    return c;
}

} // namespace

const QList<Command>& mainCommands()
{
    // Built on the first call and kept for the program's life. References from this function and
    // pointers from findCommand therefore stay valid.
    static const QList<Command> commands = build();
    return commands;
}

// Returns the first command whose target matches; an empty target matches nothing. "exit" appears
// on both the toolbar and the menu, so the toolbar's btnExit is returned because it is listed
// earlier. Returns nullptr when no command matches.
const Command* findCommand(const QString& target)
{
    for (const Command& c : mainCommands())
        if (c.target == target && !target.isEmpty())
            return &c;
    return nullptr;
}

} // namespace lumeno::shell
