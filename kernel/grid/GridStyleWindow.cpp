/*
 * Builds the widgets of the grid style window over two controllers and forwards the user's actions
 * to them. GridStyleWindow copies the GridStyleController's current TDicGrid row into its editors,
 * and on save it collects them back with fieldValues(). It refreshes itself when the controller
 * emits reloaded, stateChanged or gridListReopened. GridChooser lists DicGrid rows in a read-only
 * record set that is reopened on every show, and emits chosen on a double-click; openChooser()
 * drops it down and routes that id to chooseGrid(). GridFieldsDialog moves columns between an off
 * list and an on list through GridFieldsController, refilling both after each action, and the
 * window reloads when the dialog ends accepted or having written. Database errors (db::DbError)
 * are caught and reported through Messages, or logged, instead of leaving these handlers.
 */
#include "kernel/grid/GridStyleWindow.h"

#include "kernel/config/TipsRotator.h"
#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/grid/ApplyGridConfig.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/DropDownHost.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumeno::grid {

namespace {

// Pairs a TDicGrid flag member name with its check box caption; the name is the key both in
// m_checks and in flagOf().
struct CheckField {
    const char* field;
    const char* caption;
};

// The check boxes of "基本设置", in their order on the page.
const CheckField kChecks[] = {
    {"FlatFlag", "Flat风格"},
    {"Editing", "编辑状态"},
    {"RowSelect", "整行选择"},
    {"AutoFitColWidths", "自动填充列宽"},
    {"EhAutoSortMarking", "分类功能"},
    {"EhMultiSortMarking", "标题排序"},
    {"EhShowRecNo", "记录序号列"},
    {"EhSortLocal", "本地分类"},
    {"EhDrawMemoText", "富文本显示"},
    {"EhRowHighlight", "被选行高亮"},
    {"EhDialogFind", "查询窗口"},
    {"EhFixed3D", "3D效果"},
    {"STFilter", "过滤功能"},
    {"MultiTitle", "多行标题"},
    {"EhColumnMove", "列可移动"},
    {"OneStyle", "唯一用户，当前风格属于："},
};

// Maps a flag name to the matching bool inside g through a pointer-to-member table, e.g.
// "EhShowRecNo" gives &g.EhShowRecNo. An unknown name gives nullptr, and the pointer is only valid
// while g lives.
bool* flagOf(TDicGrid& g, const QString& field)
{
    // Static, so the table is built once, on the first call.
    static const QHash<QString, bool TDicGrid::*> members{
        {QStringLiteral("FlatFlag"), &TDicGrid::FlatFlag},
        {QStringLiteral("Editing"), &TDicGrid::Editing},
        {QStringLiteral("RowSelect"), &TDicGrid::RowSelect},
        {QStringLiteral("AutoFitColWidths"), &TDicGrid::AutoFitColWidths},
        {QStringLiteral("EhAutoSortMarking"), &TDicGrid::EhAutoSortMarking},
        {QStringLiteral("EhMultiSortMarking"), &TDicGrid::EhMultiSortMarking},
        {QStringLiteral("EhShowRecNo"), &TDicGrid::EhShowRecNo},
        {QStringLiteral("EhSortLocal"), &TDicGrid::EhSortLocal},
        {QStringLiteral("EhDrawMemoText"), &TDicGrid::EhDrawMemoText},
        {QStringLiteral("EhRowHighlight"), &TDicGrid::EhRowHighlight},
        {QStringLiteral("EhDialogFind"), &TDicGrid::EhDialogFind},
        {QStringLiteral("EhFixed3D"), &TDicGrid::EhFixed3D},
        {QStringLiteral("STFilter"), &TDicGrid::STFilter},
        {QStringLiteral("MultiTitle"), &TDicGrid::MultiTitle},
        {QStringLiteral("EhColumnMove"), &TDicGrid::EhColumnMove},
        {QStringLiteral("OneStyle"), &TDicGrid::OneStyle},
    };
    const auto it = members.constFind(field);
    // Applies the stored member pointer to this particular g, so one table serves any TDicGrid
    // instance.
    return it == members.cend() ? nullptr : &(g.*(it.value()));
}

QString colourSwatchStyle(const QColor& c)
{
    // An invalid colour keeps only the border, so the swatch shows no fill when no footer colour
    // is set.
    return c.isValid() ? QStringLiteral("QToolButton { background-color: %1; border: 1px solid #7F8FA6; }").arg(c.name())
                       : QStringLiteral("QToolButton { border: 1px solid #7F8FA6; }");
}

} // namespace

