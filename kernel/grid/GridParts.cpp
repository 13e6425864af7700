/*
 * Supplies the widgets a data grid is built from: the table view with its frozen-column overlay, a
 * title header that paints sort marks and hosts a row of filter combos, the cell delegate that
 * paints the common look, check marks and cell buttons and creates editors, the footer strip, and
 * the find dialog. Each part holds its DataGrid and asks it for columns, flags, sort keys, the
 * current row and footer texts, so the state lives in the grid rather than in the parts. The
 * frozen view is a second view laid over the main view's left edge. The main view keeps it placed,
 * and the footer aligns its cells with both views.
 */
#include "kernel/grid/GridParts.h"

#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridFilter.h"
#include "kernel/grid/GridModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lumeno::grid {

namespace {
// Colour of the footer's top rule and its column separators.
const QColor kLine{0xB8, 0xC4, 0xD6};
// Footer fill used when the grid sets no footer colour.
const QColor kDefaultFooter{0xE8, 0xEE, 0xF6};
} // namespace

// --- GridView -------------------------------------------------------------------------------

GridView::GridView(DataGrid* grid, QWidget* parent) : QTableView(parent), m_grid(grid) { }

// The width the frozen overlay covers is the length of its header. It is 0 when there is no frozen
// view or no frozen column.
int GridView::frozenWidth() const
{
    if (!m_frozen || m_grid->frozenColumns() <= 0)
        return 0;
    return m_frozen->horizontalHeader()->length();
}

// Places the overlay over the main view just right of the frame and row numbers, as tall as header
// plus viewport. It copies the header height and row height so its rows line up with the main
// view's.
void GridView::updateFrozenGeometry()
{
    if (!m_frozen)
        return;
    if (m_grid->frozenColumns() <= 0 || model() == nullptr || model()->columnCount() == 0) {
        m_frozen->hide();
        return;
    }
    const int x = frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    const int headerHeight = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    m_frozen->horizontalHeader()->setFixedHeight(headerHeight);
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->setGeometry(x, frameWidth(), frozenWidth(), viewport()->height() + headerHeight);
    m_frozen->show();
    // Raised so it paints above the main viewport it covers.
    m_frozen->raise();
}

void GridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Runs after every resize, and after every geometry update of the table, so the overlay
    // follows header and scroll-bar changes.
    updateFrozenGeometry();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    updateFrozenGeometry();
}

// Moving left onto a scrolling column hidden under the overlay scrolls back by the hidden part.
// Example: with a 120-pixel frozen area and the cell's left edge at x 80, the scroll bar moves 40
// pixels left.
QModelIndex GridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    const int fw = frozenWidth();
    if (fw > 0 && cursorAction == MoveLeft && current.isValid() && !m_grid->isFrozenColumn(current.column())) {
        const int x = visualRect(current).left();
        if (x < fw)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - fw);
    }
    return current;
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (frozenWidth() > 0 && index.isValid() && m_grid->isFrozenColumn(index.column())) {
        // A frozen cell never scrolls sideways; rows still follow it.
        const int keep = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(keep);
        return;
    }
    QTableView::scrollTo(index, hint);
}

// --- GridHeader -----------------------------------------------------------------------------

GridHeader::GridHeader(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(8);
    // Filter combos follow the sections: resizes and moves reposition them, and a change in the
    // number of sections creates or deletes them.
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::placeEditors);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::placeEditors);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::syncEditors);
}

// The filter row is one text line plus 10 pixels of padding, or 0 when it is hidden.
int GridHeader::filterHeight() const
{
    return m_filterRow ? fontMetrics().height() + 10 : 0;
}

// Multi-line titles get room for at least two lines, and the filter row's height is added beneath
// them.
QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (m_multiLine)
        s.setHeight(std::max(s.height(), 2 * fontMetrics().lineSpacing() + 8));
    s.rheight() += filterHeight();
    return s;
}

