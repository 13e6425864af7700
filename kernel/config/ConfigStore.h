#pragma once
// The settings of an account set (SysConfig), read and written by setting code: a read of a
// missing code gives the empty value of its type, a write reports failure by its result.

#include <QList>
#include <QString>
#include <QVariant>

namespace lumeno::db {
class Database;
}

namespace lumeno::config {

// ConfigText of the code; empty when the code is missing or the value is null.
QString GetConfigText(db::Database& db, const QString& code);
// ConfigInt of the code; 0 when the code is missing or the value is null.
int GetConfigInt(db::Database& db, const QString& code);
// ConfigValue (the check-box value) of the code; false when the code is missing or null.
bool GetConfigValue(db::Database& db, const QString& code);

// The setters write one column of the row with that code. They swallow database errors and
// answer false for them, and also when no row has the code (nothing was written).
bool SetConfigText(db::Database& db, const QString& code, const QString& text);
bool SetConfigInt(db::Database& db, const QString& code, int value);
bool SetConfigValue(db::Database& db, const QString& code, bool checked);

// One setting of a save: its code, the column its kind keeps the value in, and the value.
struct ConfigWrite {
    enum class Column { Text, Int, Value };
    QString code;
    Column column = Column::Text;
    QVariant value;
};

// Writes the settings of one save together, in one transaction: every one of them or none.
// A code without a row fails the save like a database error does. Throws DbError naming the
// setting that could not be written; the account set then holds what it held before.
void SaveConfig(db::Database& db, const QList<ConfigWrite>& writes);

// The setting codes the program reads.
namespace codes {
inline constexpr const char* kSetMode = "S01QP001"; // 以“成套设备模式”运作
inline constexpr const char* kCloseNavBar = "S01QP002"; // 默认关闭导航栏
inline constexpr const char* kFeedbackAddress = "S01QP003"; // 意见反馈地址 (a mail address or a link)
inline constexpr const char* kHomePageAddress = "S01QP004"; // 访问主页地址
inline constexpr const char* kShowWelcome = "S01QP005"; // 显示首次使用向导
inline constexpr const char* kPayAndRecSign = "F02QP001"; // 收支登记启用签名模式
inline constexpr const char* kEditPartnerName = "C01QP001"; // 允许随时修改往来名称
inline constexpr const char* kPartnerNeedsOperator = "C01QP002"; // 强制为往来分配专管操作员
inline constexpr const char* kQuoteParams = "Y01QP001"; // 开启项目参数功能 (报价)
inline constexpr const char* kQuoteParts = "Y01QP002"; // 开启项目构件功能 (报价)
inline constexpr const char* kQuoteItemPriceFormula = "Y01QP003"; // 汇算项目单价公式 (报价)
inline constexpr const char* kQuoteComponentTotalFormula = "Y01QP005"; // 汇算元件合计金额公式 (报价)
inline constexpr const char* kPactParams = "Y02QP001"; // 开启项目参数功能 (合同)
inline constexpr const char* kPactParts = "Y02QP002"; // 开启项目构件功能 (合同)
inline constexpr const char* kPactItemPriceFormula = "Y02QP003"; // 汇算项目单价公式 (合同)
inline constexpr const char* kPactComponentTotalFormula = "Y02QP005"; // 汇算元件合计金额公式 (合同)
inline constexpr const char* kEditGoodsName = "G01QP001"; // 允许随时修改商品名称
inline constexpr const char* kGoodsPictureInDb = "G01QP002"; // 商品图片模式 (0 路径, 1 数据库)
inline constexpr const char* kGoodsPictureRelative = "G01QP003"; // 路径图片使用相对路径
inline constexpr const char* kGoodsCodeLength = "G01QP004"; // 商品编号长度 (at least 5)
} // namespace codes

} // namespace lumeno::config
