/*
 * Reads grid layouts from DicGrid and DicGrids into TDicGrid and DicGridsRow, reads and writes
 * single DicGrid values by grid number, and converts colour text to and from QColor. Every query
 * binds the grid number as a parameter. The file-local readers turn null columns into 0 or the
 * empty text, so every loaded field gets a defined value.
 */
#include "kernel/grid/GridConfig.h"

#include "kernel/db/Database.h"
#include "kernel/db/Query.h"

#include <algorithm>

namespace lumeno::grid {

using db::Database;
using db::Query;

namespace {

// A null column reads 0, and so does a text that toInt cannot read as a number.
int intOf(const Query& q, const char* field)
{
    const QVariant v = q.value(QLatin1String(field));
    return v.isNull() ? 0 : v.toInt();
}

// Only exactly 1 is on, so 2 or -1 read as off, and null reads 0 and so off.
bool flagOf(const Query& q, const char* field)
{
    return intOf(q, field) == 1;
}

QString textOf(const Query& q, const char* field)
{
    const QVariant v = q.value(QLatin1String(field));
    return v.isNull() ? QString() : v.toString();
}

// Gives 0 when no characters remain or any is not a hex digit. A single last character is read
// alone: in "ABC" the pair at 2 is "C" = 12 and the pair at 4 is empty = 0.
int hexPair(const QString& text, int from)
{
    const QString pair = text.mid(from, 2);
    if (pair.isEmpty())
        return 0;
    for (const QChar ch : pair) {
        const bool hex = (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        if (!hex)
            return 0;
    }
    return pair.toInt(nullptr, 16);
}

} // namespace

// A negative number returns before any query, and no field is written until a row is found, so a
// failed load leaves the caller's values. ShowAll is never set here.
bool LoadDicGrid(Database& db, TDicGrid& grid, int gridId)
{
    if (gridId < 0)
        return false;
    Query q(db, QStringLiteral("SELECT * FROM DicGrid WHERE GridID = ?"));
    q.bind(gridId).exec();
    if (!q.next())
        return false;
    grid.GridID = intOf(q, "GridID");
    grid.GridIDText = QString::number(grid.GridID);
    grid.ShowText = textOf(q, "ShowText");
    grid.FormName = textOf(q, "FormName");
    grid.GridName = textOf(q, "GridName");
    grid.TableName = textOf(q, "TableName");
    grid.ShowFlag = flagOf(q, "ShowFlag");
    grid.FlatFlag = flagOf(q, "FlatFlag");
    grid.Editing = flagOf(q, "Editing");
    grid.RowSelect = flagOf(q, "RowSelect");
    grid.AutoFitColWidths = flagOf(q, "AutoFitColWidths");
    grid.EhAutoSortMarking = flagOf(q, "EhAutoSortMarking");
    grid.EhMultiSortMarking = flagOf(q, "EhMultiSortMarking");
    grid.EhShowRecNo = flagOf(q, "EhShowRecNo");
    grid.EhSortLocal = flagOf(q, "EhSortLocal");
    grid.EhDrawMemoText = flagOf(q, "EhDrawMemoText");
    grid.EhRowHighlight = flagOf(q, "EhRowHighlight");
    grid.EhDialogFind = flagOf(q, "EhDialogFind");
    grid.EhSumList = intOf(q, "EhSumList");
    grid.EhFootText = textOf(q, "EhFootText");
    const QString colour = textOf(q, "EhSumListCol");
    // Blank colour text keeps the colour invalid instead of reading as black through HtmlToColor.
    grid.EhSumListCol = colour.trimmed().isEmpty() ? QColor() : HtmlToColor(colour);
    grid.EhFixed3D = flagOf(q, "EhFixed3D");
    grid.EhColumnMove = flagOf(q, "EhColumnMove");
    grid.FrozenCols = intOf(q, "FrozenCols");
    grid.STFilter = flagOf(q, "STFilter");
    grid.MultiTitle = flagOf(q, "MultiTitle");
    grid.OneStyle = flagOf(q, "OneStyle");
    grid.Formula = textOf(q, "Formula");
    grid.PacketRec = intOf(q, "PacketRec");
    return true;
}

// Only fixed text is appended to the statement, and the grid number stays a bound parameter.
QList<DicGridsRow> LoadDicGrids(Database& db, int gridId, bool showAll)
{
    QString sql = QStringLiteral("SELECT * FROM DicGrids WHERE GridID = ?");
    if (!showAll)
        sql += QStringLiteral(" AND Show = 1");
    sql += QStringLiteral(" ORDER BY ShowID, GridsID");
    Query q(db, sql);
    q.setForwardOnly(true);
    q.bind(gridId).exec();
    QList<DicGridsRow> rows;
    while (q.next()) {
        DicGridsRow r;
        r.GridsID = intOf(q, "GridsID");
        r.GridID = intOf(q, "GridID");
        r.ShowID = intOf(q, "ShowID");
        r.FieldName = textOf(q, "FieldName");
        r.Caption = textOf(q, "Caption");
        r.Show = flagOf(q, "Show");
        r.Width = intOf(q, "Width");
        r.SumField = flagOf(q, "SumField");
        r.DotSize = intOf(q, "DotSize");
        r.TitleButton = flagOf(q, "TitleButton");
        r.ButtonStyle = intOf(q, "ButtonStyle");
        r.DDPassFieldNames = textOf(q, "DDPassFieldNames");
        r.DDAssignBackFieldNames = textOf(q, "DDAssignBackFieldNames");
        r.ReadOnly = flagOf(q, "ReadOnly");
        // Unlike the flags read through flagOf, any non-zero value counts as true here.
        r.TrueField = intOf(q, "TrueField") != 0;
        r.Color = textOf(q, "Color");
        r.GridUser = textOf(q, "GridUser");
        r.XLSField = textOf(q, "XLSField");
        rows << r;
    }
    return rows;
}

QString GetGridCaption(Database& db, int gridId, const QString& fieldName)
{
    // Only rows owned by the fixed default GridUser text count. When several match, the ORDER BY
    // puts the lowest ShowID, then GridsID, first.
    const QVariant v = db.scalar(
        QStringLiteral(
            "SELECT Caption FROM DicGrids WHERE GridID = ? AND FieldName = ? AND GridUser = ? ORDER BY ShowID, GridsID"),
        {gridId, fieldName, QStringLiteral("系统默认")});
    return v.isNull() ? QString() : v.toString();
}

QString GetGridFormula(Database& db, int gridId)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT Formula FROM DicGrid WHERE GridID = ?"), {gridId});
    return v.isNull() ? QString() : v.toString();
}

int GetPacketRecords(Database& db, int gridId)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT PacketRec FROM DicGrid WHERE GridID = ?"), {gridId});
    const int count = v.isNull() ? 0 : v.toInt();
    // A missing row or a null reads 0 and becomes 60. Only 0 is replaced, so 100 stays 100 and -1
    // stays -1.
    return count == 0 ? 60 : count;
}