// Works on any widget's palette, but alternating rows are only switched on when the widget is a
// QAbstractItemView.
void ApplyCommonLook(QWidget* itemView)
{
    QPalette pal = itemView->palette();
    pal.setColor(QPalette::Base, look::kOddRow);
    pal.setColor(QPalette::AlternateBase, look::kEvenRow);
    pal.setColor(QPalette::Window, look::kBackground);
    pal.setColor(QPalette::Highlight, look::kSelected);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    // The Inactive group is set as well, so a selected row keeps the same colours after the view
    // loses focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, look::kSelected);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    itemView->setPalette(pal);
    if (auto* view = qobject_cast<QAbstractItemView*>(itemView))
        view->setAlternatingRowColors(true);
}

// --- GridChooser ----------------------------------------------------------------------------

GridChooser::GridChooser(db::Database& db, bool everyGrid, QWidget* parent)
    : QWidget(parent)
    , m_rs(std::make_unique<db::RecordSet>(db))
{
    setObjectName(QStringLiteral("frmChooseGridID"));
    m_rs->setReadOnly(true);
    m_rs->setPacketRecords(0);
    // everyGrid picks every row, otherwise only rows with ShowFlag = 1; both are ordered by
    // GridID, so row order follows the id.
    m_rs->setQuery(everyGrid ? QStringLiteral("SELECT * FROM DicGrid ORDER BY GridID")
                             : QStringLiteral("SELECT * FROM DicGrid WHERE ShowFlag = 1 ORDER BY GridID"));
    // The grid only borrows the record set; m_rs owns it through the unique_ptr.
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhChooseGridID"));
    m_grid->setRecordSet(m_rs.get());
    m_grid->applyLayout(BuildGridLayout(-1, std::nullopt, {}));
    // Every column built here is read-only, because the chooser only picks a row.
    auto column = [](const char* field, const char* caption, int width) {
        GridColumnLayout c;
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.readOnly = true;
        return c;
    };
    m_grid->setColumns({column("GridID", "表格ID", 60), column("ShowText", "功能或模块", 150),
        column("FormName", "窗体名称", 120), column("GridName", "网格名称", 140), column("TableName", "表格名称", 110)});
    GridFlags flags;
    flags.rowSelect = true;
    flags.rowHighlight = true;
    m_grid->setFlags(flags);
    m_grid->setSearchPanelVisible(true);
    // A double-click reaches chooseRow() with the clicked row index.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, &GridChooser::chooseRow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    setMinimumSize(640, 320);
}

GridChooser::~GridChooser() = default;

// Filters are cleared before the record set is reopened, so the fresh list is shown unfiltered.
void GridChooser::reopen()
{
    m_grid->clearFilters();
    m_rs->open();
}

void GridChooser::chooseRow(int row)
{
    // Rows outside 0..recordCount()-1 (e.g. -1 from a click outside the data) emit nothing.
    if (row < 0 || row >= m_rs->recordCount())
        return;
    Q_EMIT chosen(m_rs->value(row, QStringLiteral("GridID")).toInt());
}

void GridChooser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each show reads the list again; a DbError is only written to the log, leaving the grid as it
    // was.
    try {
        reopen();
    } catch (const db::DbError& e) {
        qWarning("grid chooser: %s", qPrintable(e.message()));
    }
    // Focus goes to the search box even when reopening failed, so typing filters at once.
    m_grid->searchEdit()->setFocus();
}

// --- GridFieldsDialog -----------------------------------------------------------------------

