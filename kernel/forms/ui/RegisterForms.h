#pragma once
// The register form and its search form, built from a register descriptor over the shared
// controllers: toolbar, base-data group, "基本信息" page of editors, record grid, tips panel.

#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::forms {

class FormEditors;
class RegisterHost;
class SearchForm;

// What the forms need of the program beside their host.
struct FormServices {
    db::Database& db;
    Session& session;
    Messages& messages;
    RegisterController::AuthorityCheck noAuthority;
    RegisterHost* host = nullptr;
};

class RegisterForm : public QWidget {
    Q_OBJECT
public:
    RegisterForm(const RegisterDescriptor& descriptor, FormServices services, QWidget* parent = nullptr);
    ~RegisterForm() override;

    RegisterController& controller() { return *m_controller; }
    grid::DataGrid* grid() const { return m_grid; }
    grid::DataGrid* linesGrid() const { return m_linesGrid; }
    FormEditors* editors() const { return m_editors; }
    QAction* action(const QString& name) const { return m_actions.value(name); }

    void find(); // "查找 &F": the companion search form, owned by this form
    // The chooser's rows in a dialog; the one taken fills the fields the chooser names.
    bool choose(const ChooserSpec& chooser);
    void exportList(); // "导出 &E"
    bool showOnly(const QString& code) { return m_controller->showOnly(code); }

private:
    void showRecord();
    void updateState();

    FormServices m_services;
    std::unique_ptr<RegisterController> m_controller;
    grid::DataGrid* m_grid = nullptr;
    grid::DataGrid* m_linesGrid = nullptr;
    FormEditors* m_editors;
    QHash<QString, QAction*> m_actions;
    QMenu* m_printMenu;
    QLabel* m_recNo;
    QList<QToolButton*> m_chooserButtons;
    QList<QAction*> m_ownActions;
    bool m_syncing = false;
};

class SearchForm : public QWidget {
    Q_OBJECT
public:
    SearchForm(const RegisterDescriptor& descriptor, FormServices services, QWidget* parent = nullptr);
    ~SearchForm() override;

    SearchController& controller() { return *m_controller; }
    grid::DataGrid* grid() const { return m_grid; }
    grid::DataGrid* linesGrid() const { return m_linesGrid; }
    FormEditors* criteria() const { return m_criteria; }
    QAction* action(const QString& name) const { return m_actions.value(name); }

    void find();
    // "显示 &V": the register with just the selected record (the register page opened here
    // closes with this form).
    RegisterForm* view();
    void exportList();
    // "删行 &I" (and "删除当前行", the Delete key): the current row off the result only.
    bool removeRow();
    enum Step { First, Prior, Next, Last };
    void move(Step step); // "首项 &F" … "末项 &L" over the whole result

private:
    FormServices m_services;
    RegisterDescriptor m_d;
    std::unique_ptr<SearchController> m_controller;
    grid::DataGrid* m_grid = nullptr;
    grid::DataGrid* m_linesGrid = nullptr;
    FormEditors* m_criteria;
    QHash<QString, QAction*> m_actions;
};

} // namespace lumeno::forms
