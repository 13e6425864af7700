/*
 * Builds two pages over controllers that hold the records and the rules: a register page with a
 * toolbar, a sheet of base-data entries, tabs of header editors, a read-only record grid and an
 * optional lines grid, and a search page with criteria, date ranges and a result grid. Toolbar
 * actions call the controller, and the controller's currentChanged and stateChanged signals come
 * back through showRecord and updateState, which refill the editors and re-enable each action.
 * Both pages remove secret columns from their grids, check authority before importing or
 * exporting, and hand printing, dictionaries, partner choosers and page opening to the optional
 * host in FormServices.
 */
#include "kernel/forms/ui/RegisterForms.h"

#include "kernel/config/Lookups.h"
#include "kernel/db/DbError.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/FormExport.h"
#include "kernel/forms/ui/FormParts.h"
#include "kernel/forms/ui/ProgressDialog.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridLayout.h"
#include "kernel/grid/GridModel.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumeno::forms {

namespace {

// Secret fields (a paper's password) are left out of the grid, and so out of its exports,
// whatever the grid configuration says.
void withoutSecrets(grid::DataGrid* grid, const RegisterDescriptor& d)
{
    // Column names are matched against the grid's field names case-insensitively, so a secret
    // "PassWord" also drops a field called "password".
    const QStringList secrets = d.secretColumns();
    if (secrets.isEmpty())
        return;
    // Builds the kept columns in their original order; setColumns runs only when at least one
    // column was dropped, so a grid with no secret fields keeps its layout untouched.
    QList<grid::GridColumnLayout> columns;
    bool dropped = false;
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (secrets.contains(grid->column(c).fieldName, Qt::CaseInsensitive))
            dropped = true;
        else
            columns << grid->column(c);
    }
    if (dropped)
        grid->setColumns(columns);
}

} // namespace