GridFieldsDialog::GridFieldsDialog(
    db::Database& db, Messages& messages, int gridId, GridFieldsController::Kind kind, QWidget* parent)
    : QDialog(parent)
    , m_controller(db, messages, gridId, kind)
    , m_messages(messages)
{
    // Kind picks the object name and decides whether the up/down buttons exist; only the
    // Visibility kind can reorder columns.
    const bool visibility = kind == GridFieldsController::Kind::Visibility;
    setObjectName(visibility ? QStringLiteral("frmSetGridField") : QStringLiteral("frmSetSumField"));
    setWindowTitle(m_controller.caption());
    setModal(true);
    // The dialog deletes itself when closed, so callers must not use the pointer after it has
    // finished.
    setAttribute(Qt::WA_DeleteOnClose);

    // Each list has two columns, caption and field name; fill() stores the GridsID in the caption
    // cell's UserRole.
    auto makeList = [this](const QString& name) {
        auto* list = new QTableWidget(0, 2, this);
        list->setObjectName(name);
        list->setHorizontalHeaderLabels({QStringLiteral("标题"), QStringLiteral("字段")});
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->verticalHeader()->hide();
        list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
        list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        ApplyCommonLook(list);
        return list;
    };
    m_off = makeList(QStringLiteral("dbgrdhOff"));
    m_on = makeList(QStringLiteral("dbgrdhOn"));

    // Builds a push button wired to a member-function slot of this dialog.
    auto button = [this](const QString& name, const QString& text, void (GridFieldsDialog::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(button(QStringLiteral("btnOn"), QStringLiteral(">"), &GridFieldsDialog::turnOnCurrent));
    moves->addWidget(button(QStringLiteral("btnAllOn"), QStringLiteral(">>"), &GridFieldsDialog::turnOnAll));
    moves->addWidget(button(QStringLiteral("btnOff"), QStringLiteral("<"), &GridFieldsDialog::turnOffCurrent));
    moves->addWidget(button(QStringLiteral("btnAllOff"), QStringLiteral("<<"), &GridFieldsDialog::turnOffAll));
    moves->addStretch();

    auto* lists = new QHBoxLayout;
    auto titled = [this](const QString& title, QTableWidget* list) {
        auto* box = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(box);
        l->addWidget(list);
        return box;
    };
    // Layout: off list on the left, move buttons in the middle, on list on the right, and the
    // order buttons after it.
    lists->addWidget(titled(m_controller.offTitle(), m_off), 1);
    lists->addLayout(moves);
    lists->addWidget(titled(m_controller.onTitle(), m_on), 1);
    if (visibility) {
        auto* order = new QVBoxLayout;
        order->addStretch();
        order->addWidget(button(QStringLiteral("btnUp"), QStringLiteral("上移"), &GridFieldsDialog::moveUp));
        order->addWidget(button(QStringLiteral("btnDown"), QStringLiteral("下移"), &GridFieldsDialog::moveDown));
        order->addStretch();
        lists->addLayout(order);
    }

    auto* ok = new QPushButton(QStringLiteral("确定 (&O)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消 (&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    // A double-click moves the row to the other list, the same as the single-arrow buttons.
    connect(m_off, &QTableWidget::cellDoubleClicked, this, &GridFieldsDialog::turnOnCurrent);
    connect(m_on, &QTableWidget::cellDoubleClicked, this, &GridFieldsDialog::turnOffCurrent);
    fill();
    resize(760, 460);
}

// Rebuilds both lists from the controller's current items. Only the on list can keep a selection,
// chosen by GridsID rather than by row, so a moved column stays selected at its new position.
void GridFieldsDialog::fill(int currentOnGridsId)
{
    auto put = [](QTableWidget* list, const QList<GridFieldsController::Item>& items, int current) {
        // Any negative argument is treated as -1.
        const int keep = current >= 0 ? current : -1;
        list->setRowCount(int(items.size()));
        for (int r = 0; r < items.size(); ++r) {
            auto* caption = new QTableWidgetItem(items[r].Caption);
            caption->setData(Qt::UserRole, items[r].GridsID);
            list->setItem(r, 0, caption);
            list->setItem(r, 1, new QTableWidgetItem(items[r].FieldName));
            // E.g. after moveUp on GridsID 42 at row 3, the item with 42 is now at row 2, and row
            // 2 gets selected.
            if (items[r].GridsID == keep)
                list->selectRow(r);
        }
    };
    put(m_off, m_controller.offItems(), -1);
    put(m_on, m_controller.onItems(), currentOnGridsId);
}

// Returns the GridsID stored in column 0 of the current row, or -1 when there is no current row or
// that cell is empty.
int GridFieldsDialog::currentGridsId(QTableWidget* list) const
{
    const int row = list->currentRow();
    if (row < 0 || !list->item(row, 0))
        return -1;
    return list->item(row, 0)->data(Qt::UserRole).toInt();
}

// Runs one controller write. m_wrote becomes true only when the action returns without a DbError;
// a DbError is shown to the user. The lists are refilled in both cases, so they always reflect the
// controller.
void GridFieldsDialog::run(const std::function<void()>& action, int keepCurrent)
{
    try {
        action();
        m_wrote = true;
    } catch (const db::DbError& e) {
        m_messages.error(e.message());
    }
    fill(keepCurrent);
}

void GridFieldsDialog::turnOnCurrent()
{
    // Without a current row in the off list nothing is run, and the lists are not refilled.
    const int id = currentGridsId(m_off);
    if (id >= 0)
        run([&] { m_controller.turnOn(id); });
}

void GridFieldsDialog::turnOnAll()
{
    // keepCurrent stays -1 here, so the on list comes back with no selection.
    run([&] { m_controller.turnOnAll(); });
}

void GridFieldsDialog::turnOffCurrent()
{
    const int id = currentGridsId(m_on);
    if (id >= 0)
        run([&] { m_controller.turnOff(id); });
}

void GridFieldsDialog::turnOffAll()
{
    run([&] { m_controller.turnOffAll(); });
}

void GridFieldsDialog::moveUp()
{
    const int id = currentGridsId(m_on);
    if (id >= 0)
        run([&] { m_controller.moveUp(id); }, id);
}

void GridFieldsDialog::moveDown()
{
    const int id = currentGridsId(m_on);
    if (id >= 0)
        run([&] { m_controller.moveDown(id); }, id);
}

// --- GridStyleWindow ------------------------------------------------------------------------

GridStyleWindow::GridStyleWindow(db::Database& db, Messages& messages, QWidget* parent)
    : QWidget(parent)
    , m_db(db)
    , m_messages(messages)
    , m_controller(std::make_unique<GridStyleController>(db, messages))
{
    setObjectName(QStringLiteral("frmGridStyle"));
    setWindowTitle(QString::fromUtf8(GridStyleController::kCaption));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QWidget(this);
    buildToolbar(top);
    layout->addWidget(top);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgcGridStyle"));
    pages->addTab(buildBasicPage(), QStringLiteral("基本设置"));
    m_formula = new QPlainTextEdit(this);
    m_formula->setObjectName(QStringLiteral("mmoFormula"));
    pages->addTab(m_formula, QStringLiteral("计算公式"));
    pages->widget(1)->setObjectName(QStringLiteral("tsFormula"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(pages);
    m_columns = new DataGrid(this);
    m_columns->setObjectName(QStringLiteral("dbgrdhDicGrids"));
    // The column list reads a record set owned by the controller, which is why the destructor
    // removes this grid first.
    m_columns->setRecordSet(&m_controller->columnList());
    splitter->addWidget(m_columns);
    auto* previewBox = new QWidget(this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 2, 0, 0);
    auto* previewLabel = new QLabel(QStringLiteral("效果预览："), previewBox);
    previewLayout->addWidget(previewLabel);
    m_preview = new DataGrid(previewBox);
    m_preview->setObjectName(QStringLiteral("dbgrdhPreview"));
    previewLayout->addWidget(m_preview, 1);
    splitter->addWidget(previewBox);
    // The settings pages keep their size, while the column list and the preview share the extra
    // height 3:2.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 2);
    layout->addWidget(splitter, 1);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->setStyleSheet(QStringLiteral("color: #1F4E79;"));
    layout->addWidget(m_hint);
    m_hintTimer = new QTimer(this);
    m_hintTimer->setObjectName(QStringLiteral("tmrHint"));
    // Tips rotate every 8 s; the timer is started in showEvent(), not here.
    m_hintTimer->setInterval(8000);
    connect(m_hintTimer, &QTimer::timeout, this, [this] {
        // m_tips is null when loading failed; an empty tick() result leaves the current hint text.
        if (m_tips)
            if (const auto tip = m_tips->tick())
                m_hint->setText(*tip);
    });

    m_previewMenu = new QMenu(this);
    m_previewMenu->setObjectName(QStringLiteral("pmPreview"));
    // Menu actions go into m_actions as well, so action() finds toolbar and menu items by object
    // name alike.
    auto menuItem = [this](const char* name, const char* text, const std::function<void()>& slot) {
        QAction* a = m_previewMenu->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        m_actions.insert(a->objectName(), a);
    };
    menuItem("mniShowHide", "显隐字段 &E", [this] { showFieldsDialog(GridFieldsController::Kind::Visibility); });
    menuItem("mniSum", "合计字体 &U", [this] { showFieldsDialog(GridFieldsController::Kind::Sum); });
    menuItem("mniSaveWidths", "保存列宽 &S", [this] { saveColumnWidths(); });

    // The shortcut works only while focus is inside this window or its children.
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    f12->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f12, &QShortcut::activated, this, &GridStyleWindow::toggleBackOfficeButton);

    // A reload refreshes both the editors and the preview, while state changes only touch enabling
    // and captions.
    connect(m_controller.get(), &GridStyleController::reloaded, this, [this] {
        showValues();
        preview();
    });
    connect(m_controller.get(), &GridStyleController::stateChanged, this, &GridStyleWindow::showState);
    connect(m_controller.get(), &GridStyleController::gridListReopened, this, &GridStyleWindow::configureColumnList);

    // Create: the grid list, the column list laid out as its own grid with every column.
    guarded([this] {
        // If open() throws, configureColumnList() is skipped and the error goes to Messages, but
        // construction goes on.
        m_controller->open();
        configureColumnList();
    });
    try {
        // Tips for "GridStyle" are optional: on a DbError the window runs without hints.
        m_tips = std::make_unique<config::TipsRotator>(config::TipsRotator::load(db, QStringLiteral("GridStyle")));
    } catch (const db::DbError&) {
        m_tips.reset();
    }
    // Runs even after a failed open, so the editors, preview and buttons start in a consistent
    // empty state.
    showValues();
    preview();
    showState();
}

GridStyleWindow::~GridStyleWindow()
{
    // The grids hold models over the controller's record sets: let them go first.
    delete m_columns;
    m_columns = nullptr;
}

// Builds the toolbar; every action is stored in m_actions by object name. New, Preview, Back
// office and Help start hidden, and only Back office is shown later, by showState(). New and Help
// have no slot, so triggering them does nothing.
void GridStyleWindow::buildToolbar(QWidget* host)
{
    auto* bar = new QToolBar(host);
    bar->setObjectName(QStringLiteral("tlbGridStyle"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto add
        = [this, bar](const char* name, const char* text, const char* icon, bool visible, const std::function<void()>& slot) {
              QAction* a = bar->addAction(QIcon::fromTheme(QLatin1String(icon)), QString::fromUtf8(text));
              a->setObjectName(QLatin1String(name));
              a->setVisible(visible);
              if (slot)
                  connect(a, &QAction::triggered, this, slot);
              m_actions.insert(a->objectName(), a);
              return a;
          };
    add("btnNew", "新建 &N", "document-new", false, {});
    add("btnEdit", "编辑 &E", "document-edit", true, [this] { edit(); });
    add("btnSave", "保存 &S", "document-save", true, [this] { save(); });
    add("btnShowHide", "显隐 &F", "view-hidden", true, [this] { showFieldsDialog(GridFieldsController::Kind::Visibility); });
    add("btnSum", "合计 &U", "view-statistics", true, [this] { showFieldsDialog(GridFieldsController::Kind::Sum); });
    add("btnPreview", "预览 &V", "document-preview", false, [this] { preview(); });
    add("btnBackOffice", "后台 &A", "configure", false, [this] { showBackOffice(); });
    add("btnHelp", "帮助 &H", "help-contents", false, {});
    add("btnClose", "关闭 &C", "window-close", true, [this] { closeForm(); });
    auto* l = new QHBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(bar);
    lumeno::ui::installAccelerators(host, bar);
    l->addStretch();
}

// Lays out an 8-column grid of label/editor pairs: rows 0 and 1 hold the fields, and the check
// boxes fill rows from 2 on, eight per row.
QWidget* GridStyleWindow::buildBasicPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsBasic"));
    auto* grid = new QGridLayout(page);
    auto label = [page](const char* text) { return new QLabel(QString::fromUtf8(text), page); };
    // Editors made here are registered in m_edits under their object name, which field() and the
    // other methods look up.
    auto edit = [this, page](const char* name, bool readOnly) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(readOnly);
        m_edits.insert(e->objectName(), e);
        return e;
    };

    // "表名[中文]：": the shown name, with the chooser dropping down from it.
    auto* chooserBox = new QWidget(page);
    auto* chooserLayout = new QHBoxLayout(chooserBox);
    chooserLayout->setContentsMargins(0, 0, 0, 0);
    chooserLayout->setSpacing(0);
    // The shown name is read-only; a grid can only be picked through the drop-down button beside
    // it.
    m_showText = edit("cbbShowText", true);
    m_showText->setParent(chooserBox);
    // Wide enough for a sample long name plus 16 px of padding.
    m_showText->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("报表配置-打印菜单")) + 16);
    m_chooserButton = new QToolButton(chooserBox);
    m_chooserButton->setObjectName(QStringLiteral("btnChooseGrid"));
    m_chooserButton->setArrowType(Qt::DownArrow);
    chooserLayout->addWidget(m_showText, 1);
    chooserLayout->addWidget(m_chooserButton);
    connect(m_chooserButton, &QToolButton::clicked, this, [this] { openChooser(); });

    grid->addWidget(label("表名[中文]："), 0, 0);
    grid->addWidget(chooserBox, 0, 1);
    grid->addWidget(label("表名[英文]："), 0, 2);
    grid->addWidget(edit("edtTableName", true), 0, 3);
    grid->addWidget(label("网格名称："), 0, 4);
    grid->addWidget(edit("edtGridName", true), 0, 5);
    grid->addWidget(label("所属窗体："), 0, 6);
    grid->addWidget(edit("edtFormName", true), 0, 7);

    grid->addWidget(label("合计文本："), 1, 0);
    grid->addWidget(edit("edtFootText", false), 1, 1);
    grid->addWidget(label("合计文本列号："), 1, 2);
    m_sumList = new QSpinBox(page);
    m_sumList->setObjectName(QStringLiteral("spnEhSumList"));
    // -1 means no footer column; showValues() uses -1 when no grid is chosen and ticks the footer
    // box only for values of 0 or more.
    m_sumList->setRange(-1, 999);
    grid->addWidget(m_sumList, 1, 3);
    m_footerOn = new QCheckBox(QStringLiteral("合计行，颜色："), page);
    m_footerOn->setObjectName(QStringLiteral("chkEhSumList"));
    grid->addWidget(m_footerOn, 1, 4);
    auto* colourBox = new QWidget(page);
    auto* colourLayout = new QHBoxLayout(colourBox);
    colourLayout->setContentsMargins(0, 0, 0, 0);
    m_colourButton = new QToolButton(colourBox);
    m_colourButton->setObjectName(QStringLiteral("btnColor"));
    m_colourButton->setFixedWidth(28);
    // The picker starts from the current colour, or from the even-row colour when none is set; a
    // cancelled dialog returns an invalid colour, which is ignored.
    connect(m_colourButton, &QToolButton::clicked, this, [this] {
        const QColor c
            = QColorDialog::getColor(m_colour.isValid() ? m_colour : look::kEvenRow, this, QStringLiteral("合计行颜色"));
        if (c.isValid())
            setFooterColour(c);
    });
    colourLayout->addWidget(m_colourButton);
    QLineEdit* colourText = edit("edtColorText", true);
    colourText->setParent(colourBox);
    colourText->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("#DDDDDD")) + 16);
    colourLayout->addWidget(colourText, 1);
    auto* unifyButton = new QPushButton(QStringLiteral("统一"), colourBox);
    unifyButton->setObjectName(QStringLiteral("btnUnify"));
    connect(unifyButton, &QPushButton::clicked, this, &GridStyleWindow::unify);
    colourLayout->addWidget(unifyButton);
    grid->addWidget(colourBox, 1, 5);
    grid->addWidget(label("冻结列号："), 1, 6);
    m_frozen = new QSpinBox(page);
    m_frozen->setObjectName(QStringLiteral("spnFrozenCols"));
    // Frozen columns range from 0 to 99.
    m_frozen->setRange(0, 99);
    grid->addWidget(m_frozen, 1, 7);

    int i = 0;
    for (const CheckField& c : kChecks) {
        auto* box = new QCheckBox(QString::fromUtf8(c.caption), page);
        box->setObjectName(QStringLiteral("chk") + QLatin1String(c.field));
        m_checks.insert(QLatin1String(c.field), box);
        // Check i goes to row 2 + i/8, column i%8; e.g. index 10 (EhDialogFind) lands at row 3,
        // column 2, so the 16 entries fill rows 2 and 3.
        grid->addWidget(box, 2 + i / 8, (i % 8));
        ++i;
    }
    // Odd columns (the editors) take the extra width 2:0 over the label columns.
    for (int col = 0; col < 8; ++col)
        grid->setColumnStretch(col, col % 2 ? 2 : 0);
    return page;
}

QLineEdit* GridStyleWindow::field(const QString& objectName) const
{
    // Returns nullptr for a name that was never registered.
    return m_edits.value(objectName);
}

// Returns true when the action completed, and false after showing a DbError; other exceptions are
// not caught.
bool GridStyleWindow::guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const db::DbError& e) {
        m_messages.error(e.message());
        return false;
    }
}

