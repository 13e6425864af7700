#pragma once
// What a journey may do: what a person does at the screen. Open a form from the navigation panel
// or the menu, click a toolbar button, type into an editor, open a drop-down list and choose
// from it with the mouse or the keys, click and double click a grid row, press keys. Outcomes
// are read from the screen and from the account set through a connection of its own. Nothing
// here calls a controller.

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/ui/DateEdit.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Screenshot.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace lumeno::journey {

// A step failed: QTest's checks return from the function they are in, so the helpers report
// through this and the journey checks it after each step.
#define JOURNEY_STEP(step)                                                                                                       \
    do {                                                                                                                         \
        const QString problem_ = (step);                                                                                         \
        QVERIFY2(problem_.isEmpty(), qPrintable(problem_));                                                                      \
    } while (false)

class Journey {
public:
    explicit Journey(const std::function<void(db::Database&)>& fill = [](db::Database&) {}) : m_app(fill, QSize(1280, 820))
    {
        main()->show();
        main()->activateWindow();
        QApplication::setActiveWindow(main());
        if (!QTest::qWaitForWindowActive(main()))
            qWarning("the main window was not shown");
        settle();
    }

    shell::MainWindow* main() const { return m_app.main(); }
    test::ScriptedMessages& messages() { return m_app.messages; }
    // A connection of its own to the account set the program works on.
    db::Database& db()
    {
        if (!m_db) {
            m_db = std::make_unique<db::Database>(
                db::ConnectionInfo::sqlite(m_app.home.defaultAccountSet()), &db::Schema::account());
            m_db->open();
        }
        return *m_db;
    }
    // What the account set holds; a statement the database refuses is a failed check, not an
    // exception through the test.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        try {
            return db().scalar(sql, values);
        } catch (const db::DbError& e) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(e.message()));
            return QStringLiteral("<%1>").arg(e.message());
        }
    }

    // The page shown in the tabs, or the window a dialog or popup put in front.
    QWidget* page() const { return main()->tabs() ? main()->tabs()->currentWidget() : nullptr; }
    QWidget* front() const
    {
        // a drop-down in front (the goods picker, a chooser), not a combo box's own list
        if (QWidget* popup = QApplication::activePopupWidget(); popup && !popup->inherits("QComboBoxPrivateContainer"))
            return popup;
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        return page();
    }

    template <typename W = QWidget> W* find(const QString& name, QWidget* in = nullptr) const
    {
        QWidget* scope = in ? in : front();
        if (!scope)
            return nullptr;
        for (W* w : scope->findChildren<W*>(name))
            if (w->isVisible())
                return w;
        return scope->findChild<W*>(name);
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // A window manager gives the activation back to the window a popup or dialog closed
        // over; the offscreen platform has none, so the journey does it.
        if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget() && QApplication::activeWindow() != main()) {
            QApplication::setActiveWindow(main());
            if (!QTest::qWaitForWindowActive(main()))
                qWarning("the main window is not active");
        }
    }

    // The group of the navigation panel opened, then its item clicked.
    QString openFromNavigation(const QString& group, const QString& caption)
    {
        auto* panel = main()->findChild<QToolBox*>(QStringLiteral("rzgrpbrMain"));
        if (!panel)
            return QStringLiteral("no navigation panel");
        for (QAbstractButton* b : panel->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton")))
            if (b->text() == group && b->isVisible())
                QTest::mouseClick(b, Qt::LeftButton);
        settle();
        for (int i = 0; i < panel->count(); ++i) {
            auto* list = qobject_cast<QListWidget*>(panel->widget(i));
            if (!list || panel->itemText(i) != group)
                continue;
            panel->setCurrentIndex(i); // the click above does this; offscreen button geometry may not
            for (int r = 0; r < list->count(); ++r) {
                QListWidgetItem* item = list->item(r);
                if (item->text() != caption)
                    continue;
                list->scrollToItem(item);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
                settle();
                return {};
            }
        }
        return QStringLiteral("no item %1 in the group %2").arg(caption, group);
    }

    // A menu of the menu bar opened by its title, each submenu on the path opened in turn by
    // a click, and the last item clicked.
    QString openFromMenu(const QStringList& path)
    {
        QMenuBar* bar = main()->menuBar();
        QMenu* menu = nullptr;
        for (QAction* top : bar->actions())
            if (top->text().remove(u'&') == path.value(0) && top->menu()) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
                menu = top->menu();
            }
        for (int i = 1; menu && i < path.size(); ++i) {
            QMenu* open = menu;
            if (!QTest::qWaitFor([open] { return open->isVisible(); }, 2000))
                return QStringLiteral("the menu %1 did not open").arg(path.value(i - 1));
            QAction* item = nullptr;
            for (QAction* a : open->actions())
                if (a->text().remove(u'&') == path.at(i))
                    item = a;
            if (!item) {
                open->hide();
                return QStringLiteral("no item %1 in the menu %2").arg(path.at(i), path.value(i - 1));
            }
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(item).center());
            menu = item->menu();
        }
        settle();
        return menu && path.size() > 1 ? QStringLiteral("%1 is a menu, not a command").arg(path.last()) : QString();
    }

    // A toolbar button of the page (or dialog) in front, by its object name.
    QString click(const QString& actionName)
    {
        QWidget* scope = front();
        if (!scope)
            return QStringLiteral("nothing in front");
        QString hidden;
        for (QToolBar* bar : scope->findChildren<QToolBar*>()) {
            for (QAction* a : bar->actions()) {
                if (a->objectName() != actionName || !bar->isVisible())
                    continue;
                QWidget* button = bar->widgetForAction(a);
                // on a narrow screen the button sits behind the toolbar's "»", which drops down
                // a menu of the rest: the item is clicked there
                auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
                if (button && !button->isVisible() && a->isVisible() && more && more->isVisible()) {
                    if (!a->isEnabled())
                        return QStringLiteral("%1 is disabled").arg(a->text());
                    bool clicked = false;
                    QTimer::singleShot(QApplication::doubleClickInterval() + 100, more, [a, &clicked] {
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        if (!menu)
                            return;
                        const QRect at = menu->actionGeometry(a);
                        if (at.isValid()) {
                            QTest::mouseClick(menu, Qt::LeftButton, {}, at.center());
                            clicked = true;
                        } else {
                            menu->close();
                        }
                    });
                    QTest::mouseClick(more, Qt::LeftButton);
                    if (!QTest::qWaitFor([&clicked] { return clicked; }, 3000))
                        return QStringLiteral("%1 was not in the toolbar's menu").arg(a->text());
                    settle();
                    return {};
                }
                if (!button || !button->isVisible()) {
                    hidden = QStringLiteral("%1 is not shown (action visible %2, toolbar %3 wide, button %4)")
                                 .arg(a->text())
                                 .arg(a->isVisible())
                                 .arg(bar->width())
                                 .arg(button ? QStringLiteral("hidden") : QStringLiteral("none"));
                    continue;
                }
                if (!a->isEnabled())
                    return QStringLiteral("%1 is disabled").arg(a->text());
                QTest::mouseClick(button, Qt::LeftButton);
                settle();
                return {};
            }
        }
        if (auto* button = find<QAbstractButton>(actionName)) {
            if (!button->isEnabled())
                return QStringLiteral("%1 is disabled").arg(button->text());
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            return {};
        }
        return hidden.isEmpty() ? QStringLiteral("no button %1").arg(actionName) : hidden;
    }

    // A list dialog's type chosen: the tree dropped down by its button, the branch holding the
    // type opened, the type double-clicked (a click first, as a person's double click is).
    QString chooseType(const QString& type)
    {
        if (const QString problem = click(QStringLiteral("btnTypeName")); !problem.isEmpty())
            return problem;
        auto* tree = qobject_cast<QTreeWidget*>(QApplication::activePopupWidget());
        if (!tree)
            return QStringLiteral("the type tree did not drop down");
        const QList<QTreeWidgetItem*> found = tree->findItems(type, Qt::MatchContains | Qt::MatchRecursive);
        if (found.isEmpty())
            return QStringLiteral("no type %1 in the tree").arg(type);
        for (QTreeWidgetItem* up = found.first()->parent(); up; up = up->parent())
            up->setExpanded(true);
        const QPoint at = tree->visualItemRect(found.first()).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        settle();
        return QApplication::activePopupWidget() == tree ? QStringLiteral("the type tree stayed open") : QString();
    }

    // A button, by its caption, of a toolbar in a window of its own (a print preview).
    static QString clickIn(QWidget* window, const QString& caption)
    {
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->text().remove(u'&').trimmed() == caption && bar->widgetForAction(a)) {
                    QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                    QCoreApplication::processEvents();
                    return {};
                }
        return QStringLiteral("no button %1 in %2").arg(caption, window->objectName());
    }

    // A button of the main window's own toolbar.
    QString clickMain(const QString& actionName)
    {
        for (QToolBar* bar : main()->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->objectName() == actionName && bar->widgetForAction(a) && bar->widgetForAction(a)->isVisible()) {
                    QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                    settle();
                    return {};
                }
        return QStringLiteral("no button %1 in the main toolbar").arg(actionName);
    }

    // A toolbar button that drops down a menu (复制, 打印), and the item of that menu clicked
    // (an empty text: its first item).
    QString clickMenuItem(const QString& actionName, const QString& itemText)
    {
        bool clicked = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || clicked)
                return;
            poll.stop();
            for (QAction* a : menu->actions())
                if (a->isEnabled() && !a->isSeparator() && (itemText.isEmpty() || a->text().remove(u'&') == itemText)) {
                    QTest::qWait(QApplication::doubleClickInterval() + 50); // not the opening click's release
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    clicked = true;
                    return;
                }
            menu->close();
        });
        poll.start();
        const QString problem = click(actionName);
        if (!problem.isEmpty())
            return problem;
        if (!QTest::qWaitFor([&clicked] { return clicked; }, 3000))
            return QStringLiteral("no item %1 in the menu of %2").arg(itemText, actionName);
        settle();
        return {};
    }

    // Clicked into, everything there selected and replaced by what is typed.
    QString type(const QString& editorName, const QString& text)
    {
        QWidget* w = find(editorName);
        if (!w)
            return QStringLiteral("no editor %1").arg(editorName);
        QWidget* target = w;
        if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit())
            target = box->lineEdit();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, target->height() / 2));
        if (!target->hasFocus())
            return QStringLiteral("%1 takes no focus (enabled %2, focus on %3, active window %4)")
                .arg(editorName)
                .arg(target->isEnabled())
                .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none"))
                .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QStringLiteral("none"));
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        typeText(target, text);
        settle();
        return {};
    }

    // Letters as a keyboard gives them; Chinese as an input method hands it over, a character
    // at a time.
    static void typeText(QWidget* target, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(target, char(c.unicode()));
                continue;
            }
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(target, &commit);
        }
    }

    // The list of a combo box dropped down with the mouse (its arrow) and an entry clicked, or
    // with Alt+Down and walked to with Down, taken with Enter.
    QString choose(const QString& comboName, const QString& entry, bool byKeyboard = false)
    {
        auto* box = find<QComboBox>(comboName);
        if (!box)
            return QStringLiteral("no list %1").arg(comboName);
        if (byKeyboard) {
            QTest::mouseClick(box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::LeftButton, {}, QPoint(6, 6));
            QTest::keyClick(box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::Key_Down, Qt::AltModifier);
        } else {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        }
        if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }, 2000))
            return QStringLiteral("the list %1 of %2 entries did not drop down (enabled %3, read-only %4, popup %5, focus %6)")
                .arg(comboName)
                .arg(box->count())
                .arg(box->isEnabled())
                .arg(box->property("readOnly").toBool())
                .arg(QApplication::activePopupWidget() ? QApplication::activePopupWidget()->metaObject()->className() : "none")
                .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none"));
        const int row = box->findText(entry);
        if (row < 0) {
            box->hidePopup();
            return QStringLiteral("no entry %1 in %2 (it lists %3)").arg(entry, comboName, entries(box).join(u','));
        }
        QAbstractItemView* view = box->view();
        if (byKeyboard) {
            for (int steps = 0; steps < box->count() + 1 && view->currentIndex().row() != row; ++steps)
                QTest::keyClick(view, view->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(view, Qt::Key_Return);
        } else {
            view->scrollTo(box->model()->index(row, box->modelColumn()));
            QTest::qWait(QApplication::doubleClickInterval() + 50); // a release this early belongs to the opening click
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(box->model()->index(row, 0)).center());
        }
        if (!QTest::qWaitFor([box] { return !box->view()->isVisible(); }, 2000))
            return QStringLiteral("the list %1 stayed open after choosing").arg(comboName);
        settle();
        if (box->currentText() != entry)
            return QStringLiteral("%1 shows \"%2\" after choosing \"%3\"").arg(comboName, box->currentText(), entry);
        return {};
    }

    // The first entry a list offers, chosen as choose() does; what was chosen, or nothing.
    QString chooseFirst(const QString& comboName, bool byKeyboard, QString* chosen)
    {
        auto* box = find<QComboBox>(comboName);
        if (!box)
            return QStringLiteral("no list %1").arg(comboName);
        // entering the box fills its list, as a click on it does
        QWidget* entry = box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(6, entry->height() / 2));
        settle();
        for (int i = 0; i < box->count(); ++i)
            if (!box->itemText(i).trimmed().isEmpty()) {
                *chosen = box->itemText(i);
                return choose(comboName, *chosen, byKeyboard);
            }
        return QStringLiteral("the list %1 offers nothing").arg(comboName);
    }

    static QStringList entries(QComboBox* box)
    {
        QStringList all;
        for (int i = 0; i < box->count(); ++i)
            all << box->itemText(i);
        return all;
    }

    // A page of a tab widget in front chosen by a click on its tab.
    QString clickTab(const QString& caption)
    {
        QWidget* scope = front();
        for (QTabBar* bar : scope ? scope->findChildren<QTabBar*>() : QList<QTabBar*>()) {
            if (!bar->isVisible())
                continue;
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i).remove(u'&') == caption) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    settle();
                    return {};
                }
        }
        return QStringLiteral("no tab %1").arg(caption);
    }

    // A check box ticked or cleared by a click.
    QString tick(const QString& name, bool on)
    {
        auto* box = find<QAbstractButton>(name);
        if (!box)
            return QStringLiteral("no check box %1").arg(name);
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        settle();
        return box->isChecked() == on ? QString() : QStringLiteral("%1 did not change").arg(name);
    }

    // What `open` does puts a modal window in front and waits for it (as exec() does); `steps`
    // run while it is there and should close it, which is done for them when they do not.
    QString inModal(const std::function<void()>& open, const std::function<void(QWidget* window)>& steps)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || ran)
                return;
            ran = true;
            poll.stop();
            steps(modal);
            if (QApplication::activeModalWidget() == modal)
                modal->close();
        });
        poll.start();
        open();
        poll.stop();
        settle();
        return ran ? QString() : QStringLiteral("no window came to the front");
    }

    // A key pressed where the focus is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : front();
        QTest::keyClick(at, key, modifiers);
        settle();
    }

    QString clickRow(grid::DataGrid* grid, int row, bool twice = false)
    {
        if (!grid)
            return QStringLiteral("no grid");
        QTableView* view = grid->view();
        int column = 0;
        while (column < grid->columnCount() && !grid->isColumnVisible(column))
            ++column;
        const QRect cell = view->visualRect(view->model()->index(row, column));
        if (!cell.isValid())
            return QStringLiteral("row %1 is not shown").arg(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        if (twice)
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
        return {};
    }

    // The button drawn at the right of a cell (a picker's, a list's) clicked.
    QString clickCellButton(grid::DataGrid* grid, int row, const QString& field)
    {
        if (!grid)
            return QStringLiteral("no grid");
        const int column = grid->model()->columnOfField(field);
        if (column < 0)
            return QStringLiteral("no column %1").arg(field);
        QTableView* view = grid->isFrozenColumn(column) ? grid->frozenView() : grid->view();
        const QModelIndex index = view->model()->index(row, column);
        view->scrollTo(index);
        const QRect cell = view->visualRect(index);
        if (!cell.isValid())
            return QStringLiteral("the cell %1 of row %2 is not shown").arg(field).arg(row);
        const QPoint at(cell.right() - 5, cell.center().y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        settle();
        return {};
    }

    void shoot(const QString& name) { test::screenshot(main(), name); }

private:
    test::LoggedInApp m_app;
    std::unique_ptr<db::Database> m_db;
};

} // namespace lumeno::journey
