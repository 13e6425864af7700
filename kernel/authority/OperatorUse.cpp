/*
 * Decides whether an operator or a role may be deleted, and deletes it when nothing refers to it.
 * An operator is checked by reading the places DicCOperator lists, matching each table and field
 * against the account set's schema, and counting rows that hold the operator's name, stopping at
 * the first place that has any. A role is checked by looking for a DicOperator row whose
 * OperatorRole names it. Each delete function first turns the code into a name of the right type.
 * It then runs the matching check inside one transaction and removes the rights rows and the
 * DicOperator row only when the check finds no use.
 */
#include "kernel/authority/OperatorUse.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"

namespace lumeno::authority {

namespace {

// These must equal the OperatorType values stored in DicOperator: holderName filters by them, so a
// code of the other kind throws before anything is deleted.
const QString kOperatorType = QStringLiteral("操作员");
const QString kRoleType = QStringLiteral("角色");

struct Place {
    QString table;
    QString field;
    QString showText;
};

QList<Place> operatorPlaces(db::Database& db)
{
    db::Query q(
        db, QStringLiteral("SELECT CTableName, COperatorField, CShowText FROM DicCOperator ORDER BY CTableName, COperatorField"));
    q.setForwardOnly(true);
    q.exec();
    QList<Place> places;
    while (q.next())
        places << Place{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return places;
}

// The place's names as the account set's description spells them, or a DbError.
Place checkedPlace(const Place& place)
{
    const db::Schema& schema = db::Schema::account();
    // The names that are returned come from the schema, not from DicCOperator. Only plain
    // identifiers are looked up, because CheckOperatorUsed pastes these names into its SQL text.
    const db::Table* table = db::isPlainIdentifier(place.table) ? schema.table(place.table) : nullptr;
    const db::Column* column = table && db::isPlainIdentifier(place.field) ? table->column(place.field) : nullptr;
    if (!column)
        throw db::DbError(
            QStringLiteral("DicCOperator names %1.%2, which the account set does not have").arg(place.table, place.field));
    return Place{table->name, column->name, place.showText};
}

QString holderName(db::Database& db, const QString& code, const QString& type)
{
    db::Query q(db, QStringLiteral("SELECT OperatorName FROM DicOperator WHERE OperatorCode = ? AND OperatorType = ?"));
    q.setForwardOnly(true);
    q.bind(code).bind(type).exec();
    if (!q.next())
        throw db::DbError(QStringLiteral("there is no %1 with the code %2").arg(type, code));
    return q.value(0).toString();
}

void deleteHolder(db::Database& db, const QString& code, const QString& type)
{
    // Rights rows match on UserCode alone; both statements run inside the transaction the delete
    // functions open.
    db.exec(QStringLiteral("DELETE FROM DicAuthoritys WHERE UserCode = ?"), {code});
    db.exec(QStringLiteral("DELETE FROM DicOperator WHERE OperatorCode = ? AND OperatorType = ?"), {code, type});
}

} // namespace

OperatorUse CheckOperatorUsed(db::Database& db, const QString& operatorName)
{
    for (const Place& listed : operatorPlaces(db)) {
        const Place place = checkedPlace(listed);
        const int count = db.scalar(QStringLiteral("SELECT count(*) FROM ") + place.table + QStringLiteral(" WHERE ")
                                    + place.field + QStringLiteral(" = ?"),
                                {operatorName})
                              .toInt();
        if (count > 0) {
            OperatorUse use;
            use.inUse = true;
            use.recordCount = count;
            use.table = place.table;
            use.field = place.field;
            // Example: a CShowText of "#RecordCount rows" with a count of 3 becomes "3 rows";
            // places later in the list are not counted once one holds the name.
            use.message = QString(place.showText).replace(QStringLiteral("#RecordCount"), QString::number(count));
            return use;
        }
    }
    return {};
}

OperatorUse CheckRoleUsed(db::Database& db, const QString& roleName)
{
    db::Query q(db, QStringLiteral("SELECT OperatorCode FROM DicOperator WHERE OperatorRole = ?"));
    q.setForwardOnly(true);
    q.bind(roleName).exec();
    OperatorUse use;
    if (q.next()) {
        use.inUse = true;
        use.message = QStringLiteral("该角色已经被使用，不能删除！");
    }
    return use;
}

OperatorUse deleteOperator(db::Database& db, const QString& operatorCode)
{
    db::Transaction tx(db);
    // holderName throws for a code that is no operator, so the check always runs with a name that
    // exists.
    const OperatorUse use = CheckOperatorUsed(db, holderName(db, operatorCode, kOperatorType));
    if (!use)
        deleteHolder(db, operatorCode, kOperatorType);
    // Committed either way: a refusal wrote nothing, and leaving the scope uncommitted would
    // spoil a transaction the caller may have open.
    tx.commit();
    return use;
}

OperatorUse deleteRole(db::Database& db, const QString& roleCode)
{
    db::Transaction tx(db);
    const OperatorUse use = CheckRoleUsed(db, holderName(db, roleCode, kRoleType));
    if (!use)
        deleteHolder(db, roleCode, kRoleType);
    tx.commit();
    return use;
}

QStringList enabledRoleNames(db::Database& db)
{
    db::Query q(db,
        QStringLiteral(
            "SELECT OperatorName FROM DicOperator WHERE OperatorType = ? AND OperatorEnabled = ? ORDER BY OperatorCode"));
    q.setForwardOnly(true);
    q.bind(kRoleType).bind(true).exec();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace lumeno::authority
