#pragma once
// The shell's own dialogs: the password change "修改登录密码", the about box "关于我们" and
// the skin chooser "设置皮肤".

#include "shell/AppContext.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace lumeno::shell {

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(AppContext& context, QWidget* parent = nullptr);
    QLineEdit* oldEdit() const { return m_old; }
    QLineEdit* newEdit() const { return m_new; }
    QLineEdit* checkEdit() const { return m_check; }
    // "确定 &O": true when the password was changed (and the dialog accepted).
    bool confirm();

private:
    AppContext& m_context;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_check;
};

class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(AppContext& context, QWidget* parent = nullptr);

Q_SIGNALS:
    void revealRequested(); // F1

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class SkinChooser : public QDialog {
    Q_OBJECT
public:
    SkinChooser(AppContext& context, QWidget* parent = nullptr);
    QTableWidget* list() const { return m_list; }

private:
    QTableWidget* m_list;
};

} // namespace lumeno::shell
