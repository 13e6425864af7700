/*
 * The main window is assembled from the mainCommands() table. Menus, toolbar and navigation lists
 * each turn the commands placed there into QActions, registered by object name in m_actions, and
 * every action leads to run(). run() handles the built-in targets itself, checks authority, then
 * opens a tab form through the FormRegistry or calls a registered action. Tabs live in a
 * QTabWidget that is created on first use inside the central stack and removed when the last tab
 * closes, which brings back the client panel with its first-use welcome box. An application-wide
 * event filter turns F1 into help at the anchor that helpAnchorInFront finds, and closing the
 * window or a tab first asks each page's mayClose().
 */
#include "shell/MainWindow.h"

#include "kernel/db/DbError.h"
#include "kernel/ui/Accelerators.h"
#include "kernel/ui/DateEdit.h"
#include "shell/HelpWindow.h"
#include "shell/model/DataModule.h"
#include "shell/model/HelpTopics.h"
#include "shell/model/Welcome.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumeno::shell {

namespace {

// The page, or a form on it, answers through mayClose() when it holds work that closing would
// end (the console asks to commit, roll back or stay).
bool pageMayClose(QWidget* page)
{
    // The page is asked first, then every descendant widget in findChildren order. An object
    // without a mayClose() method is skipped.
    QList<QObject*> asked{page};
    for (QWidget* child : page->findChildren<QWidget*>())
        asked << child;
    for (QObject* o : asked) {
        if (o->metaObject()->indexOfMethod("mayClose()") < 0)
            continue;
        bool ok = true;
        // ok starts true, so an invocation that fails counts as consent; the first false answer
        // stops the loop.
        QMetaObject::invokeMethod(o, "mayClose", Qt::DirectConnection, Q_RETURN_ARG(bool, ok));
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// The order matters: actionFor keeps the first action registered for an object name, so when a
// name appears in several places, the menu's action is the one m_actions holds. Toolbar and
// navigation items are built after the menus.
MainWindow::MainWindow(AppContext& context, const FormRegistry& registry, QWidget* parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("frmMain"));
    // Command icons are looked up with QIcon::fromTheme, so they resolve against this theme.
    QIcon::setThemeName(QStringLiteral("breeze"));
    buildMenus();
    buildToolbar();
    buildNavigation();
    buildStatusBar();
    // Shift+F12 makes the "mniAppSet" entry visible; hideAppSettings hides it again.
    auto* reveal = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12), this);
    connect(reveal, &QShortcut::activated, this, &MainWindow::revealAppSettings);
    // F1 anywhere in the program, also in dialogs and before the login
    qApp->installEventFilter(this);
    resize(1280, 800);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // a window with its own use of F1 keeps it (the about box)
        const QWidget* window = QApplication::activeWindow();
        const auto* receiver = qobject_cast<QWidget*>(watched);
        // F1 is left to normal delivery when no window is active, when the active window or the
        // receiver's window sets the property "lumenoOwnsF1", or when the help window is the
        // active one. Otherwise help opens and the key is consumed.
        if (!window || window->property("lumenoOwnsF1").toBool() || window == m_help
            || (receiver && receiver->window()->property("lumenoOwnsF1").toBool()))
            return QMainWindow::eventFilter(watched, event);
        showHelp(helpAnchorInFront());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QString MainWindow::helpAnchorInFront() const
{
    // Starts from the focus widget, or the active window when nothing has focus.
    QWidget* from = QApplication::focusWidget();
    if (!from)
        from = QApplication::activeWindow();
    // a dialog in front speaks for itself, wherever the focus was left
    if (QWidget* modal = QApplication::activeModalWidget(); modal && (!from || from->window() != modal))
        from = modal;
    // the focus, then its parents up to its window and that window's parents
    for (QWidget* w = from; w; w = w->parentWidget()) {
        // The walk stops at the main window, so the window's own name never serves as an anchor;
        // the later fallbacks cover it.
        if (w == this)
            break;
        if (const QString anchor = helpAnchor(w->objectName()); !anchor.isEmpty())
            return anchor;
    }
    // a dialog a command opened
    if (QApplication::activeModalWidget() && !m_running.isEmpty())
        if (const QString anchor = helpAnchor(m_running.last()); !anchor.isEmpty())
            return anchor;
    // Tab pages carry the tab name as their object name (see openTab), so the current page finds
    // its help topic by that name.
    if (m_centre->currentWidget() == m_tabs && m_tabs && m_tabs->currentWidget())
        if (const QString anchor = helpAnchor(m_tabs->currentWidget()->objectName()); !anchor.isEmpty())
            return anchor;
    // Once an operator is logged in or this window is visible, the default topic is used; before
    // login, F1 leads to the login window's topic.
    if (!m_context.session.CurOperatorName.isEmpty() || isVisible())
        return defaultHelpAnchor();
    return helpAnchor(QStringLiteral("frmLogin"));
}

HelpWindow* MainWindow::helpWindow() const
{
    return m_help;
}

void MainWindow::showHelp(const QString& anchor)
{
    if (!m_help) {
        // With a modal dialog in front, the help window is parented to it, so it can be used while
        // that dialog blocks the rest.
        QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
        m_help = new HelpWindow(shippedHelpDocument(), m_helpFile, parent);
        m_help->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The window is created once; later calls only bring it to the front and switch the topic.
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
    m_help->showTopic(anchor);
}

// Looks the command up by object name. An unknown name returns false, and so does a command whose
// registered action is disabled. A command with no registered action still runs.
bool MainWindow::runCommand(const QString& objectName)
{
    for (const Command& c : mainCommands())
        if (c.objectName == objectName) {
            if (const QAction* a = m_actions.value(objectName); a && !a->isEnabled())
                return false;
            run(c);
            return true;
        }
    return false;
}

void MainWindow::buildWelcome()
{
    // The box is built hidden; refreshWelcome decides when it shows.
    m_welcome = new QFrame(m_clientPanel);
    m_welcome->setObjectName(QStringLiteral("frmWelcome"));
    m_welcome->setFrameShape(QFrame::StyledPanel);
    m_welcome->setMaximumWidth(720);
    m_welcome->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_welcome);
    layout->setContentsMargins(28, 20, 28, 20);
    auto* title = new QLabel(QStringLiteral("<h2>欢迎使用</h2>"), m_welcome);
    title->setObjectName(QStringLiteral("lblWelcomeTitle"));
    layout->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("这是一个新的帐套。开始做报价之前，请按下面的顺序把基础资料准备好；"
                                            "点击每一项即可打开相应的窗口。按 F1 可随时查看当前窗口的帮助。"),
        m_welcome);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    int n = 0;
    for (const WelcomeStep& step : welcomeSteps()) {
        auto* row = new QHBoxLayout;
        // The link's href is the step's command object name, so activating it runs that command
        // through runCommand, with its enabled check. The numbering counts up from 1 in table
        // order.
        auto* link = new QLabel(QStringLiteral("%1. <a href=\"%2\">%3</a>").arg(++n).arg(step.command, step.caption), m_welcome);
        link->setObjectName(QStringLiteral("lnkWelcome") + step.command);
        link->setMinimumWidth(130);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(link, &QLabel::linkActivated, this, [this](const QString& command) { runCommand(command); });
        auto* text = new QLabel(step.explanation, m_welcome);
        text->setWordWrap(true);
        row->addWidget(link, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    auto* closing
        = new QLabel(QStringLiteral("填好企业名称后这里不再显示；也可以在“帐套属性”中取消“显示首次使用向导”。"), m_welcome);
    closing->setWordWrap(true);
    layout->addWidget(closing);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* help = new QPushButton(QStringLiteral("查看帮助"), m_welcome);
    help->setObjectName(QStringLiteral("btnWelcomeHelp"));
    connect(help, &QPushButton::clicked, this, [this] { showHelp(QStringLiteral("welcome")); });
    auto* dismiss = new QPushButton(QStringLiteral("不再显示"), m_welcome);
    dismiss->setObjectName(QStringLiteral("btnWelcomeDismiss"));
    // The box is hidden whether or not the setting was saved; the warning says it will show again
    // at the next login.
    connect(dismiss, &QPushButton::clicked, this, [this] {
        if (!dismissWelcome(m_context.db()))
            m_context.messages.warning(QStringLiteral("没能保存“显示首次使用向导”的设置，下次登录时仍会显示。"));
        m_welcome->hide();
    });
    buttons->addWidget(help);
    buttons->addWidget(dismiss);
    layout->addLayout(buttons);
    m_welcome->hide();
}

void MainWindow::refreshWelcome()
{
    if (!m_welcome)
        return;
    bool wanted = false;
    try {
        // Any exception while reading the setting leaves the box hidden.
        wanted = welcomeWanted(m_context.db());
    } catch (...) {
        wanted = false;
    }
    m_welcome->setVisible(wanted);
}

QAction* MainWindow::actionFor(const Command& command, QObject* parent)
{
    // A command is enabled only if its target is one of the three built-ins handled by run() or is
    // known to the registry. A hidden command still gets an action, so it can be revealed later.
    auto* action = new QAction(QIcon::fromTheme(command.icon), command.caption(), parent);
    if (!command.objectName.isEmpty()) {
        action->setObjectName(command.objectName);
        // The first action for a name is kept. Submenus and separators, by contrast, overwrite the
        // entry.
        if (!m_actions.contains(command.objectName))
            m_actions.insert(command.objectName, action);
    }
    action->setVisible(!command.hidden);
    const bool builtIn
        = command.target == u"toggleNavigation" || command.target == u"exit" || command.target == u"changeOperator";
    action->setEnabled(builtIn || m_registry.has(command.target));
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mmMain"));
    QHash<QString, QMenu*> menus;
    for (const Command& c : mainCommands()) {
        if (c.place != CommandPlace::Menu)
            continue;
        // The parent path drops the last section: "File/Open" gives "File", and "File" gives "",
        // which means the menu bar.
        const QString parentPath = c.path.section(u'/', 0, -2);
        QWidget* parentMenu = parentPath.isEmpty() ? static_cast<QWidget*>(bar) : menus.value(parentPath);
        // A parent submenu must come earlier in the table; an entry whose parent has not been
        // built yet is skipped.
        if (!parentMenu)
            continue;
        if (c.kind == CommandKind::Submenu) {
            QMenu* m = parentPath.isEmpty() ? bar->addMenu(c.caption()) : static_cast<QMenu*>(parentMenu)->addMenu(c.caption());
            m->setObjectName(c.objectName);
            m->menuAction()->setObjectName(c.objectName);
            m->menuAction()->setVisible(!c.hidden);
            // The submenu is recorded under its full path so that the entries below it can find
            // it.
            menus.insert(c.path, m);
            if (!c.objectName.isEmpty())
                m_actions.insert(c.objectName, m->menuAction());
            continue;
        }
        if (c.kind == CommandKind::Separator) {
            QAction* sep = static_cast<QMenu*>(parentMenu)->addSeparator();
            if (!c.objectName.isEmpty()) {
                sep->setObjectName(c.objectName);
                m_actions.insert(c.objectName, sep);
            }
            sep->setVisible(!c.hidden);
            continue;
        }
        QAction* a = actionFor(c, parentMenu);
        if (parentPath.isEmpty())
            bar->addAction(a);
        else
            static_cast<QMenu*>(parentMenu)->addAction(a);
    }
}

void MainWindow::buildToolbar()
{
    // Only commands placed on the toolbar are taken, and their separators become toolbar
    // separators.
    QToolBar* tb = addToolBar(QStringLiteral("工具栏"));
    tb->setObjectName(QStringLiteral("rztlbr1"));
    tb->setMovable(false);
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setIconSize(QSize(24, 24));
    for (const Command& c : mainCommands()) {
        if (c.place != CommandPlace::Toolbar)
            continue;
        if (c.kind == CommandKind::Separator) {
            tb->addSeparator();
            continue;
        }
        QAction* a = actionFor(c, tb);
        tb->addAction(a);
        // The tool button that shows the navigation toggle is kept in m_navButton.
        if (c.target == u"toggleNavigation")
            m_navButton = qobject_cast<QToolButton*>(tb->widgetForAction(a));
    }
}

void MainWindow::buildNavigation()
{
    m_navigation = new QToolBox(this);
    m_navigation->setObjectName(QStringLiteral("rzgrpbrMain"));
    m_navigation->setMinimumWidth(160);
    m_navigation->setMaximumWidth(240);
    QHash<QString, QListWidget*> groups;
    for (const Command& c : mainCommands()) {
        if (c.place != CommandPlace::Navigation)
            continue;
        // The group is the first path section, so "Sales/Quotes" goes into "Sales". A list is
        // created when its group first appears, and lists are named grp1, grp2 and so on in that
        // order.
        const QString group = c.path.section(u'/', 0, 0);
        QListWidget* list = groups.value(group);
        if (!list) {
            list = new QListWidget(m_navigation);
            list->setObjectName(QStringLiteral("grp") + QString::number(groups.size() + 1));
            list->setViewMode(QListView::ListMode);
            list->setIconSize(QSize(24, 24));
            list->setSpacing(3);
            list->setFrameShape(QFrame::NoFrame);
            list->setCursor(Qt::PointingHandCursor);
            groups.insert(group, list);
            m_navigation->addItem(list, group);
            connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
                // The item stores the command's object name. The action looked up in m_actions by
                // that name is triggered only while it is enabled; it may be the menu's action for
                // the same command.
                if (const QAction* a = m_actions.value(item->data(Qt::UserRole).toString()); a && a->isEnabled())
                    const_cast<QAction*>(a)->trigger();
            });
            // A single click is forwarded to itemActivated, so it does the same as a double click
            // or Enter.
            connect(list, &QListWidget::itemClicked, list, &QListWidget::itemActivated);
        }
        QAction* a = actionFor(c, list);
        auto* item = new QListWidgetItem(a->icon(), c.caption(), list);
        item->setData(Qt::UserRole, c.objectName);
        item->setHidden(c.hidden);
        item->setSizeHint(QSize(0, 34));
        // Items for commands with no registered target are shown but cannot be chosen.
        if (!a->isEnabled())
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }

