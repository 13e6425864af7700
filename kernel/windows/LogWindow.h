#pragma once
// The operation log window "操作日志": filters, the result list with the text kept with the
// current row (a statement run in the SQL console), delete, clear, export and print; and the authority chooser that fills the
// authority filters.

#include "kernel/authority/OperationLog.h"
#include "kernel/windows/WindowContext.h"

#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace lumeno::db {
class RecordSet;
}
namespace lumeno::grid {
class DataGrid;
}

namespace lumeno::windows {

class DateFilterEdit;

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
    // Every name of the authority catalogue to choose from (the chooser gives the code as well).
    QComboBox* authorityName() const { return m_authName; }
    // Empty: no limit. Their calendars open at the business date.
    DateFilterEdit* dateFrom() const { return m_from; }
    DateFilterEdit* dateTo() const { return m_to; }
    grid::DataGrid* grid() const { return m_grid; }
    db::RecordSet& rows() { return *m_rows; }
    QLabel* countLabel() const { return m_count; }
    // The text logged with the current row (LogRemark: the SQL console's statement), read-only.
    QPlainTextEdit* remark() const { return m_remark; }
    QAction* printAction() const { return m_print; }

    bool find(); // "查询 &F"
    // "删除 &D": deletes the current row, then shows again what the last search found (the
    // filters as they were then, not as they have been edited since).
    bool removeRow();
    bool clear(); // "清空 &T"
    void exportRows(); // "导出 &E"
    void print(); // "打印 &P"
    void setAuthority(const QString& code, const QString& name);
    // A name chosen from the list: its code when only one command has that name, else none.
    void chooseAuthorityName(const QString& name);

private:
    void runSearch();
    void showStatement(const authority::Statement& statement);
    void showRemark(int row);

    WindowContext m_context;
    std::unique_ptr<db::RecordSet> m_rows;
    QLineEdit* m_code;
    QComboBox* m_name;
    QComboBox* m_dept;
    QLineEdit* m_authCode;
    QComboBox* m_authName;
    DateFilterEdit* m_from;
    DateFilterEdit* m_to;
    authority::Statement m_last; // what the list shows
    grid::DataGrid* m_grid;
    QLabel* m_count;
    QPlainTextEdit* m_remark;
    QAction* m_print;
};

} // namespace lumeno::windows