void GridStyleWindow::configureColumnList()
{
    // The stored configuration for the column list grid is applied first, and editing is then set
    // from the controller.
    ApplyGridConfig(m_db, m_columns, GridStyleController::kColumnListGrid, true);
    m_columns->setEditing(m_controller->isColumnListEditable());
}

// Copies the controller's row into the editors; with no grid chosen (gridId() < 0) every editor is
// blank, spin boxes show -1 and 0, and all boxes are unchecked.
void GridStyleWindow::showValues()
{
    const TDicGrid& s = m_controller->style();
    const bool chosen = m_controller->gridId() >= 0;
    m_showText->setText(chosen ? s.ShowText : QString());
    m_edits.value(QStringLiteral("edtTableName"))->setText(chosen ? s.TableName : QString());
    m_edits.value(QStringLiteral("edtGridName"))->setText(chosen ? s.GridName : QString());
    m_edits.value(QStringLiteral("edtFormName"))->setText(chosen ? s.FormName : QString());
    m_edits.value(QStringLiteral("edtFootText"))->setText(chosen ? s.EhFootText : QString());
    m_sumList->setValue(chosen ? s.EhSumList : -1);
    // The footer box is derived, not stored: e.g. EhSumList 3 ticks it, while -1 leaves it clear.
    m_footerOn->setChecked(chosen && s.EhSumList >= 0);
    setFooterColour(chosen ? s.EhSumListCol : QColor());
    m_frozen->setValue(chosen ? s.FrozenCols : 0);
    // flagOf() needs a mutable row, hence the copy of the const style.
    TDicGrid copy = s;
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it) {
        // A key without a flag gives nullptr and leaves its box unchecked.
        const bool* on = flagOf(copy, it.key());
        it.value()->setChecked(chosen && on && *on);
    }
    m_formula->setPlainText(chosen ? s.Formula : QString());
}

