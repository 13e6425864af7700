#pragma once
// The type tree editor dialog of one DicType group: the tree, the code and name fields and the
// toolbar (with the select button when the caller asks for it) over a TypeEditor.

#include "kernel/windows/WindowContext.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace lumeno::masters {

class TypeEditor;

class TypeDialog : public QDialog {
    Q_OBJECT
public:
    TypeDialog(windows::WindowContext context, const QString& group, bool selectable, QWidget* parent = nullptr);
    ~TypeDialog() override;

    TypeEditor& editor() { return *m_editor; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QTreeWidget* tree() const { return m_tree; }
    QLineEdit* codeEdit() const { return m_code; }
    QLineEdit* nameEdit() const { return m_name; }

private:
    void rebuildTree();
    void refresh();

    windows::WindowContext m_context;
    std::unique_ptr<TypeEditor> m_editor;
    QHash<QString, QAction*> m_actions;
    QTreeWidget* m_tree;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLabel* m_tips;
    QStringList m_captions; // the captions the tree shows
    bool m_loading = false;
};

} // namespace lumeno::masters
