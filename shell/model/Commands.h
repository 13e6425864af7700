#pragma once
// Every command of the main window as data: where it sits (navigation group, toolbar, menu
// path), the authority it checks first, and what it opens. The main window is built from
// this table; a command whose form is not registered yet stays disabled.

#include <QList>
#include <QString>

namespace lumeno::shell {

enum class CommandPlace { Navigation, Toolbar, Menu };
enum class CommandKind { Tab, Modal, Action, Submenu, Separator };

struct Command {
    CommandPlace place;
    QString path; // "系统配置/系统配置/帐套属性"; for the navigation "group/item"
    QString objectName; // object name of the menu action, button or item
    CommandKind kind;
    QString authority; // checked with a logged check before the command runs; empty: none
    QString target; // registered form or action id ("TfrmQuote", "changeOperator", …)
    QString tabCaption; // Tab: the tab's caption
    QString tabName; // Tab: the tab sheet's name
    QString icon; // icon theme name
    bool hidden = false; // hidden until revealed (Shift+F12, the about box's F1) or for good
    bool revealable = false;

    QString caption() const { return path.section(u'/', -1); }
};

// The whole catalogue, in the order the main window shows it.
const QList<Command>& mainCommands();
// The same command from any place, by target id (first match).
const Command* findCommand(const QString& target);

} // namespace lumeno::shell