    m_clientPanel = new QWidget(this);
    m_clientPanel->setObjectName(QStringLiteral("rzpnl1"));
    auto* contact = new QLabel(QStringLiteral("Lumeno 报价与合同管理 · 使用帮助见“系统帮助”菜单"), m_clientPanel);
    contact->setObjectName(QStringLiteral("lblContact"));
    contact->setFrameShape(QFrame::Panel);
    contact->setFrameShadow(QFrame::Raised);
    auto* panelLayout = new QVBoxLayout(m_clientPanel);
    // The stretches above and below centre the welcome box vertically; the contact label sits at
    // the bottom right.
    panelLayout->addStretch();
    buildWelcome();
    auto* welcomeRow = new QHBoxLayout;
    welcomeRow->addStretch();
    welcomeRow->addWidget(m_welcome, 3);
    welcomeRow->addStretch();
    panelLayout->addLayout(welcomeRow);
    panelLayout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(contact);
    panelLayout->addLayout(row);

    // The client panel is the stack's first page; openTab adds the tab container later and removes
    // it again.
    m_centre = new QStackedWidget(this);
    m_centre->addWidget(m_clientPanel);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_navigation);
    splitter->addWidget(m_centre);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
}

void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("rzstsbrMain"));
    m_operator = new QLabel(this);
    m_operator->setObjectName(QStringLiteral("fslOperator"));
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("fslDataPach"));
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("rzclckstsPcTime"));
    m_date = new QDateTimeEdit(this);
    m_date->setObjectName(QStringLiteral("dtpYeWu"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    bar->addWidget(m_operator);
    bar->addWidget(m_path, 1);
    bar->addPermanentWidget(m_clock);
    bar->addPermanentWidget(new QLabel(QStringLiteral("业务日期："), this));
    bar->addPermanentWidget(m_date);
    // One tick runs at once so the clock is never blank, then one runs every second.
    auto* timer = new QTimer(this);
    auto tick = [this] { m_clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); };
    connect(timer, &QTimer::timeout, this, tick);
    timer->start(1000);
    tick();
    // Changing the business date writes it to the session and to the shared default used by date
    // editors.
    connect(m_date, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& dt) {
        m_context.session.YeWuDate = dt;
        ui::DateEdit::setBusinessDate(dt.date());
    });
}

