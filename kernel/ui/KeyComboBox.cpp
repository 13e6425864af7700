/*
 * Keeps keys in m_keys, matched to item texts by index, and maps between them; read-only mode
 * blocks each way the choice could change: the popup, navigation keys and the wheel.
 */
#include "kernel/ui/KeyComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace lumeno::ui {

KeyComboBox::KeyComboBox(QWidget* parent) : QComboBox(parent) { }

void KeyComboBox::setReadOnly(bool on)
{
    m_readOnly = on;
    // Only an editable box has a line edit; its read-only flag freezes the typed text.
    if (lineEdit())
        lineEdit()->setReadOnly(on);
}

void KeyComboBox::showPopup()
{
    if (!m_readOnly)
        QComboBox::showPopup();
}

void KeyComboBox::keyPressEvent(QKeyEvent* event)
{
    if (m_readOnly) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_F4:
            // Ignored, these keys go on to the parent instead of moving the choice.
            event->ignore();
            return;
        default:
            break;
        }
    }
    QComboBox::keyPressEvent(event);
}

void KeyComboBox::wheelEvent(QWheelEvent* event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void KeyComboBox::setItems(const config::ComboItems& list)
{
    // The same list again changes nothing: the choice made and the text typed stay as they are.
    if (list.items == items() && (list.keys.isEmpty() ? list.items : list.keys) == m_keys)
        return;
    const QString text = currentText();
    // Blocked signals keep the rebuild from emitting index changes; the old text is then selected
    // again, or no item (index -1) when the new list lacks it.
    const bool blocked = blockSignals(true);
    clear();
    addItems(list.items);
    m_keys = list.keys.isEmpty() ? list.items : list.keys;
    setCurrentIndex(int(list.items.indexOf(text)));
    if (isEditable())
        setEditText(text);
    blockSignals(blocked);
}

QStringList KeyComboBox::items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << itemText(i);
    return list;
}

QString KeyComboBox::currentKey() const
{
    const int i = currentIndex();
    // A box whose text was typed over gives the typed text: with items 男,女 and keys 1,2, 女 gives
    // "2", typed x gives "x".
    if (i >= 0 && i < m_keys.size() && itemText(i) == currentText())
        return m_keys[i];
    return currentText();
}

void KeyComboBox::setCurrentKey(const QString& key)
{
    const int i = int(m_keys.indexOf(key));
    if (i >= 0)
        setCurrentIndex(i);
    else if (isEditable())
        setEditText(key);
}

} // namespace lumeno::ui