// The controller is created in the initialiser list from m_services after it has been moved in, so
// it shares that object's db, session, messages and authority callback.
RegisterForm::RegisterForm(const RegisterDescriptor& d, FormServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_controller(
          std::make_unique<RegisterController>(d, m_services.db, m_services.session, m_services.messages, m_services.noAuthority))
{
    // The object name is "frm" plus the table name without its first character.
    setObjectName(QStringLiteral("frm") + d.table.mid(1));
    // The add helper creates a named toolbar action, records it in m_actions under that name, and
    // returns it so each caller can connect it; updateState later finds every button again by that
    // name.
    QToolBar* toolbar = makeFormToolbar(this);
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        return toolAction(toolbar, m_actions, caption, name, icon);
    };
    RegisterController* c = m_controller.get();
    connect(add(QStringLiteral("新建 &N"), "btnNew", "document-new"), &QAction::triggered, c, &RegisterController::newRecord);
    auto addEdit = [&] {
        connect(add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit"), &QAction::triggered, c, &RegisterController::edit);
    };
    auto addCopy = [&] {
        connect(add(QStringLiteral("复制 &C"), "btnCopy", "edit-copy"), &QAction::triggered, c, &RegisterController::copy);
    };
    // The descriptor decides whether Copy comes before Edit on the toolbar; either way both
    // buttons exist and keep the same names.
    if (d.copyBeforeEdit) {
        addCopy();
        addEdit();
    } else {
        addEdit();
        addCopy();
    }
    connect(add(QStringLiteral("删除 &D"), "btnDel", "edit-delete"), &QAction::triggered, c, &RegisterController::remove);
    // Row commands exist only for registers with lines; with no lines, btnAddRow and btnDelRow are
    // never created, and updateState skips them because the lookup returns null.
    if (d.hasLines()) {
        // addRow answers the new row's index, or a negative number when no row was added; only a
        // real index moves the lines grid onto that row.
        connect(add(QStringLiteral("增行 &U"), "btnAddRow", "list-add"), &QAction::triggered, this, [this] {
            const int row = m_controller->addRow();
            if (row >= 0 && m_linesGrid)
                m_linesGrid->setCurrent(row);
        });
        connect(add(QStringLiteral("删行 &I"), "btnDelRow", "list-remove"), &QAction::triggered, this, [this] {
            // Commits the edit still open in the lines grid before the row goes, so the controller
            // works on the row as typed; with no lines grid, deleteRow gets -1.
            if (m_linesGrid)
                m_linesGrid->commitEdit();
            m_controller->deleteRow(m_linesGrid ? m_linesGrid->currentRow() : -1);
        });
    }
    // Only own actions marked as record actions go on this page; those marked as criteria actions
    // belong to the search page.
    for (const OwnAction& own : d.ownActions) {
        if (!own.record)
            continue;
        // The Latin-1 byte arrays are temporaries, and their constData stays valid only until add
        // returns, which is long enough for toolAction.
        QAction* a = add(own.caption, own.name.toLatin1().constData(), own.icon.toLatin1().constData());
        // Kept apart so that updateState can enable own actions only while a record is being
        // edited.
        m_ownActions << a;
        connect(a, &QAction::triggered, this, [this, name = own.name] { m_controller->runOwnAction(name); });
    }
    // Save also commits the lines grid's open cell first, so a value still being typed is part of
    // what the controller saves.
    connect(add(QStringLiteral("保存 &S"), "btnSave", "document-save"), &QAction::triggered, this, [this] {
        if (m_linesGrid)
            m_linesGrid->commitEdit();
        m_controller->save();
    });
    connect(add(QStringLiteral("取消 &U"), "btnCancel", "edit-undo"), &QAction::triggered, c, &RegisterController::cancel);
    toolbar->addSeparator();
    connect(add(QStringLiteral("首项 &F"), "btnFirst", "go-first"), &QAction::triggered, c, &RegisterController::first);
    connect(add(QStringLiteral("前项 &P"), "btnPrior", "go-previous"), &QAction::triggered, c, &RegisterController::prior);
    connect(add(QStringLiteral("后项 &X"), "btnNext", "go-next"), &QAction::triggered, c, &RegisterController::next);
    connect(add(QStringLiteral("末项 &L"), "btnLast", "go-last"), &QAction::triggered, c, &RegisterController::last);
    toolbar->addSeparator();
    // Find always exists as an action so the page keeps the same buttons, but it is visible only
    // when the descriptor has a find.
    QAction* findAction = add(QStringLiteral("查找 &F"), "btnFind", "edit-find");
    findAction->setVisible(d.hasFind);
    connect(findAction, &QAction::triggered, this, &RegisterForm::find);
    // Print carries a menu rather than a command; its tool button is set to InstantPopup so a
    // single click opens the template list.
    QAction* print = add(QStringLiteral("打印 &P"), "btnPrint", "document-print");
    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("pm") + d.table);
    print->setMenu(m_printMenu);
    if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(print)))
        b->setPopupMode(QToolButton::InstantPopup);
    // The templates read every field, the paper's password too: it is printed on the paper.
    ReportDatasets datasets{{d.reportDataset, &m_controller->records(), [c] { return c->current(); }}};
    // The lines are offered to templates only when the descriptor names a dataset for them, next
    // to the header records, whose current row comes from the controller.
    if (d.hasLines() && !d.lines.reportDataset.isEmpty())
        datasets.append({d.lines.reportDataset, &m_controller->lines()});
    // Print is possible only when a host exists and fills the menu. The result is stored as the
    // action's "available" property so updateState can require it as well as the controller's
    // print flag.
    const bool printing = m_services.host && m_services.host->buildPrintMenu(d.printId, m_printMenu, this, datasets);
    print->setProperty("available", printing);
    QAction* auditAction = add(QStringLiteral("审核 &A"), "btnAudit", "dialog-ok-apply");
    // Audit and Export are hidden on registers that import, although they still exist and are
    // updated by name.
    auditAction->setVisible(d.hasAudit && !d.hasImport);
    connect(auditAction, &QAction::triggered, c, &RegisterController::audit);
    if (d.hasClosing())
        connect(add(QStringLiteral("结案 &O"), "btnLook", "lock"), &QAction::triggered, c, &RegisterController::toggleClosing);
    QAction* exportAction = add(QStringLiteral("导出 &E"), "btnExport", "document-export");
    exportAction->setVisible(d.hasExport && !d.hasImport);
    connect(exportAction, &QAction::triggered, this, &RegisterForm::exportList);
    if (d.hasImport) {
        QAction* importAction = add(QStringLiteral("导入 &I"), "btnImport", "document-import");
        importAction->setEnabled(m_services.host != nullptr);
        // The lambda copies the descriptor, because d is a reference parameter that does not
        // outlive the constructor.
        connect(importAction, &QAction::triggered, this, [this, d] {
            // A true answer from the authority callback stops the import; a successful import
            // through the host refreshes the records so that new rows appear.
            if (m_services.noAuthority && m_services.noAuthority(d.importCode, true))
                return;
            if (m_services.host && m_services.host->importExcel(d.gridId))
                m_controller->refresh();
        });
    }
    connect(add(QStringLiteral("刷新 &R"), "btnRefresh", "view-refresh"), &QAction::triggered, c, &RegisterController::refresh);
    // Close asks the host to close this page; with no host, the button does nothing.
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, [this] {
        if (m_services.host)
            m_services.host->closePage(this);
    });

    // base data
    auto* groups = new QToolBox(this);
    // Left-hand groups: the base-data list is always present, and a second search group is added
    // only when the descriptor gives it a caption.
    groups->setObjectName(QStringLiteral("rzgrpbr1"));
    auto* baseList = new QListWidget(groups);
    baseList->setObjectName(QStringLiteral("rzgrp1"));
    // Each base-data entry is disabled unless a host that has the other-dictionary editor exists;
    // the activation handler refuses disabled entries as well.
    for (int i = 0; i < d.baseData.size(); ++i) {
        auto* entry
            = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("view-list-details")), d.baseData.at(i).caption, baseList);
        // by its place: two items may edit the same dictionary under codes of their own
        entry->setData(Qt::UserRole, i);
        // Offered once the dictionary editor is there; never a placeholder.
        if (!m_services.host || !m_services.host->hasOtherDict())
            entry->setFlags(entry->flags() & ~Qt::ItemIsEnabled);
    }
    groups->addItem(baseList, QStringLiteral("基础资料"));
    if (!d.searchItemCaption.isEmpty()) {
        auto* searchList = new QListWidget(groups);
        searchList->setObjectName(QStringLiteral("rzgrp2"));
        new QListWidgetItem(QIcon::fromTheme(QStringLiteral("edit-find")), d.searchItemCaption, searchList);
        groups->addItem(searchList, d.searchItemCaption);
        // Activating the single search entry runs the same find as the toolbar button; the click
        // connection below is made only for styles that do not already activate on one click.
        connect(searchList, &QListWidget::itemActivated, this, &RegisterForm::find);
        if (!searchList->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, searchList))
            connect(searchList, &QListWidget::itemClicked, searchList, &QListWidget::itemActivated);
    }
    groups->setMaximumWidth(170);
    // The handler also copies the descriptor and reads the entry's stored index from UserRole
    // rather than matching its caption.
    connect(baseList, &QListWidget::itemActivated, this, [this, d](QListWidgetItem* entry) {
        const int i = entry->data(Qt::UserRole).toInt();
        // An index outside baseData, or an entry that is disabled, opens nothing.
        if (i < 0 || i >= d.baseData.size() || !(entry->flags() & Qt::ItemIsEnabled))
            return;
        const BaseDataItem& item = d.baseData.at(i);
        // The item's own authority code is checked first; with no callback set, the dictionary
        // opens without a check.
        if (m_services.noAuthority && m_services.noAuthority(item.authority, true))
            return;
        if (m_services.host)
            m_services.host->showOtherDict(item.otherType, item.title);
    });
    // A click opens the editor too, where the style does not already activate on one click
    // (it would open twice).
    if (!baseList->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, baseList))
        connect(baseList, &QListWidget::itemClicked, baseList, &QListWidget::itemActivated);

    // the header page of editors
    m_editors = new FormEditors(m_services.db, d.table, this);
    // Secret fields are shown on demand to those who may edit the record.
    m_editors->setRevealAllowed(!(m_services.noAuthority && m_services.noAuthority(d.editCode, false)));
    // With an authority callback, the editors receive a partner restriction built from two silent
    // authority checks and the current operator's name. Without a callback, no restriction is set.
    if (m_services.noAuthority)
        m_editors->setPartnerRestriction({!m_services.noAuthority(QStringLiteral("S03B02B08"), false),
            !m_services.noAuthority(QStringLiteral("S03B03B08"), false), m_services.session.CurOperatorName});
    auto* pages = new QTabWidget(this);
    // a page per page name, in the order the editors name them ("基本信息" first)
    struct Page {
        QWidget* widget;
        QGridLayout* form;
        int row = 0, col = 0;
    };
    QHash<QString, Page> pageOf;
    // pageFor creates a tab the first time a page name is seen and afterwards returns that same
    // page. An empty name maps to the "基本信息" tab. Other tabs are named from the tab count before
    // they are added, so the first named page after the base tab is "rztbsht1".
    auto pageFor = [&](const QString& name) -> Page& {
        const QString caption = name.isEmpty() ? QStringLiteral("基本信息") : name;
        if (!pageOf.contains(caption)) {
            auto* widget = new QWidget(pages);
            widget->setObjectName(
                name.isEmpty() ? QStringLiteral("rztbshtBaseInfo") : QStringLiteral("rztbsht%1").arg(pages->count()));
            pageOf.insert(caption, Page{widget, new QGridLayout(widget)});
            pages->addTab(widget, caption);
        }
        return pageOf[caption];
    };
    // Called with an empty name before any editor, so the base tab is always tab 0, even when the
    // first editor names another page.
    pageFor(QString());
    // captions a grid configuration gives the editors
    RegisterDescriptor shown = d;
    // Grid captions are read into a copy, so d keeps its own captions. When the read fails the
    // error is shown and the editors are still built with the descriptor's captions.
    try {
        shown.takeGridCaptions(m_services.db);
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
    // Each editor is placed on its page's grid, which tracks its own row and column through the
    // Page references taken here.
    for (const EditorSpec& spec : std::as_const(shown.editors)) {
        Page& at = pageFor(spec.page);
        QWidget* page = at.widget;
        QGridLayout* form = at.form;
        int& row = at.row;
        int& col = at.col;
        QWidget* w = m_editors->create(spec, page);
        // For every chooser whose column matches (ignoring case), the editor is wrapped in a box
        // with a "…" button; a second match would wrap that box again.
        for (const ChooserSpec& chooser : d.choosers) {
            if (chooser.column.compare(spec.column, Qt::CaseInsensitive) != 0)
                continue;
            // the chooser's button, shown in edit only
            auto* box = new QWidget(page);
            auto* boxRow = new QHBoxLayout(box);
            boxRow->setContentsMargins(0, 0, 0, 0);
            // Reparenting the editor into the box keeps it owned by the page through the box.
            w->setParent(box);
            boxRow->addWidget(w, 1);
            auto* button = new QToolButton(box);
            button->setObjectName(QStringLiteral("btnChoose") + spec.column);
            button->setText(QStringLiteral("…"));
            button->setToolTip(chooser.title);
            boxRow->addWidget(button);
            // Every chooser button is gathered here so that updateState can show them only while
            // editing.
            m_chooserButtons << button;
            connect(button, &QToolButton::clicked, this, [this, chooser] { choose(chooser); });
            w = box;
        }
        // The partner chooser is added only when the host offers one; the name it returns is
        // ignored if the column is read-only at that moment.
        if (spec.list == EditorSpec::Partners && m_services.host && m_services.host->hasPartnerChooser()) {
            // the client and supplier chooser, shown in edit only; it hands back a name
            auto* box = new QWidget(page);
            auto* boxRow = new QHBoxLayout(box);
            boxRow->setContentsMargins(0, 0, 0, 0);
            w->setParent(box);
            boxRow->addWidget(w, 1);
            auto* button = new QToolButton(box);
            button->setObjectName(QStringLiteral("btnChoose") + spec.column);
            button->setText(QStringLiteral("…"));
            button->setToolTip(QStringLiteral("选择往来单位"));
            boxRow->addWidget(button);
            m_chooserButtons << button;
            connect(button, &QToolButton::clicked, this, [this, column = spec.column, box] {
                m_services.host->dropDownPartnerChooser(box, this, [this, column](const QString& name) {
                    // The returned name is written to both the editor and the controller, so the
                    // screen and the record stay the same.
                    if (m_controller->isReadOnly(column))
                        return;
                    m_editors->setValue(column, name);
                    m_controller->setValue(column, name);
                });
            });
            w = box;
        }
        // A memo starts a new row when the current one is partly used, takes the label column and
        // spans columns 1 to 5, then leaves the next editor at the start of the following row.
        if (spec.kind == EditorSpec::Memo) {
            if (col != 0)
                ++row, col = 0;
            form->addWidget(new QLabel(spec.caption, page), row, 0);
            form->addWidget(w, row, 1, 1, 5);
            ++row;
            continue;
        }
        // a check box carries its caption itself
        form->addWidget(new QLabel(spec.kind == EditorSpec::Check ? QString() : spec.caption, page), row, col * 2);
        // Other editors sit three to a row as label and editor pairs in columns 0–1, 2–3 and 4–5;
        // after the third pair (col reaches 3) a new row begins.
        form->addWidget(w, row, col * 2 + 1);
        if (++col == 3)
            ++row, col = 0;
    }
    // A stretch row below the last one used on each page keeps the editors packed at the top of
    // their tab.
    for (const Page& p : std::as_const(pageOf))
        p.form->setRowStretch(p.row + 1, 1);
    // Edits typed in the editors go straight to the controller; values the controller fills itself
    // come back through valuesFilled, one column at a time.
    connect(m_editors, &FormEditors::edited, c, &RegisterController::setValue);
    connect(c, &RegisterController::valuesFilled, this, [this](const QStringList& columns) {
        for (const QString& column : columns)
            m_editors->setValue(column, m_controller->value(column));
    });

    // The record grid shows the controller's record set itself, so moving in it and the
    // controller's current row refer to the same rows.
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdh") + d.table);
    m_grid->setRecordSet(&c->records());
    // The configured layout is applied first, and the secret columns are removed from it
    // afterwards, so a configuration cannot bring them back.
    applyGrid(m_grid, m_services, d.gridId);
    withoutSecrets(m_grid, d);
    // Records change only through Edit, with its checks; never in the grid.
    m_grid->setEditing(false);
    m_grid->setSearchPanelVisible(true);

    // The bottom strip has a stretching tips label on the left and the record counter on the
    // right, which updateState rewrites.
    auto* tips = new QWidget(this);
    tips->setObjectName(QStringLiteral("rzpnlTips"));
    auto* tipsLayout = new QHBoxLayout(tips);
    tipsLayout->setContentsMargins(4, 0, 4, 0);
    auto* lblTips = new QLabel(tips);
    lblTips->setObjectName(QStringLiteral("lblTips"));
    m_recNo = new QLabel(QStringLiteral("记录总数："), tips);
    m_recNo->setObjectName(QStringLiteral("lblRecNo"));
    tipsLayout->addWidget(lblTips, 1);
    tipsLayout->addWidget(m_recNo);

    // The vertical splitter stacks the editor tabs, the record grid and, when there are lines, the
    // lines grid.
    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(pages);
    right->addWidget(m_grid);
    if (d.hasLines()) {
        m_linesGrid = new grid::DataGrid(this);
        m_linesGrid->setObjectName(QStringLiteral("dbgrdh") + d.lines.table);
        m_linesGrid->setRecordSet(&c->lines());
        applyGrid(m_linesGrid, m_services, d.lines.gridId);
        // Each pick list is looked up by field name; a field the lines grid does not show is
        // skipped, and a database error is reported for that one list while the rest are still
        // filled.
        for (auto it = d.lines.pickLists.cbegin(); it != d.lines.pickLists.cend(); ++it) {
            const int column = m_linesGrid->model()->columnOfField(it.key());
            if (column < 0)
                continue;
            try {
                m_linesGrid->setPickList(column, config::FillOtherCombo(m_services.db, it.value(), false).items);
            } catch (const db::DbError& e) {
                m_services.messages.error(e.message());
            }
        }
        // The copy-row menu exists only when the descriptor gives it a caption; it is stored in
        // m_actions as "mniCopyRow".
        if (!d.lines.copyRowCaption.isEmpty()) {
            auto* menu = new QMenu(m_linesGrid);
            menu->setObjectName(QStringLiteral("pm") + d.lines.table);
            QAction* copyLine = menu->addAction(d.lines.copyRowCaption);
            copyLine->setObjectName(QStringLiteral("mniCopyRow"));
            connect(copyLine, &QAction::triggered, this, [this] {
                m_linesGrid->commitEdit();
                const int row = m_controller->copyRow(m_linesGrid->currentRow());
                if (row >= 0)
                    m_linesGrid->setCurrent(row);
            });
            m_actions.insert(QStringLiteral("mniCopyRow"), copyLine);
            m_linesGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(m_linesGrid->view(), &QWidget::customContextMenuRequested, this, [this, menu, copyLine](const QPoint& at) {
                // The copy entry is re-enabled each time the menu opens: only while editing and
                // with a current line.
                copyLine->setEnabled(m_controller->isEditing() && m_linesGrid->currentRow() >= 0);
                menu->popup(m_linesGrid->view()->viewport()->mapToGlobal(at));
            });
        }
        right->addWidget(m_linesGrid);
    }
    // Index 1 is the record grid, so it takes any spare height ahead of the editors and the lines.
    right->setStretchFactor(1, 1);
    layOutFormPage(this, toolbar, groups, right, tips);

    // The controller drives the page through these two signals; the grid drives the controller
    // back through currentRowChanged, unless showRecord is the one moving it.
    connect(c, &RegisterController::currentChanged, this, &RegisterForm::showRecord);
    connect(c, &RegisterController::stateChanged, this, &RegisterForm::updateState);
    connect(m_grid, &grid::DataGrid::currentRowChanged, this, [this](int r) {
        if (!m_syncing)
            m_controller->setCurrent(r);
    });
    // The controller opens first, so the first showRecord and updateState already see its records
    // and its state.
    c->open();
    showRecord();
    updateState();
}

