#pragma once
// The program's life: splash, link database and title, login, the main window, change of
// operator and exit. It owns the session, the data module and the registry of forms.

#include "kernel/authority/AuthorityCheck.h"
#include "kernel/session/AppHome.h"
#include "kernel/session/Session.h"
#include "shell/AppContext.h"
#include "shell/FormRegistry.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/model/DataModule.h"
#include "shell/model/LinkStore.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace lumeno::shell {

class Shell : public QObject {
    Q_OBJECT
public:
    Shell(AppHome home, Messages& messages);
    ~Shell() override;

    FormRegistry& registry() { return m_registry; }
    AppContext& context() { return m_context; }
    Session& session() { return m_session; }
    LinkStore& links() { return m_links; }
    DataModule& data() { return m_data; }
    // The logged authority check every command makes first (true: refused). By default the
    // operator's and his role's rights in the account set; tests may put another in its place.
    void setAuthorityCheck(std::function<bool(AppContext&, const QString&)> check);
    authority::AuthorityCheck* rights() const { return m_rights.get(); }

    // Start-up: a damaged link database explained and replaced when the user agrees, the
    // splash for `splashMs`, the title from the link database, the login window. False when
    // the program cannot go on.
    bool start(int splashMs);
    LoginWindow* loginWindow() const { return m_login; }
    MainWindow* mainWindow() const { return m_main; }

    // "变更操作员": hide the main window, close every tab, show the login window.
    void changeOperator();

private:
    void registerBuiltIns();
    void onLoggedIn();

    AppHome m_home;
    Messages& m_messages;
    Session m_session;
    LinkStore m_links;
    DataModule m_data;
    FormRegistry m_registry;
    AppContext m_context;
    std::function<bool(AppContext&, const QString&)> m_authorityCheck;
    std::unique_ptr<authority::AuthorityCheck> m_rights;
    QPointer<LoginWindow> m_login;
    QPointer<MainWindow> m_main;
};

} // namespace lumeno::shell
