/*
 * Builds the operator management window: a tab widget holding two OperatorPage widgets, one that
 * edits operators and one that edits roles. Each page owns an OperatorManager, which holds the
 * record list, the rights model and the edit state. Toolbar actions call the manager. Form widgets
 * write into the manager's list with setValue, but only while it is editing. Each stateChanged
 * signal from the manager brings the data back by refilling the form (showRecord) and re-enabling
 * the controls (updateActions). The m_loading flag stops that refill from being written back into
 * the list as if it were an edit.
 */
#include "kernel/windows/OperatorMngWindow.h"

#include "kernel/authority/OperatorManager.h"
#include "kernel/authority/OperatorUse.h"
#include "kernel/config/Lookups.h"
#include "kernel/db/DbError.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridLayout.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumeno::windows {

using authority::OperatorManager;

OperatorPage::OperatorPage(WindowContext& context, bool roles, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_roles(roles)
    , m_manager(std::make_unique<OperatorManager>(
          context.db, context.messages, [&context](const QString& code) { return context.refused(code); },
          roles ? OperatorManager::Kind::Role : OperatorManager::Kind::Operator))
{
    setObjectName(roles ? QStringLiteral("tsRole") : QStringLiteral("tsOperator"));
    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Registers each action under its object name. updateActions and action() look actions up by
    // these exact names, so a renamed action must be renamed in those lists too.
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        QAction* a = toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), caption);
        a->setObjectName(QLatin1String(name));
        m_actions.insert(QLatin1String(name), a);
        return a;
    };
    connect(add(QStringLiteral("新建 &N"), "btnNew", "document-new"), &QAction::triggered, this, [this] { m_manager->add(); });
    connect(add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit"), &QAction::triggered, this, [this] { m_manager->edit(); });
    connect(add(QStringLiteral("删除 &D"), "btnDel", "edit-delete"), &QAction::triggered, this, [this] { m_manager->remove(); });
    // Select is a split button. Its main part starts editing, the same as Edit, and its arrow
    // opens the select-all and select-none menu. MenuButtonPopup only takes effect once
    // widgetForAction returns the tool button the toolbar made for the action.
    QAction* select = add(QStringLiteral("选择 &K"), "btnSelect", "edit-select-all");
    auto* selectMenu = new QMenu(this);
    QAction* all = selectMenu->addAction(QStringLiteral("全选"));
    all->setObjectName(QStringLiteral("mniSelectAll"));
    QAction* none = selectMenu->addAction(QStringLiteral("全否"));
    none->setObjectName(QStringLiteral("mniSelectNone"));
    m_actions.insert(all->objectName(), all);
    m_actions.insert(none->objectName(), none);
    select->setMenu(selectMenu);
    if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(select)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    connect(select, &QAction::triggered, this, [this] { m_manager->edit(); });
    connect(all, &QAction::triggered, this, [this] { m_manager->selectAll(true); });
    connect(none, &QAction::triggered, this, [this] { m_manager->selectAll(false); });
    // save returns whether the record was saved. The value is discarded when it runs from the
    // toolbar, and the refusal message is already shown to the user by then.
    connect(add(QStringLiteral("保存 &S"), "btnSave", "document-save"), &QAction::triggered, this, &OperatorPage::save);
    connect(add(QStringLiteral("取消 &U"), "btnCancel", "edit-undo"), &QAction::triggered, this, [this] { m_manager->cancel(); });
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, &OperatorPage::closeRequested);

    // Two columns of caption and field, so that the list and the rights tree get the room.
    auto* form = new QGridLayout;
    // place() fills the grid two caption and field pairs per row, numbered by cell. For example,
    // cell 0 goes to row 0 in columns 0 and 1, cell 1 to row 0 in columns 2 and 3, and cell 2 to
    // row 1 in columns 0 and 1.
    int cell = 0;
    auto place = [&form, &cell, this](const QString& caption, QWidget* w) {
        form->addWidget(new QLabel(caption, this), cell / 2, (cell % 2) * 2);
        form->addWidget(w, cell / 2, (cell % 2) * 2 + 1);
        ++cell;
    };
    // Each text field gets the object name "edt" plus its column, and bind records it under that
    // column so that showRecord and updateActions reach it.
    auto line = [&](const QString& column, const QString& caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edt") + column);
        place(caption, e);
        bind(e, column);
        return e;
    };
    // The type word 角色 or 操作员 prefixes the code and name captions. save passes the same word as
    // the type to the duplicate-name check.
    const QString who = roles ? QStringLiteral("角色") : QStringLiteral("操作员");
    line(QStringLiteral("OperatorCode"), who + QStringLiteral("编号："));
    line(QStringLiteral("OperatorName"), who + QStringLiteral("名称："));
    // Only the operator page creates the role, department and password widgets. On the role page
    // they stay null, and the other methods use m_role and m_password being null to tell which
    // kind of page they serve.
    if (!roles) {
        m_role = new QComboBox(this);
        m_role->setObjectName(QStringLiteral("cbbOperatorRole"));
        m_role->setEditable(true);
        place(QStringLiteral("操作员角色："), m_role);
        m_dept = new QComboBox(this);
        m_dept->setObjectName(QStringLiteral("cbbOperatorDept"));
        m_dept->setEditable(true);
        place(QStringLiteral("操作员部门："), m_dept);
        m_password = new QLineEdit(this);
        m_password->setObjectName(QStringLiteral("edtPassWord"));
        m_password->setEchoMode(QLineEdit::Password);
        m_password->setPlaceholderText(QStringLiteral("留空则不修改密码"));
        // An empty field keeps the stored password; this box empties it (a forgotten one).
        m_clearPassword = new QCheckBox(QStringLiteral("清空密码"), this);
        m_clearPassword->setObjectName(QStringLiteral("chkClearPassWord"));
        // Ticking the box clears anything typed into the password field and disables the field, so
        // save receives an empty text together with the clear flag. Unticking the box only
        // re-enables the field.
        connect(m_clearPassword, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                m_password->clear();
            m_password->setEnabled(!on);
        });
        auto* passwordBox = new QWidget(this);
        auto* passwordRow = new QHBoxLayout(passwordBox);
        passwordRow->setContentsMargins(0, 0, 0, 0);
        passwordRow->addWidget(m_password, 1);
        passwordRow->addWidget(m_clearPassword);
        place(QStringLiteral("操作员密码："), passwordBox);
        line(QStringLiteral("OperatorTel"), QStringLiteral("操作员电话："));
        line(QStringLiteral("OperatorMail"), QStringLiteral("操作员邮箱："));
        line(QStringLiteral("OperatorIM"), QStringLiteral("操作员ＩＭ："));
        line(QStringLiteral("OperatorMP"), QStringLiteral("操作员手机："));
        line(QStringLiteral("OperatorRemark"), QStringLiteral("注　　　释："));
        // currentTextChanged also fires when showRecord calls clear or setCurrentText. The
        // m_loading guard keeps that refill from being written into the list.
        auto combo = [this](QComboBox* box, const QString& column) {
            connect(box, &QComboBox::currentTextChanged, this, [this, column](const QString& text) {
                if (!m_loading && m_manager->isEditing())
                    m_manager->list().setValue(m_manager->current(), column, text);
            });
        };
        combo(m_role, QStringLiteral("OperatorRole"));
        combo(m_dept, QStringLiteral("OperatorDept"));
    } else {
        line(QStringLiteral("OperatorRemark"), QStringLiteral("注　　释："));
    }
    m_enabled = new QCheckBox(roles ? QStringLiteral("启用当前角色") : QStringLiteral("启用当前用户"), this);
    m_enabled->setObjectName(QStringLiteral("chkOperatorEnabled"));
    // (cell + 1) / 2 is always the row after the last row used. The operator page places 10 cells
    // in rows 0 to 4, so the box goes to row 5. The role page places 3 cells in rows 0 and 1, so
    // the box goes to row 2. It sits in column 1, under the first field column.
    form->addWidget(m_enabled, (cell + 1) / 2, 1);
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading && m_manager->isEditing())
            m_manager->list().setValue(m_manager->current(), QStringLiteral("OperatorEnabled"), on);
    });

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(roles ? QStringLiteral("dbgrdhRole") : QStringLiteral("dbgrdhOperator"));
    m_grid->setRecordSet(&m_manager->list());
    m_rightsView = new QTreeView(this);
    m_rightsView->setObjectName(roles ? QStringLiteral("ctvRole") : QStringLiteral("ctvOperator"));
    m_rightsView->setHeaderHidden(true);
    m_rightsView->setModel(&m_manager->rights());
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_grid);
    splitter->addWidget(m_rightsView);
    // Extra width goes to the rights tree; the grid keeps its size hint.
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    lumeno::ui::installAccelerators(this, toolbar);
    layout->addLayout(form);
    layout->addWidget(splitter, 1);

    // The manager must be opened before the grid layout is applied and before the tree is
    // expanded, because both show the data it loads.
    m_manager->open();
    // A database error while building the grid layout is reported as a message and does not abort
    // construction, so the rest of the page is still wired up.
    try {
        m_grid->applyLayout(grid::BuildGridLayout(context.db, roles ? 8 : 7, false));
    } catch (const db::DbError& e) {
        context.messages.error(e.message());
    }
    m_rightsView->expandToDepth(0);
    // Moving the grid's current row makes that record the manager's current one. updateActions
    // disables the grid while editing, so the current row cannot change in the middle of an edit.
    connect(m_grid, &grid::DataGrid::currentRowChanged, this, [this](int row) { m_manager->setCurrent(row); });
    connect(m_manager.get(), &OperatorManager::stateChanged, this, [this] {
        showRecord();
        updateActions();
    });
    // These connections are made after open(), so any stateChanged emitted during open is not
    // caught. The form and the action states are therefore filled once here.
    showRecord();
    updateActions();
}

