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
    QSet<QChar> taken;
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

} // namespace lumeno::ui
