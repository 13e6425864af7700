// The program: lays out the application home on first start, opens the default account set
// and shows the main window.

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/session/AppHome.h"
#include "shell/MainWindow.h"
#include "shell/WidgetMessages.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumeno"));
    QApplication::setOrganizationName(QStringLiteral("lumeno"));
    // Without a CJK face named explicitly, Chinese text may fall back to a Japanese face.
    for (const QString& family : {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")}) {
        if (QFontDatabase::families().contains(family)) {
            QFont font(family);
            font.setPointSize(10);
            QApplication::setFont(font);
            break;
        }
    }
    lumeno::WidgetMessages messages;
    using namespace lumeno::db;
    try {
        lumeno::AppHome home = lumeno::AppHome::resolve();
        home.ensure();
        QString title = QStringLiteral("Lumeno");
        {
            Database links(ConnectionInfo::sqlite(home.linksFile()), &Schema::links());
            links.open();
            const QVariant name = links.scalar(QStringLiteral("SELECT SoftName FROM Apps ORDER BY AppsID LIMIT 1"));
            if (name.isValid() && !name.toString().isEmpty())
                title = name.toString();
        }
        Database account(ConnectionInfo::sqlite(home.defaultAccountSet()), &Schema::account());
        account.open();
        lumeno::MainWindow window(title, account.info().displayPath());
        window.show();
        return QApplication::exec();
    } catch (const DbError& e) {
        messages.error(e.message());
        return 1;
    }
}
