// A failure that escapes a command is shown to the user and the program goes on: the event
// that carried it is dropped, the next one is delivered.

#include "kernel/db/DbError.h"
#include "shell/GuardedApplication.h"
#include "tests/support/ScriptedMessages.h"

#include <QTest>
#include <QTimer>

using namespace lumeno;

class TestGuardedApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failuresAreReportedAndTheLoopGoesOn()
    {
        auto* app = static_cast<shell::GuardedApplication*>(QCoreApplication::instance());
        test::ScriptedMessages messages;
        app->setMessages(&messages);
        int after = 0;
        QTimer::singleShot(0, this, [] { throw db::DbError(QStringLiteral("server closed the connection")); });
        QTimer::singleShot(0, this, [] { throw std::runtime_error("report cannot be prepared"); });
        QTimer::singleShot(0, this, [&after] { ++after; });
        QTRY_COMPARE(after, 1);
        QCOMPARE(messages.shown().size(), 2);
        QCOMPARE(messages.shown().at(0).text, QStringLiteral("操作未能完成：server closed the connection"));
        QCOMPARE(messages.shown().at(1).text, QStringLiteral("操作未能完成：report cannot be prepared"));
        QCOMPARE(messages.shown().at(0).title, QStringLiteral("错误"));
        app->setMessages(nullptr);
    }
};

int main(int argc, char* argv[])
{
    shell::GuardedApplication app(argc, argv);
    TestGuardedApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guarded_app.moc"
