#pragma once
// The link dialog "连接属性" (new or edit a link, arranged per mode, tested before it is
// kept) and the link-password dialog "验证链接密码" that guards editing and deleting.

#include "shell/model/LinkStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace lumeno {
class Messages;
}

namespace lumeno::shell {

class LinkDialog : public QDialog {
    Q_OBJECT
public:
    LinkDialog(LinkStore& links, Messages& messages, QWidget* parent = nullptr);

    // "btnNew": a new link in SQLite mode; "btnEdit": the given link, arranged for its mode.
    void startNew();
    void startEdit(const QString& code);

    // What OK does: test the settings; keep the link when they work. False (and the message
    // "您的设置有误！请重新配置。") when they do not.
    bool testAndSave();

    QLineEdit* codeEdit() const { return m_code; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* linkPasswordEdit() const { return m_setPassword; }
    QCheckBox* clearLinkPasswordBox() const { return m_clearSetPassword; }
    QComboBox* modeCombo() const { return m_mode; }
    QLineEdit* serverEdit() const { return m_server; }
    QSpinBox* portEdit() const { return m_port; }
    QLineEdit* databaseEdit() const { return m_database; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }

    void accept() override;

private:
    void arrangeForMode(); // SetRzpnlLinks
    void chooseDatabaseFile();

    LinkStore& m_links;
    Messages& m_messages;
    QString m_originalCode;
    QString m_storedSetPassword;
    QString m_operators;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLineEdit* m_setPassword;
    QCheckBox* m_clearSetPassword;
    QComboBox* m_mode;
    QLabel* m_serverLabel;
    QLineEdit* m_server;
    QLabel* m_portLabel;
    QSpinBox* m_port;
    QLabel* m_databaseLabel;
    QLineEdit* m_database;
    QToolButton* m_browse;
    QLabel* m_userLabel;
    QLineEdit* m_user;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
};

class LinkPasswordDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { Delete = 1, Edit = 2 };
    LinkPasswordDialog(LinkStore& links, Messages& messages, QWidget* parent = nullptr);

    void start(Mode mode, const QString& code);
    QLineEdit* passwordEdit() const { return m_password; }
    // "确定 &O": wrong text shows "密码错误！" and stays; right text deletes or leaves the
    // dialog accepted so that the caller opens the link dialog.
    void confirm();

Q_SIGNALS:
    void linkDeleted();
    void editAllowed(const QString& code);

private:
    LinkStore& m_links;
    Messages& m_messages;
    Mode m_mode = Edit;
    QString m_code;
    QLineEdit* m_password;
};

} // namespace lumeno::shell
