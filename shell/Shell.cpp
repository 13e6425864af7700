/*
 * Builds the shared application context, registers the built-in dialogs and desktop tools under
 * their command targets, and runs the login cycle. start checks the link database, optionally
 * shows the splash, creates the hidden main window and then the login window. The login window's
 * loggedIn signal leads to onLoggedIn, which attaches the database and builds the rights check
 * before showing the main window. changeOperator undoes those steps and shows the login window
 * again. The two authority lambdas read m_authorityCheck and m_rights when called, so
 * setAuthorityCheck and each new login take effect without rebuilding the context.
 */
#include "shell/Shell.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/db/DbError.h"
#include "shell/DesktopTools.h"
#include "shell/Dialogs.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/SettingsWindows.h"
#include "shell/model/Pictures.h"

#include <QApplication>
#include <QEventLoop>
#include <QSplashScreen>
#include <QTimer>

namespace lumeno::shell {

Shell::Shell(AppHome home, Messages& messages)
    : m_home(std::move(home))
    , m_messages(messages)
    , m_links(m_home)
    , m_context{m_session, m_messages, m_links, m_data, {}, {}, nullptr}
{
    // Both lambdas return true for "refused". A check installed with setAuthorityCheck takes
    // precedence. Otherwise the two differ only in the flag passed to NoAuthority: false here,
    // true in noAuthority below.
    m_context.silentNoAuthority = [this](const QString& code) {
        if (m_authorityCheck)
            return m_authorityCheck(m_context, code);
        // With no rights object, every code is refused. This holds before the first login and
        // after changeOperator resets m_rights.
        return !m_rights || m_rights->NoAuthority(code, false);
    };
    m_context.noAuthority = [this](const QString& code) {
        if (m_authorityCheck)
            return m_authorityCheck(m_context, code);
        return !m_rights || m_rights->NoAuthority(code, true);
    };
    registerBuiltIns();
}

// m_login and m_main are QPointers, so deleting them is a no-op when start never created them or
// when Qt already destroyed them.
Shell::~Shell()
{
    delete m_login;
    delete m_main;
}

void Shell::setAuthorityCheck(std::function<bool(AppContext&, const QString&)> check)
{
    m_authorityCheck = std::move(check);
}

void Shell::registerBuiltIns()
{
    // The DesktopTools calls return a message string; an empty result shows nothing.
    auto say = [this](const QString& message) {
        if (!message.isEmpty())
            m_messages.information(message);
    };
    m_registry.registerAction(QStringLiteral("TfrmPassWord"), [](AppContext& c, const QString&) {
        PasswordDialog dialog(c, c.mainWindow);
        dialog.exec();
    });
    // The about box's revealRequested signal reaches MainWindow::revealHidden for the time the
    // modal box runs. m_main is set in start, before the main window's menus exist.
    m_registry.registerAction(QStringLiteral("TfrmAboutUs"), [this](AppContext& c, const QString&) {
        AboutBox about(c, c.mainWindow);
        connect(&about, &AboutBox::revealRequested, m_main, &MainWindow::revealHidden);
        about.exec();
    });
    m_registry.registerAction(QStringLiteral("TfrmAccount"), [](AppContext& c, const QString&) {
        AccountWindow window(c, c.mainWindow);
        window.exec();
    });
    m_registry.registerAction(QStringLiteral("TfrmAppSet"), [this](AppContext& c, const QString&) {
        AppSetWindow window(c, m_main, c.mainWindow);
        window.exec();
    });
    m_registry.registerAction(QStringLiteral("TfrmFormStyle"), [](AppContext& c, const QString&) {
        SkinChooser chooser(c, c.mainWindow);
        chooser.exec();
    });
    m_registry.registerAction(
        QStringLiteral("calculator"), [say](AppContext&, const QString&) { say(DesktopTools().calculator()); });
    m_registry.registerAction(QStringLiteral("notepad"), [say](AppContext&, const QString&) { say(DesktopTools().notepad()); });
    m_registry.registerAction(QStringLiteral("helpFile"),
        [this, say](AppContext&, const QString&) { say(DesktopTools().helpFile(m_home.helpFile())); });
    // The addresses are settings of the account set; the item says so when none is set.
    m_registry.registerAction(QStringLiteral("feedback"), [say](AppContext& c, const QString&) {
        // The address is read from the attached account-set database each time the item runs, so
        // it follows the current login.
        say(DesktopTools().feedback(config::GetConfigText(c.db(), QString::fromLatin1(config::codes::kFeedbackAddress))));
    });
    m_registry.registerAction(QStringLiteral("homePage"), [say](AppContext& c, const QString&) {
        say(DesktopTools().homePage(config::GetConfigText(c.db(), QString::fromLatin1(config::codes::kHomePageAddress))));
    });
}

// The link database is recovered first because the splash image and the title below come from it.
// On failure, no window is created.
bool Shell::start(int splashMs)
{
    if (!RecoverDamagedLinks(m_home, m_messages))
        return false;
    std::unique_ptr<QSplashScreen> splash;
    // A splashMs of 0 or less skips the splash. With 1500, start blocks for about 1.5 s in a local
    // event loop, so the splash still repaints.
    if (splashMs > 0) {
        splash = std::make_unique<QSplashScreen>(
            QPixmap::fromImage(LoadImage(m_links, QStringLiteral("ImgsLogo"), QStringLiteral("Logo.bmp"))));
        splash->setObjectName(QStringLiteral("frmLogo"));
        splash->show();
        QApplication::processEvents();
        QEventLoop wait;
        QTimer::singleShot(splashMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // The main window is built hidden before login so the context already points at it when
    // registered actions run.
    m_main = new MainWindow(m_context, m_registry);
    m_main->setHelpFile(m_home.helpFile());
    m_context.mainWindow = m_main;
    connect(m_main, &MainWindow::changeOperatorRequested, this, &Shell::changeOperator);

    const AppsRow apps = m_links.apps();
    m_session.AppTitle = apps.title();
    m_session.LastLoginUser = apps.LastUser;
    // The product title is the main window's caption only (prepareShow): as the application's
    // display name it would be appended to every window's and box's caption.

    m_login = new LoginWindow(m_links, m_session, m_messages);
    m_login->setWindowTitle(QStringLiteral("系统登录"));
    connect(m_login, &LoginWindow::loggedIn, this, &Shell::onLoggedIn);
    // Rejecting the login window ends the application with exit code 0.
    connect(m_login, &QDialog::rejected, qApp, [] { QApplication::exit(0); });
    m_login->prepare();
    m_login->show();
    // finish closes the splash once the login window is up; the unique_ptr then deletes it on
    // return.
    if (splash)
        splash->finish(m_login);
    return true;
}

void Shell::onLoggedIn()
{
    try {
        // m_rights is only replaced after attach succeeds. On a DbError the main window stays
        // hidden and the login window reappears.
        m_data.attach(m_login->takeDatabase(), m_session);
        m_rights = std::make_unique<authority::AuthorityCheck>(*m_data.database(), m_session, m_messages);
    } catch (const db::DbError& e) {
        m_messages.error(e.message());
        m_login->show();
        return;
    }
    m_main->prepareShow();
    m_main->showMaximized();
}

void Shell::changeOperator()
{
    // When the tabs may not close, nothing changes and the operator stays logged in.
    if (!m_main->mayCloseTabs())
        return;
    m_main->hide();
    // Tabs are closed while the data module is still attached; detach comes after.
    m_main->closeAllTabs();
    m_session.clearLogin();
    // From here until the next login, every authority check refuses.
    m_rights.reset();
    m_data.detach();
    m_login->prepare();
    m_login->show();
}

} // namespace lumeno::shell
