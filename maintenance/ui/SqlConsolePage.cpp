/*
 * Builds the administrator's SQL page: grid tables and their fields on the left, the statement
 * editor with keyword buttons and the streamed result in the middle, and the library of example
 * statements on the right. Statements go to an owned SqlConsole. Its ConsoleRows model feeds the
 * result view, its packetRead signal keeps the row count current, and the transaction banner is
 * refreshed after each run. The library has a browse state and an edit state: showStatement copies
 * the current row into the three editors while m_showing is set, the editors write back only while
 * editing, and updateState enables the actions to match. Closing first settles any transaction
 * left open in the console.
 */
#include "maintenance/ui/SqlConsolePage.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/session/Messages.h"
#include "maintenance/model/SqlConsole.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::maintenance {

namespace {

// The keyword buttons: caption and what each inserts at the cursor.
const QString kLimitKey = QStringLiteral("console/timeLimitSeconds");

// The loop below places these buttons eleven to a row. The inserted text is not always the
// caption: "Update" inserts "UpDate ", "desc" inserts "Desc ", and several symbols insert no
// trailing space.
const QList<QPair<const char*, const char*>> kKeywords = {{"Select", "Select "}, {"Insert Into", "Insert Into "},
    {"Update", "UpDate "}, {"Delete", "Delete "}, {"Count", "Count "}, {"From", "From "}, {"And", "And "}, {"Or", "Or "},
    {"Like", "Like "}, {"=", "= "}, {">", "> "}, {"<", "< "}, {"<>", "<>"}, {">=", ">= "}, {"<=", "<= "}, {"Where", "Where "},
    {"Group By", "Group By "}, {"Order By", "Order By "}, {"desc", "Desc "}, {"Left Join", "Left Join "},
    {"Right Join", "Right Join "}, {"Inner Join", "Inner Join "}, {"Full Join", "Full Join "}, {"Set", "Set "}, {"*", "* "},
    {"(", "("}, {")", ")"}, {"%", "%"}, {"#", "#"}, {"+", "+"}, {"-", "-"}};

// The library shows its statements by title, under the caption the firm reads.
class LibraryCaptions : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // The header's field name is always read with Qt::DisplayRole, whatever role is asked for.
    // Only the SmTitle column's display caption is replaced; every other section and role passes
    // through unchanged.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const QVariant field = QIdentityProxyModel::headerData(section, orientation, Qt::DisplayRole);
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole
            && field.toString().compare(u"SmTitle", Qt::CaseInsensitive) == 0)
            return QStringLiteral("语句标题");
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

QLabel* title(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

} // namespace