RegisterForm::~RegisterForm() = default;

// Copies every editor's value from the controller's current record, moves the grid onto that
// record, and then refreshes the actions.
void RegisterForm::showRecord()
{
    for (const QString& column : m_editors->columns())
        m_editors->setValue(column, m_controller->value(column));
    // m_syncing is set while the grid is moved from here, so the grid's currentRowChanged handler
    // does not call setCurrent back on the controller.
    m_syncing = true;
    // The grid moves only when the controller has a current record (index 0 or more) and the grid
    // is on another row.
    if (m_controller->current() >= 0 && m_grid->currentRow() != m_controller->current())
        m_grid->setCurrent(m_controller->current());
    m_syncing = false;
    updateState();
}

// Pulls one set of flags from the controller and pushes it onto every action, the counter, the
// chooser buttons, the editors and the grids.
void RegisterForm::updateState()
{
    const RegisterActions a = m_controller->actions();
    // Maps each button name to its flag; names that were never created, such as btnLook or the row
    // buttons, give a null action and are skipped.
    const QList<QPair<const char*, bool>> states = {{"btnNew", a.newRecord}, {"btnEdit", a.edit}, {"btnCopy", a.copy},
        {"btnDel", a.remove}, {"btnSave", a.save}, {"btnCancel", a.cancel}, {"btnFirst", a.first}, {"btnPrior", a.prior},
        {"btnNext", a.next}, {"btnLast", a.last}, {"btnAudit", a.audit}, {"btnExport", a.exportList}, {"btnRefresh", a.refresh},
        {"btnFind", a.find}, {"btnClose", a.close}, {"btnAddRow", a.addRow}, {"btnDelRow", a.deleteRow}};
    for (const auto& [name, on] : states)
        if (QAction* action = m_actions.value(QLatin1String(name)))
            action->setEnabled(on);
    // Print is enabled only when the controller allows it and the menu was built, as recorded in
    // the "available" property at construction.
    m_actions.value(QStringLiteral("btnPrint"))
        ->setEnabled(a.print && m_actions.value(QStringLiteral("btnPrint"))->property("available").toBool());
    // The audit caption comes from the controller each time, so the same button can read
    // differently for different records.
    m_actions.value(QStringLiteral("btnAudit"))->setText(a.auditCaption);
    m_recNo->setText(QStringLiteral("记录总数：%1 条").arg(m_controller->recordTotal()));
    // The closing button exists only for registers with closing, hence the null check.
    if (QAction* look = m_actions.value(QStringLiteral("btnLook"))) {
        look->setEnabled(a.closing);
        look->setText(a.closingCaption);
    }
    for (QToolButton* button : std::as_const(m_chooserButtons))
        button->setVisible(m_controller->isEditing());
    for (QAction* own : std::as_const(m_ownActions))
        own->setEnabled(m_controller->isEditing());
    // Read-only is decided per column by the controller on every state change, not once when the
    // editors are created.
    for (const QString& column : m_editors->columns())
        m_editors->setReadOnly(column, m_controller->isReadOnly(column));
    // While editing, the record grid is disabled unless the descriptor allows moving between
    // records during an edit.
    m_grid->setEnabled(!m_controller->isEditing() || m_controller->descriptor().navigationInEdit);
    // The record grid stays non-editing in every state; only the lines grid follows the edit
    // state.
    m_grid->setEditing(false);
    if (m_linesGrid)
        m_linesGrid->setEditing(m_controller->isEditing());
}

