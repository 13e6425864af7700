/*
 * Offers goods from a shared GoodsPickerModel as a drop-down inside a line grid, then writes the
 * chosen goods back into the row. GoodsPicker holds a search box, a read-only grid over the
 * model's result set, and price, quantity and amount editors. It sends searches, row moves and
 * typed numbers to the model and redraws the editors whenever the model emits editorsChanged. On
 * OK or Enter it asks the model for the values to return and emits accepted; Esc or Cancel emits
 * cancelled. GoodsPickerLink answers the line grid's pickerRequested by opening a new picker in
 * the grid's drop-down host, copies the accepted values into the requesting row's assign-back
 * fields, then closes the host. Because the model outlives each picker, the last search and
 * current row are offered again.
 */
#include "quotes/picker/GoodsPicker.h"

#include "kernel/db/RecordSet.h"
#include "kernel/forms/ui/FormParts.h"
#include "kernel/grid/DropDownHost.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTableView>
#include <QVBoxLayout>

namespace lumeno::quotes {

namespace {

// A typed number in the user's or the C form; empty (or not a number) is no value.
std::optional<double> numberOf(const QString& text)
{
    // Trimming lets " 12 " read as 12, and blank text means no value rather than 0.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The user's locale is tried first and the C locale only when that fails, so either form of a
    // typed number is read.
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QString textOf(std::optional<double> v)
{
    // The C locale with 15 significant digits writes no group separators, and 'g' drops trailing
    // zeros, e.g. 1234.50 shows as "1234.5". No value shows as an empty box.
    return v ? QLocale::c().toString(*v, 'g', 15) : QString();
}

} // namespace

GoodsPicker::GoodsPicker(GoodsPickerModel& model, forms::FormServices services, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("TfrmChooseGoodsForBill"));
    m_search = new QLineEdit(model.searchText(), this);
    m_search->setObjectName(QStringLiteral("edtGoodsName"));
    auto* find = new QPushButton(QStringLiteral(" 查询 &S"), this);
    find->setObjectName(QStringLiteral("btnSearch"));
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, &GoodsPicker::search);
    connect(m_search, &QLineEdit::returnPressed, this, &GoodsPicker::search);

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhTGoods"));
    // The grid reads the model's own result set, so a search or fetchMore in the model changes
    // what the grid shows without further calls here.
    m_grid->setRecordSet(&model.results());
    forms::applyGrid(m_grid, m_services, 4);
    m_grid->setEditing(false);
    if (m_grid->searchEdit())
        m_grid->searchEdit()->clear();
    m_grid->view()->installEventFilter(this);
    // The model follows the current row as it moves, and accept() passes the grid's current row to
    // the model once more.
    connect(m_grid, &grid::DataGrid::currentRowChanged, &m_model, &GoodsPickerModel::setCurrentRow);
    connect(m_grid, &grid::DataGrid::rowDoubleClicked, this, [this] {
        // A double-click on a row accepts only when OK could be pressed.
        if (m_ok->isEnabled())
            accept();
    });
    // nothing to choose: the picker says so, as its OK button does
    connect(m_grid, &grid::DataGrid::emptyDoubleClicked, this, [this] {
        // A double-click on the empty area accepts only when there are no results. The model's
        // accept then decides what, if anything, is returned.
        if (!m_model.results().isOpen() || m_model.results().recordCount() == 0)
            accept();
    });
    // The next page when the grid is scrolled to its end.
    connect(m_grid->view()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Each time the scroll bar reaches its maximum while the model has more rows, one more
        // page is fetched, which moves the maximum further down.
        if (value == m_grid->view()->verticalScrollBar()->maximum() && m_model.hasMore())
            m_model.fetchMore();
    });

    auto editor = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(readOnly);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(110);
        return e;
    };
    m_price = editor("edtPrice", false);
    m_number = editor("edtNumber", false);
    m_money = editor("edtMoney", true);
    // textEdited fires only on typing, not on the setText calls in showEditors, so redrawing the
    // editors does not send values back to the model.
    connect(m_price, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.setPrice(numberOf(t)); });
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.setQuantity(numberOf(t)); });
    connect(&m_model, &GoodsPickerModel::editorsChanged, this, &GoodsPicker::showEditors);
    m_ok = new QPushButton(QStringLiteral("确定 &O"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setAutoDefault(false);
    auto* cancelButton = new QPushButton(QStringLiteral("取消 &C"), this);
    cancelButton->setObjectName(QStringLiteral("btnCancel"));
    cancelButton->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &GoodsPicker::accept);
    connect(cancelButton, &QPushButton::clicked, this, &GoodsPicker::cancel);

    auto* top = new QHBoxLayout;
    top->addWidget(m_search, 1);
    top->addWidget(find);
    auto* bottom = new QHBoxLayout;
    for (const auto& [caption, w] : {std::pair{QStringLiteral("单价："), m_price}, {QStringLiteral("数量："), m_number},
             {QStringLiteral("金额："), m_money}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(w);
        bottom->addWidget(label);
        bottom->addWidget(w);
    }
    bottom->addSpacing(8);
    bottom->addWidget(m_ok);
    bottom->addSpacing(8);
    bottom->addWidget(cancelButton);
    bottom->addStretch(1);
    bottom->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    setMinimumSize(640, 320);
    // The last search stays: its goods are offered again, the last chosen current.
    if (m_model.results().recordCount() > 0)
        m_grid->setCurrent(std::max(0, m_model.currentRow()));
    showEditors();
}

void GoodsPicker::showEditors()
{
    // An editor that has the focus is not overwritten, so a recalculation while the user is
    // typing, e.g. "1.", does not replace the text. The read-only amount is always rewritten.
    if (!m_price->hasFocus())
        m_price->setText(textOf(m_model.price()));
    if (!m_number->hasFocus())
        m_number->setText(textOf(m_model.quantity()));
    m_money->setText(textOf(m_model.amount()));
}

void GoodsPicker::search()
{
    m_model.search(m_search->text());
    // After a search that finds anything, the first row becomes current.
    if (m_model.results().recordCount() > 0)
        m_grid->setCurrent(0);
}

void GoodsPicker::accept()
{
    // The model may return no values; then nothing is emitted and the picker stays open.
    if (const std::optional<QVariantMap> values = m_model.accept(m_grid->currentRow()))
        Q_EMIT accepted(*values);
}

void GoodsPicker::cancel()
{
    Q_EMIT cancelled();
}

bool GoodsPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and Esc in the grid itself (not in its search box) accept and cancel.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            // Returning true consumes the key, so the grid itself never sees Enter or Esc.
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

GoodsPickerLink::GoodsPickerLink(grid::DataGrid* grid, GoodsPickerModel& model, forms::FormServices services)
    : QObject(grid)
    , m_grid(grid)
    , m_model(model)
    , m_services(std::move(services))
{
    // The link is a child of the grid, so it is deleted with it.
    connect(grid, &grid::DataGrid::pickerRequested, this, &GoodsPickerLink::open);
}

void GoodsPickerLink::open(const grid::PickerRequest& request)
{
    // Requests are ignored while the link is disabled, while the grid is not in editing mode, or
    // for a negative row.
    if (!m_enabled || !m_grid->isEditing() || request.row < 0)
        return;
    auto* picker = new GoodsPicker(m_model, m_services);
    m_picker = picker;
    m_model.prepareDropDown();
    grid::DropDownHost* host = m_grid->showDropDown(picker, request.row, request.column);
    // The values are written back before host->accept(), and the connection's context is the host,
    // so the handler stops with the host.
    connect(picker, &GoodsPicker::accepted, host, [this, host, request](const QVariantMap& values) {
        assign(request, values);
        host->accept();
    });
    connect(picker, &GoodsPicker::cancelled, host, &grid::DropDownHost::reject);
    picker->searchBox()->setFocus();
}

void GoodsPickerLink::assign(const grid::PickerRequest& request, const QVariantMap& values)
{
    db::RecordSet* lines = m_grid->recordSet();
    if (!lines)
        return;
    // Every assign-back field is checked before anything is written: if one is missing, an error
    // is shown and the row stays unchanged.
    for (const QString& field : request.assignBackFields)
        if (lines->fieldIndex(field) < 0) {
            m_services.messages.error(QStringLiteral("表格设置错误：回填字段“%1”不在明细中。").arg(field));
            return;
        }
    const int row = request.row;
    // The model gets the row's current value of any field through the lambda, by field name, to
    // build the values written back.
    const QVariantList backValues = GoodsPickerModel::assignBackValues(
        values, request.assignBackFields, [lines, row](const QString& field) { return lines->value(row, field); });
    m_grid->assignBack(row, request.column, backValues);
    // assigned is emitted only after the grid holds the new values.
    Q_EMIT assigned(row);
}

GoodsPickerLink* attachGoodsPicker(grid::DataGrid* grid, GoodsPickerModel& model, forms::FormServices services)
{
    return new GoodsPickerLink(grid, model, std::move(services));
}

} // namespace lumeno::quotes
