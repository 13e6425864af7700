#pragma once
// The account-set properties window "帐套属性" and the program settings window "配置程序".

#include "shell/AppContext.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace lumeno::shell {

class MainWindow;

// The settings the properties window edits, as data: page, code, caption, kind.
struct AccountSetting {
    const char* page;
    const char* code;
    const char* caption;
    enum Kind { Check, Memo, Number, Line } kind;
    bool hidden = false;
};
const QList<AccountSetting>& accountSettings();

class AccountWindow : public QDialog {
    Q_OBJECT
public:
    AccountWindow(AppContext& context, QWidget* parent = nullptr);
    void load();
    // Writes every setting in one transaction (a goods code length below 5 becomes 5, with a
    // message). A failure is shown and nothing is written; false then.
    bool save();
    // "确定 &O": saves, and closes only when the save held.
    void confirm();
    QCheckBox* check(const QString& code) const { return m_checks.value(code); }
    QPlainTextEdit* memo(const QString& code) const { return m_memos.value(code); }
    QLineEdit* line(const QString& code) const { return m_lines.value(code); }
    QSpinBox* goodsCodeLength() const { return m_codeLength; }

private:
    AppContext& m_context;
    QHash<QString, QCheckBox*> m_checks;
    QHash<QString, QPlainTextEdit*> m_memos;
    QHash<QString, QLineEdit*> m_lines;
    QSpinBox* m_codeLength = nullptr;
};

class AppSetWindow : public QDialog {
    Q_OBJECT
public:
    AppSetWindow(AppContext& context, MainWindow* main, QWidget* parent = nullptr);
    QLineEdit* softName() const { return m_softName; }
    QLineEdit* emitDate() const { return m_emitDate; }
    QLineEdit* version() const { return m_version; }
    QLineEdit* dbVersion() const { return m_dbVersion; }

    void saveProduct(); // "确定(&O)"
    void syncSysConfig(); // "增量SysConfig"
    void syncAuthorities(); // "同步DicAuthority"
    void repairDuplicateClients(); // "修复重复的客户"

private:
    AppContext& m_context;
    MainWindow* m_main;
    QLineEdit* m_softName;
    QLineEdit* m_emitDate;
    QLineEdit* m_version;
    QLineEdit* m_dbVersion;
};

} // namespace lumeno::shell
