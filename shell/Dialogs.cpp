/*
 * Builds three modal shell dialogs. The password dialog passes the old, new and repeated
 * passwords, with the context's database and session, to changePassword; a non-empty returned text
 * is a refusal to show. The about box shows a picture loaded through the link store and the
 * session's title, and turns F1 into a signal. The skin chooser lists the rows of DicStyle and
 * applies a skin as soon as its row is clicked, beside sample controls that show the effect.
 */
#include "shell/Dialogs.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "shell/Skins.h"
#include "shell/model/LinkStore.h"
#include "shell/model/LoginController.h"
#include "shell/model/Pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumeno::shell {

PasswordDialog::PasswordDialog(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmPassWord"));
    setWindowTitle(QStringLiteral("修改登录密码"));
    setModal(true);
    auto make = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_old = make("edtOldPassWord");
    m_new = make("edtNewPassWord");
    m_check = make("edtCheckPassWord");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("原始密码："), m_old);
    form->addRow(QStringLiteral("新设密码："), m_new);
    form->addRow(QStringLiteral("验证密码："), m_check);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定 &O"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    // Auto-default is off on both buttons, so Return is handled by the returnPressed chain below
    // instead: it moves from old to new to check, and confirms only from the last field.
    ok->setAutoDefault(false);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消 &C"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &PasswordDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &PasswordDialog::reject);
    // qOverload<> selects the parameterless setFocus, since QWidget::setFocus also has a version
    // that takes a focus reason.
    connect(m_old, &QLineEdit::returnPressed, m_new, qOverload<>(&QWidget::setFocus));
    connect(m_new, &QLineEdit::returnPressed, m_check, qOverload<>(&QWidget::setFocus));
    connect(m_check, &QLineEdit::returnPressed, this, &PasswordDialog::confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_old->setFocus();
}

bool PasswordDialog::confirm()
{
    QString message;
    try {
        // context.db() throws DbError when no account set is open, so that case also lands in the
        // catch below.
        message = changePassword(m_context.db(), m_context.session, m_old->text(), m_new->text(), m_check->text());
    } catch (const db::DbError& e) {
        m_context.messages.error(e.message());
        return false;
    }
    // A non-empty text is changePassword's refusal. The two new fields are cleared and focus
    // returns to the old password, which is kept, so only the new pair has to be retyped.
    if (!message.isEmpty()) {
        m_context.messages.information(message);
        m_new->clear();
        m_check->clear();
        m_old->setFocus();
        return false;
    }
    accept();
    return true;
}

AboutBox::AboutBox(AppContext& context, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAboutUs"));
    setProperty("lumenoOwnsF1", true); // F1 reveals the hidden items here, it opens no help
    setWindowTitle(QStringLiteral("关于我们"));
    setModal(true);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgAboutUs"));
    picture->setAlignment(Qt::AlignCenter);
    // When LoadImage yields a null image, the pixmap is null and the label shows nothing.
    picture->setPixmap(
        QPixmap::fromImage(LoadImage(context.links, QStringLiteral("ImgsAboutUs"), QStringLiteral("AboutUs.bmp"))));
    auto* title = new QLabel(context.session.AppTitle, this);
    title->setObjectName(QStringLiteral("lblAppTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto* lines = new QLabel(
        QStringLiteral(
            "为按单报价、签约生产的中小制造与贸易企业设计。\n报价、合同、商品、往来单位、行政与财务登记，一套帐套统一管理。"),
        this);
    lines->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(title);
    layout->addWidget(lines);
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    // F1 is consumed here and never reaches QDialog; every other key, Esc included, goes to the
    // base class.
    if (event->key() == Qt::Key_F1) {
        Q_EMIT revealRequested();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes
}

SkinChooser::SkinChooser(AppContext& context, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFormStyle"));
    setWindowTitle(QStringLiteral("设置皮肤"));
    m_list = new QTableWidget(0, 1, this);
    m_list->setObjectName(QStringLiteral("dbgrdhStyle"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("皮肤列表")});
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each DicStyle row becomes one table row: the caption (column 1) is shown, and StyleName
    // (column 0) is kept under Qt::UserRole as the key applySkin receives.
    db::Query q(context.db(), QStringLiteral("SELECT StyleName, StyleCaption FROM DicStyle ORDER BY StyleName"));
    q.exec();
    while (q.next()) {
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        auto* item = new QTableWidgetItem(q.value(1).toString());
        item->setData(Qt::UserRole, q.value(0).toString());
        m_list->setItem(row, 0, item);
    }
    // item(row, 0) exists for every row, since each inserted row gets an item in column 0. The
    // dialog has no OK button, so clicking a row is the whole act of choosing.
    connect(m_list, &QTableWidget::cellClicked, this,
        [this](int row, int) { applySkin(m_list->item(row, 0)->data(Qt::UserRole).toString()); });

    // Sample controls that show what a skin does.
    auto* samples = new QGroupBox(QStringLiteral("效果预览"), this);
    auto* form = new QFormLayout(samples);
    // The sample widgets are children of the group box and are only looked at; nothing reads their
    // values.
    form->addRow(QStringLiteral("文本："), new QLineEdit(QStringLiteral("示例文字"), samples));
    auto* combo = new QComboBox(samples);
    combo->addItems({QStringLiteral("报价单"), QStringLiteral("合同")});
    form->addRow(QStringLiteral("列表："), combo);
    form->addRow(QStringLiteral("数量："), new QSpinBox(samples));
    form->addRow(new QCheckBox(QStringLiteral("复选框"), samples), new QRadioButton(QStringLiteral("单选按钮"), samples));
    form->addRow(new QPushButton(QStringLiteral("按钮"), samples));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(samples);
    resize(520, 300);
}

} // namespace lumeno::shell
