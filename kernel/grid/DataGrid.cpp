/*
 * A table widget over a record set, made of a search panel, a main view, a second "frozen" view
 * laid over the main view's left edge, and a sums footer. Both views share one model, one
 * selection model and one delegate, and the frozen view shows only the first visible columns in
 * visual order, kept in step by updateFrozen after every change of width, order, visibility or
 * switches. Column widths live in two places: m_widths holds the base widths from the layout or
 * the user, while the header holds what is shown. m_fitting marks programmatic resizes so
 * autoFit's scaled sizes never overwrite the base widths. Sorting and filtering are handed to the
 * record set and the filter, and the current record is kept across a model reset by its key.
 */
#include "kernel/grid/DataGrid.h"

#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/grid/DropDownHost.h"
#include "kernel/grid/FooterSums.h"
#include "kernel/grid/GridFilter.h"
#include "kernel/grid/GridModel.h"
#include "kernel/grid/GridParts.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace lumeno::grid {

namespace {

// This must run after setHorizontalHeader, because installing a header is what connects these two
// signals to the view; the disconnect drops every slot of the view on them.
void stopColumnSelection(QHeaderView* header, QTableView* view)
{
    // A title click sorts (or does nothing); it never selects the column.
    QObject::disconnect(header, SIGNAL(sectionPressed(int)), view, nullptr);
    QObject::disconnect(header, SIGNAL(sectionEntered(int)), view, nullptr);
}

// flat takes precedence over fixed3D; with neither set, the sections get a vertical gradient.
QString headerStyle(bool flat, bool fixed3D)
{
    if (flat)
        return QStringLiteral("QHeaderView::section { background-color: #E9EEF5; color: #1F2D3D; padding: 2px 4px;"
                              " border: none; border-right: 1px solid #C8D2E0; border-bottom: 1px solid #C8D2E0; }");
    if (fixed3D)
        return QStringLiteral("QHeaderView::section { background-color: #E4EAF2; color: #1F2D3D; padding: 2px 4px;"
                              " border: 1px solid; border-color: #FFFFFF #7F8FA6 #7F8FA6 #FFFFFF; }");
    return QStringLiteral("QHeaderView::section { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                          " stop:0 #F7F9FC, stop:1 #DFE6F0); color: #1F2D3D; padding: 2px 4px; border: none;"
                          " border-right: 1px solid #B8C4D6; border-bottom: 1px solid #B8C4D6; }");
}

} // namespace