OperatorPage::~OperatorPage() = default;

// Listens to textEdited, which fires only on user typing and not on setText. That is why
// showRecord's refill needs no m_loading guard here, unlike the combo boxes and the check box.
void OperatorPage::bind(QLineEdit* edit, const QString& column)
{
    m_fields.insert(column, edit);
    connect(edit, &QLineEdit::textEdited, this, [this, column](const QString& text) {
        if (m_manager->isEditing())
            m_manager->list().setValue(m_manager->current(), column, text);
    });
}

bool OperatorPage::save()
{
    const int row = m_manager->current();
    // The name check runs only for a valid current row while editing. Otherwise the call goes
    // straight to the manager's save.
    if (m_manager->isEditing() && row >= 0 && row < m_manager->list().recordCount()) {
        // Login finds an operator, and an operator his role, by name within the type: a second
        // holder of the same name would take the other's place.
        const QString name = m_manager->list().value(row, QStringLiteral("OperatorName")).toString().trimmed();
        const QString code = m_manager->list().value(row, QStringLiteral("OperatorCode")).toString();
        try {
            if (!name.isEmpty()
                && config::OperatorNameTaken(
                    m_context.db, m_roles ? QStringLiteral("角色") : QStringLiteral("操作员"), name, code)) {
                m_context.messages.information(m_roles
                        ? QStringLiteral("已存在名称为“%1”的角色，角色名称不能重复，请重新输入！").arg(name)
                        : QStringLiteral("已存在名称为“%1”的操作员，操作员名称不能重复，请重新输入！").arg(name));
                return false;
            }
        } catch (const db::DbError& e) {
            m_context.messages.error(e.message());
            return false;
        }
    }
    // The role page has no password widgets, so it always passes an empty password and false for
    // clearing.
    return m_manager->save(m_password ? m_password->text() : QString(), m_clearPassword && m_clearPassword->isChecked());
}

