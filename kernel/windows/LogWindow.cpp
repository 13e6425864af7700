/*
 * A dialog for searching and maintaining the operation log. The filter widgets fill a LogFilter,
 * and authority::logSearchStatement turns it into SQL with bound values. The result is fetched
 * into a read-only RecordSet that the DataGrid shows. The statement is kept in m_last, so a delete
 * can show the same search again. The remark of the current row is read on its own whenever the
 * row changes. Every toolbar command except print and close checks its right through
 * m_context.refused first; the print action is enabled or disabled once, at construction.
 * AuthorityChooser shows the authority catalogue as a tree and looks up the chosen entry's code
 * and name.
 */
#include "kernel/windows/LogWindow.h"

#include "kernel/authority/OperationLog.h"
#include "kernel/config/Lookups.h"
#include "kernel/config/TypeTree.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/forms/ui/ProgressDialog.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/Messages.h"
#include "kernel/session/Session.h"
#include "kernel/ui/Accelerators.h"
#include "kernel/windows/DateFilterEdit.h"
#include "kernel/windows/PrintGrid.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumeno::windows {

using namespace lumeno::db;

// The tree is built once, at construction, from what DicAuthority holds at that moment.
AuthorityChooser::AuthorityChooser(Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmChooseAuthorityForLog"));
    setWindowTitle(QStringLiteral("选择权限"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvAuthority"));
    m_tree->setHeaderHidden(true);
    QList<config::TypeRow> rows;
    // Rows reach FillTypeTree in AuthorityID order.
    Query q(db, QStringLiteral("SELECT AuthorityID, AuthorityName FROM DicAuthority ORDER BY AuthorityID"));
    q.exec();
    while (q.next())
        rows << config::TypeRow{q.value(0).toString(), q.value(1).toString()};
    QList<QTreeWidgetItem*> items;
    for (const config::TypeNode& node : config::FillTypeTree(rows)) {
        // node.parent indexes items, which grows in node order, so FillTypeTree's result must list
        // a parent before its children.
        auto* item = node.parent >= 0 ? new QTreeWidgetItem(items[node.parent]) : new QTreeWidgetItem(m_tree);
        item->setText(0, node.caption);
        // The node's type code stored here is what choose later looks up as the AuthorityID.
        item->setData(0, Qt::UserRole, node.typeCode);
        items << item;
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定 &O"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("取消 &C"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Only a leaf accepts on double-click; on a branch the double-click keeps the tree's own
        // behaviour.
        if (item->childCount() == 0)
            accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    resize(380, 460);
}

bool AuthorityChooser::choose(QString* code, QString* name) const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return false;
    // Code and name are read again by ID rather than taken from the item. When the row is gone the
    // result is false, and the outputs are left as they were.
    Query q(m_db, QStringLiteral("SELECT AuthorityCode, AuthorityName FROM DicAuthority WHERE AuthorityID = ?"));
    q.bind(item->data(0, Qt::UserRole).toString()).exec();
    if (!q.next())
        return false;
    *code = q.value(0).toString();
    *name = q.value(1).toString();
    return true;
}

namespace {

QComboBox* combo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // Editable, so a value that is not in the list can still be typed as a filter.
    c->setEditable(true);
    return c;
}

DateFilterEdit* dateEdit(QWidget* parent, const char* name, const QDate& openAt)
{
    auto* d = new DateFilterEdit(openAt, parent);
    d->setObjectName(QLatin1String(name));
    return d;
}

} // namespace

LogWindow::LogWindow(WindowContext context, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_rows(std::make_unique<RecordSet>(m_context.db))
{
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("操作日志"));
    m_rows->setReadOnly(true);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("rztlbr1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Creates each toolbar action with its caption, object name and theme icon.
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        QAction* a = toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    connect(add(QStringLiteral("查询 &F"), "btnFind", "edit-find"), &QAction::triggered, this, &LogWindow::find);
    connect(add(QStringLiteral("删除 &D"), "btnDel", "edit-delete"), &QAction::triggered, this, &LogWindow::removeRow);
    connect(add(QStringLiteral("清空 &T"), "btnClear", "edit-clear"), &QAction::triggered, this, &LogWindow::clear);
    connect(add(QStringLiteral("导出 &E"), "btnExport", "document-export"), &QAction::triggered, this, &LogWindow::exportRows);
    QAction* printAction = add(QStringLiteral("打印 &P"), "btnPrint", "document-print");
    connect(printAction, &QAction::triggered, this, &LogWindow::print);
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, &QDialog::reject);
    m_print = printAction;

    auto* filters = new QGridLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtLogOCode"));
    m_name = combo(this, "cbbLogOName");
    m_dept = combo(this, "cbbLogODept");
    m_authCode = new QLineEdit(this);
    m_authCode->setObjectName(QStringLiteral("edtLogACode"));
    m_authName = combo(this, "cbbAuthorityName");
    auto* chooseAuthority = new QToolButton(this);
    chooseAuthority->setText(QStringLiteral("..."));
    chooseAuthority->setObjectName(QStringLiteral("btnChooseAuthority"));
    // Both calendars open at the session's business date when it is valid, and at today otherwise.
    const QDate businessDate = m_context.session.YeWuDate.isValid() ? m_context.session.YeWuDate.date() : QDate::currentDate();
    m_from = dateEdit(this, "edtLogBDate", businessDate);
    m_to = dateEdit(this, "edtLogEDate", businessDate);
    auto label = [this](const QString& t) { return new QLabel(t, this); };
    filters->addWidget(label(QStringLiteral("用户编号：")), 0, 0);
    filters->addWidget(m_code, 0, 1);
    filters->addWidget(label(QStringLiteral("用户名称：")), 0, 2);
    filters->addWidget(m_name, 0, 3);
    filters->addWidget(label(QStringLiteral("用户部门：")), 0, 4);
    filters->addWidget(m_dept, 0, 5);
    filters->addWidget(label(QStringLiteral("权限代码：")), 1, 0);
    filters->addWidget(m_authCode, 1, 1);
    filters->addWidget(label(QStringLiteral("权限名称：")), 1, 2);
    auto* authRow = new QHBoxLayout;
    authRow->addWidget(m_authName, 1);
    authRow->addWidget(chooseAuthority);
    filters->addLayout(authRow, 1, 3);
    filters->addWidget(label(QStringLiteral("日期始于：")), 1, 4);
    filters->addWidget(m_from, 1, 5);
    filters->addWidget(label(QStringLiteral("日期止于：")), 1, 6);
    filters->addWidget(m_to, 1, 7);

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhLog"));
    m_grid->setCommonLook(true);
    m_grid->setRecordSet(m_rows.get());
    QList<grid::GridColumnLayout> columns;
    const QList<QPair<const char*, const char*>> spec = {{"LogID", "序号"}, {"LogDate", "操作时间"}, {"LogOCode", "用户编号"},
        {"LogOName", "用户名称"}, {"LogODept", "用户部门"}, {"LogACode", "权限代码"}, {"AuthorityName", "权限名称"}};
    for (const auto& [field, caption] : spec) {
        grid::GridColumnLayout c;
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        // LogDate and AuthorityName get width 150; every other column gets 90.
        c.width = c.fieldName == u"LogDate" || c.fieldName == u"AuthorityName" ? 150 : 90;
        columns << c;
    }
    m_grid->setColumns(columns);
    grid::GridFlags flags = m_grid->flags();
    flags.rowSelect = true;
    flags.showRecNo = true;
    m_grid->setFlags(flags);

    m_count = new QLabel(QStringLiteral("记录总数：0"), this);
    m_count->setObjectName(QStringLiteral("lblRecNo"));
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("mmoLogRemark"));
    m_remark->setReadOnly(true);
    m_remark->setMaximumHeight(90);
    m_remark->setPlaceholderText(QStringLiteral("操作内容"));
    // The remark follows the grid's current row.
    connect(m_grid, &grid::DataGrid::currentRowChanged, this, &LogWindow::showRemark);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    lumeno::ui::installAccelerators(this, toolbar);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    layout->addWidget(new QLabel(QStringLiteral("操作内容："), this));
    layout->addWidget(m_remark);
    layout->addWidget(m_count);
    resize(980, 600);

    // Lists are read when the box is entered, so they are always fresh.
    auto refill = [this] {
        const QString name = m_name->currentText();
        m_name->clear();
        m_name->addItem(QString());
        m_name->addItems(authority::logOperatorNames(m_context.db));
        m_name->setCurrentText(name);
        const QString dept = m_dept->currentText();
        m_dept->clear();
        m_dept->addItems(config::FillOtherCombo(m_context.db, QStringLiteral("部门资料"), true).items);
        m_dept->setCurrentText(dept);
        const QString authorityName = m_authName->currentText();
        m_authName->clear();
        m_authName->addItem(QString());
        m_authName->addItems(config::AuthorityNames(m_context.db));
        m_authName->setCurrentText(authorityName);
    };
    refill();
    // textActivated fires only on a user choice, so setCurrentText calls elsewhere do not change
    // the code field.
    connect(m_authName, &QComboBox::textActivated, this, &LogWindow::chooseAuthorityName);
    connect(chooseAuthority, &QToolButton::clicked, this, [this] {
        AuthorityChooser chooser(m_context.db, this);
        QString code, name;
        // The code and name are taken only when the chooser was accepted and its lookup found the
        // entry.
        if (chooser.exec() == QDialog::Accepted && chooser.choose(&code, &name))
            setAuthority(code, name);
    });

    // The print button follows the silent check of the print code.
    printAction->setEnabled(!m_context.refused(QStringLiteral("S01M05E05"), false));
}

