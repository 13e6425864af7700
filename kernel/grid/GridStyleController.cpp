/*
 * Keeps two record sets, one of grid rows (DicGrid) and one of the chosen grid's column rows
 * (DicGrids), and drives the style window through them: open lists the grids, chooseGrid and
 * reload read the chosen grid's style and columns, edit enters the edit state, and save writes the
 * column rows first and then the grid row. saveColumnWidths and unifyFooterColour only stage edits
 * in the record sets, which reach the database at the next applyUpdates. GridFieldsController
 * instead writes each change straight to DicGrids with SQL and rereads both of its lists. A
 * process-wide formula check, set once, can veto a save before anything is written.
 */
#include "kernel/grid/GridStyleController.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/session/Messages.h"

namespace lumeno::grid {

using db::DbError;
using db::RecordSet;

namespace {

// Writes a value unless the row already holds it (an empty text counts as null).
void put(RecordSet& rs, int row, const char* field, const QVariant& value)
{
    // Null and empty text count as the same empty value, so "" over null is no change; non-empty
    // values compare as text, so 5 against "5" is no change either and nothing is written.
    const QVariant current = rs.value(row, QLatin1String(field));
    const bool emptyNow = current.isNull() || (current.typeId() == QMetaType::QString && current.toString().isEmpty());
    const bool emptyNew = value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    if (emptyNow && emptyNew)
        return;
    if (!emptyNow && !emptyNew && current.toString() == value.toString())
        return;
    // An empty text is stored as null; any other value, including a non-text null, is written as
    // given.
    rs.setValue(row, QLatin1String(field), emptyNew && value.typeId() == QMetaType::QString ? QVariant() : value);
}

int flag(bool on)
{
    return on ? 1 : 0;
}

} // namespace

GridStyleController::GridStyleController(db::Database& db, Messages& messages, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_messages(messages)
    , m_grids(std::make_unique<RecordSet>(db))
    , m_columns(std::make_unique<RecordSet>(db))
{
    // Matches what reload loads, so the style reads as show-all even before a grid is chosen.
    m_style.ShowAll = true;
    m_grids->setBaseTable(QStringLiteral("DicGrid"));
    m_grids->setPacketRecords(0);
    m_columns->setBaseTable(QStringLiteral("DicGrids"));
    m_columns->setPacketRecords(0);
}

GridStyleController::~GridStyleController() = default;

void GridStyleController::open()
{
    openGridList();
}

void GridStyleController::openGridList()
{
    // Back-office mode lists every grid row; otherwise only rows with ShowFlag = 1.
    m_grids->setQuery(m_backOffice ? QStringLiteral("SELECT * FROM DicGrid ORDER BY GridID")
                                   : QStringLiteral("SELECT * FROM DicGrid WHERE ShowFlag = 1 ORDER BY GridID"));
    m_grids->open();
    m_grids->fetchAll();
}

int GridStyleController::gridRow() const
{
    // -1 when no grid is chosen or the list is closed; callers treat any negative locate result as
    // not listed.
    if (m_gridId < 0 || !m_grids->isOpen())
        return -1;
    return m_grids->locate(QStringLiteral("GridID"), m_gridId);
}

bool GridStyleController::chooseGrid(int gridId)
{
    // The id is set first because gridRow looks up m_gridId, then restored on failure so the
    // previous choice stays.
    const int previous = m_gridId;
    m_gridId = gridId;
    if (gridRow() < 0) {
        m_gridId = previous;
        return false;
    }
    // Pending edits of the previous grid are dropped before reload reopens the column list.
    m_grids->cancelUpdates();
    m_columns->cancelUpdates();
    reload();
    setEditing(false);
    return true;
}

void GridStyleController::reload()
{
    if (m_gridId < 0)
        return;
    // m_style is replaced only once LoadDicGrid has returned.
    TDicGrid fresh;
    fresh.ShowAll = true;
    LoadDicGrid(m_db, fresh, m_gridId);
    m_style = fresh;

    m_columns->setQuery(QStringLiteral("SELECT * FROM DicGrids WHERE GridID = ? ORDER BY ShowID, GridsID"), {m_gridId});
    m_columns->open();
    m_columns->fetchAll();
    const int showId = m_columns->fieldIndex(QStringLiteral("ShowID"));
    // Rows arrive in ShowID, GridsID order, so ShowIDs 3, 3, 7 become 1, 2, 3; a null ShowID gets
    // its row's number too.
    for (int r = 0; r < m_columns->recordCount(); ++r) {
        const QVariant v = m_columns->value(r, showId);
        if (v.isNull() || v.toInt() != r + 1)
            m_columns->setValue(r, showId, r + 1);
    }
    try {
        m_columns->applyUpdates();
    } catch (const DbError&) {
        // Drops the renumbering so no half-written edits linger; the error reaches the caller and
        // reloaded is not emitted.
        m_columns->cancelUpdates();
        throw;
    }
    Q_EMIT reloaded();
}

GridLayout GridStyleController::previewLayout() const
{
    // With no grid chosen the layout is built without reading the database.
    if (m_gridId < 0)
        return BuildGridLayout(m_gridId, std::nullopt, {});
    return BuildGridLayout(m_db, m_gridId, true);
}

bool GridStyleController::requireGrid()
{
    if (m_gridId >= 0 && gridRow() >= 0)
        return true;
    m_messages.information(QString::fromUtf8(kNoGridMessage), QString());
    return false;
}

void GridStyleController::setEditing(bool on)
{
    // The column list is editable exactly while editing; save clears it early, once the column
    // rows are written.
    m_editing = on;
    m_columnsEditable = on;
    if (on)
        setCaptionMark(QString::fromUtf8(kEditingMark), {});
    else
        setCaptionMark({}, QString::fromUtf8(kEditingMark));
    Q_EMIT stateChanged();
}

void GridStyleController::setCaptionMark(const QString& add, const QString& remove)
{
    // Removal comes first so one call can swap marks, and the contains check keeps the mark from
    // being added twice on repeated calls.
    if (!remove.isEmpty())
        m_caption.remove(remove);
    if (!add.isEmpty() && !m_caption.contains(add))
        m_caption += add;
}

bool GridStyleController::edit()
{
    if (!requireGrid())
        return false;
    setEditing(true);
    return true;
}

int GridStyleController::footerColumnToSave(int column, bool footerOn)
{
    if (!footerOn)
        return -1;
    // Footer off saves -1; footer on with no column (-1 or below) saves 1, so -1 gives 1 and 4
    // stays 4.
    return column <= -1 ? 1 : column;
}

void GridStyleController::conflict()
{
    // Swaps the editing mark for the protected mark but leaves m_editing set, so the edit state
    // and its toolbar stay as they were.
    setCaptionMark(QString::fromUtf8(kProtectedMark), QString::fromUtf8(kEditingMark));
    Q_EMIT stateChanged();
    m_messages.warning(QString::fromUtf8(kConflictMessage), QStringLiteral("警告"));
}

namespace {

GridStyleController::FormulaCheck& formulaCheck()
{
    // One check shared by every controller; it stays empty until setFormulaCheck is called.
    static GridStyleController::FormulaCheck check;
    return check;
}

} // namespace

void GridStyleController::setFormulaCheck(FormulaCheck check)
{
    formulaCheck() = std::move(check);
}

bool GridStyleController::save(const TDicGrid& fields, bool footerOn)
{
    if (!requireGrid())
        return false;
    // Runs only when a check is set and the formula is not blank; any non-empty reply stops the
    // save before either record set is written.
    if (formulaCheck() && !fields.Formula.trimmed().isEmpty()) {
        if (const QString problem = formulaCheck()(m_gridId, fields.Formula); !problem.isEmpty()) {
            m_messages.warning(
                QStringLiteral("计算公式“%1”不能保存：%2").arg(fields.Formula.trimmed(), problem), QStringLiteral("警告"));
            return false;
        }
    }
    try {
        // Column rows are written first; if refused, the grid row is not touched.
        m_columns->applyUpdates();
    } catch (const DbError&) {
        conflict();
        return false;
    }
    m_columnsEditable = false;
    // The editing mark goes now even if the grid row write below fails, in which case conflict
    // adds the protected mark.
    setCaptionMark({}, QString::fromUtf8(kEditingMark));

    // requireGrid has made sure this row exists.
    const int row = gridRow();
    put(*m_grids, row, "EhFootText", fields.EhFootText);
    put(*m_grids, row, "EhSumList", footerColumnToSave(fields.EhSumList, footerOn));
    // The colour is stored as its HTML text.
    put(*m_grids, row, "EhSumListCol", ColorToHtml(fields.EhSumListCol));
    put(*m_grids, row, "FrozenCols", fields.FrozenCols);
    // Booleans are stored as 1 or 0, and put skips any that already match.
    put(*m_grids, row, "FlatFlag", flag(fields.FlatFlag));
    put(*m_grids, row, "Editing", flag(fields.Editing));
    put(*m_grids, row, "RowSelect", flag(fields.RowSelect));
    put(*m_grids, row, "AutoFitColWidths", flag(fields.AutoFitColWidths));
    put(*m_grids, row, "EhAutoSortMarking", flag(fields.EhAutoSortMarking));
    put(*m_grids, row, "EhMultiSortMarking", flag(fields.EhMultiSortMarking));
    put(*m_grids, row, "EhShowRecNo", flag(fields.EhShowRecNo));
    put(*m_grids, row, "EhSortLocal", flag(fields.EhSortLocal));
    put(*m_grids, row, "EhDrawMemoText", flag(fields.EhDrawMemoText));
    put(*m_grids, row, "EhRowHighlight", flag(fields.EhRowHighlight));
    put(*m_grids, row, "EhDialogFind", flag(fields.EhDialogFind));
    put(*m_grids, row, "EhFixed3D", flag(fields.EhFixed3D));
    put(*m_grids, row, "STFilter", flag(fields.STFilter));
    put(*m_grids, row, "MultiTitle", flag(fields.MultiTitle));
    put(*m_grids, row, "EhColumnMove", flag(fields.EhColumnMove));
    put(*m_grids, row, "OneStyle", flag(fields.OneStyle));
    put(*m_grids, row, "Formula", fields.Formula);
    try {
        m_grids->applyUpdates();
    } catch (const DbError&) {
        conflict();
        return false;
    }
    // The style is read back from the database so the fields show what was stored, then the window
    // returns to browse.
    TDicGrid fresh;
    fresh.ShowAll = true;
    LoadDicGrid(m_db, fresh, m_gridId);
    m_style = fresh;
    setEditing(false);
    Q_EMIT reloaded();
    return true;
}

bool GridStyleController::prepareFieldsDialog()
{
    if (!requireGrid())
        return false;
    try {
        // Pending column edits are written first because the dialog writes DicGrids directly and
        // rereads it.
        m_columns->applyUpdates();
    } catch (const DbError&) {
        conflict();
        return false;
    }
    return true;
}

void GridStyleController::saveColumnWidths(const QList<int>& widths)
{
    const int width = m_columns->fieldIndex(QStringLiteral("Width"));
    const int titleButton = m_columns->fieldIndex(QStringLiteral("TitleButton"));
    // Without a Width field nothing is staged.
    if (width < 0)
        return;
    // Only the first n rows take widths; extra widths or extra rows are left alone.
    const int n = std::min(int(widths.size()), m_columns->recordCount());
    for (int r = 0; r < n; ++r) {
        // The layout adds ten pixels for a title button; storing them would widen the column
        // again at every save.
        const bool button = titleButton >= 0 && m_columns->value(r, titleButton).toInt() == 1;
        // A width of 110 with a title button stores 100; a width of 6 stores 0, never a negative.
        const int stored = std::max(0, widths[r] - (button ? 10 : 0));
        // A null width is written even when the stored value is 0, since null reads as 0.
        if (m_columns->value(r, width).toInt() != stored || m_columns->value(r, width).isNull())
            m_columns->setValue(r, width, stored);
    }
}

void GridStyleController::unifyFooterColour(const QString& colourText)
{
    // Every grid row must be fetched so each one takes the colour; rows already holding it are
    // skipped by put.
    m_grids->fetchAll();
    for (int r = 0; r < m_grids->recordCount(); ++r)
        put(*m_grids, r, "EhSumListCol", colourText);
}

void GridStyleController::toggleBackOfficeButton()
{
    m_backOfficeButton = !m_backOfficeButton;
    // Hiding the button while in back-office mode reopens the offered list; showing it does not
    // enter back-office mode.
    if (!m_backOfficeButton && m_backOffice) {
        m_backOffice = false;
        m_grids->cancelUpdates();
        openGridList();
        // A chosen grid that is not offered is dropped and its column list closed.
        if (gridRow() < 0) {
            m_gridId = -1;
            m_columns->close();
        }
        Q_EMIT gridListReopened();
        Q_EMIT reloaded();
        setEditing(false);
        return;
    }
    Q_EMIT stateChanged();
}

void GridStyleController::showBackOffice()
{
    m_backOffice = true;
    // Pending grid-row edits are dropped because the list is reopened; the chosen grid is not
    // reloaded.
    m_grids->cancelUpdates();
    openGridList();
    Q_EMIT reloaded();
    setEditing(false);
}

// ---------------------------------------------------------------------------------------------

GridFieldsController::GridFieldsController(db::Database& db, Messages& messages, int gridId, Kind kind)
    : m_db(db)
    , m_messages(messages)
    , m_gridId(gridId)
    , m_kind(kind)
{
    // Both lists are read at construction.
    reload();
}

QString GridFieldsController::caption() const
{
    return m_kind == Kind::Visibility ? QStringLiteral("设置字段显隐性") : QStringLiteral("设置合计字段[数字类型]");
}

QString GridFieldsController::offTitle() const
{
    return m_kind == Kind::Visibility ? QStringLiteral("隐藏的字段") : QStringLiteral("非合计字段");
}

QString GridFieldsController::onTitle() const
{
    return m_kind == Kind::Visibility ? QStringLiteral("显示的字段") : QStringLiteral("合计字段");
}

QString GridFieldsController::flagColumn() const
{
    // Only these two fixed names are ever spliced into the SQL.
    return m_kind == Kind::Visibility ? QStringLiteral("Show") : QStringLiteral("SumField");
}

void GridFieldsController::reload()
{
    // Reads the rows whose flag equals value; a row whose flag is null or any value other than 0
    // and 1 appears in neither list.
    auto read = [this](int value) {
        db::Query q(m_db,
            QStringLiteral("SELECT GridsID, GridID, ShowID, FieldName, Caption, ") + flagColumn()
                + QStringLiteral(" FROM DicGrids WHERE GridID = ? AND ") + flagColumn()
                + QStringLiteral(" = ? ORDER BY ShowID, GridsID"));
        q.setForwardOnly(true);
        q.bind(m_gridId).bind(value).exec();
        QList<Item> items;
        while (q.next()) {
            Item it;
            it.GridsID = q.value(0).toInt();
            it.ShowID = q.value(2).toInt();
            it.FieldName = q.value(3).toString();
            it.Caption = q.value(4).toString();
            items << it;
        }
        return items;
    };
    m_off = read(0);
    m_on = read(1);
}

void GridFieldsController::setFlag(int gridsId, int value)
{
    // GridID is matched too, so a GridsID of another grid is not changed; both lists are reread
    // after.
    m_db.exec(QStringLiteral("UPDATE DicGrids SET ") + flagColumn() + QStringLiteral(" = ? WHERE GridsID = ? AND GridID = ?"),
        {value, gridsId, m_gridId});
    reload();
}

void GridFieldsController::setAll(int value)
{
    m_db.exec(QStringLiteral("UPDATE DicGrids SET ") + flagColumn() + QStringLiteral(" = ? WHERE GridID = ?"), {value, m_gridId});
    reload();
}

void GridFieldsController::turnOn(int gridsId)
{
    setFlag(gridsId, 1);
}

void GridFieldsController::turnOnAll()
{
    setAll(1);
}

void GridFieldsController::turnOff(int gridsId)
{
    setFlag(gridsId, 0);
}

void GridFieldsController::turnOffAll()
{
    setAll(0);
}

bool GridFieldsController::moveUp(int gridsId)
{
    return move(gridsId, -1);
}

bool GridFieldsController::moveDown(int gridsId)
{
    return move(gridsId, +1);
}

bool GridFieldsController::move(int gridsId, int step)
{
    // The sum dialog never reorders.
    if (m_kind != Kind::Visibility)
        return false;
    int at = -1;
    for (int i = 0; i < m_on.size(); ++i)
        if (m_on[i].GridsID == gridsId)
            at = i;
    if (at < 0)
        return false;
    // Up from the first shown column or down from the last shows a message and writes nothing.
    const int other = at + step;
    if (other < 0) {
        m_messages.information(QString::fromUtf8(kFirstMessage));
        return false;
    }
    if (other >= m_on.size()) {
        m_messages.information(QString::fromUtf8(kLastMessage));
        return false;
    }
    const Item a = m_on[at];
    const Item b = m_on[other];
    // Equal positions (rows never renumbered) would swap to nothing: step past the neighbour.
    int showA = b.ShowID;
    int showB = a.ShowID;
    // With a.ShowID 4, b.ShowID 4 and step +1, a becomes 5 and b stays 4, so a moves past b;
    // unequal values, such as 5 and 3, simply swap.
    if (showA == showB) {
        showA = a.ShowID + step;
        showB = a.ShowID;
    }
    // Both updates go in one transaction and are committed together.
    db::Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE DicGrids SET ShowID = ? WHERE GridsID = ?"), {showA, a.GridsID});
    m_db.exec(QStringLiteral("UPDATE DicGrids SET ShowID = ? WHERE GridsID = ?"), {showB, b.GridsID});
    tx.commit();
    reload();
    return true;
}

} // namespace lumeno::grid
