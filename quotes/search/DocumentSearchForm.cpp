/*
 * Wraps the two finders in forms. The search page runs DocumentSearch from its criteria panel,
 * shows the results in a read-only grid and offers view, export, print and close. The fixed-size
 * locate dialog runs DocumentLocate and hands the chosen row's code to a handler before it
 * accepts. Each form owns its finder and binds its grid to the finder's own result set, so a find
 * refreshes the grid in place. The status label is rewritten after every find, whether the find
 * succeeded or not. Database errors (DbError) from a find or a partner lookup are shown through
 * the services' messages instead of passing on to the caller.
 */
#include "quotes/search/DocumentSearchForm.h"

#include "kernel/config/Lookups.h"
#include "kernel/db/DbError.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/FormExport.h"
#include "kernel/forms/ui/FormParts.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/ui/KeyComboBox.h"
#include "masters/ui/MasterForms.h"
#include "quotes/search/CriteriaPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumeno::quotes {

namespace {

// Builds the record-count strip that both forms use. The panel comes back through `panel` for the
// caller to lay out, and the dialog also adds its buttons to that panel's layout. The returned
// label is the one each find rewrites with the finder's status text.
QLabel* statusPanel(QWidget* parent, QWidget** panel)
{
    auto* p = new QWidget(parent);
    p->setObjectName(QStringLiteral("rzpnlStatus"));
    auto* line = new QHBoxLayout(p);
    line->setContentsMargins(4, 0, 4, 0);
    auto* label = new QLabel(QStringLiteral("记录总数："), p);
    label->setObjectName(QStringLiteral("lblRecNo"));
    // Stretch 1 gives the label the spare width, so widgets added to this layout later, such as
    // the dialog's buttons, sit at its right end.
    line->addWidget(label, 1);
    *panel = p;
    return label;
}

} // namespace

// m_search is built from members of m_services after the move. This works only because m_services
// is declared before m_search; swapping those two declarations would hand the finder moved-from
// services.
DocumentSearchForm::DocumentSearchForm(
    const DocumentSearchIds& ids, forms::FormServices services, DocumentHandler onView, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_search(std::make_unique<DocumentSearch>(ids, m_services.db, m_services.session, m_services.noAuthority))
    , m_view(std::move(onView))
{
    setObjectName(ids.formName);
    QToolBar* toolbar = forms::makeFormToolbar(this, QStringLiteral("rztlbrQuo"));
    // Each tool action is registered in m_actions under its object name, which is what action()
    // looks up.
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        return forms::toolAction(toolbar, m_actions, caption, name, icon);
    };
    connect(add(QStringLiteral("查询 &F"), "btnFind", "edit-find"), &QAction::triggered, this, &DocumentSearchForm::find);
    connect(add(QStringLiteral("显示 &V"), "btnView", "document-open"), &QAction::triggered, this, &DocumentSearchForm::view);
    connect(
        add(QStringLiteral("导出 &E"), "btnExp", "document-export"), &QAction::triggered, this, &DocumentSearchForm::exportList);
    // Print has no action of its own: its menu holds the entries of the print menu.
    QAction* print = add(QStringLiteral("打印 &P"), "btnPrint", "document-print");
    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("pmSeachQuote"));
    print->setMenu(m_printMenu);
    // InstantPopup makes the first click on Print open the menu rather than trigger the action,
    // which has nothing connected to it.
    if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(print)))
        b->setPopupMode(QToolButton::InstantPopup);
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, [this] {
        if (m_services.host)
            m_services.host->closePage(this);
    });

    // Dates are reset before the criteria panel is built on the finder.
    m_search->resetDates();
    m_criteria = new CriteriaPanel(*m_search, 4, true, this);
    connect(m_criteria, &CriteriaPanel::submitted, this, &DocumentSearchForm::find);
    connect(m_criteria, &CriteriaPanel::clientButtonClicked, this, &DocumentSearchForm::choosePartner);

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhSeachQuote"));
    // The grid shows the finder's own result set, so each find refreshes it without rebinding.
    m_grid->setRecordSet(&m_search->results());
    forms::applyGrid(m_grid, m_services, ids.gridId);
    m_grid->setEditing(false);
    m_grid->setFirstRowCurrentOnReset(true);
    showTextWhileEmpty(m_grid, m_search->results(), QStringLiteral("当前明细项目中，暂无项目构件"));
    connect(m_grid, &grid::DataGrid::rowDoubleClicked, this, [this] { view(); });

    // Print is enabled only when a host exists, the host built the print menu for this print ID,
    // and the finder allows printing. The report dataset's current row is read from the grid at
    // print time, not now.
    const bool printing = m_services.host
        && m_services.host->buildPrintMenu(
            ids.printId, m_printMenu, this, {{ids.reportDataset, &m_search->results(), [this] { return m_grid->currentRow(); }}});
    print->setEnabled(printing && m_search->printAllowed());

    QWidget* bottom = nullptr;
    m_status = statusPanel(this, &bottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    lumeno::ui::installAccelerators(this, toolbar);
    layout->addWidget(m_criteria);
    layout->addWidget(m_grid, 1);
    layout->addWidget(bottom);
}

