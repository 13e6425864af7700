/*
 * Builds the template manager page around a TemplateManager. The constructor creates the toolbar
 * from kButtons, the entry editors and the two grids bound to the manager's record sets, then
 * wires each user action to a manager call. The manager answers through signals: entryChanged
 * refreshes the editors via showEntry, stateChanged re-enables actions and editors via
 * updateStates, and entriesReloaded rebuilds the Test drop-down. While showEntry fills widgets
 * from the record set, m_loading is set so that their change signals and grid row changes are not
 * written back into the manager. design runs the designer modally and stores what it saves into
 * the entry through the manager.
 */
#include "reports/manager/ui/TemplateManagerWindow.h"

#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/grid/ApplyGridConfig.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"
#include "reports/designer/ui/DesignerWidget.h"
#include "reports/designer/ui/DesignerWindow.h"
#include "reports/engine/ReportError.h"
#include "reports/manager/model/TemplateManager.h"
#include "reports/preview/ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumeno::reports {

using Button = TemplateManager::Button;

namespace {

// One toolbar action: the manager button whose isEnabled state drives it, its object name (also
// its key in m_actions, which action() looks up), its caption with accelerator, and its theme icon
// name.
struct ButtonSpec {
    Button button;
    const char* name;
    const char* caption;
    const char* icon;
};

// The toolbar, in its order.
const ButtonSpec kButtons[] = {
    {Button::Design, "btnDes", "设计 &M", "document-edit"},
    {Button::New, "btnNew", "新建 &N", "document-new"},
    {Button::Edit, "btnEdit", "编辑 &E", "document-properties"},
    {Button::Up, "btnUpRecords", "上移 F7", "go-up"},
    {Button::Down, "btnDownRecords", "下移 F8", "go-down"},
    {Button::Delete, "btnDel", "删除 &D", "edit-delete"},
    {Button::Save, "btnSave", "保存 &S", "document-save"},
    {Button::Test, "btnTest", "测试 &T", "document-print-preview"},
    {Button::Close, "btnClose", "关闭 &C", "window-close"},
};

} // namespace