void GridHeader::setFilterRowVisible(bool on)
{
    if (m_filterRow == on)
        return;
    m_filterRow = on;
    // The bottom viewport margin keeps the section titles out of the filter row. geometriesChanged
    // makes the owning view lay the header out again.
    setViewportMargins(0, 0, 0, filterHeight());
    syncEditors();
    updateGeometry();
    Q_EMIT geometriesChanged();
}

void GridHeader::setMultiLine(bool on)
{
    if (m_multiLine == on)
        return;
    m_multiLine = on;
    setDefaultAlignment(on ? Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap) : Qt::Alignment(Qt::AlignCenter));
    updateGeometry();
    Q_EMIT geometriesChanged();
}

void GridHeader::syncEditors()
{
    // There is one combo per section while the filter row shows and none otherwise, deleted from
    // the end or appended. Each combo is bound to its logical index.
    const int wanted = m_filterRow ? count() : 0;
    while (m_editors.size() > wanted)
        delete m_editors.takeLast();
    while (m_editors.size() < wanted) {
        const int logical = int(m_editors.size());
        auto* combo = new FilterCombo(this);
        combo->setObjectName(QStringLiteral("cbbFilter%1").arg(logical));
        // Click focus only, so keyboard focus moves skip the filter combos.
        combo->setFocusPolicy(Qt::ClickFocus);
        // The blank first item is index 0, so choosing it reports an empty text, which clears the
        // column's filter.
        combo->addItem(QString());
        connect(combo, &FilterCombo::aboutToPopup, this, [this, logical] { Q_EMIT filterPopup(logical); });
        connect(combo, &QComboBox::activated, this, [this, logical, combo](int index) {
            Q_EMIT filterChosen(logical, index <= 0 ? QString() : combo->itemText(index), true);
        });
        m_editors << combo;
    }
    placeEditors();
}

// Each combo sits under its section at the same viewport x and width, in the bottom filterHeight
// pixels of the header. A hidden or zero-width section hides its combo.
void GridHeader::placeEditors()
{
    const int h = filterHeight();
    for (int logical = 0; logical < m_editors.size(); ++logical) {
        FilterCombo* combo = m_editors[logical];
        const int w = sectionSize(logical);
        if (isSectionHidden(logical) || w <= 0) {
            combo->hide();
            continue;
        }
        combo->setGeometry(sectionViewportPosition(logical), height() - h, w, h);
        combo->show();
    }
}

void GridHeader::updateGeometries()
{
    QHeaderView::updateGeometries();
    // Combos are re-placed after every header geometry update, not only on resize and move.
    placeEditors();
}

void GridHeader::mousePressEvent(QMouseEvent* event)
{
    // Remembers the modifiers of the last press before the base class handles the click, so the
    // code reacting to the click can read them.
    m_clickModifiers = event->modifiers();
    QHeaderView::mousePressEvent(event);
}