// The model, filter and sums are made first because the views and the footer are given the model,
// and the search edit is wired to the filter.
DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_filter = new GridFilter(m_model, this);
    m_sums = new FooterSums(m_model, this);

    m_searchPanel = new QWidget(this);
    m_searchPanel->setObjectName(QStringLiteral("pnlSearch"));
    auto* searchLayout = new QHBoxLayout(m_searchPanel);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    searchLayout->addWidget(new QLabel(QStringLiteral("搜索："), m_searchPanel));
    m_searchEdit = new QLineEdit(m_searchPanel);
    m_searchEdit->setObjectName(QStringLiteral("edtSearch"));
    m_searchEdit->setClearButtonEnabled(true);
    searchLayout->addWidget(m_searchEdit, 1);
    m_searchPanel->hide();
    // Each keystroke goes straight to the filter; clearing the edit, as
    // setSearchPanelVisible(false) and clearFilters do, also clears the search filter through this
    // connection.
    connect(m_searchEdit, &QLineEdit::textChanged, m_filter, &GridFilter::setSearchText);

    m_view = new GridView(this, this);
    m_view->setObjectName(QStringLiteral("GridView"));
    m_header = new GridHeader(this, m_view);
    m_view->setHorizontalHeader(m_header);
    stopColumnSelection(m_header, m_view);
    m_view->setModel(m_model);

    // The frozen view is a child of the main view and shares its model and selection model, so one
    // current row and selection serve both; it takes no focus and has no scroll bars of its own.
    m_frozen = new GridView(this, m_view);
    m_frozen->setObjectName(QStringLiteral("FrozenView"));
    m_frozenHeader = new GridHeader(this, m_frozen);
    m_frozen->setHorizontalHeader(m_frozenHeader);
    stopColumnSelection(m_frozenHeader, m_frozen);
    m_frozen->setModel(m_model);
    // Because the selection model is shared, the currentRowChanged connection made on the main
    // view's selection model also covers clicks in the frozen view.
    m_frozen->setSelectionModel(m_view->selectionModel());
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->hide();
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setFrameShape(QFrame::NoFrame);
    // The main viewport goes beneath the frozen view so the frozen columns paint over the
    // scrolling ones.
    m_view->viewport()->stackUnder(m_frozen);
    m_view->setFrozenOverlay(m_frozen);
    m_frozen->hide();

    m_delegate = new GridDelegate(this);
    // Rows have a fixed height of the font height plus 8, so a 13 px font gives 21 px rows on both
    // views.
    const int rowHeight = fontMetrics().height() + 8;
    // Both views get identical settings so a row looks and behaves the same on either side;
    // editing stays off until setEditing turns it on.
    for (GridView* v : {m_view, m_frozen}) {
        v->setItemDelegate(m_delegate);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setWordWrap(false);
        v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->verticalHeader()->setDefaultSectionSize(rowHeight);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // Nothing happens until setContextMenu has supplied a menu; the point is mapped from the
        // clicked view's own viewport.
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
            if (m_contextMenu)
                m_contextMenu->exec(v->viewport()->mapToGlobal(pos));
        });
        // Only double clicks on a cell reach here; a double click on empty space is reported by
        // eventFilter as emptyDoubleClicked.
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.isValid())
                Q_EMIT rowDoubleClicked(index.row());
        });
    }
    // The record-number column stays hidden until setFlags turns showRecNo on; the frozen view's
    // copy is hidden for good.
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    m_footer = new GridFooter(this);
    m_footer->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_searchPanel);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    // Vertical scrolling is mirrored both ways; setValue with an unchanged value emits nothing, so
    // the pair does not loop.
    connect(
        m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, m_view->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(
        m_view->verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(), &QAbstractSlider::setValue);
    // Horizontal scrolling moves the header's filter editors with their sections and repaints the
    // footer's per-column text.
    connect(m_view->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] {
        m_header->placeEditors();
        m_footer->update();
    });
    // A resize is recorded as a base width only when the user made it, i.e. not during fitting,
    // and only for a visible column in range. It is then copied onto the frozen view when the
    // column is frozen.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (!m_fitting && logical < m_widths.size() && !m_header->isSectionHidden(logical))
            m_widths[logical] = newSize;
        if (isFrozenColumn(logical) && m_frozen->columnWidth(logical) != newSize)
            m_frozen->setColumnWidth(logical, newSize);
        m_view->updateFrozenGeometry();
        m_footer->update();
    });
    // A resize on the frozen header is pushed back to the main header; the equality checks on both
    // sides stop the two handlers from bouncing.
    connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (isFrozenColumn(logical) && m_header->sectionSize(logical) != newSize)
            m_header->resizeSection(logical, newSize);
    });
    // Moving a column can change which columns count as the first visible ones, so the frozen set
    // is rebuilt.
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        updateFrozen();
        m_footer->update();
    });
    for (GridHeader* h : {m_header, m_frozenHeader}) {
        connect(h, &QHeaderView::sectionClicked, this, [this, h](int logical) { clickTitle(logical, h->clickModifiers()); });
        // The drop-down is refilled on each opening: a blank entry (no filter) followed by the
        // column's distinct values. The current filter text is selected, or the blank entry when
        // it is not among them.
        connect(h, &GridHeader::filterPopup, this, [this, h](int logical) {
            FilterCombo* combo = h->filterEditor(logical);
            if (!combo)
                return;
            const QString current = m_filter->columnFilter(logical).text;
            combo->clear();
            combo->addItem(QString());
            combo->addItems(filterValues(logical));
            const int at = combo->findText(current);
            combo->setCurrentIndex(at < 0 ? 0 : at);
        });
        connect(h, &GridHeader::filterChosen, this,
            [this](int logical, const QString& text, bool exact) { setColumnFilter(logical, text, exact); });
    }
    // With row highlight on, the delegate paints the whole current row, so both viewports need a
    // repaint when the row changes; -1 is emitted when no cell is current.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (m_flags.rowHighlight) {
            m_view->viewport()->update();
            m_frozen->viewport()->update();
        }
        Q_EMIT currentRowChanged(current.isValid() ? current.row() : -1);
    });
    connect(m_sums, &FooterSums::changed, m_footer, qOverload<>(&QWidget::update));
    // Rows read again (a refresh, a search run again): the current row stays with its record
    // when the record is among the rows read; otherwise there is none.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const int row = currentRow();
        db::RecordSet* rs = m_model->recordSet();
        if (rs && rs->isOpen() && row >= 0 && row < rs->recordCount())
            m_resetKey = rs->keyOf(row);
    });
    // This handler is connected before the geometry one below, so on each reset the current row is
    // restored first.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        db::RecordSet* rs = m_model->recordSet();
        if (!rs || !rs->isOpen())
            return; // closed on the way to being read again: the key waits
        // The key is taken and cleared in one step, so it is used only once. When the record is
        // gone and m_firstRowOnReset is set, an empty selection with rows present falls back to
        // row 0.
        const QVariantList key = std::exchange(m_resetKey, {});
        int row = key.isEmpty() ? -1 : rs->rowOfKey(key, false);
        if (row < 0 && m_firstRowOnReset && currentRow() < 0 && m_model->rowCount() > 0)
            row = 0;
        if (row >= 0)
            setCurrent(row);
    });
    // When the columns come from the record set rather than a layout, the base widths are rebuilt
    // only if the column count changed. A reread with the same five fields therefore keeps the
    // user's widths.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_model->hasConfiguredColumns() && m_widths.size() != m_model->columnCount()) {
            m_widths.clear();
            for (const GridColumnLayout& c : m_model->columns())
                m_widths << c.width;
            applyColumnGeometry();
        } else {
            updateFrozen();
        }
        m_footer->update();
    });

    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

