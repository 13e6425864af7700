/*
 * Shows the catalog as a tree with three branches (datasets with their fields, variables, and
 * functions by category) next to an editor for the text. Each leaf stores the text it inserts and
 * a description in its own item data roles. Choosing an item shows its description, and a
 * double-click calls insertItem. check runs the catalog's checker that fits the mode, and accept
 * calls check first. In Browse mode there is no editor: m_edit stays null, text() is empty,
 * insertItem does nothing and check passes.
 */
#include "reports/designer/ui/ExpressionDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumeno::reports {

namespace {

// Both roles start at Qt::UserRole so they do not clash with Qt's own roles. Only items with an
// InsertRole value can be inserted; branch and category items have none.
enum Role { InsertRole = Qt::UserRole, DescriptionRole };

} // namespace

ExpressionDialog::ExpressionDialog(const ExpressionCatalog& catalog, Mode mode, const QString& text, QWidget* parent)
    : QDialog(parent)
    , m_catalog(catalog)
    , m_mode(mode)
    , m_tree(new QTreeWidget(this))
    , m_description(new QLabel(this))
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("frmExpression"));
    setWindowTitle(mode == Mode::Browse ? QStringLiteral("数据和函数") : QStringLiteral("表达式编辑器"));
    resize(760, 480);
    m_tree->setObjectName(QStringLiteral("tvExpression"));
    m_tree->setHeaderHidden(true);

    auto* datasets = new QTreeWidgetItem(m_tree, {QStringLiteral("数据集")});
    // With no datasets, the branch has no children and carries only a hint in its description.
    if (catalog.datasets().isEmpty())
        datasets->setData(0, DescriptionRole, QStringLiteral("从表单或报表配置中打开设计器时，这里列出表单提供的数据集。"));
    for (const CatalogDataset& d : catalog.datasets()) {
        auto* ds = new QTreeWidgetItem(datasets, {d.name});
        // The description shows the dataset's field count, for example "数据集 X，3 个字段" for a dataset
        // with three fields.
        ds->setData(0, DescriptionRole, QStringLiteral("数据集 %1，%2 个字段").arg(d.name).arg(d.fields.size()));
        for (const QString& f : d.fields) {
            auto* field = new QTreeWidgetItem(ds, {f});
            // The description shows exactly the field reference that a double-click inserts.
            field->setData(0, InsertRole, ExpressionCatalog::fieldReference(d.name, f));
            field->setData(0, DescriptionRole, ExpressionCatalog::fieldReference(d.name, f));
        }
    }
    auto* variables = new QTreeWidgetItem(m_tree, {QStringLiteral("变量")});
    for (const CatalogVariable& v : ExpressionCatalog::variables()) {
        auto* item = new QTreeWidgetItem(variables, {v.name});
        item->setData(0, InsertRole, v.name);
        item->setData(0, DescriptionRole, QString(v.name + QStringLiteral("：") + v.description));
    }
    auto* functions = new QTreeWidgetItem(m_tree, {QStringLiteral("函数")});
    for (const QString& category : catalog.categories()) {
        auto* cat = new QTreeWidgetItem(functions, {category});
        for (const ReportFunction* f : catalog.functionsIn(category)) {
            auto* item = new QTreeWidgetItem(cat, {f->name});
            // A function inserts its name with empty brackets, for example "f()", which insertItem
            // recognises in order to place the cursor between the brackets.
            item->setData(0, InsertRole, QString(f->name + QStringLiteral("()")));
            item->setData(0, DescriptionRole, QString(f->declaration + QStringLiteral("\n") + f->description));
        }
    }
    // Only the three top branches are opened; datasets and function categories stay closed.
    m_tree->expandItem(datasets);
    m_tree->expandItem(variables);
    m_tree->expandItem(functions);

    m_description->setObjectName(QStringLiteral("lblDescription"));
    m_description->setWordWrap(true);
    m_description->setMinimumHeight(48);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setObjectName(QStringLiteral("lblError"));
    m_error->setStyleSheet(QStringLiteral("color: #c00000"));
    m_error->setWordWrap(true);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // The editor, its caption and the error label are created only outside Browse mode.
    if (mode != Mode::Browse) {
        m_edit = new QPlainTextEdit(right);
        m_edit->setObjectName(QStringLiteral("mmoExpression"));
        m_edit->setPlainText(text);
        rightLayout->addWidget(
            new QLabel(mode == Mode::Text ? QStringLiteral("文本（表达式写在 [ ] 中）：") : QStringLiteral("表达式："), right));
        rightLayout->addWidget(m_edit, 1);
        rightLayout->addWidget(m_error);
    }
    // In Browse mode the description takes the free height, since there is no editor to take it.
    rightLayout->addWidget(m_description, mode == Mode::Browse ? 1 : 0);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    auto* buttons = new QDialogButtonBox(this);
    // Browse has only a reject button, so accepted is never sent from this button box.
    if (mode == Mode::Browse) {
        buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    } else {
        // An ActionRole button does not close the dialog; on success the error label is reused to
        // report that the text is correct.
        auto* checkButton = buttons->addButton(QStringLiteral("检查"), QDialogButtonBox::ActionRole);
        checkButton->setObjectName(QStringLiteral("btnCheck"));
        connect(checkButton, &QPushButton::clicked, this, [this] {
            if (check())
                m_error->setText(QStringLiteral("表达式正确。"));
        });
        buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    }
    // OK goes to the overridden accept, which refuses to close while check fails.
    connect(buttons, &QDialogButtonBox::accepted, this, &ExpressionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExpressionDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    // currentItemChanged can give null when the current item is cleared; showDescription then
    // empties the label.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { showDescription(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { insertItem(item); });
}

