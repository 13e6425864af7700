/*
 * Builds the screen for one ContractSheet: a toolbar whose actions call the sheet, a print menu, a
 * DataGrid over the sheet's RecordSet and a panel of editors, with the grid and panel in a
 * vertical splitter. Data flows both ways through signals. The sheet's stateChanged and
 * currentChanged drive updateState and showRow, while editor edits go to ContractSheet::setValue
 * and grid row moves go to setCurrent. m_syncing stops showRow's own grid move from echoing back
 * into the sheet. contractSheets returns the factory the contract editor calls for a tab caption:
 * it makes a payments or a warnings sheet, joins it to the editor's controller, and returns null
 * for any other caption.
 */
#include "contracts/ui/ContractSheetWidget.h"

#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/FormExport.h"
#include "kernel/forms/ui/FormParts.h"
#include "kernel/grid/DataGrid.h"
#include "quotes/search/CriteriaPanel.h"
#include "quotes/ui/DocumentEditor.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumeno::contracts {

using forms::EditorSpec;

namespace {

// A list type makes a combo take its entries from the list of that name; a number editor gets the
// "0.##" format.
EditorSpec spec(const char* column, const char* caption, EditorSpec::Kind kind = EditorSpec::Text, const char* list = nullptr)
{
    EditorSpec s{QLatin1String(column), QString::fromUtf8(caption), kind};
    if (list) {
        s.list = EditorSpec::OtherWithKeys;
        s.listType = QString::fromUtf8(list);
    }
    if (kind == EditorSpec::Number)
        s.format = QStringLiteral("0.##");
    return s;
}

constexpr int kShownRows = 5;

// A kind is laid out as payments when it has audit columns.
bool isPayments(const SheetKind& k)
{
    return k.hasAudit();
}

} // namespace

