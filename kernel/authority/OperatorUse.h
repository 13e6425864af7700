#pragma once
// Whether an operator or a role may be deleted: an operator whose name business tables still
// record (the places DicCOperator lists) or a role an operator still names stays.

#include <QString>
#include <QStringList>

namespace lumeno::db {
class Database;
}

namespace lumeno::authority {

struct OperatorUse {
    bool inUse = false;
    QString message; // to show with "提示" and the information icon; empty when not in use
    int recordCount = 0; // rows found at the place the message names (operators only)
    QString table; // that place (operators only)
    QString field;

    explicit operator bool() const { return inUse; }
};

// Looks for the operator's name at every place DicCOperator lists (by table and field, in that
// order) and reports the first place that holds it, with its CShowText and "#RecordCount"
// replaced by the number of rows there. A place that names a table or field the account set
// does not have is a configuration error (DbError): an unchecked place could hide a reference.
OperatorUse CheckOperatorUsed(db::Database& db, const QString& operatorName);

// A role is in use while any operator names it as his role: "该角色已经被使用，不能删除！".
OperatorUse CheckRoleUsed(db::Database& db, const QString& roleName);

// Deletes an operator (OperatorType "操作员") or a role ("角色") with its rights, in one
// transaction, unless it is in use; returns the use that refused it (nothing deleted then).
// A code that names no holder of that kind is a DbError.
OperatorUse deleteOperator(db::Database& db, const QString& operatorCode);
OperatorUse deleteRole(db::Database& db, const QString& roleCode);

// The names the operator's role field offers: the enabled roles, by code.
QStringList enabledRoleNames(db::Database& db);

} // namespace lumeno::authority
