#pragma once
// The typed property panel: the properties of the selected objects, else of the current band,
// else of the page, each with an editor of its type; a value is handed to the document when
// editing finishes, and texts with expressions are checked before they are taken.

#include "reports/designer/model/DesignerDocument.h"

#include <QWidget>

class QLabel;
class QTableWidget;

namespace lumeno {
class Messages;
}

namespace lumeno::reports {

class ExpressionCatalog;

class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    PropertyPanel(DesignerDocument& document, const ExpressionCatalog& catalog, Messages& messages, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    // What the panel shows: "object", "band" or "page".
    QString subject() const { return m_subject; }
    // Hands a value to the document as the editor of `name` would; false when refused.
    bool commit(const QString& name, const QVariant& value);
    // Opens the expression editor for a property and commits what it returns.
    void editExpression(const QString& name);
    QWidget* editor(const QString& name) const;

public Q_SLOTS:
    void rebuild();

private:
    QList<PropertySpec> specs() const;
    QVariant value(const QString& name) const;
    void scheduleRebuild();

    DesignerDocument& m_doc;
    const ExpressionCatalog& m_catalog;
    Messages& m_messages;
    QLabel* m_title;
    QTableWidget* m_table;
    QString m_subject;
    bool m_rebuildPending = false;
};

} // namespace lumeno::reports