LogWindow::~LogWindow() = default;

void LogWindow::setAuthority(const QString& code, const QString& name)
{
    m_authCode->setText(code);
    m_authName->setCurrentText(name);
}

void LogWindow::chooseAuthorityName(const QString& name)
{
    m_authName->setCurrentText(name);
    // Example: a name shared by two authority codes clears the code filter, a name with one code
    // fills it in, and a blank name clears it.
    const QStringList codes = name.trimmed().isEmpty() ? QStringList() : config::AuthorityCodesNamed(m_context.db, name);
    m_authCode->setText(codes.size() == 1 ? codes.first() : QString());
}

void LogWindow::runSearch()
{
    authority::LogFilter f;
    f.operatorCode = m_code->text();
    f.operatorName = m_name->currentText();
    f.operatorDept = m_dept->currentText();
    f.authorityCode = m_authCode->text();
    f.authorityName = m_authName->currentText();
    f.from = m_from->date();
    f.to = m_to->date();
    // The texts go into the filter as they stand; an empty date field gives an invalid date.
    showStatement(authority::logSearchStatement(f));
}

void LogWindow::showStatement(const authority::Statement& statement)
{
    m_rows->setQuery(statement.sql, statement.values);
    m_rows->open();
    // Fetching every row makes recordCount the full result count shown in the label.
    m_rows->fetchAll();
    // The statement is kept only after the open succeeded; an exception from the open leaves the
    // previous statement in place.
    m_last = statement;
    m_count->setText(QStringLiteral("记录总数：") + QString::number(m_rows->recordCount()));
    // After the reload, the remark follows whichever row the grid now has current.
    showRemark(m_grid->currentRow());
}