// The style's own sort indicator is turned off and the label is narrowed by markWidth. The grid's
// sort keys are then drawn by hand: an arrow centred 8 pixels from the right edge and, with more
// than one key, the key's 1-based number in the 12 pixels left of it.
void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const auto keys = m_grid->sortKeys();
    int key = -1;
    for (int k = 0; k < keys.size(); ++k)
        if (keys[k].column == logicalIndex)
            key = k;
    // The sort mark (and the key's number) gets its own room right of the caption.
    const int markWidth = key < 0 ? 0 : (keys.size() > 1 ? 24 : 14);

    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    opt.sortIndicator = QStyleOptionHeader::None;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QStyleOptionHeader label = opt;
    label.rect = rect.adjusted(2, 0, -2 - markWidth, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();
    // A section outside the grid's columns gets only the plain title.
    if (logicalIndex < 0 || logicalIndex >= m_grid->columnCount())
        return;

    painter->save();
    if (m_grid->column(logicalIndex).titleButton || m_grid->flags().titleButtons) {
        // A title that acts as a button looks raised.
        painter->setPen(QColor(Qt::white));
        painter->drawLine(rect.topLeft(), rect.topRight());
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
    }
    // Example: with keys on columns 3 then 1, column 1 finds key 1 and shows the number "2" beside
    // its arrow.
    if (key >= 0) {
        const int cx = rect.right() - 8;
        const int cy = rect.center().y();
        QPolygon arrow;
        // Ascending points up and descending points down.
        if (keys[key].order == Qt::AscendingOrder)
            arrow << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
        else
            arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x44, 0x55, 0x77));
        painter->drawPolygon(arrow);
        if (keys.size() > 1) {
            QFont f = painter->font();
            // Fonts sized in pixels report no point size and keep their size. Point-sized fonts
            // shrink to 80%, but not below 6 points.
            if (f.pointSizeF() > 0)
                f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.8));
            painter->setFont(f);
            painter->setPen(QColor(0x44, 0x55, 0x77));
            painter->drawText(QRect(rect.right() - 24, rect.top(), 12, rect.height()), Qt::AlignCenter, QString::number(key + 1));
        }
    }
    painter->restore();
}

// --- GridDelegate ---------------------------------------------------------------------------

GridDelegate::GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) { }

// A square button at the cell's right edge, 18 pixels wide or the cell height if that is smaller
// (a 14-pixel row gets 14). A column without a button gets an invalid rect, which callers test
// with isValid or contains.
QRect GridDelegate::buttonRect(const QRect& cell, int column) const
{
    if (column < 0 || column >= m_grid->columnCount() || m_grid->column(column).button == ColumnButton::None)
        return {};
    const int w = std::min(18, cell.height());
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

// Without the common look, the standard delegate paints the cell, narrowed to leave room for the
// button. With it, the background comes from CellBackground with the 1-based record number and the
// column colour, and text is drawn on one line, elided at the right. In both cases a flag column
// gets a centred 13-pixel check box instead of text.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int column = index.column();
    const QRect button = buttonRect(opt.rect, column);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const GridModel* model = m_grid->model();
    const bool isBool = model->isBoolColumn(column);

    if (!m_grid->hasCommonLook()) {
        QStyleOptionViewItem inner(opt);
        if (button.isValid())
            inner.rect.setRight(button.left() - 1);
        QStyledItemDelegate::paint(painter, inner, index);
    } else {
        const bool selected = opt.state.testFlag(QStyle::State_Selected);
        QColor bg = CellBackground(selected, index.row() + 1, index.data(GridModel::ColumnColorRole).value<QColor>());
        // Only unselected cells of the current row take the highlight, so a selection stays
        // visible.
        if (!selected && rowHighlight && index.row() == m_grid->currentRow())
            bg = look::kHighlight;
        painter->fillRect(opt.rect, bg);
        if (!isBool) {
            QRect textRect = opt.rect.adjusted(3, 0, -3, 0);
            if (button.isValid())
                textRect.setRight(button.left() - 2);
            painter->save();
            painter->setPen(CellText(selected));
            painter->setFont(opt.font);
            painter->drawText(textRect, int(opt.displayAlignment) | Qt::TextSingleLine,
                opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width()));
            painter->restore();
        }
    }
    if (isBool) {
        const QVariant raw = index.data(GridModel::RawValueRole);
        QStyleOptionButton check;
        const int size = 13;
        check.rect = QRect(opt.rect.center().x() - size / 2, opt.rect.center().y() - size / 2, size, size);
        check.state = QStyle::State_Enabled | (raw.toBool() ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);
    }
    // The button is drawn last, over the cell. An ellipsis column shows "…" and every other button
    // kind shows a down arrow.
    if (button.isValid()) {
        QStyleOptionButton b;
        b.rect = button.adjusted(1, 1, -1, -1);
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &b, painter, widget);
        if (m_grid->column(column).button == ColumnButton::Ellipsis) {
            painter->save();
            painter->setPen(QColor(Qt::black));
            painter->drawText(b.rect, Qt::AlignCenter, QStringLiteral("…"));
            painter->restore();
        } else {
            QStyleOption arrow;
            arrow.rect = b.rect.adjusted(3, 4, -3, -4);
            arrow.state = QStyle::State_Enabled;
            arrow.palette = opt.palette;
            arrow.palette.setColor(QPalette::ButtonText, Qt::black);
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
        }
    }
}

