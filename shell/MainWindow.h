#pragma once
// The main window: navigation panel, large-button toolbar, main menu, status bar with the
// clock and the business date, and the tab area in which each form lives once.

#include "shell/FormRegistry.h"
#include "shell/model/Commands.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QDateTimeEdit;
class QFrame;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTabWidget;
class QToolBox;
class QToolButton;

namespace lumeno::shell {

class HelpWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppContext& context, const FormRegistry& registry, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Every show after a login: status bar, title, navigation defaults.
    void prepareShow();

    // Runs a command: its logged check first, then its form, dialog or action.
    void run(const Command& command);
    // The tab-opening procedure: one instance per tab name, re-activated by caption.
    // A page opened by another form (`owner`) closes together with that form.
    QWidget* openTab(
        const QString& caption, const QString& name, const FormRegistry::TabFactory& factory, QObject* owner = nullptr);
    void closeTab(int index); // also what a form's own "关闭" does
    void closeForm(QWidget* form); // the page that holds the form
    void closeAllTabs();
    // Asks every page that holds unfinished work (a form with an invokable mayClose(), such as
    // the console with an open transaction) whether it may go; false when one says no.
    bool mayCloseTabs();
    QTabWidget* tabs() const { return m_tabs; }

    void toggleNavigation();
    bool isNavigationVisible() const;
    // Shift+F12 shows "程序设置"; the about box's F1 shows every revealable item.
    void revealAppSettings();
    void revealHidden();
    // The program settings window hides its own item again (and the line above "后台管理").
    void hideAppSettings();

    QAction* commandAction(const QString& objectName) const { return m_actions.value(objectName); }
    // Runs the main command of that object name as its menu item, toolbar button or navigation
    // item would; false when there is none.
    bool runCommand(const QString& objectName);

    // F1: the help page of the form in front (the dialog a command opened, the current tab, or
    // the window the focus is in), in the one help window.
    void showHelp(const QString& anchor);
    QString helpAnchorInFront() const;
    HelpWindow* helpWindow() const;
    void setHelpFile(const QString& path) { m_helpFile = path; }

    // The first-use welcome in the empty tab area: shown while the account set wants it.
    void refreshWelcome();
    QFrame* welcome() const { return m_welcome; }
    QDateTimeEdit* businessDatePicker() const { return m_date; }
    QLabel* operatorLabel() const { return m_operator; }

Q_SIGNALS:
    void changeOperatorRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWelcome();
    void buildMenus();
    void buildToolbar();
    void buildNavigation();
    void buildStatusBar();
    QAction* actionFor(const Command& command, QObject* parent);

    AppContext& m_context;
    const FormRegistry& m_registry;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QPointer<QWidget>> m_forms; // by tab name
    QToolBox* m_navigation = nullptr;
    QToolButton* m_navButton = nullptr;
    QStackedWidget* m_centre = nullptr;
    QWidget* m_clientPanel = nullptr;
    QPointer<QTabWidget> m_tabs;
    QLabel* m_operator = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_clock = nullptr;
    QDateTimeEdit* m_date = nullptr;
    QFrame* m_welcome = nullptr;
    QPointer<HelpWindow> m_help;
    QString m_helpFile;
    QStringList m_running; // targets of the commands whose dialogs are open, innermost last
};

} // namespace lumeno::shell