ContractSheetWidget::ContractSheetWidget(
    ContractSheet* sheet, forms::FormServices services, const forms::ReportDatasets& extra, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_services(std::move(services))
{
    // The widget takes ownership through Qt parenting, so the sheet is deleted with it.
    m_sheet->setParent(this);
    const SheetKind& k = m_sheet->kind();
    const bool payments = isPayments(k);
    // Action names are the base name plus this suffix (e.g. "btnNewPpr"); updateState finds the
    // actions in m_actions by the same names, so both places must build them alike.
    const QString suffix = payments ? QStringLiteral("Ppr") : QStringLiteral("Pw");
    setObjectName(payments ? QStringLiteral("tsTPactPAndRs") : QStringLiteral("tsTPactWarning"));

    m_toolbar = forms::makeFormToolbar(this, payments ? QStringLiteral("rztlbr1") : QStringLiteral("rztlbr2"));
    // a sheet's own toolbar, captions beside small icons: the rows keep the height
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    auto add = [&](const QString& caption, const QString& name, const char* icon) {
        // The Latin-1 bytes live in n for the whole toolAction call that reads them.
        const QByteArray n = name.toLatin1();
        return forms::toolAction(m_toolbar, m_actions, caption, n.constData(), icon);
    };
    ContractSheet* s = m_sheet;
    connect(add(QStringLiteral("新建 &N"), QStringLiteral("btnNew") + suffix, "document-new"), &QAction::triggered, s,
        &ContractSheet::newRecord);
    connect(add(QStringLiteral("编辑 &E"), QStringLiteral("btnEdit") + suffix, "document-edit"), &QAction::triggered, s,
        &ContractSheet::edit);
    connect(add(QStringLiteral("删除 &D"), QStringLiteral("btnDel") + suffix, "edit-delete"), &QAction::triggered, s,
        &ContractSheet::remove);
    connect(
        add(QStringLiteral("保存 &S"), QStringLiteral("btnSave") + suffix, "document-save"), &QAction::triggered, this, [this] {
            if (QWidget* w = focusWidget())
                w->clearFocus(); // an editor being typed in hands its text over first
            m_sheet->save();
        });
    connect(add(QStringLiteral("取消 &C"), QStringLiteral("btnCancel") + suffix, "edit-undo"), &QAction::triggered, s,
        &ContractSheet::cancel);
    connect(add(QStringLiteral("前项 &P"), QStringLiteral("btnPrior") + suffix, "go-previous"), &QAction::triggered, s,
        &ContractSheet::prior);
    connect(add(QStringLiteral("后项 &X"), QStringLiteral("btnNext") + suffix, "go-next"), &QAction::triggered, s,
        &ContractSheet::next);
    // Only payments get an audit action; for warnings updateState finds no "btnAuditPw" and skips
    // it.
    if (payments)
        connect(add(QStringLiteral("审核 &A"), QStringLiteral("btnAudit") + suffix, "dialog-ok-apply"), &QAction::triggered, s,
            &ContractSheet::audit);
    QAction* print = add(QStringLiteral("打印 &P"), QStringLiteral("btnPrint") + suffix, "document-print");
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(payments ? QStringLiteral("pmTPactPAndRs") : QStringLiteral("pmTPactWarning"));
    print->setMenu(printMenu);
    // InstantPopup makes a click on the button open the menu at once.
    if (auto* b = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(print)))
        b->setPopupMode(QToolButton::InstantPopup);
    // The sheet's rows go out under the kind's dataset name, with the sheet's current row; extra
    // adds the contract's datasets for payments.
    forms::ReportDatasets datasets{{k.reportDataset, &s->records(), [s] { return s->current(); }}};
    datasets += extra;
    // Remembers whether the host built any menu (false with no host); updateState enables the
    // button only when this and the print right are both true.
    print->setProperty("available", m_services.host && m_services.host->buildPrintMenu(k.printId, printMenu, this, datasets));
    // The entries print contract data (one of them the whole contract): each is usable only with
    // the contract's print right, asked again (and a refusal logged) when the menu opens.
    m_printMenu = printMenu;
    connect(printMenu, &QMenu::aboutToShow, this, [this, printMenu] {
        const bool allowed = m_sheet->mayPrint();
        for (QAction* entry : printMenu->actions())
            entry->setEnabled(allowed);
        if (!allowed)
            QMetaObject::invokeMethod(printMenu, &QMenu::close, Qt::QueuedConnection);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_toolbar);

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(payments ? QStringLiteral("dbgrdhTPactPAndRs") : QStringLiteral("dbgrdhTPactWarning"));
    m_grid->setRecordSet(&s->records());
    forms::applyGrid(m_grid, m_services, k.gridId);
    m_grid->setEditing(false);
    // Five rows of the list at least, however short the screen: the panel below scrolls instead.
    QTableView* view = m_grid->view();
    // The view's minimum height is the header, five rows, the horizontal scroll bar and the frame
    // on both sides: with a 24-pixel header, 30-pixel rows, a 16-pixel bar and a 1-pixel frame, 24
    // + 150 + 16 + 2 = 192.
    view->setMinimumHeight(view->horizontalHeader()->sizeHint().height()
        + kShownRows * view->verticalHeader()->defaultSectionSize() + view->horizontalScrollBar()->sizeHint().height()
        + 2 * view->frameWidth());
    quotes::showTextWhileEmpty(m_grid, s->records(), k.emptyText);
    connect(
        add(QStringLiteral("导出 &E"), QStringLiteral("btnExp") + suffix, "document-export"), &QAction::triggered, this, [this] {
            // The right is asked again at the click, logged, before the rows the grid shows are
            // written out.
            if (m_sheet->mayExport())
                forms::exportShown(m_services.messages, m_grid, m_sheet->records(), m_sheet->kind().exportFileName, this);
        });

    // The editors are bound to the kind's table; each create below adds one column that showRow
    // and updateState walk.
    m_editors = new forms::FormEditors(m_services.db, k.table, this);
    auto* panel = new QWidget(this);
    panel->setObjectName(payments ? QStringLiteral("RzPanel1") : QStringLiteral("rzpnl3"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 2, 2, 2);
    QList<EditorSpec> specs;
    if (payments)
        specs = {spec("PprACode", "收付编号："), spec("PprDate", "制单日期：", EditorSpec::Date), spec("PprMaker", "制单员："),
            spec("PprAuditor", "审核员："), spec("PprAuditDate", "审核日期：", EditorSpec::Date),
            spec("PprType", "收付类别：", EditorSpec::Combo, "收付类别"),
            spec("PprCoin", "交易货币：", EditorSpec::Combo, "交易货币"),
            spec("PprCoinSign", "货币符号：", EditorSpec::Combo, "货币符号"),
            spec("PprPayMode", "交易方式：", EditorSpec::Combo, "付款方式"), spec("PprSJMoney", "实际金额：", EditorSpec::Number),
            spec("PprPJMoney", "票据余额：", EditorSpec::Number), spec("PprSCode", "票据编号："),
            spec("PprBankName", "银行：", EditorSpec::Combo), spec("PprBankAccount", "账户：", EditorSpec::Combo),
            spec("PprBankNo", "账号：", EditorSpec::Combo)};
    else
        specs = {spec("PwACode", "预警编号："), spec("QuoACode", "合同编号："),
            spec("PwType", "预警类别：", EditorSpec::Combo, "预警类别"), spec("PwTitle", "预警主题："),
            spec("PwBDate", "有效日期：", EditorSpec::Date), spec("PwEDate", "至", EditorSpec::Date),
            spec("PwDept", "责任部门：", EditorSpec::Combo, "部门资料"),
            spec("PwDeptMen", "责任人：", EditorSpec::Combo, "雇员资料"),
            spec("PwProcess", "处理进程：", EditorSpec::Combo, "处理进程"), spec("PwMaker", "制单人"),
            spec("PwDate", "制单日", EditorSpec::Date), spec("PwUpDateMen", "修改人"),
            spec("PwUpDate", "修改日", EditorSpec::Date)};
    // Three label/editor pairs per grid row: the label in column col*2, the editor in col*2+1. The
    // 15 payment specs fill rows 0-4 and leave row at 5. The 13 warning specs end with one pair on
    // row 4, leaving row at 4.
    const int perRow = 3;
    int row = 0, col = 0;
    for (const EditorSpec& e : std::as_const(specs)) {
        QWidget* w = m_editors->create(e, panel);
        grid->addWidget(new QLabel(e.caption, panel), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
        if (++col == perRow)
            ++row, col = 0;
    }
    // Only editor columns stretch; labels keep their natural width.
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    if (!payments) {
        auto* checks = new QHBoxLayout;
        checks->addWidget(m_editors->create(spec("PwOverAll", "全局预警", EditorSpec::Check), panel));
        checks->addWidget(m_editors->create(spec("PwFinish", "完成", EditorSpec::Check), panel));
        checks->addStretch(1);
        // The two warning check boxes take the row after the last editors (row 5) across all six
        // columns.
        grid->addLayout(checks, ++row, 0, 1, perRow * 2);
    }
    QWidget* memo = m_editors->create(
        {payments ? QStringLiteral("PprMemo") : QStringLiteral("PwContent"), QString(), EditorSpec::Memo}, panel);
    memo->setObjectName(payments ? QStringLiteral("mmoPprMemo") : QStringLiteral("mmoPwContent"));
    // Both limits reset, so the memo's size follows the layout's stretch in either direction.
    memo->setMinimumHeight(0);
    memo->setMaximumHeight(QWIDGETSIZE_MAX);
    if (payments) {
        // Spans rows 0 through row: for payments that is rows 0-5, beside every editor.
        grid->addWidget(memo, 0, perRow * 2, row + 1, 1); // at the right of the panel
        // The memo column takes twice the stretch of each editor column.
        grid->setColumnStretch(perRow * 2, 2);
    } else {
        // For warnings the memo takes row 6 across the panel, and that row gets the spare height.
        grid->addWidget(memo, ++row, 0, 1, perRow * 2); // below the panel
        grid->setRowStretch(row, 1);
    }

    // When the splitter leaves the panel less height than its editors need, the panel scrolls
    // instead of squeezing them.
    auto* panelArea = new QScrollArea(this);
    panelArea->setFrameShape(QFrame::NoFrame);
    panelArea->setWidgetResizable(true);
    panelArea->setWidget(panel);
    panelArea->setMinimumHeight(panelArea->fontMetrics().height() + 12); // a row of editors at least
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_grid);
    split->addWidget(panelArea);
    // The grid takes any extra height; the panel keeps what it is given.
    split->setStretchFactor(0, 1);
    layout->addWidget(split, 1);

    // Each change typed in an editor goes straight to the sheet's current row.
    connect(m_editors, &forms::FormEditors::edited, s, &ContractSheet::setValue);
    connect(s, &ContractSheet::currentChanged, this, &ContractSheetWidget::showRow);
    connect(s, &ContractSheet::stateChanged, this, &ContractSheetWidget::updateState);
    connect(m_grid, &grid::DataGrid::currentRowChanged, this, [this](int r) {
        // Skipped while showRow moves the grid itself, since the sheet is already on that row.
        if (!m_syncing)
            m_sheet->setCurrent(r);
    });
    showRow();
    updateState();
}

ContractSheetWidget::~ContractSheetWidget() = default;

// Fills every editor from the sheet's current row, then moves the grid to that row unless the
// sheet has none or the grid is already there.
void ContractSheetWidget::showRow()
{
    for (const QString& column : m_editors->columns())
        m_editors->setValue(column, m_sheet->value(column));
    m_syncing = true;
    if (m_sheet->current() >= 0 && m_grid->currentRow() != m_sheet->current())
        m_grid->setCurrent(m_sheet->current());
    m_syncing = false;
}

// Takes everything from the sheet's actions() and isReadOnly at once, so a stateChanged is all the
// widget needs to refresh.
void ContractSheetWidget::updateState()
{
    const SheetActions a = m_sheet->actions();
    const QString suffix = isPayments(m_sheet->kind()) ? QStringLiteral("Ppr") : QStringLiteral("Pw");
    const QList<QPair<QString, bool>> states
        = {{QStringLiteral("btnNew"), a.newRecord}, {QStringLiteral("btnEdit"), a.edit}, {QStringLiteral("btnDel"), a.remove},
            {QStringLiteral("btnSave"), a.save}, {QStringLiteral("btnCancel"), a.cancel}, {QStringLiteral("btnPrior"), a.prior},
            {QStringLiteral("btnNext"), a.next}, {QStringLiteral("btnAudit"), a.audit}, {QStringLiteral("btnExp"), a.exportList}};
    for (const auto& [name, on] : states)
        if (QAction* action = m_actions.value(name + suffix))
            action->setEnabled(on);
    if (QAction* print = m_actions.value(QStringLiteral("btnPrint") + suffix))
        print->setEnabled(a.print && print->property("available").toBool());
    if (m_printMenu)
        for (QAction* entry : m_printMenu->actions())
            entry->setEnabled(a.print);
    if (QAction* audit = m_actions.value(QStringLiteral("btnAudit") + suffix))
        audit->setText(a.auditCaption);
    for (const QString& column : m_editors->columns())
        m_editors->setReadOnly(column, m_sheet->isReadOnly(column));
    // While a row is edited the grid is disabled, so the current row cannot change under the
    // editors.
    m_grid->setEnabled(!m_sheet->isEditing());
    showRow();
}

std::function<QWidget*(const QString&, quotes::DocumentEditor&, QWidget*)> contractSheets(forms::FormServices services)
{
    return [services](const QString& caption, quotes::DocumentEditor& editor, QWidget* parent) -> QWidget* {
        // Only these two tab captions get a sheet.
        const bool payments = caption == u"收付记录";
        if (!payments && caption != u"预警")
            return nullptr;
        auto* sheet = new ContractSheet(payments ? SheetKind::payments() : SheetKind::warnings(), services.db, services.session,
            services.messages, services.noAuthority);
        quotes::DocumentController* c = &editor.controller();
        const quotes::DocumentKind& k = c->kind();
        // the contract shown, for the entries of the payment menu that print the contract
        forms::ReportDatasets contract;
        // Payments print contract data too: the header with the controller's current row, its
        // items, and its components, whose callback prepares them before printing.
        if (payments)
            contract = {{k.headerDataset, &c->headers(), [c] { return c->current(); }}, {k.itemDataset, &c->items(), {}},
                {k.componentDataset, &c->documentComponents(), {}, [c] { c->prepareDocumentComponents(); }}};
        auto* widget = new ContractSheetWidget(sheet, services, contract, parent);
        // Makes the sheet follow the editor's current contract and accept new rows only while it
        // is stored and in browse.
        attachToDocument({sheet}, *c);
        return widget;
    };
}

} // namespace lumeno::contracts