bool GridDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto type = event->type();
    // Presses, releases and double-clicks on the button are consumed here so the base handling
    // never sees them. Only a left release makes the cell current and fires the button.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(event);
        const QRect button = buttonRect(option.rect, index.column());
        if (button.contains(me->position().toPoint())) {
            if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
                m_grid->setCurrent(index.row(), index.column());
                m_grid->clickCellButton(index.row(), index.column());
            }
            return true;
        }
        // In editing mode, a left release on an editable flag cell toggles the stored value at
        // once, without opening an editor.
        if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && m_grid->isEditing()
            && m_grid->model()->isBoolColumn(index.column()) && model->flags(index).testFlag(Qt::ItemIsEditable)) {
            model->setData(index, !index.data(GridModel::RawValueRole).toBool(), Qt::EditRole);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// A flag column gets a fixed combo with 是 first and 否 second. A column with a pick list gets an
// editable combo that still takes free text. Any other column gets a frameless line edit.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int column = index.column();
    if (m_grid->model()->isBoolColumn(column)) {
        auto* combo = new QComboBox(parent);
        combo->addItems({QStringLiteral("是"), QStringLiteral("否")});
        return combo;
    }
    const QStringList items = m_grid->pickList(column);
    if (!items.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(items);
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant raw = index.data(GridModel::RawValueRole);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Item 0 is 是 and item 1 is 否, in createEditor's order.
        if (m_grid->model()->isBoolColumn(index.column()))
            combo->setCurrentIndex(raw.toBool() ? 0 : 1);
        else
            combo->setCurrentText(raw.isNull() ? QString() : raw.toString());
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // A line edit starts from the value with no column format and is all selected, so typing
        // replaces it.
        edit->setText(FormatDisplay(raw, QString()));
        if (m_grid->model()->isBoolColumn(index.column()))
            edit->setText(raw.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        edit->selectAll();
    }
}

// Both editors hand back their text as a string. A GridModel then parses it by the field's kind in
// fromEditText, where 是 and 否 are accepted spellings for flags, and refused text leaves the cell
// unchanged.
void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QRect r = option.rect;
    const QRect button = buttonRect(r, index.column());
    // The editor stops short of the cell button so the button stays clickable while editing.
    if (button.isValid())
        r.setRight(button.left() - 1);
    editor->setGeometry(r);
}

// --- GridFooter -----------------------------------------------------------------------------

GridFooter::GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFooter"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const
{
    // One text line plus 10 pixels of padding, the same as a filter row.
    return QSize(100, fontMetrics().height() + 10);
}

