/*
 * Builds two settings dialogs. AccountWindow makes its tabs and fields from the static
 * accountSettings() table, loads each value from the account set's configuration, and on OK raises
 * a too-short goods code length, logs every changed formula and writes all settings in one
 * database transaction. AppSetWindow edits the product row kept in the links database, then
 * updates the session title and the main window. Its upkeep page copies SysConfig or DicAuthority
 * from the default account set through CopyFromDefault, or deletes duplicated old clients.
 */
#include "shell/SettingsWindows.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/config/Lookups.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "shell/MainWindow.h"
#include "shell/model/DefaultCopy.h"
#include "shell/model/LinkStore.h"

#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumeno::shell {

using namespace lumeno::db;

// The table's order is used twice: tabs appear in the order their page names first occur, and
// save() queues its writes in this same order. Codes are read as Latin-1 and page names and
// captions as UTF-8. The fifth member marks a check box as hidden. The table must hold a single
// Number entry, because every Number entry reuses the one m_codeLength spin box.
const QList<AccountSetting>& accountSettings()
{
    static const QList<AccountSetting> settings = {
        {"全局设置", "S01QP001", "以“成套设备模式”运作", AccountSetting::Check, true},
        {"全局设置", "S01QP002", "默认关闭导航栏", AccountSetting::Check},
        {"全局设置", "S01QP005", "显示首次使用向导", AccountSetting::Check},
        {"全局设置", "F02QP001", "收支登记启用签名模式", AccountSetting::Check, true},
        {"全局设置", "C01QP001", "允许随时修改往来名称", AccountSetting::Check},
        {"全局设置", "C01QP002", "强制为往来分配专管操作员", AccountSetting::Check},
        {"全局设置", "S01QP003", "意见反馈地址：", AccountSetting::Line},
        {"全局设置", "S01QP004", "访问主页地址：", AccountSetting::Line},
        {"报价设置", "Y01QP001", "开启项目参数功能", AccountSetting::Check},
        {"报价设置", "Y01QP002", "开启项目构件功能", AccountSetting::Check},
        {"报价设置", "Y01QP003", "汇算项目单价公式：", AccountSetting::Memo},
        {"报价设置", "Y01QP005", "汇算元件合计金额公式：", AccountSetting::Memo},
        {"合同设置", "Y02QP001", "开启项目参数功能", AccountSetting::Check},
        {"合同设置", "Y02QP002", "开启项目构件功能", AccountSetting::Check},
        {"合同设置", "Y02QP003", "汇算项目单价公式：", AccountSetting::Memo},
        {"合同设置", "Y02QP005", "汇算元件合计金额公式：", AccountSetting::Memo},
        {"商品设置", "G01QP001", "允许随时修改商品名称", AccountSetting::Check},
        {"商品设置", "G01QP002", "设置显示商品图片的模式(0-显示路径图片；1-显示数据库图片)", AccountSetting::Check},
        {"商品设置", "G01QP003", "设置路径商品图片模式下是否使用相对路径(0-采取；1-不采取)", AccountSetting::Check},
        {"商品设置", "G01QP004", "商品编号长度：", AccountSetting::Number},
    };
    return settings;
}

