/*
 * Builds the layout for a grid number from the database rows and hands it to the grid in one call;
 * a null grid is ignored.
 */
#include "kernel/grid/ApplyGridConfig.h"

#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridLayout.h"

namespace lumeno::grid {

void ApplyGridConfig(db::Database& db, DataGrid* grid, int gridId, bool showAll)
{
    if (!grid)
        return;
    grid->applyLayout(BuildGridLayout(db, gridId, showAll));
}

void ApplyGridConfig(db::Database& db, const TDicGrid& dicGrid, DataGrid* grid, int gridId)
{
    ApplyGridConfig(db, grid, gridId, dicGrid.ShowAll);
}

} // namespace lumeno::grid
