/*
 * Builds a small-dictionary window from a SmallDictDescription: one labelled editor per described
 * field, a read-only grid of the same columns over the editor's list, a toolbar and a record
 * counter. A field naming an other type gets a KeyComboBox; every other field gets a line edit.
 * Typing and grid selection call the SmallDictEditor, and its stateChanged signal drives refresh,
 * which selects the current row, fills the editors through showRecord and enables the actions.
 * m_loading is raised whenever the dialog itself changes a widget, so the signals that follow are
 * not written back. The event filter keeps read-only combos closed and reloads a combo's items
 * each time it gains focus.
 */
#include "masters/ui/SmallDictDialog.h"

#include "kernel/db/DbError.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"
#include "kernel/ui/KeyComboBox.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::masters {

SmallDictDialog::SmallDictDialog(const SmallDictDescription& description, windows::WindowContext context,
    SmallDictEditor::OtherDictOpener otherDict, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_editor(std::make_unique<SmallDictEditor>(
          description, context.db, context.messages, [context](const QString& code) { return context.refused(code); }))
{
    m_editor->setOtherDictOpener(std::move(otherDict));
    setObjectName(description.objectName);
    setWindowTitle(description.caption);

    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto add = [&](const QString& text, const char* name, const char* icon) {
        QAction* a = toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), text);
        a->setObjectName(QLatin1String(name));
        m_actions.insert(QLatin1String(name), a);
        return a;
    };
    connect(add(QStringLiteral("新建 &N"), "btnNew", "document-new"), &QAction::triggered, this, [this] {
        if (m_editor->add())
            focusFirst();
    });
    connect(add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit"), &QAction::triggered, this, [this] {
        if (m_editor->edit())
            focusFirst();
    });
    connect(add(QStringLiteral("删除 &D"), "btnDel", "edit-delete"), &QAction::triggered, this, [this] { m_editor->remove(); });
    connect(add(QStringLiteral("保存 &S"), "btnSave", "document-save"), &QAction::triggered, this, [this] { m_editor->save(); });
    // The type action exists only when the description has types, and refresh never looks it up.
    if (m_editor->hasTypes()) {
        connect(add(QStringLiteral("类别 &T"), "btnType", "view-list-details"), &QAction::triggered, this,
            [this] { m_editor->editTypes(); });
    }
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, &SmallDictDialog::reject);

    // The editors, two to a row, in the order of the grid's columns.
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    int cell = 0;
    for (const SmallDictField& f : description.fields) {
        auto* label = new QLabel(f.caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget* editor = nullptr;
        const QString column = f.column;
        // A field tied to an other type gets an editable KeyComboBox, and its currentKey, not the
        // shown text, is what the editor receives.
        if (!f.otherType.isEmpty()) {
            auto* combo = new ui::KeyComboBox(this);
            combo->setObjectName(QStringLiteral("cbb") + column);
            combo->setEditable(true);
            // The dialog filters this combo's events to block it while it is read-only and to
            // reload its items when it gains focus.
            combo->installEventFilter(this);
            // editTextChanged also fires when the dialog sets the text or the items itself, so a
            // value is passed on only while m_loading is clear.
            connect(combo, &QComboBox::editTextChanged, this, [this, combo, column] {
                if (!m_loading)
                    m_editor->setValue(column, combo->currentKey());
            });
            m_combos.insert(column, combo);
            editor = combo;
        } else {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("edt") + column);
            // Line edits use textEdited, which only user typing emits, so they need no m_loading
            // check.
            connect(
                edit, &QLineEdit::textEdited, this, [this, column](const QString& text) { m_editor->setValue(column, text); });
            m_edits.insert(column, edit);
            editor = edit;
        }
        label->setBuddy(editor);
        // Two fields per row in description order: row is cell / 2, the label goes in column (cell
        // % 2) * 2 and the editor one column to its right, so cell 3 lands in row 1, columns 2 and
        // 3.
        form->addWidget(label, cell / 2, (cell % 2) * 2);
        form->addWidget(editor, cell / 2, (cell % 2) * 2 + 1);
        ++cell;
    }
    // Only the editor columns 1 and 3 stretch; the label columns keep their natural width.
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    m_grid = new grid::DataGrid(this);
    // The grid's name replaces the first three characters of the window's name with dbgrdh; a
    // window named frmX gives dbgrdhX.
    m_grid->setObjectName(QStringLiteral("dbgrdh") + description.objectName.mid(3));
    m_grid->setCommonLook(true);
    m_grid->setRecordSet(&m_editor->list());
    QList<grid::GridColumnLayout> columns;
    for (const SmallDictField& f : description.fields) {
        grid::GridColumnLayout c;
        c.fieldName = f.column;
        c.caption = f.gridCaption();
        // The bank name and bank number columns are 200 wide and every other column 120; all are
        // read-only because editing happens in the fields above.
        c.width = f.column == u"BaBankName" || f.column == u"BaBankNo" ? 200 : 120;
        c.readOnly = true;
        columns << c;
    }
    m_grid->setColumns(columns);
    grid::GridFlags flags = m_grid->flags();
    flags.rowSelect = true;
    flags.rowHighlight = true;
    flags.showRecNo = true;
    m_grid->setFlags(flags);
    // refresh moves the grid under m_loading, so only the user's row changes reach the editor.
    connect(m_grid, &grid::DataGrid::currentRowChanged, this, [this](int row) {
        if (!m_loading)
            m_editor->setCurrent(row);
    });

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("lblCount"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    lumeno::ui::installAccelerators(this, toolbar);
    layout->addLayout(form);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_counter);

    connect(m_editor.get(), &SmallDictEditor::stateChanged, this, &SmallDictDialog::refresh);
    try {
        m_editor->open();
    } catch (const db::DbError& e) {
        m_context.messages.error(e.message());
        // When open throws, refresh is called directly so the actions and counter are still set
        // from the editor's state.
        refresh();
    }
    resize(720, 480);
}