DocumentSearchForm::~DocumentSearchForm() = default;

// Runs the finder. A database error is shown, and the status text is still refreshed afterwards,
// so it reflects whatever results the finder kept.
void DocumentSearchForm::find()
{
    try {
        m_search->find();
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
    m_status->setText(m_search->statusText());
}

void DocumentSearchForm::view()
{
    // The grid's current row goes to the finder. An empty code from the finder, or a missing
    // handler, ends here without a call.
    const QString code = m_search->viewCode(m_grid->currentRow());
    if (!code.isEmpty() && m_view)
        m_view(code);
}

void DocumentSearchForm::exportList()
{
    // When export is not allowed, the method returns before any file dialog opens.
    if (!m_search->exportAllowed())
        return;
    forms::exportShown(m_services.messages, m_grid, m_search->results(), m_search->ids().exportFileName, this);
}

void DocumentSearchForm::choosePartner()
{
    // The chooser is created on first use and then reused, so its chosen signal is connected only
    // once.
    if (!m_chooser) {
        m_chooser = new masters::PartnerChooser(m_services, this);
        connect(
            m_chooser, &masters::PartnerChooser::chosen, this, [this](const QString& name) { m_criteria->setClientName(name); });
    }
    m_chooser->dropDown(m_criteria->clientBox());
}

// ---------------------------------------------------------------------------------------------

DocumentLocateDialog::DocumentLocateDialog(
    const DocumentSearchIds& ids, forms::FormServices services, DocumentHandler onChosen, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_locate(std::make_unique<DocumentLocate>(ids, m_services.db, m_services.session, m_services.noAuthority))
    , m_chosen(std::move(onChosen))
{
    setObjectName(ids.locateFormName);
    setWindowTitle(ids.locateCaption);
    m_locate->resetDates();
    m_criteria = new CriteriaPanel(*m_locate, 3, false, this);
    connect(m_criteria, &CriteriaPanel::submitted, this, &DocumentLocateDialog::filter);
    // The type-ahead listens to textEdited, which Qt emits only for user typing. Text that
    // lookUpClient writes back itself does not start another lookup.
    if (QComboBox* box = m_criteria->clientBox(); box && box->lineEdit())
        connect(box->lineEdit(), &QLineEdit::textEdited, this, &DocumentLocateDialog::lookUpClient);

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhFilterQuote"));
    m_grid->setRecordSet(&m_locate->results());
    forms::applyGrid(m_grid, m_services, ids.locateGridId);
    m_grid->setEditing(false);
    m_grid->setFirstRowCurrentOnReset(true);
    showTextWhileEmpty(m_grid, m_locate->results(), QStringLiteral("当前条件下没有查询到任何结果"));
    connect(m_grid, &grid::DataGrid::rowDoubleClicked, this, [this] { choose(); });

    QWidget* bottom = nullptr;
    m_status = statusPanel(this, &bottom);
    auto button = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, bottom);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false); // Enter belongs to the criteria
        bottom->layout()->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("过滤 &F"), "btnFilter"), &QPushButton::clicked, this, &DocumentLocateDialog::filter);
    connect(button(QStringLiteral("确定 &O"), "btnOK"), &QPushButton::clicked, this, &DocumentLocateDialog::choose);
    connect(button(QStringLiteral("取消 &C"), "btnCancel"), &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_criteria);
    layout->addWidget(m_grid, 1);
    layout->addWidget(bottom);
    setFixedSize(860, 520);
}

DocumentLocateDialog::~DocumentLocateDialog() = default;

void DocumentLocateDialog::filter()
{
    // Same handling as the page's find: a database error is shown, then the status text is
    // refreshed anyway.
    try {
        m_locate->find();
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
    m_status->setText(m_locate->statusText());
}

void DocumentLocateDialog::choose()
{
    // An empty code leaves the dialog open and calls nothing. Otherwise the handler, if set, runs
    // before accept() closes the dialog.
    const QString code = m_locate->chosenCode(m_grid->currentRow());
    if (code.isEmpty())
        return;
    if (m_chosen)
        m_chosen(code);
    accept();
}

void DocumentLocateDialog::lookUpClient(const QString& text)
{
    // Only a KeyComboBox client box can take an item list. Any other box, or none, makes the
    // type-ahead do nothing.
    auto* box = qobject_cast<ui::KeyComboBox*>(m_criteria->clientBox());
    if (!box)
        return;
    config::PartnerLookup found;
    try {
        found = m_locate->clientNames(text);
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
        // After a failed lookup the box keeps the text as typed.
        return;
    }
    // A single match writes the full name into the criteria at once and shows no list.
    if (found.single) {
        m_criteria->setClientName(found.text);
        return;
    }
    // Signals from the box are blocked while its list is replaced and the typed text put back, so
    // neither change is reported onward as an edit or a selection.
    const QSignalBlocker quiet(box);
    box->setItems({found.items, {}});
    box->setEditText(text);
}

} // namespace lumeno::quotes
