#pragma once
// Whether a widget can be read whole on the screen a window was given: what the layout tests of
// the editors check at the smallest screen they are made for.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace lumeno::test {

// Why `w` cannot be read whole inside `top`, or nothing: hidden, shorter than its own minimum,
// or cut off by a widget it sits in.
inline QString unreadable(const QWidget* w, const QWidget* top)
{
    auto nameOf = [](const QWidget* x) {
        return x->objectName().isEmpty() ? QString::fromLatin1(x->metaObject()->className()) : x->objectName();
    };
    const QString name = nameOf(w);
    if (!w->isVisibleTo(top))
        return name + QStringLiteral(" is hidden");
    if (w->height() < w->minimumSizeHint().height())
        return QStringLiteral("%1 is %2 px tall, %3 at least").arg(name).arg(w->height()).arg(w->minimumSizeHint().height());
    for (const QWidget* a = w->parentWidget(); a && a != top->parentWidget(); a = a->parentWidget()) {
        const QRect at(w->mapTo(a, QPoint(0, 0)), w->size());
        if (!a->rect().contains(at))
            return QStringLiteral("%1 is cut off by %2").arg(name, nameOf(a));
    }
    return {};
}

} // namespace lumeno::test
