#pragma once
// The data the designer and the template manager prepare templates against outside the forms:
// the print menus of the account set and, for each, the datasets its form publishes, read from
// the account set, with the company and the logged-in operator.

#include "reports/designer/model/ExpressionCatalog.h"

#include <QList>
#include <QPair>
#include <QString>

namespace lumeno::db {
class Database;
}

namespace lumeno::reports {

// The print menus of DicPrint (print ID and name) in print-ID order. Throws DbError.
QList<QPair<int, QString>> readPrintMenus(db::Database& db);

// Datasets read afresh at every call: a print ID's as its form publishes them (every row of the
// form's list) with "企业资料" and "操作员资料"; for -1 or an ID no form uses, those two only.
// The account set must outlive the provider.
PrintDataProvider accountSetPrintData(db::Database& db, const QString& operatorName);

} // namespace lumeno::reports
