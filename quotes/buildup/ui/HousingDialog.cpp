/*
 * Shows the housing catalogue as a dialog over a HousingCatalogue model: a type tree, a grid of
 * housings, and a form of editors for the current housing. User edits in the form go straight to
 * the model's setValue. The model's stateChanged and currentChanged signals refill the form, the
 * action states and the record count. In selection mode, a Select menu emits chosen with the
 * model's choice and closes the dialog. HousingTypePopup is a small modal tree that picks a type
 * code and name for the housing being edited.
 */
#include "quotes/buildup/ui/HousingDialog.h"

#include "kernel/grid/ApplyGridConfig.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/Messages.h"
#include "kernel/windows/PrintGrid.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumeno::quotes::buildup {

namespace {

void fillTree(QTreeWidget* tree, const QList<config::TypeNode>& nodes)
{
    // Each node's parent is an index into the nodes already added, so a parent must come before
    // its children in the list. A parent index below zero makes a top-level item.
    tree->clear();
    QList<QTreeWidgetItem*> items;
    for (const config::TypeNode& node : nodes) {
        auto* item = node.parent >= 0 ? new QTreeWidgetItem(items[node.parent]) : new QTreeWidgetItem(tree);
        item->setText(0, node.caption);
        // The type code and name ride on the item under UserRole and UserRole + 1;
        // HousingTypePopup::take reads them back from there.
        item->setData(0, Qt::UserRole, node.typeCode);
        item->setData(0, Qt::UserRole + 1, node.typeName);
        items << item;
    }
    tree->expandAll();
}

// ",0;(,0)": thousands separated, no decimals, negatives in parentheses
QString priceText(const QVariant& v)
{
    if (v.isNull() || v.toString().isEmpty())
        return {};
    // The English/US locale makes the separator a comma whatever the system locale is. Precision 0
    // rounds, so -1234.6 shows as "(1,235)".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const double d = v.toDouble();
    const QString text = english.toString(std::abs(d), 'f', 0);
    return d < 0 ? u'(' + text + u')' : text;
}

QVariant parsePrice(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    // Only a fully bracketed text counts as negative: "(1,235)" loses its brackets and comes back
    // as -1235.
    const bool negative = text.startsWith(u'(') && text.endsWith(u')');
    if (negative)
        text = text.mid(1, text.size() - 2);
    bool ok = false;
    const double d = QLocale(QLocale::English, QLocale::UnitedStates).toDouble(text, &ok);
    // Text that does not parse, such as a half-typed "12a", gives a null value rather than 0.
    return ok ? QVariant(negative ? -d : d) : QVariant();
}

} // namespace

HousingTypePopup::HousingTypePopup(db::Database& db, QWidget* parent) : QDialog(parent), m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("TfrmKeTiType"));
    setWindowTitle(QStringLiteral("壳体类别"));
    // As a Qt::Popup, the window has no frame and closes when the user clicks outside it.
    setWindowFlags(Qt::Popup);
    m_tree->setObjectName(QStringLiteral("tvKeTi"));
    m_tree->setHeaderHidden(true);
    fillTree(m_tree, config::FillTypeTree(db, QString::fromUtf8(HousingCatalogue::kTypeGroup)));
    auto* ok = new QPushButton(QStringLiteral("确定 &O"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(QStringLiteral("取消 &C"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &HousingTypePopup::take);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &HousingTypePopup::take);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(260, 320);
}

void HousingTypePopup::take()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // With no current item, take does nothing and the popup stays open.
    if (!item)
        return;
    m_code = item->data(0, Qt::UserRole).toString();
    m_name = item->data(0, Qt::UserRole + 1).toString();
    accept();
}

