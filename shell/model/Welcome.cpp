/*
 * Decides whether the first-use welcome is shown and lists its steps. welcomeWanted reads the
 * account set's welcome setting first. Only when that setting is on does it read the name of the
 * company with the lowest CompID and compare it with the name parsed once from the seed resource.
 * A DbError anywhere makes it false. welcomeSteps builds its fixed list on the first call and
 * hands out the same list after that, and dismissWelcome only writes the setting back as false.
 */
#include "shell/model/Welcome.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"

#include <QFile>

namespace lumeno::shell {

namespace {

// The company name a new account set is seeded with (the first row of the shipped seed).
QString placeholderCompany()
{
    // The lambda runs on the first call only; its result is kept for the life of the process, and
    // that result is empty when the resource cannot be opened.
    static const QString name = [] {
        QFile f(QStringLiteral(":/lumeno/seed/DicComp.tsv"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        bool header = false;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            // The first line that is neither blank nor a # comment holds the column names, so the
            // name comes from the line after it.
            if (!header) {
                header = true;
                continue;
            }
            return line.section(u'\t', 0, 0);
        }
        return QString();
    }();
    return name;
}

} // namespace

const QList<WelcomeStep>& welcomeSteps()
{
    static const QList<WelcomeStep> steps = {
        {QStringLiteral("企业资料"),
            QStringLiteral("填写本企业的名称、地址、电话和开户银行，报价单、合同和各种报表的抬头都取自这里。"),
            QStringLiteral("mniCompany")},
        {QStringLiteral("管理操作员"),
            QStringLiteral("为每位同事建立操作员并分配角色和权限；请先为 Admin 设置密码（系统配置 → 修改我的登录密码）。"),
            QStringLiteral("mniOperatorMng")},
        {QStringLiteral("单据设置"), QStringLiteral("确定报价、合同和各种登记单据的编号规则：前缀、日期和流水号的长度。"),
            QStringLiteral("mniBillSet")},
        {QStringLiteral("商品类别"), QStringLiteral("先建立商品类别，再在“商品管理”中录入商品，报价时从商品中挑选项目。"),
            QStringLiteral("mniGoodsType")},
        {QStringLiteral("客户管理"), QStringLiteral("录入客户及其联系人、开户银行，报价和合同的“对方单位”从这里选择。"),
            QStringLiteral("btnClient")},
        {QStringLiteral("供应商管理"), QStringLiteral("录入供应商，采购、付款和票据登记时使用。"), QStringLiteral("btnSupplier")},
    };
    return steps;
}

bool welcomeWanted(db::Database& db)
{
    try {
        if (!config::GetConfigValue(db, QString::fromLatin1(config::codes::kShowWelcome)))
            return false;
        const QString company = db.scalar(QStringLiteral("SELECT CoCnName FROM DicComp ORDER BY CompID")).toString().trimmed();
        // With no company row the scalar is null and reads as an empty text, so the welcome is
        // wanted then too.
        return company.isEmpty() || company == placeholderCompany();
    } catch (const db::DbError&) {
        return false;
    }
}

bool dismissWelcome(db::Database& db)
{
    return config::SetConfigValue(db, QString::fromLatin1(config::codes::kShowWelcome), false);
}

} // namespace lumeno::shell
