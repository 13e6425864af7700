// What the wiring hangs on the main window, once: the due-warning line of the status bar counts
// the due warnings once each time the window is shown, and tells that count.

#include "kernel/db/Database.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/LoggedInApp.h"

#include <QPushButton>
#include <QSqlDriver>
#include <QTest>

#include <cstring>
#include <sqlite3.h>

using namespace lumeno;

namespace {

// Statements that read the warnings, as the engine starts them.
int onStatement(unsigned type, void* counted, void* statement, void*)
{
    // Trace callback: for SQLITE_TRACE_STMT the third argument is the statement being started; its
    // SQL text is checked for the warnings table and `counted` is raised by one. It returns 0 for
    // every event.
    if (type == SQLITE_TRACE_STMT) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        // sqlite3_sql can give null; strstr matches case-sensitively.
        if (sql && std::strstr(sql, "TPactWarning"))
            ++*static_cast<int*>(counted);
    }
    return 0;
}

} // namespace

class TestWiringUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dueWarningsAreCountedOncePerShow()
    {
        test::LoggedInApp app([](db::Database& db) {
            db.insert(QStringLiteral("TClient"), {{"ClientFlag", "客户"}, {"ClientCode", "C1"}, {"ClientName", "甲公司"}});
            db.insert(QStringLiteral("TQuo"),
                {{"QuoFlag", "合同"}, {"QuoACode", "HT-1"}, {"QuoType", "常规"}, {"BillClientCode", "C1"},
                    {"QuoMaker", "Admin"}});
            db.insert(QStringLiteral("TPactWarning"),
                {{"PwACode", "YJ-1"}, {"QuoACode", "HT-1"}, {"PwTitle", "到期"}, {"PwOverAll", true}, {"PwFinish", false},
                    {"PwBDate", QDate::currentDate().addDays(-1)}, {"PwEDate", QDate::currentDate().addDays(1)}});
        });
        shell::MainWindow* main = app.main();
        QCoreApplication::processEvents();
        // The driver handle is a QVariant holding a sqlite3*; the type name is checked before the
        // pointer is read out of it.
        const QVariant handle = app.shell->context().db().connection().driver()->handle();
        QVERIFY(handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0);
        sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
        int counted = 0;
        // Installed after the first show has been processed, so the counter starts from zero and
        // counts only the shows below.
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, onStatement, &counted);
        // Each hide and show must add exactly one statement: after n shows the count is n.
        for (int shown = 1; shown <= 2; ++shown) {
            main->hide();
            main->show();
            QCoreApplication::processEvents();
            QCOMPARE(counted, shown);
        }
        // Tracing is removed before `counted` goes out of scope.
        sqlite3_trace_v2(connection, 0, nullptr, nullptr);
        auto* line = main->findChild<QPushButton*>(QStringLiteral("btnDueWarnings"));
        QVERIFY(line);
        // The one warning runs from yesterday to tomorrow and is not finished, so the count is 1.
        QCOMPARE(line->text(), QStringLiteral("您有 1 条到期的合同预警，单击查看"));
        // Repeated shows still leave one such button.
        QCOMPARE(main->findChildren<QPushButton*>(QStringLiteral("btnDueWarnings")).size(), 1);
    }
};

QTEST_MAIN(TestWiringUi)
#include "tst_wiring_ui.moc"