// The grids are bound to the manager's record sets only after open() has read the menus; a DbError
// from open() is not caught here and leaves the constructor.
TemplateManagerWindow::TemplateManagerWindow(db::Database& db, Messages& messages, QWidget* parent)
    : QWidget(parent)
    , m_db(db)
    , m_messages(messages)
    , m_manager(new TemplateManager(db, messages, this))
    , m_menuGrid(new grid::DataGrid(this))
    , m_entryGrid(new grid::DataGrid(this))
    , m_testMenu(new QMenu(this))
    , m_caption(new QLineEdit(this))
    , m_hotkey(new QComboBox(this))
    , m_fileName(new QLineEdit(this))
    , m_load(new QToolButton(this))
    , m_memo(new QPlainTextEdit(this))
    , m_current(new QCheckBox(QStringLiteral("打印当前记录（不选：打印整个列表）"), this))
{
    setObjectName(QStringLiteral("frmFr3Mng"));

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbFr3Mng"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ButtonSpec& b : kButtons) {
        QAction* a = toolbar->addAction(QIcon::fromTheme(QLatin1String(b.icon)), QString::fromUtf8(b.caption));
        a->setObjectName(QLatin1String(b.name));
        // action() returns null for a name missing from this hash, so every name used below must
        // match a name in kButtons.
        m_actions.insert(a->objectName(), a);
    }
    // F7 and F8 work wherever the focus is in the page.
    action(QStringLiteral("btnUpRecords"))->setShortcut(Qt::Key_F7);
    action(QStringLiteral("btnDownRecords"))->setShortcut(Qt::Key_F8);
    for (const char* name : {"btnUpRecords", "btnDownRecords"}) {
        action(QLatin1String(name))->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action(QLatin1String(name))); // the page's shortcut, not only the toolbar's
    }
    m_testMenu->setObjectName(QStringLiteral("pmTest"));
    QAction* test = action(QStringLiteral("btnTest"));
    test->setMenu(m_testMenu);
    // With InstantPopup a click on Test opens the menu at once; the Test action itself has no
    // triggered handler, so the items of m_testMenu are the only way to run a test.
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(test)))
        button->setPopupMode(QToolButton::InstantPopup);

    connect(action(QStringLiteral("btnDes")), &QAction::triggered, this, &TemplateManagerWindow::design);
    connect(action(QStringLiteral("btnNew")), &QAction::triggered, this, [this] { m_manager->newEntry(); });
    connect(action(QStringLiteral("btnEdit")), &QAction::triggered, this, [this] { m_manager->edit(); });
    connect(action(QStringLiteral("btnUpRecords")), &QAction::triggered, this, [this] { m_manager->moveUp(); });
    connect(action(QStringLiteral("btnDownRecords")), &QAction::triggered, this, [this] { m_manager->moveDown(); });
    connect(action(QStringLiteral("btnDel")), &QAction::triggered, this, [this] { m_manager->deleteEntry(); });
    // The grid's open cell editor is committed first, so a value still being typed in the entry
    // grid reaches the record set before the manager applies the changes.
    connect(action(QStringLiteral("btnSave")), &QAction::triggered, this, [this] {
        m_entryGrid->commitEdit();
        m_manager->save();
    });
    connect(action(QStringLiteral("btnClose")), &QAction::triggered, this, &TemplateManagerWindow::closeRequested);

    // The entry's editors.
    m_caption->setObjectName(QStringLiteral("edtMniCaption"));
    m_hotkey->setObjectName(QStringLiteral("cbbMniHotKey"));
    m_hotkey->addItems(TemplateManager::hotkeys());
    m_hotkey->setMinimumWidth(m_hotkey->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 40);
    m_fileName->setObjectName(QStringLiteral("edtMniFr3Name"));
    m_fileName->setReadOnly(true);
    m_load->setObjectName(QStringLiteral("btnLoadFr3"));
    m_load->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    m_load->setText(QStringLiteral("+"));
    m_load->setToolTip(QStringLiteral("装入报表文件"));
    m_memo->setObjectName(QStringLiteral("mmoMniFr3Memo"));
    m_memo->setMaximumHeight(80);
    auto* fileRow = new QHBoxLayout;
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->setSpacing(2);
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(m_load);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("菜单名称："), this), 0, 0);
    form->addWidget(m_caption, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("快捷键："), this), 0, 2);
    form->addWidget(m_hotkey, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("报表文件："), this), 1, 0);
    form->addLayout(fileRow, 1, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("备注："), this), 2, 0, Qt::AlignTop);
    form->addWidget(m_memo, 2, 1, 1, 3);
    m_current->setObjectName(QStringLiteral("chkMniCurrent"));
    form->addWidget(m_current, 3, 1, 1, 3);
    // showEntry sets the check box from the record, which also emits toggled; without the
    // m_loading guard, loading an entry would write mniCurrent back into it.
    connect(m_current, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading && m_manager->isEditing())
            m_manager->setEntryValue(QStringLiteral("mniCurrent"), on);
    });
    form->setColumnStretch(1, 1);

    // textEdited fires only on user input, not on setText from showEntry, so no m_loading guard is
    // needed; outside the edit state the line edit is read-only.
    connect(m_caption, &QLineEdit::textEdited, this,
        [this](const QString& text) { m_manager->setEntryValue(QStringLiteral("mniCaption"), text); });
    // activated fires only on a user choice; when the manager refuses the value, showEntry puts
    // the box back on the stored hot key.
    connect(m_hotkey, &QComboBox::activated, this, [this] {
        if (!m_manager->setEntryValue(QStringLiteral("mniHotkey"), m_hotkey->currentText()))
            showEntry();
    });
    // textChanged also fires for setPlainText in showEntry, hence the m_loading guard.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading && m_manager->isEditing())
            m_manager->setEntryValue(QStringLiteral("mniFr3Memo"), m_memo->toPlainText());
    });
    connect(m_load, &QToolButton::clicked, this, [this] { m_manager->loadTemplateFile(); });

    m_menuGrid->setObjectName(QStringLiteral("dbgrdhDicPrint"));
    m_entryGrid->setObjectName(QStringLiteral("dbgrdhPrintMni"));
    m_manager->open();
    m_menuGrid->setRecordSet(&m_manager->menus());
    m_entryGrid->setRecordSet(&m_manager->entries());
    // A failure to apply the grid settings is only reported; the page still opens.
    try {
        grid::ApplyGridConfig(db, m_menuGrid, TemplateManager::kMenuGrid);
        grid::ApplyGridConfig(db, m_entryGrid, TemplateManager::kEntryGrid);
    } catch (const db::DbError& e) {
        m_messages.error(e.message());
    }

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(toolbar);
    lumeno::ui::installAccelerators(this, toolbar);
    rightLayout->addWidget(m_entryGrid, 1);
    rightLayout->addLayout(form);
    auto* splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("splFr3Mng"));
    splitter->addWidget(m_menuGrid);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    // Initial widths of the menu and entry sides; the stretch factors 1:3 share any later resize.
    splitter->setSizes({260, 780});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    // Ignores rows set while loading and the row already chosen. When the manager refuses a change
    // of menu in the edit state, the grid is put back on the chosen menu so grid and manager
    // agree, e.g. editing on menu row 0 and clicking row 2 returns the grid to row 0.
    connect(m_menuGrid, &grid::DataGrid::currentRowChanged, this, [this](int row) {
        if (m_loading || row == m_manager->menuRow())
            return;
        if (!m_manager->selectMenu(row))
            m_menuGrid->setCurrent(m_manager->menuRow());
    });
    // The row that showEntry sets on the grid arrives while m_loading is true and is not echoed
    // back into setEntryRow.
    connect(m_entryGrid, &grid::DataGrid::currentRowChanged, this, [this](int row) {
        if (!m_loading)
            m_manager->setEntryRow(row);
    });
    // A double-click opens the designer only when Design is enabled; design() checks again for
    // calls made from outside.
    connect(m_entryGrid, &grid::DataGrid::rowDoubleClicked, this, [this] {
        if (m_manager->isEnabled(Button::Design))
            design();
    });
    connect(m_manager, &TemplateManager::entryChanged, this, &TemplateManagerWindow::showEntry);
    connect(m_manager, &TemplateManager::stateChanged, this, &TemplateManagerWindow::updateStates);
    connect(m_manager, &TemplateManager::entriesReloaded, this, &TemplateManagerWindow::rebuildTestMenu);

    // The signals above were connected after open(), so the state open() produced is pushed to the
    // widgets by hand.
    m_menuGrid->setCurrent(m_manager->menuRow());
    rebuildTestMenu();
    showEntry();
    updateStates();
}

