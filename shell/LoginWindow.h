#pragma once
// The login window "系统登录": the link list with its maintenance buttons, the login date,
// the user and password, and the skin menu.

#include "kernel/session/Session.h"
#include "shell/model/LinkStore.h"
#include "shell/model/LoginController.h"

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace lumeno {
class Messages;
}

namespace lumeno::shell {

class LinkDialog;
class LinkPasswordDialog;

class LoginWindow : public QDialog {
    Q_OBJECT
public:
    LoginWindow(LinkStore& links, Session& session, Messages& messages, QWidget* parent = nullptr);
    ~LoginWindow() override;

    // Every show: refill the links, the login date to now, the last user, an empty password.
    void prepare();

    QString selectedLinkCode() const;
    void selectLink(const QString& code);
    QComboBox* userCombo() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QDateTimeEdit* datePicker() const { return m_date; }
    QTableWidget* linkList() const { return m_linkList; }
    LinkDialog* linkDialog();
    LinkPasswordDialog* linkPasswordDialog();

    // The buttons' work, callable without a screen.
    bool tryLogin(); // "确定登录 &O"
    void newLink(); // "新建链接 &N"
    void editLink(); // "链接属性 &S"
    void deleteLink(); // "删除链接 &D"
    void refreshUsers(); // "刷新用户 &U"
    void fillLinks(); // FitLinks

    // The account set opened by the last successful login.
    std::unique_ptr<db::Database> takeDatabase() { return m_controller.takeDatabase(); }

Q_SIGNALS:
    void loggedIn();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillUsers();
    void fillSkinMenu();
    bool askServerPassword(QString* password);

    LinkStore& m_links;
    Session& m_session;
    Messages& m_messages;
    LoginController m_controller;
    QLabel* m_banner;
    QTableWidget* m_linkList;
    QDateTimeEdit* m_date;
    QComboBox* m_user;
    QLineEdit* m_password;
    QToolButton* m_skinButton;
    QMenu* m_skinMenu;
    LinkDialog* m_linkDialog = nullptr;
    LinkPasswordDialog* m_linkPasswordDialog = nullptr;
    QString m_serverPassword;
};

} // namespace lumeno::shell