DataGrid::~DataGrid()
{
    // The record set outlives the grid in many forms: take the grid's filter off it.
    m_filter->clear();
    // The views go before their model: the rows they hold as current and selected are
    // persistent indexes of it, kept through sorts and filters.
    for (GridView** view : {&m_frozen, &m_view}) {
        // Event filters and connections back to the grid are removed before each view is deleted,
        // so the deletion cannot call into the grid while it is being destroyed. The frozen view
        // goes first because it is a child of the main view, and deleting the main view first
        // would delete it a second time.
        GridView* v = *view;
        v->removeEventFilter(this);
        v->viewport()->removeEventFilter(this);
        QObject::disconnect(v, nullptr, this, nullptr);
        if (QItemSelectionModel* selection = v->selectionModel())
            QObject::disconnect(selection, nullptr, this, nullptr);
        *view = nullptr;
        delete v;
    }
}

// The filter and sort keys are dropped before the model switches, since both refer to the old
// set's columns; the old set itself is not unsorted here.
void DataGrid::setRecordSet(db::RecordSet* recordSet)
{
    m_filter->clear();
    m_sortKeys.clear();
    m_model->setRecordSet(recordSet);
    if (!m_model->hasConfiguredColumns()) {
        m_widths.clear();
        for (const GridColumnLayout& c : m_model->columns())
            m_widths << c.width;
        applyColumnGeometry();
    }
}

db::RecordSet* DataGrid::recordSet() const
{
    return m_model->recordSet();
}

