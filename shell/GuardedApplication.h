#pragma once
// The program's application object: a failure that escapes a command (a lost server connection,
// a locked account-set file, a report that cannot be prepared) is reported to the user and
// the program goes on, instead of ending it with the work of every open form.

#include <QApplication>

namespace lumeno {
class Messages;
}

namespace lumeno::shell {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    // Where failures are reported; none set: only the warning channel hears of them.
    void setMessages(Messages* messages) { m_messages = messages; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const QString& text);

    Messages* m_messages = nullptr;
    bool m_reporting = false;
};

} // namespace lumeno::shell