bool SetPacketRecords(Database& db, int gridId, int count)
{
    // Returns true when the update touched a row, so a grid number with no DicGrid row gives
    // false.
    return db.exec(QStringLiteral("UPDATE DicGrid SET PacketRec = ? WHERE GridID = ?"), {count, gridId}) > 0;
}

QColor HtmlToColor(const QString& text)
{
    QString t = text;
    t.remove(u'#');
    t.remove(QStringLiteral("   "));
    t.remove(u'"');
    // For example, "#FF8000" becomes "FF8000" and is read as 255, 128, 0.
    return QColor(hexPair(t, 0), hexPair(t, 2), hexPair(t, 4));
}

QString ColorToHtml(const QColor& color)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    // Each channel is padded to two hex digits and the whole text is upper-cased, so red 255,
    // green 128, blue 0 gives "#FF8000".
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString DecimalFormat(int n)
{
    if (n <= 0)
        return {};
    // For example, 2 gives "0.00", and 50 is capped at kMaxDecimals zeros.
    return QStringLiteral("0.") + QString(std::min(n, kMaxDecimals), u'0');
}

QStringList FieldNameList(const QString& text)
{
    QStringList out;
    // SkipEmptyParts drops the empty pieces and the trim check drops the pieces of blanks only, so
    // " A; ;B;" gives A and B.
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

} // namespace lumeno::grid
