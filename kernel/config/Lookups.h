#pragma once
// Lookups every form uses: whether a record exists, the hints of a group, and the fillers of
// drop-down lists (items with optional keys) from a DicOther dictionary, the operators and the
// distinct values of a column. The combo box that shows them lives in kernel/ui.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumeno::db {
class Database;
}

namespace lumeno::config {

// What a filler puts into a combo box: the items shown and, in step, the key items (empty
// when the filler runs without keys).
struct ComboItems {
    QStringList items;
    QStringList keys;
};

// Whether `table` has a row whose `field` equals `value`. Table and field are checked against
// the schema description (DbError when it does not describe them).
bool RecordExists(db::Database& db, const QString& table, const QString& field, const QVariant& value);

// The TipsMsg of every hint of the group (DicTips.TipsType), in entry order.
QStringList GetTipsList(db::Database& db, const QString& tipsType);

// The values (OtherName) of the DicOther dictionary `otherType` in entry order, after an
// empty first item; with keys, the key items are the same values (also after an empty first).
// A read-only combo box is left as it is: the widget side does not call the filler for it.
ComboItems FillOtherCombo(db::Database& db, const QString& otherType, bool withKeys);

// The names of the enabled operators (DicOperator rows of the type "操作员", not roles), in
// operator-code order, after an empty first item; keys as for FillOtherCombo.
ComboItems FillOperatorCombo(db::Database& db, bool withKeys);

// Whether another operator (type "操作员") or role (type "角色") of that type has the name:
// names are unique within their type. The row of `ownCode`, the one being saved, does not count.
bool OperatorNameTaken(db::Database& db, const QString& operatorType, const QString& name, const QString& ownCode);

// The names of the authority catalogue's commands (rows with a code), each once, in catalogue
// order; and the codes that carry a name (several commands share "新建", "打印", ...).
QStringList AuthorityNames(db::Database& db);
QStringList AuthorityCodesNamed(db::Database& db, const QString& name);

// The distinct non-null values of `table`.`field`, ordered as a user expects (numbers by
// value, dates by date, text by the locale), as items only: no empty first item, no keys.
// Table and field are checked against the schema description (DbError otherwise).
ComboItems FillDistinctCombo(db::Database& db, const QString& table, const QString& field);

// Names that come from arguments or configuration rows and will be written into a statement:
// the description's spelling of the table / column, or DbError naming what is unknown.
// `what` says where the name came from, for the message ("numbering rule 2", ...).
QString schemaTable(const db::Database& db, const QString& table, const QString& what = {});
QString schemaColumn(const db::Database& db, const QString& table, const QString& column, const QString& what = {});

// What the partner name lookup found for a fragment: exactly one partner sets the combo box's
// text, otherwise the items are replaced by the names found (none when nothing matched).
struct PartnerLookup {
    bool single = false;
    QString text; // the one name
    QStringList items;
};

// Clients and suppliers whose name contains `fragment`; an operator holding the own-clients
// (own-suppliers) right gets only the clients (suppliers) whose dedicated operator he is.
PartnerLookup FillClientCombo(
    db::Database& db, const QString& fragment, bool ownClients, bool ownSuppliers, const QString& operatorName);

} // namespace lumeno::config