SqlConsolePage::SqlConsolePage(windows::WindowContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("TfrmSqlMng"));
    // The console opens its own connection from the page's database, while the library works on
    // the page's database directly.
    m_console = std::make_unique<SqlConsole>(m_context.db, m_context.session);
    m_library = std::make_unique<StatementLibrary>(m_context.db);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("rztlbr1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each action gets an object name so that action() and updateState can find it by name later.
    auto add = [this, bar](const QString& caption, const char* name, const char* icon) {
        QAction* a = bar->addAction(QIcon::fromTheme(QLatin1String(icon)), caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    connect(add(QStringLiteral("运行 &R"), "btnRun", "media-playback-start"), &QAction::triggered, this, &SqlConsolePage::run);
    connect(add(QStringLiteral("清空 &L"), "btnClear", "edit-clear"), &QAction::triggered, this, &SqlConsolePage::clear);
    bar->addSeparator();
    // Whatever the library call did, showStatement redisplays the current row, and updateState
    // follows the library's editing state.
    connect(add(QStringLiteral("新建 &N"), "btnNew", "document-new"), &QAction::triggered, this, [this] {
        m_library->newStatement();
        showStatement();
        m_title->setFocus();
    });
    connect(add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit"), &QAction::triggered, this, [this] {
        m_library->edit();
        showStatement();
    });
    connect(add(QStringLiteral("复制 &C"), "btnCopy", "edit-copy"), &QAction::triggered, this, [this] {
        m_library->copy();
        showStatement();
        m_content->setFocus();
    });
    connect(add(QStringLiteral("删除 &D"), "btnDel", "edit-delete"), &QAction::triggered, this, [this] {
        // Deletion is confirmed first. A database error is reported, and the page then redisplays
        // the library as it stands.
        if (!m_context.messages.question(QStringLiteral("您确定要删除当前的查询语句示例吗？")))
            return;
        try {
            m_library->remove();
        } catch (const db::DbError& e) {
            m_context.messages.error(QStringLiteral("删除失败：") + e.message());
        }
        showStatement();
    });
    connect(add(QStringLiteral("保存 &S"), "btnSave", "document-save"), &QAction::triggered, this, [this] {
        // A failed save throws and leaves the library in edit. The error is shown, and
        // showStatement keeps the editors writable so the user can correct the statement and save
        // again.
        try {
            m_library->save();
        } catch (const db::DbError& e) {
            m_context.messages.error(QStringLiteral("保存失败：") + e.message());
        }
        showStatement();
    });
    bar->addSeparator();
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, [this] {
        // closeRequested is emitted only after mayClose has settled any open console transaction.
        if (mayClose())
            Q_EMIT closeRequested();
    });
    bar->addWidget(new QLabel(QStringLiteral("时限 "), bar));
    m_timeLimit = new QSpinBox(bar);
    m_timeLimit->setObjectName(QStringLiteral("spnTimeLimit"));
    // The range runs from one second to a day; setValue clamps any stored value to this range.
    m_timeLimit->setRange(1, 24 * 3600);
    m_timeLimit->setSuffix(QStringLiteral(" 秒"));
    m_timeLimit->setToolTip(QStringLiteral("一条语句最多执行的时间，超过即被中止"));
    // The limit is remembered across sessions in QSettings. With no stored value it starts at
    // kDefaultConsoleLimit, which is 60 seconds.
    m_timeLimit->setValue(QSettings().value(kLimitKey, qlonglong(kDefaultConsoleLimit.count())).toInt());
    // Applied to the console explicitly, because setValue ran before the handler below was
    // connected.
    m_console->setLimit(std::chrono::seconds(m_timeLimit->value()));
    // Each change is applied at once and saved, so the next run uses it.
    connect(m_timeLimit, &QSpinBox::valueChanged, this, [this](int seconds) {
        m_console->setLimit(std::chrono::seconds(seconds));
        QSettings().setValue(kLimitKey, seconds);
    });
    bar->addWidget(m_timeLimit);
    auto* warning = new QLabel(QStringLiteral("【修改后台是极其危险的操作，请慎重！】"), bar);
    warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold; padding-left: 12px;"));
    bar->addWidget(warning);

    // tables and fields
    m_tables = new QTableWidget(0, 3, this);
    m_tables->setObjectName(QStringLiteral("dbgrdhTable"));
    m_tables->setHorizontalHeaderLabels({QStringLiteral("表名"), QStringLiteral("窗体名"), QStringLiteral("表格名")});
    m_tables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tables->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tables->verticalHeader()->hide();
    try {
        // Each DicGrid row gives a caption, a form name and a table name. The table name in column
        // 2 is what the field list and the double click use. A query error is reported and leaves
        // the rows read so far.
        db::Query q(m_context.db, QStringLiteral("SELECT ShowText, FormName, TableName FROM DicGrid ORDER BY GridID"));
        q.exec();
        while (q.next()) {
            const int row = m_tables->rowCount();
            m_tables->insertRow(row);
            for (int c = 0; c < 3; ++c)
                m_tables->setItem(row, c, new QTableWidgetItem(q.value(c).toString()));
        }
    } catch (const db::DbError& e) {
        m_context.messages.error(e.message());
    }
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("lstField"));
    // When the current cell moves to another row, the field list is reloaded; currentCellChanged
    // passes the new row as its first argument.
    connect(m_tables, &QTableWidget::currentCellChanged, this, [this](int row) { showFieldsOf(row); });
    // Double-clicking a table inserts its table name at the cursor. A row without an item inserts
    // an empty string, which still moves focus to the editor.
    connect(m_tables, &QTableWidget::cellDoubleClicked, this,
        [this](int row) { insertText(m_tables->item(row, 2) ? m_tables->item(row, 2)->text() : QString()); });
    // A field is inserted followed by a comma, ready for the next field of a select list.
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { insertText(item->text() + u','); });
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(title(QStringLiteral("【表格明细表】"), left));
    leftLayout->addWidget(m_tables, 2);
    leftLayout->addWidget(title(QStringLiteral("【字段明细表】"), left));
    leftLayout->addWidget(m_fields, 1);

    // the statement, its keywords and the result
    m_statement = new QPlainTextEdit(this);
    m_statement->setObjectName(QStringLiteral("mmoSQL"));
    m_statement->setFont(QFont(QStringLiteral("monospace")));
    auto* keys = new QWidget(this);
    auto* keyGrid = new QGridLayout(keys);
    keyGrid->setSpacing(2);
    keyGrid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kKeywords.size(); ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kKeywords[i].first), keys);
        // NoFocus keeps the cursor and selection in the statement editor, where insertText puts
        // the text.
        b->setFocusPolicy(Qt::NoFocus);
        const QString text = QString::fromUtf8(kKeywords[i].second);
        connect(b, &QPushButton::clicked, this, [this, text] { insertText(text); });
        // With 31 keywords and 11 columns, i / 11 and i % 11 give three rows; for example, the
        // last keyword, index 30, lands in row 2, column 8.
        keyGrid->addWidget(b, i / 11, i % 11);
    }
    m_result = new QTableView(this);
    m_result->setObjectName(QStringLiteral("dbgrdhResult"));
    // The view reads the console's ConsoleRows directly, so scrolling down calls its fetchMore,
    // which reads the next packet.
    m_result->setModel(&m_console->rows());
    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("lblOutcome"));
    m_outcome->setWordWrap(true);
    // the count follows the rows as they are read
    connect(&m_console->rows(), &ConsoleRows::packetRead, this, [this] {
        m_outcome->setText(m_console->rows().summary());
        m_outcome->setStyleSheet(m_console->rows().problem().isEmpty() ? QString() : QStringLiteral("color: #c00000;"));
    });
    auto* middle = new QWidget(this);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(title(QStringLiteral("【待执行查询语句】"), middle));
    middleLayout->addWidget(m_statement, 1);
    middleLayout->addWidget(keys);
    middleLayout->addWidget(m_outcome);
    middleLayout->addWidget(m_result, 2);

    // the library
    m_libraryView = new QTableView(this);
    m_libraryView->setObjectName(QStringLiteral("dbgrdhStatement"));
    auto* captions = new LibraryCaptions(this);
    captions->setSourceModel(&m_library->rows());
    m_libraryView->setModel(captions);
    m_libraryView->horizontalHeader()->setStretchLastSection(true);
    m_libraryView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_libraryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("edtSmTitle"));
    m_content = new QPlainTextEdit(this);
    m_content->setObjectName(QStringLiteral("mmoSmContent"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("mmoSmMemo"));
    m_memo->setMaximumHeight(60);
    // Each editor writes its text into the current library row only while the library is editing
    // and has a row, and only while showStatement is not filling the editors. Without the
    // m_showing check, showing a row during edit would write its values back into itself.
    auto bind = [this](const QString& column, auto* editor, auto textOf) {
        connect(editor, &std::remove_pointer_t<decltype(editor)>::textChanged, this, [this, column, editor, textOf] {
            if (!m_showing && m_library->isEditing() && m_library->current() >= 0)
                m_library->rows().setValue(m_library->current(), column, textOf(editor));
        });
    };
    bind(QStringLiteral("SmTitle"), m_title, [](QLineEdit* e) { return e->text(); });
    bind(QStringLiteral("SmContent"), m_content, [](QPlainTextEdit* e) { return e->toPlainText(); });
    bind(QStringLiteral("SmMemo"), m_memo, [](QPlainTextEdit* e) { return e->toPlainText(); });
    // Double-clicking a library row replaces the statement editor's text with that statement's
    // content.
    connect(m_libraryView, &QTableView::doubleClicked, this, [this] { m_statement->setPlainText(m_library->content()); });
    m_content->viewport()->installEventFilter(this); // its double click copies too, when not being edited
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_libraryView, 2);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("标题 "), right));
    titleRow->addWidget(m_title, 1);
    rightLayout->addLayout(titleRow);
    rightLayout->addWidget(title(QStringLiteral("【供参考查询语句】"), right));
    rightLayout->addWidget(m_content, 2);
    rightLayout->addWidget(m_memo);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(middle);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 4);
    split->setStretchFactor(2, 3);
    m_transactionStatus = new QLabel(this);
    m_transactionStatus->setObjectName(QStringLiteral("lblTransaction"));
    m_transactionStatus->setWordWrap(true);
    m_transactionStatus->setStyleSheet(
        QStringLiteral("color: #c00000; font-weight: bold; background: #fff2cc; border: 1px solid #e0b000; padding: 4px;"));
    m_transactionStatus->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    layout->addWidget(m_transactionStatus);

    try {
        m_library->open();
    } catch (const db::DbError& e) {
        m_context.messages.error(e.message());
    }
    // Runs after open() so the field list is known. Only the SmTitle column stays visible, and the
    // comparison ignores case.
    for (int f = 0; f < m_library->rows().fieldCount(); ++f)
        m_libraryView->setColumnHidden(f, m_library->rows().fieldName(f).compare(u"SmTitle", Qt::CaseInsensitive) != 0);
    // A change of selected row moves the library's current row only while browsing. In edit,
    // updateState disables the view, so the statement under the editors cannot change.
    connect(m_libraryView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (!m_library->isEditing()) {
            m_library->setCurrent(index.row());
            showStatement();
        }
    });
    showStatement();
}

