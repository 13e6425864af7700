#pragma once
// A window's own help button asks for the help page of that window as F1 pressed in it does:
// whoever answers F1 (the main window) finds the page by the window's name.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace lumeno::ui {

inline void requestHelp(QWidget* from)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(from, &press);
}

} // namespace lumeno::ui
