#pragma once
// The operator management tab "管理操作员": a page for operators and one for roles, each with
// its fields, its list (grids 7 and 8) and the rights tree of the holder shown.

#include "kernel/windows/WindowContext.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeView;

namespace lumeno::authority {
class OperatorManager;
}
namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::windows {

class OperatorPage : public QWidget {
    Q_OBJECT
public:
    OperatorPage(WindowContext& context, bool roles, QWidget* parent = nullptr);
    ~OperatorPage() override;

    authority::OperatorManager& manager() { return *m_manager; }
    grid::DataGrid* grid() const { return m_grid; }
    QTreeView* rightsView() const { return m_rightsView; }
    QLineEdit* field(const QString& column) const { return m_fields.value(column); }
    QLineEdit* passwordEdit() const { return m_password; }
    QCheckBox* clearPasswordBox() const { return m_clearPassword; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    // "保存 &S": refuses a name another holder of the same type has, then saves.
    bool save();

Q_SIGNALS:
    void closeRequested();

private:
    void showRecord();
    void updateActions();
    void bind(QLineEdit* edit, const QString& column);

    WindowContext& m_context;
    bool m_roles;
    std::unique_ptr<authority::OperatorManager> m_manager;
    grid::DataGrid* m_grid;
    QTreeView* m_rightsView;
    QHash<QString, QLineEdit*> m_fields;
    QHash<QString, QAction*> m_actions;
    QComboBox* m_role = nullptr;
    QComboBox* m_dept = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_clearPassword = nullptr;
    QCheckBox* m_enabled;
    bool m_loading = false;
};

class OperatorMngWindow : public QWidget {
    Q_OBJECT
public:
    explicit OperatorMngWindow(WindowContext context, QWidget* parent = nullptr);
    OperatorPage* operators() const { return m_operators; }
    OperatorPage* roles() const { return m_roles; }

Q_SIGNALS:
    void closeRequested();

private:
    WindowContext m_context;
    OperatorPage* m_operators;
    OperatorPage* m_roles;
};

} // namespace lumeno::windows
