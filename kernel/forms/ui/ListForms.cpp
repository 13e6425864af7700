/*
 * The list page of a register and its edit dialog. ListForm owns a ListController and builds a
 * toolbar, a left tool box with the type tree and the base-data list, and a right side with a
 * search box, the grid and a bottom panel with hints, a counter and, on paged lists, a pager. The
 * controller's listChanged and currentChanged signals drive updateCounter and syncGrid. ListDialog
 * works on the same ListController through its own ListEditController, builds its editors from the
 * sheet descriptions through FormEditors, and redraws values, button states and title on
 * rowChanged and stateChanged. Database errors from controller calls are caught here and shown
 * through the services' messages.
 */
#include "kernel/forms/ui/ListForms.h"

#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/FormExport.h"
#include "kernel/forms/ui/FormParts.h"
#include "kernel/forms/ui/ProgressDialog.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridLayout.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"
#include "kernel/ui/RotatingTips.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumeno::forms {

namespace {

// Does nothing for an empty hint group; the interval is converted to milliseconds, so 5 seconds
// becomes 5000.
void startTips(QLabel* label, FormServices& s, const QString& group, int seconds)
{
    if (group.isEmpty())
        return;
    try {
        ui::startRotatingTips(label, s.db, group, seconds * 1000);
    } catch (const db::DbError&) {
        // hints are a nicety: a form opens without them
    }
}

} // namespace

// Nodes must come parent before child, because node.parent indexes the items already created. An
// index that is not there yet gives nullptr from value(), so that node lands at the top level.
// Each item keeps its type code in Qt::UserRole of column 0, and clearing first makes a refill
// replace the old tree.
void fillTypeTreeWidget(QTreeWidget* tree, const QList<config::TypeNode>& nodes)
{
    tree->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    for (const config::TypeNode& node : nodes) {
        QTreeWidgetItem* parent = node.parent >= 0 ? items.value(node.parent) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent, {node.caption}) : new QTreeWidgetItem(tree, {node.caption});
        item->setData(0, Qt::UserRole, node.typeCode);
        items << item;
    }
}

// ---------------------------------------------------------------------------------------------
// the list page

