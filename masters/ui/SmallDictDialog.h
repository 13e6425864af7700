#pragma once
// The window of a small dictionary (bank accounts, postal areas), built from its description:
// the toolbar, the editors bound to the current row, the grid and the record counter over a
// SmallDictEditor. Closing in the edit state drops what was not saved.

#include "kernel/windows/WindowContext.h"
#include "masters/model/SmallDict.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;

namespace lumeno::grid {
class DataGrid;
}
namespace lumeno::ui {
class KeyComboBox;
}

namespace lumeno::masters {

class SmallDictDialog : public QDialog {
    Q_OBJECT
public:
    SmallDictDialog(const SmallDictDescription& description, windows::WindowContext context,
        SmallDictEditor::OtherDictOpener otherDict = {}, QWidget* parent = nullptr);
    ~SmallDictDialog() override;

    SmallDictEditor& editor() { return *m_editor; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    grid::DataGrid* grid() const { return m_grid; }
    QLineEdit* edit(const QString& column) const { return m_edits.value(column); }
    ui::KeyComboBox* combo(const QString& column) const { return m_combos.value(column); }
    QLabel* counter() const { return m_counter; }

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showRecord();
    void focusFirst();

    windows::WindowContext m_context;
    std::unique_ptr<SmallDictEditor> m_editor;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, ui::KeyComboBox*> m_combos;
    grid::DataGrid* m_grid;
    QLabel* m_counter;
    bool m_loading = false;
};

} // namespace lumeno::masters
