/*
 * Turns DicGrid and DicGrids rows into a GridLayout of columns and grid flags, and holds the rules
 * cells are coloured and shown by. The database overload loads both tables and passes them to the
 * other overload, which turns a negative grid number into a layout with only the common look.
 */
#include "kernel/grid/GridLayout.h"

#include "kernel/grid/NumberFormat.h"

#include "kernel/db/SqlDialect.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace lumeno::grid {

QColor CellBackground(bool selected, int recordNumber, const QColor& columnColor)
{
    // Selection wins over a column colour, which wins over the alternating rows: record 3 gets
    // kOddRow and record 4 gets kEvenRow.
    if (selected)
        return look::kSelected;
    if (columnColor.isValid())
        return columnColor;
    return (recordNumber % 2 != 0) ? look::kOddRow : look::kEvenRow;
}

QColor CellText(bool selected)
{
    return selected ? QColor(Qt::white) : QColor(Qt::black);
}

ColumnButton ColumnButtonOf(int buttonStyle)
{
    // Only styles 1, 2 and 18 give a button; any other value gives none.
    switch (buttonStyle) {
    case 1:
        return ColumnButton::Ellipsis;
    case 2:
        return ColumnButton::DropDown;
    case 18:
        return ColumnButton::Picker;
    default:
        return ColumnButton::None;
    }
}

GridLayout BuildGridLayout(int gridId, const std::optional<TDicGrid>& grid, const QList<DicGridsRow>& rows)
{
    GridLayout layout;
    layout.gridId = gridId;
    if (gridId < 0) {
        layout.commonLookOnly = true;
        return layout;
    }
    // Without a DicGrid row, no column gets a filter list.
    const bool filterLists = grid && grid->STFilter;
    for (const DicGridsRow& r : rows) {
        GridColumnLayout c;
        c.width = r.Width;
        if (r.SumField) {
            c.sum = true;
            c.footerFormat = DecimalFormat(r.DotSize);
        }
        if (r.TitleButton) {
            c.titleButton = true;
            c.width += 10;
        }
        c.visible = r.Show;
        c.caption = r.Caption;
        c.fieldName = r.FieldName;
        // The same DotSize sets both the cell format and, for sum columns, the footer format.
        c.displayFormat = DecimalFormat(r.DotSize);
        c.button = ColumnButtonOf(r.ButtonStyle);
        if (c.button == ColumnButton::Picker) {
            c.passFields = FieldNameList(r.DDPassFieldNames);
            c.assignBackFields = FieldNameList(r.DDAssignBackFieldNames);
        }
        // A column can be edited only when it is a true field and not marked read-only.
        c.readOnly = r.ReadOnly || !r.TrueField;
        if (!r.Color.isEmpty())
            c.color = HtmlToColor(r.Color);
        c.filterList = filterLists;
        layout.columns << c;
    }
    // Without a DicGrid row, the columns keep the default flags.
    if (!grid)
        return layout;

    GridFlags f;
    f.flat = grid->FlatFlag;
    f.multiTitle = grid->MultiTitle;
    f.frozenCols = std::max(0, grid->FrozenCols);
    f.drawMemoText = grid->EhDrawMemoText;
    f.editing = grid->Editing;
    f.rowSelect = grid->RowSelect;
    f.autoFitColWidths = grid->AutoFitColWidths;
    f.fixed3D = grid->EhFixed3D;
    f.sortMarking = grid->EhAutoSortMarking;
    if (grid->EhMultiSortMarking) {
        // Several sort keys need the marks to read them by, and every title to click.
        f.sortMarking = true;
        f.multiSortMarking = true;
        f.titleButtons = true;
    }
    f.rowHighlight = grid->EhRowHighlight;
    f.dialogFind = grid->EhDialogFind;
    f.showRecNo = grid->EhShowRecNo;
    f.columnMove = grid->EhColumnMove;
    f.filterRow = grid->STFilter;
    f.footerVisible = grid->EhSumList >= 0;
    if (f.footerVisible) {
        f.footerColor = grid->EhSumListCol;
        // A text column beyond the column list, or an empty text, leaves the footer with sums
        // only: EhSumList 5 with 3 columns shows no text.
        if (grid->EhSumList < layout.columns.size() && !grid->EhFootText.isEmpty()) {
            f.footerTextColumn = grid->EhSumList;
            f.footerText = grid->EhFootText;
        }
    }
    layout.flags = f;
    return layout;
}

GridLayout BuildGridLayout(db::Database& db, int gridId, bool showAll)
{
    if (gridId < 0)
        return BuildGridLayout(gridId, std::nullopt, {});
    std::optional<TDicGrid> grid;
    TDicGrid loaded;
    // ShowAll is set here because LoadDicGrid never sets it. A missing DicGrid row still gives the
    // column rows.
    loaded.ShowAll = showAll;
    if (LoadDicGrid(db, loaded, gridId))
        grid = loaded;
    return BuildGridLayout(gridId, grid, LoadDicGrids(db, gridId, showAll));
}

bool IsNumber(const QVariant& value)
{
    // Only these integer and floating types count, so a number held as text does not.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString FormatDisplay(const QVariant& value, const QString& format)
{
    // Null is checked first, so a null number or date shows empty rather than 0.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QLatin1String(db::kDateFormat));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QLatin1String(db::kDateTimeFormat));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        break;
    }
    if (!IsNumber(value))
        return value.toString();
    // Without a format, integers show as stored and floating values in the shortest text that
    // reads back: 0.1 shows "0.1".
    const bool integral = value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
    if (format.isEmpty()) {
        if (integral)
            return value.toString();
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    return NumberFormat(format).format(value.toDouble());
}

} // namespace lumeno::grid