QTableView* DataGrid::view() const
{
    return m_view;
}

QTableView* DataGrid::frozenView() const
{
    return m_frozen;
}

// --- layout ---------------------------------------------------------------------------------

void DataGrid::applyLayout(const GridLayout& layout)
{
    setCommonLook(true);
    if (layout.commonLookOnly)
        return;
    setColumns(layout.columns);
    if (layout.flags)
        setFlags(*layout.flags);
}

void DataGrid::setCommonLook(bool on)
{
    m_commonLook = on;
    applyLook();
    m_view->viewport()->update();
    m_frozen->viewport()->update();
}

// The base colour comes from the common look or from the grid's own palette. setFlags calls this
// again because the header style depends on flat and fixed3D.
void DataGrid::applyLook()
{
    for (GridView* v : {m_view, m_frozen}) {
        QPalette pal = v->palette();
        pal.setColor(QPalette::Base, m_commonLook ? look::kBackground : palette().color(QPalette::Base));
        v->setPalette(pal);
    }
    const QString style = headerStyle(m_flags.flat, m_flags.fixed3D);
    m_header->setStyleSheet(style);
    m_frozenHeader->setStyleSheet(style);
    m_view->verticalHeader()->setStyleSheet(style);
}

// Filters, sort keys and pick lists are all indexed by column number, so new columns invalidate
// them; the record set's sort is cleared only if the grid had sorted it.
void DataGrid::setColumns(const QList<GridColumnLayout>& columns)
{
    m_filter->clear();
    if (!m_sortKeys.isEmpty()) {
        m_sortKeys.clear();
        if (db::RecordSet* rs = recordSet())
            rs->clearSort();
    }
    m_pickLists.clear();
    m_model->setColumns(columns);
    m_widths.clear();
    for (const GridColumnLayout& c : columns)
        m_widths << c.width;
    applyColumnGeometry();
}

// m_fitting is held during this block so the resizes it makes do not rewrite m_widths. Any user
// reordering of sections is undone here, returning the sections to logical order, and negative
// widths show as 0.
void DataGrid::applyColumnGeometry()
{
    m_fitting = true;
    for (int logical = 0; logical < m_header->count(); ++logical) {
        const int visual = m_header->visualIndex(logical);
        if (visual != logical)
            m_header->moveSection(visual, logical);
    }
    for (int c = 0; c < m_model->columnCount(); ++c) {
        m_view->setColumnHidden(c, !m_model->column(c).visible);
        m_view->setColumnWidth(c, std::max(0, m_widths.value(c)));
    }
    m_fitting = false;
    updateFrozen();
    autoFit();
    m_header->syncEditors();
    m_frozenHeader->syncEditors();
    m_footer->update();
}

