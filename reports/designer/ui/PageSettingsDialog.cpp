/*
 * Edits a PageSetup: its paper values, margins and label grid settings are copied into widgets
 * when the dialog is built, and page() reads them back into a new PageSetup. The width and height
 * fields can be edited only while the paper is "Custom", but page() returns their values in every
 * case.
 */
#include "reports/designer/ui/PageSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lumeno::reports {

namespace {

// The range is set before the value: the default maximum of a QDoubleSpinBox is 99.99, so setting
// the value first would cut 210 down to 99.99. Values above the maximum are clamped (2500 becomes
// 2000 for the width), and every value is rounded to one decimal place.
QDoubleSpinBox* millimetres(QWidget* parent, double value, double maximum)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, maximum);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

} // namespace

PageSettingsDialog::PageSettingsDialog(const PageSetup& page, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPageSettings"));
    setWindowTitle(QStringLiteral("页面设置"));
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("cbbPaper"));
    m_paper->addItems({QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("B5"),
        QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("Custom")});
    // On this non-editable combo box, a paper name that is not in the list leaves the first item,
    // "A3", selected, and page() then returns "A3".
    m_paper->setCurrentText(page.paper);
    m_width = millimetres(this, page.width, 2000);
    m_height = millimetres(this, page.height, 5000);
    m_landscape = new QCheckBox(QStringLiteral("横向"), this);
    m_landscape->setObjectName(QStringLiteral("chkLandscape"));
    m_landscape->setChecked(page.landscape);
    m_left = millimetres(this, page.marginLeft, 500);
    m_top = millimetres(this, page.marginTop, 500);
    m_right = millimetres(this, page.marginRight, 500);
    m_bottom = millimetres(this, page.marginBottom, 500);
    m_columns = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("edtColumns"));
    // A stored column count outside 1 to 50 is clamped, so 0 shows and is returned as 1.
    m_columns->setRange(1, 50);
    m_columns->setValue(page.columns);
    m_columnWidth = millimetres(this, page.columnWidth, 2000);
    // The special text is shown when the value is at the minimum, 0 mm; page() still returns 0 for
    // it.
    m_columnWidth->setSpecialValueText(QStringLiteral("平分"));
    m_columnGap = millimetres(this, page.columnGap, 500);
    m_rowGap = millimetres(this, page.rowGap, 500);

    auto* paperBox = new QGroupBox(QStringLiteral("纸张"), this);
    auto* paperForm = new QFormLayout(paperBox);
    paperForm->addRow(QStringLiteral("纸张："), m_paper);
    paperForm->addRow(QStringLiteral("宽度："), m_width);
    paperForm->addRow(QStringLiteral("高度："), m_height);
    // The empty label puts the check box in the field column, under the size fields.
    paperForm->addRow(QString(), m_landscape);
    auto* marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    auto* marginForm = new QFormLayout(marginBox);
    marginForm->addRow(QStringLiteral("左："), m_left);
    marginForm->addRow(QStringLiteral("上："), m_top);
    marginForm->addRow(QStringLiteral("右："), m_right);
    marginForm->addRow(QStringLiteral("下："), m_bottom);
    auto* labelBox = new QGroupBox(QStringLiteral("标签和卡片（每页多个）"), this);
    auto* labelForm = new QFormLayout(labelBox);
    labelForm->addRow(QStringLiteral("每行个数："), m_columns);
    labelForm->addRow(QStringLiteral("标签宽度："), m_columnWidth);
    labelForm->addRow(QStringLiteral("列间距："), m_columnGap);
    labelForm->addRow(QStringLiteral("行间距："), m_rowGap);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The paper and margin groups sit side by side, with the label grid group below them.
    auto* columns = new QHBoxLayout;
    columns->addWidget(paperBox);
    columns->addWidget(marginBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(labelBox);
    layout->addWidget(buttons);
    connect(m_paper, &QComboBox::currentTextChanged, this, &PageSettingsDialog::updateCustom);
    // The signal is connected only after the paper has been set, so this call sets the first
    // enabled state of width and height.
    updateCustom();
}

void PageSettingsDialog::updateCustom()
{
    // Switching away from "Custom" disables width and height but keeps their values.
    const bool custom = m_paper->currentText() == QLatin1String("Custom");
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
}

PageSetup PageSettingsDialog::page() const
{
    // p starts default-constructed, so any PageSetup field not set below has its default value,
    // not the value passed to the constructor.
    PageSetup p;
    p.paper = m_paper->currentText();
    p.width = m_width->value();
    p.height = m_height->value();
    p.landscape = m_landscape->isChecked();
    p.marginLeft = m_left->value();
    p.marginTop = m_top->value();
    p.marginRight = m_right->value();
    p.marginBottom = m_bottom->value();
    p.columns = m_columns->value();
    p.columnWidth = m_columnWidth->value();
    p.columnGap = m_columnGap->value();
    p.rowGap = m_rowGap->value();
    return p;
}

} // namespace lumeno::reports
