#pragma once
// The list editor dialog of one DicOther dictionary: the entries, the name and remark fields,
// the toolbar and the record counter over an OtherDictEditor.

#include "kernel/windows/WindowContext.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace lumeno::masters {

class OtherDictEditor;

class OtherDialog : public QDialog {
    Q_OBJECT
public:
    OtherDialog(windows::WindowContext context, const QString& otherType, const QString& caption, QWidget* parent = nullptr);
    ~OtherDialog() override;

    OtherDictEditor& editor() { return *m_editor; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QTableWidget* list() const { return m_list; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* memoEdit() const { return m_memo; }
    QLabel* counter() const { return m_counter; }

    void reject() override;

private:
    void refresh();
    void showRecord();

    windows::WindowContext m_context;
    std::unique_ptr<OtherDictEditor> m_editor;
    QHash<QString, QAction*> m_actions;
    QTableWidget* m_list;
    QLineEdit* m_name;
    QLineEdit* m_memo;
    QLabel* m_counter;
    QLabel* m_tips;
    bool m_loading = false;
};

} // namespace lumeno::masters