// The old autoFit switch is saved so that turning fitting off can restore the base widths of the
// visible columns instead of leaving the fitted sizes.
void DataGrid::setFlags(const GridFlags& flags)
{
    const bool wasFitting = m_flags.autoFitColWidths;
    m_flags = flags;
    m_view->setFrameShape(flags.flat ? QFrame::NoFrame : QFrame::StyledPanel);
    m_header->setMultiLine(flags.multiTitle);
    m_frozenHeader->setMultiLine(flags.multiTitle);
    m_model->setDrawMemoText(flags.drawMemoText);
    m_model->setMultiLineTitles(flags.multiTitle);
    // setEditing has to run before updateFrozen below, which copies the main view's edit triggers
    // to the frozen view.
    setEditing(flags.editing);
    for (GridView* v : {m_view, m_frozen})
        v->setSelectionBehavior(flags.rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    m_delegate->rowHighlight = flags.rowHighlight;
    m_view->verticalHeader()->setVisible(flags.showRecNo);
    m_header->setSectionsMovable(flags.columnMove);
    m_header->setFilterRowVisible(flags.filterRow);
    m_frozenHeader->setFilterRowVisible(flags.filterRow);
    m_footer->setVisible(flags.footerVisible);
    // Turning sort marking off also unsorts the record set through setSortKeys.
    if (!flags.sortMarking && !m_sortKeys.isEmpty())
        setSortKeys({});
    applyLook();
    if (wasFitting && !flags.autoFitColWidths) {
        m_fitting = true;
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (!m_header->isSectionHidden(c))
                m_view->setColumnWidth(c, std::max(0, m_widths.value(c)));
        m_fitting = false;
    }
    autoFit();
    updateFrozen();
    m_header->viewport()->update();
    m_view->viewport()->update();
    m_footer->update();
}

int DataGrid::columnCount() const
{
    return m_model->columnCount();
}

const GridColumnLayout& DataGrid::column(int column) const
{
    return m_model->column(column);
}

// A hidden section has no size in the header, so its stored base width is reported instead.
int DataGrid::columnWidth(int column) const
{
    if (column < 0 || column >= m_model->columnCount())
        return 0;
    if (m_header->isSectionHidden(column))
        return m_widths.value(column);
    return m_header->sectionSize(column);
}

// The bound is m_widths' size rather than the model's column count. A visible column is resized at
// once, which also records the width again through the sectionResized handler. Fitting is not
// rerun here.
void DataGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_widths.size())
        return;
    m_widths[column] = width;
    if (!m_header->isSectionHidden(column))
        m_view->setColumnWidth(column, width);
}

QList<int> DataGrid::columnWidths() const
{
    QList<int> out;
    for (int c = 0; c < columnCount(); ++c)
        out << columnWidth(c);
    return out;
}

bool DataGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && !m_header->isSectionHidden(column);
}

// On showing, the stored base width is put back, because the section was hidden. Fitting is not
// rerun here.
void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount())
        return;
    m_view->setColumnHidden(column, !visible);
    if (visible)
        m_view->setColumnWidth(column, std::max(0, m_widths.value(column)));
    updateFrozen();
    m_header->placeEditors();
    m_footer->update();
}

int DataGrid::visualIndex(int column) const
{
    return m_header->visualIndex(column);
}

void DataGrid::moveColumn(int fromVisual, int toVisual)
{
    m_header->moveSection(fromVisual, toVisual);
}

// Columns are counted in visual order and hidden ones are skipped. With frozenCols 2 and visual
// order A (hidden), B, C, D, the columns B and C are frozen.
bool DataGrid::isFrozenColumn(int column) const
{
    if (m_flags.frozenCols <= 0)
        return false;
    int shown = 0;
    for (int v = 0; v < m_header->count() && shown < m_flags.frozenCols; ++v) {
        const int logical = m_header->logicalIndex(v);
        if (m_header->isSectionHidden(logical))
            continue;
        if (logical == column)
            return true;
        ++shown;
    }
    return false;
}

// Only isFrozenColumn decides what the frozen view shows; its widths are copied from the main
// header, and its section order is made to match the main header's visual order.
void DataGrid::updateFrozen()
{
    if (m_flags.frozenCols <= 0 || columnCount() == 0) {
        m_frozen->hide();
        m_footer->update();
        return;
    }
    for (int c = 0; c < columnCount(); ++c) {
        const bool frozen = isFrozenColumn(c);
        m_frozen->setColumnHidden(c, !frozen);
        if (frozen)
            m_frozen->setColumnWidth(c, m_header->sectionSize(c));
    }
    // Same order as on the main view.
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        const int at = m_frozenHeader->visualIndex(logical);
        if (at != v)
            m_frozenHeader->moveSection(at, v);
    }
    // The copy keeps the frozen view editable exactly when the main view is.
    m_frozen->setEditTriggers(m_view->editTriggers());
    m_view->updateFrozenGeometry();
    m_frozenHeader->placeEditors();
    m_footer->update();
}

