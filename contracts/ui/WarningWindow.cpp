/*
 * Builds the contract-warning dialog as three tabs that share one WarningBoard. 详情 is a
 * ContractSheetWidget on a warnings ContractSheet with its grid hidden. 队列 shows the board's
 * queue. 查询 shows the board's found rows for the criteria typed into column editors, date editors
 * and two tristate boxes. Choosing a row in either grid calls showWarning, which points the detail
 * sheet at that row's contract and warning unless the sheet is editing. Finishing a warning, or
 * leaving edit mode, reads the queue again, and database errors from reading or searching are
 * shown as messages instead of escaping.
 */
#include "contracts/ui/WarningWindow.h"

#include "contracts/model/ContractSheet.h"
#include "contracts/ui/ContractSheetWidget.h"
#include "kernel/db/DbError.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/FormParts.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/Messages.h"
#include "quotes/model/DocumentKind.h"
#include "quotes/search/CriteriaPanel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::contracts {

using forms::EditorSpec;

namespace {

// The lowest date every criteria editor accepts. An editor left here shows blank and means no
// criterion, and runSearch turns it into a null QDate.
const QDate kNoDate(1900, 1, 1);

// Maps a tristate box to a search filter: checked gives true, unchecked gives false, and partly
// checked gives nullopt, meaning either value matches.
std::optional<bool> triState(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked:
        return true;
    case Qt::Unchecked:
        return false;
    default:
        return std::nullopt;
    }
}

} // namespace

