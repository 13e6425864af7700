#pragma once
// The template manager "报表配置" as a page of the main window: the print menus on the left, the
// entries of the chosen one on the right with the toolbar and the entry's editors; Design opens
// the report designer on the entry's template, and what is saved there goes back into the entry.

#include "reports/designer/model/ExpressionCatalog.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace lumeno {
class Messages;
}
namespace lumeno::db {
class Database;
}
namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::reports {

class DesignerWindow;
class TemplateManager;

class TemplateManagerWindow : public QWidget {
    Q_OBJECT
public:
    // Throws DbError when the menus cannot be read.
    TemplateManagerWindow(db::Database& db, Messages& messages, QWidget* parent = nullptr);
    ~TemplateManagerWindow() override;

    TemplateManager& manager() const { return *m_manager; }
    // The data Design and Test prepare templates against, and the print menus the designer offers.
    void setPrintData(PrintDataProvider provider);
    // What the designer's "关于" shows.
    void setAboutHandler(std::function<void()> handler) { m_about = std::move(handler); }
    // Called with the designer before it is shown (screenshots and tests look at it there).
    void setDesignerHook(std::function<void(DesignerWindow&)> hook) { m_designerHook = std::move(hook); }

    grid::DataGrid* menuGrid() const { return m_menuGrid; }
    grid::DataGrid* entryGrid() const { return m_entryGrid; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* testMenu() const { return m_testMenu; }
    QLineEdit* captionEdit() const { return m_caption; }
    QComboBox* hotkeyBox() const { return m_hotkey; }
    QLineEdit* fileNameEdit() const { return m_fileName; }
    QToolButton* loadButton() const { return m_load; }
    QPlainTextEdit* memoEdit() const { return m_memo; }

    // Design: the designer, modal, on the chosen entry's template.
    void design();

Q_SIGNALS:
    void closeRequested();

private:
    void showEntry();
    void updateStates();
    void rebuildTestMenu();

    db::Database& m_db;
    Messages& m_messages;
    TemplateManager* m_manager;
    PrintDataProvider m_provider;
    std::function<void()> m_about;
    std::function<void(DesignerWindow&)> m_designerHook;
    grid::DataGrid* m_menuGrid;
    grid::DataGrid* m_entryGrid;
    QHash<QString, QAction*> m_actions;
    QMenu* m_testMenu;
    QLineEdit* m_caption;
    QComboBox* m_hotkey;
    QLineEdit* m_fileName;
    QToolButton* m_load;
    QPlainTextEdit* m_memo;
    QCheckBox* m_current;
    bool m_loading = false;
};

} // namespace lumeno::reports