// The viewport width is shared out among the visible columns in proportion to their base widths,
// with 0 counting as 1 and a minimum of 8 px each. The last column takes the remainder to absorb
// rounding: with base widths 50, 100, 150 and 600 px available, the columns get 100, 200, then 600
// − 300 = 300.
void DataGrid::autoFit()
{
    // The m_fitting check also stops this from running again from inside its own resizes or from
    // applyColumnGeometry.
    if (!m_flags.autoFitColWidths || m_fitting)
        return;
    const int available = m_view->viewport()->width();
    if (available <= 0)
        return;
    QList<int> shown;
    qint64 total = 0;
    for (int c = 0; c < columnCount(); ++c) {
        if (m_header->isSectionHidden(c))
            continue;
        shown << c;
        total += std::max(1, m_widths.value(c));
    }
    if (shown.isEmpty() || total <= 0)
        return;
    m_fitting = true;
    int used = 0;
    for (int i = 0; i < shown.size(); ++i) {
        const int c = shown[i];
        const int w = i + 1 == shown.size() ? available - used : int(std::max(1, m_widths.value(c)) * qint64(available) / total);
        m_view->setColumnWidth(c, std::max(8, w));
        used += w;
    }
    m_fitting = false;
    updateFrozen();
}

// --- switches -------------------------------------------------------------------------------

void DataGrid::setEditing(bool on)
{
    m_flags.editing = on;
    const auto triggers = on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers;
    m_view->setEditTriggers(triggers);
    m_frozen->setEditTriggers(triggers);
}

bool DataGrid::isRecordNumberVisible() const
{
    return !m_view->verticalHeader()->isHidden();
}

bool DataGrid::areColumnsMovable() const
{
    return m_header->sectionsMovable();
}

// --- footer ---------------------------------------------------------------------------------

QColor DataGrid::footerColor() const
{
    return m_flags.footerColor;
}

// A hidden footer shows nothing. The configured text column shows the fixed text in place of a
// sum.
QString DataGrid::footerText(int column) const
{
    if (!m_flags.footerVisible)
        return {};
    if (column == m_flags.footerTextColumn)
        return m_flags.footerText;
    return m_sums->sumText(column);
}

void DataGrid::setSumStatement(db::Database* db, const QString& sql, const QVariantList& params)
{
    m_sums->setStatement(db, sql, params);
}

// --- filter row and search box ----------------------------------------------------------------

QStringList DataGrid::filterValues(int column)
{
    return m_filter->distinctValues(column);
}

// An empty value removes the column's filter; exact picks an equality match, otherwise a substring
// match.
void DataGrid::setColumnFilter(int column, const QString& value, bool exact)
{
    if (column < 0 || column >= columnCount())
        return;
    if (value.isEmpty())
        m_filter->clearColumnFilter(column);
    else
        m_filter->setColumnFilter(column, {exact ? GridFilter::ColumnFilter::Equal : GridFilter::ColumnFilter::Contains, value});
    syncFilterEditors();
}

void DataGrid::clearFilters()
{
    m_filter->clear();
    m_searchEdit->clear();
    syncFilterEditors();
}

// A filter text that is not among a combo's items is appended, so the combo can still show the
// active filter.
void DataGrid::syncFilterEditors()
{
    for (GridHeader* h : {m_header, m_frozenHeader}) {
        for (int c = 0; c < columnCount(); ++c) {
            FilterCombo* combo = h->filterEditor(c);
            if (!combo)
                continue;
            const QString text = m_filter->hasColumnFilter(c) ? m_filter->columnFilter(c).text : QString();
            int at = combo->findText(text);
            if (at < 0) {
                combo->addItem(text);
                at = combo->count() - 1;
            }
            combo->setCurrentIndex(at);
        }
    }
}

void DataGrid::setSearchPanelVisible(bool on)
{
    m_searchPanel->setVisible(on);
    if (!on)
        m_searchEdit->clear();
}

