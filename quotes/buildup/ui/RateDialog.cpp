/*
 * Builds a two-page dialog over a RateSets model: a toolbar and data grid listing the rate sets,
 * and a table of caption, formula and source editors for each numbered line. The model is opened
 * first. The grid and editors then push user input into the model: current row, caption values and
 * toolbar commands. The model's stateChanged and captionsChanged signals come back into
 * updateState and showCaptions, which refresh enabled actions and editor texts. In selection mode
 * the model's selected signal is passed on as rateSetChosen, and the dialog is accepted.
 */
#include "quotes/buildup/ui/RateDialog.h"

#include "kernel/grid/ApplyGridConfig.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/windows/PrintGrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::quotes::buildup {

RateDialog::RateDialog(
    db::Database& db, Messages& messages, RateSets::AuthorityCheck noAuthority, bool selectionMode, QWidget* parent)
    : QDialog(parent)
    , m_messages(messages)
    , m_sets(db, messages, std::move(noAuthority), selectionMode)
    , m_pages(new QTabWidget(this))
{
    setObjectName(QStringLiteral("TfrmFjCalc"));
    setWindowTitle(QStringLiteral("附加费用设定"));
    // The model is opened before the pages are built, so buildRatePage attaches the grid to a
    // record set that has already been read.
    m_sets.open();
    m_pages->addTab(buildRatePage(), QStringLiteral("费率"));
    m_pages->addTab(buildFormulaPage(), QStringLiteral("公式及界面"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // The grid configuration is applied only here, because m_grid stays null until buildRatePage
    // has run in the addTab call above.
    grid::ApplyGridConfig(db, m_grid, 35);
    connect(&m_sets, &RateSets::stateChanged, this, &RateDialog::updateState);
    connect(&m_sets, &RateSets::captionsChanged, this, &RateDialog::showCaptions);
    // Selection ends the dialog: the chosen CID is passed on first, then accept() closes the
    // dialog with an Accepted result.
    connect(&m_sets, &RateSets::selected, this, [this](const QVariant& cid) {
        Q_EMIT rateSetChosen(cid);
        accept();
    });
    // The connections above were made after open(), so nothing the model signalled while opening
    // reached this dialog; these two calls bring the toolbar and the caption editors up to date
    // once.
    updateState();
    showCaptions();
    resize(980, 560);
}

RateDialog::~RateDialog() = default;

QWidget* RateDialog::buildRatePage()
{
    auto* page = new QWidget(this);
    auto* bar = new QToolBar(page);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Adds a text action to the toolbar and gives the toolbar's widget for it an object name, so
    // each button can be found by name; the action is returned for the connections below.
    auto button = [bar](const QString& name, const QString& text) {
        QAction* a = bar->addAction(text);
        bar->widgetForAction(a)->setObjectName(name);
        return a;
    };
    m_select = button(QStringLiteral("btnSelect"), QStringLiteral("选择&R"));
    // The separator is kept so that updateState can hide it together with the select button
    // outside selection mode.
    m_selectSeparator = bar->addSeparator();
    m_new = button(QStringLiteral("btnNew"), QStringLiteral("新增&A"));
    m_edit = button(QStringLiteral("btnEdit"), QStringLiteral("编辑&E"));
    m_delete = button(QStringLiteral("btnDel"), QStringLiteral("删除&D"));
    m_save = button(QStringLiteral("btnSave"), QStringLiteral("保存&S"));
    m_print = button(QStringLiteral("btnPrint"), QStringLiteral("打印 &P"));
    m_export = button(QStringLiteral("btnExport"), QStringLiteral("导出 &E"));
    QAction* quit = button(QStringLiteral("btnQuit"), QStringLiteral("退出&C"));

    m_grid = new grid::DataGrid(page);
    m_grid->setObjectName(QStringLiteral("dbgrdhDicCalc"));
    m_grid->setRecordSet(&m_sets.sets());
    auto* note = new QGroupBox(QStringLiteral("【说明】"), page);
    auto* noteText
        = new QLabel(QStringLiteral("1、用户可以自建费率条目；2、费率中的“名称”可以自定义；3、第一个被选择的费率则为默认值，"
                                    "新建报价项目时，即被自动引用到报价中；4、双击某费率项目即完成选择操作。"),
            note);
    noteText->setWordWrap(true);
    (new QVBoxLayout(note))->addWidget(noteText);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(note);

    connect(m_grid, &grid::DataGrid::currentRowChanged, &m_sets, &RateSets::setCurrent);
    connect(m_grid, &grid::DataGrid::rowDoubleClicked, this, [this](int row) {
        if (!m_sets.isSelectionMode())
            return; // outside selection mode a double click does nothing
        // The double-clicked row is made current before select(), so the choice is that row and
        // not the one current before the click.
        m_sets.setCurrent(row);
        m_sets.select();
    });
    connect(m_select, &QAction::triggered, &m_sets, &RateSets::select);
    connect(m_new, &QAction::triggered, &m_sets, &RateSets::newSet);
    connect(m_edit, &QAction::triggered, &m_sets, &RateSets::edit);
    connect(m_delete, &QAction::triggered, &m_sets, &RateSets::remove);
    connect(m_save, &QAction::triggered, this, [this] {
        // Any cell edit still open in the grid is committed first, so the value being typed
        // reaches the record set before the model saves.
        m_grid->commitEdit();
        m_sets.save();
    });
    connect(m_print, &QAction::triggered, this, [this] {
        // Print and export are checked against the model again at click time, in addition to the
        // enabled state set by updateState.
        if (m_sets.mayPrint())
            windows::PrintGrid(*m_grid, QString::fromUtf8(RateSets::kTitle), this);
    });
    connect(m_export, &QAction::triggered, this, [this] {
        if (m_sets.mayExport())
            windows::ExportShownGrid(m_messages, *m_grid, QString::fromUtf8(RateSets::kTitle), this);
    });
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    return page;
}

QWidget* RateDialog::buildFormulaPage()
{
    auto* page = new QWidget(this);
    auto* table = new QGridLayout;
    const QStringList heads{QStringLiteral("序  号"), QStringLiteral("数值代码"), QStringLiteral("名      称"),
        QStringLiteral("计  算  公  式"), QStringLiteral("费率代码"), QStringLiteral("部分计算公式显示")};
    for (int c = 0; c < heads.size(); ++c)
        table->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(heads[c]), page), 0, c);
    // Creates a line editor named "edt" plus the column and registers it in m_captionEditors under
    // that column, which showCaptions and captionEditor() read. Only textEdited, which is user
    // typing, writes into the model, so showCaptions setting a text does not loop back.
    auto editor = [this, page](const QString& column) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QStringLiteral("edt") + column);
        m_captionEditors.insert(column, e);
        connect(e, &QLineEdit::textEdited, this, [this, column](const QString& text) { m_sets.setCaptionValue(column, text); });
        return e;
    };
    for (int n = 1; n <= kLines; ++n) {
        table->addWidget(new QLabel(QStringLiteral("(%1)").arg(n), page), n, 0);
        table->addWidget(new QLabel(amountColumn(n), page), n, 1);
        table->addWidget(editor(captionColumn(n)), n, 2);
        if (n == 1 || n == 4) {
            table->addWidget(
                new QLabel(n == 1 ? QStringLiteral("承继元件合计金额") : QStringLiteral("手工录入此金额"), page), n, 3);
        } else {
            table->addWidget(editor(formulaColumn(n)), n, 3);
            table->addWidget(editor(sourceColumn(n)), n, 5);
        }
        // The label in the rate code column appears only for line numbers listed in kShownRates.
        for (int r : kShownRates)
            if (r == n)
                table->addWidget(new QLabel(QStringLiteral("pp%1").arg(n), page), n, 4);
    }
    table->setColumnStretch(3, 2);
    table->setColumnStretch(2, 1);
    table->setColumnStretch(5, 1);
    auto* note = new QGroupBox(QStringLiteral("【说明】"), page);
    (new QVBoxLayout(note))
        ->addWidget(
            new QLabel(QStringLiteral("1、公式必须为英文半角字符；2、“名称”及“部分计算公式显示”可以自动引用至报表中。"), note));
    auto* defaults = new QPushButton(QStringLiteral("默认"), page);
    defaults->setObjectName(QStringLiteral("btnDefault"));
    auto* confirm = new QPushButton(QStringLiteral("确定"), page);
    confirm->setObjectName(QStringLiteral("btnOk"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(defaults);
    buttons->addWidget(confirm);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(table);
    layout->addStretch();
    layout->addLayout(buttons);
    connect(defaults, &QPushButton::clicked, &m_sets, &RateSets::restoreDefaults);
    connect(confirm, &QPushButton::clicked, &m_sets, &RateSets::confirm);
    return page;
}

void RateDialog::updateState()
{
    const RateSetActions a = m_sets.actions();
    // The select button and its separator are shown only in selection mode; the other actions and
    // grid editing follow the flags from the model.
    m_select->setVisible(m_sets.isSelectionMode());
    m_selectSeparator->setVisible(m_sets.isSelectionMode());
    m_select->setEnabled(a.select);
    m_new->setEnabled(a.newSet);
    m_edit->setEnabled(a.edit);
    m_delete->setEnabled(a.remove);
    m_save->setEnabled(a.save);
    m_print->setEnabled(a.print);
    m_export->setEnabled(a.exportSets);
    m_grid->setEditing(a.gridEditable);
}

void RateDialog::showCaptions()
{
    // Only editors whose text differs are written. The editor the user is typing in already
    // matches the model, so its cursor position is not reset by setText.
    for (auto it = m_captionEditors.cbegin(); it != m_captionEditors.cend(); ++it)
        if (it.value()->text() != m_sets.captionValue(it.key()).toString())
            it.value()->setText(m_sets.captionValue(it.key()).toString());
}

} // namespace lumeno::quotes::buildup