// Builds all three pages, wires both grids to the detail page, then reads the queue and opens on
// the page that fits it.
WarningWindow::WarningWindow(forms::FormServices services, std::function<void(const QString&)> openContract, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_openContract(std::move(openContract))
{
    setObjectName(QStringLiteral("TfrmPactWarning"));
    setWindowTitle(QStringLiteral("合同预警"));
    resize(1100, 680);
    // Both grids below are bound to this board's queue and found record sets, so the board has to
    // exist before either grid is made.
    m_board = new WarningBoard(m_services.db, m_services.session, m_services.noAuthority, this);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("rzpgcntrl1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pages);

    // 详情: the warning sheet on the chosen warning, without its grid and without New and Delete
    auto* sheet = new ContractSheet(
        SheetKind::warnings(), m_services.db, m_services.session, m_services.messages, m_services.noAuthority);
    m_detail = new ContractSheetWidget(sheet, m_services, {}, m_pages);
    m_detail->grid()->hide();
    QToolBar* bar = m_detail->toolbar();
    QAction* close = new QAction(QIcon::fromTheme(QStringLiteral("window-close")), QStringLiteral("关闭 &C"), bar);
    close->setObjectName(QStringLiteral("btnCancelPpr"));
    // Close is inserted before the first existing action so it leads the toolbar. On an empty
    // toolbar value(0) yields nullptr, and insertAction then appends.
    bar->insertAction(bar->actions().value(0), close);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    // A single warning chosen from the other pages has no use for record navigation, New, Delete,
    // print or export. Names the widget does not have are skipped.
    for (const char* hidden : {"btnNewPw", "btnDelPw", "btnPriorPw", "btnNextPw", "btnPrintPw", "btnExpPw"})
        if (QAction* a = m_detail->action(QLatin1String(hidden)))
            a->setVisible(false);
    QAction* finish = bar->addAction(QIcon::fromTheme(QStringLiteral("task-complete")), QStringLiteral("完成 &W"));
    finish->setObjectName(QStringLiteral("btnFinishPw"));
    QAction* jump = bar->addAction(QIcon::fromTheme(QStringLiteral("go-jump")), QStringLiteral("转到合同 &G"));
    jump->setObjectName(QStringLiteral("btnGotoPact"));
    // Finish follows the sheet's own finish permission. Jumping needs a sheet that is not editing,
    // a current row and an openContract callback.
    auto states = [this, finish, jump] {
        finish->setEnabled(detail().actions().finish);
        jump->setEnabled(!detail().isEditing() && detail().current() >= 0 && m_openContract);
    };
    connect(sheet, &ContractSheet::stateChanged, this, states);
    // The queue is read again only when finish reports success, because a finished warning may no
    // longer be due.
    connect(finish, &QAction::triggered, this, [this] {
        if (detail().finish())
            readQueue();
    });
    connect(jump, &QAction::triggered, this, [this] {
        const QString code = detail().contractCode();
        if (code.isEmpty() || !m_openContract)
            return;
        // the contract editor opens here as from its own command: with its right, logged
        if (m_services.noAuthority && m_services.noAuthority(quotes::DocumentKind::contract().moduleCode, true))
            return;
        // The dialog is accepted before the callback runs, and a refused right returns before
        // either happens.
        accept();
        m_openContract(code);
    });
    // a change saved may take the warning off the queue
    connect(sheet, &ContractSheet::stateChanged, this, [this, wasEditing = false]() mutable {
        // wasEditing lives in this connection and holds the previous state, so the queue is reread
        // only on the change from editing to not editing, not on every stateChanged.
        if (wasEditing && !detail().isEditing())
            readQueue();
        wasEditing = detail().isEditing();
    });
    m_pages->addTab(m_detail, QStringLiteral("详情"));

    // 队列
    auto* queuePage = new QWidget(m_pages);
    auto* queueLayout = new QVBoxLayout(queuePage);
    m_queueGrid = new grid::DataGrid(queuePage);
    m_queueGrid->setObjectName(QStringLiteral("dbgrdhTPactWarning"));
    m_queueGrid->setRecordSet(&m_board->queue());
    forms::applyGrid(m_queueGrid, m_services, 33);
    quotes::showTextWhileEmpty(m_queueGrid, m_board->queue(), QStringLiteral("当前没有到期的合同预警"));
    queueLayout->addWidget(m_queueGrid);
    m_pages->addTab(queuePage, QStringLiteral("队列"));

    // 查询
    auto* searchPage = new QWidget(m_pages);
    auto* searchLayout = new QVBoxLayout(searchPage);
    QToolBar* searchBar = forms::makeFormToolbar(searchPage, QStringLiteral("rztlbr3"));
    QHash<QString, QAction*> searchActions;
    connect(forms::toolAction(searchBar, searchActions, QStringLiteral("查询 &F"), "btnFindPw", "edit-find"), &QAction::triggered,
        this, &WarningWindow::runSearch);
    connect(forms::toolAction(searchBar, searchActions, QStringLiteral("显示 &V"), "btnViewPw", "document-preview"),
        &QAction::triggered, this, [this] {
            showWarning(m_board->found(), m_searchGrid->currentRow());
            m_pages->setCurrentIndex(0);
        });
    connect(forms::toolAction(searchBar, searchActions, QStringLiteral("关闭 &C"), "btnClosePw", "window-close"),
        &QAction::triggered, this, &QDialog::reject);
    searchLayout->addWidget(searchBar);
    m_criteria = new forms::FormEditors(m_services.db, QStringLiteral("TPactWarning"), this);
    auto* criteria = new QWidget(searchPage);
    auto* grid = new QGridLayout(criteria);
    auto combo = [](const char* column, const char* caption, const char* list) {
        // Combo criteria take their choices from the named list type.
        EditorSpec s{QLatin1String(column), QString::fromUtf8(caption), EditorSpec::Combo, EditorSpec::OtherWithKeys};
        s.listType = QString::fromUtf8(list);
        return s;
    };
    auto text = [](const char* column, const char* caption) {
        return EditorSpec{QLatin1String(column), QString::fromUtf8(caption), EditorSpec::Text};
    };
    const QList<EditorSpec> specs = {text("PwACode", "预警编号："), text("QuoACode", "合同编号："),
        combo("PwType", "预警类别：", "预警类别"), text("PwTitle", "预警主题："), combo("PwDept", "责任部门：", "部门资料"),
        combo("PwDeptMen", "责任人：", "雇员资料"), combo("PwProcess", "处理进程：", "处理进程"), text("PwMaker", "制单人："),
        text("PwUpDateMen", "修改人："), text("PwContent", "预警内容：")};
    // Criteria fill a grid four label-editor pairs wide: a pair takes columns col*2 and col*2+1,
    // and the row advances when col reaches 4. For example, the fifth spec, PwDept, lands on row 1
    // in columns 0 and 1.
    int row = 0, col = 0;
    for (const EditorSpec& s : specs) {
        grid->addWidget(new QLabel(s.caption, criteria), row, col * 2);
        grid->addWidget(m_criteria->create(s, criteria), row, col * 2 + 1);
        if (++col == 4)
            ++row, col = 0;
    }
    // date ranges: two editors on one column, so they stand outside the column-keyed editors
    struct DateCriterion {
        const char* key;
        const char* objectName;
        const char* caption;
    };
    const DateCriterion dates[] = {{"validFrom", "dtpSPwBDate", "有效日期："}, {"validTo", "dtpSPwEDate", "至"},
        {"madeFrom", "dtpSPwDate", "制单日期始于："}, {"madeTo", "dtpSPwDate2", "制单日期止于："},
        {"modifiedFrom", "dtpSPwUpDate", "修改日期始于："}, {"modifiedTo", "dtpSPwUpDate2", "修改日期止于："}};
    // The date editors continue where the text editors stopped. Ten specs leave row 2 at col 2, so
    // validFrom and validTo finish that row and madeFrom starts row 3.
    for (const DateCriterion& d : dates) {
        auto* edit = new QDateEdit(criteria);
        edit->setObjectName(QLatin1String(d.objectName));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setMinimumDate(kNoDate);
        edit->setSpecialValueText(QStringLiteral(" ")); // the minimum shows empty: no criterion
        // Starting at the minimum makes every date editor blank, so no date bounds a search until
        // one is picked.
        edit->setDate(kNoDate);
        m_dates.insert(QLatin1String(d.key), edit);
        grid->addWidget(new QLabel(QString::fromUtf8(d.caption), criteria), row, col * 2);
        grid->addWidget(edit, row, col * 2 + 1);
        if (++col == 4)
            ++row, col = 0;
    }
    // Every editor is made editable and blank, so an untouched one reads as an empty string in
    // runSearch.
    for (const QString& column : m_criteria->columns()) {
        m_criteria->setReadOnly(column, false);
        m_criteria->setValue(column, QVariant()); // no criterion until one is typed
    }
    m_overAll = new QCheckBox(QStringLiteral("全局预警"), criteria);
    m_overAll->setObjectName(QStringLiteral("chkSPwOverAll"));
    m_finished = new QCheckBox(QStringLiteral("完成"), criteria);
    m_finished->setObjectName(QStringLiteral("chkSPwFinish"));
    for (QCheckBox* box : {m_overAll, m_finished}) {
        box->setTristate(true);
        // Partly checked is the starting state, so neither box filters until the user sets it.
        box->setCheckState(Qt::PartiallyChecked); // either
    }
    // The boxes take the row after the last date pair. With ten specs and six dates that is row 4,
    // columns 1 and 2.
    grid->addWidget(m_overAll, row, col * 2 + 1);
    grid->addWidget(m_finished, row, col * 2 + 2);
    searchLayout->addWidget(criteria);
    m_searchGrid = new grid::DataGrid(searchPage);
    m_searchGrid->setObjectName(QStringLiteral("dbgrdhSTPactWarning"));
    m_searchGrid->setRecordSet(&m_board->found());
    forms::applyGrid(m_searchGrid, m_services, 33);
    m_searchGrid->setFirstRowCurrentOnReset(true); // 详情 and 转到合同 act on the first found at once
    quotes::showTextWhileEmpty(m_searchGrid, m_board->found(), QStringLiteral("当前条件下没有查询到任何结果"));
    searchLayout->addWidget(m_searchGrid, 1);
    m_pages->addTab(searchPage, QStringLiteral("查询"));

    // a row chosen in either list is the one "详情" shows; a double click goes there
    connect(m_queueGrid, &grid::DataGrid::currentRowChanged, this, [this](int r) { showWarning(m_board->queue(), r); });
    connect(m_searchGrid, &grid::DataGrid::currentRowChanged, this, [this](int r) { showWarning(m_board->found(), r); });
    // Only the page changes here. The row shown is the one that currentRowChanged last passed to
    // showWarning.
    for (grid::DataGrid* g : {m_queueGrid, m_searchGrid})
        connect(g->view(), &QAbstractItemView::doubleClicked, this, [this] { m_pages->setCurrentIndex(0); });

    // The queue is read before the first page is chosen, because that choice depends on its record
    // count.
    readQueue();
    // Called directly so that Finish and Jump reflect the sheet before any stateChanged arrives.
    states();
    m_pages->setCurrentIndex(m_board->queue().recordCount() > 0 ? 1 : 0);
    if (m_board->queue().recordCount() > 0) {
        // showWarning is also called directly, so the first detail does not depend on setCurrent
        // emitting currentRowChanged.
        m_queueGrid->setCurrent(0);
        showWarning(m_board->queue(), 0);
    }
}

WarningWindow::~WarningWindow() = default;

ContractSheet& WarningWindow::detail()
{
    return m_detail->sheet();
}

// Reopens the board's queue. A DbError is shown as an error message and not rethrown, so the
// constructor and the finish and save paths carry on.
void WarningWindow::readQueue()
{
    try {
        m_board->openQueue();
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
}

// Gathers every criterion into a WarningCriteria and asks the board to fill its found set, which
// the search grid shows. Text criteria are read only for the columns WarningBoard::textColumns
// lists.
void WarningWindow::runSearch()
{
    WarningCriteria c;
    for (const QString& column : WarningBoard::textColumns())
        c.text.insert(column, m_criteria->value(column).toString());
    // An editor left at kNoDate yields a null QDate, meaning no bound. Any later date is passed as
    // it is.
    auto date = [this](const char* key) {
        const QDate d = m_dates.value(QLatin1String(key))->date();
        return d > kNoDate ? d : QDate();
    };
    c.validFrom = date("validFrom");
    c.validTo = date("validTo");
    c.madeFrom = date("madeFrom");
    c.madeTo = date("madeTo");
    c.modifiedFrom = date("modifiedFrom");
    c.modifiedTo = date("modifiedTo");
    // Each box gives true, false or nullopt through triState.
    c.overAll = triState(m_overAll);
    c.finished = triState(m_finished);
    try {
        m_board->search(c);
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
}

// Ignored while the detail is editing, so typed changes are not replaced. Also ignored for a row
// outside 0 to recordCount-1, such as a negative one.
void WarningWindow::showWarning(db::RecordSet& rows, int row)
{
    if (detail().isEditing() || row < 0 || row >= rows.recordCount())
        return;
    // The row's contract is set and loaded first, then locate looks for the row's PwID among the
    // rows just loaded.
    detail().setContract(rows.value(row, QStringLiteral("QuoACode")).toString(), true);
    detail().load();
    detail().locate(rows.value(row, QStringLiteral("PwID")));
}

} // namespace lumeno::contracts