bool DataGrid::isSearchPanelVisible() const
{
    return !m_searchPanel->isHidden();
}

// --- sorting --------------------------------------------------------------------------------

void DataGrid::clickTitle(int column, Qt::KeyboardModifiers modifiers)
{
    if (!m_flags.sortMarking || column < 0 || column >= columnCount() || m_model->fieldOf(column) < 0)
        return;
    QList<SortKey> keys = m_sortKeys;
    int at = -1;
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i].column == column)
            at = i;
    auto flip = [](Qt::SortOrder o) { return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder; };
    if (m_flags.multiSortMarking && modifiers.testFlag(Qt::ControlModifier)) {
        if (at >= 0)
            keys[at].order = flip(keys[at].order);
        else
            keys.append({column, Qt::AscendingOrder});
    } else if (keys.size() == 1 && at == 0) {
        keys[0].order = flip(keys[0].order);
    } else {
        keys = {{column, Qt::AscendingOrder}};
    }
    setSortKeys(keys);
}

// Keys for out-of-range or unbound columns are dropped silently; the headers are repainted so
// their sort marks follow.
void DataGrid::setSortKeys(const QList<SortKey>& keys)
{
    m_sortKeys.clear();
    for (const SortKey& k : keys)
        if (k.column >= 0 && k.column < columnCount() && m_model->fieldOf(k.column) >= 0)
            m_sortKeys << k;
    applySort();
    m_header->viewport()->update();
    m_frozenHeader->viewport()->update();
    Q_EMIT sortChanged();
}

// Sorting is done by the record set on field indexes, not by the view. A closed set is left alone,
// and a database error is only logged, which leaves the keys in place even though the sort failed.
void DataGrid::applySort()
{
    db::RecordSet* rs = recordSet();
    if (!rs || !rs->isOpen())
        return;
    try {
        if (m_sortKeys.isEmpty()) {
            rs->clearSort();
            return;
        }
        QList<db::RecordSet::SortKey> keys;
        for (const SortKey& k : std::as_const(m_sortKeys))
            keys.append({m_model->fieldOf(k.column), k.order});
        rs->sortBy(keys);
    } catch (const db::DbError& e) {
        qWarning("grid sort: %s", qPrintable(e.message()));
    }
}

// --- rows -----------------------------------------------------------------------------------

void DataGrid::commitEdit()
{
    for (GridView* v : {m_view, m_frozen}) {
        const QModelIndex index = v->currentIndex();
        if (QWidget* editor = index.isValid() ? v->indexWidget(index) : nullptr) {
            m_delegate->setModelData(editor, m_model, index);
            v->closePersistentEditor(index);
        }
    }
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int DataGrid::currentColumn() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.column() : -1;
}