SmallDictDialog::~SmallDictDialog() = default;

void SmallDictDialog::refresh()
{
    // The grid follows the editor's current row under m_loading; a row of -1 leaves the grid where
    // it is, and the grid is disabled while editing.
    m_loading = true;
    if (m_editor->current() >= 0)
        m_grid->setCurrent(m_editor->current());
    m_grid->setEnabled(!m_editor->isEditing());
    m_loading = false;
    showRecord();
    m_counter->setText(m_editor->counterText());
    m_actions.value(QStringLiteral("btnNew"))->setEnabled(m_editor->canAdd());
    m_actions.value(QStringLiteral("btnEdit"))->setEnabled(m_editor->canEdit());
    m_actions.value(QStringLiteral("btnDel"))->setEnabled(m_editor->canRemove());
    m_actions.value(QStringLiteral("btnSave"))->setEnabled(m_editor->canSave());
}

void SmallDictDialog::showRecord()
{
    // m_loading covers the whole fill, because setCurrentKey and setEditText change the combo text
    // and would otherwise send it back through editTextChanged.
    m_loading = true;
    const bool editable = m_editor->isEditing() && m_editor->current() >= 0;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        it.value()->setText(m_editor->value(it.key()));
        it.value()->setReadOnly(!editable);
    }
    for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it) {
        it.value()->setCurrentKey(m_editor->value(it.key()));
        // After the key, the edit text is set to the stored value, so the box shows that value as
        // its text.
        it.value()->setEditText(m_editor->value(it.key()));
        // Read-only like the line edits beside it: the text stays readable, nothing can be chosen.
        it.value()->lineEdit()->setReadOnly(!editable);
        // eventFilter checks this property to stop the list from opening or being stepped through.
        it.value()->setProperty("readOnly", !editable);
    }
    m_loading = false;
}

void SmallDictDialog::focusFirst()
{
    // Focus goes to the description's focus column, whichever kind of editor it has; a column with
    // neither kind gets no focus.
    const QString column = m_editor->description().focusColumn;
    if (QLineEdit* edit = m_edits.value(column))
        edit->setFocus();
    else if (ui::KeyComboBox* combo = m_combos.value(column))
        combo->setFocus();
}

bool SmallDictDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A read-only combo box neither opens its list nor steps through it.
    if (auto* combo = qobject_cast<ui::KeyComboBox*>(watched); combo && combo->property("readOnly").toBool()) {
        // Mouse presses, double clicks and wheel turns are swallowed; for keys, any key with Alt
        // and the Up, Down, PageUp, PageDown and F4 keys are swallowed, and all other keys pass
        // on.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() & Qt::AltModifier || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down
                || key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown || key->key() == Qt::Key_F4)
                return true;
            break;
        }
        default:
            break;
        }
    }
    // The list of a combo box is read when the box is entered, so that it is always fresh.
    if (event->type() == QEvent::FocusIn) {
        // Only the combo that received focus and is not read-only is reloaded. m_loading keeps the
        // text change from setItems out of the editor, and a database error is shown without
        // stopping the focus change.
        for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it) {
            if (it.value() != watched || it.value()->property("readOnly").toBool())
                continue;
            m_loading = true;
            try {
                it.value()->setItems(m_editor->comboItems(it.key()));
            } catch (const db::DbError& e) {
                m_context.messages.error(e.message());
            }
            m_loading = false;
        }
    }
    // Events not swallowed above still go through the base filter on to the combo.
    return QDialog::eventFilter(watched, event);
}

void SmallDictDialog::reject()
{
    // What was not saved is dropped.
    if (m_editor->isEditing())
        m_editor->cancel();
    // Cancelling first means an unsaved edit is discarded whether the dialog is closed by the
    // button or by Escape.
    QDialog::reject();
}

} // namespace lumeno::masters
