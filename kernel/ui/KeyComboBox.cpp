#include "kernel/ui/KeyComboBox.h"

namespace lumeno::ui {

KeyComboBox::KeyComboBox(QWidget* parent) : QComboBox(parent) { }

void KeyComboBox::setItems(const config::ComboItems& list)
{
    const QString text = currentText();
    const bool blocked = blockSignals(true);
    clear();
    addItems(list.items);
    m_keys = list.keys.isEmpty() ? list.items : list.keys;
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(int(list.items.indexOf(text)));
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
