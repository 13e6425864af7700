#pragma once
// The bill settings window "单据设置": the numbering rules in a grid, edited in place.

#include "kernel/windows/WindowContext.h"

#include <QDialog>

#include <memory>

class QAction;

namespace lumeno::db {
class RecordSet;
}
namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::windows {

class BillSetWindow : public QDialog {
    Q_OBJECT
public:
    explicit BillSetWindow(WindowContext context, QWidget* parent = nullptr);
    ~BillSetWindow() override;

    grid::DataGrid* grid() const { return m_grid; }
    db::RecordSet& rules() { return *m_rules; }
    bool isEditing() const { return m_editing; }
    QAction* editAction() const { return m_edit; }
    QAction* saveAction() const { return m_save; }

    void edit(); // "编辑 &E"
    bool save(); // "保存 &S"
    void exportRules();
    void print();

private:
    void setEditing(bool on);

    WindowContext m_context;
    std::unique_ptr<db::RecordSet> m_rules;
    grid::DataGrid* m_grid;
    QAction* m_edit;
    QAction* m_save;
    bool m_editing = false;
};

} // namespace lumeno::windows
