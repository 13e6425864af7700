#pragma once
// The goods picker on a screen, and how a line grid gets it: every column configured with the
// picker button (style 18) drops the picker down from its cell, and what the user accepts
// lands in the line through the column's assign-back fields.
//
// The editor attaches it once per line grid, with one model for the program or the editor:
//   GoodsPickerModel* goods = new GoodsPickerModel(services.db, services.messages, owner);
//   GoodsPickerLink* link = attachGoodsPicker(itemGrid, *goods, services);
//   link->setEnabled(listIsBeingEdited);   // the picker answers only while the list is edited
// The line record set must hold every assign-back field of the column (the line statements
// select the goods columns beside the line's); a field it lacks is reported as a configuration
// error and nothing is assigned.

#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/grid/DataGrid.h"
#include "quotes/picker/GoodsPickerModel.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace lumeno::quotes {

// The drop-down form: the search box and button, the goods grid (grid configuration 4), the
// price, quantity and amount editors, OK and Cancel.
class GoodsPicker : public QWidget {
    Q_OBJECT
public:
    GoodsPicker(GoodsPickerModel& model, forms::FormServices services, QWidget* parent = nullptr);

    GoodsPickerModel& model() { return m_model; }
    grid::DataGrid* grid() const { return m_grid; }
    QLineEdit* searchBox() const { return m_search; }

    void search(); // " 查询 &S" or Enter in the search box
    void accept(); // "确定 &O", Enter or a double click in the grid
    void cancel(); // "取消 &C" or Esc in the grid

Q_SIGNALS:
    void accepted(const QVariantMap& values);
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEditors();

    GoodsPickerModel& m_model;
    forms::FormServices m_services;
    QLineEdit* m_search;
    grid::DataGrid* m_grid;
    QLineEdit* m_price;
    QLineEdit* m_number;
    QLineEdit* m_money;
    QPushButton* m_ok;
};

// The picker of one line grid.
class GoodsPickerLink : public QObject {
    Q_OBJECT
public:
    GoodsPickerLink(grid::DataGrid* grid, GoodsPickerModel& model, forms::FormServices services);

    // Off: a click on a picker cell does nothing. The grid must be editing as well.
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    // The picker now dropped down, if any.
    GoodsPicker* picker() const { return m_picker; }
    // What a click on a picker cell does: drops the picker down from that cell.
    void open(const grid::PickerRequest& request);

Q_SIGNALS:
    void assigned(int row); // the accepted goods landed in this line

private:
    void assign(const grid::PickerRequest& request, const QVariantMap& values);

    grid::DataGrid* m_grid;
    GoodsPickerModel& m_model;
    forms::FormServices m_services;
    QPointer<GoodsPicker> m_picker;
    bool m_enabled = true;
};

// Attaches the picker to every picker column of `grid`; the link lives as long as the grid.
GoodsPickerLink* attachGoodsPicker(grid::DataGrid* grid, GoodsPickerModel& model, forms::FormServices services);

} // namespace lumeno::quotes
