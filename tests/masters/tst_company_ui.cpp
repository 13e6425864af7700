// The company, bank-account and postal-area windows as the program opens them: from the main
// menu after their authority check, and their dialogs driving the editors (the company texts
// and logos, the bank accounts with their type list, the postal areas). With
// LUMENO_SCREENSHOTS set to a folder, the windows are grabbed into it.

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/AppHome.h"
#include "kernel/session/Session.h"
#include "kernel/ui/KeyComboBox.h"
#include "masters/ui/CompanyDialog.h"
#include "masters/ui/SmallDictDialog.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lumeno;
using masters::CompanyEditor;

namespace {

// A small two-colour logo, so that a picture shown scaled or not at all is visible.
QByteArray logoPng(const QString& text, QColor colour)
{
    // The logo is a 240 by 90 white picture with a filled circle and bold 30-pixel text in one
    // colour, encoded as PNG in memory; if the named font family is missing, Qt draws the text in
    // a substitute font.
    QImage image(240, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRect(8, 8, 74, 74));
    p.setPen(colour);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(90, 0, 150, 90), Qt::AlignVCenter | Qt::AlignLeft, text);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The path comes back empty when the file cannot be written, and answerFile is then handed that
// empty path.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

// Types text as an input method commits it (key clicks carry ASCII only).
void typeText(QWidget* widget, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent delivers the commit at once, so the text is in the box before the next line of the
    // test reads it or saves it.
    QApplication::sendEvent(widget, &commit);
}

void screenshot(QWidget* window, const QString& name)
{
    // Without LUMENO_SCREENSHOTS nothing is shown or saved; with it, the window is shown and then
    // given 150 ms to paint before grab.
    const QString folder = qEnvironmentVariable("LUMENO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    window->show();
    QTest::qWait(150);
    window->grab().save(QDir(folder).filePath(name));
}

// Runs `inside` on the first modal window that opens after `trigger`, then closes it.
QString whileModal(const std::function<void()>& trigger, const std::function<void(QDialog*)>& inside)
{
    // trigger() blocks inside the dialog's own event loop, so the 10 ms timer is what reaches the
    // dialog from inside that loop. Once seen is set, later ticks do nothing, and rejecting a
    // dialog that is still open lets trigger() return. If no QDialog opens, trigger() returns
    // before the timer fires, and the empty result means nothing opened.
    QString seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !seen.isEmpty())
            return;
        seen = dialog->objectName();
        inside(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    trigger();
    return seen;
}

} // namespace

class TestCompanyUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the main-menu action's name, the authority code it must ask for, the
    // objectName of the dialog it opens and that dialog's title.
    void fromTheMainMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("company") << "mniCompany"
                                 << "S02M05A04"
                                 << "frmCompany"
                                 << "企业资料";
        QTest::newRow("bank accounts") << "mniBankAccount"
                                       << "S02M04A02"
                                       << "frmBankAccount"
                                       << "银行账号管理";
        QTest::newRow("postal areas") << "mniPostalArea"
                                      << "S02M04A01"
                                      << "frmPostalArea"
                                      << "邮件区域管理";
    }
    void fromTheMainMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, code);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        AppHome home(dir.path());
        home.ensure();
        test::ScriptedMessages messages;
        shell::Shell shell(home, messages);
        wiring::wireAll(shell);
        QStringList asked;
        bool refuse = true;
        // The check records every code it is asked for and returns refuse; true refuses, so
        // nothing opens while refuse is true.
        shell.setAuthorityCheck([&](shell::AppContext&, const QString& c) {
            asked << c;
            return refuse;
        });
        shell.start(0);
        shell.loginWindow()->userCombo()->setCurrentText(QStringLiteral("Admin"));
        QVERIFY(shell.loginWindow()->tryLogin());
        QAction* open = shell.mainWindow()->commandAction(item);
        QVERIFY(open);
        QVERIFY(open->isEnabled());

        // Refused: the check is made first and nothing opens.
        asked.clear();
        // When the check refuses, no modal dialog appears, so whileModal returns an empty name,
        // and the check was asked exactly once, with this item's code.
        QCOMPARE(whileModal([&] { open->trigger(); }, [](QDialog*) {}), QString());
        QCOMPARE(asked, QStringList{code});

        refuse = false;
        asked.clear();
        QString title;
        const QString seen = whileModal([&] { open->trigger(); }, [&](QDialog* dialog) { title = dialog->windowTitle(); });
        QCOMPARE(seen, window);
        QCOMPARE(title, caption);
        // Only the first code asked is compared, because the opened window may ask for further
        // codes of its own, as the bank-account dialog does.
        QCOMPARE(asked.value(0), code);
    }

    void companySavesIntoTheReportsRecord()
    {
        // Opened from the menu, OK writes the texts and the record the reports print has them.
        QTemporaryDir dir;
        AppHome home(dir.path());
        home.ensure();
        test::ScriptedMessages messages;
        shell::Shell shell(home, messages);
        wiring::wireAll(shell);
        // This check returns false for every code, so the company window always opens.
        shell.setAuthorityCheck([](shell::AppContext&, const QString&) { return false; });
        shell.start(0);
        shell.loginWindow()->userCombo()->setCurrentText(QStringLiteral("Admin"));
        QVERIFY(shell.loginWindow()->tryLogin());
        // The result stays at -1 if the dialog never opens; inside, it is read right after OK,
        // before whileModal would reject the dialog.
        int result = -1;
        whileModal([&] { shell.mainWindow()->commandAction(QStringLiteral("mniCompany"))->trigger(); },
            [&](QDialog* dialog) {
                auto* company = qobject_cast<masters::CompanyDialog*>(dialog);
                QVERIFY(company);
                QLineEdit* tel = company->edit(QStringLiteral("CoTel"));
                // selectAll makes the typed number replace the stored phone rather than add to it;
                // keyClicks is enough here because the text is ASCII.
                tel->selectAll();
                QTest::keyClicks(tel, QStringLiteral("0512-66668888"));
                company->okButton()->click();
                result = dialog->result();
            });
        QCOMPARE(result, int(QDialog::Accepted));
        // shell.data().company() is the record set the reports print from, and it already has the
        // new number after OK, with no message shown.
        QCOMPARE(shell.data().company()->value(0, QStringLiteral("CoTel")).toString(), QStringLiteral("0512-66668888"));
        QVERIFY(messages.shown().isEmpty());
    }

    void companyDialog()
    {
        test::TestDatabase t;
        test::ScriptedMessages messages;
        Session session;
        windows::WindowContext context{t.db(), session, messages, {}};
        // The set is opened the same way as the reports' company record, so the dialog's writes
        // can be checked in it.
        db::RecordSet published(t.db());
        published.setQuery(QStringLiteral("SELECT * FROM DicComp ORDER BY CompID"));
        published.setPacketRecords(0);
        published.open();
        QTemporaryDir dir;
        const QByteArray cn = logoPng(QStringLiteral("青岚"), QColor(0x1f, 0x5f, 0xa8));
        const QByteArray en = logoPng(QStringLiteral("QLEE"), QColor(0xc0, 0x39, 0x2b));

        masters::CompanyDialog dialog(context, &published);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("企业资料"));
        QCOMPARE(dialog.edit(QStringLiteral("CoCnName"))->text(), QStringLiteral("青岚机电设备有限公司"));
        for (const CompanyEditor::Field& f : CompanyEditor::fields())
            QVERIFY2(dialog.edit(f.column), qPrintable(f.column));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("lblNote")));
        // The remove action is disabled while the Chinese logo is empty.
        QVERIFY(!dialog.logoBox(CompanyEditor::Logo::Chinese)->removeAction()->isEnabled()); // nothing to remove

        // A double click chooses the file; the picture is stored and shown.
        messages.answerFile(writeFile(dir.filePath(QStringLiteral("cn.png")), cn));
        // A double click on the logo box opens the chooser, which returns the path queued just
        // above.
        QTest::mouseDClick(dialog.logoBox(CompanyEditor::Logo::Chinese), Qt::LeftButton);
        messages.answerFile(writeFile(dir.filePath(QStringLiteral("en.png")), en));
        QTest::mouseDClick(dialog.logoBox(CompanyEditor::Logo::English), Qt::LeftButton);
        QVERIFY(messages.shown().isEmpty());
        QCOMPARE(published.value(0, QStringLiteral("CnCnLogo")).toByteArray(), cn);
        QCOMPARE(published.value(0, QStringLiteral("CnEnLogo")).toByteArray(), en);
        QVERIFY(!dialog.logoBox(CompanyEditor::Logo::Chinese)->pixmap().isNull());
        QVERIFY(dialog.logoBox(CompanyEditor::Logo::English)->removeAction()->isEnabled());
        screenshot(&dialog, QStringLiteral("company.png"));

        // The context menu item asks first; Cancel keeps the logo, OK removes it.
        QAction* remove = dialog.logoBox(CompanyEditor::Logo::English)->removeAction();
        QCOMPARE(remove->text(), QStringLiteral("删除英文Logo"));
        messages.answer(MessageButton::Cancel);
        remove->trigger();
        QCOMPARE(messages.lastText(), QStringLiteral("删除Logo可能影响引用该Logo的报表，您确定要删除吗？"));
        QCOMPARE(published.value(0, QStringLiteral("CnEnLogo")).toByteArray(), en);
        messages.answer(MessageButton::Ok);
        remove->trigger();
        // After OK, the English column is NULL and the picture is cleared, while the Chinese logo
        // is left as it was.
        QVERIFY(published.value(0, QStringLiteral("CnEnLogo")).isNull());
        QVERIFY(dialog.logoBox(CompanyEditor::Logo::English)->pixmap().isNull());
        QVERIFY(!remove->isEnabled());
        QCOMPARE(published.value(0, QStringLiteral("CnCnLogo")).toByteArray(), cn);

        // Escape closes without saving what was typed.
        QTest::keyClicks(dialog.edit(QStringLiteral("CoFax")), QStringLiteral("-9"));
        // Escape rejects the dialog, and CoFax in the database keeps its seeded value, so the
        // typed "-9" was never written.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT CoFax FROM DicComp")).toString(), QStringLiteral("0512-60000001"));
    }

    void bankAccountDialog()
    {
        test::TestDatabase t;
        test::ScriptedMessages messages;
        Session session;
        QStringList asked;
        // The check records only the codes that come with logged set and returns false each time,
        // so every action goes ahead; the third argument records the type and caption the Type
        // button asks to open.
        windows::WindowContext context{t.db(), session, messages, [&](const QString& code, bool logged) {
                                           if (logged)
                                               asked << code;
                                           return false;
                                       }};
        QStringList opened;
        masters::SmallDictDialog dialog(
            masters::bankAccountDict(), context, [&](const QString& type, const QString& caption) { opened << type << caption; });
        QCOMPARE(dialog.windowTitle(), QStringLiteral("银行账号管理"));
        QCOMPARE(dialog.counter()->text(), QStringLiteral("记录总数：0 条"));
        QCOMPARE(dialog.action(QStringLiteral("btnType"))->text(), QStringLiteral("类别 &T"));
        // In the browse state with no records, the account box and the type box are read-only, and
        // Save and Delete are disabled.
        QVERIFY(dialog.edit(QStringLiteral("BaBankAccount"))->isReadOnly());
        QVERIFY(dialog.combo(QStringLiteral("BaType"))->lineEdit()->isReadOnly());
        QVERIFY(!dialog.action(QStringLiteral("btnSave"))->isEnabled());
        QVERIFY(!dialog.action(QStringLiteral("btnDel"))->isEnabled());

        const QStringList types = {QStringLiteral("基本存款账户"), QStringLiteral("一般存款账户"), QStringLiteral("外币账户")};
        const QStringList accounts = {QStringLiteral("基本户"), QStringLiteral("工资户"), QStringLiteral("美元户")};
        const QStringList banks = {QStringLiteral("华信商业银行苏州高新区支行"), QStringLiteral("华信商业银行苏州园区支行"),
            QStringLiteral("东海银行苏州分行")};
        dialog.show();
        for (int i = 0; i < 3; ++i) {
            // New makes the boxes editable and disables New until the record is saved.
            dialog.action(QStringLiteral("btnNew"))->trigger();
            QVERIFY(!dialog.edit(QStringLiteral("BaBankAccount"))->isReadOnly());
            QVERIFY(!dialog.action(QStringLiteral("btnNew"))->isEnabled());
            ui::KeyComboBox* type = dialog.combo(QStringLiteral("BaType"));
            QVERIFY(!type->lineEdit()->isReadOnly());
            // The list is read when the box is entered.
            QFocusEvent enter(QEvent::FocusIn);
            QApplication::sendEvent(type, &enter);
            QVERIFY(type->items().contains(types[i]));
            type->setCurrentIndex(type->items().indexOf(types[i]));
            typeText(dialog.edit(QStringLiteral("BaBankAccount")), accounts[i]);
            typeText(dialog.edit(QStringLiteral("BaBankName")), banks[i]);
            // For i equal to 0 this types 622200000001; the numbers are ASCII, so key clicks can
            // type them.
            QTest::keyClicks(dialog.edit(QStringLiteral("BaBankNo")), QStringLiteral("62220000000%1").arg(i + 1));
            dialog.action(QStringLiteral("btnSave"))->trigger();
        }
        QVERIFY(messages.shown().isEmpty());
        QCOMPARE(dialog.counter()->text(), QStringLiteral("记录总数：3 条"));
        QCOMPARE(dialog.grid()->recordSet()->recordCount(), 3);
        QCOMPARE(
            t.db().scalar(QStringLiteral("SELECT BaType FROM TBankAccount WHERE BaBankAccount = ?"), {accounts[2]}).toString(),
            types[2]);
        // Moving the grid to row 1 loads that record into the boxes, so the bank name is that of
        // the second account.
        dialog.grid()->setCurrent(1);
        QCOMPARE(dialog.edit(QStringLiteral("BaBankName"))->text(), banks[1]);
        screenshot(&dialog, QStringLiteral("bank-accounts.png"));

        dialog.action(QStringLiteral("btnType"))->trigger();
        QCOMPARE(opened, QStringList({QStringLiteral("账户类别"), QStringLiteral("银行账户管理 - [账户类别]")}));
        // S02M04B01 is asked once on each pass of the add loop, and S02M04B04 when the Type button
        // opens the type list.
        QCOMPARE(asked, QStringList({"S02M04B01", "S02M04B01", "S02M04B01", "S02M04B04"}));

        // Closing in the edit state drops the change.
        dialog.action(QStringLiteral("btnEdit"))->trigger();
        QLineEdit* bank = dialog.edit(QStringLiteral("BaBankName"));
        bank->selectAll();
        typeText(bank, QStringLiteral("未保存"));
        // Rejecting while editing drops the change, so the second bank name is still stored
        // exactly once.
        dialog.reject();
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM TBankAccount WHERE BaBankName = ?"), {banks[1]}).toInt(), 1);
    }

    void postalAreaDialog()
    {
        test::TestDatabase t;
        test::ScriptedMessages messages;
        Session session;
        windows::WindowContext context{t.db(), session, messages, {}};
        // The postal-area dialog gets no type list and no opener for one, so btnType does not
        // exist.
        masters::SmallDictDialog dialog(masters::postalAreaDict(), context);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("邮件区域管理"));
        QVERIFY(!dialog.action(QStringLiteral("btnType")));
        const QList<QStringList> rows = {
            {"江苏省", "苏州市", "虎丘区", "215011", "0512"},
            {"江苏省", "苏州市", "吴中区", "215100", "0512"},
            {"浙江省", "杭州市", "西湖区", "310013", "0571"},
        };
        // The columns are filled in row order, so the fourth value, the postal code, goes to
        // PaAreaCode and the fifth, the dialling code, goes to PaZip, as the captions checked
        // below confirm.
        const QStringList columns = {"PaProvince", "PaCity", "PaTown", "PaAreaCode", "PaZip"};
        dialog.show();
        for (const QStringList& row : rows) {
            dialog.action(QStringLiteral("btnNew"))->trigger();
            for (int c = 0; c < columns.size(); ++c)
                typeText(dialog.edit(columns[c]), row[c]);
            dialog.action(QStringLiteral("btnSave"))->trigger();
        }
        QVERIFY(messages.shown().isEmpty());
        QCOMPARE(dialog.counter()->text(), QStringLiteral("记录总数：3 条"));
        // The box captioned "邮编：" writes the postal code into PaAreaCode.
        QHash<QString, QString> captionOf;
        // Each label with a buddy is mapped from the buddy's objectName to the label's caption;
        // the boxes are named edt followed by their column.
        for (QLabel* l : dialog.findChildren<QLabel*>()) {
            if (l->buddy())
                captionOf.insert(l->buddy()->objectName(), l->text());
        }
        QCOMPARE(captionOf.value(QStringLiteral("edtPaAreaCode")), QStringLiteral("邮编："));
        QCOMPARE(captionOf.value(QStringLiteral("edtPaZip")), QStringLiteral("区号："));
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT PaAreaCode FROM TPostalArea WHERE PaTown = ?"), {QStringLiteral("西湖区")})
                     .toString(),
            QStringLiteral("310013"));
        // The first row is made current so that the screenshot shows a filled record.
        dialog.grid()->setCurrent(0);
        screenshot(&dialog, QStringLiteral("postal-areas.png"));
    }
};

QTEST_MAIN(TestCompanyUi)
#include "tst_company_ui.moc"
