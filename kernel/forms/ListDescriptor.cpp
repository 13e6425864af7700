/*
 * Answers column questions about a list descriptor and checks it against the account schema.
 * allEditors flattens the sheets into one list, adding each sheet's memo as a Memo editor; editor
 * searches only the sheets' own editors, so a memo column has no spec there. isNumber prefers that
 * spec's kind and otherwise falls back to the schema's column type. validate throws DbError at the
 * first unknown table or column.
 */
#include "kernel/forms/ListDescriptor.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"

namespace lumeno::forms {

QList<EditorSpec> ListDescriptor::allEditors() const
{
    QList<EditorSpec> all;
    for (const ListSheet& sheet : sheets) {
        all << sheet.editors;
        if (!sheet.memoColumn.isEmpty())
            all << EditorSpec{sheet.memoColumn, {}, EditorSpec::Memo};
    }
    return all;
}

const EditorSpec* ListDescriptor::editor(const QString& column) const
{
    for (const ListSheet& sheet : sheets)
        for (const EditorSpec& e : sheet.editors)
            if (e.column.compare(column, Qt::CaseInsensitive) == 0)
                return &e;
    return nullptr;
}

bool ListDescriptor::isNumber(const QString& column) const
{
    const EditorSpec* e = editor(column);
    if (e)
        return e->kind == EditorSpec::Number;
    // A column with no editor spec is a number only when its schema type is Number, Float, Int or
    // BigInt; an unknown table or column gives false.
    const db::Table* t = db::Schema::account().table(table);
    const db::Column* c = t ? t->column(column) : nullptr;
    return c
        && (c->type == db::ColumnType::Number || c->type == db::ColumnType::Float || c->type == db::ColumnType::Int
            || c->type == db::ColumnType::BigInt);
}

void ListDescriptor::validate() const
{
    const db::Schema& schema = db::Schema::account();
    if (!schema.table(table))
        throw db::DbError(QStringLiteral("list %1: unknown table %2").arg(formName, table));
    QStringList columns{keyColumn, nameColumn};
    for (const QString& c : {orderColumn, flagColumn, typeColumn, ownColumn})
        if (!c.isEmpty())
            columns << c;
    for (const EditorSpec& e : allEditors())
        if (e.column != QLatin1String("TypeName"))
            columns << e.column;
    columns << findColumns << written << copied << blobColumns;
    for (const QString& c : required)
        if (c != QLatin1String("TypeName"))
            columns << c;
    for (const UniqueCheck& u : unique)
        columns << u.column;
    // Duplicates in the gathered names are harmless: each is only looked up, and the first missing
    // one throws.
    for (const QString& c : std::as_const(columns))
        if (!schema.hasColumn(table, c))
            throw db::DbError(QStringLiteral("list %1: unknown column %2.%3").arg(formName, table, c));
    for (const ReferenceCheck& r : references)
        if (!schema.hasColumn(r.table, r.column))
            throw db::DbError(QStringLiteral("list %1: unknown column %2.%3").arg(formName, r.table, r.column));
    // A paged list pages by its order column, so one without it is refused here rather than when
    // the first page is read.
    if (paged && orderColumn.isEmpty())
        throw db::DbError(QStringLiteral("list %1: paging needs an order column").arg(formName));
}

} // namespace lumeno::forms