SqlConsolePage::~SqlConsolePage()
{
    m_result->setModel(nullptr); // before the console and its rows go
}

QAction* SqlConsolePage::action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void SqlConsolePage::run()
{
    // The statement is run as typed. A query's rows appear through the shared model, and the
    // Result carries the message for the outcome line.
    const SqlConsole::Result r = m_console->run(m_statement->toPlainText());
    showTransaction();
    m_outcome->setText(r.message);
    m_outcome->setStyleSheet(r.kind == SqlConsole::Result::Kind::Failed ? QStringLiteral("color: #c00000;") : QString());
    // A failure is both shown in red and raised as an error box.
    if (r.kind == SqlConsole::Result::Kind::Failed)
        m_context.messages.error(r.message);
}

void SqlConsolePage::clear()
{
    m_statement->clear();
    m_console->clear();
    m_outcome->clear();
}

void SqlConsolePage::showTransaction()
{
    const QString text = m_console->transactionText();
    m_transactionStatus->setText(text);
    // The banner is hidden whenever transactionText is empty, which is the case when no console
    // transaction is open.
    m_transactionStatus->setVisible(!text.isEmpty());
}

bool SqlConsolePage::mayClose()
{
    QString ending;
    // None closes at once. Open offers commit, rollback or cancel. Failed offers only rollback,
    // because the engine then takes nothing else.
    switch (m_console->transaction()) {
    case SqlConsole::Transaction::None:
        return true;
    case SqlConsole::Transaction::Open: {
        MessageRequest ask;
        ask.icon = MessageIcon::Question;
        ask.title = QStringLiteral("询问");
        ask.text = QStringLiteral("后台管理中有一个事务尚未结束，其中的修改还没有提交。\n\n"
                                  "是：提交（COMMIT）后关闭\n否：撤销（ROLLBACK）后关闭\n取消：不关闭");
        ask.buttons = int(MessageButton::Yes) | int(MessageButton::No) | int(MessageButton::Cancel);
        ask.defaultButton = MessageButton::Cancel;
        const MessageButton answer = m_context.messages.show(ask);
        if (answer == MessageButton::Yes)
            ending = QStringLiteral("COMMIT");
        else if (answer == MessageButton::No)
            ending = QStringLiteral("ROLLBACK");
        else
            return false;
        break;
    }
    case SqlConsole::Transaction::Failed:
        if (!m_context.messages.question(
                QStringLiteral("后台管理中有一个事务尚未结束，其中有语句出错，事务已不能提交。\n\n撤销（ROLLBACK）后关闭吗？")))
            return false;
        ending = QStringLiteral("ROLLBACK");
        break;
    }
    // The chosen ending runs through the console itself, so it is logged like any statement and
    // the console's transaction state is read again.
    const SqlConsole::Result r = m_console->run(ending);
    showTransaction();
    m_outcome->setText(r.message);
    // Closing is refused unless the ending succeeded and the console reports no transaction left.
    // When the message is empty, the banner's text says what is still open.
    if (r.kind == SqlConsole::Result::Kind::Failed || m_console->transaction() != SqlConsole::Transaction::None) {
        m_context.messages.error(r.message.isEmpty() ? m_console->transactionText() : r.message);
        return false;
    }
    return true;
}