TemplateManagerWindow::~TemplateManagerWindow() = default;

void TemplateManagerWindow::setPrintData(PrintDataProvider provider)
{
    // A copy stays here for the designer's print data; the same provider goes to the manager,
    // where it becomes the SourcesProvider behind Test.
    m_provider = provider;
    m_manager->setSourcesProvider(std::move(provider));
}

// Fills every editor from the chosen entry's record; with no entry (row -1) each editor is
// cleared. m_loading stays set throughout, so no value written here goes back into the manager.
void TemplateManagerWindow::showEntry()
{
    m_loading = true;
    const int row = m_manager->entryRow();
    if (row >= 0 && m_entryGrid->currentRow() != row)
        m_entryGrid->setCurrent(row);
    const bool has = row >= 0;
    auto value
        = [&](const char* field) { return has ? m_manager->entries().value(row, QLatin1String(field)).toString() : QString(); };
    m_caption->setText(value("mniCaption"));
    // The stored hot key is trimmed and upper-cased before lookup; a value not in hotkeys() gives
    // -1, which qMax turns into the first, empty item. Example: " b " finds "B", while "D", absent
    // from the list, shows empty.
    m_hotkey->setCurrentIndex(qMax(0, int(m_hotkey->findText(value("mniHotkey").trimmed().toUpper()))));
    m_fileName->setText(value("mniFr3Name"));
    // The memo is replaced only when its text differs, so its cursor is not reset needlessly.
    if (m_memo->toPlainText() != value("mniFr3Memo"))
        m_memo->setPlainText(value("mniFr3Memo"));
    // The mniCurrent column may be absent from the entries record set; then the box stays
    // unchecked.
    m_current->setChecked(has && m_manager->entries().fieldIndex(QStringLiteral("mniCurrent")) >= 0
        && m_manager->entries().value(row, QStringLiteral("mniCurrent")).toBool());
    m_loading = false;
}