// Called after a login: the labels, title and business date are read from the session in its
// current state.
void MainWindow::prepareShow()
{
    m_operator->setText(QStringLiteral("操作员：") + m_context.session.CurOperatorName);
    m_path->setText(QStringLiteral("数据库路径：") + m_context.session.DBPath);
    setWindowTitle(m_context.session.AppTitle);
    m_date->setDateTime(m_context.session.YeWuDate);
    ui::DateEdit::setBusinessDate(m_context.session.YeWuDate.date());
    m_navigation->setCurrentIndex(0);
    // The navigation is first made visible, then closed again when the SysConfig value reads true.
    // A database error counts as false, so the navigation stays shown.
    if (!isNavigationVisible())
        toggleNavigation();
    bool closed = false;
    try {
        closed
            = m_context.db()
                  .scalar(QStringLiteral("SELECT ConfigValue FROM SysConfig WHERE ConfigCode = ?"), {QStringLiteral("S01QP002")})
                  .toBool();
    } catch (const db::DbError&) {
        closed = false;
    }
    if (closed)
        toggleNavigation();
    refreshWelcome();
}

bool MainWindow::isNavigationVisible() const
{
    return !m_navigation->isHidden();
}

void MainWindow::toggleNavigation()
{
    // The toggle action's caption follows the new state.
    const bool show = !isNavigationVisible();
    m_navigation->setVisible(show);
    if (QAction* a = m_actions.value(QStringLiteral("btnHideNav")))
        a->setText(show ? QStringLiteral("隐藏导航") : QStringLiteral("显示导航"));
}