// Keeps the colour for fieldValues() and the colour dialog, paints the swatch, and shows the
// colour's text; an invalid colour clears the swatch fill.
void GridStyleWindow::setFooterColour(const QColor& colour)
{
    m_colour = colour;
    m_colourButton->setStyleSheet(colourSwatchStyle(colour));
    m_edits.value(QStringLiteral("edtColorText"))->setText(ColorToHtml(colour));
}

// Starts from the controller's row, so fields that this window does not edit (names, ids) pass
// through unchanged; only the editable fields are overwritten.
TDicGrid GridStyleWindow::fieldValues() const
{
    TDicGrid g = m_controller->style();
    g.EhFootText = m_edits.value(QStringLiteral("edtFootText"))->text();
    g.EhSumList = m_sumList->value();
    g.EhSumListCol = m_colour;
    g.FrozenCols = m_frozen->value();
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        if (bool* on = flagOf(g, it.key()))
            *on = it.value()->isChecked();
    g.Formula = m_formula->toPlainText();
    return g;
}

void GridStyleWindow::showState()
{
    // Edit is usable only outside editing, while Save and the column dialogs are usable only
    // inside it.
    const bool editing = m_controller->isEditing();
    m_actions.value(QStringLiteral("btnEdit"))->setEnabled(!editing);
    m_actions.value(QStringLiteral("btnSave"))->setEnabled(editing);
    m_actions.value(QStringLiteral("btnShowHide"))->setEnabled(editing);
    m_actions.value(QStringLiteral("btnSum"))->setEnabled(editing);
    m_actions.value(QStringLiteral("btnBackOffice"))->setVisible(m_controller->isBackOfficeButtonVisible());
    // The unify button is not kept in a member, so it is looked up by object name.
    findChild<QPushButton*>(QStringLiteral("btnUnify"))->setEnabled(editing);
    m_edits.value(QStringLiteral("edtFootText"))->setReadOnly(!editing);
    m_sumList->setReadOnly(!editing);
    m_frozen->setReadOnly(!editing);
    m_footerOn->setEnabled(editing);
    m_colourButton->setEnabled(editing);
    for (QCheckBox* box : std::as_const(m_checks))
        box->setEnabled(editing);
    m_formula->setReadOnly(!editing);
    m_columns->setEditing(m_controller->isColumnListEditable());
    // The preview's context menu (column dialogs, saving widths) is offered only while editing.
    m_preview->setContextMenu(editing ? m_previewMenu : nullptr);
    m_caption->setText(m_controller->caption());
    setWindowTitle(m_controller->caption());
}

