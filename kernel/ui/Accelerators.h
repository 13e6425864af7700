#pragma once
// Toolbar buttons show their captions without the ampersand, so the letter after "&" would
// be no key at all: each action gets Alt+letter as its shortcut, valid while the focus is
// anywhere in the window or page that owns the toolbar. Where two captions name the same
// letter, the first in toolbar order keeps it.

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace lumeno::ui {

// The letter after the first single "&" of a caption ("新建 &N" → 'N'); 0 without one.
inline QChar acceleratorOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return {};
}

inline void installAccelerators(QWidget* owner, const QList<QToolBar*>& bars)
{
    // letters already given out in this owner stay with their actions
    QSet<QChar> taken;
    QList<QAction*> given = owner->actions();
    given += owner->findChildren<QAction*>();
    for (const QAction* a : std::as_const(given)) {
        const QKeyCombination key = a->shortcut().isEmpty() ? QKeyCombination() : a->shortcut()[0];
        if (a->shortcut().count() == 1 && key.keyboardModifiers() == Qt::AltModifier && key.key() >= Qt::Key_0
            && key.key() <= Qt::Key_Z)
            taken.insert(QChar(int(key.key())));
    }
    for (QToolBar* bar : bars) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || !a->shortcut().isEmpty())
                continue;
            const QChar letter = acceleratorOf(a->text());
            if (letter.isNull() || taken.contains(letter))
                continue;
            const QKeySequence key(QKeyCombination(Qt::AltModifier, Qt::Key(letter.unicode())));
            if (key.isEmpty())
                continue;
            taken.insert(letter);
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            owner->addAction(a);
            // A button that only drops down its menu opens it for the key as for a click.
            if (a->menu()) {
                QObject::connect(a, &QAction::triggered, bar, [bar, a] {
                    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                        button->showMenu();
                });
            }
        }
    }
}

inline void installAccelerators(QWidget* owner, QToolBar* bar)
{
    installAccelerators(owner, QList<QToolBar*>{bar});
}

// Every toolbar shown in the page (not those of its dialogs): what a page did not install
// itself gets its letters here, so that every "&" caption of every page is a key.
inline void installPageAccelerators(QWidget* page)
{
    QList<QToolBar*> bars;
    for (QToolBar* bar : page->findChildren<QToolBar*>())
        if (bar->window() == page->window())
            bars << bar;
    installAccelerators(page, bars);
}

} // namespace lumeno::ui
