/*
 * Hosts a chooser widget in a popup frame. popup() sizes the frame and places it against an anchor
 * rectangle in global coordinates. accept() and reject() record the outcome and close the frame.
 * hideEvent() then reports closed() once, whatever hid the frame: accept, reject, Esc, or a click
 * outside the popup, which leaves the outcome false.
 */
#include "kernel/grid/DropDownHost.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace lumeno::grid {

DropDownHost::DropDownHost(QWidget* content, QWidget* parent) : QFrame(parent, Qt::Popup), m_content(content)
{
    setObjectName(QStringLiteral("DropDownHost"));
    setFrameShape(QFrame::Box);
    // Closing deletes the frame, so callers must not keep a plain pointer to it after closed().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    if (content)
        layout->addWidget(content);
}

void DropDownHost::popup(const QRect& anchor)
{
    adjustSize();
    // The height comes from the size hint alone; the width is at least the anchor's width.
    QSize size = sizeHint().expandedTo(QSize(anchor.width(), 0));
    QPoint at = anchor.bottomLeft() + QPoint(0, 1);
    if (QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size());
        // The frame flips above the anchor only when it overflows the bottom and fits above;
        // otherwise it stays below.
        if (at.y() + size.height() > area.bottom() && anchor.top() - size.height() >= area.top())
            at.setY(anchor.top() - size.height() - 1);
        if (at.x() + size.width() > area.right())
            at.setX(std::max(area.left(), area.right() - size.width()));
    }
    resize(size);
    move(at);
    show();
    if (m_content)
        m_content->setFocus();
}

void DropDownHost::accept()
{
    m_accepted = true;
    close();
}

void DropDownHost::reject()
{
    m_accepted = false;
    close();
}

void DropDownHost::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // m_reported limits closed() to one emission even if the frame is hidden more than once.
    if (!m_reported) {
        m_reported = true;
        Q_EMIT closed(m_accepted);
    }
}

void DropDownHost::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace lumeno::grid
