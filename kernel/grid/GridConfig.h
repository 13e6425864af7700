#pragma once
// The grid layouts an account set keeps in DicGrid (one row per grid) and DicGrids (one row per
// column): reading them, the few values forms ask for by grid number, and the colour and number
// format texts the rows hold.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumeno::db {
class Database;
}

namespace lumeno::grid {

// One DicGrid row in memory, plus the show-all flag the caller sets before laying a grid out:
// with show-all the grid gets every column row, visible or not; without it only the rows with
// Show = 1. Flags are on for the value 1 and off for anything else.
struct TDicGrid {
    bool ShowAll = false;
    int GridID = -1;
    QString GridIDText;
    QString ShowText;
    QString FormName;
    QString GridName;
    QString TableName;
    bool ShowFlag = false;
    bool FlatFlag = false;
    bool Editing = false;
    bool RowSelect = false;
    bool AutoFitColWidths = false;
    bool EhAutoSortMarking = false;
    bool EhMultiSortMarking = false;
    bool EhShowRecNo = false;
    bool EhSortLocal = false;
    bool EhDrawMemoText = false;
    bool EhRowHighlight = false;
    bool EhDialogFind = false;
    int EhSumList = -1; // -1 (or less): no footer row; else the column (from 0) of the footer text
    QString EhFootText;
    QColor EhSumListCol; // invalid when the row holds no colour text: the default footer colour
    bool EhFixed3D = false;
    bool EhColumnMove = false;
    int FrozenCols = 0;
    bool STFilter = false;
    bool MultiTitle = false;
    bool OneStyle = false;
    // Not part of the layout, carried for the grid style window.
    QString Formula;
    int PacketRec = 0;
};

// One DicGrids row. Integer fields that are null read 0, as a form reading them would.
struct DicGridsRow {
    int GridsID = 0;
    int GridID = 0;
    int ShowID = 0;
    QString FieldName;
    QString Caption;
    bool Show = false;
    int Width = 0;
    bool SumField = false;
    int DotSize = 0;
    bool TitleButton = false;
    int ButtonStyle = 0;
    QString DDPassFieldNames;
    QString DDAssignBackFieldNames;
    bool ReadOnly = false;
    bool TrueField = false;
    QString Color;
    QString GridUser;
    QString XLSField;
};

// Fills `grid` from the DicGrid row of `gridId` and answers true; a negative number or a
// missing row leaves `grid` untouched and answers false. The show-all flag is never touched.
bool LoadDicGrid(db::Database& db, TDicGrid& grid, int gridId);

// The column rows of a grid in ShowID order (ties in entry order); without `showAll` only the
// rows with Show = 1.
QList<DicGridsRow> LoadDicGrids(db::Database& db, int gridId, bool showAll);

// The Caption of the grid's column row for `fieldName` owned by "系统默认"; empty when none.
QString GetGridCaption(db::Database& db, int gridId, const QString& fieldName);
// The Formula of the grid; empty when the grid has no row or no formula.
QString GetGridFormula(db::Database& db, int gridId);
// Records fetched per packet by the grid's record set: PacketRec, or 60 when it is 0, null or
// the grid has no row. A negative value stays negative (fetch everything at once).
int GetPacketRecords(db::Database& db, int gridId);
// Stores the records per packet of the grid; false when the grid has no row.
bool SetPacketRecords(db::Database& db, int gridId, int count);

// The colour text of DicGrid.EhSumListCol and DicGrids.Color. Every "#", every run of three
// blanks and every double quote is removed; characters 1-2, 3-4 and 5-6 of what is left are
// the hexadecimal red, green and blue. A pair that is missing or not entirely hexadecimal
// counts as 0, so junk gives a defined colour (all junk: black). Case does not matter.
QColor HtmlToColor(const QString& text);
// "#" + red, green and blue as two upper-case hexadecimal digits each; an invalid colour
// (no colour set) gives the empty text.
QString ColorToHtml(const QColor& color);

// The display format for `n` decimal places: "0." followed by n "0" when n > 0, else empty
// (empty: the field's own format applies). A mistyped huge count stops at kMaxDecimals.
inline constexpr int kMaxDecimals = 30;
QString DecimalFormat(int n);

// The field-name list of a drop-down parameter ("Field1;Field2"), trimmed, without empties.
QStringList FieldNameList(const QString& text);

} // namespace lumeno::grid
