// The maintenance windows on a real account set: a backup made from the window is listed and
// restored after the question (the program is then ended), a restore without a choice says so;
// the clearing window lists the account set's actions with their ticks, clears what is ticked
// after a backup and reports each action; compaction asks first. Screenshots with
// LUMENO_SCREENSHOTS.

#include "kernel/db/Database.h"
#include "kernel/session/Session.h"
#include "maintenance/model/Maintenance.h"
#include "maintenance/model/SqlConsole.h"
#include "maintenance/ui/MaintenanceWindows.h"
#include "maintenance/ui/SqlConsolePage.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace lumeno;
using namespace lumeno::maintenance;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

class TestMaintenanceUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backupWindow()
    {
        if (TestDatabase::onPostgres() && postgresTool(QStringLiteral("pg_dump")).isEmpty())
            QSKIP("pg_dump is not installed");
        TestDatabase t;
        // which windows are still up when each message is shown
        struct Watching : ScriptedMessages {
            QList<QWidget*> windows;
            QStringList seen;
            MessageButton show(const MessageRequest& request) override
            {
                QStringList up;
                for (QWidget* w : std::as_const(windows))
                    if (w->isVisible())
                        up << w->objectName();
                seen << up.join(u',');
                return ScriptedMessages::show(request);
            }
        } messages;
        QTemporaryDir folder;
        Session session;
        bool ended = false;
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        main.show();
        BackupWindow window(
            {t.db(), session, messages, {}}, [&ended] { ended = true; }, &main);
        messages.windows = {&main, &window};
        window.setFolder(folder.path());
        QCOMPARE(window.files()->count(), 0);
        QVERIFY(!window.restoreChosen());
        QCOMPARE(messages.lastText(), QStringLiteral("请先在右边的列表中选择要恢复的备份。"));
        QVERIFY2(window.backupNow(), qPrintable(messages.lastText()));
        QVERIFY(messages.lastText().startsWith(QStringLiteral("备份成功！文件备份在")));
        QCOMPARE(window.files()->count(), 1);
        window.resize(760, 520);
        window.show();
        test::screenshot(&window, QStringLiteral("maintenance-backup.png"));

        messages.answer(MessageButton::Cancel); // the restore question
        QVERIFY(!window.restoreChosen());
        QVERIFY(!ended);
        // it tells what a restore does: checked first, the data replaced, the program ended;
        // nothing is closed first or deleted afterwards
        const QString question = messages.lastText();
        for (const char* said :
            {"恢复前先检查所选备份", "全部数据都换成备份中的数据", "恢复不成功时当前数据库保持原样", "恢复成功后程序自动结束"})
            QVERIFY2(question.contains(QString::fromUtf8(said)), said);
        QVERIFY(!question.contains(QStringLiteral("删除")) && !question.contains(QStringLiteral("关闭当前数据库")));
        messages.answer(MessageButton::Ok);
        QVERIFY2(window.restoreChosen(), qPrintable(messages.lastText()));
        QCOMPARE(messages.lastText(), QStringLiteral("数据库已经成功恢复，请自行重启程序。"));
        QCOMPARE(messages.seen.last(), QString()); // neither the main window nor this one
        QVERIFY(ended);
    }

    // The folder tree opens at the folder backups go to, in view, not at the top of the disk.
    void backupWindowOpensAtItsFolder()
    {
        TestDatabase t;
        ScriptedMessages messages;
        Session session;
        BackupWindow window({t.db(), session, messages, {}}, [] {});
        QCOMPARE(window.folder(), defaultBackupFolder(t.info()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeView* tree = window.folderTree();
        const auto* folders = static_cast<QFileSystemModel*>(tree->model());
        QCOMPARE(folders->filePath(tree->currentIndex()), window.folder());
        QTest::qWait(1000); // the folders above it are read in the background meanwhile
        QTRY_VERIFY2(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())),
            qPrintable(QStringLiteral("the folder is shown at %1, the top of the tree is %2")
                           .arg(tree->visualRect(tree->currentIndex()).y())
                           .arg(folders->filePath(tree->indexAt(QPoint(4, 4))))));
    }

    void clearingWindow()
    {
        TestDatabase t;
        ScriptedMessages messages;
        t.db().insert(QStringLiteral("TQuo"),
            {{QStringLiteral("QuoFlag"), QStringLiteral("报价单")}, {QStringLiteral("QuoACode"), QStringLiteral("BJ-1")},
                {QStringLiteral("QuoType"), QStringLiteral("常规")}});
        Session session;
        ClearDataWindow window({t.db(), session, messages, {}});
        const QList<ClearAction> actions = clearActions(t.db());
        QCOMPARE(window.actions()->count(), actions.size());
        for (int i = 0; i < actions.size(); ++i)
            QCOMPARE(window.actions()->item(i)->checkState() == Qt::Checked, actions[i].ticked);
        window.show();
        test::screenshot(&window, QStringLiteral("maintenance-clear.png"));
        // only the quotes
        for (int i = 0; i < window.actions()->count(); ++i)
            window.actions()->item(i)->setCheckState(
                window.actions()->item(i)->text().contains(QStringLiteral("报价单")) ? Qt::Checked : Qt::Unchecked);
        window.backupFirst()->setChecked(t.engine() == db::Engine::SQLite);
        messages.answer(MessageButton::Ok);
        QVERIFY2(window.clear(), qPrintable(messages.lastText()));
        QVERIFY2(messages.lastText().contains(QStringLiteral("（1 行）")), qPrintable(messages.lastText()));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), 0);
    }

    void consolePage()
    {
        TestDatabase t;
        ScriptedMessages messages;
        Session session;
        session.CurOperatorName = QStringLiteral("Admin");
        t.db().insert(QStringLiteral("TClient"),
            {{QStringLiteral("ClientFlag"), QStringLiteral("客户")}, {QStringLiteral("ClientCode"), QStringLiteral("C1")},
                {QStringLiteral("ClientName"), QStringLiteral("甲公司")}});
        SqlConsolePage page({t.db(), session, messages, {}});
        page.resize(1280, 720);
        page.show();
        page.insertText(QStringLiteral("Select "));
        page.insertText(QStringLiteral("ClientCode, ClientName From TClient"));
        page.run();
        QCOMPARE(page.result()->model()->rowCount(), 1);
        QCOMPARE(page.outcome()->text(), QStringLiteral("查询完成，共 1 行。"));
        test::screenshot(&page, QStringLiteral("maintenance-console.png"));
        page.clear();
        page.insertText(QStringLiteral("DELETE FROM TClient WHERE ClientCode = 'none'"));
        page.run();
        QVERIFY(page.outcome()->text().contains(QStringLiteral("影响 0 行")));
        page.clear();
        page.insertText(QStringLiteral("Delete From"));
        page.run();
        QVERIFY(messages.lastText().startsWith(QStringLiteral("语句执行有误：")));
        // the time limit is the page's own setting: a runaway statement is ended and said so,
        // and the next one runs
        page.timeLimit()->setValue(1);
        QCOMPARE(page.console().limit(), std::chrono::milliseconds(1000));
        page.clear();
        page.insertText(QStringLiteral(
            "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000000) SELECT count(*) FROM r"));
        page.run();
        QCOMPARE(messages.lastText(), QStringLiteral("语句执行超过1秒，已被中止。"));
        QCOMPARE(page.outcome()->text(), messages.lastText());
        page.clear();
        page.insertText(QStringLiteral("SELECT ClientCode FROM TClient"));
        page.run();
        QCOMPARE(page.outcome()->text(), QStringLiteral("查询完成，共 1 行。"));
        // the library: New and Save, then double click copies its statement into the memo
        QVERIFY(page.action(QStringLiteral("btnNew"))->isEnabled() && !page.action(QStringLiteral("btnSave"))->isEnabled());
        page.action(QStringLiteral("btnNew"))->trigger();
        QVERIFY(page.action(QStringLiteral("btnSave"))->isEnabled());
        page.findChild<QLineEdit*>(QStringLiteral("edtSmTitle"))->setText(QStringLiteral("客户"));
        page.findChild<QPlainTextEdit*>(QStringLiteral("mmoSmContent"))->setPlainText(QStringLiteral("SELECT * FROM TClient"));
        page.action(QStringLiteral("btnSave"))->trigger();
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT SmContent FROM TStatement WHERE SmTitle = ?"), {QStringLiteral("客户")})
                     .toString(),
            QStringLiteral("SELECT * FROM TClient"));
        // a double click on the statement shown copies it into the memo; while it is being
        // edited, the double click stays the editor's
        page.clear();
        QTest::mouseDClick(page.libraryContent()->viewport(), Qt::LeftButton);
        QCOMPARE(page.statement()->toPlainText(), QStringLiteral("SELECT * FROM TClient"));
        page.clear();
        page.action(QStringLiteral("btnEdit"))->trigger();
        QTest::mouseDClick(page.libraryContent()->viewport(), Qt::LeftButton);
        QVERIFY(page.statement()->toPlainText().isEmpty());
    }

    // A transaction begun in the console: the status line says it is open until it ends, and
    // the page is not closed without asking how to end it (Cancel keeps the page; No rolls it
    // back, Yes commits, each then closing).
    void consoleTransactionIsShownAndAskedAbout()
    {
        TestDatabase t;
        ScriptedMessages messages;
        Session session;
        t.db().insert(QStringLiteral("TClient"),
            {{QStringLiteral("ClientFlag"), QStringLiteral("客户")}, {QStringLiteral("ClientCode"), QStringLiteral("C1")},
                {QStringLiteral("ClientName"), QStringLiteral("甲公司")}});
        const auto memo
            = [&t] { return t.db().scalar(QStringLiteral("SELECT ClientMemo FROM TClient WHERE ClientCode = 'C1'")).toString(); };
        const struct {
            MessageButton answer;
            bool closes;
            const char* memo;
        } cases[] = {{MessageButton::Cancel, false, ""}, {MessageButton::No, true, ""}, {MessageButton::Yes, true, "kept"}};
        for (const auto& c : cases) {
            SqlConsolePage page({t.db(), session, messages, {}});
            page.show();
            QVERIFY(!page.transactionStatus()->isVisible());
            for (const char* statement : {"BEGIN", "UPDATE TClient SET ClientMemo = 'kept' WHERE ClientCode = 'C1'"}) {
                page.clear();
                page.insertText(QLatin1String(statement));
                page.run();
            }
            QVERIFY(page.transactionStatus()->isVisible());
            QVERIFY2(page.transactionStatus()->text().contains(QStringLiteral("事务未结束")),
                qPrintable(page.transactionStatus()->text()));
            test::screenshot(&page, QStringLiteral("maintenance-console-transaction.png"));
            bool closed = false;
            connect(&page, &SqlConsolePage::closeRequested, this, [&closed] { closed = true; });
            messages.clear();
            messages.answer(c.answer);
            page.action(QStringLiteral("btnClose"))->trigger();
            QCOMPARE(messages.shown().size(), 1);
            QVERIFY(messages.shown().first().text.contains(QStringLiteral("事务尚未结束")));
            QCOMPARE(closed, c.closes);
            QCOMPARE(page.transactionStatus()->isVisible(), !c.closes);
            if (!c.closes) {
                page.clear();
                page.insertText(QStringLiteral("ROLLBACK"));
                page.run();
                QVERIFY(!page.transactionStatus()->isVisible());
            }
            QCOMPARE(memo(), QLatin1String(c.memo));
        }
    }
};

QTEST_MAIN(TestMaintenanceUi)
#include "tst_maintenance_ui.moc"
