// The program: lays out the application home on first start, then hands over to the shell
// (splash, login, main window).

#include "kernel/db/DbError.h"
#include "kernel/session/AppHome.h"
#include "shell/DisplayCheck.h"
#include "shell/GuardedApplication.h"
#include "shell/Shell.h"
#include "shell/WidgetMessages.h"
#include "wiring/Wiring.h"

#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QTextStream>

int main(int argc, char* argv[])
{
    lumeno::shell::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumeno"));
    QApplication::setOrganizationName(QStringLiteral("lumeno"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Without a CJK face named explicitly, Chinese text may fall back to a Japanese face.
    for (const QString& family : {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")}) {
        if (QFontDatabase::families().contains(family)) {
            QFont font(family);
            font.setPointSize(10);
            QApplication::setFont(font);
            break;
        }
    }
    // --check-display [FILE.png]: says whether icons and captions can be shown here, no login
    const QStringList args = QApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--check-display")); at > 0) {
        QTextStream out(stdout);
        return lumeno::shell::reportDisplay(lumeno::shell::checkDisplay(), args.value(at + 1), out);
    }
    lumeno::WidgetMessages messages;
    app.setMessages(&messages);
    lumeno::AppHome home = lumeno::AppHome::resolve();
    try {
        home.ensure();
    } catch (const lumeno::db::DbError& e) {
        messages.error(e.message());
        return 1;
    }
    lumeno::shell::Shell shell(home, messages);
    lumeno::wiring::wireAll(shell);
    // LUMENO_SPLASH_MS shortens the splash (tests, screenshots); the default keeps 2000 ms.
    bool ok = false;
    const int splash = qEnvironmentVariableIntValue("LUMENO_SPLASH_MS", &ok);
    if (!shell.start(ok ? splash : 2000))
        return 1;
    return QApplication::exec();
}
