#include "shell/MainWindow.h"

#include "kernel/db/DbError.h"
#include "shell/model/DataModule.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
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

MainWindow::MainWindow(AppContext& context, const FormRegistry& registry, QWidget* parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("frmMain"));
    QIcon::setThemeName(QStringLiteral("breeze"));
    buildMenus();
    buildToolbar();
    buildNavigation();
    buildStatusBar();
    auto* reveal = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12), this);
    connect(reveal, &QShortcut::activated, this, &MainWindow::revealAppSettings);
    resize(1280, 800);
}

QAction* MainWindow::actionFor(const Command& command, QObject* parent)
{
    auto* action = new QAction(QIcon::fromTheme(command.icon), command.caption(), parent);
    if (!command.objectName.isEmpty()) {
        action->setObjectName(command.objectName);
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
        const QString parentPath = c.path.section(u'/', 0, -2);
        QWidget* parentMenu = parentPath.isEmpty() ? static_cast<QWidget*>(bar) : menus.value(parentPath);
        if (!parentMenu)
            continue;
        if (c.kind == CommandKind::Submenu) {
            QMenu* m = parentPath.isEmpty() ? bar->addMenu(c.caption()) : static_cast<QMenu*>(parentMenu)->addMenu(c.caption());
            m->setObjectName(c.objectName);
            m->menuAction()->setObjectName(c.objectName);
            m->menuAction()->setVisible(!c.hidden);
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
                if (const QAction* a = m_actions.value(item->data(Qt::UserRole).toString()); a && a->isEnabled())
                    const_cast<QAction*>(a)->trigger();
            });
            connect(list, &QListWidget::itemClicked, list, &QListWidget::itemActivated);
        }
        QAction* a = actionFor(c, list);
        auto* item = new QListWidgetItem(a->icon(), c.caption(), list);
        item->setData(Qt::UserRole, c.objectName);
        item->setHidden(c.hidden);
        item->setSizeHint(QSize(0, 34));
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
    panelLayout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(contact);
    panelLayout->addLayout(row);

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
    auto* timer = new QTimer(this);
    auto tick = [this] { m_clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); };
    connect(timer, &QTimer::timeout, this, tick);
    timer->start(1000);
    tick();
    connect(m_date, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& dt) { m_context.session.YeWuDate = dt; });
}

void MainWindow::prepareShow()
{
    m_operator->setText(QStringLiteral("操作员：") + m_context.session.CurOperatorName);
    m_path->setText(QStringLiteral("数据库路径：") + m_context.session.DBPath);
    setWindowTitle(m_context.session.AppTitle);
    m_date->setDateTime(m_context.session.YeWuDate);
    m_navigation->setCurrentIndex(0);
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
}

bool MainWindow::isNavigationVisible() const
{
    return !m_navigation->isHidden();
}

void MainWindow::toggleNavigation()
{
    const bool show = !isNavigationVisible();
    m_navigation->setVisible(show);
    if (QAction* a = m_actions.value(QStringLiteral("btnHideNav")))
        a->setText(show ? QStringLiteral("隐藏导航") : QStringLiteral("显示导航"));
}

void MainWindow::run(const Command& command)
{
    if (command.target == u"toggleNavigation") {
        toggleNavigation();
        return;
    }
    if (command.target == u"exit") {
        close();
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
            if (const FormRegistry::TabFactory* factory = m_registry.tab(command.target)) {
                openTab(command.tabCaption, command.tabName, *factory);
                // The tab shows the picture of the command that opened it.
                if (m_tabs && !command.icon.isEmpty())
                    m_tabs->setTabIcon(m_tabs->currentIndex(), QIcon::fromTheme(command.icon));
            }
            return;
        }
        QString argument;
        if (const FormRegistry::Action* action = m_registry.action(command.target, &argument))
            (*action)(m_context, argument);
    } catch (const db::DbError& e) {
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
    if (!m_tabs) {
        m_tabs = new QTabWidget(m_centre);
        m_tabs->setObjectName(QStringLiteral("pgcMain"));
        m_tabs->setTabPosition(QTabWidget::South);
        m_tabs->setTabsClosable(true);
        m_tabs->setDocumentMode(true);
        connect(m_tabs, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTab);
        m_centre->addWidget(m_tabs);
    }
    QPointer<QWidget> form = m_forms.value(name);
    if (!form) {
        auto* page = new QWidget;
        page->setObjectName(name);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* created = factory(m_context, page);
        layout->addWidget(created);
        m_tabs->addTab(page, caption);
        m_forms.insert(name, created);
        form = created;
        if (owner)
            connect(owner, &QObject::destroyed, page, [this, page] {
                if (m_tabs && m_tabs->indexOf(page) >= 0)
                    closeTab(m_tabs->indexOf(page));
            });
    }
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == caption)
            m_tabs->setCurrentIndex(i);
    m_centre->setCurrentWidget(m_tabs);
    return form;
}

void MainWindow::closeTab(int index)
{
    if (!m_tabs || index < 0 || index >= m_tabs->count())
        return;
    QWidget* page = m_tabs->widget(index);
    m_tabs->removeTab(index);
    page->deleteLater();
    if (m_tabs->count() == 0) {
        // Not from inside the container's own notification: deferred.
        QTabWidget* container = m_tabs;
        m_tabs = nullptr;
        m_centre->setCurrentWidget(m_clientPanel);
        m_centre->removeWidget(container);
        container->deleteLater();
    }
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
        m_centre->removeWidget(container);
        delete container;
    }
    m_forms.clear();
}

void MainWindow::revealAppSettings()
{
    if (QAction* a = m_actions.value(QStringLiteral("mniAppSet")))
        a->setVisible(true);
}

void MainWindow::hideAppSettings()
{
    for (const char* name : {"mniAppSet", "mniSepSqlMng"})
        if (QAction* a = m_actions.value(QLatin1String(name)))
            a->setVisible(false);
}

void MainWindow::revealHidden()
{
    for (const Command& c : mainCommands())
        if (c.revealable)
            if (QAction* a = m_actions.value(c.objectName))
                a->setVisible(true);
}

} // namespace lumeno::shell