// Each toolbar action follows isEnabled for its button. The editors are editable only in the edit
// state with an entry chosen, and the menu grid is disabled while editing, matching selectMenu's
// refusal; the editors are then reloaded from the record.
void TemplateManagerWindow::updateStates()
{
    for (const ButtonSpec& b : kButtons)
        action(QLatin1String(b.name))->setEnabled(m_manager->isEnabled(b.button));
    const bool editable = m_manager->areEditorsEditable() && m_manager->entryRow() >= 0;
    m_caption->setReadOnly(!editable);
    m_hotkey->setEnabled(editable);
    m_memo->setReadOnly(!editable);
    m_current->setEnabled(editable);
    m_load->setEnabled(editable); // only while New is off
    m_menuGrid->setEnabled(!m_manager->isEditing());
    showEntry();
}

void TemplateManagerWindow::rebuildTestMenu()
{
    // The actions added below are created by the menu and owned by it, so clear() deletes them
    // together with their connections.
    m_testMenu->clear();
    for (const TemplateManager::TestItem& item : m_manager->testItems()) {
        QAction* a = m_testMenu->addAction(item.caption);
        a->setObjectName(item.name);
        // Only the mniID is captured, since the item list is rebuilt whenever the entries are
        // reloaded.
        const int id = item.mniID;
        connect(a, &QAction::triggered, this, [this, id] {
            m_manager->test(id, [this](PreparedReport report) {
                // Each test opens its own modeless preview, owned by the page and deleted when
                // closed.
                auto* window = new PreviewWindow(std::move(report), m_messages, this);
                window->setAttribute(Qt::WA_DeleteOnClose);
                window->show();
            });
        });
    }
}

void TemplateManagerWindow::design()
{
    // Works on the entry chosen now; that row is also where a template saved in the designer is
    // written.
    const int row = m_manager->entryRow();
    if (!m_manager->isEnabled(Button::Design) || row < 0)
        return;
    const QString caption = m_manager->entryCaption(row);
    const QByteArray xml = m_manager->entryTemplate(row);
    ReportTemplate reportTemplate;
    // A template that is empty or only whitespace counts as none; one that fails to parse is
    // reported and the designer is not opened.
    if (!xml.trimmed().isEmpty()) {
        try {
            reportTemplate = ReportTemplate::fromXml(xml);
        } catch (const ReportError& e) {
            const QString file = m_manager->entryFileName(row);
            // Example: caption 发货单 with file a.lrx gives 报表“发货单”（a.lrx）无法打开：… ; with no file name
            // the parenthesised part is left out.
            m_messages.error(QStringLiteral("报表“%1”%2无法打开：%3")
                                 .arg(caption, file.isEmpty() ? QString() : QStringLiteral("（%1）").arg(file), e.message()));
            return;
        }
    }

    // Modal: exec() below blocks until the designer is closed, and the window lives on this stack
    // frame.
    DesignerWindow window(m_messages, this);
    if (xml.trimmed().isEmpty()) {
        // With no stored template, the designer's new report is taken and named after the entry's
        // caption.
        window.designer()->document().newReport();
        reportTemplate = window.designer()->document().reportTemplate();
        reportTemplate.name = caption;
    }
    if (m_about)
        window.setAboutHandler(m_about);
    if (m_provider) {
        // Every listed menu's PrintID and name are offered, so the designer can prepare the
        // template against another menu's data.
        QList<QPair<int, QString>> menus;
        for (int r = 0; r < m_manager->menus().recordCount(); ++r)
            menus.append({m_manager->menus().value(r, QStringLiteral("PrintID")).toInt(),
                m_manager->menus().value(r, QStringLiteral("PrintName")).toString()});
        window.setPrintData(menus, m_provider);
    }
    // Saved in the designer, the template goes straight back into this entry.
    window.designer()->openStored(
        reportTemplate, [this, row](const QByteArray& bytes) { m_manager->storeTemplate(row, bytes); },
        QStringLiteral("%1 - %2").arg(m_manager->menuName(), caption));
    // Preselects the print data of the menu the entry belongs to.
    if (m_provider)
        window.choosePrintData(m_manager->printId());
    window.setWindowState(Qt::WindowMaximized);
    // The hook sees the fully set-up window just before it is shown.
    if (m_designerHook)
        m_designerHook(window);
    window.exec();
    // The record set may have changed while the designer was open, so the editors are reloaded.
    showEntry();
}

} // namespace lumeno::reports