namespace {

// Only rejected is wired here. Each caller connects accepted itself, so a dialog can validate and
// save before deciding whether to close.
QDialogButtonBox* okCancel(QDialog* dialog, const QString& ok, const QString& cancel)
{
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* okButton = box->addButton(ok, QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("btnOK"));
    QPushButton* cancelButton = box->addButton(cancel, QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace

AccountWindow::AccountWindow(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmAccount"));
    setWindowTitle(QStringLiteral("帐套属性"));
    auto* pages = new QTabWidget(this);
    // Maps a page name to that tab's layout. The first setting of a page creates the tab, and
    // later settings of the same page are appended to it.
    QHash<QString, QVBoxLayout*> layouts;
    for (const AccountSetting& s : accountSettings()) {
        const QString page = QString::fromUtf8(s.page);
        QVBoxLayout* layout = layouts.value(page);
        if (!layout) {
            auto* w = new QWidget(pages);
            layout = new QVBoxLayout(w);
            layouts.insert(page, layout);
            pages->addTab(w, page);
        }
        const QString code = QString::fromLatin1(s.code);
        const QString caption = QString::fromUtf8(s.caption);
        switch (s.kind) {
        case AccountSetting::Check: {
            // Hidden check boxes are still created and stored in m_checks, so load() and save()
            // read and write them like visible ones.
            auto* box = new QCheckBox(caption, pages);
            box->setObjectName(QStringLiteral("chk") + code);
            box->setVisible(!s.hidden);
            layout->addWidget(box);
            m_checks.insert(code, box);
            break;
        }
        case AccountSetting::Memo: {
            layout->addWidget(new QLabel(caption, pages));
            auto* memo = new QPlainTextEdit(pages);
            memo->setObjectName(QStringLiteral("mmo") + code);
            memo->setFixedHeight(70);
            layout->addWidget(memo);
            m_memos.insert(code, memo);
            break;
        }
        case AccountSetting::Line: {
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(caption, pages));
            auto* edit = new QLineEdit(pages);
            edit->setObjectName(QStringLiteral("edt") + code);
            row->addWidget(edit, 1);
            layout->addLayout(row);
            m_lines.insert(code, edit);
            break;
        }
        case AccountSetting::Number: {
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(caption, pages));
            // Reassigned for each Number entry; with the current table there is exactly one.
            m_codeLength = new QSpinBox(pages);
            m_codeLength->setObjectName(QStringLiteral("edtGoodsCodeLen"));
            m_codeLength->setRange(0, 20);
            row->addWidget(m_codeLength);
            row->addStretch();
            layout->addLayout(row);
            break;
        }
        }
    }
    // The stretches are added after the loop so that they come below every row and keep each
    // page's fields packed at the top.
    for (QVBoxLayout* l : std::as_const(layouts))
        l->addStretch();
    QDialogButtonBox* buttons = okCancel(this, QStringLiteral("确定 &O"), QStringLiteral("取消 &C"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AccountWindow::confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    resize(560, 420);
    // Runs after all widgets exist, since load() fills every map and m_codeLength.
    load();
}

// Fills each widget from the account set's configuration, using the setting code as the key.
void AccountWindow::load()
{
    Database& db = m_context.db();
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        it.value()->setChecked(config::GetConfigValue(db, it.key()));
    for (auto it = m_memos.cbegin(); it != m_memos.cend(); ++it)
        it.value()->setPlainText(config::GetConfigText(db, it.key()));
    // Account sets made before the addresses were settings have no rows for them: such a field
    // stays disabled and out of the save ("增量SysConfig" brings the rows).
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
        it.value()->setText(config::GetConfigText(db, it.key()));
        it.value()->setEnabled(config::RecordExists(db, QStringLiteral("SysConfig"), QStringLiteral("ConfigCode"), it.key()));
    }
    // The spin box's range is 0 to 20, so a larger stored value is clamped when shown.
    m_codeLength->setValue(config::GetConfigInt(db, QString::fromLatin1(config::codes::kGoodsCodeLength)));
}

bool AccountWindow::save()
{
    // Any length below 5 is raised before the writes are collected. For example, 3 triggers the
    // message and 5 is what gets saved.
    if (m_codeLength->value() < 5) {
        m_context.messages.information(QStringLiteral("商品编号的长度不能低于5，系统将自动设置长度为5。"));
        m_codeLength->setValue(5);
    }
    // In the order of the window's pages, so that a failure names the first setting it met.
    QList<config::ConfigWrite> writes;
    for (const AccountSetting& s : accountSettings()) {
        const QString code = QString::fromLatin1(s.code);
        switch (s.kind) {
        case AccountSetting::Check:
            // value(code) always finds a box here, because the constructor made one for every
            // Check entry of the same table.
            writes << config::ConfigWrite{code, config::ConfigWrite::Column::Value, m_checks.value(code)->isChecked()};
            break;
        case AccountSetting::Memo:
            writes << config::ConfigWrite{code, config::ConfigWrite::Column::Text, m_memos.value(code)->toPlainText()};
            break;
        case AccountSetting::Line:
            // A disabled address field (no SysConfig row) is left out, so it is never written.
            if (m_lines.value(code)->isEnabled())
                writes << config::ConfigWrite{code, config::ConfigWrite::Column::Text, m_lines.value(code)->text().trimmed()};
            break;
        case AccountSetting::Number:
            writes << config::ConfigWrite{code, config::ConfigWrite::Column::Int, m_codeLength->value()};
            break;
        }
    }
    // commit() is reached only after every log insert and SaveConfig succeed. On a DbError the
    // error is shown and false is returned, which keeps the dialog open.
    try {
        db::Transaction transaction(m_context.db());
        // Each changed formula (a text setting run by the database) is logged with its old and
        // new text, in the transaction that changes it.
        QDateTime now = QDateTime::currentDateTime();
        // Drops the milliseconds from the log time. For example, 10:15:30.742 is stored as
        // 10:15:30.
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        const Session& session = m_context.session;
        for (const AccountSetting& setting : accountSettings()) {
            if (setting.kind != AccountSetting::Memo)
                continue;
            const QString code = QString::fromLatin1(setting.code);
            // Read inside the transaction but before SaveConfig, so it is the stored text,
            // compared with the edited text.
            const QString before = config::GetConfigText(m_context.db(), code);
            const QString after = m_memos.value(code)->toPlainText();
            if (before == after)
                continue;
            // The remark is the caption without its full-width colon, then the code, the old text
            // and the new text. For example: 汇算项目单价公式（Y01QP003）：“a” → “b”.
            m_context.db().exec(QStringLiteral("INSERT INTO SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode, LogRemark) "
                                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {now, session.CurOperatorCode, session.CurOperatorName, session.CurOperatorDept, QStringLiteral("S01M05A"),
                    QStringLiteral("%1（%2）：“%3” → “%4”")
                        .arg(QString::fromUtf8(setting.caption).remove(u'：'), code, before, after)});
        }
        config::SaveConfig(m_context.db(), writes);
        transaction.commit();
    } catch (const DbError& e) {
        m_context.messages.error(QStringLiteral("帐套属性未能保存，所有设置保持原样。\n") + e.message());
        return false;
    }
    return true;
}

// The dialog closes only when save() succeeded.
void AccountWindow::confirm()
{
    if (save())
        accept();
}

AppSetWindow::AppSetWindow(AppContext& context, MainWindow* main, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_main(main)
{
    setObjectName(QStringLiteral("frmAppSet"));
    setWindowTitle(QStringLiteral("配置程序"));
    auto* pages = new QTabWidget(this);

    auto* product = new QWidget(pages);
    auto* form = new QFormLayout(product);
    // Creates a line edit on the product page with the given object name.
    auto line = [product](const char* name) {
        auto* e = new QLineEdit(product);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_softName = line("edtSoftName");
    m_emitDate = line("edtEmitDate");
    m_version = line("edtVersion");
    m_dbVersion = line("edtDBVersion");
    form->addRow(QStringLiteral("程序名称："), m_softName);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(m_emitDate);
    auto* today = new QToolButton(product);
    today->setText(QStringLiteral("+"));
    // The "+" button writes today's date as eight digits, in year, month, day order.
    connect(today, &QToolButton::clicked, this,
        [this] { m_emitDate->setText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))); });
    dateRow->addWidget(today);
    form->addRow(QStringLiteral("更新日期："), dateRow);
    form->addRow(QStringLiteral("程序版本："), m_version);
    form->addRow(QStringLiteral("数据版本："), m_dbVersion);
    auto* presets = new QHBoxLayout;
    const QList<QPair<QString, QString>> names = {{QStringLiteral("成套设备"), QStringLiteral("澄屿电气成套设备报价软件")},
        {QStringLiteral("报价合同"), QStringLiteral("澄屿报价合同一体化软件")},
        {QStringLiteral("合同管理"), QStringLiteral("澄屿合同管理软件")},
        {QStringLiteral("报价管理"), QStringLiteral("澄屿报价管理软件")}};
    for (const auto& [caption, name] : names) {
        auto* b = new QPushButton(caption, product);
        // The structured bindings refer to the local list, which is gone when the constructor
        // returns. The name is therefore copied into the lambda.
        connect(b, &QPushButton::clicked, this, [this, name = name] { m_softName->setText(name); });
        presets->addWidget(b);
    }
    form->addRow(presets);
    pages->addTab(product, QStringLiteral("程序名称"));

    auto* upkeep = new QWidget(pages);
    auto* grid = new QGridLayout(upkeep);
    // Captures grid and upkeep by reference, which holds because it is only called while the
    // constructor runs. The slot type is generic, so any callable can be passed.
    auto action = [&](const QString& caption, int row, int col, auto slot) {
        auto* b = new QPushButton(caption, upkeep);
        connect(b, &QPushButton::clicked, this, slot);
        grid->addWidget(b, row, col);
    };
    auto developing = [this] { m_context.messages.information(QStringLiteral("开发中...")); };
    action(QStringLiteral("增量SysConfig"), 0, 0, [this] { syncSysConfig(); });
    action(QStringLiteral("同步DicAuthority"), 0, 1, [this] { syncAuthorities(); });
    action(QStringLiteral("增量DicGrid"), 1, 0, developing);
    action(QStringLiteral("增量DicGrids"), 1, 1, developing);
    action(QStringLiteral("增量TIPS"), 2, 0, developing);
    action(QStringLiteral("修复重复的客户"), 2, 1, [this] { repairDuplicateClients(); });
    pages->addTab(upkeep, QStringLiteral("一致性维护"));

    QDialogButtonBox* buttons = okCancel(this, QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)"));
    // The product is saved, and the dialog accepted, with no check of the fields.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        saveProduct();
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);

    // The fields start from the apps row of the links store.
    const AppsRow apps = m_context.links.apps();
    m_softName->setText(apps.SoftName);
    m_emitDate->setText(apps.EmitDate);
    m_version->setText(apps.Version);
    m_dbVersion->setText(apps.DBVersion);
}

// Opens its own connection to the links file with the links schema. The UPDATE has no WHERE
// clause, so every Apps row receives the four values.
void AppSetWindow::saveProduct()
{
    Database links(ConnectionInfo::sqlite(m_context.links.home().linksFile()), &Schema::links());
    links.open();
    links.exec(QStringLiteral("UPDATE Apps SET SoftName = ?, Version = ?, EmitDate = ?, DBVersion = ?"),
        {m_softName->text(), m_version->text(), m_emitDate->text(), m_dbVersion->text()});
    // The title takes the form name(通用版) vVERSION(DATE). For example, name "X", version "2.1" and
    // date "D" give X(通用版) v2.1(D).
    const QString title = m_softName->text() + QStringLiteral("(通用版)") + QStringLiteral(" v") + m_version->text() + u'('
        + m_emitDate->text() + u')';
    m_context.session.AppTitle = title;
    // Without a main window, only the session title changes.
    if (m_main) {
        m_main->setWindowTitle(title);
        // Hides the program-settings entry again once the settings have been saved.
        m_main->hideAppSettings();
    }
}

// Copies the SysConfig table from the default account set after a confirmation prompt. This is the
// step that brings in the rows that load() requires before it enables an address field.
void AppSetWindow::syncSysConfig()
{
    CopyFromDefault(m_context.db(), m_context.messages, m_context.links.home().defaultAccountSet(),
        {QStringLiteral("SysConfig"),
            QStringLiteral("系统即将把默认的单机数据库Lumeno.db中的账套属性同步到当前账套中，您确定要继续吗？"),
            QStringLiteral("恭喜您，账套属性同步完成！"), true});
}

// Same as above for DicAuthority, passing false as the last option.
void AppSetWindow::syncAuthorities()
{
    CopyFromDefault(m_context.db(), m_context.messages, m_context.links.home().defaultAccountSet(),
        {QStringLiteral("DicAuthority"),
            QStringLiteral("系统即将把默认的单机数据库Lumeno.db中的权限同步到当前账套中，您确定要继续吗？"),
            QStringLiteral("恭喜您，权限同步完成！"), false});
}

// Deletes the duplicates among customer clients whose codes match the old-code pattern. Of each
// group of clients with equal details, only the one with the lowest code is kept.
void AppSetWindow::repairDuplicateClients()
{
    Database& db = m_context.db();
    const QString flag = QStringLiteral("客户");
    const QString old = QStringLiteral("LS-OLD-%");
    Query clients(db,
        QStringLiteral("SELECT ClientCode, ClientName, ClientLegal, ClientTel, ClientFax FROM TClient WHERE ClientFlag = ? AND ")
            + db.dialect().likeCondition(QStringLiteral("ClientCode")) + QStringLiteral(" ORDER BY ClientCode"));
    // The two bindings fill the flag placeholder and then the one inside likeCondition, in the
    // order the SQL text places them.
    clients.bind(flag).bind(QStringLiteral("LS-OLD-%")).exec();
    // All candidates are read before any delete, so the deletes cannot disturb the open query.
    QList<QVariantList> rows;
    while (clients.next())
        rows << QVariantList{clients.value(0), clients.value(1), clients.value(2), clients.value(3), clients.value(4)};
    // The clients are equal when flag, name, legal person, telephone and fax all match.
    // nullSafeEquals lets two NULL fields count as equal, and the code must also match the
    // old-code pattern.
    const QString same = QStringLiteral("ClientFlag = ? AND ") + db.dialect().nullSafeEquals(QStringLiteral("ClientName"))
        + QStringLiteral(" AND ") + db.dialect().nullSafeEquals(QStringLiteral("ClientLegal")) + QStringLiteral(" AND ")
        + db.dialect().nullSafeEquals(QStringLiteral("ClientTel")) + QStringLiteral(" AND ")
        + db.dialect().nullSafeEquals(QStringLiteral("ClientFax")) + QStringLiteral(" AND ")
        + db.dialect().likeCondition(QStringLiteral("ClientCode"));
    // No catch here: a DbError leaves the function before commit() and before the completion
    // message.
    Transaction tx(db);
    for (const QVariantList& r : std::as_const(rows)) {
        const QVariantList key = {flag, r[1], r[2], r[3], r[4], old};
        // A client removed as the duplicate of an earlier one is skipped.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM TClient WHERE ClientCode = ?"), {r[0]}).toInt() == 0)
            continue;
        // When more than one client matches, every match except the current one is deleted.
        // Because the rows are in code order, the lowest code survives. For example, with A1, A2
        // and A3 all equal, A1 counts 3 and deletes A2 and A3, and A2 and A3 are later skipped
        // because their count is 0.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM TClient WHERE ") + same, key).toInt() > 1) {
            QVariantList bound = key;
            bound << r[0];
            db.exec(QStringLiteral("DELETE FROM TClient WHERE ") + same + QStringLiteral(" AND ClientCode <> ?"), bound);
        }
    }
    tx.commit();
    m_context.messages.information(QStringLiteral("完成！"));
}

} // namespace lumeno::shell