void LogWindow::showRemark(int row)
{
    // read for the one row shown: the text may be long (a whole statement), the list stays light
    QString text;
    // A closed set or an out-of-range row, including -1 when none is current, gives an empty text;
    // a read error is shown in the box instead of in a message.
    if (m_rows->isOpen() && row >= 0 && row < m_rows->recordCount()) {
        try {
            text = m_context.db
                       .scalar(QStringLiteral("SELECT LogRemark FROM SysLog WHERE LogID = ?"),
                           {m_rows->value(row, QStringLiteral("LogID"))})
                       .toString();
        } catch (const DbError& e) {
            text = e.message();
        }
    }
    m_remark->setPlainText(text);
}

bool LogWindow::find()
{
    // The right is checked before the dates, and an invalid date in either field stops before any
    // query runs.
    if (m_context.refused(QStringLiteral("S01M05E01")))
        return false;
    for (const DateFilterEdit* d : {m_from, m_to}) {
        if (d->isInvalid()) {
            m_context.messages.information(QStringLiteral("请按“年-月-日”输入正确的日期，或留空！"));
            return false;
        }
    }
    try {
        runSearch();
    } catch (const DbError& e) {
        m_context.messages.error(e.message());
        return false;
    }
    return true;
}

bool LogWindow::removeRow()
{
    if (m_context.refused(QStringLiteral("S01M05E02")))
        return false;
    if (!m_context.messages.question(QStringLiteral("删除操作不可恢复，您确定要删除当前操作日志吗？")))
        return false;
    // The row is taken after the confirmation; with no valid current row, nothing is deleted and
    // the result is false.
    const int row = m_grid->currentRow();
    if (!m_rows->isOpen() || row < 0 || row >= m_rows->recordCount())
        return false;
    try {
        // The row is deleted by LogID, then the last search runs again so the list and count match
        // the table.
        authority::deleteLogRows(m_context.db, {m_rows->value(row, QStringLiteral("LogID")).toLongLong()});
        showStatement(m_last);
    } catch (const DbError& e) {
        m_context.messages.error(e.message());
        return false;
    }
    return true;
}

bool LogWindow::clear()
{
    if (m_context.refused(QStringLiteral("S01M05E03")))
        return false;
    if (!m_context.messages.question(QStringLiteral("清空操作不可恢复，您确定要清空所有操作日志吗？")))
        return false;
    // The log is cleared only while the list shows rows; with an empty or unopened list, nothing
    // is deleted.
    if (m_rows->isOpen() && m_rows->recordCount() > 0)
        authority::clearLog(m_context.db);
    // Searches again with the current filters, so find's own right and date checks apply; true is
    // returned whatever find gives.
    find();
    return true;
}

void LogWindow::exportRows()
{
    // The export right is checked first, then the grid bound to the search result is passed for
    // export.
    if (m_context.refused(QStringLiteral("S01M05E04")))
        return;
    ExportShownGrid(m_context.messages, *m_grid, QStringLiteral("操作日志"), this);
}

void LogWindow::print()
{
    // No right is checked here; whether printing is offered depends on the enabled state set in
    // the constructor.
    PrintGrid(*m_grid, QStringLiteral("操作日志查询结果"), this);
}

} // namespace lumeno::windows
