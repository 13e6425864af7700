#pragma once
// The main window frame: title from the product data, the tab area, the status bar with the
// account set's path. Its navigation, menus and commands are added as their forms arrive.

#include <QMainWindow>

class QLabel;
class QTabWidget;

namespace lumeno {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(const QString& title, const QString& databasePath, QWidget* parent = nullptr);

private:
    QTabWidget* m_tabs;
    QLabel* m_database;
};

} // namespace lumeno
