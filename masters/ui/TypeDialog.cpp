/*
 * Shows the type tree of one group beside its code and name fields, with a toolbar, over a
 * TypeEditor that holds the nodes as a flat list. Each tree item stores its node's index in that
 * list under kNodeRole. Tree selection sends this index to the editor. The editor's stateChanged
 * signal drives refresh, which rebuilds the tree only when the captions changed, reselects the
 * current node and switches the fields and actions between browsing and editing. The select action
 * is visible only when the dialog is opened as selectable.
 */
#include "masters/ui/TypeDialog.h"

#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"
#include "kernel/ui/HelpRequest.h"
#include "kernel/ui/RotatingTips.h"
#include "masters/model/TypeEditor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumeno::masters {

namespace {

// Item data role that holds the node's index in the editor's node list, placed past Qt's built-in
// roles.
constexpr int kNodeRole = Qt::UserRole + 1;

} // namespace

TypeDialog::TypeDialog(windows::WindowContext context, const QString& group, bool selectable, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_editor(std::make_unique<TypeEditor>(context.db, context.messages, group))
{
    setObjectName(QStringLiteral("frmType"));
    setWindowTitle(m_editor->caption());
    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto add = [&](const QString& text, const char* name, const char* icon) {
        QAction* a = toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), text);
        a->setObjectName(QLatin1String(name));
        m_actions.insert(QLatin1String(name), a);
        return a;
    };
    // startNew(false) makes a sibling and startNew(true) a child; the name field gets focus only
    // when the editor accepted the new node.
    auto startNew = [this](bool child) {
        if (child ? m_editor->newChild() : m_editor->newSibling())
            m_name->setFocus();
    };
    QAction* newAction = add(QStringLiteral("新建 &N"), "btnNew", "document-new");
    auto* newMenu = new QMenu(this);
    QAction* sibling = newMenu->addAction(QStringLiteral("新增同级节点"));
    sibling->setObjectName(QStringLiteral("mniNewSibling"));
    QAction* child = newMenu->addAction(QStringLiteral("新增下级节点"));
    child->setObjectName(QStringLiteral("mniNewChild"));
    m_actions.insert(sibling->objectName(), sibling);
    m_actions.insert(child->objectName(), child);
    newAction->setMenu(newMenu);
    // With a QToolButton, clicking the main part of New makes a sibling and its arrow opens the
    // sibling/child menu.
    if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(newAction)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    connect(newAction, &QAction::triggered, this, [startNew] { startNew(false); });
    connect(sibling, &QAction::triggered, this, [startNew] { startNew(false); });
    connect(child, &QAction::triggered, this, [startNew] { startNew(true); });
    connect(add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit"), &QAction::triggered, this, [this] {
        if (m_editor->edit())
            m_name->setFocus();
    });
    connect(add(QStringLiteral("删除 &D"), "btnDel", "edit-delete"), &QAction::triggered, this, [this] { m_editor->remove(); });
    connect(add(QStringLiteral("保存 &S"), "btnSave", "document-save"), &QAction::triggered, this, [this] { m_editor->save(); });
    QAction* select = add(QStringLiteral("选择 &C"), "btnSelect", "dialog-ok");
    // Hidden unless the dialog is selectable; the connection is made either way.
    select->setVisible(selectable);
    connect(select, &QAction::triggered, this, [this] { m_editor->select(); });
    connect(
        add(QStringLiteral("帮助 &H"), "btnHelp", "help-contents"), &QAction::triggered, this, [this] { ui::requestHelp(this); });
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, &TypeDialog::reject);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvType"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Null items, which clear and an unmatched current node produce, and changes made during
    // refresh are not sent to the editor.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_loading && item)
            m_editor->setCurrent(item->data(0, kNodeRole).toInt());
    });

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtTypeCode"));
    m_code->setReadOnly(true); // codes come from the tree's rules, never typed
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtTypeName"));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_editor->setName(text); });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("编号："), m_code);
    form->addRow(QStringLiteral("名称："), m_name);

    m_tips = new QLabel(this);
    m_tips->setObjectName(QStringLiteral("lblTips"));
    m_tips->setWordWrap(true);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch(1);
    right->addWidget(m_tips);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tree, 1);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    lumeno::ui::installAccelerators(this, toolbar);
    layout->addLayout(body, 1);

    connect(m_editor.get(), &TypeEditor::stateChanged, this, &TypeDialog::refresh);
    // Tips start only after the tree opened without error; a database error is shown and the
    // dialog is still built.
    try {
        m_editor->open();
        ui::startRotatingTips(m_tips, context.db, QStringLiteral("Type"));
    } catch (const db::DbError& e) {
        m_context.messages.error(e.message());
    }
    resize(560, 420);
}

TypeDialog::~TypeDialog() = default;

void TypeDialog::rebuildTree()
{
    // Items are built in list order and each one hangs under the item already made for its parent
    // index, so a parent must come before its children: nodes A(-1), B(0), C(1) give A, with B
    // under it and C under B.
    m_tree->clear();
    QList<QTreeWidgetItem*> items;
    const QList<config::TypeNode>& nodes = m_editor->nodes();
    for (int i = 0; i < nodes.size(); ++i) {
        const config::TypeNode& node = nodes[i];
        QTreeWidgetItem* item = node.parent >= 0 ? new QTreeWidgetItem(items[node.parent]) : new QTreeWidgetItem(m_tree);
        item->setText(0, node.caption);
        // Stores i, the node's list index, which refresh and the selection handler use to match
        // items to nodes.
        item->setData(0, kNodeRole, i);
        items << item;
    }
    m_tree->expandAll();
}

void TypeDialog::refresh()
{
    m_loading = true;
    // The tree is rebuilt when the editor read other nodes (after open, save and delete).
    QStringList captions;
    for (const config::TypeNode& node : m_editor->nodes())
        captions << node.caption;
    // Captions alone decide a rebuild: a changed caption list or an empty tree rebuilds, and an
    // identical caption list keeps the existing items.
    if (captions != m_captions || m_tree->topLevelItemCount() == 0) {
        m_captions = captions;
        rebuildTree();
    }
    const int current = m_editor->current();
    QTreeWidgetItem* currentItem = nullptr;
    // Finds the item whose stored index equals the editor's current node; when none matches,
    // currentItem stays null and the tree is left with no current item.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, kNodeRole).toInt() == current) {
            currentItem = *it;
            break;
        }
    }
    m_tree->setCurrentItem(currentItem);
    // m_loading ends before the fields are filled, since setText does not emit textEdited.
    m_loading = false;

    const bool editing = m_editor->isEditing();
    m_code->setText(m_editor->code());
    m_name->setText(m_editor->name());
    // The code field stays read-only in every state; only the name becomes writable while editing.
    m_name->setReadOnly(!editing);
    // While editing, new, both new-menu entries, edit and delete are disabled and save is enabled;
    // outside editing it is the reverse. Select, help and close are never touched here.
    for (const char* name : {"btnNew", "mniNewSibling", "mniNewChild", "btnEdit", "btnDel"})
        m_actions.value(QLatin1String(name))->setEnabled(!editing);
    m_actions.value(QStringLiteral("btnSave"))->setEnabled(editing);
}

} // namespace lumeno::masters