ListForm::ListForm(const ListDescriptor& d, FormServices services, DialogFactory dialogFactory, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_dialogFactory(std::move(dialogFactory))
    , m_controller(
          std::make_unique<ListController>(d, m_services.db, m_services.session, m_services.messages, m_services.noAuthority))
{
    // The name is "frm" followed by formName from its fifth character on; a formName of
    // "abcdGoods" gives "frmGoods".
    setObjectName(QStringLiteral("frm") + d.formName.mid(4));
    QToolBar* toolbar = makeFormToolbar(this);
    auto* title = new QLabel(d.title, toolbar);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setBold(true);
    // A 9-point caption font becomes 11.7 points.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    title->setContentsMargins(8, 0, 12, 0);
    toolbar->addWidget(title);
    // Every action is also stored in m_actions under its object name.
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        return toolAction(toolbar, m_actions, caption, name, icon);
    };
    // The controller is owned through a unique_ptr for the form's whole life, so its raw pointer
    // can be the receiver of direct connections.
    ListController* c = m_controller.get();
    connect(add(QStringLiteral("查看 &V"), "btnView", "document-open"), &QAction::triggered, this,
        [this] { openDialog(ListEditController::Mode::View); });
    connect(add(QStringLiteral("新建 &N"), "btnNew", "document-new"), &QAction::triggered, this,
        [this] { openDialog(ListEditController::Mode::New); });
    connect(add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit"), &QAction::triggered, this,
        [this] { openDialog(ListEditController::Mode::Edit); });
    // setCurrentItem(nullptr) emits currentItemChanged, so selectType runs with an empty text
    // before showAll lifts every restriction.
    connect(add(QStringLiteral("全部 &A"), "btnAll", "view-list-tree"), &QAction::triggered, this, [this] {
        m_tree->clearSelection();
        m_tree->setCurrentItem(nullptr);
        m_tree->collapseAll();
        m_controller->showAll();
    });
    toolbar->addSeparator();
    connect(add(QStringLiteral("首项 &F"), "btnFirst", "go-first"), &QAction::triggered, c, &ListController::first);
    connect(add(QStringLiteral("前项 &P"), "btnPrior", "go-previous"), &QAction::triggered, c, &ListController::prior);
    connect(add(QStringLiteral("后项 &X"), "btnNext", "go-next"), &QAction::triggered, c, &ListController::next);
    connect(add(QStringLiteral("末项 &L"), "btnLast", "go-last"), &QAction::triggered, c, &ListController::last);
    toolbar->addSeparator();
    connect(add(QStringLiteral("查找 &F"), "btnFind", "edit-find"), &QAction::triggered, this, &ListForm::find);
    // The print action carries a menu that the host fills; InstantPopup opens the menu on a plain
    // click instead of needing the arrow.
    QAction* print = add(QStringLiteral("打印 &P"), "btnPrint", "document-print");
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("pm") + d.table);
    print->setMenu(printMenu);
    if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(print)))
        b->setPopupMode(QToolButton::InstantPopup);
    // printing is true only when a host exists and reports that it built the menu. The callback is
    // handed over, so the current row is read when a report is printed, not now.
    const bool printing = m_services.host
        && m_services.host->buildPrintMenu(d.printId, printMenu, this,
            {{d.reportDataset, &m_controller->records(), [c = m_controller.get()] { return c->current(); }}});
    connect(add(QStringLiteral("导出 &E"), "btnExport", "document-export"), &QAction::triggered, this, &ListForm::exportList);
    connect(add(QStringLiteral("刷新 &R"), "btnRefresh", "view-refresh"), &QAction::triggered, c, &ListController::refresh);
    // Without a host, the close button does nothing.
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, [this] {
        if (m_services.host)
            m_services.host->closePage(this);
    });

    // left: base data and the type tree
    auto* groups = new QToolBox(this);
    groups->setObjectName(QStringLiteral("rzgrpbr1"));
    m_tree = new QTreeWidget(groups);
    m_tree->setObjectName(QStringLiteral("tvType"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    fillTypeTreeWidget(m_tree, m_controller->typeNodes());
    auto* baseList = new QListWidget(groups);
    baseList->setObjectName(QStringLiteral("rzgrp1"));
    // A caption of "-" becomes a disabled 6-pixel separator row. Other entries store their index
    // into d.baseData and are disabled when there is no host or the host lacks the matching
    // dictionary: the other dictionary for an empty typeGroup, the type dictionary otherwise.
    for (int i = 0; i < d.baseData.size(); ++i) {
        const BaseDataItem& item = d.baseData.at(i);
        if (item.caption == QLatin1String("-")) {
            auto* line = new QListWidgetItem(baseList);
            line->setFlags(Qt::NoItemFlags);
            line->setSizeHint(QSize(10, 6));
            continue;
        }
        auto* entry = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("view-list-details")), item.caption, baseList);
        entry->setData(Qt::UserRole, i);
        const bool available
            = m_services.host && (item.typeGroup.isEmpty() ? m_services.host->hasOtherDict() : m_services.host->hasTypeDict());
        if (!available)
            entry->setFlags(entry->flags() & ~Qt::ItemIsEnabled);
    }
    // The tree's tab is captioned with the descriptor's typeGroup followed by "类别".
    groups->addItem(m_tree, d.typeGroup + QStringLiteral("类别"));
    groups->addItem(baseList, QStringLiteral("基础资料"));
    groups->setMinimumWidth(180);
    groups->setMaximumWidth(260);
    // The descriptor is captured by copy, so the handler does not depend on the constructor's
    // argument. It checks the stored index and the enabled flag again, and stops when noAuthority
    // reports the item's right as missing. After the type dictionary is shown, the tree is
    // refilled from the controller's typeNodes().
    connect(baseList, &QListWidget::itemClicked, this, [this, d](QListWidgetItem* entry) {
        const int i = entry->data(Qt::UserRole).toInt();
        if (i < 0 || i >= d.baseData.size() || !(entry->flags() & Qt::ItemIsEnabled))
            return;
        const BaseDataItem& item = d.baseData.at(i);
        if (m_services.noAuthority && m_services.noAuthority(item.authority, true))
            return;
        if (!m_services.host)
            return;
        if (item.typeGroup.isEmpty()) {
            m_services.host->showOtherDict(item.otherType, item.title);
        } else {
            m_services.host->showTypeDict(item.typeGroup);
            fillTypeTreeWidget(m_tree, m_controller->typeNodes());
        }
    });
    // A node narrows the list when it becomes current (mouse or keys), and again when it is
    // clicked after "全部 &A" showed every row.
    auto selectNode = [this](QTreeWidgetItem* item) {
        // Passes the node's column-0 text, or an empty string for no node; a failing query leaves
        // the list as it was and shows the error.
        try {
            m_controller->selectType(item ? item->text(0) : QString());
        } catch (const db::DbError& e) {
            m_services.messages.error(e.message());
        }
    };
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [selectNode](QTreeWidgetItem* item) { selectNode(item); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this, selectNode](QTreeWidgetItem* item) {
        // A mouse press already makes the node current and fires currentItemChanged before the
        // click arrives. Comparing the code before the first '-' avoids a second query: for
        // "01-Food" with "01" still selected, the click does nothing.
        if (item && m_controller->selectedTypeCode() != item->text(0).section(u'-', 0, 0))
            selectNode(item);
    });

    // right: search box, grid, bottom panel
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setPlaceholderText(QStringLiteral("输入要查找的内容，回车查找"));
    m_search->setClearButtonEnabled(true);
    // Enter in the search box runs the same find as the toolbar button.
    connect(m_search, &QLineEdit::returnPressed, this, &ListForm::find);

    m_grid = new grid::DataGrid(this);
    // The grid is named "dbgrdh" plus the table name without its first character, and it shows the
    // controller's record set directly.
    m_grid->setObjectName(QStringLiteral("dbgrdh") + d.table.mid(1));
    m_grid->setRecordSet(&c->records());
    applyGrid(m_grid, m_services, d.gridId);
    connect(m_grid, &grid::DataGrid::rowDoubleClicked, this, [this] { openDialog(ListEditController::Mode::View); });
    // While syncGrid moves the grid, m_syncing keeps the resulting row change from being fed back
    // into the controller.
    connect(m_grid, &grid::DataGrid::currentRowChanged, this, [this](int r) {
        if (!m_syncing)
            m_controller->setCurrent(r);
    });
    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("pmGrid"));
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The context menu pops up only when some action has been added to m_gridMenu; an empty menu
    // shows nothing.
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_gridMenu->isEmpty())
            m_gridMenu->popup(m_grid->view()->viewport()->mapToGlobal(at));
    });

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("rzpnlTips"));
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 2, 4, 2);
    bottomLayout->setSpacing(2);
    auto* tipsRow = new QHBoxLayout;
    auto* tips = new QLabel(bottom);
    tips->setObjectName(QStringLiteral("lblTips"));
    // A long hint wraps instead of pushing the counter and the pager out of the window.
    tips->setWordWrap(true);
    // The initial text is only a placeholder; updateCounter replaces it with the controller's
    // counterText() at the end of the constructor.
    m_recNo = new QLabel(d.paged ? QStringLiteral("总记录数：*条(*页)") : QStringLiteral("记录总数："), bottom);
    m_recNo->setObjectName(QStringLiteral("lblRecNo"));
    tipsRow->addWidget(tips, 1);
    tipsRow->addWidget(m_recNo);
    bottomLayout->addLayout(tipsRow);
    if (d.paged) {
        // The pager has a row of its own, right-aligned, so that its buttons keep their captions.
        auto* pagerRow = new QHBoxLayout;
        pagerRow->addStretch(1);
        // m_pageEdit and m_pageSizeEdit exist only on paged lists, which is what updateCounter
        // tests before touching them.
        QWidget* pager = buildPager();
        pager->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        pagerRow->addWidget(pager);
        bottomLayout->addLayout(pagerRow);
    }

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_search);
    rightLayout->addWidget(m_grid, 1);
    layOutFormPage(this, toolbar, groups, right, bottom);

    // These are connected before open(), so the lists that open() produces already reach the
    // counter and the grid.
    connect(c, &ListController::listChanged, this, &ListForm::updateCounter);
    connect(c, &ListController::currentChanged, this, &ListForm::syncGrid);
    try {
        // When the opening query fails, the error is shown and the page still comes up, with
        // whatever the record set holds.
        c->open();
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
    startTips(tips, m_services, d.listTips, d.listTipsSeconds);
    // Printing is enabled only when the host built the menu and the controller allows printing.
    print->setEnabled(printing && c->printAllowed());
    // Called even after a failed open, so the counter and pager show the controller's state either
    // way.
    updateCounter();
}

