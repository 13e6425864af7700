/*
 * The login dialog builds all its widgets once in the constructor, and prepare() readies them
 * again for each showing. Selecting a row in the link table refills the user combo from that
 * link's operator list. tryLogin passes the selected link, user, password and date to
 * LoginController and turns the outcome into a message, or into a hidden window and the loggedIn
 * signal. New, edit and delete go through a LinkDialog, and through a LinkPasswordDialog for links
 * with a set password; both are created on first use as children of this window. A server password
 * typed once is kept in m_serverPassword and reused by later logins and user refreshes.
 */
#include "shell/LoginWindow.h"

#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"
#include "shell/LinkDialogs.h"
#include "shell/Skins.h"
#include "shell/model/Pictures.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumeno::shell {

namespace {

// Auto-default is off so that QDialog never makes a focused button the default one that Enter
// would press.
QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

LoginWindow::LoginWindow(LinkStore& links, Session& session, Messages& messages, QWidget* parent)
    : QDialog(parent)
    , m_links(links)
    , m_session(session)
    , m_messages(messages)
    , m_controller(links, session)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登录"));

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("imgLogin"));
    m_banner->setAlignment(Qt::AlignCenter);
    // The banner is watched by eventFilter: a mouse press on it puts "Admin" into the user field,
    // the default user named by the hint below.
    m_banner->setPixmap(QPixmap::fromImage(LoadImage(m_links, QStringLiteral("ImgsLogin"), QStringLiteral("Login.bmp"))));
    m_banner->installEventFilter(this);

    // Column 0 holds the link code, which selectedLinkCode reads; column 1 holds the link name.
    m_linkList = new QTableWidget(0, 2, this);
    m_linkList->setObjectName(QStringLiteral("strngrdLogin"));
    m_linkList->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("链接名称")});
    m_linkList->verticalHeader()->hide();
    m_linkList->verticalHeader()->setDefaultSectionSize(20);
    m_linkList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_linkList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_linkList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_linkList->setColumnWidth(0, 57);
    m_linkList->horizontalHeader()->setStretchLastSection(true);
    m_linkList->setMinimumHeight(110);

    m_date = new QDateTimeEdit(this);
    m_date->setObjectName(QStringLiteral("dtpLogin"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy年M月d日 dddd"));
    auto* dateBox = new QGroupBox(QStringLiteral("选择登录日期："), this);
    (new QHBoxLayout(dateBox))->addWidget(m_date);

    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("cbbUser"));
    m_user->setEditable(true);
    // Watched so that each time the combo gains focus, fillUsers reloads the operator list of the
    // selected link.
    m_user->installEventFilter(this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* userBox = new QGroupBox(QStringLiteral("选择登录用户："), this);
    auto* userForm = new QGridLayout(userBox);
    userForm->addWidget(new QLabel(QStringLiteral("用户："), userBox), 0, 0);
    userForm->addWidget(m_user, 0, 1);
    userForm->addWidget(new QLabel(QStringLiteral("密码："), userBox), 1, 0);
    userForm->addWidget(m_password, 1, 1);

    QPushButton* btnNew = button(this, QStringLiteral("新建链接 &N"), "btnNewLink");
    QPushButton* btnCancel = button(this, QStringLiteral("取消登录 &C"), "btnCancel");
    QPushButton* btnRefresh = button(this, QStringLiteral("刷新用户 &U"), "btnRefreshUser");
    QPushButton* btnDelete = button(this, QStringLiteral("删除链接 &D"), "btnDelLink");
    QPushButton* btnEdit = button(this, QStringLiteral("链接属性 &S"), "btnEditLink");
    QPushButton* btnOk = button(this, QStringLiteral("确定登录 &O"), "btnOK");
    m_skinButton = new QToolButton(this);
    m_skinButton->setObjectName(QStringLiteral("btnSkins"));
    m_skinButton->setText(QStringLiteral("选择登陆链接"));
    m_skinButton->setToolTip(QStringLiteral("选择皮肤"));
    m_skinButton->setPopupMode(QToolButton::InstantPopup);
    m_skinMenu = new QMenu(m_skinButton);
    m_skinButton->setMenu(m_skinMenu);
    // The menu is rebuilt on every aboutToShow, so its check marks follow the store's current skin
    // choice.
    connect(m_skinMenu, &QMenu::aboutToShow, this, &LoginWindow::fillSkinMenu);

    auto* buttons = new QGridLayout;
    buttons->addWidget(btnNew, 0, 0);
    buttons->addWidget(btnEdit, 0, 1);
    buttons->addWidget(btnDelete, 0, 2);
    buttons->addWidget(btnRefresh, 1, 0);
    buttons->addWidget(m_skinButton, 1, 1);
    buttons->addWidget(btnCancel, 1, 2);
    buttons->addWidget(btnOk, 2, 0, 1, 3);

    auto* hint = new QLabel(QStringLiteral("提示：新帐套的默认用户为“Admin”，密码为空。"), this);
    hint->setObjectName(QStringLiteral("lblHint"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_banner);
    layout->addWidget(m_linkList);
    layout->addWidget(dateBox);
    layout->addWidget(userBox);
    layout->addLayout(buttons);
    layout->addWidget(hint);
    setFixedWidth(440);

    connect(btnOk, &QPushButton::clicked, this, &LoginWindow::tryLogin);
    connect(btnCancel, &QPushButton::clicked, this, &LoginWindow::reject);
    connect(btnNew, &QPushButton::clicked, this, &LoginWindow::newLink);
    connect(btnEdit, &QPushButton::clicked, this, &LoginWindow::editLink);
    connect(btnDelete, &QPushButton::clicked, this, &LoginWindow::deleteLink);
    connect(btnRefresh, &QPushButton::clicked, this, &LoginWindow::refreshUsers);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginWindow::tryLogin);
    connect(m_linkList, &QTableWidget::itemSelectionChanged, this, &LoginWindow::fillUsers);

    // The store's remembered skin is applied before the window is first shown.
    applySkin(m_links.selectedSkin());
}

LoginWindow::~LoginWindow() = default;

void LoginWindow::prepare()
{
    // The selected code is read before fillLinks runs, because fillLinks always moves the
    // selection back to row 0.
    const QString keep = selectedLinkCode();
    fillLinks();
    if (!keep.isEmpty())
        selectLink(keep);
    // A link-password dialog left open from an earlier showing is closed.
    if (m_linkPasswordDialog)
        m_linkPasswordDialog->reject();
    m_date->setDateTime(QDateTime::currentDateTime());
    m_password->clear();
    m_user->setCurrentText(m_session.LastLoginUser);
    m_linkList->setFocus();
}

void LoginWindow::fillLinks()
{
    // clearContents keeps the row count, so the count is set again. At least one row always
    // remains: with three links there are three rows and row 0 is selected; with none there is one
    // blank row with no item, nothing is selected, and selectedLinkCode returns an empty string.
    m_linkList->clearContents();
    const QList<LinkRow> rows = m_links.links();
    m_linkList->setRowCount(int(std::max<qsizetype>(1, rows.size())));
    for (int i = 0; i < rows.size(); ++i) {
        m_linkList->setItem(i, 0, new QTableWidgetItem(rows[i].LinksCode));
        m_linkList->setItem(i, 1, new QTableWidgetItem(rows[i].LinksName));
    }
    if (!rows.isEmpty())
        m_linkList->selectRow(0);
}

QString LoginWindow::selectedLinkCode() const
{
    // currentRow is -1 when nothing is current, and the blank row has no item; both cases give an
    // empty code.
    const int row = m_linkList->currentRow();
    const QTableWidgetItem* item = row >= 0 ? m_linkList->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

void LoginWindow::selectLink(const QString& code)
{
    // A linear scan of the code column; the first match wins. With no match the selection stays as
    // it is.
    for (int r = 0; r < m_linkList->rowCount(); ++r)
        if (m_linkList->item(r, 0) && m_linkList->item(r, 0)->text() == code) {
            m_linkList->selectRow(r);
            // The current cell is moved as well as the selection, because selectedLinkCode reads
            // currentRow, not the selection.
            m_linkList->setCurrentCell(r, 0);
            return;
        }
}

void LoginWindow::fillUsers()
{
    // The typed text is saved before clear() empties the combo and restored afterwards. Operators
    // are stored comma-separated, so "Admin,Zhang" becomes two entries. An unknown link or an
    // empty list leaves the combo with no entries but keeps the text.
    const QString text = m_user->currentText();
    m_user->clear();
    if (const auto row = m_links.link(selectedLinkCode()); row && !row->LinksOperator.isEmpty())
        m_user->addItems(row->LinksOperator.split(u','));
    m_user->setCurrentText(text);
}

// The output is written only when the user presses OK. On cancel it returns false and *password is
// left as it was.
bool LoginWindow::askServerPassword(QString* password)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(
        this, QStringLiteral("数据服务器密码"), QStringLiteral("请输入数据库用户的密码："), QLineEdit::Password, QString(), &ok);
    if (ok)
        *password = typed;
    return ok;
}

bool LoginWindow::tryLogin()
{
    // The user name is trimmed; the password is passed exactly as typed.
    const QString user = m_user->currentText().trimmed();
    if (m_linkPasswordDialog)
        m_linkPasswordDialog->reject();
    LoginController::Result r;
    try {
        // The first attempt uses the remembered server password, which may be empty.
        r = m_controller.login(selectedLinkCode(), user, m_password->text(), m_date->dateTime(), m_serverPassword);
        // The server password is asked for once and the login retried once; cancelling the prompt
        // returns false without a message.
        if (r.outcome == LoginController::Outcome::ServerPasswordNeeded) {
            QString password;
            if (!askServerPassword(&password))
                return false;
            m_serverPassword = password;
            r = m_controller.login(selectedLinkCode(), user, m_password->text(), m_date->dateTime(), m_serverPassword);
            // A password the server refused is asked for again next time, not kept.
            if (r.outcome == LoginController::Outcome::ServerPasswordNeeded
                || r.outcome == LoginController::Outcome::ConnectionFailed)
                m_serverPassword.clear();
        }
    } catch (const db::DbError& e) {
        // A DbError from either attempt becomes ConnectionFailed with the error's own text, so it
        // reaches the same message box as a reported connection failure.
        r = {LoginController::Outcome::ConnectionFailed, e.message()};
    }
    switch (r.outcome) {
    case LoginController::Outcome::LoggedIn:
        // The window is hidden before the notice and the signal, so neither appears over the login
        // form.
        hide();
        if (!r.notice.isEmpty())
            m_messages.information(r.notice);
        Q_EMIT loggedIn();
        return true;
    case LoginController::Outcome::BadPassword:
        m_messages.information(r.message);
        // Only a wrong user password clears the field and refocuses it; the other failures keep
        // what was typed.
        m_password->clear();
        m_password->setFocus();
        return false;
    case LoginController::Outcome::EmptyUser:
    case LoginController::Outcome::NoLink:
        m_messages.information(r.message);
        return false;
    case LoginController::Outcome::ConnectionFailed:
    case LoginController::Outcome::ServerPasswordNeeded:
        // The driver's own words follow, for whoever looks after the server or the file.
        m_messages.error(QStringLiteral("无法连接所选链接的帐套，请检查链接设置、数据库文件或数据服务器。\n\n") + r.message);
        return false;
    }
    // Reached only by an outcome the switch does not list.
    return false;
}

LinkDialog* LoginWindow::linkDialog()
{
    // Created on the first call and reused afterwards. On every finish, accepted or not, the code
    // field is read and the table refilled; after saving a new link the table lands on it. An
    // unknown code leaves row 0 selected.
    if (!m_linkDialog) {
        m_linkDialog = new LinkDialog(m_links, m_messages, this);
        connect(m_linkDialog, &QDialog::finished, this, [this] {
            const QString code = m_linkDialog->codeEdit()->text();
            fillLinks();
            selectLink(code);
        });
    }
    return m_linkDialog;
}

LinkPasswordDialog* LoginWindow::linkPasswordDialog()
{
    // A deletion confirmed by password refills the table. An edit confirmed by password opens the
    // link dialog in edit mode for the code the password dialog reports.
    if (!m_linkPasswordDialog) {
        m_linkPasswordDialog = new LinkPasswordDialog(m_links, m_messages, this);
        connect(m_linkPasswordDialog, &LinkPasswordDialog::linkDeleted, this, &LoginWindow::fillLinks);
        connect(m_linkPasswordDialog, &LinkPasswordDialog::editAllowed, this, [this](const QString& code) {
            linkDialog()->startEdit(code);
            linkDialog()->open();
        });
    }
    return m_linkPasswordDialog;
}

void LoginWindow::newLink()
{
    linkDialog()->startNew();
    linkDialog()->open();
}

void LoginWindow::editLink()
{
    // With no selection, or a code no longer in the store, nothing happens.
    const auto row = m_links.link(selectedLinkCode());
    if (!row)
        return;
    if (!row->LinksSetPassWord.isEmpty()) {
        // A set link password must be given first; the link dialog then opens only through
        // editAllowed.
        linkPasswordDialog()->start(LinkPasswordDialog::Edit, row->LinksCode);
        linkPasswordDialog()->open();
        return;
    }
    linkDialog()->startEdit(row->LinksCode);
    linkDialog()->open();
}

void LoginWindow::deleteLink()
{
    const auto row = m_links.link(selectedLinkCode());
    if (!row)
        return;
    if (!row->LinksSetPassWord.isEmpty()) {
        linkPasswordDialog()->start(LinkPasswordDialog::Delete, row->LinksCode);
        linkPasswordDialog()->open();
        return;
    }
    // Without a link password the link is removed at once and the table refilled.
    m_links.remove(row->LinksCode);
    fillLinks();
}

void LoginWindow::refreshUsers()
{
    // The inner catch gets one chance at recovery. It retries only for a server link when no
    // server password is remembered yet and the user gives one. In every other case the error is
    // rethrown to the outer catch, which shows the message.
    try {
        try {
            m_links.refreshUsers(selectedLinkCode(), m_serverPassword);
        } catch (const db::DbError&) {
            // A server link without its password gets one chance to be given it.
            const auto row = m_links.link(selectedLinkCode());
            QString password;
            if (!row || !row->isServer() || !m_serverPassword.isEmpty() || !askServerPassword(&password))
                throw;
            m_links.refreshUsers(selectedLinkCode(), password);
            // Stored only after the retry succeeded; a failing retry throws before this line, so a
            // refused password is not kept.
            m_serverPassword = password;
        }
    } catch (const db::DbError&) {
        m_messages.information(QStringLiteral("连接参数错误，或者目标数据库丢失或损坏，无法刷新用户！"));
        return;
    }
    // The combo is refilled from the refreshed operator list before the success message is shown.
    fillUsers();
    m_messages.information(QStringLiteral("刷新用户成功！"));
}

void LoginWindow::fillSkinMenu()
{
    // An entry is checked when its SkinSelected field equals 0. Choosing an entry stores the
    // choice by caption and applies the skin the store then reports as selected.
    m_skinMenu->clear();
    for (const SkinRow& skin : m_links.skins()) {
        QAction* a = m_skinMenu->addAction(skin.SkinCaption);
        a->setObjectName(skin.mniName);
        a->setCheckable(true);
        a->setChecked(skin.SkinSelected == 0);
        connect(a, &QAction::triggered, this, [this, caption = skin.SkinCaption] {
            m_links.selectSkin(caption);
            applySkin(m_links.selectedSkin());
        });
    }
}

void LoginWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the password field and the buttons; Esc closes (QDialog::reject).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted here so that the key never reaches QDialog::keyPressEvent, whose Enter handling
        // would press a default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Both checks only react and never consume the event; the base filter still decides.
    if (watched == m_banner && event->type() == QEvent::MouseButtonPress)
        m_user->setCurrentText(QStringLiteral("Admin"));
    if (watched == m_user && event->type() == QEvent::FocusIn)
        fillUsers();
    return QDialog::eventFilter(watched, event);
}

} // namespace lumeno::shell
