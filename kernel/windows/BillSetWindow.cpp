/*
 * Shows the DicBill numbering rules in a grid bound to a RecordSet and edits them in place: Edit
 * makes the records and grid editable, Save checks every rule against the account schema and
 * writes the pending changes, and only a successful save returns to reading. Print and export work
 * on the grid as shown.
 */
#include "kernel/windows/BillSetWindow.h"

#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/forms/ui/ProgressDialog.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"
#include "kernel/windows/PrintGrid.h"

#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::windows {

using namespace lumeno::db;

BillSetWindow::BillSetWindow(WindowContext context, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_rules(std::make_unique<RecordSet>(m_context.db))
{
    setObjectName(QStringLiteral("frmBillSet"));
    setWindowTitle(QStringLiteral("单据设置"));
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("rztlbr1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        QAction* a = toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    m_edit = add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit");
    m_save = add(QStringLiteral("保存 &S"), "btnSave", "document-save");
    connect(m_edit, &QAction::triggered, this, &BillSetWindow::edit);
    connect(m_save, &QAction::triggered, this, &BillSetWindow::save);
    connect(add(QStringLiteral("打印 &P"), "btnPrint", "document-print"), &QAction::triggered, this, &BillSetWindow::print);
    // Edit already has E, so the accelerator pass gives this action no Alt key.
    connect(
        add(QStringLiteral("导出 &E"), "btnExport", "document-export"), &QAction::triggered, this, &BillSetWindow::exportRules);
    // Close calls reject() and does not apply pending changes.
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, &QDialog::reject);

    // The rules are read ordered by BillID, and updates go back to DicBill.
    m_rules->setQuery(QStringLiteral("SELECT * FROM DicBill ORDER BY BillID"));
    m_rules->setBaseTable(QStringLiteral("DicBill"));
    m_rules->setPacketRecords(0);
    m_rules->open();

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhBillSet"));
    m_grid->setCommonLook(true);
    m_grid->setRecordSet(m_rules.get());
    QList<grid::GridColumnLayout> columns;
    const QList<QPair<const char*, const char*>> spec = {{"BillID", "序号"}, {"BillCaption", "单据名称"},
        {"BillTableName", "表格名"}, {"BillRecNoField", "编号字段"}, {"BillPrefix1", "前缀1"}, {"BillPrefix2", "前缀2"},
        {"BillDateLenght", "日期长度"}, {"BillNumLenght", "序列长度"}, {"BillDigital", "小数位数"}};
    for (const auto& [field, caption] : spec) {
        grid::GridColumnLayout c;
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        // The three text columns get width 110, the others 70.
        c.width = c.fieldName == u"BillCaption" || c.fieldName == u"BillTableName" || c.fieldName == u"BillRecNoField" ? 110 : 70;
        columns << c;
    }
    m_grid->setColumns(columns);
    grid::GridFlags flags = m_grid->flags();
    flags.showRecNo = true;
    m_grid->setFlags(flags);

    auto* warning = new QLabel(QStringLiteral("警告：请谨慎修改上述内容，轻微的不当修改也可能直接导致系统瘫痪！"), this);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setStyleSheet(QStringLiteral("color: #C0504D;"));

    auto* pages = new QTabWidget(this);
    auto* main = new QWidget(pages);
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->addWidget(m_grid, 1);
    mainLayout->addWidget(warning);
    pages->addTab(main, QStringLiteral("单据设置"));
    // The explanation page stays hidden, as designed; it documents the date part kinds.
    auto* notes = new QWidget;
    auto* notesLayout = new QVBoxLayout(notes);
    const QStringList kinds = {QStringLiteral("没有日期段"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("yyyymmdd"),
        QStringLiteral("yy-mm-dd"), QStringLiteral("yymmdd"), QStringLiteral("yyyy-mm"), QStringLiteral("yyyymm"),
        QStringLiteral("yy-mm"), QStringLiteral("yymm")};
    for (int i = 0; i < kinds.size(); ++i)
        notesLayout->addWidget(new QRadioButton(QString::number(i) + QStringLiteral("：") + kinds[i], notes));
    notes->setObjectName(QStringLiteral("tsNotes"));
    notes->setParent(this);
    notes->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    // Installed after the toolbar has all its actions, since only actions present now get a
    // letter.
    lumeno::ui::installAccelerators(this, toolbar);
    layout->addWidget(pages);
    resize(900, 500);
    // The window opens read-only: Edit on, Save off.
    setEditing(false);
}

BillSetWindow::~BillSetWindow() = default;

void BillSetWindow::setEditing(bool on)
{
    // Action states, record set and grid are switched together so Save is only enabled while the
    // records accept changes.
    m_editing = on;
    m_edit->setEnabled(!on);
    m_save->setEnabled(on);
    m_rules->setReadOnly(!on);
    m_grid->setEditing(on);
}

void BillSetWindow::edit()
{
    setEditing(true);
}

bool BillSetWindow::save()
{
    // A rule names the table and field it numbers; both must exist, or New would fail later.
    const Schema& schema = Schema::account();
    // Every record is checked before anything is written; the first bad row stops the save, shown
    // 1-based, so record 0 is reported as row 1, and editing stays on.
    for (int r = 0; r < m_rules->recordCount(); ++r) {
        const QString table = m_rules->value(r, QStringLiteral("BillTableName")).toString();
        const QString field = m_rules->value(r, QStringLiteral("BillRecNoField")).toString();
        if (!schema.hasColumn(table, field)) {
            m_context.messages.information(QStringLiteral("第%1行的表格名或编号字段不存在：%2.%3").arg(r + 1).arg(table, field));
            return false;
        }
    }
    try {
        // A DbError leaves editing on, so the user can correct the rows and save again.
        m_rules->applyUpdates();
    } catch (const DbError& e) {
        m_context.messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    // Only a successful write returns the window to reading.
    setEditing(false);
    return true;
}

void BillSetWindow::exportRules()
{
    // Both print and export are handed the grid itself, with a title for the output.
    ExportShownGrid(m_context.messages, *m_grid, QStringLiteral("单据配置列表"), this);
}

void BillSetWindow::print()
{
    PrintGrid(*m_grid, QStringLiteral("单据设置列表"), this);
}

} // namespace lumeno::windows
