#pragma once
// "合同预警": the warnings due for the operator ("队列"), every warning found by its columns
// ("查询"), and the chosen one with Edit, Save, "完成" and a jump to its contract ("详情").

#include "contracts/model/WarningBoard.h"
#include "kernel/forms/ui/RegisterForms.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QTabWidget;
class QCheckBox;
class QDateEdit;

namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::forms {
class FormEditors;
}

namespace lumeno::contracts {

class ContractSheet;
class ContractSheetWidget;

class WarningWindow : public QDialog {
    Q_OBJECT
public:
    // `openContract`: shows a contract in the contract editor (the window closes first).
    WarningWindow(forms::FormServices services, std::function<void(const QString& code)> openContract, QWidget* parent = nullptr);
    ~WarningWindow() override;

    WarningBoard& board() { return *m_board; }
    ContractSheet& detail();
    ContractSheetWidget* detailPage() const { return m_detail; }
    QTabWidget* pages() const { return m_pages; }
    grid::DataGrid* queueGrid() const { return m_queueGrid; }
    grid::DataGrid* searchGrid() const { return m_searchGrid; }
    forms::FormEditors* criteria() const { return m_criteria; }
    // The date criteria: "validFrom", "validTo", "madeFrom", "madeTo", "modifiedFrom",
    // "modifiedTo"; an editor at its minimum is no criterion.
    QDateEdit* dateCriterion(const QString& key) const { return m_dates.value(key); }

    // The warning of a row of the queue or of the search result shown on "详情".
    void showWarning(db::RecordSet& rows, int row);
    void readQueue();
    void runSearch();

private:
    forms::FormServices m_services;
    std::function<void(const QString&)> m_openContract;
    WarningBoard* m_board = nullptr;
    QTabWidget* m_pages = nullptr;
    ContractSheetWidget* m_detail = nullptr;
    grid::DataGrid* m_queueGrid = nullptr;
    grid::DataGrid* m_searchGrid = nullptr;
    forms::FormEditors* m_criteria = nullptr;
    QHash<QString, QDateEdit*> m_dates;
    QCheckBox* m_overAll = nullptr;
    QCheckBox* m_finished = nullptr;
};

} // namespace lumeno::contracts
