/*
 * Turns a DataGrid into output. gridPrintHtml renders the visible columns and every row of the
 * grid's record set as an HTML table under a centred title. PrintGrid lays that HTML into a
 * QTextDocument and shows it in a print preview set to A4 at high resolution. ExportShownGrid
 * passes the grid's shown columns and footer to the exchange export with a progress dialog.
 */
#include "kernel/windows/PrintGrid.h"

#include "kernel/db/RecordSet.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/forms/ui/ProgressDialog.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridExport.h"
#include "kernel/grid/GridLayout.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace lumeno::windows {

QString gridPrintHtml(grid::DataGrid& g, const QString& title)
{
    QString html
        = QStringLiteral(
              "<html><head><meta charset=\"utf-8\"></head><body style=\"font-family:'WenQuanYi Micro Hei','Noto Sans CJK SC';\">")
        + QStringLiteral("<h3 align=\"center\">") + title.toHtmlEscaped() + QStringLiteral("</h3>")
        + QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    // The visible columns are collected once so that the header cells and every data row use the
    // same column set in the same order.
    QList<int> columns;
    for (int c = 0; c < g.columnCount(); ++c)
        if (g.isColumnVisible(c))
            columns << c;
    for (int c : std::as_const(columns))
        html += QStringLiteral("<th>") + g.column(c).caption.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    // With no record set, or one that is not open, the result is a table with only its header row.
    if (db::RecordSet* rs = g.recordSet(); rs && rs->isOpen()) {
        // All rows are fetched first, so recordCount covers the whole set and not just the rows
        // fetched so far for display.
        rs->fetchAll();
        for (int r = 0; r < rs->recordCount(); ++r) {
            html += QStringLiteral("<tr>");
            for (int c : std::as_const(columns)) {
                const grid::GridColumnLayout& col = g.column(c);
                // A column whose field is not in the record set prints as an empty cell, because
                // its value is an invalid QVariant.
                const int field = rs->fieldIndex(col.fieldName);
                const QVariant v = field >= 0 ? rs->value(r, field) : QVariant();
                // Numeric values are right-aligned. Every value is formatted with the column's
                // display format and then HTML-escaped, so text containing < or & prints as
                // written.
                const bool number = grid::IsNumber(v);
                html += number ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
                html += grid::FormatDisplay(v, col.displayFormat).toHtmlEscaped() + QStringLiteral("</td>");
            }
            html += QStringLiteral("</tr>");
        }
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

void ExportShownGrid(Messages& messages, grid::DataGrid& g, const QString& title, QWidget* parent)
{
    // The column set and the footer text come from the grid as shown, so the export matches what
    // the user sees.
    const grid::ShownExport shown = grid::shownExport(g);
    exchange::ExportOptions options;
    options.title = title;
    options.footText = shown.footText;
    options.footColumn = shown.footColumn;
    options.progress = forms::progressCallback(parent, QStringLiteral("正在导出"));
    exchange::ExportGrid(messages, *g.recordSet(), shown.columns, title, options);
}

void PrintGrid(grid::DataGrid& g, const QString& title, QWidget* parent)
{
    // The document lives on this stack frame. The preview runs modally inside exec, so the
    // lambda's reference to it stays valid for as long as it can be called.
    QTextDocument document;
    document.setHtml(gridPrintHtml(g, title));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    // The preview emits paintRequested whenever it has to draw its pages again, for example after
    // a page setup change, and the document is printed onto the printer each time.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&document](QPrinter* p) { document.print(p); });
    preview.exec();
}

} // namespace lumeno::windows