void RegisterForm::find()
{
    const RegisterDescriptor& d = m_controller->descriptor();
    // With findInGrid, Find only focuses and selects the grid's search box. Otherwise it opens a
    // search page through the host, and does nothing without a host or a find.
    if (d.findInGrid) {
        // the grid's own search box
        m_grid->setSearchPanelVisible(true);
        if (QLineEdit* box = m_grid->searchEdit()) {
            box->setFocus();
            box->selectAll();
        }
        return;
    }
    if (!d.hasFind || !m_services.host)
        return;
    // The services and the descriptor are copied into the factory, which the host may call after
    // this call has returned.
    FormServices services = m_services;
    m_services.host->openPage(
        d.searchCaption, d.searchPageName, [d, services](QWidget* parent) { return new SearchForm(d, services, parent); }, this);
}

// Answers false when not editing, when the rows cannot be read, when the dialog is cancelled or
// when no row is current; otherwise it answers what the controller's choose returns.
bool RegisterForm::choose(const ChooserSpec& chooser)
{
    if (!m_controller->isEditing())
        return false;
    // The dialog and its record set live on the stack, so each call builds and reads everything
    // again.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmChoose") + chooser.table.mid(1));
    dialog.setWindowTitle(chooser.title);
    auto* layout = new QVBoxLayout(&dialog);
    db::RecordSet rows(m_services.db);
    try {
        // read afresh at every drop-down: goods added meanwhile are listed too
        RegisterController::openChooser(rows, chooser);
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
        return false;
    }
    auto* list = new grid::DataGrid(&dialog);
    list->setObjectName(QStringLiteral("dbgrdhChoose"));
    list->setRecordSet(&rows);
    // A positive grid id takes the configured layout. Otherwise one 140-wide column is made for
    // each chooser column, captioned from captions at the same index or from the field name when
    // that list is shorter.
    if (chooser.gridId > 0) {
        applyGrid(list, m_services, chooser.gridId);
    } else {
        QList<grid::GridColumnLayout> columns;
        for (int i = 0; i < chooser.columns.size(); ++i) {
            grid::GridColumnLayout c;
            c.fieldName = chooser.columns.at(i);
            c.caption = chooser.captions.value(i, c.fieldName);
            c.width = 140;
            columns << c;
        }
        list->setColumns(columns);
    }
    list->setEditing(false);
    // The first row becomes current both now and whenever the grid is reset, so OK with no click
    // takes the first row listed.
    list->setFirstRowCurrentOnReset(true);
    list->setCurrent(0);
    list->setSearchPanelVisible(true); // typing there filters the listed rows
    if (list->searchEdit())
        list->searchEdit()->clear();
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定 &O"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消 &C"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &grid::DataGrid::rowDoubleClicked, &dialog, &QDialog::accept);
    dialog.resize(620, 360);
    // Double-clicking a row accepts like OK does; either way an empty grid (current row -1)
    // chooses nothing.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return false;
    // Every field of the chosen row is handed over, so the controller can take whatever columns
    // the chooser fills.
    QVariantMap chosen;
    for (const QString& field : rows.fieldNames())
        chosen.insert(field, rows.value(list->currentRow(), field));
    return m_controller->choose(chooser, chosen);
}

