#pragma once
// A contract's payment or warning sheet: its toolbar, the read-only grid of the contract's rows
// and the editors of the current row. Behaviour lives in the ContractSheet; this page shows it
// and hands the user's input over. Also the "详情" page of the warning window (without grid).

#include "contracts/model/ContractSheet.h"
#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/forms/ui/RegisterHost.h"

#include <QHash>
#include <QWidget>

class QAction;
class QMenu;
class QToolBar;

namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::forms {
class FormEditors;
}

namespace lumeno::quotes {
class DocumentEditor;
}

namespace lumeno::contracts {

class ContractSheetWidget : public QWidget {
    Q_OBJECT
public:
    // `extra`: further datasets its print menu publishes (the contract shown, for its entries
    // that print the contract).
    ContractSheetWidget(
        ContractSheet* sheet, forms::FormServices services, const forms::ReportDatasets& extra = {}, QWidget* parent = nullptr);
    ~ContractSheetWidget() override;

    ContractSheet& sheet() { return *m_sheet; }
    QToolBar* toolbar() const { return m_toolbar; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* printMenu() const { return m_printMenu; }
    grid::DataGrid* grid() const { return m_grid; }
    forms::FormEditors* editors() const { return m_editors; }
    // Shows the sheet's state: the editors' values, what is editable, the buttons.
    void updateState();

private:
    void showRow();

    ContractSheet* m_sheet;
    forms::FormServices m_services;
    QHash<QString, QAction*> m_actions;
    QToolBar* m_toolbar = nullptr;
    QMenu* m_printMenu = nullptr;
    grid::DataGrid* m_grid = nullptr;
    forms::FormEditors* m_editors = nullptr;
    bool m_syncing = false;
};

// The contract editor's factory of its hosted sheets ("收付记录", "预警"), each following the
// editor's current contract.
std::function<QWidget*(const QString& caption, quotes::DocumentEditor& editor, QWidget* parent)> contractSheets(
    forms::FormServices services);

} // namespace lumeno::contracts