void GridStyleWindow::preview()
{
    // The preview shows the controller's layout, not the editors' unsaved values.
    m_preview->applyLayout(m_controller->previewLayout());
}

void GridStyleWindow::chooseGrid(int gridId)
{
    guarded([&] { m_controller->chooseGrid(gridId); });
}

void GridStyleWindow::edit()
{
    m_controller->edit();
}

void GridStyleWindow::save()
{
    // Commits any cell still being edited in the column list before the controller saves.
    m_columns->commitEdit();
    // The footer check box is not part of the row, so it travels to save() as its own argument.
    guarded([this] { m_controller->save(fieldValues(), m_footerOn->isChecked()); });
}

void GridStyleWindow::showFieldsDialog(GridFieldsController::Kind kind)
{
    bool ready = false;
    // No dialog opens when preparation returns false or throws.
    guarded([&] { ready = m_controller->prepareFieldsDialog(); });
    if (!ready)
        return;
    // open() shows the dialog window-modal and returns at once; the result arrives through
    // finished.
    auto* dialog = new GridFieldsDialog(m_db, m_messages, m_controller->gridId(), kind, this);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        // "确定" reloads; so does a dialog that wrote anything, so the column list shows it.
        if (result == QDialog::Accepted || dialog->wroteChanges())
            guarded([this] { m_controller->reload(); });
    });
    dialog->open();
}