// A column is chosen in this order: the given one, then the current one, then the first visible
// column in visual order, then 0. An out-of-range row, or a grid without columns, is ignored.
void DataGrid::setCurrent(int row, int column)
{
    if (row < 0 || row >= m_model->rowCount() || columnCount() == 0)
        return;
    int c = column >= 0 ? column : currentColumn();
    if (c < 0 || c >= columnCount() || m_header->isSectionHidden(c)) {
        c = -1;
        for (int v = 0; v < m_header->count() && c < 0; ++v)
            if (!m_header->isSectionHidden(m_header->logicalIndex(v)))
                c = m_header->logicalIndex(v);
        if (c < 0)
            c = 0;
    }
    const QModelIndex index = m_model->index(row, c);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

// --- find -----------------------------------------------------------------------------------

void DataGrid::showFindDialog()
{
    if (!m_flags.dialogFind)
        return;
    // A visible dialog is reused as it is; a hidden one is rebuilt.
    if (m_findDialog && !m_findDialog->isVisible())
        delete m_findDialog; // its column list follows the grid's columns
    if (!m_findDialog)
        m_findDialog = new GridFindDialog(this);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

// The search starts from the current row; a hit moves to the row and to options.column, or keeps
// the current column when that is negative.
bool DataGrid::findNext(const FindOptions& options)
{
    const int row = FindRow(*m_model, options, currentRow());
    if (row < 0)
        return false;
    setCurrent(row, options.column);
    return true;
}

// --- buttons and drop-downs -------------------------------------------------------------------

void DataGrid::clickCellButton(int row, int column)
{
    if (column < 0 || column >= columnCount() || row < 0 || row >= m_model->rowCount())
        return;
    const GridColumnLayout& c = m_model->column(column);
    const QStringList items = m_pickLists.value(column);
    if (!items.isEmpty() && c.button != ColumnButton::Picker && c.button != ColumnButton::Ellipsis) {
        if (!m_flags.editing || !m_model->isColumnEditable(column))
            return;
        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("lstPick"));
        list->addItems(items);
        DropDownHost* host = showDropDown(list, row, column);
        connect(list, &QListWidget::itemClicked, host, [this, host, row, column](QListWidgetItem* item) {
            m_model->setData(m_model->index(row, column), item->text(), Qt::EditRole);
            host->accept();
        });
        return;
    }
    if (c.button == ColumnButton::Picker) {
        PickerRequest request;
        request.row = row;
        request.column = column;
        request.fieldName = c.fieldName;
        request.passFields = c.passFields;
        request.assignBackFields = c.assignBackFields;
        // Pass values are read from the record set at the clicked row; a missing set or an unknown
        // field gives a null value in that position.
        for (const QString& f : c.passFields) {
            const int field = recordSet() ? recordSet()->fieldIndex(f) : -1;
            request.passValues << (field >= 0 ? recordSet()->value(row, field) : QVariant());
        }
        Q_EMIT pickerRequested(request);
        return;
    }
    Q_EMIT editButtonClicked(row, column);
}

void DataGrid::setPickList(int column, const QStringList& items)
{
    if (items.isEmpty())
        m_pickLists.remove(column);
    else
        m_pickLists.insert(column, items);
}

QRect DataGrid::cellRectInGrid(int row, int column) const
{
    const QRect r = m_view->visualRect(m_model->index(row, column));
    return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

// Only one drop-down is open at a time, so any previous one is rejected first. The new one pops up
// at the cell's global rectangle.
DropDownHost* DataGrid::showDropDown(QWidget* content, int row, int column)
{
    if (m_dropDown)
        m_dropDown->reject();
    auto* host = new DropDownHost(content, this);
    m_dropDown = host;
    host->popup(cellRectInGrid(row, column));
    return host;
}

// Fields and values are paired by position up to the shorter list, so extra values are ignored.
void DataGrid::assignBack(int row, int column, const QVariantList& values)
{
    db::RecordSet* rs = recordSet();
    if (!rs || column < 0 || column >= columnCount())
        return;
    const QStringList fields = m_model->column(column).assignBackFields;
    for (int i = 0; i < fields.size() && i < values.size(); ++i)
        rs->setValue(row, fields[i], values[i]);
}

void DataGrid::setContextMenu(QMenu* menu)
{
    m_contextMenu = menu;
}

// --- events ---------------------------------------------------------------------------------

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    autoFit();
    m_footer->update();
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The Find key sequence opens the dialog. F3 repeats the last search only once a dialog
    // exists, and both need dialogFind. Handled keys are consumed.
    if (m_view && watched == m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_flags.dialogFind && key->matches(QKeySequence::Find)) {
            showFindDialog();
            return true;
        }
        if (m_flags.dialogFind && key->key() == Qt::Key_F3 && m_findDialog) {
            m_findDialog->findNext();
            return true;
        }
    }
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (!m_view->indexAt(at).isValid())
            Q_EMIT emptyDoubleClicked();
    }
    // The viewport can change width without the grid resizing, for example when a scroll bar
    // appears, so the columns are refitted here as well.
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Resize) {
        autoFit();
        m_footer->update();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumeno::grid
