/*
 * Shows one dictionary's entries as a two-column table of name and remark with a toolbar, and
 * leaves all data work to an OtherDictEditor. The toolbar actions and the two text fields call the
 * editor. The editor's stateChanged signal drives refresh, which rewrites the table, selects the
 * editor's current row, fills the fields and enables each action from the editor's matching
 * can-query. Table selection goes back to the editor through setCurrent, and m_loading keeps
 * refresh's own selection changes from being sent back.
 */
#include "masters/ui/OtherDialog.h"

#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"
#include "kernel/ui/RotatingTips.h"
#include "masters/model/OtherDictEditor.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::masters {

OtherDialog::OtherDialog(windows::WindowContext context, const QString& otherType, const QString& caption, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_editor(std::make_unique<OtherDictEditor>(context.db, context.messages, otherType))
{
    setObjectName(QStringLiteral("frmOther"));
    setWindowTitle(caption);
    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Creates a toolbar action and records it in m_actions under its object name; refresh looks
    // the actions up by these same names, so the two must match.
    auto add = [&](const QString& text, const char* name, const char* icon) {
        QAction* a = toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), text);
        a->setObjectName(QLatin1String(name));
        m_actions.insert(QLatin1String(name), a);
        return a;
    };
    // Focus moves to the name field only when the editor accepted the new record; the same holds
    // for edit below.
    connect(add(QStringLiteral("新建 &N"), "btnNew", "document-new"), &QAction::triggered, this, [this] {
        if (m_editor->add())
            m_name->setFocus();
    });
    connect(add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit"), &QAction::triggered, this, [this] {
        if (m_editor->edit())
            m_name->setFocus();
    });
    connect(add(QStringLiteral("删除 &D"), "btnDel", "edit-delete"), &QAction::triggered, this, [this] { m_editor->remove(); });
    connect(add(QStringLiteral("保存 &S"), "btnSave", "document-save"), &QAction::triggered, this, [this] { m_editor->save(); });
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, &OtherDialog::reject);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtOtherName"));
    m_memo = new QLineEdit(this);
    m_memo->setObjectName(QStringLiteral("edtOtherMemo"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名称："), m_name);
    form->addRow(QStringLiteral("备注："), m_memo);
    // textEdited fires only when the user types, not on setText, so showRecord filling the fields
    // never writes back into the editor.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_editor->setName(text); });
    connect(m_memo, &QLineEdit::textEdited, this, [this](const QString& text) { m_editor->setMemo(text); });

    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("grdOther"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("备注")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    // setRowCount and setCurrentCell in refresh also emit this signal; m_loading keeps those
    // programmatic moves from reaching the editor as a new current row.
    connect(m_list, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_loading)
            m_editor->setCurrent(row);
    });

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("lblCount"));
    m_tips = new QLabel(this);
    m_tips->setObjectName(QStringLiteral("lblTips"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    lumeno::ui::installAccelerators(this, toolbar);
    layout->addLayout(form);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_counter);
    layout->addWidget(m_tips);

    connect(m_editor.get(), &OtherDictEditor::stateChanged, this, &OtherDialog::refresh);
    // Tips start only after the list opened without error; a database error is shown as a message
    // and the dialog is still built.
    try {
        m_editor->open();
        ui::startRotatingTips(m_tips, context.db, QStringLiteral("Other"));
    } catch (const db::DbError& e) {
        m_context.messages.error(e.message());
    }
    resize(520, 420);
}

OtherDialog::~OtherDialog() = default;

void OtherDialog::refresh()
{
    // The grid follows the record set; the rows are few.
    m_loading = true;
    const db::RecordSet& rs = m_editor->list();
    // Every refresh rewrites all cells from the record set; a current row of -1 skips
    // setCurrentCell and leaves the selection where it was.
    m_list->setRowCount(rs.recordCount());
    for (int row = 0; row < rs.recordCount(); ++row) {
        m_list->setItem(row, 0, new QTableWidgetItem(rs.value(row, QStringLiteral("OtherName")).toString()));
        m_list->setItem(row, 1, new QTableWidgetItem(rs.value(row, QStringLiteral("OtherMemo")).toString()));
    }
    if (m_editor->current() >= 0)
        m_list->setCurrentCell(m_editor->current(), 0);
    // While a record is being edited the table is disabled, so the selection cannot move away from
    // that record.
    m_list->setEnabled(!m_editor->isEditing());
    // m_loading ends before showRecord, which needs no guard because setText does not emit
    // textEdited.
    m_loading = false;
    showRecord();
    m_counter->setText(m_editor->counterText());
    m_actions.value(QStringLiteral("btnNew"))->setEnabled(m_editor->canAdd());
    m_actions.value(QStringLiteral("btnEdit"))->setEnabled(m_editor->canEdit());
    m_actions.value(QStringLiteral("btnDel"))->setEnabled(m_editor->canRemove());
    m_actions.value(QStringLiteral("btnSave"))->setEnabled(m_editor->canSave());
}

void OtherDialog::showRecord()
{
    // The fields are writable only while editing a record that has a row in the list; otherwise
    // they only display the editor's name and memo.
    const bool editable = m_editor->isEditing() && m_editor->current() >= 0;
    m_name->setText(m_editor->name());
    m_memo->setText(m_editor->memo());
    m_name->setReadOnly(!editable);
    m_memo->setReadOnly(!editable);
}

void OtherDialog::reject()
{
    // What was not saved is dropped.
    if (m_editor->isEditing())
        m_editor->cancel();
    // The cancel runs before the dialog closes, so both the close action and Escape discard
    // pending changes.
    QDialog::reject();
}

} // namespace lumeno::masters
