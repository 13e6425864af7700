#pragma once
// The Export button of the forms: the rows of the form's grid with its columns as shown, the
// footer text in its column, with progress and cancel.

#include "kernel/exchange/ExportGrid.h"
#include "kernel/forms/ui/ProgressDialog.h"
#include "kernel/grid/GridExport.h"

namespace lumeno::forms {

inline void exportShown(Messages& messages, grid::DataGrid* grid, db::RecordSet& rows, const QString& fileName, QWidget* parent)
{
    const grid::ShownExport shown = grid::shownExport(*grid);
    exchange::ExportOptions options;
    options.footText = shown.footText;
    options.footColumn = shown.footColumn;
    options.progress = progressCallback(parent, QStringLiteral("正在导出"));
    exchange::ExportGrid(messages, rows, shown.columns, fileName, options);
}

} // namespace lumeno::forms