void RegisterForm::exportList()
{
    const RegisterDescriptor& d = m_controller->descriptor();
    // Export asks for authority first; only the grid's shown columns go out, with the secret ones
    // already removed.
    if (m_services.noAuthority && m_services.noAuthority(d.exportCode, true))
        return;
    exportShown(m_services.messages, m_grid, m_controller->records(), d.exportFileName, this);
}

// The search page keeps its own copy of the descriptor in m_d, which view and exportList use
// later.
SearchForm::SearchForm(const RegisterDescriptor& d, FormServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_d(d)
    , m_controller(std::make_unique<SearchController>(d, m_services.db, m_services.session, m_services.noAuthority))
{
    setObjectName(QStringLiteral("frmSearch") + d.table.mid(1));
    QToolBar* toolbar = makeFormToolbar(this, QString());
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        return toolAction(toolbar, m_actions, caption, name, icon);
    };
    connect(add(QStringLiteral("查询 &F"), "btnFind", "edit-find"), &QAction::triggered, this, &SearchForm::find);
    connect(add(QStringLiteral("显示 &V"), "btnView", "document-open"), &QAction::triggered, this, &SearchForm::view);
    // Row commands only take rows off the result list and move through it; they change no record.
    if (d.searchRowCommands) {
        // off the list only, and moving in it
        connect(add(QStringLiteral("删行 &I"), "btnDelRow", "list-remove"), &QAction::triggered, this, &SearchForm::removeRow);
        connect(add(QStringLiteral("首项 &F"), "btnFirst", "go-first"), &QAction::triggered, this, [this] { move(First); });
        connect(add(QStringLiteral("前项 &P"), "btnPrior", "go-previous"), &QAction::triggered, this, [this] { move(Prior); });
        connect(add(QStringLiteral("后项 &X"), "btnNext", "go-next"), &QAction::triggered, this, [this] { move(Next); });
        connect(add(QStringLiteral("末项 &L"), "btnLast", "go-last"), &QAction::triggered, this, [this] { move(Last); });
    }
    for (const OwnAction& own : d.ownActions) {
        if (!own.criteria)
            continue;
        connect(add(own.caption, own.name.toLatin1().constData(), own.icon.toLatin1().constData()), &QAction::triggered, this,
            [this, name = own.name] {
                // A criteria own action answers the criteria it changed, and each is written back
                // into its editor.
                for (const QString& changed : m_controller->runOwnAction(name))
                    m_criteria->setValue(changed, m_controller->criterion(changed));
            });
    }
    connect(add(QStringLiteral("导出 &E"), "btnExp", "document-export"), &QAction::triggered, this, &SearchForm::exportList);
    QAction* print = add(QStringLiteral("打印 &P"), "btnPrint", "document-print");
    auto* printMenu = new QMenu(this);
    print->setMenu(printMenu);
    // The result under the search's own name; the register's templates read it under the
    // register's name as well.
    auto resultRow = [this] { return m_grid ? m_grid->currentRow() : -1; };
    // The result is named by the search's dataset, or by the register's when the search has none.
    // For example, search "S" and register "R" give datasets S and R, plus one for each alias, all
    // over the same results.
    ReportDatasets datasets{
        {d.searchReportDataset.isEmpty() ? d.reportDataset : d.searchReportDataset, &m_controller->results(), resultRow}};
    if (!d.searchReportDataset.isEmpty() && d.searchReportDataset != d.reportDataset)
        datasets.append({d.reportDataset, &m_controller->results(), resultRow});
    for (const QString& alias : d.searchReportAliases)
        datasets.append({alias, &m_controller->results(), resultRow});
    if (d.searchShowsLines && d.hasLines() && !d.lines.reportDataset.isEmpty()) {
        // the lines of every found record: a template's detail band picks each record's own
        SearchController* c = m_controller.get();
        // The found lines have no current row; they are read only when a template asks, through
        // the controller's readFoundLines.
        datasets.append({d.lines.reportDataset, &m_controller->foundLines(), {}, [c] { c->readFoundLines(); }});
    }
    // A search print id of 0 or more picks the search's own templates; a negative id falls back to
    // the register's.
    const bool printing = m_services.host
        && m_services.host->buildPrintMenu(d.searchPrintId >= 0 ? d.searchPrintId : d.printId, printMenu, this, datasets);
    // Print needs both a built menu and the controller's permission; unlike the register page, it
    // is decided once here.
    print->setEnabled(printing && m_controller->printAllowed());
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, [this] {
        if (m_services.host)
            m_services.host->closePage(this);
    });

    // Criteria editors are FormEditors too, so their edits arrive through the same edited signal
    // the register page uses.
    m_criteria = new FormEditors(m_services.db, d.table, this);
    auto* panel = new QWidget(this);
    auto* form = new QGridLayout(panel);
    int row = 0, col = 0;
    // Each criterion is built step by step, and later steps override earlier ones: the register's
    // editor spec (or a bare spec with the column as caption), text unless it is a combo, radio
    // when choices are given, the operator combo for the maker column, and finally any criterion
    // editor from the descriptor.
    for (const QString& column : d.searchCriteria) {
        const EditorSpec* spec = d.editor(column);
        EditorSpec criterion = spec ? *spec : EditorSpec{column, column};
        if (criterion.kind != EditorSpec::Combo)
            criterion.kind = EditorSpec::Text;
        if (d.criterionChoices.contains(column)) {
            // offered as buttons, the last ("全部") checked at the start
            criterion.kind = EditorSpec::Radio;
            criterion.items = d.criterionChoices.value(column).values;
            criterion.itemCaptions = d.criterionChoices.value(column).captions;
        }
        if (column == d.makerColumn()) {
            criterion.kind = EditorSpec::Combo;
            criterion.list = EditorSpec::Operators;
            criterion.caption = QStringLiteral("制单人：");
        }
        if (const auto own = d.criterionEditors.constFind(column); own != d.criterionEditors.cend())
            criterion = own.value();
        QWidget* w = m_criteria->create(criterion, panel);
        // The partner chooser writes the name into the criterion and then fills the criteria that
        // depend on it, the same way typing a name does.
        if (criterion.list == EditorSpec::Partners && m_services.host && m_services.host->hasPartnerChooser()) {
            // the client and supplier chooser puts the name it hands back into the criterion
            auto* box = new QWidget(panel);
            auto* boxRow = new QHBoxLayout(box);
            boxRow->setContentsMargins(0, 0, 0, 0);
            w->setParent(box);
            boxRow->addWidget(w, 1);
            auto* button = new QToolButton(box);
            button->setObjectName(QStringLiteral("btnChoose") + column);
            button->setText(QStringLiteral("…"));
            button->setToolTip(QStringLiteral("选择往来单位"));
            boxRow->addWidget(button);
            connect(button, &QToolButton::clicked, this, [this, column, box] {
                m_services.host->dropDownPartnerChooser(box, this, [this, column](const QString& name) {
                    m_criteria->setValue(column, name);
                    m_controller->setCriterion(column, name);
                    for (const QString& changed : m_controller->lookUpPartner(column))
                        m_criteria->setValue(changed, m_controller->criterion(changed));
                });
            });
            w = box;
        }
        if (criterion.kind == EditorSpec::Radio)
            m_criteria->setValue(column, QString());
        // Four label and editor pairs make a row, in columns 0 to 7; after the fourth, col wraps
        // to 0 and row goes up by one.
        form->addWidget(new QLabel(criterion.caption, panel), row, col * 2);
        form->addWidget(w, row, col * 2 + 1);
        if (++col == 4)
            ++row, col = 0;
    }
    // Each date's caption is a check box: cleared, the search has no condition on that side.
    auto dateBox = [&](const char* name, const char* checkName, const QString& caption, int c) {
        // Each date box goes in the row below the current criteria row, and its check box takes
        // the caption cell.
        auto* e = new QDateEdit(panel);
        e->setObjectName(QLatin1String(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        auto* use = new QCheckBox(caption, panel);
        use->setObjectName(QLatin1String(checkName));
        use->setChecked(true);
        connect(use, &QCheckBox::toggled, e, &QWidget::setEnabled);
        form->addWidget(use, row + 1, c * 2);
        // With clear buttons, each button is named from the edit's name minus its first three
        // characters: "edtBDate1" gives "btnClearBDate1". Clicking it unchecks the date, which
        // disables it.
        if (d.searchDateClearButtons) {
            auto* box = new QWidget(panel);
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(e, 1);
            auto* clear = new QToolButton(box);
            clear->setObjectName(QStringLiteral("btnClear") + QLatin1String(name).mid(3));
            clear->setText(QStringLiteral("+"));
            clear->setToolTip(QStringLiteral("清除日期"));
            line->addWidget(clear);
            connect(clear, &QToolButton::clicked, use, [use] { use->setChecked(false); });
            form->addWidget(box, row + 1, c * 2 + 1);
        } else {
            form->addWidget(e, row + 1, c * 2 + 1);
        }
        return std::pair{use, e};
    };
    // The editors share the width evenly, whatever their kind.
    for (int c = 0; c < 4; ++c)
        form->setColumnStretch(c * 2 + 1, 1);
    // The controller's dates are reset before they are read below, so a new page always starts
    // from the controller's defaults.
    m_controller->resetDates();
    const QList<SearchDateRange> ranges = d.dateRanges();
    for (int i = 0; i < ranges.size(); ++i) {
        // two ranges a row; the first keeps the names "edtBDate"/"edtEDate"
        const QString suffix = i == 0 ? QString() : QString::number(i);
        // The byte arrays must live until dateBox has set the object names from their constData.
        const QByteArray names[] = {("edtBDate" + suffix).toLatin1(), ("chkBDate" + suffix).toLatin1(),
            ("edtEDate" + suffix).toLatin1(), ("chkEDate" + suffix).toLatin1()};
        // Two ranges share a row; range i uses box columns (i%2)*2 and (i%2)*2+1. For example,
        // range 2 starts a new row in columns 0–1, and range 3 uses columns 2–3.
        if (i > 0 && i % 2 == 0)
            ++row;
        const auto [useFrom, from] = dateBox(names[0].constData(), names[1].constData(), ranges.at(i).fromCaption, (i % 2) * 2);
        const auto [useTo, to] = dateBox(names[2].constData(), names[3].constData(), ranges.at(i).toCaption, (i % 2) * 2 + 1);
        // A range counts as set when its start date is valid. Both sides are checked or cleared
        // together, and a range that is not set shows today's date, disabled.
        const bool set = m_controller->dateFrom(i).isValid();
        from->setDate(set ? m_controller->dateFrom(i) : QDate::currentDate());
        to->setDate(set ? m_controller->dateTo(i) : QDate::currentDate());
        useFrom->setChecked(set);
        useTo->setChecked(set);
        from->setEnabled(set);
        to->setEnabled(set);
        // An unchecked side is passed as an invalid QDate, so the search has no limit on that
        // side.
        auto apply = [this, i, useFrom, from, useTo, to] {
            m_controller->setDateRange(
                i, useFrom->isChecked() ? from->date() : QDate(), useTo->isChecked() ? to->date() : QDate());
        };
        // Connected only after the initial dates and checks are set, so filling them does not call
        // setDateRange.
        connect(from, &QDateEdit::dateChanged, this, apply);
        connect(to, &QDateEdit::dateChanged, this, apply);
        connect(useFrom, &QCheckBox::toggled, this, apply);
        connect(useTo, &QCheckBox::toggled, this, apply);
    }
    connect(m_criteria, &FormEditors::edited, this, [this](const QString& column, const QVariant& v) {
        m_controller->setCriterion(column, v.toString());
        // a partner's name fills (or empties) its bank and account
        for (const QString& changed : m_controller->lookUpPartner(column))
            if (changed != column)
                m_criteria->setValue(changed, m_controller->criterion(changed));
    });
    // Enter in the designated criteria runs the search, whether box or text field
    for (const QString& column : QStringList{d.enterCriterion} + d.enterCriteria) {
        // In a combo, Enter is caught on its line edit, which exists only when the combo is
        // editable; a column with no matching editor is skipped.
        QWidget* editor = m_criteria->editor(column);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (auto* box = qobject_cast<QComboBox*>(editor))
            line = box->lineEdit();
        if (line)
            connect(line, &QLineEdit::returnPressed, this, &SearchForm::find);
    }

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhSearch") + d.table);
    m_grid->setRecordSet(&m_controller->results());
    // A search grid id of 0 or more gives the search its own layout; otherwise the register's
    // layout is used.
    applyGrid(m_grid, m_services, d.searchGridId >= 0 ? d.searchGridId : d.gridId);
    withoutSecrets(m_grid, d);
    m_grid->setEditing(false);
    m_grid->setFirstRowCurrentOnReset(true);
    // A double-click opens the record in its register, the same as the View button.
    connect(m_grid, &grid::DataGrid::rowDoubleClicked, this, [this] { view(); });
    if (d.searchRowCommands) {
        // the row under the mouse's menu, or the Delete key in the result, goes off it too
        auto* menu = new QMenu(m_grid);
        // The context menu and the Delete key both call removeRow, which takes the row off the
        // result only.
        menu->setObjectName(QStringLiteral("pmSearch") + d.table);
        QAction* removeShown = menu->addAction(QStringLiteral("删除当前行"));
        removeShown->setObjectName(QStringLiteral("mniDelRow"));
        m_actions.insert(QStringLiteral("mniDelRow"), removeShown);
        connect(removeShown, &QAction::triggered, this, &SearchForm::removeRow);
        m_grid->setContextMenu(menu);
        // The shortcut fires only while focus is inside the grid or its children.
        auto* deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), m_grid);
        deleteKey->setContext(Qt::WidgetWithChildrenShortcut);
        connect(deleteKey, &QShortcut::activated, this, &SearchForm::removeRow);
    }
    QWidget* results = m_grid;
    // With lines shown, each change of result row reads that record's lines; a read error is
    // reported and the lines grid is left as the controller has it.
    if (d.searchShowsLines && d.hasLines()) {
        // the selected result's lines below it
        m_linesGrid = new grid::DataGrid(this);
        m_linesGrid->setObjectName(QStringLiteral("dbgrdhSearch") + d.lines.table);
        m_linesGrid->setRecordSet(&m_controller->lines());
        applyGrid(m_linesGrid, m_services, d.lines.gridId);
        m_linesGrid->setEditing(false);
        connect(m_grid, &grid::DataGrid::currentRowChanged, this, [this](int at) {
            try {
                m_controller->readLines(at);
            } catch (const db::DbError& e) {
                m_services.messages.error(e.message());
            }
        });
        auto* split = new QSplitter(Qt::Vertical, this);
        split->addWidget(m_grid);
        split->addWidget(m_linesGrid);
        // The results take three fifths of the split and their lines two fifths.
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        results = split;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    // Accelerators are installed for the toolbar's captions.
    lumeno::ui::installAccelerators(this, toolbar);
    layout->addWidget(panel);
    layout->addWidget(results, 1);
}