ListForm::~ListForm() = default;

// Each page button first pushes the page-size box's value into the controller and then runs its
// move. With 50 typed into the box, "下一页" calls setPageSize(50) and then nextPage(). Errors from
// either step are shown.
QWidget* ListForm::buildPager()
{
    auto* pager = new QWidget(this);
    auto* row = new QHBoxLayout(pager);
    row->setContentsMargins(8, 0, 0, 0);
    auto button = [&](const QString& caption, const char* name, auto slot) {
        auto* b = new QPushButton(caption, pager);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, slot] {
            try {
                m_controller->setPageSize(m_pageSizeEdit->value());
                slot();
            } catch (const db::DbError& e) {
                m_services.messages.error(e.message());
            }
        });
        row->addWidget(b);
        return b;
    };
    ListController* c = m_controller.get();
    button(QStringLiteral("首页"), "btnFirstPage", [c] { c->firstPage(); });
    button(QStringLiteral("上一页"), "btnPriorPage", [c] { c->priorPage(); });
    button(QStringLiteral("下一页"), "btnNextPage", [c] { c->nextPage(); });
    button(QStringLiteral("末页"), "btnLastPage", [c] { c->lastPage(); });
    row->addWidget(new QLabel(QStringLiteral("当前页："), pager));
    m_pageEdit = new QSpinBox(pager);
    m_pageEdit->setObjectName(QStringLiteral("edtPage"));
    // Pages run from 1 upward. Page sizes are clamped by the spin box to 30..1,000,000, so a
    // controller page size of 20 shows as 30 and is sent back as 30 on the next button press.
    m_pageEdit->setRange(1, 1000000000);
    row->addWidget(m_pageEdit);
    // Goes to the page typed into the page box, after the page size has been applied like on every
    // other button.
    button(QStringLiteral("转到指定页"), "btnGoPage", [this, c] { c->goToPage(m_pageEdit->value()); });
    row->addWidget(new QLabel(QStringLiteral("每页："), pager));
    m_pageSizeEdit = new QSpinBox(pager);
    m_pageSizeEdit->setObjectName(QStringLiteral("edtPageSize"));
    m_pageSizeEdit->setRange(30, 1000000);
    row->addWidget(m_pageSizeEdit);
    auto* save = new QPushButton(QStringLiteral("保存“每页记录数量”参数"), pager);
    save->setObjectName(QStringLiteral("btnSavePageSize"));
    save->setAutoDefault(false);
    // Stores the typed size and asks the controller to save it. A database error shows its own
    // message and returns before the result is checked. A false result means the list has no grid
    // settings row to save into.
    connect(save, &QPushButton::clicked, this, [this] {
        m_controller->setPageSize(m_pageSizeEdit->value());
        bool saved = false;
        try {
            saved = m_controller->savePageSize();
        } catch (const db::DbError& e) {
            m_services.messages.error(QStringLiteral("保存“每页记录数量”参数失败：") + e.message());
            return;
        }
        if (saved)
            m_services.messages.information(QStringLiteral("成功保存“每页记录数量”参数。"));
        else
            m_services.messages.error(QStringLiteral("保存“每页记录数量”参数失败：本列表的表格设置不存在。"));
    });
    row->addWidget(save);
    return pager;
}

