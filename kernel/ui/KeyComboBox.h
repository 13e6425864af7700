#pragma once
// The combo box of the program's forms: a list of items shown and, beside it, a list of keys
// (what is stored), both filled by the list fillers; free text allowed where the form wants it.

#include "kernel/config/Lookups.h"

#include <QComboBox>

namespace lumeno::ui {

class KeyComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit KeyComboBox(QWidget* parent = nullptr);

    // Replaces items and keys; the text typed so far stays. Without keys the items are the keys.
    void setItems(const config::ComboItems& items);
    QStringList items() const;
    QStringList keys() const { return m_keys; }
    // The key of the current item; for free text that is no item, the text itself.
    QString currentKey() const;
    // Selects the item whose key this is (or puts the text in when none has it).
    void setCurrentKey(const QString& key);

    // Read-only: the text stays as it is shown, the list does not drop down and neither keys
    // nor the wheel change the choice (a read-only box still looks like one).
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QStringList m_keys;
    bool m_readOnly = false;
};

} // namespace lumeno::ui
