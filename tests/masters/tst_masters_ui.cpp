// The two dictionary editors as the program opens them: registered with the main window, and
// their dialogs driving the editors (captions, buttons, the select button when asked).

#include "kernel/db/Database.h"
#include "kernel/session/AppHome.h"
#include "kernel/session/Session.h"
#include "masters/model/OtherDictEditor.h"
#include "masters/model/TypeEditor.h"
#include "masters/ui/OtherDialog.h"
#include "masters/ui/TypeDialog.h"
#include "shell/Shell.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace lumeno;

class TestMastersUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The shell is built on a throwaway home folder, and wireAll registers every window, so these
    // checks see the same registry the program uses.
    void registered()
    {
        QTemporaryDir dir;
        AppHome home(dir.path());
        home.ensure();
        test::ScriptedMessages messages;
        shell::Shell shell(home, messages);
        wiring::wireAll(shell);
        // The two keys take different forms: the other-dictionary key carries a dictionary name
        // and a caption joined by "|", while the type-dictionary key carries only a group name.
        QVERIFY(shell.registry().has(QStringLiteral("otherDict:部门资料|x")));
        QVERIFY(shell.registry().has(QStringLiteral("typeDict:商品")));
        QString argument;
        // action() finds the entry by the part before the colon and hands back everything after
        // "otherDict:" through the pointer, so the dialog receives the name and the caption joined
        // by "|".
        QVERIFY(shell.registry().action(QStringLiteral("otherDict:部门资料|企业资料管理 - [部门资料]"), &argument));
        QCOMPARE(argument, QStringLiteral("部门资料|企业资料管理 - [部门资料]"));
    }

    void otherDialog()
    {
        test::TestDatabase t;
        test::ScriptedMessages messages;
        Session session;
        // The context uses the test database, a fresh session and the scripted messages, with the
        // last member left empty.
        windows::WindowContext context{t.db(), session, messages, {}};
        masters::OtherDialog dialog(context, QStringLiteral("测试字典"), QStringLiteral("企业资料管理 - [测试字典]"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("企业资料管理 - [测试字典]"));
        // The test database has no rows of this type, so the counter starts at zero.
        QCOMPARE(dialog.counter()->text(), QStringLiteral("记录总数：0 条"));
        QVERIFY(dialog.nameEdit()->isReadOnly());
        QVERIFY(!dialog.action("btnSave")->isEnabled());
        // Triggering btnNew moves the dialog into the edit state: the name box becomes writable,
        // Save turns on and New turns off.
        dialog.action("btnNew")->trigger();
        QVERIFY(!dialog.nameEdit()->isReadOnly());
        QVERIFY(dialog.action("btnSave")->isEnabled() && !dialog.action("btnNew")->isEnabled());
        // The ampersand checks that the name reaches the list cell exactly as typed.
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("R&D dept"));
        dialog.action("btnSave")->trigger();
        QCOMPARE(dialog.list()->rowCount(), 1);
        QCOMPARE(dialog.list()->item(0, 0)->text(), QStringLiteral("R&D dept"));
        QCOMPARE(dialog.counter()->text(), QStringLiteral("记录总数：1 条"));
        QVERIFY(dialog.nameEdit()->isReadOnly());
        // No message was shown, so the save went through without a warning.
        QVERIFY(messages.shown().isEmpty());
    }

    // Each row runs typeDialog once: first as opened from the menu, then as opened to pick a type.
    void typeDialog_data()
    {
        QTest::addColumn<bool>("selectable");
        QTest::newRow("from the menu") << false;
        QTest::newRow("asked to select") << true;
    }
    void typeDialog()
    {
        QFETCH(bool, selectable);
        test::TestDatabase t;
        // The codes nest by prefix: "01" and "02" become top-level items and "0101" becomes a
        // child of "01", as the two checks below confirm.
        for (const char* code : {"01", "0101", "02"})
            t.db().insert(QStringLiteral("DicType"), {{"TypeGroup", "客户"}, {"TypeCode", code}, {"TypeName", "类"}});
        test::ScriptedMessages messages;
        Session session;
        windows::WindowContext context{t.db(), session, messages, {}};
        masters::TypeDialog dialog(context, QStringLiteral("客户"), selectable);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("客户类别管理"));
        // The Select button is shown only when the dialog is asked to select, but its caption is
        // the same in both cases.
        QCOMPARE(dialog.action("btnSelect")->isVisible(), selectable);
        QCOMPARE(dialog.action("btnSelect")->text(), QStringLiteral("选择 &C"));
        QCOMPARE(dialog.tree()->topLevelItemCount(), 2);
        QCOMPARE(dialog.tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("0101-类"));

        // A new child under "01" gets the next free code after the existing child, "0101", which
        // is "0102". The code box is read-only, so the user cannot change it.
        dialog.tree()->setCurrentItem(dialog.tree()->topLevelItem(0));
        dialog.action("mniNewChild")->trigger();
        QCOMPARE(dialog.codeEdit()->text(), QStringLiteral("0102"));
        QVERIFY(dialog.codeEdit()->isReadOnly());
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("VIP"));
        dialog.action("btnSave")->trigger();
        QCOMPARE(dialog.tree()->topLevelItem(0)->childCount(), 2);
        // After the save, the new item is the current item, and its text joins the code and the
        // name with "-".
        QCOMPARE(dialog.tree()->currentItem()->text(0), QStringLiteral("0102-VIP"));
        QVERIFY(dialog.nameEdit()->isReadOnly());
    }
};

QTEST_MAIN(TestMastersUi)
#include "tst_masters_ui.moc"