HousingDialog::HousingDialog(
    db::Database& db, Messages& messages, HousingCatalogue::AuthorityCheck noAuthority, bool selectionMode, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_messages(messages)
    , m_catalogue(db, messages, std::move(noAuthority), selectionMode)
    , m_grid(new grid::DataGrid(this))
    , m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("TfrmKeTi"));
    setWindowTitle(QStringLiteral("壳体资料管理"));
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_select = new QToolButton(bar);
    m_select->setObjectName(QStringLiteral("btnSelect"));
    m_select->setText(QStringLiteral("选择 &C"));
    m_select->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_select);
    menu->setObjectName(QStringLiteral("pmSelect"));
    // m_selections is filled in kSelections order, and selectionAction looks actions up by that
    // position.
    for (HousingCatalogue::Selection way : HousingCatalogue::kSelections) {
        QAction* a = menu->addAction(HousingCatalogue::selectionCaption(way));
        connect(a, &QAction::triggered, this, [this, way] {
            // the choice is handed over; the build-up row stores it with its Save
            Q_EMIT chosen(m_catalogue.choose(way));
            accept();
        });
        m_selections << a;
    }
    m_select->setMenu(menu);
    QAction* selectAction = bar->addWidget(m_select);
    m_selectSeparator = bar->addSeparator();
    // The Select button and its separator show only in selection mode.
    selectAction->setVisible(selectionMode);
    m_selectSeparator->setVisible(selectionMode);
    auto button = [bar](const QString& name, const QString& text) {
        QAction* a = bar->addAction(text);
        bar->widgetForAction(a)->setObjectName(name);
        return a;
    };
    m_new = button(QStringLiteral("btnNew"), QStringLiteral("新建 &N"));
    m_edit = button(QStringLiteral("btnEdit"), QStringLiteral("编辑 &E"));
    m_delete = button(QStringLiteral("btnDel"), QStringLiteral("删除 &D"));
    m_save = button(QStringLiteral("btnSave"), QStringLiteral("保存 &S"));
    bar->addSeparator();
    m_print = button(QStringLiteral("btnPrint"), QStringLiteral("打印 &P"));
    m_export = button(QStringLiteral("btnExport"), QStringLiteral("导出 &E"));
    bar->addSeparator();
    QAction* close = button(QStringLiteral("btnClose"), QStringLiteral("关闭 &C"));

    auto* form = new QFormLayout;
    m_typeName = new QLineEdit(this);
    m_typeName->setObjectName(QStringLiteral("edtTypeName"));
    m_typeName->setReadOnly(true);
    m_typeButton = new QToolButton(this);
    m_typeButton->setText(QStringLiteral("…"));
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_typeName);
    typeRow->addWidget(m_typeButton);
    form->addRow(QStringLiteral("壳体类别："), typeRow);
    const QList<QPair<QString, QString>> editors{{QStringLiteral("KtCode"), QStringLiteral("壳体编号：")},
        {QStringLiteral("KtName"), QStringLiteral("壳体名称：")}, {QStringLiteral("KtSpec"), QStringLiteral("壳体规格：")},
        {QStringLiteral("KtModel"), QStringLiteral("壳体型号：")}, {QStringLiteral("KtPrice"), QStringLiteral("壳体单价：")}};
    for (const auto& [column, caption] : editors) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edt") + column);
        form->addRow(caption, e);
        m_editors.insert(column, e);
        // textEdited fires for user typing only, so the setText calls in showCurrent do not write
        // back into the model. A price is parsed on each keystroke and is null while unreadable.
        connect(e, &QLineEdit::textEdited, this, [this, column](const QString& text) {
            m_catalogue.setValue(column, column == u"KtPrice" ? parsePrice(text) : QVariant(text));
        });
    }

    m_tree->setObjectName(QStringLiteral("tvKeTi"));
    m_tree->setHeaderHidden(true);
    m_grid->setObjectName(QStringLiteral("dbgrdhTKeti"));
    auto* split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(m_grid);
    split->setStretchFactor(1, 1);
    m_count = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addLayout(form);
    layout->addWidget(split, 1);
    layout->addWidget(m_count);

    // The catalogue is opened before the tree and grid read its types and housings.
    m_catalogue.open();
    fillTree(m_tree, m_catalogue.types());
    m_grid->setRecordSet(&m_catalogue.housings());
    grid::ApplyGridConfig(db, m_grid, 34);

    connect(m_tree, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { m_catalogue.filterByType(item ? item->text(0) : QString()); });
    // The grid's current row drives the model's current housing, which then comes back through
    // currentChanged to showCurrent.
    connect(m_grid, &grid::DataGrid::currentRowChanged, this, [this](int row) { m_catalogue.setCurrent(row); });
    connect(&m_catalogue, &HousingCatalogue::stateChanged, this, &HousingDialog::updateState);
    connect(&m_catalogue, &HousingCatalogue::currentChanged, this, &HousingDialog::showCurrent);
    connect(m_new, &QAction::triggered, &m_catalogue, &HousingCatalogue::newHousing);
    connect(m_edit, &QAction::triggered, &m_catalogue, &HousingCatalogue::edit);
    connect(m_delete, &QAction::triggered, &m_catalogue, &HousingCatalogue::remove);
    connect(m_save, &QAction::triggered, &m_catalogue, &HousingCatalogue::save);
    connect(m_print, &QAction::triggered, this, [this] { windows::PrintGrid(*m_grid, windowTitle(), this); });
    connect(m_export, &QAction::triggered, this, [this] {
        // Export runs only when mayExport returns true; print is called directly.
        if (m_catalogue.mayExport())
            windows::ExportShownGrid(m_messages, *m_grid, windowTitle(), this);
    });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(m_typeButton, &QToolButton::clicked, this, &HousingDialog::chooseType);
    updateState();
    showCurrent();
    resize(900, 560);
}

HousingDialog::~HousingDialog() = default;

QAction* HousingDialog::selectionAction(HousingCatalogue::Selection way) const
{
    return m_selections.value(int(way));
}

void HousingDialog::chooseType()
{
    HousingTypePopup popup(m_db, this);
    popup.move(m_typeName->mapToGlobal(QPoint(0, m_typeName->height())));
    // The type name is shown only when the popup was accepted and the model took the type.
    if (popup.exec() == QDialog::Accepted && m_catalogue.setType(popup.typeCode(), popup.typeName()))
        m_typeName->setText(popup.typeName());
}

void HousingDialog::updateState()
{
    const HousingActions a = m_catalogue.actions();
    m_select->setEnabled(a.select);
    m_new->setEnabled(a.newHousing);
    m_edit->setEnabled(a.edit);
    m_delete->setEnabled(a.remove);
    m_save->setEnabled(a.save);
    m_print->setEnabled(a.print);
    m_export->setEnabled(a.exportRows);
    for (QLineEdit* e : std::as_const(m_editors))
        e->setReadOnly(!a.editorsEditable);
    // The type button is hidden, not just disabled, when the model does not offer it.
    m_typeButton->setVisible(a.typeButton);
    m_count->setText(QStringLiteral("记录总数：%1").arg(m_catalogue.housings().recordCount()));
}

void HousingDialog::showCurrent()
{
    // The type name comes from the model's TypeName value, so it follows the current housing
    // rather than the last popup choice.
    m_typeName->setText(m_catalogue.value(QStringLiteral("TypeName")).toString());
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        const QVariant v = m_catalogue.value(it.key());
        // The price is shown in the same bracketed format that parsePrice reads back.
        it.value()->setText(it.key() == u"KtPrice" ? priceText(v) : v.toString());
    }
    updateState();
}

} // namespace lumeno::quotes::buildup