// The spin boxes are only read when a button is pressed, so setting them here does not reach back
// into the controller.
void ListForm::updateCounter()
{
    m_recNo->setText(m_controller->counterText());
    if (m_pageEdit) {
        m_pageEdit->setValue(m_controller->page());
        m_pageSizeEdit->setValue(m_controller->pageSize());
    }
    syncGrid();
}

// The grid is moved only when the controller has a current row (index 0 or more) that differs from
// the grid's. m_syncing is set around the move so that the grid's currentRowChanged handler skips
// the controller.
void ListForm::syncGrid()
{
    m_syncing = true;
    if (m_controller->current() >= 0 && m_grid->currentRow() != m_controller->current())
        m_grid->setCurrent(m_controller->current());
    m_syncing = false;
}

void ListForm::find()
{
    try {
        m_controller->find(m_search->text());
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
}

// The authority code is chosen by mode, and a missing right stops here. View and Edit need a
// current row, while New does not. The dialog comes from the factory when there is one, is deleted
// when it closes, and runs modally. Afterwards updateCounter refreshes the counter and the grid.
void ListForm::openDialog(ListEditController::Mode mode)
{
    const ListDescriptor& d = m_controller->descriptor();
    const QString& code = mode == ListEditController::Mode::New ? d.newCode
        : mode == ListEditController::Mode::Edit                ? d.editCode
                                                                : d.viewCode;
    if (m_services.noAuthority && m_services.noAuthority(code, true))
        return;
    if (mode != ListEditController::Mode::New && m_controller->current() < 0)
        return;
    // The dialog's own New and Edit make their checks again, as the commands they are.
    ListDialog* dialog
        = m_dialogFactory ? m_dialogFactory(*m_controller, m_services, this) : new ListDialog(*m_controller, m_services, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->run(mode);
    updateCounter();
}

void ListForm::exportList()
{
    const ListDescriptor& d = m_controller->descriptor();
    // Without the export right the button silently does nothing.
    if (!m_controller->exportAllowed())
        return;
    // Writes the controller's records with the grid's shown columns and footer to the descriptor's
    // file name.
    exportShown(m_services.messages, m_grid, m_controller->records(), d.exportFileName, this);
}

// ---------------------------------------------------------------------------------------------
// the edit dialog

ListDialog::ListDialog(ListController& list, FormServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_controller(std::make_unique<ListEditController>(list))
{
    // The edit controller is built on the page's ListController, whose records and current row the
    // print menu below also reads.
    const ListDescriptor& d = list.descriptor();
    setObjectName(d.dialogName);
    setWindowTitle(d.viewCaption);
    QToolBar* toolbar = makeFormToolbar(this);
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        return toolAction(toolbar, m_actions, caption, name, icon);
    };
    ListEditController* c = m_controller.get();
    connect(add(QStringLiteral("新建 &N"), "btnNew", "document-new"), &QAction::triggered, c, &ListEditController::newRecord);
    connect(add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit"), &QAction::triggered, c, &ListEditController::edit);
    QAction* copy = add(QStringLiteral("复制 &C"), "btnCopy", "edit-copy");
    // Copy is offered only when the descriptor lists columns to copy.
    copy->setVisible(!d.copied.isEmpty());
    connect(copy, &QAction::triggered, c, &ListEditController::copy);
    connect(add(QStringLiteral("删除 &D"), "btnDel", "edit-delete"), &QAction::triggered, c, &ListEditController::remove);
    connect(add(QStringLiteral("保存 &S"), "btnSave", "document-save"), &QAction::triggered, this, [this] {
        // an editor being typed in hands its text over first
        if (QWidget* w = focusWidget())
            w->clearFocus();
        m_controller->save();
    });
    connect(add(QStringLiteral("取消 &C"), "btnCancel", "edit-undo"), &QAction::triggered, c, &ListEditController::cancel);
    toolbar->addSeparator();
    connect(add(QStringLiteral("首项 &F"), "btnFirst", "go-first"), &QAction::triggered, c, &ListEditController::first);
    connect(add(QStringLiteral("前项 &P"), "btnPrior", "go-previous"), &QAction::triggered, c, &ListEditController::prior);
    connect(add(QStringLiteral("后项 &X"), "btnNext", "go-next"), &QAction::triggered, c, &ListEditController::next);
    connect(add(QStringLiteral("末项 &L"), "btnLast", "go-last"), &QAction::triggered, c, &ListEditController::last);
    toolbar->addSeparator();
    QAction* print = add(QStringLiteral("打印 &P"), "btnPrint", "document-print");
    auto* printMenu = new QMenu(this);
    print->setMenu(printMenu);
    if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(print)))
        b->setPopupMode(QToolButton::InstantPopup);
    // Built like the page's print menu, but with the dialog's print id and the callback taking the
    // list's current row. Whether the menu was built is kept as a property, because updateState
    // enables printing only when this and the controller's print action both hold.
    const bool printing = m_services.host
        && m_services.host->buildPrintMenu(d.dialogPrintId, printMenu, this,
            {{d.reportDataset, &list.records(), [l = &list] { return l->current(); }, {}, true}});
    print->setProperty("available", printing);
    connect(add(QStringLiteral("关闭 &Q"), "btnClose", "window-close"), &QAction::triggered, this, &ListDialog::reject);

    // Each sheet becomes a tab with three label and editor pairs per row, and every edit is
    // forwarded to the controller's setValue.
    m_editors = new FormEditors(m_services.db, d.table, this);
    m_sheets = new QTabWidget(this);
    m_sheets->setObjectName(QStringLiteral("rzpgctrl1"));
    for (int i = 0; i < d.sheets.size(); ++i)
        m_sheets->addTab(editorsPage(d.sheets.at(i), 3), d.sheets.at(i).caption);
    connect(m_editors, &FormEditors::edited, c, &ListEditController::setValue);

    // the type drop-down: a tree shown below the type box while editing
    m_typeTree = new QTreeWidget(this);
    m_typeTree->setObjectName(QStringLiteral("tvType"));
    m_typeTree->setHeaderHidden(true);
    m_typeTree->setWindowFlags(Qt::Popup);
    m_typeTree->resize(220, 240);
    fillTypeTreeWidget(m_typeTree, list.typeNodes());
    m_typeTree->hide();
    connect(m_typeTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_controller->chooseType(config::NodeTypeCode(item->text(0)), config::NodeTypeName(item->text(0)));
        m_typeTree->hide();
    });

    m_tips = new QLabel(this);
    m_tips->setObjectName(QStringLiteral("lblTips"));
    m_tips->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(toolbar);
    lumeno::ui::installAccelerators(this, toolbar);
    layout->addWidget(m_sheets, 1);
    layout->addWidget(m_tips);

    // run() calls showRow and updateState once itself; these connections keep the dialog current
    // afterwards.
    connect(c, &ListEditController::rowChanged, this, &ListDialog::showRow);
    connect(c, &ListEditController::stateChanged, this, &ListDialog::updateState);
    startTips(m_tips, m_services, d.dialogTips, d.dialogTipsSeconds);
    resize(880, 600);
}

