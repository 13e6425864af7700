#pragma once
// Printing a list as it is shown: its visible columns and all its rows under one title line,
// in the print preview (print, PDF and page setup from there).

#include <QString>

class QWidget;

namespace lumeno {
class Messages;
}

namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::windows {

// Exports the grid's rows with its columns as shown, with progress (the Export button of a
// window whose grid has no configuration of its own).
void ExportShownGrid(Messages& messages, grid::DataGrid& grid, const QString& title, QWidget* parent = nullptr);

// The document the preview shows, as HTML (for tests and for the preview alike).
QString gridPrintHtml(grid::DataGrid& grid, const QString& title);
void PrintGrid(grid::DataGrid& grid, const QString& title, QWidget* parent = nullptr);

} // namespace lumeno::windows
