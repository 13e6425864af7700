/*
 * Name checks and list queries behind the forms' drop-downs and existence tests. Table and column
 * names from callers pass schemaTable or schemaColumn before they are pasted into SQL: only plain
 * identifiers the schema describes are accepted, and the schema's spelling is returned. Values
 * always travel as bound parameters. The anonymous helpers run a one-column query into strings and
 * put the empty item first for the combo fillers. A missing schema description or an unknown name
 * ends in DbError.
 */
#include "kernel/config/Lookups.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"

#include <algorithm>

namespace lumeno::config {

using db::Database;
using db::DbError;
using db::Query;

namespace {

// Every name check goes through here, so a database without a schema description rejects every
// table and column.
const db::Schema& schemaOf(const Database& db)
{
    if (!db.schema())
        throw DbError(QStringLiteral("no schema description to check names against"));
    return *db.schema();
}

QString origin(const QString& what)
{
    // Message prefix: "numbering rule 2" puts "numbering rule 2: " before the error text, and an
    // empty origin adds nothing.
    return what.isEmpty() ? QString() : what + QStringLiteral(": ");
}

QStringList column(Database& db, const QString& sql, const QVariantList& values)
{
    Query q(db, sql);
    q.setForwardOnly(true);
    q.bindAll(values).exec();
    QStringList out;
    while (q.next()) {
        const QVariant v = q.value(0);
        // A NULL cell becomes an empty string, so the list keeps one entry per row.
        out << (v.isNull() ? QString() : v.toString());
    }
    return out;
}

ComboItems withEmptyFirst(const QStringList& values, bool withKeys)
{
    ComboItems c;
    // With keys, the key list is a copy of the items: [a, b] gives items and keys both as ["", a,
    // b], so index i of one matches index i of the other.
    c.items << QString() << values;
    if (withKeys)
        c.keys = c.items;
    return c;
}

} // namespace

QString schemaTable(const Database& db, const QString& table, const QString& what)
{
    // The identifier test comes first, so text that is not a plain name is refused without a
    // lookup. The returned spelling is the schema's, and that is what ends up in SQL.
    const db::Table* t = db::isPlainIdentifier(table) ? schemaOf(db).table(table) : nullptr;
    if (!t)
        throw DbError(origin(what) + QStringLiteral("the account set has no table \"%1\"").arg(table));
    return t->name;
}

QString schemaColumn(const Database& db, const QString& table, const QString& column, const QString& what)
{
    // schemaTable throws for an unknown table, so t is never null here.
    const db::Table* t = schemaOf(db).table(schemaTable(db, table, what));
    const db::Column* c = db::isPlainIdentifier(column) ? t->column(column) : nullptr;
    if (!c)
        throw DbError(origin(what) + QStringLiteral("the table %1 has no field \"%2\"").arg(t->name, column));
    return c->name;
}

bool RecordExists(Database& db, const QString& table, const QString& field, const QVariant& value)
{
    const QString t = schemaTable(db, table);
    const QString f = schemaColumn(db, t, field);
    // Any returned row makes the scalar valid, and the dialect's limit stops the engine after the
    // first match.
    return db
        .scalar(
            QStringLiteral("SELECT 1 FROM ") + t + QStringLiteral(" WHERE ") + f + QStringLiteral(" = ?") + db.dialect().limit(1),
            {value})
        .isValid();
}

QStringList GetTipsList(Database& db, const QString& tipsType)
{
    return column(db, QStringLiteral("SELECT TipsMsg FROM DicTips WHERE TipsType = ? ORDER BY TipsID"), {tipsType});
}

ComboItems FillOtherCombo(Database& db, const QString& otherType, bool withKeys)
{
    return withEmptyFirst(
        column(db, QStringLiteral("SELECT OtherName FROM DicOther WHERE OtherType = ? ORDER BY OtherID"), {otherType}), withKeys);
}

ComboItems FillOperatorCombo(Database& db, bool withKeys)
{
    return withEmptyFirst(column(db,
                              QStringLiteral("SELECT OperatorName FROM DicOperator WHERE OperatorType = ? AND OperatorEnabled = ?"
                                             " ORDER BY OperatorCode"),
                              {QStringLiteral("操作员"), true}),
        withKeys);
}

bool OperatorNameTaken(Database& db, const QString& operatorType, const QString& name, const QString& ownCode)
{
    // Both sides are trimmed, so " abc" and "abc " collide. The row whose code equals the trimmed
    // ownCode is excluded, so saving a record under its unchanged name does not count as a clash
    // with itself.
    return db.scalar(QStringLiteral("SELECT count(*) FROM DicOperator WHERE OperatorType = ? AND TRIM(OperatorName) = ? "
                                    "AND OperatorCode <> ?"),
                 {operatorType, name.trimmed(), ownCode.trimmed()})
               .toInt()
        > 0;
}

QStringList AuthorityNames(Database& db)
{
    Query q(db,
        QStringLiteral("SELECT AuthorityName FROM DicAuthority WHERE AuthorityCode IS NOT NULL AND AuthorityCode <> ? "
                       "AND AuthorityName IS NOT NULL ORDER BY AuthorityID"));
    q.setForwardOnly(true);
    q.bind(QString(QStringLiteral(""))).exec();
    QStringList names;
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Duplicates are dropped here, keeping the first occurrence, so each name appears once, at
        // the AuthorityID position of its first command.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QStringList AuthorityCodesNamed(Database& db, const QString& name)
{
    Query q(db,
        QStringLiteral("SELECT AuthorityCode FROM DicAuthority WHERE AuthorityName = ? AND AuthorityCode IS NOT NULL "
                       "AND AuthorityCode <> ? ORDER BY AuthorityID"));
    q.setForwardOnly(true);
    q.bind(name.trimmed()).bind(QString(QStringLiteral(""))).exec();
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

ComboItems FillDistinctCombo(Database& db, const QString& table, const QString& field)
{
    const QString t = schemaTable(db, table);
    const QString f = schemaColumn(db, t, field);
    Query q(db,
        QStringLiteral("SELECT DISTINCT ") + f + QStringLiteral(" FROM ") + t + QStringLiteral(" WHERE ") + f
            + QStringLiteral(" IS NOT NULL"));
    q.setForwardOnly(true);
    q.exec();
    QVariantList values;
    while (q.next())
        values << q.value(0);
    // Sorted here rather than by the engine, so that both engines give the same order.
    std::sort(values.begin(), values.end(), [](const QVariant& a, const QVariant& b) {
        // compareValues orders the values. When it reports two as equal, their text forms decide,
        // so equal-ranking values still come out in one fixed order.
        const int c = db::RecordSet::compareValues(a, b);
        return c != 0 ? c < 0 : a.toString() < b.toString();
    });
    ComboItems c;
    for (const QVariant& v : std::as_const(values))
        c.items << v.toString();
    return c;
}

PartnerLookup FillClientCombo(
    db::Database& db, const QString& fragment, bool ownClients, bool ownSuppliers, const QString& operatorName)
{
    // no partner's name is looked up by a text longer than any search takes
    if (fragment.size() > db::TextSearch::kMaxLength)
        return {};
    // the name matched once: a client (of his own when limited) or a supplier (likewise)
    const db::TextCondition like = db::TextSearch::contains(
        db, QStringLiteral("TClient"), QStringLiteral("TClient"), QStringLiteral("ClientName"), fragment);
    // The text condition's placeholders come first, so its values are copied first, and each later
    // value is appended right after the placeholder it fills. With only ownClients set, the
    // statement ends in ((ClientFlag = ? AND ClientSalesman = ?) OR (ClientFlag = ?)) ORDER BY
    // ClientName. It is bound as the text values, the client flag, operatorName and the supplier
    // flag.
    QString sql = QStringLiteral("SELECT ClientName FROM TClient WHERE ") + like.sql + QStringLiteral(" AND ((ClientFlag = ?");
    QVariantList values = like.values;
    values << QStringLiteral("客户");
    if (ownClients) {
        sql += QStringLiteral(" AND ClientSalesman = ?");
        values << operatorName;
    }
    sql += QStringLiteral(") OR (ClientFlag = ?");
    values << QStringLiteral("供应商");
    if (ownSuppliers) {
        sql += QStringLiteral(" AND ClientSalesman = ?");
        values << operatorName;
    }
    sql += QStringLiteral(")) ORDER BY ClientName");
    db::Query q(db, sql);
    q.bindAll(values).exec();
    PartnerLookup result;
    while (q.next())
        result.items << q.value(0).toString();
    // Only exactly one match sets single and text. No match or several leave single false and only
    // the items filled.
    if (result.items.size() == 1) {
        result.single = true;
        result.text = result.items.first();
    }
    return result;
}

} // namespace lumeno::config
