#pragma once
// What an export of a shown grid writes: its columns in the order on screen, with the widths,
// number formats and sums they show, and the footer text in its column.

#include "kernel/exchange/ExportGrid.h"

namespace lumeno::grid {

class DataGrid;

struct ShownExport {
    QList<exchange::ExportColumn> columns; // in screen order; hidden ones marked so
    QString footText;
    int footColumn = -1; // among the visible columns; -1: none
};

ShownExport shownExport(const DataGrid& grid);
// The decimals a display format shows ("#,##0.00" → 2); 0 without a decimal point.
int decimalsOfFormat(const QString& displayFormat);

} // namespace lumeno::grid
