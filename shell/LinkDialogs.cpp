/*
 * Two modal dialogs over the LinkStore. LinkDialog edits one link: startNew or startEdit fills the
 * fields, and arrangeForMode shows the fields of the chosen mode. accept closes it only after
 * testAndSave has opened the target database and found an account set there, or created one on a
 * server. LinkPasswordDialog checks a link's password, then either deletes the link or emits
 * editAllowed, as start chose.
 */
#include "shell/LinkDialogs.h"

#include "kernel/db/AccountSet.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/session/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumeno::shell {

using namespace lumeno::db;

namespace {

// Gives each added button an object name as well as its text and role.
QPushButton* addButton(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role, const char* name)
{
    QPushButton* b = box->addButton(text, role);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

LinkDialog::LinkDialog(LinkStore& links, Messages& messages, QWidget* parent)
    : QDialog(parent)
    , m_links(links)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("frmLinks"));
    setWindowTitle(QStringLiteral("连接属性"));
    setModal(true);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtLinksCode"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtLinksName"));
    m_setPassword = new QLineEdit(this);
    m_setPassword->setObjectName(QStringLiteral("edtLinksSetPassWord"));
    m_setPassword->setEchoMode(QLineEdit::Password);
    m_setPassword->setPlaceholderText(QStringLiteral("不设置则留空"));

    // An empty field keeps a link password already set; this box removes it.
    m_clearSetPassword = new QCheckBox(QStringLiteral("取消链接密码"), this);
    m_clearSetPassword->setObjectName(QStringLiteral("chkClearSetPassWord"));
    // Checking the box empties and disables the field, so testAndSave clears the password whatever
    // was typed. Unchecking re-enables the field, empty.
    connect(m_clearSetPassword, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_setPassword->clear();
        m_setPassword->setEnabled(!on);
    });
    auto* setPasswordRow = new QHBoxLayout;
    setPasswordRow->addWidget(m_setPassword, 1);
    setPasswordRow->addWidget(m_clearSetPassword);

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("链接编号："), m_code);
    top->addRow(QStringLiteral("链接密码："), setPasswordRow);
    top->addRow(QStringLiteral("链接名称："), m_name);

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("cbbLinksMode"));
    // The combo's texts are the LinkRow mode constants themselves: currentText is stored directly
    // as LinksMode and compared in arrangeForMode.
    m_mode->addItems({QString::fromLatin1(LinkRow::kModeSQLite), QString::fromLatin1(LinkRow::kModePostgreSQL)});
    m_serverLabel = new QLabel(QStringLiteral("数据服务器名称："), this);
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("edtLinksServer"));
    m_portLabel = new QLabel(QStringLiteral("数据服务器端口："), this);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("edtLinksPort"));
    // The value 0 is shown as "默认"; it is also what file links are always saved with.
    m_port->setRange(0, 65535);
    m_port->setSpecialValueText(QStringLiteral("默认"));
    m_databaseLabel = new QLabel(QStringLiteral("目标数据库名称："), this);
    m_database = new QLineEdit(this);
    m_database->setObjectName(QStringLiteral("edtLinksDB"));
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("btnLinksDB"));
    m_browse->setText(QStringLiteral("..."));
    m_userLabel = new QLabel(QStringLiteral("数据库用户名称："), this);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("edtLinksUser"));
    m_passwordLabel = new QLabel(QStringLiteral("数据库用户密码："), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtLinksPassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("仅用于测试连接，不保存"));

    auto* group = new QGroupBox(QStringLiteral("链接方式："), this);
    auto* panel = new QFormLayout(group);
    panel->addRow(QStringLiteral("选择链接方式："), m_mode);
    panel->addRow(m_serverLabel, m_server);
    panel->addRow(m_portLabel, m_port);
    auto* dbRow = new QHBoxLayout;
    dbRow->addWidget(m_database);
    dbRow->addWidget(m_browse);
    panel->addRow(m_databaseLabel, dbRow);
    panel->addRow(m_userLabel, m_user);
    panel->addRow(m_passwordLabel, m_password);

    auto* note
        = new QLabel(QStringLiteral("　　1、SQLite：单机链接方式，帐套数据保存在本机“Database”文件夹的数据库文件中；PostgreSQL："
                                    "联机链接方式，使用PostgreSQL数据服务器提供的数据库，服务器密码不保存在链接中，可使用"
                                    "PostgreSQL自身的密码文件。2、设置链接密码(非必要)可保护链接被随意删除。"),
            this);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = addButton(buttons, QStringLiteral("确定 &O"), QDialogButtonBox::AcceptRole, "btnOK");
    addButton(buttons, QStringLiteral("取消 &C"), QDialogButtonBox::RejectRole, "btnCancel");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &LinkDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LinkDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addWidget(note);
    layout->addWidget(buttons);
    setMinimumWidth(460);

    connect(m_mode, &QComboBox::currentTextChanged, this, &LinkDialog::arrangeForMode);
    connect(m_browse, &QToolButton::clicked, this, &LinkDialog::chooseDatabaseFile);
}