void OperatorPage::showRecord()
{
    // m_loading stays true until the end, so the combo and check box handlers ignore the signals
    // this refill causes.
    m_loading = true;
    const int row = m_manager->current();
    // If the current row is out of range, for example -1 when the list is empty, every column
    // reads as an invalid QVariant. The text fields then become empty and the enabled box
    // unchecked.
    auto value = [&](const QString& column) {
        return row >= 0 && row < m_manager->list().recordCount() ? m_manager->list().value(row, column) : QVariant();
    };
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setText(value(it.key()).toString());
    if (m_role) {
        // The role and department lists are reloaded only when editing starts, from the currently
        // enabled role names and the department items. The leading empty item lets the role be
        // cleared. The role is read from the list before clear, so refilling the combo does not
        // lose it.
        if (m_manager->isEditing()) {
            const QString current = value(QStringLiteral("OperatorRole")).toString();
            m_role->clear();
            m_role->addItem(QString());
            m_role->addItems(authority::enabledRoleNames(m_context.db));
            m_role->setCurrentText(current);
            m_dept->clear();
            m_dept->addItems(config::FillOtherCombo(m_context.db, QStringLiteral("部门资料"), true).items);
        }
        // This also runs when not editing. The combos are editable, so setCurrentText shows the
        // stored text even if it is not among the items loaded earlier.
        m_role->setCurrentText(value(QStringLiteral("OperatorRole")).toString());
        m_dept->setCurrentText(value(QStringLiteral("OperatorDept")).toString());
    }
    if (m_password)
        m_password->clear(); // a stored password is never shown
    if (m_clearPassword)
        m_clearPassword->setChecked(false);
    // An invalid value, which occurs when there is no current row, gives false.
    m_enabled->setChecked(value(QStringLiteral("OperatorEnabled")).toBool());
    m_loading = false;
}

