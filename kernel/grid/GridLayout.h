#pragma once
// What laying a grid out from its configuration rows decides, as data: the columns in order
// with everything they show and allow, the grid-level switches and the footer. A data grid
// applies it; tests read it without a screen.

#include "kernel/grid/GridConfig.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace lumeno::grid {

// The common look every configured grid gets.
namespace look {
inline const QColor kBackground{0xF7, 0xFB, 0xFF}; // behind the rows
inline const QColor kSelected{0xC0, 0x50, 0x4D}; // selected cells, with white text
inline const QColor kOddRow{Qt::white}; // rows with an odd record number (1, 3, ...)
inline const QColor kEvenRow{0xFD, 0xE9, 0xD9};
inline const QColor kHighlight{0xF2, 0xDC, 0xDB}; // the current row's other cells
} // namespace look

// The row painter: the brush of a cell before its text is drawn. `recordNumber` counts from 1.
// A column colour takes the place of the alternating colours (not of the selection).
QColor CellBackground(bool selected, int recordNumber, const QColor& columnColor = {});
QColor CellText(bool selected);

enum class ColumnButton {
    None,
    Ellipsis, // style 1: an ellipsis button always shown
    DropDown, // style 2: a drop-down button always shown
    Picker, // style 18: the goods picker drops down from the cell
};
ColumnButton ColumnButtonOf(int buttonStyle);

struct GridColumnLayout {
    QString fieldName;
    QString caption;
    int width = 64;
    bool visible = true;
    QString displayFormat; // DecimalFormat(DotSize); empty: the field's own format
    bool sum = false; // the footer shows the column's sum
    QString footerFormat;
    bool titleButton = false;
    ColumnButton button = ColumnButton::None;
    QStringList passFields; // picker: fields whose values are passed to it
    QStringList assignBackFields; // picker: fields it assigns back
    bool readOnly = false;
    QColor color; // invalid: the default
    bool filterList = false; // the filter row offers the column's distinct values
};

// Grid-level switches, as a grid row sets them.
struct GridFlags {
    bool flat = false;
    bool multiTitle = false;
    int frozenCols = 0;
    bool drawMemoText = true;
    bool editing = false;
    bool rowSelect = false;
    bool autoFitColWidths = false;
    bool fixed3D = false;
    bool sortMarking = false; // clicking a title sorts and marks the order
    bool multiSortMarking = false; // Ctrl+click adds a sort key
    bool titleButtons = false; // every title acts as a button
    bool rowHighlight = false;
    bool dialogFind = false;
    bool showRecNo = false;
    bool columnMove = false;
    bool filterRow = false; // the filter row under the titles (local)
    // Footer
    bool footerVisible = false;
    QColor footerColor; // invalid: the default
    int footerTextColumn = -1; // column whose footer shows footerText; -1: none
    QString footerText;
};

struct GridLayout {
    int gridId = -1;
    bool commonLookOnly = false; // a negative grid number: background and row painter only
    QColor background = look::kBackground;
    QList<GridColumnLayout> columns;
    // None when the grid has no DicGrid row: the grid's own switches stay as they are.
    std::optional<GridFlags> flags;
    bool sortLocal = true;
};

// The layout of a grid from its rows: `grid` is the DicGrid row (none when missing), `rows`
// the column rows already chosen by the show-all flag.
GridLayout BuildGridLayout(int gridId, const std::optional<TDicGrid>& grid, const QList<DicGridsRow>& rows);
// The same from the database.
GridLayout BuildGridLayout(db::Database& db, int gridId, bool showAll);

// A value as a grid cell shows it: numbers in `format` ("0.00": two decimals, "#,##0.00":
// with thousands separators) or as they are, dates as yyyy-MM-dd, date-times with the time,
// flags as "是" / "否" (the grid draws them as check marks).
QString FormatDisplay(const QVariant& value, const QString& format);
bool IsNumber(const QVariant& value);

} // namespace lumeno::grid