QString ExpressionDialog::text() const
{
    return m_edit ? m_edit->toPlainText() : QString();
}

void ExpressionDialog::setText(const QString& text)
{
    if (m_edit)
        m_edit->setPlainText(text);
}

void ExpressionDialog::showDescription(QTreeWidgetItem* item)
{
    m_description->setText(item ? item->data(0, DescriptionRole).toString() : QString());
}

void ExpressionDialog::insertItem(QTreeWidgetItem* item)
{
    if (!m_edit || !item)
        return;
    QString insert = item->data(0, InsertRole).toString();
    if (insert.isEmpty())
        return;
    // In Text mode an expression has to stand in brackets, so "f()" becomes "[f()]".
    if (m_mode == Mode::Text)
        insert = u'[' + insert + u']';
    // insertText replaces any selected text and leaves the cursor after the inserted text.
    QTextCursor cursor = m_edit->textCursor();
    cursor.insertText(insert);
    // Inside the brackets of a function call, ready for its arguments.
    if (insert.endsWith(QStringLiteral("()")) || insert.endsWith(QStringLiteral("()]"))) {
        // Moving back 1 from "f()" or back 2 from "[f()]" puts the cursor just after "(", ready
        // for the arguments.
        cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, insert.endsWith(u']') ? 2 : 1);
        m_edit->setTextCursor(cursor);
    }
    m_edit->setFocus();
}

bool ExpressionDialog::check()
{
    if (!m_edit)
        return true;
    const QString t = text();
    // Text mode checks only the bracketed expressions inside the text; the other modes check the
    // whole text as one expression.
    const ExpressionCheck c = m_mode == Mode::Text ? m_catalog.checkText(t) : m_catalog.checkExpression(t);
    if (c.ok) {
        m_error->clear();
        return true;
    }
    m_error->setText(c.message);
    QTextCursor cursor = m_edit->textCursor();
    // The fault position is clamped to the text, for example to 2 for a two-character text. Inside
    // the text, the character at the fault is selected; at the end, only the caret is placed.
    cursor.setPosition(qBound(0, c.position, int(t.size())));
    if (c.position < t.size())
        cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
    m_edit->setFocus();
    return false;
}

void ExpressionDialog::accept()
{
    // Browse skips the check because there is no text to check; on a fault the dialog stays open
    // with the message shown.
    if (m_mode != Mode::Browse && !check())
        return;
    QDialog::accept();
}

} // namespace lumeno::reports
