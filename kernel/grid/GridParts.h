#pragma once
// The pieces a data grid is made of: its table views (the main one and the frozen columns
// laid over it), the title row with sort marks and the filter row, the cell painter with its
// edit buttons, the footer row, and the find dialog.

#include "kernel/grid/GridFind.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace lumeno::grid {

class DataGrid;

class GridView : public QTableView {
    Q_OBJECT
public:
    GridView(DataGrid* grid, QWidget* parent);
    // The main view lays its frozen-column view over its left part.
    void setFrozenOverlay(GridView* frozen) { m_frozen = frozen; }
    void updateFrozenGeometry();
    int frozenWidth() const;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    DataGrid* m_grid;
    GridView* m_frozen = nullptr;
};

class FilterCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        Q_EMIT aboutToPopup();
        QComboBox::showPopup();
    }

Q_SIGNALS:
    void aboutToPopup();
};

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(DataGrid* grid, QWidget* parent);
    void setFilterRowVisible(bool on);
    bool isFilterRowVisible() const { return m_filterRow; }
    void setMultiLine(bool on);
    FilterCombo* filterEditor(int logical) const { return m_editors.value(logical); }
    // Creates and places one filter editor per column.
    void syncEditors();
    void placeEditors();
    QSize sizeHint() const override;
    // The keys held at the last click on a title (Ctrl adds a sort key).
    Qt::KeyboardModifiers clickModifiers() const { return m_clickModifiers; }

Q_SIGNALS:
    void filterPopup(int logical);
    void filterChosen(int logical, const QString& text, bool exact);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int filterHeight() const;

    DataGrid* m_grid;
    Qt::KeyboardModifiers m_clickModifiers;
    bool m_filterRow = false;
    bool m_multiLine = false;
    QList<FilterCombo*> m_editors;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DataGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The edit button of a cell whose column has one; empty otherwise.
    QRect buttonRect(const QRect& cell, int column) const;
    bool rowHighlight = false;

protected:
    bool editorEvent(
        QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;

private:
    DataGrid* m_grid;
};

class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(DataGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DataGrid* m_grid;
};

// "查找": the text, where to look, case, whole cell, direction.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid* grid);
    FindOptions options() const;
    void setText(const QString& text);
    // "查找下一个": moves the grid to the next match; false (and a note) when none.
    bool findNext();
    QString note() const;

private:
    DataGrid* m_grid;
    QLineEdit* m_text;
    QComboBox* m_column;
    QCheckBox* m_case;
    QCheckBox* m_whole;
    QRadioButton* m_down;
    QLabel* m_note;
};

} // namespace lumeno::grid
