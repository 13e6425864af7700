#pragma once
// A numbering rule of DicBill in memory. A form keeps one, and the numbering operations fill
// every field from DicBill but the bill date, which they are given.

#include <QDate>
#include <QString>

namespace lumeno::numbering {

struct TkxRecNo {
    QString BillCaption; // 单据名称
    QString BillPrefix1; // 前缀1
    QString BillPrefix2; // 前缀2
    int BillDigital = 0; // 小数位数: read along, not used by the numbering
    int BillDateLenght = 0; // kind of date part, 0 to 8 (BillDatePart)
    QDate BillDate; // the date the date part shows
    int BillNumLenght = 0; // minimum number of serial digits
    QString BillTableName; // 表格名
    QString BillRecNoField; // 编号字段
};

} // namespace lumeno::numbering
