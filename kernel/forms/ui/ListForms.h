#pragma once
// The master-data list page (type tree, read-only grid, counter, pages) and its modal edit
// dialog (sheets of editors, type drop-down tree, register-style toolbar), built from a list
// descriptor over the shared list controllers.

#include "kernel/forms/ListController.h"
#include "kernel/forms/ui/RegisterForms.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::forms {

class FormEditors;
class ListDialog;

// Builds the tree of a type group into a tree widget; node captions are "code-name".
void fillTypeTreeWidget(QTreeWidget* tree, const QList<config::TypeNode>& nodes);

class ListForm : public QWidget {
    Q_OBJECT
public:
    using DialogFactory = std::function<ListDialog*(ListController& list, FormServices services, QWidget* parent)>;

    ListForm(
        const ListDescriptor& descriptor, FormServices services, DialogFactory dialogFactory = {}, QWidget* parent = nullptr);
    ~ListForm() override;

    ListController& controller() { return *m_controller; }
    grid::DataGrid* grid() const { return m_grid; }
    QTreeWidget* tree() const { return m_tree; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* gridMenu() const { return m_gridMenu; }

    // View, New, Edit: the logged check, then the dialog in that mode, modally.
    void openDialog(ListEditController::Mode mode);
    void exportList();
    void find();

private:
    void updateCounter();
    void syncGrid();
    QWidget* buildPager();

    FormServices m_services;
    DialogFactory m_dialogFactory;
    std::unique_ptr<ListController> m_controller;
    grid::DataGrid* m_grid;
    QTreeWidget* m_tree;
    QLineEdit* m_search;
    QLabel* m_recNo;
    QSpinBox* m_pageEdit = nullptr;
    QSpinBox* m_pageSizeEdit = nullptr;
    QMenu* m_gridMenu;
    QHash<QString, QAction*> m_actions;
    bool m_syncing = false;
};

class ListDialog : public QDialog {
    Q_OBJECT
public:
    ListDialog(ListController& list, FormServices services, QWidget* parent = nullptr);
    ~ListDialog() override;

    ListEditController& controller() { return *m_controller; }
    FormEditors* editors() const { return m_editors; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QCheckBox* autoCodeBox() const { return m_autoCode; }
    QTreeWidget* typeTree() const { return m_typeTree; }
    QTabWidget* sheets() const { return m_sheets; }

    // Shows the dialog in a mode (FormShow) and runs it modally.
    int run(ListEditController::Mode mode);
    void setEditorCaption(const QString& column, const QString& caption);
    void showTypeTree();

protected:
    // Puts another page in place of a sheet (dialogs with sheets of their own make).
    void replaceSheet(int index, QWidget* page);
    // Called after the row shown changed or the state changed.
    virtual void rowShown() { }
    virtual void stateShown() { }
    QWidget* editorsPage(const ListSheet& sheet, int columns);
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    FormServices m_services;

private:
    void showRow();
    void updateState();

    std::unique_ptr<ListEditController> m_controller;
    FormEditors* m_editors;
    QTabWidget* m_sheets;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QLabel*> m_captions;
    QCheckBox* m_autoCode = nullptr;
    QCheckBox* m_protect = nullptr;
    QLineEdit* m_typeName = nullptr;
    QTreeWidget* m_typeTree = nullptr;
    QLabel* m_tips = nullptr;
};

} // namespace lumeno::forms
