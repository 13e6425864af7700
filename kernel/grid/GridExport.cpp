/*
 * Turns a shown DataGrid into the columns and footer text an export writes, in the grid's screen
 * order rather than its model order.
 */
#include "kernel/grid/GridExport.h"

#include "kernel/grid/DataGrid.h"

#include <algorithm>

namespace lumeno::grid {

int decimalsOfFormat(const QString& displayFormat)
{
    const qsizetype point = displayFormat.indexOf(u'.');
    if (point < 0)
        return 0;
    int decimals = 0;
    // Counts the 0 and # characters straight after the first point and stops at anything else, so
    // "0.00%" gives 2 and "#,##0.0#" gives 2.
    for (qsizetype i = point + 1; i < displayFormat.size() && (displayFormat[i] == u'0' || displayFormat[i] == u'#'); ++i)
        ++decimals;
    return decimals;
}

ShownExport shownExport(const DataGrid& grid)
{
    QList<int> order;
    for (int c = 0; c < grid.columnCount(); ++c)
        order << c;
    // The sort is stable, so columns with equal visual indexes keep their model order.
    std::stable_sort(order.begin(), order.end(), [&grid](int a, int b) { return grid.visualIndex(a) < grid.visualIndex(b); });
    ShownExport shown;
    int visible = 0;
    for (int c : std::as_const(order)) {
        const GridColumnLayout& layout = grid.column(c);
        exchange::ExportColumn e;
        e.caption = layout.caption;
        e.field = layout.fieldName;
        e.visible = grid.isColumnVisible(c);
        e.width = grid.columnWidth(c);
        e.decimals = decimalsOfFormat(layout.displayFormat);
        e.sum = layout.sum && grid.isFooterVisible();
        // footColumn counts only the visible columns before this one, so with screen order A,
        // hidden B, C and the text in C it is 1.
        if (e.visible && c == grid.flags().footerTextColumn && grid.isFooterVisible()) {
            shown.footText = grid.flags().footerText;
            shown.footColumn = visible;
        }
        visible += e.visible ? 1 : 0;
        shown.columns << e;
    }
    return shown;
}

} // namespace lumeno::grid
