#pragma once
// The data grid every list of the program uses: a table over a record set whose rows arrive in
// packets as the user scrolls, with configured columns, a footer row with sums and a text, a
// filter row, a search box, sorting by title click (several keys with Ctrl), frozen columns,
// record numbers, in-place editing, a find dialog, edit buttons and a drop-down host for pickers.

#include "kernel/grid/DropDownHost.h"
#include "kernel/grid/GridFind.h"
#include "kernel/grid/GridLayout.h"
#include "kernel/grid/GridParts.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QLineEdit;
class QTableView;

namespace lumeno::db {
class Database;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::grid {

class FooterSums;
class GridFilter;
class GridModel;

// What a picker column (button style 18) asks of the picker that drops down from its cell.
struct PickerRequest {
    int row = -1;
    int column = -1;
    QString fieldName;
    QStringList passFields;
    QVariantList passValues; // the row's values of passFields, in order
    QStringList assignBackFields; // what assignBack() fills, in order
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    struct SortKey {
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool operator==(const SortKey&) const = default;
    };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setRecordSet(db::RecordSet* recordSet);
    db::RecordSet* recordSet() const;
    GridModel* model() const { return m_model; }
    QTableView* view() const;
    QTableView* frozenView() const;
    GridFilter* filter() const { return m_filter; }
    FooterSums* sums() const { return m_sums; }

    // --- layout -------------------------------------------------------------------------
    // Lays the grid out: the common look always, then (unless the layout is the common look
    // only) the columns, and the grid-level switches when the layout carries them.
    void applyLayout(const GridLayout& layout);
    // Background #F7FBFF and the row painter (selected, odd and even rows).
    void setCommonLook(bool on);
    bool hasCommonLook() const { return m_commonLook; }
    // Replaces every column; filters and sort keys go with the old columns.
    void setColumns(const QList<GridColumnLayout>& columns);
    void setFlags(const GridFlags& flags);
    const GridFlags& flags() const { return m_flags; }

    int columnCount() const;
    const GridColumnLayout& column(int column) const;
    int columnWidth(int column) const; // also for a hidden column: the width it would have
    void setColumnWidth(int column, int width);
    QList<int> columnWidths() const;
    bool isColumnVisible(int column) const;
    void setColumnVisible(int column, bool visible);
    int visualIndex(int column) const;
    void moveColumn(int fromVisual, int toVisual);

    // --- switches ---------------------------------------------------------------------------
    void setEditing(bool on); // in-place editing
    bool isEditing() const { return m_flags.editing; }
    bool isRowSelect() const { return m_flags.rowSelect; }
    int frozenColumns() const { return m_flags.frozenCols; }
    // Whether the column is among the first frozenColumns() shown columns, in screen order.
    bool isFrozenColumn(int column) const;
    bool isRecordNumberVisible() const;
    bool areColumnsMovable() const;

    // --- footer -----------------------------------------------------------------------------
    bool isFooterVisible() const { return m_flags.footerVisible; }
    QColor footerColor() const;
    // What the footer cell of a column shows: the footer text in its column, else the sum.
    QString footerText(int column) const;
    // The statement of the record set, so that the footer can show the database's sums for all
    // its rows while some are not fetched yet.
    void setSumStatement(db::Database* db, const QString& sql, const QVariantList& params = {});

    // --- filter row and search box -------------------------------------------------------------
    bool isFilterRowVisible() const { return m_flags.filterRow; }
    QStringList filterValues(int column); // the drop-down list of the column
    void setColumnFilter(int column, const QString& value, bool exact = true);
    void clearFilters();
    void setSearchPanelVisible(bool on);
    bool isSearchPanelVisible() const;
    QLineEdit* searchEdit() const { return m_searchEdit; }

    // --- sorting -----------------------------------------------------------------------------
    // What a click on a title does: sort by it (again: the other way round), with Ctrl and
    // multi-sort marking add it as a further key. Nothing without sort marking.
    void clickTitle(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QList<SortKey> sortKeys() const { return m_sortKeys; }
    void setSortKeys(const QList<SortKey>& keys);

    // --- rows --------------------------------------------------------------------------------
    // Hands an open cell editor's text to the record set and closes it.
    void commitEdit();
    int currentRow() const;
    int currentColumn() const;
    void setCurrent(int row, int column = -1);
    // A list of found rows (a search, a chooser): whenever its rows are read again and the
    // record that was current is not among them, the first row becomes current, so that View
    // or OK act at once. Off where a controller keeps the current record itself.
    void setFirstRowCurrentOnReset(bool on) { m_firstRowOnReset = on; }

    // --- find --------------------------------------------------------------------------------
    bool isFindDialogAvailable() const { return m_flags.dialogFind; }
    void showFindDialog();
    GridFindDialog* findDialog() const { return m_findDialog; }
    // Moves to the next matching row; false when there is none.
    bool findNext(const FindOptions& options);

    // --- buttons and drop-downs ---------------------------------------------------------------
    // What clicking a cell's edit button does: a pick list drops down, a picker column asks
    // for its picker (pickerRequested), any other button reports editButtonClicked.
    void clickCellButton(int row, int column);
    void setPickList(int column, const QStringList& items);
    QStringList pickList(int column) const { return m_pickLists.value(column); }
    // Shows `content` dropped down from the cell; the host owns it and closes on a click outside.
    DropDownHost* showDropDown(QWidget* content, int row, int column);
    DropDownHost* dropDown() const { return m_dropDown; }
    // A picker's result: values for the column's assign-back fields, in their order.
    void assignBack(int row, int column, const QVariantList& values);

    // The menu the grid shows on a right click (none: no menu).
    void setContextMenu(QMenu* menu);
    QMenu* contextMenu() const { return m_contextMenu; }

Q_SIGNALS:
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);
    // A double click where there is no row (an empty grid, below the last row).
    void emptyDoubleClicked();
    void editButtonClicked(int row, int column);
    void pickerRequested(const lumeno::grid::PickerRequest& request);
    void sortChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColumnGeometry();
    void updateFrozen();
    void autoFit();
    void applySort();
    void applyLook();
    void syncFilterEditors();
    QRect cellRectInGrid(int row, int column) const;

    GridModel* m_model;
    GridFilter* m_filter;
    FooterSums* m_sums;
    GridView* m_view;
    GridView* m_frozen;
    QVariantList m_resetKey; // the key of the current row while the rows are read again
    GridHeader* m_header;
    GridHeader* m_frozenHeader;
    GridDelegate* m_delegate;
    GridFooter* m_footer;
    QWidget* m_searchPanel;
    QLineEdit* m_searchEdit;
    QPointer<GridFindDialog> m_findDialog;
    QPointer<DropDownHost> m_dropDown;
    QPointer<QMenu> m_contextMenu;

    GridFlags m_flags;
    bool m_commonLook = false;
    QList<int> m_widths; // configured or last known widths, per column
    QList<SortKey> m_sortKeys;
    QHash<int, QStringList> m_pickLists;
    bool m_fitting = false;
    bool m_firstRowOnReset = false;
};

} // namespace lumeno::grid

Q_DECLARE_METATYPE(lumeno::grid::PickerRequest)