void GridStyleWindow::saveColumnWidths()
{
    // Widths are taken from the preview grid, as the user arranged them there.
    m_controller->saveColumnWidths(m_preview->columnWidths());
}

void GridStyleWindow::unify()
{
    // Passes the colour text from edtColorText, which setFooterColour() keeps in step with
    // m_colour.
    guarded([this] { m_controller->unifyFooterColour(m_edits.value(QStringLiteral("edtColorText"))->text()); });
}

void GridStyleWindow::toggleBackOfficeButton()
{
    guarded([this] { m_controller->toggleBackOfficeButton(); });
}

void GridStyleWindow::showBackOffice()
{
    guarded([this] { m_controller->showBackOffice(); });
}

// Looks for the nearest tab widget whose page contains this window and asks it to close that tab
// by emitting tabCloseRequested with the page's index, so the tab's owner closes it as if its
// close button was pressed. Without such an ancestor the window just closes itself.
void GridStyleWindow::closeForm()
{
    // Closing from inside is what the tab's own close button does.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                // isAncestorOf() matches the page even when this window sits deeper inside it.
                if (tabs->widget(i)->isAncestorOf(this)) {
                    Q_EMIT tabs->tabCloseRequested(i);
                    return;
                }
            }
        }
    }
    close();
}

// Makes a new chooser each time; in back-office mode it lists every grid, not only those with
// ShowFlag = 1.
DropDownHost* GridStyleWindow::openChooser()
{
    auto* chooser = new GridChooser(m_db, m_controller->isBackOffice());
    auto* host = new DropDownHost(chooser, this);
    connect(chooser, &GridChooser::chosen, host, [this, host](int gridId) {
        // The popup is accepted before chooseGrid() runs, so it is closed before the reload or any
        // error message.
        host->accept();
        chooseGrid(gridId);
    });
    const QRect anchor(
        m_showText->mapToGlobal(QPoint(0, 0)), QSize(m_showText->width() + m_chooserButton->width(), m_showText->height()));
    host->popup(anchor);
    return host;
}

void GridStyleWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only when the timer is not yet running (the first show): a tip is shown at once, then the
    // timer takes over; it keeps running, so later shows skip this.
    if (!m_hintTimer->isActive()) {
        if (m_tips && !m_tips->isEmpty())
            if (const auto tip = m_tips->tick())
                m_hint->setText(*tip);
        m_hintTimer->start();
    }
}

} // namespace lumeno::grid