ListDialog::~ListDialog() = default;

// Labels and editors fill the grid row by row, using two layout columns per pair. With three pairs
// per row, the fifth editor (index 4) goes to row 1, with its label in column 2 and the editor in
// column 3.
QWidget* ListDialog::editorsPage(const ListSheet& sheet, int columns)
{
    const ListDescriptor& d = m_controller->descriptor();
    auto* page = new QWidget(m_sheets);
    auto* form = new QGridLayout(page);
    form->setHorizontalSpacing(8);
    int row = 0, col = 0;
    for (const EditorSpec& spec : sheet.editors) {
        QWidget* w = nullptr;
        auto* label = new QLabel(spec.caption, page);
        m_captions.insert(spec.column, label);
        // TypeName is not made through FormEditors, so showRow fills it separately and the
        // read-only loop in updateState does not touch it. A press on the box (through
        // eventFilter) or on the arrow opens the type tree.
        if (spec.column == QLatin1String("TypeName")) {
            auto* box = new QWidget(page);
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(0);
            m_typeName = new QLineEdit(box);
            m_typeName->setObjectName(QStringLiteral("edtTypeName"));
            m_typeName->setReadOnly(true);
            m_typeName->installEventFilter(this);
            auto* drop = new QToolButton(box);
            drop->setObjectName(QStringLiteral("btnTypeName"));
            drop->setArrowType(Qt::DownArrow);
            connect(drop, &QToolButton::clicked, this, &ListDialog::showTypeTree);
            h->addWidget(m_typeName, 1);
            h->addWidget(drop);
            w = box;
        } else if (spec.column.compare(d.keyColumn, Qt::CaseInsensitive) == 0 && d.nextCode) {
            auto* box = new QWidget(page);
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(m_editors->create(spec, box), 1);
            m_autoCode = new QCheckBox(QStringLiteral("自动"), box);
            m_autoCode->setObjectName(QStringLiteral("chkAuto"));
            m_autoCode->setChecked(true);
            connect(m_autoCode, &QCheckBox::toggled, m_controller.get(), &ListEditController::setAutoCode);
            h->addWidget(m_autoCode);
            w = box;
        } else {
            w = m_editors->create(spec, page);
        }
        // The protect box exists only for GoodsQLPrice on descriptors with nextCode; it is placed
        // below the editors of the page that created it.
        if (spec.column == QLatin1String("GoodsQLPrice") && d.nextCode) {
            m_protect = new QCheckBox(QStringLiteral("保护"), page);
            m_protect->setObjectName(QStringLiteral("chkProtect"));
        }
        form->addWidget(label, row, col * 2, Qt::AlignRight);
        form->addWidget(w, row, col * 2 + 1);
        if (++col == columns)
            ++row, col = 0;
    }
    if (m_protect && m_protect->parentWidget() == page)
        form->addWidget(m_protect, row + 1, 0);
    // A partly filled last row counts as used, so the memo goes below it.
    if (col != 0)
        ++row;
    // The memo sits two rows below the editors. With no other editors it fills the page at 300
    // pixels or more. Otherwise it is 70 pixels high beside a "备注：" label, spanning the remaining
    // columns: 5 layout columns for three pairs per row.
    if (!sheet.memoColumn.isEmpty()) {
        QWidget* memo = m_editors->create(EditorSpec{sheet.memoColumn, {}, EditorSpec::Memo}, page);
        if (sheet.editors.isEmpty()) {
            memo->setMinimumHeight(300);
            memo->setMaximumHeight(QWIDGETSIZE_MAX);
            form->addWidget(memo, row + 2, 0, 1, columns * 2);
            form->setRowStretch(row + 2, 1);
        } else {
            memo->setFixedHeight(70);
            form->addWidget(new QLabel(QStringLiteral("备注："), page), row + 2, 0, Qt::AlignRight | Qt::AlignTop);
            form->addWidget(memo, row + 2, 1, 1, columns * 2 - 1);
        }
    } else {
        // Without a memo an empty row takes the stretch, so the editors stay at the top.
        form->setRowStretch(row + 2, 1);
    }
    return page;
}