bool SqlConsolePage::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left double click on the content while browsing copies the statement. In edit, the
    // double click reaches the editor as usual. Returning true stops the event from going further.
    if (watched == m_content->viewport() && event->type() == QEvent::MouseButtonDblClick && !m_library->isEditing()
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_statement->setPlainText(m_library->content());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SqlConsolePage::showFieldsOf(int tableRow)
{
    m_fields->clear();
    // A row with no table-name item leaves the field list empty.
    if (tableRow < 0 || !m_tables->item(tableRow, 2))
        return;
    QString problem;
    const QStringList fields = m_console->fieldsOf(m_tables->item(tableRow, 2)->text(), &problem);
    // A table the account set lacks is reported as information, and the field list stays empty.
    if (!problem.isEmpty()) {
        m_context.messages.information(problem);
        return;
    }
    m_fields->addItems(fields);
}

void SqlConsolePage::insertText(const QString& text)
{
    m_statement->insertPlainText(text); // replaces the selection, at the cursor
    m_statement->setFocus();
}

void SqlConsolePage::showStatement()
{
    // m_showing stays set for the whole fill, so the textChanged handlers from bind do not write
    // these values back.
    m_showing = true;
    const int row = m_library->current();
    auto value = [this, row](const char* column) {
        // With no current row (-1), all three editors are emptied.
        return row >= 0 ? m_library->rows().value(row, QLatin1String(column)).toString() : QString();
    };
    m_title->setText(value("SmTitle"));
    m_content->setPlainText(value("SmContent"));
    m_memo->setPlainText(value("SmMemo"));
    const bool editing = m_library->isEditing();
    m_title->setReadOnly(!editing);
    m_content->setReadOnly(!editing);
    m_memo->setReadOnly(!editing);
    m_showing = false;
    if (row >= 0)
        m_libraryView->selectRow(row);
    updateState();
}

void SqlConsolePage::updateState()
{
    const bool editing = m_library->isEditing();
    for (const char* name : {"btnNew", "btnEdit", "btnCopy"})
        action(QLatin1String(name))->setEnabled(!editing);
    for (const char* name : {"btnDel", "btnSave"})
        action(QLatin1String(name))->setEnabled(editing);
    m_libraryView->setEnabled(!editing);
}

} // namespace lumeno::maintenance
