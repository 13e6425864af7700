#pragma once
// The SQL console page "后台管理": the grid tables and their fields, the statement with its
// keyword buttons, the result, and the library of example statements. Its work is done by
// SqlConsole and StatementLibrary. While a transaction begun in the console is open, the page's
// status line says so, and the page is not closed without asking how it is to end.

#include "kernel/windows/WindowContext.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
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
    // The status line: what is open on the console's connection (hidden when nothing is).
    QLabel* transactionStatus() const { return m_transactionStatus; }
    QPlainTextEdit* libraryContent() const { return m_content; }
    // "时限": the seconds a statement may run, kept in the user's settings.
    QSpinBox* timeLimit() const { return m_timeLimit; }
    QAction* action(const QString& name) const;

    void run(); // "运行 &R"
    void clear(); // "清空 &L"
    void showFieldsOf(int tableRow);
    void insertText(const QString& text); // at the cursor, replacing a selection
    // Whether the page may close: with a transaction open, asks whether to commit it, roll it
    // back or stay; the statement chosen is run (and logged) like any other. "关闭 &C" asks it;
    // so may the window that holds the page before it closes the page.
    Q_INVOKABLE bool mayClose();

Q_SIGNALS:
    void closeRequested();

private:
    void updateState();
    void showStatement();
    void showTransaction();
    bool eventFilter(QObject* watched, QEvent* event) override;

    windows::WindowContext m_context;
    std::unique_ptr<SqlConsole> m_console;
    std::unique_ptr<StatementLibrary> m_library;
    QTableWidget* m_tables;
    QListWidget* m_fields;
    QPlainTextEdit* m_statement;
    QTableView* m_result;
    QLabel* m_outcome;
    QLabel* m_transactionStatus;
    QSpinBox* m_timeLimit;
    QTableView* m_libraryView;
    QLineEdit* m_title;
    QPlainTextEdit* m_content;
    QPlainTextEdit* m_memo;
    bool m_showing = false;
};

} // namespace lumeno::maintenance
