#pragma once
// The operation log window "操作日志": filters, the result list, delete, clear, export and
// print; and the authority chooser that fills the authority filters.

#include "kernel/windows/WindowContext.h"

#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace lumeno::db {
class RecordSet;
}
namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::windows {

class AuthorityChooser : public QDialog {
    Q_OBJECT
public:
    AuthorityChooser(db::Database& db, QWidget* parent = nullptr);
    QTreeWidget* tree() const { return m_tree; }
    // "确定 &O": the selected entry's code and name; false when nothing is selected.
    bool choose(QString* code, QString* name) const;

private:
    db::Database& m_db;
    QTreeWidget* m_tree;
};

class LogWindow : public QDialog {
    Q_OBJECT
public:
    explicit LogWindow(WindowContext context, QWidget* parent = nullptr);
    ~LogWindow() override;

    QLineEdit* operatorCode() const { return m_code; }
    QComboBox* operatorName() const { return m_name; }
    QComboBox* operatorDept() const { return m_dept; }
    QLineEdit* authorityCode() const { return m_authCode; }
    QComboBox* authorityName() const { return m_authName; }
    QDateEdit* dateFrom() const { return m_from; }
    QDateEdit* dateTo() const { return m_to; }
    grid::DataGrid* grid() const { return m_grid; }
    db::RecordSet& rows() { return *m_rows; }
    QLabel* countLabel() const { return m_count; }
    QAction* printAction() const { return m_print; }

    bool find(); // "查询 &F"
    bool removeRow(); // "删除 &D"
    bool clear(); // "清空 &T"
    void exportRows(); // "导出 &E"
    void print(); // "打印 &P"
    void setAuthority(const QString& code, const QString& name);

private:
    void runSearch();

    WindowContext m_context;
    std::unique_ptr<db::RecordSet> m_rows;
    QLineEdit* m_code;
    QComboBox* m_name;
    QComboBox* m_dept;
    QLineEdit* m_authCode;
    QComboBox* m_authName;
    QDateEdit* m_from;
    QDateEdit* m_to;
    grid::DataGrid* m_grid;
    QLabel* m_count;
    QAction* m_print;
};

} // namespace lumeno::windows