// The tab keeps its caption. The old page is taken out of the tabs and hidden but not deleted, so
// it stays a child of the dialog; widget() gives nullptr for an index that has no tab.
void ListDialog::replaceSheet(int index, QWidget* page)
{
    const QString caption = m_sheets->tabText(index);
    QWidget* old = m_sheets->widget(index);
    m_sheets->removeTab(index);
    m_sheets->insertTab(index, page, caption);
    // the editors of the old page stay known to FormEditors only while they exist
    if (old)
        old->hide();
}

// A column without a caption label is ignored.
void ListDialog::setEditorCaption(const QString& column, const QString& caption)
{
    if (QLabel* label = m_captions.value(column))
        label->setText(caption);
}

// Sets the controller's mode and fills editors and buttons once before the modal loop starts;
// returns exec()'s result.
int ListDialog::run(ListEditController::Mode mode)
{
    m_controller->show(mode);
    showRow();
    updateState();
    return exec();
}

// Every column known to FormEditors gets the controller's value, the TypeName box is filled on its
// own, and then the rowShown hook runs.
void ListDialog::showRow()
{
    for (const QString& column : m_editors->columns())
        m_editors->setValue(column, m_controller->value(column));
    if (m_typeName)
        m_typeName->setText(m_controller->value(QStringLiteral("TypeName")).toString());
    rowShown();
}

