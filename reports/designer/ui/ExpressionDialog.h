#pragma once
// The expression editor: the datasets with their fields, the variables and the functions by
// category (declaration and description shown for the one chosen) beside the text being
// edited; OK checks the text first and keeps the dialog open on a fault, with the cursor at it.

#include "reports/designer/model/ExpressionCatalog.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumeno::reports {

class ExpressionDialog : public QDialog {
    Q_OBJECT
public:
    // Expression: one expression; Text: a text with [expressions] (what is picked is put in
    // brackets); Browse: the lists only, for looking things up.
    enum class Mode { Expression, Text, Browse };

    ExpressionDialog(const ExpressionCatalog& catalog, Mode mode, const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QTreeWidget* tree() const { return m_tree; }
    QLabel* errorLabel() const { return m_error; }
    QPlainTextEdit* editor() const { return m_edit; }

    // Checks the text; on a fault shows it, puts the cursor at its position and returns false.
    bool check();
    // Inserts what a list item stands for at the cursor.
    void insertItem(QTreeWidgetItem* item);

    void accept() override;

private:
    void showDescription(QTreeWidgetItem* item);

    const ExpressionCatalog& m_catalog;
    Mode m_mode;
    QTreeWidget* m_tree;
    QPlainTextEdit* m_edit = nullptr;
    QLabel* m_description;
    QLabel* m_error;
};

} // namespace lumeno::reports