void LinkDialog::startNew()
{
    m_originalCode.clear();
    m_storedSetPassword.clear();
    m_operators.clear();
    const QList<LinkRow> all = m_links.links();
    // The next code is the highest numeric code plus one, at least 1, zero-padded to two digits:
    // "01" and "03" give "04". A non-numeric code counts as 0, and codes past 99 simply grow
    // wider.
    int next = 1;
    for (const LinkRow& r : all)
        next = std::max(next, r.LinksCode.toInt() + 1);
    m_code->setText(QStringLiteral("%1").arg(next, 2, 10, QChar(u'0')));
    m_name->clear();
    m_setPassword->clear();
    m_clearSetPassword->setChecked(false);
    // A new link has no stored password to cancel, so the box is hidden.
    m_clearSetPassword->setVisible(false);
    m_mode->setCurrentText(QString::fromLatin1(LinkRow::kModeSQLite));
    m_server->clear();
    m_port->setValue(0);
    m_database->clear();
    m_user->clear();
    m_password->clear();
    arrangeForMode();
}

void LinkDialog::startEdit(const QString& code)
{
    // An unknown code falls back to a blank new link, leaving m_originalCode empty.
    const auto row = m_links.link(code);
    if (!row) {
        startNew();
        return;
    }
    m_originalCode = row->LinksCode;
    // The stored hash and the operators are kept aside: the hash is never put in the field, and
    // the operators are not edited here but must be written back by testAndSave.
    m_storedSetPassword = row->LinksSetPassWord;
    m_operators = row->LinksOperator;
    m_code->setText(row->LinksCode);
    m_name->setText(row->LinksName);
    m_setPassword->clear();
    m_clearSetPassword->setChecked(false);
    // The box appears only when a password exists, and the placeholder then says an empty field
    // keeps it.
    m_clearSetPassword->setVisible(!row->LinksSetPassWord.isEmpty());
    m_setPassword->setPlaceholderText(
        row->LinksSetPassWord.isEmpty() ? QStringLiteral("不设置则留空") : QStringLiteral("已设置；留空则保持不变"));
    m_mode->setCurrentText(
        row->isServer() ? QString::fromLatin1(LinkRow::kModePostgreSQL) : QString::fromLatin1(LinkRow::kModeSQLite));
    m_server->setText(row->LinksServer);
    m_port->setValue(row->LinksPort);
    m_database->setText(row->LinksDB);
    m_user->setText(row->LinksUser);
    m_password->clear();
    arrangeForMode();
}

void LinkDialog::arrangeForMode()
{
    // Server fields show only for PostgreSQL; the browse button shows only for SQLite, where the
    // database field holds a file name.
    const bool server = m_mode->currentText() == QLatin1String(LinkRow::kModePostgreSQL);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_serverLabel, m_server, m_portLabel, m_port, m_userLabel, m_user, m_passwordLabel, m_password})
        w->setVisible(server);
    m_browse->setVisible(!server);
    m_databaseLabel->setText(server ? QStringLiteral("目标数据库名称：") : QStringLiteral("目标数据库文件："));
}

void LinkDialog::chooseDatabaseFile()
{
    const QString file = m_messages.chooseOpenFile(
        QStringLiteral("选择帐套数据库"), m_links.home().databaseFolder(), QStringLiteral("SQLite 数据库 (*.db)"));
    // Only the file name is kept, not its folder.
    if (!file.isEmpty())
        m_database->setText(QFileInfo(file).fileName());
}