SearchForm::~SearchForm() = default;

// A refusal from the controller is shown as information and nothing is searched. After a search,
// the lines follow the current row, or row 0 when none is current.
void SearchForm::find()
{
    if (const QString refusal = m_controller->refusal(); !refusal.isEmpty()) {
        m_services.messages.information(refusal);
        return;
    }
    try {
        m_controller->find();
        if (m_linesGrid)
            m_controller->readLines(m_grid->currentRow() >= 0 ? m_grid->currentRow() : 0);
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
}

// Opens, or is handed by the host, a register page and limits it to the current result's record.
// It answers null when that row has no code, when there is no host, or when the page is not a
// RegisterForm.
RegisterForm* SearchForm::view()
{
    const QString code = m_controller->viewCode(m_grid->currentRow());
    if (code.isEmpty() || !m_services.host)
        return nullptr;
    // The services and the descriptor are copied into the factory, so the register page is built
    // from the descriptor this search was made with.
    FormServices services = m_services;
    const RegisterDescriptor d = m_d;
    auto* form = qobject_cast<RegisterForm*>(m_services.host->openPage(
        d.pageCaption, d.pageName, [d, services](QWidget* parent) { return new RegisterForm(d, services, parent); }, this));
    if (form)
        form->showOnly(code);
    return form;
}

bool SearchForm::removeRow()
{
    // The controller decides whether the row can go; a refused or invalid row leaves the grid as
    // it is.
    const int row = m_grid->currentRow();
    if (!m_controller->removeRow(row))
        return false;
    // the row that took its place is the one shown
    const int count = m_controller->results().recordCount();
    // The current row stays at the same index, clamped to the new end. For example, with 5 rows,
    // removing row 4 makes row 3 current, while removing row 2 shows the row that moved up into
    // place 2.
    if (count > 0)
        m_grid->setCurrent(std::min(row, count - 1));
    return true;
}

// Does nothing when the results are closed. Last reads every remaining row first, and Next on the
// last row read fetches another packet, so moving reaches rows not yet read.
void SearchForm::move(Step step)
{
    db::RecordSet& rows = m_controller->results();
    if (!rows.isOpen())
        return;
    const int now = m_grid->currentRow();
    // the rows not read yet are part of the result: the last is the result's last
    if (step == Last)
        rows.fetchAll();
    else if (step == Next && now + 1 >= rows.recordCount())
        rows.fetchPacket();
    const int count = rows.recordCount();
    if (count == 0)
        return;
    // First and Last jump to the ends; Next and Prior step by one and are clamped. For example,
    // with 10 rows, Prior from row 0 stays at 0, and Next with no current row (-1) goes to row 0.
    const int to = step == First ? 0 : step == Last ? count - 1 : std::clamp(now + (step == Next ? 1 : -1), 0, count - 1);
    m_grid->setCurrent(to);
}

void SearchForm::exportList()
{
    // The search has its own export authority code and file name, apart from the register's.
    if (m_services.noAuthority && m_services.noAuthority(m_d.searchExportCode, true))
        return;
    exportShown(m_services.messages, m_grid, m_controller->results(), m_d.searchExportFileName, this);
}

} // namespace lumeno::forms
