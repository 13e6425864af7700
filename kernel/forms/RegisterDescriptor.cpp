/*
 * Implements the descriptor's lookups and its check against the account schema. editor finds an
 * editor by column without regard to case, and dateRanges gives the configured search ranges or a
 * single default. secretColumns collects the masked columns, and takeGridCaptions swaps in
 * captions from a grid configuration. validate gathers every column the descriptor names and
 * throws DbError at the first one the schema lacks.
 */
#include "kernel/forms/RegisterDescriptor.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/grid/GridConfig.h"

namespace lumeno::forms {

// Returns the first editor whose column matches, so a column listed twice resolves to its first
// entry; nullptr when none matches.
const EditorSpec* RegisterDescriptor::editor(const QString& column) const
{
    for (const EditorSpec& e : editors)
        if (e.column.compare(column, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QList<SearchDateRange> RegisterDescriptor::dateRanges() const
{
    if (!searchDates.isEmpty())
        return searchDates;
    // Without configured ranges the search gets one range over the register's date column, with
    // the thirty-day flag set.
    return {{dateColumn(), QStringLiteral("日期始于："), QStringLiteral("日期止于："), true}};
}

QStringList RegisterDescriptor::secretColumns() const
{
    QStringList columns;
    for (const EditorSpec& e : editors)
        if (e.secret)
            columns << e.column;
    return columns;
}

void RegisterDescriptor::takeGridCaptions(db::Database& db)
{
    // The default of -1 leaves every caption as the descriptor set it.
    if (captionGridId < 0)
        return;
    for (EditorSpec& e : editors) {
        if (e.kind == EditorSpec::Memo)
            continue;
        // A blank or whitespace-only grid caption keeps the editor's own; a caption "X" from the
        // grid becomes "X：".
        const QString caption = grid::GetGridCaption(db, captionGridId, e.column).trimmed();
        if (!caption.isEmpty())
            e.caption = caption + QStringLiteral("：");
    }
}

void RegisterDescriptor::validate() const
{
    const db::Schema& schema = db::Schema::account();
    if (!schema.table(table))
        throw db::DbError(QStringLiteral("register %1: unknown table %2").arg(formName, table));
    // Header-table columns are only collected here and checked together near the end, so a chooser
    // or TClient fault met in the loops below is thrown first.
    QStringList columns;
    if (standardColumns)
        columns << standardColumnNames();
    for (const EditorSpec& e : editors)
        columns << e.column;
    columns << required << copied << searchCriteria << readOnly;
    if (hasClosing())
        columns << closing.column;
    if (!closing.personColumn.isEmpty())
        columns << closing.personColumn;
    columns << requiredMinimum.keys() << criterionEditors.keys();
    for (const SearchDateRange& range : searchDates)
        columns << range.column;
    if (!visibilityDeptColumn.isEmpty())
        columns << visibilityDeptColumn;
    columns << enterCriteria;
    for (const PartnerCriterion& p : partnerCriteria) {
        for (const auto& [criterion, from] : p.fills) {
            columns << criterion;
            if (!schema.hasColumn(QStringLiteral("TClient"), from))
                throw db::DbError(QStringLiteral("register %1: unknown column TClient.%2").arg(formName, from));
        }
        for (const auto& [criterion, text] : p.constants)
            columns << criterion;
    }
    for (const ChooserSpec& chooser : choosers) {
        columns << chooser.column;
        for (const auto& [from, to] : chooser.assign)
            columns << to;
        QStringList listed = chooser.columns;
        for (const auto& [from, to] : chooser.assign)
            listed << from;
        if (!chooser.typeColumn.isEmpty())
            listed << chooser.typeColumn;
        // The chooser's table is checked before its columns, so a missing table reports the table
        // rather than each of its columns.
        if (!schema.table(chooser.table))
            throw db::DbError(QStringLiteral("register %1: unknown table %2").arg(formName, chooser.table));
        for (const QString& c : std::as_const(listed))
            if (!schema.hasColumn(chooser.table, c))
                throw db::DbError(QStringLiteral("register %1: unknown column %2.%3").arg(formName, chooser.table, c));
    }
    for (const QString& c : std::as_const(columns))
        if (!schema.hasColumn(table, c))
            throw db::DbError(QStringLiteral("register %1: unknown column %2.%3").arg(formName, table, c));
    if (hasLines()) {
        QStringList lineColumns = {lines.linkColumn, lines.orderColumn};
        lineColumns << lines.pickLists.keys();
        for (const QString& c : std::as_const(lineColumns))
            if (!schema.hasColumn(lines.table, c))
                throw db::DbError(QStringLiteral("register %1: unknown column %2.%3").arg(formName, lines.table, c));
        // Detail lines link through the header's code column, so lines without standard columns
        // are refused, though only after every column check has passed.
        if (!standardColumns)
            throw db::DbError(QStringLiteral("register %1: detail lines hang on the register's code").arg(formName));
    }
}

} // namespace lumeno::forms
