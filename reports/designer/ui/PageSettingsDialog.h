/*
 * Declares a dialog that is constructed from a PageSetup and returns a PageSetup from page(). It
 * keeps one editor widget per setting: a combo box for the paper, double spin boxes for size,
 * margins and grid spacing, a spin box for the column count and a check box for orientation.
 */
#pragma once
// Page settings: paper, orientation, margins and the label grid for cards and labels.

#include "reports/engine/ReportTemplate.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace lumeno::reports {

class PageSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSettingsDialog(const PageSetup& page, QWidget* parent = nullptr);
    PageSetup page() const;

    QComboBox* paper() const { return m_paper; }
    QCheckBox* landscape() const { return m_landscape; }
    QSpinBox* columns() const { return m_columns; }

private:
    void updateCustom();

    QComboBox* m_paper;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QCheckBox* m_landscape;
    QDoubleSpinBox* m_left;
    QDoubleSpinBox* m_top;
    QDoubleSpinBox* m_right;
    QDoubleSpinBox* m_bottom;
    QSpinBox* m_columns;
    QDoubleSpinBox* m_columnWidth;
    QDoubleSpinBox* m_columnGap;
    QDoubleSpinBox* m_rowGap;
};

} // namespace lumeno::reports