void MainWindow::run(const Command& command)
{
    // Exit returns before the Refresh guard exists, so closing does not refresh the welcome box.
    if (command.target == u"exit") {
        close();
        return;
    }
    // what the command set up may have finished the first-use steps
    struct Refresh {
        MainWindow* window;
        ~Refresh() { window->refreshWelcome(); }
    } refresh{this};
    if (command.target == u"toggleNavigation") {
        toggleNavigation();
        return;
    }
    try {
        // The check reads the rights and writes the log: a lost connection or a locked file is
        // reported like any other failure of the command.
        if (!command.authority.isEmpty() && m_context.noAuthority && m_context.noAuthority(command.authority))
            return;
        if (command.target == u"changeOperator") {
            Q_EMIT changeOperatorRequested();
            return;
        }
        if (command.kind == CommandKind::Tab) {
            // A tab target unknown to the registry does nothing.
            if (const FormRegistry::TabFactory* factory = m_registry.tab(command.target)) {
                openTab(command.tabCaption, command.tabName, *factory);
                // The tab shows the picture of the command that opened it.
                if (m_tabs && !command.icon.isEmpty())
                    m_tabs->setTabIcon(m_tabs->currentIndex(), QIcon::fromTheme(command.icon));
            }
            return;
        }
        QString argument;
        // The lookup may fill argument, which is passed to the action together with the context.
        if (const FormRegistry::Action* action = m_registry.action(command.target, &argument)) {
            // F1 in the dialog the action opens finds its page by the command's target
            m_running << command.target;
            struct Pop {
                QStringList& running;
                // The destructor removes the target even if the action throws, so m_running only
                // holds commands still running; F1 inside their dialogs reads the last entry.
                ~Pop() { running.removeLast(); }
            } pop{m_running};
            (*action)(m_context, argument);
        }
    } catch (const db::DbError& e) {
        // Only DbError is caught here; other exceptions leave run().
        m_context.messages.error(e.message());
    }
}