// Switches the page between browsing and editing. New, Edit, Delete and Close work only while
// browsing; Select, Save and Cancel work only while editing.
void OperatorPage::updateActions()
{
    const bool edit = m_manager->isEditing();
    for (const char* name : {"btnNew", "btnEdit", "btnDel", "btnClose"})
        m_actions.value(QLatin1String(name))->setEnabled(!edit);
    for (const char* name : {"btnSelect", "btnSave", "btnCancel"})
        m_actions.value(QLatin1String(name))->setEnabled(edit);
    // Code and name stay editable only on a new record. When an existing record is being edited
    // they are read-only, and outside editing every field is read-only.
    const bool keyFixed = edit && !m_manager->isNew();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const bool key = it.key() == u"OperatorCode" || it.key() == u"OperatorName";
        it.value()->setReadOnly(!edit || (key && keyFixed));
    }
    if (m_role) {
        m_role->setEnabled(edit);
        m_dept->setEnabled(edit);
        m_password->setReadOnly(!edit);
        m_clearPassword->setEnabled(edit);
    }
    m_enabled->setEnabled(edit);
    // The grid is disabled during an edit so that the edited record stays the current one until
    // Save or Cancel.
    m_grid->setEnabled(!edit);
}

// The context is moved into the window, and both pages hold a reference to this member, which
// lives as long as the window. Either page's Close request is forwarded as the window's
// closeRequested.
OperatorMngWindow::OperatorMngWindow(WindowContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("frmOperatorMng"));
    auto* pages = new QTabWidget(this);
    m_operators = new OperatorPage(m_context, false, pages);
    m_roles = new OperatorPage(m_context, true, pages);
    pages->addTab(m_operators, QStringLiteral("操作员管理"));
    pages->addTab(m_roles, QStringLiteral("角色管理"));
    connect(m_operators, &OperatorPage::closeRequested, this, &OperatorMngWindow::closeRequested);
    connect(m_roles, &OperatorPage::closeRequested, this, &OperatorMngWindow::closeRequested);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
}

} // namespace lumeno::windows