// Footer cells line up with the columns above them by mapping each viewport's origin into the grid
// and subtracting the footer's own x. Frozen columns are placed from the frozen header and clipped
// to the frozen strip. Other columns are placed from the main header and clipped between that
// strip and the viewport's right edge, so scrolled cells never paint over frozen ones.
void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor colour = m_grid->footerColor();
    p.fillRect(rect(), colour.isValid() ? colour : kDefaultFooter);
    p.setPen(kLine);
    p.drawLine(0, 0, width(), 0);

    auto* view = static_cast<GridView*>(m_grid->view());
    auto* frozen = static_cast<GridView*>(m_grid->frozenView());
    QHeaderView* header = view->horizontalHeader();
    const int offset = pos().x();
    // Example: with the footer at x 0 and the viewport's origin mapped to x 30 (frame plus row
    // numbers), footer cells start 30 pixels in.
    const int vx = view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - offset;
    const int viewRight = vx + view->viewport()->width();
    const int frozenRight = vx + view->frozenWidth();
    // Without a visible frozen view, its origin falls back to the main viewport's.
    const int fx = frozen->isVisible() ? frozen->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - offset : vx;

    p.setPen(Qt::black);
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const bool isFrozen = m_grid->isFrozenColumn(c) && frozen->isVisible();
        const int x
            = isFrozen ? fx + frozen->horizontalHeader()->sectionViewportPosition(c) : vx + header->sectionViewportPosition(c);
        const QRect cell(x, 1, header->sectionSize(c), height() - 1);
        const QRect clip
            = isFrozen ? QRect(vx, 0, frozenRight - vx, height()) : QRect(frozenRight, 0, viewRight - frozenRight, height());
        if (!cell.intersects(clip))
            continue;
        p.save();
        p.setClipRect(clip);
        p.setPen(kLine);
        p.drawLine(cell.right(), 1, cell.right(), height());
        p.setPen(Qt::black);
        // The configured footer text is centred in its column; every other footer text is
        // right-aligned.
        const bool text = c == m_grid->flags().footerTextColumn && m_grid->flags().footerVisible;
        p.drawText(
            cell.adjusted(3, 0, -4, 0), Qt::AlignVCenter | (text ? Qt::AlignHCenter : Qt::AlignRight), m_grid->footerText(c));
        p.restore();
    }
}

// --- GridFindDialog -------------------------------------------------------------------------

GridFindDialog::GridFindDialog(DataGrid* grid) : QDialog(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("frmGridFind"));
    setWindowTitle(QStringLiteral("查找"));
    auto* form = new QFormLayout;
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edtFindText"));
    form->addRow(QStringLiteral("查找内容："), m_text);
    m_column = new QComboBox(this);
    m_column->setObjectName(QStringLiteral("cbbFindColumn"));
    // The first choice, with data -1, searches every column. The others carry the index of each
    // visible column, in column order.
    m_column->addItem(QStringLiteral("所有列"), -1);
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->isColumnVisible(c))
            m_column->addItem(grid->column(c).caption, c);
    form->addRow(QStringLiteral("查找范围："), m_column);
    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_whole = new QCheckBox(QStringLiteral("整个字段匹配"), this);
    m_down = new QRadioButton(QStringLiteral("向下"), this);
    // Searching downward is the default.
    m_down->setChecked(true);
    auto* up = new QRadioButton(QStringLiteral("向上"), this);
    auto* options = new QHBoxLayout;
    options->addWidget(m_case);
    options->addWidget(m_whole);
    options->addWidget(m_down);
    options->addWidget(up);
    m_note = new QLabel(this);
    auto* next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setObjectName(QStringLiteral("btnFindNext"));
    // The default button, so Enter searches again.
    next->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_note, 1);
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &GridFindDialog::findNext);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// Reads the form into a FindOptions on each call, so every search uses the current entries.
FindOptions GridFindDialog::options() const
{
    FindOptions o;
    o.text = m_text->text();
    o.column = m_column->currentData().toInt();
    o.matchCase = m_case->isChecked();
    o.wholeField = m_whole->isChecked();
    o.forward = m_down->isChecked();
    return o;
}

void GridFindDialog::setText(const QString& text)
{
    m_text->setText(text);
}

// The note is cleared when a match is found and names the text when nothing is found. The result
// is also returned to callers that search without the button.
bool GridFindDialog::findNext()
{
    const FindOptions o = options();
    const bool found = m_grid->findNext(o);
    m_note->setText(found ? QString() : QStringLiteral("找不到“%1”。").arg(o.text));
    return found;
}

QString GridFindDialog::note() const
{
    return m_note->text();
}

} // namespace lumeno::grid