MainWindow::~MainWindow()
{
    // The pages are destroyed with the tab container after this; a page closing with the form
    // that opened it must not reach into the container while it goes.
    m_tabs = nullptr;
}

QWidget* MainWindow::openTab(const QString& caption, const QString& name, const FormRegistry::TabFactory& factory, QObject* owner)
{
    // The container is created with the first tab. Its close button closes a tab only when every
    // form on the page agrees.
    if (!m_tabs) {
        m_tabs = new QTabWidget(m_centre);
        m_tabs->setObjectName(QStringLiteral("pgcMain"));
        m_tabs->setTabPosition(QTabWidget::South);
        m_tabs->setTabsClosable(true);
        m_tabs->setDocumentMode(true);
        // the tab's own close button: the page may keep unfinished work (the form's "关闭" asks itself)
        connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
            if (m_tabs && pageMayClose(m_tabs->widget(index)))
                closeTab(index);
        });
        m_centre->addWidget(m_tabs);
    }
    // m_forms maps the tab name to the created form. A form that was destroyed reads as null here
    // and is built again; a form still alive is reused without calling the factory.
    QPointer<QWidget> form = m_forms.value(name);
    if (!form) {
        auto* page = new QWidget;
        // The page is named after the tab, so help lookups find the tab's topic by that name.
        page->setObjectName(name);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* created = factory(m_context, page);
        layout->addWidget(created);
        m_tabs->addTab(page, caption);
        ui::installPageAccelerators(page);
        m_forms.insert(name, created);
        form = created;
        // With an owner, the tab closes when the owner is destroyed, as long as the page is still
        // in the container.
        if (owner)
            connect(owner, &QObject::destroyed, page, [this, page] {
                if (m_tabs && m_tabs->indexOf(page) >= 0)
                    closeTab(m_tabs->indexOf(page));
            });
    }
    // The tab is selected by caption; if several tabs share a caption, the last one becomes
    // current.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == caption)
            m_tabs->setCurrentIndex(i);
    m_centre->setCurrentWidget(m_tabs);
    // The form is returned whether it was just created or already open.
    return form;
}

