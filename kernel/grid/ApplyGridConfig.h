#pragma once
// Lays a data grid out from the account set's grid rows when its form is created: the common
// look, then the columns and the grid's switches of the grid number (-1: the common look only).

#include "kernel/grid/GridConfig.h"

namespace lumeno::db {
class Database;
}

namespace lumeno::grid {

class DataGrid;

// With `showAll` the grid gets every column row, visible or not (hidden ones as hidden
// columns); without it only the rows with Show = 1. A grid number without a DicGrid row keeps
// the grid's own switches; one without column rows gives a grid without columns.
void ApplyGridConfig(db::Database& db, DataGrid* grid, int gridId, bool showAll = false);
// The same with the show-all flag of `dicGrid` (nothing else of it is used).
void ApplyGridConfig(db::Database& db, const TDicGrid& dicGrid, DataGrid* grid, int gridId);

} // namespace lumeno::grid
