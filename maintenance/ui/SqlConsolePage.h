#pragma once
// The SQL console page "后台管理": the grid tables and their fields, the statement with its
// keyword buttons, the result, and the library of example statements. Its work is done by
// SqlConsole and StatementLibrary.

#include "kernel/windows/WindowContext.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QSqlQueryModel;
class QTableView;
class QTableWidget;

namespace lumeno::maintenance {

class SqlConsole;
class StatementLibrary;

class SqlConsolePage : public QWidget {
    Q_OBJECT
public:
    SqlConsolePage(windows::WindowContext context, QWidget* parent = nullptr);
    ~SqlConsolePage() override;

    SqlConsole& console() { return *m_console; }
    StatementLibrary& library() { return *m_library; }
    QPlainTextEdit* statement() const { return m_statement; }
    QTableView* result() const { return m_result; }
    QListWidget* fields() const { return m_fields; }
    QLabel* outcome() const { return m_outcome; }
    // "时限": the seconds a statement may run, kept in the user's settings.
    QSpinBox* timeLimit() const { return m_timeLimit; }
    QAction* action(const QString& name) const;

    void run(); // "运行 &R"
    void clear(); // "清空 &L"
    void showFieldsOf(int tableRow);
    void insertText(const QString& text); // at the cursor, replacing a selection

Q_SIGNALS:
    void closeRequested();

private:
    void updateState();
    void showStatement();

    windows::WindowContext m_context;
    std::unique_ptr<SqlConsole> m_console;
    std::unique_ptr<StatementLibrary> m_library;
    QTableWidget* m_tables;
    QListWidget* m_fields;
    QPlainTextEdit* m_statement;
    QTableView* m_result;
    QSqlQueryModel* m_resultModel;
    QLabel* m_outcome;
    QSpinBox* m_timeLimit;
    QTableView* m_libraryView;
    QLineEdit* m_title;
    QPlainTextEdit* m_content;
    QPlainTextEdit* m_memo;
    bool m_showing = false;
};

} // namespace lumeno::maintenance