void MainWindow::closeTab(int index)
{
    // Out-of-range indexes and a missing container are ignored.
    if (!m_tabs || index < 0 || index >= m_tabs->count())
        return;
    QWidget* page = m_tabs->widget(index);
    m_tabs->removeTab(index);
    // The page is deleted later, not at once, because this can run inside the container's own
    // close signal.
    page->deleteLater();
    if (m_tabs->count() == 0) {
        // Not from inside the container's own notification: deferred.
        QTabWidget* container = m_tabs;
        // m_tabs is cleared before the container goes, so handlers running meanwhile see no
        // container.
        m_tabs = nullptr;
        m_centre->setCurrentWidget(m_clientPanel);
        refreshWelcome();
        m_centre->removeWidget(container);
        container->deleteLater();
    }
}

bool MainWindow::mayCloseTabs()
{
    if (!m_tabs)
        return true;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (!pageMayClose(m_tabs->widget(i))) {
            // The first page that refuses becomes the current tab, so its question stays in view.
            m_tabs->setCurrentIndex(i);
            return false;
        }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!mayCloseTabs()) {
        // Ignoring the event keeps the main window open.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::closeForm(QWidget* form)
{
    if (!m_tabs || !form)
        return;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->widget(i)->isAncestorOf(form)) {
            closeTab(i);
            return;
        }
}

void MainWindow::closeAllTabs()
{
    // At once, not deferred: the forms go before the account set they read from is let go
    // (a change of operator detaches it right after this).
    if (QTabWidget* container = m_tabs) {
        m_tabs = nullptr;
        m_centre->setCurrentWidget(m_clientPanel);
        refreshWelcome();
        m_centre->removeWidget(container);
        delete container;
    }
    // m_forms is cleared too, so the next openTab builds every form again.
    m_forms.clear();
}

void MainWindow::revealAppSettings()
{
    if (QAction* a = m_actions.value(QStringLiteral("mniAppSet")))
        a->setVisible(true);
}

void MainWindow::hideAppSettings()
{
    // Hides both the settings entry and the separator named "mniSepSqlMng".
    for (const char* name : {"mniAppSet", "mniSepSqlMng"})
        if (QAction* a = m_actions.value(QLatin1String(name)))
            a->setVisible(false);
}

void MainWindow::revealHidden()
{
    // Only commands marked revealable are made visible, and only those that have an action.
    for (const Command& c : mainCommands())
        if (c.revealable)
            if (QAction* a = m_actions.value(c.objectName))
                a->setVisible(true);
}

} // namespace lumeno::shell