void ListDialog::updateState()
{
    // Each toolbar action is enabled by its object name from the controller's ListEditActions;
    // every name in the list was registered in the constructor.
    const ListEditActions a = m_controller->actions();
    const QList<QPair<const char*, bool>> states = {{"btnNew", a.newRecord}, {"btnEdit", a.edit}, {"btnCopy", a.copy},
        {"btnDel", a.remove}, {"btnSave", a.save}, {"btnCancel", a.cancel}, {"btnFirst", a.first}, {"btnPrior", a.prior},
        {"btnNext", a.next}, {"btnLast", a.last}, {"btnClose", a.close}};
    for (const auto& [name, on] : states)
        m_actions.value(QLatin1String(name))->setEnabled(on);
    QAction* print = m_actions.value(QStringLiteral("btnPrint"));
    // Printing needs both the controller's permission and a menu that was actually built.
    print->setEnabled(a.print && print->property("available").toBool());
    for (const QString& column : m_editors->columns())
        m_editors->setReadOnly(column, m_controller->isReadOnly(column));
    // The protect box is usable only while a record is being edited.
    if (m_protect)
        m_protect->setEnabled(m_controller->isEditing());
    setWindowTitle(m_controller->caption());
    // Each state change also reloads the shown values, so editors made read-only show the stored
    // data.
    showRow();
    stateShown();
}

void ListDialog::showTypeTree()
{
    // The tree opens only while editing and only on a sheet that has the TypeName box; it is
    // placed at the box's bottom-left corner in screen coordinates.
    if (!m_controller->isEditing() || !m_typeName)
        return;
    m_typeTree->move(m_typeName->mapToGlobal(QPoint(0, m_typeName->height())));
    m_typeTree->show();
    m_typeTree->setFocus();
}

bool ListDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the read-only type box opens the tree, and the event still goes on to the default
    // handling.
    if (watched == m_typeName && event->type() == QEvent::MouseButtonPress)
        showTypeTree();
    return QDialog::eventFilter(watched, event);
}

void ListDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter moves on rather than closing the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ListDialog::reject()
{
    // The controller is closed before the dialog is rejected; the close button and Escape both end
    // here.
    m_controller->close();
    QDialog::reject();
}

} // namespace lumeno::forms