bool LinkDialog::testAndSave()
{
    LinkRow row;
    row.LinksCode = m_code->text().trimmed();
    row.LinksName = m_name->text();
    row.LinksMode = m_mode->currentText();
    row.LinksServer = m_server->text().trimmed();
    row.LinksPort = m_port->value();
    row.LinksDB = m_database->text().trimmed();
    row.LinksUser = m_user->text().trimmed();
    row.LinksOperator = m_operators;
    // Three cases: a checked box gives no password; an empty field keeps the stored hash (empty
    // for a new link); anything typed is stored as its hash, never as plain text.
    if (m_clearSetPassword->isChecked())
        row.LinksSetPassWord.clear();
    else
        row.LinksSetPassWord
            = m_setPassword->text().isEmpty() ? m_storedSetPassword : LinkStore::hashLinkPassword(m_setPassword->text());
    const bool server = row.isServer();
    // File links drop the server, user and port, so a switch from PostgreSQL leaves no server
    // settings behind.
    if (!server)
        row.LinksServer.clear(), row.LinksUser.clear(), row.LinksPort = 0;

    const QString badSettings = QStringLiteral("您的设置有误！请重新配置。");
    // Code and database are the only required fields.
    if (row.LinksCode.isEmpty() || row.LinksDB.isEmpty()) {
        m_messages.error(badSettings);
        return false;
    }
    try {
        // The database password goes only into the connection; row has no place for it, so it is
        // never saved.
        Database db(m_links.connectionFor(row, m_password->text()), &Schema::account());
        db.open(); // a missing file is refused here, never created
        // An empty database may become an account set only on a server link, and only after the
        // user agrees. A non-empty one holding none of the schema's tables is refused.
        if (AccountSet::isEmpty(db)) {
            if (!server || !m_messages.question(QStringLiteral("目标数据库是空的，是否创建新的帐套（数据表和初始资料）？"))) {
                m_messages.error(badSettings);
                return false;
            }
            AccountSet::createAccountSet(db);
        } else if (AccountSet::existingTables(db, Schema::account()).isEmpty()) {
            m_messages.error(badSettings);
            return false;
        }
        // Saving happens only after the test has passed. The original code (empty for a new link)
        // travels with the row, since the code field itself may have been edited.
        m_links.save(row, m_originalCode);
    } catch (const DbError&) {
        m_messages.error(badSettings);
        return false;
    }
    return true;
}

void LinkDialog::accept()
{
    if (testAndSave())
        QDialog::accept();
}

LinkPasswordDialog::LinkPasswordDialog(LinkStore& links, Messages& messages, QWidget* parent)
    : QDialog(parent)
    , m_links(links)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("frmLoginSetPassWord"));
    setWindowTitle(QStringLiteral("验证链接密码"));
    setModal(true);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("链接密码："), m_password);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = addButton(buttons, QStringLiteral("确定 &O"), QDialogButtonBox::AcceptRole, "btnOK");
    addButton(buttons, QStringLiteral("取消 &C"), QDialogButtonBox::RejectRole, "btnCancel");
    ok->setDefault(true); // Enter in the password box clicks it
    connect(buttons, &QDialogButtonBox::accepted, this, &LinkPasswordDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &LinkPasswordDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Must be called before each showing: it sets the mode and the link and drops the previously typed
// password.
void LinkPasswordDialog::start(Mode mode, const QString& code)
{
    m_mode = mode;
    m_code = code;
    m_password->clear();
}

void LinkPasswordDialog::confirm()
{
    // A wrong password leaves the dialog open, keeping what was typed.
    if (!m_links.checkLinkPassword(m_code, m_password->text())) {
        m_messages.show(
            {MessageIcon::Information, QString(), QStringLiteral("密码错误！"), int(MessageButton::Ok), MessageButton::Ok});
        return;
    }
    // The link is removed before the dialog is accepted and before linkDeleted, so listeners find
    // the store already changed.
    if (m_mode == Delete) {
        m_links.remove(m_code);
        QDialog::accept();
        Q_EMIT linkDeleted();
        return;
    }
    QDialog::accept();
    // editAllowed carries the checked code only after the dialog has closed as accepted.
    Q_EMIT editAllowed(m_code);
}

} // namespace lumeno::shell
